/*
 * Searches and edits storage bins and the pick-face item each one may hold, over PostgreSQL. The
 * Prepare methods only set the SQL and parameters on a query handed in by the caller, while the
 * other database methods run on the shared FQuery, so a result has to be read and closed before
 * the next statement or helper uses it. Writes run inside a transaction and commit as their last
 * step, so an exception on the way leaves before the commit. Apart from the reference, a change to
 * a bin also adds a history row through TCLayout in the same transaction. Client ids are the one
 * user-dependent value placed directly in SQL text, and they are parsed as integers first.
 */
#include "setup/bins/uBinMaintenance.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/grid/uGridTools.h"
#include "core/stock/uSlotting.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "platform/db/pgtransaction.h"
#include "platform/exception.h"
#include "setup/layout/uLayout.h"

#include <QStringList>

#include <cmath>

namespace binmaint_detail {

// Conditions and their text parameters, added only for a filled value.
struct TBinConditions {
    // Complete SQL conditions, which the callers join with And. Conditions that need no parameter
    // are appended here directly.
    QStringList Where;
    // Parameter name and value, held back until the statement text exists and Bind can set them.
    QList<std::pair<QString, QString>> Texts;
    QList<std::pair<QString, qint64>> Ints;

    // Adds the condition and its value together, so no placeholder is left without a value. For
    // column b.BINNO and value " A1 " it adds "b.BINNO = :BINNO" and binds "A1". The match is
    // exact, and a value of spaces alone counts as no filter.
    void Text(const QString &column, const QString &param, const QString &value)
    {
        const QString v = value.trimmed();
        if (v.isEmpty())
            return;
        Where << column + QStringLiteral(" = :") + param;
        Texts << std::pair{param, v};
    }
    // Zero or a negative id means that no choice was made, so it adds no condition.
    void Id(const QString &column, const QString &param, int value)
    {
        if (value <= 0)
            return;
        Where << column + QStringLiteral(" = :") + param;
        Ints << std::pair{param, qint64(value)};
    }
    // Has to follow SetSQL on the same query, because the parameter names come from the text of
    // that statement.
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
    // The ids are later joined into an In list as plain text, not bound as parameters. Parsing
    // each part and writing the number out again keeps anything else out of the SQL: "3, x,,7"
    // gives "3" and "7".
    for (const QString &id : core.User().FClientIDs.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int v = id.trimmed().toInt(&ok);
        if (ok)
            ids << QString::number(v);
    }
    // The list may be empty. Callers have to treat that case apart, since "In ()" is not valid
    // SQL.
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

// Builds the bin list from the filled filter fields and leaves the query closed, with its
// parameters set. A filter on an item, customer or product column also drops the bins without a
// pick-face item, because those columns are Null for them.
void TCBinMaintenance::PrepareBinSearch(const TBinSearchFilter &filter, const QString &sort, TPgQuery &list) const
{
    bmd::TBinConditions c;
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
    // This condition and the next carry no parameter, so they bypass Id and Text.
    if (filter.UnassignedOnly)
        c.Where << QStringLiteral("b.RPLITEMID Is Null");
    // The sum is Null for a bin without any lines, hence the Coalesce. A bin whose handling units
    // hold no quantity counts as empty too.
    if (filter.EmptyOnly)
        c.Where << QStringLiteral("Coalesce(s.UNITQTY, 0) = 0");
    // A pick face of a client the user does not work for stays out of sight.
    const QStringList clients = bmd::UserClientIDs(FCore);
    // This condition is added in every case, so the text after "Where" is never blank. With
    // clients 3 and 7 it reads "(b.RPLITEMID Is Null Or cu.CLIENTID In (3,7))". A user without
    // clients sees only the bins that have no item assigned.
    c.Where << (clients.isEmpty() ? QStringLiteral("b.RPLITEMID Is Null")
                                  : QStringLiteral("(b.RPLITEMID Is Null Or cu.CLIENTID In (%1))")
                                        .arg(clients.join(QLatin1Char(','))));

    list.Close();
    // The joins are Left Joins so that a bin without an area, item or dimension still gives a row.
    // The quantity comes from a lateral subquery that returns exactly one row per bin, so several
    // lines in a bin do not multiply it. DIMENSIONS is joined twice: d1 is the size of the bin
    // itself, d2 the size set for replenishing its item.
    list.SetSQL(QStringLiteral(
                    "Select a.BUILDINGID, bu.BUILDINGNO, a.AREANO, a.AREADESC, b.BINID, b.BINNO, b.BINDESC, b.BINDIMID, "
                    "d1.DIMENSIONCODE as BINDIMCODE, d1.DIMCUBE as BINDIMCUBE, b.RPLITEMID, cl.CLIENTNO, cl.CLIENTDESC, "
                    "cu.CUSTOMERNO, cu.CUSTOMERDESC, i.ITEMATT1, i.ITEMATT2, dp.DEPARTMENTDESC, p.STYLENO, p.STYLEDESC, "
                    "p.COLOURDESC, p.SIZEDESC, p.SKUNO, p.PRODUCTCUBE, b.RPLENABLED, b.RPLMAXQTY, b.RPLROQTY, "
                    "b.RPLSOURCEAREANOLIST, b.RPLITEMDIMID, d2.DIMENSIONCODE as RPLITEMDIMCODE, b.RPLITEMQTY, "
                    "b.RPLLASTCHECK, b.RPLSOHQTY, b.RPLWIPQTY, b.RPLROUTEDQTY, b.RPLSHORTQTY, b.RPLLASTROUTENO, "
                    "b.DECANTENABLED, b.DECANTBUFFER, b.IGNOREONCEOFFRPLQTY, b.REFERENCE, s.UNITQTY, ") +
                RowVersionColumn(QStringLiteral("BINS"), QStringLiteral("b")) +
                QStringLiteral(" From BINS b "
                    "Left Join AREAS a on a.AREAID = b.AREAID "
                    "Left Join BUILDINGS bu on bu.BUILDINGID = a.BUILDINGID ") +
                QLatin1String(bmd::kItemJoins) +
                QStringLiteral("Left Join DIMENSIONS d1 on d1.DIMENSIONID = b.BINDIMID "
                               "Left Join DIMENSIONS d2 on d2.DIMENSIONID = b.RPLITEMDIMID ") +
                QLatin1String(bmd::kUnitQtyJoin) + QStringLiteral("Where ") + c.Where.join(QStringLiteral(" And ")) +
                OrderByClause(sort, QStringLiteral("BUILDINGNO, AREANO, BINNO")));
    c.Bind(list);
}

// Gives one row per line in the bin. A handling unit without lines still appears once, with the
// line and item columns Null, because HULINE is a Left Join.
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

// Area and sizes are looked up through the ids kept in the history row, so they show what the bin
// had at that time. UNITQTY is different: it is the stock in the bin now, the same figure on every
// row. The inner join to BINS supplies the alias b that the quantity subquery refers to, and it
// also means that a bin deleted from BINS lists no history.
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

// Saves description and size only if the row still matches what the user loaded.
void TCBinMaintenance::UpdateProperties(int binID, const QString &description, int dimensionID,
                                        const TLoadedRows &loaded)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    // The check selects the row For Update and so locks it until the transaction ends. Without the
    // lock another user could change the bin between the comparison and the update below.
    CheckUnchanged(FQuery, loaded, QStringLiteral("Select ") + RowVersionColumn(QStringLiteral("BINS")) + QStringLiteral(", BINDESC, BINDIMID From BINS Where BINID = :ID For Update"),
                   {{QStringLiteral("ID"), binID}}, RecordChangedText, QStringLiteral("The bin no longer exists."));
    RunSQL(FQuery,
           QStringLiteral("Update BINS Set BINDESC = :BINDESC, BINDIMID = :BINDIMID, MODIFIEDDATE = now(), "
                          "MODIFIEDUID = :UID Where BINID = :BINID"),
           {{QStringLiteral("BINDESC"), TextOrNull(description)},
            {QStringLiteral("BINDIMID"), dimensionID},
            {QStringLiteral("UID"), FCore.User().FUID},
            {QStringLiteral("BINID"), binID}});
    // The count belongs to the update just run, so it is taken before the query is closed and used
    // again for the history row.
    const int written = FQuery.RowsAffected();
    FQuery.Close();
    if (written == 0)
        throw Exception(QStringLiteral("The bin no longer exists."));
    // Written before the commit, so that the change and its history row are stored together or not
    // at all.
    TCLayout(FCore, FQuery).InsertBinHistory(binID, QStringLiteral("Properties updated"));
    transaction.Commit();
}

// Sets one reference on several bins, each paired with the reference the user saw for it. The
// single commit follows the last bin, so an exception at any bin leaves the whole list
// uncommitted.
void TCBinMaintenance::SetReference(const QList<std::pair<int, QVariant>> &shownBins, const QVariant &reference)
{
    // Tested before the transaction starts, so an overlong text costs no database work.
    if (!reference.isNull() && reference.toString().size() > MaxReferenceLength)
        throw Exception(QStringLiteral("The bin reference may hold at most %1 characters.").arg(MaxReferenceLength));
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    for (const auto &[binID, shown] : shownBins) {
        // The shown value is part of the Where clause, so the update writes only while the stored
        // reference is still the one on screen. "is not distinct from" lets Null match Null; with
        // a plain "=" a bin that had no reference yet could never be given one.
        RunSQL(FQuery,
               QStringLiteral("Update BINS Set REFERENCE = :REFERENCE Where BINID = :BINID "
                              "And REFERENCE is not distinct from :SHOWN"),
               {{QStringLiteral("REFERENCE"), reference.isNull() ? QVariant() : QVariant(reference.toString())},
                {QStringLiteral("BINID"), binID},
                {QStringLiteral("SHOWN"), shown.isNull() ? QVariant() : QVariant(shown.toString())}});
        // An update that hits no row can mean a missing bin or a reference changed by someone
        // else. The existence query is passed along to tell the two apart.
        CheckSetOne(FQuery, QStringLiteral("Select 1 From BINS Where BINID = :BINID"), {{QStringLiteral("BINID"), binID}},
                    QStringLiteral("The bin no longer exists."));
    }
    FQuery.Close();
    transaction.Commit();
}

// --- pick faces

void TCBinMaintenance::PrepareItemSearch(const TPickFaceItemSearch &search, TPgQuery &list) const
{
    // As in the bin search, blank criteria add nothing. The first condition comes from the client
    // choice and is present either way, so the Where clause below always has content.
    bmd::TBinConditions c;
    if (search.ClientID > 0) {
        c.Id(QStringLiteral("cu.CLIENTID"), QStringLiteral("CLIENTID"), search.ClientID);
    } else {
        // "[all]" stays within the user's own clients.
        const QStringList clients = bmd::UserClientIDs(FCore);
        // The word "false" is a full SQL condition: a user without clients gets an empty result
        // and not a syntax error.
        c.Where << (clients.isEmpty() ? QStringLiteral("false")
                                      : QStringLiteral("cu.CLIENTID In (%1)").arg(clients.join(QLatin1Char(','))));
    }
    c.Id(QStringLiteral("i.CUSTOMERID"), QStringLiteral("CUSTOMERID"), search.CustomerID);
    c.Text(QStringLiteral("i.ITEMATT1"), QStringLiteral("ITEMATT1"), search.ItemAtt1);
    c.Text(QStringLiteral("i.ITEMATT2"), QStringLiteral("ITEMATT2"), search.ItemAtt2);
    c.Text(QStringLiteral("p.STYLENO"), QStringLiteral("STYLENO"), search.StyleNo);
    c.Text(QStringLiteral("p.SIZEDESC"), QStringLiteral("SIZEDESC"), search.SizeDesc);
    c.Text(QStringLiteral("p.COLOURDESC"), QStringLiteral("COLOURDESC"), search.ColourDesc);
    c.Text(QStringLiteral("p.SKUNO"), QStringLiteral("SKUNO"), search.SKUNo);
    c.Text(QStringLiteral("p.DEPARTMENTNO"), QStringLiteral("DEPARTMENTNO"), search.DepartmentNo);

    // Product criteria narrow the products first, so the search is driven from them.
    const bool byProduct = !(search.StyleNo.trimmed().isEmpty() && search.SizeDesc.trimmed().isEmpty() &&
                             search.ColourDesc.trimmed().isEmpty() && search.SKUNo.trimmed().isEmpty());
    // Both forms are inner joins over the same two tables with the same aliases, so they return
    // the same rows and the rest of the statement fits either. The test above trims the values
    // just as Text does, so a criterion of only spaces does not count.
    const QString from = byProduct ? QStringLiteral("From PRODUCTMASTER p Join ITEMS i on i.PRODUCTID = p.PRODUCTID ")
                                   : QStringLiteral("From ITEMS i Join PRODUCTMASTER p on p.PRODUCTID = i.PRODUCTID ");
    // An item may be the pick-face item of several bins, and Limit 1 keeps the subquery to the
    // single value that a select column allows. Which of the bins it names is not fixed. When the
    // display is off, a typed Null keeps the BINNO column in the result, so readers of the list
    // need no second layout.
    const QString assigned =
        search.DisplayAssignedBin
            ? QStringLiteral("(Select ab.BINNO From BINS ab Where ab.RPLITEMID = i.ITEMID Limit 1)")
            : QStringLiteral("Cast(Null as varchar(30))");
    list.Close();
    list.SetSQL(QStringLiteral("Select i.ITEMID, i.CUSTOMERID, cl.CLIENTDESC, cu.CUSTOMERDESC, i.ITEMATT1, i.ITEMATT2, "
                               "p.STYLENO, p.STYLEDESC, p.COLOURDESC, p.SIZEDESC, p.SKUNO, p.PRODUCTCUBE, "
                               "dp.DEPARTMENTDESC, ") +
                assigned + QStringLiteral(" as BINNO ") + from +
                QStringLiteral("Join CUSTOMERS cu on cu.CUSTOMERID = i.CUSTOMERID "
                               "Left Join CLIENTS cl on cl.CLIENTID = cu.CLIENTID "
                               "Left Join DEPARTMENTS dp on dp.DEPARTMENTNO = p.DEPARTMENTNO Where ") +
                c.Where.join(QStringLiteral(" And ")) +
                QStringLiteral(" Order By i.CUSTOMERID, p.STYLENO, p.COLOURDESC, p.SIZEDESC, i.ITEMID"));
    c.Bind(list);
}

// Fills at most nine tenths of the bin's cube and rounds down to whole units. A bin of 2.0 and a
// product of 0.5 give 1.8 / 0.5 = 3.6, so 3. A product too large for the bin gives 0, which
// differs from the empty result used for an unknown cube: 0 is stored as a maximum, the empty
// result as Null.
std::optional<int> TCBinMaintenance::MaxQtyFromCubes(const QVariant &binCube, const QVariant &productCube)
{
    if (binCube.isNull() || productCube.isNull())
        return std::nullopt;
    const double bin = binCube.toDouble();
    const double product = productCube.toDouble();
    // Keeps a product cube of zero out of the division below, and treats a cube of zero or less as
    // unknown.
    if (bin <= 0 || product <= 0)
        return std::nullopt;
    // A hair of tolerance, so 0.9 of 1.0 over 0.3 is the 3 units it is, not 2.
    return int(std::floor(bin * 0.9 / product + 1e-9));
}

// Collects the facts about putting this item into this bin and changes nothing. It takes no locks,
// so the answer can be out of date by the time of the assignment. AssignItem does not rely on it
// and reads the bin again.
TPickFaceAssignState TCBinMaintenance::ReadAssignState(int binID, int itemID)
{
    TPickFaceAssignState state;
    RunSQL(FQuery,
           QStringLiteral("Select b.BINNO, b.RPLITEMID, (Select Coalesce(Sum(l.UNITQTY), 0) From HUHEADER h "
                          "Join HULINE l on l.HUID = h.HUID Where h.BINID = b.BINID) as UNITQTY "
                          "From BINS b Where b.BINID = :BINID"),
           {{QStringLiteral("BINID"), binID}});
    // For an unknown bin the remaining reads are skipped. BinExists is set only after this point,
    // so it has to be tested before the other values mean anything.
    if (FQuery.Eof()) {
        FQuery.Close();
        return state;
    }
    state.BinExists = true;
    state.BinNo = FQuery.FieldByName("BINNO").AsString().trimmed();
    state.RPLItemID = FQuery.FieldByName("RPLITEMID").AsInteger();
    state.UnitQty = FQuery.FieldByName("UNITQTY").AsLargeInt();
    FQuery.Close();

    RunSQL(FQuery,
           QStringLiteral("Select p.PRODUCTCUBE From ITEMS i Join PRODUCTMASTER p on p.PRODUCTID = i.PRODUCTID "
                          "Where i.ITEMID = :ITEMID"),
           {{QStringLiteral("ITEMID"), itemID}});
    // Eof is tested first, as there is no field to read without a row. A missing item, a missing
    // product, and a Null or zero cube all give false, the same cubes for which MaxQtyFromCubes
    // returns no quantity.
    state.ItemHasCube = !FQuery.Eof() && !FQuery.Fields(0).IsNull() && FQuery.Fields(0).AsFloat() > 0;
    FQuery.Close();

    // Looks for the item in a different bin; the bin in question is left out so that it does not
    // report itself. With several matches any one of them may be named.
    RunSQL(FQuery,
           QStringLiteral("Select b.BINNO, a.AREANO From BINS b Left Join AREAS a on a.AREAID = b.AREAID "
                          "Where b.RPLITEMID = :ITEMID And b.BINID <> :BINID Limit 1"),
           {{QStringLiteral("ITEMID"), itemID}, {QStringLiteral("BINID"), binID}});
    if (!FQuery.Eof()) {
        state.OtherBinNo = FQuery.FieldByName("BINNO").AsString().trimmed();
        state.OtherAreaNo = FQuery.FieldByName("AREANO").AsString().trimmed();
    }
    FQuery.Close();

    // "Is Distinct From" also catches lines whose ITEMID is Null, which "<>" would pass over.
    RunSQL(FQuery,
           QStringLiteral("Select l.UNITQTY From HUHEADER h Join HULINE l on l.HUID = h.HUID "
                          "Where h.BINID = :BINID And l.ITEMID Is Distinct From :ITEMID "
                          "Order By h.HUNO, l.HULINEID Limit 1"),
           {{QStringLiteral("BINID"), binID}, {QStringLiteral("ITEMID"), itemID}});
    // This is the quantity of the first differing line by handling unit number, not a total. If
    // the bin holds 10 of item 5, then 4 and 6 of item 8, asking for item 5 gives 4. When all
    // lines match the item, the value is not set.
    if (!FQuery.Eof())
        state.DifferingQty = FQuery.Fields(0).AsLargeInt();
    FQuery.Close();
    return state;
}

namespace binmaint_detail {

// The place and cube of a bin.
struct TPickFaceBin {
    int BinID = 0;
    QString BinNo;
    int AreaID = 0;
    int BuildingID = 0;
    // Kept as a variant so that a Null cube reaches MaxQtyFromCubes as Null and does not turn into
    // 0.
    QVariant DimCube;
};

// Copies the current row, so the query can be closed and used again afterwards. The caller has to
// make sure there is a row, and closes the query itself.
TPickFaceBin ReadPickFaceBin(TPgQuery &query)
{
    TPickFaceBin bin;
    bin.BinID = query.FieldByName("BINID").AsInteger();
    bin.BinNo = query.FieldByName("BINNO").AsString().trimmed();
    bin.AreaID = query.FieldByName("AREAID").AsInteger();
    bin.BuildingID = query.FieldByName("BUILDINGID").AsInteger();
    bin.DimCube = query.FieldByName("DIMCUBE").AsVariant();
    return bin;
}

// Ends in a space because the callers append their Where clause directly. The Left Joins keep bins
// that have no area or size; without a size the cube is Null and no maximum quantity is worked
// out.
const char *const kPickFaceBinSelect = "Select b.BINID, b.BINNO, b.AREAID, a.BUILDINGID, d.DIMCUBE From BINS b "
                                       "Left Join AREAS a on a.AREAID = b.AREAID "
                                       "Left Join DIMENSIONS d on d.DIMENSIONID = b.BINDIMID ";

// The item's product cube and SKU.
std::pair<QVariant, QString> PickFaceProduct(TPgQuery &query, int itemID)
{
    // PRODUCTMASTER is a Left Join, so an item without a product still gives a row, with both
    // values Null.
    RunSQL(query,
           QStringLiteral("Select p.PRODUCTCUBE, p.SKUNO From ITEMS i Left Join PRODUCTMASTER p "
                          "on p.PRODUCTID = i.PRODUCTID Where i.ITEMID = :ITEMID"),
           {{QStringLiteral("ITEMID"), itemID}});
    // Stays a Null cube and an empty SKU when the item is not found, which leads to an assignment
    // without a maximum quantity.
    std::pair<QVariant, QString> product;
    if (!query.Eof())
        product = {query.Fields(0).AsVariant(), query.Fields(1).AsString().trimmed()};
    query.Close();
    return product;
}

// Relies on the transaction opened by AssignItem or AutoAssign and does not commit. Slotting rules
// are not tested here, so a caller has to do that first.
void SetPickFaceItem(TCore &core, TPgQuery &query, int binID, int itemID, const std::optional<int> &maxQty)
{
    // The maximum quantity is replaced along with the item, even by Null when a cube is unknown,
    // because the old figure was for another product.
    RunSQL(query,
           QStringLiteral("Update BINS Set RPLITEMID = :ITEMID, RPLMAXQTY = :MAXQTY, MODIFIEDDATE = now(), "
                          "MODIFIEDUID = :UID Where BINID = :BINID"),
           {{QStringLiteral("ITEMID"), itemID},
            {QStringLiteral("MAXQTY"), maxQty ? QVariant(*maxQty) : QVariant()},
            {QStringLiteral("UID"), core.User().FUID},
            {QStringLiteral("BINID"), binID}});
    query.Close();
    TCLayout(core, query).InsertBinHistory(binID, QStringLiteral("Item assigned"));
}

} // namespace binmaint_detail

// Assigns one item to a named bin. Any item already set there is replaced without a question.
void TCBinMaintenance::AssignItem(int binID, int itemID)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    RunSQL(FQuery, QLatin1String(bmd::kPickFaceBinSelect) + QStringLiteral("Where b.BINID = :BINID"),
           {{QStringLiteral("BINID"), binID}});
    if (FQuery.Eof()) {
        FQuery.Close();
        throw Exception(QStringLiteral("The bin no longer exists."));
    }
    // The values are copied out before the query is closed, as the slotting check below runs on
    // the same query object.
    const bmd::TPickFaceBin bin = bmd::ReadPickFaceBin(FQuery);
    FQuery.Close();
    // The rules are asked about the building, the area and the bin itself. A refusal throws before
    // anything has been written.
    if (!gSlotting->ItemAllowed(FQuery, itemID, bin.BuildingID, bin.AreaID, bin.BinID))
        throw Exception(QStringLiteral("Slotting rules does not allow the selected item into the selected bin"));
    const auto product = bmd::PickFaceProduct(FQuery, itemID);
    bmd::SetPickFaceItem(FCore, FQuery, binID, itemID, MaxQtyFromCubes(bin.DimCube, product.first));
    transaction.Commit();
}

