#include "calculator/main_window.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QTimer>

#include "calculator/amount_field.h"
#include "calculator/date_edit.h"
#include "calculator/focus_move.h"
#include "calculator/payment_dialog.h"
#include "calculator/window_messages.h"
#include "core/amounts.h"
#include "core/calculation.h"
#include "core/dates.h"
#include "core/formats.h"
#include "core/payment_check.h"
#include "core/rate_table.h"
#include "reference/help_window.h"
#include "reference/rate_reference_window.h"
#include "widgets/dialog_frame.h"
#include "widgets/enter_key.h"

namespace tolv {

namespace {

constexpr const char* kChoosePaymentMessage = "Укажите платеж, который вы желаете удалить!";
const QColor kNavy(0, 0, 128);

// Where the controls stand; the 2014 window is 24 px narrower and some controls move.
struct Layout {
    int clientWidth;
    int inputX;  // DateEdit1, LabeledEdit2, DateEdit2 and their labels
    int label1Width;
    int label1Top;
    int listX;  // Label3, ListViewSUM
    int listWidth;
    int label4X;
    int label6X;
    int addButtonsX;  // Button4, Button5
    int frameX;       // Bevel1, ListViewTOLV, Label5
    int frameWidth;
    int label7Width;
    int bottomButtonsX[4];  // Button3, Button2, Button6, Button1
};

constexpr Layout kCurrentLayout{816, 54, 270, 34, 346, 312, 350, 426, 686, 22, 771, 109, {25, 224, 423, 623}};
constexpr Layout k2014Layout{792, 73, 195, 36, 376, 257, 380, 456, 645, 28, 736, 141, {25, 213, 402, 591}};

constexpr int kClientHeight = 517;
constexpr int kBorder = 6;
constexpr int kBottomBarHeight = 41;

QFont FieldFont()
{
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(12);
    font.setBold(true);
    return font;
}

QFont ListFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    font.setBold(true);
    return font;
}

void SetTextColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

QLabel* MakeLabel(const char* name, const QString& caption, QWidget* parent, const QRect& geometry,
                  bool wrap = false)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    label->setWordWrap(wrap);
    label->setAlignment(Qt::AlignLeft | (wrap ? Qt::AlignBottom : Qt::AlignVCenter));
    return label;
}

// A right-aligned total. Where even the widest room it may take cannot hold the number, its
// leading digits give way to "…", so that a cut number never passes for a whole one.
class TotalLabel final : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        const QRect area = contentsRect();
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideLeft, area.width());
        if (shown == text()) {
            QLabel::paintEvent(event);
            return;
        }
        QPainter painter(this);
        style()->drawItemText(&painter, area, alignment(), palette(), isEnabled(), shown, foregroundRole());
    }
};

