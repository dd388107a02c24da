/*
 * Turns the lines of a layout file into rows of AREAS, BINS and ITEMRULES, all through the
 * caller's one query. ImportLayoutFile splits a line into fields and hands them to importLine,
 * which checks them, settles building and area, then dimension and priority, writes the bin and
 * passes its slotting rule to setBinRule. The building and area ids live in members between lines,
 * so the lines depend on being handled in file order. Buildings, dimensions and area types have to
 * exist already; a missing area is created, a missing bin only on request.
 */
#include "core/business/uLayoutImport.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/util/uFieldChecks.h"
#include "core/util/uStrings.h"
#include "core/util/uTextFile.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QVariant>

namespace {

// The values double as column positions in the file, so their order has to follow the file's
// columns, and FieldCount has to stay last because it sizes the field array.
enum TLayoutField {
    fBuildingNo, fAreaNo, fAreaDesc, fAreaType, fBinNo, fBinDesc, fDimCode, fRow, fColumn, fHeight,
    fICartTag, fPriority, fSlottingEnabled, fSlottingRule, FieldCount
};

} // namespace

// Defined here because its size comes from FieldCount; the header only declares it.
struct TCLayoutImport::TLineFields {
    QString Values[FieldCount];
    const QString &operator[](TLayoutField f) const { return Values[f]; }
};

