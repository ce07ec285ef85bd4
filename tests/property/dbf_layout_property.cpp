// dbf_layout_property --seed N --cases N [--threads N] [--verbose] [--show-invented K]
//
// Writes rate tables with random layouts as bytes, the way the writers we know lay them out,
// then changes a few bytes of each header the way a damaged or tampered file would (mostly two
// field widths in opposite directions, so that the record length still adds up) and reads the
// table as written and as changed. A changed header may make the table unreadable, or read the
// same rates, or give no rate at all; it must never give a day a rate that the written table
// does not give that day. Every table as written must read.
//
// Exit status: 0 when no good table was refused and every invented rate lies in the residual
// the reader documents (InDocumentedResidual), 1 otherwise, 2 for a usage error.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/dbf_reader.h"
#include "stavka_csv.h"

namespace {

using Rng = std::mt19937_64;
namespace chr = std::chrono;

// Draws an int between lo and hi, both included; lo must not exceed hi.
int Uniform(Rng& rng, int lo, int hi)
{
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}

// True with probability p, e.g. 0.9 for a table that ends with its trailing byte.
bool Chance(Rng& rng, double p)
{
    return std::bernoulli_distribution(p)(rng);
}

// Picks one element uniformly; `from` must not be empty, since its last index would then be -1.
template <typename T>
const T& Pick(Rng& rng, const std::vector<T>& from)
{
    return from[static_cast<std::size_t>(Uniform(rng, 0, static_cast<int>(from.size()) - 1))];
}

// ---------------------------------------------------------------------------------------------
// Days as the reader keys them: yyyymmdd.

std::int32_t KeyOf(chr::year_month_day d)
{
    // 2012-02-14 gives 2012*10000 + 2*100 + 14 = 20120214, so keys order the same way the days do.
    return static_cast<int>(d.year()) * 10000 + static_cast<int>(static_cast<unsigned>(d.month())) * 100 +
           static_cast<int>(static_cast<unsigned>(d.day()));
}

// The inverse of KeyOf: 20120214 splits into year 2012, month 20120214/100 % 100 = 2 and day 14.
chr::year_month_day DayOf(std::int32_t key)
{
    return chr::year_month_day{chr::year{key / 10000}, chr::month{static_cast<unsigned>(key / 100 % 100)},
                               chr::day{static_cast<unsigned>(key % 100)}};
}

// Steps through sys_days so month and year ends roll over: 20120301 shifted by -1 gives 20120229.
std::int32_t ShiftKey(std::int32_t key, int days)
{
    return KeyOf(chr::year_month_day{chr::sys_days{DayOf(key)} + chr::days{days}});
}

// The eight-digit text a D field holds, zero-padded so that short years keep the width.
std::string DateText(chr::year_month_day d)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08d", KeyOf(d));
    return text;
}

// Day first for the report: 20120214 is shown as 14.02.2012.
std::string ShownKey(std::int32_t key)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d", key % 100, key / 100 % 100, key / 10000);
    return text;
}

// ---------------------------------------------------------------------------------------------
// The rates every table is made of: the bundled history, each D_OFF the day before the next D_ON.

struct Rate {
    // dOn and dOff hold eight-digit texts as they are written into the D fields, not keys.
    std::string dOn;
    std::string dOff;
    double value = 0;
};

// Reads the rate history CSV, throwing when it cannot be opened; the last row ends on the
// history's verifiedThrough day. For rows starting 2012-01-01 and 2012-02-15 the first rate gets
// D_OFF "20120214".
std::vector<Rate> BundledRates(const std::string& csvPath)
{
    std::ifstream in(csvPath);
    if (!in)
        throw std::runtime_error("cannot read " + csvPath);
    const tolv::stavka::RateHistory history = tolv::stavka::ParseRateHistory(in);
    std::vector<Rate> rates;
    for (std::size_t i = 0; i < history.rows.size(); ++i) {
        const chr::year_month_day last =
            i + 1 < history.rows.size()
                ? chr::year_month_day{chr::sys_days{history.rows[i + 1].dOn} - chr::days{1}}
                : history.verifiedThrough;
        rates.push_back({DateText(history.rows[i].dOn), DateText(last), history.rows[i].rate});
    }
    return rates;
}

// ---------------------------------------------------------------------------------------------
// A table as a writer lays it out.

enum class Role { kOther, kDOn, kDOff, kCode };

// A field descriptor as it is written, plus the role that decides what its records hold.
struct Field {
    std::string name;
    char type = 'C';
    int width = 1;
    int decimals = 0;
    Role role = Role::kOther;
    std::array<unsigned char, 4> offsetBytes{};  // descriptor bytes 12-15
    int offset = 0;                              // in the record, after the deletion flag
};

enum class NumberStyle { kPadded, kAsIs };

// Everything TableBytes needs to lay out one table as MakeTable drew it; fields are in record
// order and recordLength counts the deletion flag.
struct Table {
    unsigned char version = 0x03;
    bool visualFoxPro = false;
    int gap = 0;  // bytes between the field list's end mark and the first record
    // Written at the start of the gap, or one byte in when the gap is 264 bytes; empty leaves the
    // gap all zero bytes.
    std::string backlinkName;
    // kStored writes each field's real offset into descriptor bytes 12-15, kZero leaves them zero,
    // kJunk fills them with random bytes.
    enum class Offsets { kStored, kZero, kJunk } offsets = Offsets::kStored;
    NumberStyle style = NumberStyle::kPadded;
    // When true TableBytes appends one more byte after the last record.
    bool endMark = true;
    unsigned char codePage = 0;
    std::vector<Field> fields;
    std::vector<std::string> records;  // each with its deletion flag
    // Parallel to records: true where the record's flag is '*'.
    std::vector<bool> deleted;
    int recordLength = 1;
};

// True for three version bytes; such tables get the extra binary field types, their own gap sizes
// and, in FieldText, raw bytes for types outside C, N, F, D and L.
bool IsVisualFoxPro(unsigned char version)
{
    return version == 0x30 || version == 0x31 || version == 0x32;
}

bool IsNumeric(char type)
{
    return type == 'N' || type == 'F';
}

// A number right-aligned in `width`: padded to the declared decimals, or stored as it is
// (trailing zeros of the fraction dropped, as some writers store "45" in N(8,3)).
std::string NumberText(double value, int decimals, NumberStyle style)
{
    // Example: 45 with 3 decimals prints "45.000"; kAsIs trims the zeros to "45." and then the
    // point, giving "45", while 9.5 becomes "9.5". With 0 decimals there is no point and nothing
    // is trimmed.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string text = buffer;
    if (style == NumberStyle::kAsIs && text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.')
            text.pop_back();
    }
    return text;
}

// Adds leading spaces up to `width`; a longer text comes back whole, and MakeTable's resize later
// cuts its tail.
std::string RightAligned(const std::string& text, int width)
{
    return std::string(static_cast<std::size_t>(std::max(0, width - static_cast<int>(text.size()))), ' ') +
           text;
}

// Pads with spaces or cuts, so the result is exactly `width` bytes.
std::string LeftAligned(std::string text, int width)
{
    text.resize(static_cast<std::size_t>(width), ' ');
    return text;
}

// With leadingNonZero the first digit is 1-9 only when more than one digit is drawn, so a single
// digit may still be 0.
std::string Digits(Rng& rng, int count, bool leadingNonZero)
{
    std::string digits;
    for (int i = 0; i < count; ++i)
        digits += static_cast<char>('0' + Uniform(rng, i == 0 && leadingNonZero && count > 1 ? 1 : 0, 9));
    return digits;
}

// A day from 1990-01-01 up to 40*366 = 14640 days later.
std::string RandomDay(Rng& rng)
{
    const chr::sys_days from = chr::sys_days{chr::year{1990} / 1 / 1};
    return DateText(chr::year_month_day{from + chr::days{Uniform(rng, 0, 40 * 366)}});
}

