/*
 * Binds the mission clock and its counters to integers in the script space: a record keeps a byte
 * offset, and the number itself is read or written through it. Adding fills a record, Update moves
 * the clock's integer, and Process turns the current integers into texts and shown marks for the
 * HUD. Offset 0 means unbound, so zeroing the offset is what frees a record. Offsets are checked
 * on binding, on loading and again at the access to script memory.
 */
#include "Code/gameplay/OnscreenCounters.h"

#include <cstdio>
#include <cstring>

#include "Code/Core/FixedText.h"
#include "Code/Core/FrameClock.h"
#include "Code/audio/AudioSystem.h"
#include "Code/camera/GameCamera.h"
#include "Code/hud/HudDisplay.h"
#include "Code/script/ScriptThread.h"
#include "OS/OsLog.h"

namespace {

// An unusable offset reads as 0. A newly added counter has variable2 at 0, so with display type 2
// and a first value of 7 it prints "7 / 0" until variable2 is set.
int32_t ReadVariable(uint32_t offset)
{
    int32_t value = 0;
    if (COnscreenCounters::IsVariableOffset(offset))
        std::memcpy(&value, ScriptSpace + offset, sizeof value);
    return value;
}

void WriteVariable(uint32_t offset, int32_t value)
{
    if (COnscreenCounters::IsVariableOffset(offset))
        std::memcpy(ScriptSpace + offset, &value, sizeof value);
}

// Direction and beep threshold stay as they were, so a threshold set for one clock carries over to
// the next.
void RemoveTimer()
{
    COnscreenCounters::timer.variable = 0;
    std::memset(COnscreenCounters::timer.key, 0, sizeof COnscreenCounters::timer.key);
    COnscreenCounters::timer.shown = 0;
}

} // namespace

bool COnscreenCounters::IsVariableOffset(uint32_t offset)
{
    // The last usable offset is the size less 4, which leaves room for the integer's four bytes.
    return offset != 0 && offset % 4 == 0 && offset <= static_cast<uint32_t>(kScriptMainSize) - 4;
}

void COnscreenCounters::Init()
{
    frozen = 0;
    for (COnscreenCounterRecord& c : counters) {
        c.variable = 0;
        c.variable2 = 0;
        c.displayType = 0;
        std::memset(c.key, 0, sizeof c.key);
        c.shown = 0;
        c.flag = 1;
    }
    RemoveTimer();
    timer.countsDown = 1;
    timer.beepThreshold = 12;
}

void COnscreenCounters::AddTimer(uint32_t variable, const char* key, uint8_t countsDown)
{
    // A bound clock is never replaced; it has to be cleared or run out before another can be
    // added.
    if (timer.variable != 0 || !IsVariableOffset(variable))
        return;
    timer.variable = variable;
    timer.countsDown = countsDown;
    CopyPadded(timer.key, key);
}

void COnscreenCounters::AddCounterWithText(uint32_t variable, uint16_t displayType, const char* key, int32_t slot)
{
    if (slot < 0 || slot >= kCounters || !IsVariableOffset(variable))
        return;
    COnscreenCounterRecord& c = counters[slot];
    // An occupied slot keeps its counter, and the call changes nothing.
    if (c.variable != 0)
        return;
    c.variable = variable;
    CopyPadded(c.key, key);
    c.variable2 = 0;
    c.displayType = displayType;
    c.shown = 1;
    c.colour = 3;
    c.flag = 1;
}

void COnscreenCounters::ClearTimer(uint32_t variable)
{
    if (variable != timer.variable)
        return;
    RemoveTimer();
    timer.countsDown = 1;
}

void COnscreenCounters::ClearCounter(uint32_t variable)
{
    // Two slots may be bound to the same variable, so the loop goes on after a match and frees
    // both.
    for (COnscreenCounterRecord& c : counters) {
        if (c.variable != variable)
            continue;
        c.displayType = 0;
        c.shown = 0;
        std::memset(c.key, 0, sizeof c.key);
        c.variable = 0;
        c.variable2 = 0;
    }
}

void COnscreenCounters::SetCounterFlag(uint32_t variable, uint8_t value)
{
    for (COnscreenCounterRecord& c : counters)
        if (c.variable == variable)
            c.flag = value;
}

