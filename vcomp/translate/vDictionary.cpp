/*
 * Parses dictionary text line by line and answers lookups from the result. Load checks the size
 * and the UTF-8 decoding, then hands the text to Parse, which tells the kind of a line from its
 * first character that is not blank, or from the word language. An English text becomes the
 * current entry, and the translation lines after it go into that entry. The tables are built as
 * locals and replace the members only once the whole text has passed, so after a failure Translate
 * keeps answering from the former content.
 */
#include "vcomp/translate/vDictionary.h"

#include <QFile>
#include <QStringDecoder>

namespace {

// At is a cursor into Line that the methods move forward, so they must be called in the order of
// the parts on the line. Line is held by reference and must outlive the reader.
struct TLineReader {
    const QString& Line;
    int At = 0;

    void SkipBlanks() {
        while (At < Line.size() && (Line[At] == QLatin1Char(' ') || Line[At] == QLatin1Char('\t'))) ++At;
    }
    // Moves At past the blanks even when it answers false; Parse relies on this to find the first
    // character of the line at At.
    bool AtEnd() {
        SkipBlanks();
        return At >= Line.size();
    }
    // A decimal number of up to three digits; -1 when none.
    int Number() {
        SkipBlanks();
        int n = 0, digits = 0;
        while (At < Line.size() && Line[At].isDigit() && Line[At].unicode() < 128) {
            // A fourth digit gives -2, so 1000 is refused instead of being read as 100 with a 0
            // left over. Parse treats a negative result as an error.
            if (++digits > 3) return -2;
            n = n * 10 + (Line[At].unicode() - '0');
            ++At;
        }
        return digits ? n : -1;
    }
    // A quoted text; false with Error set when it is malformed.
    bool Quoted(QString* Text, QString* Error) {
        SkipBlanks();
        if (At >= Line.size() || Line[At] != QLatin1Char('"')) {
            *Error = QStringLiteral("a text in double quotes expected");
            return false;
        }
        ++At;
        Text->clear();
        while (At < Line.size()) {
            const QChar c = Line[At++];
            if (c == QLatin1Char('"')) return true;
            if (c != QLatin1Char('\\')) {
                Text->append(c);
                continue;
            }
            if (At >= Line.size()) break;
            const QChar e = Line[At++];
            switch (e.unicode()) {
            case '"':
                Text->append(QLatin1Char('"'));
                break;
            case '\\':
                Text->append(QLatin1Char('\\'));
                break;
            case 'n':
                Text->append(QLatin1Char('\n'));
                break;
            case 't':
                Text->append(QLatin1Char('\t'));
                break;
            case 'r':
                Text->append(QLatin1Char('\r'));
                break;
            default:
                *Error = QStringLiteral("unknown escape \\") + e;
                return false;
            }
        }
        *Error = QStringLiteral("the closing quote is missing");
        return false;
    }
};

}  // namespace

bool TDictionary::Load(const QString& FileName, QString* Error) {
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly)) {
        if (Error) *Error = FileName + QStringLiteral(": ") + f.errorString();
        return false;
    }
    if (f.size() > MaxFileSize) {
        if (Error) *Error = FileName + QStringLiteral(": larger than 16 MB");
        return false;
    }
    // One byte more than the limit is asked for, so a file that grew after the size check is still
    // found too large instead of being cut off unnoticed.
    const QByteArray bytes = f.read(MaxFileSize + 1);
    if (bytes.size() > MaxFileSize) {
        if (Error) *Error = FileName + QStringLiteral(": larger than 16 MB");
        return false;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        if (Error) *Error = FileName + QStringLiteral(": not UTF-8 text");
        return false;
    }
    return Parse(text, FileName, Error);
}

bool TDictionary::Parse(const QString& Text, const QString& Source, QString* Error) {
    QMap<int, QString> languages{{0, QStringLiteral("English")}};
    QHash<QString, QHash<int, QString>> entries;
    // Translations may come before the language lines that declare them;
    // they are checked at the end, against the line that gave them.
    QList<QPair<int, int>> used;  // language, line number
    QHash<QString, QHash<int, QString>>::iterator entry = entries.end();
    QString what;
    int lineNo = 0;
    qsizetype from = 0;
    if (Text.startsWith(QChar(0xFEFF))) from = 1;
    const auto fail = [&](int n, const QString& w) {
        if (Error) *Error = Source + QStringLiteral(" line ") + QString::number(n) + QStringLiteral(": ") + w;
        return false;
    };
    // With <= a text that is empty or ends in a newline gives one last empty line, which is
    // skipped. For a, newline, b the start runs 0, 2, 4, and the loop ends because 4 is past the
    // size 3.
    while (from <= Text.size()) {
        qsizetype to = Text.indexOf(QLatin1Char('\n'), from);
        if (to < 0) to = Text.size();
        QString line = Text.mid(from, to - from);
        from = to + 1;
        ++lineNo;
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        TLineReader r{line};
        if (r.AtEnd() || line[r.At] == QLatin1Char('#')) continue;
        if (line.mid(r.At, 8) == QLatin1String("language")) {
            r.At += 8;
            const int n = r.Number();
            if (n < 0) return fail(lineNo, QStringLiteral("a language number 0 to 999 expected"));
            QString name;
            if (!r.Quoted(&name, &what)) return fail(lineNo, what);
            if (!r.AtEnd()) return fail(lineNo, QStringLiteral("text after the closing quote"));
            if (n != 0 && languages.contains(n))
                return fail(lineNo, QStringLiteral("language %1 is given twice").arg(n));
            languages[n] = name;
            continue;
        }
        if (line[r.At] == QLatin1Char('"')) {
            QString english;
            if (!r.Quoted(&english, &what)) return fail(lineNo, what);
            if (!r.AtEnd()) return fail(lineNo, QStringLiteral("text after the closing quote"));
            if (entries.contains(english)) return fail(lineNo, QStringLiteral("the entry is given twice"));
            // The iterator is renewed with each insert, and nothing else changes the outer table,
            // so it stays valid for the translation lines that follow.
            entry = entries.insert(english, {});
            continue;
        }
        if (line[r.At].isDigit()) {
            const int n = r.Number();
            // isDigit also lets digits of other scripts through; Number takes only ASCII ones and
            // gives -1 for those, which is refused here together with 0.
            if (n < 1) return fail(lineNo, QStringLiteral("a language number 1 to 999 expected"));
            QString translation;
            if (!r.Quoted(&translation, &what)) return fail(lineNo, what);
            if (!r.AtEnd()) return fail(lineNo, QStringLiteral("text after the closing quote"));
            if (entry == entries.end()) return fail(lineNo, QStringLiteral("a translation before any entry"));
            if (entry->contains(n)) return fail(lineNo, QStringLiteral("language %1 is given twice").arg(n));
            entry->insert(n, translation);
            used.append({n, lineNo});
            continue;
        }
        return fail(lineNo, QStringLiteral("not a language line, an entry or a translation"));
    }
    for (const auto& [n, at] : used) {
        if (!languages.contains(n)) return fail(at, QStringLiteral("language %1 is not declared").arg(n));
    }
    FLanguages = std::move(languages);
    FEntries = std::move(entries);
    return true;
}

QString TDictionary::Translate(const QString& English, int Language) const {
    if (Language == 0) return {};
    const auto it = FEntries.constFind(English);
    if (it == FEntries.constEnd()) return {};
    // A language without a translation gives a default QString, so a missing translation and an
    // empty one look the same to the caller.
    return it->value(Language);
}
