/*
 * Keeps the strips that skidding wheels leave, in a fixed pool of marks that grow, fade and become
 * free again. AddPoint extends the growing mark of an owner or takes a new one, and sets its
 * touched flag. Update reads and clears that flag, so a mark with no new point since the previous
 * Update starts to fade. Render draws each mark with two or more points as a ribbon, two vertices
 * to a point, through the index list built once by Init.
 */
#include "Code/worldfx/SkidMarks.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/FrameStats.h"
#include "Code/Core/MobileSettings.h"
#include "Code/camera/GameCamera.h"
#include "Code/render/GamePipelines.h"
#include "Code/render/TextureDictPool.h"
#include "Code/scene/SgIm3d.h"
#include "Code/scene/SgRenderState.h"
#include "Code/scene/SgTexture.h"

CSkidMark CSkidMarks::marks[kMarks] = {};
SgTexture* CSkidMarks::texture = nullptr;
uint16_t CSkidMarks::indices[6 * (kPoints - 1) + 6] = {};

namespace {

// Red, green and blue by surface number, before the day and night scaling in Render.
constexpr uint8_t kSurfaceColours[4][3] = {{0, 0, 0}, {45, 31, 4}, {69, 69, 61}, {32, 0, 0}};

// Both times count from now: a hold of 10000 and an end of 20000 keep the mark at full strength
// for ten seconds and clear it over the next ten.
void StartFading(CSkidMark& mark, uint32_t now, uint32_t hold, uint32_t end)
{
    mark.state = 2;
    mark.fadeStart = now + hold;
    mark.fadeEnd = now + end;
}

// A mark's first and newest points' midpoint and half their distance.
bool OutOfView(const CSkidMark& mark)
{
    // For a mark with a single point both ends are the same, and the sphere shrinks to radius 0.
    const CVec3& a = mark.points[0];
    const CVec3& b = mark.points[mark.lastIndex];
    const CVec3 centre = (a + b) * 0.5f;
    return !CGameCamera::SphereInView(centre, (b - a).Length() * 0.5f);
}

} // namespace

void CSkidMarks::Init()
{
    texture = CTextureDictPool::IsCreated()
                  ? CTextureDictPool::ReadTexture(CTextureDictPool::FindSlot("particle"), "particleskid")
                  : nullptr;
    for (CSkidMark& mark : marks) {
        mark.state = 0;
        mark.touched = 0;
    }
    // Six indices join the vertex pair of one point to the pair of the next: for i = 0 they are 0,
    // 2, 1 and 1, 2, 3. Sixteen groups fill the 96 entries, but a full mark has only 15 segments,
    // so Render submits 90 at most and the last group is not drawn.
    int32_t n = 0;
    for (int32_t i = 0; i < 2 * kPoints; i += 2)
        for (int32_t k : {0, 2, 1, 1, 2, 3})
            indices[n++] = static_cast<uint16_t>(i + k);
}

void CSkidMarks::Shutdown()
{
    if (texture)
        SgTextureDestroy(texture);
    texture = nullptr;
}

// Frees the marks at once, without a fade.
void CSkidMarks::Clear()
{
    for (CSkidMark& mark : marks)
        mark.state = 0;
}

