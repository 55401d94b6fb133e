/*
 * Follows sheets through a simulated line: they are cut, moved over encoders, marked and piled up.
 * A sheet has a world start and a length, and its marks are measured from that start, so a cut has
 * to renumber the marks that stay behind. Moving a sheet turns the encoders attached to it by the
 * distance it covers them. A stack stores its sheets relative to its own start and derives their
 * layers from overlap. Tests that read an encoder value set up the simulated I/O first.
 */
#include "io/v6cio.h"
#include "linemodel/model/Sheets.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The mark text is a list of entries ended by a bar. The letter gives the kind of mark and the
// number after it the distance from the sheet's start.
std::unique_ptr<TSheet> MakeSheet(double x, double len, const char* marks) {
    auto s = std::make_unique<TSheet>();
    s->SetX(x);
    s->SetLen(len);
    s->Marks().SetAsString(QString::fromLatin1(marks));
    return s;
}

}  // namespace

// The cut lies 1200 from the start, and marks up to 1200 + 5 go with the front part, the limit
// included: M1205 leaves and M1210 stays. The rest begins at the cut, so its marks lose 1200: 1210
// becomes 10 and 2400 becomes 1200. The caller owns the returned sheet.
TEST(Sheets, CutAtReturnsTheFrontPartWithItsMarks) {
    TScale surface;
    auto sheet = MakeSheet(-3000, 5000, "C1200,A,1,1200;M1205;M1210;C2400,A,1,1200;|");
    sheet->SetSurface(&surface);
    sheet->SetColor(0x123456);
    std::unique_ptr<TSheet> cut(sheet->CutAt(-3000 + 1200, 5));
    ASSERT_TRUE(cut);
    EXPECT_DOUBLE_EQ(cut->GetX(), -3000);
    EXPECT_DOUBLE_EQ(cut->GetLen(), 1200);
    EXPECT_EQ(cut->Color(), 0x123456);
    EXPECT_EQ(cut->Surface(), &surface);
    EXPECT_EQ(cut->Marks().GetAsString(), QStringLiteral("C1200.00,A,1,1200.0;M1205.00;|"));
    EXPECT_EQ(cut->Hint(), cut->Marks().GetAsString());
    EXPECT_DOUBLE_EQ(sheet->GetX(), -1800);
    EXPECT_DOUBLE_EQ(sheet->GetLen(), 3800);
    EXPECT_EQ(sheet->Marks().GetAsString(), QStringLiteral("M10.00;C1200.00,A,1,1200.0;|"));
}

TEST(Sheets, ACutAtOrBeforeTheStartFreesMarksNearTheCutAndShiftsNothing) {
    struct Case {
        double cutAt;
        const char* marks;
    } cases[] = {
        {100, "M8.00;M300.00;|"},       // at the start: the marks within 5 of it go
        {90, "M3.00;M8.00;M300.00;|"},  // 10 before: nothing is within 5 of the cut line
        {-5000, "M3.00;M8.00;M300.00;|"},
    };
    for (const Case& c : cases) {
        auto sheet = MakeSheet(100, 500, "M3;M8;M300;|");
        // A null result does not mean that the sheet is unchanged, since marks may have been
        // freed. For the cut at 100 the limit is 0 + 5, which takes M3. For 90 it is -10 + 5 = -5,
        // which takes none.
        EXPECT_EQ(sheet->CutAt(c.cutAt, 5), nullptr);
        EXPECT_DOUBLE_EQ(sheet->GetX(), 100);
        EXPECT_DOUBLE_EQ(sheet->GetLen(), 500);
        EXPECT_EQ(sheet->Marks().GetAsString(), QString::fromLatin1(c.marks)) << c.cutAt;
    }
}

// The sheet ends at -2000, so the cut part is limited to its real length of 1000 instead of the
// 3000 up to the cut line. What remains is an empty sheet standing at the cut line.
TEST(Sheets, ACutBehindTheEndTakesTheWholeSheet) {
    auto sheet = MakeSheet(-3000, 1000, "M10;M990;|");
    std::unique_ptr<TSheet> cut(sheet->CutAt(0, 5));
    ASSERT_TRUE(cut);
    EXPECT_DOUBLE_EQ(cut->GetX(), -3000);
    EXPECT_DOUBLE_EQ(cut->GetLen(), 1000);
    EXPECT_EQ(cut->Marks().Count(), 2);
    EXPECT_DOUBLE_EQ(sheet->GetLen(), 0);
    EXPECT_DOUBLE_EQ(sheet->GetX(), 0);
}

