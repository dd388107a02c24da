/*
 * Imports two kinds of Olvana inbound file, handing RunFileLines one callback for the lines and
 * one for the settings those lines need. In the shipping notice, records build on each other
 * through one TAsnState: header, PO, article, container and carton records set the context, and a
 * detail record uses it to write the ASN, the carton and the intake lines. A detail therefore
 * relies on the records that come before it. A transfer line instead carries all its own data, and
 * XferLine finds or creates each row from PO to handling unit; lines share just the configured
 * places and a running stack time. Bad input raises EImportError.
 */
#include "imports/formats/uImportOlvana.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/util/uStrings.h"
#include "imports/engine/uImport.h"
#include "imports/engine/uImportError.h"
#include "imports/formats/uFormatSettings.h"
#include "imports/formats/uFormatValues.h"
#include "platform/db/pgquery.h"

#include <QDateTime>

using formatvalues::ReadInt;
using formatvalues::ReadNumber;
using formatvalues::TextOrNullValue;

namespace {

// Trimming here is what lets the callers test for blank with isEmpty: a field holding just spaces
// counts as missing.
QString Field(const QString &line, int n, QChar delimiter)
{
    return GetDelimitedField(line, n, delimiter).trimmed();
}

// Unlike a bare ReadNumber call, this raises on text that is not a number, so the caller can
// calculate with the result straight away. The message quotes the text as it stood in the file.
double DecimalOrRaise(const QString &text)
{
    double value = 0;
    if (!ReadNumber(text, value))
        throw EImportError(QStringLiteral("'") + text + QStringLiteral("' is not a valid floating point value"));
    return value;
}

// What the notice's records have said so far.
struct TAsnState
{
    // Set by the settings callback of ProcessFileOlvanaASN and not by a record; the lookups of
    // ASN, PO and carton are limited to this client.
    int ClientID = 0;
    // A fraction, not a percentage: a setting of 5 is held as 0.05.
    double Tolerance = 0;
    // Kept in plain number form, without leading zeros, because AsnHeader writes it back from the
    // parsed integer.
    QString DocumentID;
    QString AsnNo;
    // -1 means the ASN has no row yet; AsnDetail then inserts one and puts the new ID here for the
    // details that follow.
    int AsnID = -1;
    QString PoNo;
    // -1 until a PO record has passed its checks; AsnDetail refuses to work without it.
    int PoID = -1;
    // Comes from the items already on the PO, not from the file. AsnDetail needs it to find or
    // create the item.
    int CustomerID = -1;
    QString Article;
    QString ItemAtt2;
    // Stays in force for the cartons that follow until another CON record replaces it.
    QString Container;
    QString Carton;
    double Weight = 0;
    // The size last looked up, already multiplied by 10. Together with DimensionID it works as a
    // one-entry cache for runs of equal cartons.
    double Length = 0, Width = 0, Height = 0;
    // -1 means the current carton has no usable size, and its DIMENSIONID is then stored as null.
    int DimensionID = -1;
};

// Checks the header and looks for a stored ASN of that number, but inserts nothing. A stored ASN
// is accepted just when it came from the same document and still has status 1022.
void AsnHeader(TImport &import, TAsnState &s, const QString &line)
{
    TPgQuery &q = import.WriteQuery();
    const QString document = Field(line, 2, u'^'), asn = Field(line, 3, u'^');
    int documentID = 0;
    if (document.isEmpty())
        throw EImportError(QStringLiteral("Document ID is blank."));
    if (!ReadInt(document, documentID))
        throw EImportError(QStringLiteral("Invalid document ID|") + document);
    if (asn.isEmpty())
        throw EImportError(QStringLiteral("ASN number is blank."));
    // Goes through the integer so that leading zeros vanish: "000123" is kept as "123".
    s.DocumentID = QString::number(documentID);
    s.AsnNo = asn;
    // Cleared before the lookup, so an ASN number that is not found cannot go on using the ID of
    // an earlier header.
    s.AsnID = -1;
    // The row is locked, so its status cannot be changed by another transaction between this check
    // and the end of ours.
    RunSQL(q,
           QStringLiteral("select ASNID, DOCUMENTID, STATUSID from ASNHEADER where CLIENTID = :CLIENTID and ASNNO = :ASNNO "
                          "order by ASNID limit 1 for update"),
           {{QStringLiteral("CLIENTID"), s.ClientID}, {QStringLiteral("ASNNO"), asn}});
    if (q.Eof()) {
        q.Close();
        return;
    }
    // The same query object serves the next statement as well, so the columns are copied out
    // before it is closed.
    const int id = q.FieldByName("ASNID").AsInteger();
    const QString storedDocument = q.FieldByName("DOCUMENTID").AsString().trimmed();
    const QString status = q.FieldByName("STATUSID").AsString();
    q.Close();
    // Both document IDs are compared as numbers, so a stored "00042" matches 42. A stored value
    // that is blank or not numeric counts as another file's ASN.
    int storedID = 0;
    if (!ReadInt(storedDocument, storedID) || storedID != documentID)
        throw EImportError(QStringLiteral("ASN already exists (created from another file), cannot update|ASN=") + asn);
    if (status != QLatin1String("1022"))
        throw EImportError(QStringLiteral("ASN exists, but is not in an OPEN status|ASN=") + asn
                           + QStringLiteral(" STATUSID= ") + status);
    s.AsnID = id;
}

// Makes a PO the target of the details that follow. It must exist, have status 1020, belong to no
// delivery and hold items of exactly one customer; the state changes once all of this holds.
void AsnPO(TImport &import, TAsnState &s, const QString &line)
{
    TPgQuery &q = import.WriteQuery();
    QString po = Field(line, 5, u'^');
    if (po.isEmpty())
        throw EImportError(QStringLiteral("PO number is blank."));
    // Zeros are added on the left up to ten characters, so "4500123" is looked up as "0004500123".
    // A longer number is left whole.
    po = po.rightJustified(10, u'0');
    RunSQL(q,
           QStringLiteral("select POID, STATUSID, DELIVERYID from POHEADER where CLIENTID = :CLIENTID and PONO = :PONO "
                          "for update"),
           {{QStringLiteral("CLIENTID"), s.ClientID}, {QStringLiteral("PONO"), po}});
    if (q.Eof())
        throw EImportError(QStringLiteral("PO does not exist|PO=") + po);
    const int poID = q.FieldByName("POID").AsInteger();
    const QString status = q.FieldByName("STATUSID").AsString();
    // Tested on null rather than on a value, so any delivery ID at all blocks the PO.
    const bool inDelivery = !q.FieldByName("DELIVERYID").IsNull();
    const QString delivery = q.FieldByName("DELIVERYID").AsString();
    q.Close();
    if (status != QLatin1String("1020"))
        throw EImportError(QStringLiteral("PO exists, but is not in an OPEN status|PO=") + po + QStringLiteral(" STATUSID= ")
                           + status);
    if (inDelivery)
        throw EImportError(QStringLiteral("PO exists, but has an active delivery against it|PO=") + po
                           + QStringLiteral(" DELIVERYID= ") + delivery);
    // The customer is derived through the items on the PO's intake lines. No row means an empty
    // PO, and two or more leave no single customer to create items for; both cases raise.
    const QList<int> customers =
        SelectIntList(q,
                      QStringLiteral("select distinct i.CUSTOMERID from INTAKELINE l join ITEMS i on i.ITEMID = l.ITEMID "
                                     "where l.POID = :POID"),
                      {{QStringLiteral("POID"), poID}});
    if (customers.isEmpty())
        throw EImportError(QStringLiteral("PO does not have any contents|PO=") + po);
    if (customers.size() > 1)
        throw EImportError(QStringLiteral("PO contains items for more than one customer|PO=") + po);
    s.PoNo = po;
    s.PoID = poID;
    s.CustomerID = customers.first();
}

// Sets the article that later details are checked against, together with the attribute text their
// items are created with.
void AsnArticle(TImport &import, TAsnState &s, const QString &line)
{
    const QString article = Field(line, 4, u'^');
    if (article.isEmpty())
        throw EImportError(QStringLiteral("Article number is blank."));
    // One style can have many product rows, one for each SKU, so it is enough here that some row
    // exists. AsnDetail matches the exact SKU.
    if (SelectInt(import.WriteQuery(), QStringLiteral("select count(*) from PRODUCTMASTER where STYLENO = :STYLENO"),
                  {{QStringLiteral("STYLENO"), article}})
        == 0)
        throw EImportError(QStringLiteral("Article not in product master|ASN=") + s.AsnNo + QStringLiteral(" PO=") + s.PoNo
                           + QStringLiteral(" ARTICLE=") + article);
    s.Article = article;
    // Fields 8 and 9 are joined without a separator: "AB" and "12" give "AB12". If both are blank
    // the text is empty.
    s.ItemAtt2 = Field(line, 8, u'^') + Field(line, 9, u'^');
}

// Holds the carton's number, weight and dimension for the details that follow. The carton row
// itself is left to AsnDetail, so a carton without a counted detail is never inserted, though its
// dimension may be.
void AsnCarton(TImport &import, TAsnState &s, const QString &line)
{
    const QString carton = Field(line, 3, u'^'), weight = Field(line, 5, u'^');
    if (carton.isEmpty())
        throw EImportError(QStringLiteral("HU number is blank."));
    // Built once so that both weight errors name the same ASN, PO, article and carton.
    const QString keys = QStringLiteral("|ASN=") + s.AsnNo + QStringLiteral(" PO=") + s.PoNo + QStringLiteral(" ARTICLE=")
                         + s.Article + QStringLiteral(" HU=") + carton;
    if (weight.isEmpty())
        throw EImportError(QStringLiteral("HU weight is blank") + keys);
    if (!ReadNumber(weight, s.Weight))
        throw EImportError(QStringLiteral("Invalid HU weight") + keys + QStringLiteral(" WEIGHT=") + weight);
    s.Carton = carton;
    // The file's figures are scaled by 10 before anything compares or stores them: 60 x 40 x 30
    // becomes 600 x 400 x 300.
    const double length = DecimalOrRaise(Field(line, 7, u'^')) * 10;
    const double width = DecimalOrRaise(Field(line, 8, u'^')) * 10;
    const double height = DecimalOrRaise(Field(line, 9, u'^')) * 10;
    // One zero side makes the whole size unusable. Length, Width and Height keep their old values
    // here, and just the ID is reset.
    if (length == 0 || width == 0 || height == 0) {
        s.DimensionID = -1;
        return;
    }
    // Saves a lookup when a carton has the size of the one before. The test on the ID matters
    // after a carton without a size: the old sides may still match, but their ID is gone and must
    // be looked up again.
    if (length == s.Length && width == s.Width && height == s.Height && s.DimensionID >= 0)
        return;
    s.Length = length;
    s.Width = width;
    s.Height = height;
    TPgQuery &q = import.WriteQuery();
    int id = -1;
    QString code;
    // A stored dimension that DimensionExists accepts under the tolerance is reused, so small
    // differences in measuring need not each add a row.
    if (import.Core().DimensionExists(q, -1, length, width, height, s.Tolerance, id, code)) {
        s.DimensionID = id;
        return;
    }
    id = GetNextSequenceValue(q, QStringLiteral("GEN_DIMENSIONID"));
    // The code is the ID padded to three digits, so 7 gives "C007" and 1234 gives "C1234". The
    // cube is the product of the scaled sides divided by 1,000,000,000: 600 x 400 x 300 gives
    // 0.072.
    RunSQL(q,
           QStringLiteral("insert into DIMENSIONS (DIMENSIONID, DIMENSIONCODE, DIMLENGTH, DIMWIDTH, DIMHEIGHT, DIMCUBE, "
                          "DIMTYPEHU, DIMTYPEBIN, DIMTYPEDU, DIMTYPEDUCONFIRM, TRANUID) values (:ID, :CODE, :L, :W, :H, "
                          ":CUBE, 1, 0, 0, 0, 0)"),
           {{QStringLiteral("ID"), id},
            {QStringLiteral("CODE"), QStringLiteral("C%1").arg(id, 3, 10, QLatin1Char('0'))},
            {QStringLiteral("L"), length},
            {QStringLiteral("W"), width},
            {QStringLiteral("H"), height},
            {QStringLiteral("CUBE"), length * width * height / 1000000000.0}});
    s.DimensionID = id;
}

// Books one SKU quantity of the current carton. It checks the SKU against the article, makes sure
// that item, ASN and carton exist, and then moves the quantity from the PO's open intake line to
// the ASN, either by splitting that line or by linking it whole.
void AsnDetail(TImport &import, TAsnState &s, const QString &line)
{
    TCore &core = import.Core();
    TPgQuery &q = import.WriteQuery();
    const QString qtyText = Field(line, 4, u'^'), sku = Field(line, 10, u'^');
    int qty = 0;
    if (!ReadInt(qtyText, qty))
        throw EImportError(QStringLiteral("Invalid quantity|QTY=") + qtyText);
    if (qty < 0)
        throw EImportError(QStringLiteral("Quantity less than zero is not allowed|QTY=") + qtyText + QStringLiteral(" ASN=")
                           + s.AsnNo + QStringLiteral(" PO=") + s.PoNo + QStringLiteral(" ARTICLE=") + s.Article);
    // Nothing of an empty detail is announced: no intake line of 0 is split off.
    if (qty == 0)
        return;
    const QString where = QStringLiteral("|ASN=") + s.AsnNo + QStringLiteral(" PO=") + s.PoNo;
    // The lookup goes by SKU alone, so that a SKU known under another style gets its own message
    // below instead of being reported as missing.
    RunSQL(q, QStringLiteral("select PRODUCTID, STYLENO from PRODUCTMASTER where SKUNO = :SKU order by PRODUCTID limit 1"),
           {{QStringLiteral("SKU"), sku}});
    if (q.Eof())
        throw EImportError(QStringLiteral("SKU not in product master") + where + QStringLiteral(" ARTICLE=") + s.Article
                           + QStringLiteral(" SKU=") + sku);
    const int productID = q.FieldByName("PRODUCTID").AsInteger();
    const QString style = q.FieldByName("STYLENO").AsString();
    q.Close();
    if (style != s.Article)
        throw EImportError(QStringLiteral("SKU exists, but against a different article") + where + QStringLiteral(" SKU=")
                           + sku + QStringLiteral(" EXISTART=") + style + QStringLiteral(" NEWART=") + s.Article);
    // Catches a detail that arrives before any PO record was accepted; without a PO there is
    // neither a customer nor an intake line to work on.
    if (s.PoID < 0)
        throw EImportError(QStringLiteral("Item does not exist in PO") + where + QStringLiteral(" SKU=") + sku);
    // Items are told apart by grade and attribute as well as by product. The PO line must
    // therefore carry this very item, grade "A" with the attribute text of the article record, or
    // the search below finds nothing.
    const int itemID = core.FindOrCreateItem(q, productID, s.CustomerID, QStringLiteral("A"), s.ItemAtt2, QString(),
                                             QString(), QString(), QString(), QString(), QString());
    // The ASN is inserted by the first detail that gets this far, so a notice with nothing but
    // zero quantities leaves no empty ASN behind.
    if (s.AsnID < 0) {
        s.AsnID = GetNextSequenceValue(q, QStringLiteral("GEN_ASNID"));
        RunSQL(q,
               QStringLiteral("insert into ASNHEADER (ASNID, CLIENTID, ASNNO, ASNSOURCE, DOCUMENTID, CREATEUID, STATUSID) "
                              "values (:ID, :CLIENTID, :ASNNO, 'Olvana ASN', :DOC, 0, 1022)"),
               {{QStringLiteral("ID"), s.AsnID},
                {QStringLiteral("CLIENTID"), s.ClientID},
                {QStringLiteral("ASNNO"), s.AsnNo},
                {QStringLiteral("DOC"), TextOrNullValue(s.DocumentID)}});
    }
    const int uid = core.User().FUID;
    // The carton number is searched across all ASNs of the client, not just this one, so that a
    // number already used on another ASN is noticed and refused.
    RunSQL(q,
           QStringLiteral("select u.ASNHUID, u.ASNID from ASNHUHEADER u join ASNHEADER a on a.ASNID = u.ASNID where "
                          "u.ASNHUNO = :NO and a.CLIENTID = :CLIENTID order by u.ASNHUID limit 1"),
           {{QStringLiteral("NO"), s.Carton}, {QStringLiteral("CLIENTID"), s.ClientID}});
    int cartonID = 0;
    if (q.Eof()) {
        q.Close();
        cartonID = GetNextSequenceValue(q, QStringLiteral("GEN_ASNHUID"));
        // Weight, dimension and container are written just when the carton is new; further details
        // of the same carton leave them as they are.
        RunSQL(q,
               QStringLiteral("insert into ASNHUHEADER (ASNHUID, ASNHUNO, ASNID, HUWEIGHT, DIMENSIONID, CONTAINERNO, "
                              "CREATEUID) values (:ID, :NO, :ASNID, :WEIGHT, :DIM, :CON, :UID)"),
               {{QStringLiteral("ID"), cartonID},
                {QStringLiteral("NO"), s.Carton},
                {QStringLiteral("ASNID"), s.AsnID},
                {QStringLiteral("WEIGHT"), s.Weight},
                {QStringLiteral("DIM"), s.DimensionID >= 0 ? QVariant(s.DimensionID) : QVariant()},
                {QStringLiteral("CON"), TextOrNullValue(s.Container)},
                {QStringLiteral("UID"), uid}});
    } else {
        cartonID = q.FieldByName("ASNHUID").AsInteger();
        const int asnID = q.FieldByName("ASNID").AsInteger();
        q.Close();
        if (asnID != s.AsnID)
            throw EImportError(QStringLiteral("ASN HU already exists, but is linked to another asn|HU=") + s.Carton
                               + QStringLiteral(" EXISTASNID=") + QString::number(asnID));
    }
    // "ASNID is null" picks the part of the order not yet announced. The lowest ID wins when there
    // are several such lines, and one line must cover the whole quantity, as nothing is gathered
    // from the others.
    RunSQL(q,
           QStringLiteral("select INTAKELINEID, ORDEREDQTY, RECEIVEDQTY, INPUTLINE from INTAKELINE where POID = :POID and "
                          "ITEMID = :ITEMID and ASNID is null order by INTAKELINEID limit 1 for update"),
           {{QStringLiteral("POID"), s.PoID}, {QStringLiteral("ITEMID"), itemID}});
    if (q.Eof())
        throw EImportError(QStringLiteral("Item does not exist in PO") + where + QStringLiteral(" SKU=") + sku);
    const int lineID = q.FieldByName("INTAKELINEID").AsInteger();
    const int ordered = q.FieldByName("ORDEREDQTY").AsInteger();
    const int received = q.FieldByName("RECEIVEDQTY").AsInteger();
    // Null is carried over as null, so that a split line does not turn a missing value into an
    // empty text.
    const QVariant inputLine = q.FieldByName("INPUTLINE").IsNull() ? QVariant() : QVariant(q.FieldByName("INPUTLINE").AsString());
    q.Close();
    // Received stock is already booked against this line; splitting or linking it now would leave
    // those receipts on a line whose meaning has changed.
    if (received > 0)
        throw EImportError(QStringLiteral("This item has already been received against - cannot convert to ASN") + where
                           + QStringLiteral(" SKU=") + sku);
    if (ordered < qty)
        throw EImportError(QStringLiteral("Item quantity on PO is not sufficient for the ASN") + where
                           + QStringLiteral(" POQTY=") + QString::number(ordered) + QStringLiteral(" ASNQTY=")
                           + QString::number(qty));
    // The total ordered stays the same across a split. With 100 ordered and 30 announced, a new
    // line of 30 goes to the ASN and the old one keeps 70 without an ASN, open for a later detail.
    if (ordered > qty) {
        RunSQL(q,
               QStringLiteral("insert into INTAKELINE (POID, ASNID, ASNHUID, ITEMID, ORDEREDQTY, RECEIVEDQTY, STACKEDQTY, "
                              "STAGEDQTY, REJECTEDQTY, INPUTLINE, CREATEUID, STATUSID) values (:POID, :ASNID, :ASNHUID, "
                              ":ITEMID, :QTY, 0, 0, 0, 0, :INPUTLINE, :UID, 1020)"),
               {{QStringLiteral("POID"), s.PoID},
                {QStringLiteral("ASNID"), s.AsnID},
                {QStringLiteral("ASNHUID"), cartonID},
                {QStringLiteral("ITEMID"), itemID},
                {QStringLiteral("QTY"), qty},
                {QStringLiteral("INPUTLINE"), inputLine},
                {QStringLiteral("UID"), uid}});
        RunSQL(q, QStringLiteral("update INTAKELINE set ORDEREDQTY = ORDEREDQTY - :QTY where INTAKELINEID = :ID"),
               {{QStringLiteral("QTY"), qty}, {QStringLiteral("ID"), lineID}});
        return;
    }
    // Reached when the quantities are equal: the line itself is linked, since a split would leave
    // a line of 0 behind.
    RunSQL(q,
           QStringLiteral("update INTAKELINE set ASNID = :ASNID, ASNHUID = :ASNHUID, CREATEDATE = now(), CREATEUID = :UID "
                          "where INTAKELINEID = :ID"),
           {{QStringLiteral("ASNID"), s.AsnID},
            {QStringLiteral("ASNHUID"), cartonID},
            {QStringLiteral("UID"), uid},
            {QStringLiteral("ID"), lineID}});
}

} // namespace

