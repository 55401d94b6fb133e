/*
 * Checks a list of named macro variables and the expansion of texts through it. Names found in a
 * text are replaced by their values, the outcome is expanded again until nothing is left to
 * replace, and the parts between separators are joined without the empty ones. Short texts have
 * single letters replaced, longer ones have longer names replaced. An expansion that would never
 * end is cut off and leaves a message in LastError. Other tests cover change notices, environment
 * references, whole string lists and loading variables from a section of a file.
 */
#include "vcomp/text/vMacroStr.h"

#include "tests/common/testfiles.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <utility>
#include <vector>

namespace {

// The variables the settings store defines, with fixed directories.
void DefineStoreVars(TvMacroVarList& list) {
    const std::pair<const char*, const char*> vars[] = {
        {"U", "uimI"},
        {"P", "pimI"},
        {"L", "imI"},
        {"M", "mI"},
        {"G", "I"},
        {"u", "%HKCU%;"},
        {"p", "%HKCU%\\%SUBKEY%;"},
        {"i", "%LOCALDIR%\\%PROGNAME%.ini|n;"},
        {"m", "%HKLM%;"},
        {"I", "%PROGDIR%\\%PROGNAME%.ini;"},
        {"%COMPANY%", "Vilo"},
        {"%PROGNAME%", "vilo3700"},
        {"%SUBKEY%", ""},
        {"%HKCU%", "HKEY_CURRENT_USER\\software\\%COMPANY%\\%PROGNAME%"},
        {"%HKLM%", "HKEY_LOCAL_MACHINE\\software\\%COMPANY%\\%PROGNAME%"},
        {"%PROGDIR%", "/opt/vilo\\"},
        {"%LOCALDIR%", "/home/op"},
    };
    for (const auto& [name, value] : vars) list.SetValue(QString::fromLatin1(name), QString::fromLatin1(value));
}

QString Expanded(TvMacroVarList& list, const QString& text) {
    // Starting from "stale" shows up an Expand that reports success without setting the result; an
    // empty start would hide that where an empty text is expected.
    QString result = QStringLiteral("stale");
    EXPECT_TRUE(list.Expand(text, result)) << text.toStdString() << ": " << list.LastError.toStdString();
    return result;
}

}  // namespace

