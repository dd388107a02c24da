/*
 * Turns collected label data into LABELSPOOL rows. A print call loads one template, SpoolLabels
 * finds the printers routed for it from this PC, and InsertJobs merges each label into the
 * template text and writes the results as hex, batch by batch, once per printer. The loaded
 * template and printer are kept as members that the later steps read, so the order is template,
 * routes, printer, insert. Failures are raised to the caller, who owns the transaction and has to
 * roll it back.
 */
#include "labels/uLabelPrinting.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/util/uComputerName.h"
#include "core/util/uStrings.h"
#include "labels/uLabelMapping.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

namespace {

// Shared by the three template loaders. It must name each column that ReadTemplate reads, and it
// ends in a blank so that a where clause can follow directly.
const QString kTemplateColumns = QStringLiteral(
    "select TEMPLATEID, TEMPLATEDESC, TEMPLATETYPE, DATA, LABELLENGTH, LABELWIDTH, LABELGAP, "
    "ISDEFAULT, ENABLED, CREATEDATE from LABELTEMPLATES ");

// Rows go in with one statement per batch, the labels as one bound array in their order
// (hex text holds no character an array literal would have to escape).
constexpr int kBatchLabels = 500;
// Ends a batch early when labels are long. The limit is 4,194,304 hex characters, so 500 labels
// reach it once they average more than about 8,388 characters each.
constexpr qsizetype kBatchChars = 4 * 1024 * 1024;

// Builds a PostgreSQL array literal from the labels from up to, but not including, to: 41 and 42
// become {"41","42"}. The quotes keep an empty label as a valid empty element.
QString hexArray(const QStringList &hexLabels, int from, int to)
{
    // Two braces, then two quotes and a comma per label. Two labels of 2 characters reserve 12 for
    // a text of 11, so the string does not have to grow while it is built.
    qsizetype size = 2;
    for (int i = from; i < to; ++i)
        size += hexLabels[i].size() + 3;
    QString out;
    out.reserve(size);
    out += QLatin1Char('{');
    for (int i = from; i < to; ++i) {
        if (i > from)
            out += QLatin1Char(',');
        out += QLatin1Char('"');
        out += hexLabels[i];
        out += QLatin1Char('"');
    }
    out += QLatin1Char('}');
    return out;
}

} // namespace

// Each query is a clone, so loading a template or printer leaves the caller's own query object
// alone. The spool query serves both the route lookup and the inserts, which is why GetPrintRoutes
// closes it before InsertJobs starts.
TCLabelPrinting::TCLabelPrinting(TCore &core, TPgQuery &query)
    : FCore(core), FTemplateQuery(CloneQuery(query)), FPrinterQuery(CloneQuery(query)),
      FSpoolQuery(CloneQuery(query))
{
}

// Defined here because the header just declares TPgQuery, and unique_ptr needs the full type to
// delete it.
TCLabelPrinting::~TCLabelPrinting() = default;

// The pointer must not be null, since InsertJobs dereferences it when merging. The first label
// gets index 0.
int TCLabelPrinting::AddLabel(std::unique_ptr<TCDataStringList> label)
{
    FLabels.push_back(std::move(label));
    return int(FLabels.size()) - 1;
}

void TCLabelPrinting::PrintWithDefaultTemplate(const QString &templateType)
{
    // Tested before the template is loaded, so a job without labels does not fail over a missing
    // template.
    if (FLabels.empty())
        return;
    LoadDefaultTemplate(templateType);
    SpoolLabels();
}

void TCLabelPrinting::PrintWithTemplateID(int templateID)
{
    if (FLabels.empty())
        return;
    LoadTemplateByID(templateID);
    SpoolLabels();
}

void TCLabelPrinting::PrintWithTemplateDesc(const QString &templateType, const QString &templateDesc)
{
    if (FLabels.empty())
        return;
    LoadTemplateByDesc(templateType, templateDesc);
    SpoolLabels();
}

