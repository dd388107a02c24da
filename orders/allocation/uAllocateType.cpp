/*
 * Turns stored allocation type settings into a TAllocateType that the allocation rules can use. A
 * query record is first copied into a row keyed by column name, then converted field by field, and
 * the type's sort parameters become the text of an ORDER BY clause. Settings that cannot be used
 * raise an exception with one common message. Read joins these steps, while AllocateTypeFromRow
 * alone gives a type without its stock order. The database steps share one query object, so the
 * row must be copied out before the sort parameters are read.
 */
#include "orders/allocation/uAllocateType.h"

#include "core/db/uDatabasePG.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

// A program-wide instance; the functions here return new values and leave it alone.
TAllocateType AllocateType;

const QString InvalidAllocateTypeText =
    QStringLiteral("Invalid parameter set up in the allocation type.  Please contact your systems administrator.");

// Copies the query's current record without moving to another. Names are put in upper case because
// PostgreSQL returns unquoted ones in lower case, while the lookups below use capitals. A null
// becomes an empty QVariant, so it reads the same as a missing column.
TAllocateTypeRow AllocateTypeRowOf(TPgQuery &query)
{
    TAllocateTypeRow row;
    for (int i = 0; i < query.FieldCount(); ++i) {
        TField &field = query.Fields(i);
        row.insert(field.FieldName().toUpper(), field.IsNull() ? QVariant() : field.AsVariant());
    }
    return row;
}

namespace {

// Exactly 1 switches a flag on; null, a missing column or any other number leaves it off.
bool Flag(const TAllocateTypeRow &row, const char *column)
{
    const QVariant v = row.value(QLatin1String(column));
    return !v.isNull() && v.toInt() == 1;
}

// Null or a missing column gives 0.
int Number(const TAllocateTypeRow &row, const char *column)
{
    return row.value(QLatin1String(column)).toInt();
}

QString Text(const TAllocateTypeRow &row, const char *column)
{
    const QVariant v = row.value(QLatin1String(column));
    return v.isNull() ? QString() : v.toString().trimmed();
}

// Keeps an unset ID as empty text, distinct from a stored 0. A set one is in plain decimal form,
// which SecondPassAccepts relies on when it compares the staging area as text.
QString IdText(const TAllocateTypeRow &row, const char *column)
{
    const QVariant v = row.value(QLatin1String(column));
    return v.isNull() ? QString() : QString::number(v.toInt());
}

// A stored column name as one of the allowed item columns (the editor may keep it in
// single quotes); empty when none is stored.
QString ItemColumn(const QString &stored, std::initializer_list<const char *> allowed)
{
    QString name = stored.trimmed();
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    if (name.size() >= 2 && name.startsWith(u'\'') && name.endsWith(u'\''))
        name = name.mid(1, name.size() - 2).trimmed();
    if (name.isEmpty())
        return QString();
    // Returns the listed spelling, not the stored one, so 'itematt1' in quotes comes back as
    // ItemAtt1 and no other text can get through.
    for (const char *column : allowed)
        if (name.compare(QLatin1String(column), Qt::CaseInsensitive) == 0)
            return QLatin1String(column);
    throw Exception(InvalidAllocateTypeText);
}

// One sort parameter and its two possible SQL pieces. Each piece that isn't empty starts with a
// comma and a space, so pieces can be joined in any sequence.
struct TOrderFragment {
    const char *Name;
    const char *Value; // the value that selects First
    const char *First;
    const char *Otherwise;
};

// The aliases hl, hh, ar, bn and it must exist in the statement that uses the order. Names and
// values match case-sensitively, and any value but the listed one selects the second piece: "Stock
// age" with "FIFO" sorts oldest first, with anything else newest first.
constexpr TOrderFragment kOrderFragments[] = {
    {"Partial HU", "Enabled", ", hl.TaskID NULLS last", ""},
    {"HU types", "Storage -> Pick", ", hh.HUTypeID", ", hh.HUTypeID DESC"},
    {"Areas", "Sorted ascending", ", ar.AreaNo", ", ar.AreaNo DESC"},
    {"HU Expiry", "Sorted ascending", ", hh.HUEXPIRYDATE NULLS LAST", ", hh.HUEXPIRYDATE DESC NULLS FIRST"},
    {"Bin number", "Sorted ascending", ", bn.BinNo", ", bn.BinNo DESC"},
    {"HU Stack date", "FIFO", ", hh.StackDate NULLS LAST", ", hh.StackDate DESC"},
    {"HU Create date", "FIFO", ", hh.CreateDate", ", hh.CreateDate DESC"},
    {"HU number", "Sorted ascending", ", hh.HUNO", ", hh.HUNO DESC"},
    {"Stock age", "FIFO", ", hl.CreateDate", ", hl.CreateDate DESC"},
    {"Stock quantity", "Smallest first", ", hl.UnitQty", ", hl.UnitQty DESC"},
    {"Item Att 1", "Sorted ascending", ", it.ItemAtt1", ", it.ItemAtt1 DESC"},
    {"Item Att 2", "Sorted ascending", ", it.ItemAtt2", ", it.ItemAtt2 DESC"},
    {"Item Att Value 1", "Sorted ascending", ", it.ItemAttValue1 NULLS LAST", ", it.ItemAttValue1 DESC"},
    {"Item Att Value 2", "Sorted ascending", ", it.ItemAttValue2 NULLS LAST", ", it.ItemAttValue2 DESC"},
    {"Item Att Value 3", "Sorted ascending", ", it.ItemAttValue3 NULLS LAST", ", it.ItemAttValue3 DESC"},
};

} // namespace

