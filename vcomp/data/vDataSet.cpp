/*
 * Helpers around client tables that live in data files: saving, sorting, filtering, totals, text
 * export, deletion and column insertion. SaveDataSet does the writing for the delete-and-save
 * functions, and SaveRootDataSet first walks from a clone to its source. Many helpers set a filter
 * on the cursor they are given and leave it on, so the caller finds filter and position changed.
 * FilterCondition builds condition text from pairs and ParseFilterPairs reads simple conditions
 * back. Failures travel as DataSetError, but SortDataSet hands its own to ShowDataSetError and
 * ParseFilterPairs answers false with a message.
 */
#include "vcomp/data/vDataSet.h"

#include "platform/text/atomicfile.h"
#include "platform/text/paths.h"
#include "platform/text/text.h"
#include "vcomp/text/vdouble.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <cstdio>

using platform::DataSet;
using platform::DataSetError;

namespace {

bool IsAbsoluteName(const QString& name) { return name.startsWith(QLatin1Char('/')); }

// Data file of the program: a relative name lies under the program directory.
QString ProgramFileName(const QString& name) {
    const QString stored = platform::FromStoredName(name);
    if (IsAbsoluteName(stored)) return stored;
    return platform::ResolvePath(stored, platform::ProgramDir());
}

// Turns a failed write into a DataSetError, so that InsertColumn stops before it reloads the table
// from a file that was not written.
void WriteDataFile(const QString& path, const QByteArray& packet) {
    QString error;
    if (!platform::WriteFileAtomic(path, packet, &error)) throw DataSetError(error);
}

// An empty filter switches filtering off instead of leaving the previous one active. The setting
// outlives the call: a function that uses this hands the cursor back still filtered.
void ApplyFilter(DataSet& ds, const QString& filter) {
    ds.SetFilter(filter);
    ds.SetFiltered(!filter.isEmpty());
}

// Tells whether a field name can stand in a condition without brackets. Order_No passes; "Order
// No" and 2nd do not, and neither do and, or, not in any letter case, since they would read as
// operators.
bool PlainName(const QString& name) {
    if (name.isEmpty() || !(name[0].isLetter() || name[0] == QLatin1Char('_'))) return false;
    for (QChar c : name)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_'))) return false;
    for (const char* keyword : {"and", "or", "not"})
        if (name.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0) return false;
    return true;
}

// [-]digits with at most one '.', at least one digit: what the filter reads
// as one number.
bool PlainNumber(const QString& s) {
    // "-12.5" and "5." pass; "-", ".", "+3", "1.2.3" and "1e5" do not.
    int p = s.startsWith(u'-') ? 1 : 0;
    int digits = 0;
    bool dot = false;
    for (; p < s.size(); ++p) {
        if (s[p] >= u'0' && s[p] <= u'9')
            ++digits;
        else if (s[p] == u'.' && !dot)
            dot = true;
        else
            return false;
    }
    return digits > 0;
}

// Order No becomes [Order No]. A name holding ']' is refused, since the bracket would close early
// and the rest of the name would be read as condition text.
QString FieldRef(const QString& name) {
    const QString n = name.trimmed();
    if (n.isEmpty()) throw DataSetError(QStringLiteral("Empty field name in a filter condition"));
    if (PlainName(n)) return n;
    if (n.contains(QLatin1Char(']')))
        throw DataSetError(QStringLiteral("Field name '%1' cannot be used in a filter").arg(n));
    return u'[' + n + u']';
}

}  // namespace

// SortDataSet calls this without testing for an empty function, so a replacement must be callable;
// clearing it would make the error path throw std::bad_function_call.
std::function<void(const QString& Message)> ShowDataSetError = [](const QString& Message) {
    std::fprintf(stderr, "%s\n", qPrintable(Message));
};

// ---- Saving

void SaveDataSet(DataSet* DataSet) {
    if (!DataSet || DataSet->ChangeCount() == 0) return;
    // Without a file name there is nowhere to write, so the changes are merged in memory alone.
    if (DataSet->FileName().isEmpty()) {
        DataSet->MergeChangeLog();
        return;
    }
    const QString path = ProgramFileName(DataSet->FileName());
    // The full path is kept on the table, so that InsertColumn, which resolves a relative name
    // against the current directory, later reaches the same file.
    DataSet->SetFileName(path);
    // The file gets the rows as they are once merged; the table merges only
    // after the write, so a failed one keeps its changes for the next save.
    DataSet->SaveToFile(path, platform::pcMerged);
    DataSet->MergeChangeLog();
}

