/*
 * Makes the random code and the three-digit password of a security override, and logs refusals.
 * OverridePassword depends on nothing but the code and the key, so two places that hold both reach
 * the same digits.
 */
#include "core/dialogs/uOverridePassword.h"

#include "core/db/uDatabasePG.h"

#include "platform/exception.h"
#include "platform/os/settingsinstallation.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace {

// No 0/O, 1/I/L: the code is read out to an administrator.
const QString CodeAlphabet = QStringLiteral("ABCDEFGHJKMNPQRSTUVWXYZ23456789");

} // namespace

QString OverrideSiteKey()
{
    // Trimmed before it is measured, so blanks around the key do not count towards the minimum.
    const QString key = platform::installationSetting(QLatin1String(OverrideKeySetting)).trimmed();
    if (key.size() < OverrideKeyMinLength)
        throw Exception(QStringLiteral("The override key of the installation (\"%1\") is shorter than %2 "
                                       "characters.")
                            .arg(QLatin1String(OverrideKeySetting))
                            .arg(OverrideKeyMinLength));
    return key;
}

QString NewCalculationCode()
{
    QString code;
    code.reserve(CalculationCodeLength);
    auto *random = QRandomGenerator::system();
    // bounded excludes its upper limit, so the index runs from 0 to 30 over the 31 characters.
    for (int i = 0; i < CalculationCodeLength; ++i)
        code.append(CodeAlphabet.at(int(random->bounded(quint32(CodeAlphabet.size())))));
    return code;
}

QString OverridePassword(const QString &calculationCode, const QString &siteKey)
{
    // The code is the message, the second argument the key. The key is not trimmed here, so pass
    // it as OverrideSiteKey returns it.
    const QByteArray mac = QMessageAuthenticationCode::hash(calculationCode.trimmed().toUpper().toUtf8(),
                                                            siteKey.toUtf8(), QCryptographicHash::Sha256);
    // The first eight bytes as a number, reduced to 9^3 values and read as three
    // base-9 digits shifted to 1..9; the bias of the reduction is below 1e-16.
    quint64 n = 0;
    // quint8 keeps a byte above 127 from turning negative and setting the upper bits.
    for (int i = 0; i < 8; ++i)
        n = (n << 8) | quint8(mac.at(i));
    n %= 729;
    QString password(3, u'0');
    // Filled from the right: 100 leaves 1, 2, 1 and reads 232; 0 gives 111 and 728 gives 999.
    for (int i = 2; i >= 0; --i) {
        password[i] = QChar(u'1' + int(n % 9));
        n /= 9;
    }
    return password;
}

void RecordOverrideRefusal(TPgQuery &query, int userID, const QString &what)
{
    TQueryTransaction transaction = StartQueryTransaction(query, true);
    // No time is measured, hence 0 ticks; the text is cut to 1000 characters.
    RunSQL(query,
           QStringLiteral("INSERT INTO FUNCTION_DURATIONS (FUNCTIONDESC, SQLSTMT, TICKS, UID) "
                          "VALUES (:FUNCTIONDESC, :SQLSTMT, 0, :UID)"),
           {{QStringLiteral("FUNCTIONDESC"), QStringLiteral("SecurityOverrideRefused")},
            {QStringLiteral("SQLSTMT"), what.left(1000)},
            {QStringLiteral("UID"), userID}});
    transaction.Commit();
}
