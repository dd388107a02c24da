/*
 * Searches item serials and lets the user add, edit, comment on and check out the ones found. The
 * search panel is read into a filter, TCItemSerials turns that into SQL with parameters, and
 * RunSearch opens it on the grid's query. A system key chooses between a simple and an advanced
 * form; the advanced one adds criteria, columns and the popup menu. The menu handlers check the
 * user's right, take their rows from SelectedRecNos and repeat the advanced search afterwards.
 * FWork runs the side statements, so the rows in the grid are not disturbed by them.
 */
#include "receiving/receipt/ufrmItemSerials.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uPrompts.h"
#include "core/grid/uGridRoutines.h"
#include "core/shell/uMainMenu.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uEditHooks.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "platform/grid/dbgrid.h"
#include "receiving/receipt/ufrmSerials.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace itemserials_form {

const QString NoRightText =
    QStringLiteral("Your user account does not have the required permissions to use this function.");

// Each choice is its own display text and value, and the first one becomes the preselected entry.
void FillSerialChoices(TJHComboBox *box, const QStringList &choices)
{
    box->Clear();
    for (const QString &c : choices)
        box->AddItem(c, c);
    box->setCurrentIndex(0);
}

} // namespace itemserials_form

TfrmItemSerials::TfrmItemSerials(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmItemSerials"));
    setWindowTitle(QStringLiteral("Item Serials"));
    // When the base form did not open, none of the controls below are created, so the screen can
    // be used only after Opened() returned true.
    if (!Opened())
        return;
    // Both hooks hold the real dialogs by default; the menu handlers call them through these
    // members, so they can be replaced without touching the handlers.
    OnShowSerials = [](TfrmSerials &dialog) { dialog.exec(); };
    OnInputText = &InputText;
    TPgConnection *db = &dmMain->dbMain();
    FWork = new TPgQuery(db, this);
    FWork->setObjectName(QStringLiteral("qryWork"));

    // The long-search question counts the panel's own controls: all sit directly on it.
    FPanel = new QGroupBox(QStringLiteral("Search"), this);
    FPanel->setObjectName(QStringLiteral("gbSearch"));
    auto *grid = new QGridLayout(FPanel);
    int column = 0, row = 0;
    // Puts the caption at the current row and the control beneath it, then moves one column on.
    // Row and column are captured by reference, so changing them between calls starts a new line.
    // Captions are collected along with advanced controls, because FormShow has to hide both.
    auto place = [&](const QString &caption, QWidget *control, bool advancedOnly) {
        auto *label = new QLabel(caption, FPanel);
        grid->addWidget(label, row, column);
        grid->addWidget(control, row + 1, column);
        ++column;
        if (advancedOnly)
            FAdvancedOnly << label << control;
    };
    auto edit = [this](const char *name, int maxLength) {
        auto *e = new QLineEdit(FPanel);
        e->setObjectName(QLatin1String(name));
        e->setMaxLength(maxLength);
        return e;
    };
    auto combo = [this](const char *name) {
        auto *box = new TJHComboBox(FPanel);
        box->setObjectName(QLatin1String(name));
        return box;
    };
    FSerial = edit("edtSerialNo", 15);
    FSerialList = new QPlainTextEdit(FPanel);
    FSerialList->setObjectName(QStringLiteral("memSerialNumbers"));
    FSerialList->setLineWrapMode(QPlainTextEdit::NoWrap);
    FSerialList->setMaximumHeight(60);
    FHU = edit("edtHUNo", 15);
    KeepUpperCaseText(FHU);
    FOrder = edit("edtOrderNo", 30);
    KeepUpperCaseText(FOrder);
    FStatus = combo("cmbStatus");
    FOrderBy = combo("cmbOrderBy");
    FClient = combo("cmbClient");
    FCustomer = combo("cmbCustomer");
    for (TJHComboBox *box : {FStatus, FOrderBy, FClient, FCustomer})
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    FStyle = edit("edtStyleNo", 30);
    FSKU = edit("edtSKUNo", 30);
    place(QStringLiteral("Serial Number"), FSerial, false);
    place(QStringLiteral("Serial Numbers"), FSerialList, false);
    place(QStringLiteral("HU"), FHU, false);
    place(QStringLiteral("Order"), FOrder, false);
    // Remembers the first free column beside the basic criteria. Four controls have been placed,
    // so this is 4 and the Show button lands at row 1, column 4. The six advanced ones end at
    // column 6, and the stretch goes to max(4, 6) + 1 = 7, where it takes the spare width without
    // widening a criterion.
    const int basics = column;
    // The advanced criteria on a row of their own: each list has room for its entry.
    row = 2;
    column = 0;
    place(QStringLiteral("Status"), FStatus, true);
    place(QStringLiteral("Order By"), FOrderBy, true);
    place(QStringLiteral("Client"), FClient, true);
    place(QStringLiteral("Customer"), FCustomer, true);
    place(QStringLiteral("Style"), FStyle, true);
    place(QStringLiteral("SKU"), FSKU, true);
    FShow = new QPushButton(QStringLiteral("Show"), FPanel);
    FShow->setObjectName(QStringLiteral("btnShow"));
    grid->addWidget(FShow, 1, basics);
    grid->setColumnStretch(std::max(basics, column) + 1, 1);

    const TDataGrid serials = MakeDataGrid(
        this, db, "qrySerials", "grdSerials",
        {{QStringLiteral("ITEMSERIALID"), QStringLiteral("ID"), 60},
         {QStringLiteral("SERIALNUMBER"), QStringLiteral("Serial number"), 120},
         {QStringLiteral("CLIENTNO"), QStringLiteral("Client No"), 70},
         {QStringLiteral("CUSTOMERNO"), QStringLiteral("Customer No"), 80},
         {QStringLiteral("STATUSDESC"), QStringLiteral("Stock"), 90},
         {QStringLiteral("HUNO"), QStringLiteral("HU"), 100},
         {QStringLiteral("HUTYPENO"), QStringLiteral("Type"), 40},
         {QStringLiteral("PONO"), QStringLiteral("PO"), 90},
         {QStringLiteral("ORDERNO"), QStringLiteral("Order"), 90},
         {QStringLiteral("STYLENO"), QStringLiteral("Style"), 80},
         {QStringLiteral("STYLEDESC"), QStringLiteral("Style description"), 140},
         {QStringLiteral("COLOURCODE"), QStringLiteral("Colour"), 60},
         {QStringLiteral("COLOURDESC"), QStringLiteral("Colour description"), 100},
         {QStringLiteral("SIZECODE"), QStringLiteral("Size"), 50},
         {QStringLiteral("SIZEDESC"), QStringLiteral("Size description"), 90},
         {QStringLiteral("SKUNO"), QStringLiteral("SKU"), 100},
         {QStringLiteral("ITEMATT1"), QStringLiteral("ITEMATT1"), 60},
         {QStringLiteral("ITEMATT2"), QStringLiteral("ITEMATT2"), 60},
         {QStringLiteral("ITEMATT3"), QStringLiteral("ITEMATT3"), 60},
         {QStringLiteral("ITEMATT4"), QStringLiteral("ITEMATT4"), 60},
         {QStringLiteral("ITEMATT5"), QStringLiteral("ITEMATT5"), 60},
         {QStringLiteral("ITEMATTVALUE1"), QStringLiteral("ItemAttValue1"), 60},
         {QStringLiteral("ITEMATTVALUE2"), QStringLiteral("ItemAttValue2"), 60},
         {QStringLiteral("ITEMATTVALUE3"), QStringLiteral("ItemAttValue3"), 60},
         {QStringLiteral("RECORDDATE"), QStringLiteral("Created"), 110},
         {QStringLiteral("CREATEDBY"), QStringLiteral("Created by"), 110},
         {QStringLiteral("COMMENTS"), QStringLiteral("Comments"), 200},
         {QStringLiteral("CHANGELOG"), QStringLiteral("Change Log"), 200},
         {QStringLiteral("CORRESPITEMSERIALID"), QStringLiteral("Corresponding ItemSeriaID"), 80}});
    FQuery = serials.Query;
    FGrid = serials.Grid;
    // Several serials can be checked out in one go; the two edit handlers insist on exactly one
    // row.
    FGrid->SetMultiSelect(true);

    FPopup = MakeGridPopup(FGrid, "ppSerials", this);
    // The handler is a member pointer wrapped in ShowErrorsOf, so the handlers themselves may
    // throw. The name has to match the one MenuItem is asked for in ppSerialsPopup.
    auto item = [this](const char *name, const QString &caption, void (TfrmItemSerials::*handler)()) {
        QAction *action = AddMenuItem(FPopup, name, caption);
        connect(action, &QAction::triggered, this, [this, handler] { ShowErrorsOf([this, handler] { (this->*handler)(); }); });
    };
    item("mnuAddSerials", QStringLiteral("Add Serial Number(s)..."), &TfrmItemSerials::mnuAddSerialsClick);
    item("mnuEditSerial", QStringLiteral("Edit Serial Number..."), &TfrmItemSerials::mnuEditSerialClick);
    item("mnuEditComments", QStringLiteral("Edit Comments..."), &TfrmItemSerials::mnuEditCommentsClick);
    item("mnuRemoveSerials", QStringLiteral("Remove Serial Number(s)..."), &TfrmItemSerials::mnuRemoveSerialsClick);
    // The items are enabled just before the menu opens, so they reflect the selection of that
    // moment.
    connect(FPopup, &QMenu::aboutToShow, this, [this] { ShowErrorsOf([this] { ppSerialsPopup(); }); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FPanel);
    layout->addWidget(FGrid, 1);

    itemserials_form::FillSerialChoices(FStatus, TCItemSerials::StatusChoices());
    itemserials_form::FillSerialChoices(FOrderBy, TCItemSerials::OrderByChoices());

    connect(FShow, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { ShowClick(); }); });
    // Enter searches at once, in both forms.
    for (QLineEdit *e : {FSerial, FHU, FOrder})
        connect(e, &QLineEdit::returnPressed, this, [this] { ShowErrorsOf([this] { ShowSerials(); }); });
    // The single number and the list stand for each other: filling one empties the other.
    connect(FSerial, &QLineEdit::textEdited, this, [this] {
        // Clearing the list emits textChanged at once, while the single field already holds the
        // typed character. Without FClearing the other handler would see both filled and wipe what
        // was just typed.
        if (FClearing || FSerialList->toPlainText().isEmpty())
            return;
        FClearing = true;
        FSerialList->clear();
        FClearing = false;
    });
    connect(FSerialList, &QPlainTextEdit::textChanged, this, [this] {
        if (FClearing || FSerial->text().isEmpty())
            return;
        FClearing = true;
        FSerial->clear();
        FClearing = false;
    });
    // The customers offered depend on the client, so a new client means a new customer list.
    connect(FClient, &TJHComboBox::changed, this, [this] { ShowErrorsOf([this] { FillCustomers(); }); });
}

