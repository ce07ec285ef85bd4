#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/dates.h"
#include "core/rate_record.h"

namespace tolv {

// What the table's filter lets through. Days compare as dBase compares dates, by their
// "yyyymmdd" (DateKey), a blank or invalid date in the table counting as 30.12.1899.
struct AnyRecord {
    bool operator==(const AnyRecord&) const = default;
};
// The records in force on `day`: D_ON on or before it and D_OFF on or after it.
struct InForceOn {
    Date day = 0;
    bool operator==(const InForceOn&) const = default;
};
// The records whose D_ON lies from `from` to `to`, both included.
struct StartsWithin {
    Date from = 0;
    Date to = 0;
    bool operator==(const StartsWithin&) const = default;
};
using RateCondition = std::variant<AnyRecord, InForceOn, StartsWithin>;

// STAVKA.DBF opened for exclusive use and held in memory in D_ON order, with the data-set
// behaviour the calculation and the rate reference window need: a filter, a cursor over the
// visible records, moves and field reads. Nothing is ever written to the file.
class RateTable {
public:
    // Opens <folder>/<fileName> for reading and writing and locks it against a second
    // copy of the program. Throws TableError with the failure's own message.
    static std::unique_ptr<RateTable> Open(const std::string& folder,
                                           const std::string& fileName = kRateTableFileName);
    ~RateTable();
    RateTable(const RateTable&) = delete;
    RateTable& operator=(const RateTable&) = delete;

    // The condition of the filter, kept while the filter is off. Set while the filter is on, it
    // applies at once and the first visible record becomes current.
    void SetCondition(const RateCondition& condition);
    const RateCondition& Condition() const;
    // On: the records the condition lets through, the first of them current. Off: every record,
    // the current one staying current (with none, the first).
    void SetFiltered(bool on);
    bool Filtered() const;

    // Moves over the visible records in D_ON order. Next at the last record sets Eof and
    // stays; Prior at the first sets Bof and stays.
    void First();
    void Last();
    void Next();
    void Prior();
    bool Eof() const;
    bool Bof() const;
    bool IsEmpty() const;

    // The current record's field by name (D_ON, D_OFF: day count; CODE: the rate).
    // Throws TableError (no current record, unknown field, blank CODE).
    double FieldAsFloat(std::string_view fieldName) const;

    // Visible records and the cursor as an index into them (-1 when there is none).
    int RecordCount() const;
    int CurrentIndex() const;
    void MoveTo(int index);
    const RateRecord& Record(int index) const;
    // A field's standard display text under the process-wide formats: dates in the short
    // date format (blank: empty text), the rate in its shortest form with the decimal separator.
    std::string DisplayText(int index, std::string_view fieldName) const;

    // Called after every change of the cursor or of the visible records.
    void SetObserver(std::function<void()> onChange);

private:
    RateTable();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tolv