// Walks the items in the given order and gives each one that has no bin yet the next free bin by
// number. With A1 taken, A2 and A3 free, a start of A1 and items 5, 6, 7, 8 of which 6 already has
// a bin: 5 goes to A2, 6 counts as Already, 7 goes to A3 and 8 as NotAssigned. The whole run is
// one transaction. Unless an exception ends it, each item raises one counter and calls step once.
TPickFaceAutoAssignCounts TCBinMaintenance::AutoAssign(const QList<int> &itemIDs, const QString &startBinNo,
                                                       const std::function<void()> &step)
{
    TPickFaceAutoAssignCounts counts;
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    // Every bin from the start up to the last one filled is taken by then, so the next
    // search goes on after it instead of walking them again; once none is left, none is.
    QString after;
    // Once set it stays set, so the remaining items skip the bin search but are still checked for
    // an existing bin.
    bool noneLeft = false;
    for (int itemID : itemIDs) {
        // Runs inside the same transaction and so sees the assignments made earlier in this run.
        // An item listed twice gets one bin and counts as Already the second time.
        if (SelectInt(FQuery, QStringLiteral("Select 1 From BINS Where RPLITEMID = :ITEMID Limit 1"),
                      {{QStringLiteral("ITEMID"), itemID}}) > 0) {
            ++counts.Already;
            if (step)
                step();
            continue;
        }
        if (!noneLeft) {
            // The first search includes the start bin with ">=", the later ones use ">" to go past
            // the bin just filled. A null "after" marks that no bin has been filled yet. Numbers
            // compare as text, so A10 normally comes before A2.
            RunSQL(FQuery,
                   QLatin1String(bmd::kPickFaceBinSelect) +
                       (after.isNull() ? QStringLiteral("Where b.RPLITEMID Is Null And b.BINNO >= :FROM ")
                                       : QStringLiteral("Where b.RPLITEMID Is Null And b.BINNO > :FROM ")) +
                       QStringLiteral("Order By b.BINNO Limit 1"),
                   {{QStringLiteral("FROM"), after.isNull() ? startBinNo.trimmed() : after}});
            noneLeft = FQuery.Eof();
        }
        if (noneLeft) {
            FQuery.Close();
            ++counts.NotAssigned;
            if (step)
                step();
            continue;
        }
        const bmd::TPickFaceBin bin = bmd::ReadPickFaceBin(FQuery);
        // Takes the number as stored, not the trimmed copy in bin, because the next search
        // compares it with the column. It has to be read before the query is closed.
        after = FQuery.FieldByName("BINNO").AsString();
        FQuery.Close();
        const auto product = bmd::PickFaceProduct(FQuery, itemID);
        // A refused bin is not skipped in favour of the next one: the exception ends the run
        // before the commit, so the assignments made so far are not committed either. The SKU and
        // bin number in the message show where it stopped.
        if (!gSlotting->ItemAllowed(FQuery, itemID, bin.BuildingID, bin.AreaID, bin.BinID))
            throw Exception(QStringLiteral("Slotting rules does not allow SKU ") + product.second +
                            QStringLiteral(" into bin ") + bin.BinNo);
        bmd::SetPickFaceItem(FCore, FQuery, bin.BinID, itemID, MaxQtyFromCubes(bin.DimCube, product.first));
        ++counts.Now;
        if (step)
            step();
    }
    transaction.Commit();
    return counts;
}

