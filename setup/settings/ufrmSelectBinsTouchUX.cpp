/*
 * Edits two ordered lists of bins in which entry n on the left belongs to entry n on the right.
 * Three combos narrow the choice from building to area to bin, each change refilling the ones
 * below, and the Add buttons append the chosen bin to a side. FLeft and FRight hold the real data;
 * the list boxes are redrawn from them by ShowSide after every change, so row numbers and list
 * indexes agree. OkClick checks that the sides match in length and joins them into the texts the
 * caller reads.
 */
#include "setup/settings/ufrmSelectBinsTouchUX.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/uMainMenu.h"
#include "core/widgets/uJHComboBox.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QShowEvent>
#include <QVBoxLayout>

TfrmSelectBinsTouchUX::TfrmSelectBinsTouchUX(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmSelectBinsTouchUX"));
    setWindowTitle(QStringLiteral("Touch UX Bin Selection"));
    setModal(true);

    FBuilding = new TJHComboBox(this);
    FBuilding->setObjectName(QStringLiteral("cmbBuilding"));
    FArea = new TJHComboBox(this);
    FArea->setObjectName(QStringLiteral("cmbArea"));
    FBin = new TJHComboBox(this);
    FBin->setObjectName(QStringLiteral("cmbBin"));
    auto *pick = new QFormLayout;
    pick->addRow(QStringLiteral("Building"), FBuilding);
    pick->addRow(QStringLiteral("Area"), FArea);
    pick->addRow(QStringLiteral("Bin"), FBin);

    auto *sides = new QGridLayout;
    // Both sides are built by the same code, and each handler captures its side by value so that
    // one set of methods serves both.
    for (TSide side : {sdLeft, sdRight}) {
        const bool left = side == sdLeft;
        auto *caption = new QLabel(this);
        caption->setObjectName(left ? QStringLiteral("lblLeft") : QStringLiteral("lblRight"));
        auto *box = new QListWidget(this);
        box->setObjectName(left ? QStringLiteral("lstLeft") : QStringLiteral("lstRight"));
        auto *add = new QPushButton(QStringLiteral("Add"), this);
        add->setObjectName(left ? QStringLiteral("btnAddLeft") : QStringLiteral("btnAddRight"));
        (left ? FLeftCaption : FRightCaption) = caption;
        (left ? FLeftBox : FRightBox) = box;
        (left ? FLeftMenu : FRightMenu) = MakeSideMenu(side, left ? "ppLeft" : "ppRight");
        const int column = left ? 0 : 1;
        sides->addWidget(caption, 0, column);
        sides->addWidget(add, 1, column);
        sides->addWidget(box, 2, column);
        connect(add, &QPushButton::clicked, this, [this, side] { AddClick(side); });
        box->setContextMenuPolicy(Qt::CustomContextMenu);
        // For a list widget the point arrives in viewport coordinates, so it must be mapped
        // through the viewport and not the box for the menu to open under the mouse.
        connect(box, &QWidget::customContextMenuRequested, this, [this, side, box](const QPoint &at) {
            ppSide(side)->popup(box->viewport()->mapToGlobal(at));
        });
    }

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(pick);
    layout->addLayout(sides, 1);
    layout->addWidget(buttons);

    connect(FBuilding, &TJHComboBox::changed, this, [this] { ShowErrorsOf([this] { BuildingChange(); }); });
    connect(FArea, &TJHComboBox::changed, this, [this] { ShowErrorsOf([this] { AreaChange(); }); });
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmSelectBinsTouchUX::OkClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QMenu *TfrmSelectBinsTouchUX::MakeSideMenu(TSide side, const char *name)
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QLatin1String(name));
    QAction *up = AddMenuItem(menu, "miUp", QStringLiteral("Up"));
    QAction *down = AddMenuItem(menu, "miDown", QStringLiteral("Down"));
    QAction *remove = AddMenuItem(menu, "miRemove", QStringLiteral("Remove"));
    connect(up, &QAction::triggered, this, [this, side] { UpClick(side); });
    connect(down, &QAction::triggered, this, [this, side] { DownClick(side); });
    connect(remove, &QAction::triggered, this, [this, side] { RemoveClick(side); });
    connect(menu, &QMenu::aboutToShow, this, [this, side, up, down, remove] {
        // Only an empty side disables the items. Up on the first row or Down on the last stays
        // enabled, and Swap ignores it.
        const bool any = !Entries(side).isEmpty();
        up->setEnabled(any);
        down->setEnabled(any);
        remove->setEnabled(any);
    });
    return menu;
}

void TfrmSelectBinsTouchUX::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous event comes from the window system, for example when a minimised window is
    // restored. Skipping it keeps the user's building, area and bin.
    if (!event->spontaneous())
        ShowErrorsOf([this] { LoadBuildings(); });
}

void TfrmSelectBinsTouchUX::SetCaptions(const QString &left, const QString &right)
{
    FLeftCaption->setText(left);
    FRightCaption->setText(right);
}

void TfrmSelectBinsTouchUX::SetLists(const QString &left, const QString &right)
{
    FLeft.clear();
    FRight.clear();
    // Pairs need both halves, so if either text is empty both sides start empty. With "A1,A2" and
    // "B1,B2", A1 is paired with B1 and A2 with B2. Unequal counts are let in here and refused by
    // OkClick.
    if (!left.isEmpty() && !right.isEmpty()) {
        for (TSide side : {sdLeft, sdRight}) {
            const QStringList texts = (side == sdLeft ? left : right).split(QLatin1Char(','));
            // The size before the append is the new entry's index, so positions run 0, 1, 2. Empty
            // parts are kept by split, which leaves later entries at their own positions.
            for (const QString &text : texts)
                entries(side).append({-1, text, int(entries(side).size())});
        }
    }
    ShowSide(sdLeft, 0);
    ShowSide(sdRight, 0);
}

