#include "core/payment_check.h"

#include <cmath>
#include <exception>

#include "core/amounts.h"
#include "core/dates.h"
#include "core/formats.h"

namespace tolv {

std::optional<double> AddToRunningTotal(double runningTotal, double amount)
{
    const double sum = runningTotal + amount;
    if (!std::isfinite(sum))
        return std::nullopt;
    return sum;
}

std::optional<AcceptedPayment> PaymentCheckResult::Payment() const
{
    if (outcome != PaymentCheckOutcome::Accepted)
        return std::nullopt;
    return AcceptedPayment{rewrittenDate, amount};
}

PaymentCheckResult CheckPayment(std::string_view dateText, std::string_view amountText, Edition edition,
                                double runningTotal)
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
    // the double range is refused, since the caller holds the amount as a double, and so is
    // one that the caller's running total could not take.
    try {
        const double amount = ParseAmount(amountText);
        const bool accepted = amount > 0.0 && AddToRunningTotal(runningTotal, amount).has_value();
        result.outcome = accepted ? PaymentCheckOutcome::Accepted : PaymentCheckOutcome::AmountRejected;
        if (accepted)
            result.amount = amount;
    } catch (const std::exception&) {
        result.outcome = PaymentCheckOutcome::AmountRejected;
    }
    return result;
}

}  // namespace tolv
