/*
 * Detects whether rows that a window loaded have changed in the database before a save writes over
 * them. A snapshot is taken at load time with Current, All or OfVersion, and CheckUnchanged later
 * reads the rows again and raises if the two differ. The comparison uses a single version value
 * per row when the loaded data carries one, and otherwise goes column by column, matching by table
 * and column number. RowVersionSQL supplies the version expression for the statements on both
 * sides, so loading and checking must build it alike. CheckSetOne serves the other order of work,
 * where the write runs first and its affected row count is examined.
 */
#include "core/db/uLoadedRows.h"

#include "platform/exception.h"

#include <QHash>

#include <algorithm>

const QString RecordChangedText = QStringLiteral("This record was changed by another user. Reload it and try again.");
const QString RecordGoneText = QStringLiteral("This record no longer exists. Reload the list.");
// CheckUnchanged finds the version by this name, and RowVersionColumn spells the same name out in
// its SQL, so the two must change together.
const QString RowVersionField = QStringLiteral("ROW_VERSION");

namespace {

// Tables whose rows the warehouse's own work updates all day (a moved HU stamps its bin,
// replenishment and stocktake keep their counters in it): their version is a digest of
// the columns office saves write and windows show, so that work refuses no office save.
const QHash<QString, QStringList> &StampedTables()
{
    // Keys are upper case because RowVersionSQL looks tables up that way. A column missing from a
    // list can be changed by someone else without a save noticing; a column the warehouse's work
    // updates would make saves fail for no reason the user can see.
    static const QHash<QString, QStringList> tables = {
        {QStringLiteral("BINS"),
         {QStringLiteral("BINNO"), QStringLiteral("BINDESC"), QStringLiteral("AREAID"), QStringLiteral("BINDIMID"),
          QStringLiteral("BINROW"), QStringLiteral("BINCOLUMN"), QStringLiteral("BINHEIGHT"),
          QStringLiteral("ICARTTAGID"), QStringLiteral("BINPRIORITY"), QStringLiteral("AUTOCONSUMEENABLED"),
          QStringLiteral("AUTOCOMBINEENABLED"), QStringLiteral("SINGLEHUONLY"), QStringLiteral("QUARANTINE"),
          QStringLiteral("REFERENCE"), QStringLiteral("RPLITEMID"), QStringLiteral("RPLITEMDIMID"),
          QStringLiteral("RPLMAXQTY"), QStringLiteral("RPLROQTY"), QStringLiteral("RPLITEMQTY"),
          QStringLiteral("RPLENABLED"), QStringLiteral("DECANTENABLED"), QStringLiteral("IGNOREONCEOFFRPLQTY"),
          QStringLiteral("DECANTBUFFER"), QStringLiteral("RPLSOURCEAREANOLIST"), QStringLiteral("RPLSOURCEAREAIDLIST"),
          QStringLiteral("RPLMETHOD"), QStringLiteral("RPLMAXHU"), QStringLiteral("RPLROHU")}},
        // An order's quantities and stages move with its picking and packing.
        {QStringLiteral("ORDERHEADER"),
         {QStringLiteral("CLIENTID"), QStringLiteral("ORDERNO"), QStringLiteral("PRIORITY"), QStringLiteral("DUEDATE"),
          QStringLiteral("ORDERTYPEID"), QStringLiteral("SHIPFROMDATE"), QStringLiteral("SERVICELEVELID"),
          QStringLiteral("NOTE1"), QStringLiteral("COURIERID"), QStringLiteral("VAS"), QStringLiteral("SUBPACK"),
          QStringLiteral("VASTEXT"), QStringLiteral("CHECKMETHODID"), QStringLiteral("XDP"), QStringLiteral("STATUSID"),
          QStringLiteral("DESTNO"), QStringLiteral("DESTNAME1"), QStringLiteral("DESTNAME2"),
          QStringLiteral("DESTADDRESS1"), QStringLiteral("DESTADDRESS2"), QStringLiteral("DESTCITY"),
          QStringLiteral("DESTPOSTALCODE"), QStringLiteral("DESTCOUNTRYCODE"), QStringLiteral("DESTCONTACT"),
          QStringLiteral("DESTTELEPHONE"), QStringLiteral("DESTREF"), QStringLiteral("DESTTOWNCODE"),
          QStringLiteral("DESTHUB")}},
        // A pick unit's stock, status and stamps move with the warehouse's work; its office
        // edit writes and shows these.
        {QStringLiteral("HUHEADER"),
         {QStringLiteral("HUNO"), QStringLiteral("BINID"), QStringLiteral("DIMENSIONID"), QStringLiteral("MAXQTY"),
          QStringLiteral("ROQTY")}},
        // Every DU linked to a shipment stamps its client again.
        {QStringLiteral("SHIPMENTS"),
         {QStringLiteral("SHIPMENTDESC"), QStringLiteral("BINID"), QStringLiteral("COURIERID"),
          QStringLiteral("SHIPMENTREF"), QStringLiteral("SHIPMENTREF2"), QStringLiteral("SHIPMENTREF3"),
          QStringLiteral("SHIPBYDEST"), QStringLiteral("ISXDOCK"), QStringLiteral("XDOCKLOCATIONID"),
          QStringLiteral("STATUSID"), QStringLiteral("TMPCLIENTID")}},
        // Every login stamps the user's row; the PIN and password stay out of the digest, and
        // so do the personal fields of a user the organisation manages (it keeps them).
        {QStringLiteral("SYSUSERS"),
         {QStringLiteral("USERNO"), QStringLiteral("ACCESSLEVELID"), QStringLiteral("STATUSID"),
          QStringLiteral("AUTHUID"),
          QStringLiteral("case when %1AUTHUID is null then row(%1USERNAME, %1USERSURNAME, %1COMPANY, "
                         "%1JOBFUNCTION, %1EMAIL, %1NOTE)::text end")}},
    };
    return tables;
}

// Packs table and column number into one comparable value: table 16400, column 3 gives 16400 in
// the upper 32 bits and 3 in the lower. The table number is widened before the shift, which would
// otherwise lose it, and the column is cut to 32 bits so it cannot spill into the upper half.
quint64 ColumnKey(TField &field)
{
    return quint64(field.TableOid()) << 32 | quint32(field.TableColumn());
}

// Encodes one value so that joined values stay distinct: "ab","c" and "a","bc" differ by where the
// separator falls, and NULL differs from an empty text, which is the separator alone.
QString Line(bool null, const QString &text)
{
    return null ? QStringLiteral("\x1e") : text + QChar(0x1f);
}

} // namespace

