#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/rate_table.h"

namespace tolv {

// The largest table accepted. The refinancing rate history holds a few hundred records; the
// bound keeps a damaged or foreign header from making the start-up allocate and read for
// minutes. Checked from the header before anything is allocated.
inline constexpr std::uint32_t kMaxRateRecords = 1'000'000;
// The largest file accepted, for the same reason: a header may claim a million records of 65 kB
// each (the bundled table takes about a kilobyte). Checked from the file's size before anything
// is read.
inline constexpr std::uint64_t kMaxRateTableBytes = 64ull << 20;

// The key of a blank or invalid date: that of 30.12.1899, day 0.
inline constexpr std::int32_t kBlankDateKey = 18991230;

// One field descriptor as the header gives it, with the offset that follows from the widths
// of the fields before it (the first field starts after the deletion flag).
struct DbfField {
    std::string name;
    char type = 'C';
    int offset = 0;
    int width = 0;
    int decimals = 0;
};

// A header that passed every consistency check: reading a record at these offsets reads
// exactly the bytes that its fields own.
struct DbfLayout {
    unsigned char version = 0;
    std::uint32_t recordCount = 0;
    int headerLength = 0;
    int recordLength = 0;
    std::vector<DbfField> fields;
    // The fields read, each the only one of its name (without regard to case).
    int dOn = -1;
    int dOff = -1;
    int code = -1;
};

// Checks the header at the start of a file of `fileSize` bytes (`header` holds its first
// `available` bytes, at least the header length when it can) and gives the layout; throws
// TableError with the reason in words a user can act on.
DbfLayout CheckDbfHeader(const unsigned char* header, std::size_t available, std::uint64_t fileSize);

// A record as read, with the keys (DateKey) of its two dates (kBlankDateKey for blank or invalid).
struct DbfRateRecord {
    RateRecord values;
    std::int32_t onKey = kBlankDateKey;
    std::int32_t offKey = kBlankDateKey;
};

// Reads the non-deleted records of the table behind `fd` in file order. Every record must start
// with a deletion flag and the records the header counts must be all the file holds (an
// end-of-file mark and less than a record may follow); otherwise the header does not describe
// the records and the table is refused. Throws TableError.
std::vector<DbfRateRecord> ReadRateRecords(int fd, const std::string& path);

// Field names compare without regard to case.
bool EqualsNoCase(std::string_view a, std::string_view b);

// A field's stored bytes as text: trailing NUL bytes are padding and dropped; a NUL with
// anything but NULs and blanks after it leaves a text that is no number or date (each such NUL
// shown as "?"). Blanks around the text are trimmed.
std::string DbfFieldText(std::string_view bytes);

// "yyyymmdd" -> the day count and its key; false for a blank or invalid date.
bool ParseDbfDate(std::string_view text, Date& day, std::int32_t& key);
// A numeric field's stored text (trimmed) -> its value; nothing when it is blank or no finite
// number ("nan", "inf", a value beyond the double range).
std::optional<double> ParseDbfNumber(std::string_view text);

}  // namespace tolv
