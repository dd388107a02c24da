/*
 * Prints a receipt for one container, with a row for each model, batch and case and room for
 * handwritten entries and signatures. The dialog's run action passes the typed container number to
 * PrintContainerReceipt, which picks a layout, loads the rows into FReceipt and hands both to the
 * report engine. The layout finds its data by name, so the data set name and the Container
 * variable must be spelled alike in the layout and in the code that fills them.
 */
#include "receiving/deliveries/ufrmRepDeliveryContainerReceipt.h"

#include "core/shell/udmMain.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QLineEdit>

void RegisterContainerReceiptLayouts(TReportLayoutRegistry &registry)
{
    registry.Register(QStringLiteral("frxDeliveryContainerReceipt"), [](TReportLayout &layout) {
        auto page = AddA4Page(layout);
        const double w = page.Get().PrintableWidth();
        auto h = page.PageHeader(32).Name(QStringLiteral("PageHeader1"));
        h.Image(0, 0, 40, 18, ReportLogo()).Name(QStringLiteral("picLogo"));
        // The title fills the gap between logo and page number: with a printable width of 190 it
        // runs from 45 to 135, where the page text starts.
        h.Text(45, 2, w - 100, 9, QStringLiteral("DELIVERY CONTAINER RECEIPT"))
            .Name(QStringLiteral("mmTitle"))
            .Font(14, true)
            .Center();
        h.Text(w - 55, 0, 55, 5, QStringLiteral("Page [PAGE#] of [TOTALPAGES#]"))
            .Name(QStringLiteral("mmPage"))
            .Right();
        h.Text(w - 55, 5, 55, 5, QStringLiteral("Printed [DATE]")).Name(QStringLiteral("mmPrinted")).Right();
        h.Text(0, 22, 25, 6, QStringLiteral("Container:")).Font(11, true);
        h.Text(25, 22, 100, 6, QStringLiteral("[Container]")).Name(QStringLiteral("mmContainer")).Font(11, true);

        auto d = page.MasterData(QStringLiteral("frxdtDeliveryContainerReceipt"), 7);
        d.Band().Name(QStringLiteral("MasterData1")).KeepTogether();
        auto ch = d.Header(7).Name(QStringLiteral("Header1")).ReprintOnNewPage();
        struct Col {
            const char *title, *field;
            double width;
        };
        // A null field marks a column without data, which prints as an empty box to be filled in
        // by hand. The widths add up to 190.
        const Col cols[] = {
            {" Model", "MODEL", 60}, {" Batch", "BATCHNO", 50}, {" Case", "CASENO", 50}, {" Received", nullptr, 30}};
        double x = 0;
        for (const Col &c : cols) {
            ch.Text(x, 1, c.width, 5, QLatin1String(c.title)).Font(9, true).Frame(rfAll);
            if (c.field)
                d.Band()
                    .Text(x, 0, c.width, 7,
                          QStringLiteral("[frxdtDeliveryContainerReceipt.%1]").arg(QLatin1String(c.field)))
                    .Name(QStringLiteral("mm") + QLatin1String(c.field))
                    .Font(9)
                    .Frame(rfAll);
            else
                d.Band().Box(x, 0, c.width, 7).Name(QStringLiteral("shpReceived"));
            // Header and data cells share x, which keeps them aligned: the columns start at 0, 60,
            // 110 and 160.
            x += c.width;
        }
        auto s = page.ReportSummary(44).Name(QStringLiteral("ReportSummary1"));
        const char *const sign[] = {"Received By", "Print Name", "Signed", "Date"};
        for (int i = 0; i < 4; ++i) {
            s.Text(0, 6 + 9 * i, 35, 5, QLatin1String(sign[i])).Font(10, true);
            // The line lies on the lower edge of its label, 6 + 5 = 11 for the first. The last is
            // at 38, inside the band's height of 44.
            s.Line(35, 11 + 9 * i, 130, 11 + 9 * i);
        }
    });
}

