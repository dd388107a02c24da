/*
 * Prints a list of stock adjustments in which a row's quantity stands under received, adjusted or
 * issued, with a balance beside it. The checked categories are sorted into three kinds by their
 * wording, each kind becomes a set of reason ids, and one statement uses the three sets both to
 * pick the rows and to place their quantities. The result goes into FAdjustments, which the layout
 * reads under the name frxAdjustments. The category list and the starting range are set up on the
 * first show, so a run before that works on what the range panel and the list hold by then.
 */
#include "labels/forms/ufrmRepRebateRegister.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uCheckListBox.h"
#include "core/widgets/uWaitCursor.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QComboBox>
#include <QGroupBox>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// One line per adjustment: two equal adjustments are two movements of the register.
const char *const kRebateRows =
    "WITH p AS (SELECT CAST(:ALLDATES AS boolean) AS ALLDATES, CAST(:FROMDATE AS timestamp) AS FROMDATE, "
    "CAST(:UPTODATE AS timestamp) AS UPTODATE, CAST(:REC AS integer[]) AS REC, CAST(:ADJ AS integer[]) AS ADJ, "
    "CAST(:SHIP AS integer[]) AS SHIP), "
    "r AS (SELECT sa.*, (p.ALLDATES OR (sa.TRANDATE >= p.FROMDATE AND sa.TRANDATE < p.UPTODATE)) AS INPERIOD, "
    "p.REC, p.ADJ, p.SHIP FROM p JOIN STOCKADJUSTMENTS sa "
    "ON (p.ALLDATES OR (sa.TRANDATE >= p.FROMDATE AND sa.TRANDATE < p.UPTODATE)) "
    "AND (cardinality(p.REC || p.ADJ || p.SHIP) = 0 OR sa.REASONID = ANY(p.REC || p.ADJ || p.SHIP))), "
    "q AS (SELECT r.TRANID, i.ITEMATT1, i.ITEMATT2, pm.SKUNO, pm.STYLEDESC, r.DELIVERYID, dh.REF1, dh.REF2, dh.REF3, "
    "coalesce(h.HUNO, ha.HUNO) AS HUNO, coalesce(h.CREATEDATE, ha.CREATEDATE) AS CREATEDATE, "
    "CASE WHEN r.INPERIOD AND r.REASONID = ANY(r.REC) THEN r.UNITQTY ELSE 0 END AS INTAKEQTY, "
    "CASE WHEN r.INPERIOD AND r.REASONID = ANY(r.ADJ) THEN r.UNITQTY ELSE 0 END AS ADJUSTQTY, "
    "CASE WHEN r.INPERIOD AND r.REASONID = ANY(r.SHIP) THEN r.UNITQTY ELSE 0 END AS SHIPQTY FROM r "
    "LEFT JOIN ITEMS i ON i.ITEMID = r.ITEMID "
    "LEFT JOIN PRODUCTMASTER pm ON pm.PRODUCTID = i.PRODUCTID "
    "LEFT JOIN DELIVERYHEADER dh ON dh.DELIVERYID = r.DELIVERYID "
    "LEFT JOIN HUHEADER h ON h.HUID = r.HUID "
    "LEFT JOIN HUARCHIVE ha ON ha.HUID = r.HUID AND h.HUID IS NULL) "
    "SELECT q.*, q.INTAKEQTY + q.ADJUSTQTY + q.SHIPQTY AS BALANCE FROM q "
    "ORDER BY q.ITEMATT2, q.ITEMATT1, q.TRANID";

} // namespace

// Looks for three marks in a fixed order, ignoring case, and the first hit decides. "Shipment
// received" holds both SHIP and REC and becomes a Receipt, because REC is tested first.
TRebateKind RebateKindOf(const QString &categoryDesc)
{
    const QString upper = categoryDesc.toUpper();
    if (upper.contains(QLatin1String("REC")))
        return TRebateKind::Receipt;
    if (upper.contains(QLatin1String("ADJ")))
        return TRebateKind::Adjustment;
    if (upper.contains(QLatin1String("SHIP")))
        return TRebateKind::Issue;
    // No mark found: PrintRebateRegister passes over such a category, so its reasons are not
    // looked up.
    return TRebateKind::None;
}

