/*
 * Turns a microsecond timer into the game's millisecond clocks and its per-frame step. Init
 * installs a timer if none is set and takes the first reading; Update then measures the ticks
 * since lastTicks, applies pause and time scale, and moves the clocks on. Long operations are left
 * out by pushing lastTicks forward by their length. The running flag, set by Update and cleared by
 * Init and ResetHistory, decides whether such suspensions count.
 */
#include "Code/Core/FrameClock.h"

#include "Code/worldfx/Markers.h"
#include "OS/OsThread.h"

uint32_t CFrameClock::gameTimeMs = 0;
uint32_t CFrameClock::scaledTimeMs = 1;
uint32_t CFrameClock::realTimeMs = 1;
uint32_t CFrameClock::history[4] = {};
uint32_t CFrameClock::lastScaledTimeMs = 0;
float CFrameClock::timeScale = 1.0f;
float CFrameClock::timeStep = 1.0f;
float CFrameClock::timeStepRaw = 1.0f;
float CFrameClock::previousTimeStep = 1.0f;
float CFrameClock::framesPerSecond = 0.0f;
uint32_t CFrameClock::frameCounter = 0;
std::atomic<uint8_t> CFrameClock::userPause{0};
std::atomic<uint8_t> CFrameClock::codePause{0};
uint8_t CFrameClock::pedPause = 0;
uint8_t CFrameClock::worldFreeze = 0;
CFrameClock::TimerFn CFrameClock::timerFunction = nullptr;
int32_t CFrameClock::ticksPerMillisecond = 1000;
uint8_t CFrameClock::running = 0;
int32_t CFrameClock::suspendDepth = 0;
uint64_t CFrameClock::lastTicks = 0;
uint64_t CFrameClock::suspendStartTicks = 0;

uint32_t CFrameClock::WholeMs(double ms)
{
    // Written as a negated test so that a NaN also gives 0.
    if (!(ms > 0.0))
        return 0;
    // Converting a double beyond the 32-bit range is undefined, so the limit is tested before the
    // cast.
    if (ms >= 4294967295.0)
        return UINT32_MAX;
    return static_cast<uint32_t>(ms);
}

uint64_t CFrameClock::DefaultTimer() { return static_cast<uint64_t>(OsTimeSeconds() * 1000000.0); }

void CFrameClock::Init()
{
    userPause.store(0);
    codePause.store(0);
    pedPause = 0;
    worldFreeze = 0;
    scaledTimeMs = 1;
    realTimeMs = 1;
    for (uint32_t& h : history)
        h = 0;
    lastScaledTimeMs = 0;
    timeScale = 1.0f;
    timeStep = 1.0f;
    previousTimeStep = 1.0f;
    gameTimeMs = 0;
    frameCounter = 0;
    suspendDepth = 0;
    running = 0;
    framesPerSecond = 0.0f;
    // Keep an injected timer (tests drive time through it); install the real one otherwise.
    if (!timerFunction)
        timerFunction = DefaultTimer;
    ticksPerMillisecond = 1000;
    lastTicks = timerFunction();
}

void CFrameClock::Update()
{
    if (!timerFunction)
        return;
    running = 1;
    // scaledTimeMs has not moved yet, so this is the step of the frame before. After a pause frame
    // it is 0, and the old rate stays.
    const uint32_t scaledDelta = scaledTimeMs - lastScaledTimeMs;
    if (scaledDelta != 0)
        framesPerSecond = 1000.0f / static_cast<float>(scaledDelta);

    history[3] = history[2];
    history[2] = history[1];
    history[1] = history[0];
    // Stored before the clock advances, so the newest entry is the time of the previous frame.
    history[0] = gameTimeMs;
    lastScaledTimeMs = scaledTimeMs;

    const uint64_t now = timerFunction();
    const float rawStep = static_cast<float>(now - lastTicks);
    lastTicks = now;

    const bool paused = IsPaused();
    const float step = paused ? rawStep : rawStep * timeScale;
    const float perMs = static_cast<float>(ticksPerMillisecond);

    // Whole milliseconds are added to the integer clocks (a float sum stops resolving milliseconds after a few
    // hours of play); they wrap like any millisecond counter.
    realTimeMs += WholeMs(step / perMs);
    const float gameStepMs = paused ? 0.0f : step / perMs;
    scaledTimeMs += WholeMs(gameStepMs);
    // One unit is 20 ms: 20000 ticks at scale 1 give 20 ms and a step of 1.0.
    timeStepRaw = gameStepMs / 20.0f;

    uint32_t cappedMs = WholeMs(gameStepMs);
    // A frame of 450 ms adds 450 to scaledTimeMs but 300 here, and its step of 22.5 is held to
    // 3.0.
    if (cappedMs > 300)
        cappedMs = 300;
    gameTimeMs += cappedMs;

    if (!paused && !CWorldMarkers::noMinimumStep && timeStepRaw < 0.01f)
        timeStepRaw = 0.01f;

    previousTimeStep = timeStep;
    float clamped = timeStepRaw;
    if (clamped > 3.0f)
        clamped = 3.0f;
    // While paused the raw step is 0; this floor keeps timeStep above zero for code that divides
    // by it.
    if (clamped < 0.00001f)
        clamped = 0.00001f;
    timeStep = clamped;
    ++frameCounter;
}

void CFrameClock::BeginLongOperation()
{
    if (running != 1)
        return;
    ++suspendDepth;
    // Nested operations only raise the depth; the outermost one sets the start.
    if (suspendDepth <= 1)
        suspendStartTicks = timerFunction();
}

void CFrameClock::EndLongOperation()
{
    // An end without its begin (the begin came before the first update) must not push the depth below zero,
    // or no later suspension would ever end.
    if (running != 1 || suspendDepth <= 0)
        return;
    --suspendDepth;
    // With lastTicks 1000, a begin at 5000 and an end at 905000, lastTicks becomes 901000. An
    // update at 906000 then sees 5000 ticks, the time outside the operation.
    if (suspendDepth == 0)
        lastTicks += timerFunction() - suspendStartTicks;
}

uint32_t CFrameClock::MicrosecondsSinceUpdate()
{
    if (!timerFunction)
        return 0;
    return static_cast<uint32_t>(timerFunction() - lastTicks);
}

void CFrameClock::ResetHistory()
{
    running = 0;
    for (uint32_t& h : history)
        h = gameTimeMs;
    // Makes the next scaled delta 0, so the next Update leaves framesPerSecond alone.
    lastScaledTimeMs = scaledTimeMs;
}
