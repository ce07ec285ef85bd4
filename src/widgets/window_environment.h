#pragma once

#include <QString>

class QApplication;
class QCoreApplication;

namespace tolv {

// Installs Qt's own Russian texts (context menus, standard buttons, the calendar) from
// `folder`. Returns false, and installs nothing, when the catalogue is missing.
bool LoadQtRussianTexts(QCoreApplication& app, const QString& folder);

// Qt's translation folder.
QString DefaultTranslationFolder();

// What every window of `app` relies on: the window fonts and their stand-ins, Qt's Russian
// texts, and a filter that gives each window its larger-size stand-ins and fits its captions
// as it is shown. Called once, right after the application object is made.
void SetUpWindowEnvironment(QApplication& app);

}  // namespace tolv
