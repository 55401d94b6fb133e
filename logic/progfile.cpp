// Reading and writing the program file and its parameters file.
//
// A line: keyword ":" [id "="] arguments ["#" comment]. Limits of a line, in
// characters: the comment 400, the step text before "#" 399, the arguments
// 200. A text beyond a limit is cut and reported, never cut silently.
#include "logic/logicreport.h"
#include "logic/stepmodel.h"
#include "platform/ini/inifile.h"
#include "platform/text/atomicfile.h"
#include "platform/text/paths.h"
#include "platform/text/text.h"
#include "vcomp/text/vdouble.h"
#include "vcomp/text/vstring.h"

#include <QFile>

namespace {

constexpr int kCommentMax = 400;
constexpr int kStepTextMax = 399;
constexpr int kArgsMax = 200;
constexpr int kKeywordField = 20;
constexpr int kCommentColumn = 60;

bool ValidId(const QString& s) { return IsIdentifier(s, QStringLiteral(" \t,;"), QStringLiteral("0123456789")); }

struct ParsedLine {
    bool ignored = true;
    bool cut = false;
    QString keyword, id, args, comment;
    QString whole;  // the arguments with a leading "id=" left in
    bool wholeCut = false;
};

// Splits at the first colon, the first '#' and the first '=' before it. In "Double:Speed=12#fast"
// the keyword is "Double", the comment "fast", the id "Speed" if ValidId accepts it, args "12" and
// whole "Speed=12". Each early return leaves ignored true, so a line given up halfway is skipped.
ParsedLine ParseLine(const QString& raw) {
    ParsedLine p;
    const int colon = raw.indexOf(QLatin1Char(':'));
    if (colon < 0) return p;
    p.keyword = raw.left(colon).trimmed();
    const int hash = raw.indexOf(QLatin1Char('#'));
    // Without a '#', the start value 400 makes left(h - 1) keep 399 characters, which is
    // kStepTextMax; the two constants have to change together.
    int h = kCommentMax;  // 1-based position of the '#'
    if (hash >= 0) {
        h = hash + 1;
        const QString after = raw.mid(hash + 1);
        if (after.size() > kCommentMax) p.cut = true;
        p.comment = after.left(kCommentMax).trimmed();
    }
    // The first colon lies inside the comment: in "# note: x" h is 1 and colon + 1 is 7, so the
    // line holds no step.
    if (colon + 1 > h) return p;
    if (hash < 0 && raw.size() > kStepTextMax && !raw.mid(kStepTextMax).trimmed().isEmpty()) p.cut = true;
    const QString text = raw.left(h - 1).trimmed();
    // Searched again, since trimming moves the positions found in raw.
    const int c = text.indexOf(QLatin1Char(':'));
    const int e = text.indexOf(QLatin1Char('='));
    QString rest;
    if (e >= 0) {
        if (e <= c) return p;
        // A double "==" stays in the arguments as it is, and a closing "=" has nothing behind it;
        // both leave the id empty.
        if (e + 1 < text.size() && text[e + 1] != QLatin1Char('=')) {
            const QString cand = text.mid(c + 1, e - c - 1).trimmed();
            if (ValidId(cand)) {
                p.id = cand;
                rest = text.mid(e + 1);
            }
        }
    }
    // Kept beside rest for label lines, with its own cut flag because it can be longer: id "AB",
    // "=" and 198 characters make 201, over the limit, while rest with 198 fits.
    const QString whole = text.mid(c + 1);
    if (p.id.isEmpty()) rest = whole;
    if (rest.size() > kArgsMax && !rest.mid(kArgsMax).trimmed().isEmpty()) p.cut = true;
    p.args = rest.left(kArgsMax).trimmed();
    p.whole = whole.left(kArgsMax).trimmed();
    p.wholeCut = whole.size() > kArgsMax && !whole.mid(kArgsMax).trimmed().isEmpty();
    p.ignored = false;
    return p;
}

QString Pad(QString s, int width) {
    if (s.size() < width) s += QString(width - s.size(), QLatin1Char(' '));
    return s;
}

// Builds a line that ParseLine can split again. Keyword "Double", id "Speed" and arguments "12"
// give "  Double:" filled to 20 characters, then "Speed=12"; a comment follows " # " from column
// 60 on. A label starts at the margin and omits its id, since its name is in the arguments.
QString WriteLine(const TStepBasic& step) {
    QString k = step.Keyword();
    const bool label = step.IsLabel();
    if (!label) k = QLatin1String("  ") + k;
    QString line = Pad(k + QLatin1Char(':'), kKeywordField);
    if (!label && !step.Id.isEmpty()) line += step.Id + QLatin1Char('=');
    line += step.ArgsText();
    if (!step.Comment.isEmpty()) line = Pad(line, kCommentColumn) + QLatin1String(" # ") + step.Comment;
    return line;
}

const QString kParamsSection = QStringLiteral("ProgramParams");

}  // namespace

QString TAllSteps::ParamsFileName(const QString& ProgramFile) {
    return ChangeExtension(ProgramFile, QStringLiteral(".ini"));
}

