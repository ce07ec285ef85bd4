#pragma once

#include <memory>
#include <string>

#include "core/dbf_layout.h"

namespace tolv {

// The records of a table, read by shapelib through the descriptor we hold locked, so that what
// is read is the file that is locked, whatever its name. Only the records' bytes are taken from
// it: the fields are cut at the offsets our own header check gives.
class ShapelibRecords {
public:
    // Throws TableError when shapelib cannot open the table, or finds the records elsewhere than
    // `layout` does.
    ShapelibRecords(int fd, const std::string& path, const DbfLayout& layout);
    ~ShapelibRecords();
    ShapelibRecords(const ShapelibRecords&) = delete;
    ShapelibRecords& operator=(const ShapelibRecords&) = delete;

    // Record `index` (0-based), deletion flag first, recordLength bytes; valid until the next
    // call. Throws TableError.
    const char* Record(int index);

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
};

}  // namespace tolv
