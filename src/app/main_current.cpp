// The calculator, the current edition.
#include <QApplication>

#include "calculator/main_window.h"
#include "core/fatal_report.h"
#include "core/formats.h"
#include "widgets/qt_command_line.h"

int main(int argc, char* argv[])
{
    tolv::InstallFatalReport("tolv");
    tolv::QtCommandLine qtCommandLine(argc, argv);
    QApplication app(qtCommandLine.argc(), qtCommandLine.argv());
    tolv::LoadRegionalFormats();
    tolv::TMainForm window(tolv::Edition::Current);
    window.show();
    return app.exec();
}
