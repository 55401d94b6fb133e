/*
 * Checks where vendor libraries may be loaded from. VendorLibraryDirs builds the list of
 * directories from the program directory and an optional ini entry, and VendorLibrary::Load
 * searches such a list for a library by its bare name. The last test follows the whole path
 * through InitializeIoDriver, which ends at the simulated driver when no library is found.
 */
#include "fakelibs.h"
#include "platform/ini/inifile.h"

#include <QFileInfo>

using fakelibs::FakeDir;
using fakelibs::Installation;
using platform::VendorLibrary;

TEST(VendorLibrary, LoadsTheFirstLibraryOfThatNameFromAbsoluteDirectoriesOnly) {
    struct Case {
        const char* what;
        QStringList dirs;
        bool loads;
    };
    const QString full = FakeDir("full");
    // Names the same existing directory as full, so the refusal below comes from the form of the
    // path and not from a missing file.
    const QString relative = QDir::current().relativeFilePath(full);
    const Case cases[] = {
        {"absolute directory", {full}, true},
        {"second directory", {QStringLiteral("/nonexistent"), full}, true},
        {"relative directory passed over", {relative}, false},
        {"no directories", {}, false},
    };
    for (const Case& c : cases) {
        QString error;
        auto lib = VendorLibrary::Load(QStringLiteral("TcAdsDll"), c.dirs, &error);
        EXPECT_EQ(lib != nullptr, c.loads) << c.what;
        if (lib) {
            // The file name is built from the bare name as "lib" + name + ".so".
            EXPECT_EQ(lib->Path(), full + QStringLiteral("/libTcAdsDll.so")) << c.what;
            EXPECT_NE(lib->Entry("AdsPortOpen"), nullptr);
            EXPECT_EQ(lib->Entry("NoSuchEntry"), nullptr);
        } else {
            EXPECT_FALSE(error.isEmpty()) << c.what;
        }
    }
}

TEST(VendorLibrary, RefusesANameThatLeavesItsDirectory) {
    const QString parent = QFileInfo(FakeDir("full")).absolutePath();
    for (const char* name : {"full/TcAdsDll", "../full/TcAdsDll", ""})
        EXPECT_EQ(VendorLibrary::Load(QLatin1String(name), {parent}), nullptr) << name;
}

TEST(VendorLibrary, DirectoriesAreTheProgramDirectoryAndTheOneThePrograminiNames) {
    QTemporaryDir start;
    const QString ini = start.filePath(platform::ProgramFileName() + QStringLiteral(".ini"));
    EXPECT_EQ(platform::VendorLibraryDirs(start.path()), QStringList{platform::ProgramDir()});
    {
        // The inner block destroys the IniFile before VendorLibraryDirs reads the same file.
        platform::IniFile f(ini);
        ASSERT_TRUE(f.WriteString(QStringLiteral("Vendor"), QStringLiteral("LibraryDir"), QStringLiteral("/opt/lib")));
    }
    EXPECT_EQ(platform::VendorLibraryDirs(start.path()),
              (QStringList{platform::ProgramDir(), QStringLiteral("/opt/lib")}));
    {
        platform::IniFile f(ini);
        ASSERT_TRUE(f.WriteString(QStringLiteral("Vendor"), QStringLiteral("LibraryDir"), QStringLiteral("libs")));
    }
    EXPECT_EQ(platform::VendorLibraryDirs(start.path()),
              (QStringList{platform::ProgramDir(), platform::ProgramDir() + QStringLiteral("/libs")}))
        << "a relative name is taken from the program directory, never the start directory";
}

// A library lying in the start directory (the directory the operator
// started the program from) is never loaded.
TEST(VendorLibrary, ALibraryInTheStartDirectoryIsNotLoaded) {
    QTemporaryDir start;
    ASSERT_TRUE(
        QFile::copy(FakeDir("full") + QStringLiteral("/libv6cdrv.so"), start.filePath(QStringLiteral("libv6cdrv.so"))));
    // The start directory is passed for its ini file. The copied library has a matching name, so
    // it would be picked up if that directory were searched as well.
    InitializeIoDriver(start.path());
    // Compares addresses: the installed driver must be the simulated table itself, not one that
    // behaves like it.
    EXPECT_EQ(&*IoDriver, &SimulatedIoDriver);
    QString name;
    IoDriver->GetBitName(3, name);
    EXPECT_EQ(name, QStringLiteral("Bit 3"));
    FinalizeIoDriver();
}
