/*
 * Turns falling health and repeated player bumps into events on the ped's queue. Update compares
 * the current readings with those of its previous call and posts only when a threshold is crossed,
 * then saves the readings for the next call. CountPlayerBump feeds the bump counter between
 * updates.
 */
#include "Code/ai/PedBumpWatch.h"

#include "Code/Core/FrameClock.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/peds/PedEntity.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

// Drops the fraction before the threshold tests, so a health of 49.9 counts as 49 and is already
// below 50.
uint16_t Truncated(float value) { return static_cast<uint16_t>(static_cast<int32_t>(value)); }

} // namespace

void CPedBumpWatch::CountPlayerBump()
{
    const uint32_t now = CFrameClock::gameTimeMs;
    // Bumps count only while the timer is enabled and has run out. Each counted bump restarts it,
    // so continuous contact adds at most one per interval.
    if (bumpTimer.enabled && bumpTimer.HasRunOut(now)) {
        bumpTimer.Set(now, kBumpCountMs);
        ++playerBumps;
    }
}

void CPedBumpWatch::Update(CPedEntity* ped)
{
    health = Truncated(ped->health);
    const bool inVehicle = ped->IsInVehicle() && ped->vehicle;
    if (inVehicle)
        vehicleHealth = Truncated(ped->vehicle->health);

    // Without a mind there is no queue; events are then dropped but the readings are still saved
    // below.
    CPedEventQueue* queue = ped->mind ? &ped->mind->eventQueue : nullptr;
    auto post = [queue](const CEvent& event) {
        if (queue)
            queue->Post(event, 0);
    };
    if (!inVehicle) {
        // The lowest band is tested first so one drop posts one event: from 60 to 45 posts kind
        // 53, from 60 to 5 only kind 52. In a vehicle the vehicle's health is watched instead of
        // the ped's.
        if (healthBefore >= 50) {
            if (health <= 9)
                post(CEventKind52());
            else if (health <= 49)
                post(CEventKind53());
        } else if (health <= 9 && healthBefore >= 10) {
            post(CEventKind52());
        }
    } else if (vehicleHealthBefore >= 600) {
        if (vehicleHealth <= 299)
            post(CEventKind52());
        else if (vehicleHealth <= 599)
            post(CEventKind53());
    } else if (vehicleHealthBefore >= 300 && vehicleHealth <= 299) {
        post(CEventKind52());
    }

    // The same scheme with a rising count: going from 3 to 7 posts only kind 51, and once the
    // saved count is 7 or more nothing further is posted.
    if (playerBumpsBefore <= 3) {
        if (playerBumps >= 7)
            post(CEventKind51());
        else if (playerBumps >= 4)
            post(CEventKind50());
    } else if (playerBumpsBefore <= 6 && playerBumps >= 7) {
        post(CEventKind51());
    }

    // Must come last, because the tests above need the old values; saving them is what stops an
    // event from repeating on every call.
    healthBefore = health;
    vehicleHealthBefore = vehicleHealth;
    playerBumpsBefore = playerBumps;
}
