// Reading the security file ("<prog>.sec", ini text).
//
// | section                                    | lines                         |
// |--------------------------------------------|-------------------------------|
// | "Security-Components", "Security-Names",   | pattern lines, appended to    |
// |  "Security-Forms"                          |  the controller's lists       |
// | FormName + "-SecurityComponents",          | pattern lines, appended to    |
// |  FormName + "-SecurityNames"               |  that form's lists            |
// | "Security-" + FormName                     | component name = level;vis.   |
//
// A pattern line is an ini line: its key is the pattern and its value the
// requirement text ("!Edit*=2" is the key "!Edit*" with the value "2"); a
// line without "=" is a pattern without text.
#pragma once

#include "platform/ini/inifile.h"

#include <QString>
#include <QStringList>

// The pattern lines of a section in file order, as MatchPatternList takes
// them ("Pattern" or "Pattern=Text"). Empty for a null file.
QStringList SecurityPatternLines(platform::CustomIniFile* Ini, const QString& Section);

QString SecurityItemsSection(const QString& FormName);
// The stored requirement text of a component; empty when none.
QString ReadStoredSecurity(platform::CustomIniFile* Ini, const QString& FormName, const QString& ComponentName);
bool WriteStoredSecurity(platform::CustomIniFile* Ini, const QString& FormName, const QString& ComponentName,
                         const QString& Text);
