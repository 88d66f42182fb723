/*
 * Breaks glass panes and vehicle windows into a fixed pool of triangular shards, then moves and
 * draws them. The damage entry points crack a pane on a weak or first hit and shatter it on a
 * strong or later one; a shatter measures the pane and hands its corner, height and width to
 * GenerateShards, which fills free pool slots. Update moves the shards until they pass the ground
 * and frees their slots, while Render gathers them into two vertex batches, shine and cracks. Init
 * must run before shards are made, because it computes the triangle centroids that placing and
 * drawing share.
 */
#include "Code/worldfx/Glass.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/SurfaceTable.h"
#include "Code/Core/WorldGrid.h"
#include "Code/audio/AudioSystem.h"
#include "Code/camera/GameCamera.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/SgIm3d.h"
#include "Code/scene/SgRenderState.h"
#include "Code/scene/SgTexture.h"
#include "Code/streaming/Collision.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/FxSystem.h"
#include "Code/worldfx/ShadowStore.h"

// A slot is free when its inUse is 0. The 45 slots hold one break at its finest: 3 rows by 3
// columns of cells, 5 triangles each.
CGlassShard CGlass::shards[kShards] = {};
const float CGlass::kPatternCorners[5][3][2] = {
    {{0.0f, 0.0f}, {0.0f, 1.0f}, {0.4f, 0.5f}},
    {{0.0f, 1.0f}, {1.0f, 1.0f}, {0.4f, 0.5f}},
    {{0.0f, 0.0f}, {0.4f, 0.5f}, {0.7f, 0.0f}},
    {{0.7f, 0.0f}, {0.4f, 0.5f}, {1.0f, 1.0f}},
    {{0.7f, 0.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}},
};
float CGlass::centroids[5][2] = {};

namespace {

constexpr int32_t kShardVertices = 1024;
constexpr int32_t kShardIndices = 2048;
constexpr int32_t kCrackVertices = 512;
constexpr int32_t kCrackIndices = 1024;

SgIm3DVertex g_shardVertices[kShardVertices];
uint16_t g_shardIndices[kShardIndices];
int32_t g_shardVertexCount = 0;
int32_t g_shardIndexCount = 0;
SgIm3DVertex g_crackVertices[kCrackVertices];
uint16_t g_crackIndices[kCrackIndices];
int32_t g_crackVertexCount = 0;
int32_t g_crackIndexCount = 0;

// rand() & mask of the engine's generator.
int32_t RandomBits(int32_t mask) { return GameRandom() & mask; }

// The bits run from 0 to 127, so the offset runs from -64 to 63 times the scale: 0.0015 gives
// -0.096 to 0.0945.
float RandomOffset(float scale) { return static_cast<float>(RandomBits(127) - 64) * scale; }

// Zeroes both counts on every path, so the buffers can be refilled after an empty batch or a
// failed transform; a failed transform drops the queued triangles.
void DrawBatch(SgIm3DVertex* vertices, int32_t& vertexCount, const uint16_t* indices, int32_t& indexCount,
               SgTexture* texture, int32_t src, int32_t dest)
{
    if (indexCount > 0) {
        SgRenderStateSet(RS_TEXTURE_RASTER, texture ? reinterpret_cast<intptr_t>(texture->raster) : 0);
        SgRenderStateSet(RS_SRC_BLEND, src);
        SgRenderStateSet(RS_DEST_BLEND, dest);
        if (SgIm3DTransform(vertices, static_cast<uint32_t>(vertexCount), nullptr, SG_IM3D_VERTEX_UV)) {
            SgIm3DRenderIndexedPrimitive(SG_PRIM_TRI_LIST, indices, indexCount);
            SgIm3DEnd();
        }
    }
    vertexCount = indexCount = 0;
}

// Appends one triangle with both faces.
void AddTriangle(SgIm3DVertex* vertices, int32_t& vertexCount, uint16_t* indices, int32_t& indexCount,
                 const CVec3 corners[3], const float uv[3][2], uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    const uint16_t first = static_cast<uint16_t>(vertexCount);
    for (int32_t k = 0; k < 3; ++k) {
        SgIm3DVertex& v = vertices[vertexCount++];
        v = {};
        v.position = {corners[k].x, corners[k].y, corners[k].z};
        v.colour[0] = r;
        v.colour[1] = g;
        v.colour[2] = b;
        v.colour[3] = a;
        v.u = uv[k][0];
        v.v = uv[k][1];
    }
    // The second triple lists the same corners in reverse winding, so the triangle shows from
    // either side even when back faces are culled.
    static constexpr uint16_t kFaces[6] = {0, 1, 2, 0, 2, 1};
    for (uint16_t k : kFaces)
        indices[indexCount++] = static_cast<uint16_t>(first + k);
}

CCollisionShapeData* PaneData(CWorldEntity* entity)
{
    CCollisionShape* shape = entity->GetCollisionShape();
    return shape ? shape->data : nullptr;
}

bool IsCracked(const CObjectEntity* pane) { return (pane->objectFlags & CGlass::kPaneCracked) != 0; }

} // namespace

