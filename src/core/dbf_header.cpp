// The header and its field descriptors: which tables we take, and where each field lies in a
// record, as far as the header alone can tell.
#include <algorithm>

#include "core/dbf_layout.h"
#include "core/dbf_reasons.h"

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

std::uint32_t LittleEndian(const unsigned char* p, int bytes)
{
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | p[i];
    return value;
}

bool IsVisualFoxPro(unsigned char version)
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

DbfFieldKind KindOf(char type, bool visualFoxPro)
{
    switch (type) {
        case 'N':
        case 'F':
            return DbfFieldKind::Number;
        case 'D':
            return DbfFieldKind::Day;
        case 'L':
            return DbfFieldKind::Logical;
        case 'M':
        case 'G':
        case 'B':
            return visualFoxPro ? DbfFieldKind::Binary : DbfFieldKind::MemoBlock;
        case 'I':
        case 'Y':
        case 'T':
            return visualFoxPro ? DbfFieldKind::Binary : DbfFieldKind::Text;
        default:
            return DbfFieldKind::Text;
    }
}

// The width a field of this type always has; 0 where the type leaves it to the table.
int FixedWidth(char type, bool visualFoxPro)
{
    switch (type) {
        case 'D':
            return 8;
        case 'L':
            return 1;
        case 'M':
        case 'G':
            return visualFoxPro ? 4 : 10;
        case 'B':
            return visualFoxPro ? 8 : 10;
        case 'I':
            return visualFoxPro ? 4 : 0;
        case 'Y':
        case 'T':
            return visualFoxPro ? 8 : 0;
        default:
            return 0;
    }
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

// Widths are checked once the types of the fields read are known to be right, so that a wrong
// type is named as such.
void CheckWidths(const DbfLayout& layout)
{
    const bool visualFoxPro = IsVisualFoxPro(layout.version);
    for (const DbfField& f : layout.fields) {
        const int fixed = FixedWidth(f.type, visualFoxPro);
        if (fixed == 0 || f.width == fixed)
            continue;
        if (f.type == 'D')
            throw Damaged("поле даты " + Shown(f.name) + " имеет ширину " + std::to_string(f.width) +
                          " вместо 8");
        throw Damaged("поле " + Shown(f.name) + " типа " + ShownByte(static_cast<unsigned char>(f.type)) +
                      " имеет ширину " + std::to_string(f.width) + " вместо " + std::to_string(fixed));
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
// for numbers; Clipper and FoxPro keep the high byte of a character field's width there), and
// bytes 12-15, where some writers keep the field's offset in the record.
struct Descriptor {
    std::string name;
    char type;
    int low;
    int high;
    std::uint32_t storedOffset;
};

// Offsets from the widths. `wideCharacters`: a character field's width is low + 256 * high.
// Returns the record length the widths give.
int LayOut(const std::vector<Descriptor>& descriptors, bool wideCharacters, bool visualFoxPro,
           std::vector<DbfField>& fields)
{
    fields.clear();
    int offset = 1;  // after the deletion flag
    for (const Descriptor& d : descriptors) {
        DbfField f;
        f.name = d.name;
        f.type = d.type;
        f.kind = KindOf(d.type, visualFoxPro);
        f.width = d.low + (wideCharacters && d.type == 'C' ? 256 * d.high : 0);
        f.decimals = f.kind == DbfFieldKind::Number ? d.high : 0;
        f.offset = offset;
        offset += f.width;
        fields.push_back(std::move(f));
    }
    return offset;
}

// FoxPro, Visual FoxPro and several other writers keep each field's offset in the record in its
// descriptor; dBase III and IV writers leave zeros there, or whatever their memory held. The
// offsets count as kept when the first field's is 1 (just after the deletion flag), or when the
// other fields' lie inside the record in ascending order; kept offsets must be the ones the
// widths give, or a width was changed.
void CheckStoredOffsets(const std::vector<Descriptor>& descriptors, const DbfLayout& layout)
{
    const auto length = static_cast<std::uint32_t>(layout.recordLength);
    bool ascending = true;
    std::uint32_t previous = 0;
    for (std::size_t i = 1; i < descriptors.size(); ++i) {
        const std::uint32_t at = descriptors[i].storedOffset;
        ascending = ascending && at > previous && at < length;
        previous = at;
    }
    const std::uint32_t first = descriptors.front().storedOffset;
    if (first != 1 && !(ascending && descriptors.size() > 2))
        return;
    // Counted from the deletion flag, as FoxPro does, or from the first field.
    const std::uint32_t base = first == 0 ? 1 : 0;
    for (std::size_t i = 0; i < descriptors.size(); ++i) {
        const DbfField& f = layout.fields[i];
        const std::uint32_t stored = descriptors[i].storedOffset + base;
        if (stored != static_cast<std::uint32_t>(f.offset))
            throw Damaged("поле " + Shown(f.name) + " по заголовку начинается с байта " +
                          std::to_string(stored) + " записи, а по ширинам полей перед ним — с байта " +
                          std::to_string(f.offset));
    }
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
    const bool visualFoxPro = IsVisualFoxPro(layout.version);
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
        descriptors.push_back(
            {FieldName(d), static_cast<char>(d[11]), d[16], d[17], LittleEndian(d + 12, 4)});
        pos += kDescriptorSize;
    }
    if (descriptors.empty())
        throw TableError("в таблице нет ни одного поля.");
    int recordLength = LayOut(descriptors, true, visualFoxPro, layout.fields);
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
        !GapIsPadding(header + fieldListEnd, gap, visualFoxPro))
        throw Damaged("между концом списка полей (" + std::to_string(fieldListEnd) + ") и началом записей (" +
                      std::to_string(layout.headerLength) + ") стоят данные, а не заполнение");

    // Some writers keep the decimals byte of a character field apart from its width; that
    // reading is taken only where the wide one does not fit the record length and it does.
    if (layout.recordLength != recordLength) {
        std::vector<DbfField> narrow;
        if (LayOut(descriptors, false, visualFoxPro, narrow) == layout.recordLength &&
            std::none_of(narrow.begin(), narrow.end(), [](const DbfField& f) { return f.width == 0; })) {
            layout.fields = std::move(narrow);
            recordLength = layout.recordLength;
        }
    }
    if (layout.recordLength != recordLength)
        throw Damaged("длина записи " + std::to_string(layout.recordLength) +
                      " не равна сумме ширин полей с байтом пометки удаления (" +
                      std::to_string(recordLength) + ")");
    CheckStoredOffsets(descriptors, layout);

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

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) {
                   return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
               };
               return lower(x) == lower(y);
           });
}

}  // namespace tolv
