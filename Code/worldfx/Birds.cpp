/*
 * Runs a small pool of background birds around the camera. Update now and then calls TrySpawn,
 * which picks a kind and a start point and hands them to CreateFlock to fill free slots; it also
 * moves the birds and removes those too far away. Render has FillBatch put the meshes from
 * BuildMesh into the shared scratch batch, then draws them. HandleShot removes birds that a shot
 * line touches. `count` must equal the number of active slots, since spawning and rendering rely
 * on it.
 */
#include "Code/worldfx/Birds.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/Core/WorldGrid.h"
#include "Code/camera/GameCamera.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgIm3d.h"
#include "Code/scene/SgRenderState.h"
#include "Code/scene/SgTexture.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/worldfx/RenderScratchBuffer.h"
#include "Code/worldfx/Sky.h"
#include "Code/worldfx/WaterSurface.h"
#include "Code/worldfx/WeatherSystem.h"

namespace {

constexpr float kBirdTwoPi = 6.2831853f;
// The wing phase uses 6.28, not 2 pi.
constexpr float kBirdWingCycle = 6.28f;

// What TrySpawn and CreateFlock need for one kind: the height above the camera (base plus a random
// part of the range), the horizontal start distance and the lowest flying speed.
struct CBirdKind {
    float heightBase, heightRange;
    float distance;
    float speed;
};
constexpr CBirdKind kBirdKinds[3] = {
    {4.0f, 9.0f, 45.0f, 4.0f},    // gulls near water
    {15.0f, 10.0f, 80.0f, 3.0f},  // dark circling birds
    {2.0f, 8.0f, 40.0f, 5.0f},    // small pale birds
};

// Offsets from the flock's start point, by member number; they are not turned with the flight
// direction.
constexpr float kBirdFormation[CBirds::kMaxBirds][3] = {
    {0.0f, 0.0f, 0.0f}, {-1.0f, -1.0f, 0.5f}, {2.0f, -2.0f, 1.0f},
    {-3.0f, 1.0f, 0.7f}, {1.0f, 1.0f, 2.0f}, {-2.0f, -2.0f, 1.2f},
};

// Triangles of the right half, each in both windings; the left half adds 8.
constexpr uint16_t kBirdHalfIndices[30] = {0, 1, 3, 3, 1, 0, 0, 2, 3, 3, 2, 0, 2, 4, 5, 5, 4, 2,
                                           2, 3, 5, 5, 3, 2, 0, 6, 7, 7, 6, 0};

// A random fraction in [0, 1) from the low 16 bits of one draw.
float BirdFraction() { return static_cast<float>(GameRandom() & 0xFFFF) / 65536.0f; }

// The arguments are x then y, so heading 0 points along +y and the direction is (sin, cos) of the
// heading.
float BirdHeadingOf(float x, float y) { return std::atan2(x, y); }

// sin(6.28 / P x ((t + offset) mod P)).
float BirdWingWave(int32_t period, uint32_t time)
{
    // At least 1, so neither the division nor the remainder can meet a zero period.
    const uint32_t p = static_cast<uint32_t>(std::max(period, 1));
    return std::sin(kBirdWingCycle / static_cast<float>(p) * static_cast<float>(time % p));
}

float BirdHorizontalDistance(const CVec3& a, const CVec3& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

void CBirds::Init()
{
    for (CBird& b : birds)
        b = CBird{};
    count = 0;
}

void CBirds::Reset() { Init(); }

void CBirds::Remove(CBird& bird)
{
    // A second removal of the same bird must not lower `count` again.
    if (!bird.active)
        return;
    bird.active = 0;
    bird.marker = 0;
    --count;
}

void CBirds::TrySpawn()
{
    // The fraction stays below 1, so this gives 1 up to the number of free slots: with 4 free, a
    // fraction of 0.5 gives 3.
    int32_t number = static_cast<int32_t>(BirdFraction() * static_cast<float>(kMaxBirds - count)) + 1;
    int32_t kind;
    if (CWaterSurface::nearestWaterDistance < 30.0f) {
        kind = 0;
    } else if (CWeatherSystem::weatherRegion == 4) {
        kind = 1;
        // Limits this kind to three birds in the air; with three or more already there the number
        // drops to 0 or below and the test further down ends the attempt.
        number = std::min(number, 3 - count);
    } else {
        kind = 2;
    }
    if (number < 1)
        return;
    // These two results are dropped, but the draws still advance the random sequence, so removing
    // them would change the values that follow.
    GameRandom();
    GameRandom();

    const CBirdKind& k = kBirdKinds[kind];
    const CVec3& camera = CGameCamera::GetPosition();
    const float height = camera.z + k.heightBase + BirdFraction() * k.heightRange;
    if (height <= 5.0f)
        return;

    float angle;
    // Half the time the flock comes from any direction; otherwise from ahead of the camera, within
    // about half a radian to either side.
    if (GameRandom() & 1) {
        angle = static_cast<float>(GameRandom() & 255) * kBirdTwoPi / 256.0f;
    } else {
        float fx = CGameCamera::horizontalFront[0];
        if (fx == 0.0f)
            fx = 0.01f;
        angle = BirdHeadingOf(fx, CGameCamera::horizontalFront[1]) +
                static_cast<float>((GameRandom() & 255) - 128) / 256.0f;
    }
    const CVec3 start(camera.x + std::sin(angle) * k.distance, camera.y + std::cos(angle) * k.distance, height);
    float water = 0.0f;
    // Where there is water, the flock must start more than 4 units above it; without water the
    // test does not apply.
    if (CWaterSurface::SampleBaseHeight(start.x, start.y, start.z, &water) && !(height > water + 4.0f))
        return;
    // Aims 8 units ahead of the camera at the start height, so the birds cross the view in level
    // flight.
    const CVec3 target(camera.x + CGameCamera::horizontalFront[0] * 8.0f,
                       camera.y + CGameCamera::horizontalFront[1] * 8.0f, height);
    CreateFlock(number, kind, true, start, target);
}

void CBirds::CreateFlock(int32_t number, int32_t kind, bool checkPath, const CVec3& start, const CVec3& target)
{
    if (kind < 0 || kind > 2)
        return;
    // These equal the start distances in kBirdKinds. A bird placed at its start distance is thus
    // just at the edge where AlphaAt gives 0, and it fades in as it comes closer; a smaller radius
    // here would let Update remove it soon after spawning.
    static constexpr float kRadius[3] = {45.0f, 80.0f, 40.0f};
    const CBirdKind& k = kBirdKinds[kind];
    CVec3 d = target - start;
    const float length = d.Length();
    // With start and target at the same point there is no direction to normalise, so the flock
    // flies along +y.
    d = length > 0.0f ? d * (1.0f / length) : CVec3(0.0f, 1.0f, 0.0f);
    for (int32_t m = 0; m < std::min(number, kMaxBirds); ++m) {
        CBird* bird = nullptr;
        for (CBird& b : birds) {
            if (!b.active) {
                bird = &b;
                break;
            }
        }
        if (!bird)
            continue;
        // The flock's way from the start point; each member is then placed in its formation.
        if (checkPath &&
            !CWorldGrid::IsLineClear(start, start + d * (kRadius[kind] * 2.4f), true, false, false, false, false))
            continue;
        const CVec3 from = start + CVec3(kBirdFormation[m][0], kBirdFormation[m][1], kBirdFormation[m][2]);

        // One draw from 0 to 30 sets both wing beat and speed, so faster birds also flap faster: a
        // gull with 30 has a period of 640 and a speed of 4.6.
        const int32_t c = GameRandom() % 31;
        const float u = BirdFraction();
        bird->position = from;
        bird->heading = BirdHeadingOf(d.x, d.y);
        bird->startTime = 0;
        bird->vanishRadius = kRadius[kind];
        bird->circling = 0;
        uint8_t body[3], tip[3];
        switch (kind) {
        case 0: {
            bird->wingPeriod = 1000 - 12 * c;
            bird->size = 0.8f + 0.4f * u;
            const auto b = static_cast<uint8_t>(80 + (GameRandom() & 63));
            const auto t = static_cast<uint8_t>(180 + (GameRandom() & 63));
            body[0] = body[1] = body[2] = b;
            tip[0] = tip[1] = tip[2] = t;
            break;
        }
        case 1:
            // Half of these birds get the glide period, and a separate draw makes about half of
            // them circle.
            bird->wingPeriod = (GameRandom() & 4) ? kGlidePeriod : 1500 - 12 * c;
            bird->size = 2.0f + 0.5f * u;
            body[0] = 30, body[1] = 15, body[2] = 10;
            tip[0] = 80, tip[1] = 15, tip[2] = 10;
            bird->circling = (GameRandom() & 8) ? 1 : 0;
            break;
        default: {
            bird->wingPeriod = 500 - 6 * c;
            bird->size = 0.5f + 0.1f * u;
            // Setting bit 128 keeps the shade between 128 and 255, so these birds are always pale.
            const auto b = static_cast<uint8_t>(GameRandom() | 128);
            const auto t = static_cast<uint8_t>(GameRandom() | 128);
            body[0] = body[1] = body[2] = b;
            tip[0] = tip[1] = tip[2] = t;
            break;
        }
        }
        for (int32_t j = 0; j < 3; ++j) {
            bird->bodyColour[j] = body[j];
            bird->tipColour[j] = tip[j];
        }
        bird->targetVelocity = d * (k.speed + 0.02f * static_cast<float>(c));
        bird->marker = 1;
        bird->active = 1;
        ++count;
    }
}

void CBirds::Update()
{
    // Tries once in 512 frames, from 6:00 to 21:59, in area 0. The test for a free slot also
    // guarantees TrySpawn a positive range to draw from.
    if ((CFrameClock::frameCounter & 511) == 6 && currentArea == 0 && count < kMaxBirds && CTimeOfDay::hours >= 6 &&
        CTimeOfDay::hours <= 21)
        TrySpawn();

    const float step = CFrameClock::timeStep;
    const float dt = step / 50.0f;
    const float blend = std::min(dt * 0.5f, 1.0f);
    // Checks one slot per frame in turn, so a distant bird may stay for a few frames; AlphaAt
    // already makes it invisible by then.
    CBird& checked = birds[CFrameClock::frameCounter % kMaxBirds];
    if (checked.active && BirdHorizontalDistance(checked.position, CGameCamera::GetPosition()) > checked.vanishRadius)
        Remove(checked);

    for (CBird& b : birds) {
        if (!b.active || CFrameClock::gameTimeMs <= b.startTime)
            continue;
        if (b.circling) {
            const float turn = step * 0.002f;
            const float c = std::cos(turn), s = std::sin(turn);
            // Both lines below need the old x and y, so the vector is copied before it is turned.
            const CVec3 v = b.targetVelocity;
            b.targetVelocity.x = v.x * c - v.y * s;
            b.targetVelocity.y = v.x * s + v.y * c;
        }
        // Eases the velocity towards its target: a time step of 1 gives dt 0.02 and a blend of
        // 0.01. The cap at 1 stops a long frame from overshooting.
        b.velocity = b.targetVelocity * blend + b.velocity * (1.0f - blend);
        b.position += b.velocity * dt;
        b.heading = BirdHeadingOf(b.targetVelocity.x, b.targetVelocity.y);
    }
}

float CBirds::BobOffset(const CBird& bird, int32_t slot, uint32_t time)
{
    // The shift of 100 ms per slot keeps the birds from moving in unison; BuildMesh uses the same
    // shift, so the body bobs in time with the outer wing.
    return 0.1f * BirdWingWave(bird.wingPeriod, time + 100u * static_cast<uint32_t>(slot));
}

uint8_t CBirds::AlphaAt(const CBird& bird, float distance)
{
    const float full = 0.7f * bird.vanishRadius;
    if (distance <= full)
        return 255;
    if (distance >= bird.vanishRadius)
        return 0;
    // For a radius of 40 the fade begins at 28, and a distance of 34 gives 127. The two returns
    // above leave no way to reach this division with a zero span.
    return static_cast<uint8_t>(255.0f * (bird.vanishRadius - distance) / (bird.vanishRadius - full));
}

void CBirds::BuildMesh(const CBird& bird, int32_t slot, uint32_t time, SgIm3DVertex* out)
{
    const int32_t period = std::max(bird.wingPeriod, 1);
    const uint32_t t = time + 100u * static_cast<uint32_t>(slot);
    // Divides the wing angles, so a bird of size 2.5 swings its wings by at most 0.4 radians while
    // one of size 1 or less reaches 1.
    const float q = std::max(bird.size, 1.0f);
    // The inner wing runs a sixth of a period ahead of the outer one, which makes the wing bend as
    // it beats.
    const float a = BirdWingWave(period, t + static_cast<uint32_t>(period / 6));
    const float b = BirdWingWave(period, t);
    // The joint lies half a unit from the body and the tip half a unit from the joint, so each
    // wing section keeps its length at every angle.
    const float jx = 0.5f * std::cos(-a / q), jz = 0.5f * std::sin(-a / q);
    const float tx = jx + 0.5f * std::cos(-b / q), tz = jz + 0.5f * std::sin(-b / q);
    const float half[8][5] = {
        {0.0f, 0.25f, 0.0f, 0.0f, 0.5f}, {0.0f, -0.25f, 0.0f, 1.0f, 0.5f}, {jx, 0.25f, jz, 0.0f, 0.75f},
        {jx, -0.25f, jz, 1.0f, 0.75f},   {tx, 0.0f, tz, 0.0f, 1.0f},       {tx, -0.25f, tz, 1.0f, 1.0f},
        {0.1f, -0.35f, 0.0f, 1.0f, 1.0f}, {0.0f, -0.35f, 0.0f, 0.5f, 0.5f},
    };
    for (int32_t j = 0; j < 16; ++j) {
        const float* h = half[j & 7];
        SgIm3DVertex& v = out[j];
        v = SgIm3DVertex{};
        // Vertices 8 to 15 repeat the first eight with x negated, which is why the second half's
        // indices are just 8 higher.
        v.position = {j < 8 ? h[0] : -h[0], h[1], h[2]};
        v.u = h[3];
        v.v = h[4];
    }
}

int32_t CBirds::FillBatch()
{
    int32_t added = 0;
    CRenderScratchBuffer& batch = RenderScratchBuffer;
    const uint32_t time = CFrameClock::gameTimeMs;
    const CVec3& camera = CGameCamera::GetPosition();
    for (int32_t i = 0; i < kMaxBirds; ++i) {
        const CBird& bird = birds[i];
        if (!bird.active || !CGameCamera::SphereInView(bird.position, bird.size))
            continue;
        // The room for a whole bird is checked before anything is written, so the batch never
        // holds part of a mesh.
        if (!batch.HasRoom(kMeshVertices, kMeshIndices))
            break;
        SgIm3DVertex mesh[kMeshVertices];
        BuildMesh(bird, i, time, mesh);
        CVec3 origin = bird.position;
        origin.z += BobOffset(bird, i, time);
        const float c = std::cos(bird.heading), s = std::sin(bird.heading);
        const uint8_t alpha = AlphaAt(bird, BirdHorizontalDistance(bird.position, camera));
        const int32_t base = batch.vertexCount;
        for (int32_t j = 0; j < kMeshVertices; ++j) {
            SgIm3DVertex& v = batch.vertices[base + j];
            v = mesh[j];
            const float x = mesh[j].position.x * bird.size, y = mesh[j].position.y * bird.size;
            // Local +y is the bird's nose, turned to (sin, cos) of the heading.
            v.position = {origin.x + x * c + y * s, origin.y - x * s + y * c, origin.z + mesh[j].position.z * bird.size};
            // Vertices 4 and 5 of each half are the wing tip; the blending between vertices then
            // shades the wing from body to tip colour.
            const uint8_t* colour = (j & 7) == 4 || (j & 7) == 5 ? bird.tipColour : bird.bodyColour;
            for (int32_t k = 0; k < 3; ++k)
                v.colour[k] = j < 8 ? colour[k] : static_cast<uint8_t>(0.8f * static_cast<float>(colour[k]));
            v.colour[3] = alpha;
        }
        // Writes both halves, 30 indices each; the counts added below have to match what these
        // loops write.
        for (int32_t k = 0; k < 60; ++k)
            batch.indices[batch.indexCount + k] = static_cast<uint16_t>(base + kBirdHalfIndices[k % 30] + (k < 30 ? 0 : 8));
        batch.vertexCount += kMeshVertices;
        batch.indexCount += kMeshIndices;
        ++added;
    }
    return added;
}

void CBirds::Render()
{
    if (count <= 0)
        return;
    FillBatch();
    SgRenderStateSet(RS_SRC_BLEND, BLEND_SRC_ALPHA);
    SgRenderStateSet(RS_DEST_BLEND, BLEND_INV_SRC_ALPHA);
    SgRenderStateSet(RS_TEXTURE_ADDRESS, 3);
    SgRenderStateSet(RS_FOG_ENABLE, 0);
    SgRenderStateSet(RS_VERTEX_ALPHA, 1);
    SgRenderStateSet(RS_TEXTURE_RASTER,
                     reinterpret_cast<intptr_t>(CSky::cloudMaskedTexture ? CSky::cloudMaskedTexture->raster : nullptr));
    // Filling the batch draws nothing by itself, so the states above have to be set before this
    // call.
    FlushImmediateBatch(SG_PRIM_TRI_LIST);
}

void CBirds::HandleShot(const CVec3& start, const CVec3& end)
{
    CCollisionLine line;
    line.Set(start, end);
    for (CBird& b : birds) {
        if (!b.active)
            continue;
        CCollisionSphere sphere;
        // The hit radius is 0.5 for every kind, whatever the bird's drawn size.
        sphere.Set(b.position, 0.5f, 0, 0, 0);
        // Remove just marks the slot free, so the loop can go on and one shot may take several
        // birds.
        if (CCollisionTests::LineTouchesSphere(line, sphere))
            Remove(b);
    }
}
