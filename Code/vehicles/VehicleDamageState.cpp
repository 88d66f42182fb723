/*
 * Turns collision hits and explosions into stored damage states and packs the smaller ones into
 * two 32-bit words. A hit enters at ApplyComponentDamage, ComponentOf picks the part and its
 * weight, and the part's state moves up a step, after which the car's door or panel look is
 * refreshed. Panels and aircraft parts share panelStates with different field widths, so a given
 * object must keep to one of the two layouts.
 */
#include "Code/vehicles/VehicleDamageState.h"

#include "Code/Core/GameRandom.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

enum Category : int32_t {
    kPanel = 0,
    kWheel = 1,
    kSideDoor = 2,
    kDoor0 = 3,
    kDoor1 = 4,
    kPanelWithLight = 5,
    kBody = 6,
};

struct Component {
    Category category;
    int32_t index;
    float factor;
};

// Codes 1 to 4 give wheels 0 to 3, 5 to 10 doors 0 to 5, 11 to 15 panels 0 to 4 with the light of
// the same index, and 16 on gives panels from 5. The factor sets how easily a part gives way:
// against the threshold of 150, a wheel (1.25) needs an amount above 120 and a plain panel (2.5)
// one above 60.
Component ComponentOf(int32_t code)
{
    if (code <= 0)
        return {kBody, 0, 0.5f};
    if (code <= 4)
        return {kWheel, code - 1, 1.25f};
    if (code == 5)
        return {kDoor0, 0, 1.4f};
    if (code == 6)
        return {kDoor1, 1, 2.5f};
    if (code <= 10)
        return {kSideDoor, code - 5, 3.2f};
    if (code <= 15)
        return {kPanelWithLight, code - 11, 2.8f};
    return {kPanel, code - 11, 2.5f};
}

constexpr float kCountingDamage = 150.0f;

} // namespace

void CVehicleDamageState::Reset()
{
    engineDamage = 0;
    for (uint8_t& w : wheelStates)
        w = 0;
    for (uint8_t& d : doorStates)
        d = 0;
    lightStates = 0;
    panelStates = 0;
}

// Inverse of DoorPartId for ids 8 to 11. Any other id gives -1, which DoorState reads as missing
// and SetDoorState ignores.
int32_t CVehicleDamageState::DoorIndexOfId(int32_t id)
{
    switch (id) {
    case 8: return 3;
    case 9: return 5;
    case 10: return 2;
    case 11: return 4;
    default: return -1;
    }
}

void CVehicleDamageState::SetLightState(int32_t n, uint8_t s)
{
    const uint32_t shift = 2u * static_cast<uint32_t>(n & 15);
    lightStates = (lightStates & ~(3u << shift)) | ((s & 3u) << shift);
}

void CVehicleDamageState::SetPanelState(int32_t n, uint8_t s)
{
    const uint32_t shift = 4u * static_cast<uint32_t>(n & 7);
    panelStates = (panelStates & ~(15u << shift)) | ((s & 15u) << shift);
}

uint8_t CVehicleDamageState::AircraftPartState(int32_t p) const
{
    // Sixteen 2-bit fields fill the word, which is why ids stop at 27; part 14 sits in bits 4 and
    // 5.
    if (p < 12 || p >= 28)
        return 0;
    return static_cast<uint8_t>((panelStates >> (2 * (p - 12))) & 3u);
}

void CVehicleDamageState::SetAircraftPartState(int32_t p, uint8_t s)
{
    if (p < 12 || p >= 28)
        return;
    const uint32_t shift = 2u * static_cast<uint32_t>(p - 12);
    panelStates = (panelStates & ~(3u << shift)) | ((s & 3u) << shift);
}

int32_t CVehicleDamageState::ProgressPanelDamage(int32_t n)
{
    const uint8_t s = PanelState(n);
    if (s == 3)
        return 0;
    if (s == 2) {
        // A loose panel comes off on 1 draw in 2 for panel 4 and 1 in 8 for the others.
        const uint32_t mask = (n & 7) == 4 ? 1u : 7u;
        if ((static_cast<uint32_t>(GameRandom()) & mask) != 0)
            return 0;
    }
    SetPanelState(n, static_cast<uint8_t>(s + 1));
    return 1;
}

int32_t CVehicleDamageState::ProgressAircraftPartDamage(int32_t p)
{
    const uint8_t s = AircraftPartState(p);
    if (s >= 2)
        return 0;
    SetAircraftPartState(p, static_cast<uint8_t>(s + 1));
    return 1;
}

int32_t CVehicleDamageState::ApplyComponentDamage(CCarEntity* car, int32_t code, float amount)
{
    if (!CCarEntity::ComponentDamageOn(car))
        return 0;
    const Component c = ComponentOf(code);
    float scaled = amount * c.factor;
    if (code == 15)
        scaled *= 0.6f;
    // The negated test also turns away a NaN amount.
    if (!(scaled > kCountingDamage))
        return 0;

    switch (c.category) {
    case kBody:
        break;
    case kWheel:
        if (wheelStates[c.index] < 2)
            ++wheelStates[c.index];
        break;
    case kSideDoor:
    case kDoor0:
    case kDoor1: {
        uint8_t s = doorStates[c.index];
        if (s <= 1) {
            car->doors[c.index].Open(0.0f);
            s = 2;
        } else if (s == 2) {
            s = 3;
        } else if (s == 3) {
            // A hit on a swinging door that fails the 1 in 8 draw still counts, but leaves its
            // state and look alone.
            if ((static_cast<uint32_t>(GameRandom()) & 7u) != 0)
                return 1;
            s = 4;
        } else if (s == 4) {
            return 1;
        }
        doorStates[c.index] = s;
        car->ShowDoorDamage(c.index, 0);
        break;
    }
    case kPanelWithLight:
        // The light breaks on each hit that counts, even when the panel itself fails to advance.
        SetLightState(c.index, 1);
        [[fallthrough]];
    case kPanel:
        if (ProgressPanelDamage(c.index))
            CCarEntity::UpdatePanelAppearance(car, c.index, c.category == kPanelWithLight);
        break;
    }
    return 1;
}

void CVehicleDamageState::ApplyBlowUpDamage(uint32_t keepWheels)
{
    if (!(keepWheels & 1u)) {
        // The 16-bit draw divided by 65536 stays below 1, so the index stays inside wheelStates: a
        // draw of 32768 gives 0.5 * 3 = 1.5, wheel 1.
        const int32_t wheel = static_cast<int32_t>(static_cast<float>(GameRandom() & 65535) / 65536.0f * 3.0f);
        wheelStates[wheel] = 2;
    }
    for (uint8_t& d : doorStates)
        d = kDoorMissing;
    lightStates = 0;
    panelStates = 0;
    engineDamage = kMaxEngineDamage;
}

int32_t CVehicleDamageState::PanelPartId(int32_t n)
{
    static const int8_t kIds[7] = {15, 14, -1, -1, 18, 12, 13};
    return n >= 0 && n < 7 ? kIds[n] : -1;
}

int32_t CVehicleDamageState::DoorPartId(int32_t n)
{
    static const int8_t kIds[6] = {16, 17, 10, 8, 11, 9};
    return n >= 0 && n < 6 ? kIds[n] : -1;
}
