#pragma once

#include "core/edition.h"

namespace tolv {

// Everything a calculator program does, for the edition it is: reports fatal failures on
// standard error under `programName`, builds the application without Qt's own command-line
// options, sets up the windows' fonts, Qt's Russian texts and caption fitting, reads the
// regional formats and runs the main window until it closes (or, with TOLV_QUIT_WHEN_SHOWN
// set, until it is first on screen).
int RunCalculatorProgram(int argc, char* argv[], const char* programName, Edition edition);

}  // namespace tolv
