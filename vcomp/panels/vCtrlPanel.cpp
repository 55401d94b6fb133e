/*
 * Lays out a caption label beside one input control and passes that control's text to and from a
 * TIniSave through the AsString property. The loaded step, and a renaming outside loading, run
 * EnsureInner, which finds or makes the input and sets it up; the loaded step then reads the
 * stored text into it. FinalSave, called when the input is freed or the window goes, writes a
 * changed text. The edit panel overrides the AsString pair, so a hidden text goes out through
 * SealText and comes back through OpenSealedText.
 */
#include "vcomp/panels/vCtrlPanel.h"

#include "vcomp/controls/vWindowWatch.h"
#include "vcomp/errors/vErrors.h"
#include "vcomp/secrets/vSealedText.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

namespace {

// Reports of the password panels name the panel and the cause, never the text.
void ReportPanel(const QString& text) { PasswordPanelErrorKind()->Report(text); }

}  // namespace

TCommError* PasswordPanelErrorKind() {
    static TCommError* kind = [] {
        TCommError* k = nullptr;
        RegisterErrorKind(k, QStringLiteral("pw"), QStringLiteral("Password panel"), true, false, true);
        return k;
    }();
    return kind;
}

TCtrlPanel::TCtrlPanel(QWidget* Parent) : QFrame(Parent), FIni(new TIniSave(this)) {
    FIni->SetAutoSave(true);
    FIni->SetPropName(QStringLiteral("AsString"));
    setFrameStyle(QFrame::NoFrame);
    // Qt holds back the resize event of a hidden widget until it is shown, so Arrange does not run
    // here before the labels exist. The call at the end of the constructor does the first layout.
    resize(185, 41);
    // Inner() finds the input by its place among the widget children, so the caption and then the
    // focus label must be the first two. FIni is a child too, but not a widget, and is not
    // counted.
    FCaptionPanel = new QLabel(this);
    FCaptionPanel->setFrameStyle(QFrame::NoFrame);
    FCaptionPanel->installEventFilter(this);
    FFocusLabel = new QLabel(this);
    FFocusLabel->setGeometry(-100, 0, 1, FLabelHeight);
    SetLAlignment(taLeftJustify);
    connect(this, &QObject::objectNameChanged, this, [this] { Renamed(); });
    FWatch = new TWindowWatch(
        this, [this] { FinalSave(); }, [this] { FIni->ResetSaveOnce(); });
    Arrange();
}

TCtrlPanel::~TCtrlPanel() {
    FFreeSave.Destroying();
    // The input is a Qt child and can outlive this body until the base destructor frees it. Its
    // callback would then run FinalSave on a panel whose members are gone.
    if (FInner) platform::SetOnFree(FInner, {});
    // Nothing the window does from now on reaches the going panel.
    delete FWatch;
    delete FIni;
    // FinalSave tests this pointer, so a late call ends there.
    FIni = nullptr;
}

QString TCtrlPanel::Text() const {
    return FInner ? platform::GetPropByName(FInner, QStringLiteral("Text")).toString() : QString();
}

void TCtrlPanel::SetText(const QString& Value) {
    if (FInner) platform::SetPropByName(FInner, QStringLiteral("Text"), Value);
}

QString TCtrlPanel::GetAsString() const { return Text(); }

void TCtrlPanel::SetAsString(const QString& Value) { SetText(Value); }

void TCtrlPanel::SetLabelWidth(int Value) {
    FLabelWidth = Value;
    Arrange();
}

void TCtrlPanel::SetLAlign(TAlign Value) {
    if (Value != alTop && Value != alBottom && Value != alLeft && Value != alRight) return;
    FLAlign = Value;
    Arrange();
}

void TCtrlPanel::SetLAlignment(TAlignment Value) {
    FLAlignment = Value;
    Qt::Alignment a = Qt::AlignVCenter;
    a |= Value == taRightJustify ? Qt::AlignRight : Value == taCenter ? Qt::AlignHCenter : Qt::AlignLeft;
    FCaptionPanel->setAlignment(a);
}

void TCtrlPanel::SetLabelHeight(int Value) {
    FLabelHeight = Value;
    Arrange();
}

