#include "widgets/font_stand_ins.h"

#include <thread>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <locale.h>

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QWidget>

namespace tolv {

namespace {

// The thread that reads fontconfig's configuration ahead of the application object: parsing
// the configuration files is the largest single cost of the fonts at start-up.
class FontConfigurationReader {
public:
    ~FontConfigurationReader() { Wait(); }

    void Start()
    {
        if (!thread_.joinable())
            thread_ = std::thread(Read);
    }
    void Wait()
    {
        if (thread_.joinable())
            thread_.join();
    }

private:
    // Fontconfig reads the decimal numbers of its files through the C library's locale, which
    // the application object sets meanwhile: this thread reads them in a "C" locale of its own.
    static void Read()
    {
        const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
        if (c)
            uselocale(c);
        FcInit();
        if (c) {
            uselocale(LC_GLOBAL_LOCALE);
            freelocale(c);
        }
    }

    std::thread thread_;
};

FontConfigurationReader& FontConfiguration()
{
    static FontConfigurationReader reader;
    return reader;
}

// Registers each of `standIn`'s files from the first folder whose copy carries the family;
// true when any did.
bool LoadFontFiles(const FontStandIn& standIn, const QStringList& folders)
{
    const QString family = QString::fromLatin1(standIn.family);
    bool loaded = false;
    for (const char* file : standIn.files) {
        if (!file)
            continue;
        for (const QString& folder : folders) {
            const QString path = QDir(folder).filePath(QString::fromLatin1(file));
            if (!QFileInfo::exists(path))
                continue;
            const int id = QFontDatabase::addApplicationFont(path);
            if (id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(family)) {
                loaded = true;
                break;
            }
        }
    }
    return loaded;
}

// Fontconfig rules that put each family's substitute straight after the family in every
// request that starts with it, ahead of whatever the system's own rules add: the substitute
// serves exactly while the family itself is not installed.
QByteArray SubstituteRules(const std::vector<const FontStandIn*>& standIns)
{
    QByteArray rules =
        R"(<?xml version="1.0"?><!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd"><fontconfig>)";
    for (const FontStandIn* standIn : standIns) {
        rules += R"(<match target="pattern"><test qual="first" name="family"><string>)";
        rules += standIn->family;
        rules += R"(</string></test><edit name="family" mode="prepend_first" binding="strong"><string>)";
        rules += standIn->family;
        rules += "</string><string>";
        rules += standIn->substitute;
        rules += "</string></edit></match>";
    }
    rules += "</fontconfig>";
    return rules;
}

// Qt asks fontconfig for the fallbacks of a family it does not have in any case. A substitute
// set in Qt as well makes it also ask, for every face it then loads, for the fallbacks of the
// face's own family, and each asking sorts every installed font: more than the font files and
// the translations cost together. So fontconfig gets the substitutes, and Qt only where
// fontconfig refuses them. A repeated rule changes nothing.
void UseSubstitutes(const std::vector<const FontStandIn*>& standIns)
{
    if (standIns.empty())
        return;
    const QByteArray rules = SubstituteRules(standIns);
    const auto* text = reinterpret_cast<const FcChar8*>(rules.constData());
    if (FcConfigParseAndLoadFromMemory(FcConfigGetCurrent(), text, FcTrue))
        return;
    for (const FontStandIn* standIn : standIns) {
        const QString family = QString::fromLatin1(standIn->family);
        QFont::removeSubstitutions(family);
        QFont::insertSubstitution(family, QString::fromLatin1(standIn->substitute));
    }
}

}  // namespace

void StartReadingFontConfiguration()
{
    FontConfiguration().Start();
}

QStringList DefaultFontFolders()
{
    return {QStringLiteral("/usr/share/wine/fonts")};
}

QStringList LoadWindowFonts(const QStringList& folders)
{
    FontConfiguration().Wait();
    QStringList loaded;
    std::vector<const FontStandIn*> missing;
    for (const FontStandIn& standIn : kFontStandIns) {
        if (LoadFontFiles(standIn, folders))
            loaded << QString::fromLatin1(standIn.family);
        else
            missing.push_back(&standIn);
    }
    UseSubstitutes(missing);
    return loaded;
}

void UseLargerSizeStandIns(QWidget* window)
{
    if (!window)
        return;
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* widget : widgets) {
        if (!widget->testAttribute(Qt::WA_SetFont))
            continue;  // inherits its parent's, which is handled there
        QFont font = widget->font();
        for (const FontStandIn& standIn : kFontStandIns) {
            if (standIn.largestPixelSize <= 0 || font.family() != QLatin1String(standIn.family) ||
                font.pixelSize() <= standIn.largestPixelSize)
                continue;
            if (QFontInfo(font).family() != font.family())
                break;  // the bitmap face is not installed: the substitute scales already
            font.setFamily(QString::fromLatin1(standIn.largerSubstitute));
            widget->setFont(font);
            break;
        }
    }
}

}  // namespace tolv
