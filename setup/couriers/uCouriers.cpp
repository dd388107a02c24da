/*
 * Reads and writes couriers, their label templates and their order-age bands in PostgreSQL, all
 * through one shared query object. Because each statement replaces the previous one on that query,
 * a result has to be copied out before the next statement is set. The static methods only build
 * select text; it carries each row's xmin as ROW_VERSION, which the save methods later compare
 * with the row in the database before they update it. Every write opens its transaction first and
 * commits as its last step on the connection, so an exception on the way keeps nothing.
 */
#include "setup/couriers/uCouriers.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "platform/db/pgquery.h"
#include "platform/db/pgtransaction.h"
#include "platform/exception.h"

#include <QLocale>

#include <algorithm>

namespace {

// The locale is fixed to English so the grouping does not follow the workstation's settings: 1234
// reads as 1,234 everywhere.
QString countText(int n)
{
    return QLocale(QLocale::English).toString(n); // "#,##0"
}

// Expects a statement with an :ID parameter that returns one number, such as count(*), which
// yields a row even when nothing matches; that is why the first field is read without testing for
// an empty result. The number is copied before the query is closed.
int countOf(TPgQuery &q, const QString &sql, int id)
{
    q.Close();
    q.SetSQL(sql);
    q.ParamByName("ID").SetAsInteger(id);
    q.Open();
    const int n = q.Fields(0).AsInteger();
    q.Close();
    return n;
}

// The bind callback runs between SetSQL and Execute, since the parameters belong to the statement
// just set. A statement without parameters can leave it out.
void exec(TPgQuery &q, const QString &sql, const std::function<void(TPgQuery &)> &bind = {})
{
    q.Close();
    q.SetSQL(sql);
    if (bind)
        bind(q);
    q.Execute();
}

// Whole minutes as seconds; an unset age is NULL.
void bindMinutes(TPgQuery &q, const char *param, const std::optional<QString> &minutes, const QString &what)
{
    // An unset age and an empty text differ: the first binds NULL, while the second fails the
    // conversion below and is refused.
    if (!minutes) {
        q.ParamByName(param).Clear();
        return;
    }
    bool ok = false;
    const int m = minutes->trimmed().toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("The ") + what + QStringLiteral(" must be a whole number of minutes."));
    // The product is formed in 64 bits: 15 minutes give 900, and 40,000,000 minutes give
    // 2,400,000,000, which would overflow a 32-bit int.
    q.ParamByName(param).SetAsInteger(qint64(m) * 60);
}

} // namespace

