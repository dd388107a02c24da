/*
 * Builds the data of one sample label and sends it to a template. SampleFields is the single
 * source of the fixed values; BuildData walks it in order, slips the two dates in at set places,
 * and then appends numbered box and size pairs, a few fixed pairs and the error lines. The
 * finished list is handed to Print, which passes it to a TCLabelPrinting job and reports how many
 * rows that job spooled.
 */
#include "labels/uTestLabel.h"

#include "core/db/uDatabasePG.h"
#include "labels/uLabelPrinting.h"
#include "platform/db/pgquery.h"

namespace {

TTestLabelField field(const char *group, const char *caption, const char *token, const char *value)
{
    return {QString::fromUtf8(group), QString::fromUtf8(caption), QString::fromUtf8(token), QString::fromUtf8(value)};
}

QString dmy(const QDate &date)
{
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

TCTestLabel::TCTestLabel(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

const QList<TTestLabelField> &TCTestLabel::SampleFields()
{
    // BuildData looks for the tokens "[ducount]", "[huweight]" and "[refno]" in this list.
    // Renaming or removing one of them loses the HU count, the ship-from date or the print date
    // from the label, without any error.
    static const QList<TTestLabelField> fields = {
        field("Destination", "Order", "[orderno]", "SO-000123"),
        field("Destination", "Customer/Dest no", "[destno]", "C0042"),
        field("Destination", "Name", "[destname1]", "Sample Outfitters"),
        field("Destination", "Name 2", "[destname2]", "Receiving dock 2"),
        field("Destination", "Address 1", "[destaddress1]", "12 Example Road"),
        field("Destination", "Address 2", "[destaddress2]", "Unit 4"),
        field("Destination", "City", "[destcity]", "Testville"),
        field("Destination", "Postal code", "[destpostalcode]", "9999"),
        field("Destination", "Country code", "[destcountrycode]", "ZZ"),
        field("Destination", "Ref 1", "[destref]", "REF-A1"),
        field("Destination", "Ref 2", "[destref2]", "REF-B2"),
        field("Destination", "Contact", "[destcontact]", "A. Sample"),
        field("Destination", "Telephone", "[desttelephone]", "000 000 0000"),
        field("Destination", "Service level", "[servicelevelcode]", "ONP"),
        field("Destination", "Dest hub", "[desthub]", "HUB1"),
        field("Destination", "Town code", "[desttowncode]", "TV1"),
        field("HU", "HU", "[huno]", "HU00001234"),
        field("HU", "Tracking no", "[trackingno]", "TRK0000000001"),
        field("Destination", "Note 1", "[note1]", "Handle with care"),
        field("HU", "Seq no", "[seqno]", "1"),
        field("HU", "DU count", "[ducount]", "3"),
        field("HU", "DU qty", "[duqty]", "24"),
        field("HU", "HU weight", "[huweight]", "12.5"),
        field("Product", "Supplier/Client", "[clientname]", "Demo Client"),
        field("Product", "Pack qty", "[packqty]", "6"),
        field("Product", "Ref no", "[refno]", "PO-7788"),
        field("DU", "DU", "[duno]", "DU00005678"),
        field("DU", "Dim code", "[dimcode]", "BOX-M"),
        field("DU", "Bin", "[binno]", "A-01-02"),
        field("HU", "DestRef-Seq", "[destref-seqno]", "REF-A1-1"),
        field("Product", "Style no", "[styleno]", "ST100"),
        field("Product", "Style desc", "[styledesc]", "Sample shirt"),
        field("Product", "Colour desc", "[colourdesc]", "Blue"),
        field("Product", "Size desc", "[sizedesc]", "Medium"),
        field("Product", "SKU", "[skuno]", "SKU-100-BL-M"),
        field("Product", "Item att 1", "[itematt1]", "Lot 7"),
        field("Product", "Item att 2", "[itematt2]", "Grade A"),
        field("DU", "Priority", "", "5"),
    };
    return fields;
}

std::unique_ptr<TCDataStringList> TCTestLabel::BuildData(const QDate &shipFromDate, const QDate &printDate,
                                                         const QString &errorText)
{
    auto data = std::make_unique<TCDataStringList>();
    const auto &fields = SampleFields();
    QString duCount;
    for (const TTestLabelField &f : fields) {
        // Remembered for "[hucount]" further down, so the DU count and the HU count on the sample
        // label show the same number, 3 with the present list.
        if (f.Token == QLatin1String("[ducount]"))
            duCount = f.Value;
        // An entry without a token adds no pair to the label data.
        if (!f.Token.isEmpty())
            data->Add(f.Token, f.Value);
        // The dates are arguments and not part of the static list, so they are woven in by
        // position: the ship-from date directly after the HU weight, the print date directly after
        // the reference number.
        if (f.Token == QLatin1String("[huweight]"))
            data->Add(QStringLiteral("[shipfromdate]"), dmy(shipFromDate));
        if (f.Token == QLatin1String("[refno]"))
            data->Add(QStringLiteral("[printdate]"), dmy(printDate));
    }
    const char *boxes[] = {"BOX-S", "BOX-M", "BOX-L", "BOX-XL"};
    // The tokens count from 1 and the array from 0, hence i - 1: "[dimcode_2]" is BOX-M with
    // "[dimqty_2]" 2. The upper bound has to match the number of entries in boxes.
    for (int i = 1; i <= 4; ++i) {
        data->Add(QStringLiteral("[dimcode_%1]").arg(i), QString::fromLatin1(boxes[i - 1]));
        data->Add(QStringLiteral("[dimqty_%1]").arg(i), QString::number(i));
    }
    // Sixteen size and quantity pairs, the quantity being twice the index: "[size_5]" is S5 and
    // "[qty_5]" is 10.
    for (int i = 1; i <= 16; ++i) {
        data->Add(QStringLiteral("[size_%1]").arg(i), QStringLiteral("S%1").arg(i));
        data->Add(QStringLiteral("[qty_%1]").arg(i), QString::number(i * 2));
    }
    data->Add(QStringLiteral("[techindex]"), QStringLiteral("T-01"));
    // Repeats the first three size and quantity pairs of the loop above as one text, so a change
    // to that formula should be carried over here.
    data->Add(QStringLiteral("[eandata]"), QStringLiteral("S1:2,S2:4,S3:6"));
    data->Add(QStringLiteral("[palletno]"), QStringLiteral("PLT000099"));
    data->Add(QStringLiteral("[deliveryid]"), QStringLiteral("multi"));
    data->Add(QStringLiteral("[asnno]"), QStringLiteral("multi"));
    data->Add(QStringLiteral("[hucount]"), duCount);
    data->Add(QStringLiteral("[asncaseno]"), QStringLiteral("CASE-0001"));
    // Added last, after every fixed pair, straight into the same list.
    TCLabelPrinting::AddErrorLines(errorText, *data);
    return data;
}

int TCTestLabel::Print(int templateID, std::unique_ptr<TCDataStringList> data)
{
    TCLabelPrinting printing(FCore, FQuery);
    // The job takes over the data, so the caller's pointer is empty afterwards and another print
    // needs a fresh BuildData.
    printing.AddLabel(std::move(data));
    StartQueryTransaction(FQuery, false);
    try {
        printing.PrintWithTemplateID(templateID);
        EndQueryTransaction(FQuery, true);
    } catch (...) {
        RollbackQuietly(FQuery);
        throw;
    }
    return printing.SpoolCount();
}