// Saves the source at the end of the clone chain rather than the cursor passed in: for a clone of
// a clone of T, it is T that is written. Answers false for a null pointer or when that source has
// no pending changes.
bool SaveRootDataSet(DataSet* DataSet) {
    if (!DataSet) return false;
    // The parameter hides the type of the same name, so the type has to be written with its
    // namespace here.
    platform::DataSet* root = DataSet;
    // A clone chain cannot loop, but a bound keeps a broken one from hanging.
    for (int guard = 0; root->CloneSource() && guard < 10000; ++guard) root = root->CloneSource();
    if (root->ChangeCount() == 0) return false;
    SaveDataSet(root);
    return true;
}

// ---- Sorting

void SortDataSet(DataSet& DataSet, const QString& Fields, const QString& Leading) {
    // The index name comes from the text as passed: "Name" gives sxName and "Name desc" gives
    // sxName_desc, so the two keep separate definitions.
    QString indexName = Fields.trimmed();
    for (QChar& c : indexName)
        if (c == u' ' || c == u',' || c == u';' || c == u'-') c = u'_';
    indexName.prepend(QLatin1String("sx"));

    QString list = Fields;
    list.replace(u',', u';');
    list = list.trimmed();
    QString desc;
    qsizetype at = list.indexOf(QLatin1String(" asc"));
    if (at >= 0) list.remove(at, 4);
    // One " desc", or one '-' further down, turns the whole list descending: "A desc,B" becomes
    // A;B with both fields in desc.
    at = list.indexOf(QLatin1String(" desc"));
    if (at >= 0) {
        list.remove(at, 5);
        desc = list;
    }
    at = list.indexOf(u'-');
    if (at >= 0) {
        list.remove(at, 1);
        desc = list;
    }

    platform::IndexDef old;
    const bool existed = DataSet.IndexDefs().Find(indexName, &old);
    // With an empty Leading, repeating the same call flips the order. The first "Name" defines
    // sxName ascending; the second finds it without descending fields and makes it descending; the
    // third finds descending fields and goes back to ascending.
    if (existed && old.Fields == list && old.DescFields.isEmpty()) desc = list;

    platform::IndexDef def;
    def.Name = indexName;
    // Leading fields go in front but stay out of DescFields, so they remain ascending whatever the
    // direction of the rest: Leading Grp with "Name desc" sorts by Grp;Name, with Name alone
    // descending.
    def.Fields = (!Leading.isEmpty() && !list.isEmpty()) ? Leading + u';' + list : Leading + list;
    def.DescFields = desc;
    def.Options = platform::ixCaseInsensitive;

    const QString previousIndex = DataSet.IndexName();
    // A refused definition must leave the table sorted as before: the catch puts the old
    // definition back or removes the new one, then selects the previous index again. A second
    // DataSetError during that cleanup is swallowed, so that the first one is still shown. The
    // caller learns of the failure through ShowDataSetError, not through an exception.
    try {
        DataSet.IndexDefs().Add(def);
        DataSet.SetIndexName(indexName);
    } catch (const DataSetError& e) {
        try {
            if (existed)
                DataSet.IndexDefs().Add(old);
            else if (DataSet.IndexDefs().IndexOf(indexName) >= 0)
                DataSet.IndexDefs().Delete(indexName);
            DataSet.SetIndexName(previousIndex);
        } catch (const DataSetError&) {}
        ShowDataSetError(e.Message());
    }
}

// ---- Filters and searching

bool FilterFindFirst(DataSet& DataSet, const QString& Filter) {
    if (!DataSet.Active()) DataSet.Open();
    ApplyFilter(DataSet, Filter);
    // First comes after the filter, so the cursor lands on the first record that passes, and Eof
    // right after it means that none did.
    DataSet.First();
    return !DataSet.Eof();
}

