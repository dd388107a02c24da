/*
 * Lists label printers, saves and deletes them, and empties their print queues, working on the one
 * query object the caller hands in. A writing action first checks its input or asks the user, then
 * runs its statements in one InOwnTransaction call, so no transaction of its own is open during
 * the question. Inside that call a refusal is raised as an exception, which makes the whole action
 * roll back. A false result therefore means just that the user said No, while refusals and
 * database errors reach the caller as exceptions.
 */
#include "labels/uLabelPrinters.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "platform/db/pgerror.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QHostInfo>

namespace {

// The statement passed in must contain :PRINTERCODE. The result stays open afterwards, so
// DeletePrinter can read its count from the same query.
void bindCode(TPgQuery &query, const QString &sql, const QString &printerCode)
{
    query.Close();
    query.SetSQL(sql);
    query.ParamByName("PRINTERCODE").SetAsString(printerCode);
    query.Execute();
}

} // namespace

QString GetLocalHostName()
{
    const QString name = QHostInfo::localHostName();
    return name.isEmpty() ? QStringLiteral("HostName: error") : name;
}

TCLabelPrinters::TCLabelPrinters(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

QString TCLabelPrinters::ListSQL(const QString &orderBy)
{
    // The queue length comes from a subquery, so a printer without jobs is still listed, with 0.
    // The sort list becomes part of the SQL text, because column names cannot be bound as
    // parameters.
    return QStringLiteral("select p.PRINTERCODE, p.PRINTERNAME, p.HOSTNAME, p.PRINTPORT, p.PRINTSPEED, "
                          "p.PRINTDENSITY, (select count(*) from LABELSPOOL s where s.PRINTERCODE = p.PRINTERCODE) "
                          "as PRINTQEUE, ") + RowVersionColumn(QStringLiteral("LABELPRINTERS"), QStringLiteral("p")) +
           QStringLiteral(" from LABELPRINTERS p order by ") +
           (orderBy.trimmed().isEmpty() ? QStringLiteral("PRINTERCODE") : orderBy);
}

TLabelPrinterRecord TCLabelPrinters::NewPrinter()
{
    TLabelPrinterRecord record;
    record.HostName = GetLocalHostName();
    return record;
}

bool TCLabelPrinters::Save(const QString &editMode, const TLabelPrinterRecord &record)
{
    if (record.PrinterName.trimmed().isEmpty())
        throw Exception(QStringLiteral("Please specify a printer name."));
    if (record.HostName.trimmed().isEmpty())
        throw Exception(QStringLiteral("No host specified."));
    if (record.PrintPort.trimmed().isEmpty())
        throw Exception(QStringLiteral("Please enter a printer port."));
    // Just the exact text "EDIT" updates a row; every other mode inserts one and asks nothing.
    const bool editing = editMode == QLatin1String("EDIT");
    if (editing && !Confirm(QStringLiteral("Commit your changes?")))
        return false;
    try {
        InOwnTransaction(FQuery, [&] {
            // The check reads the row with "for update", so the row stays locked until this
            // transaction ends and nobody can change it between the check and the update.
            if (editing)
                CheckUnchanged(FQuery, record.Loaded,
                               QStringLiteral("select ") + RowVersionColumn(QStringLiteral("LABELPRINTERS")) +
                                   QStringLiteral(" from LABELPRINTERS where PRINTERCODE = :PRINTERCODE for update"),
                               {{"PRINTERCODE", record.PrinterCode}});
            FQuery.Close();
            FQuery.SetSQL(editing ? QStringLiteral("update LABELPRINTERS set PRINTERNAME = :PRINTERNAME, "
                                                   "HOSTNAME = :HOSTNAME, PRINTPORT = :PRINTPORT, "
                                                   "PRINTSPEED = :PRINTSPEED, PRINTDENSITY = :PRINTDENSITY "
                                                   "where PRINTERCODE = :PRINTERCODE")
                                  : QStringLiteral("insert into LABELPRINTERS (PRINTERCODE, PRINTERNAME, HOSTNAME, "
                                                   "PRINTPORT, PRINTSPEED, PRINTDENSITY) values (:PRINTERCODE, "
                                                   ":PRINTERNAME, :HOSTNAME, :PRINTPORT, :PRINTSPEED, :PRINTDENSITY)"));
            // An edit uses the code exactly as loaded, because it is the key in the where clause:
            // trimming a stored " P1" would look for "P1" and miss the row. A new code is trimmed
            // before it is stored.
            FQuery.ParamByName("PRINTERCODE").SetAsString(editing ? record.PrinterCode : record.PrinterCode.trimmed());
            FQuery.ParamByName("PRINTERNAME").SetAsString(record.PrinterName.trimmed());
            FQuery.ParamByName("HOSTNAME").SetAsString(record.HostName.trimmed());
            FQuery.ParamByName("PRINTPORT").SetAsString(editing ? record.PrintPort : record.PrintPort.trimmed());
            FQuery.ParamByName("PRINTSPEED").SetAsInteger(record.PrintSpeed);
            FQuery.ParamByName("PRINTDENSITY").SetAsInteger(record.PrintDensity);
            FQuery.Execute();
            // An update that matches no row is not an error to the database, so the count has to
            // be tested here.
            if (editing && FQuery.RowsAffected() == 0)
                throw Exception(RecordGoneText);
        });
    } catch (const EPgError &e) {
        // A broken unique constraint is reworded for the user; other database errors go on
        // unchanged.
        if (IsUniqueViolation(e))
            throw Exception(QStringLiteral("No 2 table rows can have duplicate column values. \r\nMake sure that the "
                                           "printer name, host name and printer port is unique."));
        throw;
    }
    return true;
}

bool TCLabelPrinters::DeletePrinter(const QString &printerCode)
{
    if (!Confirm(QStringLiteral("Are you sure you want to delete the printer?")))
        return false;
    InOwnTransaction(FQuery, [&] {
        bindCode(FQuery, QStringLiteral("select count(*) from LABELSPOOL where PRINTERCODE = :PRINTERCODE"),
                 printerCode);
        // A count without grouping gives exactly one row, so field 0 can be read without testing
        // for an empty result.
        const int jobs = FQuery.Fields(0).AsInteger();
        FQuery.Close();
        // Raising instead of returning leaves through the failure path, before the delete has run.
        if (jobs > 0)
            throw Exception(QStringLiteral("This printer is assigned to an unprocessed print job and cannot be deleted."));
        bindCode(FQuery, QStringLiteral("delete from LABELPRINTERS where PRINTERCODE = :PRINTERCODE"), printerCode);
    });
    return true;
}

bool TCLabelPrinters::ClearPrintQueue(const QString &printerCode)
{
    if (!Confirm(QStringLiteral("Are you sure you want clear the print qeue for this printer?")))
        return false;
    InOwnTransaction(FQuery, [&] {
        // A queue that is already empty deletes no rows and still counts as success.
        bindCode(FQuery, QStringLiteral("delete from LABELSPOOL where PRINTERCODE = :PRINTERCODE"), printerCode);
    });
    return true;
}
