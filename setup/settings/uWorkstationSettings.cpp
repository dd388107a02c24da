/*
 * Lists, adds, changes and deletes the rows of WORKSTATION_SETUP, each holding the printer and
 * polling interval of one computer. Add and Update check their input first, then work in a
 * transaction inside WithDuplicateNameText, which rewords a clash of names. Update also compares
 * the row with the version that the list's ROW_VERSION column supplies. The methods share the one
 * query given to the constructor.
 */
#include "setup/settings/uWorkstationSettings.h"

#include "core/db/uDatabasePG.h"
#include "platform/db/pgerror.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

namespace {

// Must match the name of the unique constraint in the database, or a duplicate name would surface
// as the raw database error.
const QString kWorkstationNameKey = QStringLiteral("UQ_WORKSTATION_SETUP_PCNAME");

// A second row of a computer name is the unique key's refusal: told in the screen's words.
template <class Work>
void WithDuplicateNameText(Work &&work)
{
    // The work holds its own transaction object, which is destroyed while the exception leaves it,
    // so the transaction has ended before the message is chosen. Other errors go on unchanged,
    // with their original type.
    try {
        work();
    } catch (const std::exception &e) {
        if (IsUniqueViolation(e, kWorkstationNameKey))
            throw Exception(TCWorkstationSettings::DuplicateNameText());
        throw;
    }
}

} // namespace

TCWorkstationSettings::TCWorkstationSettings(TPgQuery &query) : FQuery(query) {}

QString TCWorkstationSettings::ListSQL(const QString &sortFields)
{
    // xmin is PostgreSQL's id of the transaction that wrote this version of the row, so it differs
    // after another transaction's update. It is cast to text to be kept and compared as a string.
    return QStringLiteral("Select ID, PCNAME, DESPNOTE_PRINTER, POLLINGTIMER, xmin::text as ROW_VERSION From WORKSTATION_SETUP")
           + OrderByClause(sortFields, QStringLiteral("PCNAME"));
}

QString TCWorkstationSettings::DuplicateNameText()
{
    return QStringLiteral("No 2 table rows can have duplicate pc names. \nMake sure that the pc name is unique.");
}

void TCWorkstationSettings::CheckPrinter(const QString &printer, int interval)
{
    // An interval of 0 means no polling, so a blank printer passes. With an interval of 30, a
    // printer of only spaces is refused.
    if (interval != 0 && printer.trimmed().isEmpty())
        throw Exception(QStringLiteral("Please specify a printer name."));
}

void TCWorkstationSettings::Add(const QString &pcName, const QString &printer, int interval)
{
    // A row without a name belongs to no computer.
    if (pcName.trimmed().isEmpty())
        throw Exception(QStringLiteral("Please enter a pc name."));
    CheckPrinter(printer, interval);
    // The commit is inside the wrapped work too, so a refusal raised there is reworded just like
    // one from the insert.
    WithDuplicateNameText([&] {
        TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
        RunSQL(FQuery,
               QStringLiteral("Insert Into WORKSTATION_SETUP (PCNAME, DESPNOTE_PRINTER, POLLINGTIMER) "
                              "Values (:PCNAME, :DESPNOTE_PRINTER, :POLLINGTIMER)"),
               {{QStringLiteral("PCNAME"), pcName.trimmed()},
                {QStringLiteral("DESPNOTE_PRINTER"), TextOrNull(printer)},
                {QStringLiteral("POLLINGTIMER"), interval}});
        transaction.Commit();
    });
}

void TCWorkstationSettings::Update(const QString &pcName, const QString &printer, int interval,
                                   const TLoadedRows &loaded)
{
    CheckPrinter(printer, interval);
    WithDuplicateNameText([&] {
        TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
        // "For Update" locks the row until the commit, so it can't change between the comparison
        // and the update. The name is matched as given here, whereas Add stores it trimmed, so
        // pass it as the list shows it.
        CheckUnchanged(
            FQuery, loaded,
            QStringLiteral("Select ") + RowVersionColumn(QStringLiteral("WORKSTATION_SETUP")) + QStringLiteral(", DESPNOTE_PRINTER, POLLINGTIMER From WORKSTATION_SETUP Where PCNAME = :PCNAME For Update"),
            {{QStringLiteral("PCNAME"), pcName}});
        RunSQL(FQuery,
               QStringLiteral("Update WORKSTATION_SETUP Set DESPNOTE_PRINTER = :DESPNOTE_PRINTER, "
                              "POLLINGTIMER = :POLLINGTIMER Where PCNAME = :PCNAME"),
               {{QStringLiteral("DESPNOTE_PRINTER"), TextOrNull(printer)},
                {QStringLiteral("POLLINGTIMER"), interval},
                {QStringLiteral("PCNAME"), pcName}});
        transaction.Commit();
    });
}

void TCWorkstationSettings::Delete(const QString &pcName)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    RunSQL(FQuery, QStringLiteral("Delete From WORKSTATION_SETUP Where PCNAME = :PCNAME"),
           {{QStringLiteral("PCNAME"), pcName}});
    transaction.Commit();
}
