/*
 * Turns stored count results into CSV text and writes it to a file. WriteFile calls Build, which
 * puts the optional filter and column lines first, then runs one bound query and appends a line
 * per row. ParameterLine describes the same choices as readable text, and its output is never
 * executed. Sort choices are array indexes and date choices are numbers repeated in the SQL, so
 * the enums, the arrays and the query must change together.
 */
#include "reports/performance/uDUCountErrors.h"

#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QSaveFile>
#include <QStringList>

namespace ducounterrors_detail {

QString IsoDay(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// A null moment becomes an empty field instead of a formatted date.
QString Moment(const TField &f)
{
    return f.IsNull() ? QString() : f.AsDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
}

// Maps stored codes to display texts by exact comparison, "PerfecMatch" included as spelled; a
// code not listed is shown as stored.
QString ResultText(const QString &stored)
{
    if (stored == QLatin1String("PerfecMatch"))
        return QStringLiteral("Correct");
    if (stored == QLatin1String("QuantityMismatch"))
        return QStringLiteral("Quantity Mismatch");
    if (stored == QLatin1String("MissingItem"))
        return QStringLiteral("Missing Item");
    if (stored == QLatin1String("ExtraItem"))
        return QStringLiteral("Unexpected Item");
    return stored;
}

// One quoted field. A value a spreadsheet would read as a formula gets the leading TAB
// that the key fields always carry.
QString Field(const QString &value, bool tab = false)
{
    QString v = value;
    // "=A1" becomes a TAB followed by =A1 inside the quotes. A leading minus counts too, so a text
    // such as "-5" also gets the TAB.
    if (!tab && !v.isEmpty() && QStringLiteral("=+-@").contains(v.front()))
        tab = true;
    if (tab)
        v.prepend(u'\t');
    // CSV doubles a quote inside a quoted field: 5"x is written as "5""x". This comes before the
    // outer quotes are added, which must stay single.
    v.replace(u'"', QStringLiteral("\"\""));
    return u'"' + v + u'"';
}

// Indexed by TSort, as is kOrderBy below: ByDU is 0 and ByDate is 3. Both arrays need an entry for
// every enum value, in enum order.
const QString kSorts[] = {QStringLiteral(" ORDER BY hh.huno"), QStringLiteral(" ORDER BY oh.orderno"),
                          QStringLiteral(" ORDER BY suc.userno"), QStringLiteral(" ORDER BY de.countdate")};
// The same orders as bound statements; entries whose unit is archived come last by DU.
const char *const kOrderBy[] = {"hh.HUNO nulls last", "oh.ORDERNO", "suc.USERNO", "de.COUNTDATE"};

} // namespace ducounterrors_detail

namespace dce = ducounterrors_detail;

TCDUCountErrors::TCDUCountErrors(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

// Filters that are switched off add no piece. Order A1 with all dates, sorted by date, gives
// "WHERE  orderno = 'A1' .  ORDER BY de.countdate", with the doubled spaces coming from the padded
// pieces.
QString TCDUCountErrors::ParameterLine(const TDUCountErrorOptions &o)
{
    QStringList pieces;
    if (o.FilterDU)
        pieces << QStringLiteral(" COALESCE(hh.huno, ha.huno) = '") + o.DUNo + QStringLiteral("' ");
    if (o.FilterOrder)
        pieces << QStringLiteral(" orderno = '") + o.OrderNo + QStringLiteral("' ");
    const QString countDay = QStringLiteral(" CAST (de.countdate AS DATE) ");
    switch (o.Dates) {
    case TDUCountErrorOptions::BeforeOrOn:
        pieces << countDay + QStringLiteral("<= '") + dce::IsoDay(o.FirstDate) + u'\'';
        break;
    case TDUCountErrorOptions::AfterOrOn:
        pieces << countDay + QStringLiteral(">= '") + dce::IsoDay(o.FirstDate) + u'\'';
        break;
    case TDUCountErrorOptions::Between:
        pieces << countDay + QStringLiteral(">= '") + dce::IsoDay(o.FirstDate) + QStringLiteral("' AND ") + countDay
                      + QStringLiteral("<= '") + dce::IsoDay(o.SecondDate) + u'\'';
        break;
    case TDUCountErrorOptions::AllDates:
        break;
    }
    const QString sort = dce::kSorts[o.Sort];
    if (pieces.isEmpty())
        return QStringLiteral("Not Filtered. ") + sort;
    return QStringLiteral("WHERE ") + pieces.join(QStringLiteral(" AND ")) + QStringLiteral(". ") + sort;
}

QByteArray TCDUCountErrors::Build(const TDUCountErrorOptions &o)
{
    static const QString crlf = QStringLiteral("\r\n");
    QString text;
    if (o.Parameters)
        text += ParameterLine(o) + crlf + crlf;
    if (o.ColumnNames)
        text += QStringLiteral("\"ORDERNO\",\"HUNO\",\"PACKUSERNO\",\"PACKDATE\",\"COUNTUSERNO\",\"COUNTDATE\","
                               "\"SKUNO\",\"STYLEDESC\",\"EXPECTEDQTY\",\"COUNTEDQTY\",\"RESULTTYPE\"")
            + crlf;

    // Entries without items give no line, so the items join inside.
    FQuery.Close();
    // A switched-off filter makes its condition true for every row, so one statement serves all
    // combinations. The limit 1 on the archive keeps repeated archive rows from multiplying the
    // count lines, and the left joins keep lines whose order, user or product is not found. The
    // entry id directly after the sort key holds an entry's lines together, which the blanking
    // below depends on.
    FQuery.SetSQL(
        QStringLiteral(
            "select de.DUCOUNTERRORENTRYID, oh.ORDERNO, coalesce(hh.HUNO, ha.HUNO) as HUNO, "
            "sup.USERNAME || ' ' || sup.USERSURNAME || ' (' || sup.USERNO || ') ' as PACKUSERNO, de.PACKDATE, "
            "suc.USERNAME || ' ' || suc.USERSURNAME || ' (' || suc.USERNO || ') ' as COUNTUSERNO, de.COUNTDATE, "
            "P.SKUNO, P.STYLEDESC, l.EXPECTEDQTY, l.COUNTEDQTY, l.RESULTTYPE "
            "from DUCOUNTERRORDATA de "
            "join DUCOUNTERRORDATALINE l on l.DUCOUNTERRORENTRYID = de.DUCOUNTERRORENTRYID "
            "left join SYSUSERS sup on sup.UID = de.PACKUID left join SYSUSERS suc on suc.UID = de.COUNTUID "
            "left join HUHEADER hh on hh.HUID = de.HUID "
            "left join lateral (select a.HUNO from HUARCHIVE a where a.HUID = de.HUID limit 1) ha on true "
            "left join ORDERHEADER oh on oh.ORDERID = de.ORDERID "
            "left join ITEMS I on I.ITEMID = l.ITEMID left join PRODUCTMASTER P on P.PRODUCTID = I.PRODUCTID "
            "where (not :FILTERDU::boolean or coalesce(hh.HUNO, ha.HUNO) = :DUNO::text) "
            "and (not :FILTERORDER::boolean or oh.ORDERNO = :ORDERNO::text) "
            "and (:DATES::integer not in (1, 3) or cast(de.COUNTDATE as date) <= :LASTDAY::date) "
            "and (:DATES::integer not in (2, 3) or cast(de.COUNTDATE as date) >= :FIRSTDAY::date) "
            "order by ")
        + QLatin1String(dce::kOrderBy[o.Sort])
        + QStringLiteral(", de.DUCOUNTERRORENTRYID, l.RESULTTYPE, l.ITEMID, l.EXPECTEDQTY, l.COUNTEDQTY"));
    FQuery.ParamByName("FILTERDU").SetAsBoolean(o.FilterDU);
    FQuery.ParamByName("DUNO").SetAsString(o.DUNo);
    FQuery.ParamByName("FILTERORDER").SetAsBoolean(o.FilterOrder);
    FQuery.ParamByName("ORDERNO").SetAsString(o.OrderNo);
    // Sent as the enum number: 1 is BeforeOrOn, 2 AfterOrOn and 3 Between. The SQL applies the
    // upper bound for 1 and 3 and the lower bound for 2 and 3, so renumbering TDates would change
    // the filter.
    FQuery.ParamByName("DATES").SetAsInteger(int(o.Dates));
    // Before (or on) bounds by the first date, Between by the second.
    const QDate last = o.Dates == TDUCountErrorOptions::Between ? o.SecondDate : o.FirstDate;
    // An invalid date formats as an empty string, which PostgreSQL cannot cast to a date, so
    // 2000-01-01 is sent instead. With AllDates neither bound takes part in the filter.
    FQuery.ParamByName("LASTDAY").SetAsString(dce::IsoDay(last.isValid() ? last : QDate(2000, 1, 1)));
    FQuery.ParamByName("FIRSTDAY").SetAsString(dce::IsoDay(o.FirstDate.isValid() ? o.FirstDate : QDate(2000, 1, 1)));
    FQuery.Open();
    // Holds the entry id of the previous row; -1 means none yet, so the first row gets its full
    // entry fields.
    qint64 entry = -1;
    for (; !FQuery.Eof(); FQuery.Next()) {
        const qint64 id = FQuery.FieldByName("DUCOUNTERRORENTRYID").AsLargeInt();
        QStringList fields;
        // Without Repeat, an entry with three items shows its order, unit, user and date fields on
        // the first line and six empty fields on the next two.
        if (id != entry || o.Repeat) {
            fields << dce::Field(FQuery.FieldByName("ORDERNO").AsString(), true)
                   << dce::Field(FQuery.FieldByName("HUNO").AsString(), true)
                   << dce::Field(FQuery.FieldByName("PACKUSERNO").AsString())
                   << dce::Field(dce::Moment(FQuery.FieldByName("PACKDATE")))
                   << dce::Field(FQuery.FieldByName("COUNTUSERNO").AsString())
                   << dce::Field(dce::Moment(FQuery.FieldByName("COUNTDATE")));
        } else {
            // The 6 must equal the number of fields in the branch above, or the item columns shift
            // against the column names.
            for (int i = 0; i < 6; ++i)
                fields << QStringLiteral("\"\"");
        }
        entry = id;
        // A negative expected quantity is written as 0, so -2 appears as "0"; the counted quantity
        // is written as stored.
        const qint64 expected = FQuery.FieldByName("EXPECTEDQTY").AsLargeInt();
        fields << dce::Field(FQuery.FieldByName("SKUNO").AsString(), true)
               << dce::Field(FQuery.FieldByName("STYLEDESC").AsString())
               << dce::Field(QString::number(expected < 0 ? 0 : expected))
               << dce::Field(FQuery.FieldByName("COUNTEDQTY").AsString())
               << dce::Field(dce::ResultText(FQuery.FieldByName("RESULTTYPE").AsString()));
        text += fields.join(u',') + crlf;
    }
    FQuery.Close();
    return text.toUtf8();
}

void TCDUCountErrors::WriteFile(const QString &path, const TDUCountErrorOptions &options)
{
    const QByteArray bytes = Build(options);
    // QSaveFile writes to a temporary file and replaces the target in commit, so a failed open,
    // write or commit leaves an existing file as it was.
    QSaveFile file(path);
    // The steps run left to right and stop at the first failure. A short write counts as one,
    // which keeps an incomplete file from being committed.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Exception(QStringLiteral("Cannot write the file ") + path + QStringLiteral(": ") + file.errorString());
}
