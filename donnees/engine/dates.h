// Date serials: days since 30 December 1899, the time as the fraction.
#pragma once
#include <cstdint>

double DateSerial(int year, int month, int day, int hour, int minute, int second);
void DateFromSerial(double serial, int* year, int* month, int* day, int* hour, int* minute,
                                        int* second);
int ParseDateText(const char16_t* text, uint32_t length, double* serial);
