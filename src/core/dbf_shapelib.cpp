#include "core/dbf_shapelib.h"

#include <fcntl.h>
#include <shapefil.h>
#include <unistd.h>

#include <cstdio>

#include "core/rate_record.h"
#include "platform/system_failure.h"

namespace tolv {

namespace {

// The descriptor shapelib's open hook hands out, and shapelib's error reports, kept for our
// own messages.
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
    // The copy shares the file position, which shapelib takes to be the start.
    if (lseek(copy, 0, SEEK_SET) != 0) {
        close(copy);
        return nullptr;
    }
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

}  // namespace

struct ShapelibRecords::Handle {
    DBFHandle dbf = nullptr;
    ~Handle()
    {
        if (dbf)
            DBFClose(dbf);
    }
};

ShapelibRecords::ShapelibRecords(int fd, const std::string& path, const DbfLayout& layout)
    : handle_(std::make_unique<Handle>())
{
    SAHooks hooks;
    SASetupDefaultHooks(&hooks);
    hooks.FOpen = HookOpen;
    hooks.Error = HookError;
    g_readFd = fd;
    g_tableOpened = false;
    g_shapelibError.clear();
    handle_->dbf = DBFOpenLL("table.dbf", "rb", &hooks);
    g_readFd = -1;
    if (!handle_->dbf)
        throw TableError("файл " + QuotedPath(path) + " не удалось прочитать как таблицу dBase" +
                         ShapelibDetail() + ".");
    // shapelib finds the records from the header's own numbers; they must be the ones checked.
    const DBFHandle h = handle_->dbf;
    if (h->nRecordLength != layout.recordLength || h->nHeaderLength != layout.headerLength ||
        DBFGetRecordCount(h) != static_cast<int>(layout.recordCount))
        throw TableError("структуру таблицы не удалось прочитать однозначно.");
}

ShapelibRecords::~ShapelibRecords() = default;

const char* ShapelibRecords::Record(int index)
{
    g_shapelibError.clear();
    const char* record = DBFReadTuple(handle_->dbf, index);
    if (!record)
        throw TableError("не удалось прочитать запись " + std::to_string(index + 1) + ShapelibDetail() + ".");
    return record;
}

}  // namespace tolv
