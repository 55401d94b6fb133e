/*
 * Shows a number in one panel with a label panel beside it, and stores it through FIni. Writes go
 * into FCell and then through Stored: on the user-interface thread the value is displayed and
 * announced at once, on another thread a Refresh is queued to do so. FShown holds the value last
 * announced and decides whether AfterChange fires. FLink lets a queued Refresh find out that its
 * counter is gone. TProgCounter overrides Display to move a progress bar along with the text.
 */
#include "vcomp/counters/vCounter.h"

#include "platform/ui/uithread.h"
#include "vcomp/text/vdouble.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <qdrawutil.h>

#include <cmath>
#include <limits>

namespace {

Qt::Alignment ToQt(TCounter::TAlignment A) {
    switch (A) {
    case TCounter::taLeftJustify:
        return Qt::AlignLeft | Qt::AlignVCenter;
    case TCounter::taCenter:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case TCounter::taRightJustify:
        break;
    }
    // Reached by taRightJustify and by a value outside the enum.
    return Qt::AlignRight | Qt::AlignVCenter;
}

int Truncated(double V) {
    // Only NaN differs from itself, and it becomes 0. The limits below matter because converting a
    // double outside the int range is undefined: 3e9 gives 2147483647, while -2.9 simply gives -2.
    if (!(V == V)) return 0;
    const double t = std::trunc(V);
    if (t >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (t <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return int(t);
}

}  // namespace

// TCounterPanel ------------------------------------------------------------------

TCounterPanel::TCounterPanel(TCounter* Counter, QWidget* Parent) : QLabel(Parent), FCounter(Counter) {
    setAutoFillBackground(true);
}

void TCounterPanel::SetColor(platform::TColor Color) {
    FColor = Color;
    QPalette p = palette();
    p.setColor(QPalette::Window, platform::ToQColor(Color));
    setPalette(p);
}

void TCounterPanel::SetParentColor() {
    // With no fill of its own and a default palette, the panel lets its parent's background show
    // through.
    setAutoFillBackground(false);
    setPalette(QPalette());
}

void TCounterPanel::SetBevels(TBevelCut Inner, TBevelCut Outer, int Width) {
    FInner = Inner;
    FOuter = Outer;
    FWidth = qMax(Width, 0);
    int margin = 0;
    if (FInner != bvNone) margin += FWidth;
    if (FOuter != bvNone) margin += FWidth;
    // The margins keep the text, and the progress bar placed by PlaceBar, clear of the bevels. Two
    // bevels of width 4 make 8, so the sides get 9 and the top and bottom 8.
    setContentsMargins(margin + 1, margin, margin + 1, margin);
    update();
}

void TCounterPanel::paintEvent(QPaintEvent* e) {
    QLabel::paintEvent(e);
    QPainter painter(this);
    QRect r = rect();
    // The outer bevel first, the inner one inside it, as the form library's
    // panel draws them.
    for (TBevelCut cut : {FOuter, FInner}) {
        if (cut == bvNone || FWidth <= 0) continue;
        // bvSpace draws nothing but still takes its width, matching the margin that SetBevels
        // reserves for it.
        if (cut != bvSpace) qDrawShadePanel(&painter, r, palette(), cut == bvLowered, FWidth);
        r.adjust(FWidth, FWidth, -FWidth, -FWidth);
    }
}

void TCounterPanel::mouseReleaseEvent(QMouseEvent* e) {
    QLabel::mouseReleaseEvent(e);
    e->accept();  // the counter's click: it does not go on to the counter as well
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) FCounter->ClickIfHandled();
}

// TCounter -------------------------------------------------------------------------

TCounter::TCounter(QWidget* Parent)
    : QFrame(Parent),
      FLink(std::make_shared<TLink>()),
      FIni(new TIniSave(this)),
      FValuePanel(new TCounterPanel(this, this)),
      FLabelPanel(new TCounterPanel(this, this)),
      // Every counter is written at the end, whatever AutoSave says; one that
      // never loaded holds no stored value to write back.
      FFreeSave(this, [this] {
          if (FIni->IsLoaded()) FIni->Save();
      }) {
    FLink->Counter = this;
    FIni->SetPropName(QStringLiteral("AsIniString"));
    FIni->SetAutoSave(false);
    setFrameShape(QFrame::NoFrame);
    FValuePanel->SetBevels(TCounterPanel::bvLowered, TCounterPanel::bvRaised, 4);
    FValuePanel->setAlignment(ToQt(FAlignment));
    FLabelPanel->SetParentColor();
    FLabelPanel->SetBevels(TCounterPanel::bvNone, TCounterPanel::bvNone, 1);
    FLabelPanel->setAlignment(ToQt(FLAlignment));
    UpdateColor();
    // During construction the virtual call stops at TCounter::Display, so a derived class has to
    // call Display again once its own parts exist.
    Display(0);
    connect(this, &QObject::objectNameChanged, this, &TCounter::NameChanged);
    resize(100, 25);
}

TCounter::~TCounter() {
    // Cleared first, so that a Refresh still waiting in the queue finds null and does nothing.
    FLink->Counter = nullptr;
    FFreeSave.Destroying();
}

void TCounter::Loaded() {
    // The key's class part is fixed now, while the counter is whole: the
    // write at destruction runs when only the TCounter part is left.
    FIni->SetGenName(FIni->GenName());
    FIni->Loaded();
}

void TCounter::SetValue(double X) { Write(X, true); }

void TCounter::ShowValue(double X) { Write(X, false); }

void TCounter::AddValue(double X) {
    const double old = FCell.Add(X);
    // Stored needs the value from before the addition as well as the sum: adding 2 to 5 passes 5
    // and 7.
    Stored(old, old + X, true);
}

void TCounter::Write(double X, bool Save) { Stored(FCell.Exchange(X), X, Save); }

void TCounter::Stored(double old, double X, bool Save) {
    if (!platform::IsUiThread()) {
        // Nothing is posted when the write changes nothing, or when RequestRefresh answers that no
        // new refresh is needed.
        if (old == X || !FCell.RequestRefresh(Save)) return;
        // The queued call holds the shared link instead of this, because it may run after the
        // counter has been destroyed.
        std::shared_ptr<TLink> link = FLink;
        if (!platform::QueueOnUiThread([link] {
                if (link->Counter) link->Counter->Refresh();
            }))
            FCell.TakeRefresh();  // no user-interface thread: the next write tries again
        return;
    }
    Display(X);
    // Compared with FShown and not with old: if a worker has written 5 while 3 is still shown,
    // writing 5 here finds old equal to 5, yet the change from 3 has not been announced. The
    // worker's Refresh then finds FShown at 5 and does not fire AfterChange a second time.
    if (X != FShown) Announce(X, Save);
}

void TCounter::Refresh() {
    // Taken before the value is loaded, so a write that lands in between can request another
    // refresh and is not missed.
    const TValueCell::TRefresh due = FCell.TakeRefresh();
    const double v = FCell.Load();
    Display(v);
    const bool changed = v != FShown;
    FShown = v;
    // The save writes the value as it is by then; a worker that has written
    // again meanwhile has posted the refresh that saves its value, so what is
    // stored ends as the last value set.
    if (due.Save && FIni->AutoSave() && FIni->GetAsString() != FIni->Remembered()) FIni->SaveIfReady();
    if (changed && AfterChange) AfterChange(this, v);
}

void TCounter::Announce(double V, bool Save) {
    // Set before the save and the handler run, so an AfterChange that sets the same value again
    // does not announce it again.
    FShown = V;
    if (Save && FIni->AutoSave()) FIni->SaveIfReady();
    if (AfterChange) AfterChange(this, V);
}

void TCounter::Display(double V) { FValuePanel->setText(RealToStrN(FDesim, V)); }

void TCounter::SetDesim(int N) {
    FDesim = N;
    // Only the text is made anew; the value is unchanged, so nothing is saved or announced.
    Display(Value());
}

void TCounter::SetAlignment(TAlignment A) {
    FAlignment = A;
    FValuePanel->setAlignment(ToQt(A));
}

void TCounter::SetColor(platform::TColor C) {
    FColor = C;
    UpdateColor();
}

void TCounter::SetDisabledColor(platform::TColor C) {
    FDisabledColor = C;
    UpdateColor();
}

void TCounter::UpdateColor() { FValuePanel->SetColor(isEnabled() ? FColor : FDisabledColor); }

void TCounter::SetBevelInner(TCounterPanel::TBevelCut B) { FValuePanel->SetBevels(B, BevelOuter(), BevelWidth()); }

void TCounter::SetBevelOuter(TCounterPanel::TBevelCut B) { FValuePanel->SetBevels(BevelInner(), B, BevelWidth()); }

void TCounter::SetBevelWidth(int W) { FValuePanel->SetBevels(BevelInner(), BevelOuter(), W); }

void TCounter::SetCaption(const QString& C) { FLabelPanel->setText(C); }

void TCounter::SetLAlign(TAlign A) {
    // Values other than the four sides leave the present side in place.
    if (A != alTop && A != alBottom && A != alLeft && A != alRight) return;
    FLAlign = A;
    LayoutPanels();
}

void TCounter::SetLAlignment(TAlignment A) {
    FLAlignment = A;
    FLabelPanel->setAlignment(ToQt(A));
}

void TCounter::SetLabelWidth(int W) {
    FLabelWidth = W;
    LayoutPanels();
}

void TCounter::SetLabelHeight(int H) {
    FLabelHeight = H;
    LayoutPanels();
}

QString TCounter::AsString() const { return RealToStrN(FDesim, Value()); }

void TCounter::SetAsString(const QString& S) { SetValue(StrToRealLocal(S, 0)); }

// The stored text is made with a larger count than the shown one: FDesim 2 and FIniDesim 3 pass 5
// here, while Display passes 2.
QString TCounter::AsIniString() const { return RealToStr(FDesim + FIniDesim, Value()); }

void TCounter::SetAsIniString(const QString& S) { SetValue(StrToReal(S, 0)); }

int TCounter::AsInteger() const { return Truncated(Value()); }

void TCounter::SetAsInteger(int V) {
    // An integer assigned while the form is loading is dropped; the other setters have no such
    // check.
    if (platform::IsLoading(this)) return;
    SetValue(V);
}

void TCounter::ClickIfHandled() {
    if (OnClick) OnClick(this);
}

void TCounter::changeEvent(QEvent* e) {
    QFrame::changeEvent(e);
    // Qt also sends this event when a parent is enabled or disabled, so the colour follows the
    // whole form.
    if (e->type() == QEvent::EnabledChange) UpdateColor();
}

void TCounter::resizeEvent(QResizeEvent* e) {
    QFrame::resizeEvent(e);
    LayoutPanels();
}

void TCounter::mouseReleaseEvent(QMouseEvent* e) {
    QFrame::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) ClickIfHandled();
}

