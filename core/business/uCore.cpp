#include "core/business/uCore.h"

#include "core/business/uDataHistory.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/util/uStrings.h"
#include "platform/exception.h"
#include "platform/db/pgquery.h"
#include "platform/db/pgtransaction.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QWidget>

#include <optional>
#include <utility>

TCore *gCore = nullptr;

namespace {

// A date-time as a day number with the time as fraction, day 0 being 30/12/1899 (the
// form the date spans of the long-search test are counted in). A null date is 0.
double DayNumber(const QDateTime &when)
{
    if (!when.isValid())
        return 0;
    static const QDate base(1899, 12, 30);
    return double(base.daysTo(when.date())) + when.time().msecsSinceStartOfDay() / 86400000.0;
}

double DayNumber(const QDate &date)
{
    return date.isValid() ? DayNumber(QDateTime(date, QTime(0, 0))) : 0;
}

// A number of 1 to maxDigits decimal digits, nothing else; -1 otherwise.
int DigitsValue(const QString &text, int maxDigits)
{
    if (text.isEmpty() || text.size() > maxDigits)
        return -1;
    int v = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c.unicode() - '0');
    }
    return v;
}

// d/m/yyyy, with one or two digits for day and month.
QDate ParseDMYDate(const QString &text)
{
    const QStringList parts = text.split(u'/');
    if (parts.size() == 3 && parts[2].size() == 4) {
        const QDate date(DigitsValue(parts[2], 4), DigitsValue(parts[1], 2), DigitsValue(parts[0], 2));
        if (date.isValid() && date.year() > 0)
            return date;
    }
    throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(text));
}

const QStringList &QuickDateChoices()
{
    static const QStringList choices = {
        QStringLiteral("[all]"),       QStringLiteral("Today only"),    QStringLiteral("Today"),
        QStringLiteral("Last 2 days"), QStringLiteral("Last 7 days"),   QStringLiteral("This week"),
        QStringLiteral("Last 30 days"), QStringLiteral("Last month"),   QStringLiteral("Last 2 months"),
        TCore::RecentSearchSeparator,  QStringLiteral("Custom"),
    };
    return choices;
}

// The line edit inside an editable combo box or a date or number editor is part of that
// control, not an edit box of its own.
bool IsInnerEditor(const QLineEdit *edit)
{
    const QObject *p = edit->parent();
    return qobject_cast<const QComboBox *>(p) || qobject_cast<const QAbstractSpinBox *>(p);
}

} // namespace

TCore::TCore(TPgConnection *connection) : FQuery(std::make_unique<TPgQuery>(connection, nullptr))
{
    // The process-wide history writer and slotting checker live as long as this object.
    if (!gDataHistory)
        gDataHistory = new TCDataHistory(this);
    MakeSlotting();
}

TCore::~TCore()
{
    if (gDataHistory && gDataHistory->Owner() == this)
        delete std::exchange(gDataHistory, nullptr);
    DropSlotting();
}

// --- session and rights ----------------------------------------------------------------

void TCore::LoadUserClients()
{
    RunSQL(*FQuery, QStringLiteral("Select b.ClientID, b.ClientNo, b.ClientDesc From SysUsers_Clients a "
                                   "     left join Clients b on a.ClientID = b.ClientID Where a.UID = ")
                        + QString::number(FUser.FUID) + QStringLiteral(" ") + QStringLiteral("Order by b.ClientNo"));
    FClientNames.clear();
    FClientIDList.clear();
    QString ids;
    while (!FQuery->Eof()) {
        FClientNames.append(FQuery->FieldByName("CLIENTDESC").AsString());
        const QString id = FQuery->FieldByName("CLIENTID").AsString();
        FClientIDList.append(id);
        ids += u',' + id;
        FQuery->Next();
    }
    FUser.FClientIDs = ids.mid(1);
    FHasClientAccess = !FClientIDList.isEmpty();
    if (!FHasClientAccess)
        ShowWarning(QStringLiteral("User ") + FUser.FUserNo + QStringLiteral(" does not have any client access.")
                    + QStringLiteral("\r\n")
                    + QStringLiteral("Ask your systems administrator to provide client access for your user.")
                    + QStringLiteral("\r\n\r\n")
                    + QStringLiteral("Please note: Some functionalities are limited without client access."));
}

