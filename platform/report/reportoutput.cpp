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

#include <map>

namespace {

const QString kNoDefaultPrinter = QStringLiteral("No default printer is set up on this workstation");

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

} // namespace

void PaintReportPage(QPainter &p, const TRenderedPage &page, double k)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    QFont lastFont;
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
                p.drawImage(QRectF(r.topLeft(), s), it.image);
            }
            break;
        case TRenderedKind::Bars:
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
    paintAll(painter, report, k, [&](const TRenderedPage &page) {
        writer.setPageLayout(pageLayout(page));
        return writer.newPage();
    });
    if (!painter.end())
        throw Exception(QStringLiteral("Cannot write the file %1").arg(QDir::toNativeSeparators(fileName)));
}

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
    printer->setFullPage(true);
    printer->setPageLayout(pageLayout(report.pages.front()));
    QPainter painter;
    if (!painter.begin(printer.get()))
        throw Exception(QStringLiteral("The printer %1 did not accept the document").arg(printerName));
    const double k = printer->resolution() / 25.4;
    paintAll(painter, report, k, [&](const TRenderedPage &page) {
        printer->setPageLayout(pageLayout(page));
        return printer->newPage();
    });
    if (!painter.end())
        throw Exception(QStringLiteral("The printer %1 did not accept the document").arg(printerName));
    ++jobCount();
}
