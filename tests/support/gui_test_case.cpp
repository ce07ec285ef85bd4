/*
 * Runs the shared window setup once per test class. After each test, it runs the class's own
 * AfterEachTest step and then fails the test if the watchdog closed a modal window, which also
 * resets the watchdog. The watchdog timer starts when the test object is constructed.
 */
#include "gui_test_case.h"

#include <QApplication>
#include <QTest>

#include "widgets/window_environment.h"

namespace tolv::testing {

GuiTestCase::GuiTestCase(int modalLimitMs) : watchdog_(modalLimitMs) {}

void GuiTestCase::initTestCase()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    QVERIFY2(app, "a window test needs a QApplication");
    SetUpWindowEnvironment(*app);
}

void GuiTestCase::init()
{
    BeforeEachTest();
}

void GuiTestCase::cleanup()
{
    AfterEachTest();
    const QString stray = watchdog_.take();
    QVERIFY2(stray.isEmpty(), qPrintable(stray));
}

}  // namespace tolv::testing