// For a table without a column list the version is xmin, the transaction that wrote the row, so an
// update of whatever column changes it. For a listed table it is a digest of the row's text form,
// in which PostgreSQL writes NULL and an empty string differently; joining the columns with ||
// would instead turn the whole value NULL at the first NULL.
QString RowVersionSQL(const QString &table, const QString &alias)
{
    const QString prefix = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    const auto stamped = StampedTables().constFind(table.toUpper());
    if (stamped == StampedTables().constEnd())
        return prefix + QStringLiteral("xmin::text");
    QStringList columns;
    // An entry with %1 is an expression over the columns, %1 standing for the prefix.
    for (const QString &column : *stamped)
        columns << (column.contains(QLatin1String("%1")) ? column.arg(prefix) : prefix + column);
    return QStringLiteral("md5(row(") + columns.join(QStringLiteral(", ")) + QStringLiteral(")::text)");
}

QString RowVersionColumn(const QString &table, const QString &alias)
{
    // Not RowVersionField: statements kept in statics of other units are made from this.
    return RowVersionSQL(table, alias) + QStringLiteral(" as ROW_VERSION");
}

// Chooses what RowOf will read, so it must run first. With a version column only that column's
// index is kept and FFields stays empty. Without one, FFields and FFieldIndexes grow in step, so
// value j of a row belongs to FFields[j], which CheckUnchanged relies on.
void TLoadedRows::TakeFields(TPgQuery &dataSet, const QString &versionField)
{
    if (TField *version = dataSet.FindField(versionField)) {
        FVersioned = true;
        for (int i = 0; i < dataSet.FieldCount(); ++i)
            if (&dataSet.Fields(i) == version)
                FFieldIndexes.append(i);
        return;
    }
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        TField &field = dataSet.Fields(i);
        // A computed column belongs to no table and could not be paired with a column of the
        // check's statement.
        if (field.TableOid() == 0)
            continue;
        FFields.append({ColumnKey(field), field.FieldName().toUpper()});
        FFieldIndexes.append(i);
    }
}

TLoadedRows::TRow TLoadedRows::RowOf(TPgQuery &dataSet) const
{
    TRow row;
    for (int i : FFieldIndexes) {
        TField &field = dataSet.Fields(i);
        const bool null = field.IsNull();
        row.append({null, null ? QString() : field.AsString()});
    }
    return row;
}

// A closed or empty data set gives a snapshot that is not kept, and CheckUnchanged then passes
// without running its statement.
TLoadedRows TLoadedRows::Current(TPgQuery &dataSet, const QString &versionField)
{
    TLoadedRows loaded;
    if (!dataSet.Active() || dataSet.IsEmpty())
        return loaded;
    loaded.FKept = true;
    loaded.FSingle = true;
    loaded.TakeFields(dataSet, versionField);
    loaded.FRows.append(loaded.RowOf(dataSet));
    return loaded;
}

