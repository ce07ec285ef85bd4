// STAVKA.DBF from arbitrary bytes: opening may refuse the file with TableError, but
// nothing may crash, leak or read out of bounds, and what opens must answer queries
// consistently with its own records.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>

#include "core/dates.h"
#include "core/formats.h"
#include "core/message_sink.h"
#include "core/rate_table.h"
#include "dbf_fixture.h"
#include "fuzz_support.h"

namespace {

using tolv::fuzz::Fail;

const tolv::testing::TempDir& Folder()
{
    static const tolv::testing::TempDir folder;
    return folder;
}

bool WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

void WalkCursor(tolv::RateTable& table)
{
    int steps = 0;
    for (table.First(); !table.Eof() && steps <= table.RecordCount(); table.Next(), ++steps) {
        for (const char* field : {"D_ON", "D_OFF", "CODE", "NOPE"}) {
            try {
                (void)table.FieldAsFloat(field);
            } catch (const tolv::TableError&) {
            }
        }
    }
    steps = 0;
    for (table.Last(); !table.Bof() && steps <= table.RecordCount(); table.Prior(), ++steps) {
    }
    table.MoveTo(table.RecordCount() - 1);
    table.MoveTo(0);
}

void CheckRateQuery(tolv::RateTable& table, tolv::Date day, std::string_view input)
{
    tolv::RecordingSink sink;
    double rate = -12345.0;
    const bool found = tolv::Get_StavkaREF(table, day, rate, sink);
    if (found != sink.messages.empty())
        Fail("Get_StavkaREF: result and messages disagree", input, std::to_string(sink.messages.size()));
    if (!found) {
        if (rate != -12345.0)
            Fail("Get_StavkaREF changed the rate while failing", input);
        return;
    }
    // The answer is the CODE of a record in force that day with the latest D_ON.
    table.SetFiltered(false);
    // Days before 1899 are negative.
    tolv::Date latest = -std::numeric_limits<double>::infinity();
    bool match = false;
    for (int i = 0; i < table.RecordCount(); ++i) {
        const tolv::RateRecord& r = table.Record(i);
        if (r.dOn <= day && r.dOff >= day)
            latest = std::max(latest, r.dOn);
    }
    for (int i = 0; i < table.RecordCount(); ++i) {
        const tolv::RateRecord& r = table.Record(i);
        if (r.dOn == latest && r.dOff >= day && r.code && *r.code == rate)
            match = true;
    }
    if (!match) {
        std::string records;
        for (int i = 0; i < table.RecordCount(); ++i) {
            const tolv::RateRecord& r = table.Record(i);
            records += "\n    " + tolv::FormatDate(r.dOn) + " .. " + tolv::FormatDate(r.dOff) + " " + r.codeText;
        }
        Fail("Get_StavkaREF answered a rate no record in force holds", input,
             "day " + tolv::FormatDate(day) + " rate " + std::to_string(rate) + records);
    }
}

void CheckRateList(tolv::RateTable& table, tolv::Date from, tolv::Date to, std::string_view input)
{
    tolv::RecordingSink sink;
    tolv::RateList list;
    tolv::Get_ListStavkaREF(table, from, to, list, sink);
    if (!list)
        return;
    if (list->empty())
        Fail("Get_ListStavkaREF made an empty list", input);
    for (std::size_t i = 0; i < list->size(); ++i) {
        const tolv::TRateRec& r = (*list)[i];
        if (r.DateOn < from || r.DateOn > to)
            Fail("Get_ListStavkaREF listed a change outside the span", input, std::to_string(r.DateOn));
        if (i > 0 && r.DateOn < (*list)[i - 1].DateOn)
            Fail("Get_ListStavkaREF out of D_ON order", input);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = tolv::fuzz::AsText(data, size);
    const std::string path = Folder().file(tolv::kRateTableFileName);
    if (!WriteFile(path, data, size))
        Fail("cannot write the table file", input);

    std::unique_ptr<tolv::RateTable> table;
    try {
        table = tolv::RateTable::Open(Folder().path());
    } catch (const tolv::TableError&) {
        return 0;
    }
    if (!table)
        Fail("RateTable::Open returned null without an error", input);

    try {
        const int count = table->RecordCount();
        if (count < 0 || (count == 0) != table->IsEmpty())
            Fail("RecordCount and IsEmpty disagree", input);
        for (int i = 0; i < count; ++i) {
            const tolv::RateRecord& r = table->Record(i);
            if (!std::isfinite(r.dOn) || !std::isfinite(r.dOff))
                Fail("a record's date is not finite", input);
            if (i > 0 && r.dOn < table->Record(i - 1).dOn)
                Fail("records not in D_ON order", input);
        }
        for (char separator : {'.', ','}) {
            tolv::FormatSettings formats;
            formats.DecimalSeparator = separator;
            tolv::ScopedFormats scoped(formats);
            for (int i = 0; i < count; ++i)
                for (const char* field : {"D_ON", "D_OFF", "CODE"})
                    (void)table->DisplayText(i, field);
        }
        WalkCursor(*table);

        CheckRateQuery(*table, tolv::EncodeDate(2013, 3, 15), input);
        for (int i = 0; i < std::min(count, 4); ++i) {
            const tolv::RateRecord& r = table->Record(i);
            CheckRateQuery(*table, r.dOn, input);
            CheckRateQuery(*table, r.dOff, input);
        }
        CheckRateList(*table, tolv::EncodeDate(2012, 1, 1), tolv::EncodeDate(2013, 12, 31), input);
        CheckRateList(*table, 0, tolv::EncodeDate(9999, 12, 31), input);

        table->SetFilter("(DTOS(D_ON)>='20000101') and (DTOS(D_OFF)<>'20991231')");
        table->SetFiltered(true);
        WalkCursor(*table);
    } catch (const tolv::TableError&) {
        // A documented failure of a query on a strange table.
    }
    return 0;
}