// Another number field's text: blank, a small number, or one that fills the field.
std::string OtherNumberText(Rng& rng, const Field& f, NumberStyle style)
{
    // Roll 0 (one in ten) is blank, rolls 1-3 fill the field, the rest get one to five integer
    // digits.
    const int roll = Uniform(rng, 0, 9);
    if (roll == 0)
        return std::string(static_cast<std::size_t>(f.width), ' ');
    // The decimals plus one byte for the point; OtherField keeps decimals at most width-2, so
    // `room` below is at least 1.
    const int fraction = f.decimals > 0 ? f.decimals + 1 : 0;
    const bool negative = Chance(rng, 0.1) && f.width - fraction >= 2;
    const int room = f.width - fraction - (negative ? 1 : 0);
    const bool fill = roll <= 3;
    // Example: N(8,2) has fraction 3 and room 5, or 4 when negative; filling gives five integer
    // digits and two decimals, eight bytes in all.
    const int intDigits = fill ? room : Uniform(rng, 1, std::min(room, 5));
    std::string text = (negative ? "-" : "") + Digits(rng, intDigits, true);
    if (f.decimals > 0) {
        std::string decimals = Digits(rng, f.decimals, false);
        // A filling number ends in a non-zero digit so that kAsIs trimming cannot shorten it and
        // it still fills the field.
        if (fill)
            decimals.back() = static_cast<char>('1' + Uniform(rng, 0, 8));
        // kAsIs drops trailing zeros and, when none are left, the point too, as NumberText does.
        if (style == NumberStyle::kAsIs) {
            decimals.erase(decimals.find_last_not_of('0') + 1);
            if (!decimals.empty())
                text += "." + decimals;
        } else {
            text += "." + decimals;
        }
    }
    return RightAligned(text, f.width);
}

std::string CharacterText(Rng& rng, int width)
{
    // Words of several encodings and lengths; one longer than the field is cut by LeftAligned.
    static const std::vector<std::string> kWords = {
        "Постановление Правления", "ставка",           "NBRB",     "prikaz", "rate change",
        "\xcf\xee\xf1\xf2",        "\x8f\xae\xe1\xe2", "see note", "ok"};
    std::string text;
    switch (Uniform(rng, 0, 5)) {
        case 0:
            break;  // blank
        case 1:
        case 2:
            text = Pick(rng, kWords);
            break;
        case 3:  // digit-led, like a document number
            // Starts with digits and may be longer than the field, in which case it is cut.
            text = std::to_string(Uniform(rng, 1, 999)) + "-р от " + RandomDay(rng);
            break;
        case 4:  // fills the field
            // Printable non-space bytes only, so the field's last byte is never blank and Fills
            // reports it as filling.
            for (int i = 0; i < width; ++i)
                text += static_cast<char>(Uniform(rng, 0x21, 0x7E));
            break;
        default:  // an account or document number, digits to the end
            text = Digits(rng, width, false);
            break;
    }
    return LeftAligned(text, width);
}

std::string BinaryBytes(Rng& rng, int width)
{
    std::string bytes;
    for (int i = 0; i < width; ++i) {
        // Four in ten bytes are zero, three any byte, three an ASCII digit.
        const int roll = Uniform(rng, 0, 9);
        bytes += static_cast<char>(roll < 4 ? 0 : roll < 7 ? Uniform(rng, 0, 255) : Uniform(rng, '0', '9'));
    }
    return bytes;
}

std::string FieldText(Rng& rng, const Table& t, const Field& f, const Rate& rate)
{
    // The three rate fields carry the rate's own texts; CODE is right-aligned in the table's
    // number style, and MakeTable has widened it to fit the longest such text.
    switch (f.role) {
        case Role::kDOn:
            return rate.dOn;
        case Role::kDOff:
            return rate.dOff;
        case Role::kCode:
            return RightAligned(NumberText(rate.value, f.decimals, t.style), f.width);
        case Role::kOther:
            break;
    }
    // Visual FoxPro fields of the other types get raw bytes instead of text.
    if (t.visualFoxPro && f.type != 'C' && f.type != 'N' && f.type != 'F' && f.type != 'D' && f.type != 'L')
        return BinaryBytes(rng, f.width);
    switch (f.type) {
        case 'N':
        case 'F':
            return OtherNumberText(rng, f, t.style);
        case 'D': {
            const int roll = Uniform(rng, 0, 9);
            // Seven in ten a day, two blank, one all '0' characters.
            return roll < 7 ? RandomDay(rng) : roll < 9 ? std::string(8, ' ') : std::string(8, '0');
        }
        case 'L': {
            static const std::string kLogical = "TtFf?YyNn ";
            return std::string(1, kLogical[static_cast<std::size_t>(Uniform(rng, 0, 9))]);
        }
        case 'M':
        case 'B':
        case 'G':  // a dBase memo block number
            // Ten bytes whatever the field's width; MakeTable's resize fits the text to the field.
            return Chance(rng, 0.4) ? std::string(10, ' ')
                                    : RightAligned(std::to_string(Uniform(rng, 1, 99999)), 10);
        default:
            // Only C reaches here: every other type OtherField draws is handled above.
            return CharacterText(rng, f.width);
    }
}

Field OtherField(Rng& rng, bool visualFoxPro, bool memo)
{
    // C and N appear twice, so they are drawn twice as often as the rest.
    std::vector<char> types = {'C', 'C', 'N', 'N', 'F', 'D', 'L'};
    if (visualFoxPro)
        types.insert(types.end(), {'I', 'M', 'G', 'Y', 'T', 'B', '0'});
    else if (memo)
        types.insert(types.end(), {'M', 'B', 'G'});
    Field f;
    f.type = Pick(rng, types);
    switch (f.type) {
        case 'C':
            f.width = Uniform(rng, 1, 40);
            break;
        case 'N':
        case 'F':
            f.width = Uniform(rng, 1, 20);
            // Decimals only for fields of width 3 or more, and at most width-2, leaving room for a
            // digit and the point.
            f.decimals = f.width >= 3 && Chance(rng, 0.6) ? Uniform(rng, 1, std::min(f.width - 2, 6)) : 0;
            break;
        case 'D':
            f.width = 8;
            break;
        case 'L':
            f.width = 1;
            break;
        case 'M':
        case 'G':
        case 'B':
            // Ten-byte block numbers in other tables; 8 bytes for B and 4 for M and G in Visual
            // FoxPro.
            f.width = visualFoxPro ? (f.type == 'B' ? 8 : 4) : 10;
            break;
        case 'I':
            f.width = 4;
            break;
        case '0':
            f.width = Uniform(rng, 1, 2);
            break;
        default:  // Y, T
            f.width = 8;
            break;
    }
    return f;
}