void CGlass::Init()
{
    for (CGlassShard& s : shards)
        s = CGlassShard{};
    // A centroid is the mean of three corners: triangle 0 gives ((0 + 0 + 0.4) / 3, (0 + 1 + 0.5)
    // / 3), about (0.133, 0.5).
    for (int32_t p = 0; p < 5; ++p)
        for (int32_t axis = 0; axis < 2; ++axis)
            centroids[p][axis] = (kPatternCorners[p][0][axis] + kPatternCorners[p][1][axis] +
                                  kPatternCorners[p][2][axis]) / 3.0f;
    drawnEntityCount = 0;
    meleeTested = false;
    lastMeleeTime = 0;
}

void CGlass::Update()
{
    for (CGlassShard& s : shards)
        if (s.inUse)
            UpdateShard(s);
    drawnEntityCount = 0;
}

void CGlass::AddEntity(CWorldEntity* entity)
{
    // A full list drops further entities silently until Update empties it.
    if (drawnEntityCount < kDrawnEntities)
        drawnEntities[drawnEntityCount++] = entity;
}

bool CGlass::IsPane(const CWorldEntity* entity)
{
    if (!entity || entity->GetType() != ENTITY_TYPE_OBJECT)
        return false;
    const CModelDef* model = entity->GetModel();
    if (!model || model->GetModelType() != MODEL_TYPE_ATOMIC)
        return false;
    const int32_t kind = model->SpecialKind();
    return kind == 4 || kind == 5;
}

void CGlass::ShatterPane(CObjectEntity* pane, bool few, float speed, const CVec3& velocity, const CVec3& hitPoint)
{
    if (pane->objectFlags & kPaneShattered)
        return;
    pane->objectFlags |= kPaneCracked;
    const CCollisionShapeData* data = PaneData(pane);
    // The outline is measured only from two triangles over at least four vertices; a pane of
    // another shape just disappears below, without shards or sound.
    if (data && data->numTriangles == 2 && data->CountVertices() >= 4) {
        const CVec3& a = data->vertices[0];
        const CVec3& b = data->vertices[1];
        const CVec3& c = data->vertices[2];
        const CVec3& d = data->vertices[3];
        const float bottom = std::min({a.z, b.z, c.z, d.z});
        const float top = std::max({a.z, b.z, c.z, d.z});
        // Works in the pane's own space and ignores z: the vertex farthest from a in plan is the
        // other end of the base. With a (0,0,0), b (0,0,2), c (3,0,0) and d (3,0,2) the distances
        // are 0, 3 and 3; the tie goes to c.
        auto flat = [&a](const CVec3& v) { return CVec3(v.x - a.x, v.y - a.y, 0.0f).Length(); };
        const float db = flat(b), dc = flat(c), dd = flat(d);
        const CVec3& end = (dd > db && dd > dc) ? d : dc > db ? c : b;
        const CPlacementMatrix& m = pane->GetFullMatrix();
        const CVec3 corner = MultiplyPoint(m, CVec3(a.x, a.y, bottom));
        const CVec3 width = MultiplyPoint(m, CVec3(end.x, end.y, bottom)) - corner;
        const CVec3 height(0.0f, 0.0f, top - bottom);
        CAudioSystem::ReportGlassSound(kShatterSound, pane->GetPosition());
        // At speed 300 or less the break spreads from the hit point (type 1); above that the
        // shards start at once.
        GenerateShards(speed <= 300.0f ? 1 : 0, true, few, 1, false, corner, height, width, velocity, hitPoint, 0.1f);
    }
    pane->objectFlags |= kPaneShattered;
    // Without these flags the pane neither shows nor collides, and the hit functions that test for
    // collision pass it over from now on.
    pane->m_flags &= ~(ENTITY_FLAG_USES_COLLISION | ENTITY_FLAG_VISIBLE);
}

