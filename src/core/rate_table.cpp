/*
 * Holds the rate records in memory sorted by D_ON, with their date keys in parallel arrays, so
 * that a filter condition becomes a key range found by binary search plus a short scan. The cursor
 * is an index into the visible records, with Bof and Eof flags kept beside it. Every move and
 * every change of the visible set calls the one observer, while DisplayText and FieldAsFloat only
 * read.
 */
#include "core/rate_table.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <numeric>

#include "core/dbf_reader.h"
#include "core/formats.h"
#include "platform/locked_file.h"
#include "platform/system_failure.h"

namespace tolv {

namespace {

// FloatToStr: up to 15 significant digits, no trailing zeros, exponent as "E20" / "E-7".
std::string ShortestNumber(double value, char decimalSeparator)
{
    char buffer[64];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    // A failed conversion gives "0".
    std::string text = ec == std::errc() ? std::string(buffer, end) : std::string("0");
    const std::size_t e = text.find('e');
    if (e != std::string::npos) {
        std::string mantissa = text.substr(0, e);
        std::string exponent = text.substr(e + 1);
        const bool negative = !exponent.empty() && exponent.front() == '-';
        if (!exponent.empty() && (exponent.front() == '-' || exponent.front() == '+'))
            exponent.erase(0, 1);
        // Leading zeros go but one digit stays: "1e-07" splits into "1" and "07", the exponent
        // becomes "7" and the text "1E-7"; "1e+20" gives "1E20".
        exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
        text = mantissa + "E" + (negative ? "-" : "") + exponent;
    }
    for (char& c : text)
        if (c == '.')
            c = decimalSeparator;
    return text;
}

// Field names match without regard to case; an unknown name throws TableError.
int FieldId(std::string_view name)
{
    if (EqualsNoCase(name, "D_ON"))
        return 0;
    if (EqualsNoCase(name, "D_OFF"))
        return 1;
    if (EqualsNoCase(name, "CODE"))
        return 2;
    throw TableError("Field '" + std::string(name) + "' not found");
}

}  // namespace

struct RateTable::Impl {
    LockedFile file;                         // held open and locked while the table is open
    std::vector<RateRecord> records;         // D_ON order, equal keys in file order
    std::vector<std::int32_t> onKeys;        // the key of each D_ON, ascending
    std::vector<std::int32_t> offKeys;       // the key of each D_OFF
    // Entry i is the largest of offKeys[0..i], so the array never decreases and can be
    // binary-searched.
    std::vector<std::int32_t> maxOffBefore;  // running maximum of the D_OFF keys, ascending

    RateCondition condition;
    bool filtered = false;

    std::vector<int> visible;  // record indices in order while filtered; unfiltered, all records
    int current = -1;          // index into the visible records
    bool bof = true;
    bool eof = true;
    std::function<void()> observer;

    void Notify() const
    {
        if (observer)
            observer();
    }

    int Count() const { return static_cast<int>(filtered ? visible.size() : records.size()); }
    bool Empty() const { return Count() == 0; }
    // The record index of visible record `i` (0 <= i < Count()).
    std::size_t At(int i) const
    {
        return filtered ? static_cast<std::size_t>(visible[static_cast<std::size_t>(i)])
                        : static_cast<std::size_t>(i);
    }

