// The translation dictionary: a UTF-8 text file beside the program, easy to
// edit by hand and to compare between versions.
//
//   # A comment line.
//   language 1 "Suomi"
//   language 2 "Svenska"
//
//   "&Clear"
//   1 "&Tyhjennä"
//   2 "&Rensa"
//
// | line                  | meaning                                          |
// |-----------------------|--------------------------------------------------|
// | empty, or '#' first   | nothing                                          |
// | language N "Name"     | language N (1..999) exists, named Name; language |
// |                       | 0 is the English of the program ("English", or   |
// |                       | the name a "language 0" line gives)              |
// | "Text"                | starts the entry of the English text Text        |
// | N "Translation"       | Text in language N; an empty one means none      |
// A text is in double quotes, with the escapes \" \\ \n \t and \r; blanks
// around the parts of a line do not count, blanks inside the quotes do.
// A malformed file is refused whole, with the line number and what is wrong:
// an unknown line, a quote not closed, an unknown escape, text after the
// closing quote, a translation before any entry, an undeclared language, a
// language given twice for one entry, an entry or a language given twice, a
// file over 16 MB. A translation is text, never a format: callers substitute
// with QString::arg, so '%' in a dictionary changes nothing.
#pragma once

#include <QHash>
#include <QMap>
#include <QString>

class TDictionary {
public:
    // Reads and checks FileName; on failure the dictionary is left as it was
    // and Error says why ("<file> line <n>: <what>").
    bool Load(const QString& FileName, QString* Error = nullptr);
    // The same for a text; Source names it in errors.
    bool Parse(const QString& Text, const QString& Source, QString* Error = nullptr);

    // Language numbers in increasing order, 0 (English) first.
    QList<int> Languages() const { return FLanguages.keys(); }
    bool HasLanguage(int Language) const { return FLanguages.contains(Language); }
    QString LanguageName(int Language) const { return FLanguages.value(Language); }
    // The translation of English into Language; empty when there is none
    // (and always for language 0).
    QString Translate(const QString& English, int Language) const;
    int Count() const { return int(FEntries.size()); }

    static constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

private:
    QMap<int, QString> FLanguages{{0, QStringLiteral("English")}};
    QHash<QString, QHash<int, QString>> FEntries;
};
