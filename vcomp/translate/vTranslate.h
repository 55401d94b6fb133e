// Texts built in code, in the current language.
//
// The translation form installs the dictionary and the language; before it
// does (and after a start with "tn") every text stays English. Any thread may
// translate.
#pragma once

#include "vcomp/translate/vDictionary.h"

#include <QString>

#include <memory>

// The translation of Text in the current language; Text itself when no
// dictionary is installed, when Text is empty, or when the dictionary has no
// translation for it. Use the answer as text, never as a format: put numbers
// and names in with QString::arg.
QString TranslateText(const QString& Text);

// Text unchanged: marks a literal that is translated later with
// TranslateText, so that it can be found for the dictionary.
inline const QString& MarkForTranslation(const QString& Text) { return Text; }
inline const char* MarkForTranslation(const char* Text) { return Text; }

// The installed dictionary (null: none) and the current language (0 English).
void SetDictionary(std::shared_ptr<const TDictionary> Dictionary);
std::shared_ptr<const TDictionary> CurrentDictionary();
void SetCurrentLanguage(int Language);
int CurrentLanguage();
// The translation of Text in Language from the installed dictionary, or
// Text.
QString TranslateTextTo(const QString& Text, int Language);
