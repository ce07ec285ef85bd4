// The main window's two lists at a short and at a long length, driven on the offscreen platform:
// adding one payment (timed as the user waits for it: "Добавить", the payment dialog saved, the
// row listed and selected, and the window's pending layout and painting), deleting one, and
// showing the result table of a calculation over that many payments.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include "calculator/date_edit.h"
#include "calculator/main_window.h"
#include "calculator/payment_dialog.h"
#include "calculator/report_list_model.h"
#include "core/dates.h"
#include "core/edition.h"
#include "core/payment_check.h"
#include "core/payments_ledger.h"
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

// The payments ledger that the payments list shows.
tolv::PaymentsLedger& LedgerOf(QTableView* list)
{
    auto* payments = qobject_cast<tolv::PaymentsListModel*>(list->model());
    if (!payments) {
        std::fputs("the payments list shows no ledger\n", stderr);
        std::abort();
    }
    return payments->Ledger();
}

// Payments of 1.00 on consecutive days up to kLastPayment, put straight into the ledger as
// "Добавить" puts them: adding them one by one through the dialog would only make the set-up
// slow.
void FillTo(QTableView* list, int rows)
{
    tolv::PaymentsLedger& ledger = LedgerOf(list);
    while (static_cast<int>(ledger.Rows().size()) < rows) {
        const int row = static_cast<int>(ledger.Rows().size());
        ledger.Add(tolv::AcceptedPayment{tolv::FormatDate(kLastPayment - (rows - 1 - row)), 1.0});
    }
    QCoreApplication::processEvents();
}

// Saves the payment dialog that the next "Добавить" opens, typed as a person types it.
void SaveNextPaymentDialog()
{
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<tolv::TFormSUM*>(QApplication::activeModalWidget());
        auto* date = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("DateEdit1")) : nullptr;
        auto* amount = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("Edit1")) : nullptr;
        auto* save = dialog ? dialog->findChild<QPushButton*>(QStringLiteral("Button2")) : nullptr;
        if (!date || !amount || !save) {
            std::fputs("the payment dialog did not open\n", stderr);
            std::abort();
        }
        date->setText(QStringLiteral("05.03.2013"));
        amount->setText(QStringLiteral("1234.5"));
        save->click();
    });
}

void BM_AddPayment(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    Window window;
    QTableView* list = window.form->ListViewSUM;
    FillTo(list, rows);
    for (auto _ : state) {
        SaveNextPaymentDialog();
        window.form->Button4Click();
        QCoreApplication::processEvents();
        state.PauseTiming();
        if (list->model()->rowCount() != rows + 1) {
            state.SkipWithError("no row added");
            break;
        }
        LedgerOf(list).Remove(static_cast<std::size_t>(rows));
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
    QTableView* list = window.form->ListViewSUM;
    window.form->Button5->setEnabled(true);
    for (auto _ : state) {
        state.PauseTiming();
        FillTo(list, rows);
        list->selectRow(rows - 1);
        state.ResumeTiming();
        window.form->Button5Click();
        QCoreApplication::processEvents();
        state.PauseTiming();
        if (list->model()->rowCount() != rows - 1) {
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
    if (form.ListViewTOLV->model()->rowCount() != payments + 1)
        state.SkipWithError("the result table is not complete");
    state.counters["rows"] = form.ListViewTOLV->model()->rowCount();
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
