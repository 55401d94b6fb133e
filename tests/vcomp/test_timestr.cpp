/*
 * Checks the fixed layout of time stamps, the milliseconds of a day and the reading of a file's
 * date. Fixed times prove the digits; calls that take the current time can be checked just for
 * length, pattern or range.
 */
#include "vcomp/text/VGlobal.h"
#include "vcomp/text/vTimeStr.h"
#include "vcomp/text/vstring.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

TEST(TimeStamp, ShortAndLongStamps) {
    // The 89 milliseconds become ".08": hundredths are cut off, not rounded.
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7, 89));
    EXPECT_EQ(ShortTimeStamp(when), QStringLiteral("260304 050607.08"));
    EXPECT_EQ(LongTimeStamp(when), QStringLiteral("20260304 050607.08"));
    // Rounding 999 milliseconds up would carry into the next year; cutting gives ".99".
    const QDateTime late(QDate(1999, 12, 31), QTime(23, 59, 59, 999));
    EXPECT_EQ(ShortTimeStamp(late), QStringLiteral("991231 235959.99"));
    EXPECT_EQ(LongTimeStamp(late), QStringLiteral("19991231 235959.99"));

    EXPECT_EQ(ShortTimeStamp().size(), 16);
    EXPECT_EQ(NowStamp().size(), 16);
    EXPECT_EQ(LongTimeStamp().size(), 18);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{6} \\d{6}\\.\\d{2}$")).match(NowStamp()).hasMatch());
}

TEST(TimeStamp, TimeOfDayMs) {
    EXPECT_EQ(TimeOfDayMs(QTime(0, 0)), 0.0);
    // One hour is 3600000, two minutes 120000 and three seconds 3000, plus 4.
    EXPECT_EQ(TimeOfDayMs(QTime(1, 2, 3, 4)), 3723004.0);
    EXPECT_EQ(TimeOfDayMs(QTime(23, 59, 59, 999)), 86399999.0);
    const double now = TimeOfDayMs();
    EXPECT_GE(now, 0.0);
    EXPECT_LT(now, 86400000.0);
}

TEST(TimeStamp, FileDate) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("cache.txt"));
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    const QDateTime stamp(QDate(2024, 5, 6), QTime(7, 8, 9));
    // The date is set in a second opening, after the write has been closed, so that the write
    // cannot change it again.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    f.close();

    QDateTime date = QDateTime::currentDateTime();
    EXPECT_TRUE(FileDate(name, date));
    EXPECT_EQ(date, stamp);

    // Starts as a valid date, to show that a failed call clears it.
    QDateTime missing = QDateTime::currentDateTime();
    EXPECT_FALSE(FileDate(dir.filePath(QStringLiteral("none.txt")), missing));
    EXPECT_FALSE(missing.isValid());
    // A missing file counts as older than any file that exists.
    EXPECT_LT(missing, date);
}

TEST(TimeStamp, ProgramDateText) {
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{6}\\.\\d{2}$")).match(ProgramDateText()).hasMatch())
        << ProgramDateText().toStdString();
}

TEST(GlobalFlags, SimulationModeIsOnFromStart) { EXPECT_TRUE(SimulationMode.load()); }
