#pragma once
#include "platform/report/reportengine.h"

#include <QString>

#include <functional>
#include <memory>

class QPainter;
class QPrinter;

// The document properties a PDF carries. Title and creator go to the file's information
// dictionary and its XMP metadata; author and subject to the XMP metadata only, which is
// where Qt lets a writer put them.
struct TPdfProperties
{
    QString title;
    QString author;
    QString subject;
    QString creator;
};

// Paints a page on a device whose origin is the paper's top-left corner, dotsPerMm
// device units to the millimetre (fonts follow the device's resolution).
void PaintReportPage(QPainter &painter, const TRenderedPage &page, double dotsPerMm);

// Writes the pages as a PDF file. Raises Exception when the file cannot be written.
void WritePdf(const TRenderedReport &report, const QString &fileName, const TPdfProperties &properties);

// The XMP packet WritePdf gives the file.
QByteArray ReportXmpMetadata(const TPdfProperties &properties);

// Where print jobs go. By default the system's printers: "Default" (any letter case)
// or an empty name is the system's default printer, any other name a printer of that
// name. A resolver set here decides instead (tests point it at a PDF-format printer);
// it returns null with a reason in errorText for a printer it does not know.
using TReportPrinterResolver = std::function<std::unique_ptr<QPrinter>(const QString &name, QString &errorText)>;
void SetReportPrinterResolver(TReportPrinterResolver resolver);
// Sends every job to a PDF file of its own in the folder ("job1.pdf", ...), for a
// printer named in printerNames or "Default" (unless there is to be no default
// printer); other names fail as the system's printers do.
void SendReportJobsToPdfFolder(const QString &folder, const QStringList &printerNames = {}, bool withDefault = true);
// Jobs sent since the process started (or the last reset).
int ReportPrintJobCount();
void ResetReportPrintJobCount();

// Prints without a dialog. Raises Exception with a text for the caller's ErrorText for
// an unknown printer, no default printer, or a job the printer refused.
void PrintReport(const TRenderedReport &report, const QString &printerName, const QString &jobName);