// The label gets its set width or height, cut to what the counter has, and the value panel gets
// the rest. Runs again on each resize and whenever the label's side or size changes.
void TCounter::LayoutPanels() {
    const QRect r = rect();
    QRect label, value;
    switch (FLAlign) {
    case alTop:
        label = QRect(r.left(), r.top(), r.width(), qMin(FLabelHeight, r.height()));
        value = r.adjusted(0, label.height(), 0, 0);
        break;
    case alBottom:
        label =
            QRect(r.left(), r.bottom() - qMin(FLabelHeight, r.height()) + 1, r.width(), qMin(FLabelHeight, r.height()));
        value = r.adjusted(0, 0, 0, -label.height());
        break;
    case alRight:
        // QRect's right edge is inclusive, hence the 1. In a counter 100 wide with a label of 40,
        // the label starts at 99 - 40 + 1 = 60 and the value panel covers 0 to 59.
        label = QRect(r.right() - qMin(FLabelWidth, r.width()) + 1, r.top(), qMin(FLabelWidth, r.width()), r.height());
        value = r.adjusted(0, 0, -label.width(), 0);
        break;
    default:
        label = QRect(r.left(), r.top(), qMin(FLabelWidth, r.width()), r.height());
        value = r.adjusted(label.width(), 0, 0, 0);
        break;
    }
    FLabelPanel->setGeometry(label);
    FValuePanel->setGeometry(value);
}

