// Pattern lists and requirement texts of the access control.
#include "vcomp/security/core/vSecurityPatterns.h"

#include <gtest/gtest.h>

namespace {

// The text is checked apart from the decision because a line can supply one without changing the
// other.
struct PatternCase {
    const char* name;
    QStringList lines;
    QString component;
    TPatternDecision decision;
    QString text;
};

class PatternLists : public ::testing::TestWithParam<PatternCase> {};

TEST_P(PatternLists, TheLastMatchingLineDecides) {
    const TPatternResult r = MatchPatternList(GetParam().lines, GetParam().component);
    // Compared as int so that a failure prints readable numbers.
    EXPECT_EQ(int(r.Decision), int(GetParam().decision));
    EXPECT_EQ(r.Text, GetParam().text);
}

using D = TPatternDecision;
// Lines are read in order and a later match overrides an earlier one: "-*" then "ButtonX" includes
// ButtonX, the reverse excludes it. A "!" line leaves the decision alone and gives a fallback
// text: "!Edit*=2" with "*" yields 2, but with "*=5" yields 5. An excluded name can still carry a
// text, so callers must look at the decision before using it.
INSTANTIATE_TEST_SUITE_P(
    Cases, PatternLists,
    ::testing::Values(
        PatternCase{"exclude_all_then_include_one", {"-*", "ButtonX"}, "ButtonX", D::Included, ""},
        PatternCase{"include_one_then_exclude_all", {"ButtonX", "-*"}, "ButtonX", D::Excluded, ""},
        PatternCase{"exclude_all_other_name", {"-*", "ButtonX"}, "ButtonY", D::Excluded, ""},
        PatternCase{"ignores_case", {"buttonx=2"}, "BUTTONX", D::Included, "2"},
        PatternCase{"plus_is_include", {"+Button?=3;1"}, "Button7", D::Included, "3;1"},
        PatternCase{"question_mark_is_one_character", {"Button?"}, "Button77", D::NotNamed, ""},
        PatternCase{"whole_name_only", {"Button"}, "ButtonX", D::NotNamed, ""},
        PatternCase{"nothing_matches", {"Edit*"}, "Button1", D::NotNamed, ""},
        PatternCase{"empty_list", {}, "Button1", D::NotNamed, ""},
        PatternCase{"bang_gives_text_only", {"!Edit*=2"}, "EditA", D::NotNamed, "2"},
        PatternCase{"bang_text_for_an_include_without_text", {"!Edit*=2", "*"}, "EditA", D::Included, "2"},
        PatternCase{"include_text_beats_bang_text", {"!Edit*=2", "*=5"}, "EditA", D::Included, "5"},
        PatternCase{"bang_after_exclusion_leaves_it_excluded", {"-Edit*", "!Edit*=2"}, "EditA", D::Excluded, "2"},
        PatternCase{"comment_and_blank_lines_skipped", {"; -*", "", "Button*"}, "Button1", D::Included, ""},
        PatternCase{"forms_but_the_number_pad", {"*", "-*FormNumerot*"}, "FormNumerot", D::Excluded, ""},
        PatternCase{"forms_but_the_number_pad_other", {"*", "-*FormNumerot*"}, "FormIO", D::Included, ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct TextCase {
    const char* name;
    QString text;
    int level, visibility;  // from 7;8
};

class SecurityTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(SecurityTexts, AMissingOrBadPartKeepsItsValue) {
    // No case contains 7 as a level or 8 as a visibility, so finding them afterwards proves that
    // the part was left untouched.
    int level = 7, visibility = 8;
    ParseSecurityText(GetParam().text, level, visibility);
    EXPECT_EQ(level, GetParam().level);
    EXPECT_EQ(visibility, GetParam().visibility);
}

// The two parts are judged separately: "x;2" keeps the level 7 yet takes the visibility 2. Blanks
// around a number are accepted, and a third part is ignored.
INSTANTIATE_TEST_SUITE_P(Cases, SecurityTexts,
                         ::testing::Values(TextCase{"both", "4;2", 4, 2}, TextCase{"level_only", "3", 3, 8},
                                           TextCase{"default_level", "-1;0", -1, 0}, TextCase{"empty", "", 7, 8},
                                           TextCase{"bad_level", "x;2", 7, 2}, TextCase{"bad_visibility", "2;y", 2, 8},
                                           TextCase{"blanks", " 5 ; 6 ", 5, 6}, TextCase{"more_parts", "1;2;3", 1, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// Only the part before the semicolon counts, so "6;2" gives 6. Empty or non-numeric text falls
// back to 4 rather than 0, which would open controls to everyone.
TEST(SecurityDefaults, TheDefaultLevelIsTheFirstNumberOrFour) {
    EXPECT_EQ(DefaultSecurityLevel("4"), 4);
    EXPECT_EQ(DefaultSecurityLevel("6;2"), 6);
    EXPECT_EQ(DefaultSecurityLevel(""), 4);
    EXPECT_EQ(DefaultSecurityLevel("high"), 4);
    // The reverse direction: the numbers are joined into the same form that ParseSecurityText
    // reads.
    EXPECT_EQ(SecurityText(4, 0), "4;0");
}

}  // namespace
