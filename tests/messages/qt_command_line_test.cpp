// Qt's own command-line options must not reach the programs' windows. This test builds its
// QApplication the way the programs' main() does, from a command line full of such options.
#include <string>
#include <vector>

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QStyle>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include "gui_test_case.h"
#include "messages/message_form.h"
#include "widgets/qt_command_line.h"

using namespace tolv;

namespace {

// Each option would change what the windows look like if Qt read it.
const std::vector<std::string>& TypedOptions()
{
    static const std::vector<std::string> options = {
        "-reverse",         "-style",        "windows",          "-platform",
        "minimal",          "-stylesheet",   "/nonexistent.qss", "-qwindowgeometry",
        "50x40+7+9",        "-qwindowtitle", "Чужой заголовок",  "-qwindowicon",
        "/nonexistent.png", "-widgetcount",  "-session",         "s1"};
    return options;
}

}  // namespace

class QtCommandLineTest : public testing::GuiTestCase {
    Q_OBJECT

private Q_SLOTS:
    void qtSeesOnlyTheProgramName()
    {
        QCOMPARE(QApplication::arguments().size(), 1);
        QCOMPARE(QFileInfo(QApplication::arguments().first()).fileName(),
                 QStringLiteral("qt_command_line_test"));
    }

    void optionsChangeNothing()
    {
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
        QVERIFY(qApp->styleSheet().isEmpty());
        QVERIFY(QApplication::style()->name().compare(QLatin1String("windows"), Qt::CaseInsensitive) != 0);

        // The message text stands right of its icon, and the first window shown keeps its own
        // title and size.
        auto form =
            BuildMessageDialog(QStringLiteral("Текст"), MessageKind::Error, DialogButtons{DialogButton::OK});
        const QSize size = form->size();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        const auto* image = form->findChild<QLabel*>(QStringLiteral("Image"));
        const auto* message = form->findChild<QLabel*>(QStringLiteral("Message"));
        QVERIFY(image && message);
        QCOMPARE(form->layoutDirection(), Qt::LeftToRight);
        QVERIFY(message->x() > image->geometry().right());
        QCOMPARE(form->windowTitle(), QStringLiteral("Ошибка"));
        QCOMPARE(form->windowHandle()->title(), QStringLiteral("Ошибка"));
        QCOMPARE(form->size(), size);
    }

    // The programs start as usual although "-platform" names no platform there is: Qt would
    // end them at once if it read the option. A copy in an empty folder (no rate table beside
    // it) stays open on its start-up message.
    void programsIgnoreTheOptions_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("current") << QStringLiteral(TOLV_PROGRAM_CURRENT);
        QTest::newRow("2014") << QStringLiteral(TOLV_PROGRAM_2014);
    }

    void programsIgnoreTheOptions()
    {
        QFETCH(QString, program);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString copy = folder.filePath(QFileInfo(program).fileName());
        QVERIFY(QFile::copy(program, copy));
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(environment);
        process.start(copy, {QStringLiteral("-platform"), QStringLiteral("no-such-platform"),
                             QStringLiteral("-reverse")});
        QVERIFY(process.waitForStarted());
        const bool ended = process.waitForFinished(3000);
        const QString output = QString::fromLocal8Bit(process.readAll());
        process.kill();
        process.waitForFinished();
        QVERIFY2(!ended, qPrintable(output));
        QVERIFY2(!output.contains(QLatin1String("no-such-platform")), qPrintable(output));
    }

    void noNameGivesAnEmptyOne()
    {
        char* none[] = {nullptr};
        QtCommandLine line(0, none);
        QCOMPARE(line.argc(), 1);
        QCOMPARE(std::string(line.argv()[0]), std::string());
        QCOMPARE(line.argv()[1], nullptr);
    }
};

int main(int argc, char* argv[])
{
    std::vector<std::string> typed = TypedOptions();
    std::vector<char*> programArgv = {argv[0]};
    for (std::string& option : typed)
        programArgv.push_back(option.data());
    programArgv.push_back(nullptr);
    QtCommandLine qtCommandLine(static_cast<int>(programArgv.size()) - 1, programArgv.data());
    QApplication app(qtCommandLine.argc(), qtCommandLine.argv());

    QtCommandLineTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "qt_command_line_test.moc"
