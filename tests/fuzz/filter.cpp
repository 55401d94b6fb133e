// Filter expressions come from order files and operators: parse anything,
// then bind and evaluate what parses against a record of every value kind.
// The same input, read as a delete condition of an order file, must give
// pairs whose rebuilt condition selects exactly the records with those
// values, and any text used as one value must select only itself.
#include "platform/dataset/dsfilter.h"
#include "vcomp/data/vDataSet.h"

#include <QDate>
#include <QDateTime>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace {

const QStringList kFields = {"Name", "Qty", "Len", "When", "Day", "Ok", "Empty", "Nr"};

struct Record : platform::FilterRecord, platform::FilterNamedRecord {
    QVariantList values = {QVariant("AB'c"),
                           QVariant(7),
                           QVariant(2.5),
                           QVariant(QDateTime(QDate(2024, 3, 1), QTime(10, 0))),
                           QVariant(QDate(2024, 2, 29)),
                           QVariant(true),
                           QVariant(),
                           QVariant("012")};
    QVariant FieldValue(int index) const override { return values.value(index); }
    bool FieldValue(const QString& name, QVariant& value) const override {
        for (int i = 0; i < kFields.size(); ++i)
            if (kFields[i].compare(name, Qt::CaseInsensitive) == 0) {
                value = values[i];
                return true;
            }
        return false;
    }
};

// One text field, as the condition names it.
struct OneField : platform::FilterNamedRecord {
    OneField(QString n, QString v) : name(std::move(n)), value(std::move(v)) {}
    QString name, value;
    bool FieldValue(const QString& n, QVariant& v) const override {
        if (n.compare(name, Qt::CaseInsensitive) != 0) return false;
        v = value;
        return true;
    }
};

void CheckValueCannotEscape(const QString& value) {
    const QString condition = FilterCondition({{"Name", value}});
    platform::FilterExpression e = platform::FilterExpression::Parse(condition);
    if (e.FieldNames() != QStringList{"Name"}) __builtin_trap();
    OneField same("Name", value);
    OneField other("Name", value + "x");
    if (!e.Matches(same)) __builtin_trap();
    if (e.Matches(other)) __builtin_trap();
}

// Whether the expression selects the record; nothing when a field is missing.
std::optional<bool> Selects(const platform::FilterExpression& e, const platform::FilterNamedRecord& r) {
    try {
        return e.Matches(r);
    } catch (const platform::FilterError&) {
        return std::nullopt;
    }
}

void CheckPairs(const QString& text, const platform::FilterNamedRecord& record) {
    TFilterPairs pairs;
    if (!ParseFilterPairs(text, pairs)) return;
    if (pairs.isEmpty()) __builtin_trap();
    platform::FilterExpression rebuilt = platform::FilterExpression::Parse(FilterCondition(pairs));
    if (rebuilt.IsEmpty()) __builtin_trap();
    // What was accepted is itself a filter, and the rebuilt one selects the same.
    platform::FilterExpression raw = platform::FilterExpression::Parse(text);
    for (bool ci : {false, true}) {
        raw.SetCaseInsensitive(ci);
        rebuilt.SetCaseInsensitive(ci);
        if (Selects(raw, record) != Selects(rebuilt, record)) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const Record record;
    CheckValueCannotEscape(text);
    CheckPairs(text, record);
    try {
        platform::FilterExpression e = platform::FilterExpression::Parse(text);
        for (bool ci : {false, true}) {
            e.SetCaseInsensitive(ci);
            bool byName = false;
            bool named = true;
            try {
                byName = e.Matches(static_cast<const platform::FilterNamedRecord&>(record));
            } catch (const platform::FilterError&) {
                named = false;
            }
            try {
                e.Bind(kFields);
            } catch (const platform::FilterError&) {
                continue;
            }
            const bool byIndex = e.Matches(static_cast<const platform::FilterRecord&>(record));
            if (named && byName != byIndex) __builtin_trap();
        }
    } catch (const platform::FilterError& err) {
        if (err.Message().isEmpty()) __builtin_trap();
    }
    return 0;
}
