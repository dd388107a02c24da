/*
 * Repairs users, dictionary settings, locations, order print options and stored integration
 * documents, mostly in one transaction for each action. Preconditions such as rights, an already
 * applied update or a column that is gone are tested before any write, and a failing write rolls
 * the whole action back. Results are read into memory before FQuery is used again, except in the
 * product listing, which writes nothing. Methods that return a number give the rows handled, with
 * -1 for a refusal or failure.
 */
#include "dbadmin/repairs/uMasterDataRepairs.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/db/uSchemaProbes.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/users/uUsers.h"
#include "core/util/uStrings.h"
#include "platform/db/pgquery.h"

#include <QVariant>

namespace {

// ACCESSLEVELID of the users whose password is reset; other levels are not touched.
constexpr int OperatorAccessLevel = 20;

// One setting to insert. A null desc is stored as NULL. The texts are read as Latin-1, so other
// characters would come out wrong.
struct TDictionaryRow
{
    const char *name;
    const char *value;
    const char *desc;
};

// The GROUPNO row doubles as the mark that this update has run, as InsertDictionaryItems looks for
// it. Without it, each run would delete and insert the whole dictionary again.
const TDictionaryRow DictionaryRows[] = {
    {"GROUPNO", "Group", "Product group"},
    {"DEPARTMENTDESC", "Department", "Product department description"},
    {"TYPENO", "Type", "Product type number"},
    {"STYLENO", "Style", "Product style number"},
    {"STYLEDESC", "Style desc", "Product style description"},
    {"COLOURCODE", "Colour code", "Product colour code"},
    {"COLOURDESC", "Colour desc", "Product colour description"},
    {"SIZECODE", "Size code", "Product size code"},
    {"SIZEDESC", "Size desc", "Product size description"},
    {"SKUNO", "SKU", "Product SKU number"},
    {"ITEMATT1", "Grade", "Product grade(A, B or C)"},
    {"ITEMATT2", "SO", "Sales order item number"},
    {"ITEMATT3", "[none]", nullptr},
    {"ITEMATT4", "[none]", nullptr},
    {"ITEMATT5", "[none]", nullptr},
};

} // namespace

const QString TCMasterDataRepairs::ResetPasswordKey = QStringLiteral("OPERATOR_RESET_PASSWORD");

