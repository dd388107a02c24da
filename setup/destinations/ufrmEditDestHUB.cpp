/*
 * Edits one destination hub in a modal dialog, either new or read by its id. The constructor
 * leaves the dialog in add mode; SetEditMode then loads a row over it. FDestHubID decides what
 * saving does, and FLoaded carries the row as it was read into the save. The dialog closes with OK
 * only when Save has returned.
 */
#include "setup/destinations/ufrmEditDestHUB.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"
#include "setup/destinations/uDestHubs.h"

#include <QFormLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmEditDestHUB::TfrmEditDestHUB(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmEditDestHUB"));
    setWindowTitle(QStringLiteral("Edit Destination HUB"));
    setModal(true);
    FQuery = new TPgQuery(&dmMain->dbMain(), this);
    FQuery->setObjectName(QStringLiteral("qryWork"));
    FCourier = new TJHComboBox(this);
    FCourier->setObjectName(QStringLiteral("cmbCourier"));
    FName = new QLineEdit(this);
    FName->setObjectName(QStringLiteral("edtDestHubName"));
    FName->setMaxLength(30);
    FPostalCode = new QLineEdit(this);
    FPostalCode->setObjectName(QStringLiteral("edtPostalCode"));
    FPostalCode->setMaxLength(4);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Courier"), FCourier);
    form->addRow(QStringLiteral("Dest HUB Name"), FName);
    form->addRow(QStringLiteral("Postal Code"), FPostalCode);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    const QList<QPushButton *> buttons =
        AddButtonRow(layout, this, {{"btnSave", QStringLiteral("Save"), true}, {"btnCancel", QStringLiteral("Cancel")}});
    connect(buttons[0], &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(buttons[1], &QPushButton::clicked, this, &QDialog::reject);
    SetAddMode();
}

void TfrmEditDestHUB::SetAddMode()
{
    FDestHubID = 0;
    FName->clear();
    FPostalCode->clear();
    ShowErrorsOf([this] {
        gCore->FillCouriers(FCourier, false);
        if (FCourier->count() > 0)
            FCourier->setCurrentIndex(0);
    });
}

void TfrmEditDestHUB::SetEditMode(int destHubID)
{
    // Fills the courier list first, since the row's courier is looked up in it below.
    SetAddMode();
    FDestHubID = destHubID;
    ShowErrorsOf([this] {
        RunSQL(*FQuery, QStringLiteral("Select DESTHUBNO, POSTALCODE, COURIERID, xmin::text as ROW_VERSION From DESTHUBS "
                                       "Where DESTHUBID = :ID"),
               {{QStringLiteral("ID"), FDestHubID}});
        if (FQuery->Eof())
            return;
        // Taken while the query is still on the row; it includes ROW_VERSION.
        FLoaded = TLoadedRows::Current(*FQuery);
        FName->setText(FQuery->FieldByName("DESTHUBNO").AsString());
        FPostalCode->setText(FQuery->FieldByName("POSTALCODE").AsString());
        // The position in ValueList is the combo index: with values 3, 7 and 9, courier 7 gives
        // index 1. A courier not in the list selects the first entry, or -1 when the list is
        // empty.
        const int index = FCourier->ValueList().indexOf(FQuery->FieldByName("COURIERID").AsString());
        FCourier->setCurrentIndex(index >= 0 ? index : (FCourier->count() > 0 ? 0 : -1));
        FQuery->Close();
    });
}

void TfrmEditDestHUB::btnSaveClick()
{
    TDestHubInput input;
    input.DestHubID = FDestHubID;
    input.Loaded = FLoaded;
    // No selection is passed on as courier 0.
    input.CourierID = FCourier->currentIndex() >= 0 ? FCourier->ActualInt() : 0;
    input.Name = FName->text();
    input.PostalCode = FPostalCode->text();
    const QString invalid = TCDestHubs::Validate(input);
    if (!invalid.isEmpty()) {
        ShowWarning(invalid);
        return;
    }
    // EAbort is caught first and ends the save without a message. Any other failure is shown, and
    // the dialog stays open with what was typed.
    try {
        // Keeps the returned id, so DestHubID() also gives the id of a newly added hub after the
        // dialog closes.
        FDestHubID = TCDestHubs(*gCore, *FQuery).Save(input);
        accept();
    } catch (const EAbort &) {
    } catch (const std::exception &e) {
        ShowInformation(ExceptionText(e));
    }
}
