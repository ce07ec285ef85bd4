#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tolv {

// The largest table accepted. The refinancing rate history holds a few hundred records; the
// bound keeps a damaged or foreign header from making the start-up allocate and read for
// minutes. Checked from the header before anything is allocated.
inline constexpr std::uint32_t kMaxRateRecords = 1'000'000;
// The largest file accepted, for the same reason: a header may claim a million records of 65 kB
// each (the bundled table takes about a kilobyte). Checked from the file's size before anything
// is read.
inline constexpr std::uint64_t kMaxRateTableBytes = 64ull << 20;

// What a field's bytes may hold, by its type and the table's version.
enum class DbfFieldKind {
    Text,       // C and the types we do not know: any bytes
    Number,     // N, F: a right-aligned decimal number, blanks, or dBase's overflow stars
    Day,        // D: yyyymmdd, blanks or NULs
    Logical,    // L: one byte
    MemoBlock,  // M, B, G of dBase and FoxPro 2: a right-aligned block number in ten bytes
    Binary,     // Visual FoxPro's I, Y, T, B, M, G: binary values, any bytes
};

// One field descriptor as the header gives it, with the offset that follows from the widths
// of the fields before it (the first field starts after the deletion flag).
struct DbfField {
    std::string name;
    char type = 'C';
    DbfFieldKind kind = DbfFieldKind::Text;
    int offset = 0;
    int width = 0;
    int decimals = 0;
};

// A header that passed every consistency check: reading a record at these offsets reads
// exactly the bytes that its fields own, as far as the header alone can tell.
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

// Field names compare without regard to case.
bool EqualsNoCase(std::string_view a, std::string_view b);

}  // namespace tolv
