/*
 * Loads three kinds of input: tab-separated product records, comma-separated PO movements and
 * pipe-separated shipment files. The first two handle one line per call, while the shipment loader
 * walks a whole file and builds a PO, an ASN, handling units and intake lines from it. Products
 * must be loaded first, since both other loaders refuse a SKU that is not in PRODUCTMASTER. All
 * work runs inside a lambda given to the import engine, and bad input leaves it as an
 * EImportError. The loaders share a single write query, so a result is read out and closed before
 * the next statement uses it.
 */
#include "imports/formats/uImportHLVD.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/util/uStrings.h"
#include "imports/engine/uImport.h"
#include "imports/engine/uImportError.h"
#include "imports/formats/uFormatValues.h"
#include "imports/processors/uImportValues.h"
#include "imports/uIP_PO.h"
#include "platform/db/pgquery.h"

#include <QDateTime>

#include <functional>
#include <utility>
#include <vector>

using formatvalues::ReadInt;
using formatvalues::ReadNumber;
using formatvalues::RequireText;
using formatvalues::TextOrNullValue;
using importvalues::TColumnChanges;

// Helpers under a name of their own: the library compiles its sources in batches.
namespace hlvd {

// Trims after cutting, so a field of nothing but spaces comes out empty and counts as missing in
// the checks that follow.
QString Field(const QString &line, int n, QChar delimiter)
{
    return GetDelimitedField(line, n, delimiter).trimmed();
}

// Adds a lookup row only when the count for the key is 0. An existing row is left as it is, so a
// description someone has maintained is not overwritten by the bare key. Both statements must name
// their parameter :K.
void InsertIfMissing(TPgQuery &q, const QString &select, const QString &insert, const QString &key)
{
    if (SelectInt(q, select, {{QStringLiteral("K"), key}}) == 0)
        RunSQL(q, insert, {{QStringLiteral("K"), key}});
}

// "P", "A" or "C" and the key in seven digits.
QString Numbered(const QString &prefix, int id)
{
    // Pads but does not cut: id 42 with "P" gives "P0000042", while 12345678 keeps all eight
    // digits and gives "P12345678".
    return prefix + QString::number(id).rightJustified(7, u'0');
}

} // namespace hlvd

