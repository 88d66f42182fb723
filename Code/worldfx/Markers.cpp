#include "Code/worldfx/Markers.h"

#include <cmath>

#include "Code/Core/MobileSettings.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgRenderState.h"
#include "Code/worldfx/BulletTracers.h"
#include "Code/worldfx/SignalSprites.h"
#include "Code/worldfx/TrailStreaks.h"

// INTERIM: marker layer state; nothing sets it yet.
uint8_t CMarkers::noMinimumStep = 0;

// INTERIM: no markers yet; the tracers, streaks and signal sprites are cleared.
void CMarkers::Init()
{
    CBulletTracers::Clear();
    CTrailStreaks::Clear();
    CSignalSprites::Clear();
}
// INTERIM: no markers yet; the streaks age and the tracers expire.
void CMarkers::Update()
{
    CTrailStreaks::Update();
    CBulletTracers::Update();
}
// INTERIM: no markers yet; the streaks, the tracers (at the highest visual quality) and the signal sprites are drawn.
void CMarkers::Render()
{
    SgRenderStateSet(RS_DEPTH_WRITE, 0);
    SgRenderStateSet(RS_SRC_BLEND, BLEND_SRC_ALPHA);
    SgRenderStateSet(RS_DEST_BLEND, BLEND_INV_SRC_ALPHA);
    SgRenderStateSet(RS_CULL_MODE, CULL_NONE);
    SgRenderStateSet(RS_VERTEX_ALPHA, 1);
    SgRenderStateSet(RS_TEXTURE_RASTER, 0);
    CTrailStreaks::Render();
    if (CMobileSettings::GetValue(CMobileSettings::kVisualQuality) == 3)
        CBulletTracers::Render();
    CSignalSprites::Render();
    SgRenderStateSet(RS_CULL_MODE, CULL_BACK);
}
// INTERIM: no markers yet.
void CMarkers::DrawLabels() {}
// INTERIM: no markers yet.
void CMarkers::Shutdown() {}

// INTERIM: the checkpoint records only; see the header.
CCheckpoint* CWorldMarkers::PlaceCheckpoint(uint32_t id, uint16_t type, const CVec3& position, const CVec3& next,
                                            uint8_t r, uint8_t g, uint8_t b, uint8_t a, float size,
                                            float pulseFraction, uint32_t periodAndRotation)
{
    CCheckpoint* slot = nullptr;
    for (CCheckpoint& c : checkpoints)
        if (c.type != CCheckpoint::kFree && c.id == id) {
            slot = &c;
            break;
        }
    for (int32_t i = 0; !slot && i < kCheckpoints; ++i)
        if (checkpoints[i].type == CCheckpoint::kFree)
            slot = &checkpoints[i];
    if (!slot)
        return nullptr;
    slot->type = static_cast<int16_t>(type);
    slot->active = 1;
    slot->id = id;
    slot->r = r;
    slot->g = g;
    slot->b = b;
    slot->a = a;
    slot->pulsePeriod = static_cast<uint16_t>(periodAndRotation & 0xFFFF);
    slot->rotationRate = static_cast<int16_t>(periodAndRotation >> 16);
    slot->position = position;
    CVec3 direction = next - position;
    direction.MakeUnit();
    slot->direction = direction;
    slot->pulseFraction = pulseFraction;
    slot->size = size;
    return slot;
}

// INTERIM: the checkpoint records only; see the header.
void CWorldMarkers::MoveCheckpoint(uint32_t id, const CVec3& point)
{
    for (CCheckpoint& c : checkpoints) {
        if (c.type == CCheckpoint::kFree || c.id != id)
            continue;
        const float z = c.type == 7 ? point.z + c.heightOffset : c.type == 8 ? c.position.z : point.z;
        c.position = CVec3(point.x, point.y, z);
        return;
    }
}

// INTERIM: the checkpoint records only; see the header.
void CWorldMarkers::RemoveCheckpoint(uint32_t id, int32_t type)
{
    for (CCheckpoint& c : checkpoints)
        if (c.type != CCheckpoint::kFree && c.id == id && c.type == type)
            c = CCheckpoint{};
}

void CWorldMarkers::SetCheckpointHeading(uint32_t id, float degrees)
{
    const float h = degrees * 3.1415927f / 180.0f;
    for (CCheckpoint& c : checkpoints)
        if (c.type != CCheckpoint::kFree && c.id == id) {
            c.direction.x = std::cos(h);
            c.direction.y = std::sin(h);
            c.direction.MakeUnit();
        }
}
