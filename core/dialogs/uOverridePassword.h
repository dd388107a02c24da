#pragma once
#include <QString>

class TPgQuery;

// The one-time override password of the security override dialog. The dialog shows a
// random calculation code; the password is an HMAC-SHA-256 of the code under the
// site's override key, cut down to three digits 1 to 9. Administrators derive it with
// the zarn5-overridepassword command. The key is an installation setting, never in
// the program, never shown or logged.

// Name of the installation setting that holds the site's override key.
inline constexpr const char *OverrideKeySetting = "OverrideSiteKey";
inline constexpr int OverrideKeyMinLength = 16;
inline constexpr int CalculationCodeLength = 8;

// The site's override key from the installation settings. Raises Exception when it
// is missing or shorter than OverrideKeyMinLength; the message never carries the key.
QString OverrideSiteKey();

// Eight random characters (upper-case letters and digits that cannot be mistaken
// for one another when read out over the phone).
QString NewCalculationCode();

// The password for the code under the key: three digits, each 1 to 9. The code is
// taken trimmed and upper-cased, as an administrator may type it.
QString OverridePassword(const QString &calculationCode, const QString &siteKey);

// A refused override, written where a supervisor reads the duration log: who, when and on
// what (never the password typed). Joins an open transaction of the query's connection,
// so it is kept with the caller's work; raises on a failed write.
void RecordOverrideRefusal(TPgQuery &query, int userID, const QString &what);
