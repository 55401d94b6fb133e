// Type files come with the drives' installations: any text must load into a
// table whose every parameter came from a section with a type, and the cache
// written from it must read back into the same table.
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
                                 ? QStringLiteral("/dev/shm/paramtypes-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/paramtypes-XXXXXX"));
    const QString type = dir.filePath(QStringLiteral("t%1.ini").arg(size % 7));
    {
        QFile f(type);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    QFile::remove(dir.filePath(QStringLiteral("t%1.vtr").arg(size % 7)));
    TParamList first;
    QString msg;
    first.Load(type, dir.filePath(QStringLiteral("v.ini")), msg, QStringLiteral("Params"));
    // The cache is newer now; the next load takes it.
    QFile(type).setFileTime(QDateTime::currentDateTime().addSecs(-100), QFileDevice::FileModificationTime);
    TParamList second;
    second.Load(type, dir.filePath(QStringLiteral("v.ini")), msg, QStringLiteral("Params"));
    if (second.Count() != first.Count()) std::abort();
    for (int i = 0; i < first.Count(); ++i) {
        TParamValue* a = first.ParamByIndex(i);
        TParamValue* b = second.ParamByIndex(i);
        if (a->TypeText().isEmpty() || a->Name != b->Name || a->TypeText() != b->TypeText() || a->Index != b->Index ||
            a->Explanation != b->Explanation || a->Online != b->Online)
            std::abort();
    }
    return 0;
}
