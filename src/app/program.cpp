/*
 * Runs a calculator program until it exits. Fatal reporting and font reading start before Qt
 * exists; then the application, window environment and regional formats are set up before the
 * edition's main window is shown and the event loop runs.
 */
#include "app/program.h"

#include <QApplication>

#include "calculator/main_window.h"
#include "core/formats.h"
#include "platform/fatal_report.h"
#include "widgets/font_stand_ins.h"
#include "widgets/qt_command_line.h"
#include "widgets/window_environment.h"

namespace tolv {

int RunCalculatorProgram(int argc, char* argv[], const char* programName, Edition edition,
                         ShownWindowStep onceShown)
{
    InstallFatalReport(programName);
    StartReadingFontConfiguration();
    QtCommandLine qtCommandLine(argc, argv);
    QApplication app(qtCommandLine.argc(), qtCommandLine.argv());
    SetUpWindowEnvironment(app);
    LoadRegionalFormats();
    TMainForm window(edition);
    window.show();
    // Called only after show(), so the step always gets a window that is already shown.
    if (onceShown)
        onceShown(window);
    return app.exec();
}

}  // namespace tolv