// Replaces the whole list. Clear ends the running program threads first, and Renumber runs once
// after the last line rather than for each one.
void TAllSteps::ReadProgramText(const QStringList& Lines, TProgFileReport* Report) {
    TProgFileReport local;
    TProgFileReport& rep = Report ? *Report : local;
    Clear();
    const int commentKind = AvailableSteps->IndexOfKeyword(QStringLiteral("-"));
    for (const QString& raw : Lines) {
        ParsedLine p = ParseLine(raw);
        if (p.ignored) continue;
        if (p.cut) rep.CutLines << raw;
        int kind = AvailableSteps->IndexOfKeyword(p.keyword);
        QString args = p.args;
        if (kind < 0) {
            // Kept as a comment that un-commenting restores, so that writing
            // the file back loses nothing.
            rep.UnknownCommands << p.keyword + QLatin1Char(':') + p.args;
            kind = commentKind;
            args = CommentedStepText(p.keyword, p.args, !p.id.isEmpty());
        }
        if (p.id.size() && (*AvailableSteps)[kind]->IsLabel()) {
            // A label's or program's name is its argument, "=" and all: read
            // as "id=" it would lose its head at every save.
            p.id.clear();
            args = p.whole;
            if (p.wholeCut && !p.cut) rep.CutLines << raw;
        }
        TOneProgStep* line = AppendLine(kind);
        line->Step->Id = p.id;
        line->ArgText = args;
        line->Step->ParseArgs(args);
        line->Step->Comment = p.comment;
        if (line->Step->IsUnreadable()) rep.UnreadableSteps << raw.trimmed();
    }
    // ProgramText leaves out the last line, so without the marker the last step would be missing
    // from the next save.
    AppendEndMarker();
    Renumber();
    Modified = false;
}

void TAllSteps::ReadProgramFile(const QString& Name, TProgFileReport* Report) {
    if (!Name.isEmpty()) FileName = Name;
    TProgFileReport local;
    TProgFileReport& rep = Report ? *Report : local;
    QFile f(platform::ResolvePath(FileName));
    QStringList lines;
    utf8_ = bom_ = false;
    if (!f.open(QIODevice::ReadOnly)) {
        rep.Missing = true;
        ShowLogicMessage(QStringLiteral("Logic program file: ") + FileName + QStringLiteral(" not found!"));
    } else {
        const QByteArray bytes = f.readAll();
        bom_ = bytes.startsWith("\xEF\xBB\xBF");
        // Plain ASCII is valid UTF-8 too, but it does not settle the encoding: utf8_ then ends up
        // false unless there is a byte order mark, and the next save tries Windows-1252 first.
        utf8_ = platform::IsValidUtf8(bytes);
        if (utf8_) {
            bool ascii = true;
            for (char ch : bytes) ascii = ascii && static_cast<unsigned char>(ch) < 0x80;
            utf8_ = !ascii || bom_;
        }
        lines = platform::SplitTextLines(platform::DecodeText(bytes));
    }
    ReadProgramText(lines, &rep);
    QStringList shown;
    for (const QString& u : rep.UnknownCommands) shown << QStringLiteral("Unknown command: ") + u;
    for (const QString& c : rep.CutLines) shown << QStringLiteral("Line too long, cut: ") + c;
    for (const QString& s : rep.UnreadableSteps) shown << QStringLiteral("Not understood, kept as read: ") + s;
    if (!shown.isEmpty()) ShowLogicMessage(shown.join(QLatin1Char('\n')));
    // Has to follow the parsing, as the stored values replace those from the program text.
    ReadProgramParams(FileName);
}

QStringList TAllSteps::ProgramText() const {
    QStringList out;
    for (int i = 0; i + 1 < Count(); ++i)
        if (const TStepBasic* s = Step(i)) out << WriteLine(*s);
    return out;
}

// Writes the parameters first, because WriteProgramParams looks at Modified, which is cleared at
// the end. A failure there does not stop the program file from being written but makes the result
// false; Error is filled for the program file alone.
bool TAllSteps::WriteProgramFile(const QString& Name, QString* Error) {
    if (!Name.isEmpty()) FileName = Name;
    bool ok = true;
    if (Modified || ParamsModified) ok = WriteProgramParams(FileName);
    if (!Modified) return ok;
    QString text = ProgramText().join(QLatin1String("\r\n"));
    if (Count() > 1) text += QLatin1String("\r\n");
    QByteArray bytes;
    bool lossless = true;
    if (!utf8_) bytes = platform::EncodeCp1252(text, &lossless);
    // A text that Windows-1252 cannot hold goes out as UTF-8 rather than
    // losing characters.
    if (utf8_ || !lossless) bytes = (bom_ ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + text.toUtf8();
    QString err;
    if (!platform::WriteFileAtomic(FileName, bytes, &err)) {
        if (Error) *Error = err;
        return false;
    }
    Modified = false;
    return ok;
}

// A '?' in the id marks a step as a parameter. A missing or empty entry keeps the value from the
// program text; for other entries the current value is passed to StrToReal as the fallback.
void TAllSteps::ReadProgramParams(const QString& Name) {
    platform::IniFile ini(ParamsFileName(Name.isEmpty() ? FileName : Name));
    for (auto& line : lines_) {
        TStepBasic* s = line->Step.get();
        if (!s || !s->Id.contains(QLatin1Char('?'))) continue;
        const QString v = ini.ReadString(kParamsSection, s->Id, QString());
        if (!v.isEmpty()) s->SetValue(StrToReal(v, s->GetValue()));
    }
    // SetValue can raise this flag for values that have just come from the file itself.
    ParamsModified = false;
}

bool TAllSteps::WriteProgramParams(const QString& Name) {
    if (!ParamsModified && !Modified) return true;
    platform::IniFile ini(ParamsFileName(Name.isEmpty() ? FileName : Name));
    ini.SetWriteThrough(false);
    // Each write stands before "&& ok", so one failure does not skip the rest, yet ParamsModified
    // is not cleared then.
    bool ok = true;
    for (auto& line : lines_) {
        TStepBasic* s = line->Step.get();
        if (s && s->Id.contains(QLatin1Char('?')))
            ok = ini.WriteString(kParamsSection, s->Id, RealToStr(5, s->GetValue())) && ok;
    }
    ok = ini.UpdateFile() && ok;
    if (ok) ParamsModified = false;
    return ok;
}