TCCouriers::TCCouriers(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

// The order text goes into the statement as it stands, so it has to be checked before it gets
// here. The left joins keep a courier whose bin or creating user is missing, and the coalesce
// calls stop one missing name part from turning the whole CREATEDBY text into NULL. The hub and
// tracking flags come twice: as Yes or No for display and as numbers for the editor.
QString TCCouriers::ListSQL(const QString &order)
{
    return QStringLiteral(
               "select c.COURIERID, c.COURIERNAME, c.COURIERDESC, b.BINNO, c.PLCINDEX, c.WEBSERVICEURI, "
               "case when c.REQUIREDHUB = 1 then 'Yes' else 'No' end as REQUIREDHUBTEXT, "
               "case when c.CREATETRACKINGNO = 1 then 'Yes' else 'No' end as CREATETRACKINGNOTEXT, "
               "c.REQUIREDHUB, c.CREATETRACKINGNO, c.BINID, c.xmin::text as ROW_VERSION, "
               "trim(coalesce(u.USERNAME, '') || ' ' || coalesce(u.USERSURNAME, '')) as CREATEDBY, c.CREATEDATE "
               "from COURIERS c left join BINS b on b.BINID = c.BINID left join SYSUSERS u on u.UID = c.CREATEUID")
           + QStringLiteral(" order by ") + (order.isEmpty() ? QStringLiteral("c.COURIERNAME") : order);
}

// The checks stop at the first failure, with the bin lookup last so that it runs only once the
// three texts are filled in. binID is usable only when the returned message is empty; until the
// lookup it is -1.
QString TCCouriers::Validate(const TCourierInput &input, int &binID)
{
    binID = -1;
    if (input.Name.trimmed().isEmpty())
        return QStringLiteral("Please enter a courier name.");
    if (input.Description.trimmed().isEmpty())
        return QStringLiteral("Please enter a courier description.");
    if (input.BinText.trimmed().isEmpty())
        return QStringLiteral("Please enter a bin number.");
    binID = FCore.GetBinIDByText(input.BinText.trimmed());
    if (binID <= 0)
        return QStringLiteral("Invalid bin number.");
    return {};
}

// Validation comes before the transaction, as it needs no lock and also supplies the bin id that
// the statements bind. The courier row is written before its templates, so a new courier exists by
// the time template rows refer to it.
int TCCouriers::Save(const TCourierInput &input)
{
    int binID = -1;
    const QString invalid = Validate(input, binID);
    if (!invalid.isEmpty())
        throw Exception(invalid);
    TPgTransaction tx(*FQuery.Connection());
    int id = input.CourierID;
    // Captures by reference on purpose: for a new courier id is still 0 here and gets its sequence
    // value before exec calls this. A captured copy would insert the row under 0. Insert and
    // update use the same parameter names, so one binder serves both.
    const auto bind = [&](TPgQuery &q) {
        q.ParamByName("ID").SetAsInteger(id);
        q.ParamByName("NAME").SetAsString(input.Name.trimmed());
        q.ParamByName("DESCR").SetAsString(input.Description.trimmed());
        q.ParamByName("BINID").SetAsInteger(binID);
        q.ParamByName("PLCINDEX").SetAsInteger(input.PLCIndex);
        SetParamBool(q, "REQUIREDHUB", input.RequiredHub, true);
        SetParamBool(q, "CREATETRACKINGNO", input.CreateTrackingNo, true);
        q.ParamByName("UID").SetAsInteger(FCore.User().FUID);
        SetParamString(q, "URI", input.URI.trimmed());
    };
    if (id <= 0) {
        id = GetNextSequenceValue(FQuery, QStringLiteral("GEN_COURIERS_ID"));
        exec(FQuery,
             QStringLiteral("insert into COURIERS (COURIERID, COURIERNAME, COURIERDESC, BINID, PLCINDEX, REQUIREDHUB, "
                            "CREATETRACKINGNO, CREATEUID, CREATEDATE, WEBSERVICEURI) values (:ID, :NAME, :DESCR, "
                            ":BINID, :PLCINDEX, :REQUIREDHUB::smallint, :CREATETRACKINGNO::smallint, :UID, now(), :URI)"),
             bind);
    } else {
        const TSqlParams key = {{QStringLiteral("ID"), id}};
        // The for update clause locks the courier row until the transaction ends, so no other
        // session can change it between this comparison and the update. It has to come before the
        // update, which would itself give the row a new xmin.
        CheckUnchanged(
            FQuery, input.Loaded,
            QStringLiteral("select ") + RowVersionColumn(QStringLiteral("COURIERS")) + QStringLiteral(", COURIERNAME, COURIERDESC, BINID, PLCINDEX, REQUIREDHUB, CREATETRACKINGNO, "
                           "WEBSERVICEURI from COURIERS where COURIERID = :ID for update"),
            key);
        // The templates are written again whole, so they are compared whole.
        CheckUnchanged(FQuery, input.LoadedTemplates,
                       QStringLiteral("select ") + RowVersionColumn(QStringLiteral("COURIERTEMPLATES")) + QStringLiteral(", TEMPLATEID from COURIERTEMPLATES where COURIERID = :ID"), key);
        exec(FQuery,
             QStringLiteral("update COURIERS set COURIERNAME = :NAME, COURIERDESC = :DESCR, BINID = :BINID, "
                            "PLCINDEX = :PLCINDEX, REQUIREDHUB = :REQUIREDHUB::smallint, "
                            "CREATETRACKINGNO = :CREATETRACKINGNO::smallint, CREATEUID = :UID, CREATEDATE = now(), "
                            "WEBSERVICEURI = :URI where COURIERID = :ID"),
             bind);
    }
    // A new courier has no rows to delete here, so both branches share the rest. An empty
    // TemplateIDs list leaves the courier with no templates.
    exec(FQuery, QStringLiteral("delete from COURIERTEMPLATES where COURIERID = :ID"),
         [&](TPgQuery &q) { q.ParamByName("ID").SetAsInteger(id); });
    QList<int> templateIDs = input.TemplateIDs;
    std::sort(templateIDs.begin(), templateIDs.end());
    // std::unique drops only equal neighbours, hence the sort before it: 7, 3, 7 becomes 3, 7, 7
    // and then 3, 7. Without this the same courier and template pair would be inserted twice.
    templateIDs.erase(std::unique(templateIDs.begin(), templateIDs.end()), templateIDs.end());
    for (int templateID : templateIDs)
        exec(FQuery, QStringLiteral("insert into COURIERTEMPLATES (COURIERID, TEMPLATEID) values (:ID, :TID)"),
             [&](TPgQuery &q) {
                 q.ParamByName("ID").SetAsInteger(id);
                 q.ParamByName("TID").SetAsInteger(templateID);
             });
    tx.Commit();
    return id;
}

// Both counts run before anything is deleted. Orders are checked first, so a courier used by
// orders and shipments alike is refused with the order count.
void TCCouriers::Delete(int courierID)
{
    TPgTransaction tx(*FQuery.Connection());
    const int orders = countOf(FQuery, QStringLiteral("select count(*) from ORDERHEADER where COURIERID = :ID"), courierID);
    if (orders > 0)
        throw Exception(QStringLiteral("This courier cannot be deleted - it is used in ") + countText(orders)
                        + QStringLiteral(" order(s)"));
    const int shipments = countOf(FQuery, QStringLiteral("select count(*) from SHIPMENTS where COURIERID = :ID"), courierID);
    if (shipments > 0)
        throw Exception(QStringLiteral("This courier cannot be deleted - it is used in ") + countText(shipments)
                        + QStringLiteral(" shipment(s)"));
    const auto bindID = [&](TPgQuery &q) { q.ParamByName("ID").SetAsInteger(courierID); };
    // Its templates go with it, so no row points at a courier that is gone.
    exec(FQuery, QStringLiteral("delete from COURIERTEMPLATES where COURIERID = :ID"), bindID);
    exec(FQuery, QStringLiteral("delete from COURIERS where COURIERID = :ID"), bindID);
    tx.Commit();
}

// Opens no transaction, so ApplyTemplatesToAll can call it inside its own. With loaded given, the
// rows and their versions are kept as well, for Save to compare later.
QList<int> TCCouriers::TemplateIDs(int courierID, TLoadedRows *loaded)
{
    QList<int> ids;
    FQuery.Close();
    FQuery.SetSQL(QStringLiteral("select TEMPLATEID, xmin::text as ROW_VERSION from COURIERTEMPLATES where COURIERID = :ID "
                                 "order by TEMPLATEID"));
    FQuery.ParamByName("ID").SetAsInteger(courierID);
    FQuery.Open();
    // Has to be taken while the result is open. The loop below does not go back to the first row,
    // so it relies on the result still standing there.
    if (loaded)
        *loaded = TLoadedRows::All(FQuery);
    for (; !FQuery.Eof(); FQuery.Next())
        ids << FQuery.Fields(0).AsInteger();
    FQuery.Close();
    return ids;
}

// All couriers are changed in one transaction, so a failure half-way leaves every one as it was.
// If the source courier has no templates, the others lose theirs.
void TCCouriers::ApplyTemplatesToAll(int courierID, const std::function<void(int done, int total)> &step)
{
    TPgTransaction tx(*FQuery.Connection());
    const QList<int> templates = TemplateIDs(courierID);
    QList<int> others;
    FQuery.Close();
    FQuery.SetSQL(QStringLiteral("select COURIERID from COURIERS where COURIERID <> :ID order by COURIERID"));
    FQuery.ParamByName("ID").SetAsInteger(courierID);
    FQuery.Open();
    // The ids are collected first because the writes below reuse FQuery and would end this result
    // in the middle of the loop.
    for (; !FQuery.Eof(); FQuery.Next())
        others << FQuery.Fields(0).AsInteger();
    FQuery.Close();
    int done = 0;
    for (int other : others) {
        exec(FQuery, QStringLiteral("delete from COURIERTEMPLATES where COURIERID = :ID"),
             [&](TPgQuery &q) { q.ParamByName("ID").SetAsInteger(other); });
        for (int templateID : templates)
            exec(FQuery, QStringLiteral("insert into COURIERTEMPLATES (COURIERID, TEMPLATEID) values (:ID, :TID)"),
                 [&](TPgQuery &q) {
                     q.ParamByName("ID").SetAsInteger(other);
                     q.ParamByName("TID").SetAsInteger(templateID);
                 });
        // With three other couriers the callback gets 1 of 3, 2 of 3 and 3 of 3. The last call
        // still comes before the commit.
        if (step)
            step(++done, int(others.size()));
    }
    tx.Commit();
}

// Ages are stored in seconds and shown in minutes, so 900 comes back as 15, and a NULL bound stays
// NULL. With onlyCourier the caller has to bind :COURIERNAME; otherwise the statement has no
// parameter. SOVRELID settles the order of bands with equal priority.
QString TCCouriers::BandsSQL(bool onlyCourier)
{
    return QStringLiteral("select s.SOVRELID, c.COURIERNAME, s.PRIORITY, s.MINSEC / 60 as MINAGE, "
                          "s.MAXSEC / 60 as MAXAGE, coalesce(s.COLOURRGB, 'HIDE') as COLOUR, s.COLOURRGB, "
                          "s.MINSEC, s.MAXSEC, s.xmin::text as ROW_VERSION from SOVREL s left join COURIERS c on c.COURIERID = s.COURIERID")
           + (onlyCourier ? QStringLiteral(" where c.COURIERNAME = :COURIERNAME") : QString())
           + QStringLiteral(" order by s.PRIORITY, s.SOVRELID");
}

// Binds only colour and priority, so the caller must already have set a statement with both
// parameters on FQuery. HIDE in any letter case is passed on as an empty text, the counterpart of
// the coalesce in BandsSQL. A priority such as 1.5 or an empty one is refused before the statement
// runs.
void TCCouriers::BindBand(const TSovrelBand &band)
{
    SetParamString(FQuery, "COLOUR", band.Colour.trimmed().compare(QLatin1String("HIDE"), Qt::CaseInsensitive) == 0
                                         ? QString()
                                         : band.Colour.trimmed());
    bool ok = false;
    const int priority = band.Priority.trimmed().toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("The priority must be a whole number."));
    FQuery.ParamByName("PRIORITY").SetAsInteger(priority);
}

