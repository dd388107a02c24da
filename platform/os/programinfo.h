#pragma once
#include <QString>

namespace platform {

// The version of the running program, as its file-version resource would hold it
// ("major.minor.release.build"). Set once in the build.
QString programFileVersion();

// Path of the running program file (empty before QCoreApplication exists).
QString programFilePath();

} // namespace platform
