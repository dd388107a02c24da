/*
 * Imports fixed-width records: product master lines and invoice numbers one line at a time,
 * purchase orders and orders as whole files of header, detail and footer records. ReadDocumentFile
 * sends each line to the reader for its type, and the readers pass a run object along that holds
 * the current document's number, its ID, its totals and the rows its details named. The header
 * opens the document and creates or updates its row, the details create or update lines, and the
 * footer compares the totals and then deletes the lines the file did not name. This order matters,
 * because the footer relies on what the header reset and the details collected. Existing rows are
 * compared column by column, so that only differences are written.
 */
#include "imports/formats/uImportVorla.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/util/uStrings.h"
#include "imports/engine/uImport.h"
#include "imports/engine/uImportError.h"
#include "imports/formats/uFormatSettings.h"
#include "imports/formats/uFormatValues.h"
#include "imports/formats/uRecordChecks.h"
#include "imports/processors/uIP_Order.h"
#include "imports/processors/uImportValues.h"
#include "platform/db/pgquery.h"
#include <functional>
#include "platform/exception.h"

#include <QDateTime>
#include <QSet>

using formatvalues::FixedField;
using formatvalues::ReadInt;
using formatvalues::RequireText;
using formatvalues::TextOrNullValue;
using importvalues::TColumnChanges;

// File-local helpers under a name of their own: the library compiles its sources in batches.
namespace vorla {

// Works on its own copy, so the caller's text stays as it is: Rue d'Or comes back as Rue dOr.
QString NoApostrophes(QString text)
{
    return text.remove(u'\'');
}

QString IntegerText(int value)
{
    return QString::number(value);
}

// A stored text that differs from the file's (NULL counts as empty) joins the update,
// NULL when the file's value is blank.
void SetTextIfDiffers(TColumnChanges &changes, TPgQuery &row, const char *column, const QString &value)
{
    // Stored NULL against a blank field is no change; stored RED against a blank field sets the
    // column to NULL.
    if (row.FieldByName(column).AsString() != value)
        changes.Set(QLatin1String(column), TextOrNullValue(value));
}

void SetIntIfDiffers(TColumnChanges &changes, TPgQuery &row, const char *column, int value)
{
    // NULL is tested on its own because it would otherwise pass for 0: a stored NULL against 0
    // from the file is a change and writes 0.
    if (row.FieldByName(column).IsNull() || row.FieldByName(column).AsInteger() != value)
        changes.Set(QLatin1String(column), value);
}

// An invalid date stands for a blank field. Dates are stored as midnight of the day, and the
// comparison uses the same form.
void SetDateIfDiffers(TColumnChanges &changes, TPgQuery &row, const char *column, const QDate &value)
{
    // A change is a date on one side only, or two that differ. Both missing is no change, and a
    // stored 14:30 on the same day counts as different and becomes midnight.
    const bool storedNull = row.FieldByName(column).IsNull();
    if (storedNull != !value.isValid() || (!storedNull && row.FieldByName(column).AsDateTime() != QDateTime(value, QTime(0, 0))))
        changes.Set(QLatin1String(column), value.isValid() ? QVariant(QDateTime(value, QTime(0, 0))) : QVariant());
}

QString OneLine(QString text)
{
    // Replaces each carriage return and line feed pair with one space; used for database text that
    // is appended to a message.
    return text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
}

// The footer totals of one document of a header/detail/footer file.
class TVorlaDocument
{
public:
    // Called by each header. The totals begin again at zero, and the footer mark of the document
    // before is taken back, so the end-of-file test looks at the last document only.
    void Start()
    {
        FFooter = false;
        FDetails = 0;
        FTotal = 0;
        FStarted = true;
    }
    // The detail readers call this once the quantity has been read, so repeated details of one SKU
    // each count towards the footer's totals.
    void AddDetail(int qty)
    {
        ++FDetails;
        // Summed in 64 bits, since many quantities that fit an int can add up to more than one
        // holds.
        FTotal += qty;
    }
    // Stays true from the first header to the end of the file; it does not tell whether a document
    // is still open.
    bool Started() const { return FStarted; }
    // True from a footer that passed until the next header.
    bool HasFooter() const { return FFooter; }
    // The footer's checks in their order; key is "PO=" or "ORDER=" with the number.
    void CheckFooter(const QString &line, const QString &key, const QString &noDetails)
    {
        // Positions count from 1, with the record type in the first: F00020000000015 has 0002 at 2
        // and 0000000015 at 6, so it states 2 details with a total of 15.
        const QString countText = FixedField(line, 2, 4), totalText = FixedField(line, 6, 10);
        int count = 0, total = 0;
        if (countText.isEmpty())
            throw EImportError(QStringLiteral("Line count on footer is blank|") + key);
        if (!ReadInt(countText, count))
            throw EImportError(QStringLiteral("Invalid line count on footer|") + key);
        if (totalText.isEmpty())
            throw EImportError(QStringLiteral("Total quantity on footer is blank|") + key);
        if (!ReadInt(totalText, total))
            throw EImportError(QStringLiteral("Invalid total quantity on footer|") + key);
        // The count is compared before the total, so a lost detail is reported as a missing line
        // and not as a wrong quantity.
        if (count != FDetails)
            throw EImportError(QStringLiteral("Detail and footer line counts do not match|") + key
                               + QStringLiteral(" DETAIL=") + IntegerText(FDetails) + QStringLiteral(" FOOTER=")
                               + IntegerText(count));
        if (total != FTotal)
            throw EImportError(QStringLiteral("Detail and footer total quantities do not match|") + key
                               + QStringLiteral(" DETAIL=") + IntegerText(FTotal) + QStringLiteral(" FOOTER=")
                               + IntegerText(total));
        // Reached only when the footer agrees with the details, so this is a header followed
        // straight by a footer that states zero lines.
        if (count == 0)
            throw EImportError(noDetails);
    }
    // Set by the footer readers as their last step, so a footer that fails a check or a delete
    // does not close the document.
    void SetFooter() { FFooter = true; }

private:
    // Remains false until a header has been read, which is how an order detail at the top of a
    // file is recognised.
    bool FStarted = false;
    bool FFooter = false;
    int FDetails = 0;
    qint64 FTotal = 0;
};

// Reads a header/detail/footer file: each line to the reader of its record type (other
// types pass), the progress stepped per line; the file must end with a document's footer.
// acceptOnError, where the caller has one, is cleared before each line.
template <class Run>
void ReadDocumentFile(TImport &import, TImportFileRun &file, Run &run, void (*header)(TImport &, Run &, const QString &),
                      void (*detail)(TImport &, Run &, const QString &), void (*footer)(TImport &, Run &, const QString &),
                      bool *acceptOnError = nullptr)
{
    // Run must have a TVorlaDocument member named Doc; the readers are plain functions that get
    // the same run for every line, which is how a detail learns what its header did.
    for (int i = 0; i < file.Lines().size(); ++i) {
        // Set before the line is looked at, so an exception from a reader leaves its line as the
        // current one.
        file.SetCurrent(i);
        if (acceptOnError)
            *acceptOnError = false;
        const QString &line = file.Lines().at(i).InputLine;
        // A blank line and a line with another first letter have no reader and are passed over.
        // The letters are compared exactly, so a small h is not a header.
        const QString type = line.left(1).trimmed();
        if (type == QLatin1String("H"))
            header(import, run, line);
        else if (type == QLatin1String("D"))
            detail(import, run, line);
        else if (type == QLatin1String("F"))
            footer(import, run, line);
        // Reached only if the reader did not throw; lines of other types are marked correct too.
        file.LineCorrect(i);
        if (import.Progress())
            import.Progress()->Step();
    }
    // Catches a file that stops in the middle of a document and one that has no document at all.
    if (!run.Doc.HasFooter()) {
        // The missing footer is put on the last line. In an empty file this gives 0 - 1 = -1, the
        // same value that stands for no line below.
        file.SetCurrent(int(file.Lines().size()) - 1);
        throw EImportError(QStringLiteral("Footer record not found"));
    }
    // No line is current once all have been read, so what follows is not tied to the last one.
    file.SetCurrent(-1);
}

// Runs a statement that the database may refuse because other rows refer to what it
// deletes; a refusal becomes the format's message with the database's text.
void DeleteOrRefuse(TPgQuery &q, const std::function<void()> &work, const QString &refusal)
{
    // PostgreSQL refuses further statements in a transaction after one has failed. The savepoint
    // confines the failure to the work passed in, and the transaction stays usable.
    TPgConnection *db = q.Connection();
    db->Savepoint(QStringLiteral("vorla_remove"));
    try {
        work();
        db->ReleaseSavepoint(QStringLiteral("vorla_remove"));
    } catch (const std::exception &e) {
        // The rollback comes before the new exception, so whoever catches it can still use the
        // connection. It also undoes the statements of the work that had succeeded.
        db->RollbackToSavepoint(QStringLiteral("vorla_remove"));
        throw EImportError(refusal + OneLine(ExceptionText(e)));
    }
}

// Shared by the purchase order and order readers. A number that no client has, a blank one
// included, normally ends here with the number in the message.
int ClientByNumber(TPgQuery &q, const QString &clientNo)
{
    const int id = SelectInt(q, QStringLiteral("select min(CLIENTID) from CLIENTS where CLIENTNO = :NO"),
                             {{QStringLiteral("NO"), clientNo}}, -1);
    if (id < 0)
        throw EImportError(QStringLiteral("Invalid client number|CLIENTNO=") + clientNo);
    return id;
}

// A supplier or ship-to location that the file names for the first time, with the default
// despatch templates.
int InsertLocation(TImport &import, const TSqlParams &values)
{
    // The names in values must be column names of LOCATIONS: they go into the statement as text,
    // while the contents are bound as parameters. Callers therefore pass fixed names and leave out
    // the ID, type and creator, which are set here.
    TPgQuery &q = import.WriteQuery();
    const int id = GetNextSequenceValue(q, QStringLiteral("GEN_LOCATIONID"));
    // The ID joins a copy, because the loop below turns every entry of values into a column and
    // LOCATIONID already has its place in the statement.
    TSqlParams params = values;
    params.append({QStringLiteral("ID"), id});
    QStringList columns, names;
    // Builds both lists in the same order: LOCATIONNO and VAS become the columns LOCATIONNO, VAS
    // and the parameters :LOCATIONNO, :VAS.
    for (const auto &[name, value] : values) {
        columns << name;
        names << QStringLiteral(":") + name;
    }
    RunSQL(q,
           QStringLiteral("insert into LOCATIONS (LOCATIONID, LOCATIONTYPEID, CREATEUID, ") + columns.join(QStringLiteral(", "))
               + QStringLiteral(") values (:ID, 1, 0, ") + names.join(QStringLiteral(", ")) + QStringLiteral(")"),
           params);
    import.Core().AddDefaultDespatchTemplatesToLocation(import.ThirdQuery(), id);
    // The purchase order header stores this ID; the order header ignores it, as an order keeps the
    // destination's number and address itself.
    return id;
}

} // namespace vorla

