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

// A text of an optional sign, digits and at most one point, cut at the point; nothing for
// any other text.
struct DecimalParts {
    std::string_view integer;
    std::string_view fraction;
    bool point = false;
};
std::optional<DecimalParts> SplitDecimal(std::string_view text)
{
    if (!text.empty() && (text.front() == '+' || text.front() == '-'))
        text.remove_prefix(1);
    const std::size_t point = text.find('.');
    DecimalParts parts{text.substr(0, point), {}, point != std::string_view::npos};
    if (parts.point)
        parts.fraction = text.substr(point + 1);
    if (!AllDigits(parts.integer) || !AllDigits(parts.fraction))
        return std::nullopt;
    return parts;
}

// A plain decimal number: digits, then a point only with digits after it. Gives the digits
// after the point, or nothing.
std::optional<int> DecimalShape(std::string_view text)
{
    const std::optional<DecimalParts> parts = SplitDecimal(text);
    if (!parts || parts->integer.empty() || (parts->point && parts->fraction.empty()))
        return std::nullopt;
    return static_cast<int>(parts->fraction.size());
}

// A number cut at its point by a field boundary: digits on one side of the point only ("45.",
// ".50"). Writers put a digit on both sides.
bool CutAtPoint(std::string_view text)
{
    const std::optional<DecimalParts> parts = SplitDecimal(text);
    return parts && parts->point && parts->integer.empty() != parts->fraction.empty();
}

bool NumberOrCut(std::string_view text)
{
    return DecimalShape(text) || CutAtPoint(text);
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
        result.form = NumberOrCut(token.substr(0, blank)) ? DbfNumberText::Form::NotAligned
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
        result.form = CutAtPoint(token) ? DbfNumberText::Form::NotAligned : DbfNumberText::Form::Other;
        return result;
    }
    result.form = DbfNumberText::Form::Number;
    result.decimals = *decimals;
    result.padded = *decimals > 0 && token.back() == '0';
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
    const auto [end, ec] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

DbfRecordCheck::DbfRecordCheck(const DbfLayout& layout) : layout_(layout) {}

void DbfRecordCheck::Check(const char* record, int number)
{
    for (std::size_t i = 0; i < layout_.fields.size(); ++i) {
        const DbfField& f = layout_.fields[i];
        if (f.kind == DbfFieldKind::Number)
            CheckNumber(f, i, record, number);
        else
            CheckField(f, {record + f.offset, static_cast<std::size_t>(f.width)}, number);
    }
}

void DbfRecordCheck::CheckField(const DbfField& f, std::string_view bytes, int number) const
{
    // Only a refusal needs the words.
    const auto field = [&] { return "поле " + Shown(f.name) + " содержит «" + Shown(bytes) + "»"; };
    switch (f.kind) {
        case DbfFieldKind::Text:
        case DbfFieldKind::Binary:
        case DbfFieldKind::Number:
            return;
        case DbfFieldKind::Day: {
            Date day = 0;
            std::int32_t key = 0;
            if (AllBlank(bytes) || bytes == "00000000" || ParseDbfDate(bytes, day, key))
                return;
            if (AllDigits(bytes))
                throw Misaligned(Record(number) + field() + ", а это не календарный день");
            throw Misaligned(Record(number) + field() + ", а не дату из 8 цифр и не пустое значение");
        }
        case DbfFieldKind::Logical:
            if (std::string_view("?YyNnTtFf \0", 11).find(bytes.front()) != std::string_view::npos)
                return;
            throw Misaligned(Record(number) + "логическое " + field());
        case DbfFieldKind::MemoBlock: {
            const std::size_t start = bytes.find_first_not_of(' ');
            if (AllBlank(bytes) || (start != std::string_view::npos && AllDigits(bytes.substr(start))))
                return;
            throw Misaligned(Record(number) + field() + ", а не номер блока примечаний");
        }
    }
}

// A number field holds one number ending at the field's end. CODE alone may hold a text that is
// no number at all: its record then has no rate (the user learns so when the rate is needed).
// A number with more decimals than its field declares took the first digits of the next field.
void DbfRecordCheck::CheckNumber(const DbfField& f, std::size_t index, const char* record, int number)
{
    const std::string_view bytes(record + f.offset, static_cast<std::size_t>(f.width));
    const DbfNumberText text = ReadDbfNumberText(bytes);
    const bool code = static_cast<int>(index) == layout_.code;
    const DbfField* next = index + 1 < layout_.fields.size() ? &layout_.fields[index + 1] : nullptr;
    switch (text.form) {
        case DbfNumberText::Form::Blank:
        case DbfNumberText::Form::Overflow:
            return;
        case DbfNumberText::Form::Other:
            if (code)
                return;
            [[fallthrough]];
        case DbfNumberText::Form::NotAligned:
            if (code)
                throw Misaligned(Record(number) + "поле CODE содержит «" + Shown(bytes) +
                                 "», а не одно число, выровненное вправо: граница поля стоит не там, где её "
                                 "указывает заголовок");
            throw Misaligned(Record(number) + "числовое поле " + Shown(f.name) + " содержит «" +
                             Shown(bytes) + "», а не число, выровненное вправо");
        case DbfNumberText::Form::Number:
            break;
    }
    if (text.decimals > f.decimals && next)
        throw Misaligned(Record(number) + "число поля " + Shown(f.name) + " («" + Shown(text.text) +
                         "») захватывает границу со следующим полем " + Shown(next->name));
    padded_ = padded_ || text.padded;
    const char after = next ? record[next->offset] : ' ';
    if (firstShort_.record == 0 && text.decimals < f.decimals && (IsDigit(after) || after == '.'))
        firstShort_ = {number, &f, next, Shown(text.text)};
}

// Writers either pad every number to its field's decimals or store each as it is. Where some
// number is padded ("45.00", "9.50"), a number with fewer decimals followed by a field starting
// with a digit had its last digits cut off into that field.
void DbfRecordCheck::Finish() const
{
    if (padded_ && firstShort_.record != 0)
        throw Misaligned(Record(firstShort_.record) + "число поля " + Shown(firstShort_.field->name) + " («" +
                         firstShort_.text + "») короче, чем указано в заголовке, а следующее поле " +
                         Shown(firstShort_.next->name) +
                         " начинается с цифры: граница между ними стоит не там, где её указывает заголовок");
}

}  // namespace tolv