TfrmItemSerials::~TfrmItemSerials() = default;

void TfrmItemSerials::FormShow()
{
    TfrmBase::FormShow();
    ShowErrorsOf([this] {
        // The key is read on showing, and FAdvanced then drives the criteria, the columns and the
        // menu together.
        FAdvanced = gCore->GetSystemKeyBool(*FWork, QStringLiteral("USE_ADVANCED_SERIALS"));
        for (QWidget *w : FAdvancedOnly)
            w->setVisible(FAdvanced);
        // Without the advanced form a right click opens no menu, which leaves the screen a plain
        // enquiry.
        FGrid->setContextMenuPolicy(FAdvanced ? Qt::CustomContextMenu : Qt::NoContextMenu);
        for (const char *field : {"CUSTOMERNO", "COMMENTS", "CHANGELOG"})
            GridColumnSetVisible(FGrid, QLatin1String(field), FAdvanced);
        // In the simple form the client and customer boxes stay empty, so Filter passes empty
        // texts for them.
        if (FAdvanced)
            FillClients();
    });
    SetFormLoading(false);
}

void TfrmItemSerials::FillClients()
{
    FClient->Clear();
    // Added first so that index 0 selects it: the screen starts with ShowAllText instead of a
    // particular client.
    FClient->AddItem(TCItemSerials::ShowAllText, TCItemSerials::ShowAllText);
    for (const QString &clientNo : TCItemSerials(*gCore, *FWork).UserClientNos())
        FClient->AddItem(clientNo, clientNo);
    FClient->setCurrentIndex(0);
    // FillCustomers reads the client box's current text, so it can run only after the client has
    // been selected.
    FillCustomers();
}

