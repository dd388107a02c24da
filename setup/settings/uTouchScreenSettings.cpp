/*
 * Reads, lists, saves and deletes the settings of touch-screen workstations, one
 * TOUCHSCREENSETTINGS row each. Two tables drive the SQL: Columns ties each field to its column
 * and parameter, and ResolveOrder names the fields stored as ids but shown as numbers. readSelect
 * turns ids into numbers through joins and serves the list, the read and the check before an
 * update. Save goes the other way: it refuses blanks, looks up the ids, checks the loaded version,
 * then writes. Read must come before an update, since it fills the version that Save compares.
 */
#include "setup/settings/uTouchScreenSettings.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "platform/db/pgquery.h"
#include "platform/db/pgtransaction.h"
#include "platform/exception.h"

namespace {

// Columns is indexed by field in readSelect, so its entries must stand in the order of
// TTouchField; a new field needs its row at the matching place.
struct TFieldColumn {
    TTouchField Field;
    const char *Column; // of TOUCHSCREENSETTINGS
    // Kept without the colon: Save adds it when building the statement and passes the bare name to
    // ParamByName.
    const char *Param;
};

// Every field with its column; the bins and the area hold ids.
const TFieldColumn Columns[tfCount] = {
    {tfWorkstationName, "WORKSTATIONNAME", "NAME"},
    {tfPrinterCode, "PRINTERCODE", "PRINTER"},
    {tfReceivingBin, "RECEIVINGBINID", "RECEIVING"},
    {tfDefaultReceivingBin, "DEFAULTRECEIVINGBINID", "DEFRECEIVING"},
    {tfDefaultReceivedBin, "DEFAULTRECEIVEDBINID", "DEFRECEIVED"},
    {tfDefaultReceivedPalletBin, "DEFAULTRECEIVEDPALLETBINID", "DEFPALLET"},
    {tfDefaultDestinationWasteBin, "DEFAULTDESTINATIONWASTEBINID", "DEFWASTE"},
    {tfOrderAgeLimit, "PACKINGORDERAGELIMIT", "AGELIMIT"},
    {tfPackingArea, "PACKINGAREAID", "PACKINGAREA"},
    {tfPackingBin, "PACKINGBINID", "PACKING"},
    {tfPackedBin, "PACKEDBINID", "PACKED"},
    {tfCheckedBin, "DEFAULTCHECKEDBINID", "CHECKED"},
    {tfErrorBin, "DEFAULTERRORBINID", "ERRORBIN"},
    {tfSplittingBin, "SPLITTINGBINID", "SPLITTING"},
    {tfCompleteSortingBins, "COMPLETEORDERSORTINGBINNOS", "CSORT"},
    {tfCompletePackingBins, "COMPLETEORDERPACKINGBINNOS", "CPACK"},
    {tfPartialSortingBins, "PARTIALORDERSORTINGBINNOS", "PSORT"},
    {tfPartialPackingBins, "PARTIALORDERPACKINGBINNOS", "PPACK"},
    {tfAvailableSortingBins, "AVAILABLESORTINGBINNOS", "ASORT"},
    {tfAvailablePutawayBins, "AVAILABLEPUTAWAYBINNOS", "APUT"},
};

// ResolveOrder does more than set the order of the lookups: a field listed there is joined in
// readSelect, read under its shortened alias and bound as an integer. A field left out is treated
// as plain text throughout.
struct TResolveStep {
    TTouchField Field;
    const char *Message;
};

// The order the bins and the area are looked up in, each with its message.
const TResolveStep ResolveOrder[] = {
    {tfReceivingBin, "Invalid receiving bin."},
    {tfDefaultReceivingBin, "Invalid default receiving bin."},
    {tfDefaultReceivedBin, "Invalid default received bin."},
    {tfDefaultReceivedPalletBin, "Invalid default received pallet bin."},
    {tfDefaultDestinationWasteBin, "Invalid destination waste bin."},
    {tfSplittingBin, "Invalid splitting bin."},
    {tfPackingArea, "Invalid packing area."},
    {tfPackingBin, "Invalid packing bin."},
    {tfPackedBin, "Invalid packed bin."},
    {tfCheckedBin, "Invalid default checked DU bin."},
    {tfErrorBin, "Invalid default error DU bin."},
};

bool isIdField(int field)
{
    for (const TResolveStep &step : ResolveOrder)
        if (step.Field == field)
            return true;
    return false;
}

// The bins and the area shown as their numbers, aliased as the column without "ID".
QString readSelect()
{
    // The version column travels with the row, so that Read can keep it in Loaded.
    QString select = QStringLiteral("select t.WORKSTATIONID, t.WORKSTATIONNAME, t.PRINTERCODE, t.PACKINGORDERAGELIMIT, "
                                    "t.COMPLETEORDERSORTINGBINNOS, t.COMPLETEORDERPACKINGBINNOS, "
                                    "t.PARTIALORDERSORTINGBINNOS, t.PARTIALORDERPACKINGBINNOS, "
                                    "t.AVAILABLESORTINGBINNOS, t.AVAILABLEPUTAWAYBINNOS, t.CREATEDATE, t.CREATEUID, ")
                     + RowVersionColumn(QStringLiteral("TOUCHSCREENSETTINGS"), QStringLiteral("t"));
    QString joins;
    int n = 0;
    // Each id field gets a join of its own, j1 to j11, because several of them can point to
    // different rows of BINS. For tfReceivingBin, the first step, this adds "j1.BINNO as
    // RECEIVINGBIN" and "left join BINS j1 on j1.BINID = t.RECEIVINGBINID". The left join keeps
    // the workstation in the result when an id is null or matches no row; the number is then null.
    for (const TResolveStep &step : ResolveOrder) {
        const QString column = QLatin1String(Columns[step.Field].Column);
        const QString alias = column.chopped(2); // without "ID"
        const QString j = QStringLiteral("j%1").arg(++n);
        if (step.Field == tfPackingArea) {
            select += QStringLiteral(", %1.AREANO as %2").arg(j, alias);
            joins += QStringLiteral(" left join AREAS %1 on %1.AREAID = t.%2").arg(j, column);
        } else {
            select += QStringLiteral(", %1.BINNO as %2").arg(j, alias);
            joins += QStringLiteral(" left join BINS %1 on %1.BINID = t.%2").arg(j, column);
        }
    }
    return select + QStringLiteral(" from TOUCHSCREENSETTINGS t") + joins;
}

} // namespace

