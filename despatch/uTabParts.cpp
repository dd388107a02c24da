/*
 * Small builders for the tabs' edits, labels and buttons, and the label reprints those tabs share.
 * The builders give each widget a parent, which frees it, and an object name by which it can be
 * found. The reprints take a DU or order number from a list row or a prompt, hand it to
 * TCOrderLabels and turn its yes or no into a message.
 */
#include "despatch/uTabParts.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/dialogs/uPrompts.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uEditHooks.h"
#include "labels/uOrderLabels.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QThread>
#include <QWidget>

namespace {

const QString kPrinted = QStringLiteral("Labels printed successfully!");

} // namespace

QLineEdit *TabUpperEdit(QWidget *owner, const char *name)
{
    auto *edit = new QLineEdit(owner);
    edit->setObjectName(QLatin1String(name));
    MakeUpperCaseEdit(edit);
    return edit;
}

QLabel *TabValueLabel(QWidget *owner, const char *name, const QString &text)
{
    auto *label = new QLabel(text, owner);
    label->setObjectName(QLatin1String(name));
    return label;
}

QLabel *TabValueLabel(QWidget *owner, const char *name)
{
    return TabValueLabel(owner, name, QStringLiteral("..."));
}

QPushButton *TabButton(QWidget *owner, const char *name, const QString &caption)
{
    auto *button = new QPushButton(caption, owner);
    button->setObjectName(QLatin1String(name));
    return button;
}

void ShowLabelResult(bool printed, const QString &none)
{
    ShowInformation(printed ? kPrinted : none);
}

QString NoLabelsForOrderText()
{
    return QStringLiteral("No labels were printed. Make sure that there are despatch labels for this order.");
}

// The number is read from list while the printing works on prints, so the query that supplies the
// row is not reused for the label work.
void ReprintDULabelsOfRow(TPgQuery &list, TPgQuery &prints)
{
    if (!list.Active() || list.IsEmpty())
        return;
    const QString duNo = list.FieldByName("huno").AsString().trimmed();
    ShowLabelResult(TCOrderLabels(*gCore, prints).PrintDULabels(duNo, false, true), NoLabelsForOrderText());
}

void AskAndPrintOrderLabels(TPgQuery &query)
{
    QString orderNo;
    if (InputText(orderNo, QStringLiteral("Reprint labels"), QStringLiteral("Specify the order to print"), QString()) !=
        mrOk)
        return;
    ShowLabelResult(TCOrderLabels(*gCore, query).PrintOrderLabels(orderNo.trimmed()), NoLabelsForOrderText());
}

void PrintSelectedLabels(TPgQuery &query, TDBGrid *grid, const char *field, QPushButton *button,
                         const std::function<bool(TCOrderLabels &, const QString &)> &print)
{
    dmMain->UpdateActivity(QStringLiteral("Reprinting despatch labels"));
    button->setEnabled(false);
    // The guard switches the button back on even when print throws. It has to be off during the
    // run, because processEvents below would otherwise deliver a second click and start a nested
    // run.
    const auto enable = qScopeGuard([button] { button->setEnabled(true); });
    // Taken once before the loop, so a selection changed while events are processed does not alter
    // this run or the total in the message.
    const QList<int> rows = grid->SelectedRecNos();
    int failed = 0;
    TCOrderLabels labels(*gCore, query);
    for (int recNo : rows) {
        QString no;
        grid->VisitRecord(recNo, [&](TPgQuery &q) { no = q.FieldByName(field).AsString().trimmed(); });
        // A false result is counted and the run goes on; an exception leaves the loop.
        if (!print(labels, no))
            ++failed;
        QApplication::processEvents();
        QThread::msleep(100);
    }
    // With 5 rows selected and 2 returning false, the text starts "2 of 5 DU labels".
    if (failed > 0)
        ShowInformation(QStringLiteral("%1 of %2 DU labels could not be printed. Make sure that there are despatch "
                                       "labels selected for these orders.")
                            .arg(failed)
                            .arg(rows.size()));
    else
        ShowInformation(kPrinted);
}
