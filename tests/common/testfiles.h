// File helpers shared by the test programs: whole files as bytes, and a
// temporary installation that puts the program and start directories, the
// current directory and the registry files into one temporary tree and
// restores them all afterwards.
#pragma once

#include "platform/ini/registry.h"
#include "platform/text/paths.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

namespace testfiles {

// The file's bytes, or "<missing>" when it cannot be read.
inline QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    return f.readAll();
}

// Makes the file's directory when it is missing.
inline void WriteBytes(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(data);
}

// <root>/<progDir>/vilo3700 is the program, <root>/<startDir> the start and
// current directory, <root>/reg/ the registry files.
class TempInstallation {
public:
    TempInstallation(const QString& progDir, const QString& startDir)
        : savedProgram_(platform::ProgramPath()),
          savedStart_(platform::StartDir()),
          savedCwd_(QDir::currentPath()),
          root(tmp_.path()),
          prog(root + "/" + progDir),
          start(root + "/" + startDir) {
        QDir().mkpath(prog);
        QDir().mkpath(start);
        SetProgram(QStringLiteral("vilo3700"));
        platform::SetStartDir(start);
        QDir::setCurrent(start);
        platform::SetRegistryFile(platform::RegistryScope::User, root + "/reg/user.ini");
        platform::SetRegistryFile(platform::RegistryScope::Machine, root + "/reg/machine.ini");
    }
    ~TempInstallation() {
        platform::SetRegistryFile(platform::RegistryScope::User, {});
        platform::SetRegistryFile(platform::RegistryScope::Machine, {});
        QDir::setCurrent(savedCwd_);
        platform::SetProgramPath(savedProgram_);
        platform::SetStartDir(savedStart_);
    }
    TempInstallation(const TempInstallation&) = delete;
    TempInstallation& operator=(const TempInstallation&) = delete;

    void SetProgram(const QString& exeName) { platform::SetProgramPath(prog + "/" + exeName); }

private:
    QTemporaryDir tmp_;
    QString savedProgram_, savedStart_, savedCwd_;

public:
    const QString root, prog, start;
};

}  // namespace testfiles
