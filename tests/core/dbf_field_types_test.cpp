// Every field of every live record must hold what its type allows, and offsets kept in the
// descriptors must be the ones the widths give: a header whose widths were changed so that the
// record length still adds up is then refused instead of giving rates no record holds. Tables as
// writers produce them, with whatever fields beside the rate fields, read exactly.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/dbf_reader.h"
#include "core/rate_table.h"
#include "dbf_fixture.h"
#include "dbf_reasons_text.h"

namespace tolv {
namespace {

using testing::ConvertToVisualFoxPro;
using testing::FixtureField;
using testing::ReadFileBytes;
using testing::StoreFieldOffsets;
using testing::TempDir;
using testing::WriteDbfTable;
using testing::WriteFileBytes;

struct Rate {
    const char* dOn;
    const char* dOff;
    const char* padded;  // as writers that pad to the declared decimals store it
    const char* asIs;    // as writers that store the shortest text store it
    double value;
};

const std::vector<Rate> kRates = {{"20130101", "20130131", "45.00", "45", 45.0},
                                  {"20130201", "20130228", "8.75", "8.75", 8.75},
                                  {"20130301", "20130331", "10.50", "10.5", 10.5},
                                  {"20130401", "20130430", "30.00", "30", 30.0}};

// A field of a test table and what each record holds in it; the rate fields take their values
// from kRates.
struct Column {
    FixtureField field;
    std::function<std::string(int record)> value = {};
};

Column DOn()
{
    return {{"D_ON", 'D', 8}};
}
Column DOff()
{
    return {{"D_OFF", 'D', 8}};
}
Column Code(int width = 5, int decimals = 2)
{
    return {{"CODE", 'N', width, decimals}};
}
Column Fixed(FixtureField field, std::string value)
{
    return {field, [value](int) { return value; }};
}

enum class Style { Padded, AsIs };

struct Table {
    Table(std::vector<Column> columns_, Style style_ = Style::Padded, bool offsets_ = false,
          std::optional<unsigned char> foxPro_ = {}, std::function<void(std::string&)> damage_ = {})
        : columns(std::move(columns_)),
          style(style_),
          offsets(offsets_),
          foxPro(foxPro_),
          damage(std::move(damage_))
    {}
    std::vector<Column> columns;
    Style style;
    bool offsets;                              // kept in the descriptors
    std::optional<unsigned char> foxPro;       // Visual FoxPro version byte
    std::function<void(std::string&)> damage;  // applied to the written bytes
};

// Byte `at` of field `field`'s descriptor.
std::size_t DescriptorByte(int field, int at)
{
    return static_cast<std::size_t>(32 + 32 * field + at);
}

// Widths of two or more fields changed by the given amounts (the deltas usually sum to 0, so the
// record length still adds up).
std::function<void(std::string&)> Widths(std::vector<std::pair<int, int>> changes)
{
    return [changes](std::string& bytes) {
        for (const auto& [field, delta] : changes) {
            char& width = bytes[DescriptorByte(field, 16)];
            width = static_cast<char>(static_cast<unsigned char>(width) + delta);
        }
    };
}

std::function<void(std::string&)> Decimals(int field, int value, std::function<void(std::string&)> then)
{
    return [=](std::string& bytes) {
        bytes[DescriptorByte(field, 17)] = static_cast<char>(value);
        then(bytes);
    };
}

void Write(const std::string& path, const Table& table)
{
    std::vector<FixtureField> fields;
    for (const Column& c : table.columns)
        fields.push_back(c.field);
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < static_cast<int>(kRates.size()); ++i) {
        const Rate& r = kRates[static_cast<std::size_t>(i)];
        std::vector<std::string> row;
        for (const Column& c : table.columns) {
            if (c.field.name == "D_ON")
                row.push_back(r.dOn);
            else if (c.field.name == "D_OFF")
                row.push_back(r.dOff);
            else if (c.field.name == "CODE")
                row.push_back(table.style == Style::Padded ? r.padded : r.asIs);
            else
                row.push_back(c.value(i));
        }
        rows.push_back(row);
    }
    WriteDbfTable(path, fields, rows);
    if (table.foxPro)
        ConvertToVisualFoxPro(path, *table.foxPro);
    if (table.offsets)
        StoreFieldOffsets(path);
    if (table.damage) {
        std::string bytes = ReadFileBytes(path);
        table.damage(bytes);
        WriteFileBytes(path, bytes);
    }
}

// "opened" when the table opens with exactly the rates written, else the reason.
std::string Outcome(const Table& table)
{
    TempDir dir;
    const std::string path = dir.file(kRateTableFileName);
    Write(path, table);
    std::unique_ptr<RateTable> open;
    try {
        open = RateTable::Open(dir.path());
    } catch (const TableError& e) {
        return e.what();
    }
    if (open->RecordCount() != static_cast<int>(kRates.size()))
        return std::to_string(open->RecordCount()) + " records";
    for (int i = 0; i < open->RecordCount(); ++i) {
        const RateRecord& got = open->Record(i);
        const Rate& r = kRates[static_cast<std::size_t>(i)];
        Date on = 0;
        Date off = 0;
        std::int32_t key = 0;
        ParseDbfDate(r.dOn, on, key);
        ParseDbfDate(r.dOff, off, key);
        if (got.dOn != on || got.dOff != off || got.code != r.value)
            return "record " + std::to_string(i + 1) + " reads «" + got.codeText + "» from " +
                   FormatDate(got.dOn);
    }
    return "opened";
}

struct Case {
    const char* name;
    Table table;
    std::string outcome;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class FieldTypeTest : public ::testing::TestWithParam<Case> {};

TEST_P(FieldTypeTest, RefusesAMovedBoundaryAndReadsWhatWritersWrite)
{
    EXPECT_EQ(Outcome(GetParam().table), GetParam().outcome);
}

std::string Digit(int record)
{
    return std::to_string(record + 1);
}

// ---- widths traded between fields, the record length unchanged ---------------------------------

INSTANTIATE_TEST_SUITE_P(
    MovedBoundaries, FieldTypeTest,
    ::testing::Values(
        // The date then starts with the last digit of ID: "12013010" is no day.
        Case{"DateReadFromTheNumberBeforeIt",
             {{{{"ID", 'N', 2}, Digit}, DOn(), Fixed({"NAME", 'C', 28}, "Постановление"), DOff(), Code()},
              Style::Padded,
              false,
              {},
              Widths({{0, -1}, {2, +1}})},
             kMisaligned + "в записи 1 поле D_ON содержит «12013010», а это не календарный день."},
        // A date read from the padding of the text before it would be blank, so that every rate
        // seemed in force from the beginning; the kept offsets tell.
        Case{"DateReadFromPaddingWithOffsetsKept",
             {{Fixed({"NAME", 'C', 20}, "x"), DOn(), Fixed({"NOTE", 'C', 20}, "y"), DOff(), Code()},
              Style::Padded,
              true,
              {},
              Widths({{0, +8}, {2, -8}})},
             kDamaged +
                 "поле D_ON по заголовку начинается с байта 21 записи, а по ширинам полей перед ним — с "
                 "байта 29."},
        Case{"LogicalFieldWidened",
             {{Fixed({"NAME", 'C', 20}, "x"), DOn(), DOff(), Fixed({"FLAG", 'L', 1}, "T"), Code()},
              Style::Padded,
              false,
              {},
              Widths({{0, -10}, {3, +10}})},
             kDamaged + "поле FLAG типа L имеет ширину 11 вместо 1."},
        Case{"ExtraDateBesideCode",
             {{DOn(), DOff(), Fixed({"D_DOC", 'D', 8}, "20121231"), Code()},
              Style::Padded,
              false,
              {},
              Widths({{2, +1}, {3, -1}})},
             kDamaged + "поле даты D_DOC имеет ширину 9 вместо 8."},
        // CODE moved onto the number before it: the rate's leading blanks become blanks after it.
        Case{"CodeMovedOntoTheNumberBefore",
             {{DOn(), DOff(), {{"NUM", 'N', 3}, Digit}, Code(6, 2), Fixed({"NOTE", 'C', 10}, "note")},
              Style::Padded,
              false,
              {},
              Widths({{2, -1}, {4, +1}})},
             kMisaligned +
                 "в записи 1 поле CODE содержит «1 45.0», а не одно число, выровненное вправо: граница "
                 "поля стоит не там, где её указывает заголовок."},
        // Without decimals a rate narrowed by one digit has no decimals to show it; the number
        // after it then starts with that digit and is no right-aligned number.
        Case{"CodeWithoutDecimalsNarrowed",
             {{DOn(), DOff(), Code(3, 0), Fixed({"NUM", 'N', 4}, "7")},
              Style::AsIs,
              false,
              {},
              Widths({{2, -1}, {3, +1}})},
             kMisaligned + "в записи 1 числовое поле NUM содержит «5   7», а не число, выровненное вправо."},
        Case{"CodeWithoutDecimalsWidened",
             {{DOn(), DOff(), Code(3, 0), Fixed({"NUM", 'N', 4}, "7")},
              Style::AsIs,
              false,
              {},
              Widths({{2, +1}, {3, -1}})},
             kMisaligned +
                 "в записи 1 поле CODE содержит « 45 », а не одно число, выровненное вправо: граница "
                 "поля стоит не там, где её указывает заголовок."},
        // Width and decimals lowered together, the memo block number after CODE widened: memo
        // block numbers are always ten wide.
        Case{"CodeNarrowedIntoAMemo",
             {{DOn(), DOff(), Code(), {{"MEMO", 'M', 10}, Digit}},
              Style::Padded,
              false,
              {},
              Decimals(2, 1, Widths({{2, -1}, {3, +1}}))},
             kDamaged + "поле MEMO типа M имеет ширину 11 вместо 10."},
        Case{"CodeNarrowedIntoAFullNumber",
             {{DOn(), DOff(), Code(), {{"NUM", 'N', 3}, [](int r) { return std::to_string(100 + r); }}},
              Style::Padded,
              false,
              {},
              Widths({{2, -1}, {3, +1}})},
             kMisaligned + "в записи 1 число поля CODE («45.0») короче, чем указано в заголовке, а следующее "
                           "поле NUM начинается с цифры: граница между ними стоит не там, где её указывает "
                           "заголовок."},
        // A number that fills its field before CODE gives its last digit to a CODE filling its
        // own: nothing in the records tells, the kept offsets do.
        Case{"FullNumberBeforeCodeWithOffsetsKept",
             {{DOn(), DOff(), {{"NUM", 'N', 3}, [](int r) { return std::to_string(100 + r); }}, Code()},
              Style::Padded,
              true,
              {},
              Widths({{2, +1}, {3, -1}})},
             kDamaged +
                 "поле CODE по заголовку начинается с байта 20 записи, а по ширинам полей перед ним — с "
                 "байта 21."},
        // Offsets counted from the first field, as some writers keep them.
        Case{"OffsetsFromTheFirstFieldKept",
             {{DOn(), DOff(), Fixed({"NOTE", 'C', 6}, "x"), Code()},
              Style::Padded,
              false,
              {},
              [](std::string& bytes) {
                  const int offsets[] = {0, 8, 16, 22};
                  for (int f = 0; f < 4; ++f)
                      bytes[DescriptorByte(f, 12)] = static_cast<char>(offsets[f]);
                  Widths({{2, +1}, {3, -1}})(bytes);
              }},
             kDamaged +
                 "поле CODE по заголовку начинается с байта 23 записи, а по ширинам полей перед ним — с "
                 "байта 24."}),
    [](const ::testing::TestParamInfo<Case>& row) { return std::string(row.param.name); });

// ---- what writers write ---------------------------------------------------------------------------

// Binary values whose bytes happen to be digits, beside bytes that are not.
std::string Junk(int record)
{
    return "12\x07" + std::to_string(record) + "9\x01\x02\x03";
}

INSTANTIATE_TEST_SUITE_P(
    WritersTables, FieldTypeTest,
    ::testing::Values(
        // Numbers stored without padded decimals, next to fields that start with a digit.
        Case{"ShortestNumbersBeforeADigitLedNote",
             {{DOn(), DOff(), Code(8, 3), Fixed({"NOTE", 'C', 30}, "100-р от 01.01.2013")}, Style::AsIs},
             "opened"},
        Case{"ShortestNumbersBeforeAFullFloat",
             {{DOn(), DOff(), Code(8, 3), Fixed({"RATIO", 'F', 4}, "1.25")}, Style::AsIs},
             "opened"},
        Case{"PaddedNumbersBeforeADigitLedNote",
             {{DOn(), DOff(), Code(), Fixed({"NOTE", 'C', 30}, "100-р от 01.01.2013")}},
             "opened"},
        Case{"NumbersAndTextBeforeCode",
             {{DOn(),
               DOff(),
               {{"NUM", 'N', 3}, [](int r) { return std::to_string(100 + r); }},
               Fixed({"REF", 'C', 4}, "AB12"),
               Code(5, 2)}},
             "opened"},
        Case{"LogicalMemoAndStars",
             {{Fixed({"OK", 'L', 1}, "?"),
               DOn(),
               DOff(),
               {{"MEMO", 'M', 10}, Digit},
               Fixed({"BIG", 'N', 3}, "***"),
               Code(),
               Fixed({"DONE", 'L', 1}, "F")}},
             "opened"},
        Case{"BlankMemoAndLogical",
             {{DOn(), DOff(), Fixed({"MEMO", 'M', 10}, ""), Fixed({"OK", 'L', 1}, ""), Code()}},
             "opened"},
        Case{"VisualFoxProBinaryFieldsBesideCode",
             {{DOn(),
               DOff(),
               {{"ID", 'I', 4}, Junk},
               Code(),
               {{"PRICE", 'Y', 8}, Junk},
               {{"STAMP", 'T', 8}, Junk},
               {{"MEMO", 'M', 4}, Junk},
               {{"VALUE", 'B', 8}, Junk}},
              Style::AsIs,
              true,
              0x30},
             "opened"},
        Case{"OffsetsKept",
             {{Fixed({"NOTE", 'C', 6}, "x"), DOn(), DOff(), Code()}, Style::Padded, true},
             "opened"},
        Case{"JunkWhereOffsetsMightBe",
             {{DOn(), DOff(), Code(), Fixed({"NOTE", 'C', 6}, "x")},
              Style::Padded,
              false,
              {},
              [](std::string& bytes) {
                  for (int f = 0; f < 4; ++f)
                      for (int b = 12; b < 16; ++b)
                          bytes[DescriptorByte(f, b)] = static_cast<char>(0x5A + 7 * f + b);
              }},
             "opened"},
        Case{"OtherDateBlankOrZero",
             {{DOn(), DOff(), {{"D_DOC", 'D', 8}, [](int r) { return r % 2 ? "00000000" : ""; }}, Code()}},
             "opened"}),
    [](const ::testing::TestParamInfo<Case>& row) { return std::string(row.param.name); });

// ---- contents that no field of its type holds ------------------------------------------------------

// Record 2's field `field` overwritten with `text`.
std::function<void(std::string&)> Content(int field, std::string text)
{
    return [field, text](std::string& bytes) {
        const std::size_t header = static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9])
                                                                              << 8;
        const std::size_t length =
            static_cast<unsigned char>(bytes[10]) | static_cast<unsigned char>(bytes[11]) << 8;
        std::size_t offset = 1;
        for (int f = 0; f < field; ++f)
            offset += static_cast<unsigned char>(bytes[DescriptorByte(f, 16)]);
        bytes.replace(header + length + offset, text.size(), text);
    };
}