void CGlass::CrackPaneOnImpact(CObjectEntity* pane, float impulse)
{
    if (pane->objectFlags & kPaneShattered)
        return;
    if (impulse > 50.0f && pane->HasFlag(ENTITY_FLAG_USES_COLLISION) && !IsCracked(pane)) {
        CAudioSystem::ReportGlassSound(kCrackSound, pane->GetPosition());
        pane->objectFlags |= kPaneCracked;
    }
}

void CGlass::HitObjectAt(CWorldEntity* entity, float x, float y, float z)
{
    if (!IsPane(entity) || !entity->HasFlag(ENTITY_FLAG_USES_COLLISION))
        return;
    auto* pane = static_cast<CObjectEntity*>(entity);
    // The first hit just cracks the pane, without a sound. A later one shatters it with a chance
    // of one in four, since RandomBits(3) gives 0 to 3 and one value counts.
    if (!IsCracked(pane))
        pane->objectFlags |= kPaneCracked;
    else if (RandomBits(3) == 2)
        ShatterPane(pane, false, 0.0f, CVec3(0.0f, 0.0f, 0.0f), CVec3(x, y, z));
}

void CGlass::HitPaneWithExplosion(CObjectEntity* pane, float x, float y, float z)
{
    if (!pane->HasFlag(ENTITY_FLAG_USES_COLLISION))
        return;
    const CVec3 position = pane->GetPosition();
    const CVec3 away = position - CVec3(x, y, z);
    const float d = away.Length();
    // Below 10 units the pane shatters, from 10 to below 30 it cracks, and beyond that nothing
    // happens.
    if (d < 10.0f) {
        // At the pane's own position there is no direction to push the shards in.
        const CVec3 velocity = d > 0.0f ? away * (0.3f / d) : CVec3(0.0f, 0.0f, 0.0f);
        // Speed 10000 selects the instant break, and the few argument limits it to one cell of
        // five shards. The velocity has length 0.3 at any distance, as away is divided by d.
        ShatterPane(pane, true, 10000.0f, velocity, position);
    } else if (d < 30.0f) {
        pane->objectFlags |= kPaneCracked;
    }
}

void CGlass::HitPanesInSphere(float x, float y, float z, float radius)
{
    const uint32_t now = CFrameClock::gameTimeMs;
    // One clock serves all calls: within a second of the last test nothing is done, wherever the
    // sphere is. A test that touches no pane starts the wait too.
    if (meleeTested && now - lastMeleeTime < 1000)
        return;
    meleeTested = true;
    lastMeleeTime = now;
    if (!CEntityPools::ms_objectPool)
        return;
    const CVec3 point(x, y, z);
    for (int32_t i = CEntityPools::ms_objectPool->m_count - 1; i >= 0; --i) {
        CWorldEntity* entity = CEntityPools::ObjectAt(i);
        if (!IsPane(entity) || !entity->HasFlag(ENTITY_FLAG_USES_COLLISION))
            continue;
        auto* pane = static_cast<CObjectEntity*>(entity);
        const CCollisionShapeData* data = PaneData(pane);
        if (!data || data->numTriangles < 2)
            continue;
        CCollisionSphere sphere;
        // Moving the point into the pane's space once spares transforming each triangle. The
        // radius carries over unchanged because an orthonormal matrix does not scale.
        sphere.Set(MultiplyPoint(pane->GetFullMatrix().InverseOrthonormal(), point), radius, 0, 0, 0);
        bool touched = false;
        for (int32_t t = 0; t < data->numTriangles && !touched; ++t)
            touched = CCollisionTests::SphereTouchesTriangle(sphere, data->vertices, data->triangles[t]);
        if (!touched)
            continue;
        if (IsCracked(pane)) {
            // Speed 0 spreads the break from the point.
            ShatterPane(pane, false, 0.0f, CVec3(0.0f, 0.0f, 0.0f), point);
        } else {
            CAudioSystem::ReportGlassSound(kCrackSound, pane->GetPosition());
            pane->objectFlags |= kPaneCracked;
        }
    }
}