Table MakeTable(Rng& rng, const std::vector<Rate>& bundled)
{
    static const std::vector<unsigned char> kVersions = {0x03, 0x03, 0x83, 0x8B, 0xF5,
                                                         0xF5, 0x30, 0x30, 0x31, 0x32};
    static const std::vector<std::string> kNames = {"ID",   "NAME",   "NOTE", "D_DOC",   "DOCNUM", "SUMMA",
                                                    "FLAG", "MEMO",   "KOD",  "PRIM",    "N_DOC",  "DT",
                                                    "USER", "ACTIVE", "VAL",  "RATE_OLD"};
    Table t;
    // Repeated entries make those versions more likely.
    t.version = Pick(rng, kVersions);
    t.visualFoxPro = IsVisualFoxPro(t.version);
    if (t.visualFoxPro) {
        const int roll = Uniform(rng, 0, 9);
        // Visual FoxPro: 70% a 263-byte gap, 10% 264, 20% none; a backlink name is only written
        // into an existing gap.
        t.gap = roll < 7 ? 263 : roll < 8 ? 264 : 0;
        if (t.gap > 0 && Chance(rng, 0.4))
            t.backlinkName = Chance(rng, 0.5) ? "rates.dbc" : "..\\data\\nbrb.dbc";
    } else {
        const int roll = Uniform(rng, 0, 9);
        // Other tables: 70% no gap, 20% one byte, 10% 263.
        t.gap = roll < 7 ? 0 : roll < 9 ? 1 : 263;
    }
    const int offsetsRoll = Uniform(rng, 0, 3);
    t.offsets = offsetsRoll < 2    ? Table::Offsets::kStored
                : offsetsRoll == 2 ? Table::Offsets::kZero
                                   : Table::Offsets::kJunk;
    t.style = Chance(rng, 0.5) ? NumberStyle::kPadded : NumberStyle::kAsIs;
    t.endMark = Chance(rng, 0.9);
    static const std::vector<unsigned char> kCodePages = {0x00, 0x26, 0x57, 0x65, 0xC9};
    t.codePage = Pick(rng, kCodePages);

    // The rates: all of them or a run of consecutive ones.
    std::vector<Rate> rates = bundled;
    // Half the tables keep a run of one to thirteen consecutive rates instead of all; with first
    // 40 and a bound of 45, last is drawn from 40 to 45. `bundled` must not be empty.
    if (Chance(rng, 0.5)) {
        const int n = static_cast<int>(bundled.size());
        const int first = Uniform(rng, 0, n - 1);
        const int last = Uniform(rng, first, std::min(n - 1, first + Uniform(rng, 0, 12)));
        rates.assign(bundled.begin() + first, bundled.begin() + last + 1);
    }

    Field dOn{"D_ON", 'D', 8, 0, Role::kDOn, {}, 0};
    Field dOff{"D_OFF", 'D', 8, 0, Role::kDOff, {}, 0};
    Field code{"CODE", Chance(rng, 0.8) ? 'N' : 'F', Uniform(rng, 4, 20), 0, Role::kCode, {}, 0};
    // At most 6 decimals and at most width-2.
    code.decimals = Uniform(rng, 0, std::min(code.width - 2, 6));
    int needed = 0;
    for (const Rate& r : rates)
        needed = std::max(needed, static_cast<int>(NumberText(r.value, code.decimals, t.style).size()));
    // Widens CODE to the longest rate text so that no rate is cut: 150 with 6 decimals, padded, is
    // "150.000000", 10 bytes, so a drawn width of 8 becomes 10.
    code.width = std::max(code.width, needed);

    // Non-FoxPro tables may get memo types for any version other than 0x03.
    const bool memo = t.version != 0x03;
    const int others = Uniform(rng, 0, 6);
    std::vector<std::string> names = kNames;
    std::shuffle(names.begin(), names.end(), rng);
    for (int i = 0; i < others; ++i) {
        Field f = OtherField(rng, t.visualFoxPro, memo);
        // Names come from a shuffled list indexed by i, so no two other fields share a name; a
        // second '0' field is skipped, leaving fewer than `others` fields.
        f.name = f.type == '0' ? "_NullFlags" : names[static_cast<std::size_t>(i)];
        if (f.type == '0' &&
            std::any_of(t.fields.begin(), t.fields.end(), [](const Field& g) { return g.type == '0'; }))
            continue;
        t.fields.push_back(f);
    }
    // Each rate field goes to a random position among the fields already placed, so the three also
    // come in any order among themselves.
    for (Field rateField : {dOn, dOff, code}) {
        const int at = Uniform(rng, 0, static_cast<int>(t.fields.size()));
        t.fields.insert(t.fields.begin() + at, rateField);
    }

    // Offsets start at 1 because record byte 0 is the deletion flag; widths 8, 8 and 6 give
    // offsets 1, 9 and 17 and a record length of 23.
    int offset = 1;
    for (Field& f : t.fields) {
        f.offset = offset;
        offset += f.width;
        switch (t.offsets) {
            case Table::Offsets::kStored:
                // Little-endian, as TableBytes writes every other number.
                for (int b = 0; b < 4; ++b)
                    f.offsetBytes[static_cast<std::size_t>(b)] =
                        static_cast<unsigned char>(f.offset >> (8 * b));
                break;
            case Table::Offsets::kZero:
                break;
            case Table::Offsets::kJunk:
                for (unsigned char& b : f.offsetBytes)
                    b = static_cast<unsigned char>(Uniform(rng, 0, 255));
                break;
        }
    }
    t.recordLength = offset;

    // One table in five marks one to three records deleted, and only when it has more than one
    // record; draws may hit the same record again.
    const int deletedCount = Chance(rng, 0.2) ? Uniform(rng, 1, 3) : 0;
    std::vector<bool> deleted(rates.size(), false);
    for (int i = 0; i < deletedCount && rates.size() > 1; ++i)
        deleted[static_cast<std::size_t>(Uniform(rng, 0, static_cast<int>(rates.size()) - 1))] = true;
    for (std::size_t i = 0; i < rates.size(); ++i) {
        // '*' marks a deleted record and ' ' a live one.
        std::string record(1, deleted[i] ? '*' : ' ');
        for (const Field& f : t.fields) {
            std::string text = FieldText(rng, t, f, rates[i]);
            // Fixes every field's text to its width, padding or cutting at the end.
            text.resize(static_cast<std::size_t>(f.width), ' ');
            record += text;
        }
        t.records.push_back(record);
    }
    t.deleted = deleted;
    return t;
}

// Descriptors follow the 32-byte header, 32 bytes each, so field f's byte b sits at 32 + 32*f + b.
constexpr std::size_t kDescriptorsAt = 32;
constexpr std::size_t kDescriptorSize = 32;

std::string TableBytes(const Table& t)
{
    // Builds the header, the descriptors, the field list's end mark, the gap, the records and,
    // when endMark is set, one trailing byte.
    std::string bytes(32, '\0');
    // Writes the lowest `size` bytes of value, lowest first.
    auto put = [&](std::size_t at, std::uint32_t value, int size) {
        for (int b = 0; b < size; ++b)
            bytes[at + static_cast<std::size_t>(b)] = static_cast<char>((value >> (8 * b)) & 0xFF);
    };
    // Header, descriptors, end mark and gap: 5 fields with a 263-byte gap give 32 + 160 + 1 + 263
    // = 456.
    const auto headerLength =
        static_cast<std::uint32_t>(32 + 32 * t.fields.size() + 1 + static_cast<std::size_t>(t.gap));
    // Bytes 1-3 are the same for every table.
    bytes[0] = static_cast<char>(t.version);
    bytes[1] = 125;
    bytes[2] = 8;
    bytes[3] = 31;
    // Record count in 4 bytes at 4, header length and record length in 2 bytes each at 8 and 10,
    // code page at 29.
    put(4, static_cast<std::uint32_t>(t.records.size()), 4);
    put(8, headerLength, 2);
    put(10, static_cast<std::uint32_t>(t.recordLength), 2);
    bytes[29] = static_cast<char>(t.codePage);
    for (const Field& f : t.fields) {
        std::string d(kDescriptorSize, '\0');
        // Names longer than 10 bytes are cut; the rest of the descriptor stays zero.
        std::memcpy(d.data(), f.name.data(), std::min<std::size_t>(f.name.size(), 10));
        d[11] = f.type;
        for (std::size_t b = 0; b < 4; ++b)
            d[12 + b] = static_cast<char>(f.offsetBytes[b]);
        d[16] = static_cast<char>(f.width);
        d[17] = static_cast<char>(f.decimals);
        bytes += d;
    }
    bytes += '\x0D';
    std::string gap(static_cast<std::size_t>(t.gap), '\0');
    if (!t.backlinkName.empty())
        gap.replace(t.gap > 263 ? 1 : 0, t.backlinkName.size(), t.backlinkName);
    bytes += gap;
    for (const std::string& r : t.records)
        bytes += r;
    if (t.endMark)
        bytes += '\x1A';
    return bytes;
}

// ---------------------------------------------------------------------------------------------
// The change of the header.

struct Edit {
    // Index in table.fields, which is also the descriptor's position in the header.
    int field = 0;
    int byte = 0;  // within the descriptor: 11 type, 12 offset, 16 width, 17 decimals
    int before = 0;
    int after = 0;
};

struct Case {
    // The case number; with the seed alone it reproduces the case, see CaseSeed.
    std::uint64_t index = 0;
    Table table;
    // The table bytes as written; `changed` starts as a copy of them and then takes the edits.
    std::string original;
    std::string changed;
    std::string mode;
    // In the order applied; a later edit of the same byte records the earlier edit's `after` as
    // its `before`.
    std::vector<Edit> edits;
};

std::size_t DescriptorByte(int field, int byte)
{
    // Field 2, byte 16 sits at 32 + 64 + 16 = 112.
    return kDescriptorsAt + kDescriptorSize * static_cast<std::size_t>(field) +
           static_cast<std::size_t>(byte);
}

void Apply(Case& c, int field, int byte, int value)
{
    // Records the old and new values before writing; only the low byte of value is kept, and
    // offsets are only ever edited in their lowest byte 12.
    unsigned char& b = reinterpret_cast<unsigned char&>(c.changed[DescriptorByte(field, byte)]);
    c.edits.push_back({field, byte, b, value});
    b = static_cast<unsigned char>(value);
}

int ByteAt(const Case& c, int field, int byte)
{
    // Reads the changed bytes, so a later edit sees the earlier ones.
    return static_cast<unsigned char>(c.changed[DescriptorByte(field, byte)]);
}

// Two widths by +k and -k, so that the record length still adds up. False when no pair fits.
bool TradeWidths(Rng& rng, Case& c, int exclude)
{
    // Tries up to 30 random pairs; k is 1..8 and both widths must stay within 1..255. Widths 8 and
    // 6 with k=3 become 11 and 3, keeping their sum 14.
    const int n = static_cast<int>(c.table.fields.size());
    for (int attempt = 0; attempt < 30; ++attempt) {
        const int i = Uniform(rng, 0, n - 1);
        const int j = Uniform(rng, 0, n - 1);
        const int k = Uniform(rng, 1, 8);
        // A field whose index equals `exclude` is never traded; -1 excludes none.
        if (i == j || i == exclude || j == exclude)
            continue;
        const int wi = ByteAt(c, i, 16) + k;
        const int wj = ByteAt(c, j, 16) - k;
        if (wi > 255 || wj < 1)
            continue;
        Apply(c, i, 16, wi);
        Apply(c, j, 16, wj);
        return true;
    }
    return false;
}

