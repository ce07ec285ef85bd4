// STAVKA.DBF from arbitrary bytes: opening may refuse the file with TableError, but
// nothing may crash, leak or read out of bounds; what opens must be a table whose records lie
// where its header says, must hold exactly the records that a second, minimal reader finds in
// the same bytes at the offsets the header gives, with finite rates and each date blank or a
// valid day, and must answer queries consistently with its own records.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/dates.h"
#include "core/formats.h"
#include "core/rate_queries.h"
#include "core/rate_table.h"
#include "dbf_fixture.h"
#include "fuzz_support.h"
#include "recording_sink.h"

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
            records +=
                "\n    " + tolv::FormatDate(r.dOn) + " .. " + tolv::FormatDate(r.dOff) + " " + r.codeText;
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

// ---- a second reader: only the bytes and the header's own numbers ----------------------
// It checks on its own what any table that opens must satisfy for its records to lie where the
// header says: every counted record starts with a deletion flag, nothing but an end-of-file mark
// and less than a record (or padding) follows them, kept field offsets agree with the widths,
// and every number, date and logical field holds what its type allows.

struct PlainRecord {
    std::int32_t onKey = 18991230;  // DTOS of a blank or invalid date
    std::string on, off, code;      // the field texts
    std::string codeBytes;          // CODE as stored
};

unsigned Bytes(std::string_view data, std::size_t at, int count)
{
    unsigned value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(data[at + static_cast<std::size_t>(i)]);
    return value;
}

