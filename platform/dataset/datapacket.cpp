// XML datapackets: the file form of a table.
//
//   <?xml version="1.0" encoding="UTF-8" standalone="yes"?>
//   <DATAPACKET Version="2.0">
//     <METADATA>
//       <FIELDS><FIELD attrname="OrderNr" fieldtype="string" WIDTH="20"/>...</FIELDS>
//       <PARAMS CHANGE_LOG="..."/>
//     </METADATA>
//     <ROWDATA><ROW OrderNr="000001" .../>...</ROWDATA>
//   </DATAPACKET>
//
// Row states of an unmerged change log (the RowState attribute, bit flags):
// 1 the original of a modified row, 2 deleted, 4 inserted, 8 the new values
// of a modified row. CHANGE_LOG lists triples: the 1-based row number of a
// change, the row number of its original (0 for none) and the flags. A row
// of new values carries the fields it changes; a field it does not carry
// keeps its original value, an empty attribute stands for an empty value.
// Rows are written in the table's natural order, a deleted row in its place.
#include "platform/dataset/dsstore.h"
#include "platform/text/text.h"

#include <QHash>
#include <QLocale>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>

namespace platform::dsdetail {

namespace {

// A ftDateTime value is the Julian day times this plus the milliseconds of the day, so both
// directions of the conversion depend on it.
constexpr qint64 MsPerDay = 86400000;
// Far more than any table has; the field lists are searched by name.
constexpr int MaxFields = 1024;

struct TypeName {
    FieldType type;
    const char* name;
};

// Must stay in step with the table in TypeFromXml: a name written here and missing there makes the
// file unreadable.
QString XmlTypeName(FieldType t) {
    switch (t) {
    case ftString:
        return QStringLiteral("string");
    case ftWideString:
        return QStringLiteral("string.uni");
    case ftSmallint:
        return QStringLiteral("i2");
    case ftInteger:
        return QStringLiteral("i4");
    case ftWord:
        return QStringLiteral("ui2");
    case ftLargeint:
        return QStringLiteral("i8");
    case ftBoolean:
        return QStringLiteral("boolean");
    case ftFloat:
        return QStringLiteral("r8");
    case ftDate:
        return QStringLiteral("date");
    case ftTime:
        return QStringLiteral("time");
    case ftDateTime:
        return QStringLiteral("dateTime");
    default:
        return QString();
    }
}

// The match is exact, including case. ftDateTime has two names on reading, but XmlTypeName writes
// only the first, so a file with "SQLdateTime" comes back out as "dateTime".
FieldType TypeFromXml(QStringView name) {
    static const TypeName table[] = {
        {ftString, "string"},     {ftWideString, "string.uni"}, {ftSmallint, "i2"}, {ftInteger, "i4"}, {ftWord, "ui2"},
        {ftLargeint, "i8"},       {ftBoolean, "boolean"},       {ftFloat, "r8"},    {ftDate, "date"},  {ftTime, "time"},
        {ftDateTime, "dateTime"}, {ftDateTime, "SQLdateTime"},
    };
    for (const auto& e : table)
        if (name == QLatin1String(e.name)) return e.type;
    return ftUnknown;
}

bool IsNameStart(QChar c) { return c.isLetter() || c == u'_'; }
bool IsNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u'.'; }

// An attribute name for a field name that is not a valid XML name.
QString AttrName(const QString& name) {
    QString out;
    for (QChar c : name) out += IsNameChar(c) ? c : QChar(u'_');
    // A digit, '-' or '.' may follow but not lead: "2nd item" first becomes "2nd_item" and then
    // "_2nd_item". Different field names can end up equal here; WriteDatapacket sorts that out
    // with a number.
    if (out.isEmpty() || !IsNameStart(out[0])) out.prepend(u'_');
    return out;
}

bool ValidXmlChar(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// XML 1.0 cannot carry control characters; they are written as '?'.
QString XmlSafe(const QString& s) {
    // The first pass looks at UTF-16 units and hands an ordinary text back without rebuilding it.
    // A surrogate also ends this pass, because only the whole code point tells whether the
    // character is allowed.
    bool clean = true;
    for (QChar c : s) {
        ushort u = c.unicode();
        if ((u < 0x20 && u != 0x9 && u != 0xA && u != 0xD) || u == 0xFFFE || u == 0xFFFF || c.isSurrogate()) {
            clean = false;
            break;
        }
    }
    if (clean) return s;
    QString out;
    out.reserve(s.size());
    // Works on code points, so a valid surrogate pair counts as one character and is kept, while
    // "a", U+0001, "b" becomes "a?b".
    const auto ucs = s.toUcs4();
    for (char32_t c : ucs) {
        if (ValidXmlChar(c))
            out += QString::fromUcs4(&c, 1);
        else
            out += u'?';
    }
    return out;
}

QString TimeXml(qint64 ms) {
    QTime t = QTime::fromMSecsSinceStartOfDay(int(ms));
    // The milliseconds follow the seconds without a point: 7 ms after 08:05:09 is written as
    // "08:05:09007". ParseXmlTime relies on the fixed width of the part before them.
    return t.toString(QStringLiteral("hh:mm:ss")) + QStringLiteral("%1").arg(t.msec(), 3, 10, QLatin1Char('0'));
}

// The value must not be null and must hold the alternative that belongs to the type, or std::get
// throws. writeRow tests for null before it calls this.
QString ValueToXml(FieldType type, const Value& v) {
    switch (type) {
    case ftString:
    case ftWideString:
        return XmlSafe(std::get<QString>(v));
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftLargeint:
        return QString::number(std::get<qint64>(v));
    case ftFloat:
        // The shortest digits that read back as the same double, so saving and loading does not
        // shift a value.
        return QString::number(std::get<double>(v), 'g', QLocale::FloatingPointShortest);
    case ftBoolean:
        return std::get<bool>(v) ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case ftDate:
        return QDate::fromJulianDay(std::get<qint64>(v)).toString(QStringLiteral("yyyyMMdd"));
    case ftTime:
        return TimeXml(std::get<qint64>(v));
    case ftDateTime: {
        qint64 x = std::get<qint64>(v);
        // Rounds down, also below zero, so that ms stays within 0..MsPerDay-1. For x = -1 the day
        // is -1 and ms is 86399999; plain division would give day 0 and a negative time.
        qint64 day = x >= 0 ? x / MsPerDay : -((-x + MsPerDay - 1) / MsPerDay);
        qint64 ms = x - day * MsPerDay;
        return QDate::fromJulianDay(day).toString(QStringLiteral("yyyyMMdd")) + u'T' + TimeXml(ms);
    }
    default:
        return QString();
    }
}

// Takes ASCII digits only, so signs and blanks fail. There is no overflow test: the callers pass
// four digits at most. *out is untouched on failure.
bool ParseDigits(QStringView s, int* out) {
    if (s.isEmpty()) return false;
    int n = 0;
    for (QChar c : s) {
        if (c < u'0' || c > u'9') return false;
        n = n * 10 + (c.unicode() - '0');
    }
    *out = n;
    return true;
}

bool ParseXmlDate(QStringView s, qint64* jd) {
    int y, m, d;
    if (s.size() != 8 || !ParseDigits(s.mid(0, 4), &y) || !ParseDigits(s.mid(4, 2), &m) ||
        !ParseDigits(s.mid(6, 2), &d))
        return false;
    // The digits alone do not make a date: "20240230" passes the tests above and is refused by
    // isValid.
    QDate date(y, m, d);
    if (!date.isValid()) return false;
    *jd = date.toJulianDay();
    return true;
}

// "hh:mm:ss" followed by three digits of milliseconds (or none).
bool ParseXmlTime(QStringView s, qint64* ms) {
    int h, m, sec, z = 0;
    if (s.size() < 8 || s[2] != u':' || s[5] != u':' || !ParseDigits(s.mid(0, 2), &h) ||
        !ParseDigits(s.mid(3, 2), &m) || !ParseDigits(s.mid(6, 2), &sec))
        return false;
    QStringView rest = s.mid(8);
    if (!rest.isEmpty()) {
        // A point before the fraction is accepted although TimeXml writes none.
        if (rest.startsWith(u'.')) rest = rest.mid(1);
        if (rest.size() > 3 || !ParseDigits(rest, &z)) return false;
        // A short fraction is read as a decimal part of a second: "5" is 500 ms and "25" is 250
        // ms.
        if (rest.size() == 1) z *= 100;
        if (rest.size() == 2) z *= 10;
    }
    QTime t(h, m, sec, z);
    if (!t.isValid()) return false;
    *ms = t.msecsSinceStartOfDay();
    return true;
}

// Answers false for a text that does not fit the field's type and leaves *out alone then; the
// caller turns that into an error naming row and field.
bool XmlToValue(const FieldDef& f, QStringView text, Value* out) {
    // Tested before the type, so an empty attribute gives a null for every type, strings included.
    // Rows of new values depend on this to set a field to null.
    if (text.isEmpty()) {
        *out = Value{};
        return true;
    }
    switch (f.DataType) {
    case ftString:
    case ftWideString:
        *out = text.toString();
        return true;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftLargeint: {
        bool ok = false;
        qint64 n = text.trimmed().toLongLong(&ok);
        if (!ok) return false;
        // The value is held as a 64-bit number whatever the field's type, so the narrower ranges
        // must be enforced here: 70000 in a ftWord field is refused, not cut down.
        if (f.DataType == ftSmallint && (n < -32768 || n > 32767)) return false;
        if (f.DataType == ftWord && (n < 0 || n > 65535)) return false;
        if (f.DataType == ftInteger && (n < -2147483648LL || n > 2147483647LL)) return false;
        *out = n;
        return true;
    }
    case ftFloat: {
        bool ok = false;
        // The C locale keeps the decimal point independent of the user's settings. Infinities and
        // NaN are refused below.
        double d = QLocale::c().toDouble(text.trimmed(), &ok);
        if (!ok || !std::isfinite(d)) return false;
        *out = d;
        return true;
    }
    case ftBoolean:
        if (text.compare(u"TRUE", Qt::CaseInsensitive) == 0 || text == u"1") {
            *out = true;
            return true;
        }
        if (text.compare(u"FALSE", Qt::CaseInsensitive) == 0 || text == u"0") {
            *out = false;
            return true;
        }
        return false;
    case ftDate: {
        qint64 jd;
        if (!ParseXmlDate(text, &jd)) return false;
        *out = jd;
        return true;
    }
    case ftTime: {
        qint64 ms;
        if (!ParseXmlTime(text, &ms)) return false;
        *out = ms;
        return true;
    }
    case ftDateTime: {
        qint64 jd = 0, ms = 0;
        qsizetype t = text.indexOf(u'T');
        // A text without 'T' is a date alone and means midnight, since ms stays 0.
        if (t < 0) {
            if (!ParseXmlDate(text, &jd)) return false;
        } else if (!ParseXmlDate(text.left(t), &jd) || !ParseXmlTime(text.mid(t + 1), &ms)) {
            return false;
        }
        *out = jd * MsPerDay + ms;
        return true;
    }
    default:
        return false;
    }
}

// What the text holds at most, counted before it is parsed: the attributes
// of one tag (by their '=' outside quotes) and the ROW tags; comments and
// CDATA sections are passed over. The XML reader compares every attribute of
// a tag with the others before it hands the tag on, so a tag of very many
// attributes would take it minutes; the rows bound the cells a table of the
// file needs before any of them is made.
struct TagCounts {
    qsizetype mostAttributes = 0;
    qsizetype rows = 0;
};

// Scans raw bytes once from '<' to '<' and checks no syntax. An unfinished comment, CDATA section
// or tag simply runs to the end of the data; reporting it is left to the XML reader.
TagCounts CountTags(const QByteArray& data) {
    const char* p = data.constData();
    const char* end = p + data.size();
    TagCounts counts;
    auto skipPast = [&](const char* from, const char* marker) {
        const char* hit = std::search(from, end, marker, marker + qstrlen(marker));
        return hit == end ? end : hit + qstrlen(marker);
    };
    auto isRowTag = [&](const char* q) {
        // The character after the name is tested so that "<ROWDATA>" is not counted. A closing tag
        // does not match either, as its name is preceded by '/'.
        if (end - q < 4 || !std::equal(q, q + 3, "ROW")) return false;
        char c = q[3];
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>';
    };
    while ((p = std::find(p, end, '<')) != end) {
        if (end - p >= 4 && std::equal(p, p + 4, "<!--")) {
            p = skipPast(p + 4, "-->");
            continue;
        }
        if (end - p >= 9 && std::equal(p, p + 9, "<![CDATA[")) {
            p = skipPast(p + 9, "]]>");
            continue;
        }
        if (isRowTag(p + 1)) ++counts.rows;
        qsizetype count = 0;
        char quote = 0;
        // For <ROW A="1=2" B="3"/> the count is 2, as the '=' inside the quotes is skipped. A '<'
        // ends the tag as well and is not consumed, so the outer loop starts the next tag from it.
        for (++p; p != end; ++p) {
            char c = *p;
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '=') {
                ++count;
            } else if (c == '>' || c == '<') {
                break;
            }
        }
        counts.mostAttributes = std::max(counts.mostAttributes, count);
    }
    return counts;
}

// Gives the reader's current line, so it has to be called before reading on. Marked noreturn
// because the callers go on as if the tested condition no longer holds.
[[noreturn]] void Fail(const QXmlStreamReader& r, const QString& what) {
    throw DataSetError(QStringLiteral("Datapacket line %1: %2").arg(r.lineNumber()).arg(what));
}

}  // namespace