// Sends each line to its handler by the first three characters. One state object lives through the
// whole file, which is how a detail knows its ASN, PO, article and carton.
bool ProcessFileOlvanaASN(TImport &import, int logFileID, bool &)
{
    TAsnState state;
    return import.RunFileLines(
        logFileID,
        [&](const TLogLine &line) {
            // The comparison is exact and case-sensitive; any other start, an empty line's
            // included, raises instead of being skipped.
            const QString type = line.InputLine.left(3);
            if (type == QLatin1String("HDR"))
                AsnHeader(import, state, line.InputLine);
            else if (type == QLatin1String("PPL"))
                AsnPO(import, state, line.InputLine);
            else if (type == QLatin1String("ITM"))
                AsnArticle(import, state, line.InputLine);
            else if (type == QLatin1String("CON"))
                state.Container = Field(line.InputLine, 2, u'^');
            else if (type == QLatin1String("CTN"))
                AsnCarton(import, state, line.InputLine);
            else if (type == QLatin1String("DTL"))
                AsnDetail(import, state, line.InputLine);
            else
                throw EImportError(QStringLiteral("Invalid record type|RECORDTYPE=") + type);
        },
        [&] {
            double tolerance = 0;
            // The setting is a percentage. The result of the read is not checked, so text that is
            // no number raises no error here.
            ReadNumber(import.Core().GetSystemKey(import.ThirdQuery(), QStringLiteral("DIMENSION_TOLERANCE")), tolerance);
            state.Tolerance = tolerance / 100;
            state.ClientID = OlvanaClientID(import);
        });
}

