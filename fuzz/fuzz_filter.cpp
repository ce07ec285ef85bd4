// Filter expressions of arbitrary text on a fixed table: a bad expression is a TableError
// when the filter is switched on; nothing may crash, and the visible records stay a subset
// of the table in D_ON order.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/rate_table.h"
#include "dbf_fixture.h"
#include "fuzz_support.h"

namespace {

using tolv::fuzz::Fail;

// all is the record count right after opening, the upper bound for any filtered count.
struct Fixture {
    tolv::testing::TempDir folder;
    std::unique_ptr<tolv::RateTable> table;
    int all = 0;

    Fixture()
    {
        std::vector<tolv::testing::FixtureRecord> records = tolv::testing::ExampleRates();
        records.push_back({"", "20101231", "9.00"});
        records.push_back({"20140101", "", "20.00"});
        records.push_back({"20120101", "20121231", "99.00", true});
        tolv::testing::WriteRateTable(folder.file(tolv::kRateTableFileName), records);
        table = tolv::RateTable::Open(folder.path());
        all = table->RecordCount();
    }
};

Fixture& TheFixture()
{
    static Fixture fixture;
    return fixture;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    TheFixture();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = tolv::fuzz::AsText(data, size);
    Fixture& f = TheFixture();
    tolv::RateTable& table = *f.table;
    // The filter is switched off first, so a filter left by the previous input cannot affect this
    // one.
    table.SetFiltered(false);
    try {
        table.SetFilter(std::string(input));
        table.SetFiltered(true);
    } catch (const tolv::TableError&) {
        // A refused expression must leave the table unfiltered.
        if (table.Filtered())
            Fail("a refused filter is in force", input);
        return 0;
    }
    if (table.Filter() != input)
        Fail("the filter text is not kept as given", input);
    const int count = table.RecordCount();
    if (count < 0 || count > f.all)
        Fail("more visible records than the table holds", input, std::to_string(count));
    // The visible records must not be out of D_ON order; equal D_ON values are allowed.
    for (int i = 1; i < count; ++i)
        if (table.Record(i).dOn < table.Record(i - 1).dOn)
            Fail("visible records not in D_ON order", input);
    int steps = 0;
    // steps <= count ends the walk if Eof never comes; steps then reaches count + 1 and the check
    // below fails.
    for (table.First(); !table.Eof() && steps <= count; table.Next(), ++steps) {
        // A TableError from reading a field is tolerated; only a crash or a wrong walk fails.
        try {
            (void)table.FieldAsFloat("CODE");
        } catch (const tolv::TableError&) {
        }
    }
    if (steps != count)
        Fail("walking the visible records does not visit each once", input, std::to_string(steps));
    return 0;
}
