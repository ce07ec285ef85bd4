// A table whose header no longer describes its records must be refused, never read: every
// record must start where the header says (its first byte a deletion flag), the header's count
// must cover every record in the file, and a CODE field must not be read as a number it does
// not hold. Tables that real writers produce must still open with exactly their rates.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/dbf_reader.h"
#include "core/rate_queries.h"
#include "core/rate_table.h"
#include "dbf_fixture.h"
#include "dbf_reasons_text.h"
#include "recording_sink.h"

namespace tolv {
namespace {

using testing::FixtureField;
using testing::PatchBytes;
using testing::ReadFileBytes;
using testing::StoreFieldOffsets;
using testing::TempDir;
using testing::WriteDbfTable;
using testing::WriteFileBytes;

struct WrittenRate {
    std::string dOn, dOff, code;
};

// 46 monthly rates from January 2012, CODE N(5,2) as in the bundled table: records of 22 bytes
// (flag, D_ON, D_OFF, CODE), header of 129 bytes; rates of one and of two integer digits.
std::vector<WrittenRate> History()
{
    static const char* const codes[] = {"9.50", "10.25", "30.00", "7.75", "12.50", "8.00", "27.00", "11.00"};
    std::vector<WrittenRate> rates;
    for (int i = 0; i < 46; ++i) {
        const int year = 2012 + i / 12;
        const int month = i % 12 + 1;
        char on[9];
        char off[9];
        std::snprintf(on, sizeof on, "%04d%02d01", year, month);
        std::snprintf(off, sizeof off, "%04d%02d28", year, month);
        rates.push_back({on, off, codes[i % 8]});
    }
    return rates;
}

// A field written besides the three read, at `place` among them, with the text `value` gives
// for each record.
struct ExtraField {
    enum Place { BeforeDOn, BeforeCode, AfterCode } place;
    FixtureField field;
    std::function<std::string(int record)> value;
};

void WriteHistory(const std::string& path, const std::vector<ExtraField>& extras = {})
{
    auto at = [&](ExtraField::Place place, std::vector<FixtureField>& fields, std::vector<std::string>* row,
                  int record) {
        for (const ExtraField& e : extras)
            if (e.place == place) {
                fields.push_back(e.field);
                if (row)
                    row->push_back(e.value(record));
            }
    };
    std::vector<FixtureField> fields;
    at(ExtraField::BeforeDOn, fields, nullptr, 0);
    fields.insert(fields.end(), {{"D_ON", 'D', 8}, {"D_OFF", 'D', 8}});
    at(ExtraField::BeforeCode, fields, nullptr, 0);
    fields.push_back({"CODE", 'N', 5, 2});
    at(ExtraField::AfterCode, fields, nullptr, 0);
    std::vector<std::vector<std::string>> rows;
    const std::vector<WrittenRate> history = History();
    for (int i = 0; i < static_cast<int>(history.size()); ++i) {
        const WrittenRate& r = history[static_cast<std::size_t>(i)];
        std::vector<FixtureField> ignored;
        std::vector<std::string> row;
        at(ExtraField::BeforeDOn, ignored, &row, i);
        row.insert(row.end(), {r.dOn, r.dOff});
        at(ExtraField::BeforeCode, ignored, &row, i);
        row.push_back(r.code);
        at(ExtraField::AfterCode, ignored, &row, i);
        rows.push_back(row);
    }
    WriteDbfTable(path, fields, rows);
}

std::string Note(int)
{
    return "note";
}

// A number of one to two digits, as an identifier or a count would be.
std::string Count(int record)
{
    return std::to_string(record + 1);
}

std::string OpenFailure(const TempDir& dir)
{
    try {
        RateTable::Open(dir.path());
        return "opened";
    } catch (const TableError& e) {
        return e.what();
    }
}

// True when the open table holds exactly the written history.
::testing::AssertionResult HoldsTheHistory(RateTable& table)
{
    const std::vector<WrittenRate> written = History();
    table.SetFiltered(false);
    if (table.RecordCount() != static_cast<int>(written.size()))
        return ::testing::AssertionFailure() << table.RecordCount() << " records";
    for (int i = 0; i < table.RecordCount(); ++i) {
        const RateRecord& r = table.Record(i);
        const WrittenRate& w = written[static_cast<std::size_t>(i)];
        Date on = 0;
        Date off = 0;
        std::int32_t key = 0;
        ParseDbfDate(w.dOn, on, key);
        ParseDbfDate(w.dOff, off, key);
        if (r.dOn != on || r.dOff != off || r.code != std::stod(w.code))
            return ::testing::AssertionFailure() << "record " << i + 1 << " reads " << FormatDate(r.dOn)
                                                 << " " << FormatDate(r.dOff) << " «" << r.codeText << "»";
    }
    return ::testing::AssertionSuccess();
}

// ---- record length and CODE width lowered together -------------------------------------------

class ShorterRecordTest : public ::testing::TestWithParam<int> {};

// Every check of the header alone passes: the widths still sum to the record length. Read at
// the header's offsets the records would give rates such as 2071 %.
TEST_P(ShorterRecordTest, IsRefused)
{
    TempDir dir;
    const std::string path = dir.file(kRateTableFileName);
    WriteHistory(path);
    const int k = GetParam();
    PatchBytes(path, 10, {static_cast<unsigned char>(22 - k)});
    PatchBytes(path, 96 + 16, {static_cast<unsigned char>(5 - k), 0});  // no decimals, so any width fits
    EXPECT_EQ(OpenFailure(dir).rfind(kMisaligned, 0), 0u) << OpenFailure(dir);
}

INSTANTIATE_TEST_SUITE_P(Bytes, ShorterRecordTest, ::testing::Values(1, 2, 3, 4));

TEST(ShorterRecord, NamesTheFirstRecordThatDoesNotStartWithAFlag)
{
    TempDir dir;
    const std::string path = dir.file(kRateTableFileName);
    WriteHistory(path);
    PatchBytes(path, 10, {21});
    PatchBytes(path, 96 + 16, {4});
    // Record 2 now starts on the last digit of the first rate, " 9.50".
    EXPECT_EQ(OpenFailure(dir), kMisaligned +
                                    "запись 2 начинается с байта #30, а не с пометки удаления "
                                    "(пробел или «*»).");
}

// With one record no second record start can give it away: the bytes left after it do.
TEST(ShorterRecord, OfASingleRecordIsRefusedByWhatFollowsIt)
{
    TempDir dir;
    const std::string path = dir.file(kRateTableFileName);
    WriteDbfTable(path, {{"D_ON", 'D', 8}, {"D_OFF", 'D', 8}, {"CODE", 'N', 5, 2}},
                  {{"20240101", "20241231", "10.25"}});
    PatchBytes(path, 10, {21});
    PatchBytes(path, 96 + 16, {4});
    EXPECT_EQ(OpenFailure(dir), kMisaligned +
                                    "за последней записью в файле остаются лишние байты (2) вместо "
                                    "признака конца файла.");
}

// ---- the header's record count --------------------------------------------------------------

struct CountCase {
    const char* name;
    unsigned char count;
    std::string reason;
};

class RecordCountTest : public ::testing::TestWithParam<CountCase> {};

TEST_P(RecordCountTest, MustCoverEveryRecordInTheFile)
{
    TempDir dir;
    const std::string path = dir.file(kRateTableFileName);
    WriteHistory(path);
    PatchBytes(path, 4, {GetParam().count});
    EXPECT_EQ(OpenFailure(dir), GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, RecordCountTest,
    ::testing::Values(
        CountCase{"Forty", 40,
                  kMisaligned + "число записей в заголовке (40) меньше числа записей в файле (46)."},
        CountCase{"None", 0,
                  kMisaligned + "число записей в заголовке (0) меньше числа записей в файле (46)."},
        CountCase{"OneLess", 45,
                  kMisaligned + "число записей в заголовке (45) меньше числа записей в файле (46)."},
        CountCase{"All", 46, "opened"}),
    [](const ::testing::TestParamInfo<CountCase>& row) { return std::string(row.param.name); });

// ---- what may follow the records ------------------------------------------------------------

struct TailCase {
    const char* name;
    std::string tail;  // in place of the end-of-file mark
    std::string reason;
};

class TailTest : public ::testing::TestWithParam<TailCase> {};

TEST_P(TailTest, IsAnEndOfFileMarkWithLessThanARecordAfterIt)
{
    TempDir dir;
    const std::string path = dir.file(kRateTableFileName);
    WriteHistory(path);
    std::string bytes = ReadFileBytes(path);
    ASSERT_EQ(bytes.back(), '\x1a');
    bytes.pop_back();
    WriteFileBytes(path, bytes + GetParam().tail);
    const std::string result = OpenFailure(dir);
    EXPECT_EQ(result, GetParam().reason);
    if (result == "opened") {
        auto table = RateTable::Open(dir.path());
        EXPECT_TRUE(HoldsTheHistory(*table));
    }
}

const std::string kStray = kMisaligned + "за последней записью в файле остаются лишние байты (";
const std::string kRecord(22, ' ');

INSTANTIATE_TEST_SUITE_P(
    Tails, TailTest,
    ::testing::Values(
        TailCase{"Nothing", "", "opened"}, TailCase{"Mark", "\x1a", "opened"},
        TailCase{"MarkAndLessThanARecord", "\x1a" + std::string(21, 'x'), "opened"},
        TailCase{"MarkAndNulPadding", "\x1a" + std::string(500, '\0'), "opened"},
        TailCase{"TwoMarks", "\x1a\x1a", "opened"},
        TailCase{"MarkAndAWholeRecord", "\x1a" + kRecord,
                 kMisaligned + "число записей в заголовке (46) меньше числа записей в файле (47)."},
        TailCase{"AWholeRecord", kRecord,
                 kMisaligned + "число записей в заголовке (46) меньше числа записей в файле (47)."},
        TailCase{"BytesWithoutAMark", "ab", kStray + "2) вместо признака конца файла."},
        TailCase{"NulWithoutAMark", std::string(1, '\0'), kStray + "1) вместо признака конца файла."}),
    [](const ::testing::TestParamInfo<TailCase>& row) { return std::string(row.param.name); });

// ---- deletion flags ---------------------------------------------------------------------------

struct FlagCase {
    const char* name;
    unsigned char flag;
    std::string reason;
};

class DeletionFlagTest : public ::testing::TestWithParam<FlagCase> {};

TEST_P(DeletionFlagTest, IsABlankOrAStar)
{
    TempDir dir;
    const std::string path = dir.file(kRateTableFileName);
    WriteHistory(path);
    PatchBytes(path, 129 + 22 * 9, {GetParam().flag});  // record 10
    EXPECT_EQ(OpenFailure(dir), GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, DeletionFlagTest,
    ::testing::Values(
        FlagCase{"Blank", ' ', "opened"}, FlagCase{"Star", '*', "opened"},
        FlagCase{"Nul", 0,
                 kMisaligned + "запись 10 начинается с байта #00, а не с пометки удаления (пробел или «*»)."},
        FlagCase{"Letter", 'D',
                 kMisaligned + "запись 10 начинается с байта D, а не с пометки удаления (пробел или «*»)."},
        FlagCase{
            "Digit", '2',
            kMisaligned + "запись 10 начинается с байта #32, а не с пометки удаления (пробел или «*»)."}),
    [](const ::testing::TestParamInfo<FlagCase>& row) { return std::string(row.param.name); });

// ---- any change of one or two header bytes ----------------------------------------------------

// The bytes that say where records and fields lie: the record count, the header and record
// lengths, and each descriptor's type, width and decimals.
std::vector<long> LayoutBytes(int fields)
{
    std::vector<long> at = {4, 5, 6, 7, 8, 9, 10, 11};
    for (int f = 0; f < fields; ++f)
        for (long b : {11, 16, 17})
            at.push_back(32 + 32 * f + b);
    return at;
}

// A table that opens after a header change must hold what was written; the only thing a
// change may take away is a rate (the user then learns it cannot be read), never give another.
::testing::AssertionResult GivesNoOtherRate(RateTable& table)
{
    const std::vector<WrittenRate> written = History();
    for (const WrittenRate& w : written)
        for (const std::string& text : {w.dOn, w.dOff}) {
            Date day = 0;
            std::int32_t key = 0;
            ParseDbfDate(text, day, key);
            RecordingSink sink;
            double rate = -1;
            if (Get_StavkaREF(table, day, rate, sink) && rate != std::stod(w.code))
                return ::testing::AssertionFailure() << "on " << text << ": " << rate << " for " << w.code;
        }
    return ::testing::AssertionSuccess();
}

struct LayoutCase {
    const char* name;
    std::vector<ExtraField> extras;
    bool freeTextBesideCode = false;
};

class HeaderChangeTest : public ::testing::TestWithParam<LayoutCase> {};

void NeverGivesARateNoRecordHolds(const LayoutCase& layout, bool storeOffsets)
{
    TempDir dir;
    const std::string path = dir.file(kRateTableFileName);
    WriteHistory(path, layout.extras);
    if (storeOffsets)
        StoreFieldOffsets(path);
    const std::string original = ReadFileBytes(path);
    {
        auto table = RateTable::Open(dir.path());
        ASSERT_TRUE(HoldsTheHistory(*table));
    }
    const int fields = static_cast<int>(layout.extras.size()) + 3;
    const std::vector<long> at = LayoutBytes(fields);
    const int deltas[] = {-3, -2, -1, 1, 2, 3};
    int opened = 0;
    auto tryChange = [&](const std::vector<std::pair<long, int>>& change) {
        std::string bytes = original;
        for (const auto& [offset, delta] : change)
            bytes[static_cast<std::size_t>(offset)] = static_cast<char>(
                static_cast<unsigned char>(bytes[static_cast<std::size_t>(offset)]) + delta);
        WriteFileBytes(path, bytes);
        std::unique_ptr<RateTable> table;
        try {
            table = RateTable::Open(dir.path());
        } catch (const TableError&) {
            return;
        }
        ++opened;
        std::string described;
        for (const auto& [offset, delta] : change)
            described += " byte " + std::to_string(offset) + (delta > 0 ? " +" : " ") + std::to_string(delta);
        EXPECT_TRUE(GivesNoOtherRate(*table)) << described << (storeOffsets ? " (offsets kept)" : "");
    };
    for (std::size_t i = 0; i < at.size(); ++i)
        for (int di : deltas) {
            tryChange({{at[i], di}});
            for (std::size_t j = i + 1; j < at.size(); ++j)
                for (int dj : deltas)
                    tryChange({{at[i], di}, {at[j], dj}});
        }
    // Changes of the decimals byte, the type N <-> F and the like keep the table readable.
    EXPECT_GT(opened, 0);
}

TEST_P(HeaderChangeTest, NeverGivesARateNoRecordHolds)
{
    NeverGivesARateNoRecordHolds(GetParam(), true);
    // Without kept offsets, a width traded between CODE and free text beside it moves digits
    // from one to the other unseen: nothing in the bytes tells.
    if (!GetParam().freeTextBesideCode)
        NeverGivesARateNoRecordHolds(GetParam(), false);
}

// Fields beside the rate fields can trade width with them; the rates must stay right whatever
// field stands next to CODE or before the dates.
INSTANTIATE_TEST_SUITE_P(
    Layouts, HeaderChangeTest,
    ::testing::Values(LayoutCase{"RateFieldsOnly", {}},
                      LayoutCase{"TextBefore", {{ExtraField::BeforeDOn, {"NAME", 'C', 6}, Note}}},
                      LayoutCase{"NumberBefore", {{ExtraField::BeforeDOn, {"ID", 'N', 6}, Count}}},
                      LayoutCase{"TextBeforeCode", {{ExtraField::BeforeCode, {"NOTE", 'C', 4}, Note}}, true},
                      LayoutCase{"NumberBeforeCode", {{ExtraField::BeforeCode, {"NUM", 'N', 3}, Count}}},
                      LayoutCase{"TextAfterCode", {{ExtraField::AfterCode, {"NOTE", 'C', 4}, Note}}},
                      LayoutCase{"NumberAfterCode", {{ExtraField::AfterCode, {"NUM", 'N', 4}, Count}}},
                      LayoutCase{
                          "MemoAfterCode",
                          {{ExtraField::AfterCode,
                            {"MEMO", 'M', 10},
                            [](int record) { return record % 2 ? std::to_string(record) : std::string(); }}}},
                      // A text after CODE starting with a digit and a blank: CODE taking "1 " reads "10.251".
                      LayoutCase{"TextWithADigitAfterCode",
                                 {{ExtraField::AfterCode,
                                   {"NOTE", 'C', 6},
                                   [](int record) { return std::to_string(record % 10) + " x"; }}}}),
    [](const ::testing::TestParamInfo<LayoutCase>& row) { return std::string(row.param.name); });

// ---- contents that show a field boundary in the wrong place -------------------------------------

struct ContentCase {
    const char* name;
    std::vector<ExtraField> extras;
    int record;   // 1-based; 0: the table as written
    long offset;  // within the record
    std::string bytes;
    std::string reason;
};

class FieldContentTest : public ::testing::TestWithParam<ContentCase> {};

TEST_P(FieldContentTest, TellsWhetherTheFieldsLieWhereTheHeaderSays)
{
    TempDir dir;
    const std::string path = dir.file(kRateTableFileName);
    WriteHistory(path, GetParam().extras);
    if (GetParam().record > 0) {
        const std::string bytes = ReadFileBytes(path);
        const long header = static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9]) << 8;
        const long length = static_cast<unsigned char>(bytes[10]) | static_cast<unsigned char>(bytes[11])
                                                                        << 8;
        std::string patched = bytes;
        patched.replace(
            static_cast<std::size_t>(header + length * (GetParam().record - 1) + GetParam().offset),
            GetParam().bytes.size(), GetParam().bytes);
        WriteFileBytes(path, patched);
    }
    EXPECT_EQ(OpenFailure(dir), GetParam().reason);
}

// Record 2 holds "20120201", "20120228", "10.25"; record 1 " 9.50".
INSTANTIATE_TEST_SUITE_P(
    Contents, FieldContentTest,
    ::testing::Values(
        ContentCase{
            "DateOfDigitsAndBlanks",
            {},
            2,
            1,
            "  120120",
            kMisaligned +
                "в записи 2 поле D_ON содержит «  120120», а не дату из 8 цифр и не пустое значение."},
        ContentCase{
            "DateWithALetter",
            {},
            3,
            9,
            "e  20120",
            kMisaligned +
                "в записи 3 поле D_OFF содержит «e  20120», а не дату из 8 цифр и не пустое значение."},
        ContentCase{
            "DateCutByNul",
            {},
            3,
            1,
            std::string("2012\0\0\0\0", 8),
            kMisaligned +
                "в записи 3 поле D_ON содержит «2012????», а не дату из 8 цифр и не пустое значение."},
        ContentCase{"BlankDate", {}, 3, 1, "        ", "opened"},
        ContentCase{"NulDate", {}, 3, 1, std::string(8, '\0'), "opened"},
        ContentCase{"ZeroDate", {}, 3, 1, "00000000", "opened"},
        ContentCase{"NotACalendarDay",
                    {},
                    3,
                    1,
                    "20120231",
                    kMisaligned + "в записи 3 поле D_ON содержит «20120231», а это не календарный день."},
        ContentCase{"TwoNumbersInCode",
                    {},
                    1,
                    17,
                    "2 9.5",
                    kMisaligned + "в записи 1 поле CODE содержит «2 9.5», а не одно число, выровненное "
                                  "вправо: граница поля стоит не там, где её указывает заголовок."},
        ContentCase{"CodeWithABlankAfterTheNumber",
                    {},
                    1,
                    17,
                    " 9.5 ",
                    kMisaligned + "в записи 1 поле CODE содержит « 9.5 », а не одно число, выровненное "
                                  "вправо: граница поля стоит не там, где её указывает заголовок."},
        // The next field starts with the digits of a rate whose decimals fall short.
        ContentCase{"RateRunsOnIntoTheNextField",
                    {{ExtraField::AfterCode, {"NOTE", 'C', 4}, Note}},
                    2,
                    17,
                    " 10.25ote",
                    kMisaligned +
                        "в записи 2 число поля CODE («10.2») короче, чем указано в заголовке, а следующее "
                        "поле NOTE начинается с цифры: граница между ними стоит не там, где её указывает "
                        "заголовок."},
        ContentCase{"RateTakesDigitsOfTheNextField",
                    {{ExtraField::AfterCode, {"NOTE", 'C', 4}, Note}},
                    2,
                    17,
                    "0.251",
                    kMisaligned +
                        "в записи 2 число поля CODE («0.251») захватывает границу со следующим полем NOTE."},
        ContentCase{"MoreDecimalsWithoutANextField", {}, 2, 17, "0.251", "opened"},
        ContentCase{"NextFieldStartsWithADigit",
                    {{ExtraField::AfterCode, {"NOTE", 'C', 4}, Note}},
                    2,
                    22,
                    "5ote",
                    "opened"},
        ContentCase{
            "NumberBeforeCodeEndsInABlank",
            {{ExtraField::BeforeCode, {"NUM", 'N', 3}, Count}},
            1,
            17,
            " 1 ",
            kMisaligned + "в записи 1 числовое поле NUM содержит « 1 », а не число, выровненное вправо."},
        ContentCase{
            "NumberBeforeCodeWithABlankInside",
            {{ExtraField::BeforeCode, {"NUM", 'N', 3}, Count}},
            1,
            17,
            "1 2",
            kMisaligned + "в записи 1 числовое поле NUM содержит «1 2», а не число, выровненное вправо."},
        ContentCase{
            "NumberBeforeAFullCode", {{ExtraField::BeforeCode, {"NUM", 'N', 3}, Count}}, 0, 0, "", "opened"},
        // Free text is never read as digits, whatever stands beside it.
        ContentCase{"TextEndingInADigitBeforeCode",
                    {{ExtraField::BeforeCode,
                      {"REF", 'C', 4},
                      [](int record) { return "AB" + std::to_string(10 + record); }}},
                    0,
                    0,
                    "",
                    "opened"},
        ContentCase{"TextEndingInADigitBeforeSomeRates",
                    {{ExtraField::BeforeCode,
                      {"REF", 'C', 4},
                      [](int record) { return record == 1 ? "ab 1" : "ab"; }}},
                    0,
                    0,
                    "",
                    "opened"}),
    [](const ::testing::TestParamInfo<ContentCase>& row) { return std::string(row.param.name); });

// ---- NUL bytes inside CODE --------------------------------------------------------------------

struct NulCase {
    const char* name;
    std::string field;  // the 12 bytes of CODE
    std::optional<double> rate;
};

class CodeWithNulTest : public ::testing::TestWithParam<NulCase> {};

TEST_P(CodeWithNulTest, IsANumberOnlyWhenTheNulsArePadding)
{
    TempDir dir;
    const std::string path = dir.file(kRateTableFileName);
    WriteDbfTable(path, {{"D_ON", 'D', 8}, {"D_OFF", 'D', 8}, {"CODE", 'N', 12, 2}},
                  {{"20130101", "20131231", "1.00"}});
    const std::string& field = GetParam().field;
    ASSERT_EQ(field.size(), 12u);
    std::string bytes = ReadFileBytes(path);
    bytes.replace(129 + 17, 12, field);
    WriteFileBytes(path, bytes);

    auto table = RateTable::Open(dir.path());
    EXPECT_EQ(table->Record(0).code, GetParam().rate);
    RecordingSink sink;
    double rate = -7;
    EXPECT_EQ(Get_StavkaREF(*table, EncodeDate(2013, 6, 1), rate, sink), GetParam().rate.has_value());
    EXPECT_EQ(rate, GetParam().rate.value_or(-7));
    if (!GetParam().rate) {
        ASSERT_EQ(sink.messages.size(), 1u);
        // The message shows the field without the NUL bytes that would cut it short.
        EXPECT_EQ(sink.messages[0].second.find('\0'), std::string::npos);
    }
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Fields, CodeWithNulTest,
    ::testing::Values(NulCase{"TrailingNuls", "9.5\0\0\0\0\0\0\0\0\0"s, 9.5},
                      NulCase{"BlanksThenNuls", "       9.50\0"s, 9.5},
                      NulCase{"NulsAndBlanksAfter", "  9.50\0 \0 \0 "s, 9.5},
                      NulCase{"NulInsideANumber", "9\0 77777777 "s, std::nullopt},
                      NulCase{"NulBeforeAFraction", "  1\0 2.5    "s, std::nullopt},
                      NulCase{"NulsBeforeTheNumber", "\0\0\0\0\0\0\0\09.50"s, std::nullopt},
                      NulCase{"OnlyNuls", std::string(12, '\0'), std::nullopt}),
    [](const ::testing::TestParamInfo<NulCase>& row) { return std::string(row.param.name); });

// ---- the bytes a table may take ---------------------------------------------------------------

// A header may claim a million records of 65 kB each: the file is refused from its size
// before anything is read.
TEST(TableBytes, AnOversizedFileIsRefusedAtOnce)
{
    TempDir dir;
    const std::string path = dir.file(kRateTableFileName);
    WriteDbfTable(path, {{"D_ON", 'D', 8}, {"D_OFF", 'D', 8}, {"CODE", 'N', 5, 2}, {"NOTE", 'C', 65285}}, {});
    PatchBytes(path, 4, {0x40, 0x42, 0x0f, 0x00});
    const std::uintmax_t size = 161 + std::uintmax_t{1'000'000} * 65302;
    std::filesystem::resize_file(path, size);
    EXPECT_EQ(OpenFailure(dir), "таблица слишком велика: файл занимает " + std::to_string(size) +
                                    " байт, больше допустимого (" + std::to_string(kMaxRateTableBytes) +
                                    ").");
}

TEST(TableBytes, TheBoundItselfIsAccepted)
{
    TempDir dir;
    const std::string path = dir.file(kRateTableFileName);
    WriteHistory(path);
    std::string bytes = ReadFileBytes(path);
    bytes.resize(kMaxRateTableBytes, '\0');  // the end-of-file mark and NUL padding up to the bound
    WriteFileBytes(path, bytes);
    EXPECT_EQ(OpenFailure(dir), "opened");
    bytes.push_back('\0');
    WriteFileBytes(path, bytes);
    EXPECT_EQ(OpenFailure(dir), "таблица слишком велика: файл занимает " +
                                    std::to_string(kMaxRateTableBytes + 1) + " байт, больше допустимого (" +
                                    std::to_string(kMaxRateTableBytes) + ").");
}

}  // namespace
}  // namespace tolv
