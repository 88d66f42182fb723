#include "Code/worldfx/Markers.h"

#include <cmath>

#include "Code/Core/MobileSettings.h"
#include "Code/Core/PlayerRecord.h"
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
// INTERIM: no markers yet; the streaks age, the tracers expire and the checkpoints move.
void CMarkers::Update()
{
    CTrailStreaks::Update();
    CBulletTracers::Update();
    CWorldMarkers::UpdateCheckpointMotion();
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

namespace {

const CVec3& PlayerFocus() { return CPlayerRecord::GetFocusPosition(CPlayerRecord::currentPlayer); }

float FlatDistance(const CVec3& a, const CVec3& b) { return CVec3(a.x - b.x, a.y - b.y, 0.0f).Length(); }

} // namespace

CCheckpoint* CWorldMarkers::PlaceCheckpoint(uint32_t id, uint16_t type, const CVec3& position, const CVec3& next,
                                            uint8_t r, uint8_t g, uint8_t b, uint8_t a, float size,
                                            float pulseFraction, uint32_t periodAndRotation)
{
    const CVec3& focus = PlayerFocus();
    const float e = FlatDistance(position, focus);
    CCheckpoint* slot = nullptr;
    for (CCheckpoint& c : checkpoints)
        if (c.active && c.id == id) {
            slot = &c;
            // Reached: a hoop of type 3 or 5 is collected (6), a type-7 one sinks (8).
            if ((type == 3 || type == 5 || type == 7) && FlatDistance(c.position, focus) < 2.0f)
                type = type == 7 ? 8 : 6;
            break;
        }
    for (int32_t i = 0; !slot && i < kCheckpoints; ++i)
        if (checkpoints[i].type == CCheckpoint::kFree)
            slot = &checkpoints[i];
    if (!slot) {
        float farthest = e;
        for (CCheckpoint& c : checkpoints)
            if (c.distance > farthest) {
                farthest = c.distance;
                slot = &c;
            }
    }
    if (!slot)
        return nullptr;
    slot->size = size;
    slot->distance = e;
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
    slot->active = 1;
    slot->id = id;
    slot->type = static_cast<int16_t>(type);
    return slot;
}

void CWorldMarkers::MoveCheckpoint(uint32_t id, const CVec3& point)
{
    for (CCheckpoint& c : checkpoints) {
        if (c.type == CCheckpoint::kFree || c.id != id)
            continue;
        const float z = c.type == 7 ? point.z + c.motionValue : c.type == 8 ? c.position.z : point.z;
        c.position = CVec3(point.x, point.y, z);
        return;
    }
}

void CWorldMarkers::RemoveCheckpoint(uint32_t id, int32_t type)
{
    for (CCheckpoint& c : checkpoints)
        if (c.type != CCheckpoint::kFree && c.id == id && c.type == type)
            c = CCheckpoint{};
}

void CWorldMarkers::UpdateCheckpointMotion()
{
    const CVec3& focus = PlayerFocus();
    for (CCheckpoint& c : checkpoints) {
        float& q = c.motionValue;
        uint8_t& m = c.motionFlag;
        switch (c.type) {
        case 5: {
            if (q > 0.5f && m)
                m = 0;
            if (q < -0.5f)
                m = 1;
            const float step = q < -0.5f ? 0.1f : m ? 0.1f : -0.1f;
            q += step;
            c.direction += CVec3(step, step, step);
            c.direction.MakeUnit();
            break;
        }
        case 6:
            if (q > 0.75f && m)
                m = 0;
            q += q < 0.0f ? 0.01f : m ? 0.01f : -0.01f;
            if (q < 0.0f)
                c.type = CCheckpoint::kFree;
            break;
        case 7:
            if (FlatDistance(c.position, focus) > c.size) {
                if (q > 0.2f && m)
                    m = 0;
                if (q < -0.2f)
                    m = 1;
                q += q < -0.2f ? 0.02f : m ? 0.02f : -0.02f;
                c.position.z += q;
            } else {
                c.type = 8;
                q = -0.1f;
            }
            break;
        case 8:
            if (FlatDistance(c.position, focus) > c.size) {
                c.type = 7;
                m = 1;
                q = 0.02f;
            } else if (c.position.z > focus.z - 0.75f) {
                c.position.z += q;
            }
            break;
        default:
            break;
        }
    }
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