// Takes the first two triangles with the flagged surface as one quad; with fewer than two nothing
// happens. The vehicle itself is not changed, so each call throws a new set of shards.
void CGlass::ShatterVehicleWindscreen(CPhysicalEntity* vehicle)
{
    const CCollisionShapeData* data = PaneData(vehicle);
    if (!data || data->numTriangles < 2)
        return;
    const CCollisionTriangle* found[2] = {};
    int32_t count = 0;
    for (int32_t t = 0; t < data->numTriangles && count < 2; ++t)
        if (CSurfaceTable::ms_table.GetFlagBit19(data->triangles[t].surface))
            found[count++] = &data->triangles[t];
    if (count < 2)
        return;
    const CPlacementMatrix& m = vehicle->GetFullMatrix();
    // The normal comes from the first triangle, and a and b lie in the window's plane. For a
    // window facing forward, a points up and b points right.
    const CVec3& v0 = data->vertices[found[0]->a];
    CVec3 n = CVec3::Cross(data->vertices[found[0]->b] - v0, data->vertices[found[0]->c] - v0);
    n.MakeUnit();
    n = MultiplyDirection(m, n);
    CVec3 a = CVec3::Cross(m.right, n);
    a.MakeUnit();
    CVec3 b = CVec3::Cross(n, m.up);
    b.MakeUnit();
    CVec3 world[6];
    for (int32_t k = 0; k < 2; ++k) {
        world[3 * k] = MultiplyPoint(m, data->vertices[found[k]->a]);
        world[3 * k + 1] = MultiplyPoint(m, data->vertices[found[k]->b]);
        world[3 * k + 2] = MultiplyPoint(m, data->vertices[found[k]->c]);
    }
    // The corner with the least sum along a and b becomes the origin, and the largest value along
    // each axis fixes the extent. For corners at (a, b) = (0,0), (0,2), (1,0) and (1,2) it picks
    // (0,0), with height 1 and width 2.
    int32_t corner = 0;
    float maxA = CVec3::Dot(a, world[0]), maxB = CVec3::Dot(b, world[0]);
    for (int32_t k = 1; k < 6; ++k) {
        if (CVec3::Dot(a, world[k]) + CVec3::Dot(b, world[k]) <
            CVec3::Dot(a, world[corner]) + CVec3::Dot(b, world[corner]))
            corner = k;
        maxA = std::max(maxA, CVec3::Dot(a, world[k]));
        maxB = std::max(maxB, CVec3::Dot(b, world[k]));
    }
    const CVec3 p = world[corner];
    const CVec3 height = a * (maxA - CVec3::Dot(a, p));
    const CVec3 width = b * (maxB - CVec3::Dot(b, p));
    CAudioSystem::ReportGlassSound(kShatterSound, vehicle->GetPosition());
    // The hit point is the window's middle, so the push spreads the shards outward on top of the
    // vehicle's own speed.
    GenerateShards(2, false, false, 2, true, p, height, width, vehicle->moveSpeed, p + height * 0.5f + width * 0.5f,
                   0.1f);
}

void CGlass::GenerateShards(int32_t type, bool cracked, bool few, int32_t multiplier, bool light,
                            const CVec3& corner, const CVec3& height, const CVec3& width, const CVec3& velocity,
                            const CVec3& hitPoint, float push)
{
    const float heightLength = height.Length();
    const float widthLength = width.Length();
    // Gives one to three cells per side: a length of 2 gives 2 with multiplier 1 (2.75 cut down),
    // and 5 held at 3 with multiplier 2. The floor of 1 keeps a short side from giving none.
    auto cells = [multiplier](float length) {
        return std::min(static_cast<int32_t>(std::max(length + 0.75f, 1.0f) * static_cast<float>(multiplier)), 3);
    };
    const int32_t rows = few ? 1 : cells(heightLength);
    const int32_t columns = few ? 1 : cells(widthLength);
    uint8_t found = 0;
    // One ground height, found under the corner, serves the whole break; without ground the shards
    // end 2 units below the corner.
    float ground = CWorldGrid::GroundHeightBelow(&found, nullptr, corner.x, corner.y, corner.z);
    if (!found)
        ground = corner.z - 2.0f;
    CVec3 heightUnit = height;
    heightUnit.MakeUnit();
    CVec3 widthUnit = width;
    widthUnit.MakeUnit();
    const float cellHeight = heightLength / static_cast<float>(rows);
    const float cellWidth = widthLength / static_cast<float>(columns);
    const uint32_t now = CFrameClock::gameTimeMs;
    int32_t next = 0;
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t j = 0; j < columns; ++j)
            for (int32_t p = 0; p < 5; ++p) {
                // The search does not go back, as the slots behind it are in use. Once the pool is
                // full the remaining triangles are skipped; shards already flying are not
                // replaced.
                while (next < kShards && shards[next].inUse)
                    ++next;
                if (next >= kShards)
                    continue;
                CGlassShard& s = shards[next];
                s.right = width / static_cast<float>(columns);
                s.up = height / static_cast<float>(rows);
                s.normal = CVec3::Cross(s.right, s.up);
                s.normal.MakeUnit();
                s.pattern = static_cast<uint8_t>(p);
                s.position = corner + heightUnit * (cellHeight * static_cast<float>(i) + cellHeight * centroids[p][1]) +
                             widthUnit * (cellWidth * static_cast<float>(j) + cellWidth * centroids[p][0]);
                s.velocity = velocity;
                s.velocity.x += RandomOffset(0.0015f);
                s.velocity.y += RandomOffset(0.0015f);
                if (push != 0.0f) {
                    CVec3 away = s.position - hitPoint;
                    away.MakeUnit();
                    s.velocity += away * push;
                }
                s.spin.x = RandomOffset(0.002f);
                s.spin.y = RandomOffset(0.002f);
                s.spin.z = RandomOffset(0.002f);
                // Type 1 waits 100 ms per unit: a shard 1.5 units from the hit starts 150 ms
                // later.
                s.startTime = type == 1 ? now + static_cast<uint32_t>((s.position - hitPoint).Length() * 100.0f) : now;
                s.groundHeight = ground;
                s.cellSize = cellHeight;
                s.cracked = cracked ? 1 : 0;
                s.light = light ? 1 : 0;
                s.inUse = 1;
            }
}

