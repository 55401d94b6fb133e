// Field values: texts, variants and ordering by field type.
#include "platform/dataset/dsstore.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace platform::dsdetail {

namespace {

// Converts field values between text, variants, numbers and the cells of the store, and orders
// cells for the indexes. A cell is null or holds a qint64, a double, a string or a bool; dates are
// Julian days, times are milliseconds of the day, and date-times join both in one count of
// milliseconds. VariantToValue passes numbers and texts on to the conversion for their kind, and
// these hand over to one another where a range or size has to be applied. Refused input throws a
// DataSetError naming the field.
constexpr qint64 MsPerDay = 86400000;

QString Quoted(const QString& s) { return QLatin1Char('\'') + s + QLatin1Char('\''); }

void RangeCheck(FieldType type, const QString& fieldName, qint64 n) {
    // Types without a case keep the full qint64 limits, so ftLargeint accepts any value. Both ends
    // are allowed: 32767 fits ftSmallint, 32768 throws.
    qint64 lo = std::numeric_limits<qint64>::min(), hi = std::numeric_limits<qint64>::max();
    switch (type) {
    case ftSmallint:
        lo = -32768;
        hi = 32767;
        break;
    case ftInteger:
        lo = std::numeric_limits<qint32>::min();
        hi = std::numeric_limits<qint32>::max();
        break;
    case ftWord:
        lo = 0;
        hi = 65535;
        break;
    default:
        break;
    }
    if (n < lo || n > hi)
        throw DataSetError(QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is %3 to %4")
                               .arg(n)
                               .arg(fieldName)
                               .arg(lo)
                               .arg(hi));
}

bool ParseDate(QStringView s, QDate* d) {
    s = s.trimmed();
    QDate r;
    // The separator picks the format. Eight characters without one are read as packed, so 20240305
    // is 5 March 2024, while 2024-3-5, also eight characters long, goes to the next branch.
    if (s.size() == 8 && !s.contains(u'-') && !s.contains(u'.'))
        r = QDate::fromString(s.toString(), QStringLiteral("yyyyMMdd"));
    else if (s.contains(u'-'))
        r = QDate::fromString(s.toString(), QStringLiteral("yyyy-M-d"));
    else if (s.contains(u'.'))
        r = QDate::fromString(s.toString(), QStringLiteral("d.M.yyyy"));
    if (!r.isValid()) return false;
    *d = r;
    return true;
}

bool ParseTime(QStringView s, QTime* t) {
    s = s.trimmed();
    // A form has to match the whole text, so 12:30 fails the first two and is taken by the third.
    static const char* const forms[] = {"H:mm:ss.zzz", "H:mm:ss", "H:mm", "HHmmss"};
    for (const char* f : forms) {
        QTime r = QTime::fromString(s.toString(), QLatin1String(f));
        if (r.isValid()) {
            *t = r;
            return true;
        }
    }
    return false;
}

bool ParseDateTime(QStringView s, QDateTime* dt) {
    s = s.trimmed();
    qsizetype sep = s.indexOf(u' ');
    // A space is preferred over T as the separator. Text with neither must be a date alone and
    // gets midnight as its time.
    if (sep < 0) sep = s.indexOf(u'T');
    QDate d;
    QTime t(0, 0);
    if (sep < 0) {
        if (!ParseDate(s, &d)) return false;
    } else {
        if (!ParseDate(s.left(sep), &d) || !ParseTime(s.mid(sep + 1), &t)) return false;
    }
    *dt = QDateTime(d, t);
    return true;
}

// A stored date is written with four digits of year.
void CheckYear(const QDate& d, const QString& fieldName) {
    // An invalid date passes here; VariantToValue has already turned it into null for date fields.
    if (d.isValid() && (d.year() < 1 || d.year() > 9999))
        throw DataSetError(QStringLiteral("The year %1 is not valid for field '%2'. The allowed years are 1 to 9999")
                               .arg(d.year())
                               .arg(fieldName));
}

qint64 DateTimeToCell(const QDateTime& dt) {
    // Gives one sortable number: 1970-01-01 12:00 is Julian day 2440588, so the cell is 2440588 *
    // 86400000 + 43200000 = 210866846400000. The clock reading is stored as it stands, without a
    // time zone.
    return dt.date().toJulianDay() * MsPerDay + dt.time().msecsSinceStartOfDay();
}

QDateTime CellToDateTime(qint64 v) {
    // Rounds down for negative values, since plain division rounds toward zero and would leave a
    // negative time of day. For v = -1 the day is -1 and ms is 86399999.
    qint64 day = v >= 0 ? v / MsPerDay : -((-v + MsPerDay - 1) / MsPerDay);
    qint64 ms = v - day * MsPerDay;
    return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

QString TimeText(const QTime& t) {
    return t.toString(t.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
}

bool ParseFloat(const QString& text, double* d) {
    QString s = text.trimmed();
    // A single comma without a point is taken as the decimal mark, so 3,5 is 3.5 and 1,234 is
    // 1.234.
    if (!s.contains(u'.') && s.count(u',') == 1) s.replace(u',', u'.');
    bool ok = false;
    double v = QLocale::c().toDouble(s, &ok);
    if (!ok || !std::isfinite(v)) return false;
    *d = v;
    return true;
}

}  // namespace

bool IsStringType(FieldType type) { return type == ftString || type == ftWideString; }
bool IsIntegerType(FieldType type) {
    return type == ftSmallint || type == ftInteger || type == ftWord || type == ftLargeint;
}

QString ValueToText(FieldType type, const Value& v) {
    // Null becomes empty text, which TextToValue turns back into null.
    if (IsNull(v)) return QString();
    switch (type) {
    case ftString:
    case ftWideString:
        return std::get<QString>(v);
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftLargeint:
        return QString::number(std::get<qint64>(v));
    case ftFloat:
        // Fifteen significant digits hide binary rounding, so 0.1 + 0.2 shows as 0.3, but the text
        // may not restore the exact double.
        return QString::number(std::get<double>(v), 'g', 15);
    case ftBoolean:
        return std::get<bool>(v) ? QStringLiteral("True") : QStringLiteral("False");
    case ftDate:
        return QDate::fromJulianDay(std::get<qint64>(v)).toString(QStringLiteral("yyyy-MM-dd"));
    case ftTime:
        return TimeText(QTime::fromMSecsSinceStartOfDay(int(std::get<qint64>(v))));
    case ftDateTime: {
        QDateTime dt = CellToDateTime(std::get<qint64>(v));
        return dt.date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + TimeText(dt.time());
    }
    default:
        return QString();
    }
}

Value IntegerToValue(FieldType type, int size, const QString& fieldName, qint64 n) {
    switch (type) {
    case ftString:
    case ftWideString:
        // Goes through TextToValue so that the field size applies. The two call each other without
        // looping, since TextToValue comes back here just for integer types.
        return TextToValue(type, size, fieldName, QString::number(n));
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftLargeint:
        RangeCheck(type, fieldName, n);
        return n;
    case ftFloat:
        return double(n);
    case ftBoolean:
        return n != 0;
    default:
        throw DataSetError(QStringLiteral("Field '%1' cannot take an integer value").arg(fieldName));
    }
}

Value FloatToValue(FieldType type, int size, const QString& fieldName, double d) {
    switch (type) {
    case ftString:
    case ftWideString:
        return TextToValue(type, size, fieldName, QString::number(d, 'g', 15));
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftLargeint: {
        // The bound lies below 2^63, about 9.223e18, so std::llround cannot overflow. NaN and
        // infinity are refused here too.
        if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
            throw DataSetError(QStringLiteral("%1 is not a valid value for field '%2'").arg(d).arg(fieldName));
        // Halves round away from zero before the range check: for ftSmallint, 32767.4 becomes
        // 32767 and is accepted, while 32767.5 becomes 32768 and throws.
        return IntegerToValue(type, size, fieldName, qint64(std::llround(d)));
    }
    case ftFloat:
        if (!std::isfinite(d))
            throw DataSetError(QStringLiteral("%1 is not a valid value for field '%2'").arg(d).arg(fieldName));
        return d;
    case ftBoolean:
        return d != 0;
    default:
        throw DataSetError(QStringLiteral("Field '%1' cannot take a number").arg(fieldName));
    }
}

Value TextToValue(FieldType type, int size, const QString& fieldName, const QString& text) {
    // Empty text is null for every type, strings included. Blanks alone are not empty: a string
    // field keeps them, a number field throws.
    if (text.isEmpty()) return Value{};
    switch (type) {
    case ftString:
    case ftWideString:
        // Longer text is cut, not refused, counted in UTF-16 units: with size 3, ABCDE becomes
        // ABC. A size of 0 or less sets no limit.
        return size > 0 && text.size() > size ? text.left(size) : text;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftLargeint: {
        bool ok = false;
        qint64 n = text.trimmed().toLongLong(&ok);
        if (!ok)
            throw DataSetError(
                QStringLiteral("%1 is not a valid integer value for field '%2'").arg(Quoted(text), fieldName));
        return IntegerToValue(type, size, fieldName, n);
    }
    case ftFloat: {
        double d = 0;
        if (!ParseFloat(text, &d))
            throw DataSetError(
                QStringLiteral("%1 is not a valid floating point value for field '%2'").arg(Quoted(text), fieldName));
        return d;
    }
    case ftBoolean: {
        // Lower case lets the True and False written by ValueToText be read back.
        QString s = text.trimmed().toLower();
        if (s == u"true" || s == u"t" || s == u"yes" || s == u"1") return true;
        if (s == u"false" || s == u"f" || s == u"no" || s == u"0") return false;
        throw DataSetError(
            QStringLiteral("%1 is not a valid boolean value for field '%2'").arg(Quoted(text), fieldName));
    }
    case ftDate: {
        QDate d;
        QDateTime dt;
        if (ParseDate(text, &d)) return qint64(d.toJulianDay());
        // Text with a time attached fails ParseDate and is caught here; the time is dropped, so
        // 2024-03-05 14:30 is stored as 2024-03-05.
        if (ParseDateTime(text, &dt)) return qint64(dt.date().toJulianDay());
        throw DataSetError(QStringLiteral("%1 is not a valid date for field '%2'").arg(Quoted(text), fieldName));
    }
    case ftTime: {
        QTime t;
        if (ParseTime(text, &t)) return qint64(t.msecsSinceStartOfDay());
        throw DataSetError(QStringLiteral("%1 is not a valid time for field '%2'").arg(Quoted(text), fieldName));
    }
    case ftDateTime: {
        QDateTime dt;
        if (ParseDateTime(text, &dt)) return DateTimeToCell(dt);
        throw DataSetError(
            QStringLiteral("%1 is not a valid date and time for field '%2'").arg(Quoted(text), fieldName));
    }
    default:
        throw DataSetError(QStringLiteral("Field '%1' has no type").arg(fieldName));
    }
}

QVariant ValueToVariant(FieldType type, const Value& v) {
    if (IsNull(v)) return QVariant();
    switch (type) {
    case ftString:
    case ftWideString:
        return std::get<QString>(v);
    case ftSmallint:
    case ftInteger:
    case ftWord:
        return int(std::get<qint64>(v));
    case ftLargeint:
        return qlonglong(std::get<qint64>(v));
    case ftFloat:
        return std::get<double>(v);
    case ftBoolean:
        return std::get<bool>(v);
    case ftDate:
        return QDate::fromJulianDay(std::get<qint64>(v));
    case ftTime:
        return QTime::fromMSecsSinceStartOfDay(int(std::get<qint64>(v)));
    case ftDateTime:
        return CellToDateTime(std::get<qint64>(v));
    default:
        return QVariant();
    }
}

Value VariantToValue(FieldType type, int size, const QString& fieldName, const QVariant& v) {
    if (!v.isValid() || v.isNull()) return Value{};
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        if (type == ftBoolean) return v.toBool();
        return IntegerToValue(type, size, fieldName, v.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return IntegerToValue(type, size, fieldName, v.toLongLong());
    case QMetaType::ULongLong:
        return IntegerToValue(type, size, fieldName, qint64(v.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return FloatToValue(type, size, fieldName, v.toDouble());
    case QMetaType::QDate:
        // An invalid date clears a date field. This has to come before CheckYear, which lets
        // invalid dates through to the Julian day conversion.
        if (!v.toDate().isValid() && (type == ftDate || type == ftDateTime)) return Value{};
        CheckYear(v.toDate(), fieldName);
        if (type == ftDate) return qint64(v.toDate().toJulianDay());
        if (type == ftDateTime) return DateTimeToCell(QDateTime(v.toDate(), QTime(0, 0)));
        break;
    case QMetaType::QTime:
        if (type == ftTime && !v.toTime().isValid()) return Value{};
        if (type == ftTime) return qint64(v.toTime().msecsSinceStartOfDay());
        break;
    case QMetaType::QDateTime: {
        QDateTime dt = v.toDateTime();
        if (!dt.isValid() && (type == ftDate || type == ftTime || type == ftDateTime)) return Value{};
        if (type == ftDate || type == ftDateTime) CheckYear(dt.date(), fieldName);
        if (type == ftDateTime) return DateTimeToCell(dt);
        if (type == ftDate) return qint64(dt.date().toJulianDay());
        if (type == ftTime) return qint64(dt.time().msecsSinceStartOfDay());
        break;
    }
    default:
        break;
    }
    // A string field takes any source that Qt can turn into text, cut to its size. Other field
    // types parse text just from a real QString, so a QTime for an integer field ends in the error
    // below.
    if (v.canConvert<QString>()) {
        if (IsStringType(type)) return TextToValue(type, size, fieldName, v.toString());
        if (v.metaType().id() == QMetaType::QString) return TextToValue(type, size, fieldName, v.toString());
    }
    throw DataSetError(QStringLiteral("Field '%1' cannot take a value of type %2")
                           .arg(fieldName, QString::fromLatin1(v.metaType().name())));
}

int CompareValues(const Value& a, const Value& b, bool caseInsensitive) {
    bool na = IsNull(a), nb = IsNull(b);
    // Two nulls are equal, which is why a unique index treats two empty keys as duplicates.
    if (na || nb) return na == nb ? 0 : (na ? -1 : 1);
    // Cells of different types are ordered by type, since std::get would throw on the one that
    // does not match.
    if (a.index() != b.index()) return a.index() < b.index() ? -1 : 1;
    switch (a.index()) {
    case 1: {
        qint64 x = std::get<qint64>(a), y = std::get<qint64>(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case 2: {
        double x = std::get<double>(a), y = std::get<double>(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case 3: {
        int c = QString::compare(std::get<QString>(a), std::get<QString>(b),
                                 caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
        // QString::compare promises just the sign, so the result is brought to -1, 0 or 1 like the
        // other cases.
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case 4: {
        bool x = std::get<bool>(a), y = std::get<bool>(b);
        return x == y ? 0 : (x ? 1 : -1);
    }
    }
    return 0;
}

QStringList SplitFieldList(const QString& fields) {
    QStringList out;
    for (const QString& part : fields.split(u';')) {
        // Empty parts vanish, so "A; ;B" gives A and B. Order and repeats are kept, and AddIndex
        // takes its column order from here.
        QString p = part.trimmed();
        if (!p.isEmpty()) out << p;
    }
    return out;
}

}  // namespace platform::dsdetail