// Holds references only; both objects must live longer than the repair.
TCMasterDataRepairs::TCMasterDataRepairs(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

// Checks the user's right, then the stored password, then asks, all before a transaction is
// opened, so a refusal at these stages writes nothing. The operator is asked a second time before
// the commit, when the number of changed users is known.
int TCMasterDataRepairs::ResetPasswords()
{
    if (!FCore.HasAction(QStringLiteral("Users_ResetPassword"))) {
        ShowError(QStringLiteral("You do not have the right to reset passwords."));
        return -1;
    }
    // The value is never shown nor logged; an unusable one would lock every operator out.
    const QString password = FCore.GetSystemKey(FQuery, ResetPasswordKey);
    if (password.isEmpty() || !TUserService::PasswordMeetsPolicy(password)) {
        ShowError(QStringLiteral("The reset password (setting OPERATOR_RESET_PASSWORD) is not set or does not "
                                 "meet the password rules. No password was changed."));
        return -1;
    }
    if (!Confirm(QStringLiteral("Reset the passwords of all users of the \"operator\" access level to the "
                                "reset password?")))
        return -1;
    try {
        TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
        // Same server-made hash as the password change stores and the login checks.
        RunSQL(FQuery,
               QStringLiteral("Update SYSUSERS Set USERPASSWORD = crypt(:PASSWORD, gen_salt('bf')) "
                              "Where ACCESSLEVELID = :LEVEL "
                              "And coalesce(crypt(:PASSWORD, USERPASSWORD) = USERPASSWORD, false) = false"),
               {{QStringLiteral("PASSWORD"), password}, {QStringLiteral("LEVEL"), OperatorAccessLevel}});
        const int changed = FQuery.RowsAffected();
        Log(QString::number(changed) + QStringLiteral(" user(s) updated"));
        CommitIfConfirmed(transaction);
        Log(QStringLiteral("DONE"));
        return changed;
    } catch (const std::exception &e) {
        RollbackQuietly(FQuery);
        Log(QString::fromUtf8(e.what()));
        return -1;
    }
}

// Replaces the settings of type Dictionary once. A GROUPNO entry already in place ends the action,
// which protects later edits from being overwritten by a second run.
void TCMasterDataRepairs::InsertDictionaryItems()
{
    try {
        if (SelectInt(FQuery,
                      QStringLiteral("Select count(*) From SYSTEMKEYS Where KEY_TYPE = 'Dictionary' "
                                     "And KEY_NAME = 'GROUPNO'")) > 0) {
            Log(QStringLiteral("Dictionary update already applied"));
            return;
        }
        // Deletion and inserts in one transaction: a failed insert keeps the old dictionary.
        TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
        // Limited to the Dictionary type, since SYSTEMKEYS also holds other settings.
        RunSQL(FQuery, QStringLiteral("Delete From SYSTEMKEYS Where KEY_TYPE = 'Dictionary'"));
        for (const TDictionaryRow &row : DictionaryRows)
            RunSQL(FQuery,
                   QStringLiteral("Insert Into SYSTEMKEYS (KEY_NAME, KEY_TYPE, KEY_VALUE, KEY_DESC) "
                                  "Values (:NAME, 'Dictionary', :VALUE, :DESC)"),
                   {{QStringLiteral("NAME"), QString::fromLatin1(row.name)},
                    {QStringLiteral("VALUE"), QString::fromLatin1(row.value)},
                    {QStringLiteral("DESC"), row.desc ? QVariant(QString::fromLatin1(row.desc)) : QVariant()}});
        transaction.Commit();
        Log(QStringLiteral("Dictionary items inserted"));
    } catch (const std::exception &e) {
        RollbackQuietly(FQuery);
        Log(QString::fromUtf8(e.what()));
    }
}

// Creates a location for each order destination whose number is not yet known. Existing locations
// are never updated. Returns the number inserted, 0 when there are no orders and -1 on failure, in
// which case no location is kept.
int TCMasterDataRepairs::InsertLocationsFromOrders()
{
    Progress(0, 0);
    try {
        TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
        Log(QStringLiteral("Inserting locations from orders..."));
        FQuery.Close();
        FQuery.SetSQL(QStringLiteral("Select DESTNO, DESTNAME1, DESTNAME2, DESTADDRESS1, DESTADDRESS2, DESTCITY, "
                                     "DESTPOSTALCODE, DESTCOUNTRYCODE, DESTREF, DESTTELEPHONE "
                                     "From ORDERHEADER Order By ORDERID"));
        FQuery.Open();
        struct TDest
        {
            // Indexes follow the column order of the Select above. A column added or moved there
            // means changing this size, the loop limit and the indexes in the insert.
            QVariant values[10];
        };
        QList<TDest> orders;
        for (; !FQuery.Eof(); FQuery.Next()) {
            TDest d;
            for (int i = 0; i < 10; ++i)
                d.values[i] = FQuery.Fields(i).AsVariant();
            orders.append(d);
        }
        FQuery.Close();
        if (orders.isEmpty()) {
            Log(QStringLiteral("No orders found?!"));
            return 0;
        }
        int made = 0;
        int position = 0;
        for (const TDest &d : orders) {
            // Counted before the lookup, so orders that are skipped move the progress too.
            Progress(++position, int(orders.size()));
            const QVariant &destNo = d.values[0];
            // Runs inside the transaction and so also sees locations inserted by earlier rounds.
            // If orders 1 and 2 go to A and order 3 to B, two locations are made, and the one for
            // A has the name and address of order 1, because the list is sorted by ORDERID.
            if (SelectInt(FQuery, QStringLiteral("Select count(*) From LOCATIONS Where LOCATIONNO = :NO"),
                          {{QStringLiteral("NO"), destNo}}) > 0)
                continue;
            // Used for the optional texts, so that a blank is stored as NULL. The number, first
            // name, first address and postal code are passed on unchanged.
            const auto blankNull = [](const QVariant &v) { return TextOrNull(v.toString()); };
            // The new id is fetched through the same FQuery, which works because C++ evaluates the
            // arguments before RunSQL starts. The city of the order goes to ADDRESS3.
            RunSQL(FQuery,
                   QStringLiteral("Insert Into LOCATIONS (LOCATIONID, LOCATIONNO, LOCATIONTYPEID, LOCATIONNAME1, "
                                  "LOCATIONNAME2, ADDRESS1, ADDRESS2, ADDRESS3, POSTALCODE, COUNTRYCODE, REF1, "
                                  "TELEPHONE, CREATEUID) Values (:ID, :NO, 2, :NAME1, :NAME2, :ADDRESS1, "
                                  ":ADDRESS2, :ADDRESS3, :POSTALCODE, :COUNTRYCODE, :REF1, :TELEPHONE, :UID)"),
                   {{QStringLiteral("ID"), GetNextSequenceValue(FQuery, QStringLiteral("GEN_LOCATIONID"))},
                    {QStringLiteral("NO"), destNo},
                    {QStringLiteral("NAME1"), d.values[1]},
                    {QStringLiteral("NAME2"), blankNull(d.values[2])},
                    {QStringLiteral("ADDRESS1"), d.values[3]},
                    {QStringLiteral("ADDRESS2"), blankNull(d.values[4])},
                    {QStringLiteral("ADDRESS3"), blankNull(d.values[5])},
                    {QStringLiteral("POSTALCODE"), d.values[6]},
                    {QStringLiteral("COUNTRYCODE"), blankNull(d.values[7])},
                    {QStringLiteral("REF1"), blankNull(d.values[8])},
                    {QStringLiteral("TELEPHONE"), blankNull(d.values[9])},
                    {QStringLiteral("UID"), FCore.User().FUID}});
            ++made;
        }
        transaction.Commit();
        Log(QStringLiteral("DONE"));
        return made;
    } catch (const std::exception &e) {
        RollbackQuietly(FQuery);
        ShowError(QString::fromUtf8(e.what()));
        return -1;
    }
}

// Only lists products and changes no data, so it opens no transaction. Each product is logged, not
// just suspicious ones; the length column is there to let the reader spot SKUs that are too long.
void TCMasterDataRepairs::ListConcatenatedStyles()
{
    Progress(0, 0);
    try {
        Log(QStringLiteral("Checking for concatenated styles..."));
        FQuery.Close();
        FQuery.SetSQL(QStringLiteral("Select SKUNO, STYLEDESC From PRODUCTMASTER"));
        FQuery.Open();
        const int count = FQuery.RecordCount();
        int position = 0;
        for (; !FQuery.Eof(); FQuery.Next()) {
            // The length is taken after the zeros are removed: 000123456 is listed as 123456 with
            // length 6.
            const QString sku = StripLeadingZeros(FQuery.Fields(0).AsString().trimmed());
            // Pads the SKU to 15 and the length to 4 characters, so the descriptions line up in a
            // fixed-width log.
            Log(PadRight(sku, 15) +
                PadRight(QString::number(sku.size()), 4) + FQuery.Fields(1).AsString());
            Progress(++position, count);
        }
        FQuery.Close();
        Log(QStringLiteral("DONE"));
    } catch (const std::exception &e) {
        // There is no transaction to roll back here, but the result has to be closed for the next
        // user of the query.
        FQuery.Close();
        ShowError(QString::fromUtf8(e.what()));
    }
}

// Turns two positions of the PRINTOPTIONS text into fields of their own and can then drop the old
// column. Returns the number of orders converted, 0 when the column is gone or holds nothing, and
// -1 on failure.
int TCMasterDataRepairs::SetDespatchReportOptions(bool dropPrintOptions)
{
    try {
        if (!ColumnExists(FQuery, QStringLiteral("ORDERHEADER"), QStringLiteral("PRINTOPTIONS"))) {
            Log(QStringLiteral("ORDERHEADER.PRINTOPTIONS field already removed"));
            return 0;
        }
        TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
        Log(QStringLiteral("Setting PrintDespatchNote and PrintConsignment fields..."));
        // Shared by the count and the update so that both cover the same orders. Orders without
        // options keep the values they have in the two new fields.
        const QString withOptions = QStringLiteral("coalesce(PRINTOPTIONS, '') <> ''");
        const int count = SelectInt(FQuery, QStringLiteral("Select count(*) From ORDERHEADER Where ") + withOptions);
        Progress(0, count);
        if (count == 0)
            return 0;
        // substr counts from 1. For 00010 the fourth character is 1 and the fifth 0, so the
        // despatch note is set to 1 and the consignment note to 0. A text shorter than four
        // characters gives 0 for both.
        RunSQL(FQuery, QStringLiteral("Update ORDERHEADER Set "
                                      "PRINTDESPATCHNOTE = Case When substr(PRINTOPTIONS, 4, 1) = '1' Then 1 Else 0 End, "
                                      "PRINTCONSIGNMENTNOTE = Case When substr(PRINTOPTIONS, 5, 1) = '1' Then 1 Else 0 End "
                                      "Where ") +
                           withOptions);
        const int converted = FQuery.RowsAffected();
        Progress(converted, count);
        // The column goes only after its values were converted, and only with both the checkbox
        // and the confirmation. PostgreSQL can roll back a dropped column, so a failure before the
        // commit restores it along with the old field values.
        if (converted > 0 && dropPrintOptions && Confirm(QStringLiteral("Drop the PrintOptions field on ORDERHEADER?"))) {
            DropColumn(FQuery, QStringLiteral("ORDERHEADER"), QStringLiteral("PRINTOPTIONS"));
            Log(QStringLiteral("ORDERHEADER.PRINTOPTIONS field deleted"));
        }
        transaction.Commit();
        Log(QStringLiteral("DONE"));
        return converted;
    } catch (const std::exception &e) {
        RollbackQuietly(FQuery);
        ShowError(QString::fromUtf8(e.what()));
        return -1;
    }
}

// Passes the contents of each integration document to the core to be saved as a file, and returns
// how many were handled or -1. Files are not covered by the database transaction, so each save is
// remembered and told afterwards how the transaction ended.
int TCMasterDataRepairs::ExternalizeIntFileBlobs()
{
    // Declared outside the try block because the catch block needs it to undo the saves.
    QList<TCore::TIntFileSave> written;
    try {
        TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
        Log(QStringLiteral("Selecting from intfiles..."));
        // Rows that already refer to a file are left alone: their names are never followed here.
        const QList<int> ids = SelectIntList(
            FQuery, QStringLiteral("Select INTFILEID From INTFILES Where coalesce(FILEDATA, '') Not Like '@%' "
                                   "Order By INTFILEID"));
        Log(QStringLiteral("Processing records..."));
        int position = 0;
        // Only the ids were collected beforehand; the contents, which can be large, are fetched
        // one document at a time.
        for (int id : ids) {
            Progress(++position, int(ids.size()));
            FQuery.Close();
            FQuery.SetSQL(QStringLiteral("Select FILEDATA, STATUSID From INTFILES Where INTFILEID = :ID"));
            FQuery.ParamByName("ID").SetAsInteger(id);
            FQuery.Open();
            const QString contents = FQuery.Fields(0).AsString();
            const int statusID = FQuery.Fields(1).AsInteger();
            // Closed before the core is called, since it receives this same query.
            FQuery.Close();
            QString fileName;
            TCore::TIntFileSave save;
            FCore.UpdateIntFileData(FQuery, id, fileName, statusID, contents, &save);
            written.append(save);
        }
        transaction.Commit();
        // Must come after the commit: until then a rollback is still possible and the saves may
        // have to be undone.
        for (TCore::TIntFileSave &save : written)
            save.Committed();
        Log(QStringLiteral("DONE. Exported ") + QString::number(ids.size()) + QStringLiteral(" integration docs."));
        return int(ids.size());
    } catch (const std::exception &e) {
        RollbackQuietly(FQuery);
        // Nothing refers to the files of a rolled-back run any more.
        for (TCore::TIntFileSave &save : written)
            save.RolledBack();
        Log(QString::fromUtf8(e.what()));
        return -1;
    }
}
