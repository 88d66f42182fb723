/*
 * Runs a game clock and calendar out of static members. Update adds game minutes as the frame
 * clock's game time passes and carries them into hours, days, weekdays and months; SetTime and
 * ShiftDay jump to another time or date. lastMinuteTime marks where the current minute began, and
 * each later minute is measured from it. Init should come first, since it ties that mark to the
 * current game time. Store and Restore keep one copy of the time, and the two query methods only
 * read the clock.
 */
#include "Code/Core/TimeOfDay.h"

#include "Code/Core/FrameClock.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/StatTracker.h"

namespace {

// February has 29 days in every year: the calendar keeps no year.
const uint8_t kDaysPerMonth[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int32_t kStatDaysPassed = 134;

} // namespace

uint32_t CTimeOfDay::msPerMinute = 1000;
uint32_t CTimeOfDay::lastMinuteTime = 0;
uint8_t CTimeOfDay::month = 1;
uint8_t CTimeOfDay::day = 1;
uint8_t CTimeOfDay::hours = 12;
uint8_t CTimeOfDay::minutes = 0;
uint8_t CTimeOfDay::weekday = 4;
uint16_t CTimeOfDay::secondsInMinute = 0;
uint8_t CTimeOfDay::savedMonth = 0;
uint8_t CTimeOfDay::savedDay = 0;
uint8_t CTimeOfDay::savedHours = 0;
uint8_t CTimeOfDay::savedMinutes = 0;
uint16_t CTimeOfDay::savedSeconds = 0;
uint8_t CTimeOfDay::savedValid = 0;

uint8_t CTimeOfDay::DaysInMonth(int32_t monthNumber)
{
    // A month restored from a save is not trusted to index the table.
    if (monthNumber < 1 || monthNumber > 12)
        return 31;
    return kDaysPerMonth[monthNumber - 1];
}

// Clears savedValid too, so a Restore before the next Store changes nothing.
void CTimeOfDay::Init(uint32_t msPerGameMinute)
{
    msPerMinute = msPerGameMinute;
    hours = 12;
    minutes = 0;
    day = 1;
    month = 1;
    weekday = 4;
    secondsInMinute = 0;
    savedValid = 0;
    lastMinuteTime = CFrameClock::gameTimeMs;
}

// Arguments are cut to 8 bits before use. Minutes carry into hours and hours into days: 23 h 130
// min leaves over = 70, so m = 10 and h = 25, which becomes 01:10 on the next day.
void CTimeOfDay::SetTime(int32_t newHours, int32_t newMinutes, int32_t newWeekday)
{
    lastMinuteTime = CFrameClock::gameTimeMs;
    uint8_t h = static_cast<uint8_t>(newHours);
    uint8_t m = static_cast<uint8_t>(newMinutes);
    // A weekday of 0 leaves weekday and date alone; another value sets the weekday and moves the
    // date on by one day.
    if (static_cast<uint8_t>(newWeekday) != 0) {
        weekday = static_cast<uint8_t>(newWeekday);
        ++day;
    }
    secondsInMinute = 0;
    if (m >= 60) {
        const uint8_t over = static_cast<uint8_t>(m - 60);
        m = static_cast<uint8_t>(over % 60);
        h = static_cast<uint8_t>(h + over / 60 + 1);
    }
    if (h >= 24) {
        const uint8_t over = static_cast<uint8_t>(h - 24);
        day = static_cast<uint8_t>(day + over / 24 + 1);
        h = static_cast<uint8_t>(over % 24);
    }
    hours = h;
    minutes = m;
    if (day >= 32) {
        ++month;
        day = 1;
    }
    if (month >= 13)
        month = 1;
}

int32_t CTimeOfDay::MinutesUntil(int32_t h, int32_t m)
{
    // Wide sums: a script may ask for any hour and minute.
    const int64_t target = int64_t{h} * 60 + m;
    const int64_t now = int64_t{hours} * 60 + minutes;
    // A time already past today means tomorrow's: at 23:30, asking for 1:00 gives 60 - 1410 + 1440
    // = 90. The current minute itself gives 0.
    return static_cast<int32_t>(target < now ? target - now + 1440 : target - now);
}

bool CTimeOfDay::IsHourBetween(int32_t from, int32_t to)
{
    if (to >= from)
        return hours >= from && hours < to;
    // The range runs over midnight: 22 to 6 holds for hours 22, 23 and 0 to 5. The start counts,
    // the end does not, and equal bounds give false above.
    return hours >= from || hours < to;
}

// Adds at most one minute per call, so a long frame is caught up over the following calls.
void CTimeOfDay::Update()
{
    const uint32_t now = CFrameClock::gameTimeMs;
    const bool fast = CCheatCodes::IsFastClockOn();
    const bool frozen = CCheatCodes::flags[CCheatCodes::kClockMidnight] || CCheatCodes::flags[CCheatCodes::kClockNine];
    const bool minutePassed =
        fast || static_cast<int32_t>(now - lastMinuteTime) > static_cast<int32_t>(msPerMinute);
    if (minutePassed && !frozen) {
        ++minutes;
        // Stepping by msPerMinute instead of jumping to now keeps the leftover milliseconds for
        // the next minute. The fast clock adds a minute on each call and leaves no remainder.
        lastMinuteTime = fast ? now : lastMinuteTime + msPerMinute;
        if (minutes >= 60) {
            minutes = 0;
            ++hours;
        }
        if (hours >= 24) {
            hours = 0;
            ++day;
            weekday = weekday >= 7 ? 1 : static_cast<uint8_t>(weekday + 1);
            CStatTracker::AddValue(kStatDaysPassed, 1.0f);
            if (day > DaysInMonth(month)) {
                day = 1;
                month = month >= 12 ? 1 : static_cast<uint8_t>(month + 1);
            }
        }
    }
    // Elapsed part of the minute scaled to 60: 500 ms of 1000 gives 30. The zero test avoids a
    // division by zero.
    secondsInMinute = msPerMinute == 0 ? 0 : static_cast<uint16_t>((now - lastMinuteTime) * 60u / msPerMinute);
}

void CTimeOfDay::Store()
{
    savedMonth = month;
    savedDay = day;
    savedHours = hours;
    savedMinutes = minutes;
    savedSeconds = secondsInMinute;
    savedValid = 1;
}

void CTimeOfDay::Restore()
{
    // The copy stays valid afterwards, so it can be restored repeatedly.
    if (!savedValid)
        return;
    month = savedMonth;
    day = savedDay;
    hours = savedHours;
    minutes = savedMinutes;
    secondsInMinute = savedSeconds;
}

void CTimeOfDay::ShiftDay(bool forward)
{
    if (forward) {
        ++day;
        if (day > DaysInMonth(month)) {
            day = 1;
            month = month >= 12 ? 1 : static_cast<uint8_t>(month + 1);
        }
        weekday = weekday >= 7 ? 1 : static_cast<uint8_t>(weekday + 1);
    } else {
        --day;
        if (day == 0) {
            // The month goes back first because the new day is that month's last: 1 March becomes
            // 29 February.
            month = month <= 1 ? 12 : static_cast<uint8_t>(month - 1);
            day = DaysInMonth(month);
        }
        weekday = weekday <= 1 ? 7 : static_cast<uint8_t>(weekday - 1);
    }
}