// Writes the fields, the change log and then the rows. The log stands before the rows it numbers,
// so the rows are walked twice, and both walks must treat each row state alike. Without the log
// only the live rows are written, with their current values and no state.
QByteArray WriteDatapacket(const Store& s, PacketContent content) {
    QByteArray out;
    // A guess of 16 bytes a cell, held to 1 GB so that the cast to int cannot overflow.
    out.reserve(int(std::min<size_t>(size_t(64) + s.live.size() * size_t(s.nf) * 16, size_t(1) << 30)));
    QXmlStreamWriter w(&out);
    w.writeStartDocument(QStringLiteral("1.0"), true);
    w.writeStartElement(QStringLiteral("DATAPACKET"));
    w.writeAttribute(QStringLiteral("Version"), QStringLiteral("2.0"));
    w.writeStartElement(QStringLiteral("METADATA"));
    w.writeStartElement(QStringLiteral("FIELDS"));
    std::vector<QString> attr;
    QSet<QString> used;
    for (const FieldDef& f : s.fields) {
        QString a = AttrName(f.Name);
        QString base = a;
        // Compared in lower case: after "A_B", a field "a b" gives "a_b", which is taken, and
        // becomes "a_b2". "RowState" itself is never handed out, since ReadDatapacket refuses it
        // as a field's attribute.
        for (int k = 2; used.contains(a.toLower()) || a == u"RowState"; ++k) a = base + QString::number(k);
        used.insert(a.toLower());
        attr.push_back(a);
        w.writeEmptyElement(QStringLiteral("FIELD"));
        // Written only when the attribute name had to differ; it is what gives the field its real
        // name back on loading.
        if (a != f.Name) w.writeAttribute(QStringLiteral("fieldname"), XmlSafe(f.Name));
        w.writeAttribute(QStringLiteral("attrname"), a);
        w.writeAttribute(QStringLiteral("fieldtype"), XmlTypeName(f.DataType));
        if (f.DataType == ftString) w.writeAttribute(QStringLiteral("WIDTH"), QString::number(f.Size));
        // Bytes rather than characters, two for each; ReadDatapacket halves the number again.
        if (f.DataType == ftWideString) w.writeAttribute(QStringLiteral("WIDTH"), QString::number(2 * f.Size));
        if (f.Required) w.writeAttribute(QStringLiteral("required"), QStringLiteral("true"));
    }
    w.writeEndElement();  // FIELDS

    // The rows in their natural order with the deleted ones in their places
    // (a row keeps its id when it is deleted), so that a reloaded table that
    // undoes its log puts every row back where it was.
    const bool withLog = content == pcWithChangeLog;
    std::vector<uint32_t> withDeleted;
    if (withLog && !s.deleted.empty()) {
        // Sorted as a copy because the store is const. The merge needs both lists ordered by id,
        // which holds for s.live only as long as the natural order is the order of ids.
        std::vector<uint32_t> deleted = s.deleted;
        auto byId = [&s](uint32_t a, uint32_t b) { return s.meta[a].id < s.meta[b].id; };
        std::sort(deleted.begin(), deleted.end(), byId);
        withDeleted.resize(s.live.size() + deleted.size());
        std::merge(s.live.begin(), s.live.end(), deleted.begin(), deleted.end(), withDeleted.begin(), byId);
    }
    // With no deleted rows to place, s.live is used directly and nothing is copied.
    const std::vector<uint32_t>& rows = withDeleted.empty() ? s.live : withDeleted;

    // Row numbers of the log, in the order the rows are written below.
    QStringList log;
    int rec = 0;
    // rec counts ROW elements, not table rows, as a modified row takes two. An unchanged, a
    // modified and a deleted row give the log "3 2 8 4 0 2": element 3 has the new values of
    // element 2, element 4 is deleted.
    for (size_t i = 0; withLog && i < rows.size(); ++i) {
        const RowMeta& m = s.meta[rows[i]];
        if (!m.live) {
            ++rec;
            log << QString::number(rec) << QStringLiteral("0") << QStringLiteral("2");
        } else if (m.log == logModified) {
            rec += 2;
            log << QString::number(rec) << QString::number(rec - 1) << QStringLiteral("8");
        } else {
            ++rec;
            if (m.log == logInserted) log << QString::number(rec) << QStringLiteral("0") << QStringLiteral("4");
        }
    }
    w.writeEmptyElement(QStringLiteral("PARAMS"));
    if (!log.isEmpty()) w.writeAttribute(QStringLiteral("CHANGE_LOG"), log.join(u' '));
    w.writeEndElement();  // METADATA

    w.writeStartElement(QStringLiteral("ROWDATA"));
    const QString rowTag = QStringLiteral("ROW");
    const QString stateAttr = QStringLiteral("RowState");
    // A null is normally written by leaving its attribute out. In a row of new values that would
    // mean "unchanged", so emptyForNull writes an empty attribute instead. All other fields are
    // written too, whether they changed or not.
    auto writeRow = [&](const Value* r, int state, bool emptyForNull) {
        w.writeEmptyElement(rowTag);
        if (state) w.writeAttribute(stateAttr, QString::number(state));
        for (int i = 0; i < s.nf; ++i) {
            if (IsNull(r[i])) {
                if (emptyForNull) w.writeAttribute(attr[size_t(i)], QString());
                continue;
            }
            w.writeAttribute(attr[size_t(i)], ValueToXml(s.fields[size_t(i)].DataType, r[i]));
        }
    };
    for (uint32_t slot : rows) {
        const RowMeta& m = s.meta[slot];
        if (!withLog) {
            writeRow(s.Row(slot), 0, false);
        } else if (!m.live) {
            writeRow(s.Row(slot), 2, false);
        } else if (m.log == logModified) {
            // The original must come directly before its new values: the log counted it as rec -
            // 1, and a reader without a usable log entry pairs the new values with the latest
            // original.
            writeRow(s.Row(uint32_t(m.orig)), 1, false);
            writeRow(s.Row(slot), 8, true);
        } else {
            writeRow(s.Row(slot), m.log == logInserted ? 4 : 0, false);
        }
    }
    w.writeEndElement();  // ROWDATA
    w.writeEndElement();  // DATAPACKET
    w.writeEndDocument();
    return out;
}

