/*
 * Checks the text layer from bytes up to whole files: decoding and encoding, line splitting,
 * reading and writing, path lookup and the atomic replace. Many tests walk a table of inputs and
 * expected results, and the file tests work in a temporary directory of their own. The program
 * path, the start directory and the atomic write hook are process-wide, so whatever a test changes
 * there is put back before the next one runs.
 */
#include "platform/text/atomicfile.h"
#include "platform/text/paths.h"
#include "platform/text/text.h"

#include "tests/common/testfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

using testfiles::ReadBytes;
using testfiles::WriteBytes;

// Hidden entries are listed too, because the temporary files of an atomic write have names that
// start with a dot; without that flag a leftover would go unnoticed. Sorting by name makes the
// list comparable.
QStringList EntriesOf(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

// The choice of encoding holds for the whole input, not for each character. In "a\xC3" the last
// byte opens a two-byte UTF-8 sequence that never ends, so everything is read as Windows-1252 and
// C3 becomes U+00C3.
TEST(TextEncoding, DecodeTakesUtf8WhenValidElseWindows1252) {
    struct Case {
        const char* what;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"ascii", "Pituus=12", u"Pituus=12"_qs},
        {"utf-8 umlaut", "P\xC3\xA4\xC3\xA4", u"P\u00E4\u00E4"_qs},
        {"utf-8 with bom", "\xEF\xBB\xBFkey", u"key"_qs},
        {"1252 umlaut", "P\xE4\xE4", u"P\u00E4\u00E4"_qs},
        {"1252 euro and quotes", "\x80\x93x\x94", u"\u20AC\u201Cx\u201D"_qs},
        {"1252 section sign", "\xA7", u"\u00A7"_qs},
        {"1252 undefined byte", "\x81", u"\u0081"_qs},
        {"truncated utf-8 is 1252", "a\xC3", u"a\u00C3"_qs},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeText(c.bytes), c.text) << c.what;
        // The expected validity comes from the start of the case's label, so the labels are part
        // of the test. "truncated utf-8 is 1252" does not begin with "utf-8" and therefore counts
        // as invalid; plain ASCII is valid UTF-8 as well.
        const bool utf8 =
            std::string_view(c.what).starts_with("ascii") || std::string_view(c.what).starts_with("utf-8");
        EXPECT_EQ(IsValidUtf8(c.bytes), utf8) << c.what;
    }
}

TEST(TextEncoding, EncodeWindows1252FallsBackToQuestionMark) {
    struct Case {
        QString text;
        QByteArray bytes;
        bool lossless;
    } cases[] = {
        {u"abc"_qs, "abc", true},
        {u"\u00E4\u00F6\u00A7"_qs, "\xE4\xF6\xA7", true},
        {u"\u20AC\u0160\u0178"_qs, "\x80\x8A\x9F", true},
        {u"\u0081"_qs, "\x81", true},
        {u"\u0101x"_qs, "?x", false},        // outside 1252
        {u"a\U0001F600b"_qs, "a?b", false},  // one '?' per character, not per half
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected value, so a call that never sets the flag fails
        // the check.
        bool lossless = !c.lossless;
        EXPECT_EQ(EncodeCp1252(c.text, &lossless), c.bytes) << c.text.toStdString();
        EXPECT_EQ(lossless, c.lossless) << c.text.toStdString();
    }
}

TEST(TextEncoding, EveryByteSurvivesARoundTrip) {
    QByteArray all;
    // Includes bytes that Windows-1252 leaves undefined, such as 0x81; they must map to a
    // character that encodes back to the same byte, not to a question mark.
    for (int b = 0; b < 256; ++b) all += char(b);
    EXPECT_EQ(EncodeCp1252(DecodeCp1252(all)), all);
}

// A line end closes a line rather than opening another: empty text gives no lines and a final CRLF
// adds none, but an empty line between two line ends is kept.
TEST(TextLines, SplitAtCrlfOrLf) {
    struct Case {
        QString text;
        QStringList lines;
    } cases[] = {
        {u""_qs, {}},
        {u"a"_qs, {u"a"_qs}},
        {u"a\r\nb\r\n"_qs, {u"a"_qs, u"b"_qs}},
        {u"a\nb"_qs, {u"a"_qs, u"b"_qs}},
        {u"a\r\n\r\nb"_qs, {u"a"_qs, u""_qs, u"b"_qs}},
        {u"a\rb\n"_qs, {u"a\rb"_qs}},  // a lone CR is no line end
    };
    for (const Case& c : cases) EXPECT_EQ(SplitTextLines(c.text), c.lines) << c.text.toStdString();
}

