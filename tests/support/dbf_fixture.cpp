#include "dbf_fixture.h"

#include <shapefil.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace tolv::testing {

namespace {

constexpr int kCodeWidth = 6;

void WriteField(DBFHandle dbf, int record, int field, const std::string& text, int width, bool rightAlign)
{
    std::string cell = text;
    if (rightAlign && static_cast<int>(cell.size()) < width)
        cell.insert(0, width - cell.size(), ' ');
    if (!DBFWriteAttributeDirectly(dbf, record, field, cell.data()))
        throw std::runtime_error("cannot write a fixture field");
}

}  // namespace

void WriteRateTable(const std::string& path, const std::vector<FixtureRecord>& records)
{
    // shapelib names what it creates "<base>.dbf"; write there, then move to the exact name.
    const std::filesystem::path target(path);
    const std::filesystem::path created = std::filesystem::path(target).replace_extension(".dbf");
    DBFHandle dbf = DBFCreate(created.c_str());
    if (!dbf)
        throw std::runtime_error("cannot create " + created.string());
    const int dOn = DBFAddNativeFieldType(dbf, "D_ON", 'D', 8, 0);
    const int dOff = DBFAddNativeFieldType(dbf, "D_OFF", 'D', 8, 0);
    const int code = DBFAddNativeFieldType(dbf, "CODE", 'N', kCodeWidth, 2);
    if (dOn < 0 || dOff < 0 || code < 0) {
        DBFClose(dbf);
        throw std::runtime_error("cannot add the fixture fields");
    }
    for (int i = 0; i < static_cast<int>(records.size()); ++i) {
        const FixtureRecord& r = records[static_cast<std::size_t>(i)];
        WriteField(dbf, i, dOn, r.dOn, 8, false);
        WriteField(dbf, i, dOff, r.dOff, 8, false);
        WriteField(dbf, i, code, r.code, kCodeWidth, true);
        if (r.deleted)
            DBFMarkRecordDeleted(dbf, i, 1);
    }
    DBFClose(dbf);
    if (created != target)
        std::filesystem::rename(created, target);
}

std::vector<FixtureRecord> ExampleRates()
{
    return {
        {"20110101", "20110930", "10.00"},
        {"20111001", "20111214", "12.00"},
        {"20111215", "20120214", "14.00"},
        {"20120215", "20121231", "16.00"},
        {"20130101", "20130314", "30.00"},
        {"20130315", "20131231", "27.00"},
    };
}

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tolv-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace tolv::testing
