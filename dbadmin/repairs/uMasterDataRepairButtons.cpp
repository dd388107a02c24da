/*
 * Adds rows of repair buttons to existing tabs of the maintenance form and connects each to one
 * method of a short-lived repair object. AddRow builds the widgets and hands back the button, and
 * Wire attaches the action, so each AddRow call is followed by its Wire call before the shared
 * button pointer is overwritten. Log lines and progress flow back from the repair object to the
 * form through two callbacks.
 */
#include "dbadmin/repairs/uMasterDataRepairButtons.h"

#include "core/business/uCore.h"
#include "dbadmin/repairs/uMasterDataRepairs.h"
#include "dbadmin/ufrmDatabaseMaintenance.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>

namespace {

// One row of a repair tab: the button, its description, and room for extra controls.
QWidget *AddRow(TfrmDatabaseMaintenance &form, const char *tab, const char *name, const QString &caption,
                const QString &description, QPushButton **button)
{
    // The tab name must match the object name of a page under pctrlMain, and that page must
    // already have a layout; the result is used below without a check. Parenting the row to the
    // page lets Qt delete it with the page.
    auto *page = form.pctrlMain()->findChild<QWidget *>(QLatin1String(tab));
    auto *row = new QWidget(page);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    *button = new QPushButton(caption, row);
    (*button)->setObjectName(QLatin1String(name));
    // The button takes position 0 in the row; the extra checkbox further down relies on that.
    layout->addWidget(*button);
    if (!description.isEmpty())
        layout->addWidget(new QLabel(description, row));
    // Takes up the spare width, so the controls stay together on the left.
    layout->addStretch();
    page->layout()->addWidget(row);
    return row;
}

// Connects a button to an action that receives a fresh repair object. The action is copied into
// the connection, so it may capture pointers by value but no references to locals of the caller.
template <class Action>
void Wire(TfrmDatabaseMaintenance &form, QPushButton *button, Action action)
{
    // The form is the context object, so the connection ends when the form is destroyed and the
    // captured reference is not used afterwards.
    QObject::connect(button, &QPushButton::clicked, &form, [&form, action] {
        // Does nothing without a core, or while the form reports a run, as both would share the
        // form's one query.
        if (!gCore || form.Running())
            return;
        TCMasterDataRepairs repairs(*gCore, *form.qry1());
        repairs.OnLogLine = [&form](const QString &text) { form.LogLine(text); };
        repairs.OnProgress = [&form](int position, int maximum) {
            // The maximum goes first because QProgressBar ignores a value outside its current
            // range.
            form.pgbMain()->setMaximum(maximum);
            form.pgbMain()->setValue(position);
        };
        action(repairs);
    });
}

} // namespace

void AddMasterDataRepairButtons(TfrmDatabaseMaintenance &form)
{
    QPushButton *button = nullptr;
    AddRow(form, "tsFunctions", "btnResetPasswords", QStringLiteral("Reset passwords"),
           QStringLiteral("Reset the passwords of all users of the \"operator\" access level to the reset password."),
           &button);
    Wire(form, button, [](TCMasterDataRepairs &r) { r.ResetPasswords(); });

    AddRow(form, "tsOnceOffUpdates2", "btnDictionary", QStringLiteral("Insert new dictionary items"),
           QStringLiteral("Build 82: Delete existing dictionary items and re-insert with the latest."), &button);
    Wire(form, button, [](TCMasterDataRepairs &r) { r.InsertDictionaryItems(); });

    AddRow(form, "tsOnceOffUpdates3", "btnInsertLocations", QStringLiteral("Insert locations from orders"),
           QStringLiteral("Insert locations from the order header table."), &button);
    Wire(form, button, [](TCMasterDataRepairs &r) { r.InsertLocationsFromOrders(); });

    AddRow(form, "tsOnceOffUpdates3", "btnStyleDecompile", QStringLiteral("Split style into style,colour,size"),
           QStringLiteral("Break up a concatenated style number into style, colour and size fields."), &button);
    Wire(form, button, [](TCMasterDataRepairs &r) { r.ListConcatenatedStyles(); });

    QWidget *row = AddRow(form, "tsOnceOffUpdates3", "btnSetDespatchReportFields",
                          QStringLiteral("Set despatch report options"),
                          QStringLiteral("Set the PrintDespatchNote and PrintConsignmentNote fields on ORDERHEADER "
                                         "from the existing print options."),
                          &button);
    auto *drop = new QCheckBox(QStringLiteral("Drop PrintOptions field"), row);
    drop->setObjectName(QStringLiteral("chkDropPrintOptions"));
    drop->setChecked(false);
    // Relies on AddRow having made a QHBoxLayout. Index 1 puts the checkbox between the button and
    // its description.
    static_cast<QHBoxLayout *>(row->layout())->insertWidget(1, drop);
    // The checkbox is read at the moment of the click, so the state the user sees is the one that
    // applies.
    Wire(form, button, [drop](TCMasterDataRepairs &r) { r.SetDespatchReportOptions(drop->isChecked()); });
}
