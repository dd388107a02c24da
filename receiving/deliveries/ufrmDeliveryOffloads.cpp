/*
 * Runs the dialog that keeps the loads of one delivery and prints them as a list or singly. The
 * caller sets DeliveryID and then shows the dialog; the first show loads the grid query FOffloads,
 * while FWork serves the status lookup, the writes and the rows of the printed list. Add and Edit
 * open the edit panel and record in FNewLoadID or FEditLoadID which load is being worked on, and
 * Save decides between insert and update from that pair. A successful save or delete sets Changed
 * and reloads the grid, and OpenDeliveryOffloads hands Changed back to the delivery list. Printing
 * picks a layout through the delivery's client, fills the header variables from the current grid
 * row and passes the engine to Output.
 */
#include "receiving/deliveries/ufrmDeliveryOffloads.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/shell/uMainMenu.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "platform/grid/dbgrid.h"
#include "platform/report/reportdataset.h"
#include "receiving/deliveries/uDeliveryOffloads.h"
#include "receiving/deliveries/ufrmDeliveries.h"

#include <QAction>
#include <QFormLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace offloads_detail {

// Used by both the grid and the printed list, so a column dropped here is lost to both. PO, ASN,
// bin and user are left joins, so a load stays listed when one of them is missing. The delivery's
// own columns repeat on each row, which lets SetHeaderVariables read them from whichever row is
// current. The user name is null when either of its parts is null, as || works that way in SQL.
const char *const kOffloadsSql =
    "SELECT o.LOADID, o.LOADNO, o.SEALNO, o.BOXCOUNT, o.ADVISEDQTY, o.REFERENCE1, o.REFERENCE2, "
    "u.USERNAME || ' ' || u.USERSURNAME AS CREATEUSERNAME, o.CREATEDATE, dh.REF1, dh.REF2, dh.REF3, "
    "dh.ARRIVALDATE, dh.STATUSID, po.PONO, a.ASNNO, b.BINNO "
    "FROM DELIVERYOFFLOADS o "
    "JOIN DELIVERYHEADER dh ON dh.DELIVERYID = o.DELIVERYID "
    "LEFT JOIN POHEADER po ON po.POID = dh.POID "
    "LEFT JOIN ASNHEADER a ON a.ASNID = dh.ASNID "
    "LEFT JOIN BINS b ON b.BINID = dh.BINID "
    "LEFT JOIN SYSUSERS u ON u.UID = o.CREATEUID "
    "WHERE o.DELIVERYID = :DELIVERYID ORDER BY o.LOADID";

QString L(const char *s)
{
    return QString::fromLatin1(s);
}

