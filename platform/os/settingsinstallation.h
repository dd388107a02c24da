#pragma once
#include <QString>

namespace platform {

// Settings of the installation that must not be in the program or in the
// source tree (the API access token and the like). They live in an INI file
// that only its owner may read: the file named by ZARN5_INSTALLATION_FILE, or
// else Zarnex/Zarn5.installation.ini in the user's configuration folder.
QString installationFilePath();

// The value of one setting. Raises Exception when the file is missing, can be
// read by anyone but its owner, or lacks the setting. Messages never carry a value.
QString installationSetting(const QString &name);

// The authentication API's access token ("ApiAccessToken"): 32 lower-case
// hexadecimal characters, sent unchanged with every request.
QString apiAccessToken();

} // namespace platform
