/*
 * Lets the user pick one area by first choosing a building. Showing the dialog fills the building
 * list, selects its first entry and from there fills the area list; a later change of building
 * refills just the areas. FLoading keeps a fill from setting off another one through the change
 * signal. OkClick stores the picked ID and text before accepting, so a cancelled dialog leaves
 * both as they were.
 */
#include "setup/layout/ufrmSelectArea.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/widgets/uJHComboBox.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QShowEvent>
#include <QVBoxLayout>

TfrmSelectArea::TfrmSelectArea(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmSelectArea"));
    setWindowTitle(QStringLiteral("Area Selection"));
    setModal(true);
    FBuilding = new TJHComboBox(this);
    FBuilding->setObjectName(QStringLiteral("cmbBuilding"));
    FArea = new TJHComboBox(this);
    FArea->setObjectName(QStringLiteral("cmbArea"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Building"), FBuilding);
    form->addRow(QStringLiteral("Area"), FArea);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(FBuilding, &TJHComboBox::changed, this, [this] { ShowErrorsOf([this] { BuildingChange(); }); });
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmSelectArea::OkClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// "A1 - Bulk" has its dash at index 3, so the left part "A1 " is trimmed to "A1".
QString TfrmSelectArea::AreaNoOf(const QString &areaText)
{
    const qsizetype dash = areaText.indexOf(QLatin1Char('-'));
    return dash < 0 ? QString() : areaText.left(dash).trimmed();
}

void TfrmSelectArea::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimised window;
    // refilling then would throw away the user's choice.
    if (!event->spontaneous()) {
        ShowErrorsOf([this] { LoadBuildings(); });
        FArea->setFocus();
    }
}

void TfrmSelectArea::LoadBuildings()
{
    {
        // The inner block ends the guard before BuildingChange is called below, which would
        // otherwise return at once and leave the areas unfilled.
        const QScopedValueRollback<bool> loading(FLoading, true);
        gCore->FillBuildings(FBuilding, true);
    }
    if (FBuilding->count() > 0) {
        FBuilding->setCurrentIndex(0);
        BuildingChange();
    }
}

void TfrmSelectArea::BuildingChange()
{
    if (FLoading)
        return;
    const QScopedValueRollback<bool> loading(FLoading, true);
    gCore->FillAreasOfBuildingCombo(FArea, FBuilding, false, true);
    if (FArea->count() > 0)
        FArea->setCurrentIndex(0);
}

void TfrmSelectArea::OkClick()
{
    // Tests the text, not the ID, so an entry such as "[all]" counts as a selection.
    if (FArea->currentText().trimmed().isEmpty()) {
        ShowInformation(QStringLiteral("No area selected."));
        return;
    }
    SelectedAreaID = FArea->ActualInt();
    SelectedAreaText = FArea->currentText();
    accept();
}
