/*
 * Builds the bin search, contents and history queries and writes a bin's properties and
 * references. The Prepare methods only set the SQL and the parameters on the caller's query and
 * leave it closed, so the caller opens it. The search collects its conditions in a TBinConditions,
 * which keeps the SQL text and the values apart until Bind. The two writing methods work on
 * FQuery, each inside one transaction that is committed as its last step.
 */
#include "setup/uBinMaintenance.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "setup/uLayout.h"

#include <QStringList>

namespace binmaint_detail {

// Conditions and their text parameters, added only for a filled value.
struct TBinConditions {
    // Conditions to be joined with And; the names in the two lists below must match the :names
    // used here.
    QStringList Where;
    QList<std::pair<QString, QString>> Texts;
    QList<std::pair<QString, qint64>> Ints;

    // Only the column and parameter names become part of the SQL; the value travels as a
    // parameter. A value of " A-01 " for b.BINNO adds "b.BINNO = :BINNO" with "A-01", an exact
    // match without wildcards. A blank value adds nothing.
    void Text(const QString &column, const QString &param, const QString &value)
    {
        const QString v = value.trimmed();
        if (v.isEmpty())
            return;
        Where << column + QStringLiteral(" = :") + param;
        Texts << std::pair{param, v};
    }
    // Zero or a negative id means no filter on this column.
    void Id(const QString &column, const QString &param, int value)
    {
        if (value <= 0)
            return;
        Where << column + QStringLiteral(" = :") + param;
        Ints << std::pair{param, qint64(value)};
    }
    // Call it after SetSQL with the joined conditions, since the parameters are looked up by name
    // in that statement. Skipped filters have neither a condition nor a value, so the two always
    // agree.
    void Bind(TPgQuery &query) const
    {
        for (const auto &[name, value] : Texts)
            query.ParamByName(name).SetAsString(value);
        for (const auto &[name, value] : Ints)
            query.ParamByName(name).SetAsInteger(value);
    }
};

// The user's client ids; only whole numbers reach the statement.
QStringList UserClientIDs(const TCore &core)
{
    QStringList ids;
    for (const QString &id : core.User().FClientIDs.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // Each part is turned into a number and back, because the ids are put into the SQL as text
        // and not as parameters. "3, x,,7" gives "3" and "7": the blank part is skipped and "x"
        // fails the conversion.
        bool ok = false;
        const int v = id.trimmed().toInt(&ok);
        if (ok)
            ids << QString::number(v);
    }
    return ids;
}

// The pick-face item's columns, joined from the bin (alias b) by RPLITEMID.
const char *const kItemJoins =
    "Left Join ITEMS i on i.ITEMID = b.RPLITEMID "
    "Left Join CUSTOMERS cu on cu.CUSTOMERID = i.CUSTOMERID "
    "Left Join CLIENTS cl on cl.CLIENTID = cu.CLIENTID "
    "Left Join PRODUCTMASTER p on p.PRODUCTID = i.PRODUCTID "
    "Left Join DEPARTMENTS dp on dp.DEPARTMENTNO = p.DEPARTMENTNO ";

// The sum of the unit quantities of every line standing in the bin b.
const char *const kUnitQtyJoin =
    "Left Join Lateral (Select Sum(l.UNITQTY) as UNITQTY From HUHEADER h Join HULINE l on l.HUID = h.HUID "
    "Where h.BINID = b.BINID) s on true ";

} // namespace binmaint_detail

namespace bmd = binmaint_detail;