int TCCouriers::AddBand(const TSovrelBand &band)
{
    TPgTransaction tx(*FQuery.Connection());
    // Fetched before SetSQL, because the helper works on the same query and would otherwise
    // replace the insert.
    const int id = GetNextSequenceValue(FQuery, QStringLiteral("GEN_SOVRELSEQUENCE"));
    FQuery.Close();
    // The select turns the courier's name into its id within the insert. If several couriers share
    // the name, the lowest id is taken.
    FQuery.SetSQL(QStringLiteral("insert into SOVREL (SOVRELID, COURIERID, MINSEC, MAXSEC, COLOURRGB, PRIORITY) "
                                 "select :ID, COURIERID, :MINSEC::int, :MAXSEC::int, :COLOUR, :PRIORITY "
                                 "from COURIERS where COURIERNAME = :COURIERNAME order by COURIERID limit 1"));
    FQuery.ParamByName("ID").SetAsInteger(id);
    FQuery.ParamByName("COURIERNAME").SetAsString(band.CourierName);
    bindMinutes(FQuery, "MINSEC", band.MinMinutes, QStringLiteral("minimum age"));
    bindMinutes(FQuery, "MAXSEC", band.MaxMinutes, QStringLiteral("maximum age"));
    BindBand(band);
    FQuery.Execute();
    // An unknown name makes the select empty, and the insert then succeeds with no row. Without
    // this test the method would return the id of a band that does not exist.
    if (FQuery.RowsAffected() != 1)
        throw Exception(QStringLiteral("Courier '") + band.CourierName + QStringLiteral("' not found."));
    tx.Commit();
    return id;
}

