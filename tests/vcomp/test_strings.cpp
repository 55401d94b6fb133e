/*
 * Checks the text helpers: splitting at delimiters, cutting a string in two, replacing, matching
 * with wildcards and reading environment variables. Most tests run a table of inputs with their
 * expected results, and a failing row prints its input. The splitters fill output variables and
 * return a count, while the cutters return the head and shorten the string they are given. Outputs
 * are reused between calls on purpose, so that a value left over from an earlier call shows up as
 * a failure.
 */
#include "vcomp/text/vstring.h"

#include <gtest/gtest.h>

// A delimiter that comes before its turn leaves empty fields for those it skips. In "a:b" with
// "=:" the colon is the second delimiter, so the field that ends at "=" is empty: a, nothing, b.
// Short texts are padded to one field more than there are delimiters, and an empty delimiter list
// means a semicolon.
TEST(TextSplit, SplitToListGivesOneFieldPerDelimiter) {
    struct Case {
        const char* s;
        const char* delims;
        QStringList fields;
    } cases[] = {
        {"Name=Class:rest", "=:", {"Name", "Class", "rest"}},
        {"a:b", "=:", {"a", "", "b"}},
        {"", "=:", {"", "", ""}},
        {"a", "=:", {"a", "", ""}},
        {"a=b", "=:", {"a", "b", ""}},
        {"a:b:c", "=:", {"a", "", "b", "c"}},
        {"x;y;;z", "", {"x", "y", "", "z"}},
        {"1 2 3 4", " ", {"1", "2", "3", "4"}},
        {"p|3", "|", {"p", "3"}},
        {"p", "|", {"p", ""}},
    };
    for (const Case& c : cases) {
        // The old entry has to disappear: the list is replaced, not appended to.
        QStringList list{"old"};
        const int n = SplitToList(QString::fromLatin1(c.s), QString::fromLatin1(c.delims), &list);
        EXPECT_EQ(list, c.fields) << c.s;
        EXPECT_EQ(n, c.fields.size()) << c.s;
    }
}

TEST(TextSplit, SplitToListStopsAfter501Delimiters) {
    QString s;
    // Gives 600 fields, each ended by a semicolon, and each field's text is its own index.
    for (int i = 0; i < 600; ++i) s += QString::number(i) + QLatin1Char(';');
    QStringList list;
    // The fields 0 to 500 are kept and the rest of the text is dropped, so the last one is "500".
    EXPECT_EQ(SplitToList(s, QStringLiteral(";"), &list), 501);
    ASSERT_EQ(list.size(), 501);
    EXPECT_EQ(list.last(), QStringLiteral("500"));
    // Without a list the fields are just counted, and the limit is the same.
    EXPECT_EQ(SplitToList(s, QStringLiteral(";"), nullptr), 501);
}

TEST(TextSplit, Split2AndSplit4) {
    QString head, tail;
    // The cut is at the first delimiter; later ones stay in the tail.
    EXPECT_EQ(Split2(QStringLiteral("key=a=b"), QStringLiteral("="), head, tail), 2);
    EXPECT_EQ(head, QStringLiteral("key"));
    EXPECT_EQ(tail, QStringLiteral("a=b"));
    // The return value 1 tells that no delimiter was found. The tail must be cleared, since it
    // still holds "a=b" from the call before.
    EXPECT_EQ(Split2(QStringLiteral("plain"), QStringLiteral("=:"), head, tail), 1);
    EXPECT_EQ(head, QStringLiteral("plain"));
    EXPECT_EQ(tail, QString());
    // The trimming takes tabs and line ends too, not just blanks.
    EXPECT_EQ(Split2Trim(QStringLiteral(" a \t: b\r\n"), QStringLiteral(":"), head, tail), 2);
    EXPECT_EQ(head, QStringLiteral("a"));
    EXPECT_EQ(tail, QStringLiteral("b"));

    // Both halves are longer than the limits, which differ: 9999 characters for the head and 10000
    // for the tail. What goes beyond is cut off without a sign in the result.
    const QString longText = QString(12000, QLatin1Char('x'));
    Split2(longText + QLatin1Char('=') + longText, QStringLiteral("="), head, tail);
    EXPECT_EQ(head.size(), 9999);
    EXPECT_EQ(tail.size(), 10000);

    QString a, b, c, d;
    // The count covers the whole text, so 5 tells the caller that a fifth field exists which none
    // of the four outputs holds.
    EXPECT_EQ(Split4(QStringLiteral("1,2;3,4,5"), QStringLiteral(",;"), a, b, c, d), 5);
    EXPECT_EQ(QStringList({a, b, c, d}), QStringList({"1", "2", "3", "4"}));
    EXPECT_EQ(Split4(QStringLiteral("1,2"), QStringLiteral(","), a, b, c, d), 2);
    // The last two still held "3" and "4", so missing fields are cleared.
    EXPECT_EQ(QStringList({a, b, c, d}), QStringList({"1", "2", "", ""}));
    EXPECT_EQ(Split4Trim(QStringLiteral(" x , y ,z"), QStringLiteral(","), a, b, c, d), 3);
    EXPECT_EQ(QStringList({a, b, c, d}), QStringList({"x", "y", "z", ""}));
}