// Logo(s), title, page count, print date and the delivery's fields from the variables.
void offloadHeader(TBandBuilder &h, double w, const QString &title, bool vorla, bool referencesCaption)
{
    // Positions run from the top left of the page header, and w is the printable width. The left
    // block ends at 53, so the band that receives it has to be at least that high.
    h.Image(0, 0, 40, 18, ReportLogo()).Name(QStringLiteral("picLogo"));
    // The second logo starts at 12 because the page and print date lines take up 0 to 10 in the
    // same right-hand corner.
    if (vorla)
        h.Image(w - 40, 12, 40, 14, ReportLogo()).Name(QStringLiteral("picLogo2"));
    // The title starts at 45, clear of the 40 wide logo, and ends where the page number column
    // begins: with w = 190 it runs from 45 to 135, and the column from 135 to 190.
    h.Text(45, 2, w - 100, 9, title).Name(QStringLiteral("mmTitle")).Font(16, true).Center();
    h.Text(w - 55, 0, 55, 5, QStringLiteral("Page [PAGE#] of [TOTALPAGES#]")).Name(QStringLiteral("mmPage")).Right();
    h.Text(w - 55, 5, 55, 5, QStringLiteral("Printed [DATE]")).Name(QStringLiteral("mmPrinted")).Right();
    // Each row holds a caption, a variable name and an optional display format. The names are
    // those set by SetHeaderVariables, so DOOR and ASN stand here and not the query's BINNO and
    // ASNNO.
    const char *const left[][3] = {{"Delivery", "DELIVERYID", nullptr},
                                   {"PO Number:", "PONO", nullptr},
                                   {"Arrival date:", "ARRIVALDATE", "dd/mm/yyyy hh:nn:ss"},
                                   {"ASN:", "ASN", nullptr},
                                   {"Door:", "DOOR", nullptr}};
    // The five rows are 5 high and start at 28, so the last one starts at 48. The bound has to
    // follow the table when a row is added.
    for (int i = 0; i < 5; ++i) {
        h.Text(0, 28 + 5 * i, 28, 5, L(left[i][0])).Font(9, true);
        auto v = h.Text(28, 28 + 5 * i, 65, 5, QStringLiteral("[%1]").arg(L(left[i][1])))
                     .Name(QStringLiteral("mm") + L(left[i][1]))
                     .Font(9);
        if (left[i][2])
            v.Format(L(left[i][2]));
    }
    // The references fill the right half beside the left block. With the extra caption they move
    // down one row, to 33, 38 and 43; without it they start at 28.
    double y = 28;
    if (referencesCaption) {
        h.Text(w / 2, y, 60, 5, QStringLiteral("References:")).Font(9, true);
        y += 5;
    }
    const char *const refs[][2] = {{"References 1:", "REF1"}, {"2:", "REF2"}, {"3:", "REF3"}};
    for (const auto &r : refs) {
        h.Text(w / 2, y, 28, 5, L(r[0])).Font(9, true);
        h.Text(w / 2 + 28, y, w / 2 - 28, 5, QStringLiteral("[%1]").arg(L(r[1])))
            .Name(QStringLiteral("mm") + L(r[1]))
            .Font(9);
        y += 5;
    }
}

// Registers one look of the list layout: a page header, then one line per record of the data set.
// The flag is captured by value because the builder can run after this function has returned.
void addList(TReportLayoutRegistry &registry, const char *name, bool vorla)
{
    registry.Register(L(name), [vorla](TReportLayout &layout) {
        auto page = AddA4Page(layout);
        const double w = page.Get().PrintableWidth();
        // The height of 56 leaves 3 below the header block, which ends at 53.
        auto h = page.PageHeader(56).Name(QStringLiteral("PageHeader1"));
        offloadHeader(h, w, QStringLiteral("DELIVERY OFFLOADS"), vorla, false);
        // This name ties three places together: the band, the field expressions below and the
        // TReportDataSet made in PrintDeliveryOffloads. Rename them together, or the band loses
        // its rows.
        auto d = page.MasterData(QStringLiteral("frxdsOffloads"), 5);
        d.Band().Name(QStringLiteral("MasterData1"));
        // The captions repeat when the list runs on to another page, so the columns stay readable
        // there.
        auto ch = d.Header(6).Name(QStringLiteral("Header1")).ReprintOnNewPage();
        struct Col {
            const char *title, *field;
            double width;
            const char *format;
        };
        // The widths add up to 190, and the left edges come out at 0, 30, 52, 77, 102, 136, 166
        // and 178. Widening one column shifts those after it to the right, so another has to give
        // up the same amount to keep the total.
        const Col cols[] = {{" Load number", "LOADNO", 30, nullptr},
                            {" Seal ", "SEALNO", 22, nullptr},
                            {" Reference 1", "REFERENCE1", 25, nullptr},
                            {" Reference 2", "REFERENCE2", 25, nullptr},
                            {" Created", "CREATEDATE", 34, "dd/mm/yyyy hh:nn:ss"},
                            {" User", "CREATEUSERNAME", 30, nullptr},
                            {" Box adv", "ADVISEDQTY", 12, nullptr},
                            {" Box act", "BOXCOUNT", 12, nullptr}};
        double x = 0;
        // Caption and value are placed in one pass with the same x and width, which keeps them
        // aligned. The value goes into the data band and the caption into its header.
        for (const Col &c : cols) {
            ch.Text(x, 0, c.width, 5, L(c.title)).Font(8, true).Frame(rfBottom);
            auto v = d.Band()
                         .Text(x, 0, c.width, 5, QStringLiteral("[frxdsOffloads.%1]").arg(L(c.field)))
                         .Name(QStringLiteral("mm") + L(c.field))
                         .Font(8);
            if (c.format)
                v.Format(L(c.format));
            x += c.width;
        }
    });
}

