/*
 * Imports the tagged purchase-order and sales-order files of data capture. In both, a record
 * starts with H for the header or D for a detail, TTags reads its values, and a bad record is
 * refused with an EImportError. A purchase order queues its checked details and writes them in
 * batches, as products, then items, then intake lines; a sales order writes each detail as it is
 * read. The header has to come first, since the details take their order and customer from it, and
 * a file without details is refused at the end.
 */
#include "imports/formats/uImportDataCapture.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/util/uStrings.h"
#include "imports/engine/uImport.h"
#include "imports/engine/uImportError.h"
#include "imports/formats/uFormatSettings.h"
#include "imports/formats/uFormatValues.h"
#include "imports/formats/uReimportGuard.h"
#include "imports/processors/uIP_Location.h"
#include "imports/processors/uIP_Order.h"
#include "imports/processors/uIP_ProductMaster.h"
#include "imports/uIP_PO.h"
#include "platform/db/pgquery.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QVarLengthArray>

#include <exception>
#include <utility>

using formatvalues::ReadInt;
using formatvalues::ReadNumber;
using formatvalues::RequireText;

// Helpers under a name of their own: the library compiles its sources in batches.
namespace datacapture {

// Compared as exact text, so "2.0.10" is refused too. The refusal in CheckVersion spells the
// number out by itself: change both together.
const QString FileVersion = QStringLiteral("2.0.1");

// The values of one record, by tag, as LookupKeyValue finds them: the first place the tag
// stands in the text, the value after the next "=" up to the next separator.
class TTags
{
public:
    // Kept without the separator after the record type, which the look-up would otherwise
    // cut off a copy of the text at each tag (no tag holds a separator).
    explicit TTags(const QString &line) : FText(line.mid(line.size() > 1 && line.at(1) == u'|' ? 2 : 1))
    {
        // A leading separator is no part of the text that is searched.
        FFrom = FText.startsWith(u'|') ? 1 : 0;
        // Every tag opens with "[": only where one stands can a tag start, so a record is
        // scanned once instead of once a tag.
        for (qsizetype i = FFrom; i < FText.size(); ++i)
            if (FText.at(i) == u'[')
                FOpenings.append(i);
    }
    // Example: "H|[pono]=123|[podesc]=Shoes" is kept from "[pono]" on; the tag stands at 0, its
    // "=" at 6 and the next bar at 10, which gives "123". A tag that is absent gives the same
    // empty text as one without a value, so RequireText refuses both alike. Values are not trimmed
    // here.
    QString operator()(const char *tag) const
    {
        const QLatin1StringView key(tag);
        qsizetype at = -1;
        // A bracketed tag is compared only at the noted openings, and the first match wins over a
        // later repeat. Any other key is searched for through the whole text.
        if (key.startsWith(u'[')) {
            for (const qsizetype p : FOpenings)
                if (StandsAt(key, p)) {
                    at = p;
                    break;
                }
        } else {
            at = FText.indexOf(key, FFrom);
        }
        if (at < 0)
            return {};
        // Blanks may stand between the tag and its "=", and those after the "=" stay in the value:
        // "[pono] = 123" gives " 123".
        const qsizetype eq = FText.indexOf(u'=', at + key.size());
        if (eq < 0)
            return {};
        const qsizetype end = FText.indexOf(u'|', eq + 1);
        // The last value of a record needs no closing bar; it runs to the end of the text.
        return end < 0 ? FText.mid(eq + 1) : FText.mid(eq + 1, end - eq - 1);
    }

private:
    // Compares letter by letter and with letter case, so "[PONO]" does not answer to "[pono]".
    bool StandsAt(QLatin1StringView key, qsizetype at) const
    {
        // Keeps the loop below inside the text when an opening stands near the end of the record.
        if (FText.size() - at < key.size())
            return false;
        const QChar *text = FText.constData() + at;
        // The cast to uchar matters for letters above 127: as a signed char they would turn
        // negative and never equal the text's code.
        for (qsizetype i = 0; i < key.size(); ++i)
            if (text[i].unicode() != uchar(key[i].toLatin1()))
                return false;
        return true;
    }

