#pragma once

#include <QByteArray>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <QtGlobal>

#include "calculator/date_edit.h"

namespace tolv::testing {

// The payment dialog's controls, found by the names the dialog gives them: the dialog keeps them
// to itself, and a test reaches them as a person does, on the screen.
struct PaymentDialogControls {
    explicit PaymentDialogControls(const QWidget* dialog)
        : Panel1(Find<QFrame>(dialog, "Panel1")),
          Panel2(Find<QFrame>(dialog, "Panel2")),
          Button1(Find<QPushButton>(dialog, "Button1")),
          Button2(Find<QPushButton>(dialog, "Button2")),
          Edit1(Find<QLineEdit>(dialog, "Edit1")),
          DateEdit1(Find<tolv::DateEdit>(dialog, "DateEdit1")),
          Label1(Find<QLabel>(dialog, "Label1")),
          Label2(Find<QLabel>(dialog, "Label2"))
    {}

    QFrame* Panel1;
    QFrame* Panel2;
    QPushButton* Button1;
    QPushButton* Button2;
    QLineEdit* Edit1;
    tolv::DateEdit* DateEdit1;
    QLabel* Label1;
    QLabel* Label2;

private:
    template <typename Control>
    static Control* Find(const QWidget* dialog, const char* name)
    {
        auto* control = dialog->findChild<Control*>(QString::fromLatin1(name));
        if (!control)
            qFatal("the payment dialog has no %s", name);
        return control;
    }
};

}  // namespace tolv::testing