// Registers one look of the single load layout. It has no data band: the values come from engine
// variables, so PrintOffload needs no data set.
void addOne(TReportLayoutRegistry &registry, const char *name, bool vorla)
{
    registry.Register(L(name), [vorla](TReportLayout &layout) {
        auto page = AddA4Page(layout);
        const double w = page.Get().PrintableWidth();
        // The body rows start at 58 and are 6 high, so the eighth starts at 100 and ends at 106,
        // inside the 110 of the band.
        auto h = page.PageHeader(110).Name(QStringLiteral("PageHeader1"));
        offloadHeader(h, w, QStringLiteral("DELIVERY OFFLOAD"), vorla, true);
        // CREATED and USER are variable names set by PrintOffload from the columns CREATEDATE and
        // CREATEUSERNAME; the others are named like their columns.
        const char *const body[][3] = {{" Created:", "CREATED", "dd/mm/yyyy hh:nn:ss"},
                                       {" Load number:", "LOADNO", nullptr},
                                       {" Seal:", "SEALNO", nullptr},
                                       {" Reference 1:", "REFERENCE1", nullptr},
                                       {" Reference 2:", "REFERENCE2", nullptr},
                                       {" Box count:", "BOXCOUNT", nullptr},
                                       {"Advised qty:", "ADVISEDQTY", nullptr},
                                       {" User:", "USER", nullptr}};
        for (int i = 0; i < 8; ++i) {
            h.Text(0, 58 + 6 * i, 35, 6, L(body[i][0])).Font(10, true).Frame(rfBottom);
            auto v = h.Text(35, 58 + 6 * i, 100, 6, QStringLiteral("[%1]").arg(L(body[i][1])))
                         .Name(QStringLiteral("mm") + L(body[i][1]))
                         .Font(10)
                         .Frame(rfBottom);
            if (body[i][2])
                v.Format(L(body[i][2]));
        }
        // The signature lines sit at the foot of the page however little is printed above. The top
        // frame of each text is the line to sign on, 70 wide at the left and right edges.
        auto s = page.ReportSummary(20).Name(QStringLiteral("ReportSummary1")).AlignToBottom();
        s.Text(0, 10, 70, 5, QStringLiteral("Warehouse Signature")).Frame(rfTop);
        s.Text(w - 70, 10, 70, 5, QStringLiteral("Distributor Signature")).Frame(rfTop);
    });
}

} // namespace offloads_detail

// ChooseOffloadLayout reads a component name from the client's row, so these names are shared with
// stored data and cannot be changed in the code alone.
void RegisterDeliveryOffloadLayouts(TReportLayoutRegistry &registry)
{
    using namespace offloads_detail;
    addList(registry, "frxDeliveryOffloads", false);
    addList(registry, "frxDeliveryOffloadsVorla", true);
    addOne(registry, "frxOffload", false);
    addOne(registry, "frxOffloadVorla", true);
}