    void ApplyFilter()
    {
        // The condition as bounds on the keys: D_ON from onLo to onHi, D_OFF from offLo on.
        std::int32_t onLo = std::numeric_limits<std::int32_t>::min();
        std::int32_t onHi = std::numeric_limits<std::int32_t>::max();
        std::int32_t offLo = std::numeric_limits<std::int32_t>::min();
        // AnyRecord leaves all three bounds open, so every record passes; InForceOn wants D_ON up
        // to the day and D_OFF from it; StartsWithin leaves offLo at the minimum, so the D_OFF
        // test always passes.
        if (const auto* inForce = std::get_if<InForceOn>(&condition)) {
            onHi = DateKey(inForce->day);
            offLo = onHi;
        } else if (const auto* starts = std::get_if<StartsWithin>(&condition)) {
            onLo = DateKey(starts->from);
            onHi = DateKey(starts->to);
        }
        // Narrow the scan: the D_ON bounds by binary search in D_ON order, and every record
        // before the first whose running D_OFF maximum reaches the lower D_OFF bound fails it.
        auto begin =
            static_cast<std::size_t>(std::lower_bound(onKeys.begin(), onKeys.end(), onLo) - onKeys.begin());
        // With offKeys 5, 3, 9, 7 the running maximum is 5, 5, 9, 9; for offLo 8 the scan starts
        // at index 2, and the loop keeps record 2 and drops record 3, if the D_ON bounds allow
        // both.
        const auto offStart = static_cast<std::size_t>(
            std::lower_bound(maxOffBefore.begin(), maxOffBefore.end(), offLo) - maxOffBefore.begin());
        begin = std::max(begin, offStart);
        // When `to` lies before `from`, end does not pass begin and nothing is visible.
        const auto end =
            static_cast<std::size_t>(std::upper_bound(onKeys.begin(), onKeys.end(), onHi) - onKeys.begin());
        visible.clear();
        for (std::size_t i = begin; i < end; ++i)
            if (offKeys[i] >= offLo)
                visible.push_back(static_cast<int>(i));
    }

    void SetFirst()
    {
        // Bof is set even with a record current; Eof is set only when nothing is visible.
        current = Empty() ? -1 : 0;
        bof = true;
        eof = Empty();
    }

    const RateRecord& CurrentRecord() const
    {
        // Also throws on an empty table, where current is -1.
        if (current < 0 || current >= Count())
            throw TableError("No current record");
        return records[At(current)];
    }
};

RateTable::RateTable() : impl_(std::make_unique<Impl>()) {}

RateTable::~RateTable() = default;

std::unique_ptr<RateTable> RateTable::Open(const std::string& folder, const std::string& fileName)
{
    const std::string path = folder + "/" + fileName;
    // Uses new rather than make_unique, because the constructor is private.
    std::unique_ptr<RateTable> table(new RateTable());
    Impl& t = *table->impl_;
    try {
        t.file = OpenExclusive(path);
    } catch (const SystemFailure& e) {
        // Only the opening failure is rewrapped, and the system text becomes TableError's message.
        throw TableError(e.what());
    }
    std::vector<DbfRateRecord> fileOrder = ReadRateRecords(t.file.fd(), path);

    std::vector<int> order(fileOrder.size());
    std::iota(order.begin(), order.end(), 0);
    // Indices are sorted rather than the records, so that each record is moved only once, into
    // place below; stable_sort gives the file order among equal keys.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return fileOrder[static_cast<std::size_t>(a)].onKey < fileOrder[static_cast<std::size_t>(b)].onKey;
    });
    t.records.reserve(order.size());
    t.onKeys.reserve(order.size());
    t.offKeys.reserve(order.size());
    t.maxOffBefore.reserve(order.size());
    std::int32_t maxOff = std::numeric_limits<std::int32_t>::min();
    for (const int i : order) {
        DbfRateRecord& r = fileOrder[static_cast<std::size_t>(i)];
        t.records.push_back(std::move(r.values));
        t.onKeys.push_back(r.onKey);
        t.offKeys.push_back(r.offKey);
        maxOff = std::max(maxOff, r.offKey);
        t.maxOffBefore.push_back(maxOff);
    }
    // Reserving room for every record lets ApplyFilter fill `visible` without reallocating.
    t.visible.reserve(t.records.size());
    t.SetFirst();
    return table;
}

void RateTable::SetCondition(const RateCondition& condition)
{
    Impl& t = *impl_;
    t.condition = condition;
    // With the filter off, the condition is only stored: the cursor does not change and the
    // observer is not called.
    if (!t.filtered)
        return;
    t.ApplyFilter();
    t.SetFirst();
    t.Notify();
}

const RateCondition& RateTable::Condition() const
{
    return impl_->condition;
}