// Makes sure the department and product type exist, then inserts the product or updates what
// differs. The SKU identifies the product, and its style number may not change.
bool ProcessLineVorlaBaseData(TImport &import, int, const QString &inputLine)
{
    using namespace vorla;
    return import.RunLineMethod([&] {
        TPgQuery &q = import.WriteQuery();
        // Start position, counted from 1, and width. The fields adjoin, so a start is the one
        // before plus its width: 1 + 10 = 11, 11 + 30 = 41.
        const auto F = [&](int start, int width) { return FixedField(inputLine, start, width); };
        const QString depNo = F(1, 10), depDesc = F(11, 30), typeNo = F(41, 10);
        QString typeDesc = F(51, 30), style = F(81, 25), styleDesc = F(106, 60);
        const QString colour = F(166, 10), colourDesc = F(176, 30), size = F(206, 10), sizeDesc = F(216, 30);
        const QString sku = F(246, 25);
        RequireText(depNo, QStringLiteral("Department number"));
        RequireText(depDesc, QStringLiteral("Department description"), QStringLiteral("|DEPNO=") + depNo);
        RequireText(typeNo, QStringLiteral("Type code"), QStringLiteral("|DEPNO=") + depNo);
        // The type description is optional; the type code stands in for it, so a new product type
        // gets a text.
        if (typeDesc.isEmpty())
            typeDesc = typeNo;
        RequireText(style, QStringLiteral("Style number"),
                    QStringLiteral("|DEPNO=") + depNo + QStringLiteral(" DEPDESC=") + depDesc);
        RequireText(styleDesc, QStringLiteral("Style description"), QStringLiteral("|STYLENO=") + style);
        RequireText(sku, QStringLiteral("SKU"),
                    QStringLiteral("|STYLENO=") + style + QStringLiteral(" STYLEDESC=") + styleDesc);
        // Shortened before the comparison with the stored product as well as before the insert. A
        // style of 17 characters is stored as its first 15 and must be compared in that form, or
        // its next import would be refused as another style.
        style = style.left(15);
        styleDesc = styleDesc.left(50);

        // A department is known by its description, a product type by its number. Rows that exist
        // are left alone; only missing ones are added, ahead of the product that names them.
        if (SelectInt(q, QStringLiteral("select count(*) from DEPARTMENTS where DEPARTMENTDESC = :D"),
                      {{QStringLiteral("D"), depDesc}})
            == 0)
            RunSQL(q,
                   QStringLiteral("insert into DEPARTMENTS (DEPARTMENTNO, DEPARTMENTDESC, CREATEUID) values (:NO, :D, 0)"),
                   {{QStringLiteral("NO"), depNo}, {QStringLiteral("D"), depDesc}});
        if (SelectInt(q, QStringLiteral("select count(*) from PRODUCTTYPES where TYPENO = :NO"), {{QStringLiteral("NO"), typeNo}})
            == 0)
            RunSQL(q, QStringLiteral("insert into PRODUCTTYPES (TYPENO, TYPEDESC, CREATEUID) values (:NO, :D, 0)"),
                   {{QStringLiteral("NO"), typeNo}, {QStringLiteral("D"), typeDesc}});

        // Locks the product, so its columns cannot change between the comparison below and the
        // update.
        RunSQL(q,
               QStringLiteral("select PRODUCTID, STYLENO, DEPARTMENTNO, TYPENO, STYLEDESC, COLOURCODE, COLOURDESC, SIZECODE, "
                              "SIZEDESC from PRODUCTMASTER where SKUNO = :SKU order by PRODUCTID limit 1 for update"),
               {{QStringLiteral("SKU"), sku}});
        if (q.Eof()) {
            q.Close();
            // Colour and size may be blank and are then stored as NULL; the other fields have
            // passed their checks by now.
            RunSQL(q,
                   QStringLiteral("insert into PRODUCTMASTER (PRODUCTID, DEPARTMENTNO, TYPENO, STYLENO, STYLEDESC, COLOURCODE, "
                                  "COLOURDESC, SIZECODE, SIZEDESC, SKUNO, CREATEUID) values (nextval('gen_productid'), :DEP, "
                                  ":TYPE, :STYLE, :STYLEDESC, :COLOUR, :COLOURDESC, :SIZE, :SIZEDESC, :SKU, 0)"),
                   {{QStringLiteral("DEP"), depNo},
                    {QStringLiteral("TYPE"), typeNo},
                    {QStringLiteral("STYLE"), style},
                    {QStringLiteral("STYLEDESC"), styleDesc},
                    {QStringLiteral("COLOUR"), TextOrNullValue(colour)},
                    {QStringLiteral("COLOURDESC"), TextOrNullValue(colourDesc)},
                    {QStringLiteral("SIZE"), TextOrNullValue(size)},
                    {QStringLiteral("SIZEDESC"), TextOrNullValue(sizeDesc)},
                    {QStringLiteral("SKU"), sku}});
            // Leaves the lambda: a product just inserted has nothing to compare.
            return;
        }
        const int productID = q.FieldByName("PRODUCTID").AsInteger();
        const QString storedStyle = q.FieldByName("STYLENO").AsString();
        // Compares the shortened style. A SKU that comes with another style is refused instead of
        // moved, and the message shows both.
        if (storedStyle != style)
            throw EImportError(QStringLiteral("SKU exists with different item number|SKU=") + sku
                               + QStringLiteral(" EXISTING=") + storedStyle + QStringLiteral(" NEW=") + style);
        TColumnChanges changes;
        // The comparisons read the current row of q, so all of them must come before the Close and
        // the update that uses q again.
        SetTextIfDiffers(changes, q, "DEPARTMENTNO", depNo);
        SetTextIfDiffers(changes, q, "TYPENO", typeNo);
        SetTextIfDiffers(changes, q, "STYLEDESC", styleDesc);
        SetTextIfDiffers(changes, q, "COLOURCODE", colour);
        SetTextIfDiffers(changes, q, "COLOURDESC", colourDesc);
        SetTextIfDiffers(changes, q, "SIZECODE", size);
        SetTextIfDiffers(changes, q, "SIZEDESC", sizeDesc);
        q.Close();
        changes.Apply(q, QStringLiteral("PRODUCTMASTER"), QStringLiteral("PRODUCTID"), productID);
    });
}

