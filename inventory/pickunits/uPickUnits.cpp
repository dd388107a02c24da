/*
 * Creates, edits, lists, assigns, imports and exports pick units, which are the HUHEADER rows of
 * type 2. New numbers are reserved first and then inserted through one shared insert, whether they
 * come from a single entry, a numbered run or a file. The two search methods only build SQL text
 * with its parameters, while the other database methods run their statements on the one shared
 * FQuery, so a result is copied out and closed before the next statement starts. No transaction is
 * begun or committed here: locks, reservations and the undoing of half-done work rest on the one
 * the caller holds. Refusals are thrown as Exception, except in the quantity import, which
 * collects them line by line.
 */
#include "inventory/pickunits/uPickUnits.h"

#include "core/business/uCore.h"
#include "core/business/uMasterData.h"
#include "core/db/uDatabasePG.h"
#include "core/stock/uHUNumbers.h"
#include "core/stock/uSlotting.h"
#include "core/util/uStrings.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "platform/db/pgtransaction.h"
#include "platform/exception.h"

#include <QFile>
#include <QTextStream>

#include <cmath>

namespace pickunits_detail {

// An optional quantity of the files: blank is none, otherwise a whole number.
bool ParseFileQty(const QString &text, QVariant &value)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        // An invalid QVariant counts as null, so a blank field reaches the SQL as null. Whether
        // that null clears a quantity or keeps the stored one is decided by each caller's
        // statement.
        value = QVariant();
        return true;
    }
    // Only what the integer columns hold: a bigger number is refused with the field's
    // name instead of by the server.
    bool ok = false;
    // The conversion fails on fractions and on anything beyond the range of int: "12" gives 12,
    // while "1.5" and "3000000000" are refused.
    const int n = t.toInt(&ok);
    if (!ok)
        return false;
    value = n;
    return true;
}

QString FieldOrEmpty(const QStringList &fields, int n)
{
    // Rows may be shorter than the full layout, so a missing trailing column reads as blank. Only
    // the upper end is checked: n must not be negative.
    return n < fields.size() ? fields[n] : QString();
}

QString FieldText(const TPgQuery &q, const char *name)
{
    // A column the list does not have is treated like a null one and gives an empty cell, so an
    // export line keeps its number of columns either way. The const_cast is there because the
    // query arrives as const and the look-up is made on a non-const one.
    const TField *f = const_cast<TPgQuery &>(q).FindField(QLatin1String(name));
    return f && !f->IsNull() ? f->AsString() : QString();
}

QVariant BoxQty(int value)
{
    // Entry boxes have no blank state of their own, so anything below 1 stands for "not given": 0
    // becomes null, 1 stays 1.
    return value < 1 ? QVariant() : QVariant(value);
}

} // namespace pickunits_detail

namespace pud = pickunits_detail;

