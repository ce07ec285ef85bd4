// What each field of a record may hold by its type, and the values of the fields read.
#include "core/dbf_fields.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/amounts.h"
#include "core/dbf_reasons.h"

namespace tolv {

namespace {

constexpr std::string_view kPadding(" \0", 2);

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool AllDigits(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), IsDigit);
}

bool IsBlankByte(char c)
{
    return c == ' ' || c == '\0';
}

bool AllBlank(std::string_view bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), IsBlankByte);
}

// A plain decimal number: an optional sign, digits with at most one point, at least one digit.
// Gives the digits after the point (-1 without a point), or nothing.
std::optional<int> DecimalShape(std::string_view text)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    const std::size_t integer = std::find_if_not(text.begin() + static_cast<std::ptrdiff_t>(i), text.end(),
                                                 IsDigit) -
                                text.begin() - static_cast<std::ptrdiff_t>(i);
    i += integer;
    if (i == text.size())
        return integer > 0 ? std::optional<int>(-1) : std::nullopt;
    if (text[i] != '.')
        return std::nullopt;
    const std::string_view fraction = text.substr(i + 1);
    if (!AllDigits(fraction) || integer + fraction.size() == 0)
        return std::nullopt;
    return static_cast<int>(fraction.size());
}

std::string Record(int number)
{
    return "в записи " + std::to_string(number) + " ";
}

}  // namespace

DbfNumberText ReadDbfNumberText(std::string_view bytes)
{
    DbfNumberText result;
    const std::size_t nul = bytes.find('\0');
    if (nul != std::string_view::npos) {
        if (bytes.find_first_not_of(kPadding, nul) != std::string_view::npos) {
            result.form = DbfNumberText::Form::Other;
            result.text = TrimBlanksView(bytes);
            return result;
        }
        bytes = bytes.substr(0, nul);
    }
    const std::size_t start = bytes.find_first_not_of(' ');
    if (start == std::string_view::npos)
        return result;
    const std::string_view token = bytes.substr(start);
    const std::size_t blank = token.find(' ');
    if (blank != std::string_view::npos) {
        result.text = token.substr(0, token.find_last_not_of(' ') + 1);
        result.form = DecimalShape(token.substr(0, blank)) ? DbfNumberText::Form::NotAligned
                                                           : DbfNumberText::Form::Other;
        return result;
    }
    result.text = token;
    if (std::all_of(token.begin(), token.end(), [](char c) { return c == '*'; })) {
        result.form = DbfNumberText::Form::Overflow;
        return result;
    }
    const std::optional<int> decimals = DecimalShape(token);
    if (!decimals) {
        result.form = DbfNumberText::Form::Other;
        return result;
    }
    result.form = DbfNumberText::Form::Number;
    result.decimals = std::max(*decimals, 0);
    result.padded = *decimals == 0 || (*decimals > 0 && token.back() == '0');
    return result;
}

std::string DbfFieldText(std::string_view bytes)
{
    const std::size_t nul = bytes.find('\0');
    if (nul == std::string_view::npos)
        return std::string(TrimBlanksView(bytes));
    if (bytes.find_first_not_of(kPadding, nul) == std::string_view::npos)
        return std::string(TrimBlanksView(bytes.substr(0, nul)));
    std::string text(bytes.substr(0, bytes.find_last_not_of(kPadding) + 1));
    std::replace(text.begin(), text.end(), '\0', '?');
    return std::string(TrimBlanksView(text));
}

bool ParseDbfDate(std::string_view text, Date& day, std::int32_t& key)
{
    if (text.size() != 8 || !AllDigits(text))
        return false;
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    if (!TryEncodeDate(value / 10000, value / 100 % 100, value % 100, day))
        return false;
    key = value;
    return true;
}