// Puts an invoice number and a second reference on an order that exists. The order is found by its
// number, which must be unique among the clients allowed.
bool ProcessLineVorlaInvoice(TImport &import, int, const QString &inputLine)
{
    using namespace vorla;
    return import.RunLineMethod([&] {
        TPgQuery &q = import.WriteQuery();
        // The fields adjoin: order 1 to 13, invoice 14 to 26, date 27 to 34, second reference 35
        // to 54.
        const QString order = FixedField(inputLine, 1, 13), invoice = FixedField(inputLine, 14, 13), dateText = FixedField(inputLine, 27, 8);
        const QString ref2 = FixedField(inputLine, 35, 20);
        RequireText(order, QStringLiteral("Document/Order number"));
        RequireText(invoice, QStringLiteral("Invoice number"), QStringLiteral("|ORDER=") + order);
        QDate date;
        if (!TryParseYMDDate(dateText, date))
            throw EImportError(QStringLiteral("Invalid invoice date|ORDER=") + order + QStringLiteral(" INVOICEDATE=")
                               + dateText);
        // The clients whose orders the invoices may name; none set: every client.
        QStringList clients;
        // The setting is a comma-separated list of client IDs in which empty parts are skipped.
        // Each part must be a number, so a mistyped setting fails here by name and not inside the
        // statement.
        for (const QString &part :
             import.Core().GetSystemKey(import.ThirdQuery(), QStringLiteral("VORLA_CLIENTIDS")).split(u',', Qt::SkipEmptyParts)) {
            int id = 0;
            if (!ReadInt(part, id))
                throw EImportError(QStringLiteral("'") + part.trimmed() + QStringLiteral("' is not a valid integer value"));
            clients << QString::number(id);
        }
        // The IDs travel as one text parameter that PostgreSQL splits: 3,7 becomes an array of 3
        // and 7. Two rows are enough to tell a unique number from a repeated one, hence the limit.
        RunSQL(q,
               QStringLiteral("select ORDERID, STATUSID from ORDERHEADER where ORDERNO = :NO and (:CLIENTS = '' or CLIENTID = "
                              "any(string_to_array(:CLIENTS, ',')::integer[])) order by ORDERID limit 2 for update"),
               {{QStringLiteral("NO"), order}, {QStringLiteral("CLIENTS"), clients.join(u',')}});
        if (q.Eof())
            throw EImportError(QStringLiteral("Order not found|ORDER=") + order);
        // With the same number at two clients the invoice could belong to either, so neither order
        // is changed.
        if (q.RecordCount() > 1)
            throw EImportError(QStringLiteral("Order number is not unique|ORDER=") + order);
        const int orderID = q.FieldByName("ORDERID").AsInteger();
        const int status = q.FieldByName("STATUSID").AsInteger();
        q.Close();
        // An order in status 1400 is still open, the status in which the order import may change
        // it; an invoice is accepted only after that.
        if (status == 1400)
            throw EImportError(QStringLiteral("Order is still in open status|ORDER=") + order);
        // The invoice number goes into DESTREF. A later record for the same order replaces both
        // references.
        RunSQL(q, QStringLiteral("update ORDERHEADER set DESTREF = :REF, DESTREF2 = :REF2 where ORDERID = :ID"),
               {{QStringLiteral("REF"), invoice}, {QStringLiteral("REF2"), ref2.isNull() ? QStringLiteral("") : ref2},
                {QStringLiteral("ID"), orderID}});
    });
}