TCPickUnits::TCPickUnits(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

// --- numbers

QString TCPickUnits::RunNumber(const QString &mask, int n, int digits)
{
    // Upper case here matches what Add and Edit do to typed numbers, so a run and a single entry
    // compare alike.
    QString number = mask.trimmed().toUpper();
    const qsizetype at = number.indexOf(u'#');
    // Only the first # is replaced by the padded number. Mask "pu#" with n = 7 and digits = 5
    // gives "PU00007".
    if (at >= 0)
        number.replace(at, 1, PadLeftZeros(QString::number(n), digits));
    return number;
}

QString TCPickUnits::RunRefusal(const QString &mask, int start, int finish, int digits)
{
    // An empty result means the run may go ahead. The checks go from the plain range to the
    // finished number, and the first one that fails supplies the text. Start equal to finish
    // passes and is a run of one.
    if (finish < start)
        return QStringLiteral("Finish number must be greater than the starting number");
    // The finish number is the widest of the run, so testing it covers the others: finish 120
    // needs three digits, and digits = 2 is refused.
    if (digits < QString::number(finish).size())
        return QStringLiteral("The count of digits is too little to cater for the maximum number");
    // One number is enough to test because padding gives the whole run one length. "PU#" with 5
    // digits makes 7 characters and passes, with 4 digits it makes 6 and is refused.
    if (RunNumber(mask, finish, digits).size() != 7)
        return QStringLiteral("The pick unit number (as in the example) will not be 7 characters in length.");
    return QString();
}

// --- one pick unit

bool TCPickUnits::NumberInUse(const QString &huNo, int leaveOutHUID)
{
    // Reserved, so of two users adding one number the second waits and then finds it.
    const int holder = ReserveHUNo(FQuery, huNo);
    // A holder of 0 means the number is free. When a pick unit is edited its own HUID is left out,
    // otherwise saving it with an unaltered number would count as a clash with itself.
    return holder != 0 && holder != leaveOutHUID;
}

// The shared insert behind Add, CreateRun and the file import. It does not look for the number
// itself: callers reserve it first through NumberInUse or ReserveHUNo, and inUse is the text
// handed along for a number that turns out to be taken. A null item or quantity is stored as null.
int TCPickUnits::InsertPickUnit(const QString &huNo, int binID, int dimensionID, const QVariant &itemID,
                                const QVariant &maxQty, const QVariant &roQty, const QString &inUse)
{
    // The id is drawn before the insert, so it can be returned without reading the new row back.
    const int huID = GetNextSequenceValue(FQuery, QStringLiteral("GEN_HUID"));
    RunHUNoSQL(FQuery, inUse,
               QStringLiteral("insert into HUHEADER (HUID, HUNO, HUTYPEID, BINID, DIMENSIONID, ITEMID, MAXQTY, ROQTY, "
                              "CREATEUID, STATUSID) values (:HUID::int, :HUNO, :TYPE::int, :BINID::int, :DIMID::int, "
                              ":ITEMID::int, :MAXQTY::int, :ROQTY::int, :UID::int, :STATUS::int)"),
               {{QStringLiteral("HUID"), huID},
                {QStringLiteral("HUNO"), huNo},
                {QStringLiteral("TYPE"), PickUnitType},
                {QStringLiteral("BINID"), binID},
                {QStringLiteral("DIMID"), dimensionID},
                {QStringLiteral("ITEMID"), itemID},
                {QStringLiteral("MAXQTY"), maxQty},
                {QStringLiteral("ROQTY"), roQty},
                {QStringLiteral("UID"), FCore.User().FUID},
                {QStringLiteral("STATUS"), IdleStatus}});
    return huID;
}

QString TCPickUnits::CubeQuestion(int binID, int dimensionID)
{
    // Both cubes are scalar subselects, so exactly one row comes back even if the bin or the
    // dimension is not found. That is why no Eof test is needed: a missing one simply reads as
    // null.
    RunSQL(FQuery,
           QStringLiteral("select (select d.DIMCUBE from BINS b join DIMENSIONS d on d.DIMENSIONID = b.BINDIMID "
                          "where b.BINID = :BINID::int) as BINCUBE, "
                          "(select DIMCUBE from DIMENSIONS where DIMENSIONID = :DIMID::int) as PUCUBE"),
           {{QStringLiteral("BINID"), binID}, {QStringLiteral("DIMID"), dimensionID}});
    // These are references into the open query, so the question has to be put together before the
    // Close below.
    const TField &bin = FQuery.FieldByName("BINCUBE");
    const TField &pu = FQuery.FieldByName("PUCUBE");
    // An empty text means there is nothing to ask. That covers an unknown cube on either side as
    // well as a pick unit that fits: with a bin cube of 1 a pick unit of 1 passes silently, and
    // 1.25 raises the question.
    QString question;
    if (!bin.IsNull() && !pu.IsNull() && pu.AsFloat() > bin.AsFloat())
        question = QStringLiteral("The PU cube (") + QString::number(pu.AsFloat(), 'f', 4)
                   + QStringLiteral(") is greater than its bin cube (") + QString::number(bin.AsFloat(), 'f', 3)
                   + QStringLiteral(").  Do you want to continue?");
    FQuery.Close();
    return question;
}

int TCPickUnits::Add(const TPickUnitEntry &entry)
{
    // Normalised before the check, so the number that is reserved is the very one that is stored.
    const QString number = entry.HUNo.trimmed().toUpper();
    const QString inUse = QStringLiteral("HU number already exists.");
    if (NumberInUse(number))
        throw Exception(inUse);
    // The new pick unit starts without an item. The same refusal text goes along to the insert, so
    // the user reads one message whichever step finds the clash.
    return InsertPickUnit(number, entry.BinID, entry.DimensionID, QVariant(), pud::BoxQty(entry.MaxQty),
                          pud::BoxQty(entry.ROQty), inUse);
}

QString TCPickUnits::EditSQL()
{
    // Loads one pick unit for editing together with its row version, built by the same
    // RowVersionColumn that Edit uses for its check. The joins are left joins, so a pick unit
    // whose bin or area is not found can still be opened.
    return QStringLiteral("select h.HUNO, h.DIMENSIONID, h.BINID, b.AREAID, a.BUILDINGID, h.MAXQTY, h.ROQTY, ") +
           RowVersionColumn(QStringLiteral("HUHEADER"), QStringLiteral("h")) +
           QStringLiteral(" from HUHEADER h left join BINS b on b.BINID = h.BINID "
                          "left join AREAS a on a.AREAID = b.AREAID where h.HUID = :HUID::int");
}

// Works in a fixed order: reserve the number, lock the row and compare its version, then update.
// The update must stay last, since it relies on both earlier steps still holding in the same
// transaction.
void TCPickUnits::Edit(int huID, const TPickUnitEntry &entry)
{
    const QString number = entry.HUNo.trimmed().toUpper();
    // Numbers stay unique over all HUs, edited ones too.
    const QString inUse = QStringLiteral("HU number already exists.");
    if (NumberInUse(number, huID))
        throw Exception(inUse);
    // Compares the row version in entry.Loaded with the one stored now. The "for update" keeps the
    // row locked until the transaction ends, so no other user can change it between this check and
    // the update.
    CheckUnchanged(FQuery, entry.Loaded,
                   QStringLiteral("select ") + RowVersionColumn(QStringLiteral("HUHEADER")) +
                       QStringLiteral(" from HUHEADER where HUID = :HUID::int for update"),
                   {{QStringLiteral("HUID"), huID}}, RecordChangedText,
                   QStringLiteral("The pick unit does not exist anymore?"));
    // A quantity of 0 or less is passed as null, and coalesce then keeps the stored value. With 40
    // stored, an entry of 0 leaves 40 and an entry of 25 writes 25, so a quantity cannot be
    // cleared through this statement.
    RunHUNoSQL(FQuery, inUse,
               QStringLiteral("update HUHEADER set HUNO = :HUNO, BINID = :BINID::int, DIMENSIONID = :DIMID::int, "
                              "MAXQTY = coalesce(:MAXQTY::int, MAXQTY), ROQTY = coalesce(:ROQTY::int, ROQTY) "
                              "where HUID = :HUID::int"),
               {{QStringLiteral("HUNO"), number},
                {QStringLiteral("BINID"), entry.BinID},
                {QStringLiteral("DIMID"), entry.DimensionID},
                {QStringLiteral("MAXQTY"), entry.MaxQty > 0 ? QVariant(entry.MaxQty) : QVariant()},
                {QStringLiteral("ROQTY"), entry.ROQty > 0 ? QVariant(entry.ROQty) : QVariant()},
                {QStringLiteral("HUID"), huID}});
    if (FQuery.RowsAffected() != 1)
        throw Exception(QStringLiteral("The pick unit does not exist anymore?"));
}

// Creates one pick unit for each number from start to finish, both included: 5 to 7 makes three.
// RunRefusal is not called here, so the caller asks it beforehand. The returned HUIDs stand in the
// order of the numbers.
QList<int> TCPickUnits::CreateRun(int binID, int dimensionID, const QString &mask, int start, int finish,
                                  int digits)
{
    QList<int> created;
    for (int n = start; n <= finish; ++n) {
        const QString number = RunNumber(mask, n, digits);
        const QString inUse = QStringLiteral("HU ") + number + QStringLiteral(" already exists");
        // The first number already taken ends the whole run. Pick units inserted before it are
        // only undone if the caller rolls its transaction back.
        if (NumberInUse(number))
            throw Exception(inUse);
        created.append(InsertPickUnit(number, binID, dimensionID, QVariant(), QVariant(), QVariant(), inUse));
    }
    return created;
}

// --- lists

TPUStatement TCPickUnits::ListStatement(const TPickUnitFilter &f) const
{
    // Collects conditions and their parameters side by side: each condition that names a parameter
    // is added together with its value, and the SQL is joined at the end. Nothing is run here.
    TPUStatement s;
    // This fixed condition also means the list is never empty, so the "where" in the SQL below
    // always has something to follow it.
    QStringList where{QStringLiteral("h.HUTYPEID = 2")};
    // Adds an equality test unless the value is blank. Values are bound as parameters and do not
    // become part of the SQL text. With trim off, as for the SKU, surrounding spaces stay part of
    // the comparison, but a value of spaces alone is still skipped.
    auto text = [&](const QString &value, const QString &column, const QString &param, bool trim = true) {
        const QString v = trim ? value.trimmed() : value;
        if (v.trimmed().isEmpty())
            return;
        where.append(column + QStringLiteral(" = :") + param);
        s.Params.append({param, v});
    };
    // A pick unit without an item has no customer, client or product to compare, so the item
    // filters below are left out instead of emptying the list.
    if (f.UnassignedOnly)
        where.append(QStringLiteral("h.ITEMID is null"));
    else {
        // The "is null" half keeps pick units without an item in the list, since they have no
        // client. Without a chosen client the list is held to the user's own clients, again with
        // the unassigned ones.
        if (f.ClientID > 0) {
            where.append(QStringLiteral("(cu.CLIENTID = :CLIENTID::int or cu.CLIENTID is null)"));
            s.Params.append({QStringLiteral("CLIENTID"), f.ClientID});
        } else {
            where.append(QStringLiteral("(cu.CLIENTID = any(:CLIENTIDS::int[]) or cu.CLIENTID is null)"));
            s.Params.append(
                {QStringLiteral("CLIENTIDS"), IdArrayText(FCore.User().FClientIDs.split(u',', Qt::SkipEmptyParts))});
        }
        // Unlike the client condition, this one and the item filters after it drop unassigned pick
        // units, because comparing null with a value is never true in SQL.
        if (f.CustomerID > 0) {
            where.append(QStringLiteral("i.CUSTOMERID = :CUSTOMERID::int"));
            s.Params.append({QStringLiteral("CUSTOMERID"), f.CustomerID});
        }
        text(f.ItemAtt1, QStringLiteral("i.ITEMATT1"), QStringLiteral("ITEMATT1"));
        text(f.ItemAtt2, QStringLiteral("i.ITEMATT2"), QStringLiteral("ITEMATT2"));
        text(f.Style, QStringLiteral("pm.STYLENO"), QStringLiteral("STYLENO"));
        text(f.Colour, QStringLiteral("pm.COLOURDESC"), QStringLiteral("COLOURDESC"));
        text(f.Size, QStringLiteral("pm.SIZEDESC"), QStringLiteral("SIZEDESC"));
        text(f.SKU, QStringLiteral("pm.SKUNO"), QStringLiteral("SKUNO"), false);
    }
    // From here on the filters concern the place and the pick unit itself, so they also apply to
    // the unassigned-only list.
    if (f.BuildingID > 0) {
        where.append(QStringLiteral("a.BUILDINGID = :BUILDINGID::int"));
        s.Params.append({QStringLiteral("BUILDINGID"), f.BuildingID});
    }
    if (f.AreaID > 0) {
        where.append(QStringLiteral("bn.AREAID = :AREAID::int"));
        s.Params.append({QStringLiteral("AREAID"), f.AreaID});
    }
    text(f.Bin, QStringLiteral("bn.BINNO"), QStringLiteral("BINNO"));
    text(f.PU, QStringLiteral("h.HUNO"), QStringLiteral("HUNO"));
    if (f.EmptyOnly)
        where.append(QStringLiteral("not exists (select 1 from HULINE x where x.HUID = h.HUID)"));
    // Indexed directly by the numeric value of f.Order, so the entries must stand in the order of
    // that enumeration, and a new value there needs an entry here.
    static const QString orders[] = {
        QStringLiteral("b.BUILDINGNO, a.AREANO, bn.BINNO, h.HUNO"),
        QStringLiteral("b.BUILDINGNO, a.AREANO, h.HUNO"),
        QStringLiteral("b.BUILDINGNO, a.AREANO, h.CREATEDATE"),
    };
    // The stock is summed per HUID in a subselect before it is joined, so a pick unit with several
    // lines still gives one row. The float8 cast keeps the division from being cut to whole
    // numbers: 30 units of a maximum of 40 give 75, where integers would give 0. A pick unit
    // without lines has a null UNITQTY and so a null PCTFILL.
    s.SQL = QStringLiteral(
                "select h.HUID, h.HUNO, h.BINID, h.DIMENSIONID, h.ITEMID, h.MAXQTY, h.ROQTY, h.CREATEDATE, "
                "b.BUILDINGNO, a.AREANO, bn.BINNO, d.DIMENSIONCODE, d.DIMENSIONDESC, d.DIMCUBE, "
                "cl.CLIENTDESC, cu.CUSTOMERNO, cu.CUSTOMERDESC, i.ITEMATT1, i.ITEMATT2, i.ITEMATT3, i.ITEMATT4, "
                "i.ITEMATT5, pm.DEPARTMENTNO, pm.STYLENO, pm.STYLEDESC, pm.COLOURDESC, pm.SIZEDESC, pm.SKUNO, "
                "pm.PRODUCTCUBE, q.UNITQTY, "
                // No fill without a maximum; a maximum of 0 shows none either.
                "case when coalesce(h.MAXQTY, 0) = 0 then null else q.UNITQTY::float8 / h.MAXQTY * 100 end "
                "as PCTFILL "
                "from HUHEADER h "
                "left join BINS bn on bn.BINID = h.BINID "
                "left join AREAS a on a.AREAID = bn.AREAID "
                "left join BUILDINGS b on b.BUILDINGID = a.BUILDINGID "
                "left join DIMENSIONS d on d.DIMENSIONID = h.DIMENSIONID "
                "left join ITEMS i on i.ITEMID = h.ITEMID "
                "left join CUSTOMERS cu on cu.CUSTOMERID = i.CUSTOMERID "
                "left join CLIENTS cl on cl.CLIENTID = cu.CLIENTID "
                "left join PRODUCTMASTER pm on pm.PRODUCTID = i.PRODUCTID "
                "left join (select HUID, sum(UNITQTY) as UNITQTY from HULINE group by HUID) q on q.HUID = h.HUID "
                "where ")
            + where.join(QStringLiteral(" and ")) + QStringLiteral(" order by ") + orders[int(f.Order)];
    return s;
}

TPUStatement TCPickUnits::ItemSearchStatement(const TPUItemSearch &f) const
{
    TPUStatement s;
    // Starts empty, unlike in ListStatement, but both branches of the client test add a condition,
    // so the "where" below is never left bare.
    QStringList where;
    auto text = [&](const QString &value, const QString &column, const QString &param, bool trim = true) {
        const QString v = trim ? value.trimmed() : value;
        if (v.trimmed().isEmpty())
            return;
        where.append(column + QStringLiteral(" = :") + param);
        s.Params.append({param, v});
    };
    // There is no "or is null" here: items are searched, not pick units, and an item outside the
    // chosen clients must not show up.
    if (f.ClientID > 0) {
        where.append(QStringLiteral("cu.CLIENTID = :CLIENTID::int"));
        s.Params.append({QStringLiteral("CLIENTID"), f.ClientID});
    } else {
        // "[all]" stays within the user's own clients.
        where.append(QStringLiteral("cu.CLIENTID = any(:CLIENTIDS::int[])"));
        s.Params.append(
            {QStringLiteral("CLIENTIDS"), IdArrayText(FCore.User().FClientIDs.split(u',', Qt::SkipEmptyParts))});
    }
    if (f.CustomerID > 0) {
        where.append(QStringLiteral("i.CUSTOMERID = :CUSTOMERID::int"));
        s.Params.append({QStringLiteral("CUSTOMERID"), f.CustomerID});
    }
    text(f.ItemAtt1, QStringLiteral("i.ITEMATT1"), QStringLiteral("ITEMATT1"));
    text(f.ItemAtt2, QStringLiteral("i.ITEMATT2"), QStringLiteral("ITEMATT2"));
    text(f.Style, QStringLiteral("pm.STYLENO"), QStringLiteral("STYLENO"));
    text(f.Size, QStringLiteral("pm.SIZEDESC"), QStringLiteral("SIZEDESC"));
    text(f.Colour, QStringLiteral("pm.COLOURDESC"), QStringLiteral("COLOURDESC"));
    // Compared untrimmed, the same way ListStatement treats it, so one SKU finds the same item in
    // both.
    text(f.SKU, QStringLiteral("pm.SKUNO"), QStringLiteral("SKUNO"), false);
    // An item can sit in several pick units, so min picks the lowest number and keeps one row per
    // item. When it is not wanted, an empty text takes its place, and the result has an ASSIGNEDPU
    // column in both cases.
    const QString assigned =
        f.ShowAssignedPU ? QStringLiteral("(select min(p.HUNO) from HUHEADER p where p.HUTYPEID = 2 and "
                                          "p.ITEMID = i.ITEMID)")
                         : QStringLiteral("''::varchar");
    s.SQL = QStringLiteral("select i.ITEMID, i.CUSTOMERID, cl.CLIENTDESC, cu.CUSTOMERDESC, i.ITEMATT1, i.ITEMATT2, "
                           "pm.STYLENO, pm.STYLEDESC, pm.COLOURDESC, pm.SIZEDESC, pm.SKUNO, pm.PRODUCTCUBE, ")
            + assigned
            + QStringLiteral(" as ASSIGNEDPU from ITEMS i join PRODUCTMASTER pm on pm.PRODUCTID = i.PRODUCTID "
                             "join CUSTOMERS cu on cu.CUSTOMERID = i.CUSTOMERID "
                             "left join CLIENTS cl on cl.CLIENTID = cu.CLIENTID where ")
            + where.join(QStringLiteral(" and "))
            + QStringLiteral(" order by i.CUSTOMERID, pm.STYLENO, pm.COLOURDESC, pm.SIZEDESC, i.ITEMID");
    return s;
}

QString TCPickUnits::ContentsSQL()
{
    // One row per HULINE, without summing. The left joins keep a line visible even if its item or
    // status is not found. Sizes follow SIZESORT and not their description, and HULINEID settles
    // ties so the order is stable.
    return QStringLiteral(
        "select hl.HULINEID, cl.CLIENTDESC, cu.CUSTOMERDESC, i.ITEMATT1, i.ITEMATT2, pm.DEPARTMENTNO, pm.STYLENO, "
        "pm.STYLEDESC, pm.COLOURDESC, pm.SIZEDESC, pm.SKUNO, hl.UNITQTY, st.STATUSDESC "
        "from HULINE hl left join ITEMS i on i.ITEMID = hl.ITEMID "
        "left join PRODUCTMASTER pm on pm.PRODUCTID = i.PRODUCTID "
        "left join CUSTOMERS cu on cu.CUSTOMERID = i.CUSTOMERID left join CLIENTS cl on cl.CLIENTID = cu.CLIENTID "
        "left join STATUS st on st.STATUSID = hl.STATUSID where hl.HUID = :HUID::int "
        "order by pm.STYLENO, pm.COLOURDESC, pm.SIZESORT, hl.HULINEID");
}

// --- assigning

std::optional<int> TCPickUnits::MaxFromCubes(const QVariant &productCube, const QVariant &dimensionCube)
{
    // No value means the maximum cannot be worked out, which is not the same as 0. A result of 0
    // is possible and means that not even one unit fits.
    if (productCube.isNull() || dimensionCube.isNull())
        return std::nullopt;
    const double product = productCube.toDouble();
    const double dimension = dimensionCube.toDouble();
    // Also keeps the division below from running into a zero product cube.
    if (product <= 0 || dimension <= 0)
        return std::nullopt;
    // A hair of tolerance, so 0.9 of 1.0 over 0.3 is the 3 units it is, not 2.
    const double units = dimension * 0.9 / product;
    // Only nine tenths of the cube is counted, and parts of a unit are dropped: a dimension of 1.0
    // with a product of 0.25 gives 3.6 and so 3, and a product of 0.95 gives 0.
    return int(std::floor(units + 1e-9));
}

// Gathers what there is to know before an item is assigned, without changing anything. Three
// statements run one after another on FQuery: the pick unit with its stock, the item's cube, and
// another pick unit that already holds the item.
TPUAssignState TCPickUnits::ReadAssignState(int huID, int itemID)
{
    TPUAssignState state;
    RunSQL(FQuery,
           QStringLiteral("select h.HUNO, h.ITEMID, h.BINID, (select coalesce(sum(UNITQTY), 0) from HULINE l "
                          "where l.HUID = h.HUID) as STOCK, (select coalesce(sum(l.UNITQTY), 0) from HULINE l join "
                          "HUHEADER o on o.HUID = l.HUID where o.BINID = h.BINID and o.HUTYPEID <> 2) as OTHERSTOCK "
                          "from HUHEADER h where h.HUID = :HUID::int"),
           {{QStringLiteral("HUID"), huID}});
    // Without a header row there is nothing to judge, so the state goes back as it was constructed
    // and Exists is not set.
    if (FQuery.Eof()) {
        FQuery.Close();
        return state;
    }
    state.Exists = true;
    state.HUNo = FQuery.FieldByName("HUNO").AsString();
    state.ItemID = FQuery.FieldByName("ITEMID").AsInteger();
    state.Stock = FQuery.FieldByName("STOCK").AsLargeInt();
    // Stock in the same bin held by HUs of other types. Other pick units in the bin are not
    // counted, and a pick unit without a bin gives 0, because a null BINID matches nothing.
    state.OtherStockInBin = FQuery.FieldByName("OTHERSTOCK").AsLargeInt();
    FQuery.Close();
    RunSQL(FQuery,
           QStringLiteral("select pm.PRODUCTCUBE from ITEMS i join PRODUCTMASTER pm on pm.PRODUCTID = i.PRODUCTID "
                          "where i.ITEMID = :ITEMID::int"),
           {{QStringLiteral("ITEMID"), itemID}});
    // The same demand MaxFromCubes makes of the product: a row, a value, and more than zero. If it
    // fails, Assign stores no maximum.
    state.ItemHasCube = !FQuery.Eof() && !FQuery.Fields(0).IsNull() && FQuery.Fields(0).AsFloat() > 0;
    FQuery.Close();
    RunSQL(FQuery,
           QStringLiteral("select h.HUNO, a.AREANO from HUHEADER h left join BINS b on b.BINID = h.BINID "
                          "left join AREAS a on a.AREAID = b.AREAID where h.HUTYPEID = 2 and h.ITEMID = :ITEMID::int "
                          "and h.HUID <> :HUID::int order by h.HUID limit 1"),
           {{QStringLiteral("ITEMID"), itemID}, {QStringLiteral("HUID"), huID}});
    // Of several other pick units the one with the lowest HUID is reported. If there is none, both
    // texts stay as they are.
    if (!FQuery.Eof()) {
        state.OtherPUNo = FQuery.FieldByName("HUNO").AsString().trimmed();
        state.OtherPUAreaNo = FQuery.FieldByName("AREANO").AsString().trimmed();
    }
    FQuery.Close();
    return state;
}

// Gives the pick unit a new item and a maximum worked out from the cubes, after the slotting rules
// have agreed. It replaces whatever item is there without asking; ReadAssignState supplies the
// facts for such questions beforehand.
void TCPickUnits::Assign(int huID, int itemID)
{
    RunSQL(FQuery,
           QStringLiteral("select h.BINID, b.AREAID, a.BUILDINGID, d.DIMCUBE from HUHEADER h "
                          "left join BINS b on b.BINID = h.BINID left join AREAS a on a.AREAID = b.AREAID "
                          "left join DIMENSIONS d on d.DIMENSIONID = h.DIMENSIONID where h.HUID = :HUID::int"),
           {{QStringLiteral("HUID"), huID}});
    // All other tables are left joined, so no row can only mean that the header itself is gone.
    if (FQuery.Eof()) {
        FQuery.Close();
        throw Exception(QStringLiteral("The pick unit does not exist anymore?"));
    }
    const int binID = FQuery.FieldByName("BINID").AsInteger();
    const int areaID = FQuery.FieldByName("AREAID").AsInteger();
    const int buildingID = FQuery.FieldByName("BUILDINGID").AsInteger();
    // Kept as a QVariant so that a missing dimension cube stays null and is not mistaken for a
    // number by MaxFromCubes.
    const QVariant dimCube = FQuery.FieldByName("DIMCUBE").AsVariant();
    FQuery.Close();
    // FQuery is handed on to the rule check, which is why the values above were copied into locals
    // and the query closed first.
    if (!gSlotting->ItemAllowed(FQuery, itemID, buildingID, areaID, binID))
        throw Exception(QStringLiteral("Slotting rules does not allow the selected item into the selected pick unit"));
    RunSQL(FQuery,
           QStringLiteral("select pm.PRODUCTCUBE from ITEMS i join PRODUCTMASTER pm on pm.PRODUCTID = i.PRODUCTID "
                          "where i.ITEMID = :ITEMID::int"),
           {{QStringLiteral("ITEMID"), itemID}});
    // An item without a product row counts as having no cube, so the assignment still goes
    // through, just without a maximum.
    const QVariant productCube = FQuery.Eof() ? QVariant() : FQuery.Fields(0).AsVariant();
    FQuery.Close();
    const std::optional<int> maxQty = MaxFromCubes(productCube, dimCube);
    // MAXQTY is written even when it is null, so a maximum left from an earlier item does not
    // carry over to the new one. ROQTY is not touched.
    RunSQL(FQuery,
           QStringLiteral("update HUHEADER set ITEMID = :ITEMID::int, MAXQTY = :MAXQTY::int where HUID = :HUID::int"),
           {{QStringLiteral("ITEMID"), itemID},
            {QStringLiteral("MAXQTY"), maxQty ? QVariant(*maxQty) : QVariant()},
            {QStringLiteral("HUID"), huID}});
}

// Gives each item without a pick unit the first free one whose number is at or after fromHUNo.
// Every item ends up in exactly one of the three counts, so together they add up to the length of
// the list.
TPUAutoAssignCounts TCPickUnits::AutoAssign(const QList<int> &itemIDs, const QString &fromHUNo,
                                            const std::function<void()> &step)
{
    TPUAutoAssignCounts counts;
    for (int itemID : itemIDs) {
        // Asked afresh for each item, so an item listed twice gets a pick unit the first time and
        // counts as Already the second.
        if (SelectInt(FQuery,
                      QStringLiteral("select count(*) from HUHEADER where HUTYPEID = 2 and ITEMID = :ITEMID::int"),
                      {{QStringLiteral("ITEMID"), itemID}})
            > 0) {
            ++counts.Already;
            continue;
        }
        // Numbers compared as plain text, character by character.
        RunSQL(FQuery,
               QStringLiteral("select h.HUID, d.DIMCUBE, (select pm.PRODUCTCUBE from ITEMS i join PRODUCTMASTER pm "
                              "on pm.PRODUCTID = i.PRODUCTID where i.ITEMID = :ITEMID::int) as PRODUCTCUBE "
                              "from HUHEADER h left join DIMENSIONS d on d.DIMENSIONID = h.DIMENSIONID "
                              "where h.HUTYPEID = 2 and h.ITEMID is null and h.HUNO collate \"C\" >= :FROM "
                              "order by h.HUNO collate \"C\", h.HUID limit 1"),
               {{QStringLiteral("ITEMID"), itemID}, {QStringLiteral("FROM"), fromHUNo.trimmed()}});
        // Running out of free pick units does not end the loop, since later items may already have
        // one and must be counted as such.
        if (FQuery.Eof()) {
            FQuery.Close();
            ++counts.NotAssigned;
            continue;
        }
        const int huID = FQuery.FieldByName("HUID").AsInteger();
        const std::optional<int> maxQty =
            MaxFromCubes(FQuery.FieldByName("PRODUCTCUBE").AsVariant(), FQuery.FieldByName("DIMCUBE").AsVariant());
        FQuery.Close();
        // With ITEMID filled the pick unit no longer passes the "is null" test above, so the next
        // item moves on to the next free number.
        RunSQL(FQuery,
               QStringLiteral(
                   "update HUHEADER set ITEMID = :ITEMID::int, MAXQTY = :MAXQTY::int where HUID = :HUID::int"),
               {{QStringLiteral("ITEMID"), itemID},
                {QStringLiteral("MAXQTY"), maxQty ? QVariant(*maxQty) : QVariant()},
                {QStringLiteral("HUID"), huID}});
        // The step callback is optional and is called only after a real assignment, not for items
        // that were skipped.
        ++counts.Now;
        if (step)
            step();
    }
    return counts;
}

bool TCPickUnits::HasLines(int huID)
{
    // Counts lines, not units, so a line with a quantity of 0 still makes the pick unit count as
    // filled.
    return SelectInt(FQuery, QStringLiteral("select count(*) from HULINE where HUID = :HUID::int"),
                     {{QStringLiteral("HUID"), huID}})
           > 0;
}

bool TCPickUnits::IsRouteTarget(int huID)
{
    // Any HUROUTE row aimed at the pick unit counts; no status is looked at.
    return SelectInt(FQuery, QStringLiteral("select count(*) from HUROUTE where TARGETHUID = :HUID::int"),
                     {{QStringLiteral("HUID"), huID}})
           > 0;
}

void TCPickUnits::Unassign(int huID)
{
    // Clears item and both quantities together, since the quantities belong to the item. It checks
    // neither stock nor routes: HasLines and IsRouteTarget answer that for the caller.
    RunSQL(FQuery, QStringLiteral("update HUHEADER set ITEMID = null, MAXQTY = null, ROQTY = null where HUID = :HUID::int"),
           {{QStringLiteral("HUID"), huID}});
}

// Does for many pick units what Unassign does for one, but with the stock and route tests built
// into the statement. Pick units that fail a test are passed over without an error, so the result
// can be smaller than the list. One that had no item to begin with is still updated and counted.
int TCPickUnits::UnassignAll(const QList<int> &huIDs)
{
    RunSQL(FQuery,
           QStringLiteral("update HUHEADER h set ITEMID = null, MAXQTY = null, ROQTY = null "
                          "where h.HUID = any(:IDS::int[]) and h.HUTYPEID = 2 "
                          "and not exists (select 1 from HULINE l where l.HUID = h.HUID) "
                          "and not exists (select 1 from HUROUTE r where r.TARGETHUID = h.HUID)"),
           {{QStringLiteral("IDS"), IdArrayText(huIDs)}});
    return FQuery.RowsAffected();
}

// Needs an open transaction around it, because the row lock must last from the first statement
// through both checks to the delete.
void TCPickUnits::Delete(int huID)
{
    // Locked first, so a replenishment run routing to it finishes before it is judged.
    RunSQL(FQuery, QStringLiteral("select HUID from HUHEADER where HUID = :HUID::int for update"),
           {{QStringLiteral("HUID"), huID}});
    FQuery.Close();
    if (HasLines(huID))
        throw Exception(QStringLiteral("This pick unit contains stock and cannot be deleted"));
    // An open route to it would point at nothing.
    if (IsRouteTarget(huID))
        throw Exception(QStringLiteral("The selected pick unit cannot be deleted - it is the destination of a "
                                       "movement job that has already been created."));
    // The type condition keeps the delete to pick units. The id of another kind of HU, or of a row
    // already gone, deletes nothing and raises no error.
    RunSQL(FQuery, QStringLiteral("delete from HUHEADER where HUID = :HUID::int and HUTYPEID = 2"),
           {{QStringLiteral("HUID"), huID}});
}

// --- files

QString TCPickUnits::ExportLine(const TPgQuery &list)
{
    // Writes the current row of a ListStatement result. The order of the columns is a contract
    // with ImportPickUnitLine and ImportItem, which read them by position: bin 0, pick unit 1,
    // dimension 2, customer 3, SKU 4, attributes 5 to 9, maximum 10 and ROQTY 11. Moving one here
    // means moving it there.
    return CsvLine({pud::FieldText(list, "BINNO"), pud::FieldText(list, "HUNO"), pud::FieldText(list, "DIMENSIONCODE"),
                    pud::FieldText(list, "CUSTOMERNO"), pud::FieldText(list, "SKUNO"), pud::FieldText(list, "ITEMATT1"),
                    pud::FieldText(list, "ITEMATT2"), pud::FieldText(list, "ITEMATT3"), pud::FieldText(list, "ITEMATT4"),
                    pud::FieldText(list, "ITEMATT5"), pud::FieldText(list, "MAXQTY"), pud::FieldText(list, "ROQTY")});
}

QString TCPickUnits::QtyExportLine(const TPgQuery &list)
{
    // The three-column layout that ImportQuantities reads back: number, maximum, ROQTY.
    return CsvLine({pud::FieldText(list, "HUNO"), pud::FieldText(list, "MAXQTY"), pud::FieldText(list, "ROQTY")});
}

int TCPickUnits::ImportItem(const QStringList &fields)
{
    const QString customerNo = pud::FieldOrEmpty(fields, 3).trimmed();
    const QString skuNo = pud::FieldOrEmpty(fields, 4).trimmed();
    // The -1 given as the last argument is the answer for "no row", which sets a missing product
    // apart from a real id.
    const int productID = SelectInt(
        FQuery, QStringLiteral("select PRODUCTID from PRODUCTMASTER where SKUNO = :SKU order by PRODUCTID limit 1"),
        {{QStringLiteral("SKU"), skuNo}}, -1);
    if (productID < 0)
        throw Exception(QStringLiteral("SKU ") + skuNo + QStringLiteral(" does not exist"));
    const int customerID = SelectInt(
        FQuery, QStringLiteral("select CUSTOMERID from CUSTOMERS where CUSTOMERNO = :NO order by CUSTOMERID limit 1"),
        {{QStringLiteral("NO"), customerNo}}, -1);
    if (customerID < 0)
        throw Exception(QStringLiteral("Customer ") + customerNo + QStringLiteral(" does not exist"));
    TItemKey key;
    key.ProductID = productID;
    key.CustomerID = customerID;
    // The five attributes stand in columns 5 to 9, and a short row leaves the remaining ones
    // blank.
    for (int n = 0; n < 5; ++n)
        key.Att[size_t(n)] = pud::FieldOrEmpty(fields, 5 + n).trimmed();
    // The file carries no value attributes: an item of these attributes is that item,
    // whatever values it holds (the attributes are its unique key).
    QString sql = QStringLiteral(
        "select ITEMID from ITEMS where PRODUCTID = :PRODUCTID::int and CUSTOMERID = :CUSTOMERID::int");
    TSqlParams params{{QStringLiteral("PRODUCTID"), productID}, {QStringLiteral("CUSTOMERID"), customerID}};
    for (int n = 0; n < 5; ++n) {
        const QString att = key.Att[size_t(n)];
        // A blank attribute is looked for as null, because "= ''" would not find a null column.
        if (att.isEmpty())
            sql += QStringLiteral(" and ITEMATT%1 is null").arg(n + 1);
        else {
            // arg replaces both %1 marks at once, so n = 0 gives "ITEMATT1 = :ATT1". Only the
            // number goes into the SQL text; the attribute itself is bound under that name.
            sql += QStringLiteral(" and ITEMATT%1 = :ATT%1").arg(n + 1);
            params.append({QStringLiteral("ATT%1").arg(n + 1), att});
        }
    }
    const int found = SelectInt(FQuery, sql + QStringLiteral(" order by ITEMID limit 1"), params, -1);
    if (found > 0)
        return found;
    // Reached only when no item has exactly these attributes; the master data then finds or
    // creates one from the same key.
    return TCMasterData(FCore, FQuery).FindOrCreateItem(key);
}

// Handles one line: check the fields, look up bin and dimension, then insert a new pick unit or
// update the existing one. Anything wrong is thrown, and ImportPickUnits adds the bin to the
// message.
void TCPickUnits::ImportPickUnitLine(const QStringList &fields)
{
    const QString binNo = pud::FieldOrEmpty(fields, 0).trimmed();
    const QString puNo = pud::FieldOrEmpty(fields, 1).trimmed();
    const QString dimCode = pud::FieldOrEmpty(fields, 2).trimmed();
    if (binNo.isEmpty())
        throw Exception(QStringLiteral("Bin number cannot be blank"));
    if (puNo.isEmpty())
        throw Exception(QStringLiteral("Pick unit number cannot be blank"));
    if (dimCode.isEmpty())
        throw Exception(QStringLiteral("Dimension code cannot be blank"));
    // The SKU column alone decides whether the line carries an item. ImportItem may create that
    // item before the rest of the line is checked, so after a later refusal only the caller's
    // rollback removes it again.
    const bool itemGiven = !pud::FieldOrEmpty(fields, 4).trimmed().isEmpty();
    const int itemID = itemGiven ? ImportItem(fields) : 0;
    QVariant maxQty, roQty;
    if (!pud::ParseFileQty(pud::FieldOrEmpty(fields, 10), maxQty))
        throw Exception(QStringLiteral("MaxQty is not a valid integer."));
    if (!pud::ParseFileQty(pud::FieldOrEmpty(fields, 11), roQty))
        throw Exception(QStringLiteral("ROQty is not a valid integer."));
    const int binID = SelectInt(FQuery, QStringLiteral("select BINID from BINS where BINNO = :NO"),
                                {{QStringLiteral("NO"), binNo}}, -1);
    if (binID < 0)
        throw Exception(QStringLiteral("Bin ") + pud::FieldOrEmpty(fields, 0) + QStringLiteral(" does not exist"));
    const int dimensionID = SelectInt(FQuery, QStringLiteral("select DIMENSIONID from DIMENSIONS where DIMENSIONCODE = :CODE"),
                                      {{QStringLiteral("CODE"), dimCode}}, -1);
    if (dimensionID < 0)
        throw Exception(QStringLiteral("Dimension code ") + pud::FieldOrEmpty(fields, 2)
                        + QStringLiteral(" does not exist"));

    // Reserved before the look-up, so a number that is new here stays new until the insert.
    ReserveHUNo(FQuery, puNo);
    RunSQL(FQuery,
           QStringLiteral("select HUID, HUTYPEID, BINID, coalesce(ITEMID, 0) as ITEMID, MAXQTY, ROQTY from HUHEADER "
                          "where HUNO = :HUNO order by HUID limit 1"),
           {{QStringLiteral("HUNO"), puNo}});
    // The number is new, so the line becomes an insert, and blank quantities are stored as null.
    if (FQuery.Eof()) {
        FQuery.Close();
        InsertPickUnit(puNo, binID, dimensionID, itemGiven ? QVariant(itemID) : QVariant(), maxQty, roQty,
                       QStringLiteral("HU ") + puNo + QStringLiteral(" already exists"));
        return;
    }
    const int huID = FQuery.FieldByName("HUID").AsInteger();
    const int typeID = FQuery.FieldByName("HUTYPEID").AsInteger();
    const int storedBin = FQuery.FieldByName("BINID").AsInteger();
    const int storedItem = FQuery.FieldByName("ITEMID").AsInteger();
    // References into the open row, so the comparison below has to be finished before the Close.
    const TField &storedMax = FQuery.FieldByName("MAXQTY");
    const TField &storedRO = FQuery.FieldByName("ROQTY");
    // A blank in the file means "leave as it is" and so counts as equal. Given values are compared
    // as text: 12 equals a stored "12", but not a stored null.
    auto same = [](const QVariant &given, const TField &stored) {
        return given.isNull() || (!stored.IsNull() && given.toString() == stored.AsString());
    };
    const bool unchanged = storedBin == binID && (!itemGiven || storedItem == itemID) && same(maxQty, storedMax)
                           && same(roQty, storedRO);
    FQuery.Close();
    // Judged before the unchanged test, so a number that belongs to another kind of HU is refused
    // even if nothing would be written.
    if (typeID != PickUnitType)
        throw Exception(QStringLiteral("HU ") + puNo + QStringLiteral(" is not a pick unit"));
    if (unchanged)
        return;
    // Blank fields keep what is stored: the ITEMGIVEN flag does it for the item, coalesce for the
    // two quantities. DIMENSIONID is not in the list, so an existing pick unit keeps its
    // dimension.
    RunSQL(FQuery,
           QStringLiteral("update HUHEADER set BINID = :BINID::int, "
                          "ITEMID = case when :ITEMGIVEN::int = 1 then :ITEMID::int else ITEMID end, "
                          "MAXQTY = coalesce(:MAXQTY::int, MAXQTY), ROQTY = coalesce(:ROQTY::int, ROQTY) "
                          "where HUID = :HUID::int"),
           {{QStringLiteral("BINID"), binID},
            {QStringLiteral("ITEMGIVEN"), itemGiven ? 1 : 0},
            {QStringLiteral("ITEMID"), itemGiven ? QVariant(itemID) : QVariant()},
            {QStringLiteral("MAXQTY"), maxQty},
            {QStringLiteral("ROQTY"), roQty},
            {QStringLiteral("HUID"), huID}});
}

void TCPickUnits::ImportPickUnits(const QStringList &lines)
{
    // The first bad line ends the import with an exception, leaving the lines before it to the
    // caller's transaction.
    for (const QString &line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        const QStringList fields = CsvFields(line);
        // Heading lines are recognised by their first field and skipped wherever they stand, so
        // files joined together can be read too.
        if (!fields.isEmpty() && fields[0] == QLatin1String("BinNo"))
            continue;
        try {
            ImportPickUnitLine(fields);
        } catch (const EAbort &) {
            // Passed on unchanged, without the bin text. Handlers are tried in order, so this one
            // must stay ahead of the general one below.
            throw;
        } catch (const std::exception &e) {
            // An Exception brings its own message as a QString; any other standard exception only
            // has what(), which is read as UTF-8.
            const QString text = dynamic_cast<const Exception *>(&e) ? static_cast<const Exception &>(e).message()
                                                                     : QString::fromUtf8(e.what());
            // Names the bin from the first column, so the line can be found in the file: "Error
            // with bin: A01", a blank line, then the reason.
            throw Exception(QStringLiteral("Error with bin: ") + pud::FieldOrEmpty(fields, 0) + QStringLiteral("\n\n")
                            + text);
        }
    }
}

// Unlike ImportPickUnits, a bad line does not stop this import: its reason goes into Errors and
// the next line is tried. Lines that worked are counted in Successful.
TPUQtyImportResult TCPickUnits::ImportQuantities(const QStringList &lines)
{
    TPUQtyImportResult result;
    QStringList data = lines;
    // Only the very first line can be a heading, recognised by the text "MaxQty" anywhere in it.
    if (!data.isEmpty() && data.first().contains(QLatin1String("MaxQty")))
        data.removeFirst();
    TPgConnection &connection = *FQuery.Connection();
    for (const QString &line : data) {
        if (line.trimmed().isEmpty())
            continue;
        const QStringList fields = CsvFields(line);
        const QString puNo = pud::FieldOrEmpty(fields, 0).trimmed();
        auto refuse = [&](const QString &text) {
            result.Errors.append(QStringLiteral("PU: ") + puNo + QStringLiteral(", Error: ") + text);
        };
        QVariant maxQty, roQty;
        const QString maxText = pud::FieldOrEmpty(fields, 1).trimmed(), roText = pud::FieldOrEmpty(fields, 2).trimmed();
        // A blank quantity passes as null, and the update below writes that null. So here a blank
        // clears the stored value, where the pick unit import would keep it.
        if (!pud::ParseFileQty(maxText, maxQty)) {
            refuse(u'\'' + maxText + QStringLiteral("' is not a valid integer value"));
            continue;
        }
        if (!pud::ParseFileQty(roText, roQty)) {
            refuse(u'\'' + roText + QStringLiteral("' is not a valid integer value"));
            continue;
        }
        // PostgreSQL refuses further statements in a transaction after one has failed. A savepoint
        // for each line confines the failure to that line, so the earlier updates survive and the
        // next line can run.
        TPgSavepoint savepoint(connection);
        try {
            RunSQL(FQuery,
                   QStringLiteral("update HUHEADER set MAXQTY = :MAXQTY::int, ROQTY = :ROQTY::int "
                                  "where HUNO = :HUNO and HUTYPEID = 2"),
                   {{QStringLiteral("MAXQTY"), maxQty}, {QStringLiteral("ROQTY"), roQty},
                    {QStringLiteral("HUNO"), puNo}});
            // Read before the savepoint is released, while the update is still the last statement
            // run on FQuery.
            const int changed = FQuery.RowsAffected();
            savepoint.Release();
            // An unknown number is no database error, just an update that touches no row, so it
            // has to be reported from the count.
            if (changed == 0)
                refuse(QStringLiteral("Pick unit does not exist"));
            else
                ++result.Successful;
        } catch (const EAbort &) {
            throw;
        } catch (const Exception &e) {
            // The transaction has to be usable again before the loop goes on to the next line.
            savepoint.RollbackTo();
            refuse(e.message());
        }
    }
    return result;
}

QString TCPickUnits::ErrorFileName(const QString &fileName)
{
    // Looks for both kinds of separator, so the last one is found in either style of path.
    const qsizetype slash = qMax(fileName.lastIndexOf(u'/'), fileName.lastIndexOf(u'\\'));
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // Only a dot after the last separator starts an extension. "/in/qty.csv" becomes
    // "/in/qty.Errors.csv", while "/data.v1/qty" keeps its full name and becomes
    // "/data.v1/qty.Errors.csv". With neither dot nor separator both positions are -1 and the name
    // is kept whole.
    const QString stem = dot > slash ? fileName.left(dot) : fileName;
    return stem + QStringLiteral(".Errors.csv");
}

QStringList TCPickUnits::ReadLines(const QString &fileName)
{
    // The whole file is held in memory as lines without their line ends, the form both import
    // methods take. The file closes itself when it goes out of scope, also on an exception.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw Exception(QStringLiteral("Cannot open file \"") + fileName + QStringLiteral("\". ")
                        + file.errorString());
    QTextStream in(&file);
    QStringList lines;
    while (!in.atEnd())
        lines.append(in.readLine());
    return lines;
}

void TCPickUnits::WriteLines(const QString &fileName, const QStringList &lines)
{
    QFile file(fileName);
    // Truncate drops the content of an existing file, so what is written replaces it and is not
    // added to it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        throw Exception(QStringLiteral("Cannot create file \"") + fileName + QStringLiteral("\". ")
                        + file.errorString());
    QTextStream out(&file);
    for (const QString &line : lines)
        out << line << '\n';
    // The stream holds text back in its own buffer. Without this flush a failed write, such as on
    // a full disk, could come after the error test and go unnoticed.
    out.flush();
    if (file.error() != QFileDevice::NoError)
        throw Exception(file.errorString());
}
