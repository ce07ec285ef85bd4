// The calculator, the 2014 edition.
#include <QApplication>

#include "calculator/main_window.h"
#include "core/fatal_report.h"
#include "core/formats.h"
#include "widgets/qt_command_line.h"

int main(int argc, char* argv[])
{
    tolv::InstallFatalReport("tolv-2014");
    tolv::QtCommandLine qtCommandLine(argc, argv);
    QApplication app(qtCommandLine.argc(), qtCommandLine.argv());
    tolv::LoadRegionalFormats();
    tolv::TMainForm window(tolv::Edition::Y2014);
    window.show();
    return app.exec();
}
