/*
 * Checks the conversion between calendar fields and date serials, and the reading of dates from
 * text. The expected serials of the long calendar test come from CountedDays, which adds up whole
 * years and months and shares no arithmetic with the era formulas under test. Further cases use
 * known serials, round trips and extreme input. The text table compares each parsed serial with
 * DateSerial for the expected fields, so it relies on the DateSerial tests for the numbers
 * themselves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "dates.h"
#include "typed_value.h"

namespace {

// An independent calendar: whole years and months counted one by one from 1899-12-30.
bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int MonthLength(int y, int m) {
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : lengths[m - 1];
}
// The constant 2 at the end is the serial of 1900-01-01. For 1899-12-30 the loop takes off 365,
// the months add 334 and the day adds 30 - 1 + 2 = 31, which gives 0.
long CountedDays(int y, int m, int d) {
    long days = 0;
    // Days from 1900-01-01 (serial 2) to y-m-d.
    if (y >= 1900) {
        for (int yy = 1900; yy < y; ++yy) days += IsLeap(yy) ? 366 : 365;
    } else {
        for (int yy = y; yy < 1900; ++yy) days -= IsLeap(yy) ? 366 : 365;
    }
    for (int mm = 1; mm < m; ++mm) days += MonthLength(y, mm);
    return days + d - 1 + 2;
}

double Parse(const std::u16string& text, bool* ok) {
    // This value stays in place when the text is rejected, since ParseDateText writes the serial
    // only on success.
    double serial = -99999;
    *ok = ParseDateText(text.data(), static_cast<uint32_t>(text.size()), &serial) == 1;
    return serial;
}

}  // namespace

TEST(DateSerial, EveryDayOfYears100To9999MatchesACountedCalendarBothWays) {
    long expected = CountedDays(100, 1, 1);
    for (int y = 100; y <= 9999; ++y) {
        for (int m = 1; m <= 12; ++m) {
            for (int d = 1; d <= MonthLength(y, m); ++d, ++expected) {
                double serial = DateSerial(y, m, d, 0, 0, 0);
                ASSERT_EQ(serial, static_cast<double>(expected)) << y << "-" << m << "-" << d;
                int yy, mm, dd, h, mi, s;
                DateFromSerial(serial, &yy, &mm, &dd, &h, &mi, &s);
                ASSERT_TRUE(yy == y && mm == m && dd == d && h == 0 && mi == 0 && s == 0) << serial;
            }
        }
    }
}

TEST(DateSerial, TimeOfDayIsTheFractionAndIsSubtractedBeforeTheEpoch) {
    EXPECT_EQ(DateSerial(1899, 12, 30, 0, 0, 0), 0.0);
    EXPECT_EQ(DateSerial(1899, 12, 29, 6, 0, 0), -1.25);
    EXPECT_EQ(DateSerial(2020, 12, 31, 12, 0, 0), 44196.5);
    int y, m, d, h, mi, s;
    DateFromSerial(-1.25, &y, &m, &d, &h, &mi, &s);
    EXPECT_TRUE(y == 1899 && m == 12 && d == 29 && h == 6 && mi == 0 && s == 0);
    // Round trip of times over the epoch, both sides.
    for (int day : {-700000, -3, -1, 0, 1, 45000, 2900000}) {
        for (int sec : {1, 59, 3599, 43200, 86399}) {
            int yy0, mm0, dd0, h0, mi0, s0;
            DateFromSerial(day, &yy0, &mm0, &dd0, &h0, &mi0, &s0);
            double serial = DateSerial(yy0, mm0, dd0, sec / 3600, sec / 60 % 60, sec % 60);
            // Most of these fractions have no exact binary form, so the way back depends on
            // DateFromSerial rounding to the nearest second.
            DateFromSerial(serial, &y, &m, &d, &h, &mi, &s);
            ASSERT_TRUE(y == yy0 && m == mm0 && d == dd0) << day << " " << sec;
            ASSERT_EQ(h * 3600 + mi * 60 + s, sec) << day;
        }
    }
}

TEST(DateSerial, DayPastTheEndOfItsMonthRunsIntoTheNext) {
    // DateSerial does not check the day against the month but adds it to the month's start, so 29
    // February 2021 is one day after the 28th.
    EXPECT_EQ(DateSerial(2021, 2, 29, 0, 0, 0), DateSerial(2021, 3, 1, 0, 0, 0));
    EXPECT_EQ(DateSerial(2020, 12, 32, 0, 0, 0), DateSerial(2021, 1, 1, 0, 0, 0));
}

TEST(DateSerial, SecondsRoundingUpToMidnightMoveToTheNextDay) {
    int y, m, d, h, mi, s;
    // 86399.7 + 0.5 is cut to 86400 seconds, a full day, so 2020-12-31 (44196) moves on to
    // 2021-01-01 00:00:00.
    DateFromSerial(44196.0 + 86399.7 / 86400.0, &y, &m, &d, &h, &mi, &s);
    EXPECT_TRUE(y == 2021 && m == 1 && d == 1 && h == 0 && mi == 0 && s == 0);
}

TEST(DateSerial, HostileSerialsGiveSomeDateWithoutFailing) {
    int y, m, d, h, mi, s;
    // NaN and both infinities are read as serial 0, while 1e300 and -1e300 are limited to 1e9 days
    // on their side of the epoch.
    for (double v : {double(NAN), double(INFINITY), -double(INFINITY), 1e300, -1e300}) {
        DateFromSerial(v, &y, &m, &d, &h, &mi, &s);
        EXPECT_TRUE(m >= 1 && m <= 12 && d >= 1 && d <= 31);
    }
}

// A first number up to 31 is taken as the month, which is why 31.12.2020 fails. Years below 30
// fall in the 2000s, 30 to 99 in the 1900s, and 100 stands as written.
TEST(ParseDateText, TableOfTexts) {
    struct Case {
        std::u16string text;
        bool ok;
        int y, m, d, h, mi, s;
    } cases[] = {
            {u"12/31/99", true, 1999, 12, 31, 0, 0, 0},
            {u"12-31-1999", true, 1999, 12, 31, 0, 0, 0},
            {u"1/2/29", true, 2029, 1, 2, 0, 0, 0},
            {u"1/2/30", true, 1930, 1, 2, 0, 0, 0},
            {u"1/2/100", true, 100, 1, 2, 0, 0, 0},
            {u"2020-12-31 10:30 PM", true, 2020, 12, 31, 22, 30, 0},
            {u"2020-12-31 12:05:07 am", true, 2020, 12, 31, 0, 5, 7},  // marker after six numbers
            {u"2020-12-31 11:05:07PM", true, 2020, 12, 31, 23, 5, 7},
            {u"2020-12-31 PM", true, 2020, 12, 31, 12, 0, 0},
            {u"2020-12-31 AM PM", true, 2020, 12, 31, 0, 0, 0},
            {u"2020.1.5 7:08:09", true, 2020, 1, 5, 7, 8, 9},
            {u"10:15", true, 1899, 12, 30, 10, 15, 0},
            {u"12:00 AM", true, 1899, 12, 30, 0, 0, 0},
            {u"3:04 PM", true, 1899, 12, 30, 15, 4, 0},
            {u"31.12.2020", false, 0, 0, 0, 0, 0, 0},
            {u"2020-13-01", false, 0, 0, 0, 0, 0, 0},
            {u"2020-12-32", false, 0, 0, 0, 0, 0, 0},
            {u"12/31", false, 0, 0, 0, 0, 0, 0},
            {u"", false, 0, 0, 0, 0, 0, 0},
            {u"   ", false, 0, 0, 0, 0, 0, 0},
            {u"12/31/99 x", false, 0, 0, 0, 0, 0, 0},
            {u"12,31,99", false, 0, 0, 0, 0, 0, 0},
            {u"2020-12-31 10 P", false, 0, 0, 0, 0, 0, 0},
            {u"2020-1-2 3:4:5:6", true, 2020, 1, 2, 3, 4, 5},  // the scan stops after six numbers
            {u"2020-1-2 3:4:5 6 PM", true, 2020, 1, 2, 3, 4, 5},
    };
    for (const Case& c : cases) {
        bool ok;
        double serial = Parse(c.text, &ok);
        ASSERT_EQ(ok, c.ok) << std::string(c.text.begin(), c.text.end());
        if (ok) {
            EXPECT_EQ(serial, DateSerial(c.y, c.m, c.d, c.h, c.mi, c.s))
                    << std::string(c.text.begin(), c.text.end());
        }
    }
}

TEST(ParseDateText, HugeNumbersStayDefined) {
    bool ok;
    // Each number stops growing at nine digits, so the year becomes 999999999, which fits an int
    // and gives about 3.65e11 days.
    double serial = Parse(u"99999999999999999999/1/1 99999999999:1", &ok);
    EXPECT_TRUE(ok);
    EXPECT_GT(serial, 1e11);
}
