/*
 * Renders a three-page report and sends it to a PDF file or to a printer, then reads the resulting
 * bytes back to check pages, properties and job counts. Both tests start from the same rendered
 * report and write into a temporary folder of their own. The print redirection and the job counter
 * are set through free functions, so they are prepared before the first print call.
 */
#include <gtest/gtest.h>

#include "platform/report/reportengine.h"
#include "platform/report/reportoutput.h"
#include "platform/exception.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

TRenderedReport threePages()
{
    // Static, so the rows outlive the call that hands their address to the engine. Every call
    // fills the same object again, and both tests expect three pages, so a fill has to replace the
    // old rows, not append to them.
    static TReportDataSet rows(QStringLiteral("Rows"));
    std::vector<QVariantList> values;
    for (int i = 1; i <= 70; ++i)
        values.push_back({i, QStringLiteral("Ünïcode line %1").arg(i)});
    rows.Fill({QStringLiteral("ID"), QStringLiteral("NAME")}, values);
    TReportLayout layout;
    auto p = AddA4Page(layout, true);
    p.PageHeader(20).Text(0, 0, 100, 8, QStringLiteral("Page [PAGE#] of [TOTALPAGES#]")).Font(12, true).Fill(Qt::lightGray);
    p.PageHeader(20).Image(200, 0, 60, 18, ReportLogo());
    // The name must match the data set's. Landscape A4 is 210 mm high; below the 20 mm header at
    // most 27 bands of 7 mm fit, so 70 rows need at least three pages.
    auto m = p.MasterData(QStringLiteral("Rows"), 7);
    m.Band().Text(0, 0, 80, 6, QStringLiteral("[NAME]")).Frame();
    m.Band().Barcode(90, 0, 50, 6, TBarcodeType::Code39, QStringLiteral("[ID]"));
    m.Band().Line(150, 3, 200, 3);
    // Engine and layout are both gone once this function returns, so the rendered report has to
    // stand on its own.
    return [&] {
        TReportEngine e(layout);
        e.AddDataSet(&rows);
        return e.Prepare();
    }();
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int pdfPageCount(const QByteArray &pdf)
{
    // The lookahead keeps the page tree out of the count: "/Type /Page" matches, "/Type /Pages"
    // does not.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"));
    return int(QString::fromLatin1(pdf).count(page));
}

// The information dictionary a reader takes: the one the last trailer names, as the
// last body of that object gives it.
QString pdfInfo(const QByteArray &pdf)
{
    // Latin-1 maps each byte to one character, so binary streams in the file cannot upset the
    // conversion.
    const QString text = QString::fromLatin1(pdf);
    const QString trailer = text.mid(text.lastIndexOf(QStringLiteral("trailer")));
    const QRegularExpressionMatch info = QRegularExpression(QStringLiteral("/Info\\s+(\\d+)\\s+0\\s+R")).match(trailer);
    if (!info.hasMatch())
        return {};
    // The leading newline stops object 12 from matching inside "112 0 obj". Searching from the end
    // finds the newest body when an object was written more than once.
    const qsizetype at = text.lastIndexOf(u'\n' + info.captured(1) + QStringLiteral(" 0 obj"));
    return at < 0 ? QString() : text.mid(at, text.indexOf(QStringLiteral("endobj"), at) - at);
}

QString pdfHex(const QString &text)
{
    // A PDF hex string in UTF-16 starts with the byte order mark FEFF, then four digits per code
    // unit: "Ab" gives <FEFF00410062>.
    QString hex = QStringLiteral("<FEFF");
    for (QChar c : text)
        hex += QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
    return hex + u'>';
}

} // namespace

