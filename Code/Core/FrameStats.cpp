/*
 * Measures what each frame costs and grades it as a load level from 0 to 2. Begin clears the
 * summed samples, section pairs add their microseconds, and End adds the player's speed and the
 * frame's totals. About once per second of game time End turns the totals into averages, smooths
 * them over a short history and compares them with the budgets. The content switches at the end
 * are separate from this.
 */
#include "Code/Core/FrameStats.h"

#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/frontend/FrontEndOptions.h"
#include "Code/peds/PedEntity.h"
#include "Code/vehicles/VehicleEntity.h"

CFrameStats CFrameStats::ms_stats;

uint8_t CContentOptions::goreAllowed = 1;
uint8_t CContentOptions::restrictedEdition = 0;
uint8_t CContentOptions::thirdSwitch = 0;

void CFrameStats::Begin()
{
    frameWord0 = 1;
    drawCalls = 0;
    frameWord64 = 0;
    // The summed sections start from zero each frame; streaming and speed are written whole.
    sample[0] = 0;
    sample[1] = 0;
}

void CFrameStats::BeginSection(int32_t quantity)
{
    if (quantity >= 0 && quantity < kQuantities)
        sectionStart[quantity] = CFrameClock::MicrosecondsSinceUpdate();
}

void CFrameStats::EndSection(int32_t quantity)
{
    // Several sections of one quantity add up within a frame. The clock's Update must not run
    // inside a section, since both readings count from the last update.
    if (quantity >= 0 && quantity < kQuantities)
        sample[quantity] += CFrameClock::MicrosecondsSinceUpdate() - sectionStart[quantity];
}

void CFrameStats::End()
{
    if (const CPedEntity* ped = CPlayerRecord::GetPed(-1)) {
        // In a vehicle the vehicle's speed is measured instead of the ped's.
        const CPhysicalEntity* mover = ped->IsInVehicle() && ped->vehicle ? static_cast<const CPhysicalEntity*>(ped->vehicle)
                                                                      : ped;
        sample[3] = static_cast<uint32_t>(mover->moveSpeed.Length() * 50.0f);
    }
    for (int32_t q = 0; q < kQuantities; ++q) {
        // The maximum is not lowered here, so it is the peak over all frames measured so far.
        if (sample[q] > maximum[q])
            maximum[q] = sample[q];
        total[q] += static_cast<float>(sample[q]);
    }

    const uint32_t now = CFrameClock::gameTimeMs;
    // Unsigned subtraction stays right when the clock wraps.
    const uint32_t d = now - windowStart;
    if (d > 2000) {
        windowStart = now;
        windowFrames = 0;
        return;
    }
    if (d >= 1000) {
        // A window can close with no frames counted, and the average below divides by this.
        const uint32_t frames = windowFrames ? windowFrames : 1;
        lastWindowFrames = frames;
        windowStart = now;
        for (int32_t q = 0; q < kQuantities; ++q) {
            // Shifts from the oldest entry down, so no average is overwritten before it is copied.
            for (int32_t i = kHistory - 1; i > 0; --i)
                historyAverage[q][i] = historyAverage[q][i - 1];
            historyAverage[q][0] = static_cast<uint32_t>(total[q] / static_cast<float>(frames));
            total[q] = 0.0f;
        }
        windowFrames = 0;
        loadLevel = 0;
        for (int32_t q = 0; q < kQuantities; ++q) {
            uint32_t sum = 0;
            for (int32_t i = 0; i < kHistory; ++i)
                sum += historyAverage[q][i];
            float mean = static_cast<float>(sum) / kHistory;
            if (maximum[q] == 0)
                mean = 0.0f;
            else if (mean > static_cast<float>(maximum[q]))
                mean = static_cast<float>(maximum[q]);
            smoothed[q] = maximum[q] ? mean / static_cast<float>(maximum[q]) : 0.0f;
            // The three timed quantities are microseconds against millisecond budgets; the speed is compared as it is.
            float value = q < 3 ? mean / static_cast<float>(CFrameClock::GetTicksPerMillisecond()) : mean;
            // A mean of 8000 microseconds is 8 ms; against a budget of 16 the ratio is 0.5, which
            // gives level 1.
            ratio[q] = value / budget[q];
            // The worst quantity decides: a later one can raise the level but not lower it.
            if (ratio[q] > 0.66666f)
                loadLevel = 2;
            else if (ratio[q] > 0.33333f && loadLevel < 1)
                loadLevel = 1;
        }
    } else {
        ++windowFrames;
    }
    if (overrideOn)
        loadLevel = overrideLevel;
}

void CContentOptions::Init()
{
    goreAllowed = 1;
    restrictedEdition = 0;
    thirdSwitch = 0;
}

bool CContentOptions::IsTextTranslated() { return CFrontEndOptions::languageIndex != 0; }
