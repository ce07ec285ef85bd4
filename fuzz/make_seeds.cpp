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
    // Out of order, blank and invalid dates, blank and odd CODE texts, a deleted record.
    tolv::testing::WriteRateTable((out / "odd_records.dbf").string(), {
        {"20130315", "20131231", "27.00"},
        {"", "20121231", "16.00"},
        {"20130101", "", "30.00"},
        {"20130230", "20130314", "1e2"},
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
    return 0;
}
