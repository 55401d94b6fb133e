// The application object of the program (and of the form tests).
//
// It is the one boundary for exceptions: an exception out of any event handler
// (a paint, a click, a close, a Qt timer or queued call) ends that one event,
// is reported through ReportCurrentException (platform/kernel/report.h) with
// the event and its receiver ("event MouseButtonPress to TButton/Button1"),
// and the program goes on, as the form library's application did. Posted
// messages, queued work and the timer component catch nearer their handlers,
// so that their reports name the message, the work or the timer.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QString>

namespace platform {

class TApplication : public QApplication {
    Q_OBJECT

public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    bool notify(QObject* receiver, QEvent* e) override;
};

// "event <type> to <class>/<name>": the type by its name where Qt has one,
// else its number; the name "(freed)" for a receiver that is gone, none for
// one without a name.
QString EventContext(const QObject* receiver, const QMetaObject* receiverClass, QEvent::Type type);

}  // namespace platform
