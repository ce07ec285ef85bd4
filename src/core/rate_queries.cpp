/*
 * Opens the rate table at start-up and reads the rates the calculation needs, turning every
 * failure into a message on the sink; Get_StavkaREF and Get_ListStavkaREF each set the table's
 * filter and cursor and leave them that way.
 */
#include "core/rate_queries.h"

#include <functional>
#include <new>

#include "platform/program_path.h"

namespace tolv {

namespace {

std::unique_ptr<RateTable> OpenAtStartup(const std::function<std::string()>& executablePath,
                                         MessageSink& sink)
{
    std::string failure;
    try {
        // The path is fetched inside the try, so a failure while finding the executable is
        // reported like a failure while opening.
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
    try {
        // Turning the filter off first makes SetFiltered(true) apply the new condition whatever
        // state the filter was in.
        table.SetFiltered(false);
        table.SetCondition(InForceOn{day});
        table.SetFiltered(true);
        // Last takes the record with the latest D_ON among those in force; when D_ON values are
        // equal, it takes the one later in the file.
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
        table.SetFiltered(false);
        table.SetCondition(StartsWithin{from, to});
        table.SetFiltered(true);
        table.First();
        if (table.IsEmpty())
            return;
        while (!table.Eof()) {
            // Both values first: a record whose reading fails is never listed half-set.
            TRateRec rec;
            rec.DateOn = table.FieldAsFloat("D_ON");
            rec.Rate = table.FieldAsFloat("CODE");
            // The list stays absent when no record matches.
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
