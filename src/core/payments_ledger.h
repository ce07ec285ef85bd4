#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/calculation.h"
#include "core/edition.h"
#include "core/payment_check.h"

namespace tolv {

// The payments list of the main window without the window: the rows as they are listed, the
// running total `TotalPaid` and the text of its label.
// The total takes each amount as typed but gives back the listed (rounded) amount of a row
// deleted, and its label shows it rounded after an addition but as it is after a deletion; so
// the label can differ from the sum of the listed amounts, and keep a small remainder once the
// list is empty. The calculation reads the rows, never the total.
class PaymentsLedger {
public:
    // Told of every row that comes or goes, around the change itself: a list that shows the
    // rows follows them without a copy of its own. A failure raised before a change is never
    // announced.
    class RowObserver {
    public:
        virtual void RowAboutToBeAdded(std::size_t index) = 0;
        virtual void RowAdded() = 0;
        virtual void RowAboutToBeRemoved(std::size_t index) = 0;
        virtual void RowRemoved() = 0;

    protected:
        ~RowObserver() = default;
    };

    explicit PaymentsLedger(Edition edition) : edition_(edition) {}
    PaymentsLedger(const PaymentsLedger&) = delete;
    PaymentsLedger& operator=(const PaymentsLedger&) = delete;

    // One observer at most; null for none. It must outlive the ledger or be taken off first.
    void SetObserver(RowObserver* observer) { observer_ = observer; }

    // Appends a payment the payment check has accepted against TotalPaid() (so the total stays
    // a finite double); returns the new row's index.
    std::size_t Add(const AcceptedPayment& payment);

    // The row that a deletion takes: the selected one, or the only one when none is selected;
    // nothing when the user has to choose first.
    std::optional<std::size_t> RowToRemove(std::optional<std::size_t> selected) const;

    // Deletes row `index`, taking its listed amount off the total. Returns the row to select
    // next: the one that moved into its place, or the new last one; nothing once the list is
    // empty. The listed amount is read with the process-wide decimal separator: when that has
    // changed since the row was added, ConversionError is thrown and nothing has changed.
    std::optional<std::size_t> Remove(std::size_t index);

    // The total back to 0 and its label empty, whatever the list holds.
    void ResetTotal();

    const std::vector<PaymentRow>& Rows() const { return rows_; }
    // A row's texts in the list's columns: the caption, the amount and, where the edition
    // shows one, the currency.
    std::vector<std::string> ListedTexts(std::size_t index) const;
    double TotalPaid() const { return totalPaid_; }
    const std::string& TotalLabel() const { return totalLabel_; }

private:
    // An amount in the edition's display: rounded to the edition's decimals, or in whole units
    // rounded by the format alone. Rounding also sets the process-wide formats, which the
    // whole-unit edition leaves to the calculation.
    std::string Rounded(double amount) const;

    Edition edition_;
    RowObserver* observer_ = nullptr;
    std::vector<PaymentRow> rows_;
    double totalPaid_ = 0;
    std::string totalLabel_;
};

}  // namespace tolv