void TfrmItemSerials::FillCustomers()
{
    // Refilling drops the earlier choice and returns to ShowAllText, so a customer listed for the
    // previous client cannot linger in the filter.
    FCustomer->Clear();
    FCustomer->AddItem(TCItemSerials::ShowAllText, TCItemSerials::ShowAllText);
    for (const QString &customerNo : TCItemSerials(*gCore, *FWork).CustomerNos(FClient->currentText()))
        FCustomer->AddItem(customerNo, customerNo);
    FCustomer->setCurrentIndex(0);
}

// Takes the criteria as displayed texts, not as indexes, so the entries of the boxes are also the
// values TCItemSerials receives.
TItemSerialFilter TfrmItemSerials::Filter() const
{
    TItemSerialFilter f;
    f.SerialNo = FSerial->text();
    // Empty parts are kept: "A1", "A2" and a final line break give three entries, the last one
    // empty, and an empty box gives one empty entry, not an empty list.
    f.SerialList = FSerialList->toPlainText().split(u'\n');
    f.HUNo = FHU->text();
    f.OrderNo = FOrder->text();
    f.ClientNo = FClient->currentText();
    f.CustomerNo = FCustomer->currentText();
    f.StyleNo = FStyle->text();
    f.SKUNo = FSKU->text();
    f.Status = FStatus->currentText();
    f.OrderBy = FOrderBy->currentText();
    return f;
}