QLabel* MakeTotal(const char* name, QWidget* parent, const QRect& geometry)
{
    auto* label = new TotalLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// Each column's own width, kept on its header item (which moves with its column); a column only
// ever grows past it.
constexpr int kDeclaredWidthRole = Qt::UserRole + 1;

// A list in report style, as the payments list and the result table show their rows.
// - It scrolls by whole rows, and every position shows its top row whole: at the end of the
//   list Qt's own item scrolling would line the last row up with the bottom edge instead and
//   leave a sliver of the top row under the column header.
// - A number cut short would read as another number, so each column is as wide as its widest
//   cell needs (the list then scrolls sideways), and back at its own width when the texts fit.
//   The width each cell needs is kept, and per column how many cells need each width, so that
//   a row added or removed costs the same however long the list is.
class ReportListView final : public QTableWidget {
public:
    ReportListView(int columns, QWidget* parent) : QTableWidget(0, columns, parent)
    {
        setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        const QAbstractItemModel* cells = model();
        connect(cells, &QAbstractItemModel::rowsInserted, this, &ReportListView::RowsInserted);
        connect(cells, &QAbstractItemModel::rowsRemoved, this, &ReportListView::RowsRemoved);
        connect(cells, &QAbstractItemModel::dataChanged, this, &ReportListView::CellsChanged);
        // Whatever else rearranges the cells has them all measured again.
        connect(cells, &QAbstractItemModel::modelReset, this, &ReportListView::MeasureAll);
        connect(cells, &QAbstractItemModel::layoutChanged, this, &ReportListView::MeasureAll);
        connect(cells, &QAbstractItemModel::rowsMoved, this, &ReportListView::MeasureAll);
        connect(cells, &QAbstractItemModel::columnsInserted, this, &ReportListView::MeasureAll);
        connect(cells, &QAbstractItemModel::columnsRemoved, this, &ReportListView::MeasureAll);
        connect(cells, &QAbstractItemModel::columnsMoved, this, &ReportListView::MeasureAll);
        MeasureAll();
    }

    // The model, a child of the view, outlives this part of it and signals a reset as it goes.
    ~ReportListView() override { disconnect(model(), nullptr, this, nullptr); }

    void doItemsLayout() override
    {
        QTableWidget::doItemsLayout();
        KeepTopRowWhole();
    }

protected:
    void scrollContentsBy(int dx, int dy) override
    {
        QTableWidget::scrollContentsBy(dx, dy);
        KeepTopRowWhole();
    }

    void updateGeometries() override
    {
        QTableWidget::updateGeometries();
        KeepTopRowWhole();
    }

    void changeEvent(QEvent* event) override
    {
        QTableWidget::changeEvent(event);
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            MeasureAll();
    }

private:
    // The scroll bar counts rows; the rows start at the one it points to, also at its end.
    void KeepTopRowWhole()
    {
        if (verticalScrollMode() != QAbstractItemView::ScrollPerItem)
            return;
        QHeaderView* rows = verticalHeader();
        const int before = rows->offset();
        rows->setOffsetToSectionPosition(verticalScrollBar()->value());
        if (rows->offset() != before)
            viewport()->update();
    }

    // What a cell needs; an empty one (a row just inserted, before its items are set) needs nothing.
    int CellWidth(int row, int column) const
    {
        if (!item(row, column))
            return 0;
        return itemDelegate()->sizeHint(cellOption_, model()->index(row, column)).width();
    }

    std::size_t Offset(int row) const
    {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_);
    }

    void Count(int column, int width) { ++widthCounts_[static_cast<std::size_t>(column)][width]; }

    void Forget(int column, int width)
    {
        std::map<int, int>& counts = widthCounts_[static_cast<std::size_t>(column)];
        const auto it = counts.find(width);
        if (it != counts.end() && --it->second == 0)
            counts.erase(it);
    }

    void RowsInserted(const QModelIndex& parent, int first, int last)
    {
        if (parent.isValid())
            return;
        std::vector<int> widths;
        widths.reserve(Offset(last - first + 1));
        for (int row = first; row <= last; ++row) {
            for (int column = 0; column < columns_; ++column) {
                widths.push_back(CellWidth(row, column));
                Count(column, widths.back());
            }
        }
        cellWidths_.insert(cellWidths_.begin() + static_cast<std::ptrdiff_t>(Offset(first)), widths.begin(),
                           widths.end());
        FitColumns();
    }

    void RowsRemoved(const QModelIndex& parent, int first, int last)
    {
        if (parent.isValid())
            return;
        const auto begin = cellWidths_.begin() + static_cast<std::ptrdiff_t>(Offset(first));
        const auto end = cellWidths_.begin() + static_cast<std::ptrdiff_t>(Offset(last + 1));
        for (auto cell = begin; cell != end; ++cell)
            Forget(static_cast<int>((cell - cellWidths_.begin()) % columns_), *cell);
        cellWidths_.erase(begin, end);
        FitColumns();
    }

    void CellsChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight)
    {
        if (!topLeft.isValid() || topLeft.parent().isValid())
            return;
        if (Offset(bottomRight.row() + 1) > cellWidths_.size() || bottomRight.column() >= columns_) {
            MeasureAll();
            return;
        }
        for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
            for (int column = topLeft.column(); column <= bottomRight.column(); ++column) {
                int& kept = cellWidths_[Offset(row) + static_cast<std::size_t>(column)];
                const int width = CellWidth(row, column);
                if (width == kept)
                    continue;
                Forget(column, kept);
                Count(column, width);
                kept = width;
            }
        }
        for (int column = topLeft.column(); column <= bottomRight.column(); ++column)
            FitColumn(column);
    }

    void MeasureAll()
    {
        cellOption_ = QStyleOptionViewItem();
        cellOption_.initFrom(this);
        cellOption_.font = font();
        cellOption_.fontMetrics = QFontMetrics(font());
        columns_ = columnCount();
        widthCounts_.assign(static_cast<std::size_t>(columns_), {});
        cellWidths_.clear();
        RowsInserted(QModelIndex(), 0, rowCount() - 1);
    }

    void FitColumn(int column)
    {
        const QTableWidgetItem* header = horizontalHeaderItem(column);
        const int own = header ? header->data(kDeclaredWidthRole).toInt() : columnWidth(column);
        const std::map<int, int>& counts = widthCounts_[static_cast<std::size_t>(column)];
        const int widest = counts.empty() ? 0 : counts.rbegin()->first + (showGrid() ? 1 : 0);
        const int width = std::max(own, widest);
        if (width != columnWidth(column))
            setColumnWidth(column, width);
    }

    void FitColumns()
    {
        for (int column = 0; column < columns_; ++column)
            FitColumn(column);
    }

    QStyleOptionViewItem cellOption_;  // taken anew with every change of font or style
    int columns_ = 0;
    std::vector<int> cellWidths_;                  // row by row, columns_ to a row
    std::vector<std::map<int, int>> widthCounts_;  // per column: width -> cells that need it
};