// Needs an open result with a row in it; the callers test for that first and close the query
// afterwards. A flag is true just when its column holds 1.
void TCLabelPrinting::ReadTemplate()
{
    TPgQuery &q = *FTemplateQuery;
    FTemplate.TemplateID = q.FieldByName("TEMPLATEID").AsInteger();
    FTemplate.TemplateDesc = q.FieldByName("TEMPLATEDESC").AsString();
    FTemplate.TemplateType = q.FieldByName("TEMPLATETYPE").AsString();
    FTemplate.Data = HexToStr(q.FieldByName("DATA").AsString());
    FTemplate.LabelLength = q.FieldByName("LABELLENGTH").AsInteger();
    FTemplate.LabelWidth = q.FieldByName("LABELWIDTH").AsInteger();
    FTemplate.LabelGap = q.FieldByName("LABELGAP").AsInteger();
    FTemplate.IsDefault = q.FieldByName("ISDEFAULT").AsInteger() == 1;
    FTemplate.Enabled = q.FieldByName("ENABLED").AsInteger() == 1;
    FTemplate.CreateDate = q.FieldByName("CREATEDATE").AsDateTime();
}

void TCLabelPrinting::LoadTemplateByID(int templateID)
{
    // Cleared before the lookup, so a failed load leaves TemplateID at 0, which SpoolLabels
    // refuses, and not the template of an earlier job.
    ClearTemplate();
    TPgQuery &q = *FTemplateQuery;
    q.Close();
    q.SetSQL(kTemplateColumns + QStringLiteral("where TEMPLATEID = :TEMPLATEID"));
    q.ParamByName("TEMPLATEID").SetAsInteger(templateID);
    q.Execute();
    if (q.IsEmpty()) {
        q.Close();
        throw Exception(QStringLiteral("Template not found for ID %1!").arg(templateID));
    }
    ReadTemplate();
    q.Close();
}

void TCLabelPrinting::LoadDefaultTemplate(const QString &templateType)
{
    ClearTemplate();
    TPgQuery &q = *FTemplateQuery;
    q.Close();
    // Two rows are enough to tell a single default from several, so no more are fetched.
    q.SetSQL(kTemplateColumns + QStringLiteral(
        "where TEMPLATETYPE = :TEMPLATETYPE and ISDEFAULT = 1 order by TEMPLATEID limit 2"));
    q.ParamByName("TEMPLATETYPE").SetAsString(templateType);
    q.Execute();
    const int rows = q.RecordCount();
    if (rows == 0) {
        q.Close();
        throw Exception(QStringLiteral("Default template not found for label type '%1'.").arg(templateType));
    }
    if (rows > 1) {
        q.Close();
        throw Exception(
            QStringLiteral("More than one default template found for label type '%1'.").arg(templateType));
    }
    ReadTemplate();
    q.Close();
    FTemplate.TemplateType = templateType;
    FTemplate.IsDefault = true;
}

void TCLabelPrinting::LoadTemplateByDesc(const QString &templateType, const QString &templateDesc)
{
    ClearTemplate();
    TPgQuery &q = *FTemplateQuery;
    q.Close();
    q.SetSQL(kTemplateColumns + QStringLiteral(
        "where TEMPLATETYPE = :TEMPLATETYPE and upper(TEMPLATEDESC) = upper(:TEMPLATEDESC) "
        "order by TEMPLATEID limit 1"));
    q.ParamByName("TEMPLATETYPE").SetAsString(templateType);
    q.ParamByName("TEMPLATEDESC").SetAsString(templateDesc);
    q.Execute();
    if (q.IsEmpty()) {
        q.Close();
        throw Exception(QStringLiteral("Template not found for label type '%1' and description '%2'.")
                            .arg(templateType, templateDesc));
    }
    ReadTemplate();
    q.Close();
    FTemplate.TemplateType = templateType;
    // The match ignores case, so this keeps the caller's spelling: asked for "box", a row stored
    // as "Box" is reported as "box".
    FTemplate.TemplateDesc = templateDesc;
}