TEST(TextSplit, DelimiterPositionsAreOneBased) {
    // These three take the delimiters first and the text second, the other way round from the
    // splitters.
    EXPECT_EQ(CountDelimiters(QStringLiteral(",;"), QStringLiteral("a,b;c,")), 3);
    // In "ab;c," the semicolon is the third character, so the result is 3. Counting from 1 leaves
    // 0 free to mean "not found".
    EXPECT_EQ(FirstDelimiterPos(QStringLiteral(",;"), QStringLiteral("ab;c,")), 3);
    EXPECT_EQ(LastDelimiterPos(QStringLiteral(",;"), QStringLiteral("ab;c,d")), 5);
    EXPECT_EQ(FirstDelimiterPos(QStringLiteral(","), QStringLiteral("abc")), 0);
    EXPECT_EQ(LastDelimiterPos(QStringLiteral(","), QString()), 0);
}

// The delimiter itself goes into neither part. When there is none, the whole text is the head and
// the rest is empty, for a cut at the last delimiter as well.
TEST(TextCut, CutAtFirstLastAndChar) {
    struct Case {
        const char* s;
        const char* delims;
        const char* firstHead;
        const char* firstRest;
        const char* lastHead;
        const char* lastRest;
    } cases[] = {
        {"a.b.c", ".", "a", "b.c", "a.b", "c"}, {"a/b\\c", "\\/", "a", "b\\c", "a/b", "c"},
        {"abc", ".", "abc", "", "abc", ""},     {"abc", "", "abc", "", "abc", ""},
        {".x", ".", "", "x", "", "x"},
    };
    for (const Case& c : cases) {
        QString s = QString::fromLatin1(c.s);
        EXPECT_EQ(CutAtFirst(s, QString::fromLatin1(c.delims)), QString::fromLatin1(c.firstHead)) << c.s;
        EXPECT_EQ(s, QString::fromLatin1(c.firstRest)) << c.s;
        // The first cut shortened the string, so it is filled again before the second.
        s = QString::fromLatin1(c.s);
        EXPECT_EQ(CutAtLast(s, QString::fromLatin1(c.delims)), QString::fromLatin1(c.lastHead)) << c.s;
        EXPECT_EQ(s, QString::fromLatin1(c.lastRest)) << c.s;
    }
    QString s = QStringLiteral("k=v=w");
    EXPECT_EQ(CutAtChar(s, QLatin1Char('=')), QStringLiteral("k"));
    EXPECT_EQ(s, QStringLiteral("v=w"));
    // With no such character the call takes everything and leaves the string empty, so a loop of
    // cuts comes to an end.
    EXPECT_EQ(CutAtChar(s, QLatin1Char('#')), QStringLiteral("v=w"));
    EXPECT_EQ(s, QString());
}