Table WithContent(int field, std::string text)
{
    return {{DOn(), DOff(), Code(), Fixed({"NUM", 'N', 4}, "12"), Fixed({"OK", 'L', 1}, "T"),
             Fixed({"MEMO", 'M', 10}, "3")},
            Style::Padded,
            false,
            {},
            Content(field, std::move(text))};
}

INSTANTIATE_TEST_SUITE_P(
    Contents, FieldTypeTest,
    ::testing::Values(
        Case{"DayThatIsNot", WithContent(0, "20240230"),
             kMisaligned + "в записи 2 поле D_ON содержит «20240230», а это не календарный день."},
        Case{"NinesForADay", WithContent(1, "99999999"),
             kMisaligned + "в записи 2 поле D_OFF содержит «99999999», а это не календарный день."},
        Case{"NumberWithABlankAfterIt", WithContent(3, " 12 "),
             kMisaligned + "в записи 2 числовое поле NUM содержит « 12 », а не число, выровненное вправо."},
        Case{"NumberWithAnExponent", WithContent(3, " 1e2"),
             kMisaligned + "в записи 2 числовое поле NUM содержит « 1e2», а не число, выровненное вправо."},
        Case{"NumberWithNulPadding", WithContent(3, std::string("12\0\0", 4)), "opened"},
        Case{"LogicalOfADigit", WithContent(4, "1"),
             kMisaligned + "в записи 2 логическое поле OK содержит «1»."},
        Case{"MemoBlockLeftAligned", WithContent(5, "3         "),
             kMisaligned + "в записи 2 поле MEMO содержит «3         », а не номер блока примечаний."},
        Case{"MemoBlockOfZeros", WithContent(5, "0000000003"), "opened"}),
    [](const ::testing::TestParamInfo<Case>& row) { return std::string(row.param.name); });