// Needs no database. Missing columns fall back to off, 0 or empty text, but an unknown expiry or
// value column raises an exception. StockOrderBy is not set here.
TAllocateType AllocateTypeFromRow(const TAllocateTypeRow &row, bool rollbackShortOrders, int rollbackThreshold)
{
    TAllocateType t;
    t.AllocateTypeID = Number(row, "ALLOCATETYPEID");
    t.AllocateTypeDesc = Text(row, "ALLOCATETYPEDESC");
    t.FullHUFirst = Flag(row, "FULLHUFIRST");
    t.FullHUSourceAreaIDList = Text(row, "FULLHUSOURCEAREAIDLIST");
    t.FullHUSourceAreaNoList = Text(row, "FULLHUSOURCEAREANOLIST");
    t.SourceHUTypeIDList = Text(row, "SOURCEHUTYPEIDLIST");
    t.SourceHUTypeNoList = Text(row, "SOURCEHUTYPENOLIST");
    t.SourceAreaIDList = Text(row, "SOURCEAREAIDLIST");

    t.SourceAreaNoList = Text(row, "SOURCEAREANOLIST");
    // Blank entries are dropped and spaces trimmed, so "3, 7,,9" gives 3, 7 and 9. Target area
    // tests compare whole entries, and a stray space would make one miss.
    for (const QString &id : Text(row, "TARGETAREAIDLIST").split(u',', Qt::SkipEmptyParts))
        if (!id.trimmed().isEmpty())
            t.TargetAreaIDList.append(id.trimmed());
    t.TargetAreaNoList = Text(row, "TARGETAREANOLIST");
    t.TargetAreaOnly = Flag(row, "TARGETAREAONLY");
    t.TargetDedicatedPU = Flag(row, "TARGETDEDICATEDPU");
    t.TargetDedicatedBin = Flag(row, "TARGETDEDICATEDBIN");
    t.TargetOpenBin = Flag(row, "TARGETOPENBIN");
    t.NoTargetRoute = Flag(row, "NOTARGETROUTE");
    t.ExpediteFullHUs = Flag(row, "EXPEDITEFULLHUS");
    t.ExpediteAreaID = IdText(row, "EXPEDITEAREAID");

    // These two come from the caller, not from the type's row.
    t.RollbackShortOrders = rollbackShortOrders;
    t.RollbackThreshold = rollbackThreshold;

    t.PackFullHUs = Flag(row, "PACKFULLHUS");
    t.UseMixedHUs = Flag(row, "USEMIXEDHUS");
    // Depends on the sort parameters, so Read sets it once the stock order is built.
    t.PartialHUFirst = false;
    t.ExpiryField = ItemColumn(Text(row, "EXPIRYFIELD"), {"ItemAtt1", "ItemAtt2", "ItemAtt3", "ItemAtt4", "ItemAtt5"});
    t.WithinExpiry = Flag(row, "WITHINEXPIRY");
    t.UseScaling = Flag(row, "USESCALING");
    t.IsUnpack = Flag(row, "ISUNPACK");
    t.AllowOverAllocate = Flag(row, "ALLOWOVERALLOCATE");
    t.UseAutoCreatePacking = Flag(row, "USEAUTOCREATEPACKING");
    t.PTLIntegration = Flag(row, "PTLINTEGRATION");
    t.StageBeforePacking = Flag(row, "STAGEBEFOREPACKING");
    t.StagingAreaID = IdText(row, "STAGINGAREAID");

    t.PTLPigeonholeCount = Number(row, "PTLPIGEONHOLECOUNT");
    t.PTLPigeonholeDim = Number(row, "PTLPIGEONHOLEDIM");
    t.PTLAutoSequence = Flag(row, "PTLAUTOSEQUENCE");
    t.PTLSequenceByOrder = Flag(row, "PTLSEQUENCEBYORDER");
    t.PTLOrdersPerSequence = Number(row, "PTLORDERSPERSEQUENCE");
    t.PTLSequenceSortByPrType = Flag(row, "PTLSEQUENCESORTBYPRTYPE");
    t.PTLOrderByOrderProdDept = Flag(row, "PTLORDERBYORDERPRODDEPT");
    t.PTLPostRoute = Flag(row, "PTLPOSTROUTE");
    t.PTLPostRouteValidate = Flag(row, "PTLPOSTROUTEVALIDATE");
    t.PostPTLTargetAreaIDList = Text(row, "POSTPTLTARGETAREAIDLIST");
    t.PostPTLTargetAreaNoList = Text(row, "POSTPTLTARGETAREANOLIST");
    t.IgnoreCustomer = Flag(row, "IGNORECUSTOMER");
    t.PTLPostPackedAreaID = IdText(row, "PTLPOSTPACKEDAREAID");
    t.UseItemAttValue = Flag(row, "USEITEMATTVALUE");
    t.ItemAttValueOverAllocate = Flag(row, "ITEMATTVALUEOVERALLOCATE");
    t.UseItemAttValueX = ItemColumn(Text(row, "USEITEMATTVALUEX"), {"ItemAttValue1", "ItemAttValue2", "ItemAttValue3"});
    // Allocating by value needs the column to measure in.
    if (t.UseItemAttValue && t.UseItemAttValueX.isEmpty())
        throw Exception(InvalidAllocateTypeText);
    return t;
}

