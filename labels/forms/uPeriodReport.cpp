/*
 * Runs reports over a date range and a building, either from the dialog's controls or from values
 * passed in by code. RunFromScreen installs the handler that reads the controls and calls the
 * given print function; RunPeriod does the work with the period and building it receives. It
 * chooses the layout, copies the rows into FRows and passes both to the engine. The choice and
 * data statements get the same three parameters.
 */
#include "labels/forms/uPeriodReport.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QFormLayout>
#include <QShowEvent>
#include <QVBoxLayout>

TfrmPeriodReport::TfrmPeriodReport(const QString &title, TDocument document, QWidget *owner,
                                   TPgConnection *connection)
    : TfrmDocumentDialog(title, {}, owner),
      TDocumentForm(document, connection ? connection : &dmMain->dbMain())
{
    // Repeats the fallback used for the base class, so that FData and qryRead start on the same
    // connection.
    TPgConnection *db = connection ? connection : &dmMain->dbMain();
    FRange = new TDateRangePanel(false, this);
    AddPanel(FRange);
    auto *buildingRow = new QWidget(this);
    auto *form = new QFormLayout(buildingRow);
    form->setContentsMargins(0, 0, 0, 0);
    FBuildings = new TJHComboBox(buildingRow);
    FBuildings->setObjectName(QStringLiteral("cmbBuildings"));
    form->addRow(QStringLiteral("Building"), FBuildings);
    AddPanel(buildingRow);
    FData = new TPgQuery(db, this);
    SetPreviewParent(this);
}

TfrmPeriodReport::~TfrmPeriodReport() = default;

void TfrmPeriodReport::SetConnection(TPgConnection *connection)
{
    TDocumentForm::SetConnection(connection);
    // Both queries must move together, or the layout would be chosen on one connection and the
    // rows read on another.
    FData->SetConnection(connection);
}

int TfrmPeriodReport::SelectedBuildingID() const
{
    // No selection and "[all]" both give 0. The comparison is exact, so the list's entry must keep
    // this very spelling.
    if (FBuildings->currentIndex() < 0 || FBuildings->currentText() == QLatin1String("[all]"))
        return 0;
    return FBuildings->ActualInt();
}

void TfrmPeriodReport::showEvent(QShowEvent *event)
{
    TfrmDocumentDialog::showEvent(event);
    if (FFilled)
        return;
    // Filling happens on the first show only; showing the dialog again keeps the range and
    // building the user chose.
    FFilled = true;
    gCore->FillBuildings(FBuildings, true);
    FBuildings->setCurrentIndex(0);
    FRange->cmbDateRange()->setCurrentIndex(2); // "Last 7 days"
    FRange->SetDateTime();
}

void TfrmPeriodReport::BindPeriod(TPgQuery &query, const TReportPeriod &period, int buildingID) const
{
    // RunPeriod calls this for the choice and the data statement, so both must use these three
    // parameter names.
    query.ParamByName("FROMDATE").SetValue(period.Start());
    query.ParamByName("UPTODATE").SetValue(period.End());
    query.ParamByName("BUILDINGID").SetValue(buildingID);
}

void TfrmPeriodReport::RunFromScreen(TPrintPeriod print)
{
    // The controls are read each time the handler runs, not when it is installed. A range that
    // fails the check returns false before print is called.
    OnRun = [this, print = std::move(print)](bool preview) {
        if (!FRange->CheckRange(QStringLiteral("Your end date cannot be earlier than your start date.")))
            return false;
        return print(FRange->FromDate(), FRange->ToDate(), SelectedBuildingID(), FBuildings->currentText(), preview);
    };
}

bool TfrmPeriodReport::RunPeriod(const TQueries &queries, const TReportPeriod &period, int buildingID,
                                 const QString &buildingText, bool preview)
{
    // Equal dates pass, so a report over a single day is allowed.
    if (period.to < period.from) {
        ShowInformation(queries.endBeforeStart);
        return false;
    }
    // The final true shows the error box even when ShowErrors is off.
    return RunEntry(
        [&] {
            // The layout comes first, so a client without one fails before the data query runs.
            const auto layout = ChooseLayout(
                queries.choice, [&](TPgQuery &q) { BindPeriod(q, period, buildingID); }, queries.notFound);

            FData->Close();
            FData->SetSQL(queries.data);
            BindPeriod(*FData, period, buildingID);
            FData->Open();
            FRows.SetName(queries.dataSetName);
            FRows.Fill(*FData);
            FData->Close();
            // An empty result gives the same message as a choice query without a row, and the
            // check also guarantees the row 0 read for the PDF key below.
            if (FRows.IsEmpty())
                throw Exception(queries.notFound);

            TReportEngine engine(*layout);
            engine.AddDataSet(&FRows);
            engine.SetVariable(QStringLiteral("from"), period.from);
            engine.SetVariable(QStringLiteral("to"), period.to);
            engine.SetVariable(QStringLiteral("building"), buildingText);
            // Without a key field today's date serves as the key; ProposedPdfFileName turns
            // dd/MM/yyyy into dd_MM_yyyy.
            const QString key = queries.pdfKeyField.isEmpty()
                                    ? QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"))
                                    : FRows.Value(0, queries.pdfKeyField).toString();
            Output(engine, preview, QStringLiteral("Default"), key);
        },
        true);
}
