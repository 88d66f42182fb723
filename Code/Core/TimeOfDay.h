/*
 * Declares a clock made of static members only, so the whole program shares one time and one saved
 * copy of it.
 */
#pragma once
#include <cstdint>

// The game's clock and calendar: one game minute per msPerMinute of clamped game time.
class CTimeOfDay {
public:
    static uint32_t msPerMinute;
    // Game time in milliseconds at which the current game minute began.
    static uint32_t lastMinuteTime;
    static uint8_t month;     // 1-12
    static uint8_t day;       // 1-based
    static uint8_t hours;     // 0-23
    static uint8_t minutes;   // 0-59
    static uint8_t weekday;   // 1-7
    // Elapsed part of the current minute, scaled to 60.
    static uint16_t secondsInMinute;
    static uint8_t savedMonth, savedDay, savedHours, savedMinutes;
    static uint16_t savedSeconds;
    // Non-zero once Store has run since Init; Restore does nothing without it.
    static uint8_t savedValid;

    static void Init(uint32_t msPerGameMinute);
    static void SetTime(int32_t newHours, int32_t newMinutes, int32_t newWeekday);
    static int32_t MinutesUntil(int32_t h, int32_t m);
    static bool IsHourBetween(int32_t from, int32_t to);
    static void Update();
    static void Store();
    static void Restore();
    static void ShiftDay(bool forward);
    static uint8_t DaysInMonth(int32_t monthNumber);
};