bool IsBlankByte(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

std::string Trimmed(std::string_view text)
{
    while (!text.empty() && IsBlankByte(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlankByte(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

// NULs are padding only when nothing but NULs and blanks follows the first of them; otherwise
// the field holds no number, and the NULs are shown as '?'.
std::string FieldText(std::string_view record, int offset, int width)
{
    std::string text(record.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(width)));
    const std::size_t nul = text.find('\0');
    if (nul == std::string::npos)
        return Trimmed(text);
    bool padding = true;
    for (std::size_t i = nul; i < text.size(); ++i)
        padding = padding && (text[i] == '\0' || text[i] == ' ');
    if (padding)
        return Trimmed(text.substr(0, nul));
    while (!text.empty() && (text.back() == '\0' || text.back() == ' '))
        text.pop_back();
    for (char& c : text)
        if (c == '\0')
            c = '?';
    return Trimmed(text);
}

bool ValidDay(std::string_view text, std::int32_t& key)
{
    if (text.size() != 8 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const int value = std::stoi(std::string(text));
    const std::chrono::year_month_day ymd{std::chrono::year{value / 10000},
                                          std::chrono::month{static_cast<unsigned>(value / 100 % 100)},
                                          std::chrono::day{static_cast<unsigned>(value % 100)}};
    if (value / 10000 < 1 || !ymd.ok())
        return false;
    key = value;
    return true;
}

// A plain decimal number: optional sign, digits, and a point only with digits after it; no
// exponent.
std::optional<double> PlainNumber(const std::string& text)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    const std::size_t integer = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
        ++i;
    if (i == integer)
        return std::nullopt;
    if (i < text.size() && text[i] == '.') {
        const std::size_t fraction = ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            ++i;
        if (i == fraction)
            return std::nullopt;
    }
    if (i != text.size())
        return std::nullopt;
    errno = 0;
    const double value = std::strtod(text.c_str(), nullptr);
    if (errno == ERANGE || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The number a CODE field's bytes hold: blanks before it, nothing after it but NUL padding.
std::optional<double> CodeNumber(std::string_view bytes)
{
    const std::size_t nul = bytes.find('\0');
    if (nul != std::string_view::npos) {
        if (bytes.find_first_not_of(std::string_view(" \0", 2), nul) != std::string_view::npos)
            return std::nullopt;
        bytes = bytes.substr(0, nul);
    }
    const std::size_t start = bytes.find_first_not_of(' ');
    if (start == std::string_view::npos)
        return std::nullopt;
    return PlainNumber(std::string(bytes.substr(start)));
}

// What a field of a table that opened must hold by its type: a number field blanks, stars or one
// number ending at the field's end (NULs may pad it); a date field a day, blanks, NULs or zeros;
// a logical field one of its letters. CODE may hold a text that is no number at all, but never a
// number with blanks after it.
void CheckFieldText(char type, std::string_view bytes, bool code, std::string_view input)
{
    auto fail = [&](const char* what) { Fail(what, input, std::string(bytes)); };
    if (type == 'N' || type == 'F') {
        std::string_view text = bytes;
        const std::size_t nul = text.find('\0');
        if (nul != std::string_view::npos) {
            if (text.find_first_not_of(std::string_view(" \0", 2), nul) != std::string_view::npos) {
                if (!code)
                    fail("a table opened whose number field holds data after a NUL");
                return;
            }
            text = text.substr(0, nul);
        }
        const std::size_t start = text.find_first_not_of(' ');
        if (start == std::string_view::npos)
            return;
        text.remove_prefix(start);
        const std::size_t blank = text.find(' ');
        if (blank != std::string_view::npos) {
            if (!code || PlainNumber(std::string(text.substr(0, blank))))
                fail("a table opened whose number field holds a number with blanks after it");
            return;
        }
        if (!code && !PlainNumber(std::string(text)) && text.find_first_not_of('*') != std::string_view::npos)
            fail("a table opened whose number field holds no number");
    } else if (type == 'D') {
        if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == ' ' || c == '\0'; }) ||
            bytes == "00000000")
            return;
        std::int32_t key = 0;
        if (!ValidDay(bytes, key))
            fail("a table opened whose date field holds no day");
    } else if (type == 'L') {
        if (bytes.size() != 1 ||
            std::string_view("?YyNnTtFf \0", 11).find(bytes[0]) == std::string_view::npos)
            fail("a table opened whose logical field holds another byte");
    }
}

// The non-deleted records in D_ON order (equal keys in file order), read from the header's
// counts and the field descriptors alone, of a table that opened.
std::vector<PlainRecord> ReadPlainly(std::string_view data, std::string_view input)
{
    const unsigned count = Bytes(data, 4, 4);
    const unsigned headerLength = Bytes(data, 8, 2);
    const unsigned recordLength = Bytes(data, 10, 2);
    struct Field {
        std::string name;
        char type;
        int low, high;
        int offset = 0, width = 0;
        unsigned stored = 0;  // bytes 12-15 of the descriptor
    };
    std::vector<Field> fields;
    for (std::size_t at = 32; at + 32 <= data.size() && data[at] != '\r'; at += 32) {
        std::string name(data.substr(at, 11).substr(0, data.substr(at, 11).find('\0')));
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        for (char& c : name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        fields.push_back({name, data[at + 11], static_cast<unsigned char>(data[at + 16]),
                          static_cast<unsigned char>(data[at + 17]), 0, 0, Bytes(data, at + 12, 4)});
    }
    // A character field is low + 256 * high bytes wide, unless only the narrow reading fits.
    for (const bool wide : {true, false}) {
        int offset = 1;
        for (Field& f : fields) {
            f.offset = offset;
            f.width = f.low + (wide && f.type == 'C' ? 256 * f.high : 0);
            offset += f.width;
        }
        if (offset == static_cast<int>(recordLength))
            break;
    }
    // Where the first descriptor says its field starts just after the deletion flag, the
    // descriptors keep the offsets, and every one of them is where the widths put the field.
    if (fields.front().stored == 1)
        for (const Field& f : fields)
            if (f.stored != static_cast<unsigned>(f.offset))
                Fail("a table opened whose kept field offsets differ from its widths", input, f.name);
    auto field = [&](const char* name) {
        return *std::find_if(fields.begin(), fields.end(), [&](const Field& f) { return f.name == name; });
    };
    const Field on = field("D_ON"), off = field("D_OFF"), code = field("CODE");
    auto dateText = [&](std::string_view record, const Field& f) {
        const std::string_view bytes = record.substr(static_cast<std::size_t>(f.offset), 8);
        if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == ' ' || c == '\0'; }))
            return std::string();
        if (!std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= '0' && c <= '9'; }))
            Fail("a table opened whose date field holds neither a date nor nothing", input,
                 std::string(bytes));
        return std::string(bytes);
    };
    std::vector<PlainRecord> records;
    for (unsigned i = 0; i < count; ++i) {
        const std::string_view record =
            data.substr(headerLength + std::size_t{i} * recordLength, recordLength);
        if (record[0] != ' ' && record[0] != '*')
            Fail("a table opened whose record does not start with a deletion flag", input,
                 std::to_string(i + 1));
        if (record[0] == '*')
            continue;
        for (const Field& f : fields)
            CheckFieldText(
                f.type, record.substr(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.width)),
                f.name == "CODE", input);
        PlainRecord r;
        r.on = dateText(record, on);
        r.off = dateText(record, off);
        r.code = FieldText(record, code.offset, code.width);
        r.codeBytes = std::string(
            record.substr(static_cast<std::size_t>(code.offset), static_cast<std::size_t>(code.width)));
        ValidDay(r.on, r.onKey);
        records.push_back(r);
    }
    const std::string_view tail = data.substr(headerLength + std::size_t{count} * recordLength);
    if (!tail.empty()) {
        const std::string_view rest = tail.substr(1);
        const bool padding =
            std::all_of(rest.begin(), rest.end(), [](char c) { return c == '\0' || c == '\x1a'; });
        if (tail[0] != '\x1a' || (rest.size() >= recordLength && !padding))
            Fail("a table opened with more than an end-of-file mark and less than a record after its records",
                 input, std::to_string(tail.size()));
    }
    std::stable_sort(records.begin(), records.end(),
                     [](const PlainRecord& a, const PlainRecord& b) { return a.onKey < b.onKey; });
    return records;
}

