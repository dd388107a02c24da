/*
 * Lists, saves and deletes named product dimensions and shows their cube as the measures are
 * typed. Measures arrive as texts and pass through one number parser, and the label and the stored
 * cube come from one formula, so they agree apart from rounding. Saving tests every text before it
 * opens a transaction. The commit is the last step of each write, so an exception on the way
 * leaves nothing committed.
 */
#include "setup/measures/uProductDimOptions.h"

#include "core/db/uDatabasePG.h"
#include "core/grid/uGridTools.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

namespace productdimoptions_detail {

// Expects a point as decimal sign; a blank text and "1,000" are refused. A failed conversion sets
// value to 0, so callers must go by the result and not by the value.
bool Number(const QString &text, double &value)
{
    bool ok = false;
    value = text.trimmed().toDouble(&ok);
    return ok;
}

// Takes millimetres and gives cubic metres, hence a division by 1000 for each side: 400, 300 and
// 200 give 0.4 * 0.3 * 0.2 = 0.024.
double Cube(double length, double width, double height)
{
    return length / 1000 * width / 1000 * height / 1000;
}

} // namespace productdimoptions_detail

TCProductDimOptions::TCProductDimOptions(TPgQuery &query) : FQuery(query) {}

QString TCProductDimOptions::ListSQL(const QString &sort)
{
    return QStringLiteral("Select OPTIONID, OPTIONDESC, LENGTHMM, WIDTHMM, HEIGHTMM, CUBE, WEIGHTKG, xmin::text as ROW_VERSION "
                          "From PRODUCTDIMOPTIONS") +
           OrderByClause(sort);
}

// The label is rounded to three decimals while Save stores the full value: 50, 50 and 50 show as
// 0.000 but are stored as 0.000125.
QString TCProductDimOptions::CubeLabel(const QString &length, const QString &width, const QString &height)
{
    double l = 0, w = 0, h = 0;
    if (!productdimoptions_detail::Number(length, l) || !productdimoptions_detail::Number(width, w) ||
        !productdimoptions_detail::Number(height, h))
        return QStringLiteral("Cube: ---");
    return QStringLiteral("Cube: ") + FormatThousands(productdimoptions_detail::Cube(l, w, h), 3);
}

void TCProductDimOptions::Save(int optionID, const QString &description, const QString &weight, const QString &length,
                               const QString &width, const QString &height, const TLoadedRows &loaded)
{
    if (description.trimmed().isEmpty())
        throw Exception(QStringLiteral("Please enter a dimension description"));
    double l = 0, w = 0, h = 0;
    if (!productdimoptions_detail::Number(length, l))
        throw Exception(QStringLiteral("The length entered is not a valid float value."));
    if (!productdimoptions_detail::Number(width, w))
        throw Exception(QStringLiteral("The width entered is not a valid float value."));
    if (!productdimoptions_detail::Number(height, h))
        throw Exception(QStringLiteral("The height entered is not a valid float value."));
    // The column is a number: a text that is none would only fail in the database.
    QVariant weightValue;
    // The weight may be left out: a blank text leaves the value unset, which is stored as NULL,
    // while a typed 0 is stored as 0.
    if (!weight.trimmed().isEmpty()) {
        double kg = 0;
        if (!productdimoptions_detail::Number(weight, kg))
            throw Exception(QStringLiteral("The weight entered is not a valid float value."));
        weightValue = kg;
    }
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    // Locks the row until the commit, so that it cannot change between the check and the update.
    // The check must precede the update, which gives the row a new version.
    CheckUnchanged(FQuery, loaded,
                   QStringLiteral("Select ") + RowVersionColumn(QStringLiteral("PRODUCTDIMOPTIONS")) + QStringLiteral(", OPTIONDESC, LENGTHMM, WIDTHMM, HEIGHTMM, WEIGHTKG From PRODUCTDIMOPTIONS "
                                  "Where OPTIONID = :ID For Update"),
                   {{QStringLiteral("ID"), optionID}}, RecordChangedText, QStringLiteral("The dimension no longer exists."));
    // Zero or less means a new option. A sequence number taken here is not given back on a
    // rollback, so gaps in the ids are normal.
    const int id = optionID > 0 ? optionID : GetNextSequenceValue(FQuery, QStringLiteral("gen_productdimoptions_id"));
    // One list serves both statements below, so a column added to the table has to be added here
    // and in both texts.
    const TSqlParams params = {{QStringLiteral("ID"), id},
                               {QStringLiteral("DESC"), description.trimmed()},
                               {QStringLiteral("LENGTH"), l},
                               {QStringLiteral("WIDTH"), w},
                               {QStringLiteral("HEIGHT"), h},
                               {QStringLiteral("CUBE"), productdimoptions_detail::Cube(l, w, h)},
                               {QStringLiteral("WEIGHT"), weightValue}};
    if (optionID > 0) {
        RunSQL(FQuery,
               QStringLiteral("Update PRODUCTDIMOPTIONS Set OPTIONDESC = :DESC, LENGTHMM = :LENGTH, WIDTHMM = :WIDTH, "
                              "HEIGHTMM = :HEIGHT, CUBE = :CUBE, WEIGHTKG = :WEIGHT Where OPTIONID = :ID"),
               params);
        // Has to be read before the query is closed or used again. Any count but one raises before
        // the commit.
        if (FQuery.RowsAffected() != 1)
            throw Exception(QStringLiteral("The dimension no longer exists."));
    } else {
        RunSQL(FQuery,
               QStringLiteral("Insert Into PRODUCTDIMOPTIONS (OPTIONID, OPTIONDESC, LENGTHMM, WIDTHMM, HEIGHTMM, CUBE, "
                              "WEIGHTKG) Values (:ID, :DESC, :LENGTH, :WIDTH, :HEIGHT, :CUBE, :WEIGHT)"),
               params);
    }
    FQuery.Close();
    transaction.Commit();
}

// An id that no longer exists deletes nothing and is committed without an error, unlike a change
// in Save.
void TCProductDimOptions::Delete(int optionID)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    RunSQL(FQuery, QStringLiteral("Delete From PRODUCTDIMOPTIONS Where OPTIONID = :ID"),
           {{QStringLiteral("ID"), optionID}});
    FQuery.Close();
    transaction.Commit();
}
