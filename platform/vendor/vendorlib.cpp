/*
 * Turns a library name into an open shared object: the directory list is built first, then Load
 * walks it until one file opens. The overload taking a start directory only picks the ini file and
 * hands it to the other. The resulting object owns the handle, so addresses from Entry must not
 * outlive it.
 */
#include "platform/vendor/vendorlib.h"

#include "platform/ini/inifile.h"
#include "platform/text/paths.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

namespace platform {

QStringList VendorLibraryDirs(CustomIniFile& programIni) {
    QStringList dirs{ProgramDir()};
    const QString named = programIni.ReadString(QStringLiteral("Vendor"), QStringLiteral("LibraryDir"), QString());
    if (!named.trimmed().isEmpty()) {
        const QString dir = ResolvePath(named);
        // Compares spelling, so a directory equal to the program's is not tried twice.
        if (!dirs.contains(dir)) dirs << dir;
    }
    return dirs;
}

QStringList VendorLibraryDirs(const QString& startDir) {
    const QString iniName = ProgramFileName() + QStringLiteral(".ini");
    QString path = QDir(startDir).absoluteFilePath(iniName);
    // An empty startDir would make QDir mean the current directory, hence the separate test.
    if (startDir.isEmpty() || !QFileInfo(path).isFile()) path = QDir(ProgramDir()).absoluteFilePath(iniName);
    IniFile ini(path);
    return VendorLibraryDirs(ini);
}

std::unique_ptr<VendorLibrary> VendorLibrary::Load(const QString& name, const QStringList& dirs, QString* error) {
    // Stays the answer if no candidate file exists; otherwise the last failed dlopen replaces it.
    QString why = QStringLiteral("lib%1.so not found").arg(name);
    // A name with a separator could leave the directory it is looked for in.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) {
        if (error) *error = QStringLiteral("not a library name: %1").arg(name);
        return nullptr;
    }
    for (const QString& dir : dirs) {
        if (!QDir::isAbsolutePath(dir)) continue;
        const QString path = QDir::cleanPath(dir + QStringLiteral("/lib") + name + QStringLiteral(".so"));
        if (!QFileInfo(path).isFile()) continue;
        // An absolute path (it holds a '/'), so the loader does not search.
        void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            // Reading dlerror clears it, so it is called once and kept.
            const char* e = dlerror();
            why = QStringLiteral("%1: %2").arg(path, e ? QString::fromLocal8Bit(e) : QStringLiteral("not loaded"));
            continue;
        }
        return std::unique_ptr<VendorLibrary>(new VendorLibrary(handle, path));
    }
    if (error) *error = why;
    return nullptr;
}

// Load constructs the object only after dlopen succeeds, so handle_ is not null here.
VendorLibrary::~VendorLibrary() { dlclose(handle_); }

void* VendorLibrary::Entry(const char* name) const { return dlsym(handle_, name); }

}  // namespace platform