// Scans for the first record whose field text equals the value exactly, letter case included. It
// sets no filter, but one already on still limits the scan. The condition Name = 'O''Brien' looks
// for O'Brien. A match leaves the cursor on its record; a failed scan leaves it at the end.
bool LocateFieldValue(DataSet& DataSet, const QString& Cond) {
    if (!DataSet.Active()) DataSet.Open();
    const qsizetype eq = Cond.indexOf(u'=');
    const QString name = (eq < 0 ? Cond : Cond.left(eq)).trimmed();
    // Without '=' the value is empty, so the text "Name" alone finds the first record whose Name
    // is empty.
    const QString rest = eq < 0 ? QString() : Cond.mid(eq + 1).trimmed();
    QString value;
    if (rest.startsWith(u'\'')) {
        // Up to the closing quote; '' inside is one quote, as QuoteStr writes it.
        for (qsizetype i = 1; i < rest.size(); ++i) {
            if (rest[i] == u'\'') {
                if (i + 1 < rest.size() && rest[i + 1] == u'\'') {
                    value += u'\'';
                    ++i;
                    continue;
                }
                break;
            }
            value += rest[i];
        }
        value = value.trimmed();
    } else {
        value = rest.trimmed();
    }
    DataSet.First();
    if (name.isEmpty()) return true;
    // The field object follows the cursor, so one lookup serves the whole scan.
    const platform::Field& field = DataSet.FieldByName(name);
    for (; !DataSet.Eof(); DataSet.Next())
        if (field.AsString() == value) return true;
    return false;
}

// ---- Maxima and sums

int MaxIntField(DataSet& DataSet, const QString& Filter, const QString& Field, int Start) {
    ApplyFilter(DataSet, Filter);
    const platform::Field& field = DataSet.FieldByName(Field);
    int result = Start;
    for (DataSet.First(); !DataSet.Eof(); DataSet.Next()) {
        bool ok = false;
        int v = field.AsString().toInt(&ok);
        // Text that is no whole number counts as this low value, so a blank field does not beat an
        // ordinary Start. With Start 0 and fields "7", "" and "12" the result is 12; when no
        // record passes the filter it is Start.
        if (!ok) v = -2147483647;
        result = std::max(result, v);
    }
    return result;
}

void MaxRightAligned(DataSet& DataSet, const QString& Filter, const QString& Field, QString& Result, int Width,
                     const QString& Start) {
    // Padding on the left lets a text comparison order whole numbers by size: at Width 3, " 10"
    // ranks above "  9", while the bare "9" would beat "10". Text longer than Width is compared
    // uncut.
    auto aligned = [Width](const QString& s) {
        const int pad = std::clamp(Width - int(s.size()), 0, 53);
        return QString(pad, u' ') + s;
    };
    ApplyFilter(DataSet, Filter);
    const platform::Field& field = DataSet.FieldByName(Field);
    Result = Start;
    QString best = aligned(Start);
    for (DataSet.First(); !DataSet.Eof(); DataSet.Next()) {
        const QString text = field.AsString();
        const QString key = aligned(text);
        // Strictly greater, so the first of several equal keys is kept. Result takes the text as
        // the field holds it, without the padding.
        if (key > best) {
            best = key;
            Result = text;
        }
    }
}

double SumProduct(DataSet& DataSet, const QString& Filter, const QString& FieldA, const QString& FieldB) {
    ApplyFilter(DataSet, Filter);
    const platform::Field& a = DataSet.FieldByName(FieldA);
    const platform::Field& b = DataSet.FieldByName(FieldB);
    double sum = 0;
    // Both texts are read in the locale's form, and one that is no number counts as 0, so that its
    // record adds nothing to the sum.
    for (DataSet.First(); !DataSet.Eof(); DataSet.Next())
        sum += StrToRealLocal(a.AsString(), 0) * StrToRealLocal(b.AsString(), 0);
    return sum;
}

int CloneCount(DataSet& DataSet, platform::DataSet& Source, const QString& Filter) {
    // DataSet itself becomes a clone of Source. The filter therefore lands on the clone, Source
    // keeps its own filter and position, and DataSet is still that filtered clone after the call.
    DataSet.CloneCursor(Source, true);
    if (!Filter.isEmpty()) {
        DataSet.SetFilter(Filter.trimmed());
        DataSet.SetFiltered(true);
    }
    return DataSet.RecordCount();
}

// ---- Quoting for filters

QString QuoteStr(const QString& S) {
    // O'Brien becomes 'O''Brien'. Without the doubling the text would end at the inner quote and
    // the rest would be read as part of the condition.
    QString out = S;
    out.replace(QLatin1String("'"), QLatin1String("''"));
    return u'\'' + out + u'\'';
}