// Fills the store from the packet and throws DataSetError on the first thing it cannot accept. A
// throw can come after rows were added, so the store's content counts only when the call returns.
// Unknown elements are skipped, as are row attributes without a matching field.
void ReadDatapacket(const QByteArray& data, Store& into) {
    // A row holds an attribute per field and its row state.
    const TagCounts tags = CountTags(data);
    if (tags.mostAttributes > MaxFields + 8)
        throw DataSetError(QStringLiteral("The datapacket has a tag of more than %1 attributes").arg(MaxFields + 8));
    // Files written by other programs may be in Windows-1252 without saying so.
    QXmlStreamReader r;
    QByteArray decoded;
    // Only the first 200 bytes are searched, where the XML declaration stands. Plain ASCII is
    // valid UTF-8 and is not converted; converted text is handed on as UTF-8, which the reader
    // assumes when nothing is declared.
    bool declaresEncoding = data.left(200).contains("encoding=");
    if (!declaresEncoding && !IsValidUtf8(data)) {
        decoded = DecodeCp1252(data).toUtf8();
        r.addData(decoded);
    } else {
        r.addData(data);
    }

    std::vector<FieldDef> defs;
    std::vector<QString> attr;
    QHash<QString, int> attrIndex;
    QHash<int, int> origOf;  // row number of new values -> row number of the original
    bool haveMeta = false, haveRows = false, sawRoot = false;

    struct Loaded {
        uint32_t slot;
        int state;
    };
    std::vector<uint32_t> recSlot;  // per row number - 1: slot of the live row, UINT32_MAX otherwise
    // Slots of rows with state 1 whose new values have not come yet, the latest at the back.
    std::vector<uint32_t> originals;
    // Per field, whether the current row carried its attribute; a null cell alone cannot tell
    // "left out" from "emptied".
    std::vector<char> present;

    // A row as short as "<ROW/>" stands for a cell of every field; the cells a
    // file may ask for are bounded by its size (eight a byte, and a million,
    // 32 MB, for any file), so that a hostile file can neither exhaust the
    // memory nor keep the reader busy. The rows are counted before any is
    // made.
    const size_t maxCells = std::max<size_t>(size_t(1) << 20, size_t(data.size()) * 8);
    auto tooManyRows = [&](qsizetype rows) {
        Fail(r,
             QStringLiteral("%1 rows of %2 fields are more than a file of this size holds").arg(rows).arg(defs.size()));
    };

    // Reads the ROW elements up to the end of ROWDATA. defs, attr and origOf must be complete by
    // then, which is why METADATA is required first.
    auto parseRows = [&]() {
        if (size_t(tags.rows) * defs.size() > maxCells) tooManyRows(tags.rows);
        into.SetFields(defs);
        present.assign(size_t(into.nf), 0);
        int rowNo = 0;
        while (r.readNextStartElement()) {
            if (r.name() != u"ROW") Fail(r, QStringLiteral("unexpected element <%1> in ROWDATA").arg(r.name()));
            ++rowNo;
            // Tested again with the rows really read, as tags.rows comes from a scan of the raw
            // bytes.
            if (size_t(rowNo) * size_t(into.nf) > maxCells) tooManyRows(rowNo);
            uint32_t slot = into.AllocSlot();
            std::fill(present.begin(), present.end(), 0);
            int state = 0;
            const QXmlStreamAttributes attrs = r.attributes();
            int guess = 0;
            for (const QXmlStreamAttribute& a : attrs) {
                QStringView name = a.name();
                int col = -1;
                // Attributes mostly come in field order, so the field after the last match is
                // tried before the hash lookup. Trying it before "RowState" does no harm, because
                // no field can have that attribute name.
                if (guess < into.nf && name == attr[size_t(guess)]) {
                    col = guess;
                } else if (name == u"RowState") {
                    bool ok = false;
                    state = a.value().toInt(&ok);
                    if (!ok || state < 0)
                        Fail(r, QStringLiteral("row %1 has the row state '%2'").arg(rowNo).arg(a.value()));
                    continue;
                } else {
                    // Fields left out (nulls) or written in another order.
                    col = attrIndex.value(name.toString(), -1);
                }
                if (col < 0) continue;  // a column this table does not have
                guess = col + 1;
                Value v;
                if (!XmlToValue(defs[size_t(col)], a.value(), &v))
                    Fail(r, QStringLiteral("row %1: '%2' is not a valid value for field '%3' (%4)")
                                .arg(rowNo)
                                .arg(a.value().left(60))
                                .arg(defs[size_t(col)].Name, XmlTypeName(defs[size_t(col)].DataType)));
                into.Row(slot)[col] = std::move(v);
                present[size_t(col)] = 1;
            }
            // Also moves the reader to the end of this ROW; without it the loop would not find the
            // next row as a sibling.
            if (r.readNextStartElement())
                Fail(r, QStringLiteral("row %1 holds nested data, which is not supported").arg(rowNo));
            // Leaves the loop with the XML error still set; the test after the main loop reports
            // it.
            if (r.hasError()) break;

            // Every row gets an entry, deleted ones too, so that the index stays the row number
            // minus 1 used by the log.
            recSlot.push_back(UINT32_MAX);
            if (state & 2) {  // deleted
                // Inserted and deleted again within the log: nothing remains to undo, so the slot
                // is given back and no change is counted.
                if (state & 4) {
                    into.FreeSlot(slot);
                } else {
                    // Deleted rows draw from the same id sequence as live ones, which keeps their
                    // place for a later merge by id.
                    into.meta[slot].id = into.nextId++;
                    into.deleted.push_back(slot);
                    ++into.changeCount;
                }
                continue;
            }
            if (state & 8) {  // new values of a modified row
                uint32_t target = UINT32_MAX;
                // The log decides first. With "2 1 8", row 2 finds the slot of row 1 through
                // recSlot[0]. Without a usable entry the latest waiting original is taken.
                auto it = origOf.find(rowNo);
                if (it != origOf.end() && it.value() >= 1 && size_t(it.value()) <= recSlot.size())
                    target = recSlot[size_t(it.value() - 1)];
                else if (!originals.empty())
                    target = originals.back();
                // A matched original stops waiting, otherwise later new values without a log entry
                // could be paired with it again.
                if (target != UINT32_MAX && !originals.empty()) {
                    auto pos = std::find(originals.begin(), originals.end(), target);
                    if (pos != originals.end()) originals.erase(pos);
                }
                if (target != UINT32_MAX && into.meta[target].live) {
                    RowMeta& tm = into.meta[target];
                    // The first change saves the old values in a slot of their own; further
                    // changes to the same row leave that copy alone. After AllocSlot the row is
                    // reached through into.meta[target] again, so tm need not survive a growth of
                    // meta.
                    if (tm.log == logNone) {
                        uint32_t o = into.AllocSlot();
                        for (int i = 0; i < into.nf; ++i) into.Row(o)[i] = into.Row(target)[i];
                        into.meta[o].id = into.meta[target].id;
                        into.meta[target].orig = int32_t(o);
                        into.meta[target].log = logModified;
                    }
                    // Fields not carried keep their original value. The row stays in its slot and
                    // its place in the live list; the slot just read was only a carrier and is
                    // freed.
                    for (int i = 0; i < into.nf; ++i)
                        if (present[size_t(i)]) into.Row(target)[i] = std::move(into.Row(slot)[i]);
                    into.FreeSlot(slot);
                    ++into.changeCount;
                    // The number of the new values now leads to the same live row, so a later log
                    // entry may name it as its original.
                    recSlot.back() = target;
                    continue;
                }
                state = 4;  // new values without their original: a new row
            }
            RowMeta& m = into.meta[slot];
            m.id = into.nextId++;
            m.live = true;
            m.log = (state & 4) ? logInserted : logNone;
            if (state & 4) ++into.changeCount;
            into.live.push_back(slot);
            recSlot.back() = slot;
            // Until its new values arrive, an original is an ordinary unchanged row, and it stays
            // one if they never do.
            if (state & 1) originals.push_back(slot);
        }
        haveRows = true;
    };

    // An XML error also makes atEnd true, so a broken file ends the loop and is reported after it.
    while (!r.atEnd()) {
        QXmlStreamReader::TokenType t = r.readNext();
        if (t != QXmlStreamReader::StartElement) continue;
        if (!sawRoot) {
            if (r.name() != u"DATAPACKET")
                Fail(r, QStringLiteral("the file is not a datapacket (its root element is <%1>)").arg(r.name()));
            sawRoot = true;
            continue;
        }
        if (r.name() == u"METADATA") {
            if (haveMeta) Fail(r, QStringLiteral("a second METADATA"));
            haveMeta = true;
            while (r.readNextStartElement()) {
                if (r.name() == u"FIELDS") {
                    while (r.readNextStartElement()) {
                        if (r.name() != u"FIELD") {
                            r.skipCurrentElement();
                            continue;
                        }
                        // Each field is compared with all earlier ones below, so this limit also
                        // bounds that work to about half a million comparisons.
                        if (defs.size() >= size_t(MaxFields))
                            Fail(r, QStringLiteral("more than %1 fields").arg(MaxFields));
                        const auto a = r.attributes();
                        QString an = a.value(QLatin1String("attrname")).toString();
                        QString fn = a.hasAttribute(QLatin1String("fieldname"))
                                         ? a.value(QLatin1String("fieldname")).toString()
                                         : an;
                        QString ft = a.value(QLatin1String("fieldtype")).toString();
                        if (an.isEmpty()) Fail(r, QStringLiteral("a FIELD without attrname"));
                        if (an == u"RowState")
                            Fail(r, QStringLiteral("the attribute name 'RowState' is reserved for the row state"));
                        FieldType type = TypeFromXml(ft);
                        if (type == ftUnknown)
                            Fail(r, QStringLiteral("field '%1' has the type '%2', which cannot be read").arg(fn, ft));
                        FieldDef d;
                        d.Name = fn.isEmpty() ? an : fn;
                        d.DataType = type;
                        if (IsStringType(type)) {
                            bool ok = false;
                            int width = a.value(QLatin1String("WIDTH")).toInt(&ok);
                            // A missing width takes the default, doubled for wide strings because
                            // it is halved again below. A width that is present but unreadable,
                            // zero or negative is an error.
                            if (!a.hasAttribute(QLatin1String("WIDTH"))) {
                                ok = true;
                                width = type == ftWideString ? 2 * DefaultStringSize : DefaultStringSize;
                            }
                            if (!ok || width <= 0)
                                Fail(r, QStringLiteral("field '%1' has the width '%2'")
                                            .arg(d.Name)
                                            .arg(a.value(QLatin1String("WIDTH"))));
                            // A wide width of 40 bytes gives 20 characters; max keeps a width of 1
                            // from becoming a size of 0.
                            d.Size = type == ftWideString ? std::max(1, width / 2) : width;
                        }
                        d.Required = a.value(QLatin1String("required")).compare(u"true", Qt::CaseInsensitive) == 0;
                        // Field names are compared without case, while attribute names are told
                        // apart by case, as in XML.
                        for (const FieldDef& e : defs)
                            if (e.Name.compare(d.Name, Qt::CaseInsensitive) == 0)
                                Fail(r, QStringLiteral("field '%1' is defined twice").arg(d.Name));
                        if (attrIndex.contains(an))
                            Fail(r, QStringLiteral("attribute name '%1' is used twice").arg(an));
                        attrIndex.insert(an, int(defs.size()));
                        attr.push_back(an);
                        defs.push_back(d);
                        if (r.readNextStartElement())
                            Fail(r,
                                 QStringLiteral("field '%1' has nested fields, which are not supported").arg(d.Name));
                    }
                } else if (r.name() == u"PARAMS") {
                    QStringView log = r.attributes().value(QLatin1String("CHANGE_LOG"));
                    const auto parts = log.split(u' ', Qt::SkipEmptyParts);
                    // An incomplete triple at the end is ignored. Only entries for new values are
                    // kept: "2 1 8 3 0 4" stores 2 -> 1, and the insertion of row 3 is known from
                    // its RowState.
                    for (qsizetype i = 0; i + 2 < parts.size(); i += 3) {
                        bool ok1, ok2, ok3;
                        int recNo = parts[i].toInt(&ok1), orig = parts[i + 1].toInt(&ok2),
                            flags = parts[i + 2].toInt(&ok3);
                        if (ok1 && ok2 && ok3 && (flags & 8) && orig > 0) origOf.insert(recNo, orig);
                    }
                    r.skipCurrentElement();
                } else {
                    r.skipCurrentElement();
                }
            }
        } else if (r.name() == u"ROWDATA") {
            if (!haveMeta) Fail(r, QStringLiteral("ROWDATA before METADATA"));
            if (haveRows) Fail(r, QStringLiteral("a second ROWDATA"));
            parseRows();
        } else {
            r.skipCurrentElement();
        }
    }
    // Reported before the missing parts below, since a file cut short would otherwise be blamed
    // for lacking METADATA or fields.
    if (r.hasError())
        throw DataSetError(QStringLiteral("Datapacket line %1, column %2: %3")
                               .arg(r.lineNumber())
                               .arg(r.columnNumber())
                               .arg(r.errorString()));
    if (!sawRoot) throw DataSetError(QStringLiteral("The file is not a datapacket (no DATAPACKET element)"));
    if (!haveMeta) throw DataSetError(QStringLiteral("The datapacket has no METADATA"));
    if (defs.empty()) throw DataSetError(QStringLiteral("The datapacket defines no fields"));
    // A packet without ROWDATA is an empty table; parseRows, which otherwise sets the fields, has
    // not run then.
    if (!haveRows) into.SetFields(defs);
}

}  // namespace platform::dsdetail
