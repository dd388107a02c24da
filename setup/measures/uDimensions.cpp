/*
 * Keeps the dimension records: builds their list query, saves, deletes, switches flags, and merges
 * those that lie within a tolerance of each other. Writes run inside InOwnTransaction, so a thrown
 * exception undoes the whole step. Edits, deletes and flag changes are checked against the current
 * row, because another workstation may have changed or removed it in the meantime. The methods
 * share FQuery, so a result has to be read before the next call that uses the query. Compress
 * builds on Merge, which moves references to the kept dimension before deleting the other.
 */
#include "setup/measures/uDimensions.h"

#include "core/business/uCore.h"
#include "core/business/uMasterData.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/grid/uGridTools.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QList>
#include <QStringList>

namespace {

// The value under this key is a percentage; Tolerance turns it into a fraction.
const QString kToleranceKey = QStringLiteral("DIMENSION_TOLERANCE");

bool ParseMeasure(const QString &text, double &value)
{
    bool ok = false;
    value = text.trimmed().toDouble(&ok);
    return ok;
}

// Each side is divided by 1000 before it counts: 1200 x 800 x 1000 gives 1.2 x 0.8 x 1 = 0.96.
// Save stores this figure and CubeText shows it, so both must keep using this one function.
double Cube(double length, double width, double height)
{
    return length / 1000 * width / 1000 * height / 1000;
}

// Runs work in a transaction of its own that rolls back whole on failure.
// Rows of a table whose condition names the dimension (its column, or several joined by OR).
int CountUsers(TPgQuery &query, const QString &table, const QString &condition, int dimensionID)
{
    query.Close();
    // Table and condition become part of the statement text, so they must be constants from the
    // code; the ID alone is a parameter. The condition has to name it :DIMENSIONID, because that
    // is the name set below.
    query.SetSQL(QStringLiteral("Select Count(*) From %1 Where %2").arg(table, condition));
    query.ParamByName("DIMENSIONID").SetAsInteger(dimensionID);
    query.Execute();
    const int count = query.Fields(0).AsInteger();
    query.Close();
    return count;
}

} // namespace

