/*
 * Prepares the application for its windows. It loads Qt's Russian catalogue and the window fonts,
 * then installs an application-wide event filter. On each top-level window's Show event, that
 * filter applies UseLargerSizeStandIns and then fits the window's captions.
 */
#include "widgets/window_environment.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QTranslator>
#include <QWidget>

#include "widgets/caption_fitting.h"
#include "widgets/font_stand_ins.h"

namespace tolv {

namespace {

// Fits the captions of each window when it is shown, after its controls have their fonts.
class CaptionFitter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow()) {
                // The fonts are set first, so that FitCaptions measures the captions with the
                // fonts the window will show.
                UseLargerSizeStandIns(widget);
                FitCaptions(widget);
            }
        }
        // Returning false lets every event still reach its target: the filter only acts alongside
        // it.
        return false;
    }
};

}  // namespace

QString DefaultTranslationFolder()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

bool LoadQtRussianTexts(QCoreApplication& app, const QString& folder)
{
    // Parented to app so that it lives as long as the application; on failure it is deleted at
    // once, so nothing half-set-up stays behind.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_ru"), folder) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}

void SetUpWindowEnvironment(QApplication& app)
{
    LoadQtRussianTexts(app, DefaultTranslationFolder());
    LoadWindowFonts(DefaultFontFolders());
    app.installEventFilter(new CaptionFitter(&app));
}

}  // namespace tolv
