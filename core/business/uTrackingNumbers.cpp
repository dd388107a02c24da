/*
 * Turns a courier description and a unit number into a tracking number: the first word of the
 * description picks one of three rules, and an unknown word raises. One rule is arithmetic on the
 * unit's own digits, one reads an order number from the database, and one draws a serial from a
 * sequence and appends a check digit. The TCore methods build a short-lived calculator on the
 * core's own query, so the two rules that use the database close any result still open there.
 */
#include "core/business/uTrackingNumbers.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/util/uStrings.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

namespace {

QString quoted(const QString &s)
{
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

QString padded(qint64 value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

} // namespace

TCTrackingNumbers::TCTrackingNumbers(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

void TCTrackingNumbers::CalculateTrackingNumber(const QString &courierDesc, const QString &duNo, int seqNo,
                                                QString &trackingNo)
{
    // Cleared before a rule is chosen, so a raise leaves the caller with an empty number and not
    // the one from an earlier call.
    trackingNo.clear();
    const qsizetype blank = courierDesc.indexOf(QLatin1Char(' '));
    const QString word = blank >= 0 ? courierDesc.left(blank).toUpper() : courierDesc;
    if (word == QLatin1String("SPEED"))
        CalculateSpeedTrackingNumber(duNo, trackingNo);
    else if (word.toUpper() == QLatin1String("VORLA"))
        CalculateHUOrderTrackingNumber(duNo, seqNo, trackingNo);
    else if (word == QLatin1String("SUN"))
        MakeSequenceTrackingNumber(FQuery, FCore.GetSystemKey(FQuery, QStringLiteral("SUN_PREFIX")), trackingNo);
    else
        throw Exception(QStringLiteral("Unable to calculate tracking number for courier ") + quoted(courierDesc)
                        + QStringLiteral("."));
}

void TCTrackingNumbers::CalculateSpeedTrackingNumber(const QString &duNo, QString &trackingNo)
{
    const QString digits = DigitsOnly(duNo);
    if (digits.length() != 8)
        throw Exception(QStringLiteral("Speed DU number must be 8 characters - ") + quoted(digits)
                        + QStringLiteral("."));
    bool ok = false;
    const qint64 number = digits.toLongLong(&ok);
    if (!ok)
        throw Exception(QStringLiteral("DU number must be a valid integer to calculate the Speed tracking number."));
    // The serial is the successor, which for 99999999 no longer fits the eight digits.
    if (number + 1 > 99999999)
        throw Exception(QStringLiteral("DU number ") + quoted(digits)
                        + QStringLiteral(" is the last of its range: no Speed tracking number follows it."));
    const QString serial = padded(number + 1, 8);
    // One weight per serial digit. Unit 12345677 gives serial 12345678 and the sum
    // 8+12+12+8+15+30+63+56 = 204; 204 % 11 is 6, so the check digit is 5 and the result
    // TL123456785ZA.
    static const int weights[8] = {8, 6, 4, 2, 3, 5, 9, 7};
    int sum = 0;
    for (int i = 0; i < 8; ++i)
        sum += weights[i] * serial.at(i).digitValue();
    const int r = sum % 11;
    // Remainders 0 and 1 have fixed digits because 11 - r would give 11 or 10, which do not fit
    // one place.
    const int check = r == 0 ? 5 : r == 1 ? 0 : 11 - r;
    const QString result = QStringLiteral("TL") + serial + QString::number(check) + QStringLiteral("ZA");
    if (result.length() != 13)
        throw Exception(QStringLiteral("Calculated tracking number must be 13 characters - DU ") + quoted(digits)
                        + QStringLiteral(", tracking number ") + quoted(result) + QStringLiteral("."));
    trackingNo = result;
}

void TCTrackingNumbers::CalculateHUOrderTrackingNumber(const QString &duNo, int seqNo, QString &trackingNo)
{
    trackingNo.clear();
    FQuery.Close();
    // The left join keeps the row when the order header is missing, so that case reaches the raise
    // below instead of the quiet return. For a unit with lines of several orders, the lowest
    // hulineid decides which order is used.
    FQuery.SetSQL(QStringLiteral("select oh.orderno from huheader h "
                                 "join huline l on l.huid = h.huid "
                                 "join orderline ol on ol.orderlineid = l.orderlineid "
                                 "left join orderheader oh on oh.orderid = ol.orderid "
                                 "where h.huno = :HUNO and l.orderlineid is not null "
                                 "order by l.hulineid limit 1"));
    FQuery.ParamByName("HUNO").SetAsString(duNo);
    FQuery.Open();
    if (FQuery.IsEmpty()) {
        FQuery.Close();
        return;
    }
    const QString orderNo = FQuery.Fields(0).AsString();
    FQuery.Close();
    if (orderNo.isEmpty())
        throw Exception(QStringLiteral("Order ") + orderNo + QStringLiteral(" for HU ") + quoted(duNo)
                        + QStringLiteral(" does not exist."));
    trackingNo = orderNo + QLatin1Char('-') + QString::number(seqNo);
}

void MakeSequenceTrackingNumber(TPgQuery &query, const QString &prefix, QString &trackingNo)
{
    // PostgreSQL does not take a sequence value back on rollback, so a failure after this point
    // leaves a gap in the serials.
    const int serial = GetNextSequenceValue(query, QStringLiteral("GEN_TRACKINGID"));
    const QString text = prefix + QLatin1Char('T') + padded(serial, 7);
    // With a seven-digit serial the prefix may have at most four characters, 4 + 1 + 7 = 12.
    // Prefix AB and serial 42 make ABT0000042, whose weighted sum 1219 leaves 9 modulo 11, so the
    // digit is 2.
    trackingNo = text + TrackingCheckDigit(text);
}

void MakeSequenceTrackingNumber(const QString &prefix, QString &trackingNo)
{
    MakeSequenceTrackingNumber(gCore->Query(), prefix, trackingNo);
}

void MakeOrderTrackingNumber(const QString &prefix, int number, QString &reference)
{
    const QString text = prefix + QLatin1Char('S') + padded(number, 7);
    reference = text + TrackingCheckDigit(text);
}

QString TrackingCheckDigit(const QString &text)
{
    QString t = text;
    t.remove(QLatin1Char(' '));
    static const int weights[12] = {7, 6, 4, 3, 2, 9, 8, 7, 6, 4, 3, 2};
    // The weights stop at twelve characters; a longer text (a long prefix or a serial
    // past seven digits) would get a digit that checks nothing.
    if (t.length() > 12)
        throw Exception(QStringLiteral("Tracking number ") + quoted(t)
                        + QStringLiteral(" is longer than 12 characters: no check digit can be calculated."));
    int sum = 0;
    for (int i = 0; i < t.length(); ++i) {
        const QChar c = t.at(i);
        // A digit counts as its value and any other character as its Unicode code, so A counts 65
        // and a counts 97: the case of a prefix changes the check digit.
        const int value = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ? c.digitValue() : int(c.unicode());
        sum += weights[i] * value;
    }
    const int r = sum % 11;
    // Remainder 1 would give 10, so the digit then comes from the sum's last decimal place: sum 12
    // gives 8. The outer % 10 turns a 10 into 0, as for sum 100.
    const int digit = r == 0 ? 0 : r == 1 ? (10 - sum % 10) % 10 : 11 - r;
    return QString::number(digit);
}

void TCore::CalculateTrackingNumber(const QString &courierDesc, const QString &duNo, int seqNo, QString &trackingNo)
{
    TCTrackingNumbers(*this, Query()).CalculateTrackingNumber(courierDesc, duNo, seqNo, trackingNo);
}

void TCore::CalculateSpeedTrackingNumber(const QString &duNo, QString &trackingNo)
{
    TCTrackingNumbers(*this, Query()).CalculateSpeedTrackingNumber(duNo, trackingNo);
}

void TCore::CalculateHUOrderTrackingNumber(const QString &duNo, int seqNo, QString &trackingNo)
{
    TCTrackingNumbers(*this, Query()).CalculateHUOrderTrackingNumber(duNo, seqNo, trackingNo);
}
