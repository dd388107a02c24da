/*
 * Builds the SQL for the printer, report and route lists and carries out the edits made on them,
 * besides queueing print jobs and reading layout files. A write checks its input or asks its
 * question first, then runs its statements inside inPrinterTransaction, so no transaction is open
 * while a message box waits. The statements share one query object: prepare replaces the previous
 * statement, and a result has to be read before the next prepare. Edits first lock the row through
 * lockShown, using the row version that the list SQL selected. A false result means the user
 * declined or a field was blank; failures past that point leave as exceptions.
 */
#include "labels/uReportPrinters.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "platform/db/pgerror.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QFile>
#include <QStringDecoder>

namespace {

// Runs work between the start and the commit of a transaction. Whatever work returns is dropped,
// so throwing is its one way to stop the commit; a plain return from it commits and yields true.
template <class Work>
bool inPrinterTransaction(TPgQuery &query, Work &&work)
{
    TQueryTransaction transaction = StartQueryTransaction(query, false);
    work();
    transaction.Commit();
    return true;
}

// Closes the previous result before the text is replaced. Parameters belong to the new text, so
// they are set after this call.
void prepare(TPgQuery &query, const QString &sql)
{
    query.Close();
    query.SetSQL(sql);
}

// Returns false so that a check can show its message and leave the caller in one statement.
bool refused(const char *text)
{
    ShowInformation(QString::fromLatin1(text));
    return false;
}

// Builds the clause with its leading space, because callers append it straight to the from part. A
// blank orderBy with fallback "PRINTERCODE" gives " order by PRINTERCODE"; "PRINTERNAME desc"
// gives " order by PRINTERNAME desc". orderBy is inserted as SQL text and must not contain the
// words "order by" itself.
QString ordered(const QString &orderBy, const char *fallback)
{
    return QStringLiteral(" order by ") + (orderBy.trimmed().isEmpty() ? QString::fromLatin1(fallback) : orderBy);
}

const char *const kDuplicate = "No 2 table rows can have duplicate column values. \r\n";

// Locks the row an edit was opened on: another station's save since, or its deletion,
// refuses this one.
void lockShown(TPgQuery &query, const TLoadedRows &loaded, const QString &table, const QString &key,
               const QVariant &value)
{
    // The "for update" lock lasts until the transaction ends, so this has to run in the same
    // transaction as the update and ahead of it; otherwise another save could slip in between the
    // check and the write. Table and key become part of the SQL text, while the value is bound.
    CheckUnchanged(query, loaded,
                   QStringLiteral("select ") + RowVersionColumn(table) + QStringLiteral(" from ") + table +
                       QStringLiteral(" where ") + key + QStringLiteral(" = :KEY for update"),
                   {{"KEY", value}});
}

} // namespace

void QueueReportJob(TPgQuery &query, const QString &reportCode, const QString &key, const QString &value,
                    const QString &printerCode)
{
    // now() is the start time of the transaction in PostgreSQL, so jobs queued in one transaction
    // get the same CREATEDATE.
    prepare(query, QStringLiteral("insert into REPORTSPOOL (REPORTCODE, PARAMETERS, PRINTERCODE, CREATEDATE) "
                                  "values (:REPORTCODE, :PARAMETERS, :PRINTERCODE, now())"));
    query.ParamByName("REPORTCODE").SetAsString(reportCode);
    // Key "ORDERID" with value "15" is stored as "ORDERID=15". Nothing is escaped, so an equals
    // sign in either part goes in as it is.
    query.ParamByName("PARAMETERS").SetAsString(key + QLatin1Char('=') + value);
    query.ParamByName("PRINTERCODE").SetAsString(printerCode);
    query.Execute();
}