TEST(MacroStrings, OrderNamesExpandToLocationLists) {
    TvMacroVarList list;
    DefineStoreVars(list);
    // MG becomes mI and I, so the ini file is listed twice: duplicates are kept. An empty %SUBKEY%
    // between separators vanishes together with its separator, but inside P it leaves the
    // backslash before it. Values are joined as plain text, hence the double backslash after
    // /opt/vilo.
    struct Case {
        const char* text;
        const char* result;
    } cases[] = {
        {"U",
         "HKEY_CURRENT_USER\\software\\Vilo\\vilo3700;/home/op\\vilo3700.ini|n;"
         "HKEY_LOCAL_MACHINE\\software\\Vilo\\vilo3700;/opt/vilo\\\\vilo3700.ini"},
        {"P",
         "HKEY_CURRENT_USER\\software\\Vilo\\vilo3700\\;/home/op\\vilo3700.ini|n;"
         "HKEY_LOCAL_MACHINE\\software\\Vilo\\vilo3700;/opt/vilo\\\\vilo3700.ini"},
        {"G", "/opt/vilo\\\\vilo3700.ini"},
        {"MG", "HKEY_LOCAL_MACHINE\\software\\Vilo\\vilo3700;/opt/vilo\\\\vilo3700.ini;/opt/vilo\\\\vilo3700.ini"},
        {"%PROGNAME%", "vilo3700"},
        {"G;%SUBKEY%;%PROGNAME%", "/opt/vilo\\\\vilo3700.ini;vilo3700"},
        // Short texts without variables come back as they are.
        {"-", "-"},
        {"x", "x"},
        {"", ""},
        {";;", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Expanded(list, QString::fromLatin1(c.text)), QString::fromLatin1(c.result)) << c.text;
}

TEST(MacroStrings, LettersOnlyInShortTextsAndNamesOnlyInLongOnes) {
    TvMacroVarList list;
    list.SetValue(QStringLiteral("a"), QStringLiteral("Z"));
    list.SetValue(QStringLiteral("%X%"), QStringLiteral("y"));
    list.SetValue(QStringLiteral("%LONGNAME%"), QStringLiteral("w"));
    // Three characters make a short text, where names are not looked up, so %X% stays although it
    // is in the list.
    EXPECT_EQ(Expanded(list, QStringLiteral("%X%")), QStringLiteral("%X%"));
    EXPECT_EQ(Expanded(list, QStringLiteral("banana")), QStringLiteral("banana"));
    // Four characters still count as short and the six of banana above do not, so here both a's
    // are replaced.
    EXPECT_EQ(Expanded(list, QStringLiteral("bana")), QStringLiteral("bZnZ"));
    // The expanded text is short again, so its letters are expanded in turn.
    EXPECT_EQ(Expanded(list, QStringLiteral("ab%X%ba")), QStringLiteral("ZbybZ"));
    // A name longer than the walk's rest is not taken.
    EXPECT_EQ(Expanded(list, QStringLiteral("xx%LONGNAME")), QStringLiteral("xx%LONGNAME"));

    // A name must be longer than MinNameLength to be found. %X% has exactly three characters, so
    // the text now stays as it is.
    list.MinNameLength = 3;
    EXPECT_EQ(Expanded(list, QStringLiteral("ab%X%ba")), QStringLiteral("ab%X%ba"));
    // This limit is exclusive as well: with 2, a text of one character is short and aa is not.
    list.LetterLength = 2;
    EXPECT_EQ(Expanded(list, QStringLiteral("a")), QStringLiteral("Z"));
    EXPECT_EQ(Expanded(list, QStringLiteral("aa")), QStringLiteral("aa"));
}

TEST(MacroStrings, FirstVariableInListOrderWins) {
    TvMacroVarList list;
    list.SetValue(QStringLiteral("%AB"), QStringLiteral("1"));
    list.SetValue(QStringLiteral("%ABC"), QStringLiteral("2"));
    // %ABC would be the longer match, but %AB stands earlier in the list and is taken, which
    // leaves the C as plain text.
    EXPECT_EQ(Expanded(list, QStringLiteral("x%ABCx")), QStringLiteral("x1Cx"));
}

TEST(MacroStrings, SeparatorSplitsAndItsFirstCharacterJoins) {
    TvMacroVarList list;
    // Either character splits a text, and the first is the one written back. A|b,A has three
    // parts; each A becomes x|y, which splits again, so five parts are joined by commas.
    list.Separator = QStringLiteral(",|");
    list.SetValue(QStringLiteral("A"), QStringLiteral("x|y"));
    EXPECT_EQ(Expanded(list, QStringLiteral("A|b,A")), QStringLiteral("x,y,b,x,y"));
}

TEST(MacroStrings, SelfReferenceIsCutOffAndReported) {
    TvMacroVarList list;
    list.SetValue(QStringLiteral("a"), QStringLiteral("b"));
    list.SetValue(QStringLiteral("b"), QStringLiteral("a"));
    list.SetValue(QStringLiteral("%LOOP%"), QStringLiteral("<%LOOP%>"));
    list.SetValue(QStringLiteral("%GROW%"), QStringLiteral("%GROW%%GROW%"));
    list.SetValue(QStringLiteral("Q"), QStringLiteral("xyz;"));
    list.SetValue(QStringLiteral("w"), QStringLiteral("wwwww;"));
    // Different ways of never ending: a and b take turns without growing, %LOOP% gains two
    // characters a round, %GROW% doubles, and w turns into five of itself.
    const char* runaways[] = {"a", "%LOOP%", "%GROW%", "w"};
    for (const char* text : runaways) {
        QString result;
        EXPECT_FALSE(list.Expand(QString::fromLatin1(text), result)) << text;
        EXPECT_TRUE(list.LastError.contains(QString::fromLatin1(text))) << list.LastError.toStdString();
        EXPECT_EQ(result, QString()) << text;
    }
    // The parts that do end are kept.
    QString result;
    // The ';' in the value of Q separates xyz, which is finished, from the endless rest. The
    // answer is still false for the text as a whole.
    EXPECT_FALSE(list.Expand(QStringLiteral("Qa"), result));
    EXPECT_EQ(result, QStringLiteral("xyz"));
    EXPECT_TRUE(list.Expand(QStringLiteral("Q"), result));
    // A successful call clears the message left by the failed one.
    EXPECT_EQ(list.LastError, QString());
}

TEST(MacroStrings, ChangeNotification) {
    TvMacroVarList list;
    std::vector<int> calls;
    // The callback gets the list and the index of the entry, not its name.
    list.OnChange = [&](TvMacroVarList& l, int index) {
        EXPECT_EQ(&l, &list);
        calls.push_back(index);
    };
    list.SetValue(QStringLiteral("A"), QStringLiteral("1"));
    list.SetValue(QStringLiteral("B"), QString());  // new: reported even when empty
    list.SetValue(QStringLiteral("A"), QStringLiteral("1"));
    list.SetValue(QStringLiteral("A"), QStringLiteral("2"));
    // A and B are new, then A changes to 2. Setting A to 1 a second time changed nothing and gave
    // no call.
    EXPECT_EQ(calls, (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(list.GetValue(QStringLiteral("A")), QStringLiteral("2"));

    calls.clear();
    // AddVar takes over the variable and reports by value. A comes with the same 2 and C is new
    // but empty, so neither is reported, although SetValue did report a new empty entry. B goes
    // from empty to 3 and gives index 1.
    list.AddVar(std::make_unique<TvStringMacroVar>(QStringLiteral("A"), QStringLiteral("2")));
    list.AddVar(std::make_unique<TvStringMacroVar>(QStringLiteral("C"), QString()));
    list.AddVar(std::make_unique<TvStringMacroVar>(QStringLiteral("B"), QStringLiteral("3")));
    EXPECT_EQ(calls, (std::vector<int>{1}));
    // Replaced in place: the order of the list stays.
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Items(1)->Name(), QStringLiteral("B"));
    EXPECT_EQ(list.Items(1)->GetValue(), QStringLiteral("3"));
}

TEST(MacroStrings, NamesCaseAndDefaultValue) {
    TvMacroVarList list;
    list.DefaultValue = QStringLiteral("none");
    list.SetValue(QStringLiteral("u"), QStringLiteral("lower"));
    EXPECT_EQ(list.IndexOf(QStringLiteral("U")), -1);
    // The default answers for names that are not in the list, and U does not match u.
    EXPECT_EQ(list.GetValue(QStringLiteral("U")), QStringLiteral("none"));
    EXPECT_EQ(list.GetValue(QStringLiteral("u")), QStringLiteral("lower"));
    list.Remove(QStringLiteral("u"));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.GetValue(QStringLiteral("u")), QStringLiteral("none"));
    // A base variable has no value of its own.
    list.AddVar(std::make_unique<TvBaseMacroVar>(QStringLiteral("b")));
    // b is in the list, so the default does not apply. In an expansion it counts as empty and
    // drops out of abc.
    EXPECT_EQ(list.GetValue(QStringLiteral("b")), QString());
    EXPECT_EQ(Expanded(list, QStringLiteral("abc")), QStringLiteral("ac"));
}

TEST(MacroStrings, EnvironmentReferences) {
    qputenv("VILO_NUM_MACRO_DIR", "/srv/line");
    qunsetenv("VILO_NUM_MACRO_UNSET");
    TvMacroVarList list;
    // The list does not know this name, so it is left for the environment to fill in after %BASE%
    // has been replaced.
    list.SetValue(QStringLiteral("%BASE%"), QStringLiteral("%VILO_NUM_MACRO_DIR%"));
    // An unset variable gives nothing, %% gives one percent sign, and a percent sign without a
    // partner stays. In the last case the first of the two adjoining signs closes the name, so
    // they are not read as a pair.
    struct Case {
        const char* text;
        const char* result;
    } cases[] = {
        {"%BASE%/x.ini", "/srv/line/x.ini"}, {"%VILO_NUM_MACRO_DIR%/y", "/srv/line/y"},
        {"a%VILO_NUM_MACRO_UNSET%b", "ab"},  {"100%% sure", "100% sure"},
        {"half %open", "half %open"},        {"x%VILO_NUM_MACRO_DIR%%y", "x/srv/line%y"},
    };
    for (const Case& c : cases) {
        QString result;
        EXPECT_TRUE(list.ExpandWithEnv(QString::fromLatin1(c.text), result)) << c.text;
        EXPECT_EQ(result, QString::fromLatin1(c.result)) << c.text;
    }
    // The environment belongs to the whole process, so the variable is taken away again for the
    // tests that follow.
    qunsetenv("VILO_NUM_MACRO_DIR");
}

TEST(MacroStrings, ExpandStringsInPlace) {
    TvMacroVarList list;
    list.SetValue(QStringLiteral("a"), QStringLiteral("A1;A2"));
    list.SetValue(QStringLiteral("x"), QStringLiteral("y"));
    list.SetValue(QStringLiteral("y"), QStringLiteral("x"));
    QStringList lines{"a", "plain text", "", "x"};
    // A line that expands to several parts stays one line. The endless x is emptied and makes the
    // answer false, but the other lines are expanded all the same.
    EXPECT_FALSE(list.ExpandStrings(lines));
    EXPECT_EQ(lines, (QStringList{"A1;A2", "plain text", "", ""}));
    EXPECT_FALSE(list.LastError.isEmpty());
}

TEST(MacroStrings, LoadSectionSetsEveryLine) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("vini.ini"));
    // A quote at the start of a line is dropped, blanks around name and value are trimmed, and the
    // U of the other section must not be picked up.
    testfiles::WriteBytes(name,
                          "[Other]\r\nU=no\r\n[IniReadOrderVars]\r\n\"U=%PROGNAME%\r\n'%COMPANY%=Acme\r\nK = v \r\n");

    TvMacroVarList list;
    list.SetValue(QStringLiteral("U"), QStringLiteral("uimI"));
    int changes = 0;
    list.OnChange = [&](TvMacroVarList&, int) { ++changes; };
    EXPECT_TRUE(list.LoadSection(name, QStringLiteral("IniReadOrderVars")));
    // Values are stored unexpanded; %PROGNAME% would be looked up when a text is expanded.
    EXPECT_EQ(list.GetValue(QStringLiteral("U")), QStringLiteral("%PROGNAME%"));
    EXPECT_EQ(list.GetValue(QStringLiteral("%COMPANY%")), QStringLiteral("Acme"));
    EXPECT_EQ(list.GetValue(QStringLiteral("K")), QStringLiteral("v"));
    // One change for U, which had a value before, and one each for the two new names.
    EXPECT_EQ(changes, 3);
    EXPECT_FALSE(list.LoadSection(name, QStringLiteral("Missing")));
    EXPECT_FALSE(list.LoadSection(dir.filePath(QStringLiteral("none.ini")), QStringLiteral("IniReadOrderVars")));
    // A missing section or file answers false and leaves the list as it was.
    EXPECT_EQ(list.Count(), 3);
}