// Unlike Current, an open but empty data set is kept with no rows, so rows that appear before the
// save count as a change.
TLoadedRows TLoadedRows::All(TPgQuery &dataSet, const QString &versionField)
{
    TLoadedRows loaded;
    if (!dataSet.Active())
        return loaded;
    loaded.FKept = true;
    loaded.TakeFields(dataSet, versionField);
    if (dataSet.IsEmpty())
        return loaded;
    // The walk moves the data set's own cursor, so the scroll handlers are detached and the
    // controls disabled to keep the window from reacting to each row; the position is restored
    // before the handlers go back.
    const TDataSetNotifyEvent before = dataSet.BeforeScroll, after = dataSet.AfterScroll;
    dataSet.BeforeScroll = nullptr;
    dataSet.AfterScroll = nullptr;
    dataSet.DisableControls();
    const TBookmark at = dataSet.GetBookmark();
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
        loaded.FRows.append(loaded.RowOf(dataSet));
    if (dataSet.BookmarkValid(at))
        dataSet.GotoBookmark(at);
    dataSet.BeforeScroll = before;
    dataSet.AfterScroll = after;
    dataSet.EnableControls();
    return loaded;
}

// Builds the same shape as Current on a data set with a version column, for a caller that holds
// only the version text; Version() gives that text back.
TLoadedRows TLoadedRows::OfVersion(const QString &version)
{
    TLoadedRows loaded;
    loaded.FKept = true;
    loaded.FSingle = true;
    loaded.FVersioned = true;
    loaded.FRows.append({TValue{false, version}});
    return loaded;
}

// Empty unless the snapshot is one versioned row, so a list taken with All gives nothing even when
// it holds a single row. A NULL version also comes back empty.
QString TLoadedRows::Version() const
{
    if (!FVersioned || !FSingle || FRows.size() != 1 || FRows.front().isEmpty())
        return {};
    return FRows.front().front().Text;
}

// Call this straight after the write on the same query, since the next statement replaces its
// affected row count. When no row was written, existsSQL tells a row that is still there but no
// longer matched from one that is gone.
void CheckSetOne(TPgQuery &query, const QString &existsSQL, const TSqlParams &params, const QString &goneText)
{
    if (query.RowsAffected() != 0)
        return;
    RunSQL(query, existsSQL, params);
    // Kept before Close, which ends the result it is read from.
    const bool there = query.Active() && !query.Eof();
    query.Close();
    throw Exception(there ? RecordChangedText : goneText);
}

void CheckUnchanged(TPgQuery &query, const TLoadedRows &loaded, const QString &sql, const TSqlParams &params,
                    const QString &text, const QString &goneText)
{
    if (!loaded.Kept())
        return;
    RunSQL(query, sql, params);
    QStringList now, then;
    if (loaded.FVersioned) {
        // The check's statement must name its version ROW_VERSION, whatever name the loaded data
        // used. Its absence is raised as an error, not taken as unchanged.
        TField *version = query.Active() ? query.FindField(RowVersionField) : nullptr;
        if (!version) {
            query.Close();
            throw Exception(QStringLiteral("The save's check reads no ") + RowVersionField + QLatin1Char('.'));
        }
        for (query.First(); !query.Eof(); query.Next())
            now << Line(version->IsNull(), version->AsString());
        for (const TLoadedRows::TRow &row : loaded.FRows)
            then << Line(row.front().Null, row.front().Text);
    } else {
        // Each column of the statement paired with the loaded field of the same table column;
        // where the window showed that column twice (a table joined to itself) the field of
        // the same name, or none.
        QList<std::pair<int, int>> pairs;
        if (query.Active()) {
            for (int i = 0; i < query.FieldCount(); ++i) {
                TField &field = query.Fields(i);
                if (field.TableOid() == 0)
                    continue;
                const quint64 key = ColumnKey(field);
                QList<int> same, named;
                // If a window shows a table joined to itself, one key may match loaded fields 2
                // and 5; when only field 5 has the statement's column name, 5 is paired. If the
                // name does not settle it either, the column is left out of the comparison, as are
                // loaded columns the statement does not read.
                for (int j = 0; j < loaded.FFields.size(); ++j) {
                    if (loaded.FFields[j].first != key)
                        continue;
                    same << j;
                    if (loaded.FFields[j].second == field.FieldName().toUpper())
                        named << j;
                }
                if (same.size() == 1)
                    pairs.append({i, same.front()});
                else if (named.size() == 1)
                    pairs.append({i, named.front()});
            }
            for (query.First(); !query.Eof(); query.Next()) {
                QString line;
                for (const auto &[i, j] : pairs) {
                    Q_UNUSED(j);
                    const TField &field = query.Fields(i);
                    line += Line(field.IsNull(), field.IsNull() ? QString() : field.AsString());
                }
                now << line;
            }
        }
        // Built over the same pairs in the same order as the lines just read, so equal values give
        // equal text.
        for (const TLoadedRows::TRow &row : loaded.FRows) {
            QString line;
            for (const auto &[i, j] : pairs) {
                Q_UNUSED(i);
                line += Line(row[j].Null, row[j].Text);
            }
            then << line;
        }
    }
    query.Close();
    // Only a single-row snapshot reports its row as gone; a list whose rows have all vanished
    // fails the comparison below and raises text.
    if (loaded.FSingle && now.isEmpty())
        throw Exception(goneText);
    // Sorting makes row order irrelevant while duplicates still count: "b","a" equals "a","b", but
    // "a","a" does not equal "a".
    now.sort();
    then.sort();
    if (now != then)
        throw Exception(text);
}
