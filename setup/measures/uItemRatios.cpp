/*
 * Builds the SQL texts of the item ratio and ratio pack screens and carries out their writes. The
 * SQL methods run nothing: the caller executes the text and binds the parameters it names. The
 * writing methods share one query object, so results are copied out before the next statement
 * takes it over. Creating and changing ratios treat the whole list as one transaction, while
 * deleting opens one for each entry. History is written inside the same transaction as the ratio,
 * so both stand or fall together.
 */
#include "setup/measures/uItemRatios.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QStringList>

namespace {

// Put before the message of a failed history call, so that it can be told from a failure of the
// ratio statement itself.
const QString kHistoryPrefix = QStringLiteral("SP_INSERTITEMDIMRATIOHISTORY: ");

// Must begin with exactly "it.ITEMID, ": the ratio queries cut that many characters off the front
// and take ITEMID from idr instead. A new first column or other spacing there would break their
// SQL.
const QString kItemColumns = QStringLiteral(
    "it.ITEMID, cl.CLIENTDESC, cs.CUSTOMERDESC, it.ITEMATT1, it.ITEMATT2, it.ITEMATTVALUE1, it.ITEMATTVALUE2, "
    "it.ITEMATTVALUE3, pr.GROUPNO, dp.DEPARTMENTDESC, pr.TYPENO, pr.STYLENO, pr.STYLEDESC, pr.COLOURCODE, "
    "pr.COLOURDESC, pr.SIZECODE, pr.SIZEDESC, pr.SKUNO");

// The order matters: dp needs pr, and cl needs cs. The left joins keep an item that has no product
// or department, with nulls in those columns. The query in front must already name ITEMS as it.
const QString kItemJoins = QStringLiteral(
    " Left Join PRODUCTMASTER pr On pr.PRODUCTID = it.PRODUCTID"
    " Left Join DEPARTMENTS dp On dp.DEPARTMENTNO = pr.DEPARTMENTNO"
    " Left Join CUSTOMERS cs On cs.CUSTOMERID = it.CUSTOMERID"
    " Left Join CLIENTS cl On cl.CLIENTID = cs.CLIENTID");

// Ends in a comma because the item columns are appended directly. xmin is PostgreSQL's id of the
// transaction that wrote the row version, so it differs after an update by another transaction and
// shows that a ratio has changed since it was read.
const QString kRatioColumns = QStringLiteral(
    "idr.ITEMID, idr.DIMID, idr.DIMQTY, idr.xmin::text as ROW_VERSION, dim.DIMENSIONCODE, dim.DIMENSIONDESC, dim.DIMLENGTH, dim.DIMWIDTH, "
    "dim.DIMHEIGHT, dim.DIMCUBE, dim.DIMTYPEHU, dim.DIMTYPEBIN, dim.DIMTYPEDU, dim.DIMTYPEDUCONFIRM, dim.ACTIVEIND, ");

// Turns line breaks into spaces so that the condition sits on one line of the SQL; a "\r\n" pair
// becomes two spaces.
QString Flat(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return out;
}

// Makes an SQL text literal by doubling the quotes inside: 5'A becomes '5''A'. The search queries
// are handed out as finished text without parameters, so their values have to be written in.
QString Quoted(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

} // namespace

TCItemRatios::TCItemRatios(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

// Blanks around the number are ignored, so " -3 " gives -3. An empty text, "12.5", "1,000" and a
// number beyond the int range all raise.
int TCItemRatios::ParseQuantity(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("Invalid quantity entered"));
    return value;
}

// Client ids come from the session as numbers; anything else is dropped, and no clients
// means no rows.
QString TCItemRatios::ClientCondition() const
{
    QStringList ids;
    // The list is rebuilt from the parsed numbers, not from the session text: "7, x,12" gives
    // "cs.CLIENTID In (7,12)".
    for (const QString &id : FCore.User().FClientIDs.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int value = id.trimmed().toInt(&ok);
        if (ok)
            ids << QString::number(value);
    }
    // PostgreSQL rejects an empty "In ()", so a condition that is false for every row stands in.
    // The query still runs and returns its columns.
    if (ids.isEmpty())
        return QStringLiteral("1 = 0");
    return QStringLiteral("cs.CLIENTID In (") + ids.join(QLatin1Char(',')) + QLatin1Char(')');
}

QString TCItemRatios::ItemSearchSQL(const TRatioSearch &search, const QString &order) const
{
    // The client condition comes first in every case, so the list is not empty and the "Where"
    // below has something to follow it.
    QStringList where{ClientCondition()};
    // Narrows the user's clients and does not replace them: both conditions are joined by And, so
    // a client outside the user's list gives no rows. An id of 0 counts as set.
    if (search.ClientID >= 0)
        where << QStringLiteral("cs.CLIENTID = %1").arg(search.ClientID);
    if (search.CustomerID >= 0)
        where << QStringLiteral("it.CUSTOMERID = %1").arg(search.CustomerID);
    if (!search.StyleNo.isEmpty())
        where << QStringLiteral("pr.STYLENO = ") + Quoted(search.StyleNo);
    // The brackets keep an Or in the criteria together. Without them "a Or b" would read as
    // "(clients And a) Or b" and bring in rows of other clients.
    if (!search.CriteriaText.trimmed().isEmpty())
        where << QLatin1Char('(') + Flat(search.CriteriaText) + QLatin1Char(')');
    return QStringLiteral("Select ") + kItemColumns + QStringLiteral(" From ITEMS it") + kItemJoins +
           QStringLiteral(" Where ") + where.join(QStringLiteral(" And ")) + OrderByClause(order, QStringLiteral("it.ITEMID"));
}

// Starts from the ratios and not from the items, so an item with three dimensions gives three rows
// and an item with none does not appear. The conditions are gathered as in ItemSearchSQL, with the
// department added.
QString TCItemRatios::RatioViewSQL(const TRatioSearch &search, const QString &order) const
{
    QStringList where{ClientCondition()};
    if (search.ClientID >= 0)
        where << QStringLiteral("cs.CLIENTID = %1").arg(search.ClientID);
    if (search.CustomerID >= 0)
        where << QStringLiteral("it.CUSTOMERID = %1").arg(search.CustomerID);
    if (!search.DepartmentNo.isEmpty())
        where << QStringLiteral("pr.DEPARTMENTNO = ") + Quoted(search.DepartmentNo);
    if (!search.StyleNo.isEmpty())
        where << QStringLiteral("pr.STYLENO = ") + Quoted(search.StyleNo);
    if (!search.CriteriaText.trimmed().isEmpty())
        where << QLatin1Char('(') + Flat(search.CriteriaText) + QLatin1Char(')');
    // The mid() drops the leading "it.ITEMID, " so that the result has one ITEMID column, the one
    // of idr. A ratio whose item or customer is missing survives the left joins but fails the
    // client condition, as its cs.CLIENTID is null.
    return QStringLiteral("Select ") + kRatioColumns + kItemColumns.mid(QStringLiteral("it.ITEMID, ").size()) +
           QStringLiteral(" From ITEMDIMRATIO idr Left Join ITEMS it On it.ITEMID = idr.ITEMID") + kItemJoins +
           QStringLiteral(" Left Join DIMENSIONS dim On dim.DIMENSIONID = idr.DIMID Where ") +
           where.join(QStringLiteral(" And ")) + OrderByClause(order, QStringLiteral("idr.ITEMID, dim.DIMENSIONCODE"));
}

// Gives the same columns as RatioViewSQL, so both results have the same shape; the bound item
// takes the place of the search conditions.
QString TCItemRatios::ItemRatiosSQL(const QString &order)
{
    return QStringLiteral("Select ") + kRatioColumns + kItemColumns.mid(QStringLiteral("it.ITEMID, ").size()) +
           QStringLiteral(" From ITEMDIMRATIO idr Left Join ITEMS it On it.ITEMID = idr.ITEMID") + kItemJoins +
           QStringLiteral(" Left Join DIMENSIONS dim On dim.DIMENSIONID = idr.DIMID Where idr.ITEMID = :ITEMID") +
           OrderByClause(order, QStringLiteral("dim.DIMENSIONCODE"));
}

// The inner join gives no row when the dimension itself is missing, where ItemRatiosSQL would
// still show the ratio with empty dimension columns.
QString TCItemRatios::ItemDimRatioSQL(const QString &order)
{
    return QStringLiteral("Select idr.ITEMID, idr.DIMID, dim.DIMENSIONCODE, dim.DIMENSIONDESC, idr.DIMQTY, "
                          "idr.xmin::text as ROW_VERSION "
                          "From ITEMDIMRATIO idr Join DIMENSIONS dim On dim.DIMENSIONID = idr.DIMID "
                          "Where idr.ITEMID = :ITEMID And idr.DIMID = :DIMID") +
           OrderByClause(order, QStringLiteral("dim.DIMENSIONCODE"));
}

// A dimension whose ACTIVEIND is null is left out too, as null = 1 is not true.
QString TCItemRatios::ActiveDimensionsSQL(const QString &order)
{
    return QStringLiteral("Select dim.* From DIMENSIONS dim Where dim.ACTIVEIND = 1") +
           OrderByClause(order, QStringLiteral("dim.DIMENSIONCODE"));
}

// Uses the same query object as its callers and leaves it closed, so they must have read what they
// need from it before the call. It opens no transaction and relies on the one the caller has
// started.
void TCItemRatios::History(const TRatioKey &ratio, int quantity, const QString &type)
{
    try {
        FQuery.Close();
        FQuery.SetSQL(QStringLiteral("select SP_INSERTITEMDIMRATIOHISTORY(:ItemID, :DimID, :DimQty, :TranType)"));
        FQuery.ParamByName("ItemID").SetAsInteger(ratio.ItemID);
        FQuery.ParamByName("DimID").SetAsInteger(ratio.DimID);
        FQuery.ParamByName("DimQty").SetAsInteger(quantity);
        FQuery.ParamByName("TranType").SetAsString(type);
        FQuery.Execute();
        FQuery.Close();
    } catch (const Exception &e) {
        // Raising again lets the surrounding transaction fail with the ratio change in it. A plain
        // Exception goes on from here, so a more specific type is lost and only its message is
        // kept.
        throw Exception(kHistoryPrefix + e.message());
    }
}

int TCItemRatios::Create(const QList<TRatioKey> &ratios, int quantity)
{
    int unchanged = 0;
    InOwnTransaction(FQuery, [&] {
        // Set again inside the body, so that the count would start afresh if the body were run
        // more than once.
        unchanged = 0;
        for (const TRatioKey &ratio : ratios) {
            FQuery.Close();
            // The check sees rows inserted earlier in this transaction, so a pair that is twice in
            // the list is inserted once and counted as unchanged the second time.
            FQuery.SetSQL(QStringLiteral("Select Count(*) From ITEMDIMRATIO Where ITEMID = :ITEMID And DIMID = :DIMID"));
            FQuery.ParamByName("ITEMID").SetAsInteger(ratio.ItemID);
            FQuery.ParamByName("DIMID").SetAsInteger(ratio.DimID);
            FQuery.Execute();
            // Count(*) without grouping returns exactly one row, so the field can be read without
            // testing for an empty result.
            const bool exists = FQuery.Fields(0).AsInteger() > 0;
            FQuery.Close();
            if (exists) {
                ++unchanged;
                continue;
            }
            // PostgreSQL's localtimestamp is the start time of the transaction, so all ratios made
            // by one call carry the same time, and a new ratio has equal creation and change
            // dates.
            FQuery.SetSQL(QStringLiteral(
                "Insert Into ITEMDIMRATIO (ITEMID, DIMID, DIMQTY, CREATEDATE, CREATEUID, MODIFIEDDATE, MODIFIEDUID) "
                "Values (:ITEMID, :DIMID, :DIMQTY, localtimestamp, :UID, localtimestamp, :UID)"));
            FQuery.ParamByName("ITEMID").SetAsInteger(ratio.ItemID);
            FQuery.ParamByName("DIMID").SetAsInteger(ratio.DimID);
            FQuery.ParamByName("DIMQTY").SetAsInteger(quantity);
            FQuery.ParamByName("UID").SetAsInteger(FCore.User().FUID);
            FQuery.Execute();
            FQuery.Close();
            if (quantity > 0)
                History(ratio, quantity, QStringLiteral("Insert"));
        }
    });
    return unchanged;
}

void TCItemRatios::ChangeQuantity(const QList<TRatioKey> &ratios, int quantity)
{
    InOwnTransaction(FQuery, [&] {
        for (const TRatioKey &ratio : ratios) {
            // "For Update" locks the row until the transaction ends, so nobody can change it
            // between this check and the update below. The check has to come first, because the
            // update itself gives the row a new version.
            CheckUnchanged(FQuery, ratio.Loaded,
                           QStringLiteral("Select ") + RowVersionColumn(QStringLiteral("ITEMDIMRATIO")) + QStringLiteral(", DIMQTY From ITEMDIMRATIO Where ITEMID = :ITEMID And DIMID = :DIMID "
                                          "For Update"),
                           {{QStringLiteral("ITEMID"), ratio.ItemID}, {QStringLiteral("DIMID"), ratio.DimID}});
            FQuery.Close();
            FQuery.SetSQL(QStringLiteral("Update ITEMDIMRATIO Set DIMQTY = :DIMQTY, MODIFIEDDATE = localtimestamp, "
                                         "MODIFIEDUID = :UID Where ITEMID = :ITEMID And DIMID = :DIMID"));
            FQuery.ParamByName("DIMQTY").SetAsInteger(quantity);
            FQuery.ParamByName("UID").SetAsInteger(FCore.User().FUID);
            FQuery.ParamByName("ITEMID").SetAsInteger(ratio.ItemID);
            FQuery.ParamByName("DIMID").SetAsInteger(ratio.DimID);
            FQuery.Execute();
            FQuery.Close();
            // Records the new quantity, not the one replaced. Zero and negative quantities get a
            // history row here, unlike in Create.
            History(ratio, quantity, QStringLiteral("Update"));
        }
    });
}

void TCItemRatios::Delete(const QList<TRatioKey> &ratios)
{
    for (const TRatioKey &ratio : ratios) {
        InOwnTransaction(FQuery, [&] {
            FQuery.Close();
            // The quantity is read before the row goes, as the history row needs it.
            FQuery.SetSQL(QStringLiteral("Select DIMQTY From ITEMDIMRATIO Where ITEMID = :ITEMID And DIMID = :DIMID"));
            FQuery.ParamByName("ITEMID").SetAsInteger(ratio.ItemID);
            FQuery.ParamByName("DIMID").SetAsInteger(ratio.DimID);
            FQuery.Execute();
            // A ratio that is already gone counts as quantity 0: no history is written, the delete
            // below touches no row and no error is raised.
            const bool found = !FQuery.IsEmpty();
            const int quantity = found ? FQuery.Fields(0).AsInteger() : 0;
            FQuery.Close();
            if (found && quantity != 0)
                History(ratio, quantity, QStringLiteral("Delete"));
            FQuery.SetSQL(QStringLiteral("Delete From ITEMDIMRATIO Where ITEMID = :ITEMID And DIMID = :DIMID"));
            FQuery.ParamByName("ITEMID").SetAsInteger(ratio.ItemID);
            FQuery.ParamByName("DIMID").SetAsInteger(ratio.DimID);
            FQuery.Execute();
            FQuery.Close();
        });
    }
}

TCRatioPacks::TCRatioPacks(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

QString TCRatioPacks::ListSQL(const QString &name)
{
    // Joining with || gives null as soon as one part is null, so each part falls back to an empty
    // text. Trim then removes the space left over when only one of the two names is present.
    QString sql = QStringLiteral(
        "Select r.RATIOID, r.RATIONAME, Trim(Coalesce(u.USERNAME, '') || ' ' || Coalesce(u.USERSURNAME, '')) As CREATEDBY, "
        "r.CREATEDATE From RATIOS r Left Join SYSUSERS u On u.UID = r.CREATEUID");
    // The parameter exists only for a name that is not blank, so the caller has to bind :RATIONAME
    // under the same test. The whole name must match, not a part of it.
    if (!name.trimmed().isEmpty())
        sql += QStringLiteral(" Where r.RATIONAME = :RATIONAME");
    return sql + QStringLiteral(" Order by r.RATIOID");
}

// The left joins keep a line whose item is missing, with empty item columns. Lines come in the
// order of their own ID.
QString TCRatioPacks::LinesSQL()
{
    return QStringLiteral(
        "Select ri.QTY, it.ITEMID, cl.CLIENTDESC, cs.CUSTOMERDESC, it.PRODUCTID, pr.GROUPNO, dp.DEPARTMENTDESC, "
        "pr.TYPENO, pr.STYLENO, pr.STYLEDESC, pr.COLOURCODE, pr.COLOURDESC, pr.SIZECODE, pr.SIZEDESC, pr.SKUNO, "
        "it.ITEMATT1, it.ITEMATT2, it.ITEMATT3, it.ITEMATT4, it.ITEMATT5, it.ITEMATTVALUE1, it.ITEMATTVALUE2, "
        "it.ITEMATTVALUE3, st.STATUSDESC From RATIOS_ITEMS ri Left Join ITEMS it On it.ITEMID = ri.ITEMID") +
           kItemJoins + QStringLiteral(" Left Join STATUS st On st.STATUSID = it.STATUSID "
                                       "Where ri.RATIOID = :RATIOID Order by ri.ID");
}

void TCRatioPacks::Delete(const QList<int> &ratioIDs)
{
    for (const int id : ratioIDs) {
        InOwnTransaction(FQuery, [&] {
            // The lines go first, so that at no point do lines remain without their pack. An id
            // without rows deletes nothing and raises nothing.
            for (const QString &sql : {QStringLiteral("Delete From RATIOS_ITEMS Where RATIOID = :RATIOID"),
                                       QStringLiteral("Delete From RATIOS Where RATIOID = :RATIOID")}) {
                FQuery.Close();
                FQuery.SetSQL(sql);
                FQuery.ParamByName("RATIOID").SetAsInteger(id);
                FQuery.Execute();
                FQuery.Close();
            }
        });
    }
}
