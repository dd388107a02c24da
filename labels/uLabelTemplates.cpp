/*
 * Maintains label templates and the routes that say which printer serves a template from which PC.
 * Writes go through inTransaction on the shared query, where a normal return commits and an
 * exception rolls back and travels on to the caller. Editing is a round trip: Load fills a record
 * together with the state of its row, the caller changes the record, and Save uses that state to
 * detect changes made by others in the meantime. KeptFileText and StoredHex prepare the text of an
 * uploaded file in two steps, cutting off its start and then converting it to the hex form that
 * templates are stored in.
 */
#include "labels/uLabelTemplates.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/util/uStrings.h"
#include "platform/db/pgerror.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

namespace {

// Runs work in a transaction of its own on the query: committed when it returns true,
// rolled back when it returns false or raises (and the failure raised again).
template <class Work>
bool inTransaction(TPgQuery &query, Work &&work)
{
    StartQueryTransaction(query, false);
    try {
        // The end of the transaction is inside the try as well, so a commit that raises also
        // reaches the rollback.
        const bool ok = work();
        EndQueryTransaction(query, ok);
        return ok;
    } catch (...) {
        RollbackQuietly(query);
        // Passes on the same exception with its type kept, which AddRoute relies on to recognise a
        // duplicate.
        throw;
    }
}

// The table name is put into the text because a name cannot be a bound parameter; the callers here
// pass fixed names. The query is closed again before returning, so the next statement can use it.
int countOf(TPgQuery &query, const QString &table, int templateID)
{
    query.Close();
    query.SetSQL(QStringLiteral("select count(*) from %1 where TEMPLATEID = :TEMPLATEID").arg(table));
    query.ParamByName("TEMPLATEID").SetAsInteger(templateID);
    query.Execute();
    const int count = query.Fields(0).AsInteger();
    query.Close();
    return count;
}

// The statement must contain :TEMPLATEID. It is meant for writes: no result is read and the number
// of rows is not tested.
void execFor(TPgQuery &query, const QString &sql, int templateID)
{
    query.Close();
    query.SetSQL(sql);
    query.ParamByName("TEMPLATEID").SetAsInteger(templateID);
    query.Execute();
}

} // namespace

