/*
 * Gathers courier, service level, document flags and label templates for a set of orders and
 * passes them to TCDespatchOptions. ShowDespatchOptions first runs Prepare, which stores the order
 * list and fills the controls from the stored preset, and only then shows the dialog. OK builds a
 * TDespatchChoice from the controls, asks Refusal about it and then calls Save for the same stored
 * list. The dialog closes with mrOk only after Save has returned true.
 */
#include "orders/options/ufrmOrderDespatchOptions.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uCheckListBox.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "orders/options/uOrderOptions.h"
#include "platform/db/pgquery.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

TfrmOrderDespatchOptions::TfrmOrderDespatchOptions(QWidget *owner) : TModalForm(owner)
{
    setObjectName(QStringLiteral("frmOrderDespatchOptions"));
    setWindowTitle(QStringLiteral("Order despatch options"));
    setWindowFlag(Qt::Window);
    if (!Opened())
        return;
    FQuery = new TPgQuery(&dmMain->dbMain(), this);
    auto *form = new QFormLayout;
    FOrderNo = new QLineEdit(this);
    FOrderNo->setObjectName(QStringLiteral("edtOrderNo"));
    FOrderNo->setReadOnly(true);
    // Shown as what it is, not a box to type in: no focus, the window's own background.
    FOrderNo->setFocusPolicy(Qt::NoFocus);
    QPalette shown = FOrderNo->palette();
    shown.setColor(QPalette::Base, shown.color(QPalette::Window));
    FOrderNo->setPalette(shown);
    form->addRow(QStringLiteral("Order number"), FOrderNo);
    FCourier = new TJHComboBox(this);
    FCourier->setObjectName(QStringLiteral("cmbCourier"));
    form->addRow(QStringLiteral("Default courier"), FCourier);
    FServiceLevel = new TJHComboBox(this);
    FServiceLevel->setObjectName(QStringLiteral("cmbServiceLevel"));
    form->addRow(QStringLiteral("Service level"), FServiceLevel);
    FDespatchNote = new QCheckBox(QStringLiteral("Despatch note on first DU Confirm"), this);
    FDespatchNote->setObjectName(QStringLiteral("chkDespatchNote"));
    FConsignmentNote = new QCheckBox(QStringLiteral("Consignment note on last DU Confirm"), this);
    FConsignmentNote->setObjectName(QStringLiteral("chkConsignmentNote"));
    form->addRow(FDespatchNote);
    form->addRow(FConsignmentNote);
    FTemplates = new TCheckListBox(this);
    FTemplates->setObjectName(QStringLiteral("lstTemplates"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(MakeGroupBox(this, "grpTemplates", QStringLiteral("Despatch label templates"), FTemplates), 1);
    const QList<QPushButton *> buttons =
        AddButtonRow(layout, this, {{"btnOK", QStringLiteral("OK"), true}, {"btnCancel", QStringLiteral("Cancel")}});
    connect(buttons[0], &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(buttons[1], &QPushButton::clicked, this, [this] { CloseWith(mrCancel); });
    resize(420, 420);
}

void TfrmOrderDespatchOptions::Prepare(int orderID, const QList<int> &orderIDs)
{
    // A real order number wins over the list: 57 with {3, 4} gives {57}, while -1 with {3, 4}
    // gives {3, 4}. btnOKClick later saves to exactly this list.
    FOrderIDs = orderID == -1 ? orderIDs : QList<int>{orderID};
    FLastError.clear();
    TCDespatchOptions options(*gCore, *FQuery);
    const TDespatchPreset preset = options.Read(FOrderIDs);
    // Prepare can run again on the same form, so the templates of the previous call are removed
    // before the new ones are added.
    FTemplates->Clear();
    for (const auto &[id, description] : options.Templates()) {
        FTemplates->AddItem(description, id);
        // Count() - 1 is the item just added. Its id is stored with it, and btnOKClick reads that
        // id back.
        FTemplates->SetChecked(FTemplates->Count() - 1, preset.CheckedTemplateIDs.contains(id));
    }
    // Both boxes are filled before anything is preselected, because the lookups below search their
    // entries.
    gCore->FillCouriers(FCourier, false);
    gCore->FillServiceLevels(FServiceLevel, false);
    FOrderNo->setText(preset.OrderNo);
    FDespatchNote->setChecked(preset.PrintDespatchNote);
    FConsignmentNote->setChecked(preset.PrintConsignmentNote);
    // The id is looked up as text among the box's values: with values 3, 7 and 9, id 7 selects
    // index 1. An id that is not listed gives -1, the same empty selection as id 0.
    FServiceLevel->setCurrentIndex(
        preset.ServiceLevelID ? int(FServiceLevel->ValueList().indexOf(QString::number(preset.ServiceLevelID))) : -1);
    // The preset carries a courier name and no id, so the match is by displayed text; a name not
    // in the list leaves the box without a selection.
    FCourier->setCurrentIndex(preset.CourierName.isEmpty() ? -1 : FCourier->findText(preset.CourierName));
}

bool TfrmOrderDespatchOptions::ShowDespatchOptions(int orderID, const QList<int> &orderIDs)
{
    try {
        Prepare(orderID, orderIDs);
    } catch (const std::exception &e) {
        // If the preset cannot be read the dialog is not shown at all, and the caller gets the
        // same false as after Cancel.
        ShowException(e);
        return false;
    }
    return ShowModal() == mrOk;
}

void TfrmOrderDespatchOptions::btnOKClick()
{
    TDespatchChoice choice;
    // An index of -1 means nothing is selected; it is turned into 0, so that the value of the box
    // is read only when there is a selection.
    choice.ServiceLevelID = FServiceLevel->currentIndex() >= 0 ? FServiceLevel->ActualInt() : 0;
    choice.CourierID = FCourier->currentIndex() >= 0 ? FCourier->ActualInt() : 0;
    choice.CourierName = FCourier->currentText().trimmed();
    choice.PrintDespatchNote = FDespatchNote->isChecked();
    choice.PrintConsignmentNote = FConsignmentNote->isChecked();
    for (int i = 0; i < FTemplates->Count(); ++i)
        if (FTemplates->Checked(i))
            choice.TemplateIDs.append(FTemplates->Object(i).toInt());
    TCDespatchOptions options(*gCore, *FQuery);
    // Declared outside the try block so that closing is decided after it. A refusal or an
    // exception returns earlier and leaves the dialog open with the user's choices intact.
    bool saved = false;
    try {
        const QString refusal = options.Refusal(FOrderIDs, choice);
        if (!refusal.isEmpty()) {
            ShowInformation(refusal);
            return;
        }
        saved = options.Save(FOrderIDs, choice);
    } catch (const std::exception &e) {
        // Kept for LastError() after the message is gone; the next successful save or the next
        // Prepare clears it.
        FLastError = QString::fromUtf8(e.what());
        ShowException(e);
        return;
    }
    // False means the user declined to save without labels and nothing was written, so the dialog
    // stays open for another choice.
    if (saved) {
        FLastError.clear();
        CloseWith(mrOk);
    }
}