void RateTable::SetFiltered(bool on)
{
    Impl& t = *impl_;
    if (on == t.filtered)
        return;
    if (on) {
        t.ApplyFilter();
        t.filtered = true;
        t.SetFirst();
    } else {
        // The same record stays current; with none, the first one.
        const int record = (t.current >= 0 && t.current < t.Count()) ? static_cast<int>(t.At(t.current)) : -1;
        t.filtered = false;
        if (record >= 0) {
            t.current = record;
            t.bof = false;
            t.eof = false;
        } else {
            t.SetFirst();
        }
    }
    t.Notify();
}

bool RateTable::Filtered() const
{
    return impl_->filtered;
}

void RateTable::First()
{
    impl_->SetFirst();
    impl_->Notify();
}

void RateTable::Last()
{
    Impl& t = *impl_;
    // Eof is set even though the last record is current; on an empty table current becomes -1 and
    // Bof is set too.
    t.current = t.Count() - 1;
    t.eof = true;
    t.bof = t.Empty();
    t.Notify();
}

void RateTable::Next()
{
    Impl& t = *impl_;
    if (t.current + 1 < t.Count()) {
        ++t.current;
        t.bof = false;
        t.eof = false;
    } else {
        // At the last record, or with none, the cursor stays and only Eof is set.
        t.eof = true;
    }
    t.Notify();
}

void RateTable::Prior()
{
    Impl& t = *impl_;
    if (t.current > 0) {
        --t.current;
        t.bof = false;
        t.eof = false;
    } else {
        // Likewise, at the first record or with none, the cursor stays and Bof is set.
        t.bof = true;
    }
    t.Notify();
}

bool RateTable::Eof() const
{
    return impl_->eof;
}

bool RateTable::Bof() const
{
    return impl_->bof;
}

bool RateTable::IsEmpty() const
{
    return impl_->Empty();
}

double RateTable::FieldAsFloat(std::string_view fieldName) const
{
    // The name is checked first, so an unknown field throws even when there is no current record.
    const int field = FieldId(fieldName);
    const RateRecord& r = impl_->CurrentRecord();
    switch (field) {
        case 0:
            // Dates come back as their day count, and a blank date gives 0.
            return r.dOn;
        case 1:
            return r.dOff;
        default:
            if (!r.code)
                throw TableError(r.codeText.empty() ? std::string("поле CODE пусто, в нём нет числа.")
                                                    : "в поле CODE нет числа: «" + r.codeText + "».");
            return *r.code;
    }
}

int RateTable::RecordCount() const
{
    return impl_->Count();
}

int RateTable::CurrentIndex() const
{
    return impl_->current;
}

void RateTable::MoveTo(int index)
{
    Impl& t = *impl_;
    // On an empty table current stays -1 and the observer is not called.
    if (t.Empty())
        return;
    // With four visible records, 10 moves to 3 and -2 moves to 0.
    index = std::clamp(index, 0, t.Count() - 1);
    // If the cursor is already there with neither flag set, nothing changes, so the observer is
    // not called.
    if (index == t.current && !t.bof && !t.eof)
        return;
    t.current = index;
    t.bof = false;
    t.eof = false;
    t.Notify();
}

const RateRecord& RateTable::Record(int index) const
{
    const Impl& t = *impl_;
    if (index < 0 || index >= t.Count())
        throw TableError("Record index " + std::to_string(index) + " out of range");
    return t.records[t.At(index)];
}

std::string RateTable::DisplayText(int index, std::string_view fieldName) const
{
    const int field = FieldId(fieldName);
    const RateRecord& r = Record(index);
    // The formats are read at each call, so a later change of the process-wide separator or date
    // format shows in the next text.
    const FormatSettings& formats = ProcessFormats();
    switch (field) {
        case 0:
            return r.dOnBlank ? std::string() : FormatShortDate(r.dOn, formats);
        case 1:
            return r.dOffBlank ? std::string() : FormatShortDate(r.dOff, formats);
        default:
            // A blank or non-numeric CODE displays as empty text, whereas FieldAsFloat throws.
            return r.code ? ShortestNumber(*r.code, formats.DecimalSeparator) : std::string();
    }
}

void RateTable::SetObserver(std::function<void()> onChange)
{
    // Replaces any earlier observer; an empty function means none.
    impl_->observer = std::move(onChange);
}

}  // namespace tolv
