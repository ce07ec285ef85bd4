// Runs the table start-up for the executable it is, as the program does, and prints the
// outcome: "opened <records>" or the start-up message. Copied by the tests into folders
// whose names the program must cope with.
#include <cstdio>

#include "core/rate_queries.h"
#include "core/rate_table.h"
#include "recording_sink.h"

int main()
{
    tolv::RecordingSink sink;
    const auto table = tolv::OpenRateTableAtStartup(sink);
    if (table) {
        std::printf("opened %d\n", table->RecordCount());
        return 0;
    }
    for (const auto& message : sink.messages)
        std::printf("%s\n", message.second.c_str());
    return 1;
}
