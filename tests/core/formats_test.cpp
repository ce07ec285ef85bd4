/*
 * Tests that RegionalFormats derives the decimal separator, date separator and short date pattern
 * from the locale named in the environment, and that LoadRegionalFormats and ScopedFormats replace
 * and restore the process-wide settings returned by ProcessFormats. ScopedLocaleEnvironment
 * rewrites the locale variables for one test and puts them back. LocaleInstalled lets tests skip
 * locales the machine lacks. Each test that changes the environment or the process formats holds
 * one of these scoped objects, so the next test starts from the same state.
 */
#include <gtest/gtest.h>

#include <locale.h>
#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/formats.h"

namespace tolv {
namespace {

// Points the locale variables of the environment at one locale for the life of the object.
class ScopedLocaleEnvironment {
public:
    // All four variables are cleared before LC_ALL is set, so a LANG or LC_NUMERIC left over from
    // the shell cannot decide the result.
    explicit ScopedLocaleEnvironment(const char* locale)
    {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            saved_[Index(name)] = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
            unsetenv(name);
        }
        setenv("LC_ALL", locale, 1);
    }
    // Restores each variable to exactly its saved state, unsetting the ones that were absent
    // rather than setting them to an empty value.
    ~ScopedLocaleEnvironment()
    {
        for (const char* name : kNames) {
            const auto& value = saved_[Index(name)];
            if (value)
                setenv(name, value->c_str(), 1);
            else
                unsetenv(name);
        }
    }
    // Copying is deleted because two copies would both restore the saved values, and the second
    // restore could undo changes made in between.
    ScopedLocaleEnvironment(const ScopedLocaleEnvironment&) = delete;
    ScopedLocaleEnvironment& operator=(const ScopedLocaleEnvironment&) = delete;

private:
    static constexpr const char* kNames[] = {"LC_ALL", "LANG", "LC_NUMERIC", "LC_TIME"};
    // Only ever called with entries of kNames, so the fallback to 0 is not reached.
    static std::size_t Index(const char* name)
    {
        for (std::size_t i = 0; i < std::size(kNames); ++i)
            if (std::string(kNames[i]) == name)
                return i;
        return 0;
    }
    std::optional<std::string> saved_[std::size(kNames)];
};

// newlocale returns a null handle when the locale cannot be loaded, which is how an uninstalled
// locale is detected without touching the process locale.
bool LocaleInstalled(const char* name)
{
    locale_t loc = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr));
    if (loc == static_cast<locale_t>(nullptr))
        return false;
    freelocale(loc);
    return true;
}

struct RegionalCase {
    const char* locale;
    char decimal;
    char dateSeparator;
    const char* pattern;
};

// Gives gtest the locale name to print, so a failing case is reported by locale rather than by raw
// bytes.
void PrintTo(const RegionalCase& c, std::ostream* os)
{
    *os << c.locale;
}

class RegionalFormatsTable : public ::testing::TestWithParam<RegionalCase> {};

TEST_P(RegionalFormatsTable, ReadsTheEnvironmentLocale)
{
    const RegionalCase& c = GetParam();
    // Tests that depend on a locale being present are skipped rather than failed on machines that
    // do not have it.
    if (!LocaleInstalled(c.locale))
        GTEST_SKIP() << c.locale << " is not installed";
    ScopedLocaleEnvironment env(c.locale);
    const FormatSettings f = RegionalFormats();
    EXPECT_EQ(f.DecimalSeparator, c.decimal);
    EXPECT_EQ(f.DateSeparator, c.dateSeparator);
    EXPECT_EQ(f.ShortDateFormat, c.pattern);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, RegionalFormatsTable,
    ::testing::Values(RegionalCase{"C", '.', '/', "mm/dd/yy"}, RegionalCase{"POSIX", '.', '/', "mm/dd/yy"},
                      RegionalCase{"ru_RU.UTF-8", ',', '.', "dd.mm.yyyy"},
                      RegionalCase{"en_US.UTF-8", '.', '/', "mm/dd/yyyy"},
                      RegionalCase{"de_DE.UTF-8", ',', '.', "dd.mm.yyyy"},
                      RegionalCase{"sv_SE.UTF-8", ',', '-', "yyyy-mm-dd"},
                      // "%Y年%m月%d日": separators of several bytes fall back to our default
                      RegionalCase{"ja_JP.UTF-8", '.', '.', "dd.mm.yyyy"}));

// No installation check is made, since this locale is expected to be missing and that is the case
// under test.
TEST(RegionalFormats, UnknownLocaleFallsBackToC)
{
    ScopedLocaleEnvironment env("xx_XX.UTF-8");
    const FormatSettings f = RegionalFormats();
    EXPECT_EQ(f.DecimalSeparator, '.');
    EXPECT_EQ(f.DateSeparator, '/');
    EXPECT_EQ(f.ShortDateFormat, "mm/dd/yy");
}

TEST(RegionalFormats, LangAloneIsEnough)
{
    if (!LocaleInstalled("ru_RU.UTF-8"))
        GTEST_SKIP() << "ru_RU.UTF-8 is not installed";
    ScopedLocaleEnvironment env("ru_RU.UTF-8");
    // The constructor cleared every variable, so after removing LC_ALL here LANG is the only
    // locale variable set.
    unsetenv("LC_ALL");
    setenv("LANG", "ru_RU.UTF-8", 1);
    EXPECT_EQ(RegionalFormats().DecimalSeparator, ',');
}

TEST(RegionalFormats, LeavesTheGlobalCLocaleAlone)
{
    if (!LocaleInstalled("ru_RU.UTF-8"))
        GTEST_SKIP() << "ru_RU.UTF-8 is not installed";
    // Passing nullptr queries the current locale without changing it.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    ScopedLocaleEnvironment env("ru_RU.UTF-8");
    RegionalFormats();
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
    EXPECT_STREQ(std::localeconv()->decimal_point, ".");
}

TEST(LoadRegionalFormats, ReplacesTheProcessFormats)
{
    // Starts from values that differ from the C locale's, so the assertions can only pass if
    // LoadRegionalFormats actually wrote the process formats.
    ScopedFormats keep(FormatSettings{',', '-', "yyyy-mm-dd"});
    ScopedLocaleEnvironment env("C");
    LoadRegionalFormats();
    EXPECT_EQ(ProcessFormats().DecimalSeparator, '.');
    EXPECT_EQ(ProcessFormats().DateSeparator, '/');
    EXPECT_EQ(ProcessFormats().ShortDateFormat, "mm/dd/yy");
}

TEST(ScopedFormats, PutsTheSettingsBack)
{
    const FormatSettings before = ProcessFormats();
    {
        ScopedFormats scoped(FormatSettings{',', '/', "mm/dd/yy"});
        EXPECT_EQ(ProcessFormats().DecimalSeparator, ',');
        // Changes a field that was not among the values given to ScopedFormats; the checks below
        // show that the whole earlier state is restored, not just the fields it set.
        ProcessFormats().ShortDateFormat = "yyyy-mm-dd";
    }
    EXPECT_EQ(ProcessFormats().DecimalSeparator, before.DecimalSeparator);
    EXPECT_EQ(ProcessFormats().DateSeparator, before.DateSeparator);
    EXPECT_EQ(ProcessFormats().ShortDateFormat, before.ShortDateFormat);
}

}  // namespace
}  // namespace tolv
