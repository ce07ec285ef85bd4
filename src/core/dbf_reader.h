#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/dbf_fields.h"
#include "core/dbf_layout.h"
#include "core/rate_record.h"

namespace tolv {

// A record as read, with the keys (DateKey) of its two dates (kBlankDateKey for blank).
struct DbfRateRecord {
    RateRecord values;
    std::int32_t onKey = kBlankDateKey;
    std::int32_t offKey = kBlankDateKey;
};

// Reads the non-deleted records of the table behind `fd` in file order. The header must
// describe the records: every record starts with a deletion flag, the records the header counts
// are all the file holds (an end-of-file mark and less than a record may follow), and every
// field of every live record holds what its type allows. Otherwise the table is refused: throws
// TableError.
std::vector<DbfRateRecord> ReadRateRecords(int fd, const std::string& path);

}  // namespace tolv
