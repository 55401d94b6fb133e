/*
 * Turns a filter text into a tree and tests records against it. Tokenize cuts the text into
 * tokens, Parser builds the nodes in one FilterNode and gives each distinct field name a slot, and
 * Evaluator walks the nodes by index, fetching field values by slot. Both sides of a comparison
 * become a Value, and CompareValues returns their order, or nothing when the kinds do not mix. The
 * tree is shared between copies and not changed after Parse. Bind maps slots to positions for a
 * FilterRecord, while a FilterNamedRecord is asked by name.
 */
#include "platform/dataset/dsfilter.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

namespace platform {

namespace {

// Parentheses and NOT nest the tree; AND and OR chains are flat.
constexpr int kMaxDepth = 200;

enum class Kind { Null, Int, Dbl, Bool, Text, Date };

struct Value {
    Kind kind = Kind::Null;
    qint64 i = 0;      // Int, Bool (0/1)
    double d = 0;      // Dbl
    QString s;         // Text
    qint64 stamp = 0;  // Date: wall-clock milliseconds
};

enum class CmpOp { Eq, Ne, Lt, Gt, Le, Ge };

// A literal with everything that a comparison may need, worked out once.
struct Literal {
    Value value;
    std::optional<Value> number;  // a text literal that reads as a number
    std::optional<qint64> stamp;  // a text literal that reads as a date-time
    std::optional<int> truth;     // a text literal "true"/"false"
    bool prefix = false;          // text ending in '*'
    QString prefixText;
};

struct Operand {
    bool isField = false;
    int slot = -1;
    int position = 0;
    Literal lit;
};

enum class NodeKind { And, Or, Not, Compare };

// Children are indices into FilterNode::nodes, so the vector may grow while the tree is built.
// Compare nodes use op, a and b; the other kinds use children.
struct Node {
    NodeKind kind = NodeKind::Compare;
    std::vector<int> children;  // And, Or: all; Not: one
    CmpOp op = CmpOp::Eq;
    Operand a, b;
};

// Counts milliseconds from the Julian day number and the time of day, so two readings compare as
// plain integers. An invalid time counts as midnight. 01:00 on Julian day D gives D * 86400000 +
// 3600000.
qint64 WallClock(const QDate& d, const QTime& t) {
    return d.toJulianDay() * 86400000LL + (t.isValid() ? t.msecsSinceStartOfDay() : 0);
}

std::optional<Value> ReadNumber(QStringView text) {
    QStringView t = text.trimmed();
    int p = 0;
    const int n = int(t.size());
    if (p < n && (t[p] == u'-' || t[p] == u'+')) ++p;
    int digits = 0;
    bool dot = false;
    for (; p < n; ++p) {
        QChar c = t[p];
        if (c >= u'0' && c <= u'9') {
            ++digits;
        } else if (c == u'.' && !dot) {
            dot = true;
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0) return std::nullopt;
    Value v;
    if (!dot) {
        bool ok = false;
        qint64 i = t.toLongLong(&ok);
        if (ok) {
            v.kind = Kind::Int;
            v.i = i;
            return v;
        }
    }
    // Reached with a dot or with an integer too large for qint64: 9223372036854775808 is one above
    // the maximum and becomes a Dbl.
    bool ok = false;
    double d = t.toDouble(&ok);
    if (!ok || !std::isfinite(d)) return std::nullopt;
    v.kind = Kind::Dbl;
    v.d = d;
    return v;
}

// Splits at the first blank, or at the first 'T' when there is no blank, then tries the formats in
// turn. '5.1.2024 7:30' fails the two year-first formats, matches d.M.yyyy and then H:mm.
std::optional<qint64> ReadDateTime(QStringView text) {
    const QString t = text.trimmed().toString();
    if (t.isEmpty()) return std::nullopt;
    static const char* const dateFormats[] = {"yyyy-MM-dd", "yyyyMMdd", "d.M.yyyy"};
    static const char* const timeFormats[] = {"H:mm", "H:mm:ss", "H:mm:ss.zzz", "HHmmss"};
    qsizetype sep = t.indexOf(QLatin1Char(' '));
    if (sep < 0) sep = t.indexOf(QLatin1Char('T'));
    const QString datePart = sep < 0 ? t : t.left(sep);
    const QString timePart = sep < 0 ? QString() : t.mid(sep + 1).trimmed();
    QDate date;
    for (const char* f : dateFormats) {
        date = QDate::fromString(datePart, QLatin1String(f));
        if (date.isValid()) break;
    }
    if (!date.isValid()) return std::nullopt;
    if (sep < 0) return WallClock(date, QTime(0, 0));
    for (const char* f : timeFormats) {
        QTime time = QTime::fromString(timePart, QLatin1String(f));
        if (time.isValid()) return WallClock(date, time);
    }
    // A separator was found but the rest is no known time, so the whole text is refused instead of
    // falling back to midnight.
    return std::nullopt;
}

// Writes a whole double below 1e15 in size without decimals, so 5.0 gives '5' and compares with
// texts as the integer 5 does. The bound also keeps the cast to qint64 in range.
QString NumberText(const Value& v) {
    if (v.kind == Kind::Int) return QString::number(v.i);
    if (std::fabs(v.d) < 1e15 && v.d == std::floor(v.d)) return QString::number(qint64(v.d));
    return QString::number(v.d, 'g', 15);
}

QString ValueText(const Value& v) {
    switch (v.kind) {
    case Kind::Null:
        return QString();
    case Kind::Int:
    case Kind::Dbl:
        return NumberText(v);
    case Kind::Bool:
        return v.i ? QStringLiteral("True") : QStringLiteral("False");
    case Kind::Text:
        return v.s;
    case Kind::Date: {
        QDate d = QDate::fromJulianDay(v.stamp / 86400000LL);
        QTime t = QTime::fromMSecsSinceStartOfDay(int(v.stamp % 86400000LL));
        return d.toString(QStringLiteral("yyyy-MM-dd")) + u' ' + t.toString(QStringLiteral("HH:mm:ss"));
    }
    }
    return QString();
}

Value FromVariant(const QVariant& var) {
    Value v;
    if (!var.isValid() || var.isNull()) return v;
    switch (var.typeId()) {
    case QMetaType::Bool:
        v.kind = Kind::Bool;
        v.i = var.toBool() ? 1 : 0;
        return v;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::ULong:
        v.kind = Kind::Int;
        v.i = var.toLongLong();
        return v;
    // Values above the qint64 maximum would not fit Int, so they go to Dbl and give up exactness
    // beyond 53 bits.
    case QMetaType::ULongLong: {
        qulonglong u = var.toULongLong();
        if (u <= qulonglong(std::numeric_limits<qint64>::max())) {
            v.kind = Kind::Int;
            v.i = qint64(u);
        } else {
            v.kind = Kind::Dbl;
            v.d = double(u);
        }
        return v;
    }
    case QMetaType::Double:
    case QMetaType::Float:
        v.kind = Kind::Dbl;
        v.d = var.toDouble();
        // NaN has no order against other numbers, so it counts as null, and so do the infinities.
        if (!std::isfinite(v.d)) v.kind = Kind::Null;
        return v;
    case QMetaType::QDate: {
        QDate d = var.toDate();
        if (!d.isValid()) return v;
        v.kind = Kind::Date;
        v.stamp = WallClock(d, QTime(0, 0));
        return v;
    }
    case QMetaType::QDateTime: {
        QDateTime dt = var.toDateTime();
        if (!dt.isValid()) return v;
        v.kind = Kind::Date;
        v.stamp = WallClock(dt.date(), dt.time());
        return v;
    }
    default:
        v.kind = Kind::Text;
        v.s = var.toString();
        return v;
    }
}

int Sign(qint64 a, qint64 b) { return a < b ? -1 : (a > b ? 1 : 0); }
int Sign(double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); }

bool IsNumeric(Kind k) { return k == Kind::Int || k == Kind::Dbl || k == Kind::Bool; }

// Int and Bool both live in i, so without a Dbl the comparison is exact: 9007199254740993 and
// 9007199254740992 differ here but would be equal as doubles. One Dbl is enough to move both sides
// to double.
int CompareNumbers(const Value& a, const Value& b) {
    if (a.kind != Kind::Dbl && b.kind != Kind::Dbl) return Sign(a.i, b.i);
    double x = a.kind == Kind::Dbl ? a.d : double(a.i);
    double y = b.kind == Kind::Dbl ? b.d : double(b.i);
    return Sign(x, y);
}

int CompareTexts(const QString& a, const QString& b, Qt::CaseSensitivity cs) {
    int c = QString::compare(a, b, cs);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Facts about a text, computed once for a literal, on demand for a field.
struct TextFacts {
    const Literal* lit = nullptr;
    const QString* text = nullptr;
    std::optional<Value> Number() const { return lit ? lit->number : ReadNumber(*text); }
    std::optional<qint64> Stamp() const { return lit ? lit->stamp : ReadDateTime(*text); }
    std::optional<int> Truth() const {
        if (lit) return lit->truth;
        if (text->trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return 1;
        if (text->trimmed().compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return 0;
        return std::nullopt;
    }
};

// Text (a) against a non-text, non-null value (b). Sign as a against b.
std::optional<int> CompareTextWith(const TextFacts& a, const Value& b, Qt::CaseSensitivity cs) {
    switch (b.kind) {
    case Kind::Int:
    case Kind::Dbl: {
        // '012' against 12 reads as a number and gives 0; 'abc' has no number, so it is compared
        // with the text '12' and gives 1.
        if (auto n = a.Number()) return CompareNumbers(*n, b);
        return CompareTexts(*a.text, NumberText(b), cs);
    }
    case Kind::Bool: {
        // Against a true field, 'true' gives 0, '2' falls to the number rule and gives 1, and
        // 'yes' gives no order.
        if (auto t = a.Truth()) return Sign(qint64(*t), b.i);
        if (auto n = a.Number()) return CompareNumbers(*n, b);
        return std::nullopt;
    }
    case Kind::Date: {
        if (auto s = a.Stamp()) return Sign(*s, b.stamp);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// The order of a against b, or nothing when the two do not compare.
std::optional<int> CompareValues(const Value& a, const Literal* aLit, const Value& b, const Literal* bLit,
                                 Qt::CaseSensitivity cs) {
    // Settled before the tests by kind, so the code below can take both sides as non-null, which
    // CompareTextWith relies on. A text of blanks is not empty and goes on.
    const bool aNull = a.kind == Kind::Null || (a.kind == Kind::Text && a.s.isEmpty());
    const bool bNull = b.kind == Kind::Null || (b.kind == Kind::Text && b.s.isEmpty());
    if (aNull || bNull) {
        if (aNull && bNull) return 0;
        return aNull ? -1 : 1;
    }
    if (IsNumeric(a.kind) && IsNumeric(b.kind)) return CompareNumbers(a, b);
    if (a.kind == Kind::Text && b.kind == Kind::Text) return CompareTexts(a.s, b.s, cs);
    if (a.kind == Kind::Date && b.kind == Kind::Date) return Sign(a.stamp, b.stamp);
    if (a.kind == Kind::Text) return CompareTextWith(TextFacts{aLit, &a.s}, b, cs);
    // CompareTextWith wants the text first, so the sides are swapped and the sign turned back: 5
    // against '7' is computed as 7 against 5, giving 1, and returned as -1.
    if (b.kind == Kind::Text) {
        auto r = CompareTextWith(TextFacts{bLit, &b.s}, a, cs);
        if (r) return -*r;
        return std::nullopt;
    }
    return std::nullopt;
}

bool Apply(CmpOp op, int c) {
    switch (op) {
    case CmpOp::Eq:
        return c == 0;
    case CmpOp::Ne:
        return c != 0;
    case CmpOp::Lt:
        return c < 0;
    case CmpOp::Gt:
        return c > 0;
    case CmpOp::Le:
        return c <= 0;
    case CmpOp::Ge:
        return c >= 0;
    }
    return false;
}

// ---- tokens ----

enum class Tok { End, Name, Text, Number, Op, LParen, RParen, And, Or, Not };

struct Token {
    Tok kind = Tok::End;
    QString text;      // name, text value, number text, operator
    QString source;    // as written, for messages
    int position = 0;  // 1-based
};

[[noreturn]] void Fail(const QString& message, int position, const QString& token) {
    throw FilterError(message, position, token);
}

[[noreturn]] void Unexpected(const Token& t, const char* expected) {
    QString what = t.kind == Tok::End ? QStringLiteral("end of expression") : u'\'' + t.source + u'\'';
    Fail(QStringLiteral("Unexpected %1 at position %2, expected %3")
             .arg(what)
             .arg(t.position)
             .arg(QLatin1String(expected)),
         t.position, t.source);
}

bool NameStart(QChar c) { return c.isLetter() || c == u'_'; }
bool NamePart(QChar c) { return c.isLetterOrNumber() || c == u'_'; }
bool Digit(QChar c) { return c >= u'0' && c <= u'9'; }

// Cuts the text from left to right and closes the list with one End token, which the parser needs
// as a stopper. For a text of 5 characters End gets position 6.
std::vector<Token> Tokenize(const QString& s) {
    std::vector<Token> out;
    const int n = int(s.size());
    int p = 0;
    while (true) {
        while (p < n && s[p].isSpace()) ++p;
        Token t;
        t.position = p + 1;
        if (p >= n) {
            out.push_back(t);
            return out;
        }
        const int start = p;
        QChar c = s[p];
        if (c == u'\'') {
            QString text;
            ++p;
            bool closed = false;
            while (p < n) {
                if (s[p] == u'\'') {
                    // A doubled quote stands for one quote and keeps the text open, so 'it''s'
                    // yields it's. A quote followed by anything else closes it.
                    if (p + 1 < n && s[p + 1] == u'\'') {
                        text += u'\'';
                        p += 2;
                        continue;
                    }
                    ++p;
                    closed = true;
                    break;
                }
                text += s[p++];
            }
            if (!closed)
                Fail(QStringLiteral("Unterminated text starting at position %1").arg(start + 1), start + 1,
                     s.mid(start, 20));
            t.kind = Tok::Text;
            t.text = text;
        } else if (c == u'[') {
            // The first ']' closes the name, so a bracketed name may hold blanks or be a keyword
            // such as [and], but cannot contain ']'.
            int close = int(s.indexOf(u']', p + 1));
            if (close < 0)
                Fail(QStringLiteral("Missing ']' for the field name at position %1").arg(start + 1), start + 1,
                     s.mid(start, 20));
            QString name = s.mid(p + 1, close - p - 1).trimmed();
            if (name.isEmpty())
                Fail(QStringLiteral("Empty field name at position %1").arg(start + 1), start + 1,
                     s.mid(start, close - start + 1));
            t.kind = Tok::Name;
            t.text = name;
            p = close + 1;
        } else if (Digit(c) || ((c == u'-' || c == u'.') && p + 1 < n &&
                                (Digit(s[p + 1]) || (s[p + 1] == u'.' && c == u'-' && p + 2 < n && Digit(s[p + 2]))))) {
            // The sign is taken here because the loop accepts digits and one dot. A second dot
            // ends the number: 1.2.3 becomes 1.2 and .3, which the parser rejects.
            if (c == u'-') ++p;
            bool dot = false;
            while (p < n && (Digit(s[p]) || (s[p] == u'.' && !dot))) {
                if (s[p] == u'.') dot = true;
                ++p;
            }
            t.kind = Tok::Number;
            t.text = s.mid(start, p - start);
        } else if (NameStart(c)) {
            while (p < n && NamePart(s[p])) ++p;
            // The whole word is collected before the keyword test, so Order stays a name although
            // it begins with 'or'.
            t.text = s.mid(start, p - start);
            if (t.text.compare(QLatin1String("and"), Qt::CaseInsensitive) == 0)
                t.kind = Tok::And;
            else if (t.text.compare(QLatin1String("or"), Qt::CaseInsensitive) == 0)
                t.kind = Tok::Or;
            else if (t.text.compare(QLatin1String("not"), Qt::CaseInsensitive) == 0)
                t.kind = Tok::Not;
            else
                t.kind = Tok::Name;
        } else if (c == u'(') {
            t.kind = Tok::LParen;
            ++p;
        } else if (c == u')') {
            t.kind = Tok::RParen;
            ++p;
        } else if (c == u'=') {
            t.kind = Tok::Op;
            ++p;
        } else if (c == u'<') {
            t.kind = Tok::Op;
            ++p;
            // The two characters must touch: '< =' makes two tokens, and the parser stops at the
            // second.
            if (p < n && (s[p] == u'>' || s[p] == u'=')) ++p;
        } else if (c == u'>') {
            t.kind = Tok::Op;
            ++p;
            if (p < n && s[p] == u'=') ++p;
        } else {
            Fail(QStringLiteral("Unexpected '%1' at position %2").arg(c).arg(start + 1), start + 1, QString(c));
        }
        t.source = s.mid(start, p - start);
        if (t.kind == Tok::Op) t.text = t.source;
        out.push_back(t);
    }
}

}  // namespace

// The parsed tree behind FilterExpression. A root of -1 means an empty expression. fieldSlots and
// slotPosition run in parallel and must grow together, since the errors for unknown fields read
// both with the same slot number.
struct FilterNode {
    std::vector<Node> nodes;
    int root = -1;
    QStringList fieldSlots;
    std::vector<int> slotPosition;  // first occurrence, for messages
};

namespace {

// Recursive descent with one method per precedence level: Expr for OR, Term for AND, Factor for
// NOT, parentheses and comparisons.
class Parser {
public:
    Parser(std::vector<Token> tokens, FilterNode& out) : t_(std::move(tokens)), out_(out) {}

    void Run() {
        // A blank expression leaves root at -1, which IsEmpty reports.
        if (Peek().kind == Tok::End) return;
        out_.root = Expr(0);
        if (Peek().kind != Tok::End) Unexpected(Peek(), "'and', 'or' or the end");
    }

private:
    const Token& Peek() const { return t_[pos_]; }
    // Stops at the last token, End, so Peek stays in range however often Take is called.
    const Token& Take() { return t_[pos_ < t_.size() - 1 ? pos_++ : pos_]; }

    // Bounds the recursion here and in Evaluator::Eval, which a long run of '(' or NOT would
    // otherwise drive as deep as the text is long. 200 nested parentheses parse; the 201st fails.
    void CheckDepth(int depth) {
        if (depth > kMaxDepth)
            Fail(QStringLiteral("Expression nested too deeply at position %1").arg(Peek().position), Peek().position,
                 Peek().source);
    }

    int Add(Node n) {
        out_.nodes.push_back(std::move(n));
        return int(out_.nodes.size()) - 1;
    }

    // Wraps operands in a node when at least one separator follows; a single operand is returned
    // as it is. 'A = 1 or B = 2 and C = 3' stores the comparisons as nodes 0, 1 and 2, then
    // And{1,2} as 3 and Or{0,3} as 4, which becomes the root.
    int Chain(Tok sep, NodeKind kind, int depth, int (Parser::*next)(int)) {
        int first = (this->*next)(depth);
        if (Peek().kind != sep) return first;
        Node n;
        n.kind = kind;
        n.children.push_back(first);
        while (Peek().kind == sep) {
            Take();
            n.children.push_back((this->*next)(depth));
        }
        return Add(std::move(n));
    }

    int Expr(int depth) {
        CheckDepth(depth);
        return Chain(Tok::Or, NodeKind::Or, depth, &Parser::Term);
    }
    int Term(int depth) { return Chain(Tok::And, NodeKind::And, depth, &Parser::Factor); }

    int Factor(int depth) {
        CheckDepth(depth);
        const Token& t = Peek();
        if (t.kind == Tok::Not) {
            Take();
            Node n;
            n.kind = NodeKind::Not;
            // Recursing into Factor makes NOT cover the next factor alone: 'not A = 1 and B = 2'
            // means (not A = 1) and B = 2.
            n.children.push_back(Factor(depth + 1));
            return Add(std::move(n));
        }
        if (t.kind == Tok::LParen) {
            Take();
            int inner = Expr(depth + 1);
            if (Peek().kind != Tok::RParen) Unexpected(Peek(), "')'");
            Take();
            return inner;
        }
        Node n;
        n.kind = NodeKind::Compare;
        n.a = OperandAt();
        // op still refers to its token after Take, because Take moves pos_ and leaves the vector
        // alone.
        const Token& op = Peek();
        if (op.kind != Tok::Op) Unexpected(op, "a comparison operator");
        Take();
        if (op.text == u"=")
            n.op = CmpOp::Eq;
        else if (op.text == u"<>")
            n.op = CmpOp::Ne;
        else if (op.text == u"<")
            n.op = CmpOp::Lt;
        else if (op.text == u">")
            n.op = CmpOp::Gt;
        else if (op.text == u"<=")
            n.op = CmpOp::Le;
        else
            n.op = CmpOp::Ge;
        n.b = OperandAt();
        return Add(std::move(n));
    }

    // Reads one side of a comparison and takes its token. Names that differ in case share a slot:
    // 'Qty > 1 and QTY < 9' uses slot 0 twice, spelled Qty as first written.
    Operand OperandAt() {
        const Token& t = Peek();
        Operand o;
        o.position = t.position;
        switch (t.kind) {
        case Tok::Name: {
            o.isField = true;
            int slot = -1;
            for (int i = 0; i < out_.fieldSlots.size(); ++i)
                if (out_.fieldSlots[i].compare(t.text, Qt::CaseInsensitive) == 0) slot = i;
            if (slot < 0) {
                out_.fieldSlots.push_back(t.text);
                out_.slotPosition.push_back(t.position);
                slot = int(out_.fieldSlots.size()) - 1;
            }
            o.slot = slot;
            break;
        }
        case Tok::Text: {
            Literal& l = o.lit;
            l.value.kind = Kind::Text;
            l.value.s = t.text;
            l.number = ReadNumber(t.text);
            l.stamp = ReadDateTime(t.text);
            const QString tr = t.text.trimmed();
            if (tr.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
                l.truth = 1;
            else if (tr.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
                l.truth = 0;
            // 'AB*' gets prefixText AB for = and <>. The value keeps the star, because the other
            // operators compare the text as it stands.
            if (t.text.endsWith(u'*')) {
                l.prefix = true;
                l.prefixText = t.text.left(t.text.size() - 1);
            }
            break;
        }
        case Tok::Number: {
            auto v = ReadNumber(t.text);
            if (!v)
                Fail(QStringLiteral("Invalid number '%1' at position %2").arg(t.source).arg(t.position), t.position,
                     t.source);
            o.lit.value = *v;
            break;
        }
        default:
            Unexpected(t, "a field name, a quoted text or a number");
        }
        Take();
        return o;
    }

    std::vector<Token> t_;
    size_t pos_ = 0;
    FilterNode& out_;
};

struct Evaluator {
    const FilterNode& tree;
    Qt::CaseSensitivity cs;
    // Looks a field value up by slot.
    const std::function<QVariant(int)>& field;

    Value Resolve(const Operand& o) const {
        if (!o.isField) return o.lit.value;
        return FromVariant(field(o.slot));
    }

    bool Compare(const Node& n) const {
        const Value a = Resolve(n.a);
        const Value b = Resolve(n.b);
        const Literal* aLit = n.a.isField ? nullptr : &n.a.lit;
        const Literal* bLit = n.b.isField ? nullptr : &n.b.lit;
        if (n.op == CmpOp::Eq || n.op == CmpOp::Ne) {
            // The right literal is preferred when both end in '*'. The match works on text for all
            // kinds, so Qty = '1*' accepts 1, 12 and 150. It comes before the null rule: a null
            // Name fails = 'AB*' and satisfies <> 'AB*'.
            const Literal* pre = (bLit && bLit->prefix) ? bLit : ((aLit && aLit->prefix) ? aLit : nullptr);
            if (pre) {
                const Value& other = pre == bLit ? a : b;
                bool hit = ValueText(other).startsWith(pre->prefixText, cs);
                return n.op == CmpOp::Eq ? hit : !hit;
            }
        }
        auto c = CompareValues(a, aLit, b, bLit, cs);
        // Values without an order fail each operator, <> included, yet NOT turns that around: for
        // a non-null date D, D <> 'abc' is false while NOT D = 'abc' is true.
        return c && Apply(n.op, *c);
    }

    // AND stops at the first false child and OR at the first true one, so later fields are not
    // fetched. With a FilterNamedRecord a missing field is therefore reported when its comparison
    // is reached.
    bool Eval(int index) const {
        const Node& n = tree.nodes[size_t(index)];
        switch (n.kind) {
        case NodeKind::Compare:
            return Compare(n);
        case NodeKind::Not:
            return !Eval(n.children[0]);
        case NodeKind::And:
            for (int c : n.children)
                if (!Eval(c)) return false;
            return true;
        case NodeKind::Or:
            for (int c : n.children)
                if (Eval(c)) return true;
            return false;
        }
        return false;
    }
};

QString NotFound(const QString& name) { return QStringLiteral("Field '%1' not found").arg(name); }

}  // namespace

FilterError::FilterError(const QString& message, int position, const QString& token)
    : std::runtime_error(message.toStdString()), message_(message), position_(position), token_(token) {}

// Starts with an empty tree rather than a null pointer, because IsEmpty and FieldNames use root_
// without a check.
FilterExpression::FilterExpression() : root_(std::make_shared<FilterNode>()) {}

FilterExpression FilterExpression::Parse(const QString& text) {
    // The tree is filled while still private to this call and becomes const once stored, so copies
    // can share it.
    auto tree = std::make_shared<FilterNode>();
    Parser(Tokenize(text), *tree).Run();
    FilterExpression e;
    e.text_ = text;
    e.root_ = std::move(tree);
    return e;
}

bool FilterExpression::IsEmpty() const { return root_->root < 0; }

QStringList FilterExpression::FieldNames() const { return root_->fieldSlots; }

void FilterExpression::Bind(const QStringList& fieldNames) {
    // Collected in a local list first, so an unknown field throws without disturbing an earlier
    // binding. When two table fields match a name, the first one wins.
    std::vector<int> index;
    for (int s = 0; s < root_->fieldSlots.size(); ++s) {
        int found = -1;
        for (int i = 0; i < fieldNames.size() && found < 0; ++i)
            if (fieldNames[i].compare(root_->fieldSlots[s], Qt::CaseInsensitive) == 0) found = i;
        if (found < 0)
            throw FilterError(NotFound(root_->fieldSlots[s]), root_->slotPosition[size_t(s)], root_->fieldSlots[s]);
        index.push_back(found);
    }
    fieldIndex_ = std::move(index);
    bound_ = true;
}

bool FilterExpression::Matches(const FilterRecord& record) const {
    // Tested before bound_, so an empty filter needs no Bind.
    if (IsEmpty()) return true;
    if (!bound_) throw std::logic_error("filter expression used before Bind");
    const std::function<QVariant(int)> field = [&](int slot) { return record.FieldValue(fieldIndex_[size_t(slot)]); };
    Evaluator ev{*root_, caseInsensitive_ ? Qt::CaseInsensitive : Qt::CaseSensitive, field};
    return ev.Eval(root_->root);
}

bool FilterExpression::Matches(const FilterNamedRecord& record) const {
    if (IsEmpty()) return true;
    const std::function<QVariant(int)> field = [&](int slot) {
        QVariant v;
        const QString& name = root_->fieldSlots[slot];
        if (!record.FieldValue(name, v)) throw FilterError(NotFound(name), root_->slotPosition[size_t(slot)], name);
        return v;
    };
    Evaluator ev{*root_, caseInsensitive_ ? Qt::CaseInsensitive : Qt::CaseSensitive, field};
    return ev.Eval(root_->root);
}

// Parses on each call, so a caller that tests many records with one expression does better to keep
// a FilterExpression.
bool FilterMatches(const QString& expression, const FilterNamedRecord& record, bool caseInsensitive) {
    FilterExpression e = FilterExpression::Parse(expression);
    e.SetCaseInsensitive(caseInsensitive);
    return e.Matches(record);
}

}  // namespace platform
