#pragma once
#include <QString>

// The number of an HU made on the desktop: "H" and its id, zero-padded to
// six digits; longer ids are written in full.
QString DesktopHUNo(qint64 huId);
