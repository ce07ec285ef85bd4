#include <QExposeEvent>
#include <QMargins>
#include <QWidget>
#include <QtTest>

#include "gui_test_case.h"
#include "widgets/dialog_frame.h"

using namespace tolv;

namespace {

const QRect kScreen(0, 0, 800, 600);

// Stands for the window manager: the frame it reports, and the event by which the window
// learns of it.
struct FakeFrame {
    QMargins margins;
    void Report(QWidget& window, const QMargins& m)
    {
        margins = m;
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(&window, &activate);
    }
    // As seen by a window that a modal window keeps from becoming active: only its native
    // window is exposed.
    void ReportByExposure(QWidget& window, const QMargins& m)
    {
        margins = m;
        QExposeEvent expose(QRegion(QRect(QPoint(0, 0), window.size())));
        QCoreApplication::sendEvent(window.windowHandle(), &expose);
    }
};

// Centres itself when first shown, as the main window and the payment dialog do.
class CentredOnShow : public QWidget {
public:
    explicit CentredOnShow(FakeFrame& frame) : frame_(frame) { setFixedSize(300, 200); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    FakeFrame& frame_;
};

void CentreWithFakeFrame(QWidget& window, FakeFrame& frame)
{
    PlaceFrame(
        &window, [](const QSize& outer) { return CentredFramePosition(kScreen, outer); },
        [&frame](const QWidget&) { return frame.margins; });
}

void CentredOnShow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    CentreWithFakeFrame(*this, frame_);
}

}  // namespace

class DialogFrameTest : public tolv::testing::GuiTestCase {
    Q_OBJECT

private Q_SLOTS:
    void centredFramePosition_data()
    {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QSize>("outer");
        QTest::addColumn<QPoint>("position");
        QTest::newRow("even leftovers") << QRect(0, 0, 1024, 768) << QSize(460, 200) << QPoint(282, 284);
        QTest::newRow("odd leftovers truncate")
            << QRect(0, 0, 1024, 768) << QSize(461, 199) << QPoint(281, 284);
        QTest::newRow("title bar counts")
            << QRect(0, 0, 1024, 768) << QSize(460, 199 + 21) << QPoint(282, 274);
        QTest::newRow("wider than the screen") << QRect(0, 0, 640, 480) << QSize(818, 538) << QPoint(0, 0);
        QTest::newRow("second monitor")
            << QRect(1024, 0, 1280, 1024) << QSize(460, 200) << QPoint(1024 + 410, 412);
    }

    void centredFramePosition()
    {
        QFETCH(QRect, screen);
        QFETCH(QSize, outer);
        QFETCH(QPoint, position);
        QCOMPARE(CentredFramePosition(screen, outer), position);
    }

    // Without a window manager there is no frame and the client area takes the exact
    // position. A frame reported after the window is shown moves it so that the frame is
    // centred; after that the window stays where the user puts it.
    void frameReportedLaterCentresTheFrame()
    {
        FakeFrame frame;
        QWidget window;
        window.setFixedSize(300, 200);
        CentreWithFakeFrame(window, frame);
        QCOMPARE(window.pos(), QPoint(250, 200));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.pos(), QPoint(250, 200));

        frame.Report(window, QMargins(1, 20, 1, 1));
        QTRY_COMPARE(window.pos(), QPoint((800 - 302) / 2, (600 - 221) / 2));

        window.move(10, 10);
        frame.Report(window, QMargins(4, 30, 4, 4));
        QCoreApplication::processEvents();
        QCOMPARE(window.pos(), QPoint(10, 10));
    }

    // Placed from its own showEvent and never activated: the native window's exposure after
    // framing is enough.
    void frameReportedByExposureOnly()
    {
        FakeFrame frame;
        CentredOnShow window(frame);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.pos(), QPoint(250, 200));
        frame.ReportByExposure(window, QMargins(1, 20, 1, 1));
        QTRY_COMPARE(window.pos(), QPoint((800 - 302) / 2, (600 - 221) / 2));
    }

    // A size that changes before the frame is known changes the centred position too.
    void resizeBeforeShowingIsFollowed()
    {
        FakeFrame frame;
        QWidget window;
        window.resize(300, 200);
        CentreWithFakeFrame(window, frame);
        window.resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.pos(), QPoint(200, 150));
    }

    // A frame known before the window is shown is taken at once.
    void frameKnownBeforeShowing()
    {
        FakeFrame frame;
        frame.margins = QMargins(2, 22, 2, 2);
        QWidget window;
        window.setFixedSize(300, 200);
        CentreWithFakeFrame(window, frame);
        QCOMPARE(window.pos(), QPoint((800 - 304) / 2, (600 - 224) / 2));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.pos(), QPoint((800 - 304) / 2, (600 - 224) / 2));
    }

    // A newer placement replaces the one still waiting for the frame.
    void laterPlacementWins()
    {
        FakeFrame frame;
        QWidget window;
        window.setFixedSize(300, 200);
        CentreWithFakeFrame(window, frame);
        PlaceFrame(
            &window, [](const QSize&) { return QPoint(100, 50); },
            [&frame](const QWidget&) { return frame.margins; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        frame.Report(window, QMargins(1, 20, 1, 1));
        QCoreApplication::processEvents();
        QCOMPARE(window.pos(), QPoint(100, 50));
    }
};

QTEST_MAIN(DialogFrameTest)
#include "dialog_frame_test.moc"