// The search goes on after the inserted text: each "a" of "aaa" is replaced once, giving nine
// characters. An empty old text changes nothing.
TEST(TextEdit, ReplaceAll) {
    struct Case {
        const char* s;
        const char* oldText;
        const char* newText;
        const char* result;
    } cases[] = {
        {"a.b.c", ".", "\\", "a\\b\\c"},
        {"x.y.z", ".", "", "xyz"},
        {"abc", "abc", "abc", "abc"},
        {"ab", "a", "aa", "aab"},
        // A new text that holds the old one further in must not be searched again.
        {"a-a", "a", "ba", "ba-ba"},
        {"aaa", "a", "bab", "babbabbab"},
        {"abc", "", "x", "abc"},
        {"", "a", "b", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceAll(QString::fromLatin1(c.s), QString::fromLatin1(c.oldText), QString::fromLatin1(c.newText)),
                  QString::fromLatin1(c.result))
            << c.s << " " << c.oldText << " " << c.newText;
}

TEST(TextEdit, ChangeExtensionRemoveCharsIsIdentifier) {
    EXPECT_EQ(ChangeExtension(QStringLiteral("comm\\drive.typ"), QStringLiteral(".val")),
              QStringLiteral("comm\\drive.val"));
    EXPECT_EQ(ChangeExtension(QStringLiteral("prog"), QStringLiteral(".ini")), QStringLiteral("prog.ini"));
    // A dot in a folder's name does not start an extension, so the new one is appended.
    EXPECT_EQ(ChangeExtension(QStringLiteral("a.b/prog"), QStringLiteral(".ini")), QStringLiteral("a.b/prog.ini"));
    // An empty extension removes the last one together with its dot, and just that one.
    EXPECT_EQ(ChangeExtension(QStringLiteral("x.tar.gz"), QString()), QStringLiteral("x.tar"));

    EXPECT_EQ(RemoveChars(QStringLiteral("a-b c_d"), QStringLiteral("- _")), QStringLiteral("abcd"));

    // The first set is forbidden at any position, the second one just at the start: "Cut2" passes
    // and "2Cut" does not.
    const QString notAnywhere = QStringLiteral(" .;");
    const QString notFirst = QStringLiteral("0123456789");
    EXPECT_TRUE(IsIdentifier(QStringLiteral("Cut2"), notAnywhere, notFirst));
    EXPECT_FALSE(IsIdentifier(QString(), notAnywhere, notFirst));
    EXPECT_FALSE(IsIdentifier(QStringLiteral("2Cut"), notAnywhere, notFirst));
    EXPECT_FALSE(IsIdentifier(QStringLiteral(".Cut"), notAnywhere, notFirst));
    EXPECT_FALSE(IsIdentifier(QStringLiteral("Cut here"), notAnywhere, notFirst));
}

// The pattern has to cover the whole text, and case counts. A star may stand for nothing and may
// run across dots; a question mark needs exactly one character. In the form pattern the star takes
// "Panel" and the question mark "1".
TEST(TextMatch, WildcardMatch) {
    struct Case {
        const char* pattern;
        const char* s;
        bool match;
    } cases[] = {
        {"*", "", true},
        {"*", "anything", true},
        {"", "", true},
        {"", "a", false},
        {"a*", "abc", true},
        {"*c", "abc", true},
        {"a*c", "ac", true},
        {"a*c", "abcd", false},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"?", "", false},
        {"FormV3700.*.Edit?", "FormV3700.Panel.Edit1", true},
        {"Form*", "form1", false},
        {"*a*b*", "xxaxxbxx", true},
        {"*a*b", "xxaxxbxx", false},
        {"**x", "x", true},
        {"a*b*c", "abbbc", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WildcardMatch(QString::fromLatin1(c.pattern), QString::fromLatin1(c.s)), c.match)
            << c.pattern << " / " << c.s;
}

TEST(TextMatch, ManyStarsDoNotTakeExponentialTime) {
    // Thirty times "a*" and then a "b". The text has no "b", so a matcher that tries the stars'
    // positions in turn would go through a huge number of splits before it could answer no.
    const QString pattern =
        QString(30, QLatin1Char('*')).replace(QLatin1Char('*'), QStringLiteral("a*")) + QLatin1Char('b');
    const QString s(5000, QLatin1Char('a'));
    // Trying every split of the text recursively would not end in a lifetime.
    EXPECT_FALSE(WildcardMatch(pattern, s));
    EXPECT_TRUE(WildcardMatch(pattern, s + QLatin1Char('b')));
}

TEST(TextEnv, GetEnvVar) {
    // Changes the environment of the test process itself, so the variable is removed again below.
    // An unset variable and an empty name both give an empty string.
    qputenv("VILO_NUM_TEST_VAR", "value 1");
    EXPECT_EQ(GetEnvVar(QStringLiteral("VILO_NUM_TEST_VAR")), QStringLiteral("value 1"));
    qunsetenv("VILO_NUM_TEST_VAR");
    EXPECT_EQ(GetEnvVar(QStringLiteral("VILO_NUM_TEST_VAR")), QString());
    EXPECT_EQ(GetEnvVar(QString()), QString());
}