// ---- a number field's bytes, read as dBase writes them ------------------------------------------

TEST(DbfNumberText, TellsNumbersFromTextsAndCutNumbers)
{
    using Form = DbfNumberText::Form;
    using namespace std::string_literals;
    const struct {
        std::string bytes;
        Form form;
        int decimals;
    } cases[] = {
        {"      ", Form::Blank, 0},      {"\0\0\0\0"s, Form::Blank, 0},    {" 45.00", Form::Number, 2},
        {"    45", Form::Number, 0},     {" -3.25", Form::Number, 2},      {"9.5\0\0\0"s, Form::Number, 1},
        {"  +7.5", Form::Number, 1},     {"******", Form::Overflow, 0},    {"  45  ", Form::NotAligned, 0},
        {" 1 2.5", Form::NotAligned, 0}, {"   45.", Form::NotAligned, 0},  {"   .50", Form::NotAligned, 0},
        {"   1e2", Form::Other, 0},      {"  16\t"s, Form::Other, 0},      {"   nan", Form::Other, 0},
        {"9\0 777"s, Form::Other, 0},    {"\0\0\0009.5"s, Form::Other, 0}, {"  abc ", Form::Other, 0},
    };
    for (const auto& c : cases) {
        const DbfNumberText text = ReadDbfNumberText(c.bytes);
        EXPECT_EQ(text.form, c.form) << "«" << c.bytes << "»";
        if (c.form == Form::Number) {
            EXPECT_EQ(text.decimals, c.decimals) << "«" << c.bytes << "»";
        }
    }
}

}  // namespace
}  // namespace tolv