TEST(ReportOutput, WritePdfCarriesThePagesAndTheFourProperties)
{
    QTemporaryDir dir;
    const TRenderedReport r = threePages();
    ASSERT_EQ(r.PageCount(), 3);
    ASSERT_FALSE(ReportLogo().isNull()); // the placeholder from the resources
    const QString path = dir.filePath(QStringLiteral("Zarn5Test.pdf"));
    // The values are title, author, subject and creator, in that order. The ampersand in the last
    // one shows that text is escaped for the XML metadata.
    WritePdf(r, path, {QStringLiteral("Despatch Note"), QStringLiteral("Zarn5"), QStringLiteral("Zarn5 Despatch Note"),
                       QStringLiteral("Zarnex & Co")});
    const QByteArray pdf = readAll(path);
    ASSERT_TRUE(pdf.startsWith("%PDF-"));
    EXPECT_EQ(pdfPageCount(pdf), 3);
    EXPECT_TRUE(pdf.contains("<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Despatch Note</rdf:li>"));
    EXPECT_TRUE(pdf.contains("<dc:creator><rdf:Seq><rdf:li>Zarn5</rdf:li></rdf:Seq></dc:creator>"));
    EXPECT_TRUE(pdf.contains("<rdf:li xml:lang=\"x-default\">Zarn5 Despatch Note</rdf:li>"));
    EXPECT_TRUE(pdf.contains("<xmp:CreatorTool>Zarnex &amp; Co</xmp:CreatorTool>"));
    // Author and subject are in the information dictionary too, where readers look.
    const QString info = pdfInfo(pdf);
    EXPECT_TRUE(info.contains(QStringLiteral("/Author ") + pdfHex(QStringLiteral("Zarn5")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("/Subject ") + pdfHex(QStringLiteral("Zarn5 Despatch Note"))))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("/Title"))) << info.toStdString();
    // The landscape width below is 297 / 25.4 * 72 = 841.89 points, so both a cut 841 and a
    // rounded 842 are accepted.
    EXPECT_TRUE(pdf.endsWith("%%EOF\n"));
    // The page lies as the layout says: A4 landscape in points.
    EXPECT_TRUE(pdf.contains("/MediaBox [0 0 841") || pdf.contains("/MediaBox [0 0 842")) << "landscape A4";

    EXPECT_THROW(WritePdf(r, dir.filePath(QStringLiteral("no/such/folder/x.pdf")), {}), Exception);
}

TEST(ReportOutput, PrintsToTheResolversPrinterAndNamesAnUnknownOne)
{
    QTemporaryDir dir;
    const TRenderedReport r = threePages();
    SendReportJobsToPdfFolder(dir.path(), {QStringLiteral("Office Laser")});
    // Zeroed first because the counter may hold jobs from earlier prints, and the checks below
    // expect exact totals.
    ResetReportPrintJobCount();
    PrintReport(r, QStringLiteral("Default"), QStringLiteral("Despatch Note"));
    // Lower case still finds "Office Laser", so printer names match regardless of case.
    PrintReport(r, QStringLiteral("office laser"), QStringLiteral("Despatch Note"));
    EXPECT_EQ(ReportPrintJobCount(), 2);
    for (const char *job : {"job1.pdf", "job2.pdf"}) {
        const QByteArray pdf = readAll(dir.filePath(QLatin1String(job)));
        EXPECT_TRUE(pdf.startsWith("%PDF-")) << job;
        EXPECT_EQ(pdfPageCount(pdf), 3) << job;
    }
    try {
        PrintReport(r, QStringLiteral("Warehouse 9"), QStringLiteral("x"));
        ADD_FAILURE();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), "Printer \"Warehouse 9\" not found on this workstation");
    }
    // The refused printer must not have counted as a job.
    EXPECT_EQ(ReportPrintJobCount(), 2);

    // The system's printers: a name no workstation has.
    SetReportPrinterResolver({});
    try {
        PrintReport(r, QStringLiteral("Zarn5 No Such Printer 7f3"), QStringLiteral("x"));
        ADD_FAILURE();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), "Printer \"Zarn5 No Such Printer 7f3\" not found on this workstation");
    }
}
