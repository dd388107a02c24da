/*
 * Adds the master data repair rows to the tabs of the maintenance form and connects their buttons.
 * A click builds a short-lived repair object on the form's query, hooks it to the form and runs
 * one action. The slotting rules import has its own handler, which asks for a file first and
 * reports counts at the end.
 */
#include "dbadmin/uMasterDataRepairButtons.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "dbadmin/repairs/uMasterDataRepairs.h"
#include "dbadmin/uRepairTabs.h"
#include "dbadmin/repairs/uSlottingRulesImport.h"
#include "dbadmin/ufrmDatabaseMaintenance.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>

namespace {

// Binds a button to one action on TCMasterDataRepairs. The service is created at click time, so
// gCore must be set by then, and it is hooked to the form before the action runs. The form is held
// by reference and must outlive the connection.
template <class Action>
void Wire(TfrmDatabaseMaintenance &form, QPushButton *button, Action action)
{
    WireRepairButton(form, button, [&form, action] {
        TCMasterDataRepairs repairs(*gCore, *form.qry1());
        HookRepairService(form, repairs);
        action(repairs);
    });
}

void ImportSlottingRules(TfrmDatabaseMaintenance &form)
{
    // An empty name means nothing was chosen, and the import ends without a message.
    const QString fileName = gChooseSlottingRulesFile(form);
    if (fileName.isEmpty())
        return;
    TCSlottingRulesImport import(*gCore, *form.qry1());
    import.OnProgress = [&form](int position, int maximum) {
        // The maximum goes first because QProgressBar ignores a value outside its range: with an
        // old maximum of 100, position 150 of 200 would be dropped.
        form.pgbMain()->setMaximum(maximum);
        form.pgbMain()->setValue(position);
    };
    // An exception from the import skips the DONE line and the counts and is shown here instead of
    // leaving the click handler.
    try {
        const TSlottingRulesCounts counts = import.Import(fileName);
        form.LogLine(QStringLiteral("DONE"));
        ShowInformation(QStringLiteral("Bin errors: %1\nRules inserted: %2\nRules updated: %3")
                            .arg(counts.BinErrors)
                            .arg(counts.Inserted)
                            .arg(counts.Updated));
    } catch (const std::exception &e) {
        ShowException(e);
    }
}

} // namespace

// Held in a variable so that the file choice can be replaced; it is looked up at each click and
// must not be empty then.
std::function<QString(TfrmDatabaseMaintenance &)> gChooseSlottingRulesFile = ChooseWithOpenDialog;

void AddMasterDataRepairButtons(TfrmDatabaseMaintenance &form)
{
    // Reused for each row: AddRepairRow sets it, so a row must be wired before the next one is
    // added.
    QPushButton *button = nullptr;
    AddRepairRow(form, "tsFunctions", "btnResetPasswords", QStringLiteral("Reset passwords"),
           QStringLiteral("Reset the passwords of all users of the \"operator\" access level to the reset password."),
           &button);
    Wire(form, button, [](TCMasterDataRepairs &r) { r.ResetPasswords(); });

    AddRepairRow(form, "tsOnceOffUpdates2", "btnDictionary", QStringLiteral("Insert new dictionary items"),
           QStringLiteral("Build 82: Delete existing dictionary items and re-insert with the latest."), &button);
    Wire(form, button, [](TCMasterDataRepairs &r) { r.InsertDictionaryItems(); });

    AddRepairRow(form, "tsOnceOffUpdates3", "btnInsertLocations", QStringLiteral("Insert locations from orders"),
           QStringLiteral("Insert locations from the order header table."), &button);
    Wire(form, button, [](TCMasterDataRepairs &r) { r.InsertLocationsFromOrders(); });

    AddRepairRow(form, "tsOnceOffUpdates3", "btnStyleDecompile", QStringLiteral("Split style into style,colour,size"),
           QStringLiteral("Break up a concatenated style number into style, colour and size fields."), &button);
    Wire(form, button, [](TCMasterDataRepairs &r) { r.ListConcatenatedStyles(); });

    QWidget *row = AddRepairRow(form, "tsOnceOffUpdates3", "btnSetDespatchReportFields",
                          QStringLiteral("Set despatch report options"),
                          QStringLiteral("Set the PrintDespatchNote and PrintConsignmentNote fields on ORDERHEADER "
                                         "from the existing print options."),
                          &button);
    auto *drop = new QCheckBox(QStringLiteral("Drop PrintOptions field"), row);
    drop->setObjectName(QStringLiteral("chkDropPrintOptions"));
    drop->setChecked(false);
    // Index 1 puts the check box after the row's first item. The cast is unchecked and relies on
    // AddRepairRow giving the row a QHBoxLayout.
    static_cast<QHBoxLayout *>(row->layout())->insertWidget(1, drop);
    // The box is captured by pointer and read at the click, so the user's latest choice counts.
    Wire(form, button, [drop](TCMasterDataRepairs &r) { r.SetDespatchReportOptions(drop->isChecked()); });

    AddRepairRow(form, "tsOnceOffUpdates3", "btnImportSlottingRules", QStringLiteral("Import slotting rules"),
           QStringLiteral("Once-off import of bin slotting rules."), &button);
    WireRepairButton(form, button, [&form] { ImportSlottingRules(form); });

    AddRepairRow(form, "TabSheet1", "btnExternalBlobsIntFiles", QStringLiteral("Externalize Blobs for IntFiles"), QString(),
           &button);
    Wire(form, button, [](TCMasterDataRepairs &r) { r.ExternalizeIntFileBlobs(); });
}
