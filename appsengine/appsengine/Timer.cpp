/*
 * Runs a countdown from an elapsed clock and a target, both held as separate day-to-millisecond
 * fields. A running update carries time up through the elapsed fields, lets timerTick report a
 * changed percentage, then stops and reports expiry when the whole seconds left are exactly zero.
 * The percentage and remaining-time methods turn both field sets into whole seconds, do their sums
 * there, and split the result back into the elapsed fields.
 */
#include "appsengine/appsengine/Timer.h"

#include "OS/OsLog.h"
#include "appsengine/appsengine/MathHelper.h"

void Timer::reset()
{
    // No percentage reported yet: the next tick then reports even a value of 0.
    _percent = -1;
    milliSecs = secs = mins = hours = days = 0;
    targetMillisecs = targetSecs = targetMins = targetHours = targetDays = 0;
}

void Timer::startTimer() { currentState = kRunning; }

void Timer::stopTimer()
{
    // The target stays, so startTimer afterwards runs the full countdown again.
    currentState = kStopped;
    milliSecs = secs = mins = hours = days = 0;
}

void Timer::update(float dt)
{
    if (currentState != kRunning)
        return;
    milliSecs += dt * 1000.0f;
    if (milliSecs >= 1000.0f) {
        secs += 1.0f;
        milliSecs -= 1000.0f;
        // Tested only after a second was carried, so each larger unit rolls over in the same step
        // as the one below it.
        if (secs == 60.0f) {
            secs = 0;
            mins += 1.0f;
            if (mins == 60.0f) {
                mins = 0;
                hours += 1.0f;
                if (hours == 24.0f) {
                    hours = 0;
                    days += 1.0f;
                }
            }
        }
    }
    timerTick();
    // A running timer without a target or elapsed seconds also ends here. The state changes before
    // the call, so a delegate may start the timer again from timerExpired.
    if (remainingTime() == 0) {
        currentState = kStopped;
        if (delegate)
            delegate->timerExpired(this);
    }
}

void Timer::timerTick()
{
    const int32_t p = getTimeRemainingAsPercentage();
    if (p > 100)
        OsLogString("percent > 100");
    if (p != _percent) {
        if (delegate)
            delegate->timerTick(this);
        _percent = p;
    }
}

int64_t Timer::getUnixTargetTime() const
{
    return int64_t(targetDays * 86400.0f + targetHours * 3600.0f + targetMins * 60.0f + targetSecs);
}

int64_t Timer::elapsedSeconds() const { return int64_t(days * 86400.0f + hours * 3600.0f + mins * 60.0f + secs); }

int64_t Timer::remainingTime() const { return getUnixTargetTime() - elapsedSeconds(); }

int32_t Timer::getTimeRemainingAsPercentage() const
{
    const int64_t target = getUnixTargetTime();
    if (target == 0)
        return 0;
    // The cast drops the fraction: target 8 with 1 second elapsed gives 87.5, reported as 87.
    return int32_t(float(target - elapsedSeconds()) / float(target) * 100.0f);
}

int64_t Timer::getPercentageOfTargetTime(int32_t percentage) const
{
    return int64_t(float(percentage) / 100.0f * float(getUnixTargetTime()));
}

int64_t Timer::getPercentageOfRemainingTime(int32_t percentage) const
{
    return int64_t(float(percentage) / 100.0f * float(remainingTime()));
}

// The milliseconds are left alone, so a part second already gathered still counts towards the next
// carry.
void Timer::setElapsedSeconds(int64_t seconds)
{
    int32_t s = 0, m = 0, h = 0, d = 0;
    getUnixTime(seconds, &s, &m, &h, &d);
    secs = float(s);
    mins = float(m);
    hours = float(h);
    days = float(d);
}

void Timer::setTimeAsPercentage(int32_t percentage)
{
    // With a target of 200 and 25 percent, 50 seconds stay and elapsed becomes 150.
    setElapsedSeconds(getUnixTargetTime() - getPercentageOfTargetTime(percentage));
}

void Timer::addPercentageOfTime(int32_t percentage)
{
    int64_t elapsed = elapsedSeconds() - getPercentageOfTargetTime(percentage);
    if (elapsed < 0)
        elapsed = 0;
    setElapsedSeconds(elapsed);
    currentState = kRunning;
}

void Timer::subtractPercentageOfTime(int32_t percentage)
{
    int64_t elapsed = elapsedSeconds() + getPercentageOfTargetTime(percentage);
    if (elapsed < 0)
        elapsed = 0;
    // The upper bound keeps the remaining time from going negative, which the test for exactly
    // zero in update would not match.
    elapsed = int64_t(MathHelper::clampf(float(elapsed), 0.0f, float(getUnixTargetTime())));
    setElapsedSeconds(elapsed);
    currentState = kRunning;
}

void Timer::setRemainTimeFromUnixtime(int64_t seconds)
{
    // Copied rather than split, so a target of 90 in the seconds field stays 90 instead of
    // becoming 1 minute 30, and hasExpired finds these four fields equal.
    if (seconds <= 0) {
        secs = targetSecs;
        mins = targetMins;
        hours = targetHours;
        days = targetDays;
        return;
    }
    setElapsedSeconds(getUnixTargetTime() - seconds);
}

void Timer::getUnixTime(int64_t seconds, int32_t* outSecs, int32_t* outMins, int32_t* outHours,
                        int32_t* outDays)
{
    // Each unit drops what the next larger one holds: 3725 gives 5 seconds, 62 - 60 = 2 minutes, 1
    // hour and 0 days.
    const int32_t n = int32_t(seconds);
    *outSecs = n % 60;
    *outMins = n / 60 - (n / 3600) * 60;
    *outHours = n / 3600 - (n / 86400) * 24;
    *outDays = n / 86400;
}

bool Timer::hasExpired() const
{
    return milliSecs >= targetMillisecs && secs >= targetSecs && mins >= targetMins && hours >= targetHours &&
           days >= targetDays;
}