    QString FText;
    // 1 when the kept text still starts with a bar, otherwise 0; both ways of searching start
    // here.
    qsizetype FFrom = 0;
    // Room for 24 openings without an allocation; a record with more still works, on the heap.
    QVarLengthArray<qsizetype, 24> FOpenings;
};

// An empty line gives an empty type. Only the capital letters H and D are acted on; a record of
// another type is passed over and counted as correct.
QString RecordType(const QString &line)
{
    return line.left(1).trimmed();
}

// A header without the version tag reads as an empty version and is refused as well.
void CheckVersion(const TTags &t)
{
    if (t("[fileversion]") != FileVersion)
        throw EImportError(QStringLiteral("File version is incorrect. Please make sure you have the latest capture form "
                                          "(2.0.1).|FILEVERSION=")
                           + t("[fileversion]"));
}

// A weight or cube that is given must be a number.
bool NumberOrBlank(const QString &text)
{
    // The number itself is thrown away: the product gets the text as it came. Only empty text
    // counts as blank here, so a value of nothing but spaces is refused.
    double value = 0;
    return text.isEmpty() || ReadNumber(text, value);
}

// The product tags of a detail.
struct TDetail
{
    // The place of the record among the run's lines, from 0; a failure found later in a batch is
    // reported on it.
    int Index = 0;
    QString DepNo, Style, StyleDesc, Colour, ColourDesc, Size, SizeDesc, SKU, Weight, Cube, Att1, Att2, Type;
    // Filled by the purchase-order import after its check; the sales order keeps the quantity in a
    // variable of its own.
    int Qty = 0;
    QString Input;
    // The detail's number among the D records, from 1, not its place in the file.
    QString LineNo;
};

// Fills only what comes from product tags. Index, Qty, Input and LineNo are left for the caller.
TDetail ReadDetail(const TTags &t)
{
    TDetail d;
    d.DepNo = t("[depno]");
    d.Style = t("[styleno]");
    d.StyleDesc = t("[styledesc]");
    d.Colour = t("[colourcode]");
    d.ColourDesc = t("[colourdesc]");
    d.Size = t("[sizecode]");
    d.SizeDesc = t("[sizedesc]");
    d.SKU = t("[sku]");
    d.Weight = t("[weight]");
    d.Cube = t("[cube]");
    // Trimmed because the attributes are part of an item's identity: "Red" and "Red " would
    // otherwise become two items.
    d.Att1 = t("[itematt1]").trimmed();
    d.Att2 = t("[itematt2]").trimmed();
    d.Type = t("[type]");
    return d;
}

// The customer's (:CUSTOMER) first item of the product and the attributes u.a1 and u.a2
// ('' for none), and no others: a subquery of one row, NULL when there is none.
QString ItemOfKey(const QString &product)
{
    // The argument is pasted into the statement, so it must be a column of the calling query, such
    // as p.id or u.p, and never a value from a file. That query must also call its input u, with
    // a1 and a2, and bind CUSTOMER. As min without grouping returns one row even when nothing
    // matches, a join to it loses no input row.
    return QStringLiteral("(select min(i.ITEMID) as id from ITEMS i where i.PRODUCTID = %1 and i.CUSTOMERID = :CUSTOMER "
                          "and coalesce(i.ITEMATT1, '') = u.a1 and coalesce(i.ITEMATT2, '') = u.a2 and i.ITEMATT3 is "
                          "null and i.ITEMATT4 is null and i.ITEMATT5 is null and i.ITEMATTVALUE1 is null and "
                          "i.ITEMATTVALUE2 is null and i.ITEMATTVALUE3 is null)")
        .arg(product);
}

// The products of the details' SKUs, made when new from the first detail that names them
// (stored ones are used as they are), and the customer's stored items of them.
class TProducts
{
public:
    TProducts(TImport &import) : FImport(import) {}
    // The product of each detail, and in items its item, 0 for none yet.
    QList<int> Resolve(const QList<TDetail> &details, int customerID, QList<int> &items)
    {
        // Three lists of equal length carry the details to the server in one statement; the place
        // in them is what ties an answer to its detail.
        QStringList skus, att1, att2;
        skus.reserve(details.size());
        att1.reserve(details.size());
        att2.reserve(details.size());
        for (const TDetail &d : details) {
            skus.append(d.SKU);
            att1.append(d.Att1);
            att2.append(d.Att2);
        }
        // -1 marks a product that was not found and is tested below; an item that was not found
        // stays 0, which FindOrCreateItems takes as still to be made.
        QList<int> products(details.size(), -1);
        items = QList<int>(details.size(), 0);
        TPgQuery &q = FImport.WriteQuery();
        RunSQL(q,
               // One index probe a detail, each read on its own: a batch of thousands would
               // otherwise read the whole table, and a hash of every SKU costs the client more.
               QStringLiteral("select u.n, p.id, m.id from unnest(:SKUS::text[], :A1::text[], :A2::text[]) with "
                              "ordinality as u(sku, a1, a2, n) cross join lateral (select min(PRODUCTID) as id from "
                              "PRODUCTMASTER where SKUNO = u.sku) as p cross join lateral ")
                   + ItemOfKey(QStringLiteral("p.id")) + QStringLiteral(" as m"),
               {{QStringLiteral("SKUS"), TextArrayText(skus)},
                {QStringLiteral("A1"), TextArrayText(att1)},
                {QStringLiteral("A2"), TextArrayText(att2)},
                {QStringLiteral("CUSTOMER"), customerID}});
        bool anyMissing = false;
        for (; !q.Eof(); q.Next()) {
            // The server numbers the rows from 1, the lists from 0: n = 1 is details[0].
            const int i = q.Fields(0).AsInteger() - 1;
            // A SKU nobody has stored still returns its row, with NULL as the product, so no
            // detail drops out unnoticed.
            if (q.Fields(1).IsNull()) {
                anyMissing = true;
                continue;
            }
            products[i] = q.Fields(1).AsInteger();
            items[i] = q.Fields(2).IsNull() ? 0 : q.Fields(2).AsInteger();
        }
        // The same query object is handed to CreateOrUpdateProduct below, so the result has to be
        // read out and closed first.
        q.Close();
        if (!anyMissing)
            return products;
        // Made once for the first detail that names the SKU.
        QHash<QString, int> made;
        // Goes in file order, so that the first detail of a new SKU supplies the descriptions. The
        // items of these products stay 0.
        for (qsizetype i = 0; i < details.size(); ++i) {
            if (products[i] >= 0)
                continue;
            const TDetail &d = details[i];
            // Two details with the same new SKU both come here: the first makes the product, the
            // second takes its ID from the hash.
            auto it = made.constFind(d.SKU);
            if (it == made.cend())
                it = made.insert(d.SKU, FImport.Core().CreateOrUpdateProduct(q, d.SKU, d.DepNo, d.Style, d.StyleDesc,
                                                                            d.Colour.left(10), d.ColourDesc,
                                                                            d.Size.left(10), d.SizeDesc, d.Weight,
                                                                            d.Cube, false));
            products[i] = *it;
        }
        return products;
    }

private:
    TImport &FImport;
};

// An item's identity among the items of one customer.
struct TItemKey
{
    // In both attributes empty text stands for none, matching the '' that the statements use for
    // NULL.
    int Product = 0;
    QString Att1, Att2;
    bool operator==(const TItemKey &other) const
    {
        return Product == other.Product && Att1 == other.Att1 && Att2 == other.Att2;
    }
};

// Has to cover the same members as the comparison above, or equal keys could be missed. QHash
// finds it through the namespace of TItemKey, so keep the two together.
size_t qHash(const TItemKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.Product, key.Att1, key.Att2);
}