void TfrmSelectBinsTouchUX::LoadBuildings()
{
    {
        // Filling a combo can signal changes of its own. FLoading makes the change handlers return
        // at once during the fill, and the scoped value resets it even if the fill throws.
        const QScopedValueRollback<bool> loading(FLoading, true);
        gCore->FillBuildings(FBuilding, true);
    }
    if (FBuilding->count() > 0) {
        FBuilding->setCurrentIndex(0);
        // Called directly once the guard has ended, because choosing index 0 gives no change
        // signal when it is already the current one.
        BuildingChange();
    }
}

void TfrmSelectBinsTouchUX::BuildingChange()
{
    if (FLoading)
        return;
    // Emptied first, so that a building without areas doesn't leave the bins of the previous
    // building on offer.
    FBin->Clear();
    {
        const QScopedValueRollback<bool> loading(FLoading, true);
        gCore->FillAreasOfBuildingCombo(FArea, FBuilding, false, true);
    }
    if (FArea->count() > 0) {
        FArea->setCurrentIndex(0);
        AreaChange();
    }
}

void TfrmSelectBinsTouchUX::AreaChange()
{
    if (FLoading)
        return;
    {
        const QScopedValueRollback<bool> loading(FLoading, true);
        // The last step of the chain: a bin change needs no follow-up, so only the first bin is
        // selected afterwards.
        gCore->FillBinsOfAreaCombo(FBin, FArea, false, false);
    }
    if (FBin->count() > 0)
        FBin->setCurrentIndex(0);
}

// Clearing the box drops its selection, so callers say which row to select. An index outside the
// list, such as 0 or -1 on an empty side, selects nothing.
void TfrmSelectBinsTouchUX::ShowSide(TSide side, int current)
{
    QListWidget *box = lstSide(side);
    box->clear();
    for (const TCBins &entry : Entries(side))
        box->addItem(entry.BinText);
    if (current >= 0 && current < box->count())
        box->setCurrentRow(current);
}

void TfrmSelectBinsTouchUX::AddClick(TSide side)
{
    if (FBin->currentIndex() < 0 || FBin->currentText().isEmpty())
        return;
    QList<TCBins> &list = entries(side);
    // With two entries present the new one gets position 2 and becomes the selected row. The same
    // bin may be added more than once, as no check for duplicates is made.
    list.append({FBin->ActualInt(), FBin->currentText(), int(list.size())});
    ShowSide(side, int(list.size()) - 1);
    FBin->setFocus();
}

// Serves both directions: Up on row 2 exchanges rows 2 and 1. Up on row 0 gives -1 and is ignored,
// as is any move without a selected row.
void TfrmSelectBinsTouchUX::Swap(TSide side, int offset)
{
    QList<TCBins> &list = entries(side);
    const int row = lstSide(side)->currentRow();
    const int other = row + offset;
    if (row < 0 || row >= list.size() || other < 0 || other >= list.size())
        return;
    // Only the ID and text change places. Position stays with the slot, so it still equals the
    // index without renumbering.
    std::swap(list[row].BinID, list[other].BinID);
    std::swap(list[row].BinText, list[other].BinText);
    // The selection follows the moved entry, so repeated moves carry the same bin further.
    ShowSide(side, other);
}

void TfrmSelectBinsTouchUX::UpClick(TSide side)
{
    Swap(side, -1);
}

void TfrmSelectBinsTouchUX::DownClick(TSide side)
{
    Swap(side, 1);
}

// Removes from one side only, so the later entries there move up and face different partners.
// After removing the first left entry, the former second one is paired with the first on the
// right.
void TfrmSelectBinsTouchUX::RemoveClick(TSide side)
{
    QList<TCBins> &list = entries(side);
    const int row = lstSide(side)->currentRow();
    if (row < 0 || row >= list.size())
        return;
    list.removeAt(row);
    for (int i = 0; i < list.size(); ++i)
        list[i].Position = i;
    // Keeps the same row selected, or the new last one: removing row 2 of three gives the smaller
    // of 2 and 1, so row 1. Removing the only entry gives -1 and selects nothing.
    ShowSide(side, std::min(row, int(list.size()) - 1));
}

void TfrmSelectBinsTouchUX::OkClick()
{
    if (FBin->currentIndex() < 0 || FBin->currentText().isEmpty()) {
        ShowInformation(QStringLiteral("No bin selected."));
        return;
    }
    if (FLeft.isEmpty() || FRight.isEmpty()) {
        ShowWarning(QStringLiteral("Incorrect bin selection - make sure to select a matching bin for each side."));
        return;
    }
    // Pairing is by position, so an extra entry on one side would have no partner. The dialog
    // stays open for the user to even out the sides.
    if (FLeft.size() != FRight.size()) {
        ShowWarning(QStringLiteral("Your left and right bin counts do not match."));
        return;
    }
    QStringList left, right;
    for (const TCBins &entry : FLeft)
        left << entry.BinText;
    for (const TCBins &entry : FRight)
        right << entry.BinText;
    // Written only after all checks have passed, so both texts remain empty if the dialog is
    // cancelled. Left entries A1 and A2 give "A1,A2", the form that SetLists splits again.
    FLeftList = left.join(QLatin1Char(','));
    FRightList = right.join(QLatin1Char(','));
    accept();
}