namespace {

// The fixed places of a transfer, as the site has set them.
struct TXferPlaces
{
    // These starting values hold just until the settings callback of ProcessFileOlvanaXFER assigns
    // all six members; the fallbacks that count are the ones passed there.
    int ClientID = 1;
    int DeliveryBinID = 1;
    int HUBinID = 7;
    QString BuildingNo;
    QString AreaNo;
    QString BinNo;
};

// Two category codes have a grade of their own; everything else, a blank category included,
// becomes "A".
QString TransferGrade(const QString &category)
{
    if (category == QLatin1String("11111"))
        return QStringLiteral("B");
    if (category == QLatin1String("22222"))
        return QStringLiteral("C");
    return QStringLiteral("A");
}

// Takes one line through the whole chain in order of dependency: customer and product, PO, ASN,
// carton, delivery, item, intake line, handling unit and delivery lines. Each step needs IDs from
// earlier ones, and parents left by previous lines of the same transfer are reused. The stack
// clock is passed by reference because it moves on from line to line.
void XferLine(TImport &import, const TXferPlaces &at, QDateTime &stackClock, const QString &line)
{
    TCore &core = import.Core();
    TPgQuery &q = import.WriteQuery();
    const auto F = [&](int n) { return Field(line, n, u','); };
    const QString customerNo = F(1), hu = F(3), weight = F(4), article = F(5), size = F(6), sku = F(8), qtyText = F(9);
    // The zeros go on the right here: "12345" becomes "1234500000". The result serves as PO
    // number, ASN number and pallet number alike.
    const QString transfer = F(2).leftJustified(10, u'0');
    const QString grade = TransferGrade(F(7));

    // An aggregate without matching rows still returns one row holding null, and the check below
    // relies on that being read as 0. With duplicate customer numbers the lowest ID is taken.
    const int customerID = SelectInt(q, QStringLiteral("select min(CUSTOMERID) from CUSTOMERS where CUSTOMERNO = :NO"),
                                     {{QStringLiteral("NO"), customerNo}});
    if (customerID == 0)
        throw EImportError(QStringLiteral("Invalid customer|CUSTOMER=") + customerNo);
    // The product is found by style and size, and the SKU of the line serves as a cross-check: it
    // must equal the stored one exactly.
    RunSQL(q,
           QStringLiteral("select PRODUCTID, SKUNO from PRODUCTMASTER where STYLENO = :STYLE and SIZECODE = :SIZE order by "
                          "PRODUCTID limit 1"),
           {{QStringLiteral("STYLE"), article}, {QStringLiteral("SIZE"), size}});
    if (q.Eof())
        throw EImportError(QStringLiteral("Style/Size does not exist in the product master|STYLE=") + article
                           + QStringLiteral(" SIZE=") + size);
    const int productID = q.FieldByName("PRODUCTID").AsInteger();
    const QString storedSKU = q.FieldByName("SKUNO").AsString();
    q.Close();
    if (storedSKU != sku)
        throw EImportError(QStringLiteral("Style/Size exists, but with a different SKU number|STYLE=") + article
                           + QStringLiteral(" SIZE=") + size + QStringLiteral(" EXISTSKU=") + storedSKU
                           + QStringLiteral(" NEWSKU=") + sku);

    // Remembered until the ASN is known, because the delivery row needs the IDs of both PO and
    // ASN.
    bool newPO = false;
    int poID = 0, deliveryID = 0;
    RunSQL(q, QStringLiteral("select POID, DELIVERYID from POHEADER where CLIENTID = :CLIENTID and PONO = :PONO for update"),
           {{QStringLiteral("CLIENTID"), at.ClientID}, {QStringLiteral("PONO"), transfer}});
    if (q.Eof()) {
        q.Close();
        newPO = true;
        poID = GetNextSequenceValue(q, QStringLiteral("GEN_POID"));
        RunSQL(q,
               QStringLiteral("insert into POHEADER (POID, CLIENTID, PONO, POSOURCE, PODESC, ALLOWPOUPDATE, ALLOWASNUPDATE, "
                              "ALLOWMANUPDATE, CREATEUID, STATUSID) values (:POID, :CLIENTID, :PONO, 'Zarn5', :PONO, 0, 0, "
                              "0, 0, 1020)"),
               {{QStringLiteral("POID"), poID}, {QStringLiteral("CLIENTID"), at.ClientID}, {QStringLiteral("PONO"), transfer}});
    } else {
        poID = q.FieldByName("POID").AsInteger();
        const bool noDelivery = q.FieldByName("DELIVERYID").IsNull();
        deliveryID = q.FieldByName("DELIVERYID").AsInteger();
        q.Close();
        // Writing delivery 0 onto the stock would leave it in no delivery at all.
        if (noDelivery)
            throw EImportError(QStringLiteral("PO exists without a delivery|PO=") + transfer);
    }

    // Looked up separately from the PO, so an ASN that already has this number is used even when
    // the PO was just created.
    RunSQL(q, QStringLiteral("select ASNID from ASNHEADER where CLIENTID = :CLIENTID and ASNNO = :ASNNO order by ASNID limit 1"),
           {{QStringLiteral("CLIENTID"), at.ClientID}, {QStringLiteral("ASNNO"), transfer}});
    int asnID = 0;
    if (q.Eof()) {
        q.Close();
        asnID = GetNextSequenceValue(q, QStringLiteral("GEN_ASNID"));
        RunSQL(q,
               QStringLiteral("insert into ASNHEADER (ASNID, CLIENTID, ASNNO, ASNSOURCE, CREATEUID, STATUSID) values (:ID, "
                              ":CLIENTID, :ASNNO, 'Zarn5', 0, 1022)"),
               {{QStringLiteral("ID"), asnID}, {QStringLiteral("CLIENTID"), at.ClientID}, {QStringLiteral("ASNNO"), transfer}});
    } else {
        asnID = q.Fields(0).AsInteger();
        q.Close();
    }

    RunSQL(q, QStringLiteral("select ASNHUID, ASNID from ASNHUHEADER where ASNHUNO = :NO order by ASNHUID limit 1"),
           {{QStringLiteral("NO"), hu}});
    int cartonID = 0;
    if (q.Eof()) {
        q.Close();
        double w = 0;
        // The weight is read just for a new carton. A blank one is stored as null, not as 0, while
        // text that is not a number raises.
        const bool hasWeight = !weight.isEmpty();
        if (hasWeight && !ReadNumber(weight, w))
            throw EImportError(QStringLiteral("'") + weight + QStringLiteral("' is not a valid floating point value"));
        cartonID = GetNextSequenceValue(q, QStringLiteral("GEN_ASNHUID"));
        RunSQL(q,
               QStringLiteral("insert into ASNHUHEADER (ASNHUID, ASNHUNO, ASNID, HUWEIGHT, CREATEUID) values (:ID, :NO, "
                              ":ASNID, :WEIGHT, 0)"),
               {{QStringLiteral("ID"), cartonID},
                {QStringLiteral("NO"), hu},
                {QStringLiteral("ASNID"), asnID},
                {QStringLiteral("WEIGHT"), hasWeight ? QVariant(w) : QVariant()}});
    } else {
        cartonID = q.FieldByName("ASNHUID").AsInteger();
        const int otherASN = q.FieldByName("ASNID").AsInteger();
        q.Close();
        // A carton belongs to one ASN; finding its number under another one means it cannot be
        // filled from this transfer.
        if (otherASN != asnID)
            throw EImportError(QStringLiteral("ASN HU already exists, but is linked to another asn|HU=") + hu
                               + QStringLiteral(" EXISTASNID=") + QString::number(otherASN));
    }

    // One delivery per transfer: the line that creates the PO also creates the delivery, and later
    // lines take its ID from the PO header.
    if (newPO) {
        deliveryID = GetNextSequenceValue(q, QStringLiteral("GEN_DELIVERYID"));
        RunSQL(q,
               QStringLiteral("insert into DELIVERYHEADER (DELIVERYID, POID, ASNID, BINID, CREATEUID, CREATEDATE, "
                              "ARRIVALDATE, STARTDATE, STARTUID, ALLOWMIXEDHU, STATUSID) values (:ID, :POID, :ASNID, :BINID, "
                              "0, now(), now(), now(), 0, 1, 1041)"),
               {{QStringLiteral("ID"), deliveryID},
                {QStringLiteral("POID"), poID},
                {QStringLiteral("ASNID"), asnID},
                {QStringLiteral("BINID"), at.DeliveryBinID}});
        // PO and ASN both point back to the delivery. Without the link on the PO, the next line of
        // the transfer would be refused as a PO without a delivery.
        RunSQL(q, QStringLiteral("update POHEADER set DELIVERYID = :D where POID = :ID"),
               {{QStringLiteral("D"), deliveryID}, {QStringLiteral("ID"), poID}});
        RunSQL(q, QStringLiteral("update ASNHEADER set DELIVERYID = :D where ASNID = :ID"),
               {{QStringLiteral("D"), deliveryID}, {QStringLiteral("ID"), asnID}});
    }

    const int itemID = core.FindOrCreateItem(q, productID, customerID, grade, QString(), QString(), QString(), QString(),
                                             QString(), QString(), QString());
    // Searches this carton for any item of the same product. True sorts first in descending order,
    // so an exact match comes out ahead of one with another grade and decides which error is
    // raised.
    RunSQL(q,
           QStringLiteral("select l.ITEMID from INTAKELINE l join ITEMS i on i.ITEMID = l.ITEMID where l.POID = :POID and "
                          "l.ASNID = :ASNID and l.ASNHUID = :ASNHUID and i.PRODUCTID = :PRODUCTID order by (l.ITEMID = "
                          ":ITEMID) desc limit 1"),
           {{QStringLiteral("POID"), poID},
            {QStringLiteral("ASNID"), asnID},
            {QStringLiteral("ASNHUID"), cartonID},
            {QStringLiteral("PRODUCTID"), productID},
            {QStringLiteral("ITEMID"), itemID}});
    if (!q.Eof()) {
        // Both outcomes raise: the same item twice is a repeated line, while another item, such as
        // grade "B" next to "A", would put one SKU into the carton twice.
        const bool same = q.Fields(0).AsInteger() == itemID;
        q.Close();
        if (same)
            throw EImportError(QStringLiteral("Item already exists in this ASNHU|STYLE=") + article + QStringLiteral(" SIZE=")
                               + size);
        throw EImportError(QStringLiteral("Multiple items with same SKU not allowed in the same ASNHU|ASN=") + transfer
                           + QStringLiteral(" ASNHU=") + hu);
    }
    q.Close();
    int qty = 0;
    if (!ReadInt(qtyText, qty))
        throw EImportError(QStringLiteral("'") + qtyText + QStringLiteral("' is not a valid integer value"));
    const int intakeLineID = GetNextSequenceValue(q, QStringLiteral("GEN_INTAKELINEID"));
    // The goods count as fully handled at once, so ordered, received, stacked and staged all get
    // the same quantity. The ID is drawn beforehand because the delivery lines below refer to it.
    RunSQL(q,
           QStringLiteral("insert into INTAKELINE (INTAKELINEID, POID, ASNID, ASNHUID, DELIVERYID, ITEMID, ORDEREDQTY, "
                          "RECEIVEDQTY, STACKEDQTY, STAGEDQTY, CREATEUID, STATUSID) values (:ID, :POID, :ASNID, :ASNHUID, "
                          ":DELIVERYID, :ITEMID, :QTY, :QTY, :QTY, :QTY, 0, 1030)"),
           {{QStringLiteral("ID"), intakeLineID},
            {QStringLiteral("POID"), poID},
            {QStringLiteral("ASNID"), asnID},
            {QStringLiteral("ASNHUID"), cartonID},
            {QStringLiteral("DELIVERYID"), deliveryID},
            {QStringLiteral("ITEMID"), itemID},
            {QStringLiteral("QTY"), qty}});

    // The handling unit carries the same number as the ASN carton but is a row of its own. Locking
    // it keeps its delivery and status as checked until this transaction ends.
    RunSQL(q, QStringLiteral("select HUID, DELIVERYID, STATUSID from HUHEADER where HUNO = :NO order by HUID limit 1 for update"),
           {{QStringLiteral("NO"), hu}});
    int huID = 0;
    if (q.Eof()) {
        q.Close();
        huID = GetNextSequenceValue(q, QStringLiteral("GEN_HUID"));
        RunSQL(q,
               QStringLiteral("insert into HUHEADER (HUID, HUNO, HUTYPEID, BINID, PALLETNO, STACKDATE, DELIVERYID, "
                              "CREATEUID, STATUSID) values (:ID, :NO, 1, :BINID, :PALLETNO, :STACKDATE, :DELIVERYID, 0, "
                              "1053)"),
               {{QStringLiteral("ID"), huID},
                {QStringLiteral("NO"), hu},
                {QStringLiteral("BINID"), at.HUBinID},
                {QStringLiteral("PALLETNO"), transfer},
                {QStringLiteral("STACKDATE"), stackClock},
                {QStringLiteral("DELIVERYID"), deliveryID}});
        // Moves on just when a handling unit was created, which gives new units distinct times in
        // file order: 10:00:00, then 10:00:01. More lines for the same unit use up no second.
        stackClock = stackClock.addSecs(1);
    } else {
        huID = q.FieldByName("HUID").AsInteger();
        const int huDelivery = q.FieldByName("DELIVERYID").AsInteger();
        // Null is tested on its own so that a unit without a delivery is never taken for a match
        // by its number value.
        const bool sameDelivery = !q.FieldByName("DELIVERYID").IsNull() && huDelivery == deliveryID;
        const QString status = q.FieldByName("STATUSID").AsString();
        q.Close();
        if (!sameDelivery)
            throw EImportError(QStringLiteral("HU exists, but linked to another delivery|HU=") + hu);
        if (status != QLatin1String("1053"))
            throw EImportError(QStringLiteral("HU exists, but not in IDLE status|HU=") + hu + QStringLiteral(" STATUSID=")
                               + status);
    }
    // Keeps one line per item in a handling unit. This also covers units that held the item
    // before, which the carton check above cannot see.
    if (SelectInt(q, QStringLiteral("select count(*) from HULINE where HUID = :HUID and ITEMID = :ITEMID"),
                  {{QStringLiteral("HUID"), huID}, {QStringLiteral("ITEMID"), itemID}})
        > 0)
        throw EImportError(QStringLiteral("Item already exists in this HU|HU=") + hu);
    RunSQL(q,
           QStringLiteral("insert into HULINE (HULINEID, HUID, ITEMID, UNITQTY, CREATEUID, STATUSID) values "
                          "(nextval('gen_hulineid'), :HUID, :ITEMID, :QTY, 0, 1062)"),
           {{QStringLiteral("HUID"), huID}, {QStringLiteral("ITEMID"), itemID}, {QStringLiteral("QTY"), qty}});
    // One statement writes two movements, type 102 and then 104. For a quantity of 12, the first
    // has 12 received and 0 stacked and staged, the second 0 received and 12 stacked and staged.
    RunSQL(q,
           QStringLiteral("insert into DELIVERYLINE (DELIVERYID, INTAKELINEID, TRANTYPEID, TRANUID, HUID, BUILDINGNO, "
                          "AREANO, BINNO, PALLETNO, HUNO, ITEMID, RECEIVEDQTY, STACKEDQTY, STAGEDQTY) select :DELIVERYID, "
                          ":INTAKELINEID, t.TYPEID, 0, :HUID, :BUILDINGNO, :AREANO, :BINNO, :PALLETNO, :HUNO, :ITEMID, "
                          "t.RECEIVED, t.STACKED, t.STACKED from (values (102, :QTY, 0), (104, 0, :QTY)) as t (TYPEID, "
                          "RECEIVED, STACKED) order by t.TYPEID"),
           {{QStringLiteral("DELIVERYID"), deliveryID},
            {QStringLiteral("INTAKELINEID"), intakeLineID},
            {QStringLiteral("HUID"), huID},
            {QStringLiteral("BUILDINGNO"), at.BuildingNo},
            {QStringLiteral("AREANO"), at.AreaNo},
            {QStringLiteral("BINNO"), at.BinNo},
            {QStringLiteral("PALLETNO"), transfer},
            {QStringLiteral("HUNO"), hu},
            {QStringLiteral("ITEMID"), itemID},
            {QStringLiteral("QTY"), qty}});
}

} // namespace

