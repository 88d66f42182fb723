// The script searchlights' creation and beam tests, and the script checkpoints' creation.
#include "Code/objects/ObjectEntity.h"
#include "Code/script/ScriptEngine.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/Markers.h"

namespace {

constexpr int32_t kSearchlightKind = 2;
constexpr int32_t kCheckpointKind = 3;
constexpr int32_t kSearchlights = 8;
constexpr int32_t kCheckpointSlots = 20;
constexpr int8_t kMoving = static_cast<int8_t>(0x80);
// Checkpoints are red; the first three types a little more opaque than the others.
constexpr uint8_t kCheckpointAlphaLow = 100;
constexpr uint8_t kCheckpointAlpha = 96;
constexpr uint32_t kCheckpointPulsePeriod = 1024;
constexpr float kCheckpointPulseFraction = 0.075f;

// The beam's ground ellipse: centre C, axes U and V. The point is inside when its coordinates along the axes, in
// units of the axes' lengths, lie within the unit circle.
bool InEllipse(const CVec3& point, const CVec3& centre, const CVec3& u, const CVec3& v)
{
    const float lengthU = u.Length();
    const float lengthV = v.Length();
    if (lengthU <= 0.0f || lengthV <= 0.0f)
        return false;   // no beam drawn yet
    const CVec3 d = point - centre;
    // Each axis length divides twice: once to make the axis a unit vector, once to measure in axis
    // lengths. With U = (4, 0, 0) and V = (0, 2, 0), an offset of (2, 1, 0) gives 0.25 + 0.25 =
    // 0.5 and is inside; (4, 1, 0) gives 1.25 and is outside. With both axes horizontal, height
    // plays no part.
    const float a = CVec3::Dot(d, u * (1.0f / lengthU)) / lengthU;
    const float b = CVec3::Dot(d, v * (1.0f / lengthV)) / lengthV;
    return a * a + b * b <= 1.0f;
}

} // namespace

// Takes the lowest free slot and gives -1 when all eight are in use. The slot may still hold the
// values of an earlier light, so the fields are set afresh before the handle is made.
int32_t CScriptEngine::AddSearchlight(const CVec3& source, const CVec3& target, float beam1, float beam2,
                                      CVehicleEntity* mountedOn)
{
    for (int32_t i = 0; i < kSearchlights; ++i) {
        if (searchlightSlots[i].inUse)
            continue;
        CScriptSearchlight& light = searchlights[i];
        searchlightSlots[i].inUse = 1;
        light.style[0] = 0;
        light.style[1] = 1;
        light.moveState = kMoving;
        light.source = source;
        light.target = target;
        light.beam[0] = beam1;
        light.beam[1] = beam2;
        light.pointA = light.pointB = CVec3(0.0f, 0.0f, 0.0f);
        light.speed = 0.0f;
        // Zeroed axes make the beam test answer false until a real beam has been stored.
        for (CVec3& c : light.cache)
            c = CVec3(0.0f, 0.0f, 0.0f);
        // Drops the tracked references an earlier light left in this slot.
        UntrackRef(light.follow);
        UntrackRef(light.further);
        UntrackRef(light.head);
        UntrackRef(light.base);
        RetargetRef(light.mountedOn, static_cast<CWorldEntity*>(mountedOn));
        ++searchlightCount;
        return MakeHandle(i, kSearchlightKind);
    }
    return -1;
}

void CScriptEngine::SetSearchlightObjects(int32_t handle, CObjectEntity* further, CObjectEntity* head,
                                          CObjectEntity* base, const CVec3& source)
{
    const int32_t index = HandleToIndex(handle, kSearchlightKind);
    if (index < 0)
        return;
    CScriptSearchlight& light = searchlights[index];
    light.source = source;
    // A light is carried either by a vehicle or by these objects, so the vehicle reference goes.
    UntrackRef(light.mountedOn);
    RetargetRef(light.further, static_cast<CWorldEntity*>(further));
    RetargetRef(light.head, static_cast<CWorldEntity*>(head));
    RetargetRef(light.base, static_cast<CWorldEntity*>(base));
}

bool CScriptEngine::IsEntityInSearchlightBeam(int32_t handle, const CWorldEntity* entity)
{
    const int32_t index = HandleToIndex(handle, kSearchlightKind);
    if (index < 0 || !entity)
        return false;
    const CScriptSearchlight& light = searchlights[index];
    // The cache holds the ground ellipse: its centre first, then the two axes.
    return InEllipse(entity->GetPosition(), light.cache[0], light.cache[1], light.cache[2]);
}

// Tries the lights in slot order, so the lowest slot wins when several beams cover the entity.
int32_t CScriptEngine::FindSearchlightHoldingEntity(const CWorldEntity* entity)
{
    for (int32_t i = 0; i < kSearchlights; ++i) {
        if (!searchlightSlots[i].inUse)
            continue;
        // Packed by hand from the current generation: MakeHandle would raise it and turn the
        // script's own handle stale, and GetHandle refuses this kind.
        const int32_t handle = i | static_cast<int32_t>(searchlightSlots[i].generation) << 16;
        if (IsEntityInSearchlightBeam(handle, entity))
            return handle;
    }
    return -1;
}

int32_t CScriptEngine::AddCheckpointSlot(int32_t type, const CVec3& point, const CVec3& next, float size)
{
    for (int32_t i = 0; i < kCheckpointSlots; ++i) {
        if (checkpointSlots[i].inUse)
            continue;
        checkpointSlots[i].inUse = 1;
        // The handle comes before the marker because it serves as the marker's id, which
        // RemoveCheckpointSlot later compares.
        const int32_t handle = MakeHandle(i, kCheckpointKind);
        const uint8_t alpha = type >= 0 && type <= 2 ? kCheckpointAlphaLow : kCheckpointAlpha;
        checkpoints[i] = CWorldMarkers::PlaceCheckpoint(static_cast<uint32_t>(handle), static_cast<uint16_t>(type),
                                                        point, next, 255, 0, 0, alpha, size,
                                                        kCheckpointPulseFraction, kCheckpointPulsePeriod);
        ++checkpointCount;
        return handle;
    }
    return -1;
}