namespace vorla {

// What the readers of a purchase order file hand on from line to line. One run serves the whole
// file, and each header starts its collected parts afresh.
struct TVorlaPORun
{
    TVorlaDocument Doc;
    // The number as last read by a header or detail; the footer has none of its own and uses this
    // for its messages.
    QString PoNo;
    // Set by the header and again by each detail; the footer deletes from this purchase order.
    int PoID = -1;
    // The items named by the details so far, unchanged ones included. What is missing here is
    // deleted at the footer.
    QSet<int> Items;
};

// Opens a purchase order: checks the fields, finds or creates the supplier, then inserts the order
// or updates it while it may still be changed.
void VorlaPOHeader(TImport &import, TVorlaPORun &run, const QString &line)
{
    TPgQuery &q = import.WriteQuery();
    const auto F = [&](int start, int width) { return FixedField(line, start, width); };
    // A purchase order left without its footer would escape the footer's checks.
    if (run.Doc.Started() && !run.Doc.HasFooter())
        throw EImportError(QStringLiteral("Footer record not found"));
    // The totals and the item list are cleared together. Items left from the document before would
    // protect lines of this one from the footer's delete.
    run.Doc.Start();
    run.Items.clear();
    // The fields adjoin from position 2, after the record type: client 2 to 11, customer 12 to 21,
    // number 22 to 34, type 35, date 36 to 43.
    const QString clientNo = F(2, 10), customerNo = F(12, 10), po = F(22, 13), poType = F(35, 1), dateText = F(36, 8);
    const QString desc = F(44, 50), ref1 = F(94, 50), ref2 = F(144, 50), ref3 = F(194, 50), locationNo = F(244, 10);
    const QString keys = QStringLiteral("|PO=") + po;
    RequireText(po, QStringLiteral("Purchase order number"));
    RequireText(customerNo, QStringLiteral("Customer number"), keys);
    RequireText(dateText, QStringLiteral("Delivery date"), keys);
    QDate delivery;
    if (!TryParseYMDDate(dateText, delivery))
        throw EImportError(QStringLiteral("Invalid delivery date") + keys + QStringLiteral(" DELIVERYDATE=") + dateText);
    const int clientID = ClientByNumber(q, clientNo);
    // The customer must belong to this client; the same number at another client does not count.
    if (SelectInt(q, QStringLiteral("select count(*) from CUSTOMERS where CUSTOMERNO = :NO and CLIENTID = :CLIENTID"),
                  {{QStringLiteral("NO"), customerNo}, {QStringLiteral("CLIENTID"), clientID}})
        == 0)
        throw EImportError(QStringLiteral("Invalid customer|CUSTOMERNO=") + customerNo);
    // No supplier number: no supplier (NULL), not a key that names no row.
    QVariant locationID;
    if (!locationNo.isEmpty()) {
        // The search and InsertLocation both use location type 1, so a supplier created for one
        // file is found by the next.
        const int found = SelectInt(q,
                                    QStringLiteral("select min(LOCATIONID) from LOCATIONS where LOCATIONTYPEID = 1 and "
                                                   "LOCATIONNO = :NO"),
                                    {{QStringLiteral("NO"), locationNo}}, -1);
        // Name and address are used only for a new supplier; one that exists keeps its stored data
        // whatever the record says.
        locationID = found >= 0 ? found
                                : InsertLocation(import, {{QStringLiteral("LOCATIONNO"), locationNo},
                                                          {QStringLiteral("LOCATIONNAME1"), TextOrNullValue(F(254, 60))},
                                                          {QStringLiteral("LOCATIONNAME2"), TextOrNullValue(F(314, 60))},
                                                          {QStringLiteral("ADDRESS1"), TextOrNullValue(F(374, 50))},
                                                          {QStringLiteral("ADDRESS2"), TextOrNullValue(F(424, 50))},
                                                          {QStringLiteral("ADDRESS3"), TextOrNullValue(F(474, 50))},
                                                          {QStringLiteral("POSTALCODE"), TextOrNullValue(F(524, 10))},
                                                          {QStringLiteral("COUNTRYCODE"), TextOrNullValue(F(534, 10))},
                                                          {QStringLiteral("TELEPHONE"), TextOrNullValue(F(544, 20))},
                                                          {QStringLiteral("REF1"), TextOrNullValue(F(564, 30))}});
    }
    run.PoNo = po;
    // The lock holds the purchase order's status and delivery steady while they are checked and
    // the header is updated.
    RunSQL(q,
           QStringLiteral("select POID, ALLOWPOUPDATE, STATUSID, DELIVERYID, PODESC, REF1, REF2, REF3, LOCATIONID from "
                          "POHEADER where CLIENTID = :CLIENTID and PONO = :PONO for update"),
           {{QStringLiteral("CLIENTID"), clientID}, {QStringLiteral("PONO"), po}});
    if (q.Eof()) {
        q.Close();
        run.PoID = GetNextSequenceValue(q, QStringLiteral("GEN_POID"));
        // Created with ALLOWPOUPDATE 1 and status 1020, the values the checks below ask for, so a
        // later file can update the order until it moves on.
        RunSQL(q,
               QStringLiteral("insert into POHEADER (POID, CLIENTID, PONO, POSOURCE, PODESC, REF1, REF2, REF3, DELIVERYDATE, "
                              "ALLOWPOUPDATE, ALLOWASNUPDATE, ALLOWMANUPDATE, POTYPE, LOCATIONID, CREATEUID, STATUSID) "
                              "values (:POID, :CLIENTID, :PONO, 'Vorla GP', :PODESC, :REF1, :REF2, :REF3, :DELIVERYDATE, 1, "
                              "0, 0, :POTYPE, :LOCATIONID, 0, 1020)"),
               {{QStringLiteral("POID"), run.PoID},
                {QStringLiteral("CLIENTID"), clientID},
                {QStringLiteral("PONO"), po},
                {QStringLiteral("PODESC"), TextOrNullValue(desc)},
                {QStringLiteral("REF1"), TextOrNullValue(ref1)},
                {QStringLiteral("REF2"), TextOrNullValue(ref2)},
                {QStringLiteral("REF3"), TextOrNullValue(ref3)},
                {QStringLiteral("DELIVERYDATE"), QDateTime(delivery, QTime(0, 0))},
                {QStringLiteral("POTYPE"), TextOrNullValue(poType)},
                {QStringLiteral("LOCATIONID"), locationID}});
        return;
    }
    run.PoID = q.FieldByName("POID").AsInteger();
    // Three conditions must hold before anything is changed: the order allows updates, it is open
    // and it is in no delivery. The first that fails gives the message.
    if (q.FieldByName("ALLOWPOUPDATE").AsInteger() == 0)
        throw EImportError(QStringLiteral("PO exists, but can not be updated via this interface") + keys);
    if (q.FieldByName("STATUSID").AsInteger() != 1020)
        throw EImportError(QStringLiteral("PO exists, but not in an OPEN status") + keys + QStringLiteral(" STATUSID=")
                           + q.FieldByName("STATUSID").AsString());
    if (!q.FieldByName("DELIVERYID").IsNull())
        throw EImportError(QStringLiteral("PO exists, but is currently in a delivery. Complete or cancel the delivery first")
                           + keys + QStringLiteral(" DELIVERY=") + q.FieldByName("DELIVERYID").AsString());
    // On an order that exists, only the description, the references and the supplier follow the
    // file.
    TColumnChanges changes;
    SetTextIfDiffers(changes, q, "PODESC", desc);
    SetTextIfDiffers(changes, q, "REF1", ref1);
    SetTextIfDiffers(changes, q, "REF2", ref2);
    SetTextIfDiffers(changes, q, "REF3", ref3);
    // NULL on one side only is a change, as with dates: a stored supplier and a blank field set
    // the column to NULL, while two missing suppliers leave it alone.
    const bool storedNull = q.FieldByName("LOCATIONID").IsNull();
    if (storedNull != locationID.isNull() || (!storedNull && q.FieldByName("LOCATIONID").AsInteger() != locationID.toInt()))
        changes.Set(QStringLiteral("LOCATIONID"), locationID);
    // The last comparison has read its row, so q is free for the update.
    q.Close();
    changes.Apply(q, QStringLiteral("POHEADER"), QStringLiteral("POID"), run.PoID);
}

// Brings one item of a purchase order to the quantity in the file. The quantity is the new total
// for the item, not an amount to add, so sending a file again changes nothing.
void VorlaPODetail(TImport &import, TVorlaPORun &run, const QString &line)
{
    TCore &core = import.Core();
    TPgQuery &q = import.WriteQuery();
    const auto F = [&](int start, int width) { return FixedField(line, start, width); };
    // Client, customer and number stand where the header has them; then follow the line number at
    // 35, the SKU at 39 and the quantity at 64.
    const QString clientNo = F(2, 10), customerNo = F(12, 10), po = F(22, 13), lineNo = F(35, 4), sku = F(39, 25);
    const QString qtyText = F(64, 8);
    const QString keys = QStringLiteral("|PO=") + po;
    int qty = 0;
    RequireText(po, QStringLiteral("Purchase order number"));
    RequireText(clientNo, QStringLiteral("Client number"), keys);
    RequireText(customerNo, QStringLiteral("Customer number"), keys);
    RequireText(sku, QStringLiteral("SKU/Item number"), keys);
    const QString skuKeys = keys + QStringLiteral(" SKU=") + sku;
    RequireText(qtyText, QStringLiteral("Ordered quantity"), skuKeys);
    if (!ReadInt(qtyText, qty))
        throw EImportError(QStringLiteral("Invalid ordered quantity") + skuKeys + QStringLiteral(" QTY=") + qtyText);
    // Counted before the look-ups, so the document's totals reflect the records as read, whether
    // or not the line leads to a change.
    run.Doc.AddDetail(qty);
    const int clientID = ClientByNumber(q, clientNo);
    const int customerID =
        SelectInt(q, QStringLiteral("select min(CUSTOMERID) from CUSTOMERS where CUSTOMERNO = :NO and CLIENTID = :CLIENTID"),
                  {{QStringLiteral("NO"), customerNo}, {QStringLiteral("CLIENTID"), clientID}}, -1);
    if (customerID < 0)
        throw EImportError(QStringLiteral("Invalid customer|CUSTOMERNO=") + customerNo);
    run.PoNo = po;
    // The detail finds its purchase order by its own client and number and does not rely on the
    // header's ID. It also makes that order the current one for the footer.
    run.PoID = SelectInt(q, QStringLiteral("select min(POID) from POHEADER where CLIENTID = :CLIENTID and PONO = :PONO"),
                         {{QStringLiteral("CLIENTID"), clientID}, {QStringLiteral("PONO"), po}}, -1);
    if (run.PoID < 0)
        throw EImportError(QStringLiteral("Invalid purchase order number in detail|PONO=") + po);
    const int productID = SelectInt(q, QStringLiteral("select min(PRODUCTID) from PRODUCTMASTER where SKUNO = :SKU"),
                                    {{QStringLiteral("SKU"), sku}}, -1);
    if (productID < 0)
        throw EImportError(QStringLiteral("Item does not exist in the product master") + skuKeys);
    // The item belongs to the product and the customer together, so one SKU can be several items
    // under different customers.
    const int itemID = core.FindOrCreateItem(q, productID, customerID, QString(), QString(), QString(), QString(), QString(),
                                             QString(), QString(), QString());
    // Noted before any of the returns below, because a line that needs no change must still be
    // kept by the footer.
    run.Items.insert(itemID);
    // Refuses a SKU that is already on the purchase order as another item, for example under
    // another customer.
    if (SelectInt(q,
                  QStringLiteral("select count(*) from INTAKELINE l join ITEMS i on i.ITEMID = l.ITEMID where l.POID = :POID "
                                 "and i.PRODUCTID = :PRODUCTID and l.ITEMID <> :ITEMID"),
                  {{QStringLiteral("POID"), run.PoID}, {QStringLiteral("PRODUCTID"), productID}, {QStringLiteral("ITEMID"), itemID}})
        > 0)
        throw EImportError(QStringLiteral("Multiple items with the same SKU number not allowed on a single PO") + skuKeys);
    // Sums all lines of the item on this purchase order, those that belong to an ASN included,
    // since the file states the total.
    RunSQL(q,
           QStringLiteral("select count(*), coalesce(sum(ORDEREDQTY), 0), coalesce(sum(RECEIVEDQTY), 0) from INTAKELINE where "
                          "POID = :POID and ITEMID = :ITEMID"),
           {{QStringLiteral("POID"), run.PoID}, {QStringLiteral("ITEMID"), itemID}});
    const int lines = q.Fields(0).AsInteger(), ordered = q.Fields(1).AsInteger(), received = q.Fields(2).AsInteger();
    q.Close();
    if (lines == 0) {
        // A new line starts with the ordered quantity and zero in the others. INPUTLINE keeps the
        // record, cut to 500 characters.
        RunSQL(q,
               QStringLiteral("insert into INTAKELINE (POID, ITEMID, ORDEREDQTY, RECEIVEDQTY, STACKEDQTY, STAGEDQTY, "
                              "REJECTEDQTY, INPUTLINE, CREATEUID, STATUSID, INTAKELINENO) values (:POID, :ITEMID, :QTY, 0, 0, "
                              "0, 0, :INPUTLINE, 0, 1030, :LINENO)"),
               {{QStringLiteral("POID"), run.PoID},
                {QStringLiteral("ITEMID"), itemID},
                {QStringLiteral("QTY"), qty},
                {QStringLiteral("INPUTLINE"), line.left(500)},
                {QStringLiteral("LINENO"), TextOrNullValue(lineNo)}});
        return;
    }
    // Works with the difference: 15 ordered and 18 in the file give 3, and 12 in the file gives
    // -3. In 64 bits the subtraction cannot overflow.
    const qint64 change = qint64(qty) - ordered;
    // An order may shrink, but not below what has arrived: with 10 ordered and 8 received, 9 is
    // accepted and 7 refused. A quantity that grows is not tested.
    if (change < 0 && qty < received)
        throw EImportError(QStringLiteral("Can not decrease ordered qty, already received more") + skuKeys
                           + QStringLiteral(" EXISTREC=") + IntegerText(received) + QStringLiteral(" NEWORD=")
                           + IntegerText(qty));
    // An equal quantity leaves the line untouched, its INPUTLINE included.
    if (change == 0)
        return;
    // The whole difference goes to one line outside any ASN. With 10 on that line, 5 on an ASN
    // line and 18 in the file, it becomes 13 and the ASN line keeps its 5.
    RunSQL(q,
           QStringLiteral("select INTAKELINEID, STATUSID from INTAKELINE where POID = :POID and ITEMID = :ITEMID and ASNID is "
                          "null order by INTAKELINEID limit 1 for update"),
           {{QStringLiteral("POID"), run.PoID}, {QStringLiteral("ITEMID"), itemID}});
    // The item was found above, so no row here means that its lines all belong to ASNs, which this
    // import does not change.
    if (q.Eof())
        throw EImportError(QStringLiteral("Could not update PO, item is only available in ASN") + keys);
    const int lineID = q.FieldByName("INTAKELINEID").AsInteger();
    const QString status = q.FieldByName("STATUSID").AsString();
    q.Close();
    // Status 1030 is the one new lines are given; a line that has moved on keeps its quantity.
    if (status != QLatin1String("1030"))
        throw EImportError(QStringLiteral("Intake line is not in an OPEN status") + skuKeys + QStringLiteral(" STATUSID=")
                           + status);
    // Tested before the update, so a sum too large for the column is reported with the purchase
    // order and SKU.
    records::CheckAddition(import, q, "INTAKELINE", "ORDEREDQTY", "INTAKELINEID", lineID, change, [&](qint64 sum) {
        return QStringLiteral("Ordered quantity is too large") + skuKeys + QStringLiteral(" QTY=") + QString::number(sum);
    });
    // Adds the difference, which may be negative, instead of writing the file's total, because the
    // ASN lines carry part of that total.
    RunSQL(q, QStringLiteral("update INTAKELINE set ORDEREDQTY = ORDEREDQTY + :CHANGE, INPUTLINE = :INPUTLINE where INTAKELINEID = :ID"),
           {{QStringLiteral("CHANGE"), change}, {QStringLiteral("INPUTLINE"), line.left(500)}, {QStringLiteral("ID"), lineID}});
}

// Closes a purchase order: compares the totals, makes sure the lines to be dropped are unused,
// deletes them and marks the document complete.
void VorlaPOFooter(TImport &import, TVorlaPORun &run, const QString &line)
{
    TPgQuery &q = import.WriteQuery();
    const QString keys = QStringLiteral("PO=") + run.PoNo;
    // Comes before the delete: with a detail lost on the way, its line would look dropped and be
    // removed. It also rules out an empty item list, which would match every line.
    run.Doc.CheckFooter(line, keys, QStringLiteral("PO does not contain any detail|") + keys);
    QStringList items;
    for (int id : run.Items)
        items << QString::number(id);
    const TSqlParams which{{QStringLiteral("POID"), run.PoID}, {QStringLiteral("ITEMS"), items.join(u',')}};
    // Shared by the query and the delete, so the lines that were tested are the lines removed. The
    // IDs go in as one text, 12,15, split into an array by PostgreSQL.
    const QString unlisted = QStringLiteral(" from INTAKELINE where POID = :POID and not (ITEMID = any(string_to_array(:ITEMS, "
                                            "',')::integer[]))");
    RunSQL(q, QStringLiteral("select RECEIVEDQTY, STACKEDQTY, STAGEDQTY, REJECTEDQTY") + unlisted
                  + QStringLiteral(" order by INTAKELINEID"),
           which);
    // Any quantity above zero shows that work was done on a line, so one such line stops the
    // footer before anything is deleted.
    for (; !q.Eof(); q.Next()) {
        for (const char *column : {"RECEIVEDQTY", "STACKEDQTY", "STAGEDQTY", "REJECTEDQTY"}) {
            if (q.FieldByName(column).AsInteger() > 0) {
                const QString name = QString::fromLatin1(column);
                // Cutting the last three letters turns RECEIVEDQTY into received for the message.
                const QString word = name.left(name.size() - 3).toLower();
                throw EImportError(QStringLiteral("Cannot remove PO item, ") + word + QStringLiteral(" qty > 0|") + keys
                                   + QStringLiteral(" ") + name + QStringLiteral("=") + q.FieldByName(column).AsString());
            }
        }
    }
    q.Close();
    // Quantities of zero do not rule out other rows that refer to a line. The database decides
    // that, and its refusal becomes a message of this import.
    DeleteOrRefuse(
        q, [&] { RunSQL(q, QStringLiteral("delete") + unlisted, which); },
        QStringLiteral("Cannot remove PO items, history exists|") + keys + QStringLiteral(" DBERROR="));
    run.Doc.SetFooter();
}

} // namespace vorla