struct Column {
    const char* caption;
    int width;
    Qt::Alignment alignment;
};

QTableWidget* MakeListView(const char* name, QWidget* parent, const QRect& geometry,
                           const std::vector<Column>& columns)
{
    auto* view = new ReportListView(static_cast<int>(columns.size()), parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setGeometry(geometry);
    view->setFont(ListFont());
    SetTextColour(view, QPalette::Text, kNavy);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setShowGrid(true);
    view->setWordWrap(false);
    view->setTabKeyNavigation(false);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(18);
    view->horizontalHeader()->setHighlightSections(false);
    view->horizontalHeader()->setSectionsClickable(false);
    view->horizontalHeader()->setFont(parent->font());
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        auto* header = new QTableWidgetItem(QString::fromUtf8(columns[static_cast<std::size_t>(i)].caption));
        header->setTextAlignment(columns[static_cast<std::size_t>(i)].alignment | Qt::AlignVCenter);
        header->setData(kDeclaredWidthRole, columns[static_cast<std::size_t>(i)].width);
        view->setHorizontalHeaderItem(i, header);
        view->setColumnWidth(i, columns[static_cast<std::size_t>(i)].width);
    }
    return view;
}

// Appends a row of texts; each cell takes its column's alignment.
int AppendRow(QTableWidget* view, const std::vector<QString>& cells)
{
    const int row = view->rowCount();
    view->insertRow(row);
    const int count = std::min(view->columnCount(), static_cast<int>(cells.size()));
    for (int i = 0; i < count; ++i) {
        auto* item = new QTableWidgetItem(cells[static_cast<std::size_t>(i)]);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        const QTableWidgetItem* header = view->horizontalHeaderItem(i);
        item->setTextAlignment(header ? Qt::Alignment(header->textAlignment())
                                      : (Qt::AlignLeft | Qt::AlignVCenter));
        view->setItem(row, i, item);
    }
    return row;
}

QString CellText(const QTableWidget* view, int row, int column)
{
    const QTableWidgetItem* item = view->item(row, column);
    return item ? item->text() : QString();
}