// Headings and data cells are drawn from one table, so a column's title, field and position stay
// together. The columns run without gaps from 0 to 277, so widening one means moving those to its
// right.
void RegisterRebateRegisterLayouts(TReportLayoutRegistry &registry)
{
    registry.Register(QStringLiteral("frxRebateRegister"), [](TReportLayout &layout) {
        auto page = AddA4Page(layout, true);
        auto h = page.PageHeader(30).Name(QStringLiteral("PageHeader1"));
        h.Text(0, 0, 60, 6, QStringLiteral("REBATE REGISTER:")).Name(QStringLiteral("mmTitle")).Font(12, true);
        h.Text(60, 0, 80, 6, QStringLiteral("COMPILED [DATE]")).Name(QStringLiteral("mmCompiled")).Font(12, true);
        struct Col {
            const char *title, *field, *name;
            double left, width;
            const char *format;
        };
        const Col cols[] = {
            {"Bill of Entry Date", "ITEMATT2", "mmItemAtt2", 0, 22, nullptr},
            {"Bill of Entry No / SAD 500 No", "ITEMATT1", "mmItemAtt1", 22, 25, nullptr},
            {"SKU / Part No", "SKUNO", "mmSKUNo", 47, 22, nullptr},
            {"Description", "STYLEDESC", "mmStyleDesc", 69, 32, nullptr},
            {"Container #", "REF1", "mmRef1", 101, 20, nullptr},
            {"Supplier Del Note / Invoice #", "REF2", "mmRef2", 121, 22, nullptr},
            {"Additional Information", "REF3", "mmRef3", 143, 20, nullptr},
            {"Delivery Invoice No", "DELIVERYID", "mmDeliveryID", 163, 16, nullptr},
            {"Transaction Date", "CREATEDATE", "mmCreateDate", 179, 18, "yyyy/MM/dd"},
            {"Zarn Issue No (HU No)", "HUNO", "mmHUNo", 197, 22, nullptr},
            {"Received Qty", "INTAKEQTY", "mmIntakeQty", 219, 14, nullptr},
            {"Adjusted Qty", "ADJUSTQTY", "mmAdjustQty", 233, 14, nullptr},
            {"Issued Qty", "SHIPQTY", "mmShipQty", 247, 14, nullptr},
            {"Balance", "BALANCE", "mmBalance", 261, 16, nullptr},
        };
        // Spans REF1, REF2 and REF3: it starts at 101 and is 62 wide, which ends at 163 where
        // DELIVERYID begins.
        h.Text(101, 10, 62, 5, QStringLiteral("Supplier Details")).Bold().Center().Frame(rfBottom);
        auto d = page.MasterData(QStringLiteral("frxAdjustments"), 5);
        for (const Col &c : cols) {
            auto t = h.Text(c.left, 16, c.width, 12, QLatin1String(c.title)).Bold().Frame(rfBottom);
            // 219 is the left edge of Received Qty, so this aligns the four quantity columns
            // right. The data cells below repeat the test, and both must follow if the columns
            // move.
            if (c.left >= 219)
                t.Right();
            // The cell's expression is built from the field name, for example
            // [frxAdjustments.SKUNO], so each field in the table has to be a column of
            // kRebateRows.
            auto e = d.Band()
                         .Text(c.left, 0, c.width, 5, QStringLiteral("[frxAdjustments.%1]").arg(QLatin1String(c.field)))
                         .Name(QLatin1String(c.name));
            if (c.format)
                e.Format(QLatin1String(c.format));
            if (c.left >= 219)
                e.Right();
        }
        // With height 0 the header takes no room on the page; it is there to carry the group
        // condition that the footer belongs to.
        d.GroupHeader(QStringLiteral("SKUNO"), 0).Name(QStringLiteral("GroupHeader1"));
        auto f = d.GroupFooter(7).Name(QStringLiteral("GroupFooter1"));
        // The label ends at 237, where the sum starts, and the sum ends at 277, in line with the
        // right edge of the Balance column.
        f.Text(197, 1, 40, 5, QStringLiteral("Final Balance:  ")).Name(QStringLiteral("lblFinalBalance")).Bold().Right();
        f.Text(237, 1, 40, 5,
               // Each row's balance is its three quantities, so their sums add up to this.
               QStringLiteral("[SUM(frxAdjustments.BALANCE)]"))
            .Name(QStringLiteral("mmFinalBalance"))
            .Bold()
            .Right();
    });
}

// Without a connection both the base and the form's own query use the data module's, so dmMain has
// to exist by then. The widgets and the query are created with the form as an ancestor, and Qt
// deletes them with it.
TfrmRepRebateRegister::TfrmRepRebateRegister(QWidget *owner, TPgConnection *connection)
    : TfrmDocumentDialog(QStringLiteral("Report -> Rebate Register"), {}, owner),
      TDocumentForm(TDocument::RebateRegister, connection ? connection : &dmMain->dbMain()),
      FAdjustments(QStringLiteral("frxAdjustments"))
{
    setObjectName(QStringLiteral("frmRepRebateRegister"));
    TPgConnection *db = connection ? connection : &dmMain->dbMain();
    FRange = new TDateRangePanel(true, this);
    AddPanel(FRange);
    auto *box = new QGroupBox(QStringLiteral("Reason Categories"), this);
    auto *boxLayout = new QVBoxLayout(box);
    FCategories = new TCheckListBox(box);
    FCategories->setObjectName(QStringLiteral("clbReasonCategories"));
    boxLayout->addWidget(FCategories);
    AddPanel(box);
    FdtAdjustments = new TPgQuery(db, this);
    // Has to happen before the first run, which asks for frxRebateRegister by name.
    RegisterRebateRegisterLayouts(Layouts());
    SetPreviewParent(this);
    // The dialog stays open after a run.
    OnRun = [this](bool preview) {
        PrintRebateRegister(preview);
        return false;
    };
}

