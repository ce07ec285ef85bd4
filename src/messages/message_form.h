#pragma once

// The message dialog's window and the pieces that build it; ShowMessageDialogAt in
// message_dialog.h is the entry point for the rest of the program.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include <QDialog>
#include <QFont>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QStyle>

#include "core/message_sink.h"
#include "messages/dialog_buttons.h"
#include "messages/dialog_layout.h"

class QFontMetrics;

namespace tolv {

// Standard icon of each kind; Custom has none.
inline const std::array<std::optional<QStyle::StandardPixmap>, 5> KindIcons = {
    QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxCritical, QStyle::SP_MessageBoxInformation,
    QStyle::SP_MessageBoxQuestion, std::nullopt};

// Widths (caption + 8) remembered for the whole process: each entry is measured by the
// first dialog that has the button and never changes afterwards, even if the font does.
const ButtonWidthTable& ButtonWidthCache();

struct CharSize {
    int width = 0;   // average over the 116 Latin and Cyrillic letters, truncated
    int height = 0;  // the font's line height (ascent + descent)
};
CharSize AverageCharSize(const QFontMetrics& metrics);

// The toolkit's message-box font, which by default is the application's window font.
QFont MessageFont();

// Measuring as the dialog draws: a caption on one line, the text word-wrapped within
// `limit`; "&" marks a mnemonic in both ("&&" shows one "&"); tabs in the text are expanded.
int MeasureCaption(const QFontMetrics& metrics, const QString& caption);
QSize MeasureText(const QFontMetrics& metrics, const QString& text, int limit);
// The text as the dialog shows it: its lines, broken by BreakIntoLines, joined with "\n".
QString BreakText(const QFontMetrics& metrics, const QString& text, int limit);

// The message text: a label that keeps the whole text and draws the lines it was measured
// with, so that the toolkit breaks no word of its own accord.
class MessageTextLabel final : public QLabel {
    Q_OBJECT
public:
    MessageTextLabel(const QString& text, QString lines, QWidget* parent);
    // Drawing and measuring flags of the broken lines.
    static constexpr int kFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs | Qt::TextShowMnemonic;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString lines_;
};

class TMessageForm final : public QDialog {
    Q_OBJECT
public:
    explicit TMessageForm(QWidget* owner = nullptr);

    // No help service exists on this platform: the Help button does nothing and the
    // dialog stays open.
    void HelpButtonPressed();

    void setHelpContext(std::int32_t context) { helpContext_ = context; }
    std::int32_t helpContext() const { return helpContext_; }
    void setHelpFile(const QString& file) { helpFile_ = file; }
    QString helpFile() const { return helpFile_; }

    // The button Esc presses; without one Esc does nothing.
    void setCancelButton(QPushButton* button) { cancelButton_ = button; }
    QPushButton* cancelButton() const { return cancelButton_; }

    // The button that carries the default mark while no button has the focus.
    void setDefaultButton(QPushButton* button);

    // Registers a push button: while it has the focus it takes over the default mark, and
    // Return/Enter clicks it.
    void watchButton(QPushButton* button);

public Q_SLOTS:
    // Closing the window without a button (close box, Alt+F4, application quitting).
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::int32_t helpContext_ = 0;
    QString helpFile_;
    QPointer<QPushButton> cancelButton_;
    QPointer<QPushButton> defaultButton_;
};

// A new dialog, laid out and placed at its provisional (screen-centred) position, not shown.
std::unique_ptr<TMessageForm> BuildMessageDialog(const QString& text, MessageKind kind,
                                                 DialogButtons buttons);

}  // namespace tolv
