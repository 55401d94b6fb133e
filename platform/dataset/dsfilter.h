#pragma once

// Filter expressions of the client-dataset engine.
//
// Grammar (keywords and field names without regard to case):
//   expr       := term { OR term }
//   term       := factor { AND factor }
//   factor     := NOT factor | '(' expr ')' | comparison
//   comparison := operand op operand          op: = <> < > <= >=
//   operand    := field | 'text' | number
//   field      := letter or '_' followed by letters, digits, '_'; or [any name]
//   text       := between single quotes, '' inside stands for one quote
//   number     := optional '-', digits with an optional '.' and decimals
// Precedence: NOT binds tighter than AND, AND tighter than OR.
// An empty (or blank) expression matches every record.
//
// Comparison rules (each side is a field value or a literal):
// - Null: a null value (invalid QVariant, null QVariant, invalid date)
//   equals a null and the empty text '' and compares below every other
//   value. So "Name = ''" matches null and empty names, "Qty < 5" matches
//   a null Qty.
// - Number with number: numerically (exact for two integers).
// - Text with number: when the text, blanks around it ignored, reads as a
//   number ('.' as decimal point, no thousand separators, no exponent) the
//   two compare numerically; otherwise both compare as texts, the number
//   written as text (integers without decimals, others with up to 15
//   significant digits, '.' as decimal point). So "Thickness = '0.50'"
//   matches a double 0.5, and "OrderNr = 12" matches the text "012".
// - Text with text: ordinal by UTF-16 code units; with the case-insensitive
//   option the case of letters is ignored.
// - Prefix match: a quoted literal ending in '*' compared by '=' with a
//   value matches every value whose text begins with the literal before the
//   '*' ("Name = 'AB*'"); '<>' is its negation. Anywhere else (other
//   operators, a '*' not at the end) '*' is an ordinary character.
// - Date-time with text: the text, blanks around it ignored, is read as a
//   date, optionally followed by ' ' or 'T' and a time. Dates: yyyy-MM-dd,
//   yyyyMMdd, d.M.yyyy; times: H:mm, H:mm:ss, H:mm:ss.zzz, HHmmss. A date
//   alone is midnight; a date value (QDate) is midnight of that day.
//   Date-times compare by their wall-clock reading (no time zones).
//   When the text is not such a date-time the comparison is false for
//   every operator.
// - Bool: true and false compare as the numbers 1 and 0; a text compares
//   with a bool as 1 for "true", 0 for "false" (any case) or by the number
//   rule; any other text compares false with a bool.
// - Any other pair of kinds (a date with a number, ...) compares false for
//   every operator.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>
#include <stdexcept>

namespace platform {

// A syntax error or an unknown field. Position is 1-based in the
// expression text (0 when it does not apply), Token the offending text.
class FilterError : public std::runtime_error {
public:
    FilterError(const QString& message, int position, const QString& token);
    QString Message() const { return message_; }
    int Position() const { return position_; }
    QString Token() const { return token_; }

private:
    QString message_;
    int position_;
    QString token_;
};

// Record accessed by field position, after FilterExpression::Bind: index
// is the position of the field in the list given to Bind.
class FilterRecord {
public:
    virtual ~FilterRecord() = default;
    virtual QVariant FieldValue(int index) const = 0;
};

// Record accessed by field name (no Bind needed). Answers false when the
// record has no field of that name.
class FilterNamedRecord {
public:
    virtual ~FilterNamedRecord() = default;
    virtual bool FieldValue(const QString& name, QVariant& value) const = 0;
};

struct FilterNode;

// A parsed filter. Cheap to copy; copies share the parsed tree but not
// their binding or options.
class FilterExpression {
public:
    FilterExpression();  // the empty filter, matches everything

    // Throws FilterError on a syntax error.
    static FilterExpression Parse(const QString& text);

    QString Text() const { return text_; }
    bool IsEmpty() const;

    // Field names in the order they occur (duplicates removed, spelling as
    // written).
    QStringList FieldNames() const;

    // Resolves every field name against the table's field list (without
    // regard to case). Throws FilterError "Field 'X' not found".
    void Bind(const QStringList& fieldNames);
    bool IsBound() const { return bound_; }

    void SetCaseInsensitive(bool on) { caseInsensitive_ = on; }
    bool CaseInsensitive() const { return caseInsensitive_; }

    // After Bind. Throws std::logic_error when not bound.
    bool Matches(const FilterRecord& record) const;
    // Any time; throws FilterError "Field 'X' not found" for a missing field.
    bool Matches(const FilterNamedRecord& record) const;

private:
    QString text_;
    std::shared_ptr<const FilterNode> root_;
    std::vector<int> fieldIndex_;  // per field slot, after Bind
    bool bound_ = false;
    bool caseInsensitive_ = false;
};

// Parse, bind-free convenience: does the record satisfy the expression?
bool FilterMatches(const QString& expression, const FilterNamedRecord& record, bool caseInsensitive = false);

}  // namespace platform
