#pragma once
#include <QString>

namespace platform {

// The user's own temporary folder: "zarn5-<uid>" in the system's temporary folder
// (TMPDIR), made with owner-only access. Every file the program writes to a temporary
// place goes there, so no other user of the machine can read, replace or delete it,
// and a clean-up never touches another user's files.
//
// Raises Exception: "Can't find the TEMP folder" when the system's temporary folder
// does not exist; "The temporary folder ... is not private to this user." when the
// folder is a symbolic link, not a folder, owned by another user or open to group or
// others (it is refused, never repaired or used).
QString PrivateTempFolder();

// A new empty file of the folder, made exclusively with owner-only access and left in
// place: stem + "." + a unique part + suffix ("Stock report-A.Ab12Cd.xlsx").
QString NewPrivateTempFile(const QString &stem, const QString &suffix);

} // namespace platform