// The places and the clock live outside the callbacks, so the settings are read once for use by
// the lines and the stack times continue through the file.
bool ProcessFileOlvanaXFER(TImport &import, int logFileID, bool &)
{
    TXferPlaces places;
    QDateTime stackClock;
    return import.RunFileLines(
        logFileID, [&](const TLogLine &line) { XferLine(import, places, stackClock, line.InputLine); },
        [&] {
            using namespace formatsettings;
            // Assigned before XferLine can use them; the last argument of each call matches the
            // member's starting value where it has one.
            places.ClientID = Integer(import, QStringLiteral("OLVANA_XFER_CLIENTID"), 1);
            places.DeliveryBinID = Integer(import, QStringLiteral("OLVANA_XFER_DELIVERY_BINID"), 1);
            places.HUBinID = Integer(import, QStringLiteral("OLVANA_XFER_HU_BINID"), 7);
            places.BuildingNo = Text(import, QStringLiteral("OLVANA_XFER_BUILDINGNO"), QStringLiteral("1"));
            places.AreaNo = Text(import, QStringLiteral("OLVANA_XFER_AREANO"), QStringLiteral("02"));
            places.BinNo = Text(import, QStringLiteral("OLVANA_XFER_BINNO"), QStringLiteral("02AA001A"));
            // Whole seconds, so that one second apart stays exactly that in the column.
            const QDateTime now = QDateTime::currentDateTime();
            // Drops the milliseconds: 10:15:30.482 becomes 10:15:30.000.
            stackClock = now.addMSecs(-now.time().msec());
        });
}