// Removes the pick-face item from one bin and returns true only if that was done. False means that
// the user declined, or that it failed while raiseErrors was off. It never commits; UnassignOne
// and UnassignAll do that.
bool TCBinMaintenance::UnassignBin(int binID, int rplItemID, bool raiseErrors, bool clearSettings)
{
    // Under a savepoint, so a bin that fails half-way leaves the caller's other bins.
    std::optional<TPgSavepoint> savepoint;
    // A savepoint can exist only inside an open transaction. PostgreSQL refuses further statements
    // in a transaction after one has failed, until it is rolled back to a savepoint, so without
    // this one failed statement would also stop the bins that follow in UnassignAll.
    if (FQuery.Connection() && FQuery.Connection()->InTransaction())
        savepoint.emplace(*FQuery.Connection());
    try {
        const TSqlParams bin{{QStringLiteral("BINID"), binID}};
        // A handling unit standing in the bin is enough to refuse, even one without any lines.
        if (SelectInt(FQuery, QStringLiteral("Select 1 From HUHEADER Where BINID = :BINID Limit 1"), bin) > 0)
            throw Exception(QStringLiteral("The bin cannot be unassigned - it still contains stock."));
        if (SelectInt(FQuery, QStringLiteral("Select 1 From HUROUTE Where BINID = :BINID Limit 1"), bin) > 0)
            throw Exception(QStringLiteral(
                "The bin cannot be unassigned - it is the destination of a movement job that has already been created."));
        // Uses the item id passed in by the caller, not one read from the bin, and a value of 0
        // skips the question. The sum covers all lines of the item with this status, in whatever
        // bin they stand.
        if (rplItemID > 0) {
            RunSQL(FQuery,
                   QStringLiteral("Select Coalesce(Sum(UNITQTY), 0) From HULINE Where ITEMID = :ITEMID "
                                  "And STATUSID = 1072"),
                   {{QStringLiteral("ITEMID"), rplItemID}});
            // A sum without grouping returns exactly one row, and Coalesce turns "no lines" into
            // 0, so neither Eof nor Null needs a test.
            const qint64 decanting = FQuery.Fields(0).AsLargeInt();
            FQuery.Close();
            // The question is shown while the transaction is open, so rows changed for earlier
            // bins stay locked until the user answers.
            if (decanting > 0 &&
                !Confirm(QStringLiteral("Decanting tasks totalling ") + FormatThousands(decanting) +
                         QStringLiteral(" units exist for this RPL Item.\n\n"
                                        "Are you sure you want to continue and unassign this bin?"))) {
                // Nothing has been written for this bin yet, so there is nothing to roll back and
                // releasing the savepoint is enough.
                if (savepoint)
                    savepoint->Release();
                return false;
            }
        }
        // Without clearSettings only the link to the item goes, and values such as the re-order
        // quantity and source areas stay on the bin. With it, the listed settings and the figures
        // from the last replenishment check are set to Null in the same update.
        RunSQL(FQuery,
               QStringLiteral("Update BINS Set RPLITEMID = Null, MODIFIEDDATE = now(), MODIFIEDUID = :UID") +
                   (clearSettings ? QStringLiteral(", RPLITEMDIMID = Null, RPLMAXQTY = Null, RPLROQTY = Null, "
                                                   "RPLSOURCEAREANOLIST = Null, RPLSOURCEAREAIDLIST = Null, "
                                                   "DECANTBUFFER = Null, RPLLASTCHECK = Null, RPLSOHQTY = Null, "
                                                   "RPLWIPQTY = Null, RPLROUTEDQTY = Null, RPLLASTROUTENO = Null, "
                                                   "RPLSHORTQTY = Null")
                                  : QString()) +
                   QStringLiteral(" Where BINID = :BINID"),
               {{QStringLiteral("UID"), FCore.User().FUID}, {QStringLiteral("BINID"), binID}});
        FQuery.Close();
        TCLayout(FCore, FQuery).InsertBinHistory(binID, QStringLiteral("Item unassigned"));
        // Comes after the history row, so a failure while writing that row still undoes the update
        // of the bin.
        if (savepoint)
            savepoint->Release();
        return true;
    } catch (const std::exception &e) {
        // Closes whatever result the failed step left open before the query's connection is used
        // for the rollback.
        FQuery.Close();
        if (savepoint) {
            try {
                // A failure of the rollback itself is swallowed, so that the first error is the
                // one reported below.
                savepoint->RollbackTo();
            } catch (...) {
            }
        }
        // Without raiseErrors the reason is dropped and the caller learns only that this bin was
        // not done.
        if (raiseErrors)
            throw Exception(QStringLiteral("UnassignBin: ") + ExceptionText(e));
        return false;
    }
}

