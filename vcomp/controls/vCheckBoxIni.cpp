#include "vcomp/controls/vCheckBoxIni.h"

#include "platform/ui/uithread.h"
#include "vcomp/controls/vCaptionName.h"
#include "vcomp/persist/vPropFunc.h"

#include <QPointer>
#include <QSignalBlocker>

std::function<void(const QString& Text)> CheckBoxChangeHook;

namespace {

Qt::CheckState ToQt(int State) {
    switch (State) {
    case TCheckBoxIni::cbChecked:
        return Qt::Checked;
    case TCheckBoxIni::cbGrayed:
        return Qt::PartiallyChecked;
    default:
        return Qt::Unchecked;
    }
}

}  // namespace

TCheckBoxIni::TCheckBoxIni(QWidget* Parent) : QCheckBox(Parent), FIni(new TIniSave(this)) {
    FIni->SetAutoSave(true);
    FIni->SetPropName(QStringLiteral("AsString"));
    connect(this, &QObject::objectNameChanged, this, &TCheckBoxIni::NameChanged);
}

TCheckBoxIni::~TCheckBoxIni() {
    FFreeSave.Destroying();
    delete FIni;
    FIni = nullptr;
}

void TCheckBoxIni::Loaded() {
    // The key stem is the finished class's name; the destructor must not see
    // the base's.
    FIni->SetGenName(FIni->GenName());
    FIni->Loaded();
}

void TCheckBoxIni::SetState(TCheckBoxState Value) {
    const int v = Clamp(int(Value), cbUnchecked, cbGrayed);
    FCell.store(v);
    if (platform::IsUiThread()) {
        Show(v);
        return;
    }
    if (FRefreshPending.exchange(true)) return;
    // The box outlives the workers that use it; the guard covers a refresh
    // that is still queued when the box goes.
    QPointer<TCheckBoxIni> box(this);
    platform::QueueOnUiThread([box] {
        if (!box) return;
        // Cleared before the cell is read: a write after this posts again.
        box->FRefreshPending.store(false);
        box->Show(box->FCell.load());
    });
}

QString TCheckBoxIni::GetAsString() const { return QString::number(FCell.load()); }

void TCheckBoxIni::SetAsString(const QString& Value) {
    bool ok = false;
    const int v = Value.trimmed().toInt(&ok);
    SetState(TCheckBoxState(ok ? Clamp(v, cbUnchecked, cbGrayed) : cbUnchecked));
}

void TCheckBoxIni::SetAllowGrayed(bool Value) {
    FAllowGrayed = Value;
    setTristate(Value || FShown == cbGrayed);
}

void TCheckBoxIni::nextCheckState() {
    // The form library's cycle: a grayed box goes to checked.
    int next = cbUnchecked;
    switch (FShown) {
    case cbUnchecked:
        next = FAllowGrayed ? cbGrayed : cbChecked;
        break;
    case cbGrayed:
        next = cbChecked;
        break;
    default:
        next = cbUnchecked;
        break;
    }
    FCell.store(next);
    Show(next);
}

void TCheckBoxIni::Show(int Value) {
    if (Value == FShown) return;
    const int old = FShown;
    FShown = Value;
    {
        QSignalBlocker block(this);
        setCheckState(ToQt(Value));
        // A Qt box shows the grayed state only while it is tristate; clicks
        // cycle as AllowGrayed says (nextCheckState).
        setTristate(FAllowGrayed || Value == cbGrayed);
    }
    Click(old, Value);
}

void TCheckBoxIni::Click(int Old, int New) {
    FIni->SaveIfChanged();
    // What the form's constructor sets and what the store gives are no
    // changes of anyone's making.
    if (CheckBoxChangeHook && !FIni->IsLoading() && !platform::IsLoading(this))
        CheckBoxChangeHook(platform::Name(this) + QStringLiteral(" : ") + QString::number(Old) +
                           QStringLiteral(" -> ") + QString::number(New));
    if (OnClick) OnClick(this);
    // Blocked while the state was shown; raised once the change is done.
    emit stateChanged(int(ToQt(New)));
}

void TCheckBoxIni::NameChanged(const QString& NewName) {
    setText(CaptionForNewName(platform::ClassName(this), FName, NewName, text()));
    FName = NewName;
}

void TCheckBoxIni::FinalSave() {
    if (FIni->IsLoaded()) FIni->SaveIfChanged();
}
