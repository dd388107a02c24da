/*
 * Lets the user pick one product from a grid and hands its id back to the caller. The constructor
 * builds the widgets and wires the signals, the first show event runs the query, and typing in
 * either edit moves the current row without filtering the list. Confirming by button or
 * double-click stores the current row's PRODUCTID before the dialog accepts, so the stored id
 * counts only after an accepted result.
 */
#include "setup/products/ufrmSelectProduct.h"

#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/grid/uFormSettings.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmSelectProduct::TfrmSelectProduct(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmSelectProduct"));
    setWindowTitle(QStringLiteral("Select a product"));
    const TDataGrid list = MakeDataGrid(this, &dmMain->dbMain(), "qryProducts", "grdProducts",
                                        {{"PRODUCTID", "PID", 60},
                                         {"STYLENO", "Style", 90},
                                         {"STYLEDESC", "Style description", 180},
                                         {"COLOURDESC", "Colour", 90},
                                         {"SIZEDESC", "Size", 80},
                                         {"SKUNO", "SKU", 110}});
    FQuery = list.Query;
    FGrid = list.Grid;

    FStyle = new QLineEdit(this);
    FStyle->setObjectName(QStringLiteral("edtStyle"));
    FSKU = new QLineEdit(this);
    FSKU->setObjectName(QStringLiteral("edtSKU"));
    auto *search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("Style"), this));
    search->addWidget(FStyle);
    search->addWidget(new QLabel(QStringLiteral("SKU"), this));
    search->addWidget(FSKU);
    search->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(search);
    layout->addWidget(FGrid, 1);
    const QList<QPushButton *> buttons = AddButtonRow(
        layout, this, {{"btnSelect", QStringLiteral("Select"), true}, {"btnCancel", QStringLiteral("Cancel")}});
    FSelect = buttons[0];
    // Stays off until FormShow has found at least one product; the double-click handler and
    // SelectClick test this same state.
    FSelect->setEnabled(false);
    resize(640, 480);

    connect(FStyle, &QLineEdit::textChanged, this, [this] { ShowErrorsOf([this] { SearchChange(); }); });
    connect(FSKU, &QLineEdit::textChanged, this, [this] { ShowErrorsOf([this] { SearchChange(); }); });
    connect(FSelect, &QPushButton::clicked, this, [this] { SelectClick(); });
    connect(buttons[1], &QPushButton::clicked, this, &QDialog::reject);
    connect(FGrid, &QAbstractItemView::doubleClicked, this, [this] {
        if (FSelect->isEnabled())
            SelectClick();
    });
    ApplyFormSettings(this);
}

TfrmSelectProduct::~TfrmSelectProduct() = default;

void TfrmSelectProduct::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!FShown)
        ShowErrorsOf([this] { FormShow(); });
}

void TfrmSelectProduct::done(int result)
{
    // QDialog's accept and reject both end in done, so the settings are saved whichever way the
    // dialog closes.
    SaveFormSettings(this);
    QDialog::done(result);
}

void TfrmSelectProduct::FormShow()
{
    // Set before the query, so a query that throws is not run again by a later show event; Select
    // then stays disabled.
    FShown = true;
    RunSQL(*FQuery,
           QStringLiteral("Select PRODUCTID, STYLENO, STYLEDESC, COLOURDESC, SIZEDESC, SKUNO From PRODUCTMASTER"));
    FSelect->setEnabled(!FQuery->IsEmpty());
}

void TfrmSelectProduct::SearchChange()
{
    if (!FQuery->Active() || FQuery->IsEmpty())
        return;
    // A SKU that is not blank wins: with "12" in SKU and "AB" in Style only SKUNO is searched,
    // even when Style was the edit just changed. Trimming serves this choice alone; the search
    // itself gets the text as typed.
    const bool bySKU = !FSKU->text().trimmed().isEmpty();
    const QString text = bySKU ? FSKU->text() : FStyle->text();
    if (text.isEmpty())
        return;
    FQuery->Locate(bySKU ? QStringLiteral("SKUNO") : QStringLiteral("STYLENO"), text, loPartialKey);
}

void TfrmSelectProduct::SelectClick()
{
    if (!FSelect->isEnabled() || !FQuery->Active() || FQuery->IsEmpty())
        return;
    FSelectedProductID = FQuery->FieldByName("PRODUCTID").AsInteger();
    accept();
}
