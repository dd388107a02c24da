/*
 * Stores named grid filters in the FILTERS table and reads them back. One query object serves all
 * the methods: each sets its SQL first, then the parameters that SQL names, then opens or
 * executes. A read closes the query before it returns, so callers get plain copies and no open
 * cursor. A write commits as its last step, so an exception on the way leaves nothing committed.
 * Because the query is shared, no method may be called while another one is still reading from it.
 */
#include "core/grid/uSavedFilters.h"

#include "core/db/uDatabasePG.h"
#include "platform/db/pgquery.h"
#include "platform/db/pgtransaction.h"

const QString EditSystemFiltersRight = QStringLiteral("EditSystemFilters");

TSavedFilters::TSavedFilters(TPgConnection *connection) : m_query(std::make_unique<TPgQuery>(connection, nullptr)) {}

// Defined here, not in the header, because unique_ptr can delete a TPgQuery only where that class
// is complete.
TSavedFilters::~TSavedFilters() = default;

QList<TSavedFilter> TSavedFilters::List(int filterType, int userID)
{
    TPgQuery &q = *m_query;
    if (filterType == FilterTypeSystem) {
        // The left join keeps a filter whose creator has no SYSUSERS row; coalesce and trim then
        // make CREATEDBY an empty text instead of null.
        q.SetSQL(QStringLiteral(
            "select f.FILTERID, f.FILTERNAME, f.FILTERSTRING, f.CREATEDATE, "
            "trim(coalesce(u.USERNAME, '') || ' ' || coalesce(u.USERSURNAME, '')) as CREATEDBY "
            "from FILTERS f left join SYSUSERS u on u.UID = f.CREATEUID "
            "where f.FILTERTYPE = :TYPE order by f.FILTERNAME, f.FILTERID"));
    } else {
        // Selects the same five columns as the system branch, so one loop reads both results. Only
        // this SQL has a UID parameter.
        q.SetSQL(QStringLiteral(
            "select f.FILTERID, f.FILTERNAME, f.FILTERSTRING, f.CREATEDATE, '' as CREATEDBY from FILTERS f "
            "where f.FILTERTYPE = :TYPE and f.CREATEUID = :UID order by f.FILTERNAME, f.FILTERID"));
        q.ParamByName("UID").SetAsInteger(userID);
    }
    q.ParamByName("TYPE").SetAsInteger(filterType);
    q.Open();
    QList<TSavedFilter> list;
    for (; !q.Eof(); q.Next()) {
        TSavedFilter f;
        f.FilterID = q.FieldByName("FILTERID").AsInteger();
        f.Name = q.FieldByName("FILTERNAME").AsString();
        f.Text = q.FieldByName("FILTERSTRING").AsString();
        f.Created = q.FieldByName("CREATEDATE").AsDateTime();
        f.CreatedBy = q.FieldByName("CREATEDBY").AsString();
        list << f;
    }
    q.Close();
    return list;
}

QStringList TSavedFilters::Names(int filterType, int userID)
{
    QStringList names;
    for (const TSavedFilter &f : List(filterType, userID))
        names << f.Name.trimmed();
    return names;
}

int TSavedFilters::Find(int filterType, int userID, const QString &name)
{
    TPgQuery &q = *m_query;
    // For type 0 the creator must match; for other types the first half of the "or" is already
    // true and UID has no effect. Among equal names the lowest id wins.
    q.SetSQL(QStringLiteral(
        "select FILTERID from FILTERS where FILTERTYPE = :TYPE and (FILTERTYPE <> 0 or CREATEUID = :UID) "
        "and upper(trim(FILTERNAME)) = upper(trim(:NAME::text)) order by FILTERID limit 1"));
    q.ParamByName("TYPE").SetAsInteger(filterType);
    q.ParamByName("UID").SetAsInteger(userID);
    q.ParamByName("NAME").SetAsString(name.trimmed());
    q.Open();
    const int id = q.Eof() ? 0 : q.Fields(0).AsInteger();
    q.Close();
    return id;
}

int TSavedFilters::Insert(const QString &name, const QString &text, int filterType, int userID)
{
    TPgQuery &q = *m_query;
    TPgTransaction transaction(*q.Connection());
    // The id is drawn before the insert's SQL is set, since the call is handed the same query.
    const int id = GetNextSequenceValue(q, QStringLiteral("GEN_FILTERS_ID"));
    q.SetSQL(QStringLiteral("insert into FILTERS (FILTERID, FILTERNAME, FILTERSTRING, FILTERTYPE, CREATEUID) "
                            "values (:ID, :NAME, :TEXT, :TYPE, :UID)"));
    q.ParamByName("ID").SetAsInteger(id);
    q.ParamByName("NAME").SetAsString(name.trimmed());
    q.ParamByName("TEXT").SetAsString(text);
    q.ParamByName("TYPE").SetAsInteger(filterType);
    q.ParamByName("UID").SetAsInteger(userID);
    q.Execute();
    transaction.Commit();
    return id;
}

void TSavedFilters::Update(int filterID, const QString &name, const QString &text)
{
    TPgQuery &q = *m_query;
    TPgTransaction transaction(*q.Connection());
    // Type and creator stay as they were. An id that matches no row changes nothing and raises no
    // error.
    q.SetSQL(QStringLiteral("update FILTERS set FILTERNAME = :NAME, FILTERSTRING = :TEXT where FILTERID = :ID"));
    q.ParamByName("NAME").SetAsString(name.trimmed());
    q.ParamByName("TEXT").SetAsString(text);
    q.ParamByName("ID").SetAsInteger(filterID);
    q.Execute();
    transaction.Commit();
}

void TSavedFilters::Rename(int filterID, const QString &name)
{
    TPgQuery &q = *m_query;
    TPgTransaction transaction(*q.Connection());
    q.SetSQL(QStringLiteral("update FILTERS set FILTERNAME = :NAME where FILTERID = :ID"));
    q.ParamByName("NAME").SetAsString(name.trimmed());
    q.ParamByName("ID").SetAsInteger(filterID);
    q.Execute();
    transaction.Commit();
}

void TSavedFilters::Delete(int filterID)
{
    TPgQuery &q = *m_query;
    TPgTransaction transaction(*q.Connection());
    q.SetSQL(QStringLiteral("delete from FILTERS where FILTERID = :ID"));
    q.ParamByName("ID").SetAsInteger(filterID);
    q.Execute();
    transaction.Commit();
}