// Errors are raised here, so a failure leaves before the commit and reaches the user. If the user
// declines the decanting question, nothing has changed and the commit has nothing to store.
void TCBinMaintenance::UnassignOne(int binID, int rplItemID, bool clearSettings)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    UnassignBin(binID, rplItemID, true, clearSettings);
    transaction.Commit();
}

// Takes pairs of bin id and item id. A bin that fails or is declined is passed over while the
// others are still committed: of three bins with stock in the second, the first and third are
// unassigned and the result is 2.
int TCBinMaintenance::UnassignAll(const QList<std::pair<int, int>> &bins, bool clearSettings)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    int done = 0;
    for (const auto &[binID, itemID] : bins)
        if (UnassignBin(binID, itemID, false, clearSettings))
            ++done;
    transaction.Commit();
    return done;
}

// Turns a comma-separated list of area numbers into the matching list of area ids. Given " B1, ,A2
// ", where B1 has id 7 and A2 has id 4, it returns "7,4". A blank list returns an empty string
// without a query. Numbers without a match drop out, and it throws only when none match.
QString TCBinMaintenance::ResolveSourceAreaIDs(const QString &areaNos)
{
    QStringList numbers;
    for (const QString &no : areaNos.trimmed().split(QLatin1Char(',')))
        if (!no.trimmed().isEmpty())
            numbers << no.trimmed();
    if (numbers.isEmpty())
        return QString();
    // The numbers travel as one array parameter, in the order given.
    QStringList quoted;
    // Builds the elements of a PostgreSQL array literal, quoted so that spaces or braces in a
    // number stay part of it. Backslashes are doubled before the quotes are escaped; in the other
    // order the backslash added for a quote would be doubled as well. The loop takes a copy
    // because replace changes the string.
    for (QString no : numbers)
        quoted << QLatin1Char('"') + no.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
                                       .replace(QLatin1Char('"'), QStringLiteral("\\\"")) +
                      QLatin1Char('"');
    // With Ordinality numbers the array elements, and sorting by that number restores the order
    // the user typed, which a join alone does not promise.
    RunSQL(FQuery,
           QStringLiteral("Select a.AREAID From Unnest(Cast(:NOS as text[])) With Ordinality n(AREANO, AT) "
                          "Join AREAS a on a.AREANO = n.AREANO Order By n.AT"),
           {{QStringLiteral("NOS"), QLatin1Char('{') + quoted.join(QLatin1Char(',')) + QLatin1Char('}')}});
    QStringList ids;
    // A number typed twice gives its id once, at its first place. If several areas share one
    // number, each of their ids is kept.
    for (; !FQuery.Eof(); FQuery.Next())
        if (!ids.contains(FQuery.Fields(0).AsString()))
            ids << FQuery.Fields(0).AsString();
    FQuery.Close();
    if (ids.isEmpty())
        throw Exception(QStringLiteral("Invalid source locations"));
    return ids.join(QLatin1Char(','));
}

