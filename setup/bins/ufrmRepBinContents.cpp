/*
 * Prints, previews or exports the contents of one warehouse bin, chosen by its number in a small
 * dialog. The dialog passes the typed number to a routine that looks up the bin's ID, then reads
 * one header row and the detail rows through a single shared query into two in-memory data sets.
 * Those sets feed the page layout and, when a preview's spreadsheet export is asked for, a
 * workbook. Small constant tables of captions and field names drive both outputs, so the field
 * names in them must match the columns the SQL selects and the layout's expressions must match the
 * data set names.
 */
#include "setup/bins/ufrmRepBinContents.h"

#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uEditHooks.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "platform/report/barcode.h"
#include "platform/report/reportdataset.h"
#include "platform/report/reportengine.h"
#include "platform/report/reportlayout.h"
#include "platform/report/reportoutput.h"
#include "platform/report/reportpreview.h"
#include "platform/workbook/workbook.h"

#include "zarn5_buildinfo.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace bincontents_detail {

// Also serves as the workbook's sheet name, so a new value must stay within Excel's 31 characters
// and avoid the characters it bars, such as a slash or a colon.
const QString kDocumentName = QStringLiteral("Bin Contents");

// The bar code's module at zoom 3: three screen pixels of 96 to the inch.
constexpr double kModuleMm = 3 * 25.4 / 96;
// Millimetres. Left edge plus greatest width is 122 + 80 = 202, the same right edge as the column
// table.
constexpr double kBarcodeLeft = 122;
constexpr double kBarcodeMaxWidth = 80;

// One entry gives a printed heading, a printed cell and a workbook column. Width is in millimetres
// and matters to the printed page alone; Number turns on right alignment and thousands grouping in
// print, and a numeric cell in the workbook.
struct TBinColumn {
    const char *Head;
    const char *Field;
    double Width;
    bool Number;
};

// The ten columns, 202 mm across the printable width of the page.
const TBinColumn kBinColumns[] = {
    {" HU", "HUNO", 24, false},
    {" HU Type", "HUTYPEDESC", 20, false},
    {" Client", "CLIENTDESC", 22, false},
    {" Customer", "CUSTOMERDESC", 24, false},
    {" Department", "DEPARTMENTDESC", 20, false},
    {" Style", "STYLENO", 16, false},
    {" Style Desc", "STYLEDESC", 28, false},
    {" Colour Desc", "COLOURDESC", 20, false},
    {" SKU", "SKUNO", 18, false},
    {" Qty", "UNITQTY", 10, true},
};

struct TBinLabel {
    const char *Caption;
    const char *Field;
};

// The layout walks this table and the next with fixed bounds of 4 and 3, while the workbook walks
// them whole. An entry added here reaches the printed page only if the bound there is raised too.
const TBinLabel kBinLeftLabels[] = {
    {"Bin:", "BINNO"}, {"Row:", "BINROW"}, {"Column:", "BINCOLUMN"}, {"Height:", "BINHEIGHT"}};
const TBinLabel kBinRightLabels[] = {{"Status:", "STATUSDESC"}, {"Area:", "AREADESC"}, {"Building:", "BUILDINGDESC"}};

QString L(const char *s)
{
    return QString::fromLatin1(s);
}

} // namespace bincontents_detail

namespace bcd = bincontents_detail;

