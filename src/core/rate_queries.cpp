#include "core/rate_queries.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <new>

namespace tolv {

std::string ProgramFolder(const std::string& executablePath)
{
    const std::size_t slash = executablePath.rfind('/');
    return slash == std::string::npos ? std::string() : executablePath.substr(0, slash);
}

std::string ExecutablePath()
{
    std::string path(256, '\0');
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0)
            throw TableError(std::string("не удалось определить папку программы (") + std::strerror(errno) +
                             ").");
        if (static_cast<std::size_t>(n) < path.size()) {
            path.resize(static_cast<std::size_t>(n));
            return path;
        }
        path.resize(path.size() * 2);  // the link may have been cut short
    }
}

namespace {

std::unique_ptr<RateTable> OpenAtStartup(const std::function<std::string()>& executablePath,
                                         MessageSink& sink)
{
    std::string failure;
    try {
        return RateTable::Open(ProgramFolder(executablePath()), kRateTableFileName);
    } catch (const std::bad_alloc&) {
        failure = "недостаточно памяти для чтения таблицы.";
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "неизвестная ошибка.";
    }
    sink.Show(MessageKind::Error, kTableOpenMessage + failure);
    return nullptr;
}

}  // namespace

std::unique_ptr<RateTable> OpenRateTableAtStartup(const std::string& executablePath, MessageSink& sink)
{
    return OpenAtStartup([&] { return executablePath; }, sink);
}

std::unique_ptr<RateTable> OpenRateTableAtStartup(MessageSink& sink)
{
    return OpenAtStartup(ExecutablePath, sink);
}

bool Get_StavkaREF(RateTable& table, Date day, double& rate, MessageSink& sink)
{
    std::string failure;
    try {
        const std::string d = FormatDtos(day);
        std::string filter;
        filter.reserve(64);
        filter.append("(DTOS(D_ON)<='").append(d).append("') and (DTOS(D_OFF)>='").append(d).append("')");
        table.SetFiltered(false);
        table.SetFilter(filter);
        table.SetFiltered(true);
        table.Last();
        if (!table.IsEmpty()) {
            rate = table.FieldAsFloat("CODE");
            return true;
        }
    } catch (const std::exception& e) {
        sink.Show(MessageKind::Error, kRateReadMessage + std::string(e.what()));
        return false;
    }
    sink.Show(MessageKind::Error, kNoRateMessage + FormatDate(day));
    return false;
}

void Get_ListStavkaREF(RateTable& table, Date from, Date to, RateList& rateList, MessageSink& sink)
{
    try {
        const std::string f = FormatDtos(from);
        const std::string t = FormatDtos(to);
        table.SetFiltered(false);
        table.SetFilter("(DTOS(D_ON)>='" + f + "') and (DTOS(D_ON)<='" + t + "')");
        table.SetFiltered(true);
        table.First();
        if (table.IsEmpty())
            return;
        while (!table.Eof()) {
            // Both values first: a record whose reading fails is never listed half-set.
            TRateRec rec;
            rec.DateOn = table.FieldAsFloat("D_ON");
            rec.Rate = table.FieldAsFloat("CODE");
            if (!rateList)
                rateList.emplace();
            rateList->push_back(rec);
            table.Next();
        }
    } catch (const std::exception& e) {
        sink.Show(MessageKind::Error, kRateListMessage + std::string(e.what()));
    }
}

}  // namespace tolv
