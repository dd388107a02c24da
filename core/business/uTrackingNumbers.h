#pragma once
#include <QString>

class TCore;
class TPgQuery;

// The tracking numbers the system makes for couriers: SPEED (an S10 item identifier
// from the despatch unit's number), VORLA (order number and the unit's sequence) and
// SUN (a prefix, a serial and a weighted modulus-11 check digit). Failures raise.
class TCTrackingNumbers
{
public:
    TCTrackingNumbers(TCore &core, TPgQuery &query);

    // Chooses the rule by the courier description's first word.
    void CalculateTrackingNumber(const QString &courierDesc, const QString &duNo, int seqNo, QString &trackingNo);
    void CalculateSpeedTrackingNumber(const QString &duNo, QString &trackingNo);
    // Empty, and no error, for a unit without order lines.
    void CalculateHUOrderTrackingNumber(const QString &duNo, int seqNo, QString &trackingNo);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};

// prefix + "T" + the next GEN_TRACKINGID value (at least seven digits) + check digit.
void MakeSequenceTrackingNumber(TPgQuery &query, const QString &prefix, QString &trackingNo);
// The same on the session's own query.
void MakeSequenceTrackingNumber(const QString &prefix, QString &trackingNo);
// prefix + "S" + number (at least seven digits) + check digit.
void MakeOrderTrackingNumber(const QString &prefix, int number, QString &reference);
// One digit over the text without blanks; raises past twelve characters, which the
// weights do not cover.
QString TrackingCheckDigit(const QString &text);