void TCtrlPanel::SetCaption(const QString& Value) {
    FCaption = Value;
    FCaptionPanel->setText(Value);
    FFocusLabel->setText(Value);
}

void TCtrlPanel::Arrange() {
    const QRect r = contentsRect();
    QRect caption, inner;
    switch (FLAlign) {
    case alTop:
        caption = QRect(r.left(), r.top(), r.width(), FLabelHeight);
        inner = r.adjusted(0, FLabelHeight, 0, 0);
        break;
    case alBottom:
        caption = QRect(r.left(), r.bottom() - FLabelHeight + 1, r.width(), FLabelHeight);
        inner = r.adjusted(0, 0, 0, -FLabelHeight);
        break;
    case alRight:
        // QRect::right() is left + width - 1, hence the + 1. In a panel 185 wide with a label of
        // 60, the caption starts at 184 - 60 + 1 = 125 and the input keeps 0 to 124.
        caption = QRect(r.right() - FLabelWidth + 1, r.top(), FLabelWidth, r.height());
        inner = r.adjusted(0, 0, -FLabelWidth, 0);
        break;
    default:
        caption = QRect(r.left(), r.top(), FLabelWidth, r.height());
        inner = r.adjusted(FLabelWidth, 0, 0, 0);
        break;
    }
    FCaptionPanel->setGeometry(caption);
    if (FInner) FInner->setGeometry(inner);
}

void TCtrlPanel::resizeEvent(QResizeEvent* Event) {
    QFrame::resizeEvent(Event);
    Arrange();
}

bool TCtrlPanel::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == FCaptionPanel && Event->type() == QEvent::MouseButtonRelease) {
        auto* m = static_cast<QMouseEvent*>(Event);
        // A release counts as a click when it is still inside the label; dragging out before
        // letting go cancels it.
        if (m->button() == Qt::LeftButton && FCaptionPanel->rect().contains(m->position().toPoint()) && OnClick)
            OnClick(this);
    }
    return QFrame::eventFilter(Watched, Event);
}

// Counts widget children up to InnerIndex(). Raising or lowering a child changes Qt's child order
// and with it the control found here.
QWidget* TCtrlPanel::Inner() {
    QWidget* found = nullptr;
    int index = 0;
    for (QObject* child : children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w) continue;
        if (index++ == InnerIndex()) {
            found = w;
            break;
        }
    }
    if (found != FInner) {
        // Must be set before SetupInner, whose override in TEditPanel calls Inner() again; that
        // nested call then finds no change and does not recurse.
        FInner = found;
        if (found) SetupInner();
    }
    return found;
}

void TCtrlPanel::SetupFocus() {
    FFocusLabel->setBuddy(FInner && FInner->focusPolicy() != Qt::NoFocus ? FInner.data() : nullptr);
}

void TCtrlPanel::SetupInner() {
    if (!FInner) return;
    SetupFocus();
    const QString name = platform::Name(this) + platform::ClassName(FInner).mid(1);
    if (!platform::Name(this).isEmpty()) platform::SetName(FInner, name);
    // A text that merely equals the control's own name counts as no text.
    if (Text() == platform::Name(FInner)) SetText(QString());
    // The inner control goes before the panel when the owner frees newest
    // first: the panel's last save runs while the text is still there.
    platform::SetOnFree(FInner, [this] { FinalSave(); });
    Arrange();
}

void TCtrlPanel::MakeInner() {
    QWidget* inner = CreateInner();
    if (!inner) return;
    inner->setParent(this);
    inner->resize(80, inner->height());
    platform::SetPropByName(inner, QStringLiteral("Text"), QString());
    // A child added to a panel that is already visible stays hidden until it is shown.
    inner->show();
}

// While the form is loading no input is made, since one may still arrive with the form. SetupInner
// runs even when the input is unchanged, so that its name follows a renamed panel.
void TCtrlPanel::EnsureInner() {
    if (!Inner() && !platform::IsLoading(this)) {
        MakeInner();
        Inner();
    }
    SetupInner();
}

void TCtrlPanel::Renamed() {
    // The signal comes after the change, so FName still holds the previous name. A caption equal
    // to it follows the new name; any other caption stays, and so does the caption at the first
    // naming.
    const QString old = FName;
    FName = platform::Name(this);
    if (!old.isEmpty() && FCaption == old) SetCaption(FName);
    if (!platform::IsLoading(this)) EnsureInner();
}

