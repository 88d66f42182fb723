/*
 * Copies the vehicle watches in CScriptEngine's static arrays into two caller-supplied byte
 * buffers and back again. Pack and Unpack mirror each other offset by offset, so a change to one
 * needs the same change in the other. Unpack looks vehicles up by handle, so the vehicle pool has
 * to be filled before it runs.
 */
#include "Code/script/MissionStateRecords.h"

#include <cstring>

#include "Code/Core/EntityPools.h"
#include "Code/Core/Vec3.h"
#include "Code/script/ScriptEngine.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr int32_t kUpsideDownRecord = 8;
constexpr int32_t kNodeCountsAt = 48;
constexpr int32_t kStuckRecord = 17;

// The type of the argument decides how many bytes are written. With 17-byte records most words
// fall on unaligned addresses, which is why Put and Get copy bytes instead of casting the pointer.
template <class T>
void Put(uint8_t* at, T value)
{
    std::memcpy(at, &value, sizeof value);
}

template <class T>
T Get(const uint8_t* at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

} // namespace

static_assert(kNodeCountsAt + 16 == MissionStateRecords::kFirstSize);
static_assert(16 * kStuckRecord == MissionStateRecords::kSecondSize);

void MissionStateRecords::Pack(uint8_t* first, uint8_t* second)
{
    std::memset(first, 0, kFirstSize);
    std::memset(second, 0, kSecondSize);
    for (int32_t i = 0; i < 6; ++i) {
        const CScriptUpsideDownWatch& w = CScriptEngine::upsideDownWatches[i];
        Put(first + i * kUpsideDownRecord, w.vehicle);
        Put(first + i * kUpsideDownRecord + 4, w.time);
    }
    for (int32_t i = 0; i < 16; ++i) {
        const CScriptVehicleWatch& w = CScriptEngine::vehicleWatches[i];
        // A negative count survives the byte: -1 is stored as 255, and the int8_t cast in Unpack
        // turns it back into -1.
        first[kNodeCountsAt + i] = static_cast<uint8_t>(w.warpNodes);
        uint8_t* r = second + i * kStuckRecord;
        Put(r, w.vehicle);
        Put(r + 4, w.lastCheckTime);
        Put(r + 8, w.radius);
        Put(r + 12, w.interval);
        // A stuck watch that warps when upside down packs as 1 | 8 = 9.
        r[16] = static_cast<uint8_t>((w.stuck ? 1 : 0) | (w.warpEnabled ? 2 : 0) | (w.warpIfStuck ? 4 : 0) |
                                     (w.warpIfUpsideDown ? 8 : 0) | (w.warpIfFlagged ? 16 : 0));
    }
}

void MissionStateRecords::Unpack(const uint8_t* first, const uint8_t* second)
{
    for (int32_t i = 0; i < 6; ++i) {
        CScriptUpsideDownWatch& w = CScriptEngine::upsideDownWatches[i];
        w.vehicle = Get<int32_t>(first + i * kUpsideDownRecord);
        w.time = Get<uint32_t>(first + i * kUpsideDownRecord + 4);
    }
    for (int32_t i = 0; i < 16; ++i) {
        CScriptVehicleWatch& w = CScriptEngine::vehicleWatches[i];
        // The reset comes before the lookup, so a skipped slot holds default values and nothing
        // from the previous session.
        w = CScriptVehicleWatch{};
        const uint8_t* r = second + i * kStuckRecord;
        const int32_t handle = Get<int32_t>(r);
        // A watch of a vehicle that did not come back stays free.
        const CVehicleEntity* vehicle = handle >= 0 ? CEntityPools::VehicleFromHandle(handle) : nullptr;
        if (!vehicle)
            continue;
        const CVec3 at = vehicle->GetPosition();
        w.vehicle = handle;
        w.lastPosition[0] = at.x;
        w.lastPosition[1] = at.y;
        w.lastPosition[2] = at.z;
        w.lastCheckTime = Get<uint32_t>(r + 4);
        w.radius = Get<float>(r + 8);
        w.interval = Get<uint32_t>(r + 12);
        w.stuck = r[16] & 1;
        w.warpEnabled = (r[16] >> 1) & 1;
        w.warpIfStuck = (r[16] >> 2) & 1;
        w.warpIfUpsideDown = (r[16] >> 3) & 1;
        w.warpIfFlagged = (r[16] >> 4) & 1;
        w.warpNodes = static_cast<int8_t>(first[kNodeCountsAt + i]);
    }
}
