/*
 * Passes an amount field's text through CommaToPoint, writing the result back only when the filter
 * changed it.
 */
#include "calculator/amount_field.h"

#include <QLineEdit>
#include <QString>

#include "core/amounts.h"

namespace tolv {

void ApplyCommaToPoint(QLineEdit& field)
{
    const CommaFilterOutcome outcome = CommaToPoint(field.text().toStdString());
    if (!outcome.changed)
        return;
    field.setText(QString::fromStdString(outcome.text));
    field.deselect();
    // The caret position comes from the filter, because setText moves the cursor to the end.
    field.setCursorPosition(outcome.caret);
}

}  // namespace tolv
