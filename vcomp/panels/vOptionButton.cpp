/*
 * Turns a button click into a save or restore of the ini-bound components that the button's owner
 * holds, and closes the form for OK and Cancel. SetButtonType gives the button its name, caption
 * and key; mouse and key both end in Click, which calls OnClick first and then acts by type. OK
 * and Save go through ChecksPass, so a failing check stops them before anything is written.
 */
#include "vcomp/panels/vOptionButton.h"

#include "vcomp/dialogs/vModalForm.h"
#include "vcomp/panels/vCheckLegal.h"
#include "vcomp/persist/vIniSave.h"

#include <QMessageBox>
#include <QShortcut>

std::function<void(QWidget* Form, const QString& Reasons)> TOptionButton::ShowReasons;

TOptionButton::TOptionButton(QWidget* Parent) : QPushButton(Parent) {
    connect(this, &QPushButton::clicked, this, [this] { Click(); });
}

TOptionButton::~TOptionButton() = default;

void TOptionButton::SetButtonType(TOptionButtonType Value) {
    FButtonType = Value;
    // The type can be set more than once; the key of the previous type must not stay active.
    delete FKey;
    FKey = nullptr;
    struct Look {
        const char* name;
        const char* caption;
    };
    // Indexed by the enum value, so the rows must keep the order of TOptionButtonType.
    static const Look looks[] = {{nullptr, nullptr},
                                 {"ButtonOK", "OK"},
                                 {"ButtonCancel", "Cancel"},
                                 {"ButtonSave", "&Save"},
                                 {"ButtonRestore", "&Restore"}};
    const Look& look = looks[Value];
    if (!look.name) return;
    platform::SetName(this, QString::fromLatin1(look.name));
    if (text().contains(QStringLiteral("Button"))) setText(QString::fromLatin1(look.caption));
    setDefault(Value == obOK);
    // The window's default and cancel keys.
    if (Value == obOK || Value == obCancel) {
        FKey = new QShortcut(QKeySequence(Value == obOK ? Qt::Key_Return : Qt::Key_Escape), this);
        FKey->setContext(Qt::WindowShortcut);
        connect(FKey, &QShortcut::activated, this, [this] {
            if (isEnabled() && isVisible()) Click();
        });
    }
}

QWidget* TOptionButton::Form() const {
    QObject* form = platform::OwnerForm(this);
    if (auto* w = qobject_cast<QWidget*>(form)) return w;
    return window();
}

namespace {

// A form shown modally keeps the result; any form closes.
void SetResult(QWidget* form, int result) {
    if (auto* modal = qobject_cast<TModalForm*>(form)) modal->SetModalResult(result);
}

void CloseWith(QWidget* form, int result) {
    SetResult(form, result);
    if (form) form->close();
}

}  // namespace

bool TOptionButton::ChecksPass() {
    QString reasons;
    QObject* owner = platform::Owner(this);
    if (!owner) owner = Form();
    QWidget* failed = CheckAllLegal(owner, !FCheckAll, reasons);
    if (!failed) return true;
    // Clears a result left on a modal form by an earlier click or by OnClick.
    SetResult(Form(), mrNone);
    failed->setFocus();
    if (FShowReason) {
        if (ShowReasons) {
            ShowReasons(Form(), reasons);
        } else {
            QMessageBox::information(Form(), Form() ? Form()->windowTitle() : QString(), reasons);
        }
    }
    return false;
}

void TOptionButton::Click() {
    if (OnClick) OnClick(this);
    // Looked up after OnClick, as is the type, so changes made by the handler count.
    QObject* owner = platform::Owner(this);
    if (!owner) owner = Form();
    QWidget* form = Form();
    switch (FButtonType) {
    case obNone:
        break;
    case obCancel:
        // Restoring first puts back the remembered values, so an automatic save during closing
        // finds no difference to write.
        RestoreAllIni(owner, QString());
        CloseWith(form, mrCancel);
        break;
    case obRestore:
        RestoreAllIni(owner, QString());
        SetResult(form, mrNone);
        break;
    case obSave:
        // SaveAllIni also remembers the values, so a later Cancel goes back to this save.
        if (ChecksPass()) SaveAllIni(owner, QString());
        break;
    case obOK:
        if (!ChecksPass()) break;
        SaveAllIni(owner, QString());
        CloseWith(form, mrOk);
        break;
    }
}
