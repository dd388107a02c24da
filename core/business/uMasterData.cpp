/*
 * Finds or creates the records that other work refers to: items, products, dimensions and
 * destination locations, along with the label templates of locations and orders, and checks items
 * against the pallet rules. The methods that create such a record follow one pattern: inside a
 * transaction they take a lock on the key through LockKey, look the record up, and insert it only
 * when nothing was found, so two sessions cannot both add the same key. All statements share the
 * one FQuery, so a result has to be read before the next statement or the next method call
 * replaces it.
 */
#include "core/business/uMasterData.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/util/uComputerName.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"


#include <type_traits>

namespace {

constexpr int kNewItemStatus = 1003;
// FindOrCreateLocation uses this in both its look-up and its insert; if the two differed, a
// location just made would not be found by the next call.
constexpr int kDestinationLocation = 1;

// Runs work in the caller's transaction, or in one of its own when none is open, so the
// key lock taken inside it lasts until the row is written.
template <class Work> auto InTransaction(TPgQuery &query, Work &&work) -> decltype(work())
{
    // In the caller's transaction nothing is committed or rolled back here: an exception simply
    // passes through, and the caller decides what becomes of the earlier work.
    if (query.Connection()->InTransaction())
        return work();
    StartQueryTransaction(query, false);
    try {
        // Work that returns nothing needs its own branch, since its result cannot be held in a
        // variable while the commit runs.
        if constexpr (std::is_void_v<decltype(work())>) {
            work();
            EndQueryTransaction(query, true);
        } else {
            auto result = work();
            // The commit comes before the return, so the caller gets an id only once its row is
            // committed.
            EndQueryTransaction(query, true);
            return result;
        }
    } catch (...) {
        RollbackQuietly(query);
        // Passes on the original exception with its type unchanged.
        throw;
    }
}

// Blanks around the number are allowed, but empty text raises. Qt reads it in the C locale, so
// "2.5" is valid and "2,5" is not. The message quotes the text untrimmed.
double MeasureOrRaise(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return value;
}

bool WithinBand(double given, double stored, double tolerance)
{
    return given >= stored * (1 - tolerance) && given <= stored * (1 + tolerance);
}

} // namespace