// The band is found by its id and CourierName is not read, so a save cannot move a band to another
// courier. The row is locked and compared before the update is set, since the comparison uses the
// same query.
void TCCouriers::SaveBand(const TSovrelBand &band)
{
    TPgTransaction tx(*FQuery.Connection());
    CheckUnchanged(
        FQuery, band.Loaded,
        QStringLiteral("select ") + RowVersionColumn(QStringLiteral("SOVREL")) + QStringLiteral(", MINSEC, MAXSEC, COLOURRGB, PRIORITY from SOVREL where SOVRELID = :ID for update"),
        {{QStringLiteral("ID"), band.SovrelID}});
    FQuery.Close();
    FQuery.SetSQL(QStringLiteral("update SOVREL set MINSEC = :MINSEC::int, MAXSEC = :MAXSEC::int, COLOURRGB = :COLOUR, "
                                 "PRIORITY = :PRIORITY where SOVRELID = :ID"));
    FQuery.ParamByName("ID").SetAsInteger(band.SovrelID);
    bindMinutes(FQuery, "MINSEC", band.MinMinutes, QStringLiteral("minimum age"));
    bindMinutes(FQuery, "MAXSEC", band.MaxMinutes, QStringLiteral("maximum age"));
    BindBand(band);
    FQuery.Execute();
    tx.Commit();
}

void TCCouriers::DeleteBand(int sovrelID)
{
    TPgTransaction tx(*FQuery.Connection());
    // An id that matches no row deletes nothing and raises nothing here.
    exec(FQuery, QStringLiteral("delete from SOVREL where SOVRELID = :ID"),
         [&](TPgQuery &q) { q.ParamByName("ID").SetAsInteger(sovrelID); });
    tx.Commit();
}
