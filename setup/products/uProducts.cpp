/*
 * Reads one product for the editor and writes it back, turning the editor's texts into typed
 * parameters. EditorColumns is the shared table from which Save builds the column list, the
 * placeholders and most of the parameter values. An edit starts with Load, which hands out the row
 * together with its version, and ends with Save, which checks the row against what was loaded,
 * under a row lock, before updating. The checks that need no database come first; the SKU rules
 * and the write then share one transaction.
 */
#include "setup/products/uProducts.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "platform/os/regex.h"

#include <QStringList>

namespace {

using K = TProductColumnKind;

// "1,234.50 " becomes "1234.50". A text of commas and blanks only becomes empty, which the float
// rule writes as NULL.
QString PlainNumber(QString text)
{
    // Shown with thousands separators; written without them.
    return text.remove(QLatin1Char(',')).trimmed();
}

} // namespace

TCProducts::TCProducts(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

const QList<TProductColumn> &TCProducts::EditorColumns()
{
    // The names go into the SQL as they stand and serve as placeholders and as keys of the values
    // map too. A column the caller leaves out of the map is written from an empty text, so an
    // update clears its old value and does not keep it.
    static const QList<TProductColumn> columns = {
        {"GROUPNO", K::Text},          {"DEPARTMENTNO", K::Text},     {"TYPENO", K::Text},
        {"STYLENO", K::Text},          {"STYLEDESC", K::Text},        {"COLOURCODE", K::Text},
        {"COLOURDESC", K::Text},       {"SIZECODE", K::Text},         {"SIZEDESC", K::Text},
        {"SIZESORT", K::Integer},      {"SKUNO", K::Text},            {"PACKQTY", K::Text},
        {"COSTPRICE", K::Text},        {"SELLPRICE", K::Text},        {"PRODUCTWEIGHT", K::Text},
        {"PRODUCTLENGTH", K::Float},   {"PRODUCTWIDTH", K::Float},    {"PRODUCTHEIGHT", K::Float},
        {"PRODUCTCUBE", K::Float},     {"LOTDIMENSIONID", K::Integer}, {"LOTQTY", K::Integer},
        {"COUNTRYCODE", K::Text},      {"SEASONCODE", K::Text},       {"TIMEPERIOD", K::Text},
        {"TECHINDEX", K::Text},        {"CHILDQTY", K::Integer},      {"PARENTQTY", K::Integer},
        {"CONTROLLERCODE", K::Text},   {"CONTROLLERNAME", K::Text},   {"GRADE", K::Text},
        {"SUPPLIERTYPE", K::Text},     {"SUPPLIERNAME", K::Text},     {"SUPPLIERCITY", K::Text},
        {"SERIALCONTROLLED", K::Check}, {"CANEXPIRE", K::Check},      {"WEIGHABLEITEM", K::Check},
        {"BLOCKED", K::Check},         {"SCANNABLE", K::Check},       {"REF1", K::Text},
        {"REF2", K::Text},             {"FULLDESC", K::Text},         {"SERIALTEMPLATEREGEX", K::Text},
    };
    return columns;
}

// Needs no database, so the dialog can call it before Save, which runs it again. The first failure
// ends it, and rplLimit is set only once the checks before it have passed.
QString TCProducts::CheckText(const TProductValues &values, int &rplLimit)
{
    const QString regex = values.value(QStringLiteral("SERIALTEMPLATEREGEX"));
    if (!regex.isEmpty()) {
        try {
            // Compiling is the test: an invalid pattern raises, and the exception is turned into
            // the message.
            TRegEx(regex).Compile();
        } catch (const std::exception &) {
            return QStringLiteral("Template Regular Expression invalid.");
        }
    }
    if (values.value(QStringLiteral("STYLENO")).trimmed().isEmpty())
        return QStringLiteral("Please enter a style number");
    if (values.value(QStringLiteral("STYLEDESC")).trimmed().isEmpty())
        return QStringLiteral("Please enter a style description");
    if (values.value(QStringLiteral("SKUNO")).trimmed().isEmpty())
        return QStringLiteral("Please enter a SKU number");
    const QString limit = values.value(QStringLiteral("RPLLIMIT")).trimmed();
    // A blank limit stays 0 and is stored as 0, not NULL; "12a" or a number too large for int
    // clears ok and is refused.
    rplLimit = 0;
    if (!limit.isEmpty()) {
        bool ok = false;
        rplLimit = limit.toInt(&ok);
        if (!ok)
            return QStringLiteral("RPL Limit is not a valid integer");
    }
    if (values.value(QStringLiteral("DEPARTMENTNO")).trimmed().isEmpty())
        return QStringLiteral("Please select a department");
    return QString();
}

bool TCProducts::Load(int productID, QMap<QString, QVariant> &row, TLoadedRows *loaded)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    FQuery.Close();
    // xmin is the PostgreSQL id of the transaction that wrote this row version, so it changes when
    // someone else updates the row, which lets a later save notice it.
    FQuery.SetSQL(QStringLiteral("Select p.*, p.xmin::text as ROW_VERSION From PRODUCTMASTER p Where p.PRODUCTID = :PRODUCTID"));
    FQuery.ParamByName("PRODUCTID").SetAsInteger(productID);
    FQuery.Open();
    const bool found = !FQuery.IsEmpty();
    // Taken while the query is still open on the row, before Close drops it.
    if (loaded)
        *loaded = TLoadedRows::Current(FQuery);
    row.clear();
    // The keys are upper-cased, as PostgreSQL reports unquoted names in lower case and the dialog
    // looks columns up by names such as "STYLENO".
    if (found)
        for (int i = 0; i < FQuery.FieldCount(); ++i)
            row.insert(FQuery.Fields(i).FieldName().toUpper(), FQuery.Fields(i).AsVariant());
    FQuery.Close();
    transaction.Rollback();
    return found;
}