// The items of many keys at once, made when missing; found holds each detail's item as
// the first look-up found it (0 for none). A file makes thousands of items in one
// transaction: instead of a lock per key, the look-up of the missing ones is repeated
// under a lock of the table, so that no other workstation creates one of them meanwhile.
// The lock lasts to the end of the transaction: once locked says so, one look-up does.
// The items made here are added to made.
QList<int> FindOrCreateItems(TImport &import, int customerID, const QList<int> &products, const QList<TDetail> &details,
                             const QList<int> &found, bool &locked, QSet<int> &made)
{
    TPgQuery &q = import.WriteQuery();
    // The distinct keys in their first order, their items (0 until found) and each detail's key.
    QHash<TItemKey, int> keyIndex;
    QList<TItemKey> keys;
    QList<int> ids, detailKey;
    keyIndex.reserve(details.size());
    detailKey.reserve(details.size());
    // Details that share product and attributes share one key. Keys A, B, A give keys {A, B} and
    // detailKey {0, 1, 0}, so an item missing for A is made once and not twice.
    for (qsizetype i = 0; i < details.size(); ++i) {
        TItemKey key{products[i], details[i].Att1, details[i].Att2};
        auto it = keyIndex.constFind(key);
        if (it == keyIndex.cend()) {
            it = keyIndex.insert(key, int(keys.size()));
            // Moved only after the hash has taken its copy; the other way round an emptied key
            // would be stored.
            keys.append(std::move(key));
            // Equal keys got equal answers from the first look-up, so the item of the first detail
            // speaks for all of them.
            ids.append(found[i]);
        }
        detailKey.append(*it);
    }
    // Sorts an answer to its key by value, since the server promises no order for the returned
    // rows.
    const auto take = [&](int product, const QString &att1, const QString &att2, int item) {
        const auto it = keyIndex.constFind(TItemKey{product, att1, att2});
        if (it != keyIndex.cend())
            ids[*it] = item;
    };
    // The products and attributes of the keys without an item yet.
    QList<int> p;
    QStringList a1, a2;
    // Collects afresh on each call, because a look-up in between may have filled some of the
    // items. It tells whether any are left.
    const auto missing = [&] {
        p.clear();
        a1.clear();
        a2.clear();
        for (qsizetype k = 0; k < keys.size(); ++k)
            if (ids[k] == 0) {
                p.append(keys[k].Product);
                a1.append(keys[k].Att1);
                a2.append(keys[k].Att2);
            }
        return !p.isEmpty();
    };
    // Works on the lists as the last call of missing() left them, so that call has to come first.
    const auto lookUp = [&] {
        // One index probe a key: a join would read every item of the customer, those this
        // file made included, once a batch.
        RunSQL(q,
               QStringLiteral("select u.p, u.a1, u.a2, m.id from unnest(:PRODUCTS::int[], :A1::text[], :A2::text[]) as "
                              "u(p, a1, a2) cross join lateral ")
                   + ItemOfKey(QStringLiteral("u.p")) + QStringLiteral(" as m where m.id is not null"),
               {{QStringLiteral("PRODUCTS"), IdArrayText(p)},
                {QStringLiteral("A1"), TextArrayText(a1)},
                {QStringLiteral("A2"), TextArrayText(a2)},
                {QStringLiteral("CUSTOMER"), customerID}});
        for (; !q.Eof(); q.Next())
            take(q.Fields(0).AsInteger(), q.Fields(1).AsString(), q.Fields(2).AsString(), q.Fields(3).AsInteger());
        q.Close();
    };
    // When every item was found, neither the lock nor another statement is needed.
    if (missing()) {
        if (!locked) {
            // This mode holds off other writers of the table and lets plain reads go on. Another
            // workstation may have stored one of the keys between the first look-up and this lock,
            // hence the look-up that follows it; without it such an item would be made twice.
            RunSQL(q, QStringLiteral("lock table ITEMS in share row exclusive mode"));
            locked = true;
            lookUp();
        }
        // Asked again to drop the keys the look-up has just found; the insert must carry only the
        // rest.
        if (missing()) {
            // Empty attributes are stored as NULL and come back as '', so that take() meets the
            // same key it was sent with.
            RunSQL(q,
                   QStringLiteral("insert into ITEMS (ITEMID, PRODUCTID, CUSTOMERID, ITEMATT1, ITEMATT2, CREATEDATE, "
                                  "CREATEUID, STATUSID) select nextval('gen_itemid'), u.p, :CUSTOMER, nullif(u.a1, ''), "
                                  "nullif(u.a2, ''), now(), :UID, 1003 from unnest(:PRODUCTS::int[], :A1::text[], "
                                  ":A2::text[]) as u(p, a1, a2) returning ITEMID, PRODUCTID, coalesce(ITEMATT1, ''), "
                                  "coalesce(ITEMATT2, '')"),
                   {{QStringLiteral("PRODUCTS"), IdArrayText(p)},
                    {QStringLiteral("A1"), TextArrayText(a1)},
                    {QStringLiteral("A2"), TextArrayText(a2)},
                    {QStringLiteral("CUSTOMER"), customerID},
                    {QStringLiteral("UID"), import.Core().User().FUID}});
            // The caller hands this set on to WriteIntakeLines together with the lines, to tell
            // new items from stored ones.
            made.reserve(made.size() + p.size());
            for (; !q.Eof(); q.Next()) {
                const int item = q.Fields(0).AsInteger();
                take(q.Fields(1).AsInteger(), q.Fields(2).AsString(), q.Fields(3).AsString(), item);
                made.insert(item);
            }
            q.Close();
        }
    }
    // Back from keys to details: ids {71, 72} with detailKey {0, 1, 0} give {71, 72, 71}.
    QList<int> items;
    items.reserve(details.size());
    for (const int k : std::as_const(detailKey))
        items.append(ids[k]);
    return items;
}

