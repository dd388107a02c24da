/*
 * Turns rendered pages into a PDF file or a print job, with one painting routine for both.
 * WritePdf and PrintReport each set the first page's layout, begin a painter and hand the pages to
 * paintAll, which calls back to the device for each further page and draws through
 * PaintReportPage. Once the PDF is finished, addInfoEntries reopens it and appends author and
 * subject. Printers come from a replaceable resolver or, when none is set, from the system. The
 * resolver and the job counter are process-wide state, held without a lock.
 */
#include "platform/report/reportoutput.h"

#include "platform/exception.h"

#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>

#include <map>

namespace {

const QString kNoDefaultPrinter = QStringLiteral("No default printer is set up on this workstation");

// Undoes the turn of a landscape page before Qt applies it: a page 297 wide and 210 high gives the
// size 210 x 297, which Landscape lays back to 297 x 210.
QPageLayout pageLayout(const TRenderedPage &page)
{
    // The page size is given upright; the orientation turns it.
    const double w = page.landscape ? page.heightMm : page.widthMm;
    const double h = page.landscape ? page.widthMm : page.heightMm;
    return QPageLayout(QPageSize(QSizeF(w, h), QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                       page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

QString xmlEscaped(const QString &s) { return s.toHtmlEscaped(); }

// Beginning the painter already opens the first page, so nextPage runs from the second page on;
// calling it for the first would leave a blank sheet in front. When it returns false, the
// exception names the page, counted from 1.
void paintAll(QPainter &painter, const TRenderedReport &report, double dotsPerMm,
              const std::function<bool(const TRenderedPage &)> &nextPage)
{
    for (size_t i = 0; i < report.pages.size(); ++i) {
        if (i > 0 && !nextPage(report.pages[i]))
            throw Exception(QStringLiteral("The printer did not take page %1").arg(i + 1));
        PaintReportPage(painter, report.pages[i], dotsPerMm);
    }
}

TReportPrinterResolver &resolver()
{
    static TReportPrinterResolver r;
    return r;
}

int &jobCount()
{
    static int n = 0;
    return n;
}

std::unique_ptr<QPrinter> systemPrinter(const QString &name, QString &errorText)
{
    const bool isDefault = name.trimmed().isEmpty() || name.trimmed().compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0;
    const QPrinterInfo info = isDefault ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(name);
    if (info.isNull()) {
        errorText = isDefault ? kNoDefaultPrinter
                              : QStringLiteral("Printer \"%1\" not found on this workstation").arg(name);
        return nullptr;
    }
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

// A PDF text string: UTF-16BE with its byte-order mark, in hexadecimal.
QByteArray pdfText(const QString &text)
{
    // Adding 0x10000 makes five hex digits with a leading 1, which mid(1) drops, so small codes
    // keep their zeros: A is 0x41, becomes 10041 and ends as 0041. Characters beyond 16 bits come
    // through as their two surrogates.
    QByteArray hex = "<FEFF";
    for (QChar c : text)
        hex += QByteArray::number(c.unicode() + 0x10000, 16).mid(1).toUpper();
    return hex + '>';
}

// Adds Author and Subject to the file's information dictionary, which readers show as
// the document's properties and which the writer fills with title and creator only.
// Written as an incremental update: the information object again, a cross-reference
// section for it and a trailer pointing back at the writer's.
void addInfoEntries(const QString &fileName, const TPdfProperties &props)
{
    if (props.author.isEmpty() && props.subject.isEmpty())
        return;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadWrite))
        throw Exception(QStringLiteral("Cannot write the file %1: %2").arg(QDir::toNativeSeparators(fileName), file.errorString()));
    const QByteArray pdf = file.readAll();
    const qsizetype trailerAt = pdf.lastIndexOf("trailer");
    const qsizetype startXrefAt = pdf.lastIndexOf("startxref");
    if (trailerAt < 0 || startXrefAt < trailerAt)
        return; // not a layout this update knows; the XMP metadata still carries both
    const QString trailer = QString::fromLatin1(pdf.mid(trailerAt, startXrefAt - trailerAt));
    const auto number = [&](const QString &pattern) {
        const QRegularExpressionMatch m = QRegularExpression(pattern).match(trailer);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    const int size = number(QStringLiteral("/Size\\s+(\\d+)"));
    const int root = number(QStringLiteral("/Root\\s+(\\d+)\\s+0\\s+R"));
    const int info = number(QStringLiteral("/Info\\s+(\\d+)\\s+0\\s+R"));
    const QRegularExpressionMatch prev =
        QRegularExpression(QStringLiteral("startxref\\s+(\\d+)")).match(QString::fromLatin1(pdf.mid(startXrefAt)));
    // Without the size, the root and the old cross-reference offset no usable trailer can be
    // written, so the file stays as the writer left it. A missing Info entry is no obstacle.
    if (size <= 0 || root <= 0 || !prev.hasMatch())
        return;
    const QRegularExpressionMatch id = QRegularExpression(QStringLiteral("/ID\\s*(\\[[^\\]]*\\])")).match(trailer);

    QByteArray entries;
    if (info > 0) {
        // The writer's entries, without the ones written here.
        const QByteArray head = QByteArray::number(info) + " 0 obj";
        // The line break in front keeps object 5 from matching the tail of "15 0 obj", and
        // searching backwards finds the latest definition. Once one position is -1 the following
        // ones are too, and entries stays empty.
        qsizetype objAt = pdf.lastIndexOf("\n" + head);
        if (objAt < 0)
            objAt = pdf.lastIndexOf("\r" + head);
        const qsizetype open = objAt < 0 ? -1 : pdf.indexOf("<<", objAt);
        const qsizetype end = open < 0 ? -1 : pdf.indexOf("endobj", open);
        const qsizetype close = end < 0 ? -1 : pdf.lastIndexOf(">>", end);
        if (open >= 0 && close > open)
            entries = pdf.mid(open + 2, close - open - 2);
        // Old Author and Subject values go, in hex or parenthesised form, since a dictionary must
        // not hold a key twice. Backslash pairs are stepped over, so an escaped closing
        // parenthesis does not end a value early.
        static const QRegularExpression own(QStringLiteral("/(Author|Subject)\\s*(<[^>]*>|\\((?:[^\\\\)]|\\\\.)*\\))"));
        // Latin-1 maps each byte to one character and back, so raw bytes in the remaining values
        // survive the round trip.
        entries = QString::fromLatin1(entries).remove(own).toLatin1();
    }
    if (!props.author.isEmpty())
        entries += "\n/Author " + pdfText(props.author);
    if (!props.subject.isEmpty())
        entries += "\n/Subject " + pdfText(props.subject);
    // Reusing the Info number replaces that object for readers. Without one, Size is the first
    // free number, being one above the highest in use: with Size 12 the new object is 12 and the
    // new Size 13.
    const int object = info > 0 ? info : size;
    const int newSize = info > 0 ? size : size + 1;

    // Offsets count from the start of the file, so each is taken just before its part is appended.
    // In a file of 5000 bytes the object starts at 5001, behind this line break.
    QByteArray update = "\n";
    const qsizetype objectAt = pdf.size() + update.size();
    update += QByteArray::number(object) + " 0 obj\n<<" + entries + "\n>>\nendobj\n";
    const qsizetype xrefAt = pdf.size() + update.size();
    // One section with one entry, which must be exactly 20 bytes including the space and line feed
    // at its end; hence the padding, which writes 5001 as 0000005001.
    update += "xref\n" + QByteArray::number(object) + " 1\n"
              + QByteArray::number(objectAt).rightJustified(10, '0') + " 00000 n \n";
    // Prev leads readers to the writer's table, where they find the objects not repeated here.
    update += "trailer\n<< /Size " + QByteArray::number(newSize) + " /Root " + QByteArray::number(root) + " 0 R /Info "
              + QByteArray::number(object) + " 0 R /Prev " + prev.captured(1).toLatin1()
              + (id.hasMatch() ? " /ID " + id.captured(1).toLatin1() : QByteArray()) + " >>\n";
    update += "startxref\n" + QByteArray::number(xrefAt) + "\n%%EOF\n";
    if (!file.seek(pdf.size()) || file.write(update) != update.size())
        throw Exception(QStringLiteral("Cannot write the file %1: %2").arg(QDir::toNativeSeparators(fileName), file.errorString()));
}

} // namespace

void PaintReportPage(QPainter &p, const TRenderedPage &page, double k)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    QFont lastFont;
    // Points into page.items, which does not change during the loop. Neighbouring items in the
    // same font share one QFont instead of building it again.
    const TReportFont *last = nullptr;
    auto same = [](const TReportFont &a, const TReportFont &b) {
        return a.pointSize == b.pointSize && a.bold == b.bold && a.italic == b.italic && a.underline == b.underline
               && a.family == b.family;
    };
    for (const TRenderedItem &it : page.items) {
        const QRectF r(it.rect.left() * k, it.rect.top() * k, it.rect.width() * k, it.rect.height() * k);
        switch (it.kind) {
        case TRenderedKind::Text:
        case TRenderedKind::Box: {
            // The order is fill, text, frame, so that the fill cannot hide the text and the frame
            // stays whole on top. A Box takes the same path, but its text is not drawn.
            if (it.fill.isValid())
                p.fillRect(r, it.fill);
            if (it.kind == TRenderedKind::Text && !it.text.isEmpty()) {
                if (!last || !same(*last, it.font)) {
                    lastFont = ReportQFont(it.font);
                    last = &it.font;
                }
                p.setFont(lastFont);
                p.setPen(it.color);
                int flags = int(it.alignment);
                if (it.wordWrap)
                    flags |= Qt::TextWordWrap;
                p.drawText(r, flags, it.text);
            }
            // The sides are bit flags: 9 is rfLeft with rfBottom. The frame is black whatever the
            // item's colour, which applies to text and lines.
            if (it.frame != rfNone) {
                QPen pen(Qt::black);
                pen.setWidthF(it.frameWidth * k);
                p.setPen(pen);
                if (it.frame & rfLeft)
                    p.drawLine(r.topLeft(), r.bottomLeft());
                if (it.frame & rfTop)
                    p.drawLine(r.topLeft(), r.topRight());
                if (it.frame & rfRight)
                    p.drawLine(r.topRight(), r.bottomRight());
                if (it.frame & rfBottom)
                    p.drawLine(r.bottomLeft(), r.bottomRight());
            }
            break;
        }
        case TRenderedKind::Image:
            if (!it.image.isNull()) {
                // Scaled to fit, keeping its proportions.
                QSizeF s = QSizeF(it.image.size()).scaled(r.size(), Qt::KeepAspectRatio);
                // The picture sits at the top left and the rest of the box stays empty: 400 x 200
                // pixels in a box of 100 x 100 are drawn 100 x 50.
                p.drawImage(QRectF(r.topLeft(), s), it.image);
            }
            break;
        case TRenderedKind::Bars:
            // Bars hold page coordinates of their own, so they are scaled but not shifted by the
            // item's rect.
            for (const QRectF &b : it.bars)
                p.fillRect(QRectF(b.left() * k, b.top() * k, b.width() * k, b.height() * k), Qt::black);
            break;
        case TRenderedKind::Line: {
            QPen pen(it.color);
            pen.setWidthF(it.frameWidth * k);
            p.setPen(pen);
            p.drawLine(r.topLeft(), r.bottomRight());
            break;
        }
        }
    }
    p.restore();
}

QByteArray ReportXmpMetadata(const TPdfProperties &props)
{
    // Each value fills a literal of its own, so a "%1" inside a title is not taken for a
    // placeholder by a later arg call. Empty properties still get their elements.
    QString x;
    x += QStringLiteral("<?xpacket begin=\"\uFEFF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n");
    x += QStringLiteral("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                        " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                        "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
                        " xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n");
    x += QStringLiteral("   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt></dc:title>\n").arg(xmlEscaped(props.title));
    x += QStringLiteral("   <dc:creator><rdf:Seq><rdf:li>%1</rdf:li></rdf:Seq></dc:creator>\n").arg(xmlEscaped(props.author));
    x += QStringLiteral("   <dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt></dc:description>\n").arg(xmlEscaped(props.subject));
    x += QStringLiteral("   <xmp:CreatorTool>%1</xmp:CreatorTool>\n").arg(xmlEscaped(props.creator));
    x += QStringLiteral("  </rdf:Description>\n </rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>");
    return x.toUtf8();
}

void WritePdf(const TRenderedReport &report, const QString &fileName, const TPdfProperties &props)
{
    if (report.pages.empty())
        throw Exception(QStringLiteral("The report has no pages to write"));
    // Opening the file first yields the system's reason for a failure, which begin does not give.
    // It also empties an existing file, so the check for pages has to come before it.
    QFile probe(fileName);
    if (!probe.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Cannot write the file %1: %2").arg(QDir::toNativeSeparators(fileName), probe.errorString()));
    probe.close();
    QPdfWriter writer(fileName);
    writer.setResolution(int(kReportDpi));
    writer.setTitle(props.title);
    writer.setCreator(props.creator);
    writer.setDocumentXmpMetadata(ReportXmpMetadata(props));
    writer.setPageLayout(pageLayout(report.pages.front()));
    QPainter painter;
    if (!painter.begin(&writer))
        throw Exception(QStringLiteral("Cannot write the file %1").arg(QDir::toNativeSeparators(fileName)));
    const double k = kReportDpi / 25.4;
    // A layout takes effect with the page opened next, so it is set before newPage.
    paintAll(painter, report, k, [&](const TRenderedPage &page) {
        writer.setPageLayout(pageLayout(page));
        return writer.newPage();
    });
    if (!painter.end())
        throw Exception(QStringLiteral("Cannot write the file %1").arg(QDir::toNativeSeparators(fileName)));
    // The trailer read here is written when painting ends, so this has to follow painter.end().
    addInfoEntries(fileName, props);
}

// An empty function brings the system's printers back, as PrintReport tests the resolver before
// calling it.
void SetReportPrinterResolver(TReportPrinterResolver r) { resolver() = std::move(r); }

void SendReportJobsToPdfFolder(const QString &folder, const QStringList &printerNames, bool withDefault)
{
    SetReportPrinterResolver([folder, printerNames, withDefault](const QString &name, QString &errorText) -> std::unique_ptr<QPrinter> {
        const bool isDefault = name.trimmed().isEmpty() || name.trimmed().compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0;
        if (isDefault && !withDefault) {
            errorText = kNoDefaultPrinter;
            return nullptr;
        }
        if (!isDefault && !printerNames.contains(name, Qt::CaseInsensitive)) {
            errorText = QStringLiteral("Printer \"%1\" not found on this workstation").arg(name);
            return nullptr;
        }
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        // The number is read when a job is resolved and rises only after a job succeeds: with two
        // jobs done the file is job3.pdf, and if that job fails the next one takes the same name.
        // A reset starts again at job1.pdf.
        printer->setOutputFileName(QDir(folder).filePath(QStringLiteral("job%1.pdf").arg(jobCount() + 1)));
        return printer;
    });
}

int ReportPrintJobCount() { return jobCount(); }
void ResetReportPrintJobCount() { jobCount() = 0; }

void PrintReport(const TRenderedReport &report, const QString &printerName, const QString &jobName)
{
    if (report.pages.empty())
        throw Exception(QStringLiteral("The report has no pages to print"));
    QString error;
    std::unique_ptr<QPrinter> printer = resolver() ? resolver()(printerName, error) : systemPrinter(printerName, error);
    if (!printer)
        throw Exception(error.isEmpty() ? QStringLiteral("Printer \"%1\" not found on this workstation").arg(printerName) : error);
    printer->setDocName(jobName);
    // Puts the origin at the paper's corner instead of the printable area's, as PaintReportPage
    // expects.
    printer->setFullPage(true);
    printer->setPageLayout(pageLayout(report.pages.front()));
    QPainter painter;
    if (!painter.begin(printer.get()))
        throw Exception(QStringLiteral("The printer %1 did not accept the document").arg(printerName));
    // Dots per inch over 25.4 millimetres: 600 dpi gives about 23.6 dots per millimetre.
    const double k = printer->resolution() / 25.4;
    paintAll(painter, report, k, [&](const TRenderedPage &page) {
        printer->setPageLayout(pageLayout(page));
        return printer->newPage();
    });
    if (!painter.end())
        throw Exception(QStringLiteral("The printer %1 did not accept the document").arg(printerName));
    ++jobCount();
}
