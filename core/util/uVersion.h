#pragma once
#include <QString>

// Version texts of the form major.minor.release.build: reading the program's
// own version, formatting it for display and comparing versions.

// The file version of fileName; empty = the program's own file. Only the
// program's own version is known to this build (it is compiled in), so any
// other file gives an empty text.
QString GetFileVersionText(const QString &fileName = QString());

// kind 0 full text, 1 VersionWithBuild, 2 VersionShort, 3 build number,
// 4 release number, 5 VersionTail; any other kind gives an empty text.
QString GetVersionText(int kind, const QString &fileName = QString());

// The first, second or third dot-separated field; raises EConvertError when
// the field is missing or not a number.
int MajorOfVersion(const QString &version);
int MinorOfVersion(const QString &version);
int ReleaseOfVersion(const QString &version);
// The text after the last "." (the whole text when there is none) as a number.
int BuildOfVersion(const QString &version);

// "5.2.9.100" -> "5.2.9 [Build 100]"; a text without exactly three dots unchanged.
QString VersionWithBuild(const QString &version);
// "5.2.9.100" -> "5.2.9"; a text without exactly three dots unchanged.
QString VersionShort(const QString &version);
// "a.b.c.d" -> "c.d".
QString VersionTail(const QString &version);

// True when a is equal to or later than b, compared as numbers field by field.
// A field that cannot be read, in either text, gives false; never raises.
bool VersionAtLeast(const QString &a, const QString &b);