void CGlass::UpdateShard(CGlassShard& s)
{
    if (CFrameClock::gameTimeMs < s.startTime)
        return;
    const float t = CFrameClock::timeStep;
    const float move = s.light ? 0.35f * t : t;
    s.position.x += s.velocity.x * move;
    s.position.y += s.velocity.y * move;
    s.position.z += s.velocity.z * move;
    // Light shards fall at half the rate, besides moving at 0.35 of the speed.
    s.velocity.z -= (s.light ? 0.01f : 0.02f) * t;
    // Small-angle turn: each axis moves by its cross product with the spin. The three must take
    // the same spin, or the shard would skew.
    s.right += CVec3::Cross(s.spin, s.right);
    s.normal += CVec3::Cross(s.spin, s.normal);
    s.up += CVec3::Cross(s.spin, s.up);
    if (s.position.z >= s.groundHeight)
        return;
    // Opens the slot to the next break. Light shards make the landing sound too, but return before
    // the particles.
    s.inUse = 0;
    const CVec3 landing(s.position.x, s.position.y, s.groundHeight);
    CAudioSystem::ReportGlassSound(kLandSound, landing);
    if (s.light)
        return;
    static constexpr uint8_t kColour[4] = {255, 255, 255, 32};
    for (int32_t k = 0; k < 4; ++k)
        CFxSystem::EmitGlassShards(landing, kColour, 1, 0.02f + 0.04f * GameRandomUnit());
}

void CGlass::Render()
{
    SgRenderStateSet(RS_DEPTH_WRITE, 0);
    SgRenderStateSet(RS_TEXTURE_FILTER, 2);
    SgRenderStateSet(RS_FOG_ENABLE, 1);
    const CEnvironmentRecord& cycle = CEnvironmentCycle::current;
    const uint32_t fog = 0xFF000000u + static_cast<uint32_t>(cycle.skyBottom[0] & 0xFF) * 65536u +
                         static_cast<uint32_t>(cycle.skyBottom[1] & 0xFF) * 256u + (cycle.skyBottom[2] & 0xFFu);
    SgRenderStateSet(RS_FOG_COLOUR, static_cast<intptr_t>(fog));
    SgRenderStateSet(RS_SRC_BLEND, BLEND_ONE);
    SgRenderStateSet(RS_DEST_BLEND, BLEND_ONE);
    SgRenderStateSet(RS_VERTEX_ALPHA, 1);
    for (const CGlassShard& s : shards)
        if (s.inUse)
            RenderShard(s);
    // The last partial batches are drawn before the states are put back; the shine goes first and
    // the cracks over it.
    FlushShardBatch();
    FlushCrackBatch();
    SgRenderStateSet(RS_DEPTH_WRITE, 1);
    SgRenderStateSet(RS_DEPTH_TEST, 1);
    SgRenderStateSet(RS_SRC_BLEND, BLEND_SRC_ALPHA);
    SgRenderStateSet(RS_DEST_BLEND, BLEND_INV_SRC_ALPHA);
    SgRenderStateSet(RS_FOG_ENABLE, 0);
}