int SelectedRow(const QTableWidget* view)
{
    const QModelIndexList rows = view->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void SelectRow(QTableWidget* view, int row)
{
    view->setCurrentCell(row, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

}  // namespace

TMainForm::TMainForm(Edition edition, QString executablePath, QWidget* parent)
    : QWidget(parent, Qt::Window), edition_(edition), executablePath_(std::move(executablePath))
{
    BuildControls();
    // The window sees every key pressed in any of its controls first.
    qApp->installEventFilter(this);
}

TMainForm::~TMainForm() = default;

void TMainForm::BuildControls()
{
    const EditionTraits& traits = Traits(edition_);
    const Layout& layout = traits.hasCurrency ? kCurrentLayout : k2014Layout;

    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QString::fromUtf8(traits.mainCaption));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(layout.clientWidth, kClientHeight);
    QFont windowFont(QStringLiteral("Verdana"));
    windowFont.setPixelSize(11);
    setFont(windowFont);
    // The inner border shows the desktop colour around the two panels.
    // The panels keep the standard face colour; set explicitly so that they do not inherit
    // the border's colour from the window.
    QPalette standard = QApplication::palette();
    standard.setColor(QPalette::Window, standard.color(QPalette::Window));
    SetTextColour(this, QPalette::Window, QColor(0, 128, 128));
    setAutoFillBackground(true);

    const int panelWidth = layout.clientWidth - 2 * kBorder;
    const int panel1Height = kClientHeight - 2 * kBorder - kBottomBarHeight;

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setGeometry(kBorder, kBorder, panelWidth, panel1Height);
    Panel1->setPalette(standard);
    Panel1->setAutoFillBackground(true);

    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel2->setGeometry(kBorder, kBorder + panel1Height, panelWidth, kBottomBarHeight);
    Panel2->setPalette(standard);
    Panel2->setAutoFillBackground(true);

    Bevel1 = new QFrame(Panel1);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Raised);
    Bevel1->setGeometry(layout.frameX, 26, layout.frameWidth, 201);

    // Left column: the three inputs.
    const int x = layout.inputX;
    Label1 = MakeLabel("Label1", QString::fromUtf8(traits.dateOblCaption), Panel1,
                       QRect(x, layout.label1Top, layout.label1Width, 67 - 2 - layout.label1Top), true);

    DateEdit1 = new DateEdit(Panel1);
    DateEdit1->setObjectName(QStringLiteral("DateEdit1"));
    DateEdit1->setGeometry(x, 67, 141, 21);
    DateEdit1->setToolTip(QStringLiteral("Дата возникновения налогового обязательства ( dd.mm.yyyy)"));
    Label1->setBuddy(DateEdit1);

    const bool sumCaptionWraps = traits.hasCurrency;
    LabeledEdit2Label =
        MakeLabel("LabeledEdit2Label", QString::fromUtf8(traits.sumOblCaption), Panel1,
                  sumCaptionWraps ? QRect(x, 94, 230, 28) : QRect(x, 107, 260, 15), sumCaptionWraps);
    LabeledEdit2 = new QLineEdit(Panel1);
    LabeledEdit2->setObjectName(QStringLiteral("LabeledEdit2"));
    LabeledEdit2->setGeometry(x, 124, 141, 21);
    LabeledEdit2->setMaxLength(20);
    LabeledEdit2Label->setBuddy(LabeledEdit2);

    Label2 = MakeLabel("Label2", QStringLiteral("Дата расчета пени ( дд.мм.гггг ):"), Panel1,
                       QRect(x, 163, 260, 15));
    DateEdit2 = new DateEdit(Panel1);
    DateEdit2->setObjectName(QStringLiteral("DateEdit2"));
    DateEdit2->setGeometry(x, 180, 141, 21);
    DateEdit2->setDefaultToday(true);
    Label2->setBuddy(DateEdit2);

    for (QLineEdit* field :
         {static_cast<QLineEdit*>(DateEdit1), LabeledEdit2, static_cast<QLineEdit*>(DateEdit2)}) {
        field->setFont(FieldFont());
        SetTextColour(field, QPalette::Text, kNavy);
    }

    // Middle column: the payments list and its total.
    Label3 = MakeLabel(
        "Label3",
        QStringLiteral("Суммы, уплаченные плательщиком в счет исполнения налогового обязательства:"), Panel1,
        QRect(layout.listX, 34, layout.listWidth, 30), true);

    std::vector<Column> paymentColumns{{"Дата уплаты", 90, Qt::AlignLeft}, {"Сумма ", 140, Qt::AlignRight}};
    if (traits.hasCurrency)
        paymentColumns.push_back({"Валюта", 62, Qt::AlignLeft});
    ListViewSUM =
        MakeListView("ListViewSUM", Panel1, QRect(layout.listX, 67, layout.listWidth, 134), paymentColumns);
    Label3->setBuddy(ListViewSUM);

    Label4 = MakeLabel("Label4", QStringLiteral("Итого:"), Panel1, QRect(layout.label4X, 205, 45, 16));
    Label6 = MakeTotal("Label6", Panel1, QRect(layout.label6X, 205, 145, 16));
    label6Place_ = TotalPlace{Label6, Label4, x};
    if (traits.hasCurrency)
        Label9 = MakeLabel("Label9", QString::fromLatin1(kCurrencyCode), Panel1,
                           QRect(layout.label6X + 145 + 4, 205, 60, 16));

    // Right column: add and delete.
    Button4 = new QPushButton(QStringLiteral("Добавить"), Panel1);
    Button4->setObjectName(QStringLiteral("Button4"));
    Button4->setGeometry(layout.addButtonsX, 91, 75, 25);
    Button4->setToolTip(QStringLiteral("Добавить новый уплаченный платеж в список (кнопка <<Insert>>)"));
    Button5 = new QPushButton(QStringLiteral("Удалить"), Panel1);
    Button5->setObjectName(QStringLiteral("Button5"));
    Button5->setGeometry(layout.addButtonsX, 124, 75, 25);
    Button5->setToolTip(QStringLiteral("Удалить уплаченный платеж из списка"));

    // The result table and the total penalty.
    Label5 = MakeLabel("Label5", QStringLiteral("Пени:"), Panel1, QRect(layout.frameX, 240, 80, 18));
    QFont headingFont(QStringLiteral("Verdana"));
    headingFont.setPixelSize(13);
    headingFont.setBold(true);
    headingFont.setUnderline(true);
    Label5->setFont(headingFont);

    std::vector<Column> resultColumns{{"Начало периода", 110, Qt::AlignLeft},
                                      {"Оконч. периода", 110, Qt::AlignHCenter},
                                      {"Кол-во дней", 90, Qt::AlignHCenter},
                                      {"Ставка рефин.", 100, Qt::AlignHCenter},
                                      {"Сумма налог. обяз-ва", 150, Qt::AlignRight},
                                      {"Пени", traits.hasCurrency ? 125 : 150, Qt::AlignRight}};
    if (traits.hasCurrency)
        resultColumns.push_back({"Валюта", 62, Qt::AlignLeft});
    ListViewTOLV = MakeListView("ListViewTOLV", Panel1, QRect(layout.frameX, 263, layout.frameWidth, 179),
                                resultColumns);
    SetTextColour(ListViewTOLV, QPalette::Base, standard.color(QPalette::Button));
    Label5->setBuddy(ListViewTOLV);

    const int frameRight = layout.frameX + layout.frameWidth;
    const int currencyWidth = traits.hasCurrency ? 55 : 0;
    const int label7X = frameRight - currencyWidth - layout.label7Width - (traits.hasCurrency ? 4 : 0);
    Label8 = MakeLabel("Label8", QStringLiteral("Итого:"), Panel1, QRect(label7X - 50, 445, 45, 16));
    Label7 = MakeTotal("Label7", Panel1, QRect(label7X, 445, layout.label7Width, 16));
    label7Place_ = TotalPlace{Label7, Label8, layout.frameX};
    if (traits.hasCurrency)
        Label10 = MakeLabel("Label10", QString::fromLatin1(kCurrencyCode), Panel1,
                            QRect(frameRight - currencyWidth, 445, currencyWidth, 16));
    for (QLabel* total : {Label6, Label7}) {
        total->setFont(ListFont());
        SetTextColour(total, QPalette::WindowText, kNavy);
    }

    // The button bar.
    Button3 = new QPushButton(QStringLiteral("Рассчитать пени"), Panel2);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button2 = new QPushButton(QStringLiteral("Ставки рефинансирования"), Panel2);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button6 = new QPushButton(QStringLiteral("Как пользоваться ?"), Panel2);
    Button6->setObjectName(QStringLiteral("Button6"));
    Button1 = new QPushButton(QStringLiteral("Выход"), Panel2);
    Button1->setObjectName(QStringLiteral("Button1"));
    QPushButton* const bar[4] = {Button3, Button2, Button6, Button1};
    for (int i = 0; i < 4; ++i)
        bar[i]->setGeometry(layout.bottomButtonsX[i], 8, 172, 25);

    // No default button: Enter presses only the focused button (the application filter).
    for (QPushButton* button : {Button1, Button2, Button3, Button4, Button5, Button6}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    QWidget* order[] = {DateEdit1,    LabeledEdit2, DateEdit2, Button4, Button5, ListViewSUM,
                        ListViewTOLV, Button3,      Button2,   Button1, Button6};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(Button1, &QPushButton::clicked, this, &TMainForm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TMainForm::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TMainForm::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TMainForm::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TMainForm::Button5Click);
    connect(Button6, &QPushButton::clicked, this, &TMainForm::Button6Click);
    connect(LabeledEdit2, &QLineEdit::textChanged, this, &TMainForm::LabeledEdit2Change);

    DateEdit1->setFocus();
}

template <typename Action>
void TMainForm::Guarded(Action&& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        QMessageBox::critical(this, QApplication::applicationDisplayName(), QString::fromStdString(e.what()));
    } catch (...) {
        QMessageBox::critical(this, QApplication::applicationDisplayName(), QStringLiteral("Unknown error"));
    }
}

void TMainForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!centred_) {
        centred_ = true;
        CenterOnScreen(this, this);
    }
    // Without a window manager (or on the offscreen platform) the window may never be told
    // that it became active; the first showing counts as the first activation then.
    ActivateOnce();
}

bool TMainForm::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        ActivateOnce();
    return QWidget::event(event);
}

void TMainForm::ActivateOnce()
{
    if (activated_ || activationQueued_)
        return;
    activationQueued_ = true;
    // Run from the event loop: the steps may show a modal message, which must not start
    // inside show() or inside the activation event.
    QTimer::singleShot(0, this, &TMainForm::FormActivate);
}

void TMainForm::FormActivate()
{
    if (activated_)
        return;
    activated_ = true;
    try {
        if (Traits(edition_).pointAtActivation)
            ProcessFormats().DecimalSeparator = '.';
        DateEdit2->setText(QString::fromStdString(FormatDate(Today())));
        Button5->setEnabled(false);
        ShowTotal(label6Place_, QString());
        ShowTotal(label7Place_, QString());
        totalPaid_ = 0;
        WindowMessageSink sink(this);
        table_ = executablePath_.isEmpty() ? OpenRateTableAtStartup(sink)
                                           : OpenRateTableAtStartup(executablePath_.toStdString(), sink);
        if (!table_) {
            Button2->setEnabled(false);
            Button3->setEnabled(false);
        }
    } catch (const std::exception& e) {
        Button2->setEnabled(false);
        Button3->setEnabled(false);
        QMessageBox::critical(this, QApplication::applicationDisplayName(), QString::fromStdString(e.what()));
    }
}