// Positions are in millimetres within each band. The number is needed here just to size the bar
// code; the printed value comes from the BinNo variable set on the engine, so both must be given
// the same text.
void BuildBinContentsLayout(TReportLayout &layout, const QString &binNo)
{
    layout.SetName(QStringLiteral("frxBinContents"));
    auto page = AddA4Page(layout).Margins(4, 4, 4, 4);

    auto header = page.PageHeader(49).Name(QStringLiteral("PageHeader1"));
    header.Text(0, 0, 110, 9, QStringLiteral("BIN CONTENTS")).Name(QStringLiteral("mmTitle")).Font(18, true);
    header.Text(140, 0, 62, 4, QStringLiteral("Printed [DATE]")).Name(QStringLiteral("mmPrinted")).Font(8).Right();
    header.Text(140, 4, 62, 4, QStringLiteral("Page [PAGE#] of [TOTALPAGES#]"))
        .Name(QStringLiteral("mmPage"))
        .Font(8)
        .Right();
    header.Text(0, 12, 110, 6, QStringLiteral("Bin Information")).Name(QStringLiteral("mmBinInformation")).Font(11, true);
    header.Line(0, 18.5, 120, 18.5, 0.3);
    // Rows start at 20 and step by 5, so the four left rows sit at 20, 25, 30 and 35 and end at
    // 40, clear of the "Contents" heading at 42.
    for (int i = 0; i < 4; ++i) {
        const double y = 20 + 5 * i;
        header.Text(0, y, 20, 5, bcd::L(bcd::kBinLeftLabels[i].Caption)).Font(9, true);
        header.Text(20, y, 40, 5, QStringLiteral("[frxBinHeader.%1]").arg(bcd::L(bcd::kBinLeftLabels[i].Field)))
            .Name(QStringLiteral("mmBin") + bcd::L(bcd::kBinLeftLabels[i].Field))
            .Font(9)
            .Wrap(false);
    }
    for (int i = 0; i < 3; ++i) {
        const double y = 20 + 5 * i;
        header.Text(62, y, 18, 5, bcd::L(bcd::kBinRightLabels[i].Caption)).Font(9, true);
        header.Text(80, y, 40, 5, QStringLiteral("[frxBinHeader.%1]").arg(bcd::L(bcd::kBinRightLabels[i].Field)))
            .Name(QStringLiteral("mmBin") + bcd::L(bcd::kBinRightLabels[i].Field))
            .Font(9)
            .Wrap(false);
    }
    // Wide bars twice the narrow ones; as wide as zoom 3 makes them, within the room there is.
    const int modules = binNo.isEmpty() ? 0 : EncodeCode39(binNo).TotalModules();
    // One module is 3 * 25.4 / 96 = 0.79375 mm. A code of 90 modules comes to about 71.4 mm,
    // anything above 100 modules is held at 80 mm, and an empty number falls to the 20 mm minimum.
    const double width = std::clamp(modules * bcd::kModuleMm, 20.0, bcd::kBarcodeMaxWidth);
    // Subtracting the width keeps the right edge at 202 whatever the code's length: 71.4 mm wide
    // starts at about 130.6.
    header.Barcode(bcd::kBarcodeLeft + bcd::kBarcodeMaxWidth - width, 12, width, 20, TBarcodeType::Code39, QStringLiteral("[BinNo]"))
        .Name(QStringLiteral("bcBinNo"))
        .ShowText()
        .Font(9);
    header.Text(0, 42, 110, 6, QStringLiteral("Contents")).Name(QStringLiteral("mmContents")).Font(11, true);

    auto heads = page.ColumnHeader(6).Name(QStringLiteral("ColumnHeader1"));
    auto detail = page.MasterData(QStringLiteral("frxBinDetail"), 5);
    // The SUM in the summary refers to this band by name, so the two must change together.
    detail.Band().Name(QStringLiteral("MasterData1"));
    // Running left edge, shared by a heading and its detail cell so that they stay aligned: 0, 24,
    // 44 and so on, up to 202 after the last column.
    double x = 0;
    for (const bcd::TBinColumn &c : bcd::kBinColumns) {
        auto head = heads.Text(x, 0, c.Width, 6, bcd::L(c.Head)).Font(8, true).Frame(rfTop | rfBottom).Fill(QColor(230, 230, 230));
        auto cell = detail.Band()
                        .Text(x, 0, c.Width, 5, QStringLiteral("[frxBinDetail.%1]").arg(bcd::L(c.Field)))
                        .Name(QStringLiteral("mmDetail") + bcd::L(c.Field))
                        .Font(8)
                        .Wrap(false);
        // Quantities are right-aligned under a right-aligned heading and grouped by thousands, so
        // 1234 prints as 1,234.
        if (c.Number) {
            head.Right();
            cell.Right().Format(QStringLiteral("#,##0"));
        }
        x += c.Width;
    }

    auto summary = page.ReportSummary(32).Name(QStringLiteral("ReportSummary1"));
    summary.Line(0, 1, 202, 1, 0.3);
    summary.Text(0, 3, 30, 5, QStringLiteral("Total units:")).Font(9, true);
    summary.Text(30, 3, 30, 5, QStringLiteral("[SUM(frxBinDetail.UNITQTY, MasterData1)]"))
        .Name(QStringLiteral("mmTotalUnits"))
        .Font(9)
        .Format(QStringLiteral("#,##0"));
    summary.Text(0, 9, 30, 5, QStringLiteral("Total HUs:")).Font(9, true);
    summary.Text(30, 9, 30, 5, QStringLiteral("[COUNT(MasterData1)]"))
        .Name(QStringLiteral("mmTotalHUs"))
        .Font(9)
        .Format(QStringLiteral("#,##0"));
    // The signature rule spans 120 to 202, and the caption below it is centred over the same 82
    // mm.
    summary.Line(120, 25, 202, 25, 0.2);
    summary.Text(120, 26, 82, 5, QStringLiteral("Authorised Signature")).Font(9).Center();
}

