/*
 * Finds the products on a delivery that lack a weight or a cube and stores the measured value.
 * MissingSQL lists them with their row version, which the caller gives back to ApplyToProduct so
 * that a product changed meanwhile is noticed. The text helpers turn a reading for several units
 * into the value of one.
 */
#include "receiving/deliveries/uIntakeProductMeasures.h"

#include "core/db/uDatabasePG.h"
#include "core/db/uLoadedRows.h"
#include "platform/db/pgquery.h"

namespace {

// A column name cannot be a bound value, so it is put into the SQL text; it comes from these two
// literals alone.
QString Column(TIntakeMeasure measure)
{
    return measure == TIntakeMeasure::Weight ? QStringLiteral("PRODUCTWEIGHT") : QStringLiteral("PRODUCTCUBE");
}

} // namespace

TCIntakeProductMeasures::TCIntakeProductMeasures(TCore &core, TPgQuery &query) : FCore(core), FQuery(query)
{
    (void)FCore;
}

QString TCIntakeProductMeasures::MissingSQL(TIntakeMeasure measure)
{
    // Null and 0 both count as missing, so a product leaves the list once a value other than 0 is
    // stored.
    return QStringLiteral("select distinct c.PRODUCTID, c.STYLENO, c.STYLEDESC, c.COLOURDESC, c.SIZEDESC, c.SKUNO, %2 "
                          "from INTAKELINE a join ITEMS b on b.ITEMID = a.ITEMID "
                          "join PRODUCTMASTER c on c.PRODUCTID = b.PRODUCTID "
                          "where a.DELIVERYID = :DELIVERYID and coalesce(c.%1, 0) = 0 order by c.STYLENO, c.SKUNO")
        .arg(Column(measure), RowVersionColumn(QStringLiteral("PRODUCTMASTER"), QStringLiteral("c")));
}

void TCIntakeProductMeasures::ApplyToProduct(TIntakeMeasure measure, int productID, const TLoadedRows &loaded,
                                             double value)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    // Locks the product row and compares it before writing.
    CheckUnchanged(FQuery, loaded,
                   QStringLiteral("select ") + RowVersionColumn(QStringLiteral("PRODUCTMASTER")) +
                       QStringLiteral(" from PRODUCTMASTER where PRODUCTID = :PRODUCTID for update"),
                   {{QStringLiteral("PRODUCTID"), productID}});
    RunSQL(FQuery, QStringLiteral("update PRODUCTMASTER set %1 = :VALUE where PRODUCTID = :PRODUCTID").arg(Column(measure)),
           {{QStringLiteral("VALUE"), value}, {QStringLiteral("PRODUCTID"), productID}});
    transaction.Commit();
}

// Writes to every product of the style, including those that already have a value, and compares no
// row versions.
void TCIntakeProductMeasures::ApplyToStyle(TIntakeMeasure measure, const QString &styleNo, double value)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    const QString style = measure == TIntakeMeasure::Cube ? styleNo.trimmed() : styleNo;
    RunSQL(FQuery, QStringLiteral("update PRODUCTMASTER set %1 = :VALUE where STYLENO = :STYLENO").arg(Column(measure)),
           {{QStringLiteral("VALUE"), value}, {QStringLiteral("STYLENO"), style}});
    transaction.Commit();
}

// Rounds to whole grams: 0.0496 kg becomes 50 and passes, 0.0494 kg becomes 49 and is refused.
QString TCIntakeProductMeasures::WeightReadingRefusal(double kilograms)
{
    // Compared in grams, so that a reading of exactly 0.05 kg passes.
    if (qRound64(kilograms * 1000.0) < 50)
        return QStringLiteral("Invalid weight: ") + QString::number(kilograms)
               + QStringLiteral("kg. Please re-weigh the product.");
    return {};
}

QString TCIntakeProductMeasures::UnitWeightText(double kilograms, int units)
{
    // 1 kg over 3 units gives "0.33".
    return QString::number(kilograms / units, 'f', 2);
}

QString TCIntakeProductMeasures::UnitCubeText(double dimensionCube, int units)
{
    // Unit cubes are small: 0.05 over 12 gives "0.004167", where two decimals would leave "0.00".
    return QString::number(dimensionCube / units, 'f', 6);
}