// A blank code returns 0 without a query. If several dimensions share the code, the lowest id is
// taken, so the result is the same each time.
int TCBinMaintenance::FindDimensionIDByCode(const QString &code)
{
    if (code.trimmed().isEmpty())
        return 0;
    return SelectInt(FQuery,
                     QStringLiteral("Select DIMENSIONID From DIMENSIONS Where DIMENSIONCODE = :CODE "
                                    "Order By DIMENSIONID Limit 1"),
                     {{QStringLiteral("CODE"), code.trimmed()}});
}

// Finds an item by its exact client, customer and SKU numbers, within the user's own clients.
// Null, blank and empty ITEMATT1 values are treated alike, so an empty argument finds the items
// without that attribute. The lowest id wins if several match.
int TCBinMaintenance::FindRPLItem(const QString &clientNo, const QString &customerNo, const QString &skuNo,
                                  const QString &itemAtt1)
{
    const QStringList clients = bmd::UserClientIDs(FCore);
    // Leaves early because an empty list would produce "In ()", which PostgreSQL rejects.
    if (clients.isEmpty())
        return 0;
    return SelectInt(FQuery,
                     QStringLiteral("Select i.ITEMID From ITEMS i Join CUSTOMERS cu on cu.CUSTOMERID = i.CUSTOMERID "
                                    "Join CLIENTS cl on cl.CLIENTID = cu.CLIENTID "
                                    "Join PRODUCTMASTER p on p.PRODUCTID = i.PRODUCTID "
                                    "Where cl.CLIENTNO = :CLIENTNO And cu.CUSTOMERNO = :CUSTOMERNO And p.SKUNO = :SKUNO "
                                    "And Coalesce(Trim(i.ITEMATT1), '') = :ITEMATT1 And cl.CLIENTID In (%1) "
                                    "Order By i.ITEMID Limit 1")
                         .arg(clients.join(QLatin1Char(','))),
                     {{QStringLiteral("CLIENTNO"), clientNo.trimmed()},
                      {QStringLiteral("CUSTOMERNO"), customerNo.trimmed()},
                      {QStringLiteral("SKUNO"), skuNo.trimmed()},
                      {QStringLiteral("ITEMATT1"), itemAtt1.trimmed()}});
}