TCLayoutImport::TCLayoutImport(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

QStringList TCLayoutImport::ReadLines(const QString &fileName)
{
    return ReadTextFileLines(fileName);
}

// The file is read before the transaction starts, so a failure to read it is raised without the
// "Error in row" text.
void TCLayoutImport::ImportLayoutFile(const QString &fileName, bool moveArea, bool autoCreateBins)
{
    if (fileName.isEmpty())
        return;
    const QStringList lines = ReadLines(fileName);
    if (FCore.OnInitProgress)
        FCore.OnInitProgress(int(lines.size()));

    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    // Ids kept from an earlier run may belong to an area whose insert was rolled back, so each run
    // starts with nothing remembered.
    FLastBuildingNo.clear();
    FLastAreaNo.clear();
    FBuildingID = FAreaID = -1;
    int row = 0;
    // Declared outside the try, like the row counter, so that the handler can still name the bin.
    TLineFields fields;
    try {
        for (const QString &line : lines) {
            ++row;
            const QStringList raw = CsvFields(line);
            for (int i = 0; i < FieldCount; ++i) {
                // A short line gives empty text for the fields it lacks, and surplus fields are
                // ignored: with 11 fields, priority, enabled flag and rule are empty. A blank line
                // is not skipped but fails on the building number.
                const QString value = i < raw.size() ? raw[i] : QString();
                // The enabled flag alone is taken as written: " Y" does not enable.
                fields.Values[i] = i == fSlottingEnabled ? value : value.trimmed();
            }
            // A heading is recognised by its first field alone, in exactly this spelling, and is
            // passed over wherever it stands.
            if (fields[fBuildingNo] == QLatin1String("Building no"))
                continue;
            importLine(fields, moveArea, autoCreateBins);
            if (FCore.OnStepProgress)
                FCore.OnStepProgress();
        }
        // Inside the try, so that a failing commit is reported in the same form as a bad line.
        transaction.Commit();
    } catch (const std::exception &e) {
        transaction.Rollback();
        throw Exception(QStringLiteral("Error in row ") + QString::number(row) + QStringLiteral(" - Bin no ") +
                        fields[fBinNo] + QStringLiteral("\r\n\r\n") + ExceptionText(e));
    }
}

void TCLayoutImport::importLine(const TLineFields &f, bool moveArea, bool autoCreateBins)
{
    if (f[fBuildingNo].isEmpty())
        throw Exception(QStringLiteral("Building number cannot be blank"));
    if (f[fAreaNo].isEmpty())
        throw Exception(QStringLiteral("Area number cannot be blank"));
    // Needed even when the area exists already and its description will not be used.
    if (f[fAreaDesc].isEmpty())
        throw Exception(QStringLiteral("Area description cannot be blank"));
    if (f[fBinNo].isEmpty())
        throw Exception(QStringLiteral("Bin number cannot be blank"));
    // The widths of the columns the values go to.
    const std::pair<TLayoutField, std::pair<const char *, int>> widths[] = {
        {fBuildingNo, {"Building number", 10}}, {fAreaNo, {"Area number", 30}}, {fAreaDesc, {"Area description", 50}},
        {fBinNo, {"Bin number", 30}},           {fBinDesc, {"Bin description", 50}}, {fRow, {"Row", 3}},
        {fColumn, {"Column", 5}},               {fHeight, {"Height", 30}},       {fICartTag, {"iCart tag", 10}}};
    // Area type and dimension code have no entry because they are only looked up, never stored.
    for (const auto &[field, width] : widths)
        CheckTextWidth(QLatin1String(width.first), f[field], width.second);

    // A one-character area number gets a leading zero: "7" becomes "07", "12" stays.
    // findOrCreateArea pads in the same way; the two have to agree, or the remembered number would
    // not be the one looked up.
    const QString areaNo = f[fAreaNo].size() == 1 ? QStringLiteral("0") + f[fAreaNo] : f[fAreaNo];
    const bool buildingChanged = f[fBuildingNo] != FLastBuildingNo;
    if (buildingChanged) {
        FBuildingID = findBuilding(f[fBuildingNo]);
        FLastBuildingNo = f[fBuildingNo];
    }
    // A new building re-checks the area too, so that an area number repeated under
    // another building is held against that building.
    if (buildingChanged || areaNo != FLastAreaNo) {
        FLastAreaNo.clear();
        FAreaID = findOrCreateArea(f, FBuildingID, moveArea);
        FLastAreaNo = areaNo;
    }

    // Stays unset when the line has no code, and the update writes it all the same, so a bin loses
    // its former dimension. The priority below works alike.
    QVariant dimensionID;
    if (!f[fDimCode].isEmpty()) {
        const int id = SelectInt(FQuery, QStringLiteral("Select DIMENSIONID From DIMENSIONS Where DIMENSIONCODE = :CODE"),
                                 {{QStringLiteral("CODE"), f[fDimCode]}}, -1);
        if (id < 0)
            throw Exception(QStringLiteral("Dimension '") + f[fDimCode] + QStringLiteral("' does not exist."));
        dimensionID = id;
    }
    QVariant priority;
    if (!f[fPriority].isEmpty()) {
        bool ok = false;
        // Qt reads the number in the C locale: "1.5" is accepted, "1,5" is not.
        const double value = f[fPriority].toDouble(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(f[fPriority]));
        priority = value;
    }

    // The bin is found by its number alone, whatever area it is in, so the update below also moves
    // it to the line's area.
    int binID = SelectInt(FQuery, QStringLiteral("Select BINID From BINS Where BINNO = :BINNO"),
                          {{QStringLiteral("BINNO"), f[fBinNo]}}, -1);
    const TSqlParams values = {
        {QStringLiteral("BINNO"), f[fBinNo]},
        {QStringLiteral("BINDESC"), TextOrNull(f[fBinDesc])},
        {QStringLiteral("BINDIMID"), dimensionID},
        {QStringLiteral("BINROW"), TextOrNull(f[fRow])},
        {QStringLiteral("BINCOLUMN"), TextOrNull(f[fColumn])},
        {QStringLiteral("BINHEIGHT"), TextOrNull(f[fHeight])},
        {QStringLiteral("ICARTTAGID"), TextOrNull(f[fICartTag])},
        {QStringLiteral("BINPRIORITY"), priority},
        {QStringLiteral("AREAID"), FAreaID},
        {QStringLiteral("UID"), FCore.User().FUID},
    };
    if (binID >= 0) {
        TSqlParams params = values;
        // Works by position, so BINNO has to stay the first entry of the list above. The update
        // statement has no such parameter.
        params.removeFirst(); // the number is what found the bin
        params << std::pair{QStringLiteral("BINID"), QVariant(binID)};
        RunSQL(FQuery,
               QStringLiteral("Update BINS Set AREAID = :AREAID, BINDESC = :BINDESC, BINDIMID = :BINDIMID, "
                              "BINROW = :BINROW, BINCOLUMN = :BINCOLUMN, BINHEIGHT = :BINHEIGHT, "
                              "ICARTTAGID = :ICARTTAGID, BINPRIORITY = :BINPRIORITY, MODIFIEDDATE = now(), "
                              "MODIFIEDUID = :UID Where BINID = :BINID"),
               params);
    } else if (autoCreateBins) {
        binID = GetNextSequenceValue(FQuery, QStringLiteral("GEN_BINID"));
        TSqlParams params = values;
        params << std::pair{QStringLiteral("BINID"), QVariant(binID)};
        RunSQL(FQuery,
               QStringLiteral("Insert Into BINS (BINID, BINNO, BINDESC, BINDIMID, BINROW, BINCOLUMN, BINHEIGHT, "
                              "ICARTTAGID, BINPRIORITY, AREAID, MODIFIEDDATE, MODIFIEDUID, STATUSID, CREATEUID) "
                              "Values (:BINID, :BINNO, :BINDESC, :BINDIMID, :BINROW, :BINCOLUMN, :BINHEIGHT, "
                              ":ICARTTAGID, :BINPRIORITY, :AREAID, now(), :UID, 1700, :UID)"),
               params);
    } else {
        // An unknown bin is passed over without an error and without its rule, but the line's area
        // may already have been created or moved.
        return;
    }
    FQuery.Close();

    // A comma would end the field in the file, so the rule is written there with bars: "a|b"
    // becomes "a,b".
    const QString formula = ReplaceText(f[fSlottingRule], QStringLiteral("|"), QStringLiteral(","));
    const bool enabled = f[fSlottingEnabled].compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0 &&
                         !formula.isEmpty();
    setBinRule(binID, enabled, formula);
}

// Raises instead of creating: the import never adds a building.
int TCLayoutImport::findBuilding(const QString &buildingNo)
{
    const int id = SelectInt(FQuery, QStringLiteral("Select BUILDINGID From BUILDINGS Where BUILDINGNO = :NO"),
                             {{QStringLiteral("NO"), buildingNo}}, -1);
    if (id < 0)
        throw Exception(QStringLiteral("Building does not exist"));
    return id;
}

// Looks the area up by number across all buildings. An area that is found keeps its description
// and type; the line's values for these serve only a new one.
int TCLayoutImport::findOrCreateArea(const TLineFields &f, int buildingID, bool moveArea)
{
    const QString areaNo = f[fAreaNo].size() == 1 ? QStringLiteral("0") + f[fAreaNo] : f[fAreaNo];
    FQuery.Close();
    FQuery.SetSQL(QStringLiteral("Select AREAID, BUILDINGID From AREAS Where AREANO = :AREANO"));
    FQuery.ParamByName("AREANO").SetAsString(areaNo);
    FQuery.Open();
    if (!FQuery.IsEmpty()) {
        const int areaID = FQuery.FieldByName("AREAID").AsInteger();
        const int areaBuildingID = FQuery.FieldByName("BUILDINGID").AsInteger();
        FQuery.Close();
        // With moveArea, a file that lists area 07 first under one building and later under
        // another leaves it in the last one named. Without it, the first mismatch ends the import.
        if (areaBuildingID != buildingID) {
            if (!moveArea)
                throw Exception(QStringLiteral("Area ") + areaNo + QStringLiteral(" exists, but in a different building"));
            RunSQL(FQuery, QStringLiteral("Update AREAS Set BUILDINGID = :BUILDINGID Where AREAID = :AREAID"),
                   {{QStringLiteral("BUILDINGID"), buildingID}, {QStringLiteral("AREAID"), areaID}});
            FQuery.Close();
        }
        return areaID;
    }
    FQuery.Close();

    QVariant areaTypeID;
    // Compared without regard to case; of several equal descriptions the lowest id wins. An empty
    // type leaves the new area without one.
    if (!f[fAreaType].isEmpty()) {
        const int id = SelectInt(FQuery,
                                 QStringLiteral("Select AREATYPEID From AREATYPES Where upper(AREATYPEDESC) = "
                                                "upper(:DESC) Order by AREATYPEID limit 1"),
                                 {{QStringLiteral("DESC"), f[fAreaType]}}, -1);
        if (id < 0)
            throw Exception(QStringLiteral("Invalid area type"));
        areaTypeID = id;
    }
    const int areaID = GetNextSequenceValue(FQuery, QStringLiteral("GEN_AREAID"));
    RunSQL(FQuery,
           QStringLiteral("Insert Into AREAS (AREAID, AREANO, AREADESC, AREATYPEID, BUILDINGID, TRANDATE, TRANUID) "
                          "Values (:AREAID, :AREANO, :AREADESC, :AREATYPEID, :BUILDINGID, now(), :UID)"),
           {{QStringLiteral("AREAID"), areaID},
            {QStringLiteral("AREANO"), areaNo},
            {QStringLiteral("AREADESC"), f[fAreaDesc]},
            {QStringLiteral("AREATYPEID"), areaTypeID},
            {QStringLiteral("BUILDINGID"), buildingID},
            {QStringLiteral("UID"), FCore.User().FUID}});
    FQuery.Close();
    return areaID;
}

// Brings the bin's rule in line with the file. An existing rule is overwritten even by an empty
// formula, which also disables it, while a bin without a rule gets one only for a formula that is
// not empty.
void TCLayoutImport::setBinRule(int binID, bool enabled, const QString &formula)
{
    // Checked even when the rule is to be stored disabled.
    if (!formula.isEmpty())
        FCore.ValidateRuleFormula(FQuery, formula);
    const int ruleID = SelectInt(FQuery,
                                 QStringLiteral("Select RULEID From ITEMRULES Where TARGETTYPE = 3 And TARGETID = :BINID "
                                                "Order by RULEID limit 1"),
                                 {{QStringLiteral("BINID"), binID}}, -1);
    if (ruleID >= 0) {
        RunSQL(FQuery,
               QStringLiteral("Update ITEMRULES Set RULEENABLED = :ENABLED, RULEFORMULA = :FORMULA Where RULEID = :RULEID"),
               {{QStringLiteral("ENABLED"), enabled ? 1 : 0},
                {QStringLiteral("FORMULA"), formula},
                {QStringLiteral("RULEID"), ruleID}});
    } else if (!formula.isEmpty()) {
        const int newID = GetNextSequenceValue(FQuery, QStringLiteral("GEN_RULEID"));
        RunSQL(FQuery,
               QStringLiteral("Insert Into ITEMRULES (RULEID, TARGETTYPE, TARGETID, RULEENABLED, RULEFORMULA) "
                              "Values (:RULEID, 3, :BINID, :ENABLED, :FORMULA)"),
               {{QStringLiteral("RULEID"), newID},
                {QStringLiteral("BINID"), binID},
                {QStringLiteral("ENABLED"), enabled ? 1 : 0},
                {QStringLiteral("FORMULA"), formula}});
    }
    FQuery.Close();
}

// The importer lives for this one call, so no ids carry over to the next file.
void TCore::ImportLayoutFile(TPgQuery &query, const QString &fileName, bool moveArea, bool autoCreateBins)
{
    TCLayoutImport(*this, query).ImportLayoutFile(fileName, moveArea, autoCreateBins);
}