TCBinMaintenance::TCBinMaintenance(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

// Finds bins by place, by their pick-face item and by state. The joins are outer joins, so a bin
// without an item is listed too, but a filter on an item, customer, client or product column
// removes it, because a null never equals the value. Combining such a filter with UnassignedOnly
// therefore finds nothing.
void TCBinMaintenance::PrepareBinSearch(const TBinSearchFilter &filter, const QString &sort, TPgQuery &list) const
{
    bmd::TBinConditions c;
    // The columns use the aliases of the statement below (a, b, cu, i, p, s); renaming an alias
    // there means renaming it here.
    c.Id(QStringLiteral("a.BUILDINGID"), QStringLiteral("BUILDINGID"), filter.BuildingID);
    c.Id(QStringLiteral("b.AREAID"), QStringLiteral("AREAID"), filter.AreaID);
    c.Text(QStringLiteral("b.BINNO"), QStringLiteral("BINNO"), filter.BinNo);
    c.Id(QStringLiteral("cu.CLIENTID"), QStringLiteral("CLIENTID"), filter.ClientID);
    c.Id(QStringLiteral("i.CUSTOMERID"), QStringLiteral("CUSTOMERID"), filter.CustomerID);
    c.Text(QStringLiteral("i.ITEMATT1"), QStringLiteral("ITEMATT1"), filter.ItemAtt1);
    c.Text(QStringLiteral("i.ITEMATT2"), QStringLiteral("ITEMATT2"), filter.ItemAtt2);
    c.Text(QStringLiteral("p.STYLENO"), QStringLiteral("STYLENO"), filter.StyleNo);
    c.Text(QStringLiteral("p.COLOURDESC"), QStringLiteral("COLOURDESC"), filter.ColourDesc);
    c.Text(QStringLiteral("p.SIZEDESC"), QStringLiteral("SIZEDESC"), filter.SizeDesc);
    c.Text(QStringLiteral("p.SKUNO"), QStringLiteral("SKUNO"), filter.SKUNo);
    if (filter.UnassignedOnly)
        c.Where << QStringLiteral("b.RPLITEMID Is Null");
    // The sum is null for a bin without any lines, so Coalesce is what makes such a bin count as
    // empty.
    if (filter.EmptyOnly)
        c.Where << QStringLiteral("Coalesce(s.UNITQTY, 0) = 0");
    // A pick face of a client the user does not work for stays out of sight.
    const QStringList clients = bmd::UserClientIDs(FCore);
    // Clients 3 and 7 give "(b.RPLITEMID Is Null Or cu.CLIENTID In (3,7))". With no client ids an
    // empty In () would be invalid SQL, so only bins without an item remain. One of the two forms
    // is always added, which also means that the Where below never stands without a condition.
    c.Where << (clients.isEmpty() ? QStringLiteral("b.RPLITEMID Is Null")
                                  : QStringLiteral("(b.RPLITEMID Is Null Or cu.CLIENTID In (%1))")
                                        .arg(clients.join(QLatin1Char(','))));

    list.Close();
    // The quantity comes from a lateral subquery that gives one summed row per bin. Joining the
    // lines directly would repeat a bin for each of its lines.
    list.SetSQL(QStringLiteral(
                    "Select a.BUILDINGID, bu.BUILDINGNO, a.AREANO, a.AREADESC, b.BINID, b.BINNO, b.BINDESC, b.BINDIMID, "
                    "d1.DIMENSIONCODE as BINDIMCODE, d1.DIMCUBE as BINDIMCUBE, b.RPLITEMID, cl.CLIENTNO, cl.CLIENTDESC, "
                    "cu.CUSTOMERNO, cu.CUSTOMERDESC, i.ITEMATT1, i.ITEMATT2, dp.DEPARTMENTDESC, p.STYLENO, p.STYLEDESC, "
                    "p.COLOURDESC, p.SIZEDESC, p.SKUNO, p.PRODUCTCUBE, b.RPLENABLED, b.RPLMAXQTY, b.RPLROQTY, "
                    "b.RPLSOURCEAREANOLIST, b.RPLITEMDIMID, d2.DIMENSIONCODE as RPLITEMDIMCODE, b.RPLITEMQTY, "
                    "b.RPLLASTCHECK, b.RPLSOHQTY, b.RPLWIPQTY, b.RPLROUTEDQTY, b.RPLSHORTQTY, b.RPLLASTROUTENO, "
                    "b.DECANTENABLED, b.DECANTBUFFER, b.IGNOREONCEOFFRPLQTY, b.REFERENCE, s.UNITQTY "
                    "From BINS b "
                    "Left Join AREAS a on a.AREAID = b.AREAID "
                    "Left Join BUILDINGS bu on bu.BUILDINGID = a.BUILDINGID ") +
                QLatin1String(bmd::kItemJoins) +
                QStringLiteral("Left Join DIMENSIONS d1 on d1.DIMENSIONID = b.BINDIMID "
                               "Left Join DIMENSIONS d2 on d2.DIMENSIONID = b.RPLITEMDIMID ") +
                QLatin1String(bmd::kUnitQtyJoin) + QStringLiteral("Where ") + c.Where.join(QStringLiteral(" And ")) +
                OrderByClause(sort, QStringLiteral("BUILDINGNO, AREANO, BINNO")));
    // Must follow SetSQL, which brings in the parameters that are filled here.
    c.Bind(list);
}

// Gives one row per line of each handling unit in the bin. HULINE is joined with an outer join, so
// a unit without lines still appears once, with its line and item columns null. Sizes are ordered
// by SIZESORT and not by their description, so they follow the order kept in the product data.
void TCBinMaintenance::PrepareContents(int binID, TPgQuery &list)
{
    list.Close();
    list.SetSQL(QStringLiteral(
        "Select h.HUID, h.HUNO, t.HUTYPEDESC, cl.CLIENTDESC, cu.CUSTOMERDESC, i.ITEMATT1, i.ITEMATT2, "
        "dp.DEPARTMENTDESC, p.STYLENO, p.STYLEDESC, p.COLOURDESC, p.SIZEDESC, p.SKUNO, l.HULINEID, l.UNITQTY, "
        "st.STATUSDESC, l.ITEMID "
        "From HUHEADER h "
        "Left Join HUTYPES t on t.HUTYPEID = h.HUTYPEID "
        "Left Join HULINE l on l.HUID = h.HUID "
        "Left Join ITEMS i on i.ITEMID = l.ITEMID "
        "Left Join PRODUCTMASTER p on p.PRODUCTID = i.PRODUCTID "
        "Left Join DEPARTMENTS dp on dp.DEPARTMENTNO = p.DEPARTMENTNO "
        "Left Join CUSTOMERS cu on cu.CUSTOMERID = i.CUSTOMERID "
        "Left Join CLIENTS cl on cl.CLIENTID = cu.CLIENTID "
        "Left Join STATUS st on st.STATUSID = l.STATUSID "
        "Where h.BINID = :BINID "
        "Order By h.HUNO, p.STYLENO, p.COLOURDESC, p.SIZESORT, l.HULINEID"));
    list.ParamByName("BINID").SetAsInteger(binID);
}

// Lists the recorded changes of one bin. BINS is joined because the quantity subquery refers to
// b.BINID, and being an inner join it gives no rows for a bin that is no longer in BINS. UNITQTY
// is the quantity standing in the bin now, so it is the same on each row and not the quantity at
// the time of the change.
void TCBinMaintenance::PrepareHistory(int binID, const QString &sort, TPgQuery &list)
{
    list.Close();
    // The history row's own place and sizes; the item as it is now.
    list.SetSQL(QStringLiteral(
                    "Select bh.TRANID, bh.TRANDATE, u.USERNAME || ' ' || u.USERSURNAME as TRANUSER, bh.TRANTYPE, "
                    "bu.BUILDINGNO, a.AREANO, bh.BINNO, d1.DIMENSIONCODE as BINDIMCODE, cl.CLIENTDESC, "
                    "cu.CUSTOMERDESC, i.ITEMATT1, i.ITEMATT2, dp.DEPARTMENTDESC, p.STYLENO, p.STYLEDESC, "
                    "p.COLOURDESC, p.SIZEDESC, p.SKUNO, p.PRODUCTCUBE, bh.RPLENABLED, bh.RPLMAXQTY, bh.RPLROQTY, "
                    "bh.RPLSOURCEAREANOLIST, d2.DIMENSIONCODE as RPLITEMDIMCODE, bh.RPLITEMQTY, bh.DECANTENABLED, "
                    "bh.DECANTBUFFER, s.UNITQTY, bh.AUTOCONSUMEENABLED "
                    "From BINS_HISTORY bh "
                    "Join BINS b on b.BINID = bh.BINID "
                    "Left Join SYSUSERS u on u.UID = bh.TRANUID "
                    "Left Join AREAS a on a.AREAID = bh.AREAID "
                    "Left Join BUILDINGS bu on bu.BUILDINGID = a.BUILDINGID "
                    "Left Join ITEMS i on i.ITEMID = bh.RPLITEMID "
                    "Left Join CUSTOMERS cu on cu.CUSTOMERID = i.CUSTOMERID "
                    "Left Join CLIENTS cl on cl.CLIENTID = cu.CLIENTID "
                    "Left Join PRODUCTMASTER p on p.PRODUCTID = i.PRODUCTID "
                    "Left Join DEPARTMENTS dp on dp.DEPARTMENTNO = p.DEPARTMENTNO "
                    "Left Join DIMENSIONS d1 on d1.DIMENSIONID = bh.BINDIMID "
                    "Left Join DIMENSIONS d2 on d2.DIMENSIONID = bh.RPLITEMDIMID ") +
                QLatin1String(bmd::kUnitQtyJoin) + QStringLiteral("Where bh.BINID = :BINID") +
                // The rows of one bin share its numbers: the time keeps them in the order they happened.
                OrderByClause(sort, QStringLiteral("BUILDINGNO, AREANO, BINNO, TRANDATE, TRANID")));
    list.ParamByName("BINID").SetAsInteger(binID);
}

// Changes the description and dimension and records the change in the bin's history. Both happen
// in one transaction, so neither is committed without the other.
void TCBinMaintenance::UpdateProperties(int binID, const QString &description, int dimensionID)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    RunSQL(FQuery,
           QStringLiteral("Update BINS Set BINDESC = :BINDESC, BINDIMID = :BINDIMID, MODIFIEDDATE = now(), "
                          "MODIFIEDUID = :UID Where BINID = :BINID"),
           {{QStringLiteral("BINDESC"), TextOrNull(description)},
            {QStringLiteral("BINDIMID"), dimensionID},
            {QStringLiteral("UID"), FCore.User().FUID},
            {QStringLiteral("BINID"), binID}});
    // The count belongs to the update just run, so it is read before FQuery is closed and used
    // again for the history.
    const int written = FQuery.RowsAffected();
    FQuery.Close();
    // No row updated means that no bin has this id any more; the exception leaves before the
    // history is written and before Commit.
    if (written == 0)
        throw Exception(QStringLiteral("The bin no longer exists."));
    // Comes after the update, so the history entry follows the change it records. It runs on the
    // same FQuery and so inside the same transaction.
    TCLayout(FCore, FQuery).InsertBinHistory(binID, QStringLiteral("Properties updated"));
    transaction.Commit();
}

// Gives all listed bins the same reference; a null reference clears it. Unlike UpdateProperties,
// it adds no history row and leaves the modified date and user as they are.
void TCBinMaintenance::SetReference(const QList<int> &binIDs, const QVariant &reference)
{
    // Checked before the transaction starts, so a text that is too long changes no bin. A null has
    // no length to check.
    if (!reference.isNull() && reference.toString().size() > MaxReferenceLength)
        throw Exception(QStringLiteral("The bin reference may hold at most %1 characters.").arg(MaxReferenceLength));
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    // Commit is reached only after the last bin, so an error on the third of five bins also keeps
    // the first two from being committed. An id without a bin updates no row and raises nothing.
    for (int binID : binIDs)
        RunSQL(FQuery, QStringLiteral("Update BINS Set REFERENCE = :REFERENCE Where BINID = :BINID"),
               {{QStringLiteral("REFERENCE"), reference.isNull() ? QVariant() : QVariant(reference.toString())},
                {QStringLiteral("BINID"), binID}});
    FQuery.Close();
    transaction.Commit();
}