// The length is derived as roll end minus start: 10000 + 500 = 10500. Moving the start to -600
// therefore pays out strip and lengthens it to 10600, and a length set from outside has no effect.
// A cut moves the start forward and leaves the end alone.
TEST(Sheets, TheStripKeepsItsEndAtTheRoll) {
    TSheetFromRoll strip;
    strip.SetFromRoll(10000);
    strip.SetX(-500);
    EXPECT_DOUBLE_EQ(strip.GetLen(), 10500);
    strip.Move(-100);
    EXPECT_DOUBLE_EQ(strip.GetX(), -600);
    EXPECT_DOUBLE_EQ(strip.GetEndX(), 10000);
    strip.SetLen(5);  // the roll end decides
    EXPECT_DOUBLE_EQ(strip.GetLen(), 10600);
    strip.Marks().SetAsString(QStringLiteral("C1000,A,1,1000;|"));
    std::unique_ptr<TSheet> cut(strip.CutAt(400, 1));
    ASSERT_TRUE(cut);
    EXPECT_DOUBLE_EQ(cut->GetLen(), 1000);
    EXPECT_DOUBLE_EQ(strip.GetX(), 400);
    EXPECT_DOUBLE_EQ(strip.GetEndX(), 10000);
}

TEST(Sheets, EncoderTurnsByThePartOfTheMoveOverIt) {
    // An encoder at 100 and a sheet 1000 long.
    struct Case {
        // newStart is the position after the move, so the sheet came from newStart - dx. The turn
        // has the sign of dx and counts just the part of the way during which the encoder lay
        // under the sheet. For 95 and -10 the front came from 105 and reached the encoder after 5,
        // which leaves -5.
        double newStart, dx, turn;
    } cases[] = {
        {105, -10, 0},                   // still 5 short of the encoder
        {115, -10, 0},   {95, -10, -5},  // the front passed it half way
        {90, -10, -10},                  // lying under the sheet all the way
        {100, -10, 0},                   // the front arrives at it
        {-905, -10, -5},                 // the end passes it half way
        {-950, -10, 0},                  // gone
        {95, 10, 10},                    // moving back right under it
        {-895, 10, 5},                   // the end comes back over it half way
        {-905, 10, 0},                   // not yet back to it
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(EncoderTurn(100, c.newStart, c.newStart + 1000, c.dx), c.turn) << c.newStart << " by " << c.dx;
}

// The start travels from 500 to -1600, so the full length of 1000 crosses the encoder at 100. The
// steps of 7 don't divide that evenly, and the partial turns at the front and the end must make up
// the difference. The encoder counts up when the sheet moves to negative x.
TEST(Sheets, AMovingSheetTurnsItsEncodersSoARoundTripCancels) {
    InitSimulatedIo();
    InstallSimulatedDriver();
    ResetCounterSlots();
    TsEncoder enc;
    enc.SetCounterNr(0);
    enc.SetX(100);
    TSheet sheet;
    sheet.SetX(500);
    sheet.SetLen(1000);
    sheet.SetEncoder(&enc);
    for (int i = 0; i < 300; ++i) sheet.Move(-7);  // the whole sheet passes over it
    EXPECT_NEAR(enc.GetValue(), 1000, 1e-9);
    for (int i = 0; i < 300; ++i) sheet.Move(7);
    EXPECT_NEAR(enc.GetValue(), 0, 1e-9);

    // The sheet is back at 500 and doesn't reach the encoder at 100. With this switch the move
    // counts regardless of position.
    sheet.SetEncoderAllways(true);
    sheet.Move(-3);
    EXPECT_NEAR(enc.GetValue(), 3, 1e-9);

    // Allocated by hand so that it can be deleted while the sheet still refers to it.
    auto* second = new TsEncoder;
    sheet.SetEncoder2(second);
    delete second;
    sheet.Move(-1);  // a freed encoder is none
    EXPECT_EQ(sheet.Encoder2(), nullptr);
}

// The position is the last argument of AddCutMark. A semicolon separates marks in the text form,
// so a name containing one would not read back, and it is refused like a negative position.
TEST(Sheets, MarkOperationsKeepTheHintAndRefuseBadNames) {
    TSheet sheet;
    EXPECT_TRUE(sheet.AddCutMark(QStringLiteral("4711"), 2, 1200, 1250));
    EXPECT_FALSE(sheet.AddCutMark(QStringLiteral("47;11"), 2, 1200, 1300));
    EXPECT_FALSE(sheet.AddCutMark(QStringLiteral("4711"), 2, 1200, -1));
    TSheetMark* press = sheet.AddMark(TMarkClass::PressMark, 800);
    ASSERT_TRUE(press);
    EXPECT_EQ(press->Class(), TMarkClass::PressMark);
    // Marks are kept in order of position, not of insertion: the press mark was added last and
    // comes first.
    EXPECT_EQ(sheet.Hint(), QStringLiteral("P800.00,0,0.000,0.000;C1250.00,4711,2,1200.0;|"));
    TSheetMark* confirmed = sheet.ConfirmMark(sheet.FindNextMark(TMarkClass::CutMark, 0));
    ASSERT_TRUE(confirmed);
    EXPECT_EQ(sheet.LastMark(TMarkClass::PossibleCutMark), confirmed);
    EXPECT_EQ(sheet.ShiftMarksFrom(TMarkClass::SheetMark, 900, -0.35), 1);
    EXPECT_EQ(sheet.Hint(), QStringLiteral("P800.00,0,0.000,0.000;I1249.65,4711,2,1200.0;|"));
    sheet.RemoveMarksUpTo(TMarkClass::PressMark, 1000, 0);
    EXPECT_EQ(sheet.CountMarksFrom(TMarkClass::SheetMark, 0), 1);
}

TEST(Sheets, SheetTextReadsBackAndLeavesTheRest) {
    auto sheet = MakeSheet(-1200, 5000, "C1250.00,4711,2,1200.0;|");
    EXPECT_EQ(sheet->GetAsString(), QStringLiteral("-1200.00,5000.00;C1250.00,4711,2,1200.0;|"));
    TSheet back;
    back.SetAsString(sheet->GetAsString());
    EXPECT_EQ(back.GetAsString(), sheet->GetAsString());
    back.SetAsString(QString());  // nothing on an empty text
    EXPECT_EQ(back.GetAsString(), sheet->GetAsString());
    // The empty first field keeps the start. The mark list is present but empty, which removes the
    // marks.
    back.SetAsString(QStringLiteral(",7;|"));
    EXPECT_DOUBLE_EQ(back.GetX(), -1200);
    EXPECT_DOUBLE_EQ(back.GetLen(), 7);
    EXPECT_EQ(back.Marks().Count(), 0);
}

// A layer is 30 high by default. The third sheet covers -1000 to -500 and doesn't overlap the
// first two, which end at -1500, so it lies at the bottom. The stack reaches from -3000 to -500, a
// length of 2500.
TEST(Stack, StacksInLayersUpTo999Sheets) {
    TSheetStack stack;
    stack.Clear();
    EXPECT_EQ(stack.Hint(), QStringLiteral("Empty Stack"));
    EXPECT_TRUE(stack.Add(0xFF, -3000, 1500));
    EXPECT_TRUE(stack.Add(0xFF, -3000, 1500));   // same place: one layer up
    EXPECT_TRUE(stack.Add(0xFF00, -1000, 500));  // beside them: layer 0
    EXPECT_DOUBLE_EQ(stack.Sheet(0).y, 0);
    EXPECT_DOUBLE_EQ(stack.Sheet(1).y, 30);
    EXPECT_DOUBLE_EQ(stack.Sheet(2).y, 0);
    EXPECT_DOUBLE_EQ(stack.GetX(), -3000);
    EXPECT_DOUBLE_EQ(stack.GetLen(), 2500);
    EXPECT_DOUBLE_EQ(stack.BoxHeight(), 90);
    EXPECT_EQ(stack.Hint(), QStringLiteral("Last: 500.0, Total 3"));

    TSheetStack full;
    int changes = 0;
    full.OnStackChange = [&](TaSimuObject*) { ++changes; };
    for (int i = 0; i < 999; ++i) ASSERT_TRUE(full.Add(0, 0, 100)) << i;
    // A refused sheet must not report a change either, so the counter stays at 999.
    EXPECT_FALSE(full.Add(0, 0, 100));
    EXPECT_EQ(full.NrOfSheets(), 999);
    EXPECT_EQ(changes, 999);
}

// Sheet positions are relative to the stack's start. When that moves from 0 to -1000, the first
// sheet gets x = 1000 and so keeps its place in the world.
TEST(Stack, ASheetInFrontShiftsTheOthers) {
    TSheetStack stack;
    stack.Add(1, 0, 2000);
    stack.Add(2, -1000, 3000);  // starts 1000 further left
    EXPECT_DOUBLE_EQ(stack.GetX(), -1000);
    EXPECT_DOUBLE_EQ(stack.Sheet(0).x, 1000);
    EXPECT_DOUBLE_EQ(stack.Sheet(1).x, 0);
    EXPECT_DOUBLE_EQ(stack.Sheet(1).y, 30);
    EXPECT_DOUBLE_EQ(stack.GetLen(), 3000);
    // Lengths serve as weights for the sheet centres, 2000 and 1500 from the start: 8500000 / 5000
    // = 1700, which is 700 in the world.
    EXPECT_DOUBLE_EQ(stack.CentreOfMass(), -1000 + (2000 * 2000 + 3000 * 1500) / 5000.0);

    // Popping the long sheet leaves the first one where it was.
    const auto top = stack.Pop();
    ASSERT_TRUE(top);
    EXPECT_EQ(top->Color, 2);
    EXPECT_DOUBLE_EQ(stack.GetX(), 0);
    EXPECT_DOUBLE_EQ(stack.GetLen(), 2000);
    EXPECT_DOUBLE_EQ(stack.Sheet(0).x, 0);
    EXPECT_DOUBLE_EQ(stack.GetEndX(), 2000);

    // Popping the only sheet clears the stack.
    stack.SetStartX(-2000);
    EXPECT_TRUE(stack.Pop());
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_DOUBLE_EQ(stack.GetX(), -2000);
    // An emptied stack still has a length, so ask IsEmpty and not GetLen.
    EXPECT_DOUBLE_EQ(stack.GetLen(), 2000);
    EXPECT_EQ(stack.Hint(), QStringLiteral("Empty Stack"));
    EXPECT_FALSE(stack.Pop());
    // The total weight is zero here, and the result is 0 instead of a division by it.
    EXPECT_DOUBLE_EQ(stack.CentreOfMass(), 0);
}

TEST(Stack, MovesOnlyWithSheetsAndEmptiesBeyondItsLimits) {
    InitSimulatedIo();
    InstallSimulatedDriver();
    TsEncoder enc;
    enc.SetCounterNr(0);
    TSheetStack stack;
    stack.SetEncoder(&enc);
    EXPECT_FALSE(stack.Move(-100));
    stack.Add(0, 0, 1000);
    EXPECT_TRUE(stack.Move(-100));
    EXPECT_NEAR(enc.GetValue(), 100, 1e-9);  // a stack always turns its encoder
    while (!stack.IsEmpty()) stack.Move(-1000);
    // The loop above ends because the stack clears itself once it is far enough to the left.
    // Clearing puts it back at StartX.
    EXPECT_LT(stack.GetX(), 0);
    EXPECT_DOUBLE_EQ(stack.GetX(), stack.StartX());
    EXPECT_DOUBLE_EQ(enc.GetValue(), 0);  // cleared: its encoder reads 0

    stack.Add(0, 19500, 100);
    stack.Move(600);  // beyond EmptyLimitR
    EXPECT_TRUE(stack.IsEmpty());

    // This surface is destroyed before the stack, which was declared earlier. That works because a
    // surface being destroyed detaches its objects.
    TScale surface;
    surface.SetWidth(640);
    stack.SetSurface(&surface);
    stack.Add(0, 0, 1000);  // pixels 320..360
    // The start lands on pixel 320 + 360 = 680, beyond the width of 640.
    stack.Move(9000);       // wholly right of the surface
    EXPECT_TRUE(stack.IsEmpty());
}

TEST(Stack, TextReadsBackAndANewSheetHeightStacksAgain) {
    TSheetStack stack;
    stack.Add(0xFF00, -3000, 1500);
    stack.Add(0xFF00, -3000, 1500);
    stack.Add(0xFF, -2500, 1000);
    const QString text = stack.GetAsString();
    // The first part is the stack's own start and length, followed by colour, relative x and
    // length for the sheets. Layers are not stored: reading stacks the sheets again, which gives
    // the third one y = 60. Text after the last bar is ignored.
    EXPECT_EQ(text, QStringLiteral("-3000.00,1500.00;|$FF00,0.0,1500.0;$FF00,0.0,1500.0;$FF,500.0,1000.0;|"));
    TSheetStack back;
    back.SetAsString(text + QStringLiteral("tail"));
    EXPECT_EQ(back.GetAsString(), text);
    EXPECT_DOUBLE_EQ(back.Sheet(2).y, 60);

    int changes = 0;
    stack.OnStackChange = [&](TaSimuObject*) { ++changes; };
    stack.SetSheetHeight(10);
    EXPECT_EQ(stack.NrOfSheets(), 3);
    EXPECT_DOUBLE_EQ(stack.Sheet(1).y, 10);
    EXPECT_DOUBLE_EQ(stack.Sheet(2).y, 20);
    EXPECT_EQ(stack.GetAsString(), text);
    EXPECT_GT(changes, 0);
}

// The pointer is passed by reference and set to null when the stack frees the sheet. The first
// sheet and 998 more fill the stack, so the next is refused and still belongs to the caller.
TEST(Stack, AddSheetObjectFreesTheSheetOnlyWhenTaken) {
    TSheetStack stack;
    TSheet* sheet = new TSheet;
    sheet->SetX(-1000);
    sheet->SetLen(700);
    EXPECT_TRUE(stack.AddSheetObject(sheet, true));
    EXPECT_EQ(sheet, nullptr);
    for (int i = 1; i < TSheetStack::MaxSheets; ++i) stack.Add(0, 0, 1);
    TSheet* refused = new TSheet;
    EXPECT_FALSE(stack.AddSheetObject(refused, true));
    EXPECT_NE(refused, nullptr);
    delete refused;
}
