/*
 * Writes the replenishment set-up of bins as CSV lines and reads such lines back into BINS.
 * Header, ExportLine and ImportLine share one field order, so a field moved in one has to move in
 * the others. Import holds a single transaction over the lines and hands the trimmed fields to
 * ImportLine, which refuses by raising and otherwise updates the bin and adds a history row.
 * FQuery serves the lookups, the bin's row and the update in turn, so a result must be read out
 * before the next statement runs. ReadLines and WriteLines move the lines from and to a file.
 */
#include "setup/bins/uRPLSetup.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/util/uFieldChecks.h"
#include "core/util/uStrings.h"
#include "core/util/uTextFile.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "platform/db/pgtransaction.h"
#include "platform/exception.h"
#include "setup/bins/uBinMaintenance.h"
#include "setup/layout/uLayout.h"

#include <QFile>
#include <QLocale>

#include <cmath>

#include <optional>

namespace rplsetup_detail {

// A whole number that fits the integer columns.
std::optional<int> RPLInt(const QString &text)
{
    // toInt fails on blanks, on decimals such as "12.5" and on numbers beyond the int range, so
    // "3000000000" gives none instead of a wrapped value.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// "." is the file's decimal separator; the workstation's own is taken too.
std::optional<double> RPLNumber(const QString &text)
{
    // "2.5" reads the same on every workstation; "2,5" fails this first reading and is taken only
    // where the local settings accept it.
    bool ok = false;
    double value = text.trimmed().toDouble(&ok);
    if (!ok)
        value = QLocale().toDouble(text.trimmed(), &ok);
    // Qt also reads "inf" and "nan" as doubles; the finite test keeps them out of the decant
    // buffer.
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// Values compared as text: NULL and blank alike, and an id of 0 is none.
QString RPLCompareText(const QVariant &value)
{
    if (value.isNull())
        return QString();
    // A number 0 becomes "0" while NULL becomes blank, so a quantity going from NULL to 0 counts
    // as a change. Doubles take one common format on both sides, so the stored buffer and the
    // file's are compared as the same kind of text.
    switch (value.typeId()) {
    case QMetaType::Double:
        return FloatToStrDot(value.toDouble());
    default:
        return value.toString();
    }
}

// Used for the stored ids as well as the new ones, so a stored 0 and a NULL compare as equal and
// cause no update.
QVariant RPLIdOrNull(int id)
{
    return id > 0 ? QVariant(id) : QVariant();
}

// An unreadable text gives NULL just as a blank one does, so the caller has to refuse bad numbers
// first. ImportLine does that for the three quantities it passes.
QVariant RPLIntOrNull(const QString &text)
{
    const std::optional<int> value = RPLInt(text);
    return text.trimmed().isEmpty() || !value ? QVariant() : QVariant(*value);
}

} // namespace rplsetup_detail

namespace rpl = rplsetup_detail;

// The second name, "Bin", is what Import recognises a header line by.
const QString TCRPLSetup::Header = QStringLiteral(
    "Area,Bin,Bin Desc,Reference,Bin Dim,RPL Enabled,RPL Client,RPL Customer,RPL Dep,RPL Style,RPL Colour,RPL Size,"
    "RPL SKU,RPL Max,RPL Ro,RPL Source Areas,RPL Item Dim,RPL Item Qty,Decant Enabled,Decant Buffer, Item Att 1");

TCRPLSetup::TCRPLSetup(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

QString TCRPLSetup::ExportLine(TPgQuery &bins)
{
    // The order here is the index order ImportLine reads, from 0 for the area to 20 for ItemAtt1.
    // An area list "A1,A2" leaves as "A1|A2" and so stays one field without quotes; ImportLine
    // turns it back.
    auto f = [&bins](const char *name) { return bins.FieldByName(QLatin1String(name)).AsString(); };
    return CsvLine({f("AREANO"), f("BINNO"), f("BINDESC"), f("REFERENCE"), f("BINDIMCODE"), f("RPLENABLED"),
                    f("CLIENTNO"), f("CUSTOMERNO"), f("DEPARTMENTDESC"), f("STYLENO"), f("COLOURDESC"),
                    f("SIZEDESC"), f("SKUNO"), f("RPLMAXQTY"), f("RPLROQTY"),
                    f("RPLSOURCEAREANOLIST").replace(QLatin1Char(','), QLatin1Char('|')), f("RPLITEMDIMCODE"),
                    f("RPLITEMQTY"), f("DECANTENABLED"), f("DECANTBUFFER"), f("ITEMATT1")});
}

QStringList TCRPLSetup::Import(const QStringList &lines, const std::function<void()> &step)
{
    QStringList errors;
    // One transaction spans the whole file, so a later line sees what the earlier ones wrote, also
    // when both name the same bin.
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    for (int row = 0; row < lines.size(); ++row) {
        const QString &line = lines[row];
        QStringList fields = CsvFields(line);
        for (QString &field : fields)
            field = field.trimmed();
        // A line with fewer than two fields gives a blank here and is no header. A header is
        // skipped wherever it stands, but its row is still counted.
        if (fields.value(1) == QLatin1String("Bin"))
            continue;
        // A blank line does no work, yet it keeps its row number and still calls step.
        if (!line.trimmed().isEmpty()) {
            // A refused line takes back only its own work, so the next ones are still checked.
            TPgSavepoint savepoint(*FQuery.Connection());
            // PostgreSQL rejects further statements in a transaction after one has failed, until a
            // rollback. Going back to the savepoint makes the transaction usable for the next
            // line.
            try {
                ImportLine(fields);
                savepoint.Release();
            } catch (const std::exception &e) {
                // The refusal may come while a result is still open, so the query is closed before
                // the rollback.
                FQuery.Close();
                savepoint.RollbackTo();
                // The row is the index in lines: a refusal on the third line reads "Row: 2: ...".
                errors << QStringLiteral("Row: ") + QString::number(row) + QStringLiteral(": ") + ExceptionText(e);
            }
        }
        if (step)
            step();
    }
    // A single refusal undoes the accepted lines too, so a corrected file can be imported again
    // from the start.
    if (errors.isEmpty())
        transaction.Commit();
    else
        transaction.Rollback();
    return errors;
}

void TCRPLSetup::ImportLine(const QStringList &given)
{
    // Missing fields at the end count as blank: a line of 20 fields gets a blank ItemAtt1. Fields
    // beyond the 21st are not read.
    QStringList f = given;
    while (f.size() < FieldCount)
        f << QString();
    // These are references into f, so f must not be changed from here on. Fields 8 to 11
    // (department, style, colour, size) are not read; the item is found by client, customer, SKU
    // and ItemAtt1.
    const QString &area = f[0], &binNo = f[1], &description = f[2], &reference = f[3], &binDim = f[4],
                  &rplEnabled = f[5], &clientNo = f[6], &customerNo = f[7], &skuNo = f[12], &maxQty = f[13],
                  &roQty = f[14], &itemDim = f[16], &itemQty = f[17], &decantEnabled = f[18],
                  &decantBuffer = f[19], &itemAtt1 = f[20];
    // A copy, because its separators are rewritten further down.
    QString sourceAreas = f[15];

    if (area.isEmpty())
        throw Exception(QStringLiteral("Area cannot be blank"));
    if (binNo.isEmpty())
        throw Exception(QStringLiteral("Bin number cannot be blank"));
    CheckTextWidth(QStringLiteral("Bin description"), description, 50);
    CheckTextWidth(QStringLiteral("Reference"), reference, 30);
    // Only the exact texts "0" and "1" pass and a blank is refused, so the later toInt() cannot
    // fail.
    if (rplEnabled != QLatin1String("0") && rplEnabled != QLatin1String("1"))
        throw Exception(QStringLiteral("RPL Enabled must be a 0 (disabled) or a 1 (enabled)"));
    if (decantEnabled != QLatin1String("0") && decantEnabled != QLatin1String("1"))
        throw Exception(QStringLiteral("Decanting Enabled must be a 0 (disabled) or a 1 (enabled)"));
    // Texts that are no numbers give none here, skip the comparison and are refused by name
    // further down. With a maximum of 10, a re-order quantity of 10 passes and 12 is refused.
    const std::optional<int> maximum = rpl::RPLInt(maxQty);
    const std::optional<int> reorder = rpl::RPLInt(roQty);
    if (maximum && reorder && *maximum < *reorder)
        throw Exception(QStringLiteral("The re-order quantity cannot be more than the maximum quantity"));
    if (rplEnabled == QLatin1String("1") && sourceAreas.isEmpty())
        throw Exception(QStringLiteral("The replenishment source areas cannot be blank"));

    // Works on the same FQuery, so its lookups must be finished before the bin's row is selected
    // below.
    TCBinMaintenance bins(FCore, FQuery);
    int itemID = 0;
    // Either all three fields are given or none. With none, itemID stays 0 and the update clears
    // the bin's item.
    if (!clientNo.isEmpty() || !customerNo.isEmpty() || !skuNo.isEmpty()) {
        if (clientNo.isEmpty() || customerNo.isEmpty() || skuNo.isEmpty())
            throw Exception(QStringLiteral(
                "To assign a RPL item you need to specify the Client, Customer and SKU number fields"));
        itemID = bins.FindRPLItem(clientNo, customerNo, skuNo, itemAtt1);
        if (itemID <= 0)
            throw Exception(QStringLiteral("Invalid RPL item - The client, customer, SKU number and item att 1 "
                                           "combination does not exist."));
    }
    const int itemDimID = bins.FindDimensionIDByCode(itemDim);
    const std::optional<int> itemQuantity = rpl::RPLInt(itemQty);
    if (!itemQty.isEmpty() && !itemQuantity)
        throw Exception(QStringLiteral("RPL Item Qty is not a valid number"));
    if (decantEnabled == QLatin1String("1") && itemQuantity && *itemQuantity == 0)
        throw Exception(QStringLiteral("RPL Item Qty needs to be greater than zero if decanting is enabled"));
    // With a ratio of 12 in that dimension, a quantity of 10 is refused, while a blank quantity
    // passes and is stored as NULL.
    if (itemID > 0 && itemDimID > 0) {
        const std::optional<int> ratio = bins.FindItemDimRatio(itemID, itemDimID);
        if (!ratio)
            throw Exception(QStringLiteral("RPL Dim Code ") + itemDim + QStringLiteral(" and SKU ") + skuNo +
                            QStringLiteral(" is not a valid item dimension ratio"));
        if (itemQuantity && *itemQuantity != *ratio)
            throw Exception(QStringLiteral("RPL Item Qty is not the same as the Item Dimension Ratio's quantity"));
    }
    if (!roQty.isEmpty() && !reorder)
        throw Exception(QStringLiteral("RO qty is not a valid number"));
    if (!maxQty.isEmpty() && !maximum)
        throw Exception(QStringLiteral("Max qty is not a valid number"));
    // A negative level would ask for stock to be taken out of the pick face.
    if (maximum && *maximum < 0)
        throw Exception(QStringLiteral("Max qty cannot be negative"));
    if (reorder && *reorder < 0)
        throw Exception(QStringLiteral("RO qty cannot be negative"));
    const std::optional<double> buffer = rpl::RPLNumber(decantBuffer);
    if (!decantBuffer.isEmpty() && !buffer)
        throw Exception(QStringLiteral("Decant buffer is not a valid number"));
    // "|" and "," are one character each, so the length measured here still holds after the
    // replacement.
    if (sourceAreas.size() > 500)
        throw Exception(QStringLiteral("The source area numbers cannot be longer than 500 characters"));
    sourceAreas.replace(QLatin1Char('|'), QLatin1Char(','));
    // Every number must name an area: one that names none would be kept as text that
    // replenishment never finds.
    for (const QString &given : sourceAreas.split(QLatin1Char(','))) {
        // Empty parts are skipped: "A1||A2" checks just A1 and A2.
        const QString no = given.trimmed();
        if (!no.isEmpty() && SelectInt(FQuery, QStringLiteral("Select count(*) From AREAS Where AREANO = :AREANO"),
                                       {{QStringLiteral("AREANO"), no}}) == 0)
            throw Exception(QStringLiteral("Source area ") + no + QStringLiteral(" does not exist"));
    }
    const QString sourceIDs = bins.ResolveSourceAreaIDs(sourceAreas);
    const int binDimID = bins.FindDimensionIDByCode(binDim);

    // The sub-select finds the client behind the bin's present item; it is NULL for a bin without
    // an item, which then passes the client check.
    RunSQL(FQuery,
           QStringLiteral("Select BINID, BINDESC, REFERENCE, BINDIMID, RPLENABLED, RPLITEMID, RPLMAXQTY, RPLROQTY, "
                          "RPLSOURCEAREANOLIST, RPLSOURCEAREAIDLIST, RPLITEMDIMID, RPLITEMQTY, DECANTENABLED, "
                          "DECANTBUFFER, (Select cu.CLIENTID From ITEMS i Join CUSTOMERS cu On cu.CUSTOMERID = "
                          "i.CUSTOMERID Where i.ITEMID = BINS.RPLITEMID) As RPLCLIENTID From BINS Where BINNO = :BINNO"),
           {{QStringLiteral("BINNO"), binNo}});
    if (FQuery.Eof()) {
        FQuery.Close();
        throw Exception(QStringLiteral("Bin does not exist"));
    }
    // A pick face of another client's item is not the user's to change, as the bin list
    // does not show it either.
    if (!FQuery.FieldByName("RPLCLIENTID").IsNull()
        && !FCore.ClientIDList().contains(QString::number(FQuery.FieldByName("RPLCLIENTID").AsInteger()))) {
        FQuery.Close();
        throw Exception(QStringLiteral("Bin ") + binNo + QStringLiteral(" is a pick face of another client"));
    }
    const int binID = FQuery.FieldByName("BINID").AsInteger();
    // Both helpers read the open row, so the before list has to be complete ahead of Close().
    auto stored = [this](const char *name) { return FQuery.FieldByName(QLatin1String(name)).AsVariant(); };
    auto storedId = [this](const char *name) { return rpl::RPLIdOrNull(FQuery.FieldByName(QLatin1String(name)).AsInteger()); };
    const QList<QVariant> before{stored("BINDESC"),       stored("REFERENCE"),           storedId("BINDIMID"),
                                 stored("RPLENABLED"),    storedId("RPLITEMID"),         stored("RPLMAXQTY"),
                                 stored("RPLROQTY"),      stored("RPLSOURCEAREANOLIST"), stored("RPLSOURCEAREAIDLIST"),
                                 storedId("RPLITEMDIMID"), stored("RPLITEMQTY"),          stored("DECANTENABLED"),
                                 stored("DECANTBUFFER")};
    FQuery.Close();
    // The before, after and columns lists are matched by index; a column added to one must be
    // added at the same place in the others and in the Select.
    const QList<QVariant> after{TextOrNull(description),
                                TextOrNull(reference),
                                rpl::RPLIdOrNull(binDimID),
                                rplEnabled.toInt(),
                                rpl::RPLIdOrNull(itemID),
                                rpl::RPLIntOrNull(maxQty),
                                rpl::RPLIntOrNull(roQty),
                                TextOrNull(sourceAreas),
                                TextOrNull(sourceIDs),
                                rpl::RPLIdOrNull(itemDimID),
                                rpl::RPLIntOrNull(itemQty),
                                decantEnabled.toInt(),
                                buffer && !decantBuffer.isEmpty() ? QVariant(*buffer) : QVariant()};
    // A line that equals the stored bin ends here, without a new modified date or a history row.
    bool same = true;
    for (int i = 0; i < before.size() && same; ++i)
        same = rpl::RPLCompareText(before[i]) == rpl::RPLCompareText(after[i]);
    if (same)
        return;

    static const char *const columns[] = {"BINDESC",    "REFERENCE",           "BINDIMID",
                                          "RPLENABLED", "RPLITEMID",           "RPLMAXQTY",
                                          "RPLROQTY",   "RPLSOURCEAREANOLIST", "RPLSOURCEAREAIDLIST",
                                          "RPLITEMDIMID", "RPLITEMQTY",        "DECANTENABLED",
                                          "DECANTBUFFER"};
    QStringList sets;
    TSqlParams params;
    for (int i = 0; i < after.size(); ++i) {
        sets << QLatin1String(columns[i]) + QStringLiteral(" = :") + QLatin1String(columns[i]);
        params.append({QLatin1String(columns[i]), after[i]});
    }
    params.append({QStringLiteral("UID"), FCore.User().FUID});
    params.append({QStringLiteral("BINID"), binID});
    // Every listed column is written, the unchanged ones with the same value again.
    RunSQL(FQuery,
           QStringLiteral("Update BINS Set ") + sets.join(QStringLiteral(", ")) +
               QStringLiteral(", MODIFIEDDATE = now(), MODIFIEDUID = :UID Where BINID = :BINID"),
           params);
    FQuery.Close();
    // Written after the update and on the same query, so it is undone together with it when the
    // line or the file is rolled back.
    TCLayout(FCore, FQuery).InsertBinHistory(binID, QStringLiteral("Updated via Import"));
}

QStringList TCRPLSetup::ReadLines(const QString &fileName)
{
    return ReadTextFileLines(fileName);
}

void TCRPLSetup::WriteLines(const QString &fileName, const QStringList &lines)
{
    // An existing file is emptied on opening, so its old content is gone even if the writing
    // fails. Without the Text flag the line ends below reach the disk unchanged.
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(QStringLiteral("Cannot create file \"") + fileName + QStringLiteral("\". ") +
                        file.errorString());
    QByteArray text;
    for (const QString &line : lines)
        text += line.toUtf8() + "\r\n";
    // flush() pushes the buffered bytes out here, so a full disk raises an error now instead of
    // passing unnoticed when the file closes.
    if (file.write(text) != text.size() || !file.flush())
        throw Exception(file.errorString());
}