int TCProducts::Save(int productID, const TProductValues &values, const TLoadedRows &loaded)
{
    int rplLimit = 0;
    const QString failed = CheckText(values, rplLimit);
    if (!failed.isEmpty())
        throw Exception(failed);

    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    const QString sku = values.value(QStringLiteral("SKUNO")).trimmed();
    if (SelectInt(FQuery, QStringLiteral("Select Count(*) From PRODUCTBARCODES Where BARCODEVALUE = :SKUNO"),
                  {{QStringLiteral("SKUNO"), sku}}) > 0)
        throw Exception(QStringLiteral("Barcode '") + sku + QStringLiteral("' already exists in the Product Barcodes table"));

    // A second product with one SKU would make every look-up by SKU ambiguous, so an edit
    // is held to the rule of a new product.
    FQuery.Close();
    // For a new product productID is 0, so the inequality excludes no product with a positive id;
    // for an edit it leaves out the product itself, which would otherwise clash with its own SKU.
    FQuery.SetSQL(QStringLiteral("Select To_Char(CREATEDATE, 'DD/MM/YYYY') From PRODUCTMASTER Where SKUNO = :SKUNO "
                                 "and PRODUCTID <> :PRODUCTID Order by PRODUCTID Limit 1"));
    FQuery.ParamByName("SKUNO").SetAsString(sku);
    FQuery.ParamByName("PRODUCTID").SetAsInteger(productID);
    FQuery.Open();
    if (!FQuery.IsEmpty()) {
        const QString created = FQuery.Fields(0).AsString();
        FQuery.Close();
        throw Exception(QStringLiteral("A product already exists with this SKU number (Created: ") + created +
                        QStringLiteral(")"));
    }
    FQuery.Close();

    const bool adding = productID <= 0;
    const int id = adding ? GetNextSequenceValue(FQuery, QStringLiteral("GEN_PRODUCTID")) : productID;
    QStringList names;
    for (const TProductColumn &column : EditorColumns())
        names << column.Name;
    names << QStringLiteral("STORAGETYPEID") << QStringLiteral("RPLLIMIT");
    // For Update locks the row until the transaction ends, so nobody can change it between this
    // comparison and the update.
    if (!adding)
        CheckUnchanged(FQuery, loaded,
                       QStringLiteral("Select ") + RowVersionColumn(QStringLiteral("PRODUCTMASTER")) + QStringLiteral(", ") + names.join(QStringLiteral(", ")) +
                           QStringLiteral(" From PRODUCTMASTER Where PRODUCTID = :ID For Update"),
                       {{QStringLiteral("ID"), id}}, RecordChangedText, QStringLiteral("The product no longer exists."));
    QString sql;
    if (adding) {
        // The placeholder has the column's name, so GROUPNO is written from :GROUPNO and the loop
        // below can bind by column name.
        QStringList params;
        for (const QString &name : names)
            params << QLatin1Char(':') + name;
        sql = QStringLiteral("Insert Into PRODUCTMASTER (PRODUCTID, CREATEDATE, CREATEUID, ") +
              names.join(QStringLiteral(", ")) + QStringLiteral(") Values (:PRODUCTID, now(), :CREATEUID, ") +
              params.join(QStringLiteral(", ")) + QStringLiteral(")");
    } else {
        QStringList sets;
        for (const QString &name : names)
            sets << name + QStringLiteral(" = :") + name;
        sql = QStringLiteral("Update PRODUCTMASTER Set ") + sets.join(QStringLiteral(", ")) +
              QStringLiteral(" Where PRODUCTID = :PRODUCTID");
    }
    FQuery.Close();
    FQuery.SetSQL(sql);
    FQuery.ParamByName("PRODUCTID").SetAsInteger(id);
    if (adding)
        FQuery.ParamByName("CREATEUID").SetAsInteger(FCore.User().FUID);
    for (const TProductColumn &column : EditorColumns()) {
        const QString text = values.value(column.Name);
        switch (column.Kind) {
        case K::Text:
            SetParamString(FQuery, column.Name, text);
            break;
        case K::Integer:
            SetParamIntText(FQuery, column.Name, text.trimmed());
            break;
        case K::Float:
            SetParamFloatText(FQuery, column.Name, PlainNumber(text));
            break;
        case K::Check:
            // Anything but "1", a missing key included, is written as false.
            SetParamBool(FQuery, column.Name, text == QLatin1String("1"));
            break;
        }
    }
    // 0 is written as NULL, and "[none]" as -1.
    SetParamInt(FQuery, "STORAGETYPEID", values.value(QStringLiteral("STORAGETYPEID")).toInt());
    FQuery.ParamByName("RPLLIMIT").SetAsInteger(rplLimit);
    FQuery.Execute();
    // An update that matches no row is no error to the database, so the count is what shows it;
    // raising here leaves before the commit.
    if (FQuery.RowsAffected() != 1) {
        FQuery.Close();
        throw Exception(QStringLiteral("The product no longer exists."));
    }
    FQuery.Close();
    transaction.Commit();
    return id;
}