// Parameters become sort keys in list order, the first weighing most. "Stock age" as "FIFO"
// followed by "Bin number" with another value than "Sorted ascending" gives "hl.CreateDate,
// bn.BinNo DESC".
TStockOrder BuildStockOrder(const QList<TStockOrderParameter> &parameters, bool isUnpack)
{
    TStockOrder order;
    QString text;
    // Unpacking puts flow-through areas ahead of every configured key, but with no parameters the
    // order stays empty.
    if (isUnpack && !parameters.isEmpty())
        text = QStringLiteral(", ar.flowthrougharea DESC");
    for (const TStockOrderParameter &p : parameters) {
        const TOrderFragment *found = nullptr;
        for (const TOrderFragment &f : kOrderFragments)
            if (p.Name == QLatin1String(f.Name))
                found = &f;
        // An unknown name stops the build, since skipping it would quietly change which stock is
        // taken first.
        if (!found)
            throw Exception(InvalidAllocateTypeText);
        const bool first = p.Value == QLatin1String(found->Value);
        text += QLatin1String(first ? found->First : found->Otherwise);
        if (first && p.Name == QLatin1String("Partial HU"))
            order.PartialHUFirst = true;
    }
    // Cuts the comma and space before the first key; empty text stays empty.
    order.OrderBy = text.mid(2);
    return order;
}

TCAllocateTypes::TCAllocateTypes(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

// The left join keeps types that have no expedite area, whose EXPEDITEAREA is then null. The
// coalesce is needed because joining text with a null description would make the whole label null.
QString TCAllocateTypes::ListSQL(bool automaticOnly)
{
    return QStringLiteral("select t.*, ea.AREANO || ' - ' || coalesce(ea.AREADESC, '') as EXPEDITEAREA "
                          "from ALLOCATETYPES t left join AREAS ea on ea.AREAID = t.EXPEDITEAREAID "
                          "where t.ACTIVEIND = 1%1 order by t.ALLOCATETYPEID")
        .arg(automaticOnly ? QStringLiteral(" and t.USEAUTOALLOC = 1") : QString());
}

// SORTINDEX decides which sort key outranks which, so the result must keep this order. Running the
// statement replaces whatever result FQuery held.
QList<TStockOrderParameter> TCAllocateTypes::StockOrderParameters(int allocateTypeID)
{
    RunSQL(FQuery,
           QStringLiteral("select PARAMETERNAME, PARAMETERVALUE from ALLOCATETYPES_INVORDER "
                          "where ALLOCATETYPEID = :ID and ACTIVEIND = 1 order by SORTINDEX"),
           {{QStringLiteral("ID"), allocateTypeID}});
    QList<TStockOrderParameter> parameters;
    for (; !FQuery.Eof(); FQuery.Next())
        parameters.append({FQuery.Fields(0).AsString(), FQuery.Fields(1).AsString()});
    FQuery.Close();
    return parameters;
}

// The row is converted first because its ID selects the sort parameters and its unpack flag
// affects the order. The result then replaces the provisional PartialHUFirst.
TAllocateType TCAllocateTypes::Read(const TAllocateTypeRow &row, bool rollbackShortOrders, int rollbackThreshold)
{
    TAllocateType t = AllocateTypeFromRow(row, rollbackShortOrders, rollbackThreshold);
    const TStockOrder order = BuildStockOrder(StockOrderParameters(t.AllocateTypeID), t.IsUnpack);
    t.StockOrderBy = order.OrderBy;
    t.PartialHUFirst = order.PartialHUFirst;
    return t;
}
