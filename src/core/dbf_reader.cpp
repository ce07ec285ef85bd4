#include "core/dbf_reader.h"

#include <fcntl.h>
#include <shapefil.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/amounts.h"
#include "core/filter_expression.h"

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

std::string Quoted(const std::string& path)
{
    return "«" + path + "»";
}

std::string SystemText(int error)
{
    return std::strerror(error);
}

// "не удалось <what> файл «path» (system text)."
TableError FileFailure(const char* what, const std::string& path, int error)
{
    return TableError(std::string("не удалось ") + what + " файл " + Quoted(path) + " (" + SystemText(error) +
                      ").");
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

std::string HexByte(unsigned char b)
{
    static const char digits[] = "0123456789ABCDEF";
    return std::string("0x") + digits[b >> 4] + digits[b & 15];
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

std::string FieldName(const unsigned char* descriptor)
{
    const auto* begin = reinterpret_cast<const char*>(descriptor);
    return std::string(begin, std::find(begin, begin + 11, '\0'));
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
                         std::string(1, f.type) + ".");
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
                         std::string(1, f.type) + ".");
    if (f.width > kMaxNumericWidth)
        throw Damaged("числовое поле CODE имеет ширину " + std::to_string(f.width) + ", допустимо от 1 до " +
                      std::to_string(kMaxNumericWidth));
    if (f.decimals >= f.width)
        throw Damaged("у поля CODE ширины " + std::to_string(f.width) + " указано " +
                      std::to_string(f.decimals) + " знаков после точки, их должно быть меньше ширины");
    return index;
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

// The record reader computes the layout on its own; it must be the one checked.
void ExpectSameLayout(DBFHandle h, const DbfLayout& layout)
{
    bool same = h->nFields == static_cast<int>(layout.fields.size()) &&
                h->nRecordLength == layout.recordLength && h->nHeaderLength == layout.headerLength;
    for (int i = 0; same && i < h->nFields; ++i) {
        const DbfField& f = layout.fields[static_cast<std::size_t>(i)];
        same = h->panFieldOffset[i] == f.offset && h->panFieldSize[i] == f.width;
    }
    if (!same)
        throw TableError("структуру таблицы не удалось прочитать однозначно.");
}

std::string ReadText(DBFHandle dbf, int record, int field, const char* name)
{
    g_shapelibError.clear();
    const char* text = DBFReadStringAttribute(dbf, record, field);
    if (!text)
        throw TableError(std::string("не удалось прочитать поле ") + name + " записи " +
                         std::to_string(record + 1) + ShapelibDetail() + ".");
    return std::string(TrimBlanksView(text));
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

    // The field list runs from byte 32 in 32-byte descriptors up to its end mark, all inside
    // the header.
    const std::size_t limit = std::min<std::size_t>(available, static_cast<std::size_t>(fileSize));
    std::size_t pos = kFileHeaderSize;
    int offset = 1;  // after the deletion flag
    while (pos >= limit || header[pos] != kFieldListEnd) {
        if (pos + kDescriptorSize > static_cast<std::size_t>(layout.headerLength) ||
            pos + kDescriptorSize > limit)
            throw Damaged("список полей не завершён в пределах заголовка длиной " +
                          std::to_string(layout.headerLength) + " байт");
        const unsigned char* d = header + pos;
        DbfField f;
        f.name = FieldName(d);
        f.type = static_cast<char>(d[11]);
        const bool numeric = f.type == 'N' || f.type == 'F';
        // Character fields may use the decimals byte as the high byte of their width.
        f.width = numeric ? d[16] : d[16] + 256 * d[17];
        f.decimals = numeric ? d[17] : 0;
        f.offset = offset;
        if (f.width == 0)
            throw Damaged("поле " + Shown(f.name) + " имеет нулевую ширину");
        if (f.type == 'D' && f.width != 8)
            throw Damaged("поле даты " + Shown(f.name) + " имеет ширину " + std::to_string(f.width) +
                          " вместо 8");
        offset += f.width;
        layout.fields.push_back(std::move(f));
        pos += kDescriptorSize;
    }
    if (layout.fields.empty())
        throw TableError("в таблице нет ни одного поля.");
    const int fieldListEnd = static_cast<int>(pos) + 1 + (HasBacklink(layout.version) ? kBacklinkSize : 0);
    // dBase III before III PLUS wrote one NUL after the end mark and counted it in the header
    // length; a record's first byte is its deletion flag, never NUL, so the pad is told apart
    // from a header length that points into the first record.
    const bool nulPadded = !HasBacklink(layout.version) && layout.headerLength == fieldListEnd + 1 &&
                           static_cast<std::size_t>(fieldListEnd) < limit && header[fieldListEnd] == 0x00;
    if (layout.headerLength != fieldListEnd && !nulPadded)
        throw Damaged("длина заголовка " + std::to_string(layout.headerLength) +
                      " не совпадает с концом списка полей (" + std::to_string(fieldListEnd) + ")");
    if (layout.recordLength != offset)
        throw Damaged("длина записи " + std::to_string(layout.recordLength) +
                      " не равна сумме ширин полей с байтом пометки удаления (" + std::to_string(offset) +
                      ")");
    layout.dOn = CheckDateField(layout, "D_ON");
    layout.dOff = CheckDateField(layout, "D_OFF");
    layout.code = CheckCodeField(layout);

    const std::uint64_t needed =
        static_cast<std::uint64_t>(layout.headerLength) +
        static_cast<std::uint64_t>(layout.recordCount) * static_cast<std::uint64_t>(offset);
    if (needed > fileSize)
        throw TableError("заголовок таблицы не согласуется с размером файла: число записей (" +
                         std::to_string(layout.recordCount) + ") и длина записи (" + std::to_string(offset) +
                         " байт) требуют не менее " + std::to_string(needed) + " байт, а в файле " +
                         std::to_string(fileSize) + " байт; файл обрезан или повреждён.");
    return layout;
}

LockedFile::~LockedFile()
{
    if (fd_ >= 0)
        close(fd_);  // also drops both locks
}

LockedFile& LockedFile::operator=(LockedFile&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

LockedFile OpenExclusive(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        switch (error) {
            case ENOENT:
                throw TableError("файл " + Quoted(path) + " не найден.");
            case EISDIR:
                throw TableError(Quoted(path) + " является папкой, а не файлом таблицы.");
            case EROFS:
                throw TableError(
                    "файл " + Quoted(path) +
                    " находится на носителе, доступном только для чтения, а справочник открывается для "
                    "монопольного использования и требует права записи.");
            case EACCES:
            case EPERM: {
                const int probe = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
                if (probe >= 0) {
                    close(probe);
                    throw TableError(
                        "нет права записи в файл " + Quoted(path) +
                        ": справочник открывается для монопольного использования и требует права чтения и "
                        "записи; разрешите запись в этот файл.");
                }
                throw TableError("нет доступа к файлу " + Quoted(path) + " (" + SystemText(error) + ").");
            }
            default:
                throw FileFailure("открыть", path, error);
        }
    }
    LockedFile file(fd);
    struct stat st {};
    if (fstat(fd, &st) != 0)
        throw FileFailure("прочитать", path, errno);
    if (!S_ISREG(st.st_mode))
        throw TableError(Quoted(path) + " не является обычным файлом.");

    const std::string inUse = "файл " + Quoted(path) +
                              " занят другой программой (возможно, уже запущена другая копия калькулятора); "
                              "закройте её и запустите программу снова.";
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK)
            throw TableError(inUse);
        throw FileFailure("заблокировать", path, error);
    }
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // the whole file, however it grows
    if (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        const int error = errno;
        if (error == EAGAIN || error == EACCES)
            throw TableError(inUse);
        throw FileFailure("заблокировать", path, error);
    }
    return file;
}

