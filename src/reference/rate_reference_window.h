#pragma once

#include <QDialog>

namespace tolv {
class RateTable;

// The read-only window over the open rate table. The caller switches the table's filter off
// before showing it and frees the window after it closes.
class TFormSTAVKA : public QDialog {
    Q_OBJECT
public:
    TFormSTAVKA(RateTable& table, QWidget* parent = nullptr);
    ~TFormSTAVKA() override;
};

}  // namespace tolv
