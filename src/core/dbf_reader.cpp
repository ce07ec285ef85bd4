// Reading the rate records: the file, its header, every record checked field by field, and the
// three fields read as values.
#include "core/dbf_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/dbf_reasons.h"
#include "core/dbf_shapelib.h"
#include "platform/system_failure.h"

namespace tolv {

namespace {

TableError FileFailure(const char* action, const std::string& path, int error)
{
    return TableError(FileFailureText(action, path, error));
}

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
        throw Misaligned("число записей в заголовке (" + std::to_string(layout.recordCount) +
                         ") меньше числа записей в файле (" +
                         std::to_string(layout.recordCount + tail.size() / record) + ")");
    throw Misaligned("за последней записью в файле остаются лишние байты (" + std::to_string(tail.size()) +
                     ") вместо признака конца файла");
}

std::string_view FieldBytes(const char* record, const DbfField& f)
{
    return {record + f.offset, static_cast<std::size_t>(f.width)};
}

// A date the record check let through: a day, or blanks, NULs or zeros for none.
bool ReadDate(const char* record, const DbfField& f, Date& day, std::int32_t& key)
{
    return ParseDbfDate(FieldBytes(record, f), day, key);
}

}  // namespace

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

    ShapelibRecords file(fd, path, layout);
    const DbfField& dOn = layout.fields[static_cast<std::size_t>(layout.dOn)];
    const DbfField& dOff = layout.fields[static_cast<std::size_t>(layout.dOff)];
    const DbfField& code = layout.fields[static_cast<std::size_t>(layout.code)];
    DbfRecordCheck check(layout);
    const int count = static_cast<int>(layout.recordCount);
    std::vector<DbfRateRecord> records;
    records.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const char* record = file.Record(i);
        const auto flag = static_cast<unsigned char>(record[0]);
        if (flag != ' ' && flag != '*')
            throw Misaligned("запись " + std::to_string(i + 1) + " начинается с байта " + ShownByte(flag) +
                             ", а не с пометки удаления (пробел или «*»)");
        if (flag == '*')
            continue;
        check.Check(record, i + 1);
        DbfRateRecord r;
        r.values.dOnBlank = !ReadDate(record, dOn, r.values.dOn, r.onKey);
        r.values.dOffBlank = !ReadDate(record, dOff, r.values.dOff, r.offKey);
        r.values.codeText = DbfFieldText(FieldBytes(record, code));
        // The rate is read from the text the record check took for a number, nothing else.
        const DbfNumberText number = ReadDbfNumberText(FieldBytes(record, code));
        if (number.form == DbfNumberText::Form::Number)
            r.values.code = ParseDbfNumber(number.text);
        records.push_back(std::move(r));
    }
    check.Finish();
    CheckTail(fd, path, layout, size);
    return records;
}

}  // namespace tolv
