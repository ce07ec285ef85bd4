// Reading STAVKA.DBF: which tables open (and then with the rates their records hold), which are
// refused and with what reason, and how the table is kept from other programs.
#include "core/dbf_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "core/rate_queries.h"
#include "core/rate_table.h"
#include "dbf_fixture.h"
#include "dbf_reasons_text.h"
#include "recording_sink.h"

namespace tolv {
namespace {

using testing::ConvertToVisualFoxPro;
using testing::FixtureField;
using testing::FixtureRecord;
using testing::PatchBytes;
using testing::ReadFileBytes;
using testing::RunInChild;
using testing::TempDir;
using testing::WriteDbfTable;
using testing::WriteRateTable;

// 1 % in January 2013, 2 % in February, 3 % in March. Written with the fields D_ON (D 8),
// D_OFF (D 8), CODE (N 6.2): header length 129 (descriptors at 32, 64, 96, end mark at 128),
// record length 23; the width bytes are at 48, 80 and 112, CODE's decimals at 113.
const std::vector<FixtureRecord> kThree = {
    {"20130101", "20130131", "1.00"}, {"20130201", "20130228", "2.00"}, {"20130301", "20130331", "3.00"}};

std::string StartupMessage(const std::string& folder)
{
    RecordingSink sink;
    auto table = OpenRateTableAtStartup(folder + "/tolv", sink);
    if (table)
        return "opened";
    return sink.messages.size() == 1 ? sink.messages[0].second
                                     : "messages: " + std::to_string(sink.messages.size());
}

// ---- refused tables ------------------------------------------------------------------------

struct RefusedTable {
    const char* name;
    std::function<void(const std::string& path)> make;
    std::string reason;  // "{path}" stands for the table's full path
};

class RefusedTableTest : public ::testing::TestWithParam<RefusedTable> {};

TEST_P(RefusedTableTest, GivesTheReasonAndLeavesTheFileAsItWas)
{
    TempDir dir;
    const std::string path = dir.file(kRateTableFileName);
    GetParam().make(path);
    const std::string before = std::filesystem::is_regular_file(path) ? ReadFileBytes(path) : std::string();

    std::string reason = GetParam().reason;
    if (const auto at = reason.find("{path}"); at != std::string::npos)
        reason.replace(at, 6, path);
    EXPECT_EQ(StartupMessage(dir.path()), std::string(kTableOpenMessage) + reason);
    if (std::filesystem::is_regular_file(path)) {
        EXPECT_EQ(ReadFileBytes(path), before);
    }
}

std::function<void(const std::string&)> Patched(
    std::initializer_list<std::pair<long, std::vector<unsigned char>>> patches)
{
    std::vector<std::pair<long, std::vector<unsigned char>>> list(patches);
    return [list](const std::string& p) {
        WriteRateTable(p, kThree);
        for (const auto& [offset, bytes] : list)
            for (std::size_t i = 0; i < bytes.size(); ++i)
                PatchBytes(p, offset + static_cast<long>(i), {bytes[i]});
    };
}

INSTANTIATE_TEST_SUITE_P(
    Tables, RefusedTableTest,
    ::testing::Values(
        RefusedTable{"DOnWidthZero", Patched({{48, {0}}}), kDamaged + "поле D_ON имеет нулевую ширину."},
        RefusedTable{"DOnWidthNineRecordLonger", Patched({{48, {9}}, {10, {24, 0}}}),
                     kDamaged + "поле даты D_ON имеет ширину 9 вместо 8."},
        RefusedTable{"CodePageNameWidthZero",
                     [](const std::string& p) {
                         WriteDbfTable(p, {{"D_ON", 'D', 8}, {"D_OFF", 'D', 8}, {"CODE", 'N', 6, 2}, {"NOTE", 'C', 4}},
                                       {});
                         PatchBytes(p, 128, {0x84, 0x80, 0x92, 0x80, 0});  // "ДАТА" in code page 866
                         PatchBytes(p, 128 + 11, {'D'});
                         PatchBytes(p, 128 + 16, {0});
                     },
                     kDamaged + "поле ???? имеет нулевую ширину."},
        RefusedTable{"DOffWidthSevenRecordShorter", Patched({{80, {7}}, {10, {22, 0}}}),
                     kDamaged + "поле даты D_OFF имеет ширину 7 вместо 8."},
        RefusedTable{"CodeWidthOneRecordUnchanged", Patched({{112, {1}}}),
                     kDamaged + "у поля CODE ширины 1 указано 2 знаков после точки, их должно быть меньше ширины."},
        RefusedTable{"RecordLengthOne", Patched({{10, {1, 0}}}),
                     kDamaged + "длина записи 1 не равна сумме ширин полей с байтом пометки удаления (23)."},
        RefusedTable{"RecordLengthLonger", Patched({{10, {24, 0}}}),
                     kDamaged + "длина записи 24 не равна сумме ширин полей с байтом пометки удаления (23)."},
        RefusedTable{"CodeWidth255RecordMatches", Patched({{112, {255}}, {10, {0x10, 0x01}}}),
                     kDamaged + "числовое поле CODE имеет ширину 255, допустимо от 1 до 32."},
        RefusedTable{"CodeWidth33RecordMatches", Patched({{112, {33}}, {10, {50, 0}}}),
                     kDamaged + "числовое поле CODE имеет ширину 33, допустимо от 1 до 32."},
        RefusedTable{"CodeDecimalsAsManyAsWidth", Patched({{113, {6}}}),
                     kDamaged + "у поля CODE ширины 6 указано 6 знаков после точки, их должно быть меньше ширины."},
        RefusedTable{"HeaderOneLonger", Patched({{8, {130, 0}}}),
                     kDamaged + "между концом списка полей (129) и началом записей (130) стоят данные, а не заполнение."},
        RefusedTable{"HeaderOneLongerWithoutRecords",
                     [](const std::string& p) {
                         WriteRateTable(p, {});
                         PatchBytes(p, 8, {130, 0});
                     },
                     kDamaged + "между концом списка полей (129) и началом записей (130) стоят данные, а не заполнение."},
        RefusedTable{"BacklinkAreaHoldingRecords",
                     [](const std::string& p) {
                         WriteRateTable(p, kThree);
                         std::string bytes = ReadFileBytes(p);
                         bytes.insert(129, std::string(263, '7'));
                         bytes[8] = static_cast<char>(392 & 0xff);
                         bytes[9] = static_cast<char>(392 >> 8);
                         testing::WriteFileBytes(p, bytes);
                     },
                     kDamaged + "между концом списка полей (129) и началом записей (392) стоят данные, а не заполнение."},
        RefusedTable{"CodeWidthLoweredWithTheRecordLength", Patched({{112, {5}}, {10, {22, 0}}}),
                     "записи таблицы не совпадают с её заголовком: запись 2 начинается с байта #30, а не с пометки "
                     "удаления (пробел или «*»)."},
        RefusedTable{"CodeTwice",
                     [](const std::string& p) {
                         WriteDbfTable(p, {{"D_ON", 'D', 8}, {"D_OFF", 'D', 8}, {"CODE", 'N', 6, 2}, {"code", 'N', 6, 2}},
                                       {{"20130101", "20130131", "1.00", "9.00"}});
                     },
                     "поле CODE встречается в таблице больше одного раза."},
        RefusedTable{"DOnTwice",
                     [](const std::string& p) {
                         WriteDbfTable(p, {{"D_ON", 'D', 8}, {"D_ON", 'D', 8}, {"D_OFF", 'D', 8}, {"CODE", 'N', 6, 2}},
                                       {{"20130101", "20130201", "20130131", "1.00"}});
                     },
                     "поле D_ON встречается в таблице больше одного раза."},
        RefusedTable{"HeaderOneShorter", Patched({{8, {128, 0}}}),
                     kDamaged + "длина заголовка 128 не совпадает с концом списка полей (129) и не оставляет за ним 1, 263 или 264 байт заполнения."},
        RefusedTable{"HeaderLongerThanFile", Patched({{8, {0xff, 0xff}}}),
                     kDamaged + "длина заголовка 65535 не совпадает с концом списка полей (129) и не оставляет за ним 1, 263 или 264 байт заполнения."},
        RefusedTable{"HeaderOneDescriptorShorter", Patched({{8, {97, 0}}}),
                     kDamaged + "список полей не завершён в пределах заголовка длиной 97 байт."},
        RefusedTable{"FieldListEndMissing", Patched({{128, {' '}}}),
                     kDamaged + "список полей не завершён в пределах заголовка длиной 129 байт."},
        RefusedTable{"VisualFoxProHeaderOneShorter",
                     [](const std::string& p) {
                         WriteRateTable(p, kThree);
                         ConvertToVisualFoxPro(p);
                         PatchBytes(p, 8, {0x87, 0x01});  // 391 in place of 392
                     },
                     kDamaged + "длина заголовка 391 не совпадает с концом списка полей (129) и не оставляет за ним 1, 263 или 264 байт заполнения."},
        RefusedTable{"HeaderTwoLonger", Patched({{8, {131, 0}}}),
                     kDamaged + "длина заголовка 131 не совпадает с концом списка полей (129) и не оставляет за ним 1, 263 или 264 байт заполнения."},
        RefusedTable{"DBase7", Patched({{0, {0x04}}}),
                     "файл является таблицей dBase 7, этот формат не поддерживается; сохраните таблицу в формате "
                     "dBase III или dBase IV."},
        RefusedTable{"UnknownVersion", Patched({{0, {0x00}}}),
                     "файл не является таблицей dBase поддерживаемой версии (байт версии 0x00); поддерживаются "
                     "таблицы dBase III, dBase IV, FoxPro и Visual FoxPro."},
        RefusedTable{"NotATable",
                     [](const std::string& p) { testing::WriteFileBytes(p, "%PDF-1.4 this is no table at all\n"); },
                     "файл не является таблицей dBase поддерживаемой версии (байт версии 0x25); поддерживаются "
                     "таблицы dBase III, dBase IV, FoxPro и Visual FoxPro."},
        RefusedTable{"MostRecordsAHeaderCanClaim", Patched({{4, {0xff, 0xff, 0xff, 0x7f}}}),
                     "таблица слишком велика: число записей в заголовке (2147483647) больше допустимого (1000000)."},
        RefusedTable{"OneRecordOverTheLimit", Patched({{4, {0x41, 0x42, 0x0f, 0x00}}}),
                     "таблица слишком велика: число записей в заголовке (1000001) больше допустимого (1000000)."},
        RefusedTable{"Truncated",
                     [](const std::string& p) {
                         WriteRateTable(p, kThree);
                         std::filesystem::resize_file(p, 129 + 2 * 23 + 5);
                     },
                     "заголовок таблицы не согласуется с размером файла: число записей (3) и длина записи (23 байт) "
                     "требуют не менее 198 байт, а в файле 180 байт; файл обрезан или повреждён."},
        RefusedTable{"Empty", [](const std::string& p) { testing::WriteFileBytes(p, ""); },
                     "файл слишком короткий для таблицы dBase (0 байт)."},
        RefusedTable{"ShortOfAHeader", [](const std::string& p) { testing::WriteFileBytes(p, std::string(31, '\x03')); },
                     "файл слишком короткий для таблицы dBase (31 байт)."},
        RefusedTable{"NoFields", [](const std::string& p) { WriteDbfTable(p, {}, {}); },
                     "в таблице нет ни одного поля."},
        RefusedTable{"NoDOn",
                     [](const std::string& p) {
                         WriteDbfTable(p, {{"D_OFF", 'D', 8}, {"CODE", 'N', 6, 2}}, {{"20130131", "1.00"}});
                     },
                     "в таблице нет поля D_ON."},
        RefusedTable{"NoDOff",
                     [](const std::string& p) {
                         WriteDbfTable(p, {{"D_ON", 'D', 8}, {"CODE", 'N', 6, 2}}, {{"20130131", "1.00"}});
                     },
                     "в таблице нет поля D_OFF."},
        RefusedTable{"DOnCharacter",
                     [](const std::string& p) {
                         WriteDbfTable(p, {{"D_ON", 'C', 8}, {"D_OFF", 'D', 8}, {"CODE", 'N', 6, 2}},
                                       {{"20130101", "20130131", "1.00"}});
                     },
                     "поле D_ON должно иметь тип «дата» (D), а имеет тип C."},
        // The type is named before any width or length that follows from it.
        RefusedTable{"CodeCharacterWithDecimals", Patched({{107, {'C'}}}),
                     "поле CODE должно иметь числовой тип (N или F), а имеет тип C."},
        RefusedTable{"CodeLogical", Patched({{107, {'L'}}}),
                     "поле CODE должно иметь числовой тип (N или F), а имеет тип L."},
        RefusedTable{"CodeMemo", Patched({{107, {'M'}}}),
                     "поле CODE должно иметь числовой тип (N или F), а имеет тип M."},
        RefusedTable{"CodeDate", Patched({{107, {'D'}}, {113, {2}}}),
                     "поле CODE должно иметь числовой тип (N или F), а имеет тип D."},
        RefusedTable{"CodeTypeNul", Patched({{107, {0}}}),
                     "поле CODE должно иметь числовой тип (N или F), а имеет тип #00."},
        RefusedTable{"CodeTypeOutsideAscii", Patched({{107, {0xC9}}}),
                     "поле CODE должно иметь числовой тип (N или F), а имеет тип #C9."},
        RefusedTable{"DOffTypeDigit", Patched({{75, {'8'}}}),
                     "поле D_OFF должно иметь тип «дата» (D), а имеет тип #38."},
        RefusedTable{"CodeCharacter",
                     [](const std::string& p) {
                         WriteDbfTable(p, {{"D_ON", 'D', 8}, {"D_OFF", 'D', 8}, {"CODE", 'C', 6}},
                                       {{"20130101", "20130131", "1.00"}});
                     },
                     "поле CODE должно иметь числовой тип (N или F), а имеет тип C."},
        RefusedTable{"Missing", [](const std::string&) {}, "файл «{path}» не найден."},
        RefusedTable{"Folder", [](const std::string& p) { std::filesystem::create_directory(p); },
                     "«{path}» является папкой, а не файлом таблицы."},
        RefusedTable{"Fifo", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
                     "«{path}» не является обычным файлом."}),
    [](const ::testing::TestParamInfo<RefusedTable>& row) { return std::string(row.param.name); });

// ---- tables that open --------------------------------------------------------------------

using AcceptedTable = testing::NamedTable;

class AcceptedTableTest : public ::testing::TestWithParam<AcceptedTable> {};

// Every variant holds the three rates of kThree, whatever else it holds.
TEST_P(AcceptedTableTest, OpensWithTheRatesItsRecordsHold)
{
    TempDir dir;
    GetParam().make(dir.file(kRateTableFileName));
    RecordingSink sink;
    auto table = OpenRateTableAtStartup(dir.file("tolv"), sink);
    ASSERT_NE(table, nullptr) << (sink.messages.empty() ? "" : sink.messages[0].second);
    for (int month = 1; month <= 3; ++month)
        for (int day : {1, 15, 28}) {
            double rate = 0;
            EXPECT_TRUE(Get_StavkaREF(*table, EncodeDate(2013, month, day), rate, sink));
            EXPECT_EQ(rate, month) << "on " << day << "." << month;
        }
    RateList list;
    Get_ListStavkaREF(*table, EncodeDate(2013, 1, 1), EncodeDate(2013, 12, 31), list, sink);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 3u);
    EXPECT_EQ((*list)[1].DateOn, EncodeDate(2013, 2, 1));
    EXPECT_EQ((*list)[2].Rate, 3);
    EXPECT_TRUE(sink.messages.empty());
}

std::function<void(const std::string&)> WithVersion(unsigned char version)
{
    return [version](const std::string& p) {
        WriteRateTable(p, kThree);
        PatchBytes(p, 0, {version});
    };
}

// Version byte `version` and `gap` between the field list's end mark and the first record.
std::function<void(const std::string&)> WithGap(unsigned char version, std::string gap)
{
    return [version, gap](const std::string& p) {
        WriteRateTable(p, kThree);
        std::string bytes = ReadFileBytes(p);
        ASSERT_EQ(bytes[128], '\x0d');
        bytes.insert(129, gap);
        const std::size_t header = 129 + gap.size();
        bytes[0] = static_cast<char>(version);
        bytes[8] = static_cast<char>(header & 0xff);
        bytes[9] = static_cast<char>(header >> 8);
        testing::WriteFileBytes(p, bytes);
    };
}

// A Visual FoxPro backlink area naming the table's database.
std::string Backlink(std::string database)
{
    database.resize(263, '\0');
    return database;
}

std::function<void(const std::string&)> VisualFoxPro(unsigned char version)
{
    return [version](const std::string& p) {
        WriteRateTable(p, kThree);
        ConvertToVisualFoxPro(p, version);
    };
}

// The three rates in the columns of `fields` named D_ON, D_OFF and CODE (any case); other
// columns get a filler text.
std::function<void(const std::string&)> WithFields(std::vector<FixtureField> fields)
{
    return [fields](const std::string& p) {
        std::vector<std::vector<std::string>> rows;
        for (const FixtureRecord& r : kThree) {
            std::vector<std::string> row;
            for (const FixtureField& f : fields) {
                const std::string upper = [&] {
                    std::string u = f.name;
                    for (char& c : u)
                        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                    return u;
                }();
                if (upper == "D_ON")
                    row.push_back(r.dOn);
                else if (upper == "D_OFF")
                    row.push_back(r.dOff);
                else if (upper == "CODE")
                    row.push_back(r.code.substr(0, r.code.find('.')));
                else if (f.type == 'N' || f.type == 'F')
                    row.push_back("7");
                else if (f.type == 'D')
                    row.push_back("20200101");
                else if (f.type == 'L')
                    row.push_back("T");
                else if (f.type == 'M')
                    row.push_back("12");  // a block number of the memo file
                else
                    row.push_back(std::string(static_cast<std::size_t>(std::min(f.width, 4)), 'x'));
            }
            rows.push_back(row);
        }
        WriteDbfTable(p, fields, rows);
    };
}

const std::vector<FixtureField> kUsual = {{"D_ON", 'D', 8}, {"D_OFF", 'D', 8}, {"CODE", 'N', 6, 2}};

INSTANTIATE_TEST_SUITE_P(
    Tables, AcceptedTableTest,
    ::
        testing::
            Values(
                AcceptedTable{"DBase3", WithVersion(0x03)}, AcceptedTable{"DBase3Memo", WithVersion(0x83)},
                AcceptedTable{"DBase4Memo", WithVersion(0x8B)}, AcceptedTable{"DBase4Sql", WithVersion(0x43)},
                AcceptedTable{"DBase4SqlMemo", WithVersion(0xCB)},
                AcceptedTable{"FoxPro2Memo", WithVersion(0xF5)}, AcceptedTable{"FoxBase", WithVersion(0xFB)},
                AcceptedTable{"VisualFoxPro", VisualFoxPro(0x30)},
                AcceptedTable{"VisualFoxProAutoIncrement", VisualFoxPro(0x31)},
                AcceptedTable{"VisualFoxProVarchar", VisualFoxPro(0x32)},
                // Where the records start: right after the end mark, after one NUL, or after a
                // 263-byte area, with or without that NUL, whatever the version.
                AcceptedTable{"VisualFoxProWithoutBacklink", WithVersion(0x30)},
                AcceptedTable{"VisualFoxProOneNulAfterFieldList", WithGap(0x30, std::string(1, '\0'))},
                AcceptedTable{"FoxPro2WithBacklinkArea", WithGap(0xF5, std::string(263, '\0'))},
                AcceptedTable{"FoxPro2WithNulAndBacklinkArea", WithGap(0xF5, std::string(264, '\0'))},
                AcceptedTable{"DBase3WithBacklinkArea", WithGap(0x03, std::string(263, '\0'))},
                AcceptedTable{"VisualFoxProNulAndBacklinkArea", WithGap(0x31, std::string(264, '\0'))},
                AcceptedTable{"VisualFoxProBacklinkNamingItsDatabase",
                              WithGap(0x30, Backlink("..\\data\\rates.dbc"))},
                AcceptedTable{"VisualFoxProDoubleWithDecimals",
                              [](const std::string& p) {
                                  WithFields({{"D_ON", 'D', 8}, {"D_OFF", 'D', 8}, {"B", 'B', 8, 2}, {"CODE", 'N', 6, 2}})(
                                      p);
                                  PatchBytes(p, 96 + 17, {2});  // B(8,2): the decimals byte is no part of the width
                                  ConvertToVisualFoxPro(p);
                              }},
                AcceptedTable{"CharacterFieldWithAStrayDecimalsByte",
                              [](const std::string& p) {
                                  WithFields({{"NOTE", 'C', 10}, {"D_ON", 'D', 8}, {"D_OFF", 'D', 8}, {"CODE", 'N', 6, 2}})(
                                      p);
                                  PatchBytes(p, 32 + 17, {1});  // read as 266 wide, the records would not fit
                              }},
                AcceptedTable{"NamesPaddedWithBlanks",
                              [](const std::string& p) {
                                  WriteRateTable(p, kThree);
                                  PatchBytes(p, 32 + 4, {' ', ' '});
                                  PatchBytes(p, 96 + 4, {' '});
                              }},
                AcceptedTable{"CodePageByte",
                              [](const std::string& p) {
                                  WriteRateTable(p, kThree);
                                  PatchBytes(p, 29, {0xC9});  // Windows-1251
                              }},
                AcceptedTable{"EarlyDBase3NulAfterFieldList",
                              [](const std::string& p) {
                                  WriteRateTable(p, kThree);
                                  std::string bytes = ReadFileBytes(p);
                                  ASSERT_EQ(bytes[128], '\x0d');
                                  bytes.insert(129, 1, '\0');
                                  bytes[8] = static_cast<char>(130);
                                  testing::WriteFileBytes(p, bytes);
                              }},
                AcceptedTable{"WithoutEndOfFileMark",
                              [](const std::string& p) {
                                  WriteRateTable(p, kThree);
                                  std::string bytes = ReadFileBytes(p);
                                  ASSERT_EQ(bytes.back(), '\x1a');
                                  bytes.pop_back();
                                  testing::WriteFileBytes(p, bytes);
                              }},
                AcceptedTable{"TrailingBytesAfterTheRecords",
                              [](const std::string& p) {
                                  WriteRateTable(p, kThree);
                                  testing::WriteFileBytes(p, ReadFileBytes(p) + std::string(40, '\0'));
                              }},
                AcceptedTable{"LowerCaseNames",
                              WithFields({{"d_on", 'D', 8}, {"d_off", 'D', 8}, {"code", 'N', 6, 2}})},
                AcceptedTable{
                    "FieldsBeforeAndBetween", WithFields({{"NAME", 'C', 20},
                                                          {"D_ON", 'D', 8},
                                                          {"NOTE", 'C', 300},  // width in two bytes
                                                          {"D_OFF", 'D', 8},
                                                          {"VERIFIED", 'D', 8},
                                                          {"HISTORY", 'M', 10},
                                                          {"FLAG", 'L', 1},
                                                          {"CODE", 'N', 6, 2},
                                                          {"AMOUNT", 'N', 24, 15}})},
                AcceptedTable{"CodeWidthOne",
                              WithFields({{"D_ON", 'D', 8}, {"D_OFF", 'D', 8}, {"CODE", 'N', 1, 0}})},
                AcceptedTable{"CodeWidthTwenty",
                              WithFields({{"D_ON", 'D', 8}, {"D_OFF", 'D', 8}, {"CODE", 'N', 20, 19}})},
                AcceptedTable{"CodeAsGdalWritesReals",
                              WithFields({{"D_ON", 'D', 8}, {"D_OFF", 'D', 8}, {"CODE", 'N', 24, 15}})},
                AcceptedTable{"CodeWidthThirtyTwo",
                              WithFields({{"D_ON", 'D', 8}, {"D_OFF", 'D', 8}, {"CODE", 'N', 32, 2}})},
                AcceptedTable{"CodeFloat",
                              WithFields({{"D_ON", 'D', 8}, {"D_OFF", 'D', 8}, {"CODE", 'F', 12, 4}})},
                AcceptedTable{
                    "DeletedRecords",
                    [](const std::string& p) {
                        std::vector<FixtureRecord> records = kThree;
                        records.insert(records.begin() + 1, {"20130201", "20130228", "99.00", true});
                        records.push_back({"20130301", "20130331", "98.00", true});
                        WriteRateTable(p, records);
                    }}),
    [](const ::testing::TestParamInfo<AcceptedTable>& row) { return std::string(row.param.name); });

// The bound counts the records the header claims; a table at it still opens. The records are
// all blanks, which read as blank dates and a blank CODE.
TEST(TableSize, TheLimitItselfIsAccepted)
{
    TempDir dir;
    const std::string path = dir.file(kRateTableFileName);
    WriteRateTable(path, {});
    PatchBytes(path, 4, {0x40, 0x42, 0x0f, 0x00});
    std::string bytes = ReadFileBytes(path).substr(0, 129);
    bytes.append(std::size_t{kMaxRateRecords} * 23, ' ');
    testing::WriteFileBytes(path, bytes);
    auto table = RateTable::Open(dir.path());
    EXPECT_EQ(table->RecordCount(), static_cast<int>(kMaxRateRecords));
}

// ---- CODE texts that are no finite number ----------------------------------------------------

class NonFiniteCodeTest : public ::testing::TestWithParam<const char*> {};

TEST_P(NonFiniteCodeTest, IsNoNumberLikeABlankCode)
{
    TempDir dir;
    WriteDbfTable(dir.file(kRateTableFileName), {{"D_ON", 'D', 8}, {"D_OFF", 'D', 8}, {"CODE", 'N', 12, 2}},
                  {{"20130101", "20130131", "1.00"}, {"20130201", "20130228", GetParam()}});
    auto table = RateTable::Open(dir.path());
    const std::string text = GetParam();

    RecordingSink sink;
    double rate = -7;
    EXPECT_FALSE(Get_StavkaREF(*table, EncodeDate(2013, 2, 10), rate, sink));
    EXPECT_EQ(rate, -7);
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0].second,
              std::string(kRateReadMessage) + "в поле CODE нет числа: «" + text + "».");

    RateList list;
    Get_ListStavkaREF(*table, EncodeDate(2013, 1, 1), EncodeDate(2013, 12, 31), list, sink);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->size(), 1u);  // the January rate, read before the failure
    ASSERT_EQ(sink.messages.size(), 2u);
    EXPECT_EQ(sink.messages[1].second.rfind(kRateListMessage, 0), 0u);

    table->SetFiltered(false);
    EXPECT_FALSE(table->Record(1).code.has_value());
    EXPECT_EQ(table->DisplayText(1, "CODE"), "");
}