void TfrmItemSerials::ShowClick()
{
    // Only the button asks this question. Enter and the reloads after a menu action call
    // ShowSerials directly and search without asking.
    if (!gCore->ConfirmLongSearch(FPanel, 3))
        return;
    // The key is read again for each click; FAdvanced is not used here.
    if (gCore->GetSystemKeyBool(*FWork, QStringLiteral("USE_ADVANCED_SERIALS")))
        ShowSerials();
    else
        ShowSerialsSimple();
}

void TfrmItemSerials::ShowSerials()
{
    RunSearch(true);
}

void TfrmItemSerials::ShowSerialsSimple()
{
    RunSearch(false);
}

void TfrmItemSerials::RunSearch(bool advanced)
{
    const TItemSerialFilter filter = Filter();
    // The user's client IDs are a comma-separated text. Skipping empty parts makes "3,,7" two IDs,
    // and an empty text an empty list instead of one blank ID.
    const QStringList clients = gCore->User().FClientIDs.split(u',', Qt::SkipEmptyParts);
    TSqlParams params;
    // The builder adds to params while it composes the text, so both have to come from the same
    // call.
    const QString sql = advanced ? TCItemSerials::AdvancedSQL(filter, clients, params)
                                 : TCItemSerials::SimpleSQL(filter, clients, params);
    dmMain->UpdateActivity(QStringLiteral("Item serials enquiry"));
    FQuery->SetSQL(sql);
    // Every parameter is emptied before the values are assigned, so one that the builder gave no
    // value goes to the server as null.
    for (int i = 0; i < FQuery->ParamCount(); ++i)
        FQuery->Params(i).Clear();
    for (const auto &[name, value] : params)
        FQuery->ParamByName(name).SetValue(value);
    RefreshQuery(*FQuery, sql, 1);
}

// Active is tested first: before the first search the query is closed and has no rows to ask
// about.
bool TfrmItemSerials::HasRows() const
{
    return FQuery->Active() && !FQuery->IsEmpty();
}