QString ReadReportFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(file.errorString());
    // readAll returns the bytes it got even when reading breaks off, so only the error state
    // checked next tells a partial layout from a whole one.
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Exception(file.errorString());
    // The print service reads the stored text back as the layout: anything that does
    // not survive the round trip would corrupt it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    // A zero byte is valid UTF-8 and passes the decoder, but PostgreSQL text cannot hold it, hence
    // the separate test. The stateless decoder also reports a character cut off at the end of the
    // file as an error instead of waiting for more input.
    if (decoder.hasError() || bytes.contains('\0'))
        throw Exception(QStringLiteral("The report file is not a valid text file."));
    return text;
}

TCReportPrinters::TCReportPrinters(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

// The counting subquery gives 0 for a printer without jobs, so such printers stay in the list. The
// row version is selected along with the visible columns because SavePrinter compares it when an
// edit is saved.
QString TCReportPrinters::PrintersSQL(const QString &orderBy)
{
    return QStringLiteral("select p.PRINTERCODE, p.PRINTERDESC, p.PRINTERNAME, (select count(*) from REPORTSPOOL s "
                          "where s.PRINTERCODE = p.PRINTERCODE) as QUEUE, ") +
           RowVersionColumn(QStringLiteral("REPORTPRINTERS"), QStringLiteral("p")) +
           QStringLiteral(" from REPORTPRINTERS p") + ordered(orderBy, "PRINTERCODE");
}

QString TCReportPrinters::ReportsSQL(const QString &orderBy)
{
    return QStringLiteral("select REPORTID, REPORTCODE, REPORTDESC, ") + RowVersionColumn(QStringLiteral("REPORTS")) +
           QStringLiteral(" from REPORTS") + ordered(orderBy, "REPORTCODE");
}

// The left join keeps a route whose printer code has no printer row; its PRINTERDESC is then null.
// The outer select leaves a single PRINTERCODE in scope, where the join itself has one in r and
// one in p, so sort expressions on it are not ambiguous.
QString TCReportPrinters::RoutesSQL(const QString &orderBy)
{
    return QStringLiteral("select * from (select r.REPORTROUTEID, r.PRINTEDFROM, r.PRINTERCODE, p.PRINTERDESC "
                          "from REPORTROUTES r left join REPORTPRINTERS p on p.PRINTERCODE = r.PRINTERCODE "
                          "where r.REPORTID = :REPORTID) routes") +
           ordered(orderBy, "REPORTROUTEID");
}

bool TCReportPrinters::SavePrinter(const QString &editMode, const TReportPrinterRecord &record)
{
    const QString code = record.PrinterCode.trimmed();
    const QString name = record.PrinterName.trimmed();
    const QString desc = record.PrinterDesc.trimmed();
    if (code.isEmpty())
        return refused("Please specify a printer code.");
    if (name.isEmpty())
        return refused("Please specify a printer name.");
    if (desc.isEmpty())
        return refused("Please specify a printer description.");
    // Only the exact text "EDIT" updates; any other mode inserts.
    const bool editing = editMode == QLatin1String("EDIT");
    if (editing && !Confirm(QStringLiteral("Commit your changes?")))
        return false;
    try {
        return inPrinterTransaction(FQuery, [&] {
            // The code is the key of both the lock and the update, so an edit changes the name and
            // description but cannot rename the printer code.
            if (editing)
                lockShown(FQuery, record.Loaded, QStringLiteral("REPORTPRINTERS"), QStringLiteral("PRINTERCODE"), code);
            prepare(FQuery, editing ? QStringLiteral("update REPORTPRINTERS set PRINTERNAME = :PRINTERNAME, "
                                                     "PRINTERDESC = :PRINTERDESC where PRINTERCODE = :PRINTERCODE")
                                    : QStringLiteral("insert into REPORTPRINTERS (PRINTERCODE, PRINTERNAME, "
                                                     "PRINTERDESC, ENABLED) values (:PRINTERCODE, :PRINTERNAME, "
                                                     ":PRINTERDESC, 1)"));
            FQuery.ParamByName("PRINTERCODE").SetAsString(code);
            FQuery.ParamByName("PRINTERNAME").SetAsString(name);
            FQuery.ParamByName("PRINTERDESC").SetAsString(desc);
            FQuery.Execute();
            if (editing && FQuery.RowsAffected() == 0)
                throw Exception(RecordGoneText);
        });
    } catch (const EPgError &e) {
        // Caught outside the transaction helper, so the transaction object is already gone when
        // the clearer text is raised. Other database errors continue unchanged.
        if (IsUniqueViolation(e))
            throw Exception(QString::fromLatin1(kDuplicate) + QStringLiteral("Make sure that the printer code is unique."));
        throw;
    }
}

bool TCReportPrinters::DeletePrinter(const QString &printerCode)
{
    if (!Confirm(QStringLiteral("Are you sure you want to delete the printer?")))
        return false;
    return inPrinterTransaction(FQuery, [&] {
        prepare(FQuery, QStringLiteral("select count(*) from REPORTSPOOL where PRINTERCODE = :PRINTERCODE"));
        FQuery.ParamByName("PRINTERCODE").SetAsString(printerCode);
        FQuery.Execute();
        const int jobs = FQuery.Fields(0).AsInteger();
        FQuery.Close();
        // Thrown rather than returned as a refusal: the helper ignores the result of the work and
        // would otherwise commit and report success.
        if (jobs > 0)
            throw Exception(QStringLiteral("This printer is assigned to an unprocessed print job and cannot be deleted."));
        prepare(FQuery, QStringLiteral("delete from REPORTPRINTERS where PRINTERCODE = :PRINTERCODE"));
        FQuery.ParamByName("PRINTERCODE").SetAsString(printerCode);
        FQuery.Execute();
    });
}

// Removes the waiting jobs, not the printer. An empty queue also counts as success. DeletePrinter
// refuses a printer with jobs, so clearing the queue is what makes such a printer deletable.
bool TCReportPrinters::ClearPrintQueue(const QString &printerCode)
{
    if (!Confirm(QStringLiteral("Are you sure you want clear the print qeue for this printer?")))
        return false;
    return inPrinterTransaction(FQuery, [&] {
        prepare(FQuery, QStringLiteral("delete from REPORTSPOOL where PRINTERCODE = :PRINTERCODE"));
        FQuery.ParamByName("PRINTERCODE").SetAsString(printerCode);
        FQuery.Execute();
    });
}

bool TCReportPrinters::SaveReport(const QString &editMode, int &reportID, const QString &reportCode,
                                  const QString &reportDesc, const QString &reportData, const TLoadedRows &loaded)
{
    const QString code = reportCode.trimmed();
    const QString data = reportData.trimmed();
    if (code.isEmpty())
        return refused("Please specify a report name.");
    if (data.isEmpty())
        return refused("Please specify a report file.");
    const bool editing = editMode == QLatin1String("EDIT");
    // The marker counts only for an edit. For a new report there is no stored layout to keep, so
    // the same text would be treated as a file name.
    const bool keep = editing && data == QLatin1String(kKeepReportData);
    // Read before the transaction: an unreadable file writes nothing.
    const QString layout = keep ? QString() : ReadReportFile(data);
    return inPrinterTransaction(FQuery, [&] {
        if (editing)
            lockShown(FQuery, loaded, QStringLiteral("REPORTS"), QStringLiteral("REPORTID"), reportID);
        // Three statements for three cases: a new report, an edit that leaves REPORTDATA out and
        // so keeps the stored layout, and an edit that replaces it. The parameters set below must
        // match the chosen text.
        if (!editing) {
            prepare(FQuery, QStringLiteral("insert into REPORTS (REPORTCODE, REPORTDESC, REPORTDATA) "
                                           "values (:REPORTCODE, :REPORTDESC, :REPORTDATA) returning REPORTID"));
        } else if (keep) {
            prepare(FQuery, QStringLiteral("update REPORTS set REPORTCODE = :REPORTCODE, REPORTDESC = :REPORTDESC "
                                           "where REPORTID = :REPORTID"));
        } else {
            prepare(FQuery, QStringLiteral("update REPORTS set REPORTCODE = :REPORTCODE, REPORTDESC = :REPORTDESC, "
                                           "REPORTDATA = :REPORTDATA where REPORTID = :REPORTID"));
        }
        FQuery.ParamByName("REPORTCODE").SetAsString(code);
        FQuery.ParamByName("REPORTDESC").SetAsString(reportDesc.trimmed());
        // The statement that keeps the layout has no REPORTDATA parameter, and layout is empty in
        // that case.
        if (!keep)
            FQuery.ParamByName("REPORTDATA").SetAsString(layout);
        if (editing) {
            FQuery.ParamByName("REPORTID").SetAsInteger(reportID);
            FQuery.Execute();
            if (FQuery.RowsAffected() == 0)
                throw Exception(RecordGoneText);
        } else {
            // Opened rather than executed, because "returning" makes the insert deliver a row with
            // the generated id, which is passed back to the caller.
            FQuery.Open();
            reportID = FQuery.Fields(0).AsInteger();
            FQuery.Close();
        }
    });
}

bool TCReportPrinters::DeleteReport(int reportID)
{
    if (!Confirm(QStringLiteral("Are you sure you want to delete the report?")))
        return false;
    return inPrinterTransaction(FQuery, [&] {
        // The routes go first, so that no route is left pointing at a deleted report. The table
        // name cannot be a bound parameter, so it is put into the text from this fixed list; the
        // id is bound.
        for (const char *table : {"REPORTROUTES", "REPORTS"}) {
            prepare(FQuery, QStringLiteral("delete from %1 where REPORTID = :REPORTID").arg(QLatin1String(table)));
            FQuery.ParamByName("REPORTID").SetAsInteger(reportID);
            FQuery.Execute();
        }
    });
}

bool TCReportPrinters::AddRoute(int reportID, const QString &printedFrom, const QString &printerCode)
{
    if (printedFrom.trimmed().isEmpty())
        return refused("Please specify a pc where this report can be printed from.");
    if (printerCode.trimmed().isEmpty())
        return refused("Please select a printer where this report should print to.");
    try {
        return inPrinterTransaction(FQuery, [&] {
            prepare(FQuery, QStringLiteral("insert into REPORTROUTES (PRINTEDFROM, REPORTID, PRINTERCODE) "
                                           "values (:PRINTEDFROM, :REPORTID, :PRINTERCODE)"));
            FQuery.ParamByName("PRINTEDFROM").SetAsString(printedFrom);
            FQuery.ParamByName("REPORTID").SetAsInteger(reportID);
            FQuery.ParamByName("PRINTERCODE").SetAsString(printerCode.trimmed());
            FQuery.Execute();
        });
    } catch (const EPgError &e) {
        // The unique rule on routes is left to the database; its error is turned into a message
        // that names the two fields as the screen shows them.
        if (IsUniqueViolation(e))
            throw Exception(QString::fromLatin1(kDuplicate) +
                            QStringLiteral("Make sure that the 'Printed from' and 'Printed on' values are unique "
                                           "per report."));
        throw;
    }
}

// Deletes by the route's own id, so other routes of the same report remain. An id that no longer
// exists deletes nothing and still returns true.
bool TCReportPrinters::RemoveRoute(int reportRouteID)
{
    if (!Confirm(QStringLiteral("Are you sure you want to delete the route for this report?")))
        return false;
    return inPrinterTransaction(FQuery, [&] {
        prepare(FQuery, QStringLiteral("delete from REPORTROUTES where REPORTROUTEID = :REPORTROUTEID"));
        FQuery.ParamByName("REPORTROUTEID").SetAsInteger(reportRouteID);
        FQuery.Execute();
    });
}