INSTANTIATE_TEST_SUITE_P(Texts, NonFiniteCodeTest,
                         ::testing::Values("nan", "NaN", "-nan", "inf", "-inf", "+inf", "INF", "infinity",
                                           "1e999", "-1e400", "1e2", "12abc"));

// dBase numbers are plain decimals: an exponent is no number, though C's readers take it.
TEST(DbfNumber, ReadsPlainDecimalsOnly)
{
    EXPECT_EQ(ParseDbfNumber("27.5"), 27.5);
    EXPECT_EQ(ParseDbfNumber("+3"), 3.0);
    EXPECT_EQ(ParseDbfNumber("-0.25"), -0.25);
    EXPECT_EQ(ParseDbfNumber("00012.50"), 12.5);
    for (const char* text :
         {"",    "+",    "-",    "+-5", "--5", "nan", "inf",   "1e309", "1e300", "1e2", "1E2",
          "2,5", "0x10", "1.5x", "1e",  ".",   "-.",  "1.2.3", "1 2",   "45.",   ".5",  "-.5"})
        EXPECT_FALSE(ParseDbfNumber(text).has_value()) << text;
}

// ---- both lock families ------------------------------------------------------------------

enum class LockKind { Flock, PosixRecord, Lockf, OpenFileDescription };

