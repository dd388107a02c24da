/*
 * Shows reasons above and their categories below, each with its own grid, popup menu and hidden
 * edit panel. Add and Edit record a mode and an ID, show the panel and disable the grid; Save
 * passes these to TCReasons on the shared FWork, then hides the panel and reads the list again.
 * Categories are assigned to or removed from all selected reasons at once. Each Show method also
 * sets its popup's items, so both popups must exist before the lists are loaded.
 */
#include "setup/codes/ufrmReasons.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/db/uLookupTable.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/dialogs/uPrompts.h"
#include "core/shell/uMainMenu.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "setup/codes/uReasons.h"

#include <QAction>
#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A description field with Save and Cancel under it, hidden until Add or Edit.
QWidget *MakeReasonsEditPanel(QWidget *owner, const char *panelName, const char *editName, const char *saveName,
                              const char *cancelName, QLineEdit *&edit, QList<QPushButton *> &buttons)
{
    // Gives back the edit field and the buttons through its reference parameters; the caller
    // connects the clicks. The buttons come in the order Save, Cancel, which the constructor
    // relies on when it uses indexes 0 and 1.
    auto *panel = new QWidget(owner);
    panel->setObjectName(QLatin1String(panelName));
    edit = new QLineEdit(panel);
    edit->setObjectName(QLatin1String(editName));
    edit->setMaxLength(30);
    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("Description"), edit);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(fields);
    buttons = AddButtonRow(layout, panel, {{saveName, QStringLiteral("Save"), true}, {cancelName, QStringLiteral("Cancel")}});
    // Escape works only while the panel is visible, since Qt does not trigger shortcuts of hidden
    // widgets.
    buttons[1]->setShortcut(QKeySequence(Qt::Key_Escape));
    panel->hide();
    return panel;
}

} // namespace

