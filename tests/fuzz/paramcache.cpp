// A ".vtr" cache may be cut short or edited by hand: any text either loads
// whole or is dropped whole for the type file; nothing of a broken cache
// stays in the table.
#include "io/params/vParams.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/paramcache-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/paramcache-XXXXXX"));
    const QString type = dir.filePath(QStringLiteral("t.ini"));
    const QString cache = dir.filePath(QStringLiteral("t.vtr"));
    {
        QFile t(type);
        if (!t.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        t.write("[Params]\nname0=fromtype\nRange0=x\n[fromtype]\nt=D\n");
    }
    QFile(type).setFileTime(QDateTime::currentDateTime().addSecs(-100), QFileDevice::FileModificationTime);
    {
        QFile c(cache);
        if (!c.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        c.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    TParamList list;
    QString msg;
    list.Load(type, dir.filePath(QStringLiteral("v.ini")), msg, QStringLiteral("Params"));
    bool fromType = false;
    for (int i = 0; i < list.Count(); ++i)
        if (list.ParamByIndex(i)->Name == QLatin1String("fromtype")) fromType = true;
    // Either the type file's one parameter alone, or nothing of it.
    if (fromType && list.Count() != 1) std::abort();
    return 0;
}
