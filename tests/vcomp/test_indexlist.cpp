#include "vcomp/text/Erotaind.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

std::vector<int> Walk(const QString& text, int start, int limit, size_t maxCount = 1000) {
    std::vector<int> out;
    TIndexListIter it;
    for (int i = IndexListFirst(it, text, start, limit); i != -1; i = IndexListNext(it)) {
        out.push_back(i);
        if (out.size() >= maxCount) break;
    }
    return out;
}

}  // namespace

TEST(IndexList, WalksItemsAndRanges) {
    struct Case {
        const char* text;
        std::vector<int> indices;
    } cases[] = {
        {"1,3-5", {1, 3, 4, 5}},
        {"2-", {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
        {"18-", {18, 19, 20}},
        // Blanks and digits after a number belong to it.
        {"1,3-5 7", {1, 3, 4, 5}},
        {"5 7,9", {5, 9}},
        {"3 - 5", {3, 4, 5}},
        {" 1 , 2", {1, 2}},
        {"1,,2", {1, 2}},
        // Without a first number a range starts at the first number before it.
        {"-3", {0, 1, 2, 3}},
        {"5,-7", {5, 5, 6, 7}},
        {"4--6", {4, 5, 6}},
        // A range that ends before it starts gives nothing.
        {"5-3,8", {8}},
        {"25-", {}},
        // The walk ends at the first item that is not a number or a range.
        {"1,x,2", {1}},
        {"a1", {}},
        {"", {}},
        {"   ", {}},
        {"0", {0}},
    };
    for (const Case& c : cases) EXPECT_EQ(Walk(QString::fromLatin1(c.text), 0, 20), c.indices) << c.text;
}

TEST(IndexList, StartAndLimitOfTheWalk) {
    EXPECT_EQ(Walk(QStringLiteral("-5"), 2, 20), (std::vector<int>{2, 3, 4, 5}));
    EXPECT_EQ(Walk(QStringLiteral("1-"), 0, 3), (std::vector<int>{1, 2, 3}));
}

TEST(IndexList, EndStaysTheEnd) {
    const QString text = QStringLiteral("7");
    TIndexListIter it;
    EXPECT_EQ(IndexListFirst(it, text, 0, 20), 7);
    EXPECT_EQ(IndexListNext(it), -1);
    EXPECT_EQ(IndexListNext(it), -1);
    EXPECT_EQ(IndexListNext(it), -1);
}

TEST(IndexList, HugeNumbersStopAtTheLargestIndex) {
    EXPECT_EQ(Walk(QStringLiteral("99999999999999999999"), 0, 20), (std::vector<int>{INT_MAX}));
    EXPECT_EQ(Walk(QStringLiteral("2147483646-"), 0, INT_MAX), (std::vector<int>{INT_MAX - 1, INT_MAX}));
    EXPECT_EQ(Walk(QStringLiteral("2147483647,1"), 0, 20), (std::vector<int>{INT_MAX, 1}));
}
