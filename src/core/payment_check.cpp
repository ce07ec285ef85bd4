#include "core/payment_check.h"

#include <exception>

#include "core/amounts.h"
#include "core/dates.h"
#include "core/formats.h"

namespace tolv {

PaymentCheckResult CheckPayment(std::string_view dateText, std::string_view amountText, Edition edition)
{
    // Set before the checks and never undone, whatever the outcome.
    if (Traits(edition).pointOnPaymentSave)
        ProcessFormats().DecimalSeparator = '.';

    PaymentCheckResult result;
    try {
        result.rewrittenDate = FormatDate(ReadFieldDate(dateText));
    } catch (const std::exception&) {
        result.rewrittenDate.clear();
        result.outcome = PaymentCheckOutcome::DateRejected;
        return result;
    }

    // Untrimmed: the number rule itself allows blanks around the number. A value beyond
    // the double range is refused, since the caller holds the amount as a double.
    try {
        const double amount = ParseAmount(amountText);
        result.outcome = amount > 0.0 ? PaymentCheckOutcome::Accepted : PaymentCheckOutcome::AmountRejected;
    } catch (const std::exception&) {
        result.outcome = PaymentCheckOutcome::AmountRejected;
    }
    return result;
}

}  // namespace tolv
