// The native window of the form a control sits on.
//
// The form library makes a control's window with its form's and destroys it
// with the form, and again whenever the form is rebuilt. Controls that save
// their value when their window goes follow the surface of their top-level
// window here: Destroyed runs before that surface goes, Created after a new
// one is made. A control that moves to another form follows the new form.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class TWindowWatch : public QObject {
public:
    TWindowWatch(QWidget* Control, std::function<void()> Destroyed, std::function<void()> Created);
    ~TWindowWatch() override;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void Attach();

    QPointer<QWidget> FControl;
    QPointer<QWidget> FWindow;
    std::function<void()> FDestroyed;
    std::function<void()> FCreated;
};