// An empty result means that no ratio is recorded for this item and dimension, which the caller
// can tell apart from a recorded quantity of 0.
std::optional<int> TCBinMaintenance::FindItemDimRatio(int itemID, int dimensionID)
{
    RunSQL(FQuery, QStringLiteral("Select DIMQTY From ITEMDIMRATIO Where ITEMID = :ITEMID And DIMID = :DIMID"),
           {{QStringLiteral("ITEMID"), itemID}, {QStringLiteral("DIMID"), dimensionID}});
    std::optional<int> quantity;
    if (!FQuery.Eof())
        quantity = FQuery.Fields(0).AsInteger();
    FQuery.Close();
    return quantity;
}

// Builds display texts paired with the dimension id, not with an id of the ratio. A dimension BOX
// of 40 by 30 by 20 that holds 12 units gives "BOX (40x30x20) - 12".
QList<std::pair<QString, int>> TCBinMaintenance::ItemDimRatioEntries(int itemID)
{
    QList<std::pair<QString, int>> entries;
    if (itemID <= 0)
        return entries;
    RunSQL(FQuery,
           QStringLiteral("Select d.DIMENSIONID, d.DIMENSIONCODE, d.DIMLENGTH, d.DIMWIDTH, d.DIMHEIGHT, r.DIMQTY "
                          "From ITEMDIMRATIO r Join DIMENSIONS d on d.DIMENSIONID = r.DIMID "
                          "Where r.ITEMID = :ITEMID Order By d.DIMENSIONCODE"),
           {{QStringLiteral("ITEMID"), itemID}});
    for (; !FQuery.Eof(); FQuery.Next())
        entries.append({FQuery.FieldByName("DIMENSIONCODE").AsString().trimmed() + QStringLiteral(" (") +
                            FQuery.FieldByName("DIMLENGTH").AsString() + QLatin1Char('x') +
                            FQuery.FieldByName("DIMWIDTH").AsString() + QLatin1Char('x') +
                            FQuery.FieldByName("DIMHEIGHT").AsString() + QStringLiteral(") - ") +
                            FQuery.FieldByName("DIMQTY").AsString(),
                        FQuery.FieldByName("DIMENSIONID").AsInteger()});
    FQuery.Close();
    return entries;
}