std::vector<DbfRateRecord> ReadRateRecords(int fd, const std::string& path)
{
    struct stat st {};
    if (fstat(fd, &st) != 0)
        throw FileFailure("прочитать", path, errno);
    const auto size = static_cast<std::uint64_t>(st.st_size);
    // The header length field is 16 bits wide, so this holds any header the checks accept.
    std::vector<unsigned char> header(static_cast<std::size_t>(std::min<std::uint64_t>(size, 65536)));
    std::size_t got = 0;
    while (got < header.size()) {
        const ssize_t n = pread(fd, header.data() + got, header.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw FileFailure("прочитать", path, errno);
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    const DbfLayout layout = CheckDbfHeader(header.data(), got, size);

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
        throw TableError("файл " + Quoted(path) + " не удалось прочитать как таблицу dBase" +
                         ShapelibDetail() + ".");
    DBFHandle h = dbf.get();
    ExpectSameLayout(h, layout);

    const int dOn = layout.dOn;
    const int dOff = layout.dOff;
    const int code = layout.code;
    const int count = DBFGetRecordCount(h);
    std::vector<DbfRateRecord> records;
    records.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        g_shapelibError.clear();
        if (DBFIsRecordDeleted(h, i))
            continue;
        DbfRateRecord r;
        const std::string on = ReadText(h, i, dOn, "D_ON");
        const std::string off = ReadText(h, i, dOff, "D_OFF");
        r.values.dOnBlank = !ParseDbfDate(on, r.values.dOn, r.onKey);
        r.values.dOffBlank = !ParseDbfDate(off, r.values.dOff, r.offKey);
        r.values.codeText = ReadText(h, i, code, "CODE");
        r.values.code = ParseDbfNumber(r.values.codeText);
        records.push_back(std::move(r));
    }
    return records;
}

bool ParseDbfDate(std::string_view text, Date& day, std::int32_t& key)
{
    if (text.size() != 8 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    const int y = value / 10000;
    const int m = value / 100 % 100;
    const int d = value % 100;
    using namespace std::chrono;
    const year_month_day ymd{year{y}, month{static_cast<unsigned>(m)},
                             std::chrono::day{static_cast<unsigned>(d)}};
    if (y < 1 || !ymd.ok())
        return false;
    constexpr sys_days kEpoch = 1899y / December / 30d;
    day = static_cast<Date>((sys_days{ymd} - kEpoch).count());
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
