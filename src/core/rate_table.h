#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/dates.h"

namespace tolv {

// A failure of the rate table, carrying its own message.
class TableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* kRateTableFileName = "STAVKA.DBF";
// One record of STAVKA.DBF as read at open time.
struct RateRecord {
    Date dOn = 0;  // blank or invalid: 0 (30.12.1899)
    Date dOff = 0;
    bool dOnBlank = true;  // the field held no valid date
    bool dOffBlank = true;
    std::optional<double> code;  // absent when CODE is blank or not a number
    std::string codeText;        // the field text as stored, trimmed
};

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

    // Filter expressions of the forms
    //   (DTOS(D_ON)<='yyyymmdd') and (DTOS(D_OFF)>='yyyymmdd')
    //   (DTOS(D_ON)>='yyyymmdd') and (DTOS(D_ON)<='yyyymmdd')
    // and, in general, DTOS(<date field>) compared (<, <=, =, >=, >, <>) with a quoted text,
    // joined by "and", in parentheses. A bad expression throws TableError when the filter
    // is switched on.
    void SetFilter(const std::string& expression);
    const std::string& Filter() const;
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

// The start-up and the two rate queries, which every user of the table calls.
#include "core/rate_queries.h"  // IWYU pragma: export
