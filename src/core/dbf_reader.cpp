#include "core/dbf_reader.h"

#include <fcntl.h>
#include <shapefil.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <memory>

#include "core/amounts.h"
#include "core/dates.h"
#include "platform/system_failure.h"

namespace tolv {

namespace {

constexpr std::size_t kFileHeaderSize = 32;
constexpr std::size_t kDescriptorSize = 32;
constexpr unsigned char kFieldListEnd = 0x0D;
// Visual FoxPro keeps a 263-byte backlink area between the field list and the records.
constexpr int kBacklinkSize = 263;
// dBase and FoxPro stop numbers at 20 characters, but GDAL writes real numbers 24 wide (N 24.15)
// by default; anything up to 32 still holds a double's digits.
constexpr int kMaxNumericWidth = 32;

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

bool IsNumberByte(char c)
{
    return IsDigit(c) || c == '.';
}

TableError FileFailure(const char* action, const std::string& path, int error)
{
    return TableError(FileFailureText(action, path, error));
}

TableError Damaged(const std::string& why)
{
    return TableError("заголовок таблицы повреждён: " + why + ".");
}

std::uint32_t LittleEndian(const unsigned char* p, int bytes)
{
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | p[i];
    return value;
}

bool HasBacklink(unsigned char version)
{
    return version == 0x30 || version == 0x31 || version == 0x32;
}

// dBase III and IV (with memo, with the SQL flags), FoxBASE, FoxPro 2 and Visual FoxPro.
bool SupportedVersion(unsigned char version)
{
    switch (version) {
        case 0x03:
        case 0x43:
        case 0x63:
        case 0x83:
        case 0x8B:
        case 0xCB:
        case 0xF5:
        case 0xFB:
        case 0x30:
        case 0x31:
        case 0x32:
            return true;
        default:
            return false;
    }
}

std::string HexDigits(unsigned char b)
{
    static const char digits[] = "0123456789ABCDEF";
    return {digits[b >> 4], digits[b & 15]};
}

std::string HexByte(unsigned char b)
{
    return "0x" + HexDigits(b);
}

// A type or flag byte as a reason shows it: a Latin letter as itself, any other byte by its
// code ("#00", "#C9"), so that no byte cuts the sentence short or spoils the text.
std::string ShownByte(unsigned char b)
{
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'))
        return std::string(1, static_cast<char>(b));
    return "#" + HexDigits(b);
}

// A field name as a reason shows it: bytes outside printable ASCII (a name in a DOS or
// Windows code page) as "?", so that the message stays valid text.
std::string Shown(const std::string& name)
{
    std::string shown = name;
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126)
            c = '?';
    return shown;
}

// The name ends at its first NUL; trailing blanks are padding too, as common readers take them.
std::string FieldName(const unsigned char* descriptor)
{
    const auto* begin = reinterpret_cast<const char*>(descriptor);
    std::string name(begin, std::find(begin, begin + 11, '\0'));
    name.erase(name.find_last_not_of(' ') + 1);
    return name;
}

// What may stand between the field list's end mark and the first record: nothing, one NUL
// (early dBase III, and writers of Visual FoxPro tables without a database), or the 263-byte
// backlink area of Visual FoxPro (written by some tools for FoxPro 2 tables too), with or
// without that NUL.
bool AllowedGap(int gap)
{
    return gap == 0 || gap == 1 || gap == kBacklinkSize || gap == kBacklinkSize + 1;
}

// The gap must be padding, or the header length points into the records: NUL bytes, except
// that a Visual FoxPro backlink holds the name of the table's database followed by NULs.
bool GapIsPadding(const unsigned char* gap, int size, bool backlink)
{
    const unsigned char* end = gap + size;
    if (std::all_of(gap, end, [](unsigned char b) { return b == 0; }))
        return true;
    if (!backlink || size < kBacklinkSize)
        return false;
    if (size > kBacklinkSize && *gap == 0)
        ++gap;  // the NUL before the area
    const unsigned char* name = std::find(gap, end, 0);
    return name != end && std::all_of(gap, name, [](unsigned char b) { return b >= 32; }) &&
           std::all_of(name, end, [](unsigned char b) { return b == 0; });
}

int FindField(const DbfLayout& layout, std::string_view name)
{
    const auto found = std::find_if(layout.fields.begin(), layout.fields.end(),
                                    [&](const DbfField& f) { return EqualsNoCase(f.name, name); });
    if (found == layout.fields.end())
        return -1;
    // dBase allows no two fields of one name; which one holds the rate would be a guess.
    if (std::any_of(std::next(found), layout.fields.end(),
                    [&](const DbfField& f) { return EqualsNoCase(f.name, name); }))
        throw TableError("поле " + std::string(name) + " встречается в таблице больше одного раза.");
    return static_cast<int>(found - layout.fields.begin());
}

int CheckDateField(const DbfLayout& layout, const char* name)
{
    const int index = FindField(layout, name);
    if (index < 0)
        throw TableError(std::string("в таблице нет поля ") + name + ".");
    const DbfField& f = layout.fields[static_cast<std::size_t>(index)];
    if (f.type != 'D')
        throw TableError(std::string("поле ") + name + " должно иметь тип «дата» (D), а имеет тип " +
                         ShownByte(static_cast<unsigned char>(f.type)) + ".");
    return index;
}

int CheckCodeField(const DbfLayout& layout)
{
    const int index = FindField(layout, "CODE");
    if (index < 0)
        throw TableError("в таблице нет поля CODE.");
    const DbfField& f = layout.fields[static_cast<std::size_t>(index)];
    if (f.type != 'N' && f.type != 'F')
        throw TableError("поле CODE должно иметь числовой тип (N или F), а имеет тип " +
                         ShownByte(static_cast<unsigned char>(f.type)) + ".");
    return index;
}

// Widths are checked once the types are known to be right, so that a wrong type is named as such.
void CheckWidths(const DbfLayout& layout)
{
    for (const int index : {layout.dOn, layout.dOff}) {
        const DbfField& f = layout.fields[static_cast<std::size_t>(index)];
        if (f.width != 8)
            throw Damaged("поле даты " + Shown(f.name) + " имеет ширину " + std::to_string(f.width) +
                          " вместо 8");
    }
    const DbfField& f = layout.fields[static_cast<std::size_t>(layout.code)];
    if (f.width > kMaxNumericWidth)
        throw Damaged("числовое поле CODE имеет ширину " + std::to_string(f.width) + ", допустимо от 1 до " +
                      std::to_string(kMaxNumericWidth));
    if (f.decimals >= f.width)
        throw Damaged("у поля CODE ширины " + std::to_string(f.width) + " указано " +
                      std::to_string(f.decimals) + " знаков после точки, их должно быть меньше ширины");
}

// One field descriptor as stored: name, type, the width byte and the byte after it (decimals
// for numbers; Clipper and FoxPro keep the high byte of a character field's width there).
struct Descriptor {
    std::string name;
    char type;
    int low;
    int high;
};

// Offsets from the widths. `wideCharacters`: a character field's width is low + 256 * high.
// Returns the record length the widths give.
int LayOut(const std::vector<Descriptor>& descriptors, bool wideCharacters, std::vector<DbfField>& fields)
{
    fields.clear();
    int offset = 1;  // after the deletion flag
    for (const Descriptor& d : descriptors) {
        DbfField f;
        f.name = d.name;
        f.type = d.type;
        const bool numeric = d.type == 'N' || d.type == 'F';
        f.width = d.low + (wideCharacters && d.type == 'C' ? 256 * d.high : 0);
        f.decimals = numeric ? d.high : 0;
        f.offset = offset;
        offset += f.width;
        fields.push_back(std::move(f));
    }
    return offset;
}

std::string Misaligned(const std::string& why)
{
    return "записи таблицы не совпадают с её заголовком: " + why + ".";
}

// shapelib reads the table through the descriptor we hold locked, so what is read is the file
// that is locked, whatever its name; its error reports are kept for our own messages.
thread_local int g_readFd = -1;
thread_local bool g_tableOpened = false;
thread_local std::string g_shapelibError;

SAFile HookOpen(const char* /*name*/, const char* /*access*/)
{
    // The first open is the table itself; later ones (code page files) do not exist for us.
    if (g_tableOpened || g_readFd < 0)
        return nullptr;
    const int copy = fcntl(g_readFd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return nullptr;
    FILE* file = fdopen(copy, "rb");
    if (!file) {
        close(copy);
        return nullptr;
    }
    g_tableOpened = true;
    return reinterpret_cast<SAFile>(file);
}

void HookError(const char* message)
{
    if (g_shapelibError.empty())
        g_shapelibError = message ? message : "";
}

std::string ShapelibDetail()
{
    return g_shapelibError.empty() ? std::string() : " (" + g_shapelibError + ")";
}

struct DbfCloser {
    void operator()(DBFInfo* handle) const { DBFClose(handle); }
};

// shapelib finds the records from the header's own numbers; they must be the ones checked. Its
// field offsets are not used: fields are cut from each record at the offsets checked here.
void ExpectSameRecords(DBFHandle h, const DbfLayout& layout)
{
    if (h->nRecordLength != layout.recordLength || h->nHeaderLength != layout.headerLength ||
        DBFGetRecordCount(h) != static_cast<int>(layout.recordCount))
        throw TableError("структуру таблицы не удалось прочитать однозначно.");
}

std::string_view FieldBytes(const char* record, const DbfField& f)
{
    return {record + f.offset, static_cast<std::size_t>(f.width)};
}

// A date field holds eight digits or nothing (blanks or NULs). Anything else is what a field
// boundary in the wrong place reads, half of one field and half of the next: a date made of
// it could put a rate in force on days no record names.
std::string DateText(const char* record, const DbfField& f, int index)
{
    const std::string_view bytes = FieldBytes(record, f);
    const bool digits = AllDigits(bytes);
    const bool empty = std::all_of(bytes.begin(), bytes.end(), IsBlankByte);
    if (!digits && !empty)
        throw TableError(Misaligned("в записи " + std::to_string(index + 1) + " поле " + f.name +
                                    " содержит «" + Shown(std::string(bytes)) +
                                    "», а не дату из 8 цифр и не пустое значение"));
    return digits ? std::string(bytes) : std::string();
}

// Writers put a number right-aligned with as many decimals as the field declares. A CODE with
// other decimals next to a field that can trade width with it was cut by a field boundary in the
// wrong place: more where it took the first digits of the next field ("10.251"), fewer where its
// last digits went there ("10.2" of "10.25", the next field then starting with a digit).
bool NumberCutShort(const char* record, const DbfField& code, const DbfField& after, const std::string& text)
{
    const std::size_t point = text.find('.');
    const std::size_t end = std::min(text.find_first_of("eE"), text.size());
    const int decimals = point == std::string::npos || point > end ? 0 : static_cast<int>(end - point - 1);
    return decimals > code.decimals ||
           (decimals < code.decimals && IsNumberByte(record[code.offset + code.width - 1]) &&
            IsNumberByte(record[after.offset]));
}

// Fields that hold a number as right-aligned text: numbers, and memo block numbers of dBase.
bool RightAligned(const DbfField& f)
{
    return f.type == 'N' || f.type == 'F' ||
           (f.width == 10 && (f.type == 'M' || f.type == 'G' || f.type == 'B'));
}

// A right-aligned number in the field before CODE is blanks and then one run of characters to
// the field's end. Ending in a blank it took CODE's leading blanks; with blanks inside it took
// CODE's start: the boundary between them is not where the header says.
bool RightAlignedNumberMoved(const char* record, const DbfField& before)
{
    const std::string_view bytes = FieldBytes(record, before);
    const auto start = std::find_if_not(bytes.begin(), bytes.end(), IsBlankByte);
    return std::any_of(start, bytes.end(), IsBlankByte);
}

TableError BoundaryMoved(int record, const DbfField& before)
{
    return TableError(Misaligned("в записи " + std::to_string(record) + " граница между полями " +
                                 Shown(before.name) + " и CODE стоит не там, где её указывает заголовок"));
}

// Two numbers with blanks between them: the end of the field before CODE and CODE's own
// right-aligned number ("2 9.50"), read together across a boundary in the wrong place.
bool SplitNumber(std::string_view text)
{
    const std::size_t blank = text.find_first_of(" \0");
    if (blank == std::string_view::npos)
        return false;
    const std::size_t rest = text.find_first_not_of(" \0", blank);
    auto numeric = [](std::string_view part) {
        return !part.empty() && std::all_of(part.begin(), part.end(),
                                            [](char c) { return IsNumberByte(c) || c == '-' || c == '+'; });
    };
    return rest != std::string_view::npos && numeric(text.substr(0, blank)) && numeric(text.substr(rest));
}

// The boundaries of CODE with the fields beside it that can trade width with it (dates are
// always 8 wide), checked record by record: a number must not run across them.
class CodeBoundaries {
public:
    explicit CodeBoundaries(const DbfLayout& layout)
        : code_(layout.fields[static_cast<std::size_t>(layout.code)]),
          before_(Neighbour(layout, layout.code - 1)),
          after_(Neighbour(layout, layout.code + 1))
    {}

    // Throws TableError when the record shows a boundary in the wrong place.
    void Check(const char* record, int index, const RateRecord& values)
    {
        const bool number = values.code.has_value();
        if (number && after_ && NumberCutShort(record, code_, *after_, values.codeText))
            throw TableError(Misaligned("в записи " + std::to_string(index + 1) + " число поля CODE («" +
                                        values.codeText + "») захватывает границу со следующим полем " +
                                        Shown(after_->name)));
        if (before_ && RightAligned(*before_)) {
            if (number && RightAlignedNumberMoved(record, *before_))
                throw BoundaryMoved(index + 1, *before_);
        } else if (before_) {
            NoteDigitBeforeCode(record, number, index);
        }
        if (SplitNumber(values.codeText))
            throw TableError(Misaligned("в записи " + std::to_string(index + 1) +
                                        " поле CODE содержит части двух чисел («" + values.codeText + "»)"));
    }

    // After the last record: what the records together tell of the boundary before CODE.
    void Finish() const
    {
        if (firstDoubtful_ != 0 && !ownDigits_)
            throw BoundaryMoved(firstDoubtful_, *before_);
    }

private:
    static const DbfField* Neighbour(const DbfLayout& layout, int index)
    {
        if (index < 0 || index >= static_cast<int>(layout.fields.size()))
            return nullptr;
        const DbfField& f = layout.fields[static_cast<std::size_t>(index)];
        return f.type == 'D' ? nullptr : &f;
    }

    // Any other field before CODE ending in a digit, next to a number that fills CODE from its
    // first byte, may hold the start of that number ("1" and "0.25" of "10.25"). The table
    // tells: where that field also ends in a digit next to CODE's leading blank, its digits are
    // its own.
    void NoteDigitBeforeCode(const char* record, bool number, int index)
    {
        if (!IsNumberByte(record[before_->offset + before_->width - 1]))
            return;
        const char first = record[code_.offset];
        if (IsBlankByte(first))
            ownDigits_ = true;
        else if (number && firstDoubtful_ == 0 && (IsNumberByte(first) || first == '-' || first == '+'))
            firstDoubtful_ = index + 1;
    }

    const DbfField& code_;
    const DbfField* before_;
    const DbfField* after_;
    int firstDoubtful_ = 0;  // record number, 0 for none
    bool ownDigits_ = false;
};

// Reads [from, from + size) of the file.
std::vector<unsigned char> ReadBytes(int fd, const std::string& path, std::uint64_t from, std::size_t size)
{
    std::vector<unsigned char> bytes(size);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = pread(fd, bytes.data() + got, size - got, static_cast<off_t>(from + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw FileFailure("прочитать", path, errno);
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

// After the records the header counts: nothing, or an end-of-file mark followed by less than a
// record or by padding only. Whole records there mean the count is too low, other bytes that
// the records do not lie where the header says.
void CheckTail(int fd, const std::string& path, const DbfLayout& layout, std::uint64_t fileSize)
{
    const std::uint64_t recordsEnd =
        static_cast<std::uint64_t>(layout.headerLength) +
        std::uint64_t{layout.recordCount} * static_cast<std::uint64_t>(layout.recordLength);
    const auto size = static_cast<std::size_t>(fileSize - recordsEnd);
    if (size == 0)
        return;
    const std::vector<unsigned char> tail = ReadBytes(fd, path, recordsEnd, size);
    const auto record = static_cast<std::size_t>(layout.recordLength);
    constexpr unsigned char kEndOfFile = 0x1A;
    if (tail[0] == kEndOfFile &&
        (tail.size() - 1 < record || std::all_of(tail.begin() + 1, tail.end(),
                                                 [](unsigned char b) { return b == 0 || b == kEndOfFile; })))
        return;
    if (tail.size() >= record)
        throw TableError(Misaligned("число записей в заголовке (" + std::to_string(layout.recordCount) +
                                    ") меньше числа записей в файле (" +
                                    std::to_string(layout.recordCount + tail.size() / record) + ")"));
    throw TableError(Misaligned("за последней записью в файле остаются лишние байты (" +
                                std::to_string(tail.size()) + ") вместо признака конца файла"));
}

}  // namespace

DbfLayout CheckDbfHeader(const unsigned char* header, std::size_t available, std::uint64_t fileSize)
{
    if (fileSize < kFileHeaderSize || available < kFileHeaderSize)
        throw TableError("файл слишком короткий для таблицы dBase (" + std::to_string(fileSize) + " байт).");
    DbfLayout layout;
    layout.version = header[0];
    if (layout.version == 0x04)
        throw TableError(
            "файл является таблицей dBase 7, этот формат не поддерживается; сохраните таблицу в формате "
            "dBase III или dBase IV.");
    if (!SupportedVersion(layout.version))
        throw TableError("файл не является таблицей dBase поддерживаемой версии (байт версии " +
                         HexByte(layout.version) +
                         "); поддерживаются таблицы dBase III, dBase IV, FoxPro и "
                         "Visual FoxPro.");
    layout.recordCount = LittleEndian(header + 4, 4);
    layout.headerLength = static_cast<int>(LittleEndian(header + 8, 2));
    layout.recordLength = static_cast<int>(LittleEndian(header + 10, 2));
    if (layout.recordCount > kMaxRateRecords)
        throw TableError("таблица слишком велика: число записей в заголовке (" +
                         std::to_string(layout.recordCount) + ") больше допустимого (" +
                         std::to_string(kMaxRateRecords) + ").");
    if (fileSize > kMaxRateTableBytes)
        throw TableError("таблица слишком велика: файл занимает " + std::to_string(fileSize) +
                         " байт, больше допустимого (" + std::to_string(kMaxRateTableBytes) + ").");

    // The field list runs from byte 32 in 32-byte descriptors up to its end mark, all inside
    // the header.
    const std::size_t limit = std::min<std::size_t>(available, static_cast<std::size_t>(fileSize));
    std::size_t pos = kFileHeaderSize;
    std::vector<Descriptor> descriptors;
    while (pos >= limit || header[pos] != kFieldListEnd) {
        if (pos + kDescriptorSize > static_cast<std::size_t>(layout.headerLength) ||
            pos + kDescriptorSize > limit)
            throw Damaged("список полей не завершён в пределах заголовка длиной " +
                          std::to_string(layout.headerLength) + " байт");
        const unsigned char* d = header + pos;
        descriptors.push_back({FieldName(d), static_cast<char>(d[11]), d[16], d[17]});
        pos += kDescriptorSize;
    }
    if (descriptors.empty())
        throw TableError("в таблице нет ни одного поля.");
    int recordLength = LayOut(descriptors, true, layout.fields);
    for (const DbfField& f : layout.fields)
        if (f.width == 0)
            throw Damaged("поле " + Shown(f.name) + " имеет нулевую ширину");
    layout.dOn = CheckDateField(layout, "D_ON");
    layout.dOff = CheckDateField(layout, "D_OFF");
    layout.code = CheckCodeField(layout);
    CheckWidths(layout);

    const int fieldListEnd = static_cast<int>(pos) + 1;
    const int gap = layout.headerLength - fieldListEnd;
    if (!AllowedGap(gap))
        throw Damaged("длина заголовка " + std::to_string(layout.headerLength) +
                      " не совпадает с концом списка полей (" + std::to_string(fieldListEnd) +
                      ") и не оставляет за ним 1, 263 или 264 байт заполнения");
    // A header longer than the file leaves no room for the records: told below.
    if (static_cast<std::size_t>(layout.headerLength) <= limit &&
        !GapIsPadding(header + fieldListEnd, gap, HasBacklink(layout.version)))
        throw Damaged("между концом списка полей (" + std::to_string(fieldListEnd) + ") и началом записей (" +
                      std::to_string(layout.headerLength) + ") стоят данные, а не заполнение");

    // Some writers keep the decimals byte of a character field apart from its width; that
    // reading is taken only where the wide one does not fit the record length and it does.
    if (layout.recordLength != recordLength) {
        std::vector<DbfField> narrow;
        if (LayOut(descriptors, false, narrow) == layout.recordLength &&
            std::none_of(narrow.begin(), narrow.end(), [](const DbfField& f) { return f.width == 0; })) {
            layout.fields = std::move(narrow);
            recordLength = layout.recordLength;
        }
    }
    if (layout.recordLength != recordLength)
        throw Damaged("длина записи " + std::to_string(layout.recordLength) +
                      " не равна сумме ширин полей с байтом пометки удаления (" +
                      std::to_string(recordLength) + ")");

    const std::uint64_t needed =
        static_cast<std::uint64_t>(layout.headerLength) +
        static_cast<std::uint64_t>(layout.recordCount) * static_cast<std::uint64_t>(recordLength);
    if (needed > fileSize)
        throw TableError("заголовок таблицы не согласуется с размером файла: число записей (" +
                         std::to_string(layout.recordCount) + ") и длина записи (" +
                         std::to_string(recordLength) + " байт) требуют не менее " + std::to_string(needed) +
                         " байт, а в файле " + std::to_string(fileSize) +
                         " байт; файл обрезан или повреждён.");
    return layout;
}

std::vector<DbfRateRecord> ReadRateRecords(int fd, const std::string& path)
{
    struct stat st {};
    if (fstat(fd, &st) != 0)
        throw FileFailure("прочитать", path, errno);
    const auto size = static_cast<std::uint64_t>(st.st_size);
    // The header length field is 16 bits wide, so this holds any header the checks accept.
    const std::vector<unsigned char> header =
        ReadBytes(fd, path, 0, static_cast<std::size_t>(std::min<std::uint64_t>(size, 65536)));
    const DbfLayout layout = CheckDbfHeader(header.data(), header.size(), size);

    SAHooks hooks;
    SASetupDefaultHooks(&hooks);
    hooks.FOpen = HookOpen;
    hooks.Error = HookError;
    g_readFd = fd;
    g_tableOpened = false;
    g_shapelibError.clear();
    std::unique_ptr<DBFInfo, DbfCloser> dbf(DBFOpenLL("table.dbf", "rb", &hooks));
    g_readFd = -1;
    if (!dbf)
        throw TableError("файл " + QuotedPath(path) + " не удалось прочитать как таблицу dBase" +
                         ShapelibDetail() + ".");
    DBFHandle h = dbf.get();
    ExpectSameRecords(h, layout);

    const DbfField& dOn = layout.fields[static_cast<std::size_t>(layout.dOn)];
    const DbfField& dOff = layout.fields[static_cast<std::size_t>(layout.dOff)];
    const DbfField& code = layout.fields[static_cast<std::size_t>(layout.code)];
    CodeBoundaries boundaries(layout);
    const int count = static_cast<int>(layout.recordCount);
    std::vector<DbfRateRecord> records;
    records.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        g_shapelibError.clear();
        const char* record = DBFReadTuple(h, i);
        if (!record)
            throw TableError("не удалось прочитать запись " + std::to_string(i + 1) + ShapelibDetail() + ".");
        const auto flag = static_cast<unsigned char>(record[0]);
        if (flag != ' ' && flag != '*')
            throw TableError(Misaligned("запись " + std::to_string(i + 1) + " начинается с байта " +
                                        ShownByte(flag) + ", а не с пометки удаления (пробел или «*»)"));
        if (flag == '*')
            continue;
        DbfRateRecord r;
        r.values.dOnBlank = !ParseDbfDate(DateText(record, dOn, i), r.values.dOn, r.onKey);
        r.values.dOffBlank = !ParseDbfDate(DateText(record, dOff, i), r.values.dOff, r.offKey);
        r.values.codeText = DbfFieldText(FieldBytes(record, code));
        r.values.code = ParseDbfNumber(r.values.codeText);
        boundaries.Check(record, i, r.values);
        records.push_back(std::move(r));
    }
    boundaries.Finish();
    CheckTail(fd, path, layout, size);
    return records;
}

std::string DbfFieldText(std::string_view bytes)
{
    constexpr std::string_view kPadding(" \0", 2);
    const std::size_t nul = bytes.find('\0');
    if (nul == std::string_view::npos)
        return std::string(TrimBlanksView(bytes));
    if (bytes.find_first_not_of(kPadding, nul) == std::string_view::npos)
        return std::string(TrimBlanksView(bytes.substr(0, nul)));
    std::string text(bytes.substr(0, bytes.find_last_not_of(kPadding) + 1));
    std::replace(text.begin(), text.end(), '\0', '?');
    return std::string(TrimBlanksView(text));
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) {
                   return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
               };
               return lower(x) == lower(y);
           });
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
    // Read without the C locale, so a Russian locale's decimal comma does not matter. One sign
    // at most: "+-5" is no number.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-')
            return std::nullopt;
    }
    if (text.empty())
        return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

}  // namespace tolv