void CSkidMarks::AddPoint(uint32_t ownerId, const CVec3& position, uint32_t surfaceKind, uint8_t& bloodFlag,
                          float directionX, float directionY, float width)
{
    const uint32_t now = CFrameClock::gameTimeMs;
    CSkidMark* mark = nullptr;
    // Only a growing mark is matched. An owner whose mark is already fading gets a fresh one, and
    // both are drawn until the old one ends.
    for (CSkidMark& m : marks)
        if (m.state == 1 && m.ownerId == ownerId) {
            mark = &m;
            break;
        }
    if (!mark) {
        for (CSkidMark& m : marks)
            if (m.state == 0) {
                mark = &m;
                break;
            }
        if (!mark) {
            // With no free slot, the least recently extended mark that is untouched and out of
            // view is taken over, so a strip does not vanish on screen. The view test comes last
            // and runs only for marks that would be a better choice.
            for (CSkidMark& m : marks)
                if (!m.touched && (!mark || m.lastTime < mark->lastTime) && OutOfView(m))
                    mark = &m;
            if (!mark) {
                bloodFlag = 0;
                return;
            }
        }
        mark->state = 1;
        mark->ownerId = ownerId;
        mark->points[0] = position;
        mark->sideX[0] = mark->sideY[0] = 0.0f;
        mark->touched = 1;
        mark->lastIndex = 0;
        // Dating the point a second back makes the next call pass the 100 ms test below and add
        // point 1 instead of moving point 0. Unsigned subtraction keeps this right even when now
        // is below 1000.
        mark->lastTime = now - 1000;
        mark->surface = bloodFlag ? kBloodSurface : surfaceKind;
        return;
    }
    // A mark is all blood or has none. When the flag changes, the old strip starts to fade and
    // this call adds nothing; the owner's next call begins a new mark.
    if ((mark->surface == kBloodSurface) != (bloodFlag != 0)) {
        StartFading(*mark, now, 10000, 20000);
        return;
    }
    mark->touched = 1;
    // Within 100 ms the newest point just follows the wheel, keeping the side vector it was given
    // when added. This spreads the 16 points over time, whatever the frame rate.
    if (now - mark->lastTime <= 100) {
        mark->points[mark->lastIndex] = position;
        return;
    }
    mark->lastTime = now;
    if (mark->lastIndex >= kPoints - 1) {
        StartFading(*mark, now, 10000, 20000);
        bloodFlag = 0;
        return;
    }
    // The reference is bound before lastIndex grows, so it goes on naming the older point.
    const CVec3& previous = mark->points[mark->lastIndex];
    const int16_t index = ++mark->lastIndex;
    mark->points[index] = position;
    // The segment turned a quarter left, widened where the wheel slides sideways.
    float px = -(position.y - previous.y), py = position.x - previous.x;
    // A segment of no length has no direction, so a fixed side replaces the division by zero.
    const float length = std::sqrt(px * px + py * py);
    if (length > 0.0f)
        px /= length, py /= length;
    else
        px = 1.0f, py = 0.0f;
    float dx = directionX, dy = directionY;
    const float dl = std::sqrt(dx * dx + dy * dy);
    if (dl > 0.0f)
        dx /= dl, dy /= dl;
    else
        dx = 1.0f, dy = 0.0f;
    // The product is 0 when the given direction runs along the segment and 1 when it is square to
    // it, so the half-width goes from width / 2 to the full width. For a width of 0.2 that is 0.1
    // to 0.2.
    const float widen = (1.0f + std::fabs(px * dx + py * dy)) * width * 0.5f;
    mark->sideX[index] = px * widen;
    mark->sideY[index] = py * widen;
    // Point 0 had no segment when it was stored, so it takes over the side of the first one.
    if (index == 1) {
        mark->sideX[0] = mark->sideX[1];
        mark->sideY[0] = mark->sideY[1];
    }
    // Ends a blood trail at its tenth point. Unless the flag is set again, the next call sees a
    // blood mark without it and starts the fade.
    if (index >= 9)
        bloodFlag = 0;
}

void CSkidMarks::Update()
{
    const uint32_t now = CFrameClock::gameTimeMs;
    for (CSkidMark& mark : marks) {
        if (mark.state == 2 && mark.fadeEnd < now) {
            mark.state = 0;
        } else if (mark.state == 1 && !mark.touched) {
            // Short marks go sooner: up to 4 points last 5 seconds, up to 9 points 10 seconds,
            // longer ones 20.
            if (mark.lastIndex <= 3)
                StartFading(mark, now, 2500, 5000);
            else if (mark.lastIndex <= 8)
                StartFading(mark, now, 5000, 10000);
            else
                StartFading(mark, now, 10000, 20000);
        }
        // Cleared for the next round of AddPoint calls. A second Update without such calls in
        // between would set growing marks fading.
        mark.touched = 0;
    }
}