void TCore::LoadUserActions()
{
    FUser.FActions.clear();
    FQuery->Close();
    FQuery->SetSQL(QStringLiteral("select b.actname from accesslevels_actions a "
                                  "left join actions b on a.actid = b.actid "
                                  "where a.accesslevelid = :ACCESSLEVELID"));
    FQuery->ParamByName("ACCESSLEVELID").SetAsInteger(FUser.FAccessLevelID);
    FQuery->Execute();
    while (!FQuery->Eof()) {
        // A link to a right that no longer exists names nothing.
        if (!FQuery->Fields(0).IsNull())
            FUser.FActions.append(FQuery->Fields(0).AsString().toUpper());
        FQuery->Next();
    }
    FQuery->Close();
}

void TCore::ResetUser()
{
    FUser.FUID = 0;
    FUser.FUserNo.clear();
    FUser.FUserName.clear();
    FUser.FUserSurname.clear();
    FUser.FAccessLevelID = 0;
    FUser.FAccessLevelName.clear();
    FUser.FAccessLevelRank = 100;
    FUser.FActions.clear();
    FUser.FConnectionID = 0;
    FUser.FClientGUID.clear();
}

bool TCore::HasAction(const QString &name) const
{
    return FUser.FActions.contains(name, Qt::CaseInsensitive);
}

int TCore::BoolToInt(bool flag)
{
    return ::BoolToInt(flag);
}

int TCore::StrInArray(const QString &text, const QStringList &items, int lastIndex)
{
    const int last = qMin(lastIndex, int(items.size()) - 1);
    for (int i = 0; i <= last; ++i)
        if (items[i] == text)
            return 1;
    return -1;
}

bool TCore::FunctionExists(TPgQuery &query, const QString &signature)
{
    try {
        std::optional<TPgSavepoint> savepoint;
        if (query.Connection() && query.Connection()->InTransaction())
            savepoint.emplace(*query.Connection());
        query.Close();
        query.SetSQL(QStringLiteral("select :func::regprocedure"));
        query.ParamByName("func").SetAsString(signature);
        query.Execute();
        const bool found = !query.FieldByName("regprocedure").IsNull();
        if (savepoint)
            savepoint->Release();
        return found;
    } catch (const EPgError &e) {
        // The server refuses an unknown function, an unknown argument type or a text
        // that is no signature with an error (the savepoint, if any, has been rolled
        // back to). Anything else, a lost connection above all, is no answer.
        static const QStringList notFound{QStringLiteral("42883"), QStringLiteral("42704"), QStringLiteral("42601"),
                                          QStringLiteral("22P02"), QStringLiteral("3F000"), QStringLiteral("42P01"),
                                          QStringLiteral("42725")};
        if (e.connectionLost() || !notFound.contains(e.sqlState()))
            throw;
        return false;
    }
}

// --- settings ------------------------------------------------------------------------------

QString TCore::GetSystemKey(TPgQuery &query, const QString &keyName)
{
    RunSQL(query, QStringLiteral("Select KEY_VALUE From SYSTEMKEYS Where KEY_NAME = ")
                      + TPgConnection::QuoteLiteral(keyName));
    return query.Eof() ? QString() : query.Fields(0).AsString();
}

bool TCore::GetSystemKeyBool(TPgQuery &query, const QString &keyName)
{
    const QString value = GetSystemKey(query, keyName).toUpper();
    return value == QLatin1String("1") || value == QLatin1String("TRUE");
}

void TCore::SetSystemKey(TPgQuery &query, const QString &keyName, const QString &value)
{
    // Only what is started here is rolled back on failure; a caller's open transaction
    // refuses the start.
    TQueryTransaction transaction = StartQueryTransaction(query, false);
    const QVariant stored = value.trimmed().isEmpty() ? QVariant() : QVariant(value.trimmed());
    const TSqlParams params{{QStringLiteral("KEY_NAME"), keyName}, {QStringLiteral("KEY_VALUE"), stored}};
    RunSQL(query, QStringLiteral("Update SYSTEMKEYS Set KEY_VALUE = :KEY_VALUE Where KEY_NAME = :KEY_NAME"), params);
    if (query.RowsAffected() == 0)
        RunSQL(query,
               QStringLiteral("Insert Into SYSTEMKEYS (KEY_NAME, KEY_TYPE, KEY_VALUE) "
                              "Values (:KEY_NAME, 'General', :KEY_VALUE)"),
               params);
    transaction.Commit();
}

bool TCore::AddSystemKeyIfMissing(TPgQuery &query, const QString &keyName, const QString &value)
{
    query.Close();
    query.SetSQL(QStringLiteral("Select 1 From SYSTEMKEYS Where KEY_NAME = :KEY_NAME"));
    query.ParamByName("KEY_NAME").SetAsString(keyName);
    query.Execute();
    const bool exists = !query.IsEmpty();
    query.Close();
    if (exists)
        return false;
    query.SetSQL(QStringLiteral("Insert Into SYSTEMKEYS (KEY_NAME, KEY_TYPE, KEY_VALUE) "
                                "Values (:KEY_NAME, 'General', :KEY_VALUE)"));
    query.ParamByName("KEY_NAME").SetAsString(keyName);
    SetParamString(query, "KEY_VALUE", value);
    query.Execute();
    return true;
}