// Imports one purchase-order file; the flags, counters and lists start empty and are not reset, so
// each file needs an object of its own. Run reads the records, Header writes the purchase order
// and keeps its IDs, Detail checks and queues, and FlushPending writes what waits.
class TDataCapturePOFile
{
public:
    // The helpers and this class all work on the import's WriteQuery, so a result has to be read
    // out and closed before a helper is called.
    TDataCapturePOFile(TImport &import, int logFileID)
        : FImport(import), FLogFileID(logFileID), FPO(import.Core(), import.WriteQuery()),
          FProductMaster(import.Core(), import.WriteQuery()), FLocation(import.Core(), import.WriteQuery()),
          FProducts(import), FQuery(import.WriteQuery())
    {
    }

    void Run(TImportFileRun &run)
    {
        FRun = &run;
        // A failure before the loop is put on the first record; an empty file has none to name.
        if (!run.Lines().isEmpty())
            run.SetCurrent(0);
        FLocation.SetDefaults();
        const QList<TLogLine> &lines = run.Lines();
        // The same purchase order sent again: its quantities would add up a second time.
        const int equal = reimport::EqualImportedFile(FQuery, FLogFileID);
        // Leaves before the test for an empty file at the end: a repeat counts no details and
        // would otherwise be refused as empty.
        if (equal != 0) {
            MarkRepeat(equal);
            run.SetCurrent(-1);
            return;
        }
        for (int i = 0; i < lines.size(); ++i) {
            run.SetCurrent(i);
            const QString type = RecordType(lines[i].InputLine);
            try {
                if (type == QLatin1String("H")) {
                    Header(lines[i].InputLine);
                    // Reached only when the header has been written; a refusal throws past it.
                    FCorrect << lines[i].LogDetailID;
                } else if (type == QLatin1String("D")) {
                    // Not noted as correct yet: the detail has only been checked and queued, and
                    // joins the list once its batch is written.
                    Detail(i, lines[i].InputLine);
                } else {
                    FCorrect << lines[i].LogDetailID;
                }
            } catch (const EImportError &) {
                // Waiting details come before this record in the file: theirs is the failure to report.
                const std::exception_ptr failure = std::current_exception();
                // Example: a detail on record 3 waits and clashes with another item, and record 5
                // has a bad quantity. This flush then throws for record 3, and the failure kept
                // from record 5 is dropped. If the flush passes, the kept failure goes out on its
                // own record. Other exceptions do not come here: after a server error PostgreSQL
                // refuses further statements in the transaction.
                Flush();
                run.SetCurrent(i);
                std::rethrow_exception(failure);
            }
            // Keeps the lists sent to the server to a bounded length, however long the file is.
            if (FPending.size() >= DataCaptureBatchSize)
                Flush();
            if (FImport.Progress())
                FImport.Progress()->Step();
        }
        // Writes the last, partly filled batch. It is needed without waiting details too, as it
        // also reports the header and other records as correct.
        Flush();
        // What fails from here on belongs to the file as a whole and not to its last record.
        run.SetCurrent(-1);
        // A purchase order without lines is nothing imported: the file says so and leaves nothing.
        if (FCounter == 0)
            throw EImportError(QStringLiteral("The file is empty."));
    }

private:
    // Every line of a file equal to one imported before: its details name their booking,
    // the others (and every line of the very file that booked them) stay correct.
    void MarkRepeat(int booking)
    {
        QList<int> already;
        QStringList data;
        for (const TLogLine &line : FRun->Lines()) {
            // When the booking is this very file, no line is marked as a repeat and all go to the
            // correct ones.
            if (booking != FLogFileID && RecordType(line.InputLine) == QLatin1String("D")) {
                already << line.LogDetailID;
                // The line number is this file's own; since the two files are equal it names the
                // same line in the booked one. The texts run parallel to the IDs in already.
                data << QStringLiteral("LOGFILEID=%1 LINENO=%2").arg(booking).arg(line.LineNo);
            } else {
                FCorrect << line.LogDetailID;
            }
        }
        reimport::MarkAlreadyImported(FQuery, already, data);
        FRun->LinesCorrect(FCorrect);
        FCorrect.clear();
    }

