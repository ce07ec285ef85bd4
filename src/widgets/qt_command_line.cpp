/*
 * Builds Qt's argument list from argv[0] alone, or from an empty name when there is none.
 */
#include "widgets/qt_command_line.h"

namespace tolv {

namespace {
char g_noName[] = "";
}

QtCommandLine::QtCommandLine(int argc, char* argv[])
    : argc_(1), argv_{argc > 0 && argv[0] ? argv[0] : g_noName, nullptr}
{}

}  // namespace tolv