TEST(TextFiles, WrittenAsWindows1252WithCrlfAndReadBack) {
    QTemporaryDir dir;
    const QString path = dir.filePath("out.txt");
    // The input mixes both line ends: the bare LF must become CRLF, while the existing CRLF must
    // not grow a second CR.
    ASSERT_TRUE(WriteTextFile(path, u"\u00C4\u00E4\nx\r\ny"_qs));
    EXPECT_EQ(ReadBytes(path), QByteArray("\xC4\xE4\r\nx\r\ny"));
    // Appending adds no line end before the new text. The file ends in "y" without one, so the
    // first appended line joins it and reads back as "yz".
    ASSERT_TRUE(AppendTextLines(path, {u"z"_qs, u"\u20AC"_qs}));
    EXPECT_EQ(ReadBytes(path), QByteArray("\xC4\xE4\r\nx\r\ny"
                                          "z\r\n\x80\r\n"));
    QStringList lines;
    ASSERT_TRUE(ReadTextLines(path, &lines));
    EXPECT_EQ(lines, (QStringList{u"\u00C4\u00E4"_qs, u"x"_qs, u"yz"_qs, u"\u20AC"_qs}));
}

TEST(TextFiles, ReadingAMissingFileNamesIt) {
    QTemporaryDir dir;
    QString text, error;
    EXPECT_FALSE(ReadTextFile(dir.filePath("none.txt"), &text, &error));
    EXPECT_TRUE(error.contains("none.txt")) << error.toStdString();
}

class Paths : public ::testing::Test {
protected:
    void SetUp() override {
        // Taken before SetProgramDir changes it, so that TearDown can restore the directory for
        // later tests.
        savedProgramDir = ProgramDir();
        root = dir.path();
        QDir(root).mkpath("Buttons/Sub");
        WriteBytes(root + "/Buttons/Top.JPG", "x");
        WriteBytes(root + "/Buttons/Sub/a.txt", "x");
        WriteBytes(root + "/vilo.ini", "x");
        SetProgramDir(root);
    }
    void TearDown() override { SetProgramDir(savedProgramDir); }
    QTemporaryDir dir;
    QString root;
    QString savedProgramDir;
};

// Each existing directory level is matched without regard to case. For the stored name with "."
// and "x\..", both drop out although no x exists, leaving buttons/Top.jpg, which matches
// Buttons/Top.JPG. Under the missing nodir there is nothing to match, so "buttons" keeps its small
// letter.
TEST_F(Paths, StoredNamesResolveAgainstTheProgramDirectoryIgnoringCase) {
    struct Case {
        QString stored;
        QString resolved;  // relative to root
    } cases[] = {
        {u"vilo.ini"_qs, u"/vilo.ini"_qs},
        {u"VILO.INI"_qs, u"/vilo.ini"_qs},
        {u"buttons\\top.jpg"_qs, u"/Buttons/Top.JPG"_qs},
        {u"BUTTONS/sub\\A.TXT"_qs, u"/Buttons/Sub/a.txt"_qs},
        {u"buttons\\.\\x\\..\\Top.jpg"_qs, u"/Buttons/Top.JPG"_qs},
        {u"buttons\\new.txt"_qs, u"/Buttons/new.txt"_qs},   // new file lands in the existing dir
        {u"nodir\\buttons\\x"_qs, u"/nodir/buttons/x"_qs},  // kept as written past a missing dir
    };
    for (const Case& c : cases) EXPECT_EQ(ResolvePath(c.stored), root + c.resolved) << c.stored.toStdString();
    // The base directory given as second argument plays no part for an absolute path, but the case
    // of the name is still corrected.
    EXPECT_EQ(ResolvePath(root + "/VILO.ini", "/elsewhere"), root + "/vilo.ini");  // absolute stays absolute
    EXPECT_EQ(ResolvePath(""), QString());
}

// Both spellings exist side by side, which needs a case-sensitive file system. Each must find
// itself, whichever the directory lists first.
TEST_F(Paths, ExactNameWinsOverACaseVariant) {
    WriteBytes(root + "/VILO.ini", "y");
    EXPECT_EQ(ResolvePath("VILO.ini"), root + "/VILO.ini");
    EXPECT_EQ(ResolvePath("vilo.ini"), root + "/vilo.ini");
}

TEST(ProgramDirs, SettableAndWithoutTrailingSlash) {
    const QString savedPath = ProgramPath();
    const QString savedStart = StartDir();
    SetProgramPath("/opt/vilo/bin/vilo3700");
    EXPECT_EQ(ProgramDir(), "/opt/vilo/bin");
    EXPECT_EQ(ProgramFileName(), "vilo3700");
    SetStartDir("/var/run/x/");
    EXPECT_EQ(StartDir(), "/var/run/x");
    SetProgramPath(savedPath);
    SetStartDir(savedStart);
}

