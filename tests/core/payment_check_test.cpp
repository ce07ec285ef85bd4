/*
 * Tests CheckPayment, which checks a typed date and then an amount under either edition and
 * returns an outcome, the date rewritten as dd.mm.yyyy and, through Payment(), the accepted
 * payment; and AddToRunningTotal, which adds an amount to a total only while the sum stays finite.
 * The table tests combine every case with both editions. Each test installs its formats with
 * ScopedFormats, so the process-wide settings are restored afterwards. The separate tests pin down
 * how the editions treat the process decimal separator.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>

#include "core/formats.h"
#include "core/payment_check.h"

namespace tolv {
namespace {

// The formats a payment check normally sees once an amount has been rounded.
FormatSettings Rounded()
{
    // A point as both decimal and date separator, so these tests are not affected by the locale of
    // the machine running them.
    return FormatSettings{'.', '.', "dd.mm.yyyy"};
}

struct PaymentCase {
    const char* date;
    const char* amount;
    PaymentCheckOutcome outcome;
    const char* rewritten;  // "" when the date is refused
};

void PrintTo(const PaymentCase& c, std::ostream* os)
{
    *os << '"' << c.date << "\" / \"" << c.amount << '"';
}

// The tuple pairs an edition with a case, and Combine below runs every case once under each
// edition.
class CheckPaymentTable : public ::testing::TestWithParam<std::tuple<Edition, PaymentCase>> {};

TEST_P(CheckPaymentTable, Decides)
{
    const auto& [edition, c] = GetParam();
    ScopedFormats scoped(Rounded());
    const PaymentCheckResult r = CheckPayment(c.date, c.amount, edition);
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.rewrittenDate, c.rewritten);
}

constexpr auto kAccepted = PaymentCheckOutcome::Accepted;
constexpr auto kDate = PaymentCheckOutcome::DateRejected;
constexpr auto kAmount = PaymentCheckOutcome::AmountRejected;

INSTANTIATE_TEST_SUITE_P(
    BothEditions, CheckPaymentTable,
    ::testing::Combine(
        ::testing::Values(Edition::Current, Edition::Y2014),
        ::testing::Values(
            // date first: while it is wrong the amount is not looked at
            PaymentCase{"  .  .    ", "", kDate, ""}, PaymentCase{"  .  .    ", "100", kDate, ""},
            PaymentCase{"  .03.2013", "100", kDate, ""}, PaymentCase{"05.  .2013", "100", kDate, ""},
            PaymentCase{"00.03.2013", "100", kDate, ""}, PaymentCase{"05.00.2013", "100", kDate, ""},
            PaymentCase{"05.13.2013", "100", kDate, ""}, PaymentCase{"31.04.2013", "100", kDate, ""},
            PaymentCase{"29.02.2013", "100", kDate, ""}, PaymentCase{"29.02.1900", "100", kDate, ""},
            PaymentCase{"05.03.0000", "100", kDate, ""},
            // accepted dates are written back with leading zeros and four year digits
            PaymentCase{"29.02.2000", "100", kAccepted, "29.02.2000"},
            PaymentCase{" 5. 3.2013", "100", kAccepted, "05.03.2013"},
            PaymentCase{"5.3.2013", "100", kAccepted, "05.03.2013"},
            PaymentCase{"03.05.201 ", "100", kAccepted, "03.05.0201"},
            PaymentCase{"01.01.1990", "100", kAccepted, "01.01.1990"},
            // amounts: the date is rewritten even when the amount is refused
            PaymentCase{"05.03.2013", "", kAmount, "05.03.2013"},
            PaymentCase{"05.03.2013", "   ", kAmount, "05.03.2013"},
            PaymentCase{"05.03.2013", "0", kAmount, "05.03.2013"},
            PaymentCase{"05.03.2013", "0.00", kAmount, "05.03.2013"},
            PaymentCase{"05.03.2013", "-0", kAmount, "05.03.2013"},
            PaymentCase{"05.03.2013", ".", kAmount, "05.03.2013"},
            PaymentCase{"05.03.2013", "0e5", kAmount, "05.03.2013"},
            PaymentCase{"05.03.2013", "-5", kAmount, "05.03.2013"},
            PaymentCase{"05.03.2013", "12a", kAmount, "05.03.2013"},
            PaymentCase{"05.03.2013", "1 000", kAmount, "05.03.2013"},
            PaymentCase{"05.03.2013", "1e400", kAmount, "05.03.2013"},   // beyond a double
            PaymentCase{"05.03.2013", "1e-400", kAmount, "05.03.2013"},  // zero as a double
            PaymentCase{"05.03.2013", "0.001", kAccepted, "05.03.2013"},
            PaymentCase{"05.03.2013", " 5 ", kAccepted, "05.03.2013"},
            PaymentCase{"05.03.2013", "1e3", kAccepted, "05.03.2013"},
            PaymentCase{"05.03.2013", "1.5E+2", kAccepted, "05.03.2013"},
            PaymentCase{"05.03.2013", "12.5", kAccepted, "05.03.2013"},
            PaymentCase{"05.03.2013", "1e308", kAccepted, "05.03.2013"},
            // no bounds on the day against the calculation
            PaymentCase{"01.01.0001", "1", kAccepted, "01.01.0001"},
            PaymentCase{"31.12.9999", "1", kAccepted, "31.12.9999"})));

TEST(CheckPayment, TwoDigitYearIsCompletedByTheWindow)
{
    ScopedFormats scoped(Rounded());
    // Only two year digits are typed, followed by blanks, so the century has to be supplied.
    const PaymentCheckResult r = CheckPayment("05.03.13  ", "1", Edition::Current);
    EXPECT_EQ(r.outcome, PaymentCheckOutcome::Accepted);
    // Holds while the current year lies from 1964 to 2063.
    EXPECT_EQ(r.rewrittenDate, "05.03.2013");
}

TEST(CheckPayment, CurrentEditionLeavesThePointAfterEveryCheck)
{
    struct Texts {
        const char* date;
        const char* amount;
    };
    // Covers an accepted check, a refused date and a refused amount, so the point is set on every
    // path out of CheckPayment. Each pass starts from a comma again through a fresh ScopedFormats.
    for (const Texts t :
         {Texts{"05.03.2013", "12.5"}, Texts{"  .  .    ", "12.5"}, Texts{"05.03.2013", "abc"}}) {
        ScopedFormats scoped(FormatSettings{',', '.', "dd.mm.yyyy"});
        CheckPayment(t.date, t.amount, Edition::Current);
        EXPECT_EQ(ProcessFormats().DecimalSeparator, '.') << t.date << " / " << t.amount;
        EXPECT_EQ(ProcessFormats().DateSeparator, '.');
        EXPECT_EQ(ProcessFormats().ShortDateFormat, "dd.mm.yyyy");
    }
}

TEST(CheckPayment, CurrentEditionReadsAPointEvenWhenTheRegionalSeparatorIsAComma)
{
    ScopedFormats scoped(FormatSettings{',', '.', "dd.mm.yyyy"});
    EXPECT_EQ(CheckPayment("05.03.2013", "12.5", Edition::Current).outcome, PaymentCheckOutcome::Accepted);
}

TEST(CheckPayment, Edition2014KeepsTheRegionalComma)
{
    // The comma filter has turned the typed comma into a point, which the regional
    // separator then refuses; a whole amount passes.
    ScopedFormats scoped(FormatSettings{',', '.', "dd.mm.yyyy"});
    EXPECT_EQ(CheckPayment("05.03.2013", "12.5", Edition::Y2014).outcome,
              PaymentCheckOutcome::AmountRejected);
    EXPECT_EQ(ProcessFormats().DecimalSeparator, ',');
    // A whole amount and one typed with the regional comma pass, and the comma is still the
    // separator afterwards, unlike under the current edition.
    EXPECT_EQ(CheckPayment("05.03.2013", "12", Edition::Y2014).outcome, PaymentCheckOutcome::Accepted);
    EXPECT_EQ(CheckPayment("05.03.2013", "12,5", Edition::Y2014).outcome, PaymentCheckOutcome::Accepted);
    EXPECT_EQ(ProcessFormats().DecimalSeparator, ',');
}

TEST(CheckPayment, ReadsTheDateFieldShapeWhateverTheRegionalDateOrder)
{
    // The date field always holds "dd.mm.yyyy"; a month-first regional order must not turn
    // 05.03.2013 into 3 May or refuse 25.03.2013.
    ScopedFormats scoped(FormatSettings{'.', '/', "mm/dd/yyyy"});
    for (Edition edition : {Edition::Current, Edition::Y2014}) {
        const PaymentCheckResult result = CheckPayment("05.03.2013", "1", edition);
        EXPECT_EQ(result.outcome, PaymentCheckOutcome::Accepted);
        EXPECT_EQ(result.rewrittenDate, "05.03.2013");
        EXPECT_EQ(CheckPayment("25.03.2013", "1", edition).rewrittenDate, "25.03.2013");
        // A slash-separated date is refused even though the slash is the regional date separator
        // here.
        EXPECT_EQ(CheckPayment("03/05/2013", "1", edition).outcome, PaymentCheckOutcome::DateRejected);
    }
}

// The amount will be added to the payments total; a sum that a double cannot hold is
// refused with the amount message, in both editions.
struct TotalCase {
    double total;
    const char* amount;
    PaymentCheckOutcome outcome;
};

void PrintTo(const TotalCase& c, std::ostream* os)
{
    *os << c.total << " + \"" << c.amount << '"';
}

class CheckPaymentAgainstTotal : public ::testing::TestWithParam<std::tuple<Edition, TotalCase>> {};

TEST_P(CheckPaymentAgainstTotal, Decides)
{
    const auto& [edition, c] = GetParam();
    ScopedFormats scoped(Rounded());
    const PaymentCheckResult r = CheckPayment("05.03.2013", c.amount, edition, c.total);
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.rewrittenDate, "05.03.2013");  // the date is accepted and rewritten either way
}

// DBL_MAX is about 1.797e308, so 1e308 + 7e307 = 1.7e308 fits while 1e308 + 8e307 = 1.8e308 does
// not. The last unit of DBL_MAX is 2^971, about 1.996e292, and half of it is about 9.98e291, so
// 9e291 rounds back to DBL_MAX and 1e292 rounds to infinity. A negative total can take 1e308, and
// DBL_MAX on its own is accepted.
INSTANTIATE_TEST_SUITE_P(
    BothEditions, CheckPaymentAgainstTotal,
    ::testing::Combine(::testing::Values(Edition::Current, Edition::Y2014),
                       ::testing::Values(TotalCase{1e308, "1e308", kAmount},
                                         TotalCase{1e308, "7e307", kAccepted},
                                         TotalCase{1e308, " 8e307 ", kAmount},
                                         TotalCase{DBL_MAX, "1", kAccepted},    // absorbed
                                         TotalCase{DBL_MAX, "1e292", kAmount},  // above half its last unit
                                         TotalCase{DBL_MAX, "9e291", kAccepted},
                                         TotalCase{-1e308, "1e308", kAccepted},
                                         TotalCase{0.0, "1.7976931348623157e308", kAccepted},
                                         TotalCase{1.0, "1.7976931348623157e308", kAccepted},
                                         // still refused for what it is, whatever the total
                                         TotalCase{1e308, "0", kAmount}, TotalCase{1e308, "abc", kAmount})));

// An accepted payment carries the amount read from the typed text, once, and the rewritten day;
// a refused one carries no payment.
TEST(CheckPayment, AcceptedPaymentCarriesTheAmountItRead)
{
    ScopedFormats scoped(Rounded());
    struct Case {
        const char* date;
        const char* amount;
        std::optional<double> read;
    };
    for (const Case& c : {Case{"05.03.2013", "1234.5", 1234.5}, Case{" 5. 3.2013", "  0.5 ", 0.5},
                          Case{"05.03.2013", "1e3", 1000.0}, Case{"05.03.2013", "0.001", 0.001},
                          Case{"05.03.2013", "0", std::nullopt}, Case{"05.03.2013", "abc", std::nullopt},
                          Case{"31.04.2013", "10", std::nullopt}}) {
        for (const Edition edition : {Edition::Current, Edition::Y2014}) {
            // Payment() returns no value for any outcome other than Accepted, as the cases with an
            // expected nullopt show.
            const std::optional<AcceptedPayment> payment = CheckPayment(c.date, c.amount, edition).Payment();
            // ASSERT rather than EXPECT stops the case before payment is dereferenced when no
            // value came back.
            ASSERT_EQ(payment.has_value(), c.read.has_value()) << c.date << " / " << c.amount;
            if (!payment)
                continue;
            // Exact comparison: the stored amount must equal the double parsed from the typed
            // text, with the surrounding spaces ignored.
            EXPECT_EQ(payment->amount, *c.read) << c.amount;
            // Even " 5. 3.2013" must come out as 05.03.2013, so the payment carries the rewritten
            // date rather than the typed one.
            EXPECT_EQ(payment->date, "05.03.2013");
        }
    }
}

TEST(AddToRunningTotal, KeepsTheTotalAFiniteDouble)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double nan = std::nan("");
    struct Step {
        double total;
        double amount;
        std::optional<double> result;
    };
    // 0.1 + 0.2 is compared with the same expression rather than with 0.3, so the total is the
    // plain double sum with no rounding of its own. A sum that overflows in either direction gives
    // no value, and so does any infinite or NaN operand, even when the sum would be finite.
    for (const Step& s :
         {Step{1.0, 2.0, 3.0}, Step{0.1, 0.2, 0.1 + 0.2}, Step{30.0, -30.0, 0.0}, Step{1e308, 7e307, 1.7e308},
          Step{1e308, -1e308, 0.0}, Step{1e308, 1e308, std::nullopt}, Step{-1e308, -1e308, std::nullopt},
          Step{DBL_MAX, 1e292, std::nullopt}, Step{inf, -1.0, std::nullopt}, Step{1.0, inf, std::nullopt},
          Step{nan, 1.0, std::nullopt}, Step{1.0, nan, std::nullopt}})
        EXPECT_EQ(AddToRunningTotal(s.total, s.amount), s.result) << s.total << " + " << s.amount;
}

}  // namespace
}  // namespace tolv
