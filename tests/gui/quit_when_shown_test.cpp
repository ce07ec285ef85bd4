// A timing program (bench/startup) ends by itself, successfully, once its main window is on
// screen: the start-up timing (tools/startup_timing) counts on that.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class QuitWhenShownTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Without its rate table a program opens its start-up message over the main window; it
    // ends all the same.
    void programEndsOnceShown_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("withTable");
        for (const bool withTable : {true, false}) {
            const char* table = withTable ? "with table" : "without table";
            QTest::addRow("current, %s", table) << QStringLiteral(TOLV_TIMED_CURRENT) << withTable;
            QTest::addRow("2014, %s", table) << QStringLiteral(TOLV_TIMED_2014) << withTable;
        }
    }
    void programEndsOnceShown()
    {
        QFETCH(QString, program);
        QFETCH(bool, withTable);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString copy = folder.filePath(QFileInfo(program).fileName());
        QVERIFY(QFile::copy(program, copy));
        if (withTable)
            QVERIFY(QFile::copy(QFileInfo(program).dir().filePath(QStringLiteral("STAVKA.DBF")),
                                folder.filePath(QStringLiteral("STAVKA.DBF"))));
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(environment);
        process.start(copy, {});
        QVERIFY(process.waitForStarted());
        // Only a guard against a program that never ends; how fast it ends is not checked here.
        const bool ended = process.waitForFinished(60000);
        const QString output = QString::fromLocal8Bit(process.readAll());
        if (!ended) {
            process.kill();
            process.waitForFinished();
        }
        QVERIFY2(ended, qPrintable(output));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(process.exitCode() == 0, qPrintable(output));
    }
};

QTEST_GUILESS_MAIN(QuitWhenShownTest)
#include "quit_when_shown_test.moc"