// Creates or updates one product from one tab-separated line. The department, type and lot
// dimension are made first when they are missing, because the product row refers to them. A known
// SKU is compared column by column and only the differences are written; its style number may not
// change.
bool ProcessLineHLVDBaseData(TImport &import, int, const QString &inputLine)
{
    using namespace hlvd;
    return import.RunLineMethod([&] {
        TPgQuery &q = import.WriteQuery();
        const auto F = [&](int n) { return Field(inputLine, n, u'\t'); };
        const QString dep = F(3), type = F(4);
        QString style = F(5), desc = F(6), sku = F(8);
        // The order of these checks matters for the messages: each adds fields already known to be
        // filled, so a missing SKU is reported along with its style and description.
        RequireText(dep, QStringLiteral("Department number"));
        RequireText(type, QStringLiteral("Type code"), QStringLiteral("|DEPNO=") + dep);
        RequireText(style, QStringLiteral("Style number"), QStringLiteral("|DEPNO=") + dep);
        RequireText(desc, QStringLiteral("Style description"), QStringLiteral("|STYLENO=") + style);
        RequireText(sku, QStringLiteral("SKU"),
                    QStringLiteral("|STYLENO=") + style + QStringLiteral(" STYLEDESC=") + desc);
        // Shortened before anything is compared or stored. A style of 20 characters is stored as
        // its first 15, and the next load of the same line must compare those same 15 or it would
        // be refused as a different item. The description is cut for the same reason, to avoid an
        // update on each load.
        style = style.left(15);
        desc = desc.left(50);
        sku = StripLeadingZeros(sku);
        // Zero stands for no lot quantity throughout this method: it is compared as empty text and
        // written as null.
        int lotQty = 0;
        ReadInt(F(15), lotQty);
        const QString lot = F(16);
        InsertIfMissing(q, QStringLiteral("select count(*) from DEPARTMENTS where DEPARTMENTNO = :K"),
                        QStringLiteral("insert into DEPARTMENTS (DEPARTMENTNO, DEPARTMENTDESC, CREATEUID) values (:K, :K, 0)"),
                        dep);
        InsertIfMissing(q, QStringLiteral("select count(*) from PRODUCTTYPES where TYPENO = :K"),
                        QStringLiteral("insert into PRODUCTTYPES (TYPENO, TYPEDESC, CREATEUID) values (:K, :K, 0)"), type);
        // A blank field names no lot dimension (not one with an empty code).
        QVariant lotDimension;
        if (!lot.isEmpty()) {
            // The code is matched on its first ten characters: "PALLET-LARGE" is looked up as
            // "PALLET-LAR", so lots that differ only after the tenth character share one
            // dimension. Where several rows carry the code, the lowest id wins; -1 means there is
            // none.
            int id = SelectInt(q, QStringLiteral("select min(DIMENSIONID) from DIMENSIONS where DIMENSIONCODE = :CODE"),
                               {{QStringLiteral("CODE"), lot.left(10)}}, -1);
            if (id < 0) {
                id = GetNextSequenceValue(q, QStringLiteral("GEN_DIMENSIONID"));
                // The file gives no measurements, so the new dimension starts with length, width
                // and height 0. The code must be cut to ten characters exactly as in the lookup
                // above, or the next line would not find this row and would add another.
                RunSQL(q,
                       QStringLiteral("insert into DIMENSIONS (DIMENSIONID, DIMENSIONCODE, DIMENSIONDESC, DIMLENGTH, "
                                      "DIMWIDTH, DIMHEIGHT, DIMTYPEHU, DIMTYPEBIN, DIMTYPEDU, ACTIVEIND, TRANUID, "
                                      "DIMTYPEDUCONFIRM) values (:ID, :CODE, :DESC, 0, 0, 0, 1, 0, 0, 0, 0, 0)"),
                       {{QStringLiteral("ID"), id}, {QStringLiteral("CODE"), lot.left(10)},
                        {QStringLiteral("DESC"), lot.left(30)}});
            }
            lotDimension = id;
        }
        // Column and the file's text.
        const std::vector<std::pair<const char *, QString>> texts = {
            {"DEPARTMENTNO", dep},        {"TYPENO", type},       {"STYLEDESC", desc},         {"SIZECODE", F(7)},
            {"GRADE", F(9)},              {"CONTROLLERCODE", F(11)}, {"CONTROLLERNAME", F(10)}, {"SUPPLIERTYPE", F(12)},
            {"SUPPLIERNAME", F(13)},      {"SUPPLIERCITY", F(14)},
            {"LOTQTY", lotQty == 0 ? QString() : QString::number(lotQty)}};
        // Takes the lowest PRODUCTID for the SKU and locks that row, so that no other transaction
        // can change it between the comparison and the update.
        RunSQL(q, QStringLiteral("select * from PRODUCTMASTER where SKUNO = :SKU order by PRODUCTID limit 1 for update"),
               {{QStringLiteral("SKU"), sku}});
        if (q.Eof()) {
            q.Close();
            double price = 0;
            // The price is read only for a new product. An existing product keeps its SELLPRICE
            // whatever the line says, and a price that cannot be read is stored as null instead of
            // 0.
            const bool hasPrice = ReadNumber(F(17), price);
            TSqlParams values{{QStringLiteral("SKU"), sku},
                              {QStringLiteral("STYLE"), style},
                              {QStringLiteral("LOTDIM"), lotDimension},
                              {QStringLiteral("PRICE"), hasPrice ? QVariant(price) : QVariant()}};
            // Columns and placeholders grow in step within one loop, so the two lists cannot get
            // out of order. Each placeholder bears its column's name; GRADE, for instance, adds ",
            // GRADE" to one list and ", :GRADE" to the other.
            QString columns, names;
            for (const auto &[column, value] : texts) {
                columns += QStringLiteral(", ") + QLatin1String(column);
                names += QStringLiteral(", :") + QLatin1String(column);
                values.append({QLatin1String(column), std::string(column) == "LOTQTY"
                                                          ? (lotQty == 0 ? QVariant() : QVariant(lotQty))
                                                          : TextOrNullValue(value)});
            }
            RunSQL(q,
                   QStringLiteral("insert into PRODUCTMASTER (PRODUCTID, SKUNO, STYLENO, LOTDIMENSIONID, SELLPRICE, CREATEUID")
                       + columns + QStringLiteral(") values (nextval('gen_productid'), :SKU, :STYLE, :LOTDIM, :PRICE, 0")
                       + names + QStringLiteral(")"),
                   values);
            return;
        }
        // The id and style are copied out here because the query is closed before the update runs.
        const int productID = q.FieldByName("PRODUCTID").AsInteger();
        const QString stored = q.FieldByName("STYLENO").AsString();
        // A SKU belongs to one style. If "A100" is stored and the line says "A200", the line is
        // refused and no product column is touched.
        if (stored != style)
            throw EImportError(QStringLiteral("SKU exists with different item number|SKU=") + sku + QStringLiteral(" EXISTING=")
                               + stored + QStringLiteral(" NEW=") + style);
        TColumnChanges changes;
        for (const auto &[column, value] : texts)
            if (q.FieldByName(column).AsString() != value)
                changes.Set(QLatin1String(column), std::string(column) == "LOTQTY"
                                                       ? (lotQty == 0 ? QVariant() : QVariant(lotQty))
                                                       : TextOrNullValue(value));
        // Null needs its own test, since a null QVariant turns into 0 with toInt(). Null on one
        // side only is a change, null on both is not, and two set values are compared by id.
        const bool storedNull = q.FieldByName("LOTDIMENSIONID").IsNull();
        if (storedNull != lotDimension.isNull()
            || (!storedNull && q.FieldByName("LOTDIMENSIONID").AsInteger() != lotDimension.toInt()))
            changes.Set(QStringLiteral("LOTDIMENSIONID"), lotDimension);
        q.Close();
        changes.Apply(q, QStringLiteral("PRODUCTMASTER"), QStringLiteral("PRODUCTID"), productID);
    });
}