    void Header(const QString &line)
    {
        const TTags t(line);
        // Comes before the other tags are judged, so that an outdated form is named as such and
        // not blamed for a field it lacks.
        CheckVersion(t);
        const QString po = t("[pono]"), supplier = t("[suppliercode]"), dateText = t("[deliverydate]");
        const QString keys = QStringLiteral("|PO=") + po;
        // Supplier and order number are tested without the key part, which would have no order
        // number to show when that is the blank one.
        RequireText(supplier, QStringLiteral("Supplier code"), QStringLiteral("."));
        RequireText(po, QStringLiteral("Purchase order number"), QStringLiteral("."));
        RequireText(t("[clientcode]"), QStringLiteral("Client number"), QStringLiteral(".") + keys);
        RequireText(t("[customercode]"), QStringLiteral("Customer number"), QStringLiteral(".") + keys);
        // Stays invalid when the file gives no date; a blank date is allowed and is stored as
        // none.
        QDate delivery;
        if (!dateText.isEmpty() && !TryParseYMDDate(dateText, delivery))
            throw EImportError(QStringLiteral("Invalid delivery date.") + keys + QStringLiteral(" DELIVERYDATE=") + dateText);
        RequireText(t("[suppliername]"), QStringLiteral("Supplier name"), QStringLiteral(".") + keys);
        RequireText(t("[address1]"), QStringLiteral("Address 1"), QStringLiteral(".") + keys);
        // Stops a second header before it changes FPONo or writes anything, though its own fields
        // are judged first.
        if (FHaveHeader)
            throw EImportError(QStringLiteral("Multiple header lines in file.") + keys);
        FHaveHeader = true;
        FPONo = po;

        TCLocation &l = FLocation.Location();
        l.LocationTypeID = 1;
        l.LocationNo = supplier;
        l.LocationName1 = t("[suppliername]");
        l.Address1 = t("[address1]");
        l.Address2 = t("[address2]");
        l.PostalCode = t("[postalcode]");
        l.CountryCode = t("[countrycode]");
        l.Telephone = t("[telephone]");
        l.Ref1 = t("[destref]");
        // Must precede the purchase order, which takes its LocationID from this record.
        FLocation.WriteLocation(false);

        // A reference to the record inside FPO: filling it is what prepares the write below, and
        // the IDs are read back from it afterwards.
        TCPOHeader &h = FPO.POHeader();
        h = {};
        h.PONo = po;
        h.PODesc = t("[podesc]");
        // A given date becomes midnight of that day.
        h.DeliveryDate = delivery.isValid() ? QDateTime(delivery, QTime(0, 0)) : QDateTime();
        h.Ref1 = t("[poref1]");
        h.Ref2 = t("[poref2]");
        h.Ref3 = t("[poref3]");
        h.LocationID = l.LocationID;
        h.ClientID = FPO.GetClientID(t("[clientcode]"));
        h.CustomerID = FPO.GetCustomerID(t("[customercode]"));
        h.POSource = QStringLiteral("DATA CAPTURE");
        h.AllowPOUpdate = 1;
        h.AllowASNUpdate = 1;
        h.AllowManUpdate = 1;
        h.BlindReceive = 1;
        h.BlanketPO = FPO.GetAllowAdditionalItems();
        h.AllowOverReceive = FImport.Core().GetSystemKeyBool(FQuery, QStringLiteral("ALLOW_OVERRECEIVING")) ? 1 : 0;
        // Only "2" switches this and the next setting on; anything else, a missing tag included,
        // gives 0.
        h.AllowMixedItemPallet = t("[mixeditempallet]") == QLatin1String("2") ? 1 : 0;
        h.CombinePallet = t("[combinepallet]") == QLatin1String("2") ? 1 : 0;
        h.CreateDate = QDateTime::currentDateTime();
        h.CreateUID = 0;
        FPO.WritePOHeader(2);
        // Read after the write, from the same record. Every intake line refers to this ID, and the
        // items are looked up for the customer kept below it.
        FPOID = h.POID;
        FCustomerID = h.CustomerID;
    }

    void Detail(int index, const QString &line)
    {
        const TTags t(line);
        TDetail d = ReadDetail(t);
        // Counted before the checks; as a refusal ends the file, the numbers of the written
        // details have no gaps.
        ++FCounter;
        // Built only for a refusal: most records pass.
        const auto keys = [&] { return QStringLiteral("|PO=") + FPONo; };
        // Refers to d itself and not to a copy, so it may be used only until d is moved into the
        // queue.
        const auto skuKeys = [&] { return keys() + QStringLiteral(" SKU=") + d.SKU; };
        const QString qtyText = t("[qty]");
        // Details before the header would belong to no purchase order.
        if (!FHaveHeader)
            throw EImportError(QStringLiteral("Detail record before header|PO="));
        RequireText(d.DepNo, QStringLiteral("Department number"), QStringLiteral("."));
        RequireText(d.Style, QStringLiteral("Style number"), QStringLiteral(".") + keys());
        RequireText(d.StyleDesc, QStringLiteral("Style description"), QStringLiteral(".") + keys());
        RequireText(d.SKU, QStringLiteral("SKU/Item number"), QStringLiteral(".") + keys());
        RequireText(qtyText, QStringLiteral("Ordered quantity"), QStringLiteral(".") + skuKeys());
        // Nothing or less than nothing is no quantity to order.
        if (!ReadInt(qtyText, d.Qty) || d.Qty < 1)
            throw EImportError(QStringLiteral("Invalid ordered quantity.") + skuKeys() + QStringLiteral(" QTY=") + qtyText);
        if (!NumberOrBlank(d.Weight))
            throw EImportError(QStringLiteral("Invalid weight.") + skuKeys() + QStringLiteral(" WEIGHT=") + d.Weight);
        if (!NumberOrBlank(d.Cube))
            throw EImportError(QStringLiteral("Invalid cube.") + skuKeys() + QStringLiteral(" CUBE=") + d.Cube);
        // Each department is asked for once a file, and joins the set only when it exists.
        if (!FDepartments.contains(d.DepNo)) {
            if (!FProductMaster.DepartmentExists(d.DepNo))
                throw EImportError(QStringLiteral("Department number does not exist.|DEPNO=") + d.DepNo);
            FDepartments.insert(d.DepNo);
        }
        // With an H record at 0, a D at 1, another type at 2 and a D at 3, the last one gets Index
        // 3 and LineNo "2".
        d.Index = index;
        d.Input = line;
        d.LineNo = QString::number(FCounter);
        // Nothing of the detail is stored before the batch goes out; product, item and intake line
        // all wait for FlushPending.
        FPending.append(std::move(d));
    }

    // Writes the waiting details in file order; the first that fails is reported on its line.
    void Flush()
    {
        // An EImportError passes with the current line as FlushPending set it.
        try {
            FlushPending();
        } catch (const EImportError &) {
            throw;
        } catch (...) {
            // A server error of the batch belongs to no line that is known: it is the file's.
            FRun->SetCurrent(-1);
            throw;
        }
    }

