// The caption a check box or combo box takes from its name.
//
// When such a control is renamed, its text follows the name (comparisons
// ignore case; CN is the class name without its first letter):
//   1. no old name and no text, and the new name begins with CN:
//      the new name without CN                  ("ComboBoxIniSpeed" -> "Speed")
//   2. the text is the tail of the old name (old name = prefix + text) and
//      the new name begins with that prefix: the new name without the prefix
//   3. the text begins with CN: the text without it
//   4. otherwise the text stays.
// A form sets a control's name before its caption, so a given caption wins.
#pragma once

#include <QString>

QString CaptionForNewName(const QString& ClassName, const QString& OldName, const QString& NewName,
                          const QString& Text);
