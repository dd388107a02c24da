/*
 * Finds a product by a typed code and reads or overwrites its five measures. For a checked save,
 * FindProduct gives the id, HasMeasures reports whether there is something to overwrite and hands
 * out the row as read, and Save takes that row back to refuse a change made in between. Both read
 * through the same select, so the row shown and the row checked have the same columns.
 */
#include "setup/measures/uProductMeasures.h"

#include "core/db/uDatabasePG.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

namespace productmeasures_detail {

// A blank text is NULL; anything else must be a number.
QVariant Measure(const QString &text)
{
    QString t = text.trimmed();
    // Commas are dropped as thousands separators, so "1,250.5" is stored as 1250.5; the decimal
    // sign is the point. A text of nothing but commas ends up blank and so becomes NULL.
    t.remove(u',');
    if (t.isEmpty())
        return QVariant();
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text.trimmed()));
    return v;
}

} // namespace productmeasures_detail

TCProductMeasures::TCProductMeasures(TPgQuery &query) : FQuery(query) {}

int TCProductMeasures::FindProduct(const QString &code)
{
    const TSqlParams params = {{QStringLiteral("CODE"), code.trimmed()}};
    // -1 stands for not found. Should several products share the SKU, the one with the lowest
    // PRODUCTID is taken.
    int id =
        SelectInt(FQuery, QStringLiteral("Select PRODUCTID From PRODUCTMASTER Where SKUNO = :CODE Order by PRODUCTID"),
                  params, -1);
    // Barcodes are searched only when no SKU matched, so a code that is the SKU of one product and
    // a barcode of another finds the first.
    if (id < 0)
        id = SelectInt(FQuery,
                       QStringLiteral("Select PRODUCTID From PRODUCTBARCODES Where BARCODEVALUE = :CODE "
                                      "Order by PRODUCTBARCODEID"),
                       params, -1);
    FQuery.Close();
    if (id < 0)
        throw Exception(QStringLiteral("Could not find a product that matches the entered SKU number."));
    return id;
}

namespace {

// Ends with the Where condition so that Save can append " For Update" to it.
const QString kMeasuresSQL = QStringLiteral("Select PRODUCTWEIGHT, PRODUCTCUBE, PRODUCTLENGTH, PRODUCTWIDTH, "
                                            "PRODUCTHEIGHT, ") +
                             RowVersionColumn(QStringLiteral("PRODUCTMASTER")) +
                             QStringLiteral(" From PRODUCTMASTER Where PRODUCTID = :ID");

} // namespace

bool TCProductMeasures::HasMeasures(int productID, TLoadedRows *loaded)
{
    RunSQL(FQuery, kMeasuresSQL, {{QStringLiteral("ID"), productID}});
    bool stored = false;
    // The row version is never null, so without leaving it out every product would seem to have
    // measures. A stored 0 counts as a measure; a product that does not exist gives false.
    if (!FQuery.IsEmpty())
        for (int i = 0; i < FQuery.FieldCount(); ++i)
            stored = stored || (!FQuery.Fields(i).IsNull() && FQuery.Fields(i).FieldName().compare(RowVersionField, Qt::CaseInsensitive) != 0);
    // Must be taken before the close below, while the query still holds the row.
    if (loaded)
        *loaded = TLoadedRows::Current(FQuery);
    FQuery.Close();
    return stored;
}

void TCProductMeasures::Save(int productID, const TProductMeasures &measures, const TLoadedRows &loaded)
{
    // The texts are converted before the transaction starts, so one that is no number raises
    // before the database is touched.
    const TSqlParams params = {{QStringLiteral("WEIGHT"), productmeasures_detail::Measure(measures.Weight)},
                               {QStringLiteral("CUBE"), productmeasures_detail::Measure(measures.Cube)},
                               {QStringLiteral("LENGTH"), productmeasures_detail::Measure(measures.Length)},
                               {QStringLiteral("WIDTH"), productmeasures_detail::Measure(measures.Width)},
                               {QStringLiteral("HEIGHT"), productmeasures_detail::Measure(measures.Height)},
                               {QStringLiteral("ID"), productID}};
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    // The lock holds until the commit, so the row that was checked is the row that gets updated.
    CheckUnchanged(FQuery, loaded, kMeasuresSQL + QStringLiteral(" For Update"), {{QStringLiteral("ID"), productID}}, RecordChangedText, QStringLiteral("The product no longer exists."));
    RunSQL(FQuery,
           QStringLiteral("Update PRODUCTMASTER Set PRODUCTWEIGHT = :WEIGHT, PRODUCTCUBE = :CUBE, "
                          "PRODUCTLENGTH = :LENGTH, PRODUCTWIDTH = :WIDTH, PRODUCTHEIGHT = :HEIGHT "
                          "Where PRODUCTID = :ID"),
           params);
    if (FQuery.RowsAffected() != 1)
        throw Exception(QStringLiteral("The product no longer exists."));
    FQuery.Close();
    transaction.Commit();
}