TCDimensions::TCDimensions(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

// Each filter that is set adds one condition, and they are joined with And: Active with TypeBin
// lists active rows that are bin dimensions. A filter left off puts no limit on its flag. A given
// order is appended as SQL text and may use the alias a.
QString TCDimensions::ListSQL(const TDimensionFilter &filter, const QString &order)
{
    QStringList conditions;
    if (filter.Active)
        conditions << QStringLiteral("a.ACTIVEIND = 1");
    if (filter.TypeHU)
        conditions << QStringLiteral("a.DIMTYPEHU = 1");
    if (filter.TypeBin)
        conditions << QStringLiteral("a.DIMTYPEBIN = 1");
    if (filter.TypeDU)
        conditions << QStringLiteral("a.DIMTYPEDU = 1");
    if (filter.TypeDUConfirm)
        conditions << QStringLiteral("a.DIMTYPEDUCONFIRM = 1");
    // PostgreSQL's xmin changes when a row is updated, so ROW_VERSION lets a later save notice
    // that the row is no longer the one loaded.
    QString sql = QStringLiteral("Select a.*, a.xmin::text as ROW_VERSION From DIMENSIONS a");
    if (!conditions.isEmpty())
        sql += QStringLiteral(" Where ") + conditions.join(QStringLiteral(" And "));
    return sql + QStringLiteral(" Order by ") + (order.isEmpty() ? QStringLiteral("a.DIMENSIONID") : order);
}

// Shows dashes until all three texts are numbers, so it can be called on half-filled input without
// raising an error.
QString TCDimensions::CubeText(const QString &length, const QString &width, const QString &height)
{
    double l = 0, w = 0, h = 0;
    if (!ParseMeasure(length, l) || !ParseMeasure(width, w) || !ParseMeasure(height, h))
        return QStringLiteral("Cube: ---");
    return QStringLiteral("Cube: ") + FormatThousands(Cube(l, w, h), 3);
}

QString TCDimensions::TolerancePercent()
{
    return FCore.GetSystemKey(FQuery, kToleranceKey);
}

// A stored "5" becomes 0.05. Text that is not a number raises an error instead of counting as 0,
// so Save and Compress stop before they compare anything with a wrong tolerance.
double TCDimensions::Tolerance()
{
    const QString text = TolerancePercent();
    double percent = 0;
    if (!ParseMeasure(text, percent))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return percent / 100;
}

// A negative editID adds a dimension, any other value updates that one. Returns false when the
// user declines the tolerance question; invalid input and a dimension that is gone raise
// exceptions instead.
bool TCDimensions::Save(const TDimensionRecord &record, int editID)
{
    const QString code = record.Code.trimmed();
    if (code.isEmpty())
        throw Exception(QStringLiteral("Please enter a dimension code"));
    // All input is parsed before the transaction starts, so a typing error costs no database work
    // or lock.
    double length = 0, width = 0, height = 0;
    if (!ParseMeasure(record.Length, length))
        throw Exception(QStringLiteral("The length entered is not a valid float value."));
    if (!ParseMeasure(record.Width, width))
        throw Exception(QStringLiteral("The width entered is not a valid float value."));
    if (!ParseMeasure(record.Height, height))
        throw Exception(QStringLiteral("The height entered is not a valid float value."));

    bool saved = false;
    InOwnTransaction(FQuery, [&] {
        // The row is locked and compared with what the editor loaded before anything else, so the
        // rest of the save works on a row no other station can change until the transaction ends.
        // A new dimension has no row to check.
        if (editID >= 0)
            CheckUnchanged(FQuery, record.Loaded,
                           QStringLiteral("Select ") + RowVersionColumn(QStringLiteral("DIMENSIONS")) + QStringLiteral(", DIMENSIONCODE, DIMENSIONDESC, DIMLENGTH, DIMWIDTH, DIMHEIGHT, "
                                          "DIMTYPEHU, DIMTYPEBIN, DIMTYPEDU, DIMTYPEDUCONFIRM From DIMENSIONS "
                                          "Where DIMENSIONID = :ID For Update"),
                           {{QStringLiteral("ID"), editID}}, RecordChangedText,
                           QStringLiteral("The dimension no longer exists."));
        const double tolerance = Tolerance();
        TDimensionMatch match;
        // The question is asked only if a match is found. Declining leaves the lambda normally
        // with saved still false, and nothing has been written by then.
        if (TCMasterData(FCore, FQuery).DimensionExists(editID, length, width, height, tolerance, match) &&
            !Confirm(QStringLiteral("An existing dimension with code ") + match.DimensionCode +
                     QStringLiteral(" falls within the tolerance range of ") + TolerancePercent() +
                     QStringLiteral(" percent. \r\n\r\nContinue and add this one anyway?")))
            return;
        const bool adding = editID < 0;
        const int id = adding ? GetNextSequenceValue(FQuery, QStringLiteral("GEN_DIMENSIONID")) : editID;
        FQuery.Close();
        // Both statements use the same parameter names, so one block below fills either of them.
        // The update also sets TRANDATE, which is the order Compress works in: an edited dimension
        // moves to the back there.
        FQuery.SetSQL(
            adding ? QStringLiteral("Insert Into DIMENSIONS (DIMENSIONID, DIMENSIONCODE, DIMENSIONDESC, DIMLENGTH, "
                                    "DIMWIDTH, DIMHEIGHT, DIMCUBE, DIMTYPEHU, DIMTYPEBIN, DIMTYPEDU, DIMTYPEDUCONFIRM, "
                                    "TRANUID) Values (:DIMENSIONID, :DIMENSIONCODE, :DIMENSIONDESC, :DIMLENGTH, "
                                    ":DIMWIDTH, :DIMHEIGHT, :DIMCUBE, :DIMTYPEHU, :DIMTYPEBIN, :DIMTYPEDU, "
                                    ":DIMTYPEDUCONFIRM, :TRANUID)")
                   : QStringLiteral(
                         "Update DIMENSIONS Set DIMENSIONCODE = :DIMENSIONCODE, DIMENSIONDESC = :DIMENSIONDESC, "
                         "DIMLENGTH = :DIMLENGTH, DIMWIDTH = :DIMWIDTH, DIMHEIGHT = :DIMHEIGHT, "
                         "DIMCUBE = :DIMCUBE, DIMTYPEHU = :DIMTYPEHU, DIMTYPEBIN = :DIMTYPEBIN, "
                         "DIMTYPEDU = :DIMTYPEDU, DIMTYPEDUCONFIRM = :DIMTYPEDUCONFIRM, TRANUID = :TRANUID, "
                         "TRANDATE = now() Where DIMENSIONID = :DIMENSIONID"));
        FQuery.ParamByName("DIMENSIONID").SetAsInteger(id);
        FQuery.ParamByName("DIMENSIONCODE").SetAsString(code);
        SetParamString(FQuery, "DIMENSIONDESC", record.Description);
        FQuery.ParamByName("DIMLENGTH").SetAsFloat(length);
        FQuery.ParamByName("DIMWIDTH").SetAsFloat(width);
        FQuery.ParamByName("DIMHEIGHT").SetAsFloat(height);
        FQuery.ParamByName("DIMCUBE").SetAsFloat(Cube(length, width, height));
        FQuery.ParamByName("DIMTYPEHU").SetAsInteger(record.TypeHU ? 1 : 0);
        FQuery.ParamByName("DIMTYPEBIN").SetAsInteger(record.TypeBin ? 1 : 0);
        FQuery.ParamByName("DIMTYPEDU").SetAsInteger(record.TypeDU ? 1 : 0);
        FQuery.ParamByName("DIMTYPEDUCONFIRM").SetAsInteger(record.TypeDUConfirm ? 1 : 0);
        FQuery.ParamByName("TRANUID").SetAsInteger(FCore.User().FUID);
        FQuery.Execute();
        const int written = FQuery.RowsAffected();
        FQuery.Close();
        // Deleted on another workstation while it was being edited.
        if (written == 0)
            throw Exception(QStringLiteral("The dimension no longer exists."));
        // Reached only after a row was written; an exception above skips it.
        saved = true;
    });
    return saved;
}

void TCDimensions::Delete(int dimensionID)
{
    InOwnTransaction(FQuery, [&] {
        // The row is locked first, so an edit or a second delete of it waits for this one.
        FQuery.Close();
        FQuery.SetSQL(
            QStringLiteral("Select DIMENSIONID From DIMENSIONS Where DIMENSIONID = :DIMENSIONID For Update"));
        FQuery.ParamByName("DIMENSIONID").SetAsInteger(dimensionID);
        FQuery.Open();
        const bool found = !FQuery.Eof();
        FQuery.Close();
        // Deleted on another workstation meanwhile: said so rather than reported done.
        if (!found)
            throw Exception(QStringLiteral("The dimension no longer exists."));
        // Besides units, bins (as their size or their pick face's source box), products
        // (their lot size) and HU lines (their destination size) name a dimension; none
        // may be left pointing at a deleted one.
        const struct {
            const char *Table;
            const char *Condition;
            const char *Kind;
        } users[] = {{"HUHEADER", "DIMENSIONID = :DIMENSIONID", " HU(s)."},
                     {"DUHEADER", "DIMENSIONID = :DIMENSIONID", " DU(s)."},
                     {"ASNHUHEADER", "DIMENSIONID = :DIMENSIONID", " ASN HU(s)."},
                     {"BINS", "BINDIMID = :DIMENSIONID Or RPLITEMDIMID = :DIMENSIONID", " bin(s)."},
                     {"PRODUCTMASTER", "LOTDIMENSIONID = :DIMENSIONID", " product(s)."},
                     {"HULINE", "DESTDIMID = :DIMENSIONID", " HU line(s)."}};
        // Stops at the first table with a reference, so the message names that one kind even if
        // others use the dimension too.
        for (const auto &use : users)
            if (const int count = CountUsers(FQuery, QLatin1String(use.Table), QLatin1String(use.Condition),
                                             dimensionID))
                throw Exception(QStringLiteral("Dimension cannot be deleted - in use by ") +
                                FormatThousands(qint64(count)) + QLatin1String(use.Kind));
        FQuery.SetSQL(QStringLiteral("Delete From DIMENSIONS Where DIMENSIONID = :DIMENSIONID"));
        FQuery.ParamByName("DIMENSIONID").SetAsInteger(dimensionID);
        FQuery.Execute();
        FQuery.Close();
    });
}

// Writes only if the stored flag still equals shownActive, with null taken as 0. If the window
// showed inactive but another station has activated the row, the update matches nothing, and
// CheckSetOne gets a query on the key that tells a changed row from a missing one.
void TCDimensions::SetActive(int dimensionID, bool active, bool shownActive)
{
    const TSqlParams key = {{"DIMENSIONID", dimensionID}};
    InOwnTransaction(FQuery, [&] {
        RunSQL(FQuery,
               QStringLiteral("Update DIMENSIONS Set ACTIVEIND = :ACTIVEIND Where DIMENSIONID = :DIMENSIONID "
                              "And Coalesce(ACTIVEIND, 0) = :SHOWN"),
               {{"ACTIVEIND", active ? 1 : 0}, {"DIMENSIONID", dimensionID}, {"SHOWN", shownActive ? 1 : 0}});
        CheckSetOne(FQuery, QStringLiteral("Select 1 From DIMENSIONS Where DIMENSIONID = :DIMENSIONID"), key,
                    QStringLiteral("The dimension no longer exists."));
    });
}

// The new value is the opposite of the one shown: with shownOn true it writes 0, and only where
// the flag is still 1.
void TCDimensions::ToggleType(int dimensionID, const QString &column, bool shownOn)
{
    static const QStringList flags = {QStringLiteral("DIMTYPEHU"), QStringLiteral("DIMTYPEBIN"),
                                      QStringLiteral("DIMTYPEDU"), QStringLiteral("DIMTYPEDUCONFIRM")};
    // The name goes into the statement: only the four flags may.
    if (!flags.contains(column))
        throw Exception(QStringLiteral("Unknown dimension type ") + column);
    InOwnTransaction(FQuery, [&] {
        // Set against what the window showed: of two stations toggling at once, the second
        // is refused instead of toggling the flag back.
        RunSQL(FQuery,
               QStringLiteral("Update DIMENSIONS Set %1 = :VALUE Where DIMENSIONID = :DIMENSIONID "
                              "And Coalesce(%1, 0) = :SHOWN")
                   .arg(column),
               {{"VALUE", shownOn ? 0 : 1}, {"DIMENSIONID", dimensionID}, {"SHOWN", shownOn ? 1 : 0}});
        CheckSetOne(FQuery, QStringLiteral("Select 1 From DIMENSIONS Where DIMENSIONID = :DIMENSIONID"),
                    {{"DIMENSIONID", dimensionID}}, QStringLiteral("The dimension no longer exists."));
    });
}

// Keeps keepID and deletes mergedID. The two must differ: with equal IDs the updates would change
// nothing and the delete would still be issued for the dimension meant to stay.
void TCDimensions::Merge(int keepID, int mergedID)
{
    // Every column that holds a dimension id follows the merge, so no row is left with the
    // id of the deleted dimension; a foreign key that refuses rolls the merge back whole.
    static const struct {
        const char *Table;
        const char *Column;
    } users[] = {{"HUHEADER", "DIMENSIONID"},         {"DUHEADER", "DIMENSIONID"}, {"ASNHUHEADER", "DIMENSIONID"},
                 {"HUARCHIVE", "DIMENSIONID"},        {"BINS", "BINDIMID"},        {"BINS", "RPLITEMDIMID"},
                 {"PRODUCTMASTER", "LOTDIMENSIONID"}, {"HULINE", "DESTDIMID"}};
    InOwnTransaction(FQuery, [&] {
        // References are moved before the delete below, as a foreign key would refuse to drop a
        // dimension still in use. BINS appears twice because each of its two columns is updated by
        // a statement of its own.
        for (const auto &use : users) {
            FQuery.Close();
            FQuery.SetSQL(QStringLiteral("Update %1 Set %2 = :KEEPID Where %2 = :MERGEDID")
                              .arg(QLatin1String(use.Table), QLatin1String(use.Column)));
            FQuery.ParamByName("KEEPID").SetAsInteger(keepID);
            FQuery.ParamByName("MERGEDID").SetAsInteger(mergedID);
            FQuery.Execute();
        }
        FQuery.Close();
        FQuery.SetSQL(QStringLiteral("Delete From DIMENSIONS Where DIMENSIONID = :DIMENSIONID"));
        FQuery.ParamByName("DIMENSIONID").SetAsInteger(mergedID);
        FQuery.Execute();
        FQuery.Close();
    });
}

// Merges dimensions within the tolerance until a full pass finds no more, and returns how many
// were deleted. With rows 1, 2 and 3, where only 2 matches 1, the first pass merges 2 into 1 and
// restarts; the second pass reads 1 and 3, finds nothing and ends with the result 1.
int TCDimensions::Compress(const std::function<bool()> &onRow)
{
    const double tolerance = Tolerance();
    struct TRow {
        int ID;
        double Length, Width, Height;
    };
    int deleted = 0;
    for (bool merged = true; merged;) {
        merged = false;
        FQuery.Close();
        // The oldest TRANDATE comes first, so the longest unchanged dimension is kept and later
        // ones are merged into it. The ID settles ties, which makes the order repeatable.
        FQuery.SetSQL(QStringLiteral("Select a.DIMENSIONID, a.DIMLENGTH, a.DIMWIDTH, a.DIMHEIGHT From DIMENSIONS a "
                                     "Order By a.TRANDATE, a.DIMENSIONID"));
        FQuery.Execute();
        // The rows are copied out because DimensionExists and Merge run on the same query and
        // would replace the open result.
        QList<TRow> rows;
        for (; !FQuery.Eof(); FQuery.Next())
            rows.append({FQuery.Fields(0).AsInteger(), FQuery.Fields(1).AsFloat(), FQuery.Fields(2).AsFloat(),
                         FQuery.Fields(3).AsFloat()});
        FQuery.Close();
        for (const TRow &row : std::as_const(rows)) {
            TDimensionMatch found;
            // One row can have several matches, so it is checked again after each merge. The kept
            // row's measures do not change, so the copied values stay right for this loop.
            while (TCMasterData(FCore, FQuery)
                       .DimensionExists(row.ID, row.Length, row.Width, row.Height, tolerance, found)) {
                Merge(row.ID, found.DimensionID);
                ++deleted;
                merged = true;
            }
            // Called once for each row examined, including rows seen again after a restart, so the
            // calls can outnumber the dimensions. Returning false stops the run; merges made so
            // far remain, as each had its own transaction.
            if (onRow && !onRow())
                return deleted;
            // The rows read are stale once one of them is gone: start again from the first.
            if (merged)
                break;
        }
    }
    return deleted;
}