// Builds the widgets and wires the buttons, but loads no offloads: DeliveryID is still 0 here,
// because the caller sets it on the finished object. Loading waits for the first show.
TfrmDeliveryOffloads::TfrmDeliveryOffloads(QWidget *owner, TPgConnection *connection)
    : QDialog(owner), TDocumentForm(TDocument::DeliveryOffloads, connection ? connection : &dmMain->dbMain())
{
    setObjectName(QStringLiteral("frmDeliveryOffloads"));
    setWindowTitle(QStringLiteral("Delivery Offloads"));
    TPgConnection *db = connection ? connection : &dmMain->dbMain();
    RegisterDeliveryOffloadLayouts(Layouts());
    SetPreviewParent(this);
    // A second query, so that status lookups, writes and the list report do not disturb the open
    // grid rows and their current position.
    FWork = new TPgQuery(db, this);

    auto *layout = new QVBoxLayout(this);
    const TDataGrid grid = MakeDataGrid(this, db, "dtOffLoads", "grdOffloads",
                                        {{QStringLiteral("LOADNO"), QStringLiteral("Load number"), 110},
                                         {QStringLiteral("SEALNO"), QStringLiteral("Seal"), 90},
                                         {QStringLiteral("BOXCOUNT"), QStringLiteral("Box count"), 70},
                                         {QStringLiteral("ADVISEDQTY"), QStringLiteral("Advised Qty"), 75},
                                         {QStringLiteral("REFERENCE1"), QStringLiteral("Ref 1"), 90},
                                         {QStringLiteral("REFERENCE2"), QStringLiteral("Ref 2"), 90},
                                         {QStringLiteral("CREATEUSERNAME"), QStringLiteral("User"), 110},
                                         {QStringLiteral("CREATEDATE"), QStringLiteral("Created"), 130}});
    FOffloads = grid.Query;
    FGrid = grid.Grid;
    // Delete takes the whole selection, while Edit and "Print offload" work on the current row
    // alone.
    FGrid->SetMultiSelect(true);
    layout->addWidget(FGrid, 1);
    FPopup = MakeGridPopup(FGrid, "ppOffloads", this);
    FPrintOffload = AddMenuItem(FPopup, "miPrintOffload", QStringLiteral("Print offload"));
    connect(FPrintOffload, &QAction::triggered, this, [this] { PrintOffloadClick(); });

    FPanel = new QWidget(this);
    FPanel->setObjectName(QStringLiteral("pnlEdit"));
    auto *form = new QFormLayout(FPanel);
    // Adds a captioned editor to the form, in call order. A length of 0 sets no limit, as for the
    // two box quantities, which are handed on as typed text in TOffloadInput.
    const auto edit = [this, form](const char *name, const QString &caption, int maxLength) {
        auto *e = new QLineEdit(FPanel);
        e->setObjectName(QLatin1String(name));
        if (maxLength > 0)
            e->setMaxLength(maxLength);
        form->addRow(caption, e);
        return e;
    };
    FLoadNo = edit("edtLoadNo", QStringLiteral("Load number"), 30);
    FSealNo = edit("edtSealNo", QStringLiteral("Seal"), 30);
    FBoxCount = edit("edtBoxCount", QStringLiteral("Box actual"), 0);
    FAdvisedQty = edit("edtAdvisedQty", QStringLiteral("Box advised"), 0);
    FReference1 = edit("edtReference1", QStringLiteral("Reference 1"), 30);
    FReference2 = edit("edtReference2", QStringLiteral("Reference 2"), 30);
    auto *panelButtons = new QHBoxLayout;
    panelButtons->addStretch(1);
    FSave = new QPushButton(QStringLiteral("Save"), FPanel);
    FSave->setObjectName(QStringLiteral("btnSave"));
    FCancel = new QPushButton(QStringLiteral("Cancel"), FPanel);
    FCancel->setObjectName(QStringLiteral("btnCancel"));
    panelButtons->addWidget(FSave);
    panelButtons->addWidget(FCancel);
    form->addRow(panelButtons);
    layout->addWidget(FPanel);

    const QList<QPushButton *> buttons = AddButtonRow(layout, this,
                                                      {{"btnAdd", QStringLiteral("Add")},
                                                       {"btnEdit", QStringLiteral("Edit")},
                                                       {"btnDelete", QStringLiteral("Delete")},
                                                       {"btnPrint", QStringLiteral("Print")},
                                                       {"btnClose", QStringLiteral("Close")}});
    // The indexes follow the order of the list above, so a button inserted there moves the ones
    // after it.
    FAdd = buttons[0];
    FEdit = buttons[1];
    FDelete = buttons[2];
    FPrint = buttons[3];
    FClose = buttons[4];
    connect(FAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
    connect(FEdit, &QPushButton::clicked, this, [this] { btnEditClick(); });
    connect(FDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
    connect(FPrint, &QPushButton::clicked, this, [this] { btnPrintClick(); });
    // Closing accepts the dialog whether or not anything was changed; the caller looks at Changed
    // and not at the dialog result.
    connect(FClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(FSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(FCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    FPanel->hide();
    resize(900, 520);
}

TfrmDeliveryOffloads::~TfrmDeliveryOffloads() = default;

// Qt can send a show event more than once in a dialog's life, for example after it was hidden.
// FShown limits the loading to the first one, so a later show does not reload the grid or hide an
// open edit panel.
void TfrmDeliveryOffloads::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

// Loads the grid and sets the buttons for the delivery's status. It relies on DeliveryID being set
// already.
void TfrmDeliveryOffloads::FormShow()
{
    setWindowTitle(QStringLiteral("Delivery ") + QString::number(DeliveryID) + QStringLiteral(" Offloads"));
    ShowErrorsOf([this] {
        ShowOffloads();
        const int status =
            SelectInt(*FWork, QStringLiteral("SELECT STATUSID FROM DELIVERYHEADER WHERE DELIVERYID = :ID"),
                      {{QStringLiteral("ID"), DeliveryID}});
        // In status 1042 the loads can still be viewed and printed, but not added to, changed or
        // deleted.
        const bool open = status != 1042;
        FAdd->setEnabled(open);
        FEdit->setEnabled(open);
        FDelete->setEnabled(open);
    });
    FPanel->hide();
}

// Reloads the grid for DeliveryID. Failures are passed on, which is why the callers wrap it in
// ShowErrorsOf. The query is closed first because its text and parameter are set anew each time.
void TfrmDeliveryOffloads::ShowOffloads()
{
    FOffloads->Close();
    FOffloads->SetSQL(QLatin1String(offloads_detail::kOffloadsSql));
    FOffloads->ParamByName("DELIVERYID").SetAsInteger(DeliveryID);
    FOffloads->Open();
}

// Tells whether there is a current row to read. The open check comes first, so this also answers
// false before the first load or after a failed one.
bool TfrmDeliveryOffloads::HasRow() const
{
    return FOffloads->Active() && !FOffloads->IsEmpty();
}

// Gives the keys that Delete works on. With rows 2 and 4 selected it returns their two LOADIDs;
// with nothing selected it returns the current row's; with no rows the list is empty.
QList<int> TfrmDeliveryOffloads::SelectedLoadIDs() const
{
    QList<int> ids;
    if (!FOffloads->Active() || FOffloads->IsEmpty())
        return ids;
    // The grid knows its selection by record number, so each record is visited to get its key.
    for (int recNo : FGrid->SelectedRecNos())
        FGrid->VisitRecord(recNo, [&](TPgQuery &row) { ids << row.FieldByName("LOADID").AsInteger(); });
    if (ids.isEmpty() && HasRow())
        ids << FOffloads->FieldByName("LOADID").AsInteger();
    return ids;
}

void TfrmDeliveryOffloads::ClearEdits()
{
    for (QLineEdit *e : {FLoadNo, FSealNo, FBoxCount, FAdvisedQty, FReference1, FReference2})
        e->clear();
}

// Switches between browsing and editing. The grid is disabled along with the buttons, so the
// current row cannot move away from the load in the panel. Leaving the panel enables them all
// without asking for the status again, which works because editing starts from Add or Edit and
// those are disabled in status 1042.
void TfrmDeliveryOffloads::SetEditing(bool editing)
{
    for (QWidget *w : {static_cast<QWidget *>(FAdd), static_cast<QWidget *>(FEdit), static_cast<QWidget *>(FDelete),
                       static_cast<QWidget *>(FPrint), static_cast<QWidget *>(FGrid)})
        w->setEnabled(!editing);
    FPanel->setVisible(editing);
    if (editing)
        FLoadNo->setFocus();
}

// Draws the key before anything is saved, because the suggested load number contains it: delivery
// 512 with key 88 gives "512/88". The panel opens last, so a failure while drawing the key leaves
// the dialog in browsing mode.
void TfrmDeliveryOffloads::btnAddClick()
{
    ShowErrorsOf([this] {
        FNewLoadID = TCDeliveryOffloads(*gCore, *FWork).NewLoadKey();
        FEditLoadID = 0;
        ClearEdits();
        FLoadNo->setText(QString::number(DeliveryID) + u'/' + QString::number(FNewLoadID));
        SetEditing(true);
    });
}

// Copies the current row into the panel; a multiple selection plays no part here.
void TfrmDeliveryOffloads::btnEditClick()
{
    if (!HasRow()) {
        ShowInformation(QStringLiteral("Please select an item first!"));
        return;
    }
    // Has to be cleared, since Save treats a positive FNewLoadID as a new load whatever
    // FEditLoadID holds.
    FNewLoadID = 0;
    FEditLoadID = FOffloads->FieldByName("LOADID").AsInteger();
    FLoadNo->setText(FOffloads->FieldByName("LOADNO").AsString());
    FSealNo->setText(FOffloads->FieldByName("SEALNO").AsString());
    FBoxCount->setText(FOffloads->FieldByName("BOXCOUNT").AsString());
    FAdvisedQty->setText(FOffloads->FieldByName("ADVISEDQTY").AsString());
    FReference1->setText(FOffloads->FieldByName("REFERENCE1").AsString());
    FReference2->setText(FOffloads->FieldByName("REFERENCE2").AsString());
    SetEditing(true);
}

// Writes the panel's values as a new or an existing load. On failure the method returns before the
// keys and editors are cleared, so the panel stays open with the typed text and a second try uses
// the same key.
void TfrmDeliveryOffloads::btnSaveClick()
{
    const TOffloadInput input{FLoadNo->text(),     FSealNo->text(),     FBoxCount->text(),
                              FAdvisedQty->text(), FReference1->text(), FReference2->text()};
    try {
        TQueryTransaction transaction = StartQueryTransaction(*FWork, false);
        // Exactly one of the two keys is set while the panel is open: Add sets the new one and
        // clears the other, Edit does the reverse.
        const bool isNew = FNewLoadID > 0;
        TCDeliveryOffloads(*gCore, *FWork).Save(isNew ? FNewLoadID : FEditLoadID, isNew, DeliveryID, input);
        transaction.Commit();
    } catch (const std::exception &e) {
        MessageDlg(ExceptionText(e), TMsgDlgType::mtError, TMsgDlgButtons::mbOK);
        return;
    }
    FNewLoadID = 0;
    FEditLoadID = 0;
    ClearEdits();
    SetEditing(false);
    // Set as soon as the write is committed and before the reload, so the delivery list learns of
    // the change even when the reload fails.
    Changed = true;
    // Outside the try block above, so a failed reload is not shown as a failed save.
    ShowErrorsOf([this] { ShowOffloads(); });
}

void TfrmDeliveryOffloads::btnCancelClick()
{
    // A drawn key is not given back.
    FNewLoadID = 0;
    FEditLoadID = 0;
    ClearEdits();
    SetEditing(false);
}

// Removes the selected loads after a confirmation. They go in one transaction, so they are
// committed together or not at all.
void TfrmDeliveryOffloads::btnDeleteClick()
{
    const QList<int> ids = SelectedLoadIDs();
    if (ids.isEmpty()) {
        ShowInformation(QStringLiteral("Please select an item first!"));
        return;
    }
    // Any answer but Yes stops here, including closing the box.
    if (MessageDlg(QStringLiteral("Are you sure you want to remove all selected records?"), TMsgDlgType::mtConfirmation,
                   TMsgDlgButtons::mbYesNo) != mrYes)
        return;
    try {
        TQueryTransaction transaction = StartQueryTransaction(*FWork, false);
        TCDeliveryOffloads(*gCore, *FWork).Delete(ids);
        transaction.Commit();
    } catch (const std::exception &e) {
        MessageDlg(ExceptionText(e), TMsgDlgType::mtInformation, TMsgDlgButtons::mbOK);
        return;
    }
    Changed = true;
    ShowErrorsOf([this] { ShowOffloads(); });
}

// Asks how to print. Yes sets preview to true and No sets it to false, and both return true; any
// other answer returns false and leaves preview as it was.
bool TfrmDeliveryOffloads::AskPreview(bool &preview) const
{
    const TModalResult r = MessageDlg(QStringLiteral("Do you want to preview the report?"), TMsgDlgType::mtConfirmation,
                                      TMsgDlgButtons::mbYesNoCancel);
    if (r != mrYes && r != mrNo)
        return false;
    preview = r == mrYes;
    return true;
}

// Asks for no row first: a delivery without loads can be printed too, and its header then carries
// the delivery number with the other fields empty.
void TfrmDeliveryOffloads::btnPrintClick()
{
    bool preview = false;
    if (AskPreview(preview))
        ShowErrorsOf([&] { PrintDeliveryOffloads(preview); });
}

void TfrmDeliveryOffloads::PrintOffloadClick()
{
    if (!HasRow()) {
        ShowInformation(QStringLiteral("Please select an item first!"));
        return;
    }
    bool preview = false;
    if (AskPreview(preview))
        ShowErrorsOf([&] { PrintOffload(preview); });
}

// Reads the layout's name from the given column of the client behind the delivery's PO. The column
// goes into the SQL text because an identifier cannot be a bound parameter, so pass only fixed
// names from the code. The left joins give a row with a null name when the PO or client is
// missing, which leaves an empty result to mean that the delivery itself is.
std::unique_ptr<TReportLayout> TfrmDeliveryOffloads::ChooseOffloadLayout(const char *column)
{
    return ChooseLayout(
        QStringLiteral("SELECT c.%1 FROM DELIVERYHEADER dh LEFT JOIN POHEADER po ON po.POID = dh.POID "
                       "LEFT JOIN CLIENTS c ON c.CLIENTID = po.CLIENTID "
                       "WHERE dh.DELIVERYID = :DELIVERYID LIMIT 1")
            .arg(QLatin1String(column)),
        [this](TPgQuery &q) { q.ParamByName("DELIVERYID").SetAsInteger(DeliveryID); },
        QStringLiteral("Delivery does not exist"));
}

// Sets the variables that offloadHeader prints. The values belong to the delivery and are the same
// on each row, so it does not matter which one is current. Without a row the texts are empty and
// just DELIVERYID has a value.
void TfrmDeliveryOffloads::SetHeaderVariables(TReportEngine &engine) const
{
    const bool row = HasRow();
    const auto text = [&](const char *field) { return row ? FOffloads->FieldByName(field).AsString() : QString(); };
    engine.SetVariable(QStringLiteral("DELIVERYID"), DeliveryID);
    engine.SetVariable(QStringLiteral("PONO"), text("PONO"));
    engine.SetVariable(QStringLiteral("REF1"), text("REF1"));
    engine.SetVariable(QStringLiteral("REF2"), text("REF2"));
    engine.SetVariable(QStringLiteral("REF3"), text("REF3"));
    engine.SetVariable(QStringLiteral("DOOR"), text("BINNO"));
    engine.SetVariable(QStringLiteral("ASN"), text("ASNNO"));
    // A missing arrival date is passed as an invalid QVariant, so no made-up date goes to the date
    // format.
    engine.SetVariable(QStringLiteral("ARRIVALDATE"), row && !FOffloads->FieldByName("ARRIVALDATE").IsNull()
                                                          ? QVariant(FOffloads->FieldByName("ARRIVALDATE").AsDateTime())
                                                          : QVariant());
}

// Adds the page exports to the preview options under FSpreadsheetName. The print methods therefore
// set that name before they call Output.
TReportPreviewOptions TfrmDeliveryOffloads::PreviewOptionsFor(const QString &key, const TRenderedReport &report) const
{
    TReportPreviewOptions o = PreviewOptions(key);
    AddPageExports(o, report, FSpreadsheetName, false);
    return o;
}

// The layout and the data set are declared before the engine, which refers to both, so they are
// destroyed after it.
void TfrmDeliveryOffloads::PrintDeliveryOffloads(bool preview)
{
    const auto layout = ChooseOffloadLayout("DELIVERYOFFLOADS_COMPONENTNAME");
    // The list from a query of its own, so the grid keeps its row.
    TReportDataSet offloads(QStringLiteral("frxdsOffloads"));
    FWork->Close();
    FWork->SetSQL(QLatin1String(offloads_detail::kOffloadsSql));
    FWork->ParamByName("DELIVERYID").SetAsInteger(DeliveryID);
    FWork->Open();
    offloads.Fill(*FWork);
    // The rows have been taken over by Fill, so FWork is free again before the engine runs.
    FWork->Close();
    TReportEngine engine(*layout);
    SetHeaderVariables(engine);
    engine.AddDataSet(&offloads);
    const QString key = QString::number(DeliveryID);
    // The delivery number stands between the fixed name and the extension, so delivery 512 gives a
    // name ending in ".512.xlsx".
    FSpreadsheetName = QStringLiteral("Zarn5DeliveryOffloads.") + key + QStringLiteral(".xlsx");
    Output(engine, preview, QStringLiteral("Default"), key);
}

// Prints the grid's current load. The load's values go in as variables beside the header ones,
// under the names that the body table in addOne uses.
void TfrmDeliveryOffloads::PrintOffload(bool preview)
{
    const auto layout = ChooseOffloadLayout("OFFLOADREPORT_COMPONENTNAME");
    TReportEngine engine(*layout);
    SetHeaderVariables(engine);
    const bool row = HasRow();
    for (const char *field : {"LOADNO", "SEALNO", "BOXCOUNT", "ADVISEDQTY", "REFERENCE1", "REFERENCE2"})
        engine.SetVariable(QLatin1String(field), row ? FOffloads->FieldByName(field).AsString() : QString());
    engine.SetVariable(QStringLiteral("USER"), row ? FOffloads->FieldByName("CREATEUSERNAME").AsString() : QString());
    engine.SetVariable(QStringLiteral("CREATED"), row && !FOffloads->FieldByName("CREATEDATE").IsNull()
                                                      ? QVariant(FOffloads->FieldByName("CREATEDATE").AsDateTime())
                                                      : QVariant());
    // The key and the file name carry the delivery number, not the load's.
    const QString key = QString::number(DeliveryID);
    FSpreadsheetName = QStringLiteral("Zarn5DeliveryOffload.") + key + QStringLiteral(".xlsx");
    Output(engine, preview, QStringLiteral("Default"), key);
}

// Has the shape of a TDeliveryActionHook and uses just the owner and the delivery from the
// context. exec blocks until the dialog is closed, so Changed is final when it is read.
bool OpenDeliveryOffloads(const TDeliveryActionContext &context)
{
    TfrmDeliveryOffloads dialog(context.Owner);
    dialog.DeliveryID = context.DeliveryID;
    dialog.exec();
    return dialog.Changed;
}