TCLabelTemplates::TCLabelTemplates(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

QString TCLabelTemplates::ListSQL(const QString &orderBy)
{
    // Without a sort list, templates are grouped by type with the oldest first. A given list goes
    // into the statement as SQL text.
    return QStringLiteral("select TEMPLATEID, ISDEFAULT, TEMPLATETYPE, TEMPLATEDESC, LABELLENGTH, LABELWIDTH, "
                          "LABELGAP, APPENDZPLHEADER, ENABLED, CREATEDATE from LABELTEMPLATES order by ") +
           (orderBy.trimmed().isEmpty() ? QStringLiteral("TEMPLATETYPE, CREATEDATE") : orderBy);
}

QString TCLabelTemplates::RoutesSQL()
{
    // The left join keeps a route whose printer no longer exists; its printer columns, the code
    // included, are then null. Whoever runs the statement has to bind TEMPLATEID.
    return QStringLiteral("select r.LABELROUTEID, r.PRINTEDFROM, p.PRINTERCODE, p.PRINTERNAME, p.PRINTPORT "
                          "from LABELROUTES r left join LABELPRINTERS p on p.PRINTERCODE = r.PRINTERCODE "
                          "where r.TEMPLATEID = :TEMPLATEID order by r.LABELROUTEID");
}

void TCLabelTemplates::SetAsDefault(int templateID)
{
    inTransaction(FQuery, [&] {
        // Clearing has to come first, since it covers the chosen template too and would otherwise
        // undo the new flag. The subquery finds the type from the ID. For the two types named here
        // nothing is cleared, so other templates of these types keep their flags.
        execFor(FQuery,
                QStringLiteral("update LABELTEMPLATES set ISDEFAULT = 0 where TEMPLATETYPE = "
                               "(select t.TEMPLATETYPE from LABELTEMPLATES t where t.TEMPLATEID = :TEMPLATEID) "
                               "and TEMPLATETYPE not in ('DESPATCH', 'HU PRODUCT')"),
                templateID);
        execFor(FQuery, QStringLiteral("update LABELTEMPLATES set ISDEFAULT = 1 where TEMPLATEID = :TEMPLATEID"),
                templateID);
        return true;
    });
}

bool TCLabelTemplates::DeleteTemplate(int templateID)
{
    if (!Confirm(QStringLiteral("Are you sure you want to delete the template?")))
        return false;
    // The questions about use are asked inside the transaction but before the first delete, so no
    // row has been changed while the user answers. A No here raises "User aborted", unlike a No to
    // the first question, which returns false.
    return inTransaction(FQuery, [&] {
        const struct
        {
            const char *table;
            const char *what;
        } uses[] = {{"LOCATIONTEMPLATES", "location(s)"},
                    {"ORDERTEMPLATES", "order(s)"},
                    {"LABELSPOOL", "unprocessed print job(s)"}};
        for (const auto &use : uses) {
            // Each table is asked about separately, and just when it holds rows: a template used
            // by 3 orders and nothing else brings up one question, about 3 orders.
            const int count = countOf(FQuery, QString::fromLatin1(use.table), templateID);
            if (count > 0 &&
                !Confirm(QStringLiteral("This template is assigned to %1 %2.  Would you like to continue and "
                                        "delete the template anyway?")
                             .arg(count)
                             .arg(QString::fromLatin1(use.what))))
                throw Exception(QStringLiteral("User aborted"));
        }
        // The template row goes last, after the rows that refer to it by TEMPLATEID, as foreign
        // keys on them would demand. Routes are removed without a question of their own.
        for (const char *table : {"LOCATIONTEMPLATES", "ORDERTEMPLATES", "LABELSPOOL", "LABELROUTES", "LABELTEMPLATES"})
            execFor(FQuery, QStringLiteral("delete from %1 where TEMPLATEID = :TEMPLATEID").arg(QString::fromLatin1(table)),
                    templateID);
        return true;
    });
}

// Missing input is shown to the user and gives false, while a duplicate route is raised as an
// exception, so a caller has to handle both.
bool TCLabelTemplates::AddRoute(int templateID, const QString &printedFrom, const QString &printerCode)
{
    if (printedFrom.trimmed().isEmpty()) {
        ShowInformation(QStringLiteral("Please specify a pc where this label can be printed from."));
        return false;
    }
    if (printerCode.trimmed().isEmpty()) {
        ShowInformation(QStringLiteral("Please select a printer where this label should print to."));
        return false;
    }
    try {
        return inTransaction(FQuery, [&] {
            FQuery.Close();
            FQuery.SetSQL(QStringLiteral("insert into LABELROUTES (PRINTEDFROM, TEMPLATEID, PRINTERCODE) "
                                         "values (:PRINTEDFROM, :TEMPLATEID, :PRINTERCODE)"));
            // Stored exactly as passed, without trimming or a change of case. TCLabelPrinting
            // looks routes up by the upper-case computer name, so the caller should pass it in
            // that form.
            FQuery.ParamByName("PRINTEDFROM").SetAsString(printedFrom);
            FQuery.ParamByName("TEMPLATEID").SetAsInteger(templateID);
            FQuery.ParamByName("PRINTERCODE").SetAsString(printerCode.trimmed());
            FQuery.Execute();
            return true;
        });
    } catch (const EPgError &e) {
        // The insert has already been rolled back when control gets here; this just replaces the
        // text of a unique violation.
        if (IsUniqueViolation(e))
            throw Exception(QStringLiteral("No 2 table rows can have duplicate column values. \r\nMake sure that the "
                                           "'Printed from' and 'Printed on' values are unique per label template."));
        throw;
    }
}

bool TCLabelTemplates::RemoveRoute(int labelRouteID)
{
    if (!Confirm(QStringLiteral("Are you sure you want to delete the route for this template?")))
        return false;
    // A route that is already gone deletes no row and still returns true.
    return inTransaction(FQuery, [&] {
        FQuery.Close();
        FQuery.SetSQL(QStringLiteral("delete from LABELROUTES where LABELROUTEID = :LABELROUTEID"));
        FQuery.ParamByName("LABELROUTEID").SetAsInteger(labelRouteID);
        FQuery.Execute();
        return true;
    });
}

// Returns false for an unknown ID and leaves the record untouched, since no field is set before
// the test for a row.
bool TCLabelTemplates::Load(int templateID, TLabelTemplateRecord &record)
{
    FQuery.Close();
    // The row version is selected along with the columns, so that the Loaded state taken below can
    // later be compared with the row.
    FQuery.SetSQL(QStringLiteral("select t.*, ") + RowVersionColumn(QStringLiteral("LABELTEMPLATES"), QStringLiteral("t")) +
                  QStringLiteral(" from LABELTEMPLATES t where t.TEMPLATEID = :TEMPLATEID"));
    FQuery.ParamByName("TEMPLATEID").SetAsInteger(templateID);
    FQuery.Execute();
    if (FQuery.IsEmpty()) {
        FQuery.Close();
        return false;
    }
    record.TemplateID = templateID;
    record.TemplateType = FQuery.FieldByName("TEMPLATETYPE").AsString();
    record.TemplateDesc = FQuery.FieldByName("TEMPLATEDESC").AsString();
    record.LabelLength = FQuery.FieldByName("LABELLENGTH").AsInteger();
    record.LabelWidth = FQuery.FieldByName("LABELWIDTH").AsInteger();
    record.LabelGap = FQuery.FieldByName("LABELGAP").AsInteger();
    record.IsDefault = FQuery.FieldByName("ISDEFAULT").AsInteger() == 1;
    record.AppendZPLHeader = FQuery.FieldByName("APPENDZPLHEADER").AsInteger() == 1;
    record.Enabled = FQuery.FieldByName("ENABLED").AsInteger() == 1;
    // Both data columns stay in hex here, and Save writes them back in the same form without
    // converting them.
    record.TemplateDataHex = FQuery.FieldByName("DATA").AsString();
    record.FormDataHex = FQuery.FieldByName("FORMDATA").AsString();
    // Has to be taken while the query still stands on the row, so before Close.
    record.Loaded = TLoadedRows::Current(FQuery);
    FQuery.Close();
    return true;
}

// Returns false just when the user declines to replace the present default; missing input and
// conflicts are raised. On success the record holds the ID of the saved row, which is new after an
// insert.
bool TCLabelTemplates::Save(const QString &editMode, TLabelTemplateRecord &record)
{
    // This upper-case form is used both in the search for other defaults and in the stored row, so
    // "Order" and "ORDER" count as one type.
    const QString type = record.TemplateType.trimmed().toUpper();
    if (type.isEmpty())
        throw Exception(QStringLiteral("Please select a template type."));
    if (record.TemplateDesc.trimmed().isEmpty())
        throw Exception(QStringLiteral("Please enter a description for the template."));
    if (record.TemplateDataHex.isEmpty())
        throw Exception(QStringLiteral("Please upload template contents"));
    const bool editing = editMode == QLatin1String("EDIT");

    // Asked before the transaction: no lock is held while the user answers.
    const bool wantsDefault = record.IsDefault && type != QLatin1String("DESPATCH");
    // Runs twice: before the transaction to decide whether to ask, and inside it to see whether
    // the answer still holds.
    const auto otherDefaults = [&] {
        FQuery.Close();
        FQuery.SetSQL(QStringLiteral("select count(*) from LABELTEMPLATES where TEMPLATETYPE = :TEMPLATETYPE "
                                     "and ISDEFAULT = 1 and TEMPLATEID <> :TEMPLATEID"));
        FQuery.ParamByName("TEMPLATETYPE").SetAsString(type);
        // The template itself must not count as another default when it is edited. A new one has
        // no ID yet, so 0 is used, the value that elsewhere means no template.
        FQuery.ParamByName("TEMPLATEID").SetAsInteger(editing ? record.TemplateID : 0);
        FQuery.Execute();
        const int others = FQuery.Fields(0).AsInteger();
        FQuery.Close();
        return others;
    };
    bool replaceDefault = false;
    // The count is queried just when the template wants to be the default; otherwise the user is
    // not asked.
    if (wantsDefault && otherDefaults() > 0) {
        if (!Confirm(QStringLiteral("There is already a default template for this type. Do you want to "
                                    "overwrite this and set this template as the new default?")))
            return false;
        replaceDefault = true;
    }

    int newID = 0;
    const bool saved = inTransaction(FQuery, [&] {
        // The row is read with "for update", so it stays locked from the check until the update
        // below is committed or rolled back.
        if (editing)
            CheckUnchanged(FQuery, record.Loaded,
                           QStringLiteral("select ") + RowVersionColumn(QStringLiteral("LABELTEMPLATES")) +
                               QStringLiteral(" from LABELTEMPLATES where TEMPLATEID = :TEMPLATEID for update"),
                           {{"TEMPLATEID", record.TemplateID}});
        // Somebody else has set a default since the first count. The user was never asked about
        // replacing it, so the save is refused, not finished with two defaults.
        if (wantsDefault && !replaceDefault && otherDefaults() > 0)
            throw Exception(RecordChangedText);
        // Clears the flag on the whole type, this template included, so it must run before the
        // statement below writes the new flag.
        if (replaceDefault) {
            FQuery.Close();
            FQuery.SetSQL(QStringLiteral("update LABELTEMPLATES set ISDEFAULT = 0 where TEMPLATETYPE = :TEMPLATETYPE"));
            FQuery.ParamByName("TEMPLATETYPE").SetAsString(type);
            FQuery.Execute();
        }
        // The ID is fetched before the insert because the statement names it and the caller gets
        // it back through the record.
        const int id = editing ? record.TemplateID : GetNextSequenceValue(FQuery, QStringLiteral("GEN_LABELTEMPLATEID"));
        FQuery.Close();
        FQuery.SetSQL(editing
                          ? QStringLiteral("update LABELTEMPLATES set TEMPLATEDESC = :TEMPLATEDESC, "
                                           "TEMPLATETYPE = :TEMPLATETYPE, LABELLENGTH = :LABELLENGTH, "
                                           "LABELWIDTH = :LABELWIDTH, LABELGAP = :LABELGAP, ISDEFAULT = :ISDEFAULT, "
                                           "APPENDZPLHEADER = :APPENDZPLHEADER, ENABLED = :ENABLED, DATA = :DATA, "
                                           "FORMDATA = :FORMDATA where TEMPLATEID = :TEMPLATEID")
                          : QStringLiteral("insert into LABELTEMPLATES (TEMPLATEID, TEMPLATEDESC, TEMPLATETYPE, "
                                           "LABELLENGTH, LABELWIDTH, LABELGAP, ISDEFAULT, APPENDZPLHEADER, ENABLED, "
                                           "DATA, FORMDATA) values (:TEMPLATEID, :TEMPLATEDESC, :TEMPLATETYPE, "
                                           ":LABELLENGTH, :LABELWIDTH, :LABELGAP, :ISDEFAULT, :APPENDZPLHEADER, "
                                           ":ENABLED, :DATA, :FORMDATA)"));
        // Both statements use the same parameter names, so this one block of bindings serves the
        // update and the insert. A column added to one of them needs its parameter in the other
        // too, or a binding of its own.
        FQuery.ParamByName("TEMPLATEID").SetAsInteger(id);
        FQuery.ParamByName("TEMPLATEDESC").SetAsString(record.TemplateDesc.trimmed());
        FQuery.ParamByName("TEMPLATETYPE").SetAsString(type);
        FQuery.ParamByName("LABELLENGTH").SetAsInteger(record.LabelLength);
        FQuery.ParamByName("LABELWIDTH").SetAsInteger(record.LabelWidth);
        FQuery.ParamByName("LABELGAP").SetAsInteger(record.LabelGap);
        // Writes the flag from the record and not wantsDefault, so a DESPATCH template can be a
        // default too. For that type no question is asked and other defaults stay as they are.
        FQuery.ParamByName("ISDEFAULT").SetAsInteger(record.IsDefault ? 1 : 0);
        FQuery.ParamByName("APPENDZPLHEADER").SetAsInteger(record.AppendZPLHeader ? 1 : 0);
        FQuery.ParamByName("ENABLED").SetAsInteger(record.Enabled ? 1 : 0);
        FQuery.ParamByName("DATA").SetAsString(record.TemplateDataHex);
        // A template without form data gets null in the column, not an empty text.
        if (record.FormDataHex.isEmpty())
            FQuery.ParamByName("FORMDATA").Clear();
        else
            FQuery.ParamByName("FORMDATA").SetAsString(record.FormDataHex);
        FQuery.Execute();
        // Raised inside the transaction, so flags cleared from other templates above are restored
        // by the rollback.
        if (editing && FQuery.RowsAffected() == 0)
            throw Exception(RecordGoneText);
        newID = id;
        return true;
    });
    // The record gets its ID after the commit. If the save raises, this is not reached and the
    // record keeps the ID it had.
    if (saved)
        record.TemplateID = newID;
    return saved;
}

// Keeps the text from the first line that holds just N and drops what stands before it. The search
// includes the line break in front, so "A", N and "B" on three lines give a result that begins
// with that break, which StoredHex removes. Without such a match the whole text is kept, as it is
// when N is the very first line.
QString TCLabelTemplates::KeptFileText(const QByteArray &fileBytes)
{
    const QString text = Win1252ToText(fileBytes);
    const int at = int(text.indexOf(QStringLiteral("\r\nN\r\n")));
    return at < 0 ? text : text.mid(at);
}

// Strips blanks, tabs and line breaks from both ends and converts the rest to hex; those inside
// the text stay, as they separate the template's lines.
QString TCLabelTemplates::StoredHex(const QString &keptText)
{
    int from = 0;
    int to = int(keptText.size());
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t'); };
    while (from < to && blank(keptText[from]))
        ++from;
    // Stops at from, so a text of nothing but blanks ends with an empty range and not a negative
    // length.
    while (to > from && blank(keptText[to - 1]))
        --to;
    return StrToHex(keptText.mid(from, to - from));
}
