#pragma once

#include <QObject>

#include "modal_watchdog.h"

namespace tolv::testing {

// The base of every window test class. Before the first test it sets the windows up as the
// programs do (the fonts and their stand-ins, Qt's Russian texts, the caption fitting); after
// each test it fails the test if a modal window stayed open so long that the watchdog closed it.
// A test class adds its own steps by overriding BeforeEachTest and AfterEachTest: slots of its
// own named initTestCase, init or cleanup would hide these.
class GuiTestCase : public QObject {
    Q_OBJECT

protected:
    // A modal window may stay open `modalLimitMs` before the watchdog closes it.
    explicit GuiTestCase(int modalLimitMs = 15000);

    virtual void BeforeEachTest() {}
    // Runs before the check for a modal window left open.
    virtual void AfterEachTest() {}

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

private:
    ModalWatchdog watchdog_;
};

}  // namespace tolv::testing
