/*
 * Loads fixed-width master data: P23 records create or update products by SKU, P22 records add
 * material data to the products of an article, and P21 records create or update customers as
 * locations. The three public methods pass their line through a common frame that checks the
 * record type and then runs the matching import. Products and customers are compared with the
 * stored row, and just the differing columns are updated. Material records create nothing, so the
 * products of an article have to be loaded before them.
 */
#include "imports/formats/uImportOlvana.h"

#include "core/business/uCore.h"
#include "core/business/uSettings.h"
#include "core/db/uDatabasePG.h"
#include "imports/engine/uImport.h"
#include "imports/engine/uImportError.h"
#include "imports/formats/uFormatValues.h"
#include "imports/processors/uImportValues.h"
#include "platform/db/pgquery.h"

#include <functional>

using formatvalues::ReadInt;
using formatvalues::RequireText;
using formatvalues::TextOrNullValue;
using formatvalues::ReadNumber;
using importvalues::TColumnChanges;

QString OlvanaField(const QString &line, int start, int width)
{
    return formatvalues::FixedField(line, start, width);
}

namespace {

// A text column whose stored value differs from the record's joins the row's update.
void SetIfDiffers(TColumnChanges &changes, TPgQuery &row, const char *column, const QString &value)
{
    // The row must still be open on the stored record. The change is only noted here and written
    // later by Apply, because reading and writing share one query.
    if (row.FieldByName(column).AsString() != value)
        changes.Set(QLatin1String(column), TextOrNullValue(value));
}

// The line frame of the three methods: the record's own type is processed, a trailer
// does nothing, any other type is refused.
bool RunOlvanaLine(TImport &import, const QString &line, const char *recordType, const std::function<void()> &record)
{
    return import.RunLineMethod([&] {
        // The trailer has to be let through before the type check, as it would fail the comparison
        // with recordType. A line shorter than three characters yields what there is, so an empty
        // line is refused as an invalid type.
        const QString type = line.left(3);
        if (type == QLatin1String("P99"))
            return;
        if (type != QLatin1String(recordType))
            throw EImportError(QStringLiteral("Invalid record type|RECORDTYPE=") + type);
        record();
    });
}

// All fields are checked before the database is touched, so a bad line leaves the product as it
// was. The SKU identifies the product; article and size must then agree with the stored ones, and
// the other columns follow the file.
void ImportEAN(TImport &import, const QString &line)
{
    const QString article = OlvanaField(line, 11, 20);
    const QString size = OlvanaField(line, 31, 10);
    const QString sizeDesc = OlvanaField(line, 41, 20);
    const QString sku = OlvanaField(line, 61, 13);
    const QString styleDesc = OlvanaField(line, 97, 30);
    QString weightText = OlvanaField(line, 127, 12);
    const QString ref = OlvanaField(line, 163, 2);
    const QString division = OlvanaField(line, 165, 1);
    const QString brand = OlvanaField(line, 169, 2);
    const QString articleSize = OlvanaField(line, 171, 20);
    QString qtyText = OlvanaField(line, 191, 12);
    const QString techIndex = OlvanaField(line, 215, 2);
    // Added to most messages below, so that the record can be found by article and size.
    const QString keys = QStringLiteral("|ARTICLE=") + article + QStringLiteral(" SIZECODE=") + size;

    RequireText(article, QStringLiteral("Article number"), QStringLiteral("."));
    RequireText(size, QStringLiteral("Size index"), QStringLiteral("|ARTICLE=") + article);
    // The size is kept twice: as text in SIZECODE and as a number in SIZESORT, by which "90" comes
    // before "100". SIZESORT is written only on insert; an update need not compare it, because a
    // different size is refused there.
    int sizeSort = 0;
    if (!ReadInt(size, sizeSort))
        throw EImportError(QStringLiteral("Invalid size code") + keys);
    RequireText(sizeDesc, QStringLiteral("Size description"), keys);
    RequireText(sku, QStringLiteral("SKU number"), keys);
    bool skuOk = false;
    // Thirteen digits do not fit a 32-bit int, which ends at 2147483647, hence the 64-bit
    // conversion. It also accepts a sign, so "-5" converts and has to be turned away by the test
    // for negative values.
    const qint64 skuValue = sku.toLongLong(&skuOk);
    if (!skuOk || skuValue < 0)
        throw EImportError(QStringLiteral("Invalid SKU number - must be numeric") + keys + QStringLiteral(" SKU=") + sku);
    // Any all-zero EAN is no SKU, whatever its length.
    if (skuValue == 0)
        throw EImportError(QStringLiteral("SKU number cannot be zeroes") + keys + QStringLiteral(" SKU=") + sku);
    RequireText(styleDesc, QStringLiteral("Article description"), keys);
    double weight = 0;
    // An empty weight is allowed and leaves weight at 0, but text that is no number stops the
    // record.
    if (!weightText.isEmpty() && !ReadNumber(weightText, weight))
        throw EImportError(QStringLiteral("Invalid net weight|ARTICLE=") + article + QStringLiteral(" WEIGHT=") + weightText
                           + QStringLiteral(" SIZECODE=") + size);
    RequireText(division, QStringLiteral("Division"), keys);
    RequireText(brand, QStringLiteral("Brand code"), keys);
    RequireText(articleSize, QStringLiteral("ArticleSize number"), keys);
    // A cross-check of the record against itself: article "123456" with size "360" must come with
    // "123456360".
    if (articleSize != article + size)
        throw EImportError(QStringLiteral("ArticleSize number does not match individual fields") + keys
                           + QStringLiteral(" ARTICLESIZE=") + articleSize);
    // No quantity means one piece per box. Commas are taken out as thousands separators before the
    // conversion, so "1,200" is read as 1200.
    if (qtyText.isEmpty())
        qtyText = QStringLiteral("1");
    qtyText.remove(QLatin1Char(','));
    int packQty = 0;
    if (!ReadInt(qtyText, packQty))
        throw EImportError(QStringLiteral("Invalid quantity per box") + keys + QStringLiteral(" QTY=") + qtyText);
    RequireText(techIndex, QStringLiteral("Technical index"), keys);

    // SKUs are stored with 13 digits, so both the search and the insert need the padded form:
    // "12345678" becomes "0000012345678". Searching with the short form would miss the stored
    // product and insert it a second time.
    const QString padded = sku.rightJustified(13, QLatin1Char('0'));
    // Zero counts as no weight. A new product then gets NULL, and an existing one keeps the weight
    // it has.
    const bool hasWeight = !weightText.isEmpty() && weight != 0;
    TPgQuery &q = import.WriteQuery();
    RunSQL(q,
           QStringLiteral("select PRODUCTID, STYLENO, SIZECODE, GROUPNO, DEPARTMENTNO, STYLEDESC, SIZEDESC, REF1, "
                          "TECHINDEX, PRODUCTWEIGHT, PACKQTY from PRODUCTMASTER where SKUNO = :SKUNO"),
           {{QStringLiteral("SKUNO"), padded}});
    if (q.Eof()) {
        q.Close();
        // The type '00' and the colour 'n/a' hold the place until a P22 record for the article
        // overwrites them. The id is drawn inside the statement because nothing after the insert
        // needs it.
        RunSQL(q,
               QStringLiteral("insert into PRODUCTMASTER (PRODUCTID, SKUNO, GROUPNO, DEPARTMENTNO, TYPENO, STYLENO, STYLEDESC, "
                              "COLOURCODE, COLOURDESC, SIZECODE, SIZEDESC, SIZESORT, PRODUCTWEIGHT, PACKQTY, TECHINDEX, "
                              "CREATEUID, REF1) values (nextval('gen_productid'), :SKUNO, :GROUPNO, :DEPARTMENTNO, '00', :STYLENO, :STYLEDESC, "
                              "'n/a', 'n/a', :SIZECODE, :SIZEDESC, :SIZESORT, :PRODUCTWEIGHT, :PACKQTY, :TECHINDEX, 0, :REF1)"),
               {{QStringLiteral("SKUNO"), padded},
                {QStringLiteral("GROUPNO"), brand},
                {QStringLiteral("DEPARTMENTNO"), division},
                {QStringLiteral("STYLENO"), article},
                {QStringLiteral("STYLEDESC"), styleDesc},
                {QStringLiteral("SIZECODE"), size},
                {QStringLiteral("SIZEDESC"), sizeDesc},
                {QStringLiteral("SIZESORT"), sizeSort},
                {QStringLiteral("PRODUCTWEIGHT"), hasWeight ? QVariant(weight) : QVariant()},
                {QStringLiteral("PACKQTY"), packQty},
                {QStringLiteral("TECHINDEX"), techIndex},
                {QStringLiteral("REF1"), TextOrNullValue(ref)}});
        return;
    }
    const int productID = q.FieldByName("PRODUCTID").AsInteger();
    const QString storedStyle = q.FieldByName("STYLENO").AsString();
    const QString storedSize = q.FieldByName("SIZECODE").AsString();
    // An SKU stands for one article in one size. A mismatch is treated as an error and not as a
    // change, since an update would turn stock and orders of this product into something else.
    if (storedStyle != article)
        throw EImportError(QStringLiteral("SKU exists with different article number|SKU=") + padded
                           + QStringLiteral(" EXISTING=") + storedStyle + QStringLiteral(" NEW=") + article);
    if (storedSize != size)
        throw EImportError(QStringLiteral("SKU exists with different size|SKU=") + padded + QStringLiteral(" EXISTING=")
                           + storedSize + QStringLiteral(" NEW=") + size + QStringLiteral(" ARTICLE= ") + article);
    TColumnChanges changes;
    const auto text = [&](const char *column, const QString &value) { SetIfDiffers(changes, q, column, value); };
    text("GROUPNO", brand);
    text("DEPARTMENTNO", division);
    text("STYLEDESC", styleDesc);
    text("SIZEDESC", sizeDesc);
    text("REF1", ref);
    text("TECHINDEX", techIndex);
    // NULL is tested apart from the number comparison, so a product without a weight receives its
    // first one. PACKQTY below is handled the same way.
    if (hasWeight && (q.FieldByName("PRODUCTWEIGHT").IsNull()
                      || importvalues::NumbersDiffer(q.FieldByName("PRODUCTWEIGHT").AsFloat(), weight)))
        changes.Set(QStringLiteral("PRODUCTWEIGHT"), weight);
    if (q.FieldByName("PACKQTY").IsNull() || q.FieldByName("PACKQTY").AsInteger() != packQty)
        changes.Set(QStringLiteral("PACKQTY"), packQty);
    // The comparisons above read from the open row, so it can be closed only now; Apply then uses
    // the same query for the update.
    q.Close();
    changes.Apply(q, QStringLiteral("PRODUCTMASTER"), QStringLiteral("PRODUCTID"), productID);
}

// Works on the style number, so one record updates all sizes and SKUs of the article. If no
// product has that style, the update touches no rows and the line still counts as processed.
void ImportMAT(TImport &import, const QString &line)
{
    const QString article = OlvanaField(line, 11, 10);
    const QString colourDesc = OlvanaField(line, 91, 30);
    const QString season = OlvanaField(line, 132, 5);
    const QString weightText = OlvanaField(line, 159, 12);
    const QString ref = OlvanaField(line, 183, 2);
    const QString sports = OlvanaField(line, 185, 10);
    const QString country = OlvanaField(line, 195, 10);
    const QString period = OlvanaField(line, 305, 3);
    RequireText(article, QStringLiteral("Article number"), QStringLiteral("."));
    RequireText(sports, QStringLiteral("Sports code"), QStringLiteral("|ARTICLE=") + article);
    double weight = 0;
    // Unlike in the P23 record, a weight that cannot be read is not an error here; like an empty
    // or zero weight it becomes NULL.
    const bool hasWeight = ReadNumber(weightText, weight) && weight != 0;
    // The columns are written without comparison, so an empty field clears what was stored. That
    // includes PRODUCTWEIGHT and REF1, which P23 records also write: for these the record
    // processed last counts. The colour code is cut from the description: "Dark Navy Blue" gives
    // the first ten characters "Dark Navy " and, trimmed, "Dark Navy".
    RunSQL(import.WriteQuery(),
           QStringLiteral("update PRODUCTMASTER set TYPENO = :TYPENO, PRODUCTWEIGHT = :PRODUCTWEIGHT, "
                          "COLOURCODE = :COLOURCODE, COLOURDESC = :COLOURDESC, COUNTRYCODE = :COUNTRYCODE, "
                          "SEASONCODE = :SEASONCODE, TIMEPERIOD = :TIMEPERIOD, REF1 = :REF1 where STYLENO = :STYLENO"),
           {{QStringLiteral("TYPENO"), TextOrNullValue(sports)},
            {QStringLiteral("PRODUCTWEIGHT"), hasWeight ? QVariant(weight) : QVariant()},
            {QStringLiteral("COLOURCODE"), TextOrNullValue(colourDesc.left(10).trimmed())},
            {QStringLiteral("COLOURDESC"), TextOrNullValue(colourDesc)},
            {QStringLiteral("COUNTRYCODE"), TextOrNullValue(country)},
            {QStringLiteral("SEASONCODE"), TextOrNullValue(season)},
            {QStringLiteral("TIMEPERIOD"), TextOrNullValue(period)},
            {QStringLiteral("REF1"), TextOrNullValue(ref)},
            {QStringLiteral("STYLENO"), article}});
}

void ImportCUST(TImport &import, const QString &line)
{
    // start counts from 1 while mid() counts from 0: noQuotes(4, 10) takes the ten characters
    // right after the three of the record type. Apostrophes become spaces before trimming, so
    // "O'Neill" is stored as "O Neill" and a leading apostrophe disappears altogether. The
    // customer number is cleaned too, and both search and insert use the cleaned form.
    const auto noQuotes = [&](int start, int width) {
        return line.mid(start - 1, width).replace(QLatin1Char('\''), QLatin1Char(' ')).trimmed();
    };
    const QString number = noQuotes(4, 10);
    const QString name1 = noQuotes(14, 30);
    const QString name2 = noQuotes(44, 30);
    const QString address1 = OlvanaField(line, 74, 30);
    const QString address2 = OlvanaField(line, 104, 30);
    const QString postal = OlvanaField(line, 164, 20);
    const QString country = OlvanaField(line, 184, 10);
    const QString ref = OlvanaField(line, 194, 20);
    RequireText(number, QStringLiteral("Customer number"), QStringLiteral("."));
    RequireText(name1, QStringLiteral("Customer name 1"), QStringLiteral("."));
    RequireText(address1, QStringLiteral("Address 1"), QStringLiteral("."));
    RequireText(postal, QStringLiteral("Postal code"), QStringLiteral("."));
    // Only checked as a number; the text itself is stored, so leading zeros survive.
    if (!IsIntegerValue(postal))
        throw EImportError(QStringLiteral("Postal code is not a valid number."));
    RequireText(country, QStringLiteral("Country code"), QStringLiteral("."));
    TPgQuery &q = import.WriteQuery();
    // Read before the location is looked up because both cases need it: a new location gets this
    // type, and an existing one is compared with it. A missing key and a blank one end in the same
    // error.
    RunSQL(q, QStringLiteral("select KEY_VALUE from SYSTEMKEYS where KEY_NAME = 'DEFAULT_LOCATIONTYPEID'"));
    const QString typeText = q.Eof() ? QString() : q.Fields(0).AsString().trimmed();
    q.Close();
    if (typeText.isEmpty())
        throw EImportError(QStringLiteral("SYSERR12: Default location type ID not setup."));
    int locationType = 0;
    if (!ReadInt(typeText, locationType))
        throw EImportError(QStringLiteral("SYSERR13: Default location type ID is not a valid integer."));

    RunSQL(q,
           QStringLiteral("select LOCATIONID, LOCATIONTYPEID, LOCATIONNAME1, LOCATIONNAME2, ADDRESS1, ADDRESS2, "
                          "POSTALCODE, COUNTRYCODE, REF1 from LOCATIONS where LOCATIONNO = :LOCATIONNO"),
           {{QStringLiteral("LOCATIONNO"), number}});
    if (q.Eof()) {
        q.Close();
        // The id is fetched ahead of the insert, since the despatch templates are attached to the
        // new location by it afterwards.
        const int locationID = GetNextSequenceValue(q, QStringLiteral("GEN_LOCATIONID"));
        RunSQL(q,
               QStringLiteral("insert into LOCATIONS (LOCATIONID, LOCATIONNO, LOCATIONTYPEID, LOCATIONNAME1, "
                              "LOCATIONNAME2, ADDRESS1, ADDRESS2, POSTALCODE, COUNTRYCODE, REF1, CREATEUID) values "
                              "(:LOCATIONID, :LOCATIONNO, :LOCATIONTYPEID, :LOCATIONNAME1, :LOCATIONNAME2, :ADDRESS1, "
                              ":ADDRESS2, :POSTALCODE, :COUNTRYCODE, :REF1, :CREATEUID)"),
               {{QStringLiteral("LOCATIONID"), locationID},
                {QStringLiteral("LOCATIONNO"), number},
                {QStringLiteral("LOCATIONTYPEID"), locationType},
                {QStringLiteral("LOCATIONNAME1"), name1},
                {QStringLiteral("LOCATIONNAME2"), TextOrNullValue(name2)},
                {QStringLiteral("ADDRESS1"), address1},
                {QStringLiteral("ADDRESS2"), TextOrNullValue(address2)},
                {QStringLiteral("POSTALCODE"), postal},
                {QStringLiteral("COUNTRYCODE"), country},
                {QStringLiteral("REF1"), TextOrNullValue(ref)},
                {QStringLiteral("CREATEUID"), import.Core().User().FUID}});
        import.Core().AddDefaultDespatchTemplatesToLocation(import.ThirdQuery(), locationID);
        return;
    }
    const int locationID = q.FieldByName("LOCATIONID").AsInteger();
    // Location numbers are shared by all location types. This check keeps a customer record from
    // overwriting the name and address of a location of another type with the same number.
    if (q.FieldByName("LOCATIONTYPEID").AsInteger() != locationType)
        throw EImportError(QStringLiteral("Location already exists, but with a different location type|LOCATIONNO=")
                           + number + QStringLiteral(" LOCATIONTYPEID=") + q.FieldByName("LOCATIONTYPEID").AsString());
    TColumnChanges changes;
    const auto text = [&](const char *column, const QString &value) { SetIfDiffers(changes, q, column, value); };
    text("LOCATIONNAME1", name1);
    text("LOCATIONNAME2", name2);
    text("ADDRESS1", address1);
    text("ADDRESS2", address2);
    text("POSTALCODE", postal);
    text("COUNTRYCODE", country);
    text("REF1", ref);
    // As with products, the row stays open until the last column has been compared, and locationID
    // was copied out beforehand for the update.
    q.Close();
    changes.Apply(q, QStringLiteral("LOCATIONS"), QStringLiteral("LOCATIONID"), locationID);
}

} // namespace

// Each method accepts a single record type besides the trailer: a P22 line given here is refused
// with RECORDTYPE=P22 and never reaches ImportEAN.
bool ProcessLineOlvanaEAN(TImport &import, int, const QString &inputLine)
{
    return RunOlvanaLine(import, inputLine, "P23", [&] { ImportEAN(import, inputLine); });
}

bool ProcessLineOlvanaMAT(TImport &import, int, const QString &inputLine)
{
    return RunOlvanaLine(import, inputLine, "P22", [&] { ImportMAT(import, inputLine); });
}

bool ProcessLineOlvanaCUST(TImport &import, int, const QString &inputLine)
{
    return RunOlvanaLine(import, inputLine, "P21", [&] { ImportCUST(import, inputLine); });
}