bool ChangeHeader(Rng& rng, Case& c)
{
    const int n = static_cast<int>(c.table.fields.size());
    // Rolls 0-13 (70%) only trade two widths; 14-16 (15%) trade and then change one more byte of a
    // random field, possibly one of the two; 17-19 (15%) change one field's width and decimals
    // against the next field's width. False means nothing fitted, and RunCases draws again.
    const int roll = Uniform(rng, 0, 19);
    if (roll < 14) {
        c.mode = "two widths";
        return TradeWidths(rng, c, -1);
    }
    if (roll < 17) {
        if (!TradeWidths(rng, c, -1))
            return false;
        const int f = Uniform(rng, 0, n - 1);
        switch (Uniform(rng, 0, 3)) {
            case 0: {
                c.mode = "two widths + decimals";
                const int before = ByteAt(c, f, 17);
                int after = before;
                // The range 0..min(15, width) holds at least two values since widths are at least
                // 1, so the loop always finds a different one.
                while (after == before)
                    after = Uniform(rng, 0, std::min(15, ByteAt(c, f, 16)));
                Apply(c, f, 17, after);
                return true;
            }
            case 1: {
                c.mode = "two widths + a third width";
                const int before = ByteAt(c, f, 16);
                // A third width change breaks the sum the trade kept; clamping to 1..255 can hand
                // back the old width, which counts as not fitting.
                const int after =
                    std::clamp(before + (Chance(rng, 0.5) ? 1 : -1) * Uniform(rng, 1, 8), 1, 255);
                if (after == before)
                    return false;
                Apply(c, f, 16, after);
                return true;
            }
            case 2: {
                c.mode = "two widths + offset";
                const int before = ByteAt(c, f, 12);
                int after = before;
                // Half the time any byte, half within 8 of the old one; only the offset's lowest
                // byte changes.
                while (after == before)
                    after = Chance(rng, 0.5) ? Uniform(rng, 0, 255)
                                             : std::clamp(before + Uniform(rng, -8, 8), 0, 255);
                Apply(c, f, 12, after);
                return true;
            }
            default: {
                c.mode = "two widths + type";
                static const std::string kTypes = "CNFDLMBGIYT0";
                const int before = ByteAt(c, f, 11);
                int after = before;
                // Loops until the type byte differs; an old type outside the list differs from
                // every pick.
                while (after == before)
                    after = kTypes[static_cast<std::size_t>(
                        Uniform(rng, 0, static_cast<int>(kTypes.size()) - 1))];
                Apply(c, f, 11, after);
                return true;
            }
        }
    }
    // Width and decimals of one field together with the next field's width, preferably a number.
    c.mode = "width+decimals, next width";
    // Fields that have a next field, numeric ones only when there are any, otherwise every field
    // but the last.
    std::vector<int> candidates;
    for (int i = 0; i + 1 < n; ++i)
        if (IsNumeric(c.table.fields[static_cast<std::size_t>(i)].type))
            candidates.push_back(i);
    if (candidates.empty())
        for (int i = 0; i + 1 < n; ++i)
            candidates.push_back(i);
    if (candidates.empty())
        return false;
    const int i = Pick(rng, candidates);
    const int k = Uniform(rng, 1, 8);
    // Seven in ten shrink the field and grow the next. N(10,2) before C(20) with k=3 and sign -1
    // becomes N(7, 2 less 1 to 3) and C(23); decimals below 0 reject the change.
    const int sign = Chance(rng, 0.7) ? -1 : 1;
    const int width = ByteAt(c, i, 16) + sign * k;
    const int next = ByteAt(c, i + 1, 16) - sign * k;
    const int decimals = ByteAt(c, i, 17) + sign * Uniform(rng, 1, k);
    if (width < 1 || width > 255 || next < 1 || next > 255 || decimals < 0)
        return false;
    Apply(c, i, 16, width);
    Apply(c, i, 17, decimals);
    Apply(c, i + 1, 16, next);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Reading and comparing.

struct ReadResult {
    // Set when the reader throws a TableError, whose message becomes the reason; otherwise records
    // hold what the reader returned.
    bool refused = false;
    std::string reason;
    std::vector<tolv::DbfRateRecord> records;
};

class MemoryFile {
public:
    // An anonymous in-memory file, reused for every read of one worker; it owns the descriptor,
    // which is why copying is deleted.
    MemoryFile() : fd_(memfd_create("STAVKA.DBF", MFD_CLOEXEC))
    {
        if (fd_ < 0)
            throw std::runtime_error(std::string("memfd_create: ") + std::strerror(errno));
    }
    ~MemoryFile() { close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    ReadResult Read(const std::string& bytes)
    {
        // Truncates first so that no bytes of a longer earlier table remain; failures throw
        // runtime_error, which main reports with exit status 1.
        if (ftruncate(fd_, 0) != 0 ||
            pwrite(fd_, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()) ||
            lseek(fd_, 0, SEEK_SET) != 0)
            throw std::runtime_error(std::string("cannot write the table: ") + std::strerror(errno));
        // The reader's table library starts where the descriptor stands, as after an open.
        ReadResult result;
        // Only TableError counts as a refusal; any other exception leaves the run.
        try {
            result.records = tolv::ReadRateRecords(fd_, "STAVKA.DBF");
        } catch (const tolv::TableError& e) {
            result.refused = true;
            result.reason = e.what();
        }
        return result;
    }

private:
    int fd_;
};

struct Answer {
    enum Kind { kNoRecord, kNoCode, kRate } kind = kNoRecord;
    double rate = 0;
    int record = -1;  // among the live records
    // Equal when the kinds match and, for rates only, the values match; the record index is not
    // compared.
    bool operator==(const Answer& o) const { return kind == o.kind && (kind != kRate || rate == o.rate); }
};

// What the rate query answers on a day: among the records in force, the one latest in D_ON
// order, equal D_ON keeping file order.
Answer RateOn(const std::vector<tolv::DbfRateRecord>& records, std::int32_t key)
{
    // In force means onKey <= key <= offKey; >= lets a later record with an equal D_ON win.
    // Records 20120101-20120214 at 45 and 20120110-20120301 at 30 answer 30 on 20120111 and 45 on
    // 20120105.
    int best = -1;
    for (int i = 0; i < static_cast<int>(records.size()); ++i) {
        const tolv::DbfRateRecord& r = records[static_cast<std::size_t>(i)];
        if (r.onKey <= key && key <= r.offKey &&
            (best < 0 || r.onKey >= records[static_cast<std::size_t>(best)].onKey))
            best = i;
    }
    Answer a;
    a.record = best;
    if (best < 0)
        return a;
    const auto& code = records[static_cast<std::size_t>(best)].values.code;
    // A record in force without a number answers kNoCode, not kNoRecord.
    a.kind = code ? Answer::kRate : Answer::kNoCode;
    a.rate = code.value_or(0);
    return a;
}

// Every day on which either table's answer can change (a record coming into or going out of
// force), with the days beside them and one far before and after: the answers are constant
// between these days, so comparing on them compares on every day.
std::vector<std::int32_t> DaysThatMatter(const std::vector<tolv::DbfRateRecord>& a,
                                         const std::vector<tolv::DbfRateRecord>& b)
{
    // Fixed days spread from the earliest to the latest possible key, so days outside every record
    // are compared too.
    std::vector<std::int32_t> days = {10000101, 19000101, 19900101, 20300101, 99991231};
    for (const auto* records : {&a, &b})
        for (const tolv::DbfRateRecord& r : *records)
            for (const std::int32_t key : {r.onKey, r.offKey})
                for (const int shift : {-1, 0, 1})
                    days.push_back(ShiftKey(key, shift));
    std::sort(days.begin(), days.end());
    // Sorted and without repeats, so each day is answered once per table.
    days.erase(std::unique(days.begin(), days.end()), days.end());
    return days;
}

// kOutcomes counts the outcomes before it and sizes the arrays; kOutcomeNames must list them in
// this order.
enum Outcome { kOriginalRefused, kChangedRefused, kIdentical, kUnusable, kLost, kInvented, kOutcomes };
const char* const kOutcomeNames[kOutcomes] = {
    "original refused (good table!)", "changed refused",          "identical",
    "unusable (no rate at all)",      "lost (rates only vanish)", "invented"};

struct Verdict {
    Outcome outcome = kIdentical;
    std::int32_t day = 0;  // the first day with an invented rate
    Answer before;
    Answer after;
    bool listDiffers = false;  // identical by day, but the rate changes listed differ
};

Verdict Compare(const ReadResult& original, const ReadResult& changed)
{
    Verdict v;
    // A refused original leaves nothing to compare against; RunCases then does not even read the
    // changed bytes.
    if (original.refused) {
        v.outcome = kOriginalRefused;
        return v;
    }
    if (changed.refused) {
        v.outcome = kChangedRefused;
        return v;
    }
    // anyRate tells whether the changed table answers a number on any day; lost tells whether it
    // dropped one the original gave.
    bool anyRate = false;
    bool lost = false;
    for (const std::int32_t day : DaysThatMatter(original.records, changed.records)) {
        const Answer before = RateOn(original.records, day);
        const Answer after = RateOn(changed.records, day);
        anyRate = anyRate || after.kind == Answer::kRate;
        // Invented: the changed table answers a number where the original answers no record, no
        // number or another number.
        if (after.kind == Answer::kRate && !(before == after)) {
            // Shown is the first such day from 1990 on, where calculations ask, if there is one.
            if (v.outcome != kInvented || v.day < 19900101) {
                v.outcome = kInvented;
                v.day = day;
                v.before = before;
                v.after = after;
            }
            if (day >= 19900101)
                return v;
        }
        lost = lost || (before.kind == Answer::kRate && after.kind != Answer::kRate);
    }
    if (v.outcome == kInvented)
        return v;
    // Precedence: invented, then no rate on any day, then a lost rate, else identical.
    v.outcome = !anyRate ? kUnusable : lost ? kLost : kIdentical;
    if (v.outcome == kIdentical) {
        // Each record's D_ON with its number, -1 for none, sorted by D_ON; the stable sort keeps
        // file order among equal D_ON, so duplicated or reordered records show up even when every
        // day answers the same.
        auto changes = [](const std::vector<tolv::DbfRateRecord>& records) {
            std::vector<std::pair<std::int32_t, double>> list;
            for (const tolv::DbfRateRecord& r : records)
                list.emplace_back(r.onKey, r.values.code.value_or(-1));
            std::stable_sort(list.begin(), list.end(),
                             [](const auto& x, const auto& y) { return x.first < y.first; });
            return list;
        };
        v.listDiffers = changes(original.records) != changes(changed.records);
    }
    return v;
}

// ---------------------------------------------------------------------------------------------
// Describing a case.

// Filled in with the reader's documented residual: the changes that the bytes cannot tell
// from a table as written.
// The residual the README names. The widths traded belong to fields whose contents fit either
// way: free text, a number that still reads as one right-aligned number, a type the reader
// does not know, or a field whose type byte a third change rewrote to fit its width. And the
// descriptors keep no offsets, or a third changed byte rewrote the kept offset to the one the
// changed widths give, so that the header is consistent again. Anything else invented is a
// fault of the reader.
bool InDocumentedResidual(const Case& c)
{
    const int n = static_cast<int>(c.table.fields.size());
    auto byte = [&](int field, int at) {
        return static_cast<unsigned char>(c.changed[DescriptorByte(field, at)]);
    };
    // With stored offsets the header is consistent again only if some edit rewrote an offset and
    // every kept offset equals the running sum of the changed widths.
    if (c.table.offsets == Table::Offsets::kStored) {
        const bool rewritten =
            std::any_of(c.edits.begin(), c.edits.end(), [](const Edit& e) { return e.byte == 12; });
        if (!rewritten)
            return false;
        std::uint32_t offset = 1;
        for (int f = 0; f < n; ++f) {
            // The kept offset, read as four little-endian bytes.
            const std::uint32_t kept = byte(f, 12) | byte(f, 13) << 8 | byte(f, 14) << 16 |
                                       static_cast<std::uint32_t>(byte(f, 15)) << 24;
            if (kept != offset)
                return false;
            // A C field's decimals byte counts as the high byte of its width: C width 10 with
            // decimals 1 covers 10 + 256 = 266 bytes.
            offset += byte(f, 16) + (byte(f, 11) == 'C' ? 256u * byte(f, 17) : 0u);
        }
    }
    const auto typeChanged = [&](int field) {
        return std::any_of(c.edits.begin(), c.edits.end(),
                           [&](const Edit& e) { return e.field == field && e.byte == 11; });
    };
    // Every width edit must be on a field whose type was not edited and whose type may change
    // width; edits of other bytes always pass.
    return std::all_of(c.edits.begin(), c.edits.end(), [&](const Edit& e) {
        if (e.byte != 16 || typeChanged(e.field))
            return true;
        // The type as the changed header gives it.
        switch (static_cast<char>(byte(e.field, 11))) {
            case 'D':
            case 'L':
                return false;
            case 'M':
            case 'B':
            case 'G':
                return false;  // a block number, or a binary value in Visual FoxPro: fixed width
            case 'I':
            case 'Y':
            case 'T':
                // Rejected in Visual FoxPro tables, accepted in the others.
                return !c.table.visualFoxPro;
            default:
                return true;  // C, N, F, or a type the reader does not know
        }
    });
}

std::string RoleName(const Field& f)
{
    // Rate fields by name, others by their type letter.
    return f.role == Role::kOther ? std::string(1, f.type) : f.name;
}

// A field's own text fills it: no padding at the end where its writer pads.
bool Fills(const Field& f, const std::string& record, bool visualFoxPro)
{
    // Uses the offset and width as written, not as changed; space and NUL both count as padding.
    const std::string_view bytes(record.data() + f.offset, static_cast<std::size_t>(f.width));
    auto blank = [](char c) { return c == ' ' || c == '\0'; };
    // Right-aligned numbers and non-FoxPro block numbers pad at the front, so a non-blank first
    // byte fills.
    if (IsNumeric(f.type) || (!visualFoxPro && (f.type == 'M' || f.type == 'B' || f.type == 'G')))
        return !blank(bytes.front());
    // Left-aligned texts pad at the end, so a non-blank last byte fills.
    if (f.type == 'C' || f.type == 'D' || f.type == 'L')
        return !blank(bytes.back());
    return true;  // binary
}

bool FillsInEveryLiveRecord(const Table& t, const Field& f)
{
    // Deleted records do not count; a table without live records fills every field.
    for (std::size_t i = 0; i < t.records.size(); ++i)
        if (!t.deleted[i] && !Fills(f, t.records[i], t.visualFoxPro))
            return false;
    return true;
}

std::string Neighbour(const Table& t, int index)
{
    // "|" stands for the edge of the field list.
    if (index < 0 || index >= static_cast<int>(t.fields.size()))
        return "|";
    return RoleName(t.fields[static_cast<std::size_t>(index)]);
}

// "CODE-2 C(next to CODE)+2": the fields whose width changed, by role, in field order.
std::string EditKey(const Case& c)
{
    // Keyed by field index so the parts come out in field order; each edit adds "w", "dec",
    // "offset" or "type", with + or - for all but type.
    std::map<int, std::string> parts;
    for (const Edit& e : c.edits) {
        const Field& f = c.table.fields[static_cast<std::size_t>(e.field)];
        std::string label = RoleName(f);
        if (f.role == Role::kOther) {
            std::string beside;
            for (const int n : {e.field - 1, e.field + 1}) {
                if (n < 0 || n >= static_cast<int>(c.table.fields.size()))
                    continue;
                const Field& g = c.table.fields[static_cast<std::size_t>(n)];
                // Only rate fields are named as neighbours: an N between D_ON and CODE reads
                // "N(after D_ON,before CODE)".
                if (g.role != Role::kOther)
                    beside += (beside.empty() ? "" : ",") + std::string(n < e.field ? "after " : "before ") +
                              g.name;
            }
            if (!beside.empty())
                label += "(" + beside + ")";
        }
        const char* what = e.byte == 16 ? "w" : e.byte == 17 ? "dec" : e.byte == 12 ? "offset" : "type";
        label += std::string(" ") + what + (e.byte == 11 ? "" : e.after > e.before ? "+" : "-");
        // Several edits of one field join with spaces, e.g. "CODE w- CODE dec-".
        parts[e.field] += (parts[e.field].empty() ? "" : " ") + label;
    }
    std::string key;
    for (const auto& [field, text] : parts)
        key += (key.empty() ? "" : ", ") + text;
    return key;
}

// The kind of field as the classes name it.
std::string Kind(const Table& t, const Field& f)
{
    // Rate fields by name; other fields by type, grouped the way Fills treats them.
    if (f.role != Role::kOther)
        return f.name;
    if (f.type == 'D')
        return "D (another date)";
    if (t.visualFoxPro && f.type != 'C' && f.type != 'N' && f.type != 'F' && f.type != 'L')
        return std::string(1, f.type) + " (binary)";
    if (!t.visualFoxPro && (f.type == 'M' || f.type == 'B' || f.type == 'G'))
        return std::string(1, f.type) + " (memo block)";
    return std::string(1, f.type);
}

// What moved and beside what: "CODE width, next field N, fills" or "D_ON moved, own width".
std::string InventedClass(const Case& c, const std::string& moved)
{
    const Table& t = c.table;
    auto widthEdited = [&](int field) {
        return std::any_of(c.edits.begin(), c.edits.end(),
                           [&](const Edit& e) { return e.field == field && e.byte == 16; });
    };
    // Position of the field with `role`; every table has the three rate fields, so it is found.
    auto index = [&](Role role) {
        return static_cast<int>(
            std::find_if(t.fields.begin(), t.fields.end(), [&](const Field& f) { return f.role == role; }) -
            t.fields.begin());
    };
    auto fills = [&](int field) {
        return FillsInEveryLiveRecord(t, t.fields[static_cast<std::size_t>(field)]) ? ", fills" : "";
    };
    // The edited field beside `at`, before it first.
    auto besideEdited = [&](int at) {
        for (const int n : {at - 1, at + 1})
            if (n >= 0 && n < static_cast<int>(t.fields.size()) && widthEdited(n))
                return n;
        return -1;
    };
    std::string text;
    // A moved date is described first, D_ON before D_OFF when both moved.
    if (moved.find("D_") != std::string::npos) {
        const int date = index(moved.find("D_ON") != std::string::npos ? Role::kDOn : Role::kDOff);
        text = t.fields[static_cast<std::size_t>(date)].name + " moved, ";
        const int n = besideEdited(date);
        // Its own width edited, else a width-edited neighbour, before it first, else only fields
        // before it can have shifted it.
        if (widthEdited(date))
            text += "own width";
        else if (n >= 0)
            text += std::string(n < date ? "previous" : "next") + " field " +
                    Kind(t, t.fields[static_cast<std::size_t>(n)]) + fills(n);
        else
            text += "shifted by fields before it";
        return text;
    }
    const int code = index(Role::kCode);
    const Field& f = t.fields[static_cast<std::size_t>(code)];
    // CODE's own width untouched: the whole field moved.
    if (!widthEdited(code)) {
        const int n = besideEdited(code);
        return "CODE moved as a whole, " +
               (n >= 0 ? std::string(n < code ? "previous" : "next") + " field " +
                             Kind(t, t.fields[static_cast<std::size_t>(n)]) + fills(n)
                       : std::string("shifted by fields before it"));
    }
    // Whether CODE's decimals were edited as well, which the last change mode does together with
    // its width.
    const bool decimals = std::any_of(c.edits.begin(), c.edits.end(),
                                      [&](const Edit& e) { return e.field == code && e.byte == 17; });
    text = decimals ? "CODE width+decimals" : f.decimals == 0 ? "CODE width, 0 decimals" : "CODE width";
    // The last width edit on another field is the partner; with none, only CODE's own change is
    // named.
    int partner = -1;
    for (const Edit& e : c.edits)
        if (e.byte == 16 && e.field != code)
            partner = e.field;
    if (partner < 0)
        return text;
    // Next and previous are the neighbours; any other partner is only placed before or after CODE.
    const std::string where = partner == code + 1   ? "next field "
                              : partner == code - 1 ? "previous field "
                              : partner > code      ? "a later field "
                                                    : "an earlier field ";
    return text + ", " + where + Kind(t, t.fields[static_cast<std::size_t>(partner)]) + fills(partner);
}

// Which of the rate fields read differently in some live record.
std::string ValuesMoved(const ReadResult& original, const ReadResult& changed)
{
    bool on = false, off = false, code = false;
    // Compares records pairwise by position up to the shorter list, so a record lost or added
    // shifts every later pair.
    for (std::size_t i = 0; i < std::min(original.records.size(), changed.records.size()); ++i) {
        const tolv::DbfRateRecord& a = original.records[i];
        const tolv::DbfRateRecord& b = changed.records[i];
        on = on || a.onKey != b.onKey;
        off = off || a.offKey != b.offKey;
        code = code || a.values.code != b.values.code;
    }
    std::string moved;
    if (on)
        moved += "D_ON ";
    if (off)
        moved += "D_OFF ";
    if (code)
        moved += "CODE ";
    // "none" when no pair differs; pop_back drops the trailing space either way.
    if (moved.empty())
        moved = "none ";
    moved.pop_back();
    return moved;
}

std::string ShownAnswer(const Answer& a)
{
    if (a.kind == Answer::kNoRecord)
        return "no rate";
    if (a.kind == Answer::kNoCode)
        return "no number";
    char text[64];
    // Up to ten significant digits: 45 prints "45", 9.5 prints "9.5".
    std::snprintf(text, sizeof text, "%.10g", a.rate);
    return text;
}

// A record cut at the given widths: "|20120101|20120214|  45.00|".
std::string Segmented(const std::string& record, const std::vector<int>& widths)
{
    // The flag byte first, then each field; bytes outside printable ASCII show as '.'.
    std::string out = record.substr(0, 1) + "|";
    std::size_t at = 1;
    for (const int w : widths) {
        for (int i = 0; i < w && at < record.size(); ++i, ++at) {
            const auto b = static_cast<unsigned char>(record[at]);
            out += b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '.';
        }
        out += "|";
    }
    // Widths shorter than the record leave a tail, shown by its count: 23 bytes cut at 8 and 8 end
    // with " +6 bytes".
    if (at < record.size())
        out += " +" + std::to_string(record.size() - at) + " bytes";
    return out;
}

std::string Hex(const std::string& bytes)
{
    std::string out;
    char text[4];
    for (const char c : bytes) {
        // Two upper-case hex digits per byte.
        std::snprintf(text, sizeof text, "%02X", static_cast<unsigned char>(c));
        out += text;
    }
    return out;
}

// One case for the report: the layout, each edit with its neighbours and, for an invented rate,
// the class, the day and the record that gave it, cut both ways.
std::string Describe(const Case& c, const ReadResult& original, const ReadResult& changed, const Verdict& v)
{
    const Table& t = c.table;
    std::ostringstream out;
    char version[8];
    std::snprintf(version, sizeof version, "0x%02X", t.version);
    out << "case " << c.index << ": version " << version << ", offsets "
        << (t.offsets == Table::Offsets::kStored ? "stored"
            : t.offsets == Table::Offsets::kZero ? "not stored (0)"
                                                 : "not stored (junk)")
        << ", numbers " << (t.style == NumberStyle::kPadded ? "padded to the decimals" : "stored as they are")
        << ", " << t.records.size() << " records\n  fields:";
    for (const Field& f : t.fields)
        out << " " << f.name << " " << f.type << "(" << f.width
            << (IsNumeric(f.type) ? "," + std::to_string(f.decimals) : "") << ")"
            << (FillsInEveryLiveRecord(t, f) ? "*" : "");
    out << "   (* fills its field in every live record)\n  change (" << c.mode << "):";
    for (const Edit& e : c.edits) {
        const Field& f = t.fields[static_cast<std::size_t>(e.field)];
        const char* what = e.byte == 16   ? "width"
                           : e.byte == 17 ? "decimals"
                           : e.byte == 12 ? "offset"
                                          : "type";
        out << " " << f.name << " " << f.type << " " << what << " " << e.before << "->" << e.after << " ["
            << Neighbour(t, e.field - 1) << " _ " << Neighbour(t, e.field + 1) << "]";
    }
    out << "\n";
    // A refused good table has no changed read to describe.
    if (v.outcome == kOriginalRefused) {
        out << "  refused: " << original.reason << "\n";
        return out.str();
    }
    out << "  class: " << InventedClass(c, ValuesMoved(original, changed)) << "\n";
    out << "  values moved: " << ValuesMoved(original, changed) << "; on " << ShownKey(v.day) << ": "
        << ShownAnswer(v.before) << " -> " << ShownAnswer(v.after) << "\n";
    // The record that gave the invented rate, cut as written and as the changed header cuts it.
    int live = -1;
    // v.after.record counts only live records, so deleted ones are skipped while counting to it;
    // when none matches, no record is printed.
    for (std::size_t i = 0; i < t.records.size(); ++i) {
        if (t.deleted[i])
            continue;
        // The changed table's answer came from this record.
        if (++live == v.after.record) {
            std::vector<int> before, after;
            for (std::size_t f = 0; f < t.fields.size(); ++f) {
                before.push_back(t.fields[f].width);
                // Widths as the changed descriptors give them.
                after.push_back(
                    static_cast<unsigned char>(c.changed[DescriptorByte(static_cast<int>(f), 16)]));
            }
            out << "  record " << i + 1 << " as written: " << Segmented(t.records[i], before) << "\n"
                << "  record " << i + 1 << " as changed: " << Segmented(t.records[i], after) << "\n"
                << "  record " << i + 1 << " hex:        " << Hex(t.records[i]) << "\n";
            break;
        }
    }
    return out.str();
}

// A refusal reason without its record numbers and quoted texts, so that reasons group.
std::string ReasonKind(std::string reason, const Table& t)
{
    // Other fields by their type, so that "... со следующим полем NOTE" groups as "<C>".
    auto word = [](char c) {
        // Name characters, so a field name inside a longer word is left alone.
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    };
    for (const Field& f : t.fields) {
        if (f.role != Role::kOther)
            continue;
        const std::string shown = "<" + std::string(1, f.type) + ">";
        // Only whole-word occurrences of other fields' names become their type, e.g. NOTE becomes
        // <C>.
        for (std::size_t at = reason.find(f.name); at != std::string::npos;
             at = reason.find(f.name, at + 1)) {
            const std::size_t end = at + f.name.size();
            if ((at > 0 && word(reason[at - 1])) || (end < reason.size() && word(reason[end])))
                continue;
            reason.replace(at, f.name.size(), shown);
        }
    }
    std::string out;
    bool quoted = false;
    bool type = false;
    for (std::size_t i = 0; i < reason.size(); ++i) {
        // Text between < and > is copied as it is, digits included.
        if (reason[i] == '<' || reason[i] == '>')
            type = reason[i] == '<';
        if (type) {
            out += reason[i];
            continue;
        }
        // Quoted text is dropped, leaving «…»; each guillemet is two bytes in UTF-8, hence the
        // extra ++i.
        if (reason.compare(i, 2, "«") == 0) {
            quoted = true;
            out += "«…";
            ++i;
            continue;
        }
        if (reason.compare(i, 2, "»") == 0) {
            quoted = false;
            out += "»";
            ++i;
            continue;
        }
        if (quoted)
            continue;
        // A run of digits becomes one '#': "record 12 of 40" becomes "record # of #".
        if (reason[i] >= '0' && reason[i] <= '9') {
            if (out.empty() || out.back() != '#')
                out += '#';
            continue;
        }
        out += reason[i];
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// The run.

constexpr int kStored = 0;
// Index the stored and not-stored halves of the per-outcome arrays.
constexpr int kNotStored = 1;

// The counts of one worker, merged after all workers end; arrays of two are [stored, not stored]
// unless noted.
struct Stats {
    std::uint64_t cases = 0;
    std::uint64_t skipped = 0;  // no change of the kind drawn fitted the table
    std::array<std::array<std::uint64_t, kOutcomes>, 2> outcomes{};
    std::array<std::uint64_t, 2> inResidual{};
    std::array<std::uint64_t, 2> tablesByStyle{};  // padded, as they are
    std::array<std::uint64_t, 2> refusedByStyle{};
    std::array<std::uint64_t, 2> listDiffers{};
    std::map<std::string, std::array<std::uint64_t, 2>> inventedByEdit;
    std::map<std::string, std::array<std::uint64_t, 2>> inventedByClass;
    std::map<std::string, std::array<std::uint64_t, 2>> inventedByValues;
    std::map<std::string, std::array<std::uint64_t, 2>> inventedByMode;
    std::map<std::string, std::uint64_t> originalRefusedReasons;
    std::map<std::string, std::array<std::uint64_t, 2>> changedRefusedReasons;
    std::vector<std::pair<std::uint64_t, std::string>> shownInvented;  // in the residual
    std::vector<std::pair<std::uint64_t, std::string>> outside;        // invented outside it
    std::vector<std::pair<std::uint64_t, std::string>> shownRefused;

    // Adds every count and appends the shown cases; PrintSummary sorts the lists by case number
    // afterwards.
    void Merge(Stats& o)
    {
        cases += o.cases;
        skipped += o.skipped;
        for (int s = 0; s < 2; ++s) {
            for (int k = 0; k < kOutcomes; ++k)
                outcomes[static_cast<std::size_t>(s)][static_cast<std::size_t>(k)] +=
                    o.outcomes[static_cast<std::size_t>(s)][static_cast<std::size_t>(k)];
            inResidual[static_cast<std::size_t>(s)] += o.inResidual[static_cast<std::size_t>(s)];
            tablesByStyle[static_cast<std::size_t>(s)] += o.tablesByStyle[static_cast<std::size_t>(s)];
            refusedByStyle[static_cast<std::size_t>(s)] += o.refusedByStyle[static_cast<std::size_t>(s)];
            listDiffers[static_cast<std::size_t>(s)] += o.listDiffers[static_cast<std::size_t>(s)];
        }
        auto add2 = [](auto& into, const auto& from) {
            for (const auto& [key, counts] : from) {
                into[key][0] += counts[0];
                into[key][1] += counts[1];
            }
        };
        add2(inventedByEdit, o.inventedByEdit);
        add2(inventedByClass, o.inventedByClass);
        add2(inventedByValues, o.inventedByValues);
        add2(inventedByMode, o.inventedByMode);
        add2(changedRefusedReasons, o.changedRefusedReasons);
        for (const auto& [key, count] : o.originalRefusedReasons)
            originalRefusedReasons[key] += count;
        shownInvented.insert(shownInvented.end(), o.shownInvented.begin(), o.shownInvented.end());
        outside.insert(outside.end(), o.outside.begin(), o.outside.end());
        shownRefused.insert(shownRefused.end(), o.shownRefused.begin(), o.shownRefused.end());
    }
};

struct Options {
    std::uint64_t seed = 1;
    std::uint64_t cases = 1000;
    int threads = 1;
    bool verbose = false;
    std::size_t showInvented = 5;
    // --rates overrides it.
    std::string rates = TOLV_RATES_CSV;
};

std::uint64_t CaseSeed(std::uint64_t seed, std::uint64_t index)
{
    // splitmix64 of the two, so that neighbouring cases draw unrelated tables.
    std::uint64_t z = seed * 0x9E3779B97F4A7C15ull + index + 0x632BE59BD9B4E019ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

void RunCases(const Options& options, const std::vector<Rate>& rates, int worker, Stats& stats)
{
    MemoryFile file;
    // verbose keeps every case; otherwise each worker keeps at most showInvented residual cases.
    const std::size_t keep = options.verbose ? static_cast<std::size_t>(-1) : options.showInvented;
    // Worker w takes cases w, w+threads, w+2*threads and so on, so the workers share the cases
    // without overlap.
    for (std::uint64_t i = static_cast<std::uint64_t>(worker); i < options.cases;
         i += static_cast<std::uint64_t>(options.threads)) {
        Rng rng(CaseSeed(options.seed, i));
        Case c;
        c.index = i;
        c.table = MakeTable(rng, rates);
        c.original = TableBytes(c.table);
        c.changed = c.original;
        ++stats.cases;
        bool drawn = false;
        // Up to five draws, each from a fresh copy of the original; the generator moves on, so
        // each draw differs. After five failures the case counts as skipped.
        for (int attempt = 0; attempt < 5 && !drawn; ++attempt) {
            c.changed = c.original;
            c.edits.clear();
            drawn = ChangeHeader(rng, c);
        }
        if (!drawn) {
            ++stats.skipped;
            continue;
        }
        // The good table is always read first; its refusal is itself a failure of the run.
        const ReadResult original = file.Read(c.original);
        // A changed table that is not read stays an empty result.
        const ReadResult read = original.refused ? ReadResult{} : file.Read(c.changed);
        const Verdict v = Compare(original, read);
        // s picks the stored or not-stored column.
        const std::size_t s = c.table.offsets == Table::Offsets::kStored ? kStored : kNotStored;
        const std::size_t style = c.table.style == NumberStyle::kPadded ? 0 : 1;
        ++stats.tablesByStyle[style];
        stats.refusedByStyle[style] += original.refused ? 1 : 0;
        ++stats.outcomes[s][v.outcome];
        switch (v.outcome) {
            case kOriginalRefused:
                ++stats.originalRefusedReasons[ReasonKind(original.reason, c.table)];
                // At least five refused cases per worker are kept even when showInvented is
                // smaller.
                if (stats.shownRefused.size() < std::max<std::size_t>(keep, 5))
                    stats.shownRefused.emplace_back(i, Describe(c, original, read, v));
                break;
            case kChangedRefused:
                ++stats.changedRefusedReasons[ReasonKind(read.reason, c.table)][s];
                break;
            case kIdentical:
                stats.listDiffers[s] += v.listDiffers ? 1 : 0;
                break;
            case kInvented: {
                // Every invented case is sorted by class, the residual's too, so that a long
                // run shows what the residual is made of; every case outside it is shown.
                const bool residual = InDocumentedResidual(c);
                if (residual)
                    ++stats.inResidual[s];
                // Every case outside the residual is described, whatever `keep` is.
                if (!residual)
                    stats.outside.emplace_back(i, Describe(c, original, read, v));
                ++stats.inventedByEdit[EditKey(c)][s];
                ++stats.inventedByValues[ValuesMoved(original, read)][s];
                ++stats.inventedByClass[InventedClass(c, ValuesMoved(original, read))][s];
                ++stats.inventedByMode[c.mode][s];
                if (residual && stats.shownInvented.size() < keep)
                    stats.shownInvented.emplace_back(i, Describe(c, original, read, v));
                break;
            }
            default:
                break;
        }
    }
}

// Prints the `limit` most frequent keys by the total of both columns; equal totals keep the map's
// key order.
void PrintCounts(const char* title, const std::map<std::string, std::array<std::uint64_t, 2>>& counts,
                 std::size_t limit)
{
    std::vector<std::pair<std::string, std::array<std::uint64_t, 2>>> sorted(counts.begin(), counts.end());
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return a.second[0] + a.second[1] > b.second[0] + b.second[1];
    });
    std::printf("\n%s (stored / not stored):\n", title);
    for (std::size_t i = 0; i < sorted.size() && i < limit; ++i)
        std::printf("  %8llu %8llu  %s\n", static_cast<unsigned long long>(sorted[i].second[0]),
                    static_cast<unsigned long long>(sorted[i].second[1]), sorted[i].first.c_str());
    if (sorted.size() > limit)
        std::printf("  ... %zu more\n", sorted.size() - limit);
}

// Stats is not const because the shown lists get sorted here.
void PrintSummary(const Options& options, Stats& stats)
{
    std::printf("seed %llu, %llu cases (%llu drew a change that did not fit the table)\n\n",
                static_cast<unsigned long long>(options.seed), static_cast<unsigned long long>(stats.cases),
                static_cast<unsigned long long>(stats.skipped));
    std::printf("%-34s %10s %10s %10s %9s\n", "outcome", "all", "stored", "not stored", "share");
    // Shares are of the cases that drew a change; with none they print as 0.
    const std::uint64_t compared = stats.cases - stats.skipped;
    for (int k = 0; k < kOutcomes; ++k) {
        const std::uint64_t a = stats.outcomes[0][static_cast<std::size_t>(k)];
        const std::uint64_t b = stats.outcomes[1][static_cast<std::size_t>(k)];
        std::printf("%-34s %10llu %10llu %10llu %8.4f%%\n", kOutcomeNames[k],
                    static_cast<unsigned long long>(a + b), static_cast<unsigned long long>(a),
                    static_cast<unsigned long long>(b),
                    compared ? 100.0 * static_cast<double>(a + b) / static_cast<double>(compared) : 0.0);
    }
    const auto& r = stats.inResidual;
    std::printf("%-34s %10llu %10llu %10llu\n", "  invented, in the residual",
                static_cast<unsigned long long>(r[0] + r[1]), static_cast<unsigned long long>(r[0]),
                static_cast<unsigned long long>(r[1]));
    const auto& l = stats.listDiffers;
    std::printf("%-34s %10llu %10llu %10llu\n", "  identical, rate changes differ",
                static_cast<unsigned long long>(l[0] + l[1]), static_cast<unsigned long long>(l[0]),
                static_cast<unsigned long long>(l[1]));

    // The breakdowns only appear when some rate was invented.
    if (!stats.inventedByValues.empty()) {
        PrintCounts("Invented, by the values that moved", stats.inventedByValues, 20);
        PrintCounts("Invented, by the kind of change", stats.inventedByMode, 20);
        PrintCounts("Invented, by what moved and beside what (fills: in every live record)",
                    stats.inventedByClass, options.verbose ? 1000 : 60);
        PrintCounts("Invented, by the fields changed (w: width, dec: decimals)", stats.inventedByEdit,
                    options.verbose ? 1000 : 15);
    }
    if (!stats.originalRefusedReasons.empty()) {
        std::printf(
            "\nGood tables refused: numbers padded to the decimals %llu of %llu, numbers as they are %llu "
            "of %llu\n",
            static_cast<unsigned long long>(stats.refusedByStyle[0]),
            static_cast<unsigned long long>(stats.tablesByStyle[0]),
            static_cast<unsigned long long>(stats.refusedByStyle[1]),
            static_cast<unsigned long long>(stats.tablesByStyle[1]));
        std::printf("Good tables refused, by reason (<T>: another field of type T):\n");
        for (const auto& [reason, count] : stats.originalRefusedReasons)
            std::printf("  %8llu  %s\n", static_cast<unsigned long long>(count), reason.c_str());
    }
    if (options.verbose)
        PrintCounts("Changed tables refused, by reason", stats.changedRefusedReasons, 1000);

    std::sort(stats.shownRefused.begin(), stats.shownRefused.end());
    std::sort(stats.shownInvented.begin(), stats.shownInvented.end());
    if (!stats.shownRefused.empty()) {
        std::printf("\nGood tables refused (first ones):\n");
        // Five refused tables unless verbose.
        for (std::size_t i = 0; i < stats.shownRefused.size() && (options.verbose || i < 5); ++i)
            std::printf("%s", stats.shownRefused[i].second.c_str());
    }
    if (!stats.shownInvented.empty() && options.showInvented > 0) {
        std::printf("\nInvented rates in the residual (first ones):\n");
        for (std::size_t i = 0;
             i < stats.shownInvented.size() && (options.verbose || i < options.showInvented); ++i)
            std::printf("%s", stats.shownInvented[i].second.c_str());
    }
    std::sort(stats.outside.begin(), stats.outside.end());
    if (!stats.outside.empty()) {
        std::printf("\nInvented rates outside the residual:\n");
        for (const auto& [index, description] : stats.outside)
            std::printf("%s", description.c_str());
    }
}

// Each option that takes a value needs one after it; an unknown option or a missing value gives
// false. Numbers that do not parse throw from stoull or stoi, which main reports with status 1.
bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--verbose") {
            options.verbose = true;
        } else if (arg == "--seed" && hasValue) {
            options.seed = std::stoull(argv[++i]);
        } else if (arg == "--cases" && hasValue) {
            options.cases = std::stoull(argv[++i]);
        } else if (arg == "--threads" && hasValue) {
            // At least one thread.
            options.threads = std::max(1, std::stoi(argv[++i]));
        } else if (arg == "--show-invented" && hasValue) {
            options.showInvented = std::stoull(argv[++i]);
        } else if (arg == "--rates" && hasValue) {
            options.rates = argv[++i];
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    try {
        if (!ParseOptions(argc, argv, options)) {
            std::fprintf(stderr,
                         "usage: dbf_layout_property [--seed N] [--cases N] [--threads N] [--verbose] "
                         "[--show-invented K] [--rates nbrb_refinancing_rates.csv]\n");
            return 2;
        }
        const std::vector<Rate> rates = BundledRates(options.rates);
        // Each worker writes only its own Stats, so nothing is shared while they run.
        std::vector<Stats> perWorker(static_cast<std::size_t>(options.threads));
        std::vector<std::thread> workers;
        for (int w = 1; w < options.threads; ++w)
            workers.emplace_back(RunCases, std::cref(options), std::cref(rates), w,
                                 std::ref(perWorker[static_cast<std::size_t>(w)]));
        // The calling thread is worker 0.
        RunCases(options, rates, 0, perWorker[0]);
        for (std::thread& w : workers)
            w.join();
        Stats total;
        for (Stats& s : perWorker)
            total.Merge(s);
        PrintSummary(options, total);
        const std::uint64_t refused =
            total.outcomes[0][kOriginalRefused] + total.outcomes[1][kOriginalRefused];
        // Invented outside the residual: all invented cases less those in it.
        const std::uint64_t invented = total.outcomes[0][kInvented] + total.outcomes[1][kInvented] -
                                       total.inResidual[0] - total.inResidual[1];
        std::printf("\n%s\n", refused == 0 && invented == 0
                                  ? "PASS"
                                  : "FAIL: good tables refused or rates invented outside the residual");
        // 0 only when no good table was refused and every invented rate lay in the residual.
        return refused == 0 && invented == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dbf_layout_property: %s\n", e.what());
        return 1;
    }
}