QString QuoteField(const platform::Field& Field) { return QuoteStr(Field.AsString()); }

QString FilterTerm(const QString& Prefix, const QString& Value) { return Prefix + QuoteStr(Value); }

QString FilterCondition(const TFilterPairs& Pairs) {
    // An empty list would yield an empty condition, which restricts nothing; refusing it here also
    // stops the pair forms of the delete functions.
    if (Pairs.isEmpty()) throw DataSetError(QStringLiteral("A filter condition needs at least one field and value"));
    QStringList terms;
    for (const TFilterPair& p : Pairs) {
        const QString field = FieldRef(p.Field);
        if (p.Prefix) {
            if (p.Value.isEmpty())
                throw DataSetError(
                    QStringLiteral("An empty prefix for field '%1' would select every record").arg(p.Field));
            // The '*' at the end of the quoted text asks for a prefix match: prefix Ab on Name
            // gives Name = 'Ab*'.
            terms << field + QLatin1String(" = ") + QuoteStr(p.Value + u'*');
        } else if (p.Number) {
            if (!PlainNumber(p.Value))
                throw DataSetError(QStringLiteral("'%1' for field '%2' is not a number").arg(p.Value, p.Field));
            terms << field + QLatin1String(" = ") + p.Value;
        } else if (p.Value.endsWith(u'*')) {
            const QString v = QuoteStr(p.Value);
            // Here the '*' belongs to the value, and a plain '=' would take it as a prefix match.
            // Two bounds express equality instead: (Name >= 'A*' and Name <= 'A*').
            terms << u'(' + field + QLatin1String(" >= ") + v + QLatin1String(" and ") + field + QLatin1String(" <= ") +
                         v + u')';
        } else {
            terms << field + QLatin1String(" = ") + QuoteStr(p.Value);
        }
    }
    return terms.join(QLatin1String(" and "));
}

// Reads "field = value" terms joined by "and", one pair per turn of the loop: Name = 'Ab*' and Qty
// = 5 gives Name with prefix Ab and Qty with the number 5. Other operators, "or" and parentheses
// are refused, so the bounded form that FilterCondition writes for a literal '*' is not read back.
// After a failure Pairs is empty.
bool ParseFilterPairs(const QString& Condition, TFilterPairs& Pairs, QString* Error) {
    Pairs.clear();
    const QString& s = Condition;
    const int n = int(s.size());
    int p = 0;
    auto skip = [&] {
        while (p < n && s[p].isSpace()) ++p;
    };
    // Reports the position counted from 1 and quotes up to 20 characters from p on. Branches that
    // have already read past the offending text therefore set p back before they call this.
    auto fail = [&](const QString& what) {
        if (Error) {
            const QString token = p < n ? s.mid(p, 20) : QString();
            *Error = token.isEmpty() ? QStringLiteral("%1 at the end of the condition").arg(what)
                                     : QStringLiteral("%1 at position %2: '%3'").arg(what).arg(p + 1).arg(token);
        }
        Pairs.clear();
        return false;
    };
    skip();
    if (p >= n) return fail(QStringLiteral("Empty condition"));
    while (true) {
        TFilterPair pair;
        skip();
        if (p < n && s[p] == u'[') {
            int close = int(s.indexOf(u']', p + 1));
            if (close < 0) return fail(QStringLiteral("Missing ']'"));
            pair.Field = s.mid(p + 1, close - p - 1).trimmed();
            if (pair.Field.isEmpty()) return fail(QStringLiteral("Empty field name"));
            p = close + 1;
        } else if (p < n && (s[p].isLetter() || s[p] == u'_')) {
            int start = p;
            while (p < n && (s[p].isLetterOrNumber() || s[p] == u'_')) ++p;
            pair.Field = s.mid(start, p - start);
            if (!PlainName(pair.Field)) return fail(QStringLiteral("Field name expected"));
        } else {
            return fail(QStringLiteral("Field name expected"));
        }
        skip();
        // "==" and "=>" are caught here so that the message names the operator; otherwise the
        // second sign would be reported as a missing value.
        if (p >= n || s[p] != u'=' || (p + 1 < n && (s[p + 1] == u'=' || s[p + 1] == u'>')))
            return fail(QStringLiteral("'=' expected"));
        ++p;
        skip();
        if (p < n && s[p] == u'\'') {
            ++p;
            bool closed = false;
            while (p < n) {
                if (s[p] == u'\'') {
                    if (p + 1 < n && s[p + 1] == u'\'') {
                        pair.Value += u'\'';
                        p += 2;
                        continue;
                    }
                    ++p;
                    closed = true;
                    break;
                }
                pair.Value += s[p++];
            }
            if (!closed) return fail(QStringLiteral("Unterminated text"));
            // The quoted text 'Ab*' becomes value Ab with Prefix set, the same pair from which
            // FilterCondition writes that text.
            if (pair.Value.endsWith(u'*')) {
                pair.Value.chop(1);
                pair.Prefix = true;
                if (pair.Value.isEmpty()) return fail(QStringLiteral("A bare '*' would select every record"));
            }
        } else {
            int start = p;
            if (p < n && s[p] == u'-') ++p;
            int digits = 0;
            bool dot = false;
            // A second '.' ends the number: "1.2.3" yields 1.2 and then fails at ".3", where 'and'
            // is expected.
            while (p < n && ((s[p] >= u'0' && s[p] <= u'9') || (s[p] == u'.' && !dot))) {
                if (s[p] == u'.')
                    dot = true;
                else
                    ++digits;
                ++p;
            }
            if (digits == 0) {
                p = start;
                return fail(QStringLiteral("Value expected"));
            }
            pair.Value = s.mid(start, p - start);
            pair.Number = true;
        }
        Pairs << pair;
        skip();
        // The text may end only after a complete pair. Once an "and" has been read the loop
        // demands another field, so a trailing "and" is an error.
        if (p >= n) return true;
        int start = p;
        while (p < n && s[p].isLetter()) ++p;
        // The word must end here: "and2" is refused, while "and[Order No]" needs no blank. A '('
        // also ends the word, but then fails as a field name on the next turn.
        if (s.mid(start, p - start).compare(QLatin1String("and"), Qt::CaseInsensitive) != 0 ||
            (p < n && !s[p].isSpace() && s[p] != u'[' && s[p] != u'(')) {
            p = start;
            return fail(QStringLiteral("'and' expected"));
        }
    }
}