QList<int> TfrmItemSerials::SelectedRecNos() const
{
    if (!HasRows())
        return {};
    QList<int> rows = FGrid->SelectedRecNos();
    // With no row marked, the current one counts as selected: a cursor on record 5 gives a list
    // holding just 5. The result is therefore empty only when the grid has no rows.
    if (rows.isEmpty())
        rows << FQuery->RecNo();
    return rows;
}

// Finds an action by object name and gives null for an unknown one. The popup handler uses the
// result directly, so a renamed item has to be renamed in both places.
QAction *TfrmItemSerials::MenuItem(const char *name) const
{
    for (QAction *action : FPopup->actions())
        if (action->objectName() == QLatin1String(name))
            return action;
    return nullptr;
}

void TfrmItemSerials::ppSerialsPopup()
{
    const bool rows = HasRows();
    // With three rows marked, both edit items are disabled while removal stays available. User
    // rights play no part here; they are checked on the click, where a refusal can be explained.
    const bool one = rows && SelectedRecNos().size() == 1;
    MenuItem("mnuAddSerials")->setEnabled(true);
    MenuItem("mnuEditSerial")->setEnabled(one);
    MenuItem("mnuEditComments")->setEnabled(one);
    MenuItem("mnuRemoveSerials")->setEnabled(rows);
}

// Shows the refusal itself, so a caller only has to return on false.
bool TfrmItemSerials::Allowed(const char *right)
{
    if (gCore->HasAction(QLatin1String(right)))
        return true;
    MessageDlg(itemserials_form::NoRightText, TMsgDlgType::mtError, TMsgDlgButtons::mbOK);
    return false;
}

void TfrmItemSerials::mnuAddSerialsClick()
{
    if (!Allowed("Serials_Add"))
        return;
    // A dialog already held in SerialsDialog comes first, then the one Instance returns. Only when
    // neither exists is a new one made, owned by this screen and kept for the next call.
    TfrmSerials *dialog = SerialsDialog ? SerialsDialog : TfrmSerials::Instance();
    if (!dialog)
        dialog = SerialsDialog = new TfrmSerials(this);
    // The dialog may have served an edit before, so the mode is set on every use.
    dialog->AddMode = true;
    OnShowSerials(*dialog);
    // Runs however the dialog was closed, since its result is not passed back.
    ShowSerials();
}

void TfrmItemSerials::mnuEditSerialClick()
{
    if (!Allowed("Serials_Edit"))
        return;
    const QList<int> rows = SelectedRecNos();
    // Repeats the menu's condition, so the handler does not depend on having been started from an
    // enabled item.
    if (rows.size() != 1)
        return;
    bool available = false;
    int itemID = 0;
    QString huNo, serial, comments;
    // The values are copied out during the visit, because the row is handed over only for the
    // length of the callback.
    FGrid->VisitRecord(rows.first(), [&](TPgQuery &row) {
        available = row.FieldByName("STATUSDESC").AsString() == QLatin1String("AVAILABLE");
        itemID = row.FieldByName("ITEMID").AsInteger();
        huNo = row.FieldByName("HUNO").AsString();
        serial = row.FieldByName("SERIALNUMBER").AsString();
        comments = row.FieldByName("COMMENTS").AsString();
    });
    // Only the exact text AVAILABLE passes. The flag starts as false, so a row that could not be
    // visited is refused as well.
    if (!available) {
        ShowError(QStringLiteral("Cannot edit the S/N on an item which is UNAVAILABLE"));
        return;
    }
    TfrmSerials *dialog = SerialsDialog ? SerialsDialog : TfrmSerials::Instance();
    if (!dialog)
        dialog = SerialsDialog = new TfrmSerials(this);
    dialog->AddMode = false;
    // The dialog gets its values before it is shown; any left from an earlier edit are replaced
    // here.
    dialog->ItemID = itemID;
    dialog->HUNo = huNo;
    dialog->SerialNo = serial;
    dialog->Comments = comments;
    OnShowSerials(*dialog);
    ShowSerials();
}