TCTouchScreenSettings::TCTouchScreenSettings(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

QString TCTouchScreenSettings::ListSQL(const QString &order)
{
    // Wrapping the select lets the sort list use the result's own names, such as RECEIVINGBIN,
    // without knowing the t and j aliases inside.
    return QStringLiteral("select * from (") + readSelect() + QStringLiteral(") s order by ")
           + (order.isEmpty() ? QStringLiteral("WORKSTATIONID") : order);
}

bool TCTouchScreenSettings::Read(int workstationID, TTouchScreenSettings &settings)
{
    // Cleared first, so a row that isn't found leaves no values of an earlier workstation behind;
    // WorkstationID is then 0.
    settings = TTouchScreenSettings();
    FQuery.Close();
    FQuery.SetSQL(readSelect() + QStringLiteral(" where t.WORKSTATIONID = :ID"));
    FQuery.ParamByName("ID").SetAsInteger(workstationID);
    FQuery.Open();
    const bool found = !FQuery.Eof();
    if (found) {
        settings.WorkstationID = workstationID;
        for (const TFieldColumn &c : Columns) {
            // Must give the same alias as readSelect: PACKINGAREAID is read as PACKINGAREA, while
            // PRINTERCODE keeps its full name.
            QString name = QLatin1String(c.Column);
            if (isIdField(c.Field))
                name.chop(2);
            settings.Values[c.Field] = FQuery.FieldByName(name).AsString().trimmed();
        }
        // Taken while the query still stands on the row, so before Close.
        settings.Loaded = TLoadedRows::Current(FQuery);
    }
    FQuery.Close();
    return found;
}

// Both returns that report a problem come before the insert or update, so they leave the table as
// it was. The caller tells success by Stopped() being false. On success settings.WorkstationID
// holds the id written, which turns a later save of the same settings into an update.
TTouchSaveProblem TCTouchScreenSettings::Save(TTouchScreenSettings &settings)
{
    TPgTransaction tx(*FQuery.Connection());
    const bool add = settings.WorkstationID <= 0;
    const int id = add ? GetNextSequenceValue(FQuery, QStringLiteral("GEN_TOUCHSCREENWORKSTATIONID"))
                       : settings.WorkstationID;
    // All twenty fields are required, the bin lists included. The loop runs in enum order, so the
    // first blank one gets the focus: with printer and receiving bin both blank, Field is 1,
    // tfPrinterCode. Blanks are refused before any lookup, so the messages of ResolveOrder are
    // about texts that were filled in.
    for (int f = 0; f < tfCount; ++f)
        if (settings.Values[f].trimmed().isEmpty())
            return {f, QStringLiteral("All values must be supplied."), true};
    // Indexed by field like Values; only the places of the id fields are filled, and only those
    // are bound below.
    int ids[tfCount] = {};
    for (const TResolveStep &step : ResolveOrder) {
        const QString text = settings.Values[step.Field].trimmed();
        const int found = step.Field == tfPackingArea ? FCore.GetAreaIDByNo(text) : FCore.GetBinIDByText(text);
        if (found <= 0)
            return {step.Field, QLatin1String(step.Message), false};
        ids[step.Field] = found;
    }

    // One pass builds both forms of the statement. columns and values end in a comma because the
    // insert appends WORKSTATIONID, CREATEUID and CREATEDATE; sets has commas only between its
    // parts, since "where" follows it. The printer, for instance, gives "PRINTERCODE, ",
    // ":PRINTER, " and "PRINTERCODE = :PRINTER".
    QString columns, values, sets;
    for (const TFieldColumn &c : Columns) {
        const QString column = QLatin1String(c.Column);
        QString value = QLatin1Char(':') + QLatin1String(c.Param);
        if (c.Field == tfOrderAgeLimit)
            value = QStringLiteral("cast(%1 as double precision)").arg(value); // a non-number fails in the database
        columns += column + QStringLiteral(", ");
        values += value + QStringLiteral(", ");
        sets += (sets.isEmpty() ? QString() : QStringLiteral(", ")) + column + QStringLiteral(" = ") + value;
    }
    FQuery.Close();
    // Runs inside the transaction, and the row lock lasts until its end, so nobody can change the
    // row between this check and the update. "of t" limits the lock to the settings row:
    // PostgreSQL refuses to lock the nullable side of a left join.
    if (!add)
        CheckUnchanged(FQuery, settings.Loaded,
                       readSelect() + QStringLiteral(" where t.WORKSTATIONID = :ID for update of t"),
                       {{QStringLiteral("ID"), id}}, RecordChangedText,
                       QStringLiteral("Settings for workstation '") + settings.Values[tfWorkstationName].trimmed() +
                           QStringLiteral("' not found."));
    if (add)
        FQuery.SetSQL(QStringLiteral("insert into TOUCHSCREENSETTINGS (") + columns
                      + QStringLiteral("WORKSTATIONID, CREATEUID, CREATEDATE) values (") + values
                      + QStringLiteral(":ID, :UID, now())"));
    else
        FQuery.SetSQL(QStringLiteral("update TOUCHSCREENSETTINGS set ") + sets
                      + QStringLiteral(" where WORKSTATIONID = :ID"));
    // Insert and update share these parameter names, so one loop binds both. The age limit is
    // bound as text and converted by the cast in the statement.
    for (const TFieldColumn &c : Columns) {
        if (isIdField(c.Field))
            FQuery.ParamByName(c.Param).SetAsInteger(ids[c.Field]);
        else
            FQuery.ParamByName(c.Param).SetAsString(settings.Values[c.Field].trimmed());
    }
    FQuery.ParamByName("ID").SetAsInteger(id);
    // Only the insert has :UID; an update leaves the creator and the creation date alone.
    if (add)
        FQuery.ParamByName("UID").SetAsInteger(FCore.User().FUID);
    FQuery.Execute();
    // Saving over a row another user deleted must not pass for a save.
    if (!add && FQuery.RowsAffected() == 0)
        throw Exception(QStringLiteral("Settings for workstation '") + settings.Values[tfWorkstationName].trimmed()
                        + QStringLiteral("' not found."));
    tx.Commit();
    settings.WorkstationID = id;
    return {};
}

void TCTouchScreenSettings::Delete(int workstationID)
{
    TPgTransaction tx(*FQuery.Connection());
    FQuery.Close();
    FQuery.SetSQL(QStringLiteral("delete from TOUCHSCREENSETTINGS where WORKSTATIONID = :ID"));
    FQuery.ParamByName("ID").SetAsInteger(workstationID);
    FQuery.Execute();
    tx.Commit();
}