void TMainForm::ShowTotal(TotalPlace& place, const QString& text)
{
    QLabel* const label = place.total;
    QLabel* const caption = place.caption;
    if (!place.measured) {
        // Taken at the first use, once every box has its final size.
        place.measured = true;
        place.right = label->x() + label->width();
        place.width = label->width();
        place.captionX = caption->x();
    }
    constexpr int kCaptionGap = 4;
    constexpr int kSlack = 2;  // bold glyphs may reach a pixel beyond their advance
    const int needed = label->fontMetrics().horizontalAdvance(text) + kSlack +
                       (label->width() - label->contentsRect().width());
    const int widest = place.right - place.leftLimit - caption->width() - kCaptionGap;
    const int width = std::max(place.width, std::min(needed, widest));

    label->setText(text);
    label->setGeometry(place.right - width, label->y(), width, label->height());
    caption->move(std::min(place.captionX, label->x() - kCaptionGap - caption->width()), caption->y());
    // The whole number stays at hand where even the widest room cuts it.
    label->setToolTip(needed > width ? text : QString());
}

void TMainForm::Button1Click()
{
    close();
}

void TMainForm::Button4Click()
{
    Guarded([this] {
        TFormSUM dialog(edition_, this);
        dialog.SetRunningTotal(totalPaid_);
        const int result = dialog.exec();
        ReturnActivation(this);
        if (result != TFormSUM::kSaved)
            return;
        const QString date = dialog.DateEdit1->text();
        const std::string amountText = TrimBlanks(dialog.Edit1->text().toStdString());
        // The amount is held before the row exists, so a failure leaves no row without one.
        const double amount = ParseAmount(amountText);
        // The dialog has refused an amount that the total could not take.
        const std::optional<double> total = AddToRunningTotal(totalPaid_, amount);
        if (!total)
            throw OverflowError();
        const EditionTraits& traits = Traits(edition_);

        std::vector<QString> cells{QStringLiteral("   ") + date};
        if (traits.hasCurrency) {
            cells.push_back(QString::fromStdString(FormatAmount(RoundAmount(amount, 2), 2)));
            cells.push_back(QString::fromLatin1(kCurrencyCode));
        } else {
            cells.push_back(QString::fromStdString(FormatAmount(amount, 0)));
        }
        const int row = AppendRow(ListViewSUM, cells);
        Button5->setEnabled(true);
        // The typed amount, not the listed one, goes into the running total.
        totalPaid_ = *total;
        ShowTotal(label6Place_,
                  QString::fromStdString(traits.hasCurrency ? FormatAmount(RoundAmount(totalPaid_, 2), 2)
                                                            : FormatAmount(totalPaid_, 0)));
        MoveFocus(ListViewSUM);
        SelectRow(ListViewSUM, row);
    });
}

