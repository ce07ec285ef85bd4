// The main window's two lists at a short and at a long length, driven on the offscreen platform:
// adding one payment (timed as the user waits for it: "Добавить", the payment dialog saved, the
// row listed and selected, and the window's pending layout and painting), deleting one, and
// showing the result table of a calculation over that many payments.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include "calculator/date_edit.h"
#include "calculator/main_window.h"
#include "calculator/payment_dialog.h"
#include "core/dates.h"
#include "core/edition.h"
#include "dbf_fixture.h"
#include "widgets/window_environment.h"

namespace {

// One rate a year, 1950 to 2099, so that payments on many thousand days all have one.
std::vector<tolv::testing::FixtureRecord> YearlyRates()
{
    std::vector<tolv::testing::FixtureRecord> records;
    for (int year = 1950; year < 2100; ++year) {
        const std::string y = std::to_string(year);
        records.push_back({y + "0101", y + "1231", std::to_string(10 + year % 20) + ".50"});
    }
    return records;
}

// The current edition's main window, activated.
struct Window {
    tolv::testing::TempDir dir;
    std::unique_ptr<tolv::TMainForm> form;

    Window()
    {
        tolv::testing::WriteRateTable(dir.file("STAVKA.DBF"), YearlyRates());
        form = std::make_unique<tolv::TMainForm>(tolv::Edition::Current,
                                                 QString::fromStdString(dir.file("tolv")));
        form->show();
        while (!form->Activated())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::processEvents();
    }
};

const tolv::Date kLastPayment = tolv::EncodeDate(2074, 12, 31);

// Payments of 1.00 on consecutive days up to kLastPayment, listed as "Добавить" lists them but
// put straight into the list: adding them one by one through the dialog would only make the
// set-up slow.
void FillTo(QTableWidget* list, int rows)
{
    while (list->rowCount() < rows) {
        const int row = list->rowCount();
        const std::string day = tolv::FormatDate(kLastPayment - (rows - 1 - row));
        const QString cells[] = {QStringLiteral("   ") + QString::fromStdString(day), QStringLiteral("1.00"),
                                 QStringLiteral("933\\BYN")};
        list->insertRow(row);
        for (int column = 0; column < list->columnCount(); ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            list->setItem(row, column, item);
        }
    }
    QCoreApplication::processEvents();
}

// Saves the payment dialog that the next "Добавить" opens.
void SaveNextPaymentDialog()
{
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<tolv::TFormSUM*>(QApplication::activeModalWidget());
        if (!dialog) {
            std::fputs("the payment dialog did not open\n", stderr);
            std::abort();
        }
        dialog->DateEdit1->setText(QStringLiteral("05.03.2013"));
        dialog->Edit1->setText(QStringLiteral("1234.5"));
        dialog->Button2->click();
    });
}

void BM_AddPayment(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    Window window;
    QTableWidget* list = window.form->ListViewSUM;
    FillTo(list, rows);
    for (auto _ : state) {
        SaveNextPaymentDialog();
        window.form->Button4Click();
        QCoreApplication::processEvents();
        state.PauseTiming();
        if (list->rowCount() != rows + 1) {
            state.SkipWithError("no row added");
            break;
        }
        list->removeRow(rows);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_AddPayment)->Arg(10)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_DeletePayment(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    Window window;
    QTableWidget* list = window.form->ListViewSUM;
    window.form->Button5->setEnabled(true);
    for (auto _ : state) {
        state.PauseTiming();
        FillTo(list, rows);
        list->selectRow(rows - 1);
        state.ResumeTiming();
        window.form->Button5Click();
        QCoreApplication::processEvents();
        state.PauseTiming();
        if (list->rowCount() != rows - 1) {
            state.SkipWithError("no row deleted");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_DeletePayment)->Arg(10)->Arg(10000)->Unit(benchmark::kMillisecond);

// "Рассчитать пени" over that many payments: the calculation and the result table it fills,
// one row per payment day and one more.
void BM_ShowResult(benchmark::State& state)
{
    const int payments = static_cast<int>(state.range(0));
    Window window;
    tolv::TMainForm& form = *window.form;
    FillTo(form.ListViewSUM, payments);
    form.DateEdit1->setText(QString::fromStdString(tolv::FormatDate(kLastPayment - (payments - 1))));
    form.LabeledEdit2->setText(QStringLiteral("1000000000"));
    form.DateEdit2->setText(QStringLiteral("31.12.2075"));
    for (auto _ : state) {
        form.Button3Click();
        QCoreApplication::processEvents();
    }
    if (form.ListViewTOLV->rowCount() != payments + 1)
        state.SkipWithError("the result table is not complete");
    state.counters["rows"] = form.ListViewTOLV->rowCount();
}
BENCHMARK(BM_ShowResult)->Arg(10)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Figures, not pictures: no window shows on the desktop unless a platform is asked for.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tolv::SetUpWindowEnvironment(app);  // the windows as the programs show them
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
