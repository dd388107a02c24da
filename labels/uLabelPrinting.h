#pragma once
#include "labels/uDataStringList.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>

class TCore;
class TPgQuery;

// The template a label job uses. TemplateID 0: none loaded.
struct TCLabelTemplate
{
    int TemplateID = 0;
    QString TemplateDesc;
    QString TemplateType;
    QString Data; // decoded from hex
    int LabelLength = 0;
    int LabelWidth = 0;
    int LabelGap = 0;
    bool IsDefault = false;
    bool Enabled = false;
    QDateTime CreateDate;

    void Clear() { *this = TCLabelTemplate(); }
};

// The printer a label job writes for.
struct TCLabelPrinter
{
    QString PrinterCode;
    QString PrinterName;
    QString HostName;
    QString PrintPort;
    int PrintSpeed = 0;
    int PrintDensity = 0;
    QDateTime CreateDate;

    void Clear() { *this = TCLabelPrinter(); }
};

// Queues labels for the outside label print service: one LABELSPOOL row per label
// and per printer routed for the template from this workstation. Works on copies of
// the caller's query, so the rows belong to the caller's open transaction; it never
// starts, commits or rolls back one. Failures are raised with their text unchanged.
class TCLabelPrinting
{
public:
    TCLabelPrinting(TCore &core, TPgQuery &query);
    ~TCLabelPrinting();
    TCLabelPrinting(const TCLabelPrinting &) = delete;
    TCLabelPrinting &operator=(const TCLabelPrinting &) = delete;

    // The job owns the list from now on; returns its index.
    int AddLabel(std::unique_ptr<TCDataStringList> label);
    // A producer that queues two jobs with one object clears this between them.
    TCDataStringLists &Labels() { return FLabels; }

    // Each does nothing at all while there are no labels; otherwise loads the template
    // and spools.
    void PrintWithDefaultTemplate(const QString &templateType);
    void PrintWithTemplateID(int templateID);
    void PrintWithTemplateDesc(const QString &templateType, const QString &templateDesc);

    // Rows written by the last spool.
    int SpoolCount() const { return FSpoolCount; }
    // Written into CREATEUID; -1 or 0 means the logged-in user.
    int SpoolUID = -1;

    // The error lines error1 to error9 of an "ERROR" label: 40-character pieces of text.
    static void AddErrorLines(const QString &errorText, TCDataStringList &label);

    // The steps of the print calls.
    void LoadTemplateByID(int templateID);
    void LoadDefaultTemplate(const QString &templateType);
    // The lowest TEMPLATEID of the type whose description matches ignoring case.
    void LoadTemplateByDesc(const QString &templateType, const QString &templateDesc);
    // The printers routed for the template from this workstation, in route order.
    void GetPrintRoutes(int templateID, QStringList &printerCodes);
    void LoadPrinter(const QString &printerCode);
    void SpoolLabels();
    void ClearTemplate() { FTemplate.Clear(); }
    void ClearPrinter() { FPrinter.Clear(); }

    const TCLabelTemplate &Template() const { return FTemplate; }
    const TCLabelPrinter &Printer() const { return FPrinter; }

private:
    void ReadTemplate(); // from the current row of the template query
    // Merges the labels not yet in hexLabels as it goes.
    void InsertJobs(QStringList &hexLabels);

    TCore &FCore;
    std::unique_ptr<TPgQuery> FTemplateQuery;
    std::unique_ptr<TPgQuery> FPrinterQuery;
    std::unique_ptr<TPgQuery> FSpoolQuery;
    TCDataStringLists FLabels;
    TCLabelTemplate FTemplate;
    TCLabelPrinter FPrinter;
    int FSpoolCount = 0;
};
