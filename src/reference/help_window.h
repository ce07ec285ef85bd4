#pragma once

#include <QDialog>

#include "core/edition.h"

namespace tolv {

// The usage help of the given edition.
class TFormHELP : public QDialog {
    Q_OBJECT
public:
    explicit TFormHELP(Edition edition, QWidget* parent = nullptr);
    ~TFormHELP() override;
};

}  // namespace tolv