void CSkidMarks::Render()
{
    SgRenderStateSet(RS_DEPTH_WRITE, 0);
    SgRenderStateSet(RS_VERTEX_ALPHA, 1);
    SgRenderStateSet(RS_SRC_BLEND, BLEND_SRC_ALPHA);
    SgRenderStateSet(RS_DEST_BLEND, BLEND_INV_SRC_ALPHA);
    SgRenderStateSet(RS_FOG_ENABLE, 1);
    SgRenderStateSet(RS_TEXTURE_RASTER, texture ? reinterpret_cast<intptr_t>(texture->raster) : 0);
    const uint32_t now = CFrameClock::gameTimeMs;
    // Runs from 1.0 at a day-night factor of 0 down to 0.4 at a factor of 1, so marks darken with
    // the scene.
    const float brightness = 0.4f + 0.6f * (1.0f - gDayNightFactor);
    SgIm3DVertex vertices[2 * kPoints];
    for (const CSkidMark& mark : marks) {
        if (mark.state == 0 || mark.lastIndex < 1)
            continue;
        const uint8_t* surface = kSurfaceColours[mark.surface & 3];
        uint8_t colour[3];
        for (int32_t c = 0; c < 3; ++c)
            colour[c] = static_cast<uint8_t>(static_cast<float>(surface[c]) * brightness);
        // Falls in a straight line from fadeStart to fadeEnd: halfway through a ten-second fade it
        // is 5000 * 255 / 10000 = 127.
        int32_t alpha = 255;
        // A mark past its fade end (freed by the next update) is drawn clear, not wrapped round to opaque.
        if (mark.state == 2 && now >= mark.fadeStart && mark.fadeEnd > mark.fadeStart)
            alpha = std::max<int32_t>(0, static_cast<int32_t>(static_cast<int64_t>(mark.fadeEnd) - now) * 255 /
                                             static_cast<int32_t>(mark.fadeEnd - mark.fadeStart));
        for (int32_t j = 0; j <= mark.lastIndex; ++j) {
            const CVec3& p = mark.points[j];
            uint8_t a = static_cast<uint8_t>(alpha / 2);
            // The start of a strip is clear so that it blends in. The newest end becomes clear
            // only once the mark fades; while growing it stays solid.
            if (j == 0 || (mark.state == 2 && j == mark.lastIndex))
                a = 0;
            for (int32_t k = 0; k < 2; ++k) {
                const float s = k == 0 ? 1.0f : -1.0f;
                SgIm3DVertex& v = vertices[2 * j + k];
                v = {};
                // The two vertices lie on either side of the point, raised by 0.1 to keep the
                // strip from flickering against the ground.
                v.position = {p.x + s * mark.sideX[j], p.y + s * mark.sideY[j], p.z + 0.1f};
                v.colour[0] = colour[0];
                v.colour[1] = colour[1];
                v.colour[2] = colour[2];
                v.colour[3] = a;
                v.u = static_cast<float>(k);
                // The texture advances by a fixed step for each point, whatever the length of the
                // segment.
                v.v = static_cast<float>(j) * 5.01f;
            }
        }
        if (SgIm3DTransform(vertices, static_cast<uint32_t>(2 * (mark.lastIndex + 1)), nullptr, SG_IM3D_VERTEX_UV)) {
            SgIm3DRenderIndexedPrimitive(SG_PRIM_TRI_LIST, indices, 6 * mark.lastIndex);
            SgIm3DEnd();
        }
        CFrameStats::CountDrawCall();
    }
    SgRenderStateSet(RS_VERTEX_ALPHA, 0);
    SgRenderStateSet(RS_DEPTH_WRITE, 1);
    SgRenderStateSet(RS_DEPTH_TEST, 1);
}
