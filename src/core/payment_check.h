#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/edition.h"

namespace tolv {

inline constexpr const char* kPaymentDateMessage = "О ш и б к а:   укажите правильно дату уплаты!";
inline constexpr const char* kPaymentAmountMessage =
    "О ш и б к а:   укажите правильно сумму уплаченного платежа!";

enum class PaymentCheckOutcome { Accepted, DateRejected, AmountRejected };

// A payment as the save check accepted it: the day written "dd.mm.yyyy" and the amount, read
// from the typed text once (finite and above zero).
struct AcceptedPayment {
    std::string date;
    double amount = 0.0;
};

struct PaymentCheckResult {
    PaymentCheckOutcome outcome = PaymentCheckOutcome::DateRejected;
    // The date written back as "dd.mm.yyyy"; set whenever the date was accepted (also when
    // the amount is then refused).
    std::string rewrittenDate;
    // The amount as read; set only when the payment was accepted.
    double amount = 0.0;

    // The payment itself, when the check accepted it.
    std::optional<AcceptedPayment> Payment() const;
};

// The payment dialog's save check on its two texts. In the current edition it first sets
// the process-wide decimal separator to ".". An amount beyond the double range is refused,
// and so is one that would take `runningTotal` (the payments total it is going to be added
// to) beyond that range: the ledger that takes an accepted payment relies on it.
PaymentCheckResult CheckPayment(std::string_view dateText, std::string_view amountText, Edition edition,
                                double runningTotal = 0.0);

// The payments total after adding `amount` (negative to take a payment off), or nothing
// when the result is not a finite double: the total then has to stay as it was.
std::optional<double> AddToRunningTotal(double runningTotal, double amount);

}  // namespace tolv