TCMasterData::TCMasterData(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

// PostgreSQL holds this lock until the transaction ends and makes a second session asking for the
// same pair wait. It has to be called inside a transaction, or the lock would be gone as soon as
// the statement finished. It holds back only code that takes the same lock. Two keys with equal
// hashes merely wait for each other.
void TCMasterData::LockKey(const QString &kind, const QString &key)
{
    FQuery.Close();
    FQuery.SetSQL(QStringLiteral("Select pg_advisory_xact_lock(hashtext(:KIND), hashtext(:KEYTEXT))"));
    FQuery.ParamByName("KIND").SetAsString(kind);
    FQuery.ParamByName("KEYTEXT").SetAsString(key);
    FQuery.Execute();
    FQuery.Close();
}

// ----- items

bool TCMasterData::LookUpItem(const TItemKey &key, int &itemID)
{
    // Set first, so that the caller has -1 whenever no item is found.
    itemID = -1;
    QString sql =
        QStringLiteral("Select a.ITEMID From ITEMS a Where a.PRODUCTID = :PRODUCTID And a.CUSTOMERID = :CUSTOMERID");
    // A blank attribute has to be tested with Is Null, because in SQL a comparison with NULL is
    // never true. For a key with only the second attribute filled, the text asks for ITEMATT2 =
    // :ITEMATT2 and for Is Null on the other four.
    for (int i = 0; i < 5; ++i)
        sql += key.Att[i].trimmed().isEmpty() ? QStringLiteral(" And a.ITEMATT%1 Is Null").arg(i + 1)
                                              : QStringLiteral(" And a.ITEMATT%1 = :ITEMATT%1").arg(i + 1);
    for (int i = 0; i < 3; ++i)
        sql += key.AttValue[i].trimmed().isEmpty()
                   ? QStringLiteral(" And a.ITEMATTVALUE%1 Is Null").arg(i + 1)
                   : QStringLiteral(" And a.ITEMATTVALUE%1 = Cast(:ITEMATTVALUE%1 As double precision)").arg(i + 1);
    sql += QStringLiteral(" Order By a.ITEMID Limit 1");
    FQuery.Close();
    FQuery.SetSQL(sql);
    FQuery.ParamByName("PRODUCTID").SetAsInteger(key.ProductID);
    FQuery.ParamByName("CUSTOMERID").SetAsInteger(key.CustomerID);
    // Only the attributes that were filled in have a parameter in the statement, hence the search
    // for each one before it is set.
    for (int i = 0; i < 5; ++i)
        if (TPgParam *p = FQuery.FindParam(QStringLiteral("ITEMATT%1").arg(i + 1)))
            p->SetAsString(key.Att[i].trimmed());
    for (int i = 0; i < 3; ++i)
        if (FQuery.FindParam(QStringLiteral("ITEMATTVALUE%1").arg(i + 1)))
            SetParamFloatText(FQuery, QStringLiteral("ITEMATTVALUE%1").arg(i + 1), key.AttValue[i]);
    FQuery.Execute();
    const bool found = !FQuery.Eof();
    if (found)
        itemID = FQuery.Fields(0).AsInteger();
    FQuery.Close();
    return found;
}

// A look-up without lock or transaction: another session may add the item right after a negative
// answer. FindOrCreateItem is the one to use when the item is needed.
bool TCMasterData::FindItem(const TItemKey &key, int &itemID)
{
    return LookUpItem(key, itemID);
}

int TCMasterData::FindOrCreateItem(const TItemKey &key)
{
    return InTransaction(FQuery, [&] {
        // The lock covers product and customer but not the attributes, so variants of one product
        // for one customer are created one after another. The slash keeps 12/3 apart from 1/23.
        LockKey(QStringLiteral("ITEMS"), QStringLiteral("%1/%2").arg(key.ProductID).arg(key.CustomerID));
        int itemID = -1;
        // Looked up only after the lock is held; done earlier, another session could insert the
        // item between the look-up and the insert.
        if (LookUpItem(key, itemID))
            return itemID;
        itemID = GetNextSequenceValue(FQuery, QStringLiteral("GEN_ITEMID"));
        FQuery.Close();
        FQuery.SetSQL(QStringLiteral(
            "Insert Into ITEMS (ITEMID, PRODUCTID, CUSTOMERID, ITEMATT1, ITEMATT2, ITEMATT3, ITEMATT4, ITEMATT5, "
            "ITEMATTVALUE1, ITEMATTVALUE2, ITEMATTVALUE3, CREATEDATE, CREATEUID, STATUSID) Values (:ITEMID, "
            ":PRODUCTID, :CUSTOMERID, :ITEMATT1, :ITEMATT2, :ITEMATT3, :ITEMATT4, :ITEMATT5, "
            "Cast(:ITEMATTVALUE1 As double precision), Cast(:ITEMATTVALUE2 As double precision), "
            "Cast(:ITEMATTVALUE3 As double precision), now(), :CREATEUID, :STATUSID)"));
        FQuery.ParamByName("ITEMID").SetAsInteger(itemID);
        FQuery.ParamByName("PRODUCTID").SetAsInteger(key.ProductID);
        FQuery.ParamByName("CUSTOMERID").SetAsInteger(key.CustomerID);
        for (int i = 0; i < 5; ++i)
            SetParamString(FQuery, QStringLiteral("ITEMATT%1").arg(i + 1), key.Att[i]);
        for (int i = 0; i < 3; ++i)
            SetParamFloatText(FQuery, QStringLiteral("ITEMATTVALUE%1").arg(i + 1), key.AttValue[i]);
        FQuery.ParamByName("CREATEUID").SetAsInteger(FCore.User().FUID);
        FQuery.ParamByName("STATUSID").SetAsInteger(kNewItemStatus);
        FQuery.Execute();
        FQuery.Close();
        return itemID;
    });
}

// ----- products

int TCMasterData::CreateOrUpdateProduct(const QString &skuNo, const QString &departmentNo, const QString &styleNo,
                                        const QString &styleDesc, const QString &colourCode, const QString &colourDesc,
                                        const QString &sizeCode, const QString &sizeDesc, const QString &productWeight,
                                        const QString &productCube, bool update)
{
    // Returns the product's id, adding the product when the SKU is new. With update set, differing
    // texts of an existing product are rewritten; weight and cube are stored only when the product
    // is created.
    const QString sku = skuNo.trimmed();
    if (sku.isEmpty())
        throw Exception(QStringLiteral("SKU number cannot be blank."));
    // The values as they are stored; the look-up uses the stored SKU form too, so a
    // number given with blanks around it finds the product it made before.
    const QString department = departmentNo.trimmed();
    const QString style = styleNo.trimmed();
    const QString styleText = styleDesc.trimmed();
    // Cut to ten characters first and trimmed afterwards, so leading blanks count towards the ten.
    const QString colour = colourCode.left(10).trimmed();
    const QString colourText = colourDesc.trimmed();
    const QString size = sizeCode.left(10).trimmed();
    const QString sizeText = sizeDesc.trimmed();

    return InTransaction(FQuery, [&] {
        // Locks the trimmed number, the same form that is looked up and stored, so that
        // differently spaced spellings of one SKU wait for each other.
        LockKey(QStringLiteral("PRODUCTMASTER"), sku);
        FQuery.Close();
        FQuery.SetSQL(QStringLiteral("Select a.PRODUCTID, a.DEPARTMENTNO, a.STYLENO, a.STYLEDESC, a.COLOURCODE, "
                                     "a.COLOURDESC, a.SIZECODE, a.SIZEDESC From PRODUCTMASTER a Where a.SKUNO = :SKUNO "
                                     "Order By a.PRODUCTID Limit 1"));
        FQuery.ParamByName("SKUNO").SetAsString(sku);
        FQuery.Execute();
        if (FQuery.Eof()) {
            FQuery.Close();
            const int productID = GetNextSequenceValue(FQuery, QStringLiteral("GEN_PRODUCTID"));
            FQuery.Close();
            FQuery.SetSQL(QStringLiteral(
                "Insert Into PRODUCTMASTER (PRODUCTID, SKUNO, DEPARTMENTNO, STYLENO, STYLEDESC, COLOURCODE, "
                "COLOURDESC, "
                "SIZECODE, SIZEDESC, PRODUCTWEIGHT, PRODUCTCUBE, CREATEUID) Values (:PRODUCTID, :SKUNO, :DEPARTMENTNO, "
                ":STYLENO, :STYLEDESC, :COLOURCODE, :COLOURDESC, :SIZECODE, :SIZEDESC, "
                "Cast(:PRODUCTWEIGHT As double precision), Cast(:PRODUCTCUBE As double precision), 0)"));
            FQuery.ParamByName("PRODUCTID").SetAsInteger(productID);
            FQuery.ParamByName("SKUNO").SetAsString(sku);
            FQuery.ParamByName("DEPARTMENTNO").SetAsString(department);
            FQuery.ParamByName("STYLENO").SetAsString(style);
            FQuery.ParamByName("STYLEDESC").SetAsString(styleText);
            FQuery.ParamByName("COLOURCODE").SetAsString(colour);
            SetParamString(FQuery, "COLOURDESC", colourText);
            FQuery.ParamByName("SIZECODE").SetAsString(size);
            SetParamString(FQuery, "SIZEDESC", sizeText);
            SetParamFloatText(FQuery, "PRODUCTWEIGHT", productWeight);
            SetParamFloatText(FQuery, "PRODUCTCUBE", productCube);
            FQuery.Execute();
            FQuery.Close();
            return productID;
        }
        const int productID = FQuery.FieldByName("PRODUCTID").AsInteger();
        if (!update) {
            FQuery.Close();
            return productID;
        }
        // Column, new value; an empty value is NULL for the codes and descriptions of
        // colour and size, and leaves the other three as they are.
        struct TChange {
            const char *Column;
            QString Value;
            bool EmptyClears;
        };
        const TChange candidates[] = {
            {"DEPARTMENTNO", department, false}, {"STYLENO", style, false},        {"STYLEDESC", styleText, false},
            {"COLOURCODE", colour, true},        {"COLOURDESC", colourText, true}, {"SIZECODE", size, true},
            {"SIZEDESC", sizeText, true},
        };
        QList<TChange> changes;
        for (const TChange &c : candidates) {
            if (c.Value.isEmpty() && !c.EmptyClears)
                continue;
            // Needs the row read above, so the comparison has to be finished before the query is
            // closed. Only columns that differ are collected.
            if (FQuery.FieldByName(c.Column).AsString() != c.Value)
                changes.append(c);
        }
        FQuery.Close();
        // When nothing differs, no update is sent and the row stays untouched.
        if (changes.isEmpty())
            return productID;
        QStringList sets;
        // Each column name serves as its own parameter name: a changed style and size give
        // "STYLENO = :STYLENO, SIZECODE = :SIZECODE". The names come from the fixed table above,
        // never from the caller.
        for (const TChange &c : std::as_const(changes))
            sets << QStringLiteral("%1 = :%1").arg(QLatin1String(c.Column));
        FQuery.SetSQL(QStringLiteral("Update PRODUCTMASTER Set ") + sets.join(QStringLiteral(", ")) +
                      QStringLiteral(" Where PRODUCTID = :PRODUCTID"));
        // Has to run after SetSQL with the same list, as the statement has parameters only for the
        // changed columns.
        for (const TChange &c : std::as_const(changes))
            SetParamString(FQuery, c.Column, c.Value);
        FQuery.ParamByName("PRODUCTID").SetAsInteger(productID);
        FQuery.Execute();
        FQuery.Close();
        return productID;
    });
}

// Returns -1 for an unknown number, as GetProductIDAndSize does.
int TCMasterData::GetProductIDBySKU(const QString &skuNo)
{
    QString size;
    return GetProductIDAndSize(skuNo, size);
}

// The number is compared as passed, without trimming, whereas CreateOrUpdateProduct stores it
// trimmed. An unknown number gives -1 and an empty size.
int TCMasterData::GetProductIDAndSize(const QString &skuNo, QString &sizeCode)
{
    sizeCode.clear();
    FQuery.Close();
    FQuery.SetSQL(QStringLiteral(
        "Select a.PRODUCTID, a.SIZECODE From PRODUCTMASTER a Where a.SKUNO = :SKUNO Order By a.PRODUCTID Limit 1"));
    FQuery.ParamByName("SKUNO").SetAsString(skuNo);
    FQuery.Execute();
    int productID = -1;
    if (!FQuery.Eof()) {
        productID = FQuery.Fields(0).AsInteger();
        sizeCode = FQuery.Fields(1).AsString();
    }
    FQuery.Close();
    return productID;
}

// A given SKU number decides alone: when it is unknown the result is -1, and style and size are
// not tried. foundSKUNo receives the number as stored, which is how a caller searching by style
// learns it.
int TCMasterData::FindProductBySKUOrStyleSize(const QString &skuNo, const QString &styleNo, const QString &sizeCode,
                                              QString &foundSKUNo)
{
    foundSKUNo.clear();
    FQuery.Close();
    if (!skuNo.isEmpty()) {
        FQuery.SetSQL(QStringLiteral(
            "Select a.PRODUCTID, a.SKUNO From PRODUCTMASTER a Where a.SKUNO = :SKUNO Order By a.PRODUCTID Limit 1"));
        FQuery.ParamByName("SKUNO").SetAsString(skuNo);
    } else {
        // Several products may share style and size; here the highest id wins, while the search by
        // SKU takes the lowest.
        FQuery.SetSQL(QStringLiteral("Select a.PRODUCTID, a.SKUNO From PRODUCTMASTER a Where a.STYLENO = :STYLENO "
                                     "And a.SIZECODE = :SIZECODE Order by a.ProductID DESC LIMIT 1"));
        FQuery.ParamByName("STYLENO").SetAsString(styleNo);
        FQuery.ParamByName("SIZECODE").SetAsString(sizeCode);
    }
    FQuery.Execute();
    int productID = -1;
    if (!FQuery.Eof()) {
        productID = FQuery.Fields(0).AsInteger();
        foundSKUNo = FQuery.Fields(1).AsString();
    }
    FQuery.Close();
    return productID;
}

bool TCMasterData::IsProductBlocked(int productID)
{
    FQuery.Close();
    FQuery.SetSQL(QStringLiteral("Select a.BLOCKED From PRODUCTMASTER a Where a.PRODUCTID = :PRODUCTID"));
    FQuery.ParamByName("PRODUCTID").SetAsInteger(productID);
    FQuery.Execute();
    // An unknown product counts as not blocked. The Eof test has to come first, because without a
    // row there is no field to read.
    const bool blocked = !FQuery.Eof() && FQuery.Fields(0).AsInteger() == 1;
    FQuery.Close();
    return blocked;
}

// ----- dimensions

bool TCMasterData::DimensionExists(int leaveOutID, double length, double width, double height, double tolerance,
                                   TDimensionMatch &match)
{
    // Searches for a stored dimension whose three sides all lie within the tolerance, given as a
    // fraction such as 0.05. The record leaveOutID is passed over, so that a dimension can be
    // checked against the others.
    match = TDimensionMatch();
    try {
        FQuery.Close();
        FQuery.SetSQL(QStringLiteral(
            "Select a.DIMENSIONID, a.DIMENSIONCODE, a.DIMLENGTH, a.DIMWIDTH, a.DIMHEIGHT From DIMENSIONS a "
            "Where a.DIMENSIONID <> :LEAVEOUTID "
            "And Cast(:DIMLENGTH As double precision) Between a.DIMLENGTH * (1 - Cast(:TOLERANCE As double precision)) "
            "And a.DIMLENGTH * (1 + Cast(:TOLERANCE As double precision)) "
            "And Cast(:DIMWIDTH As double precision) Between a.DIMWIDTH * (1 - Cast(:TOLERANCE As double precision)) "
            "And a.DIMWIDTH * (1 + Cast(:TOLERANCE As double precision)) "
            "And Cast(:DIMHEIGHT As double precision) Between a.DIMHEIGHT * (1 - Cast(:TOLERANCE As double precision)) "
            "And a.DIMHEIGHT * (1 + Cast(:TOLERANCE As double precision)) "
            "Order By a.TRANDATE, a.DIMENSIONID"));
        FQuery.ParamByName("LEAVEOUTID").SetAsInteger(leaveOutID);
        FQuery.ParamByName("DIMLENGTH").SetAsFloat(length);
        FQuery.ParamByName("DIMWIDTH").SetAsFloat(width);
        FQuery.ParamByName("DIMHEIGHT").SetAsFloat(height);
        FQuery.ParamByName("TOLERANCE").SetAsFloat(tolerance);
        FQuery.Execute();
        for (; !FQuery.Eof(); FQuery.Next()) {
            // The values read back have to pass the same bands as in the statement. The first row
            // that does so ends the search, which by the sort order is the one with the earliest
            // TRANDATE, then the lowest id.
            if (WithinBand(length, FQuery.Fields(2).AsFloat(), tolerance) &&
                WithinBand(width, FQuery.Fields(3).AsFloat(), tolerance) &&
                WithinBand(height, FQuery.Fields(4).AsFloat(), tolerance)) {
                match.DimensionID = FQuery.Fields(0).AsInteger();
                match.DimensionCode = FQuery.Fields(1).AsString();
                break;
            }
        }
        FQuery.Close();
    } catch (const std::exception &e) {
        FQuery.Close();
        // The prefix tells the caller where the failure arose; CreateDimension passes it on within
        // its own message.
        throw Exception(QStringLiteral("TCore.DimensionExists: ") + ExceptionText(e));
    }
    // Relies on a fresh TDimensionMatch having a negative id, which remains when no row fits.
    return match.DimensionID >= 0;
}

// Pads to at least three digits and never cuts: 7 gives C007, 1234 gives C1234.
QString TCMasterData::DimensionCodeFor(int dimensionID)
{
    return QStringLiteral("C") + QStringLiteral("%1").arg(dimensionID, 3, 10, QLatin1Char('0'));
}

// Returns the id and code of a dimension that fits within the tolerance, or of a new one. Unlike
// the methods built on InTransaction, it starts a transaction without asking whether one is open,
// and ends it itself.
int TCMasterData::CreateDimension(double length, double width, double height, QString &dimensionCode)
{
    dimensionCode.clear();
    int result = -1;
    StartQueryTransaction(FQuery, false);
    try {
        // Inside the try, so that refused sizes also end the transaction begun above.
        if (length <= 0 || width <= 0 || height <= 0)
            throw Exception(QStringLiteral("Invalid dimensions."));
        // The setting is a percentage: "5" becomes 0.05. A blank or unreadable setting raises and
        // no dimension is made.
        const double tolerance =
            MeasureOrRaise(FCore.GetSystemKey(FQuery, QStringLiteral("DIMENSION_TOLERANCE"))) / 100;
        // Near-equal sizes are one dimension, so every new size shares one key.
        LockKey(QStringLiteral("DIMENSIONS"), QStringLiteral("new"));
        TDimensionMatch match;
        // No dimension is left out here, -1 standing for none.
        if (DimensionExists(-1, length, width, height, tolerance, match)) {
            result = match.DimensionID;
            dimensionCode = match.DimensionCode;
        } else {
            const int id = GetNextSequenceValue(FQuery, QStringLiteral("GEN_DIMENSIONID"));
            const QString code = DimensionCodeFor(id);
            FQuery.Close();
            FQuery.SetSQL(QStringLiteral(
                "Insert Into DIMENSIONS (DIMENSIONID, DIMENSIONCODE, DIMLENGTH, DIMWIDTH, DIMHEIGHT, DIMCUBE, "
                "DIMTYPEHU, DIMTYPEBIN, DIMTYPEDU, DIMTYPEDUCONFIRM, TRANUID) Values (:DIMENSIONID, :DIMENSIONCODE, "
                ":DIMLENGTH, :DIMWIDTH, :DIMHEIGHT, :DIMCUBE, 0, 0, 0, 1, :TRANUID)"));
            FQuery.ParamByName("DIMENSIONID").SetAsInteger(id);
            FQuery.ParamByName("DIMENSIONCODE").SetAsString(code);
            FQuery.ParamByName("DIMLENGTH").SetAsFloat(length);
            FQuery.ParamByName("DIMWIDTH").SetAsFloat(width);
            FQuery.ParamByName("DIMHEIGHT").SetAsFloat(height);
            // Each side is divided by 1000 before it enters the product: 400 x 300 x 200 gives 0.4
            // * 0.3 * 0.2 = 0.024.
            FQuery.ParamByName("DIMCUBE").SetAsFloat(length / 1000 * width / 1000 * height / 1000);
            FQuery.ParamByName("TRANUID").SetAsInteger(FCore.User().FUID);
            FQuery.Execute();
            FQuery.Close();
            result = id;
            dimensionCode = code;
        }
        EndQueryTransaction(FQuery, true);
    } catch (const std::exception &e) {
        RollbackQuietly(FQuery);
        // The code may already be set when the commit fails, so it is cleared to keep the caller
        // from using it.
        dimensionCode.clear();
        throw Exception(ExceptionText(e));
    }
    return result;
}

// ----- destination locations and their label templates

int TCMasterData::FindOrCreateLocation(const QString &locationNo, const QString &locationName)
{
    // A location is identified by its number within the destination type. The name is used only
    // for a new one; an existing location keeps the name it has.
    return InTransaction(FQuery, [&] {
        LockKey(QStringLiteral("LOCATIONS"), locationNo);
        FQuery.Close();
        FQuery.SetSQL(QStringLiteral("Select a.LOCATIONID From LOCATIONS a Where a.LOCATIONTYPEID = :LOCATIONTYPEID "
                                     "And a.LOCATIONNO = :LOCATIONNO Order By a.LOCATIONID Limit 1"));
        FQuery.ParamByName("LOCATIONTYPEID").SetAsInteger(kDestinationLocation);
        FQuery.ParamByName("LOCATIONNO").SetAsString(locationNo);
        FQuery.Execute();
        if (!FQuery.Eof()) {
            const int found = FQuery.Fields(0).AsInteger();
            FQuery.Close();
            return found;
        }
        FQuery.Close();
        const int locationID = GetNextSequenceValue(FQuery, QStringLiteral("GEN_LOCATIONID"));
        FQuery.Close();
        FQuery.SetSQL(
            QStringLiteral("Insert Into LOCATIONS (LOCATIONID, LOCATIONTYPEID, LOCATIONNO, LOCATIONNAME1, "
                           "CREATEUID) Values (:LOCATIONID, :LOCATIONTYPEID, :LOCATIONNO, :LOCATIONNAME1, 0)"));
        FQuery.ParamByName("LOCATIONID").SetAsInteger(locationID);
        FQuery.ParamByName("LOCATIONTYPEID").SetAsInteger(kDestinationLocation);
        FQuery.ParamByName("LOCATIONNO").SetAsString(locationNo);
        FQuery.ParamByName("LOCATIONNAME1").SetAsString(locationName);
        FQuery.Execute();
        FQuery.Close();
        // Within the same transaction as the insert: when there is no default template this
        // raises, and a transaction opened here takes the new location back with it.
        AddDefaultDespatchTemplatesToLocation(locationID);
        return locationID;
    });
}

void TCMasterData::AddDefaultDespatchTemplatesToLocation(int locationID)
{
    FQuery.Close();
    FQuery.SetSQL(
        QStringLiteral("Select Count(*) From LABELTEMPLATES a Where a.TEMPLATETYPE = 'DESPATCH' And a.ISDEFAULT = 1"));
    FQuery.Execute();
    // Count always returns exactly one row, so no test for an empty result is needed.
    const int defaults = FQuery.Fields(0).AsInteger();
    FQuery.Close();
    if (defaults == 0)
        throw Exception(QStringLiteral("There are no default despatch label templates."));
    // Templates the location already has are left out, so running this again adds only defaults
    // that are new since then.
    FQuery.SetSQL(QStringLiteral(
        "Insert Into LOCATIONTEMPLATES (LOCATIONID, TEMPLATEID) Select Cast(:LOCATIONID As integer), a.TEMPLATEID From "
        "LABELTEMPLATES a "
        "Where a.TEMPLATETYPE = 'DESPATCH' And a.ISDEFAULT = 1 And Not Exists (Select 1 From LOCATIONTEMPLATES b "
        "Where b.LOCATIONID = :LOCATIONID And b.TEMPLATEID = a.TEMPLATEID)"));
    FQuery.ParamByName("LOCATIONID").SetAsInteger(locationID);
    FQuery.Execute();
    FQuery.Close();
}

void TCMasterData::AddLocationTemplatesToOrder(const QString &locationNo, int orderID)
{
    FQuery.Close();
    FQuery.SetSQL(
        QStringLiteral("Select Count(*) From LOCATIONTEMPLATES a Join LOCATIONS b On b.LOCATIONID = a.LOCATIONID "
                       "Where b.LOCATIONNO = :LOCATIONNO"));
    FQuery.ParamByName("LOCATIONNO").SetAsString(locationNo);
    FQuery.Execute();
    const int templates = FQuery.Fields(0).AsInteger();
    FQuery.Close();
    if (templates == 0)
        throw Exception(QStringLiteral("There are no default templates set up for location ") + locationNo);
    // The location is matched by number without its type, so several locations may answer and
    // share a template; Distinct keeps that template from being added twice.
    FQuery.SetSQL(QStringLiteral(
        "Insert Into ORDERTEMPLATES (ORDERID, TEMPLATEID) Select Distinct Cast(:ORDERID As integer), a.TEMPLATEID "
        "From LOCATIONTEMPLATES a Join LOCATIONS b On b.LOCATIONID = a.LOCATIONID Where b.LOCATIONNO = :LOCATIONNO "
        "And Not Exists (Select 1 From ORDERTEMPLATES c Where c.ORDERID = :ORDERID And c.TEMPLATEID = a.TEMPLATEID)"));
    FQuery.ParamByName("ORDERID").SetAsInteger(orderID);
    FQuery.ParamByName("LOCATIONNO").SetAsString(locationNo);
    FQuery.Execute();
    FQuery.Close();
}

// Gives the order a single template, the default one with the lowest id, and raises when there is
// none. AddLocationTemplatesToOrder instead copies every template of the location.
void TCMasterData::AddDefaultDespatchTemplateToOrder(int orderID)
{
    FQuery.Close();
    FQuery.SetSQL(QStringLiteral("Select a.TEMPLATEID From LABELTEMPLATES a Where a.TEMPLATETYPE = 'DESPATCH' "
                                 "And a.ISDEFAULT = 1 Order By a.TEMPLATEID Limit 1"));
    FQuery.Execute();
    if (FQuery.Eof()) {
        FQuery.Close();
        throw Exception(QStringLiteral("No default despatch label found."));
    }
    const int templateID = FQuery.Fields(0).AsInteger();
    FQuery.Close();
    FQuery.SetSQL(QStringLiteral("Insert Into ORDERTEMPLATES (ORDERID, TEMPLATEID) Select Cast(:ORDERID As integer), "
                                 "Cast(:TEMPLATEID As integer) "
                                 "Where Not Exists (Select 1 From ORDERTEMPLATES a Where a.ORDERID = :ORDERID "
                                 "And a.TEMPLATEID = :TEMPLATEID)"));
    FQuery.ParamByName("ORDERID").SetAsInteger(orderID);
    FQuery.ParamByName("TEMPLATEID").SetAsInteger(templateID);
    FQuery.Execute();
    FQuery.Close();
}

// ----- pallets

const QStringList &TCMasterData::PalletRuleFields()
{
    // The names are upper case because CheckPalletRules compares in upper case, and each has to be
    // a column of PRODUCTMASTER, since the check reads it from there. Built once, so the returned
    // reference stays valid.
    static const QStringList fields = {
        QStringLiteral("GROUPNO"),       QStringLiteral("DEPARTMENTNO"), QStringLiteral("TYPENO"),
        QStringLiteral("STYLENO"),       QStringLiteral("COLOURCODE"),   QStringLiteral("COLOURDESC"),
        QStringLiteral("SIZECODE"),      QStringLiteral("SIZEDESC"),     QStringLiteral("SKUNO"),
        QStringLiteral("STORAGETYPEID"),
    };
    return fields;
}

bool TCMasterData::CheckPalletRules(int itemID, const QString &palletNo)
{
    // With the setting off, everything is allowed. The method returns true or raises; it never
    // returns false.
    if (!FCore.GetSystemKeyBool(FQuery, QStringLiteral("USE_PALLET_RULES")))
        return true;
    FQuery.Close();
    FQuery.SetSQL(QStringLiteral("Select a.FIELDNAME, a.MAXCOUNT From PALLETRULES a Where a.MAXCOUNT <> 0 "
                                 "Order By a.PALLETRULEID"));
    FQuery.Execute();
    // The rules are copied out first, because the loop below runs its own statements on the same
    // query.
    QList<QPair<QString, int>> rules;
    for (; !FQuery.Eof(); FQuery.Next())
        rules.append({FQuery.Fields(0).AsString(), FQuery.Fields(1).AsInteger()});
    FQuery.Close();
    for (const auto &[stored, maxCount] : std::as_const(rules)) {
        // The name becomes a column of the statement: only the known fields may.
        const QString field = stored.trimmed().toUpper();
        if (!PalletRuleFields().contains(field))
            throw Exception(QStringLiteral("The pallet rule field \"%1\" is not a product field.").arg(stored));
        // PostgreSQL stores unquoted names in lower case, so the quoted name has to be lower case
        // to match: " StyleNo" in the rule becomes p."styleno".
        const QString column = QStringLiteral("p.\"%1\"").arg(field.toLower());
        // Counts the different values the pallet would hold with the item added: the first half
        // gives the item's value, the second those already there. NULL and empty text count as one
        // value. With a limit of 1 on STYLENO, a pallet of style A takes another A (count 1) but
        // refuses a B (count 2).
        FQuery.SetSQL(QStringLiteral("Select Count(Distinct Coalesce(Cast(x.V As text), '')) From ("
                                     "Select %1 As V From ITEMS i Join PRODUCTMASTER p On p.PRODUCTID = i.PRODUCTID "
                                     "Where i.ITEMID = :ITEMID "
                                     "Union All "
                                     "Select %1 From HUHEADER h Left Join HULINE l On l.HUID = h.HUID "
                                     "Left Join ITEMS i On i.ITEMID = l.ITEMID "
                                     "Left Join PRODUCTMASTER p On p.PRODUCTID = i.PRODUCTID "
                                     "Where h.PALLETNO = :PALLETNO) x")
                          .arg(column));
        FQuery.ParamByName("ITEMID").SetAsInteger(itemID);
        FQuery.ParamByName("PALLETNO").SetAsString(palletNo);
        FQuery.Execute();
        const int distinct = FQuery.Fields(0).AsInteger();
        FQuery.Close();
        // The limit itself is still allowed, and the first rule exceeded ends the check.
        if (distinct > maxCount)
            throw Exception(QStringLiteral("Pallet rules does not allow this item on the pallet."));
    }
    return true;
}

// One name for the workstation everywhere: the one label routes and settings use.
QString TCMasterData::GetLocalComputerName()
{
    // The leading colons select the global function; without them the method would call itself
    // without end.
    return ::GetLocalComputerName();
}