struct LockCase {
    const char* name;
    LockKind kind;
};

// Takes the lock on `fd`; true when it was granted.
bool TakeLock(int fd, LockKind kind)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    switch (kind) {
        case LockKind::Flock:
            return flock(fd, LOCK_EX | LOCK_NB) == 0;
        case LockKind::PosixRecord:
            return fcntl(fd, F_SETLK, &lock) == 0;
        case LockKind::Lockf:
            return lockf(fd, F_TLOCK, 0) == 0;
        case LockKind::OpenFileDescription:
            return fcntl(fd, F_OFD_SETLK, &lock) == 0;
    }
    return false;
}

class LockFamilyTest : public ::testing::TestWithParam<LockCase> {};

TEST_P(LockFamilyTest, AnotherProgramCannotLockTheOpenTable)
{
    TempDir dir;
    WriteRateTable(dir.file(kRateTableFileName), kThree);
    auto table = RateTable::Open(dir.path());
    const std::string path = dir.file(kRateTableFileName);
    const LockKind kind = GetParam().kind;
    const int result = RunInChild([&] {
        const int fd = open(path.c_str(), O_RDWR);
        if (fd < 0)
            return 2;
        if (kind != LockKind::Flock) {
            // The other program also sees who holds the file.
            struct flock probe {};
            probe.l_type = F_WRLCK;
            probe.l_whence = SEEK_SET;
            if (fcntl(fd, F_GETLK, &probe) != 0 || probe.l_type == F_UNLCK)
                return 3;
        }
        return TakeLock(fd, kind) ? 1 : 0;
    });
    EXPECT_EQ(result, 0);
    table.reset();
    EXPECT_EQ(RunInChild([&] {
                  const int fd = open(path.c_str(), O_RDWR);
                  return fd >= 0 && TakeLock(fd, kind) ? 1 : 0;
              }),
              1);
}