// --- searches ------------------------------------------------------------------------------

void TCore::AddRecentSearch(const QString &text)
{
    if (FRecentSearches.contains(text))
        return;
    if (FRecentSearches.size() >= MaxRecentSearches)
        FRecentSearches.removeLast();
    FRecentSearches.prepend(text);
}

void TCore::ShowRecentSearches(const QString &text, QComboBox *combo)
{
    AddRecentSearch(text);
    if (!combo)
        return;
    int separator = combo->findText(RecentSearchSeparator, Qt::MatchExactly);
    if (separator < 0) {
        combo->addItem(RecentSearchSeparator);
        separator = combo->count() - 1;
    }
    while (combo->count() > separator + 1)
        combo->removeItem(combo->count() - 1);
    combo->addItems(FRecentSearches);
    combo->setMaxVisibleItems(qMax(1, combo->count()));
    combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly));
}

void TCore::ParseDateRange(const QString &text, QDate &from, QDate &to)
{
    from = QDate();
    to = QDate();
    if (text.isEmpty())
        return;
    const qsizetype dash = text.indexOf(u'-');
    const qsizetype colon = text.indexOf(u':');
    const QString fromText = dash < 0 ? QString() : text.left(dash).trimmed();
    const QString toText = dash < 0 || colon <= dash ? QString() : text.mid(dash + 1, colon - dash - 1).trimmed();
    from = ParseDMYDate(fromText);
    to = ParseDMYDate(toText);
}

bool TCore::ConfirmLongSearch(QWidget *container, int minimumCriteria)
{
    if (FHideSearchCriteriaPopup)
        return true;
    QList<QObject *> controls;
    if (container)
        for (QWidget *w : container->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            controls.append(w);
    return confirmLongSearch(controls, minimumCriteria, true);
}

bool TCore::ConfirmLongSearchOnForm(QWidget *form, int minimumCriteria)
{
    if (FHideSearchCriteriaPopup)
        return true;
    QList<QObject *> controls;
    if (form)
        controls = form->findChildren<QObject *>();
    return confirmLongSearch(controls, minimumCriteria, false);
}

bool TCore::confirmLongSearch(const QList<QObject *> &controls, int minimumCriteria, bool inclusiveSpan)
{
    int criteria = 0;
    int ticked = 0;
    double fromDate = 0;
    double toDate = 0;
    for (QObject *o : controls) {
        const QString name = o->objectName();
        if (auto *combo = qobject_cast<QComboBox *>(o)) {
            const QString text = combo->currentText();
            if ((name == QLatin1String("cmbCreated") || name == QLatin1String("cmbQuickDate"))
                && !QuickDateChoices().contains(text)) {
                QDate from, to;
                ParseDateRange(text, from, to);
                fromDate = DayNumber(from);
                toDate = DayNumber(to);
                continue;
            }
            // An empty combo (nothing chosen) is no criterion.
            if (text.isEmpty() || text == QLatin1String("[all]") || text == QLatin1String("ALL")
                || text == QLatin1String("<SHOW ALL>"))
                continue;
            if (name != QLatin1String("cmbDateRange") && name != QLatin1String("cmbDateFilter"))
                ++criteria;
        } else if (auto *picker = qobject_cast<QDateTimeEdit *>(o)) {
            if (name == QLatin1String("dtpStartDate") || name == QLatin1String("dtpFromCreationDate"))
                fromDate = DayNumber(picker->dateTime());
            else if (name == QLatin1String("dtpEndDate") || name == QLatin1String("dtpToCreationDate"))
                toDate = DayNumber(picker->dateTime());
        } else if (auto *edit = qobject_cast<QLineEdit *>(o)) {
            if (!IsInnerEditor(edit) && !edit->text().isEmpty())
                ++criteria;
        } else if (auto *check = qobject_cast<QCheckBox *>(o)) {
            if (check->isChecked())
                ++ticked;
        }
    }
    const double span = toDate - fromDate + (inclusiveSpan ? 1 : 0);
    const bool isLong = criteria < minimumCriteria || span > 30 || ticked > 10;
    if (!isLong)
        return true;
    return Confirm(QStringLiteral("Your current search selection may cause long load times.\r\n"
                                  "It is recomended that you refine your search parameters.\r\n"
                                  "Would you like to continue?"));
}
