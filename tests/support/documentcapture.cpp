/*
 * Redirects report output while the object lives: print jobs become PDF files in a temporary
 * folder, and previews are appended to two lists that stay in step, index for index. The query
 * methods then read those lists or open the job files.
 */
#include "documentcapture.h"

#include "platform/report/reportoutput.h"
#include "platform/report/reportpreview.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

ScopedDocumentCapture::ScopedDocumentCapture()
{
    SendReportJobsToPdfFolder(FFolder.path());
    ResetReportPrintJobCount();
    SetReportPreviewHandler([this](const TRenderedReport &r, const TReportPreviewOptions &o) {
        shown.push_back(r);
        files << o.pdfFileName;
    });
}

ScopedDocumentCapture::~ScopedDocumentCapture()
{
    // The handler holds this object's address, so it has to be gone before the members are.
    SetReportPreviewHandler({});
    SetReportPrinterResolver({});
}

QString ScopedDocumentCapture::job(int number) const
{
    return QDir(FFolder.path()).filePath(QStringLiteral("job%1.pdf").arg(number));
}

QStringList ScopedDocumentCapture::texts(const char *element, int report) const
{
    QStringList t;
    if (shown.empty())
        return t;
    for (const TRenderedPage &p : (report < 0 ? shown.back() : shown.at(size_t(report))).pages)
        for (const TRenderedItem &i : p.items)
            if (i.name.compare(QLatin1String(element), Qt::CaseInsensitive) == 0)
                t << i.text;
    return t;
}

QString ScopedDocumentCapture::orientations() const
{
    QString jobs;
    // Only the first box found in a file counts: "[0 0 842 595]" gives L because 842 > 595, and
    // equal sides give P.
    static const QRegularExpression box(QStringLiteral("/MediaBox\\s*\\[\\s*0\\s+0\\s+([\\d.]+)\\s+([\\d.]+)"));
    for (int n = 1; n <= ReportPrintJobCount(); ++n) {
        QFile f(job(n));
        const auto m =
            f.open(QIODevice::ReadOnly) ? box.match(QString::fromLatin1(f.readAll())) : QRegularExpressionMatch();
        jobs += !m.hasMatch() ? u'?' : m.captured(1).toDouble() > m.captured(2).toDouble() ? u'L' : u'P';
    }
    return jobs;
}
