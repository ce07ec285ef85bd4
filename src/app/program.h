#pragma once

#include "core/edition.h"

class QWidget;

namespace tolv {

// Something to do with the main window once it has been shown.
using ShownWindowStep = void (*)(QWidget& window);

// Everything a calculator program does, for the edition it is: reports fatal failures on
// standard error under `programName`, builds the application without Qt's own command-line
// options, sets up the windows' fonts, Qt's Russian texts and caption fitting, reads the
// regional formats and runs the main window until it closes. `onceShown`, when given, gets the
// main window right after it is shown; the programs people use pass none.
int RunCalculatorProgram(int argc, char* argv[], const char* programName, Edition edition,
                         ShownWindowStep onceShown = nullptr);

}  // namespace tolv