TfrmRepDeliveryContainerReceipt::TfrmRepDeliveryContainerReceipt(QWidget *owner, TPgConnection *connection)
    : TfrmDocumentDialog(QStringLiteral("Report -> Delivery Container Receipt"), {QStringLiteral("Container")}, owner),
      TDocumentForm(TDocument::ContainerReceipt, connection ? connection : &dmMain->dbMain()),
      FReceipt(QStringLiteral("frxdtDeliveryContainerReceipt"))
{
    setObjectName(QStringLiteral("frmRepDeliveryContainerReceipt"));
    KeyEdit()->setObjectName(QStringLiteral("edtContainer"));
    // Uses the same fallback to the main database as the base class above, so both start on one
    // connection.
    FdtReceipt = new TPgQuery(connection ? connection : &dmMain->dbMain(), this);
    FdtReceipt->setObjectName(QStringLiteral("dtDeliveryContainerReceipt"));
    RegisterContainerReceiptLayouts(Layouts());
    SetPreviewParent(this);
    OnRun = [this](bool preview) { return PrintContainerReceipt(Key(), preview); };
}

TfrmRepDeliveryContainerReceipt::~TfrmRepDeliveryContainerReceipt() = default;

// The query holds a connection of its own; without the second call the layout would be chosen on
// one database and the rows read from another.
void TfrmRepDeliveryContainerReceipt::SetConnection(TPgConnection *connection)
{
    TDocumentForm::SetConnection(connection);
    FdtReceipt->SetConnection(connection);
}

bool TfrmRepDeliveryContainerReceipt::PrintContainerReceipt(const QString &containerNo, bool preview)
{
    return RunEntry(
        [&] {
            const QString no = containerNo.trimmed();
            const QString notFound = QStringLiteral("Container not found or the delivery has not yet been received.");
            // The container's first delivery line decides which client's layout is used. The left
            // joins keep that line even when the delivery has no order or the order no client; the
            // layout name is then null.
            const auto layout = ChooseLayout(
                QStringLiteral("SELECT c.CONTAINERRECEIPT_COMPONENTNAME FROM DELIVERYLINE dl "
                               "JOIN DELIVERYHEADER dh ON dh.DELIVERYID = dl.DELIVERYID "
                               "LEFT JOIN POHEADER po ON po.POID = dh.POID "
                               "LEFT JOIN CLIENTS c ON c.CLIENTID = po.CLIENTID "
                               "WHERE dl.PALLETNO = :PALLETNO ORDER BY dl.DELIVERYLINEID LIMIT 1"),
                [&](TPgQuery &q) { q.ParamByName("PALLETNO").SetAsString(no); }, notFound);

            TReportEngine engine(*layout);
            engine.SetVariable(QStringLiteral("Container"), no);

            FdtReceipt->Close();
            // Grouping merges handling units with the same three notes, so two identical ones
            // print as one row. Rows are sorted by model, batch, then case.
            FdtReceipt->SetSQL(
                QStringLiteral("SELECT h.NOTE3 AS MODEL, h.NOTE2 AS BATCHNO, h.NOTE1 AS CASENO FROM HUHEADER h "
                               "WHERE h.HUID IN (SELECT dl.HUID FROM DELIVERYLINE dl WHERE dl.PALLETNO = :PALLETNO) "
                               "GROUP BY h.NOTE3, h.NOTE2, h.NOTE1 ORDER BY 1, 2, 3"));
            FdtReceipt->ParamByName("PALLETNO").SetAsString(no);
            FdtReceipt->Open();
            // FReceipt keeps the rows, so the query can be closed before the report is produced.
            FReceipt.Fill(*FdtReceipt);
            FdtReceipt->Close();
            // A container can have a delivery line and so pass the layout lookup, yet have no
            // matching HUHEADER row. It gets the same message instead of an empty receipt.
            if (FReceipt.IsEmpty())
                throw Exception(notFound);

            engine.AddDataSet(&FReceipt);
            Output(engine, preview, QStringLiteral("Default"), no);
        },
        true);
}