// Handles one PO movement. Type 101 writes the PO header and an intake line, creating the item if
// need be. Type 102 works only against a PO line that is already there and creates neither item
// nor header. All fields are checked before the type decides the path, so both types obey the same
// input rules.
bool ProcessLineHLVD_PO(TImport &import, int, const QString &inputLine)
{
    using namespace hlvd;
    return import.RunLineMethod([&] {
        TCore &core = import.Core();
        TPgQuery &q = import.WriteQuery();
        const auto F = [&](int n) { return GetCsvField(inputLine, n).trimmed(); };
        const QString dateText = F(1), time = F(2), part = F(3), customerNo = F(4), sloc = F(5), type = F(6);
        const QString document = F(7), po = F(8), qtyText = F(9);
        QDate date;
        int qty = 0;
        RequireText(dateText, QStringLiteral("Date"));
        if (!TryParseYMDDate(dateText, date))
            throw EImportError(QStringLiteral("Invalid date|DATE=") + dateText);
        RequireText(time, QStringLiteral("Time"));
        RequireText(part, QStringLiteral("Part number"));
        RequireText(sloc, QStringLiteral("SLOC"), QStringLiteral("|PARTNO=") + part);
        // Compared as text, so the leading zeros count: "98" is refused where "0098" passes.
        if (sloc != QLatin1String("0098") && sloc != QLatin1String("0099"))
            throw EImportError(QStringLiteral("Invalid SLOC. SLOC must be either 0098 or 0099|PARTNO=") + part);
        const QString keys = QStringLiteral("|PARTNO=") + part + QStringLiteral(" SLOC=") + sloc;
        RequireText(type, QStringLiteral("Movement type"), keys);
        if (type != QLatin1String("101") && type != QLatin1String("102"))
            throw EImportError(QStringLiteral("Unknown movement type|TYPE=") + type);
        RequireText(document, QStringLiteral("Document number"), keys);
        RequireText(po, QStringLiteral("PO number"), keys);
        const QString poKeys = QStringLiteral("|PO=") + po + QStringLiteral(" PARTNO=") + part;
        RequireText(qtyText, QStringLiteral("Quantity"), poKeys);
        if (!ReadInt(qtyText, qty))
            throw EImportError(QStringLiteral("Invalid quantity") + poKeys + QStringLiteral(" QTY=") + qtyText);
        // Every hyphen is dropped and the rest joined: "12-345-6" becomes "123456". The shipment
        // loader treats its part field differently and keeps only what precedes the first hyphen.
        QString sku = part;
        sku.remove(u'-');
        const int productID = SelectInt(q, QStringLiteral("select min(PRODUCTID) from PRODUCTMASTER where SKUNO = :SKU"),
                                        {{QStringLiteral("SKU"), sku}}, -1);
        if (productID < 0)
            throw EImportError(QStringLiteral("SKU does not exist|SKU=") + sku);
        TIP_PO processor(core, q);
        int clientID = 0;
        // Yields the customer id and fills in clientID, which both paths need in the header before
        // a PO is written or loaded.
        const int customerID = processor.GetCustomerClientID(customerNo, clientID);
        // These are references to the processor's own records. Setting their fields is how values
        // reach the write calls, which take no PO or item of their own.
        TCPOHeader &h = processor.POHeader();
        TCIntakeLine &line = processor.IntakeLine();
        if (type == QLatin1String("101")) {
            const int itemID = core.FindOrCreateItem(q, productID, customerID, QString(), QString(), QString(), QString(),
                                                     QString(), QString(), QString(), QString());
            h.ClientID = clientID;
            h.PONo = po;
            h.POSource = QStringLiteral("SAP");
            h.Ref1 = document;
            h.Ref2 = sloc;
            // The PO is dated to the day, at midnight; the line's time field does not enter into
            // it.
            h.DeliveryDate = QDateTime(date, QTime(0, 0));
            h.AllowPOUpdate = 1;
            h.CreateDate = QDateTime::currentDateTime();
            processor.WritePOHeader(1);
            // Must follow WritePOHeader: nothing here assigns h.POID beforehand, so the id exists
            // only once the header has been written.
            line.POID = h.POID;
            line.ItemID = itemID;
            line.Quantity = qty;
            line.InputLine = inputLine;
            processor.WriteIntakeLine(3, false, false);
            return;
        }
        // Looks up without creating. The -1 survives when no item matches and is then reported as
        // a missing parent, since an item that does not exist cannot have an intake line.
        int itemID = -1;
        core.FindItem(q, productID, customerID, QString(), QString(), QString(), QString(), QString(), QString(), QString(),
                      QString(), itemID);
        // The PO of the customer's own client: another client's number is no parent.
        h.ClientID = clientID;
        processor.LoadPO(po);
        int intakeLineID = -1;
        // The item test comes first so that no intake line is searched for with an id of -1.
        if (itemID < 0 || !processor.FindIntakeLine(h.POID, itemID, intakeLineID))
            throw EImportError(QStringLiteral("No parent transaction for 102 movement found|PONO=") + po
                               + QStringLiteral(" SKU=") + sku);
        // Status 1020 is the open status, the same value the shipment loader gives a new PO. A PO
        // in another status, or one with a delivery attached, is refused before anything is
        // written.
        if (h.StatusID != 1020)
            throw EImportError(QStringLiteral("PO exists, but is not in an OPEN status|PONO=") + po
                               + QStringLiteral(" STATUSID= ") + QString::number(h.StatusID));
        if (h.DeliveryID != 0)
            throw EImportError(QStringLiteral("PO exists, but has an active delivery against it|PONO=") + po
                               + QStringLiteral(" DELIVERYID= ") + QString::number(h.DeliveryID));
        line.POID = h.POID;
        line.ItemID = itemID;
        line.Quantity = qty;
        line.InputLine = inputLine;
        processor.WriteIntakeLine(4, true, false);
        // NewOrderedQty is known only after the write. A line whose ordered quantity comes to 0 is
        // removed instead of being left behind empty; any other result keeps the line.
        if (line.NewOrderedQty == 0)
            processor.DeleteIntakeLine(line.IntakeLineID);
    });
}