void CGlass::RenderShard(const CGlassShard& s)
{
    const CVec3& view = CGameCamera::cameraMatrix.forward;
    // Reflects the view direction in the shard's face and measures it against a fixed slanted
    // direction. The sixth power below makes a narrow glint and drops the sign: f = 0.5 gives 23,
    // f = 1 gives 255.
    const CVec3 r = view - s.normal * (2.0f * CVec3::Dot(view, s.normal));
    const float f = 0.57f * (r.x + r.y - r.z);
    const int32_t shine = static_cast<int32_t>(235.0f * std::pow(f, 6.0f) + 20.0f);
    const uint32_t now = CFrameClock::gameTimeMs;
    // Fades in over 500 ms after the start: shine 200 at 250 ms gives 100. The test against
    // startTime keeps the unsigned difference from wrapping.
    int32_t alpha = now < s.startTime
                        ? 0
                        : static_cast<int32_t>(static_cast<float>(shine) *
                                               static_cast<float>(std::min<uint32_t>(now - s.startTime, 500)) / 500.0f);
    if (s.light)
        alpha = std::max(alpha, 64);
    const uint8_t a = static_cast<uint8_t>(std::clamp(alpha, 0, 255));

    // Leaves room for this shard's 3 vertices and 6 indices. These literals fit kShardVertices and
    // kShardIndices and must change with them.
    if (g_shardIndexCount > 2040 || g_shardVertexCount > 1019)
        FlushShardBatch();
    const float(&corners)[3][2] = kPatternCorners[s.pattern];
    CVec3 points[3];
    // Offsets are taken from the centroid, so the shard tumbles about its own middle.
    for (int32_t k = 0; k < 3; ++k)
        points[k] = s.right * (corners[k][0] - centroids[s.pattern][0]) +
                    s.up * (corners[k][1] - centroids[s.pattern][1]) + s.position;
    static constexpr float kShardUv[3][2] = {{0.5f, 0.5f}, {0.5f, 0.6f}, {0.6f, 0.6f}};
    // Colour and alpha share one value: the blending is additive, so 0 adds nothing and larger
    // values brighten what lies behind.
    AddTriangle(g_shardVertices, g_shardVertexCount, g_shardIndices, g_shardIndexCount, points, kShardUv, a, a, a, a);
    // The crack overlay does not wait for startTime, so a shard of a delayed break shows its
    // cracks while it still hangs in the pane.
    if (!s.cracked)
        return;
    if (g_crackIndexCount > kCrackIndices - 8 || g_crackVertexCount >= kCrackVertices - 4)
        FlushCrackBatch();
    const uint8_t crack = CrackAlpha((s.position - CGameCamera::GetPosition()).Length());
    float uv[3][2];
    for (int32_t k = 0; k < 3; ++k) {
        // Four texture repeats per unit of cell height: a cell 1.5 high maps corner value 1 to 6.
        uv[k][0] = corners[k][0] * 4.0f * s.cellSize;
        uv[k][1] = corners[k][1] * 4.0f * s.cellSize;
    }
    AddTriangle(g_crackVertices, g_crackVertexCount, g_crackIndices, g_crackIndexCount, points, uv, 255, 255, 255,
                crack);
}

uint8_t CGlass::CrackAlpha(float d)
{
    if (d < 30.0f)
        return 140;
    if (d >= 40.0f)
        return 0;
    // Falls in a straight line from 140 at distance 30 to 0 at 40; at 35 it gives 70.
    return static_cast<uint8_t>(((d - 30.0f) * -4.0f / 40.0f + 1.0f) * 140.0f);
}

void CGlass::FlushShardBatch()
{
    DrawBatch(g_shardVertices, g_shardVertexCount, g_shardIndices, g_shardIndexCount,
              CShadowStore::textures[CShadowStore::TEX_EXP], BLEND_ONE, BLEND_ONE);
}

void CGlass::FlushCrackBatch()
{
    DrawBatch(g_crackVertices, g_crackVertexCount, g_crackIndices, g_crackIndexCount,
              CShadowStore::textures[CShadowStore::TEX_WINCRACK], BLEND_SRC_ALPHA, BLEND_INV_SRC_ALPHA);
}
