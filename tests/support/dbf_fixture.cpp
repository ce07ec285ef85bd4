/*
 * Builds dBase table files for tests with shapelib and then reshapes their bytes. WriteDbfTable
 * creates a table under a ".dbf" name and moves it to the requested path, and WriteRateTable fills
 * the fixed D_ON/D_OFF/CODE layout from FixtureRecord rows through it. StoreFieldOffsets,
 * PatchBytes and ConvertToVisualFoxPro rewrite a table that is already written and closed, going
 * through ReadFileBytes and WriteFileBytes. RunInChild runs a body in a forked process so that a
 * crash comes back as an exit code, and TempDir gives a test a folder that is removed with its
 * contents.
 */
#include "dbf_fixture.h"

#include <shapefil.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tolv::testing {

namespace {

// The width of CODE, which WriteField pads rate texts up to.
constexpr int kCodeWidth = 6;

void WriteField(DBFHandle dbf, int record, int field, const std::string& text, int width, bool rightAlign)
{
    // Pads on the left only when the text is shorter than the field, so "10.00" in width 6 becomes
    // " 10.00". A longer text goes to shapelib unchanged.
    std::string cell = text;
    if (rightAlign && static_cast<int>(cell.size()) < width)
        cell.insert(0, width - cell.size(), ' ');
    // shapelib returns 0 when the write fails.
    if (!DBFWriteAttributeDirectly(dbf, record, field, cell.data()))
        throw std::runtime_error("cannot write a fixture field");
}

// Numbers, and the block numbers of dBase memo fields, stand at the right of their field.
bool RightAligned(char type)
{
    return type == 'N' || type == 'F' || type == 'M' || type == 'G';
}

}  // namespace

void WriteDbfTable(const std::string& path, const std::vector<FixtureField>& fields,
                   const std::vector<std::vector<std::string>>& rows, const std::vector<bool>& deleted)
{
    // shapelib names what it creates "<base>.dbf": write there, then move to the exact name.
    const std::filesystem::path target(path);
    // "STAVKA.DBF" becomes "STAVKA.dbf". On a case-sensitive file system these are different
    // files, which is why the rename at the end is needed.
    const std::filesystem::path created = std::filesystem::path(target).replace_extension(".dbf");
    DBFHandle dbf = DBFCreate(created.c_str());
    if (!dbf)
        throw std::runtime_error("cannot create " + created.string());
    for (const FixtureField& f : fields) {
        if (DBFAddNativeFieldType(dbf, f.name.c_str(), f.type, f.width, f.decimals) < 0) {
            DBFClose(dbf);
            throw std::runtime_error("cannot add the fixture field " + f.name);
        }
    }
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const std::vector<std::string>& row = rows[static_cast<std::size_t>(i)];
        // A row shorter than the field list leaves its later fields unwritten, and texts beyond
        // the field count are ignored.
        for (int j = 0; j < static_cast<int>(fields.size()) && j < static_cast<int>(row.size()); ++j) {
            const FixtureField& f = fields[static_cast<std::size_t>(j)];
            WriteField(dbf, i, j, row[static_cast<std::size_t>(j)], f.width, RightAligned(f.type));
        }
        // Rows past the end of `deleted` stay undeleted.
        if (static_cast<std::size_t>(i) < deleted.size() && deleted[static_cast<std::size_t>(i)])
            DBFMarkRecordDeleted(dbf, i, 1);
    }
    DBFClose(dbf);
    // There is no rename when the path already ends in ".dbf".
    if (created != target)
        std::filesystem::rename(created, target);
}

void WriteRateTable(const std::string& path, const std::vector<FixtureRecord>& records)
{
    std::vector<std::vector<std::string>> rows;
    std::vector<bool> deleted;
    for (const FixtureRecord& r : records) {
        rows.push_back({r.dOn, r.dOff, r.code});
        deleted.push_back(r.deleted);
    }
    WriteDbfTable(path, {{"D_ON", 'D', 8, 0}, {"D_OFF", 'D', 8, 0}, {"CODE", 'N', kCodeWidth, 2}}, rows,
                  deleted);
}

void StoreFieldOffsets(const std::string& path)
{
    std::string bytes = ReadFileBytes(path);
    // Starts at 1 because byte 0 of every record is the deletion flag.
    unsigned offset = 1;
    // The descriptors are 32 bytes each and begin after the 32-byte header. The list ends at a
    // 0x0D byte, and the size check stops the loop on a truncated file.
    for (std::size_t at = 32; at + 32 <= bytes.size() && bytes[at] != '\r'; at += 32) {
        for (std::size_t i = 0; i < 4; ++i)
            bytes[at + 12 + i] = static_cast<char>(offset >> (8 * i) & 0xFF);
        const auto low = static_cast<unsigned char>(bytes[at + 16]);
        const auto high = static_cast<unsigned char>(bytes[at + 17]);
        // Byte 16 is the field width. For character fields, byte 17 adds 256 times its value. For
        // D_ON 8, D_OFF 8 and CODE 6, the offsets come out as 1, 9 and 17.
        offset += low + (bytes[at + 11] == 'C' ? 256u * high : 0u);
    }
    WriteFileBytes(path, bytes);
}

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields an empty string rather than an error.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

void PatchBytes(const std::string& path, long offset, std::initializer_list<unsigned char> bytes)
{
    // Opening for reading and writing does not create a file, so a missing path fails the stream
    // and throws below.
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(offset);
    for (unsigned char b : bytes)
        f.put(static_cast<char>(b));
    if (!f)
        throw std::runtime_error("cannot patch " + path);
}

void ConvertToVisualFoxPro(const std::string& path, unsigned char version)
{
    constexpr int kBacklink = 263;
    std::string bytes = ReadFileBytes(path);
    // The header length is bytes 8-9, little-endian.
    const int headerLength = static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9]) << 8;
    // Inserts the zeros at the end of the header, just before the first record. A three-field
    // table has a header of 32 + 3·32 + 1 = 129 bytes, which grows to 392.
    bytes.insert(static_cast<std::size_t>(headerLength), kBacklink, '\0');
    const int longer = headerLength + kBacklink;
    bytes[0] = static_cast<char>(version);
    bytes[8] = static_cast<char>(longer & 0xff);
    bytes[9] = static_cast<char>(longer >> 8);
    WriteFileBytes(path, bytes);
}

int RunInChild(const std::function<int()>& body)
{
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("cannot fork");
    if (pid == 0) {
        int code = 99;
        try {
            code = body();
        } catch (...) {
            code = 98;
        }
        // _exit ends the child without running exit handlers or flushing stdio buffers copied from
        // the parent, so nothing is written twice.
        _exit(code);
    }
    int status = 0;
    // Retries while waitpid fails, for instance when a signal interrupts it.
    while (waitpid(pid, &status, 0) < 0) {
    }
    // A child killed by a signal has no exit status and is reported as 97.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 97;
}

std::vector<FixtureRecord> ExampleRates()
{
    return {
        {"20110101", "20110930", "10.00"}, {"20111001", "20111214", "12.00"},
        {"20111215", "20120214", "14.00"}, {"20120215", "20121231", "16.00"},
        {"20130101", "20130314", "30.00"}, {"20130315", "20131231", "27.00"},
    };
}

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tolv-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the buffer with the name of the folder it made.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

TempDir::~TempDir()
{
    // Takes the error code so that the destructor never throws.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace tolv::testing
