/*
 * Shows a small window that stays on top with a text, a Cancel button and a progress bar while the
 * caller does its work. The work runs in the caller's own code, not here, so the window reacts
 * through the event processing done by Step and SetValue. Cancel and Escape close the window, and
 * Step lets the caller know by answering false.
 */
#include "vcomp/dialogs/vWait.h"

#include "platform/ui/component.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

using platform::NewComponent;

TFormWait::TFormWait(QWidget* Parent) : platform::TForm(Parent) {
    platform::SetName(this, QStringLiteral("FormWait"));
    SetCaption(QStringLiteral("Waiting..."));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(this);
    PanelButtons = NewComponent<QLabel>(this, QStringLiteral("PanelButtons"), this);
    PanelButtons->setText(QStringLiteral("Doing"));
    PanelButtons->setAlignment(Qt::AlignCenter);
    layout->addWidget(PanelButtons);
    // The option button of the forms takes this place once it exists.
    Cancel = NewComponent<QPushButton>(this, QStringLiteral("Cancel"), this);
    Cancel->setText(QStringLiteral("Cancel"));
    connect(Cancel, &QPushButton::clicked, this, &QWidget::close);
    layout->addWidget(Cancel);
    ProgressBar = NewComponent<QProgressBar>(this, QStringLiteral("ProgressBar"), this);
    ProgressBar->setRange(0, 10);
    ProgressBar->setValue(0);
    layout->addWidget(ProgressBar);
    resize(320, 120);
}

// The count stops at the maximum. The answer is read after processEvents, because that is where a
// click on Cancel closes the form.
bool TFormWait::Step() {
    ProgressBar->setValue(qMin(ProgressBar->value() + 1, ProgressBar->maximum()));
    QCoreApplication::processEvents();
    return isVisible();
}

int TFormWait::MaxValue() const { return ProgressBar->maximum(); }

int TFormWait::Value() const { return ProgressBar->value(); }

void TFormWait::SetMaxValue(int Max) { ProgressBar->setMaximum(Max); }

void TFormWait::SetValue(int Value) {
    ProgressBar->setValue(Value);
    QCoreApplication::processEvents();
}

void TFormWait::SetText(const QString& Text) { PanelButtons->setText(Text); }

void TFormWait::showEvent(QShowEvent* e) {
    platform::TForm::showEvent(e);
    // Puts the form's middle on the middle of the free screen area: a 320 x 120 form on 1920 x
    // 1080 goes to 800, 480.
    if (QScreen* s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
}

void TFormWait::keyPressEvent(QKeyEvent* e) {
    // Escape is the Cancel button's.
    if (e->key() == Qt::Key_Escape) {
        Cancel->click();
        return;
    }
    platform::TForm::keyPressEvent(e);
}

TFormWait* ShowWaitForm(QObject* Owner, const QString& Text, int Max) {
    auto* form = platform::NewForm<TFormWait>(Owner);
    form->SetText(Text);
    form->ProgressBar->setRange(0, Max);
    form->ProgressBar->setValue(0);
    form->show();
    // Lets the form paint before the caller starts its work.
    QCoreApplication::processEvents();
    return form;
}