void TCounter::NameChanged(const QString& NewName) {
    // Drops the leading letter of the class name, so TCounter gives Counter.
    const QString cn = platform::ClassName(this).mid(1);
    SetCaption(CounterCaptionFromName(cn, FOldName, NewName, Caption()));
    // Updated last, as the caption above is worked out from the name before this change.
    FOldName = NewName;
}

// Keeps a caption in step with the object name as long as it was derived from that name. With CN
// "Counter", an empty caption and the new name "CounterSpeed" give "Speed".
QString CounterCaptionFromName(const QString& CN, const QString& OldName, const QString& NewName,
                               const QString& Caption) {
    if (Caption.isEmpty()) return NewName.mid(CN.size());
    // Old name "CounterSpeed" with caption "Speed" leaves the prefix "Counter", so the new name
    // "CounterLoad" gives "Load". A caption such as "Motor" is not the end of the old name and is
    // not replaced this way.
    if (OldName.endsWith(Caption, Qt::CaseInsensitive)) {
        const QString prefix = OldName.left(OldName.size() - Caption.size());
        if (NewName.startsWith(prefix, Qt::CaseInsensitive)) return NewName.mid(prefix.size());
    }
    if (Caption.startsWith(CN, Qt::CaseInsensitive)) return Caption.mid(CN.size());
    return Caption;
}