// Works on a copy of the number, turning control characters and those Windows bars from file names
// into underscores. With ".pdf", bin "A/1" gives "Zarn5BinContents.A_1.pdf". The extension is
// added as passed, so it must bring its own dot.
QString BinContentsFileName(const QString &binNo, const QString &extension)
{
    QString key = binNo;
    for (QChar &c : key)
        if (c.unicode() < 32 || QStringView(u"/\\:*?\"<>|").contains(c))
            c = u'_';
    return QStringLiteral("Zarn5BinContents.") + key + extension;
}

// Fills one sheet from the top with a running row counter. The header set must hold a row, since
// its row 0 is read without a check; the detail set may be empty, which leaves the headings
// followed by the totals.
void WriteBinContentsWorkbook(const TReportDataSet &header, const TReportDataSet &detail, const QString &fileName)
{
    platform::Workbook book;
    book.NewFile(1);
    book.SetActiveSheetName(bcd::kDocumentName);
    platform::CellFormat boldFormat;
    boldFormat.bold = true;
    const int bold = book.AddFormat(boldFormat);
    // Null values become empty text, and the default format of -1 leaves the cell's format alone.
    const auto text = [&book](int row, int col, const QVariant &value, int format = -1) {
        book.SetCellText(row, col, value.isNull() ? QString() : value.toString());
        if (format >= 0)
            book.SetCellFormatHandle(row, col, format);
    };
    text(1, 1, QStringLiteral("BIN CONTENTS"), bold);
    text(2, 1, QStringLiteral("Bin Information"), bold);
    // The four left labels take rows 3 to 6 and the three right ones rows 7 to 9. After a blank
    // row, "Contents" lands on 11, the headings on 12 and the first detail row on 13.
    int row = 3;
    for (const bcd::TBinLabel &l : bcd::kBinLeftLabels) {
        text(row, 1, bcd::L(l.Caption), bold);
        text(row++, 2, header.Value(0, bcd::L(l.Field)));
    }
    for (const bcd::TBinLabel &l : bcd::kBinRightLabels) {
        text(row, 1, bcd::L(l.Caption), bold);
        text(row++, 2, header.Value(0, bcd::L(l.Field)));
    }
    ++row;
    text(row++, 1, QStringLiteral("Contents"), bold);
    int col = 1;
    // The headings carry a leading space for the printed page, which is trimmed off here.
    for (const bcd::TBinColumn &c : bcd::kBinColumns)
        text(row, col++, bcd::L(c.Head).trimmed(), bold);
    ++row;
    double units = 0;
    // The data set counts its rows from 0 while the sheet row runs on from the headings, so the
    // two counters advance together but never match.
    for (int r = 0; r < detail.RowCount(); ++r, ++row) {
        col = 1;
        for (const bcd::TBinColumn &c : bcd::kBinColumns) {
            const QVariant v = detail.Value(r, bcd::L(c.Field));
            // A null quantity, as from an HU without lines, goes to the text branch: its cell
            // stays blank rather than showing 0, and it adds nothing to the sum.
            if (c.Number && !v.isNull()) {
                book.SetCellNumber(row, col, v.toDouble());
                units += v.toDouble();
            } else {
                text(row, col, v);
            }
            ++col;
        }
    }
    ++row;
    text(row, 1, QStringLiteral("Total units:"), bold);
    book.SetCellNumber(row++, 2, units);
    text(row, 1, QStringLiteral("Total HUs:"), bold);
    book.SetCellNumber(row, 2, detail.RowCount());
    book.AutoFitColumns(std::vector<double>(std::size(bcd::kBinColumns), 1.1));
    book.Save(fileName);
}

