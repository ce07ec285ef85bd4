// The calculator, the current edition.
#include <QApplication>

#include "calculator/main_window.h"
#include "core/fatal_report.h"
#include "core/formats.h"

int main(int argc, char* argv[])
{
    tolv::InstallFatalReport("tolv");
    QApplication app(argc, argv);
    tolv::LoadRegionalFormats();
    tolv::TMainForm window(tolv::Edition::Current);
    window.show();
    return app.exec();
}
