#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CVehicleEntity;

// The trip skip: the player may skip the drive to a mission's destination. An offer lapses near the destination or
// after 35 s; a taken skip fades out, moves the player (or the player's vehicle) there, advances the clock by the
// trip's time and fades back in.
class CTripSkip {
public:
    enum : int32_t {
        kNone = 0,
        kOffered = 1,
        kSkipping = 2,      // faded out; the move is due at startTime
        kArriving = 3,      // fading in until startTime
        kVehicleOffer = 4,  // offered in a vehicle only
        kArrived = 5,       // arrived without a fade; the script takes it
    };
    static constexpr uint16_t kPadSkipBit = 0x0100;
    static constexpr uint32_t kOfferTimeMs = 35000;
    static constexpr float kLapseDistance = 25.0f;

    inline static int32_t state = kNone;
    inline static CVec3 destination{0.0f, 0.0f, 0.0f};
    inline static float heading = 0.0f;      // degrees
    inline static int32_t startTime = 0;     // the offer's time; later the time of the next step
    inline static CVehicleEntity* requiredVehicle = nullptr;   // tracked
    inline static uint8_t noFade = 0;

    static void Offer(bool vehicleOnly, CVehicleEntity* vehicle, bool withoutFade, float x, float y, float z,
                      float headingDegrees);
    static void Cancel(int32_t keepVehicleOffer);
    static bool IsAvailable();
    static bool TakeArrival();
    // Takes a standing offer: fades out and holds the player's pad until the move.
    static void Take();
    static void Update();
    // The game minutes a trip of that x-y length costs.
    static int32_t TripMinutes(float distance) { return static_cast<int32_t>(distance / 20.0f + 23.0f); }
};
