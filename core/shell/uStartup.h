#pragma once
#include <QString>
#include <QStringList>

namespace platform {
class TNamedLock;
}

// The start-up gate of the main program: one instance per PC, never from the
// shared update folder.

QString SecondInstanceValue();

// True when any parameter, the program path included, equals the value exactly.
bool HasSecondInstanceValue(const QStringList &arguments);

// True when the folder that directly holds the program is named like the
// shared update folder ("ZARN5UPDATES" or "UPDATES", any case).
bool IsUpdateFolder(const QString &programFilePath);

// Runs the checks in order, showing their messages. Returns true when the
// program may go on; false means end the process with exit code 0.
// The lock is acquired here and must be kept for the life of the process.
bool StartupMayRun(const QStringList &arguments, const QString &programFilePath,
                   platform::TNamedLock &instanceLock);