TEST_P(LockFamilyTest, TableHeldByAnotherProgramIsInUse)
{
    TempDir dir;
    const std::string path = dir.file(kRateTableFileName);
    WriteRateTable(path, kThree);
    const std::string before = ReadFileBytes(path);
    const LockKind kind = GetParam().kind;
    int ready[2];
    int release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        const int fd = open(path.c_str(), O_RDWR);
        const char granted = fd >= 0 && TakeLock(fd, kind) ? 'y' : 'n';
        (void)!write(ready[1], &granted, 1);
        char ignored;
        (void)!read(release[0], &ignored, 1);
        _exit(0);
    }
    char granted = 0;
    ASSERT_EQ(read(ready[0], &granted, 1), 1);
    ASSERT_EQ(granted, 'y');

    EXPECT_EQ(
        StartupMessage(dir.path()),
        std::string(kTableOpenMessage) + "файл «" + path +
            "» занят другой программой (возможно, уже запущена другая копия калькулятора); закройте её и "
            "запустите программу снова.");
    EXPECT_EQ(ReadFileBytes(path), before);

    (void)!write(release[1], "x", 1);
    int status = 0;
    waitpid(holder, &status, 0);
    for (int fd : {ready[0], ready[1], release[0], release[1]})
        close(fd);
    EXPECT_EQ(StartupMessage(dir.path()), "opened");
}

INSTANTIATE_TEST_SUITE_P(Families, LockFamilyTest,
                         ::testing::Values(LockCase{"Flock", LockKind::Flock},
                                           LockCase{"PosixRecord", LockKind::PosixRecord},
                                           LockCase{"Lockf", LockKind::Lockf},
                                           LockCase{"OpenFileDescription", LockKind::OpenFileDescription}),
                         [](const ::testing::TestParamInfo<LockCase>& row) {
                             return std::string(row.param.name);
                         });

}  // namespace
}  // namespace tolv