TfrmRepRebateRegister::~TfrmRepRebateRegister() = default;

// The form's own query keeps a connection of its own, so it is switched together with the base;
// otherwise the adjustments would still be read through the old one.
void TfrmRepRebateRegister::SetConnection(TPgConnection *connection)
{
    TDocumentForm::SetConnection(connection);
    FdtAdjustments->SetConnection(connection);
}

// The set-up is done on the first show only, so a dialog that is hidden and shown again keeps the
// range and the checks the user chose.
void TfrmRepRebateRegister::showEvent(QShowEvent *event)
{
    TfrmDocumentDialog::showEvent(event);
    if (FFilled)
        return;
    // Set before the fill, so a failing category query is reported once and not tried again at
    // each later show.
    FFilled = true;
    FRange->cmbDateRange()->setCurrentIndex(3); // "Last 7 days" after "All"
    FRange->SetDateTime();
    // Qt does not support exceptions leaving an event handler, so a failure is shown here and the
    // dialog still opens, with its range already set.
    try {
        gCore->FillReasonCategoryChecks(FCategories);
    } catch (const std::exception &e) {
        ShowException(e);
    }
}

// Turns category ids into the reason ids filed under them; DISTINCT is needed because one reason
// can belong to several of the categories. It works on qryRead() and closes it before and after,
// so a caller must not have a result of its own open there.
QList<int> TfrmRepRebateRegister::ReasonsOf(const QList<int> &categoryIDs)
{
    // No category of this kind is checked: the empty list goes on to the statement as an empty
    // set, without a query.
    if (categoryIDs.isEmpty())
        return {};
    TPgQuery &q = qryRead();
    q.Close();
    q.SetSQL(QStringLiteral("SELECT DISTINCT REASONID FROM REASON_CATEGORIES "
                            "WHERE CATEGORYID = ANY(CAST(:IDS AS integer[])) ORDER BY REASONID"));
    q.ParamByName("IDS").SetAsString(IdArrayText(categoryIDs));
    q.Open();
    QList<int> reasons;
    for (; !q.Eof(); q.Next())
        reasons << q.Fields(0).AsInteger();
    q.Close();
    return reasons;
}

// A refused range returns before RunEntry, so nothing is queried or printed. After that the
// reasons are looked up first, then the adjustments are read, and the report is built last.
bool TfrmRepRebateRegister::PrintRebateRegister(bool preview)
{
    if (!FRange->CheckRange(QStringLiteral("Your end date cannot be before than your start date.")))
        return false;
    // The open range is recognised by its text, not by its index. Both dates are still bound then,
    // but the statement passes over them when ALLDATES is true.
    const bool all = FRange->cmbDateRange()->currentText() == QLatin1String("All");
    return RunEntry(
        [&] {
            QList<int> byKind[3];
            for (int i = 0; i < FCategories->Count(); ++i) {
                if (!FCategories->Checked(i))
                    continue;
                const TRebateKind kind = RebateKindOf(FCategories->Text(i));
                // None is 0 in the enum, so Receipt, Adjustment and Issue (1 to 3) land in slots 0
                // to 2, the order in which REC, ADJ and SHIP are bound below.
                if (kind != TRebateKind::None)
                    byKind[int(kind) - 1] << FCategories->Object(i).toInt();
            }
            // When all three sets stay empty, the statement drops its reason test: every
            // adjustment of the period is listed, with 0 in each quantity column and in the
            // balance.
            QList<int> reasons[3];
            for (int k = 0; k < 3; ++k)
                reasons[k] = ReasonsOf(byKind[k]);

            const TWaitCursor busy;
            FdtAdjustments->Close();
            FdtAdjustments->SetSQL(QLatin1String(kRebateRows));
            FdtAdjustments->ParamByName("ALLDATES").SetValue(all);
            FdtAdjustments->ParamByName("FROMDATE").SetValue(QDateTime(FRange->FromDate(), QTime(0, 0)));
            // The upper limit is midnight after the last day and is itself excluded. A range of 1
            // to 7 March runs from 1 March 00:00 up to, but not including, 8 March 00:00, so
            // movements late on the 7th still count.
            FdtAdjustments->ParamByName("UPTODATE").SetValue(QDateTime(FRange->ToDate().addDays(1), QTime(0, 0)));
            FdtAdjustments->ParamByName("REC").SetAsString(IdArrayText(reasons[0]));
            FdtAdjustments->ParamByName("ADJ").SetAsString(IdArrayText(reasons[1]));
            FdtAdjustments->ParamByName("SHIP").SetAsString(IdArrayText(reasons[2]));
            FdtAdjustments->Open();
            // The rows are taken over before the query is closed; the report engine reads
            // FAdjustments, not the query.
            FAdjustments.Fill(*FdtAdjustments);
            FdtAdjustments->Close();

            const auto layout = LayoutNamed(QStringLiteral("frxRebateRegister"));
            TReportEngine engine(*layout);
            engine.AddDataSet(&FAdjustments);
            Output(engine, preview, QStringLiteral("Default"), QString());
        },
        true);
}
