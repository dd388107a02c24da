/*
 * Builds an ordered list of process areas in memory; the caller does any saving. Execute creates
 * the dialog, Prepare fills the combo and the starting entries, and the chosen list is handed back
 * on OK. FAreas holds the real state, and the list widget is redrawn from it after every change,
 * so a widget row is also an index into FAreas.
 */
#include "setup/products/ufrmProductAreas.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/shell/uMainMenu.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

const QString TfrmProductAreas::SelectPrompt = QStringLiteral("[Select an area]");

TfrmProductAreas::TfrmProductAreas(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmProductAreas"));
    setWindowTitle(QStringLiteral("Product Areas"));
    FCaption = new QLabel(this);
    FCaption->setObjectName(QStringLiteral("lblCaption"));
    FCombo = new TJHComboBox(this);
    FCombo->setObjectName(QStringLiteral("cmbAreas"));
    FCombo->setEditable(true);
    // Typed text must not become an item, because AddClick looks the text up among the items to
    // tell a real area from a mistyped one.
    FCombo->setInsertPolicy(QComboBox::NoInsert);
    FCombo->lineEdit()->installEventFilter(this);
    auto *add = new QPushButton(QStringLiteral("Add"), this);
    add->setObjectName(QStringLiteral("btnAdd"));
    FList = new QListWidget(this);
    FList->setObjectName(QStringLiteral("lbAreas"));
    FPopup = new QMenu(this);
    FPopup->setObjectName(QStringLiteral("ppAreas"));
    connect(AddMenuItem(FPopup, "miRemove", QStringLiteral("Remove")), &QAction::triggered, this,
            [this] { RemoveClick(); });
    FList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { FPopup->popup(FList->viewport()->mapToGlobal(p)); });

    auto *pick = new QHBoxLayout;
    pick->addWidget(FCombo, 1);
    pick->addWidget(add);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FCaption);
    layout->addLayout(pick);
    layout->addWidget(FList, 1);
    const QList<QPushButton *> buttons =
        AddButtonRow(layout, this, {{"btnOK", QStringLiteral("OK"), true}, {"btnCancel", QStringLiteral("Cancel")}});
    connect(add, &QPushButton::clicked, this, [this] { AddClick(); });
    connect(buttons[0], &QPushButton::clicked, this, &QDialog::accept);
    connect(buttons[1], &QPushButton::clicked, this, &QDialog::reject);
    resize(420, 360);
}

TfrmProductAreas::~TfrmProductAreas() = default;

bool TfrmProductAreas::eventFilter(QObject *watched, QEvent *event)
{
    // Entering the box clears the prompt.
    if (event->type() == QEvent::FocusIn && watched == FCombo->lineEdit() && FCombo->currentText() == SelectPrompt)
        FCombo->setEditText(QString());
    return QDialog::eventFilter(watched, event);
}

// On Cancel the caller's list is left as it was, since only the dialog's own copy has been
// changed.
bool TfrmProductAreas::Execute(QWidget *owner, int productID, const QString &caption, QList<TCArea> &areas)
{
    TfrmProductAreas dialog(owner);
    dialog.Prepare(productID, caption, areas);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    areas = dialog.Areas();
    return true;
}

void TfrmProductAreas::Prepare(int productID, const QString &caption, const QList<TCArea> &areas)
{
    FCaption->setText(caption);
    gCore->FillAreas(FCombo, -1, false, false);
    // Clearing the selection also clears the edit text, so the prompt has to be set afterwards.
    FCombo->setCurrentIndex(-1);
    FCombo->setEditText(SelectPrompt);
    FAreas = areas;
    if (productID > 0) {
        TPgQuery query(&dmMain->dbMain(), nullptr);
        for (const TCArea &area : TCProductMaster(*gCore, query).ProductAreas(productID)) {
            TCArea entry = area;
            // Loaded areas go behind the entries passed in: with two of those, the first loaded
            // area gets SortIndex 2 and is shown as [3].
            entry.SortIndex = int(FAreas.size());
            FAreas << entry;
        }
    }
    ShowList();
}

void TfrmProductAreas::AddClick()
{
    const QString text = FCombo->currentText();
    if (text.isEmpty() || text == SelectPrompt)
        return;
    const int index = FCombo->findText(text);
    if (index < 0) {
        ShowWarning(QStringLiteral("Please select an area from the list."));
        return;
    }
    // The value list runs parallel to the combo's items, so the index of the found text also gives
    // its ID. Duplicates are then judged by that ID, not by the text.
    const int areaID = FCombo->ValueList().value(index).toInt();
    for (const TCArea &area : FAreas)
        if (area.AreaID == areaID) {
            ShowWarning(QStringLiteral("Area already added."));
            return;
        }
    FAreas << TCArea{areaID, text, int(FAreas.size())};
    ShowList();
}

void TfrmProductAreas::RemoveClick()
{
    const int row = FList->currentRow();
    if (row < 0 || row >= FAreas.size())
        return;
    FAreas.removeAt(row);
    // Closes the gap in the numbering. Removing the middle of 0, 1, 2 leaves 0, 2; without this
    // step the next area added, which takes the list size 2, would repeat a number.
    for (int i = 0; i < FAreas.size(); ++i)
        FAreas[i].SortIndex = i;
    ShowList();
}

// SortIndex counts from 0 but is shown from 1, so the first entry ends in [1].
void TfrmProductAreas::ShowList()
{
    FList->clear();
    for (const TCArea &area : FAreas)
        FList->addItem(area.Text + QStringLiteral("[") + QString::number(area.SortIndex + 1) + QStringLiteral("]"));
}