void CheckDate(tolv::Date day, bool blank, const std::string& text, std::string_view input)
{
    std::int32_t key = 0;
    if (blank != !ValidDay(text, key))
        Fail("a date read as blank differs from its text", input, text);
    if (blank ? day != 0
              : day != tolv::EncodeDate(key / 10000, key / 100 % 100, key % 100) || day != std::floor(day))
        Fail("a date read is no valid day or not the day of its text", input, text);
}

void CheckAgainstPlainReading(tolv::RateTable& table, std::string_view input)
{
    const std::vector<PlainRecord> plain = ReadPlainly(input, input);
    table.SetFiltered(false);
    if (table.RecordCount() != static_cast<int>(plain.size()))
        Fail("the table holds another number of records than the bytes", input,
             std::to_string(table.RecordCount()) + " vs " + std::to_string(plain.size()));
    for (int i = 0; i < table.RecordCount(); ++i) {
        const tolv::RateRecord& r = table.Record(i);
        const PlainRecord& p = plain[static_cast<std::size_t>(i)];
        CheckDate(r.dOn, r.dOnBlank, p.on, input);
        CheckDate(r.dOff, r.dOffBlank, p.off, input);
        if (r.codeText != p.code)
            Fail("CODE read from other bytes than the header gives", input, r.codeText + " vs " + p.code);
        if (r.code && !std::isfinite(*r.code))
            Fail("a rate is not finite", input, r.codeText);
        const std::optional<double> number = CodeNumber(p.codeBytes);
        if (number != r.code)
            Fail("CODE read as another number", input, p.code);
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

    CheckAgainstPlainReading(*table, input);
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

        table->SetCondition(tolv::StartsWithin{tolv::EncodeDate(2000, 1, 1), tolv::EncodeDate(2099, 12, 31)});
        table->SetFiltered(true);
        WalkCursor(*table);
    } catch (const tolv::TableError&) {
        // A documented failure of a query on a strange table.
    }
    return 0;
}
