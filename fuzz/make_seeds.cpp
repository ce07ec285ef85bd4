// Writes the seed tables of fuzz_table_open into the folder given as the argument.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "dbf_fixture.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    namespace fs = std::filesystem;
    using tolv::testing::FixtureRecord;
    const fs::path out(argv[1]);
    fs::create_directories(out);

    tolv::testing::WriteRateTable((out / "example_rates.dbf").string(), tolv::testing::ExampleRates());
    // Out of order and blank dates (one as shapelib writes it, all zeros), blank and odd CODE
    // texts, a deleted record.
    tolv::testing::WriteRateTable((out / "odd_records.dbf").string(),
                                  {
                                      {"20130315", "20131231", "27.00"},
                                      {"", "20121231", "16.00"},
                                      {"20130101", "", "30.00"},
                                      {"00000000", "20130314", "1e2"},
                                      {"20140101", "20141231", ""},
                                      {"20100101", "20101231", "-5.5"},
                                      {"20120101", "20121231", "99.99", true},
                                  });
    tolv::testing::WriteRateTable((out / "empty_table.dbf").string(), {});

    // A table whose header promises more records than the file holds.
    const std::vector<FixtureRecord> rates = tolv::testing::ExampleRates();
    const fs::path whole = out / "truncated.dbf";
    tolv::testing::WriteRateTable(whole.string(), rates);
    fs::resize_file(whole, fs::file_size(whole) - 30);

    // What other writers produce: Visual FoxPro's backlink area; lower-case names, fields
    // before and between, a long character field, a memo field and a float CODE.
    const fs::path foxPro = out / "visual_foxpro.dbf";
    tolv::testing::WriteRateTable(foxPro.string(), rates);
    tolv::testing::ConvertToVisualFoxPro(foxPro.string());
    tolv::testing::WriteDbfTable((out / "more_fields.dbf").string(),
                                 {{"name", 'C', 12},
                                  {"d_on", 'D', 8},
                                  {"note", 'C', 300},
                                  {"d_off", 'D', 8},
                                  {"memo", 'M', 10},
                                  {"code", 'F', 12, 4}},
                                 {{"a", "20130101", "n", "20130314", "", "30"},
                                  {"b", "20130315", "", "20131231", "", "nan"},
                                  {"c", "20140101", "", "20141231", "", "1e999"}});

    // Headers that no longer describe their records: the record length and CODE's width lowered
    // together, a record count below the records in the file, and a NUL inside CODE.
    const fs::path shorter = out / "shorter_records.dbf";
    tolv::testing::WriteRateTable(shorter.string(), rates);
    tolv::testing::PatchBytes(shorter.string(), 10, {22});
    tolv::testing::PatchBytes(shorter.string(), 96 + 16, {5});
    const fs::path counted = out / "count_too_low.dbf";
    tolv::testing::WriteRateTable(counted.string(), rates);
    tolv::testing::PatchBytes(counted.string(), 4, {4});
    const fs::path nul = out / "nul_in_code.dbf";
    tolv::testing::WriteRateTable(nul.string(), rates);
    tolv::testing::PatchBytes(nul.string(), 129 + 17 + 1, {0});  // " 10.00" becomes " \0" "0.00": no number

    // Offsets kept in the descriptors, as FoxPro writes them, and a field of every kind the
    // records are checked by: logical, memo block number, a number stored without padded
    // decimals, a note starting with a digit, a float filling its field.
    const fs::path kept = out / "offsets_kept.dbf";
    tolv::testing::WriteDbfTable(kept.string(),
                                 {{"ok", 'L', 1},
                                  {"d_on", 'D', 8},
                                  {"d_off", 'D', 8},
                                  {"memo", 'M', 10},
                                  {"code", 'N', 8, 3},
                                  {"note", 'C', 12},
                                  {"ratio", 'F', 4, 2}},
                                 {{"T", "20130101", "20130314", "12", "30", "100-р от", "1.25"},
                                  {"?", "20130315", "20131231", "", "27.5", "", "0.75"},
                                  {"F", "20140101", "20141231", "3", "8.75", "см. 1", "-1.5"}});
    tolv::testing::StoreFieldOffsets(kept.string());

    // Visual FoxPro without the backlink area, with one NUL after the field list.
    const fs::path noBacklink = out / "visual_foxpro_one_nul.dbf";
    tolv::testing::WriteRateTable(noBacklink.string(), rates);
    std::string bytes = tolv::testing::ReadFileBytes(noBacklink.string());
    bytes.insert(129, 1, '\0');
    bytes[0] = '\x30';
    bytes[8] = static_cast<char>(130);
    tolv::testing::WriteFileBytes(noBacklink.string(), bytes);
    return 0;
}