// ---- Comma- and tab-separated text

QString CsvQuote(const QString& S) {
    bool quote = false;
    // Blanks alone do not call for quotes. The text a,b becomes "a,b" and a"b becomes "a""b".
    for (QChar c : S)
        if (c == u',' || c == u'"' || c == u'\t' || c == u'\r' || c == u'\n') quote = true;
    if (!quote) return S;
    QString inner = S;
    inner.replace(QLatin1String("\""), QLatin1String("\"\""));
    return u'"' + inner + u'"';
}

namespace {

// The platform's string-list comma text, read with ',' as the only
// separator: blanks (control characters count as blanks) before an item and
// at its end are dropped, blanks inside it stay; an item may be quoted, with
// "" for a quote inside. The platform also splits at blanks, which would turn
// a time stamp such as "20240101 101010.00" into two columns of an archive row.
QStringList ReadCommaText(const QString& s) {
    QStringList items;
    const int n = int(s.size());
    auto blank = [](QChar c) { return c.unicode() >= 1 && c.unicode() <= 32; };
    // The text up to the next ',' (or the end) without its trailing blanks.
    auto toComma = [&](int& p) {
        const int start = p;
        while (p < n && s[p] != u',') ++p;
        int end = p;
        while (end > start && blank(s[end - 1])) --end;
        return s.mid(start, end - start);
    };
    int p = 0;
    while (p < n && blank(s[p])) ++p;
    while (p < n) {
        QString item;
        if (s[p] == u'"') {
            ++p;
            while (p < n) {
                if (s[p] == u'"') {
                    if (p + 1 < n && s[p + 1] == u'"') {
                        item += u'"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += s[p++];
            }
            // Text between the closing quote and the next comma still belongs to the item: "a" b,c
            // reads as the two items a b and c.
            item += toComma(p);
        } else {
            item = toComma(p);
        }
        items << item;
        if (p < n) {  // on the ','
            // A comma as the very last character opens one more, empty item: "a," gives two items,
            // and "a,,b" gives three by way of the loop itself.
            if (p + 1 == n) items << QString();
            do {
                ++p;
            } while (p < n && blank(s[p]));
        }
    }
    return items;
}

QString WriteCommaText(const QStringList& items) {
    // A single empty item needs its quotes, because empty text would read back as no items at all.
    if (items.size() == 1 && items[0].isEmpty()) return QStringLiteral("\"\"");
    QStringList out;
    for (const QString& item : items) {
        bool quote = false;
        for (QChar c : item)
            if (c.unicode() <= 32 || c == u'"' || c == u',') {
                quote = true;
                break;
            }
        if (quote) {
            QString inner = item;
            inner.replace(QLatin1String("\""), QLatin1String("\"\""));
            out << u'"' + inner + u'"';
        } else {
            out << item;
        }
    }
    return out.join(u',');
}

}  // namespace

QString CsvUnquote(const QString& S, const QString& Sep) {
    if (!S.contains(u'"')) return S;
    // For ',' the items are read and written again, so quotes survive where an item needs them:
    // "abc","d,e" becomes abc,"d,e". For another separator all quotes are simply dropped.
    if (Sep != QLatin1String(",")) {
        QString out = S;
        out.remove(u'"');
        return out;
    }
    return WriteCommaText(ReadCommaText(S));
}

bool ExportToCsv(DataSet& DataSet, const QString& FileName, const QString& KeyField, const QString& Sep, bool All,
                 const QString& ExtraValue, const QString& ExtraField, const QString& KeyValue) {
    const QString path = ProgramFileName(QLatin1String("xml/") + FileName + QLatin1String(".txt"));

    // The key and the extra value each go one of two ways. If the table has the named field, the
    // value fills it in records where it is empty; if not, the value becomes a column of its own,
    // the key in front and the extra at the end.
    const platform::Field* keyField = KeyField.isEmpty() ? nullptr : DataSet.FindField(KeyField);
    const bool keyColumn = !KeyField.isEmpty() && !keyField;
    const platform::Field* extraField =
        ExtraValue.isEmpty() || ExtraField.isEmpty() ? nullptr : DataSet.FindField(ExtraField);
    const bool extraColumn = !ExtraValue.isEmpty() && !extraField;

    QStringList lines;
    // Rows are appended to an existing file, so the header goes in only when the file is not there
    // yet.
    if (!QFileInfo::exists(path)) {
        QString header = keyColumn ? KeyField + u',' : QString();
        header += DataSet.FieldNames().join(Sep);
        if (extraColumn) header += Sep + ExtraField;
        lines << header;
    }

    // Eof also holds on the last record after Last or a Next past the end;
    // that record is still written.
    if (DataSet.Eof()) DataSet.Last();
    int written = 0;
    while (!DataSet.IsEmpty()) {
        QStringList values;
        for (int i = 0; i < DataSet.FieldCount(); ++i) {
            const platform::Field& f = DataSet.Fields(i);
            QString text = f.AsString();
            if (text.isEmpty() && &f == keyField)
                text = KeyValue;
            else if (text.isEmpty() && &f == extraField)
                text = ExtraValue;
            values << CsvQuote(text);
        }
        QString line = keyColumn ? CsvQuote(KeyValue) + u',' : QString();
        line += values.join(Sep);
        if (extraColumn) line += Sep + CsvQuote(ExtraValue);
        lines << line;
        ++written;
        // Without All just the current record is written. With All the rows run from the current
        // one to the end, which is why ExportFilteredToCsv calls First beforehand.
        if (!All) break;
        DataSet.Next();
        if (DataSet.Eof()) break;
    }

    QString error;
    // The lines are gathered first and appended in one call, so an exception while reading the
    // table leaves the file untouched.
    if (!platform::AppendTextLines(path, lines, &error)) throw DataSetError(error);
    return written > 0;
}

bool ExportFilteredToCsv(DataSet& DataSet, const QString& FileName, const QString& Filter, const QString& Sep,
                         const QString& ExtraValue, const QString& ExtraField, const QString& KeyValue,
                         const QString& KeyField) {
    ApplyFilter(DataSet, Filter);
    DataSet.First();
    return ExportToCsv(DataSet, FileName, KeyField, Sep, true, ExtraValue, ExtraField, KeyValue);
}

// ---- Deleting

int DeleteFiltered(DataSet& DataSet, const QString& Filter) {
    if (Filter.trimmed().isEmpty())
        throw DataSetError(QStringLiteral("Delete refused: an empty filter would delete every record"));
    DataSet.SetFilter(Filter);
    DataSet.SetFiltered(true);
    int deleted = 0;
    DataSet.First();
    // There is no Next in this loop: Delete leaves the cursor on the record that follows, and a
    // Next would skip it.
    while (!DataSet.Eof()) {
        // The count is compared because a delete without effect would leave the same record
        // current and the loop would not end.
        const int before = DataSet.RecordCount();
        DataSet.Delete();
        if (DataSet.RecordCount() >= before) break;  // the delete did not take
        ++deleted;
    }
    return deleted;
}

int DeleteFiltered(DataSet& DataSet, const TFilterPairs& Pairs) {
    return DeleteFiltered(DataSet, FilterCondition(Pairs));
}

bool DeleteFilteredAndSave(DataSet& DataSet, const QString& Filter) {
    // Saves only when something was deleted; otherwise changes pending from elsewhere stay
    // pending. The answer is true in both cases, and a failure shows as an exception.
    if (DeleteFiltered(DataSet, Filter) > 0) SaveDataSet(&DataSet);
    return true;
}

bool DeleteFilteredAndSave(DataSet& DataSet, const TFilterPairs& Pairs) {
    return DeleteFilteredAndSave(DataSet, FilterCondition(Pairs));
}

bool DeleteFilteredInClone(DataSet& Source, const QString& Filter) {
    if (Filter.trimmed().isEmpty())
        throw DataSetError(QStringLiteral("Delete refused: an empty filter would delete every record"));
    // Deleting through a clone leaves the filter and position of Source as they were.
    DataSet clone;
    clone.CloneCursor(Source, true);
    const int deleted = DeleteFiltered(clone, Filter);
    // Called even when nothing matched, so changes already pending in the root table are written
    // as well.
    SaveRootDataSet(&clone);
    return deleted > 0;
}

bool DeleteFilteredInClone(DataSet& Source, const TFilterPairs& Pairs) {
    return DeleteFilteredInClone(Source, FilterCondition(Pairs));
}

// ---- Table layout

void InsertColumn(DataSet& DataSet, const QString& Name, int Index, int Size, platform::FieldType FieldType) {
    const platform::FieldDefs& defs = DataSet.FieldDefs();
    if (defs.IndexOf(Name) >= 0) return;
    // The new column goes in front of an existing one: with 3 columns Index may be 0 to 2, so a
    // column cannot be added after the last.
    if (Index < 0 || Index >= defs.Count())
        throw DataSetError(QStringLiteral("Cannot insert column '%1' at position %2 of %3 columns")
                               .arg(Name)
                               .arg(Index)
                               .arg(defs.Count()));

    // The new layout is built in a separate table and DataSet is reloaded from the result at the
    // very end, so an error on the way leaves its columns and rows alone.
    platform::DataSet table;
    for (int i = 0; i < defs.Count(); ++i)
        table.FieldDefs().Add(defs[i].Name, defs[i].DataType, defs[i].Size, defs[i].Required);
    table.FieldDefs().Insert(Index, Name, FieldType, Size);
    table.CreateDataSet();
    table.SetFileName(DataSet.FileName());

    // Every record, whatever the filter, range or master link of this cursor.
    platform::DataSet all;
    all.CloneCursor(DataSet, true);
    std::vector<const platform::Field*> from;
    for (int i = 0; i < defs.Count(); ++i) from.push_back(&all.FieldByName(defs[i].Name));
    for (all.First(); !all.Eof(); all.Next()) {
        table.Append();
        // Inserting at 1 into A, B, C copies A to 0, B to 2 and C to 3; the new column 1 is left
        // unset in each row.
        for (int i = 0; i < int(from.size()); ++i)
            table.Fields(i < Index ? i : i + 1).SetValue(from[size_t(i)]->Value());
        table.Post();
    }
    // Without the merge the copied rows would go into the packet as pending inserts.
    table.MergeChangeLog();
    const QByteArray packet = table.SaveToXml();

    if (DataSet.FileName().isEmpty()) {
        DataSet.LoadFromXml(packet);
        return;
    }
    // Written where the engine reads it back: a relative name against the
    // current directory.
    WriteDataFile(platform::ResolvePath(DataSet.FileName(), QDir::currentPath()), packet);
    DataSet.LoadFromFile();
}

void TViloDataSet::Refresh() {
    // A table without a file has nothing to reload from and keeps its rows.
    if (FileName().isEmpty()) return;
    LoadFromFile();
}
