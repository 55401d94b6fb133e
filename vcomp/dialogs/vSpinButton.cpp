/*
 * Stacks two arrow buttons and passes their clicks on to the up and down handlers, with the spin
 * button itself as sender; a handler that is not set is skipped.
 */
#include "vcomp/dialogs/vSpinButton.h"

#include <QToolButton>
#include <QVBoxLayout>

TSpinButton::TSpinButton(QWidget* Parent) : QWidget(Parent), FUp(new QToolButton(this)), FDown(new QToolButton(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QToolButton* b : {FUp, FDown}) {
        // Holding an arrow down repeats its click, and so the handler call.
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout->addWidget(b);
    }
    FUp->setArrowType(Qt::UpArrow);
    FDown->setArrowType(Qt::DownArrow);
    connect(FUp, &QToolButton::clicked, this, [this] { ClickUp(); });
    connect(FDown, &QToolButton::clicked, this, [this] { ClickDown(); });
}

void TSpinButton::ClickUp() {
    if (OnUpClick) OnUpClick(this);
}

void TSpinButton::ClickDown() {
    if (OnDownClick) OnDownClick(this);
}
