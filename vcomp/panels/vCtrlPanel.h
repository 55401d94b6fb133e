// A labelled input: a caption area and one inner control that fills the
// rest, whose text is kept through the panel's own TIniSave.
//
// The panel's children, in order: the caption panel, a focus label (1 pixel
// wide, out of sight at left -100, carrying the caption so that its
// accelerator key focuses the inner control) and the inner control. The
// inner control is named after the panel: the panel's name and the inner
// control's class name without its leading 'T' ("EditPanel1Edit"), and is
// renamed with the panel. The text is loaded in the loaded step and saved
// once when the panel (or its inner control) is freed, and when its form's
// window goes (once each time the window is made).
//
// TEditPanel's inner control is a text edit, owned by the panel's owner.
// When the edit hides its input (a password edit) the stored text is sealed
// with the user's key (vSealedText.h) under the panel's name: the settings
// never hold it in the clear, a text that does not open is not read back,
// and a failure is reported without the text.
#pragma once

#include "platform/ui/component.h"
#include "vcomp/controls/vFreeSave.h"
#include "vcomp/persist/vIniSave.h"

#include <QFrame>
#include <QLineEdit>
#include <QPointer>
#include <QString>

class QLabel;
class TWindowWatch;
class TCommError;

// The channel of the password panels' failures ("pw", "Password panel": an
// error, to the error log), registered on first use.
TCommError* PasswordPanelErrorKind();

namespace vpanels {

// The form library's text edit, as the inner control of an edit panel.
class TEdit : public QLineEdit, public platform::Component {
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE SetText)

public:
    explicit TEdit(QWidget* Parent = nullptr) : QLineEdit(Parent) {}
    QString Text() const { return text(); }
    void SetText(const QString& Value) { setText(Value); }
};

}  // namespace vpanels

class TCtrlPanel : public QFrame, public platform::Component {
    Q_OBJECT

public:
    enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
    Q_ENUM(TAlign)
    enum TAlignment { taLeftJustify, taRightJustify, taCenter };
    Q_ENUM(TAlignment)

private:
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(QString AsString READ GetAsString WRITE SetAsString)
    Q_PROPERTY(TIniSave* Ini READ Ini)
    Q_PROPERTY(int LabelWidth READ LabelWidth WRITE SetLabelWidth)
    Q_PROPERTY(TAlign LAlign READ LAlign WRITE SetLAlign)
    Q_PROPERTY(TAlignment LAlignment READ LAlignment WRITE SetLAlignment)
    Q_PROPERTY(int LabelHeight READ LabelHeight WRITE SetLabelHeight)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)

public:
    explicit TCtrlPanel(QWidget* Parent = nullptr);
    ~TCtrlPanel() override;

    // The inner control's published "Text".
    QString Text() const;
    void SetText(const QString& Value);
    virtual QString GetAsString() const;
    virtual void SetAsString(const QString& Value);
    TIniSave* Ini() const { return FIni; }
    int LabelWidth() const { return FLabelWidth; }
    void SetLabelWidth(int Value);
    // Top, bottom, left or right; any other value keeps the alignment.
    TAlign LAlign() const { return FLAlign; }
    void SetLAlign(TAlign Value);
    TAlignment LAlignment() const { return FLAlignment; }
    void SetLAlignment(TAlignment Value);
    int LabelHeight() const { return FLabelHeight; }
    void SetLabelHeight(int Value);
    QString Caption() const { return FCaption; }
    void SetCaption(const QString& Value);

    // The caption panel's click.
    platform::TNotifyEvent OnClick;

    QLabel* CaptionPanel() const { return FCaptionPanel; }
    QLabel* FocusLabel() const { return FFocusLabel; }

    virtual int InnerIndex() const { return 2; }
    virtual void SetupFocus();
    virtual QWidget* CreateInner() { return nullptr; }
    virtual void SetupInner();
    virtual void MakeInner();
    virtual void EnsureInner();
    // The child at InnerIndex; a new one is set up.
    QWidget* Inner();
    // Runs the loaded step again.
    virtual void ReloadAll();

    void Loaded() override;

protected:
    void resizeEvent(QResizeEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void Arrange();
    void Renamed();
    void FinalSave();

    TIniSave* FIni;
    // Declared after FIni, which it uses.
    TFreeSave FFreeSave{this, [this] { FinalSave(); }};
    TWindowWatch* FWatch = nullptr;
    QLabel* FCaptionPanel;
    QLabel* FFocusLabel;
    QPointer<QWidget> FInner;
    QString FCaption;
    QString FName;
    int FLabelWidth = 60;
    int FLabelHeight = 18;
    TAlign FLAlign = alLeft;
    TAlignment FLAlignment = taLeftJustify;
    bool FLoadedOnce = false;
};

class TEditPanel : public TCtrlPanel {
    Q_OBJECT
    Q_PROPERTY(QLineEdit* Edit READ Edit)
    Q_PROPERTY(QString PasswordChar READ PasswordChar WRITE SetPasswordChar)

public:
    explicit TEditPanel(QWidget* Parent = nullptr);
    ~TEditPanel() override;

    // The edit, or null before it is made.
    QLineEdit* Edit() const;
    QWidget* CreateInner() override;
    void SetupInner() override;

    // The edit's password character (empty: none). A form sets it when it
    // makes the panel, before the edit exists and its text is loaded; an
    // edit hides its input with any character.
    QString PasswordChar() const { return FPasswordChar; }
    void SetPasswordChar(const QString& Value);

    // A password edit's text goes to and comes from the settings sealed.
    QString GetAsString() const override;
    void SetAsString(const QString& Value) override;

private:
    bool Hidden() const;
    void ReportOnce(const QString& Text) const;

    // The last text sealed or opened and its sealed form, so that an
    // unchanged text keeps one stored form.
    QString FPasswordChar;
    mutable QString FPlain;
    mutable QString FSealed;
    mutable bool FReported = false;
};