void TCtrlPanel::ReloadAll() { Loaded(); }

void TCtrlPanel::Loaded() {
    // The input must exist, with its echo mode set, before the stored text is put into it.
    EnsureInner();
    if (!FLoadedOnce) {
        FLoadedOnce = true;
        FIni->Loaded();
    } else {
        // TIniSave::Loaded does nothing the second time, so a reload calls Load itself. Without
        // Remember, the next save would compare with the value from before the reload.
        FIni->Load();
        FIni->Remember();
    }
}

void TCtrlPanel::FinalSave() {
    // Before the loaded step the input does not yet show the stored text, and saving could
    // overwrite it.
    if (FIni && FIni->IsLoaded()) FIni->SaveOnce();
}

// TEditPanel ------------------------------------------------------------------------

TEditPanel::TEditPanel(QWidget* Parent) : TCtrlPanel(Parent) {}

TEditPanel::~TEditPanel() = default;

QLineEdit* TEditPanel::Edit() const { return qobject_cast<QLineEdit*>(const_cast<TEditPanel*>(this)->Inner()); }

QWidget* TEditPanel::CreateInner() {
    auto* edit = new vpanels::TEdit(this);
    if (QObject* owner = platform::Owner(this)) platform::SetOwner(edit, owner);
    return edit;
}

void TEditPanel::SetPasswordChar(const QString& Value) {
    FPasswordChar = Value.left(1);
    if (QLineEdit* edit = Edit()) edit->setEchoMode(FPasswordChar.isEmpty() ? QLineEdit::Normal : QLineEdit::Password);
}

// Applies a password character that was set before the edit existed. Hidden() reads the echo mode,
// so this has to happen before the text is loaded, or the sealed form would be put into the edit
// as it is.
void TEditPanel::SetupInner() {
    TCtrlPanel::SetupInner();
    if (!FPasswordChar.isEmpty())
        if (QLineEdit* edit = qobject_cast<QLineEdit*>(Inner())) edit->setEchoMode(QLineEdit::Password);
}

bool TEditPanel::Hidden() const {
    const QLineEdit* edit = Edit();
    return edit && edit->echoMode() != QLineEdit::Normal;
}

void TEditPanel::ReportOnce(const QString& Text) const {
    if (FReported) return;
    // Stays set until a text is sealed or opened successfully, so repeated reads of the property
    // during one failure give one report.
    FReported = true;
    ReportPanel(Text);
}

QString TEditPanel::GetAsString() const {
    if (!Hidden()) return TCtrlPanel::GetAsString();
    const QString plain = Edit()->text();
    if (plain.isEmpty()) return {};
    // TIniSave detects changes by comparing strings from here, so an unchanged text must give the
    // same sealed form again.
    if (plain == FPlain && !FSealed.isEmpty()) return FSealed;
    QString error;
    const auto sealed = SealText(platform::Name(this), plain, &error);
    if (!sealed) {
        // The last stored form stays; the text is never stored in the clear.
        ReportOnce(QStringLiteral("The text of %1 is not stored: %2").arg(platform::Name(this), error));
        return FSealed;
    }
    FReported = false;
    FPlain = plain;
    FSealed = *sealed;
    return FSealed;
}

void TEditPanel::SetAsString(const QString& Value) {
    if (!Hidden()) {
        TCtrlPanel::SetAsString(Value);
        return;
    }
    // Kept even if it cannot be opened: when sealing a newly typed text fails, GetAsString answers
    // this form.
    FSealed = Value;
    // FPlain and FSealed are a pair. An old "abc" left here would make GetAsString answer the new
    // sealed form for a typed "abc".
    FPlain.clear();
    if (Value.isEmpty()) {
        Edit()->clear();
        return;
    }
    QString error;
    const auto plain = OpenSealedText(platform::Name(this), Value, &error);
    if (!plain) {
        Edit()->clear();
        ReportOnce(QStringLiteral("The stored text of %1 is not read: %2").arg(platform::Name(this), error));
        return;
    }
    FReported = false;
    FPlain = *plain;
    Edit()->setText(*plain);
}