void TCLabelPrinting::GetPrintRoutes(int templateID, QStringList &printerCodes)
{
    printerCodes.clear();
    TPgQuery &q = *FSpoolQuery;
    q.Close();
    q.SetSQL(QStringLiteral("select PRINTERCODE from LABELROUTES "
                            "where TEMPLATEID = :TEMPLATEID and PRINTEDFROM = :PRINTEDFROM "
                            "order by LABELROUTEID"));
    q.ParamByName("TEMPLATEID").SetAsInteger(templateID);
    // The name of this PC is put in upper case but the column is not, so a route is found when its
    // PRINTEDFROM is stored in upper case.
    q.ParamByName("PRINTEDFROM").SetAsString(GetLocalComputerName().toUpper());
    q.Execute();
    // All codes are read into the list before the query is closed, because the inserts reuse this
    // query while the caller walks through the list.
    while (!q.Eof()) {
        printerCodes.append(q.Fields(0).AsString());
        q.Next();
    }
    q.Close();
    if (printerCodes.isEmpty())
        throw Exception(
            QStringLiteral("A print route could not be found for template ID %1 that is printed from this PC!")
                .arg(templateID));
}

void TCLabelPrinting::LoadPrinter(const QString &printerCode)
{
    ClearPrinter();
    TPgQuery &q = *FPrinterQuery;
    q.Close();
    q.SetSQL(QStringLiteral("select PRINTERNAME, HOSTNAME, PRINTPORT, PRINTSPEED, PRINTDENSITY, CREATEDATE "
                            "from LABELPRINTERS where PRINTERCODE = :PRINTERCODE"));
    q.ParamByName("PRINTERCODE").SetAsString(printerCode);
    q.Execute();
    if (q.IsEmpty()) {
        q.Close();
        throw Exception(
            QStringLiteral("SYSERR: PRNF - Default printer(s) not found. Contact your systems administrator."));
    }
    // The code is taken from the argument, as the select does not return it. It is set after the
    // row is found, so a failed load leaves the printer cleared.
    FPrinter.PrinterCode = printerCode;
    FPrinter.PrinterName = q.FieldByName("PRINTERNAME").AsString();
    FPrinter.HostName = q.FieldByName("HOSTNAME").AsString();
    FPrinter.PrintPort = q.FieldByName("PRINTPORT").AsString();
    FPrinter.PrintSpeed = q.FieldByName("PRINTSPEED").AsInteger();
    FPrinter.PrintDensity = q.FieldByName("PRINTDENSITY").AsInteger();
    FPrinter.CreateDate = q.FieldByName("CREATEDATE").AsDateTime();
    q.Close();
}

void TCLabelPrinting::SpoolLabels()
{
    if (FTemplate.TemplateID == 0)
        throw Exception(QStringLiteral("The label template is not assigned!"));
    // A disabled template is skipped quietly. This comes before the route lookup, so a missing
    // route raises nothing for it.
    if (!FTemplate.Enabled)
        return;
    // The user found here stays in SpoolUID, so later jobs of this object use the same one unless
    // the caller sets another.
    if (SpoolUID == -1 || SpoolUID == 0)
        SpoolUID = FCore.User().FUID;
    FSpoolCount = 0;

    QStringList printerCodes;
    GetPrintRoutes(FTemplate.TemplateID, printerCodes);
    // The labels are merged while the first printer's rows go in, batch by batch; the
    // other printers take the same texts.
    QStringList hexLabels;
    hexLabels.reserve(qsizetype(FLabels.size()));
    // The list outlives the loop, so each label is merged once however many printers there are: 3
    // labels for 2 printers take 3 merges and give 6 rows.
    for (const QString &code : printerCodes) {
        LoadPrinter(code);
        InsertJobs(hexLabels);
    }
}