namespace hlvd {

// The customer number of a model series; empty for a series the file does not load.
QString SeriesCustomer(const QString &series)
{
    // Upper case makes the match ignore case, but spacing and brackets must agree exactly: "Mola
    // (M2200/M2203)" gives "0004", while "Mola(M2200/M2203)" gives an empty result and the row is
    // passed over.
    const QString s = series.toUpper();
    if (s == QLatin1String("TR P/U SERIES (Q350)"))
        return QStringLiteral("0003");
    if (s == QLatin1String("MOLA (M2200/M2203)"))
        return QStringLiteral("0004");
    return {};
}

// The PO or ASN of a container pair: of this file, or new; another file's is refused.
int ContainerDocument(TPgQuery &q, int logFileID, const QString &table, const QString &keyColumn, const QString &container,
                      const QString &receiver, const std::function<int()> &insert, const std::function<QString(int)> &refusal)
{
    // Table and key column are pasted into the SQL as they stand, so callers must pass fixed names
    // and not input text; the container pair is bound. The lowest key is taken and locked. As an
    // example, the first row of log file 70 for a pair creates the document, a later row of file
    // 70 gets the same id back, and a row of file 71 is refused.
    RunSQL(q,
           QStringLiteral("select ") + keyColumn + QStringLiteral(", LOGFILEID from ") + table
               + QStringLiteral(" where REF1 = :REF1 and REF2 = :REF2 order by ") + keyColumn
               + QStringLiteral(" limit 1 for update"),
           {{QStringLiteral("REF1"), container}, {QStringLiteral("REF2"), receiver}});
    if (q.Eof()) {
        // Closed before the callback because insert() runs its own statements on this same query.
        q.Close();
        return insert();
    }
    const int id = q.Fields(0).AsInteger();
    // A document without a LOGFILEID did not come from this file and counts as foreign, so it is
    // refused too.
    const bool ours = !q.Fields(1).IsNull() && q.Fields(1).AsInteger() == logFileID;
    // Closed ahead of the refusal, whose text may need a query of its own, as it does for an ASN.
    q.Close();
    if (!ours)
        throw EImportError(refusal(id));
    return id;
}

} // namespace hlvd

