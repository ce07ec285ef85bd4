// The yardstick of the start-up timing: a Qt Widgets program that shows one window with one
// line of text in Qt's default font, and nothing else, and ends once it is on screen, as the
// timing programs do. Any window with text starts the font system, so that cost is in both;
// with --empty the window has no text and the font system is never started.
#include <cstring>

#include <QApplication>
#include <QLabel>
#include <QWidget>

#include "quit_when_shown.h"

int main(int argc, char* argv[])
{
    const bool empty = argc > 1 && std::strcmp(argv[1], "--empty") == 0;
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Пени"));
    window.resize(816, 517);  // as large as the main window
    if (!empty)
        (new QLabel(QStringLiteral("Расчёт пени"), &window))->move(20, 20);
    window.show();
    tolv::QuitWhenFirstShown(window);
    return app.exec();
}
