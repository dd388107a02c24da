/*
 * Runs the dialog that rolls one order back. FormShow loads the order by OrderID and fills a
 * checkable area list, whose rows the user can reorder. btnContinueClick turns the checked rows
 * into a list of ids in their displayed order and passes it to TCOrderRollback, which reports its
 * progress through a callback. A failure keeps the dialog open, while success closes it with mrOk.
 */
#include "orders/closing/ufrmRollbackOrder.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/dialogs/ufrmProgressSplash.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uCheckListBox.h"
#include "core/widgets/uScreenParts.h"
#include "orders/closing/uClosingDialog.h"
#include "orders/closing/uOrderClosing.h"
#include "platform/db/pgquery.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

TfrmRollbackOrder::TfrmRollbackOrder(QWidget *owner) : TModalForm(owner)
{
    setObjectName(QStringLiteral("frmRollbackOrder"));
    setWindowTitle(QStringLiteral("Rollback Order"));
    setWindowFlag(Qt::Window);
    // Past this point the query and widgets exist; before it their pointers are null.
    if (!Opened())
        return;
    FQuery = new TPgQuery(&dmMain->dbMain(), this);
    auto *layout = new QVBoxLayout(this);
    FOrderNo = AddClosingHeader(layout, this, {QStringLiteral("Rolling back the order will do the following:"),
                                QStringLiteral("- Convert all linked stock to available status"),
                                QStringLiteral("- Convert DU(s) to SU(s) if they became fully available"),
                                QStringLiteral("- Route already moved stock back to a selected area")});
    FRoute = new QCheckBox(QStringLiteral("Route moved stock to area(s)"), this);
    FRoute->setObjectName(QStringLiteral("chkRoute"));
    FRoute->setChecked(true);
    layout->addWidget(FRoute);
    FAreas = new TCheckListBox(this);
    FAreas->setObjectName(QStringLiteral("lstAreas"));
    auto *up = new QPushButton(QStringLiteral("Up"), this);
    up->setObjectName(QStringLiteral("btnUp"));
    auto *down = new QPushButton(QStringLiteral("Down"), this);
    down->setObjectName(QStringLiteral("btnDown"));
    auto *moves = new QVBoxLayout;
    moves->addWidget(up);
    moves->addWidget(down);
    moves->addStretch();
    auto *areas = new QHBoxLayout;
    areas->addWidget(FAreas, 1);
    areas->addLayout(moves);
    layout->addLayout(areas, 1);
    auto *hint = new QLabel(QStringLiteral("You can change the order of the areas that are evalutated (based on slotting "
                                           "rules) with the Up/Down bottons on the right."),
                            this);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    const QList<QPushButton *> buttons = AddButtonRow(
        layout, this, {{"btnContinue", QStringLiteral("Continue"), true}, {"btnCancel", QStringLiteral("Cancel")}});
    FContinue = buttons[0];
    connect(FRoute, &QCheckBox::toggled, FAreas, &QWidget::setEnabled);
    connect(up, &QPushButton::clicked, this, [this] { btnUpClick(); });
    connect(down, &QPushButton::clicked, this, [this] { btnDownClick(); });
    connect(FContinue, &QPushButton::clicked, this, [this] { btnContinueClick(); });
    connect(buttons[1], &QPushButton::clicked, this, [this] { CloseWith(mrCancel); });
    resize(460, 480);
}

void TfrmRollbackOrder::FormShow()
{
    TModalForm::FormShow();
    ShowErrorsOf([this] {
        if (!ShowClosingOrder(*FQuery, OrderID, FOrderNo, FContinue))
            return;
        gCore->FillAreaChecks(FAreas, -1);
    });
}

// Shifts the selected area by one row either way. With three rows and the last selected, by = 1
// gives to = 3, which equals the count, so nothing moves; no selection gives from = -1 and is
// ignored too.
void TfrmRollbackOrder::MoveArea(int by)
{
    const int from = FAreas->currentRow();
    const int to = from + by;
    if (from < 0 || to < 0 || to >= FAreas->count())
        return;
    // takeItem passes ownership to the caller, so the item must be inserted again. The target
    // index needs no correction after the removal: in A, B, C, moving B down takes it out to leave
    // A, C, and inserting at 2 gives A, C, B.
    QListWidgetItem *item = FAreas->takeItem(from);
    FAreas->insertItem(to, item);
    // Keeps the moved row selected, so repeated clicks carry the same area further.
    FAreas->setCurrentRow(to);
}

void TfrmRollbackOrder::btnUpClick()
{
    MoveArea(-1);
}

void TfrmRollbackOrder::btnDownClick()
{
    MoveArea(1);
}

void TfrmRollbackOrder::btnContinueClick()
{
    if (!FContinue->isEnabled())
        return;
    // Rows are read from top to bottom, so the order set with Up and Down becomes the order in
    // which the rollback tries the areas.
    QStringList areas;
    for (int i = 0; i < FAreas->Count(); ++i)
        if (FAreas->Checked(i))
            areas.append(QString::number(FAreas->Object(i).toInt()));
    if (FRoute->isChecked() && areas.isEmpty()) {
        ShowError(QStringLiteral("Select at least one area to route moved stock to."));
        return;
    }
    // Unticking the box disables the list but keeps its check marks, so the ids collected above
    // have to be dropped for "no routing".
    if (!FRoute->isChecked())
        areas.clear();
    // Emptied only once the input is accepted, so a refused click keeps the texts of the previous
    // run.
    FProgressTexts.clear();
    try {
        // Shown once the rollback's checks have passed, without its bar.
        std::unique_ptr<TfrmProgressSplash> splash;
        // The callback refers to the local splash and is meant for use during this call only. If
        // Rollback throws, leaving the try block destroys the splash before the handler shows the
        // error.
        TCOrderRollback(*gCore, *FQuery).Rollback(FOrderNo->text(), areas, [&](const QString &text) {
            if (!splash) {
                splash = std::make_unique<TfrmProgressSplash>(this);
                // The unique_ptr owns the window; deletion on close would destroy it a second
                // time.
                splash->setAttribute(Qt::WA_DeleteOnClose, false);
                splash->pgbMain()->hide();
                splash->show();
            }
            splash->SetMessage(text);
            FProgressTexts.append(text);
        });
    } catch (const std::exception &e) {
        ShowException(e);
        return;
    }
    CloseWith(mrOk);
}
