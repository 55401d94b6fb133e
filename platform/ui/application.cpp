#include "platform/ui/application.h"

#include "platform/kernel/report.h"
#include "platform/ui/component.h"

#include <QMetaEnum>
#include <QPointer>

namespace platform {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

TApplication::~TApplication() = default;

bool TApplication::notify(QObject* receiver, QEvent* e) {
    // The handler may free its receiver before it throws; the guard and the
    // class, taken before, still tell what it was. The event itself is read
    // only after its handler: an event posted by another thread is handed
    // over by Qt's queue, whose order the handlers restate for the thread
    // checker (dispatch.cpp).
    QPointer<QObject> guard(receiver);
    const QMetaObject* receiverClass = receiver ? receiver->metaObject() : nullptr;
    try {
        return QApplication::notify(receiver, e);
    } catch (...) {
        ReportCurrentException(EventContext(guard.data(), receiverClass, e ? e->type() : QEvent::None).toStdString());
        return false;
    }
}

QString EventContext(const QObject* receiver, const QMetaObject* receiverClass, QEvent::Type type) {
    QString typeName;
    if (const char* key = QMetaEnum::fromType<QEvent::Type>().valueToKey(int(type)))
        typeName = QString::fromLatin1(key);
    else
        typeName = QString::number(int(type));
    QString to = ClassNameOf(receiverClass);
    const QString name = receiver ? Name(receiver) : QStringLiteral("(freed)");
    if (!name.isEmpty()) to += QLatin1Char('/') + name;
    return QStringLiteral("event %1 to %2").arg(typeName, to);
}

}  // namespace platform