void TfrmItemSerials::mnuEditCommentsClick()
{
    if (!Allowed("Serials_Edit"))
        return;
    const QList<int> rows = SelectedRecNos();
    if (rows.size() != 1)
        return;
    int id = 0;
    QString comments;
    FGrid->VisitRecord(rows.first(), [&](TPgQuery &row) {
        id = row.FieldByName("ITEMSERIALID").AsInteger();
        comments = row.FieldByName("COMMENTS").AsString();
    });
    QString changed;
    // Cancelling or leaving the text as it was ends without a write or a reload. Emptying an
    // existing comment does count as a change and is saved.
    if (OnInputText(changed, QStringLiteral("Edit Comment"), QStringLiteral("Comments"), comments) != mrOk
        || changed == comments)
        return;
    try {
        TQueryTransaction transaction = StartQueryTransaction(*FWork, false);
        TCItemSerials(*gCore, *FWork).EditComments(id, changed);
        transaction.Commit();
    } catch (const std::exception &e) {
        // The rollback comes before the message, so the transaction is not left waiting until the
        // user closes the box. The return keeps the current list on screen.
        RollbackQuietly(*FWork);
        ShowError(ExceptionText(e));
        return;
    }
    ShowSerials();
}

// Checks the chosen serials out through TCItemSerials::CheckOut, after one confirmation and one
// comment that apply to them all.
void TfrmItemSerials::mnuRemoveSerialsClick()
{
    if (!Allowed("Serials_Remove"))
        return;
    struct TCheckOutRow
    {
        int ID = 0;
        QString Serial;
        QString SKU;
    };
    // ID, serial and SKU are copied for every row up front, so the questions and the loop below no
    // longer depend on the grid's position.
    QList<TCheckOutRow> rows;
    for (int recNo : SelectedRecNos())
        FGrid->VisitRecord(recNo, [&](TPgQuery &row) {
            rows.append({row.FieldByName("ITEMSERIALID").AsInteger(), row.FieldByName("SERIALNUMBER").AsString(),
                         row.FieldByName("SKUNO").AsString()});
        });
    if (rows.isEmpty())
        return;
    // A single row is named by serial and SKU; for more, only the number is given, so three rows
    // ask to check 3 S/N.
    const QString question =
        rows.size() == 1 ? QStringLiteral("Please click \"YES\" to confirm you want to check out S/N ") + rows[0].Serial
                               + QStringLiteral(" for SKUNo ") + rows[0].SKU
                         : QStringLiteral("Please click \"YES\" to confirm you want to check ")
                               + QString::number(rows.size()) + QStringLiteral(" S/N");
    if (MessageDlg(question, TMsgDlgType::mtInformation, TMsgDlgButtons::mbYesNo) != mrYes)
        return;
    QString comment;
    // Cancelling here does not stop the check-out, which was already confirmed; it goes ahead with
    // an empty comment.
    if (OnInputText(comment, QStringLiteral("Edit Comment"), QStringLiteral("Comments"), QString()) != mrOk)
        comment.clear();
    // Taken once, so all rows of a run carry the same date even when it passes midnight.
    const QDate today = QDate::currentDate();
    for (const TCheckOutRow &row : rows) {
        bool done = false;
        try {
            // Each row has its own transaction. If the third of five throws, the first two stay
            // committed, the third is rolled back and the last two are not tried.
            TQueryTransaction transaction = StartQueryTransaction(*FWork, false);
            done = TCItemSerials(*gCore, *FWork).CheckOut(row.ID, comment, today);
            transaction.Commit();
        } catch (const std::exception &e) {
            RollbackQuietly(*FWork);
            ShowError(ExceptionText(e));
            break;
        }
        // A false result is not an error: the user is told which serial was skipped and the loop
        // goes on with the next one.
        if (!done)
            ShowWarning(QStringLiteral("The Serial Number ") + row.Serial
                        + QStringLiteral(" is no longer available for checkout!"));
    }
    // Reloads even after a failure, because earlier rows may already have been checked out.
    ShowSerials();
}