    void FlushPending()
    {
        // Without waiting details there may still be headers or other records to report as
        // correct.
        if (FPending.isEmpty()) {
            FRun->LinesCorrect(FCorrect);
            FCorrect.clear();
            return;
        }
        // Empties the queue before anything is written, so no later flush can write these details
        // again, even if this one fails.
        const QList<TDetail> details = std::exchange(FPending, {});
        const QList<TLogLine> &lines = FRun->Lines();
        QList<int> found;
        // The order is fixed: an item needs its product, and an intake line needs its item.
        const QList<int> products = FProducts.Resolve(details, FCustomerID, found);
        QSet<int> madeItems;
        const QList<int> items =
            FindOrCreateItems(FImport, FCustomerID, products, details, found, FItemsLocked, madeItems);
        SetTypes(details, products);

        // The first detail whose product already has another item on the PO.
        int otherItemAt = -1;
        // When the setting allows several items for one SKU, the check is skipped and every detail
        // is written.
        if (!FImport.Core().GetSystemKeyBool(FQuery, QStringLiteral("ALLOWMULTI_ITEMS_PER_SKU"))) {
            // Loaded once, before this file's first intake lines are written; from then on
            // HoldItem keeps the list up to date by itself.
            if (!FItemsLoaded) {
                RunSQL(FQuery,
                       QStringLiteral("select distinct i.PRODUCTID, l.ITEMID from INTAKELINE l join ITEMS i on i.ITEMID = "
                                      "l.ITEMID where l.POID = :POID"),
                       {{QStringLiteral("POID"), FPOID}});
                // The answer of HoldItem is ignored here: a product that already has two items on
                // the order is no failure until a detail names it.
                for (; !FQuery.Eof(); FQuery.Next())
                    HoldItem(FQuery.Fields(0).AsInteger(), FQuery.Fields(1).AsInteger());
                FQuery.Close();
                FItemsLoaded = true;
            }
            for (int i = 0; i < details.size() && otherItemAt < 0; ++i)
                if (!HoldItem(products[i], items[i]))
                    otherItemAt = i;
        }
        QList<TCIntakeLine> intake;
        // Details ahead of the clash are written first, because a failure among them stands
        // earlier in the file and has to be reported instead. With five details and the clash at
        // 3, writable is 3: details 0 to 2 are written, then 3 is refused.
        const int writable = otherItemAt < 0 ? int(details.size()) : otherItemAt;
        intake.reserve(writable);
        for (int i = 0; i < writable; ++i) {
            TCIntakeLine &l = intake.emplace_back();
            l.POID = FPOID;
            l.ItemID = items[i];
            l.Quantity = details[i].Qty;
            l.InputLine = details[i].Input;
            l.IntakeLineNo = details[i].LineNo;
        }
        // Set by WriteIntakeLines to the place of the line that failed; -1 while none is known.
        // The intake lines are the first details in the same order, so the place fits both lists.
        int failed = -1;
        try {
            FPO.WriteIntakeLines(3, false, intake, failed, madeItems);
        } catch (...) {
            // Flush keeps this line for an EImportError and sets it back to the whole file for any
            // other exception.
            if (failed >= 0)
                FRun->SetCurrent(details[failed].Index);
            throw;
        }
        if (otherItemAt >= 0) {
            FRun->SetCurrent(details[otherItemAt].Index);
            throw EImportError(QStringLiteral("Multiple items with the same SKU number not allowed on a single PO.|PO=")
                               + FPONo + QStringLiteral(" SKU=") + details[otherItemAt].SKU);
        }
        // Only now are the details correct: each one of the batch has been written.
        FCorrect.reserve(FCorrect.size() + details.size());
        for (const TDetail &d : details)
            FCorrect << lines.at(d.Index).LogDetailID;
        FRun->LinesCorrect(FCorrect);
        FCorrect.clear();
    }

    // Notes the item of a product on the PO; false when the product has another there.
    bool HoldItem(int product, int item)
    {
        // The first item seen for a product is the one it keeps.
        const auto it = FItemOfProduct.find(product);
        if (it == FItemOfProduct.end()) {
            FItemOfProduct.insert(product, item);
            return true;
        }
        if (it.value() == item)
            return true;
        // No item equals SeveralItems, so the product stays refused. With product 10 on item 71,
        // item 72 returns false and sets the mark; item 71 returns false after that as well.
        it.value() = SeveralItems;
        return false;
    }

    // A given type makes the product of that type, a stored product included.
    void SetTypes(const QList<TDetail> &details, const QList<int> &products)
    {
        // Keyed by product, so that the last type given in the batch wins. With two rows for one
        // product the update below would leave it open which of them counts.
        QHash<int, QString> types;
        for (int i = 0; i < details.size(); ++i) {
            const QString &type = details[i].Type;
            if (type.isEmpty())
                continue;
            // Each type is ensured once a file, and before the update refers to it.
            if (!FTypes.contains(type)) {
                FProductMaster.EnsureProductType(type, type);
                FTypes.insert(type);
            }
            types.insert(products[i], type);
        }
        if (types.isEmpty())
            return;
        QList<int> ids;
        QStringList values;
        for (auto it = types.constBegin(); it != types.constEnd(); ++it) {
            ids << it.key();
            values << it.value();
        }
        // Products that already have the type are not written again; "is distinct from" also
        // catches those whose type is NULL, which "<>" would pass over.
        RunSQL(FQuery,
               QStringLiteral("update PRODUCTMASTER p set TYPENO = u.t from unnest(:IDS::int[], :TYPES::text[]) as u(id, t) "
                              "where p.PRODUCTID = u.id and p.TYPENO is distinct from u.t"),
               {{QStringLiteral("IDS"), IdArrayText(ids)}, {QStringLiteral("TYPES"), TextArrayText(values)}});
    }

    TImport &FImport;
    int FLogFileID;
    TIP_PO FPO;
    TIP_ProductMaster FProductMaster;
    TIP_Location FLocation;
    TProducts FProducts;
    TPgQuery &FQuery;
    // Set by Run before anything else uses it.
    TImportFileRun *FRun = nullptr;
    bool FHaveHeader = false;
    QString FPONo;
    // This and the customer below stay 0 until the header is written; Detail refuses to queue
    // anything before that.
    int FPOID = 0;
    int FCustomerID = 0;
    int FCounter = 0;
    QList<TDetail> FPending;
    // Log IDs of the lines that are done but not yet reported; emptied after each LinesCorrect.
    QList<int> FCorrect;
    QSet<QString> FDepartments, FTypes;
    bool FItemsLoaded = false;
    // Stands for a lock held by the transaction, so it is true only as long as the whole file runs
    // in one.
    bool FItemsLocked = false;
    // The item of each product on the PO, or SeveralItems.
    static constexpr int SeveralItems = -1;
    QHash<int, int> FItemOfProduct;
};

} // namespace datacapture