// Gives each file a run of its own, so no document state passes from one file to the next. The
// last parameter is not used.
bool ProcessFileVorlaPO(TImport &import, int logFileID, bool &)
{
    using namespace vorla;
    return import.RunFileMethod(logFileID, [&](TImportFileRun &file) {
        TVorlaPORun run;
        ReadDocumentFile(import, file, run, &VorlaPOHeader, &VorlaPODetail, &VorlaPOFooter);
    });
}

namespace vorla {

// The order file's counterpart of TVorlaPORun: the state that header, detail and footer share.
struct TVorlaOrderRun
{
    TVorlaDocument Doc;
    // The number last read by a header or detail, for the footer's messages.
    QString OrderNo;
    int OrderID = -1;
    // The order lines that were named or created since the header; the footer deletes the order's
    // other lines.
    QSet<int> Lines;
    int ServiceLevel = 0;
};

// Opens an order: checks the fields, takes handling settings from the destination or creates it,
// then inserts the order or updates an open one.
void VorlaOrderHeader(TImport &import, TVorlaOrderRun &run, const QString &line)
{
    TCore &core = import.Core();
    TPgQuery &q = import.WriteQuery();
    const auto F = [&](int start, int width) { return FixedField(line, start, width); };
    // Resets the totals and, with the next step, the line list, so the details that follow are
    // measured against this order alone.
    run.Doc.Start();
    run.Lines.clear();
    const QString clientNo = F(2, 10), customerNo = F(12, 10), order = F(22, 13), priorityText = F(36, 4);
    const QString shipText = F(40, 8), dueText = F(48, 8), subPackText = F(391, 1), vasText = F(392, 1);
    QString dest = F(56, 10), name1 = F(66, 60);
    const QString keys = QStringLiteral("|ORDER=") + order;
    int priority = 0, subPack = 0, vas = 0;
    QDate shipFrom, due;
    run.OrderNo = order;
    RequireText(order, QStringLiteral("Order number"));
    RequireText(clientNo, QStringLiteral("Client number"), keys);
    RequireText(customerNo, QStringLiteral("Customer number"), keys);
    if (!ReadInt(priorityText, priority))
        throw EImportError(QStringLiteral("Priority is not a valid integer") + keys);
    // The ship from date may be blank and is then stored as NULL, but the due date must be there
    // and valid.
    if (!shipText.isEmpty() && !TryParseYMDDate(shipText, shipFrom))
        throw EImportError(QStringLiteral("Invalid ship from date") + keys + QStringLiteral(" SHIPFROMDATE=") + shipText);
    if (!TryParseYMDDate(dueText, due))
        throw EImportError(QStringLiteral("Invalid due date") + keys + QStringLiteral(" DUEDATE=") + dueText);
    if (dest.isEmpty())
        throw EImportError(QStringLiteral("Order customer number cannot be empty") + keys);
    if (name1.isEmpty())
        throw EImportError(QStringLiteral("Customer name 1 cannot be empty") + keys);
    // Sub-pack and VAS may be blank and then count as 0.
    if (!subPackText.isEmpty() && !ReadInt(subPackText, subPack))
        throw EImportError(QStringLiteral("Sub-pack is not a valid integer") + keys);
    if (!vasText.isEmpty() && !ReadInt(vasText, vas))
        throw EImportError(QStringLiteral("VAS is not a valid integer") + keys);
    // Done before the location is searched, so the search uses the same form of the number under
    // which a new location is stored.
    dest = NoApostrophes(dest);
    // The apostrophes go first and the cut to 50 follows, so the removed characters do not use up
    // room.
    name1 = NoApostrophes(name1).left(50);
    const QString name2 = F(126, 60), address1 = NoApostrophes(F(186, 50)), address2 = NoApostrophes(F(236, 50));
    const QString city = NoApostrophes(F(286, 50)), postal = F(336, 10), country = F(346, 5);
    const QString contact = NoApostrophes(F(351, 20)), phone = NoApostrophes(F(371, 20)), note = F(393, 200);
    const QString salesOrg = NoApostrophes(F(593, 20));
    const int clientID = ClientByNumber(q, clientNo);
    if (SelectInt(q, QStringLiteral("select count(*) from CUSTOMERS where CUSTOMERNO = :NO"), {{QStringLiteral("NO"), customerNo}})
        == 0)
        throw EImportError(QStringLiteral("Invalid customer|CUSTOMERNO=") + customerNo);
    run.ServiceLevel = formatsettings::DefaultServiceLevel(import);
    QString serviceText;
    // The format's setting must be there even if the location brings its own check method and
    // replaces it below.
    int checkMethod = formatsettings::RequiredInteger(import, QStringLiteral("CHECKMETHODID"));
    RunSQL(q,
           QStringLiteral("select VAS, VASTEXT, SUBPACK, CHECKMETHODID from LOCATIONS where LOCATIONNO = :NO order by "
                          "LOCATIONID limit 1"),
           {{QStringLiteral("NO"), dest}});
    if (!q.Eof()) {
        // A known destination decides VAS, its text and sub-pack, and the record's values are
        // dropped: with 1 in the file and 0 at the location, the order gets 0.
        vas = q.FieldByName("VAS").AsInteger();
        serviceText = q.FieldByName("VASTEXT").AsString();
        subPack = q.FieldByName("SUBPACK").AsInteger();
        // Only a check method that is set replaces the default; NULL leaves the format's setting
        // in force.
        if (!q.FieldByName("CHECKMETHODID").IsNull())
            checkMethod = q.FieldByName("CHECKMETHODID").AsInteger();
        q.Close();
    } else {
        q.Close();
        // A new destination takes VAS and sub-pack from the record, so they apply to its later
        // orders too. The returned ID is not needed.
        InsertLocation(import, {{QStringLiteral("LOCATIONNO"), dest},
                                {QStringLiteral("LOCATIONNAME1"), name1},
                                {QStringLiteral("LOCATIONNAME2"), TextOrNullValue(name2)},
                                {QStringLiteral("ADDRESS1"), TextOrNullValue(address1)},
                                {QStringLiteral("ADDRESS2"), TextOrNullValue(address2)},
                                {QStringLiteral("ADDRESS3"), TextOrNullValue(city)},
                                {QStringLiteral("POSTALCODE"), TextOrNullValue(postal)},
                                {QStringLiteral("COUNTRYCODE"), TextOrNullValue(country)},
                                {QStringLiteral("TELEPHONE"), TextOrNullValue(phone)},
                                {QStringLiteral("VAS"), vas},
                                {QStringLiteral("SUBPACK"), subPack}});
    }
    // Tested after the location had its say, so a wrong value is refused whether it came from the
    // file or from LOCATIONS.
    if (vas != 0 && vas != 1)
        throw EImportError(QStringLiteral("Invalid VAS indicator") + keys + QStringLiteral(" VAS=") + IntegerText(vas));
    if (subPack != 0 && subPack != 1)
        throw EImportError(QStringLiteral("Invalid sub-pack indicator") + keys + QStringLiteral(" SUBPACK=")
                           + IntegerText(subPack));
    const QVariant shipValue = shipFrom.isValid() ? QVariant(QDateTime(shipFrom, QTime(0, 0))) : QVariant();
    // Locked before the look-up: two imports naming one new order cannot both insert it.
    LockOrderNumber(q, order);
    // Selects all columns, as nearly all of them are compared below. The row lock comes on top of
    // the lock on the number, which also covers an order that has no row yet.
    RunSQL(q,
           QStringLiteral("select * from ORDERHEADER where CLIENTID = :CLIENTID and ORDERNO = :NO for update"),
           {{QStringLiteral("CLIENTID"), clientID}, {QStringLiteral("NO"), order}});
    if (q.Eof()) {
        q.Close();
        run.OrderID = GetNextSequenceValue(q, QStringLiteral("GEN_ORDERID"));
        // The destination's name and address are copied into the order, so the order does not
        // depend on later changes to the location. It starts in status 1400, the one the update
        // below requires.
        RunSQL(q,
               QStringLiteral("insert into ORDERHEADER (ORDERID, CLIENTID, ORDERNO, ORDERSOURCE, SHIPFROMDATE, PRIORITY, "
                              "DUEDATE, ORDERTYPEID, DESTNO, DESTNAME1, DESTNAME2, DESTADDRESS1, DESTADDRESS2, DESTCITY, "
                              "DESTPOSTALCODE, DESTCOUNTRYCODE, DESTCONTACT, DESTTELEPHONE, VAS, VASTEXT, SUBPACK, "
                              "CHECKMETHODID, SERVICELEVELID, INPUTLINE, STATUSID, NOTE1, SALESORG, CREATEUID) values "
                              "(:ORDERID, :CLIENTID, :ORDERNO, 'Vorla GP', :SHIPFROM, :PRIORITY, :DUE, 1, :DESTNO, :N1, :N2, "
                              ":A1, :A2, :CITY, :PC, :CC, :CONTACT, :PHONE, :VAS, :VASTEXT, :SUBPACK, :CHECK, :LEVEL, "
                              ":INPUTLINE, 1400, :NOTE, :SALESORG, 0)"),
               {{QStringLiteral("ORDERID"), run.OrderID},
                {QStringLiteral("CLIENTID"), clientID},
                {QStringLiteral("ORDERNO"), order},
                {QStringLiteral("SHIPFROM"), shipValue},
                {QStringLiteral("PRIORITY"), priority},
                {QStringLiteral("DUE"), QDateTime(due, QTime(0, 0))},
                {QStringLiteral("DESTNO"), dest},
                {QStringLiteral("N1"), name1},
                {QStringLiteral("N2"), TextOrNullValue(name2)},
                {QStringLiteral("A1"), TextOrNullValue(address1)},
                {QStringLiteral("A2"), TextOrNullValue(address2)},
                {QStringLiteral("CITY"), TextOrNullValue(city)},
                {QStringLiteral("PC"), TextOrNullValue(postal)},
                {QStringLiteral("CC"), TextOrNullValue(country)},
                {QStringLiteral("CONTACT"), TextOrNullValue(contact)},
                {QStringLiteral("PHONE"), TextOrNullValue(phone)},
                {QStringLiteral("VAS"), vas},
                {QStringLiteral("VASTEXT"), TextOrNullValue(serviceText)},
                {QStringLiteral("SUBPACK"), subPack},
                {QStringLiteral("CHECK"), checkMethod},
                {QStringLiteral("LEVEL"), run.ServiceLevel},
                {QStringLiteral("INPUTLINE"), line.left(400)},
                {QStringLiteral("NOTE"), TextOrNullValue(note)},
                {QStringLiteral("SALESORG"), TextOrNullValue(salesOrg)}});
        // Follows the insert because it needs the order's ID. It is done for new orders only.
        core.AddLocationTemplatesToOrder(import.ThirdQuery(), dest, run.OrderID);
        return;
    }
    run.OrderID = q.FieldByName("ORDERID").AsInteger();
    // An order past status 1400 is refused as a whole, even if the file would change nothing.
    if (q.FieldByName("STATUSID").AsInteger() != 1400)
        throw EImportError(QStringLiteral("Cannot update, Order is not OPEN") + keys);
    TColumnChanges changes;
    SetIntIfDiffers(changes, q, "CLIENTID", clientID);
    // An invalid ship from date stands for a blank field and clears a stored one.
    SetDateIfDiffers(changes, q, "SHIPFROMDATE", shipFrom);
    SetDateIfDiffers(changes, q, "DUEDATE", due);
    SetTextIfDiffers(changes, q, "DESTNO", dest);
    SetTextIfDiffers(changes, q, "NOTE1", note);
    SetTextIfDiffers(changes, q, "DESTNAME1", name1);
    SetTextIfDiffers(changes, q, "DESTNAME2", name2);
    SetTextIfDiffers(changes, q, "DESTADDRESS1", address1);
    SetTextIfDiffers(changes, q, "DESTADDRESS2", address2);
    SetTextIfDiffers(changes, q, "DESTCITY", city);
    SetTextIfDiffers(changes, q, "SALESORG", salesOrg);
    SetTextIfDiffers(changes, q, "DESTPOSTALCODE", postal);
    SetTextIfDiffers(changes, q, "DESTCOUNTRYCODE", country);
    SetTextIfDiffers(changes, q, "DESTCONTACT", contact);
    SetTextIfDiffers(changes, q, "DESTTELEPHONE", phone);
    // These are the values as settled above, so a change at the location reaches an open order
    // when its header is sent again.
    SetIntIfDiffers(changes, q, "VAS", vas);
    SetTextIfDiffers(changes, q, "VASTEXT", serviceText);
    SetIntIfDiffers(changes, q, "SUBPACK", subPack);
    SetIntIfDiffers(changes, q, "CHECKMETHODID", checkMethod);
    SetIntIfDiffers(changes, q, "SERVICELEVELID", run.ServiceLevel);
    // Cut to 400 as on insert; comparing the full record would find a difference every time for a
    // longer line.
    SetTextIfDiffers(changes, q, "INPUTLINE", line.left(400));
    q.Close();
    changes.Apply(q, QStringLiteral("ORDERHEADER"), QStringLiteral("ORDERID"), run.OrderID);
}

// Adds one product to an order or brings its line to the file's quantity. Lines are matched by
// product and customer, not by line number.
void VorlaOrderDetail(TImport &import, TVorlaOrderRun &run, const QString &line)
{
    TPgQuery &q = import.WriteQuery();
    const auto F = [&](int start, int width) { return FixedField(line, start, width); };
    const QString clientNo = F(2, 10), customerNo = F(12, 10), order = F(22, 13), lineText = F(35, 4), sku = F(39, 25);
    const QString qtyText = F(64, 8);
    const QString keys = QStringLiteral("|ORDER=") + order;
    int qty = 0;
    RequireText(order, QStringLiteral("Order number"));
    // Holds for the top of the file only; a detail behind a complete document passes, as a header
    // has been seen by then.
    if (!run.Doc.Started())
        throw EImportError(QStringLiteral("Detail record before header|ORDER="));
    RequireText(clientNo, QStringLiteral("Client number"), keys);
    RequireText(customerNo, QStringLiteral("Customer number"), keys);
    RequireText(lineText, QStringLiteral("Line number"), QStringLiteral("|ORDERNO=") + order);
    RequireText(sku, QStringLiteral("SKU number"), QStringLiteral("|ORDERNO=") + order);
    RequireText(qtyText, QStringLiteral("Ordered quantity"), keys);
    if (!ReadInt(qtyText, qty))
        throw EImportError(QStringLiteral("Invalid ordered quantity") + keys + QStringLiteral(" QTY=") + qtyText);
    // Stricter than for purchase orders, where any readable number is taken: an order line needs
    // at least 1.
    if (qty < 1)
        throw EImportError(QStringLiteral("Ordered quantity cannot be zero (or less)") + keys + QStringLiteral(" QTY=")
                           + qtyText);
    run.Doc.AddDetail(qty);
    const int clientID = ClientByNumber(q, clientNo);
    const int customerID = SelectInt(q, QStringLiteral("select min(CUSTOMERID) from CUSTOMERS where CUSTOMERNO = :NO"),
                                     {{QStringLiteral("NO"), customerNo}}, -1);
    if (customerID < 0)
        throw EImportError(QStringLiteral("Invalid customer|CUSTOMERNO=") + customerNo);
    run.OrderNo = order;
    // As in the purchase order file, the detail finds its order by its own client and number and
    // makes it the one the footer works on.
    run.OrderID = SelectInt(q, QStringLiteral("select min(ORDERID) from ORDERHEADER where CLIENTID = :CLIENTID and ORDERNO = :NO"),
                            {{QStringLiteral("CLIENTID"), clientID}, {QStringLiteral("NO"), order}}, -1);
    if (run.OrderID < 0)
        throw EImportError(QStringLiteral("Order does not exist in detail") + keys);
    // One customer per order: a detail of another customer would move every line to it.
    if (SelectInt(q, QStringLiteral("select count(*) from ORDERLINE where ORDERID = :ID and CUSTOMERID is distinct from :CUSTOMERID"),
                  {{QStringLiteral("ID"), run.OrderID}, {QStringLiteral("CUSTOMERID"), customerID}})
        > 0)
        throw EImportError(QStringLiteral("Multiple customers found for order") + keys + QStringLiteral(" CUSTOMERNO=")
                           + customerNo);
    // The product must exist already; this import does not create one from an order.
    const int productID = SelectInt(q, QStringLiteral("select min(PRODUCTID) from PRODUCTMASTER where SKUNO = :SKU"),
                                    {{QStringLiteral("SKU"), sku}}, -1);
    if (productID < 0)
        throw EImportError(QStringLiteral("SKU does not exist in the product master") + keys + QStringLiteral(" SKU=") + sku);
    // Used twice, to find the line and later to collect all lines of the same product and
    // customer.
    const TSqlParams lineKey{{QStringLiteral("ORDERID"), run.OrderID},
                             {QStringLiteral("PRODUCTID"), productID},
                             {QStringLiteral("CUSTOMERID"), customerID}};
    RunSQL(q,
           QStringLiteral("select ORDERLINEID, LINENO, QTYORDERED, QTYNW, INPUTLINE from ORDERLINE where ORDERID = :ORDERID "
                          "and PRODUCTID = :PRODUCTID and CUSTOMERID = :CUSTOMERID order by ORDERLINEID limit 1 for update"),
           lineKey);
    if (q.Eof()) {
        q.Close();
        // Drawn and noted before the insert, so that the footer counts the new line among those to
        // keep.
        const int orderLineID = GetNextSequenceValue(q, QStringLiteral("GEN_ORDERLINEID"));
        run.Lines.insert(orderLineID);
        RunSQL(q,
               QStringLiteral("select ORDERLINEID, QTYORDERED, QTYNW from ORDERLINE where ORDERID = :ORDERID and LINENO = "
                              "cast(:LINENO as integer) order by ORDERLINEID limit 1 for update"),
               {{QStringLiteral("ORDERID"), run.OrderID}, {QStringLiteral("LINENO"), lineText.toInt()}});
        if (!q.Eof()) {
            const int taken = q.FieldByName("ORDERLINEID").AsInteger();
            // QTYORDERED and QTYNW are equal when a line is written, so a difference means that
            // part of it has left the new state.
            const bool untouched = q.FieldByName("QTYORDERED").AsInteger() == q.FieldByName("QTYNW").AsInteger();
            q.Close();
            if (!untouched)
                throw EImportError(QStringLiteral("Cannot update order line - not in NEW status") + keys
                                   + QStringLiteral(" LINE=") + lineText);
            // The detail rows go first because they refer to the line by its ID.
            RunSQL(q, QStringLiteral("delete from ORDERLINEDETAIL where ORDERLINEID = :ID"), {{QStringLiteral("ID"), taken}});
            RunSQL(q, QStringLiteral("delete from ORDERLINE where ORDERLINEID = :ID"), {{QStringLiteral("ID"), taken}});
        }
        q.Close();
        int lineNo = 0;
        if (!ReadInt(lineText, lineNo))
            throw EImportError(QStringLiteral("'") + lineText + QStringLiteral("' is not a valid integer value"));
        // Both quantities get the same value, which is what marks the line as untouched in the
        // checks here.
        RunSQL(q,
               QStringLiteral("insert into ORDERLINE (ORDERLINEID, ORDERID, LINENO, PRODUCTID, CUSTOMERID, QTYORDERED, QTYNW, "
                              "INPUTLINE, CREATEUID, STATUSID) values (:ID, :ORDERID, :LINENO, :PRODUCTID, :CUSTOMERID, :QTY, "
                              ":QTY, :INPUTLINE, 0, 1400)"),
               {{QStringLiteral("ID"), orderLineID},
                {QStringLiteral("ORDERID"), run.OrderID},
                {QStringLiteral("LINENO"), lineNo},
                {QStringLiteral("PRODUCTID"), productID},
                {QStringLiteral("CUSTOMERID"), customerID},
                {QStringLiteral("QTY"), qty},
                {QStringLiteral("INPUTLINE"), line.left(500)}});
        return;
    }
    const int orderLineID = q.FieldByName("ORDERLINEID").AsInteger();
    // All values are taken out before the Close. The INPUTLINE is compared in the form cut to 500,
    // as it was stored.
    const int ordered = q.FieldByName("QTYORDERED").AsInteger();
    const bool untouched = ordered == q.FieldByName("QTYNW").AsInteger();
    const QString storedLine = q.FieldByName("LINENO").AsString();
    const bool sameInput = q.FieldByName("INPUTLINE").AsString() == line.left(500);
    q.Close();
    // Applies even if the quantity is the same: a line that is being worked on cannot be sent
    // again.
    if (!untouched)
        throw EImportError(QStringLiteral("Cannot update order line - not in NEW status") + keys + QStringLiteral(" LINE=")
                           + storedLine);
    // Noted before the return for an unchanged line, or the footer would delete a line that the
    // file names.
    run.Lines.insert(orderLineID);
    TColumnChanges changes;
    // The two quantities move together. Changing only QTYORDERED from 5 to 8 would leave 8 against
    // 5, and the line would no longer count as untouched.
    if (ordered != qty) {
        changes.Set(QStringLiteral("QTYORDERED"), qty);
        changes.Set(QStringLiteral("QTYNW"), qty);
    }
    if (!sameInput)
        changes.Set(QStringLiteral("INPUTLINE"), line.left(500));
    // Same quantity and same record: nothing to write, and the line has been noted already.
    if (changes.IsEmpty())
        return;
    // Every line of the product and customer, as one update.
    RunSQL(q, QStringLiteral("select ORDERLINEID from ORDERLINE where ORDERID = :ORDERID and PRODUCTID = :PRODUCTID and "
                             "CUSTOMERID = :CUSTOMERID"),
           lineKey);
    // The IDs are gathered first because the updates run on q, which would lose the result being
    // read.
    QList<int> ids;
    for (; !q.Eof(); q.Next())
        ids << q.Fields(0).AsInteger();
    q.Close();
    for (int id : ids)
        changes.Apply(q, QStringLiteral("ORDERLINE"), QStringLiteral("ORDERLINEID"), id);
}

// Closes an order: compares the totals, then removes the lines that no detail named, together with
// their detail rows.
void VorlaOrderFooter(TImport &import, TVorlaOrderRun &run, const QString &line)
{
    TPgQuery &q = import.WriteQuery();
    const QString keys = QStringLiteral("ORDER=") + run.OrderNo;
    // As for purchase orders, nothing is deleted until the totals agree, and an order without
    // details does not get past this point.
    run.Doc.CheckFooter(line, keys, QStringLiteral("No detail lines in order"));
    QStringList lines;
    for (int id : run.Lines)
        lines << QString::number(id);
    const TSqlParams which{{QStringLiteral("ORDERID"), run.OrderID}, {QStringLiteral("LINES"), lines.join(u',')}};
    // Serves as a subselect in both deletes, so they cover the same lines.
    const QString unlisted = QStringLiteral("select ORDERLINEID from ORDERLINE where ORDERID = :ORDERID and not (ORDERLINEID = "
                                            "any(string_to_array(:LINES, ',')::integer[]))");
    // Both deletes share one savepoint: if the lines themselves are refused, their detail rows
    // come back too.
    DeleteOrRefuse(
        q,
        [&] {
            // Must be first: the subselect reads ORDERLINE, and once the lines are gone it would
            // find no detail rows to delete.
            RunSQL(q, QStringLiteral("delete from ORDERLINEDETAIL where ORDERLINEID in (") + unlisted + QStringLiteral(")"),
                   which);
            RunSQL(q, QStringLiteral("delete from ORDERLINE where ORDERLINEID in (") + unlisted + QStringLiteral(")"), which);
        },
        QStringLiteral("Cannot remove orderlines, history exists|") + keys + QStringLiteral(" DBERROR="));
    // Only now is the order complete; a failure above leaves the footer mark unset.
    run.Doc.SetFooter();
}

} // namespace vorla

// Works like the purchase order import, with the order readers, and hands on acceptOnError, which
// is therefore false whenever a reader starts on a line.
bool ProcessFileVorlaOrder(TImport &import, int logFileID, bool &acceptOnError)
{
    using namespace vorla;
    return import.RunFileMethod(logFileID, [&](TImportFileRun &file) {
        TVorlaOrderRun run;
        ReadDocumentFile(import, file, run, &VorlaOrderHeader, &VorlaOrderDetail, &VorlaOrderFooter, &acceptOnError);
    });
}