// Uses the given connection, or the main data module's when it is null. The closing UpdateButtons
// call has to follow the creation of both buttons, because it dereferences them; it also sets
// their state while the edit is still empty.
TfrmRepBinContents::TfrmRepBinContents(QWidget *owner, TPgConnection *connection)
    : QDialog(owner), FQuery(std::make_unique<TPgQuery>(connection ? connection : &dmMain->dbMain(), nullptr))
{
    setObjectName(QStringLiteral("frmRepBinContents"));
    setWindowTitle(QStringLiteral("Report -> Bin Contents"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    FEdit = new QLineEdit(this);
    FEdit->setObjectName(QStringLiteral("edtBinNo"));
    FEdit->setMaxLength(30);
    MakeUpperCaseEdit(FEdit);
    connect(FEdit, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    form->addRow(QStringLiteral("Bin"), FEdit);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    FPreview = new QPushButton(QStringLiteral("Preview"), this);
    FPreview->setObjectName(QStringLiteral("btnPreview"));
    FPreview->setDefault(true);
    FPrint = new QPushButton(QStringLiteral("Print"), this);
    FPrint->setObjectName(QStringLiteral("btnPrint"));
    FCancel = new QPushButton(QStringLiteral("Cancel"), this);
    FCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton *b : {FPreview, FPrint, FCancel})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(FPreview, &QPushButton::clicked, this, [this] { ShowReport(true); });
    connect(FPrint, &QPushButton::clicked, this, [this] { ShowReport(false); });
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
    UpdateButtons();
}

TfrmRepBinContents::~TfrmRepBinContents() = default;

// The preset bin number is put in on the first show only, so showing the dialog again keeps what
// the user typed. It is upper-cased here, and if it changes the text, textChanged enables the
// buttons.
void TfrmRepBinContents::showEvent(QShowEvent *event)
{
    if (!FShown) {
        FShown = true;
        FEdit->setText(FBinNo.toUpper());
        FEdit->setFocus();
    }
    QDialog::showEvent(event);
}

// Spaces alone count as empty, the same test ShowReport makes before it runs.
void TfrmRepBinContents::UpdateButtons()
{
    const bool filled = !FEdit->text().trimmed().isEmpty();
    FPreview->setEnabled(filled);
    FPrint->setEnabled(filled);
}

// The dialog closes only on success. After an unknown bin or an error it stays open with the
// number still in the edit, ready to be corrected.
void TfrmRepBinContents::ShowReport(bool preview)
{
    if (FEdit->text().trimmed().isEmpty())
        return;
    if (PrintBinContents(FEdit->text(), preview))
        accept();
}

// Returns true once the preview or print call has come back, and false after showing a message.
// The query is reused for each read, so every result is copied out and closed before the next SQL
// is set.
bool TfrmRepBinContents::PrintBinContents(const QString &binNo, bool preview)
{
    const QString number = binNo.trimmed();
    try {
        TPgQuery &q = *FQuery;
        // The number is bound as a parameter, so quotes in the typed text can't alter the SQL. A
        // negative ID is taken to mean that no such bin exists.
        const int binID = SelectInt(q, QStringLiteral("Select BINID From BINS Where BINNO = :BINNO"),
                                    {{QStringLiteral("BINNO"), number}}, -1);
        q.Close();
        if (binID < 0) {
            ShowError(QStringLiteral("Bin ") + number + QStringLiteral(" does not exist"));
            return false;
        }

        TReportDataSet header(QStringLiteral("frxBinHeader"));
        q.SetSQL(QStringLiteral("Select b.BINNO, b.BINROW, b.BINCOLUMN, b.BINHEIGHT, a.AREADESC, bu.BUILDINGDESC, "
                                "st.STATUSDESC From BINS b "
                                "Left Join AREAS a on a.AREAID = b.AREAID "
                                "Left Join BUILDINGS bu on bu.BUILDINGID = a.BUILDINGID "
                                "Left Join STATUS st on st.STATUSID = b.STATUSID "
                                "Where b.BINID = :BINID"));
        q.ParamByName("BINID").SetAsInteger(binID);
        q.Open();
        header.Fill(q);
        q.Close();
        // The left joins keep the bin's row even when it has no area, building or status, so an
        // empty result means the bin was no longer there under the ID just found.
        if (header.IsEmpty())
            throw Exception(QStringLiteral("Bin does not exist"));

        TReportDataSet detail(QStringLiteral("frxBinDetail"));
        // Starting from the HU with left joins means an HU without lines still gives a row, with
        // its number and type but null item fields.
        q.SetSQL(QStringLiteral("Select h.HUNO, t.HUTYPEDESC, cl.CLIENTDESC, cu.CUSTOMERDESC, dp.DEPARTMENTDESC, "
                                "p.STYLENO, p.STYLEDESC, p.COLOURDESC, p.SIZEDESC, p.SKUNO, l.UNITQTY, "
                                "st.STATUSDESC From HUHEADER h "
                                "Left Join HUTYPES t on t.HUTYPEID = h.HUTYPEID "
                                "Left Join HULINE l on l.HUID = h.HUID "
                                "Left Join ITEMS i on i.ITEMID = l.ITEMID "
                                "Left Join PRODUCTMASTER p on p.PRODUCTID = i.PRODUCTID "
                                "Left Join DEPARTMENTS dp on dp.DEPARTMENTNO = p.DEPARTMENTNO "
                                "Left Join CUSTOMERS cu on cu.CUSTOMERID = i.CUSTOMERID "
                                "Left Join CLIENTS cl on cl.CLIENTID = cu.CLIENTID "
                                "Left Join STATUS st on st.STATUSID = l.STATUSID "
                                "Where h.BINID = :BINID "
                                "Order By h.HUNO, p.STYLENO, p.COLOURDESC, p.SIZESORT, l.HULINEID"));
        q.ParamByName("BINID").SetAsInteger(binID);
        q.Open();
        detail.Fill(q);
        q.Close();

        TReportLayout layout;
        BuildBinContentsLayout(layout, number);
        TReportEngine engine(layout);
        // The data sets are passed by address, so they must outlive Prepare; being locals of the
        // same block, they do.
        engine.AddDataSet(&header);
        engine.AddDataSet(&detail);
        engine.SetVariable(QStringLiteral("BinNo"), number);
        const TRenderedReport report = engine.Prepare();
        if (preview) {
            TReportPreviewOptions options;
            options.caption = bcd::kDocumentName;
            options.pdfFileName = BinContentsFileName(number, QStringLiteral(".pdf"));
            options.pdfProperties = {bcd::kDocumentName, QStringLiteral("Zarn5"), QStringLiteral("Zarn5 ") + bcd::kDocumentName,
                                     QStringLiteral(ZARN5_VENDOR_NAME)};
            // The workbook writer writes the 2007 format, so the name says so.
            options.spreadsheetFileName = BinContentsFileName(number, QStringLiteral(".xlsx"));
            // Its own copies: the export may be asked for after this call has returned.
            options.exportSpreadsheet = [header, detail](const QString &fileName) {
                WriteBinContentsWorkbook(header, detail, fileName);
            };
            ShowReportPreview(report, options, this);
        } else {
            PrintReport(report, QStringLiteral("Default"), bcd::kDocumentName);
        }
        return true;
    } catch (const std::exception &e) {
        // A failure may come while a result is open. Closing it leaves the query ready for another
        // attempt from the dialog, which stays up.
        FQuery->Close();
        ShowError(ExceptionText(e));
        return false;
    }
}
