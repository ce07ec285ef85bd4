// The payments list behind the main window: what it lists, the running total, the texts of the
// total's label, and which row a deletion takes and selects next.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/amounts.h"
#include "core/formats.h"
#include "core/payment_check.h"
#include "core/payments_ledger.h"

namespace tolv {
namespace {

FormatSettings PointFormats()
{
    return FormatSettings{'.', '.', "dd.mm.yyyy"};
}

// A payment as the payment check hands it on: the day and the amount read once.
AcceptedPayment Paid(std::string_view amount, const char* date = "05.03.2013")
{
    return AcceptedPayment{date, ParseAmount(amount)};
}

// Runs one step on `ledger`: "+<amount>" adds a payment of 05.03.2013; "-<row>" deletes that
// row; "-" deletes with no row selected.
void Apply(PaymentsLedger& ledger, const std::string& step)
{
    if (step.front() == '+') {
        ledger.Add(Paid(step.substr(1)));
        return;
    }
    const std::optional<std::size_t> selected =
        step.size() > 1 ? std::optional<std::size_t>(std::stoul(step.substr(1))) : std::nullopt;
    const std::optional<std::size_t> row = ledger.RowToRemove(selected);
    ASSERT_TRUE(row.has_value()) << step;
    ledger.Remove(*row);
}

std::vector<std::string> ListedAmounts(const PaymentsLedger& ledger)
{
    std::vector<std::string> amounts;
    for (const PaymentRow& row : ledger.Rows())
        amounts.push_back(row.amount);
    return amounts;
}

struct TotalCase {
    const char* name;
    Edition edition;
    std::vector<std::string> steps;
    std::vector<std::string> labels;  // the total's label after each step
    std::vector<std::string> listed;  // the listed amounts at the end
};

class RunningTotalTest : public ::testing::TestWithParam<TotalCase> {};

TEST_P(RunningTotalTest, LabelFollowsTheTypedAndListedAmounts)
{
    const TotalCase& c = GetParam();
    ScopedFormats formats(PointFormats());
    PaymentsLedger ledger(c.edition);
    ASSERT_EQ(c.steps.size(), c.labels.size());
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        Apply(ledger, c.steps[i]);
        EXPECT_EQ(ledger.TotalLabel(), c.labels[i]) << "after " << c.steps[i];
    }
    EXPECT_EQ(ListedAmounts(ledger), c.listed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunningTotalTest,
    ::testing::Values(
        // Two half kopecks are listed as a kopeck each while the total is the typed 0.01; one
        // deletion leaves exactly 0 (an empty label), the other a total of -0.01, and an addition
        // back to exactly 0 shows 0.00.
        TotalCase{"HalfKopecks",
                  Edition::Current,
                  {"+0.005", "+0.005", "-0", "-", "+0.01"},
                  {"0.01", "0.01", "", "-0.01", "0.00"},
                  {"0.01"}},
        // 0.1 + 0.2 - 0.1 - 0.2 leaves a remainder of double arithmetic: shown, not emptied.
        TotalCase{"InexactSumStaysShown",
                  Edition::Current,
                  {"+0.10", "+0.20", "-0", "-"},
                  {"0.10", "0.30", "0.20", "0.00"},
                  {}},
        TotalCase{"ExactSumEmpties",
                  Edition::Current,
                  {"+1.25", "+2.5", "-1", "-"},
                  {"1.25", "3.75", "1.25", ""},
                  {}},
        TotalCase{"BlanksAroundTheTypedAmount",
                  Edition::Current,
                  {"+1234.5", "+  0.5 "},
                  {"1234.50", "1235.00"},
                  {"1234.50", "0.50"}},
        // Whole units: each row rounded by the format, the total kept as typed.
        TotalCase{"WholeUnits2014", Edition::Y2014, {"+0.4", "+0.4", "-1", "-"}, {"0", "1", "1", "1"}, {}},
        TotalCase{"WholeUnitsListedAsTyped2014",
                  Edition::Y2014,
                  {"+2.5", "+1234.49"},
                  {"3", "1237"},
                  {"3", "1234"}}),
    [](const ::testing::TestParamInfo<TotalCase>& row) { return std::string(row.param.name); });

TEST(PaymentsLedgerTest, ListsTheDayIndentedAndTheCurrencyWhereTheEditionHasOne)
{
    ScopedFormats formats(PointFormats());
    PaymentsLedger current(Edition::Current);
    current.Add(Paid("1234.5", "05.03.2013"));
    EXPECT_EQ(current.ListedTexts(0), (std::vector<std::string>{"   05.03.2013", "1234.50", "933\\BYN"}));
    EXPECT_EQ(current.Rows().at(0).caption, "   05.03.2013");

    PaymentsLedger y2014(Edition::Y2014);
    y2014.Add(Paid("1234.5", "05.03.2013"));
    EXPECT_EQ(y2014.ListedTexts(0), (std::vector<std::string>{"   05.03.2013", "1235"}));
}

TEST(PaymentsLedgerTest, TotalIsTheTypedSum)
{
    ScopedFormats formats(PointFormats());
    PaymentsLedger ledger(Edition::Current);
    ledger.Add(Paid("0.004", "05.03.2013"));
    ledger.Add(Paid("0.004", "06.03.2013"));
    EXPECT_EQ(ListedAmounts(ledger), (std::vector<std::string>{"0.00", "0.00"}));
    EXPECT_EQ(ledger.TotalPaid(), 0.004 + 0.004);
    EXPECT_EQ(ledger.TotalLabel(), "0.01");
}

struct ChoiceCase {
    std::optional<std::size_t> selected;
    std::size_t rows;
    std::optional<std::size_t> taken;
};

TEST(PaymentsLedgerTest, DeletionTakesTheSelectedRowOrTheOnlyOne)
{
    ScopedFormats formats(PointFormats());
    const std::vector<ChoiceCase> cases{
        {std::nullopt, 0, std::nullopt},
        {std::nullopt, 1, 0},
        {std::nullopt, 2, std::nullopt},
        {0, 1, 0},
        {1, 2, 1},
    };
    for (const ChoiceCase& c : cases) {
        PaymentsLedger ledger(Edition::Current);
        for (std::size_t i = 0; i < c.rows; ++i)
            ledger.Add(Paid("1", "05.03.2013"));
        EXPECT_EQ(ledger.RowToRemove(c.selected), c.taken) << c.rows << " rows";
    }
}

TEST(PaymentsLedgerTest, DeletionSelectsTheRowInItsPlaceOrTheNewLast)
{
    ScopedFormats formats(PointFormats());
    PaymentsLedger ledger(Edition::Current);
    const char* const amounts[] = {"1", "2", "3", "4"};
    for (std::size_t i = 0; i < std::size(amounts); ++i)
        EXPECT_EQ(ledger.Add(Paid(amounts[i], "05.03.2013")), i);  // appended at the end
    EXPECT_EQ(ledger.Remove(1), std::optional<std::size_t>(1));    // "3" moves into its place
    EXPECT_EQ(ListedAmounts(ledger), (std::vector<std::string>{"1.00", "3.00", "4.00"}));
    EXPECT_EQ(ledger.Remove(2), std::optional<std::size_t>(1));  // the last one
    EXPECT_EQ(ledger.Remove(0), std::optional<std::size_t>(0));
    EXPECT_EQ(ledger.Remove(0), std::nullopt);
    EXPECT_TRUE(ledger.Rows().empty());
    EXPECT_EQ(ledger.TotalLabel(), "");
}

// A failure leaves the rows, the total and its label as they were.
void ExpectUnchanged(const PaymentsLedger& ledger, std::size_t rows, double total, const std::string& label)
{
    EXPECT_EQ(ledger.Rows().size(), rows);
    EXPECT_EQ(ledger.TotalPaid(), total);
    EXPECT_EQ(ledger.TotalLabel(), label);
}

// The ledger takes what the payment check accepted against its total: an amount the total
// could not hold never reaches it, and the amount the check read is the one added.
TEST(PaymentsLedgerTest, TakesWhatTheCheckAcceptedAgainstItsTotal)
{
    ScopedFormats formats(PointFormats());
    PaymentsLedger ledger(Edition::Current);
    const auto typed = [&ledger](const char* amount) {
        return CheckPayment("6.3.2013", amount, Edition::Current, ledger.TotalPaid()).Payment();
    };
    const std::optional<AcceptedPayment> first = typed(" 1e308 ");
    ASSERT_TRUE(first.has_value());
    ledger.Add(*first);
    const std::string label = ledger.TotalLabel();
    for (const char* refused : {"1e308", "1e400", "abc"})
        EXPECT_FALSE(typed(refused).has_value()) << refused;
    ExpectUnchanged(ledger, 1, 1e308, label);

    const std::optional<AcceptedPayment> fits = typed("7e307");
    ASSERT_TRUE(fits.has_value());
    ledger.Add(*fits);
    EXPECT_EQ(ledger.TotalPaid(), 1.7e308);
    EXPECT_EQ(ledger.Rows().at(1).caption, "   06.03.2013");
    EXPECT_TRUE(std::isfinite(ledger.TotalPaid()));
}

// What a list over the ledger is told, and what the ledger holds at each telling.
class RecordingObserver final : public PaymentsLedger::RowObserver {
public:
    explicit RecordingObserver(const PaymentsLedger& ledger) : ledger_(ledger) {}
    void RowAboutToBeAdded(std::size_t index) override { Note("adding", index); }
    void RowAdded() override { Note("added", std::nullopt); }
    void RowAboutToBeRemoved(std::size_t index) override { Note("removing", index); }
    void RowRemoved() override { Note("removed", std::nullopt); }
    std::vector<std::string> calls;

private:
    void Note(const char* what, std::optional<std::size_t> index)
    {
        std::string call = what;
        if (index)
            call += " " + std::to_string(*index);
        call += " of " + std::to_string(ledger_.Rows().size());
        calls.push_back(call);
    }
    const PaymentsLedger& ledger_;
};

TEST(PaymentsLedgerTest, ObserverHearsOfEachRowAroundItsChange)
{
    ScopedFormats formats(PointFormats());
    PaymentsLedger ledger(Edition::Current);
    RecordingObserver observer(ledger);
    ledger.SetObserver(&observer);
    ledger.Add(Paid("1"));
    ledger.Add(Paid("2"));
    ledger.Remove(0);
    EXPECT_EQ(observer.calls, (std::vector<std::string>{"adding 0 of 0", "added of 1", "adding 1 of 1",
                                                        "added of 2", "removing 0 of 2", "removed of 1"}));

    // A deletion that fails before it changes anything is not announced.
    observer.calls.clear();
    ProcessFormats().DecimalSeparator = ',';
    EXPECT_THROW(ledger.Remove(0), ConversionError);
    EXPECT_THROW(ledger.Remove(5), std::out_of_range);
    EXPECT_TRUE(observer.calls.empty());
    ledger.SetObserver(nullptr);
    ProcessFormats().DecimalSeparator = '.';
    ledger.Remove(0);
    EXPECT_TRUE(observer.calls.empty());
}

// The current edition lists "10.00"; once the decimal separator is no longer "." that text no
// longer reads, and the row stays with the total and the label.
TEST(PaymentsLedgerTest, ListedAmountThatNoLongerReadsIsNotDeleted)
{
    ScopedFormats formats(PointFormats());
    PaymentsLedger ledger(Edition::Current);
    ledger.Add(Paid("10", "05.03.2013"));
    ProcessFormats().DecimalSeparator = ',';
    EXPECT_THROW(ledger.Remove(0), ConversionError);
    ExpectUnchanged(ledger, 1, 10.0, "10.00");
}

// Rounding sets the process-wide formats; the whole-unit edition rounds by the format only and
// keeps the user's decimal separator until a calculation.
TEST(PaymentsLedgerTest, OnlyTheCurrentEditionSetsTheFormatsWhenAdding)
{
    ScopedFormats formats(FormatSettings{',', '/', "mm/dd/yy"});
    PaymentsLedger y2014(Edition::Y2014);
    y2014.Add(Paid("12", "05.03.2013"));
    EXPECT_EQ(ProcessFormats().DecimalSeparator, ',');
    EXPECT_EQ(y2014.Rows().at(0).amount, "12");
    y2014.Remove(0);
    EXPECT_EQ(ProcessFormats().DecimalSeparator, ',');

    PaymentsLedger current(Edition::Current);
    current.Add(Paid("12", "05.03.2013"));
    EXPECT_EQ(ProcessFormats().DecimalSeparator, '.');
    EXPECT_EQ(ProcessFormats().ShortDateFormat, "dd.mm.yyyy");
    EXPECT_EQ(current.Rows().at(0).amount, "12.00");
}

}  // namespace
}  // namespace tolv