TfrmReasons::TfrmReasons(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmReasons"));
    setWindowTitle(QStringLiteral("Reasons"));
    if (!Opened())
        return;

    auto *content = new QWidget(this);
    const TDataGrid reasons = MakeDataGrid(content, &dmMain->dbMain(), "qryReasons", "grdReasons",
                                           {{"REASONID", "ID", 60}, {"REASONDESC", "Reason", 220},
                                            {"CATEGORYDESC", "Category", 180}});
    FReasons = reasons.Query;
    FReasonsGrid = reasons.Grid;
    // Several reasons can be selected for the category actions; Edit and Delete still work on the
    // current row alone.
    FReasonsGrid->SetMultiSelect(true);
    // Reasons with VISIBLE 0 stay in the list but are drawn in the disabled text colour. Selected
    // rows are left out, so they keep the colours of the selection.
    FReasonsGrid->OnDrawColumnCell = [](TDBGrid &, TPgQuery &ds, TGridDrawCell &cell) {
        if (!cell.Selected && ds.FieldByName("VISIBLE").AsInteger() == 0)
            cell.Foreground = QApplication::palette().color(QPalette::Disabled, QPalette::Text);
    };
    const TDataGrid categories = MakeDataGrid(content, &dmMain->dbMain(), "qryCategories", "grdCategories",
                                              {{"CATEGORYDESC", "Category", 220}});
    FCategories = categories.Query;
    FCategoriesGrid = categories.Grid;
    // Runs the writing work of both halves, so that the two list queries can stay open meanwhile.
    FWork = new TPgQuery(&dmMain->dbMain(), this);
    FWork->setObjectName(QStringLiteral("qryWork"));

    QList<QPushButton *> reasonButtons;
    QList<QPushButton *> categoryButtons;
    FReasonPanel = MakeReasonsEditPanel(content, "pnlReason", "edtReason", "btnSaveReason", "btnCancelReason",
                                        FReasonDesc, reasonButtons);
    FCategoryPanel = MakeReasonsEditPanel(content, "pnlCategory", "edtCategory", "btnSaveCategory",
                                          "btnCancelCategory", FCategoryDesc, categoryButtons);

    // Each half takes half of the height.
    auto *reasonsPart = new QWidget(content);
    reasonsPart->setObjectName(QStringLiteral("pnlReasons"));
    auto *reasonsLayout = new QVBoxLayout(reasonsPart);
    reasonsLayout->setContentsMargins(0, 0, 0, 0);
    reasonsLayout->addWidget(FReasonsGrid, 1);
    reasonsLayout->addWidget(FReasonPanel);
    auto *categoriesPart = new QWidget(content);
    categoriesPart->setObjectName(QStringLiteral("pnlCategories"));
    auto *categoriesLayout = new QVBoxLayout(categoriesPart);
    categoriesLayout->setContentsMargins(0, 0, 0, 0);
    categoriesLayout->addWidget(FCategoriesGrid, 1);
    categoriesLayout->addWidget(FCategoryPanel);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->addWidget(reasonsPart, 1);
    contentLayout->addWidget(categoriesPart, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(MakeGroupBox(this, "grpReasons", QStringLiteral(" Setup -> Reasons "), content));

    FReasonsPopup = MakeGridPopup(FReasonsGrid, "ppReasons", this);
    connect(AddMenuItem(FReasonsPopup, "miAdd", QStringLiteral("Add")), &QAction::triggered, this,
            [this] { AddReasonClick(); });
    connect(AddMenuItem(FReasonsPopup, "miEdit", QStringLiteral("Edit")), &QAction::triggered, this,
            [this] { EditReasonClick(); });
    connect(AddMenuItem(FReasonsPopup, "miDelete", QStringLiteral("Delete")), &QAction::triggered, this,
            [this] { DeleteReasonClick(); });
    FReasonsPopup->addSeparator();
    connect(AddMenuItem(FReasonsPopup, "miAssignCategory", QStringLiteral("Assign to category")), &QAction::triggered,
            this, [this] { AssignCategoryClick(); });
    connect(AddMenuItem(FReasonsPopup, "miRemoveCategory", QStringLiteral("Remove category")), &QAction::triggered,
            this, [this] { RemoveCategoryClick(); });
    connect(FReasonsPopup, &QMenu::aboutToShow, this, [this] { ppReasonsPopup(); });

    FCategoriesPopup = MakeGridPopup(FCategoriesGrid, "ppCategories", this);
    connect(AddMenuItem(FCategoriesPopup, "miAddCategory", QStringLiteral("Add")), &QAction::triggered, this,
            [this] { AddCategoryClick(); });
    connect(AddMenuItem(FCategoriesPopup, "miEditCategory", QStringLiteral("Edit")), &QAction::triggered, this,
            [this] { EditCategoryClick(); });
    connect(AddMenuItem(FCategoriesPopup, "miDeleteCategory", QStringLiteral("Delete")), &QAction::triggered, this,
            [this] { DeleteCategoryClick(); });
    connect(FCategoriesPopup, &QMenu::aboutToShow, this, [this] { ppCategoriesPopup(); });

    connect(reasonButtons[0], &QPushButton::clicked, this, [this] { SaveReasonClick(); });
    connect(reasonButtons[1], &QPushButton::clicked, this, [this] { CancelReasonClick(); });
    connect(categoryButtons[0], &QPushButton::clicked, this, [this] { SaveCategoryClick(); });
    connect(categoryButtons[1], &QPushButton::clicked, this, [this] { CancelCategoryClick(); });
    // The pop-up follows the current reason.
    FReasons->AfterScroll = [this](TPgQuery &) { ppReasonsPopup(); };
}

TfrmReasons::~TfrmReasons() = default;

QAction *TfrmReasons::PopupItem(const QString &name) const
{
    // Looks in the reasons menu first and then in the categories menu. Item names must therefore
    // differ between the two, as miEdit and miEditCategory do, or the reasons item would be found
    // for both. An unknown name gives null, and the callers here use the result unchecked.
    if (QAction *item = FReasonsPopup->findChild<QAction *>(name))
        return item;
    return FCategoriesPopup->findChild<QAction *>(name);
}

void TfrmReasons::FormShow()
{
    TfrmBase::FormShow();
    ShowErrorsOf([this] {
        // Both loads share one error scope: if the reasons fail to load, the categories are not
        // tried.
        ShowReasons();
        ShowCategories();
    });
    SetFormLoading(false);
}

void TfrmReasons::ShowReasons()
{
    RefreshQuery(*FReasons, TCReasons::ReasonsSQL(), 1);
    ppReasonsPopup();
}

void TfrmReasons::ShowCategories()
{
    RefreshQuery(*FCategories, TCReasons::CategoriesSQL(), 2);
    ppCategoriesPopup();
}

bool TfrmReasons::CurrentReasonKept() const
{
    // The first two tests keep the field from being read when there is no row. Editing and
    // deleting a reason both depend on this check.
    return FReasons->Active() && !FReasons->IsEmpty() && FReasons->FieldByName("VISIBLE").AsInteger() == 1;
}

bool TfrmReasons::HasCategories() const
{
    return FCategories->Active() && !FCategories->IsEmpty();
}

void TfrmReasons::ppReasonsPopup()
{
    // Edit and Delete need a reason that is still visible, while the category items need just a
    // row. On a greyed reason the first two are disabled and the last two enabled.
    const bool kept = CurrentReasonKept();
    PopupItem(QStringLiteral("miEdit"))->setEnabled(kept);
    PopupItem(QStringLiteral("miDelete"))->setEnabled(kept);
    const bool any = FReasons->Active() && !FReasons->IsEmpty();
    PopupItem(QStringLiteral("miAssignCategory"))->setEnabled(any);
    PopupItem(QStringLiteral("miRemoveCategory"))->setEnabled(any);
}

void TfrmReasons::ppCategoriesPopup()
{
    PopupItem(QStringLiteral("miEditCategory"))->setEnabled(HasCategories());
    PopupItem(QStringLiteral("miDeleteCategory"))->setEnabled(HasCategories());
}

QList<int> TfrmReasons::SelectedReasonIDs() const
{
    // Collects the reasons the category actions work on, each ID once and in the order the grid
    // gives its rows. Selected rows with the IDs 7, 7 and 9 give 7 and 9.
    QList<int> ids;
    for (const int recNo : FReasonsGrid->SelectedRecNos())
        FReasonsGrid->VisitRecord(recNo, [&ids](TPgQuery &ds) {
            // A reason linked twice from elsewhere shows on two rows.
            const int id = ds.FieldByName("REASONID").AsInteger();
            if (!ids.contains(id))
                ids << id;
        });
    // Without a selection the current row counts as selected; an empty list comes back only when
    // there is no row at all.
    if (ids.isEmpty() && FReasons->Active() && !FReasons->IsEmpty())
        ids << FReasons->FieldByName("REASONID").AsInteger();
    return ids;
}

void TfrmReasons::AddReasonClick()
{
    FReasonMode = QStringLiteral("ADD");
    FReasonID = 0;
    FReasonDesc->clear();
    FReasonPanel->show();
    // Stays disabled until a save succeeds or the user cancels.
    FReasonsGrid->setEnabled(false);
    FReasonDesc->setFocus();
}

void TfrmReasons::EditReasonClick()
{
    if (!CurrentReasonKept())
        return;
    FReasonMode = QStringLiteral("EDIT");
    FReasonID = FReasons->FieldByName("REASONID").AsInteger();
    FReasonDesc->setText(FReasons->FieldByName("REASONDESC").AsString().trimmed());
    FReasonPanel->show();
    // Keeps the user from moving to another row in the grid. SaveReasonClick takes the loaded
    // values from the row that is current when it runs, and these must belong to FReasonID.
    FReasonsGrid->setEnabled(false);
    FReasonDesc->setFocus();
}

void TfrmReasons::SaveReasonClick()
{
    try {
        // Adding passes ID 0 with no loaded row; editing passes the remembered ID with the current
        // row as loaded. The ID returned serves both cases in the Locate below.
        const int id =
            TCReasons(*gCore, *FWork)
                .SaveReason(FReasonMode == QLatin1String("EDIT") ? FReasonID : 0, FReasonDesc->text(),
                            FReasonMode == QLatin1String("EDIT") ? TLoadedRows::Current(*FReasons) : TLoadedRows());
        FReasonDesc->clear();
        FReasonPanel->hide();
        FReasonsGrid->setEnabled(true);
        ShowReasons();
        // Done after the reload, because a new reason is not in the list until then.
        FReasons->Locate(QStringLiteral("REASONID"), id);
    } catch (const EReasonInput &e) {
        // An empty description is told as information, not as an error. The panel is still open at
        // this point, since hiding it comes after the save.
        ShowInformation(e.message());
    } catch (const std::exception &e) {
        ShowException(e);
    }
}

void TfrmReasons::CancelReasonClick()
{
    // The text and the mode may stay as they are: Add clears the field and Edit overwrites it, and
    // both set the mode again.
    FReasonPanel->hide();
    FReasonsGrid->setEnabled(true);
}

void TfrmReasons::DeleteReasonClick()
{
    ShowErrorsOf([this] {
        // Tested again here, so a click without a visible reason under it ends before the question
        // is asked.
        if (!CurrentReasonKept())
            return;
        if (!Confirm(QStringLiteral("Are you sure that you want to delete this reason?")))
            return;
        TCReasons(*gCore, *FWork).DeleteReason(FReasons->FieldByName("REASONID").AsInteger());
        ShowReasons();
    });
}

void TfrmReasons::AssignCategoryClick()
{
    ShowErrorsOf([this] {
        // Ends before the categories are read or a dialog is shown when there is nothing to assign
        // to.
        if (SelectedReasonIDs().isEmpty())
            return;
        TStringList list;
        gCore->ListReasonCategories(&list);
        QString chosen;
        // Starts at -1 so that confirming without a choice can be told from picking the first
        // entry. With three categories only 0, 1 and 2 pass the range test below.
        int index = -1;
        if (InputFromListIndex(chosen, QStringLiteral("Reason Category"), QStringLiteral("Select the reason category:"),
                               index, list.Strings())
                != mrOk
            || index < 0 || index >= list.Count())
            return;
        // Each entry carries its category ID as the object at the same index as its text.
        AssignCategory(list.Objects(index).toInt());
    });
}

void TfrmReasons::AssignCategory(int categoryID)
{
    ShowErrorsOf([this, categoryID] {
        // Reads the selection itself, so this method needs only a category ID and can be called
        // without the list dialog. The reload then shows the new category in the grid.
        TCReasons(*gCore, *FWork).AssignCategory(SelectedReasonIDs(), categoryID);
        ShowReasons();
    });
}

void TfrmReasons::RemoveCategoryClick()
{
    ShowErrorsOf([this] {
        // Taken once before the question, so the reasons confirmed are the same ones the removal
        // works on.
        const QList<int> ids = SelectedReasonIDs();
        if (ids.isEmpty())
            return;
        if (!Confirm(QStringLiteral("Remove category from reason(s)?")))
            return;
        TCReasons(*gCore, *FWork).RemoveCategories(ids);
        ShowReasons();
    });
}

void TfrmReasons::AddCategoryClick()
{
    FCategoryMode = QStringLiteral("ADD");
    FCategoryID = 0;
    FCategoryDesc->clear();
    FCategoryPanel->show();
    // Disabled for the same reason as the reasons grid: saving an edit takes the loaded values
    // from the current category row, which has to remain the one in FCategoryID.
    FCategoriesGrid->setEnabled(false);
    FCategoryDesc->setFocus();
}

void TfrmReasons::EditCategoryClick()
{
    if (!HasCategories())
        return;
    FCategoryMode = QStringLiteral("EDIT");
    FCategoryID = FCategories->FieldByName("CATEGORYID").AsInteger();
    // Trimmed so that padding from the database does not use up the 30 characters the field
    // allows.
    FCategoryDesc->setText(FCategories->FieldByName("CATEGORYDESC").AsString().trimmed());
    FCategoryPanel->show();
    FCategoriesGrid->setEnabled(false);
    FCategoryDesc->setFocus();
}

void TfrmReasons::SaveCategoryClick()
{
    try {
        // Works like SaveReasonClick: 0 and no loaded row for a new category, the remembered ID
        // and the current row for a rename. If it throws, the panel stays open with the text.
        const int id =
            TCReasons(*gCore, *FWork)
                .SaveCategory(FCategoryMode == QLatin1String("EDIT") ? FCategoryID : 0, FCategoryDesc->text(),
                              FCategoryMode == QLatin1String("EDIT") ? TLoadedRows::Current(*FCategories)
                                                                     : TLoadedRows());
        FCategoryDesc->clear();
        FCategoryPanel->hide();
        FCategoriesGrid->setEnabled(true);
        ShowCategories();
        // Comes after the reload, which brings a new category into the list.
        FCategories->Locate(QStringLiteral("CATEGORYID"), id);
        // A renamed category shows in the reasons' column too.
        ShowReasons();
    } catch (const EReasonInput &e) {
        ShowInformation(e.message());
    } catch (const std::exception &e) {
        ShowException(e);
    }
}

void TfrmReasons::CancelCategoryClick()
{
    // Nothing was written yet, so closing the panel and enabling the grid again is enough.
    FCategoryPanel->hide();
    FCategoriesGrid->setEnabled(true);
}

void TfrmReasons::DeleteCategoryClick()
{
    ShowErrorsOf([this] {
        if (!HasCategories())
            return;
        if (!Confirm(QStringLiteral("Are you sure that you want to delete this category?")))
            return;
        TCReasons(*gCore, *FWork).DeleteCategory(FCategories->FieldByName("CATEGORYID").AsInteger());
        // Only the categories are read again. The database refuses to delete a category that
        // reasons link to, so a successful delete leaves the reasons' column unchanged.
        ShowCategories();
    });
}
