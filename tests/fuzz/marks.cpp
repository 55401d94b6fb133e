// Mark lists, sheet texts and stack texts come back from the ini file of the
// line display. Any text must read without harm, every list read keeps its
// invariants (ascending, no negative position, at most 999 stacked sheets),
// and a text written from what was read reads back to the same text.
//
// Input: one byte choosing the reader, the rest the text (UTF-8).
#include "linemodel/model/SheetMarks.h"
#include "linemodel/model/Sheets.h"

#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

void CheckList(const TSheetMarks& marks) {
    for (int i = 0; i < marks.Count(); ++i) {
        const double p = marks.Item(i)->Pos;
        Check(p >= 0 && std::isfinite(p));
        if (i > 0) Check(marks.Item(i - 1)->Pos <= p);
    }
}

// Reading what was written gives the same text again. The first reading
// normalises: the text keeps fewer decimals than the values read (a stacked
// sheet's offset has one, a number may have more digits than a double
// keeps), so the first written text may differ from the input's values;
// from then on the text is fixed.
template <class Read>
void CheckRoundTrip(const QString& text, Read read) {
    const QString first = read(text);
    const QString second = read(first);
    const QString third = read(second);
    Check(third == second);
}

QString ReadMarks(const QString& text) {
    TSheetMarks marks;
    QString s = text;
    marks.Parse(s);
    CheckList(marks);
    // Searches and shifts keep the list sound.
    marks.FindNext(TMarkClass::PossibleCutMark, 0);
    marks.CountOrderCuts(QStringLiteral("1"), 1, 1000, 5, 5, 2, 0.5);
    const QString written = marks.GetAsString();
    TSheetMarks shifted;
    shifted.SetAsString(written);
    shifted.ShiftFrom(TMarkClass::PressMark, 100, -250);
    CheckList(shifted);
    shifted.Split(nullptr, 300, -10);
    CheckList(shifted);
    return written;
}

QString ReadSheet(const QString& text) {
    TSheet sheet;
    sheet.SetAsString(text);
    CheckList(sheet.Marks());
    return sheet.GetAsString();
}

QString ReadStack(const QString& text) {
    TSheetStack stack;
    stack.SetAsString(text);
    Check(stack.NrOfSheets() <= TSheetStack::MaxSheets);
    CheckList(stack.Marks());
    const QString written = stack.GetAsString();
    if (!stack.IsEmpty()) stack.Pop();
    return written;
}

QString ReadMark(const QString& text) {
    const auto m = MarkFromText(text);
    if (!m) return QString();
    const QString written = m->GetAsString();
    // A written mark is one list token: nothing in it ends a token.
    Check(!written.contains(QLatin1Char(';')) && !written.contains(QLatin1Char('|')));
    return written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    switch (data[0] % 4) {
    case 0:
        CheckRoundTrip(text, ReadMarks);
        break;
    case 1:
        CheckRoundTrip(text, ReadSheet);
        break;
    case 2:
        CheckRoundTrip(text, ReadStack);
        break;
    case 3:
        CheckRoundTrip(text, ReadMark);
        break;
    }
    return 0;
}