// Loads a shipment file in which each row is one part in one case of one container. From the
// outside in, a row finds or creates its PO, ASN, handling unit and item, then sets the intake
// line that joins all four. Rows repeat the outer levels, so each step looks for an existing
// record before inserting.
bool ProcessFileHLVD_ASN(TImport &import, int logFileID, bool &)
{
    using namespace hlvd;
    return import.RunFileMethod(logFileID, [&](TImportFileRun &run) {
        TCore &core = import.Core();
        TPgQuery &q = import.WriteQuery();
        for (int i = 0; i < run.Lines().size(); ++i) {
            // Set before the row is parsed, so that the run already knows which row is being
            // worked on when a check throws.
            run.SetCurrent(i);
            const QString &line = run.Lines().at(i).InputLine;
            const auto F = [&](int n) { return Field(line, n, u'|'); };
            const QString batch = F(1), model = F(2), caseNo = F(3), container = F(5), part = F(6), qtyText = F(8);
            const QString desc = F(9), ref = F(10), receiver = F(11);
            int qty = 0;
            RequireText(container, QStringLiteral("Container number"), QStringLiteral("|CONTAINERNO="));
            RequireText(receiver, QStringLiteral("Receiver container number"));
            const QString keys = QStringLiteral("|CONTAINERNO=") + container + QStringLiteral(" RECCONTAINER=") + receiver;
            RequireText(model, QStringLiteral("Model number"), keys);
            RequireText(caseNo, QStringLiteral("Case number"), keys);
            RequireText(part, QStringLiteral("Part number"), keys + QStringLiteral(" CASENO=") + caseNo);
            const QString partKeys = keys + QStringLiteral(" CASENO=") + caseNo + QStringLiteral(" PARTNO=") + part;
            RequireText(qtyText, QStringLiteral("Quantity"), partKeys);
            if (!ReadInt(qtyText, qty))
                throw EImportError(QStringLiteral("Invalid quantity") + partKeys);
            // Only the part before the first hyphen is the SKU: "12345-AB-1" looks up "12345", and
            // text without a hyphen is used whole.
            const QString sku = part.section(u'-', 0, 0);
            // Rows of other series are skipped without writing anything. The required fields are
            // tested above this point, so a skipped row must still be complete or it stops with an
            // error.
            const QString customerNo = SeriesCustomer(F(13));
            if (customerNo.isEmpty())
                continue;
            RunSQL(q, QStringLiteral("select CUSTOMERID, CLIENTID from CUSTOMERS where CUSTOMERNO = :NO order by CUSTOMERID "
                                     "limit 1"),
                   {{QStringLiteral("NO"), customerNo}});
            if (q.Eof())
                throw EImportError(QStringLiteral("Invalid customer") + keys + QStringLiteral(" CUSTOMERNO=") + customerNo);
            const int customerID = q.Fields(0).AsInteger(), clientID = q.Fields(1).AsInteger();
            q.Close();
            const int poID = ContainerDocument(
                q, logFileID, QStringLiteral("POHEADER"), QStringLiteral("POID"), container, receiver,
                [&] {
                    // The id is drawn before the insert because the PO number is built from it.
                    // REF1, REF2 and LOGFILEID must be stored as passed to the lookup: they are
                    // what lets the next row of this file find the PO again.
                    const int id = GetNextSequenceValue(q, QStringLiteral("GEN_POID"));
                    RunSQL(q,
                           QStringLiteral("insert into POHEADER (POID, PONO, CLIENTID, POSOURCE, PODESC, REF1, REF2, REF3, "
                                          "ALLOWPOUPDATE, ALLOWASNUPDATE, ALLOWMANUPDATE, CREATEUID, STATUSID, LOGFILEID) "
                                          "values (:ID, :NO, :CLIENTID, 'KESO', :DESC, :REF1, :REF2, :REF3, 0, 0, 0, 0, "
                                          "1020, :LOG)"),
                           {{QStringLiteral("ID"), id}, {QStringLiteral("NO"), Numbered(QStringLiteral("P"), id)},
                            {QStringLiteral("CLIENTID"), clientID}, {QStringLiteral("DESC"), TextOrNullValue(desc)},
                            {QStringLiteral("REF1"), container}, {QStringLiteral("REF2"), receiver},
                            {QStringLiteral("REF3"), TextOrNullValue(ref)}, {QStringLiteral("LOG"), logFileID}});
                    return id;
                },
                [&](int) { return QStringLiteral("PO already exists|REF1=") + container + QStringLiteral(" REF2=") + receiver; });
            // Keyed by the same container pair as the PO, so rows that share a PO share an ASN as
            // well.
            const int asnID = ContainerDocument(
                q, logFileID, QStringLiteral("ASNHEADER"), QStringLiteral("ASNID"), container, receiver,
                [&] {
                    const int id = GetNextSequenceValue(q, QStringLiteral("GEN_ASNID"));
                    RunSQL(q,
                           QStringLiteral("insert into ASNHEADER (ASNID, ASNNO, CLIENTID, ASNSOURCE, DESCRIPTION, REF1, REF2, "
                                          "REF3, CREATEUID, STATUSID, LOGFILEID) values (:ID, :NO, :CLIENTID, 'KESO', "
                                          ":DESC, :REF1, :REF2, :DESC, 0, 1022, :LOG)"),
                           {{QStringLiteral("ID"), id}, {QStringLiteral("NO"), Numbered(QStringLiteral("A"), id)},
                            {QStringLiteral("CLIENTID"), clientID}, {QStringLiteral("DESC"), TextOrNullValue(desc)},
                            {QStringLiteral("REF1"), container}, {QStringLiteral("REF2"), receiver},
                            {QStringLiteral("LOG"), logFileID}});
                    return id;
                },
                [&](int id) {
                    // The caller's lookup returns only the id, so the readable number for the
                    // message is fetched here. The row is known to exist.
                    RunSQL(q, QStringLiteral("select ASNNO from ASNHEADER where ASNID = :ID"), {{QStringLiteral("ID"), id}});
                    const QString asnNo = q.Fields(0).AsString();
                    q.Close();
                    return QStringLiteral("ASN already exists|ASNNO=") + asnNo;
                });
            // A unit is a case and batch within the ASN. The batch may be blank and is then null,
            // and "is not distinct from" lets null match null; with a plain "=" each row without a
            // batch would open another unit for the same case.
            int unitID = SelectInt(q,
                                   QStringLiteral("select min(ASNHUID) from ASNHUHEADER where ASNID = :ASNID and CASENO = "
                                                  ":CASENO and BATCHNO is not distinct from :BATCHNO"),
                                   {{QStringLiteral("ASNID"), asnID}, {QStringLiteral("CASENO"), caseNo},
                                    {QStringLiteral("BATCHNO"), TextOrNullValue(batch)}},
                                   -1);
            if (unitID < 0) {
                unitID = GetNextSequenceValue(q, QStringLiteral("GEN_ASNHUID"));
                // Container and model come from the first row of the case. Later rows with the
                // same case and batch reuse the unit and do not change them.
                RunSQL(q,
                       QStringLiteral("insert into ASNHUHEADER (ASNHUID, ASNHUNO, ASNID, CONTAINERNO, CREATEUID, CASENO, "
                                      "BATCHNO, MODELNO) values (:ID, :NO, :ASNID, :CON, 0, :CASENO, :BATCHNO, :MODEL)"),
                       {{QStringLiteral("ID"), unitID}, {QStringLiteral("NO"), Numbered(QStringLiteral("C"), unitID)},
                        {QStringLiteral("ASNID"), asnID}, {QStringLiteral("CON"), container},
                        {QStringLiteral("CASENO"), caseNo}, {QStringLiteral("BATCHNO"), TextOrNullValue(batch)},
                        {QStringLiteral("MODEL"), model}});
            }
            const int productID = SelectInt(q, QStringLiteral("select min(PRODUCTID) from PRODUCTMASTER where SKUNO = :SKU"),
                                            {{QStringLiteral("SKU"), sku}}, -1);
            if (productID < 0)
                throw EImportError(QStringLiteral("Product does not exist|SKU=") + sku);
            // Shipped items carry "OnHold" in the position where the PO loader passes an empty
            // string.
            const int itemID = core.FindOrCreateItem(q, productID, customerID, QStringLiteral("OnHold"), QString(), QString(),
                                                     QString(), QString(), QString(), QString(), QString());
            // Shared by the lookup and the insert, so a line is always stored under the very key
            // it will be searched by.
            const TSqlParams lineKey{{QStringLiteral("POID"), poID}, {QStringLiteral("ASNID"), asnID},
                                     {QStringLiteral("UNIT"), unitID}, {QStringLiteral("ITEMID"), itemID}};
            const int lineID = SelectInt(q,
                                         QStringLiteral("select min(INTAKELINEID) from INTAKELINE where POID = :POID and ASNID = "
                                                        ":ASNID and ASNHUID = :UNIT and ITEMID = :ITEMID"),
                                         lineKey, -1);
            if (lineID < 0) {
                // Copied because the insert needs two more values, while the key itself stays
                // constant.
                TSqlParams values = lineKey;
                values.append({QStringLiteral("QTY"), qty});
                values.append({QStringLiteral("INPUT"), line.left(500)});
                RunSQL(q,
                       QStringLiteral("insert into INTAKELINE (INTAKELINEID, POID, ASNID, ASNHUID, ITEMID, ORDEREDQTY, "
                                      "RECEIVEDQTY, STACKEDQTY, STAGEDQTY, REJECTEDQTY, INPUTLINE, CREATEUID, STATUSID) "
                                      "values (nextval('gen_intakelineid'), :POID, :ASNID, :UNIT, :ITEMID, :QTY, 0, 0, 0, 0, "
                                      ":INPUT, 0, 1020)"),
                       values);
            } else {
                // A row with a known key replaces the quantity and does not add to it: 10 followed
                // by 4 leaves 4. INPUTLINE keeps the text of the row that created the line.
                RunSQL(q, QStringLiteral("update INTAKELINE set ORDEREDQTY = :QTY where INTAKELINEID = :ID"),
                       {{QStringLiteral("QTY"), qty}, {QStringLiteral("ID"), lineID}});
            }
            // Reached only after all the row's writes have succeeded; an exception above leaves
            // the row unmarked.
            run.LineCorrect(i);
            if (import.Progress())
                import.Progress()->Step();
        }
        // Clears the current row, so that nothing after the loop is tied to the last one.
        run.SetCurrent(-1);
    });
}