std::optional<double> ParseDbfNumber(std::string_view text)
{
    // Read without the C locale, so a Russian locale's decimal comma does not matter.
    if (!DecimalShape(text))
        return std::nullopt;
    if (text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value,
                                           std::chars_format::fixed);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

DbfRecordCheck::DbfRecordCheck(const DbfLayout& layout)
    : layout_(layout),
      code_(layout.fields[static_cast<std::size_t>(layout.code)]),
      afterCode_(layout.code + 1 < static_cast<int>(layout.fields.size())
                     ? &layout.fields[static_cast<std::size_t>(layout.code + 1)]
                     : nullptr)
{}

void DbfRecordCheck::Check(const char* record, int number)
{
    for (const DbfField& f : layout_.fields) {
        if (&f == &code_)
            CheckCode(record, number);
        else
            CheckField(f, {record + f.offset, static_cast<std::size_t>(f.width)}, number);
    }
}

void DbfRecordCheck::CheckField(const DbfField& f, std::string_view bytes, int number) const
{
    const std::string field = "поле " + Shown(f.name) + " содержит «" + Shown(bytes) + "»";
    switch (f.kind) {
        case DbfFieldKind::Text:
        case DbfFieldKind::Binary:
            return;
        case DbfFieldKind::Number: {
            const DbfNumberText::Form form = ReadDbfNumberText(bytes).form;
            if (form == DbfNumberText::Form::NotAligned || form == DbfNumberText::Form::Other)
                throw Misaligned(Record(number) + "числовое " + field + ", а не число, выровненное вправо");
            return;
        }
        case DbfFieldKind::Day: {
            Date day = 0;
            std::int32_t key = 0;
            if (AllBlank(bytes) || bytes == "00000000" || ParseDbfDate(bytes, day, key))
                return;
            if (AllDigits(bytes))
                throw Misaligned(Record(number) + field + ", а это не календарный день");
            throw Misaligned(Record(number) + field + ", а не дату из 8 цифр и не пустое значение");
        }
        case DbfFieldKind::Logical:
            if (std::string_view("?YyNnTtFf \0", 11).find(bytes.front()) != std::string_view::npos)
                return;
            throw Misaligned(Record(number) + "логическое " + field);
        case DbfFieldKind::MemoBlock: {
            const std::size_t start = bytes.find_first_not_of(' ');
            if (AllBlank(bytes) || (start != std::string_view::npos && AllDigits(bytes.substr(start))))
                return;
            throw Misaligned(Record(number) + field + ", а не номер блока примечаний");
        }
    }
}

// CODE is read as the rate. A text that is no number gives its record no rate (the user learns
// so when the rate is needed); a number that does not end where the field ends, or that has
// more decimals than the field declares, shows that the boundary is elsewhere.
void DbfRecordCheck::CheckCode(const char* record, int number)
{
    const std::string_view bytes(record + code_.offset, static_cast<std::size_t>(code_.width));
    const DbfNumberText code = ReadDbfNumberText(bytes);
    if (code.form == DbfNumberText::Form::NotAligned)
        throw Misaligned(Record(number) + "поле CODE содержит «" + Shown(bytes) +
                         "», а не одно число, выровненное вправо: граница поля стоит не там, где её "
                         "указывает заголовок");
    if (code.form != DbfNumberText::Form::Number)
        return;
    if (code.decimals > code_.decimals && afterCode_)
        throw Misaligned(Record(number) + "число поля CODE («" + Shown(code.text) +
                         "») захватывает границу со следующим полем " + Shown(afterCode_->name));
    paddedCode_ = paddedCode_ || code.padded;
    const char next = afterCode_ ? record[afterCode_->offset] : ' ';
    if (firstShortCode_ == 0 && code.decimals < code_.decimals && (IsDigit(next) || next == '.')) {
        firstShortCode_ = number;
        shortCodeText_ = Shown(code.text);
    }
}

// Writers either pad every rate to the declared decimals or store each as it is. Where some
// rates are padded ("45.00", "9.50"), a rate with fewer decimals followed by a field starting
// with a digit had its last digits cut off into that field.
void DbfRecordCheck::Finish() const
{
    if (paddedCode_ && firstShortCode_ != 0)
        throw Misaligned(Record(firstShortCode_) + "число поля CODE («" + shortCodeText_ +
                         "») короче, чем указано в заголовке, а следующее поле " + Shown(afterCode_->name) +
                         " начинается с цифры: граница между ними стоит не там, где её указывает заголовок");
}

}  // namespace tolv
