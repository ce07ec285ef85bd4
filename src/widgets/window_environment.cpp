#include "widgets/window_environment.h"

#include <algorithm>
#include <thread>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <locale.h>

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLibraryInfo>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTranslator>
#include <QWidget>

namespace tolv {

namespace {

// Moves the edges of `box` out by `grow`, split between the two sides as the alignment asks:
// the aligned-to edge stays; a centred box grows on both sides.
QRect Grown(QRect box, QSize grow, Qt::Alignment alignment)
{
    if (grow.width() > 0) {
        if (alignment & Qt::AlignRight)
            box.setLeft(box.left() - grow.width());
        else if (alignment & Qt::AlignHCenter)
            box.adjust(-grow.width() / 2, 0, grow.width() - grow.width() / 2, 0);
        else
            box.setRight(box.right() + grow.width());
    }
    if (grow.height() > 0) {
        if (alignment & Qt::AlignBottom)
            box.setTop(box.top() - grow.height());
        else if (alignment & Qt::AlignVCenter)
            box.adjust(0, -grow.height() / 2, 0, grow.height() - grow.height() / 2);
        else
            box.setBottom(box.bottom() + grow.height());
    }
    return box;
}

void Regrow(QWidget* widget, QSize needed, Qt::Alignment alignment)
{
    const QSize grow(std::max(0, needed.width() - widget->width()),
                     std::max(0, needed.height() - widget->height()));
    if (grow.isNull())
        return;
    QRect box = Grown(widget->geometry(), grow, alignment);
    // A box that grew past its parent's edge would be cut there: move it back inside.
    if (const QWidget* parent = widget->parentWidget()) {
        const QRect room = parent->rect();
        box.moveLeft(std::max(room.left(), std::min(box.left(), room.right() - box.width() + 1)));
        box.moveTop(std::max(room.top(), std::min(box.top(), room.bottom() - box.height() + 1)));
    }
    // Fixed sizes are what the layout chose; the caption overrides them.
    widget->setMinimumSize(0, 0);
    widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    widget->setGeometry(box);
}

void FitLabel(QLabel* label)
{
    if (label->text().isEmpty())
        return;
    // The label's own measure of its text, with its margins, indent and frame.
    QSize needed = label->wordWrap() ? QSize(label->minimumSizeHint().width(), 0) : label->sizeHint();
    needed.setWidth(std::max(needed.width(), label->width()));
    if (label->wordWrap())
        needed.setHeight(label->heightForWidth(needed.width()));
    Regrow(label, needed, label->alignment());
}

void FitButton(QPushButton* button)
{
    if (button->text().isEmpty())
        return;
    QStyleOptionButton option;
    option.initFrom(button);
    option.features = QStyleOptionButton::None;
    if (button->isFlat())
        option.features |= QStyleOptionButton::Flat;
    if (button->autoDefault() || button->isDefault())
        option.features |= QStyleOptionButton::AutoDefaultButton;
    if (button->isDefault())
        option.features |= QStyleOptionButton::DefaultButton;
    option.text = button->text();
    const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    const QSize text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
    const QSize needed(button->width() + std::max(0, text.width() - contents.width()),
                       button->height() + std::max(0, text.height() - contents.height()));
    Regrow(button, needed, Qt::AlignCenter);
}

void FitHeader(QHeaderView* header)
{
    const QAbstractItemModel* model = header->model();
    if (!model)
        return;
    for (int section = 0; section < header->count(); ++section) {
        if (header->isSectionHidden(section))
            continue;
        if (model->headerData(section, header->orientation(), Qt::DisplayRole).toString().isEmpty())
            continue;
        const int needed = header->sectionSizeHint(section);
        if (needed > header->sectionSize(section))
            header->resizeSection(section, needed);
    }
}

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
                UseLargerSizeStandIns(widget);
                FitCaptions(widget);
            }
        }
        return false;
    }
};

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

QString DefaultTranslationFolder()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

bool LoadQtRussianTexts(QCoreApplication& app, const QString& folder)
{
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_ru"), folder) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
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

void FitCaptions(QWidget* window)
{
    if (!window)
        return;
    // A label class of its own draws its text itself and is laid out by its owner's rule.
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->isVisibleTo(window) && label->metaObject() == &QLabel::staticMetaObject)
            FitLabel(label);
    for (QPushButton* button : window->findChildren<QPushButton*>())
        if (button->isVisibleTo(window))
            FitButton(button);
    for (QHeaderView* header : window->findChildren<QHeaderView*>())
        if (header->isVisibleTo(window))
            FitHeader(header);
}

void SetUpWindowEnvironment()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return;  // no windows, no fonts
    LoadQtRussianTexts(*app, DefaultTranslationFolder());
    LoadWindowFonts(DefaultFontFolders());
    app->installEventFilter(new CaptionFitter(app));
}

}  // namespace tolv

// Runs in the constructor of every application object of a program that links this library.
// The linker keeps it through the undefined reference the library's link options add.
extern "C" void tolv_window_environment_hook()
{
    tolv::SetUpWindowEnvironment();
}
Q_COREAPP_STARTUP_FUNCTION(tolv_window_environment_hook)