// Checks the settings against each other first, then locks the bin, compares it with what the user
// loaded and writes. The first five tests need no database, so they come before the transaction.
void TCBinMaintenance::UpdateRPLSettings(int binID, const TRPLSettings &s, const TLoadedRows &loaded)
{
    // Equal quantities pass: a maximum of 10 allows a re-order quantity of 10 but not 11.
    if (s.ROQty > s.MaxQty)
        throw Exception(QStringLiteral("The re-order quantity cannot be more than the maximum quantity"));
    // Source areas may be blank while replenishment is off, so a bin can be saved before it is set
    // up in full.
    if (s.Enabled && s.SourceAreas.trimmed().isEmpty())
        throw Exception(QStringLiteral("The replenishment source areas cannot be blank"));
    if (s.UseItemDim && s.ItemDimID <= 0)
        throw Exception(QStringLiteral("RPL source dimension cannot be blank"));
    if (s.UseItemQty && s.ItemQty <= 0)
        throw Exception(QStringLiteral("RPL source quantity cannot be zero or less"));
    if (s.SourceAreas.trimmed().size() > 500)
        throw Exception(QStringLiteral("The source area numbers cannot be longer than 500 characters"));
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    // Decanting needs the dimension and quantity written here, so its switch is compared too.
    CheckUnchanged(FQuery, loaded,
                   QStringLiteral("Select ") + RowVersionColumn(QStringLiteral("BINS")) + QStringLiteral(", RPLENABLED, RPLMAXQTY, RPLROQTY, RPLSOURCEAREANOLIST, RPLITEMDIMID, "
                                  "RPLITEMQTY, IGNOREONCEOFFRPLQTY, DECANTENABLED From BINS Where BINID = :ID "
                                  "For Update"),
                   {{QStringLiteral("ID"), binID}}, RecordChangedText, QStringLiteral("The bin no longer exists."));
    // Looked up before the update, so that a list without any known area throws and nothing is
    // written. The typed numbers and the ids found are stored side by side, and both have to be
    // written together to stay in step.
    const QString ids = ResolveSourceAreaIDs(s.SourceAreas);
    // A dimension or quantity whose switch is off is stored as Null, whatever value the settings
    // still carry. That Null is what UpdateDecantSettings later reads as "not specified".
    RunSQL(FQuery,
           QStringLiteral("Update BINS Set RPLENABLED = :ENABLED, RPLMAXQTY = :MAXQTY, RPLROQTY = :ROQTY, "
                          "RPLSOURCEAREANOLIST = :NOS, RPLSOURCEAREAIDLIST = :IDS, RPLITEMDIMID = :DIMID, "
                          "RPLITEMQTY = :ITEMQTY, IGNOREONCEOFFRPLQTY = :IGNORE, MODIFIEDDATE = now(), "
                          "MODIFIEDUID = :UID Where BINID = :BINID"),
           {{QStringLiteral("ENABLED"), s.Enabled ? 1 : 0},
            {QStringLiteral("MAXQTY"), s.MaxQty},
            {QStringLiteral("ROQTY"), s.ROQty},
            {QStringLiteral("NOS"), TextOrNull(s.SourceAreas)},
            {QStringLiteral("IDS"), ids.isEmpty() ? QVariant() : QVariant(ids)},
            {QStringLiteral("DIMID"), s.UseItemDim ? QVariant(s.ItemDimID) : QVariant()},
            {QStringLiteral("ITEMQTY"), s.UseItemQty ? QVariant(s.ItemQty) : QVariant()},
            {QStringLiteral("IGNORE"), s.IgnoreOnceOffQty ? 1 : 0},
            {QStringLiteral("UID"), FCore.User().FUID},
            {QStringLiteral("BINID"), binID}});
    // Taken before Close, and before the history row is written through the same query.
    const int written = FQuery.RowsAffected();
    FQuery.Close();
    if (written == 0)
        throw Exception(QStringLiteral("The bin no longer exists."));
    TCLayout(FCore, FQuery).InsertBinHistory(binID, QStringLiteral("RPL Settings updated"));
    transaction.Commit();
}

