#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/dates.h"
#include "core/dbf_layout.h"

namespace tolv {

// The key of a blank date: that of 30.12.1899, day 0.
inline constexpr std::int32_t kBlankDateKey = 18991230;

// A numeric field's bytes as dBase writes them: the number right-aligned, blanks before it,
// optionally NUL padding after it.
struct DbfNumberText {
    enum class Form {
        Blank,       // blanks or NULs only
        Number,      // an optional sign, digits, an optional point followed by digits
        Overflow,    // dBase's mark of a value too wide for its field: stars only
        NotAligned,  // a number with blanks after it, or cut at its point ("45.", ".50"): the
                     // field's end is not where the number's is
        Other,       // anything else: letters, an exponent, "nan", a NUL inside the text
    };
    Form form = Form::Blank;
    std::string_view text;  // without the blanks before and the padding after
    int decimals = 0;       // digits after the point, for a Number
    bool padded = false;    // a Number whose fraction ends in 0 ("45.00"): a writer that pads to
                            // the declared decimals, not one that stores the shortest text
};
DbfNumberText ReadDbfNumberText(std::string_view bytes);

// A field's stored bytes as text: trailing NUL bytes are padding and dropped; a NUL with
// anything but NULs and blanks after it leaves a text that is no number or date (each such NUL
// shown as "?"). Blanks around the text are trimmed.
std::string DbfFieldText(std::string_view bytes);

// "yyyymmdd" -> the day count and its key; false for anything else.
bool ParseDbfDate(std::string_view text, Date& day, std::int32_t& key);

// A numeric field's stored text (trimmed) -> its value; nothing when it is blank or no plain
// decimal number ("nan", "inf", "1e2", letters).
std::optional<double> ParseDbfNumber(std::string_view text);

// Checks every field of the live records of a table against what its type may hold, so that a
// field boundary that is not where the header says shows in the bytes it cuts: a date of
// digits that is no day, a number with blanks after it or split in two, a block number that is
// not one. Text and binary fields hold anything and are never read as digits.
class DbfRecordCheck {
public:
    explicit DbfRecordCheck(const DbfLayout& layout);

    // Throws TableError naming the record (1-based `number`) and the field.
    void Check(const char* record, int number);

    // After the last record: what the records tell together. Throws TableError.
    void Finish() const;

private:
    void CheckField(const DbfField& f, std::string_view bytes, int number) const;
    void CheckNumber(const DbfField& f, std::size_t index, const char* record, int number);

    const DbfLayout& layout_;
    bool padded_ = false;  // some number shows a writer that pads to the declared decimals
    // The first number with fewer decimals than its field declares, next to a field that starts
    // with a digit; record 0 for none.
    struct Short {
        int record = 0;
        const DbfField* field = nullptr;
        const DbfField* next = nullptr;
        std::string text;
    } firstShort_;
};

}  // namespace tolv