// TProgCounter -----------------------------------------------------------------------

TProgCounter::TProgCounter(QWidget* Parent) : TCounter(Parent), FBar(new QProgressBar(ValuePanel())) {
    FBar->setTextVisible(true);
    FBar->setAlignment(Qt::AlignCenter);
    // Yellow ground ($00FFFF), navy bar ($800000), black text, no border.
    FBar->setStyleSheet(
        QStringLiteral("QProgressBar { border: none; background: #FFFF00; color: black; font: 11px \"MS Sans Serif\"; }"
                       "QProgressBar::chunk { background: #000080; }"));
    FBar->setRange(Truncated(FMinValue), Truncated(FMaxValue));
    PlaceBar();
    // The base constructor displayed its value before FBar existed, so the bar gets its first
    // value here.
    Display(Value());
}

void TProgCounter::SetMinValue(double V) {
    FMinValue = V;
    // The upper end never drops below the lower one, so the two limits can be set in either order:
    // a minimum of 200 with a maximum of 100 gives 200 to 200 until the maximum follows.
    FBar->setRange(Truncated(FMinValue), qMax(Truncated(FMinValue), Truncated(FMaxValue)));
    // QProgressBar resets itself when its value falls outside a new range, so the value is applied
    // again.
    Display(Value());
}

void TProgCounter::SetMaxValue(double V) {
    FMaxValue = V;
    FBar->setRange(Truncated(FMinValue), qMax(Truncated(FMinValue), Truncated(FMaxValue)));
    Display(Value());
}

void TProgCounter::Display(double V) {
    // The text shows the value as it is, while the bar stops at its ends: 150 in a range of 0 to
    // 100 fills the bar.
    TCounter::Display(V);
    // Built by this class's constructor after the base's first Display.
    if (FBar) FBar->setValue(qBound(FBar->minimum(), Truncated(V), FBar->maximum()));
}

void TProgCounter::resizeEvent(QResizeEvent* e) {
    // The base lays out the value panel first; PlaceBar reads the contents rectangle that results.
    TCounter::resizeEvent(e);
    PlaceBar();
}

void TProgCounter::PlaceBar() {
    const QRect r = ValuePanel()->contentsRect();
    // The bar is 11 pixels high and rests on the bottom of the contents; as bottom() is inclusive,
    // a bottom of 30 gives rows 20 to 30.
    FBar->setGeometry(r.left(), r.bottom() - 11 + 1, r.width(), 11);
}
