/*
 * Keeps the listed rows, the running total and its label in step: Add and Remove work out the new
 * total and label before touching the rows, and wrap the row change itself in the observer's
 * before and after calls.
 */
#include "core/payments_ledger.h"

#include <cassert>
#include <utility>

#include "core/amounts.h"
#include "core/payment_check.h"

namespace tolv {

namespace {

// The list's dates stand indented under the column caption.
constexpr const char* kDateIndent = "   ";

}  // namespace

std::string PaymentsLedger::Rounded(double amount) const
{
    // Editions with no decimals pass the raw amount, so only FormatAmount rounds it.
    const int decimals = Traits(edition_).amountDecimals;
    return FormatAmount(decimals > 0 ? RoundAmount(amount, decimals) : amount, decimals);
}

std::size_t PaymentsLedger::Add(const AcceptedPayment& payment)
{
    const std::optional<double> total = AddToRunningTotal(totalPaid_, payment.amount);
    // With assertions compiled out, a non-finite total leaves totalPaid_ as it was through
    // value_or below, while the row is still listed.
    assert(total && "the payment check refuses an amount the total cannot take");
    PaymentRow row{std::string(kDateIndent).append(payment.date), Rounded(payment.amount)};
    // Room first: once the observer has been told, the row goes in without fail.
    rows_.reserve(rows_.size() + 1);
    const std::size_t index = rows_.size();
    if (observer_)
        observer_->RowAboutToBeAdded(index);
    rows_.push_back(std::move(row));
    // The typed amount, not the listed one, goes into the total.
    totalPaid_ = total.value_or(totalPaid_);
    totalLabel_ = Rounded(totalPaid_);
    if (observer_)
        observer_->RowAdded();
    return index;
}

std::optional<std::size_t> PaymentsLedger::RowToRemove(std::optional<std::size_t> selected) const
{
    if (selected)
        return selected;
    if (rows_.size() == 1)
        return 0;
    return std::nullopt;
}

std::optional<std::size_t> PaymentsLedger::Remove(std::size_t index)
{
    // The listed, rounded text is read back, so the total gives back what the row shows rather
    // than the typed amount; at() and ParseAmount throw before anything changes.
    const double amount = ParseAmount(rows_.at(index).amount);
    const std::optional<double> total = AddToRunningTotal(totalPaid_, -amount);
    if (!total)
        throw OverflowError();
    // An exactly zero total leaves the label empty; any other total is formatted without
    // RoundAmount.
    std::string label = *total == 0.0 ? std::string() : FormatAmount(*total, Traits(edition_).amountDecimals);
    if (observer_)
        observer_->RowAboutToBeRemoved(index);
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(index));
    totalPaid_ = *total;
    totalLabel_ = std::move(label);
    if (observer_)
        observer_->RowRemoved();
    if (rows_.empty())
        return std::nullopt;
    // With rows 0 to 2, removing index 2 leaves size 2 and returns 1, the new last row; removing
    // index 0 returns 0, the row that moved up.
    return index < rows_.size() ? index : index - 1;
}

void PaymentsLedger::ResetTotal()
{
    totalPaid_ = 0;
    totalLabel_.clear();
}

std::vector<std::string> PaymentsLedger::ListedTexts(std::size_t index) const
{
    const PaymentRow& row = rows_.at(index);
    std::vector<std::string> texts{row.caption, row.amount};
    if (Traits(edition_).hasCurrency)
        texts.emplace_back(kCurrencyCode);
    return texts;
}

}  // namespace tolv