// The third argument stays unused. The importing object lives inside the run and goes with it.
bool ProcessFileDataCapturePO(TImport &import, int logFileID, bool &)
{
    using namespace datacapture;
    return import.RunFileMethod(logFileID,
                                [&](TImportFileRun &run) { TDataCapturePOFile(import, logFileID).Run(run); });
}

// Takes the records one by one and keeps the state between them in local variables: the header
// flag, the order number, the detail count and the departments already confirmed. Unlike the
// purchase order it does not look for an equal file imported before.
bool ProcessFileDataCaptureSO(TImport &import, int logFileID, bool &)
{
    using namespace datacapture;
    return import.RunFileMethod(logFileID, [&](TImportFileRun &run) {
        TCore &core = import.Core();
        TPgQuery &q = import.WriteQuery();
        TIP_Order order(core, q);
        TIP_SalesOrder salesOrder(core, q);
        TIP_Location location(core, q);
        TIP_ProductMaster productMaster(core, q);
        bool haveHeader = false;
        QString orderNo;
        int counter = 0;
        QSet<QString> departments;
        for (int i = 0; i < run.Lines().size(); ++i) {
            run.SetCurrent(i);
            const QString &line = run.Lines().at(i).InputLine;
            const QString type = RecordType(line);
            const TTags t(line);
            if (type == QLatin1String("H")) {
                CheckVersion(t);
                const QString no = t("[orderno]"), dueText = t("[duedate]"), priorityText = t("[priority]");
                const QString keys = QStringLiteral("|ORDER=") + no;
                QDate due;
                int priority = 0;
                RequireText(no, QStringLiteral("Order number"), QStringLiteral("."));
                if (!dueText.isEmpty() && !TryParseYMDDate(dueText, due))
                    throw EImportError(QStringLiteral("Invalid due date.") + keys + QStringLiteral(" DUEDATE=") + dueText);
                RequireText(priorityText, QStringLiteral("Priority"), QStringLiteral(".") + keys);
                if (!ReadInt(priorityText, priority))
                    throw EImportError(QStringLiteral("Priority is not a valid integer.") + keys);
                RequireText(t("[ordertype]"), QStringLiteral("Order type"), QStringLiteral(".") + keys);
                RequireText(t("[custno]"), QStringLiteral("Customer number"), QStringLiteral(".") + keys);
                RequireText(t("[custname]"), QStringLiteral("Customer name"), QStringLiteral(".") + keys);
                RequireText(t("[address1]"), QStringLiteral("Address 1"), QStringLiteral(".") + keys);
                RequireText(t("[clientcode]"), QStringLiteral("Zarn client number"), QStringLiteral(".") + keys);
                RequireText(t("[customercode]"), QStringLiteral("Zarn customer number"), QStringLiteral(".") + keys);
                if (haveHeader)
                    throw EImportError(QStringLiteral("Multiple header lines in file.|SO=") + no);
                haveHeader = true;
                orderNo = no;
                // Read before the location is looked up: a missing or bad setting refuses the
                // order even when the location has a check method of its own.
                int checkMethod = formatsettings::RequiredInteger(import, QStringLiteral("CHECKMETHODID"));
                int vas = 0, subPack = 0;
                // Holds for a new location only; a stored one replaces it with its own text.
                QString vasText = t("[vastext]");
                // Where several locations share the number, the one with the lowest ID decides.
                RunSQL(q,
                       QStringLiteral("select VAS, VASTEXT, SUBPACK, CHECKMETHODID from LOCATIONS where LOCATIONNO = :NO "
                                      "order by LOCATIONID limit 1"),
                       {{QStringLiteral("NO"), t("[custno]")}});
                if (!q.Eof()) {
                    vas = q.FieldByName("VAS").AsInteger();
                    vasText = q.FieldByName("VASTEXT").AsString();
                    subPack = q.FieldByName("SUBPACK").AsInteger();
                    // An empty check method leaves the system setting in force.
                    if (!q.FieldByName("CHECKMETHODID").IsNull())
                        checkMethod = q.FieldByName("CHECKMETHODID").AsInteger();
                    q.Close();
                } else {
                    // Closed before the location helper works on the same query.
                    q.Close();
                    location.SetDefaults();
                    TCLocation &l = location.Location();
                    l.LocationTypeID = 1;
                    l.LocationNo = t("[custno]");
                    l.LocationName1 = t("[custname]");
                    l.Address1 = t("[address1]");
                    l.Address2 = t("[address2]");
                    l.Address3 = t("[city]");
                    l.PostalCode = t("[postalcode]");
                    l.CountryCode = t("[countrycode]");
                    l.Telephone = t("[telephone]");
                    location.WriteLocation(false);
                    // A new location gets its indicator from the text: blank or only spaces gives
                    // 0, anything else 1.
                    vas = vasText.trimmed().isEmpty() ? 0 : 1;
                }
                // Only a stored location can fail this and the next test, as a new one has just
                // been given 0 or 1.
                if (vas != 0 && vas != 1)
                    throw EImportError(QStringLiteral("Invalid VAS indicator.") + keys + QStringLiteral(" VAS=")
                                       + QString::number(vas));
                if (subPack != 0 && subPack != 1)
                    throw EImportError(QStringLiteral("Invalid sub-pack indicator.") + keys + QStringLiteral(" SUBPACK=")
                                       + QString::number(subPack));
                const int clientID = order.GetClientID(t("[clientcode]"));
                // Written ahead of the order, which stores the SalesOrderID read from this record
                // further down.
                TCSalesOrder &s = salesOrder.SalesOrder();
                s = {};
                s.SalesOrderNo = no;
                s.ClientID = clientID;
                s.DestNo = t("[custno]");
                s.DestName1 = t("[custname]");
                s.DestAddress1 = t("[address1]");
                s.DestAddress2 = t("[address2]");
                s.DestCity = t("[city]");
                s.DestPostalCode = t("[postalcode]");
                s.DestCountryCode = t("[countrycode]");
                s.DestContact = t("[contact]");
                s.DestTelephone = t("[telephone]");
                salesOrder.WriteSalesOrder();
                // Has to come before the fields are filled, so that the file's values stand over
                // the defaults.
                order.SetDefaults();
                TCOrder &o = order.Order();
                o.ClientID = clientID;
                o.CustomerID = order.GetCustomerID(t("[customercode]"));
                o.OrderNo = no;
                o.Priority = priority;
                o.DueDate = due.isValid() ? QDateTime(due, QTime(0, 0)) : QDateTime();
                o.OrderTypeID = order.GetOrderTypeID(t("[ordertype]"));
                o.OrderSource = QStringLiteral("DATA CAPTURE");
                o.ExportTrigger = QStringLiteral("DESPATCH");
                o.CourierID = order.GetDefaultCourierID();
                o.ServiceLevelID = order.GetDefaultServiceLevelID();
                o.CheckMethodID = checkMethod;
                o.VAS = vas;
                o.VASText = vasText;
                o.SubPack = subPack;
                o.SalesOrderID = s.SalesOrderID;
                o.DestNo = t("[custno]");
                o.DestName1 = t("[custname]");
                o.DestAddress1 = t("[address1]");
                o.DestAddress2 = t("[address2]");
                o.DestCity = t("[city]");
                o.DestPostalCode = t("[postalcode]");
                o.DestCountryCode = t("[countrycode]");
                o.DestTelephone = t("[telephone]");
                o.DestContact = t("[contact]");
                o.DestHub = t("[hub]");
                o.DestRef = t("[destref]");
                o.CreateUID = 0;
                o.InputLine = line;
                // The details read OrderID and CustomerID from this same record, which is why a
                // detail before the header is refused.
                order.WriteOrderHeader(0);
            } else if (type == QLatin1String("D")) {
                TDetail d = ReadDetail(t);
                ++counter;
                const QString keys = QStringLiteral("|ORDER=") + orderNo;
                const QString qtyText = t("[qty]");
                int qty = 0;
                if (!haveHeader)
                    throw EImportError(QStringLiteral("Detail record before header|ORDER="));
                RequireText(d.DepNo, QStringLiteral("Department number"), QStringLiteral(".") + keys);
                RequireText(d.Style, QStringLiteral("Style number"), QStringLiteral(".") + keys);
                RequireText(d.StyleDesc, QStringLiteral("Style description"), QStringLiteral(".") + keys);
                RequireText(d.SKU, QStringLiteral("SKU"), QStringLiteral(".") + keys);
                RequireText(qtyText, QStringLiteral("Ordered quantity"), QStringLiteral(".") + keys);
                // Text that is no number and a number below 1 get different messages: "abc" fails
                // here, "0" in the next test.
                if (!ReadInt(qtyText, qty))
                    throw EImportError(QStringLiteral("Invalid ordered quantity.") + keys + QStringLiteral(" QTY=") + qtyText);
                if (qty < 1)
                    throw EImportError(QStringLiteral("Ordered quantity cannot be zero (or less).") + keys
                                       + QStringLiteral(" QTY=") + qtyText);
                const QString skuKeys = keys + QStringLiteral(" SKU=") + d.SKU;
                if (!NumberOrBlank(d.Weight))
                    throw EImportError(QStringLiteral("Invalid weight.") + skuKeys + QStringLiteral(" WEIGHT=") + d.Weight);
                if (!NumberOrBlank(d.Cube))
                    throw EImportError(QStringLiteral("Invalid cube.") + skuKeys + QStringLiteral(" CUBE=") + d.Cube);
                if (!departments.contains(d.DepNo)) {
                    if (!productMaster.DepartmentExists(d.DepNo))
                        throw EImportError(QStringLiteral("Department number does not exist.|DEPNO=") + d.DepNo);
                    departments.insert(d.DepNo);
                }
                // Called for each detail, also when the product is stored already or was named by
                // an earlier line.
                const int productID = core.CreateOrUpdateProduct(q, d.SKU, d.DepNo, d.Style, d.StyleDesc, d.Colour.left(10),
                                                                 d.ColourDesc, d.Size.left(10), d.SizeDesc, d.Weight,
                                                                 d.Cube, false);
                // The returned item is not used: the order line names product and attributes, and
                // this call sees to it that a matching item exists.
                core.FindOrCreateItem(q, productID, order.Order().CustomerID, d.Att1, d.Att2, QString(), QString(), QString(),
                                      QString(), QString(), QString());
                TCOrderLine &l = order.OrderLine();
                // The order keeps a single line record; clearing it stops values of the previous
                // detail from carrying over.
                l = {};
                l.OrderID = order.Order().OrderID;
                l.LineNo = counter;
                l.CustomerID = order.Order().CustomerID;
                l.ProductID = productID;
                l.Quantity = qty;
                l.InputLine = line;
                l.CreateUID = 0;
                // The flag tells a given attribute from a blank one: "Red" gives 1, empty text 0.
                // The second attribute works the same way.
                l.ItemAtt1Enabled = d.Att1.isEmpty() ? 0 : 1;
                l.ItemAtt1 = d.Att1;
                l.ItemAtt2Enabled = d.Att2.isEmpty() ? 0 : 1;
                l.ItemAtt2 = d.Att2;
                order.WriteOrderLine(3);
            }
            // Reached by every record that was not refused, those of other types included.
            run.LineCorrect(i);
            if (import.Progress())
                import.Progress()->Step();
        }
        // The test for an empty file concerns no single record, so its refusal is put on the file.
        run.SetCurrent(-1);
        // An order without lines is nothing imported: the file says so and leaves nothing.
        if (counter == 0)
            throw EImportError(QStringLiteral("The file is empty."));
    });
}
