#pragma once

class QLineEdit;

namespace tolv {

// The comma-to-point filter of an amount field, run from the field's change signal.
// Setting the new text raises the change signal again; that nested run finds no comma left
// and does nothing, so the recursion stops after one level.
void ApplyCommaToPoint(QLineEdit& field);

}  // namespace tolv
