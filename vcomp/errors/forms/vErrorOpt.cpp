/*
 * Builds a scrollable grid of check boxes over the registry's channels. The constructor makes a
 * row for each channel already registered, then sets a hook for later ones; the hook runs on the
 * registering thread, so it only queues the row for the user-interface thread. Both ways end in
 * AddRow. The registry must outlive the form, whose destructor takes the hook out again.
 */
#include "vcomp/errors/forms/vErrorOpt.h"

#include "platform/ui/uithread.h"
#include "vcomp/persist/vIniSave.h"
#include "vcomp/translator/vTranslator.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

namespace {

const QString Section = QStringLiteral("FormErrorOpt-Params");

}  // namespace

TFormErrorOpt::TFormErrorOpt(TErrorChannels& Errors, QWidget* Parent) : TForm(Parent), FErrors(Errors) {
    platform::SetName(this, QStringLiteral("FormErrorOpt"));
    SetCaption(QStringLiteral("Error options"));
    resize(320, 400);
    auto* show = platform::NewComponent<QLabel>(this, QStringLiteral("LabelShow"), this);
    show->setText(QStringLiteral("Show"));
    show->setGeometry(10, 8, 40, 16);
    auto* log = platform::NewComponent<QLabel>(this, QStringLiteral("LabelLog"), this);
    log->setText(QStringLiteral("Log to file"));
    log->setGeometry(50, 8, 80, 16);
    EditLogFile = platform::NewComponent<QLineEdit>(this, QStringLiteral("EditLogFile"), this);
    EditLogFile->setReadOnly(true);
    EditLogFile->setText(Errors.LogFileName());
    EditLogFile->setGeometry(130, 4, 180, 22);
    sbErrOpt = platform::NewComponent<QScrollArea>(this, QStringLiteral("sbErrOpt"), this);
    sbErrOpt->setGeometry(0, 30, 320, 330);
    FRowsPanel = new QWidget;
    // The scroll area takes ownership of the panel, which therefore needs no parent.
    sbErrOpt->setWidget(FRowsPanel);
    ButtonClose = platform::NewComponent<QPushButton>(this, QStringLiteral("ButtonClose"), this);
    ButtonClose->setText(QStringLiteral("Close"));
    ButtonClose->setGeometry(120, 366, 80, 26);
    connect(ButtonClose, &QPushButton::clicked, this, &QWidget::close);
    SavePos = platform::NewComponent<TSavePos>(this, QStringLiteral("SavePos1"), this);
    platform::NewComponent<TvTranslator>(this, QStringLiteral("Translator"), this);

    for (TCommError* k : Errors.Kinds()) AddRow(k);
    // The form may be gone when a queued row comes up; the pointer is null then and the row is
    // skipped.
    QPointer<TFormErrorOpt> self(this);
    Errors.SetKindAdded([self](TCommError* Kind) {
        platform::QueueOnUiThread([self, Kind] {
            if (self) self->AddRow(Kind);
        });
    });
}

TFormErrorOpt::~TFormErrorOpt() { FErrors.SetKindAdded({}); }

TvErrCheckBox* TFormErrorOpt::Box(const TCommError* Kind, int Which) const {
    if (Which < 0 || Which > 2) return nullptr;
    for (const TRow& r : FRows) {
        if (r.Kind == Kind) return r.Boxes[Which];
    }
    return nullptr;
}

void TFormErrorOpt::AddRow(TCommError* Kind) {
    // Box 0 stands for the whole row here: a channel that has one gets no second.
    if (!Kind || Box(Kind, 0)) return;
    // With three rows present the new one lies at 60 and the panel grows to 80.
    const int top = 20 * int(FRows.size());
    static const int Left[3] = {10, 60, 80};
    static const int Width[3] = {40, 20, 200};
    TRow row{Kind, {}};
    for (int which = 0; which < 3; ++which) {
        auto* box = new TvErrCheckBox(Kind, which, FRowsPanel);
        // Set from the channel and loaded from the store without saving or
        // telling the change hook; a row made with the form loads with it.
        platform::SetOwner(box, this);
        platform::SetLoading(box, true);
        // The name comes before SetSaveName, which reads it back as the key.
        platform::SetName(box, FErrors.SwitchName(Kind, which));
        box->Ini()->SetIniSection(Section);
        box->Ini()->SetSaveName(platform::Name(box));
        box->SetCaption(which == 0 ? Kind->Id() : which == 2 ? Kind->Text() : QString());
        box->setGeometry(Left[which], top, Width[which], 18);
        box->SetChecked(Kind->Switch(which));
        if (Created()) platform::RunOwnLoadedStep(box);
        // A child added to a panel that is already visible stays hidden until it is shown.
        box->show();
        row.Boxes[which] = box;
    }
    FRows.append(row);
    // The scroll area leaves the panel's size alone, so it must grow here for the new row to be
    // reachable.
    FRowsPanel->resize(300, top + 20);
}