void TMainForm::Button5Click()
{
    Guarded([this] {
        int row = SelectedRow(ListViewSUM);
        if (row < 0) {
            if (ListViewSUM->rowCount() != 1) {
                ShowErrorMessage(this, QString::fromUtf8(kChoosePaymentMessage));
                return;
            }
            row = 0;
            SelectRow(ListViewSUM, row);
        }
        // The listed (rounded) amount leaves the total; read it before the row goes.
        const double amount = ParseAmount(CellText(ListViewSUM, row, 1).toStdString());
        // A total that a double cannot hold is never taken: nothing is removed then.
        const std::optional<double> total = AddToRunningTotal(totalPaid_, -amount);
        if (!total)
            throw OverflowError();
        ListViewSUM->removeRow(row);
        totalPaid_ = *total;
        ShowTotal(label6Place_, totalPaid_ == 0.0 ? QString()
                                                  : QString::fromStdString(FormatAmount(
                                                        totalPaid_, Traits(edition_).amountDecimals)));
        if (ListViewSUM->rowCount() == 0) {
            Button5->setEnabled(false);
            MoveFocus(Button4);
        } else {
            MoveFocus(ListViewSUM);
            SelectRow(ListViewSUM, row < ListViewSUM->rowCount() ? row : row - 1);
        }
    });
}

void TMainForm::LabeledEdit2Change()
{
    ApplyCommaToPoint(*LabeledEdit2);
}

void TMainForm::Button3Click()
{
    Guarded([this] {
        if (!table_)
            return;
        CalculationInput input;
        input.dateObl = DateEdit1->text().toStdString();
        input.dateCalc = DateEdit2->text().toStdString();
        input.sumObl = LabeledEdit2->text().toStdString();
        for (int row = 0; row < ListViewSUM->rowCount(); ++row)
            input.payments.push_back(
                {CellText(ListViewSUM, row, 0).toStdString(), CellText(ListViewSUM, row, 1).toStdString()});

        WindowMessageSink sink(this);
        const CalculationResult result = RunCalculation(input, *table_, edition_, sink);
        if (result.outcome == RunOutcome::Stopped)
            return;
        ListViewTOLV->setRowCount(0);
        for (const std::vector<std::string>& row : result.table.rows) {
            std::vector<QString> cells;
            cells.reserve(row.size());
            for (const std::string& cell : row)
                cells.push_back(QString::fromStdString(cell));
            AppendRow(ListViewTOLV, cells);
        }
        if (result.outcome == RunOutcome::Completed)
            ShowTotal(label7Place_, QString::fromStdString(result.table.total));
    });
}

void TMainForm::Button2Click()
{
    Guarded([this] {
        if (!table_)
            return;
        table_->SetFiltered(false);
        TFormSTAVKA form(*table_, this);
        form.exec();
        ReturnActivation(this);
    });
}

void TMainForm::Button6Click()
{
    Guarded([this] {
        TFormHELP form(edition_, this);
        form.exec();
        ReturnActivation(this);
    });
}

void TMainForm::DateEdit1KeyDown(int key)
{
    if (IsEnterKey(key))
        MoveFocus(LabeledEdit2);
}

void TMainForm::LabeledEdit2KeyDown(int key)
{
    if (IsEnterKey(key))
        MoveFocus(DateEdit2);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !isActiveWindow() || QApplication::activeModalWidget())
        return QWidget::eventFilter(watched, event);
    // A key that a control ignores travels up to its parents through this filter again;
    // only its first stop, the focused control, counts.
    QWidget* focus = QApplication::focusWidget();
    if (watched != (focus ? static_cast<QObject*>(focus) : this))
        return false;
    if (focus && focus->window() != this)
        return false;

    const int key = static_cast<QKeyEvent*>(event)->key();
    switch (key) {
        case Qt::Key_Insert:
            // Any modifiers; the control still gets the key afterwards.
            Button4Click();
            return false;
        case Qt::Key_Escape:
            Button1->click();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (watched == DateEdit1) {
                DateEdit1KeyDown(key);
                return true;
            }
            if (watched == LabeledEdit2) {
                LabeledEdit2KeyDown(key);
                return true;
            }
            if (auto* button = qobject_cast<QPushButton*>(watched); button && button->isEnabled()) {
                button->click();
                return true;
            }
            return false;
        default:
            return false;
    }
}

}  // namespace tolv