// Switching decanting on requires a replenishment dimension and quantity already saved on the bin
// by UpdateRPLSettings. Switching it off is possible without them.
void TCBinMaintenance::UpdateDecantSettings(int binID, bool enabled, double buffer, const TLoadedRows &loaded)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    // The dimension and quantity are compared along with the decant fields, because the tests
    // below depend on them and another user may have changed them since loading.
    CheckUnchanged(FQuery, loaded,
                   QStringLiteral("Select ") + RowVersionColumn(QStringLiteral("BINS")) + QStringLiteral(", DECANTENABLED, DECANTBUFFER, RPLITEMDIMID, RPLITEMQTY From BINS "
                                  "Where BINID = :ID For Update"),
                   {{QStringLiteral("ID"), binID}}, RecordChangedText, QStringLiteral("The bin no longer exists."));
    // Reads the stored values under the row lock, so the tests below use what is in the table and
    // it cannot change before the update.
    RunSQL(FQuery, QStringLiteral("Select RPLITEMDIMID, RPLITEMQTY From BINS Where BINID = :BINID For Update"),
           {{QStringLiteral("BINID"), binID}});
    if (FQuery.Eof()) {
        FQuery.Close();
        throw Exception(QStringLiteral("The bin no longer exists."));
    }
    const bool hasDim = FQuery.Fields(0).AsInteger() > 0;
    // A quantity of 0 counts as not specified, the same as Null.
    const bool hasQty = !FQuery.Fields(1).IsNull() && FQuery.Fields(1).AsInteger() != 0;
    FQuery.Close();
    if (enabled && !hasDim)
        throw Exception(QStringLiteral(
            "Please specify \"Only replenish HUs with dimension\" in the \"Replenishment settings\" tab first."));
    if (enabled && !hasQty)
        throw Exception(QStringLiteral(
            "Please specify \"Only replenish HUs which contains\" in the \"Replenishment settings\" tab first."));
    RunSQL(FQuery,
           QStringLiteral("Update BINS Set DECANTENABLED = :ENABLED, DECANTBUFFER = :BUFFER, MODIFIEDDATE = now(), "
                          "MODIFIEDUID = :UID Where BINID = :BINID"),
           {{QStringLiteral("ENABLED"), enabled ? 1 : 0},
            {QStringLiteral("BUFFER"), buffer},
            {QStringLiteral("UID"), FCore.User().FUID},
            {QStringLiteral("BINID"), binID}});
    // The query is freed here because the history row is written through it next.
    FQuery.Close();
    TCLayout(FCore, FQuery).InsertBinHistory(binID, QStringLiteral("Decant Settings updated"));
    transaction.Commit();
}
