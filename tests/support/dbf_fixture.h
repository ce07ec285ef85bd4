#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace tolv::testing {

// One record of a rate table written by a test. Field texts go into the file as they are:
// dates as "yyyymmdd" ("" for a blank date), the rate as a number text ("" for blank).
struct FixtureRecord {
    std::string dOn;
    std::string dOff;
    std::string code;
    bool deleted = false;
};

// Writes a dBase table with the fields D_ON (D), D_OFF (D) and CODE (N 6.2) at `path`
// (the exact name, e.g. ".../STAVKA.DBF").
void WriteRateTable(const std::string& path, const std::vector<FixtureRecord>& records);

// A field of a table written by WriteDbfTable.
struct FixtureField {
    std::string name;
    char type = 'C';  // 'D', 'N', 'F', 'C', ...
    int width = 10;
    int decimals = 0;
};

// Writes a dBase table with any fields at `path` (the exact name). Each row holds one text per
// field, stored as it is (numbers and memo block numbers right-aligned to the field width).
void WriteDbfTable(const std::string& path, const std::vector<FixtureField>& fields,
                   const std::vector<std::vector<std::string>>& rows, const std::vector<bool>& deleted = {});

// The bytes of a file, and a file's bytes overwritten in place from `offset` on.
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
void PatchBytes(const std::string& path, long offset, std::initializer_list<unsigned char> bytes);

// Stores each field's offset in the record (1 for the first field, after the deletion flag) in
// bytes 12-15 of its descriptor, as FoxPro and several other writers do; shapelib leaves zeros.
void StoreFieldOffsets(const std::string& path);

// Turns a table written by WriteDbfTable into what Visual FoxPro writes: version byte
// `version` (0x30, 0x31 or 0x32) and the 263-byte backlink area after the field list.
void ConvertToVisualFoxPro(const std::string& path, unsigned char version = 0x30);

// A table file made by a test case, for tables of cases: its name and how it is written at
// the path it is given.
struct NamedTable {
    const char* name;
    std::function<void(const std::string& path)> make;
};

// Runs `body` in a forked child process and gives its result as the child's exit code (97:
// the child did not exit normally, 98: it threw).
int RunInChild(const std::function<int()>& body);

// The rates the worked examples use: 30 % from 01.01.2013 to 14.03.2013, 27 % from
// 15.03.2013 to 31.12.2013, and a 2011-2012 history: 10 % to 30.09.2011, 12 % to
// 14.12.2011, 14 % to 14.02.2012, 16 % to 31.12.2012.
std::vector<FixtureRecord> ExampleRates();

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

}  // namespace tolv::testing