// Two names of one file give one key, also before the file or its
// directories exist.
TEST(CanonicalPaths, LinksResolveAsFarAsThePathExists) {
    QTemporaryDir dir;
    // The temporary directory may itself lie behind a link, so the expected path starts from its
    // canonical form.
    const QString real = QFileInfo(dir.path()).canonicalFilePath() + "/real";
    ASSERT_TRUE(QDir().mkpath(real));
    ASSERT_TRUE(QFile::link(real, dir.path() + "/link"));
    const QString link = dir.path() + "/link";
    // None of these files exists yet, and for two of them the directories are missing too. Only
    // the link can be resolved; the rest is appended unchanged.
    for (const char* rest : {"/x.ini", "/new/x.ini", "/new/deeper/x.ini"})
        EXPECT_EQ(CanonicalPath(link + rest).toStdString(), (real + rest).toStdString());
    WriteBytes(real + "/x.ini", "x");
    EXPECT_EQ(CanonicalPath(link + "/x.ini").toStdString(), (real + "/x.ini").toStdString());
}

class AtomicWrite : public ::testing::Test {
protected:
    // A hook left in place would also stop or alter the writes of later tests.
    void TearDown() override { SetAtomicWriteHook({}); }
    QTemporaryDir dir;
};

TEST_F(AtomicWrite, ReplacesTheFileAndLeavesNothingElse) {
    const QString path = dir.filePath("data.xml");
    ASSERT_TRUE(WriteFileAtomic(path, "first"));
    ASSERT_TRUE(WriteFileAtomic(path, "second"));
    EXPECT_EQ(ReadBytes(path), "second");
    EXPECT_EQ(EntriesOf(dir.path()), QStringList{"data.xml"});
}

TEST_F(AtomicWrite, InterruptedBeforeTheRenameLeavesTheOldFileWhole) {
    const QString path = dir.filePath("data.xml");
    ASSERT_TRUE(WriteFileAtomic(path, "old content"));
    QString seenTemp;
    // The hook runs when the temporary file is written but not yet renamed; returning false
    // abandons the write at that point.
    SetAtomicWriteHook([&](const QString& temp, const QString&) {
        seenTemp = temp;
        return false;
    });
    QString error;
    EXPECT_FALSE(WriteFileAtomic(path, "new content that never lands", &error));
    EXPECT_TRUE(error.contains("data.xml")) << error.toStdString();
    EXPECT_EQ(ReadBytes(path), "old content");
    // The temporary file is complete and in the same directory, as a crash leaves it.
    EXPECT_EQ(QFileInfo(seenTemp).absolutePath(), QFileInfo(path).absolutePath());
    EXPECT_EQ(ReadBytes(seenTemp), "new content that never lands");
}

TEST_F(AtomicWrite, KeepsPermissionsAndFollowsSymbolicLinks) {
    const QString real = dir.filePath("real.ini");
    ASSERT_TRUE(WriteFileAtomic(real, "a"));
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0640), 0);
    const QString link = dir.filePath("link.ini");
    ASSERT_TRUE(QFile::link(real, link));
    // A rename puts a new file in place of the old one, so the mode has to be carried over and the
    // link resolved first; otherwise the link itself would be replaced.
    ASSERT_TRUE(WriteFileAtomic(link, "b"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadBytes(real), "b");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &st), 0);
    // The mask drops the file type bits, which st_mode also holds.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(AtomicWrite, RefusesWhatCannotBeWrittenAndSaysWhy) {
    const QString prot = dir.filePath("prot.ini");
    ASSERT_TRUE(WriteFileAtomic(prot, "kept"));
    // Renaming over a file needs write permission on the directory, not on the file, so a
    // read-only target is kept only if the writer checks for it.
    ASSERT_EQ(::chmod(QFile::encodeName(prot).constData(), 0444), 0);
    QString error;
    EXPECT_FALSE(WriteFileAtomic(prot, "lost", &error));
    EXPECT_EQ(ReadBytes(prot), "kept");
    EXPECT_TRUE(error.contains("prot.ini")) << error.toStdString();
    EXPECT_FALSE(WriteFileAtomic(dir.filePath("missing/x.ini"), "x", &error));
    EXPECT_TRUE(error.contains("x.ini")) << error.toStdString();
    // Neither refusal leaves a temporary file, and the missing directory is not created.
    EXPECT_EQ(EntriesOf(dir.path()), QStringList{"prot.ini"});
}
