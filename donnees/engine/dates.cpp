// Date serials: days since 1899-12-30 in the proleptic Gregorian calendar, the time of day as
// the fraction. Before the epoch the fraction is subtracted, so -1.25 is 1899-12-29 06:00.
#include "dates.h"


#include <cmath>

// Civil date to days since 0000-03-01 shifted to 1970-01-01: 400-year eras of 146097 days,
// years starting in March so that the leap day ends the year.
static int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
    year -= month <= 2;
    int64_t era = (year >= 0 ? year : year - 399) / 400;
    int64_t yearOfEra = year - era * 400;
    int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

static void CivilFromDays(int64_t days, int64_t* year, int* month, int* day) {
    days += 719468;
    int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    int64_t dayOfEra = days - era * 146097;
    int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    *day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    *month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    *year = yearOfEra + era * 400 + (*month <= 2);
}

static const int64_t EpochDays = DaysFromCivil(1899, 12, 30);

double DateSerial(int year, int month, int day, int hour, int minute, int second) {
    int64_t days = DaysFromCivil(year, month, day) - EpochDays;
    double fraction =
            (static_cast<double>(hour) * 3600.0 + static_cast<double>(minute) * 60.0 + second) / 86400.0;
    // Stored as a double: on 32-bit x87 builds a register would keep extra precision and the
    // same date would not compare equal to itself once stored.
    volatile double serial = days < 0 ? static_cast<double>(days) - fraction : static_cast<double>(days) + fraction;
    return serial;
}

void DateFromSerial(double serial, int* year, int* month, int* day, int* hour, int* minute,
                                        int* second) {
    // Far beyond any calendar a file can hold; keeps the arithmetic defined.
    if (!std::isfinite(serial)) serial = 0;
    if (serial > 1e9) serial = 1e9;
    if (serial < -1e9) serial = -1e9;
    double whole, time;
    if (serial < 0 && serial != floor(serial)) {
        whole = ceil(serial);
        time = whole - serial;
    } else {
        whole = floor(serial);
        time = serial - whole;
    }
    int64_t days = static_cast<int64_t>(whole);
    int64_t seconds = static_cast<int64_t>(time * 86400.0 + 0.5);
    if (seconds >= 86400) {
        days += 1;
        seconds -= 86400;
    }
    int64_t fullYear;
    CivilFromDays(days + EpochDays, &fullYear, month, day);
    *year = static_cast<int>(fullYear);
    *hour = static_cast<int>(seconds / 3600);
    *minute = static_cast<int>(seconds / 60 % 60);
    *second = static_cast<int>(seconds % 60);
}

int ParseDateText(const char16_t* text, uint32_t length, double* serial) {
    int64_t numbers[6];
    char16_t separators[6];
    int count = 0;
    int pm = 0, am = 0;
    uint32_t i = 0;
    while (i < length) {
        char16_t c = text[i];
        // After the sixth number only blanks and an AM/PM marker are still read, so that
        // "12:05:07 am" keeps its marker.
        if (count == 6 && c != ' ' && c != 'P' && c != 'p' && c != 'A' && c != 'a') break;
        if (c == ' ') {
            ++i;
        } else if (c >= '0' && c <= '9' && count < 6) {
            int64_t n = 0;
            while (i < length && text[i] >= '0' && text[i] <= '9') {
                if (n < 100000000) n = n * 10 + (text[i] - '0');  // stays below 10^9
                ++i;
            }
            char16_t after = i < length ? text[i] : 0;
            numbers[count] = n;
            separators[count] = after;
            ++count;
            if (after == '-' || after == '.' || after == '/' || after == ':') ++i;
        } else if ((c == 'P' || c == 'p' || c == 'A' || c == 'a') && i + 1 < length) {
            if (c == 'P' || c == 'p') pm = 1; else am = 1;
            i += 2;
        } else {
            return 0;
        }
    }
    if (count == 0) return 0;
    int64_t year, month, day, hour = 0, minute = 0, second = 0;
    int hasTime;
    if (separators[0] == ':') {
        year = 1899; month = 12; day = 30;
        hour = numbers[0];
        if (count > 1) minute = numbers[1];
        if (count > 2) second = numbers[2];
        hasTime = 1;
    } else {
        if (count < 3) return 0;
        int64_t a = numbers[0], b = numbers[1], c = numbers[2];
        if (a <= 31) {
            month = a; day = b; year = c;
            if (year < 30) year += 2000;
            else if (year < 100) year += 1900;
        } else {
            year = a; month = b; day = c;
        }
        if (month < 1 || month > 12 || day < 1 || day > 31) return 0;
        hasTime = count > 3;
        if (count > 3) hour = numbers[3];
        if (count > 4) minute = numbers[4];
        if (count > 5) second = numbers[5];
    }
    if (hasTime) {
        if (pm && hour < 12) hour += 12;
        if (am && hour == 12) hour = 0;
    } else if (pm) {
        hour = am ? 0 : 12;
    }
    *serial = DateSerial(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day),
                                             static_cast<int>(hour), static_cast<int>(minute), static_cast<int>(second));
    return 1;
}