void TCLabelPrinting::InsertJobs(QStringList &hexLabels)
{
    TPgQuery &q = *FSpoolQuery;
    q.Close();
    // The statement is set once and just DATA changes per batch. The ordinality column numbers the
    // array elements, and sorting by it inserts the rows in label order.
    q.SetSQL(QStringLiteral(
        "insert into LABELSPOOL (PRINTERCODE, TEMPLATEID, DATA, CREATEUID) "
        "select :PRINTERCODE::varchar, :TEMPLATEID::int, u.d, :CREATEUID::int "
        "from unnest(:DATA::text[]) with ordinality as u(d, n) order by u.n"));
    q.ParamByName("PRINTERCODE").SetAsString(FPrinter.PrinterCode);
    q.ParamByName("TEMPLATEID").SetAsInteger(FTemplate.TemplateID);
    q.ParamByName("CREATEUID").SetAsInteger(SpoolUID);
    // One batch is on its way to the server while the next is merged. Closing waits for
    // it without running the event loop; WaitForExecution then raises its failure.
    int inFlight = 0;
    const auto finish = [&] {
        if (!inFlight)
            return;
        const int rows = inFlight;
        // Reset before the wait, so that if the wait raises, the catch block below does not close
        // the query again. The rows are counted after the wait has succeeded.
        inFlight = 0;
        q.Close();
        q.WaitForExecution();
        FSpoolCount += rows; // the statement writes one row per element, or fails
    };
    const int count = int(FLabels.size());
    int from = 0;
    try {
        while (from < count) {
            int to = from;
            qsizetype chars = 0;
            while (to < count && to - from < kBatchLabels) {
                // The list size is the index of the next unmerged label, so this merges on first
                // use. For a second printer the list is already full and nothing is merged.
                if (to == hexLabels.size())
                    hexLabels.append(StrToHex(TCLabelMapping::MergeLabel(FTemplate.Data, *FLabels[size_t(to)])));
                // A label that would pass the limit stays in hexLabels and opens the next batch.
                // The first label of a batch is let in at any size, or the outer loop would never
                // move past a label longer than the limit.
                if (to > from && chars + hexLabels[to].size() > kBatchChars)
                    break;
                chars += hexLabels[to++].size();
            }
            const QString batch = hexArray(hexLabels, from, to);
            // The previous batch must have ended before DATA is bound again, since both use the
            // same query. With 1,200 short labels the batches are 500, 500 and 200, and the call
            // after the loop waits for the last one.
            finish();
            q.ParamByName("DATA").SetAsString(batch);
            q.ExecuteInBackground();
            inFlight = to - from;
            from = to;
        }
        finish();
    } catch (...) {
        if (inFlight)
            q.Close(); // the caller rolls back; the statement must have ended first
        throw;
    }
}

// Cuts the text into numbered lines of 40 characters and fills the unused names up to error9 with
// empty values. A text of 100 characters without line breaks gives two full lines, 20 characters
// in error3, and empty values for error4 to error9. An empty text adds nothing.
void TCLabelPrinting::AddErrorLines(const QString &errorText, TCDataStringList &label)
{
    constexpr int kLine = 40;
    constexpr int kLines = 9;
    const auto name = [](int i) { return QStringLiteral("error%1").arg(i); };
    if (errorText.isEmpty())
        return;
    const int whole = int(errorText.size()) / kLine;
    int used = 0;
    if (whole == 0) {
        label.Add(name(1), errorText);
        used = 1;
    } else {
        QString text = errorText;
        text.remove(QStringLiteral("\r\n"));
        for (int i = 1; i <= whole; ++i)
            label.Add(name(i), text.mid(kLine * (i - 1), kLine).trimmed());
        used = whole;
        // Takes what is left behind the full pieces. The length is measured again because removing
        // the line breaks may have shortened the text.
        if (text.size() > kLine * whole) {
            label.Add(name(whole + 1), text.mid(kLine * whole));
            ++used;
        }
    }
    for (int k = used + 1; k <= kLines; ++k)
        label.Add(name(k), QString());
}
