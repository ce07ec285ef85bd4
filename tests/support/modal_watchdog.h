#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace tolv::testing {

// Keeps a GUI test from hanging on a modal window it did not expect: a modal window that
// stays open longer than the limit is recorded and closed. Take the report in cleanup(), so
// that one test's stray window is not held against the tests after it.
class ModalWatchdog : public QObject {
public:
    explicit ModalWatchdog(int limitMs = 15000, QObject* parent = nullptr)
        : QObject(parent), limitMs_(limitMs)
    {
        timer_.setInterval(100);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { Check(); });
        timer_.start();
    }

    // What was closed since the last call (empty when nothing was), and a fresh start.
    QString take()
    {
        seen_ = nullptr;
        return std::exchange(what_, QString());
    }

private:
    void Check()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != seen_) {
            seen_ = modal;
            since_.start();
            return;
        }
        if (!modal || since_.elapsed() < limitMs_)
            return;
        what_ += QStringLiteral("unexpected modal window left open: '%1' (%2)\n")
                     .arg(modal->windowTitle(), QString::fromLatin1(modal->metaObject()->className()));
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        seen_ = nullptr;
    }

    int limitMs_;
    QTimer timer_;
    QPointer<QWidget> seen_;
    QElapsedTimer since_;
    QString what_;
};

}  // namespace tolv::testing