void COnscreenCounters::SetTimerBeepThreshold(uint32_t variable, uint32_t seconds)
{
    if (variable == timer.variable)
        timer.beepThreshold = seconds;
}

void COnscreenCounters::Update()
{
    if (frozen || timer.variable == 0)
        return;
    // A timeStep of 1.0 is 20 ms. The cast drops the fraction: 1.67 gives 33.
    const int32_t step = static_cast<int32_t>(CFrameClock::timeStep / 50.0f * 1000.0f);
    const int32_t before = ReadVariable(timer.variable);
    if (!timer.countsDown) {
        // Added as unsigned so that a value near the top of the range wraps instead of overflowing
        // a signed integer, which is undefined.
        WriteVariable(timer.variable, static_cast<int32_t>(static_cast<uint32_t>(before) + static_cast<uint32_t>(step)));
        return;
    }
    // Widened to 64 bits because the script may have stored a value so low that a 32-bit
    // subtraction would overflow.
    const int64_t after = static_cast<int64_t>(before) - step;
    // Only a result below zero ends the clock: 10 less 33 stores 0 and unbinds it, while landing
    // exactly on 0 keeps it for another frame.
    if (after < 0) {
        WriteVariable(timer.variable, 0);
        RemoveTimer();
        return;
    }
    WriteVariable(timer.variable, static_cast<int32_t>(after));
    if (before / 1000 < static_cast<int64_t>(timer.beepThreshold) && !CGameCamera::cinemaBorders)
        CAudioSystem::PlayFrontEndSound(33, 0.0f, 1.0f);
}

void COnscreenCounters::Process()
{
    if (!CHudDisplay::hudFlag)
        return;
    anythingShown = 0;
    // Cleared first and set again below, so a clock removed since the last frame stops being
    // shown.
    timer.shown = 0;
    if (timer.variable != 0) {
        const int32_t value = ReadVariable(timer.variable);
        // 125000 prints as 02:05. Minutes start again at 00 after 99.
        std::snprintf(timer.text, sizeof timer.text, "%02d:%02d", value / 60000 % 100, value / 1000 % 60);
        timer.shown = 1;
        anythingShown = 1;
    }
    for (COnscreenCounterRecord& c : counters) {
        c.shown = 0;
        if (c.variable == 0)
            continue;
        // A negative value is shown as 0, but the script's variable keeps it.
        int32_t value = ReadVariable(c.variable);
        if (value < 0)
            value = 0;
        if (c.displayType == 0 || c.displayType == 1)
            std::snprintf(c.text, sizeof c.text, "%d", value);
        else if (c.displayType == 2)
            std::snprintf(c.text, sizeof c.text, "%d / %d", value, ReadVariable(c.variable2));
        c.shown = 1;
        anythingShown = 1;
    }
}

void COnscreenCounters::Save(uint8_t* out)
{
    // 64 bytes and then 4 times 68 make the 336 of kSaveSize, which the buffer must hold. Load
    // relies on the same order.
    std::memcpy(out, &timer, sizeof timer);
    std::memcpy(out + sizeof timer, counters, sizeof counters);
}

void COnscreenCounters::Load(const uint8_t* in)
{
    std::memcpy(&timer, in, sizeof timer);
    std::memcpy(counters, in + sizeof timer, sizeof counters);
    // The block keeps raw offsets that the clock then writes through: a bad one is dropped.
    if (timer.variable != 0 && !IsVariableOffset(timer.variable)) {
        OsLogFormat("Onscreen timer variable %u dropped", timer.variable);
        RemoveTimer();
    }
    for (int32_t i = 0; i < kCounters; ++i) {
        COnscreenCounterRecord& c = counters[i];
        // Zero passes as unbound. One bad offset of the two drops the whole counter.
        const bool badFirst = c.variable != 0 && !IsVariableOffset(c.variable);
        const bool badSecond = c.variable2 != 0 && !IsVariableOffset(c.variable2);
        if (badFirst || badSecond) {
            OsLogFormat("Onscreen counter %d variables %u, %u dropped", i, c.variable, c.variable2);
            c.variable = 0;
            c.variable2 = 0;
            c.shown = 0;
            std::memset(c.key, 0, sizeof c.key);
        }
    }
}
