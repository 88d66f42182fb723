/*
 * Lays textured shadows, light spots and decals onto the collision triangles of nearby buildings.
 * Static shadows are clipped once into pooled polygon lists and drawn from these until they move
 * or go unrefreshed, while frame shadows wait in a queue and are clipped when they are drawn. Both
 * share one vertex batch, flushed before blend or texture changes. Decals are refreshed as static
 * shadows, with the decal itself giving the key. Init comes first, since it builds the free list;
 * pass 1 of the frame shadows comes last, since it empties the queue.
 */
#include "Code/worldfx/ShadowStore.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/WorldEntity.h"
#include "Code/Core/WorldGrid.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/peds/PedEntity.h"
#include "Code/render/GamePipelines.h"
#include "Code/render/TextureDictPool.h"
#include "Code/scene/CutscenePlayer.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgIm3d.h"
#include "Code/scene/SgMatrix.h"
#include "Code/scene/SgRenderState.h"
#include "Code/scene/SgTexture.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/MotorbikeEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/DynamicLights.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/RealTimeShadows.h"
#include "Code/worldfx/RenderScratchBuffer.h"
#include "Code/worldfx/WeatherSystem.h"

uint8_t CShadowStore::shadowsDisabled = 0;
SgTexture* CShadowStore::textures[kTextureCount] = {};
CFrameShadow CShadowStore::frameShadows[kFrameShadows] = {};
uint16_t CShadowStore::numFrameShadows = 0;
// A slot counts as occupied while its polygon list is non-null; the key alone doesn't reserve it.
CStaticShadow CShadowStore::staticShadows[kStaticShadows] = {};
// After Init each node is either on the free list or in the list of one static shadow. When the
// nodes run out, further polygons of a static shadow are dropped.
CShadowPolygon CShadowStore::polygonNodes[kPolygonNodes] = {};
CShadowPolygon* CShadowStore::freePolygons = nullptr;

namespace {

// Indexed by the TEX_ constants, so the order here has to follow theirs.
constexpr const char* kTextureNames[CShadowStore::kTextureCount] = {
    "shad_car",  "shad_ped",   "shad_heli",    "shad_bike", "shad_rcbaron", "shad_exp",
    "headlight", "headlight1", "bloodpool_64", "handman",   "wincrack_32",  "lamp_shad_64",
};
// The textures the shadow quality swaps for their "_dark" variants.
constexpr int32_t kQualityTextures[] = {CShadowStore::TEX_CAR,     CShadowStore::TEX_PED,
                                        CShadowStore::TEX_HELI,    CShadowStore::TEX_BIKE,
                                        CShadowStore::TEX_RCBARON, CShadowStore::TEX_LAMP};

// Triangle fans around corner 0: 0-2-1, 0-3-2 and so on. A polygon of n corners uses the first 3 *
// (n - 2) entries, so 7 corners take 15 of them, and the table reaches up to 10 corners.
constexpr uint16_t kFanIndices[24] = {0, 2, 1, 0, 3, 2, 0, 4, 3, 0, 5, 4, 0, 6, 5, 0, 7, 6, 0, 8, 7, 0, 9, 8};
// Height added to projected corners so that the shadow doesn't fight in depth with the surface it
// lies on.
constexpr float kLift = 0.06f;
// The done flag marks a queue entry handled in the current render pass; the include flag lets
// entities marked as non-colliding receive the shadow too.
constexpr uint8_t kFlagAlso = 1, kFlagDone = 2, kFlagInclude = 4;
constexpr int32_t kBlendZero = 1, kBlendInvSrcColour = 4;

// The polygons are collected in the shared batch of the world effects.
CRenderScratchBuffer& g_batch = RenderScratchBuffer;
// ReserveBatch checks against the limits of the shadow store but writes into the shared buffer, so
// a larger limit here would overrun it.
static_assert(CShadowStore::kBatchVertices == CRenderScratchBuffer::kVertices &&
                  CShadowStore::kBatchIndices == CRenderScratchBuffer::kIndices,
              "the shadow limits are those of the shared batch");

// A corner being clipped: local X/Y and its texture coordinates.
struct ClipPoint {
    float x, y, u, v;
};

// What one projection writes: a static shadow's polygon list or the frame batch.
struct Projection {
    // The rectangle is position ± front ± side, with both vectors holding half extents in world
    // X/Y. It reaches from the height of position down by depth.
    CVec3 position;
    float front[2], side[2];
    float depth, textureScale;
    uint8_t kind;
    uint8_t red, green, blue, alpha;
    CStaticShadow* target; // null: frame mode
};

// Declared early because Update calls it, while its body stands in the second unnamed namespace,
// next to the other decal helpers.
void UpdateDecals();

int32_t ShadowQuality() { return CMobileSettings::GetValue(CMobileSettings::kShadows); }

// Horizontal distance alone: height above or below the camera doesn't count for the fading of
// static shadows.
float CameraDistance(const CVec3& p)
{
    const CVec3& c = CGameCamera::GetPosition();
    return std::sqrt((p.x - c.x) * (p.x - c.x) + (p.y - c.y) * (p.y - c.y));
}

SgTexture* ReadParticleTexture(const char* name)
{
    if (!CTextureDictPool::IsCreated())
        return nullptr;
    return CTextureDictPool::ReadTexture(CTextureDictPool::FindSlot("particle"), name);
}

void ReleaseTexture(SgTexture*& texture)
{
    if (texture)
        SgTextureDestroy(texture);
    texture = nullptr;
}

// Moves the nodes one by one to the head of the free list. The successor is read first, because
// next is overwritten when the node is relinked. An empty list is fine, and the slot counts as
// free afterwards.
void ReleasePolygons(CStaticShadow& s)
{
    CShadowPolygon* p = s.polygons;
    while (p) {
        CShadowPolygon* next = p->next;
        p->next = CShadowStore::freePolygons;
        CShadowStore::freePolygons = p;
        p = next;
    }
    s.polygons = nullptr;
}

// Brightness of a surface with this light byte (low nibble day, high nibble night).
float SurfaceBrightness(uint8_t kind, uint8_t light)
{
    // Kind 2 is blended additively as light, so the surface's own lighting doesn't dim it.
    if (kind == 2)
        return 1.0f;
    // The factor n weighs the high nibble and 1 - n the low one. With n = 0 and light 0x0F the sum
    // is 0.3 + 0.35 = 0.65, under the cap of 1.0. With n = 1 and light 0xF0 it is 0.65 again, but
    // the cap has sunk to 0.4, which is returned.
    const float n = gDayNightFactor;
    const float lit = 0.3f + 0.7f * 0.5f * (n * static_cast<float>(light >> 4) / 15.0f +
                                            (1.0f - n) * static_cast<float>(light & 15) / 15.0f);
    return std::min(0.4f + 0.6f * (1.0f - n), lit);
}

uint8_t Scaled(float brightness, uint8_t c) { return static_cast<uint8_t>(brightness * static_cast<float>(c)); }

// Makes room for a polygon of n corners in the batch.
void ReserveBatch(int32_t n)
{
    // A polygon goes in as one run, so room for its corners and its fan is made beforehand. A
    // flush here draws with the states of the group in progress, so blend and texture have to be
    // set before the group's first polygon is added.
    if (g_batch.indexCount + 3 * (n - 2) > CShadowStore::kBatchIndices - 1 ||
        g_batch.vertexCount + n > CShadowStore::kBatchVertices - 1)
        CShadowStore::FlushBatch();
}

// Appends a convex polygon of n corners, with n from 3 to 10, as a fan in one colour. The corners
// are raised by kLift along world Z, whatever the slope of the surface.
void AppendPolygon(const CVec3* corners, const float* u, const float* v, int32_t n, const uint8_t colour[4])
{
    ReserveBatch(n);
    // Read after ReserveBatch, which may have flushed the batch; the fan's indices are relative to
    // this vertex.
    const uint16_t first = static_cast<uint16_t>(g_batch.vertexCount);
    for (int32_t i = 0; i < n; ++i) {
        SgIm3DVertex& out = g_batch.vertices[g_batch.vertexCount++];
        out = {};
        out.position = {corners[i].x, corners[i].y, corners[i].z + kLift};
        for (int32_t c = 0; c < 4; ++c)
            out.colour[c] = colour[c];
        out.u = u[i];
        out.v = v[i];
    }
    for (int32_t i = 0; i < 3 * (n - 2); ++i)
        g_batch.indices[g_batch.indexCount++] = static_cast<uint16_t>(kFanIndices[i] + first);
}

// Keeps the part of the polygon on the side of edge a-b where `inside` lies.
int32_t ClipAgainstEdge(const ClipPoint* in, int32_t n, ClipPoint* out, const CVec3& a, const CVec3& b,
                        const CVec3& inside)
{
    const float ex = b.x - a.x, ey = b.y - a.y;
    // The third corner of the triangle tells which side is inside, so the clipping works for
    // either winding of the triangle.
    const float sign = ex * (inside.y - a.y) - ey * (inside.x - a.x) >= 0.0f ? 1.0f : -1.0f;
    auto side = [&](const ClipPoint& p) { return sign * (ex * (p.y - a.y) - ey * (p.x - a.x)); };
    int32_t m = 0;
    for (int32_t i = 0; i < n; ++i) {
        const ClipPoint& p = in[i];
        const ClipPoint& q = in[(i + 1) % n];
        const float sp = side(p), sq = side(q);
        if (sp >= 0.0f)
            out[m++] = p;
        // The edge p-q crosses the line, so the crossing point becomes a corner with interpolated
        // texture coordinates. With sp = 1 and sq = -3, t is 0.25, a quarter of the way from p to
        // q. Since the signs differ, the divisor can't be zero.
        if ((sp >= 0.0f) != (sq >= 0.0f)) {
            const float t = sp / (sp - sq);
            out[m++] = {p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, p.u + (q.u - p.u) * t, p.v + (q.v - p.v) * t};
        }
    }
    return m;
}

// Clips the shadow rectangle against the entity's collision triangles in the entity's local X/Y
// plane and lifts the result back onto each triangle's plane. With a target the polygons are
// stored in its list, without one they go straight into the batch with the final colour.
void ProjectOntoEntity(CWorldEntity* entity, const Projection& s)
{
    CCollisionShape* shape = entity->GetCollisionShape();
    if (!shape || !shape->data || shape->data->numTriangles <= 0)
        return;
    CCollisionShapeData* data = shape->data;
    // The planes are built on demand, and the loop below reads one for each triangle, so a shape
    // that still has none is skipped.
    data->EnsureTrianglePlanes();
    if (!data->planes)
        return;
    const CPlacementMatrix& m = entity->GetFullMatrix();
    const CVec3& e = entity->GetPosition();
    const float cx = s.position.x - e.x, cy = s.position.y - e.y;
    // World to local takes dot products with the right and forward axes. Their Z parts are left
    // out, which fits upright entities; AcceptsShadow turns away tilted ones before they get here.
    const float lx = cx * m.right.x + cy * m.right.y;
    const float ly = cx * m.forward.x + cy * m.forward.y;
    const float fx = s.front[0] * m.right.x + s.front[1] * m.right.y;
    const float fy = s.front[0] * m.forward.x + s.front[1] * m.forward.y;
    const float sx = s.side[0] * m.right.x + s.side[1] * m.right.y;
    const float sy = s.side[0] * m.forward.x + s.side[1] * m.forward.y;
    // The corners go round the rectangle, as the clipper needs a convex outline in order. The
    // texture's v runs from 0 at the front edge to 1 at the back, and u from 0 to 1 along side.
    const ClipPoint corners[4] = {{lx + fx - sx, ly + fy - sy, 0.0f, 0.0f},
                                  {lx + fx + sx, ly + fy + sy, 1.0f, 0.0f},
                                  {lx - fx + sx, ly - fy + sy, 1.0f, 1.0f},
                                  {lx - fx - sx, ly - fy - sy, 0.0f, 1.0f}};
    float minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
    for (const ClipPoint& c : corners) {
        minX = std::min(minX, c.x), maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y), maxY = std::max(maxY, c.y);
    }
    // The slab of heights that takes the shadow, relative to the entity. With the shadow 2 units
    // above the entity's origin and a depth of 4.5, it spans from 2 down to -2.5.
    const float top = s.position.z - e.z;
    const float bottom = top - s.depth;

    auto visit = [&](int32_t t) {
        const CCollisionTriangle& tri = data->triangles[t];
        const CCollisionTrianglePlane& plane = data->planes[t];
        // Near-vertical triangles are skipped: their area seen from above is slight, and the
        // height formula below divides by the normal's Z.
        if (std::fabs(plane.normal.z) <= 0.1f)
            return;
        const CVec3 a = data->vertices[tri.a], b = data->vertices[tri.b], c = data->vertices[tri.c];
        // Quick rejection: a triangle is dropped when its three corners lie beyond the same side
        // of the rectangle's bounds, or, below, entirely above or under the slab. One that
        // straddles a limit is kept whole, so the shadow isn't cut at the slab's height.
        if ((a.x < minX && b.x < minX && c.x < minX) || (a.x > maxX && b.x > maxX && c.x > maxX) ||
            (a.y < minY && b.y < minY && c.y < minY) || (a.y > maxY && b.y > maxY && c.y > maxY))
            return;
        if (a.z >= top && b.z >= top && c.z >= top)
            return;
        if (a.z <= bottom && b.z <= bottom && c.z <= bottom)
            return;
        // Clipping a convex shape against one line adds at most one corner, so the quad grows to 7
        // at most after three edges. The buffers alternate between input and output, and the third
        // pass ends in bufB, which is read below.
        ClipPoint bufA[8], bufB[8];
        int32_t n = 4;
        std::copy(corners, corners + 4, bufA);
        n = ClipAgainstEdge(bufA, n, bufB, a, b, c);
        // A result under three corners has no area; passing 0 on skips the remaining edges and
        // leads to the return below.
        n = n >= 3 ? ClipAgainstEdge(bufB, n, bufA, b, c, a) : 0;
        n = n >= 3 ? ClipAgainstEdge(bufA, n, bufB, c, a, b) : 0;
        if (n < 3)
            return;
        n = std::min(n, 7);
        const CVec3& nrm = plane.normal;
        const float d = nrm.x * a.x + nrm.y * a.y + nrm.z * a.z;
        CVec3 world[7];
        float u[7], v[7];
        for (int32_t i = 0; i < n; ++i) {
            const ClipPoint& p = bufB[i];
            // Solves the plane equation for Z at the clipped X/Y, which puts the corner on the
            // triangle's surface.
            const float z = (d - nrm.x * p.x - nrm.y * p.y) / nrm.z;
            world[i] = CVec3(p.x * m.right.x + p.y * m.forward.x + e.x, p.x * m.right.y + p.y * m.forward.y + e.y,
                             z + e.z);
            u[i] = p.u;
            v[i] = p.v;
        }
        if (s.target) {
            // The shadow keeps one light byte for its whole list, so the last triangle hit decides
            // the brightness of all its polygons.
            s.target->surfaceLight = tri.lighting;
            CShadowPolygon* node = CShadowStore::freePolygons;
            if (!node)
                return;
            CShadowStore::freePolygons = node->next;
            node->count = static_cast<int16_t>(n);
            for (int32_t i = 0; i < n; ++i) {
                node->vertices[i] = world[i];
                // Texture coordinates from 0 to 1 are packed into a byte as 0 to 200, and
                // RenderStaticShadows multiplies by 0.005 to undo it. So 0.5 is stored as 100 and
                // read back as 0.5.
                node->u[i] = static_cast<uint8_t>(u[i] * 200.0f);
                node->v[i] = static_cast<uint8_t>(v[i] * 200.0f);
            }
            node->next = s.target->polygons;
            s.target->polygons = node;
            return;
        }
        const float bright = SurfaceBrightness(s.kind, tri.lighting);
        const uint8_t colour[4] = {Scaled(bright, s.red), Scaled(bright, s.green), Scaled(bright, s.blue), s.alpha};
        for (int32_t i = 0; i < n; ++i)
            u[i] *= s.textureScale, v[i] *= s.textureScale;
        AppendPolygon(world, u, v, n, colour);
    };

    // With face groups, whole runs of triangles are skipped by their bounding box. The last index
    // of a group is inclusive, and the second loop condition keeps it within the triangle array.
    // Without groups each triangle is visited.
    const uint32_t groups = data->GetFaceGroupCount();
    if (groups) {
        for (uint32_t g = 0; g < groups; ++g) {
            const CCollisionFaceGroup& group = data->GetFaceGroup(g);
            if (group.box.max.x < minX || group.box.min.x > maxX || group.box.max.y < minY ||
                group.box.min.y > maxY)
                continue;
            for (int32_t t = group.first; t <= group.last && t < data->numTriangles; ++t)
                visit(t);
        }
    } else {
        for (int32_t t = 0; t < data->numTriangles; ++t)
            visit(t);
    }
}

// The entity test of the sector walk; marks the entity visited. Real-time shadows also fall on tilted buildings.
bool AcceptsShadow(CWorldEntity* e, uint16_t mark, const CVec3& position, float depth, bool include,
                   float minX, float maxX, float minY, float maxY, bool realTime = false)
{
    // An entity can be listed in several sectors. The mark, claimed anew for each walk, lets it
    // through once, since a second projection would darken the same ground twice. It is set before
    // the other tests, so a rejected entity isn't tested again either.
    if (e->m_scanMark == mark)
        return false;
    e->m_scanMark = mark;
    if (!e->HasFlag(ENTITY_FLAG_USES_COLLISION) || (e->HasFlag(ENTITY_FLAG_NON_COLLIDING) && !include))
        return false;
    // Area 13 matches whatever area is current; otherwise the entity has to be in the current one.
    if (e->m_area != 13 && e->m_area != currentArea)
        return false;
    // The flat projection ignores tilt, so it needs a nearly upright entity. The real-time path
    // uses the full matrix and passes true to get round this test.
    if (!realTime && e->GetFullMatrix().up.z <= 0.97f)
        return false;
    const CRectF r = e->GetFootprintRect();
    if (!(r.left < maxX && r.right > minX && r.bottom < maxY && r.top > minY))
        return false;
    const CCollisionShape* shape = e->GetCollisionShape();
    if (!shape)
        return false;
    const float z = e->GetPosition().z;
    // The shadow's slab and the entity's box have to overlap in height. The box is placed by the
    // entity's Z alone.
    return position.z - depth < z + shape->box.max.z && position.z > z + shape->box.min.z;
}

int32_t SectorCell(float c) { return CWorldGrid::ClampSector(CWorldGrid::SectorColumn(c)); }

// Projects a rectangle onto every accepted building of the sectors under it.
void ProjectOntoBuildings(const Projection& s, bool include)
{
    // Half extents of the axis-aligned box round the turned rectangle. A front of (0, 2) and a
    // side of (1, 0) give 1 by 2, and any turn adds the parts of both vectors.
    const float hx = std::fabs(s.front[0]) + std::fabs(s.side[0]);
    const float hy = std::fabs(s.front[1]) + std::fabs(s.side[1]);
    const float minX = s.position.x - hx, maxX = s.position.x + hx;
    const float minY = s.position.y - hy, maxY = s.position.y + hy;
    const uint16_t mark = CWorldGrid::ClaimScanValue();
    // The cells are clamped to the grid, so a rectangle reaching over the world's edge still reads
    // existing sectors.
    for (int32_t row = SectorCell(minY); row <= SectorCell(maxY); ++row)
        for (int32_t col = SectorCell(minX); col <= SectorCell(maxX); ++col)
            for (CEntityListNode* n = CWorldGrid::GetSector(col, row)->buildings; n; n = n->next) {
                CWorldEntity* e = static_cast<CWorldEntity*>(n->item);
                if (AcceptsShadow(e, mark, s.position, s.depth, include, minX, maxX, minY, maxY))
                    ProjectOntoEntity(e, s);
            }
}

constexpr float kRealTimeLift = 0.028f;

// A point through a row-vector matrix.
CVec3 Transform(const SgMatrix& m, const CVec3& p)
{
    return CVec3(m.right.x * p.x + m.up.x * p.y + m.at.x * p.z + m.pos.x,
                 m.right.y * p.x + m.up.y * p.y + m.at.y * p.z + m.pos.y,
                 m.right.z * p.x + m.up.z * p.y + m.at.z * p.z + m.pos.z);
}

// A corner of a triangle laid under a real-time shadow, with its place in the shadow's texture.
struct TexturedPoint {
    CVec3 position;
    float u, v;
};

// Keeps the part of a convex polygon (at most 7 corners once clipped) inside the texture's square 0 <= u, v <= 1; the
// texture coordinates are affine over the polygon's plane, so the kept corners are interpolated exactly. The count
// of corners kept.
int32_t ClipToTextureSquare(TexturedPoint* polygon, int32_t n)
{
    // One pass for one side of the square, taking a function that is positive inside. Three
    // corners plus at most one for each of the four sides make 7, the size of the buffer. Each
    // pass writes back into polygon and n, so the next one goes on from its result.
    auto clip = [&](auto distance) {
        TexturedPoint kept[7];
        int32_t m = 0;
        for (int32_t i = 0; i < n && m < 7; ++i) {
            const TexturedPoint& p = polygon[i];
            const TexturedPoint& q = polygon[(i + 1) % n];
            const float dp = distance(p), dq = distance(q);
            if (dp >= 0.0f)
                kept[m++] = p;
            if ((dp >= 0.0f) != (dq >= 0.0f) && m < 7) {
                const float t = dp / (dp - dq);
                kept[m++] = {p.position + (q.position - p.position) * t, p.u + (q.u - p.u) * t, p.v + (q.v - p.v) * t};
            }
        }
        std::copy(kept, kept + m, polygon);
        n = m;
    };
    clip([](const TexturedPoint& p) { return p.u; });
    clip([](const TexturedPoint& p) { return 1.0f - p.u; });
    clip([](const TexturedPoint& p) { return p.v; });
    clip([](const TexturedPoint& p) { return 1.0f - p.v; });
    return n;
}

// Projects a real-time shadow's silhouette onto the triangles of one building near it: each triangle facing the light
// is lifted off its surface and textured by where it lies in the shadow camera's view.
void ProjectRealTimeOntoEntity(CWorldEntity* entity, const CFrameShadow& s, const SgMatrix& textureSpace,
                               const CVec3& viewDirection, float size, uint8_t intensity)
{
    CCollisionShape* shape = entity->GetCollisionShape();
    if (!shape || !shape->data || shape->data->numTriangles <= 0)
        return;
    CCollisionShapeData* data = shape->data;
    data->EnsureTrianglePlanes();
    if (!data->planes)
        return;
    const CPlacementMatrix& m = entity->GetFullMatrix();
    const CVec3& e = entity->GetPosition();
    // Full local-to-world transform with all three axes, because real-time shadows also fall on
    // tilted entities.
    auto toWorld = [&](const CVec3& p) {
        return CVec3(p.x * m.right.x + p.y * m.forward.x + p.z * m.up.x + e.x,
                     p.x * m.right.y + p.y * m.forward.y + p.z * m.up.y + e.y,
                     p.x * m.right.z + p.y * m.forward.z + p.z * m.up.z + e.z);
    };
    const float front = std::sqrt(s.front[0] * s.front[0] + s.front[1] * s.front[1]);
    CVec3 centre = s.position;
    if (front > 0.0f) {
        // Moves the test centre from the shadow's middle against its front vector. With a front
        // length of 1.2 and a size of 1, the step is 1.2 - 0.5 = 0.7 units. The zero check above
        // avoids dividing by the length of an empty vector.
        const float step = front - 0.5f * size;
        centre.x -= s.front[0] / front * step;
        centre.y -= s.front[1] / front * step;
    }
    const CVec3 d = centre - e;
    CCollisionSphere sphere{};
    // World to local by dot products with the entity's axes, so that the triangles can be tested
    // without transforming them.
    sphere.centre = CVec3(d.x * m.right.x + d.y * m.right.y + d.z * m.right.z,
                          d.x * m.forward.x + d.y * m.forward.y + d.z * m.forward.z,
                          d.x * m.up.x + d.y * m.up.y + d.z * m.up.z);
    // The sphere is just a coarse filter, widened by 15 percent; the exact cut follows in texture
    // space.
    sphere.radius = (front + size) * 1.15f;

    for (int32_t t = 0; t < data->numTriangles; ++t) {
        const CCollisionTriangle& tri = data->triangles[t];
        if (!CCollisionTests::SphereTouchesTriangle(sphere, data->vertices, tri))
            continue;
        const CVec3& n = data->planes[t].normal;
        // toWorld adds the entity's position, so subtracting it leaves the normal merely rotated.
        // A positive dot product with the view direction means that the surface faces away from
        // the light and can't catch the shadow.
        const CVec3 nWorld = toWorld(n) - e;
        if (nWorld.x * viewDirection.x + nWorld.y * viewDirection.y + nWorld.z * viewDirection.z > 0.0f)
            continue;
        const CVec3 local[3] = {data->vertices[tri.a], data->vertices[tri.b], data->vertices[tri.c]};
        CVec3 corners[3];
        float u[3], v[3];
        int32_t behind = 0, left = 0, right = 0, below = 0, above = 0;
        for (int32_t i = 0; i < 3; ++i) {
            const CVec3 surface = toWorld(local[i]);
            // The drawn corner is lifted along the surface normal, which also works on walls, but
            // the texture coordinates come from the unlifted surface, so the lift doesn't shift
            // the silhouette.
            corners[i] = toWorld(local[i] + n * kRealTimeLift);
            const CVec3 tex = Transform(textureSpace, surface);
            u[i] = tex.x, v[i] = tex.y;
            behind += tex.z < 0.0f;
            left += u[i] < 0.0f, right += u[i] > 1.0f;
            below += v[i] < 0.0f, above += v[i] > 1.0f;
        }
        // Dropped when all three corners lie past the same side. Corners beyond different sides
        // may still span the square, so such a triangle goes on to the clipper.
        if (behind == 3 || left == 3 || right == 3 || below == 3 || above == 3)
            continue;
        // Beyond the texture's square the clamped border is blank and darkens nothing: only the part of the
        // triangle over the square is drawn.
        TexturedPoint polygon[7];
        // The caller's array has to hold 7 corners, since the clipper grows the polygon in place.
        for (int32_t i = 0; i < 3; ++i)
            polygon[i] = {corners[i], u[i], v[i]};
        const int32_t kept = ClipToTextureSquare(polygon, 3);
        if (kept < 3)
            continue;
        ReserveBatch(kept);
        const uint16_t first = static_cast<uint16_t>(g_batch.vertexCount);
        for (int32_t i = 0; i < kept; ++i) {
            SgIm3DVertex& out = g_batch.vertices[g_batch.vertexCount++];
            out = {};
            out.position = {polygon[i].position.x, polygon[i].position.y, polygon[i].position.z};
            for (int32_t c = 0; c < 4; ++c)
                out.colour[c] = intensity;
            out.u = polygon[i].u;
            out.v = polygon[i].v;
        }
        // Fan around the first kept corner: 4 corners give the triangles 0-1-2 and 0-2-3.
        for (int32_t i = 1; i + 1 < kept; ++i) {
            g_batch.indices[g_batch.indexCount++] = first;
            g_batch.indices[g_batch.indexCount++] = static_cast<uint16_t>(first + i);
            g_batch.indices[g_batch.indexCount++] = static_cast<uint16_t>(first + i + 1);
        }
    }
}

// Projects a real-time shadow onto every building of the sectors under its rectangle widened by the source's size.
void ProjectRealTimeOntoBuildings(const CFrameShadow& s, uint8_t intensity)
{
    const CRealTimeShadow* source = s.realTimeSource;
    SgCamera* camera = source->shadowCamera ? source->shadowCamera->camera : nullptr;
    // No shadow is laid without a camera frame, and a view window of zero width would be a
    // division by zero below.
    SgFrame* frame = camera ? SgCameraGetFrame(camera) : nullptr;
    if (!frame || camera->viewWindow.x == 0.0f)
        return;
    const SgMatrix* view = SgFrameGetWorldMatrix(frame);
    SgMatrix textureSpace{};
    SgMatrixInvert(&textureSpace, view);
    const float w = camera->viewWindow.x;
    // Maps the camera's view window onto the texture square. With the 0.5 added below, a
    // camera-space x of -w becomes 1, 0 becomes 0.5 and w becomes 0; y works alike. Depth is
    // scaled too, but just its sign is used, to find corners behind the camera.
    const float scale[3] = {-0.5f / w, -0.5f / w, 1.0f / w};
    // In the row-vector convention, scaling the same component of all four rows scales the result
    // after the inverse view transform. The 0.5 shift therefore has to come after the scaling.
    for (SgV3d* row : {&textureSpace.right, &textureSpace.up, &textureSpace.at, &textureSpace.pos}) {
        row->x *= scale[0], row->y *= scale[1], row->z *= scale[2];
    }
    textureSpace.pos.x += 0.5f;
    textureSpace.pos.y += 0.5f;
    CVec3 viewDirection(view->at.x, view->at.y, view->at.z);
    const float size = source->sphere[3];

    // The box is widened by the source's size because the test sphere of the triangles reaches
    // past the plain rectangle.
    const float hx = std::fabs(s.front[0]) + std::fabs(s.side[0]) + size;
    const float hy = std::fabs(s.front[1]) + std::fabs(s.side[1]) + size;
    const float minX = s.position.x - hx, maxX = s.position.x + hx;
    const float minY = s.position.y - hy, maxY = s.position.y + hy;
    const uint16_t mark = CWorldGrid::ClaimScanValue();
    for (int32_t row = SectorCell(minY); row <= SectorCell(maxY); ++row)
        for (int32_t col = SectorCell(minX); col <= SectorCell(maxX); ++col)
            for (CEntityListNode* n = CWorldGrid::GetSector(col, row)->buildings; n; n = n->next) {
                CWorldEntity* e = static_cast<CWorldEntity*>(n->item);
                if (AcceptsShadow(e, mark, s.position, s.depth, (s.flags & kFlagInclude) != 0, minX, maxX, minY,
                                  maxY, true))
                    ProjectRealTimeOntoEntity(e, s, textureSpace, viewDirection, size, intensity);
            }
}

void SetBlend(uint8_t kind)
{
    // Kinds 1, 4, 5, 6 and 8 are mixed in by alpha, kind 2 adds light, and kind 3 multiplies the
    // ground by one minus the source colour, so black texels leave it unchanged. Other kinds keep
    // the blend that was set before.
    switch (kind) {
    case 1: case 4: case 5: case 6: case 8:
        SgRenderStateSet(RS_SRC_BLEND, BLEND_SRC_ALPHA);
        SgRenderStateSet(RS_DEST_BLEND, BLEND_INV_SRC_ALPHA);
        break;
    case 2:
        SgRenderStateSet(RS_SRC_BLEND, BLEND_ONE);
        SgRenderStateSet(RS_DEST_BLEND, BLEND_ONE);
        break;
    case 3:
        SgRenderStateSet(RS_SRC_BLEND, kBlendZero);
        SgRenderStateSet(RS_DEST_BLEND, kBlendInvSrcColour);
        break;
    default:
        break;
    }
}

void SetTexture(SgTexture* texture)
{
    SgRenderStateSet(RS_TEXTURE_RASTER, texture ? reinterpret_cast<intptr_t>(texture->raster) : 0);
}

// Texture addressing of the shadow passes, and the clamp to the edge of a real-time shadow's texture.
constexpr intptr_t kShadowAddressing = 2;
constexpr intptr_t kAddressClamp = 3;

void BeginShadowStates()
{
    // Shadows are tested against the scene's depth but don't write it, so overlapping ones can't
    // hide each other. Vertex alpha carries their strength.
    SgRenderStateSet(RS_DEPTH_WRITE, 0);
    SgRenderStateSet(RS_DEPTH_TEST, 1);
    SgRenderStateSet(RS_VERTEX_ALPHA, 1);
    SgRenderStateSet(RS_FOG_ENABLE, 0);
    SgRenderStateSet(RS_TEXTURE_ADDRESS, kShadowAddressing);
}

void EndShadowStates()
{
    // Puts back vertex alpha and depth writing alone; blend, fog, texture and addressing stay as
    // the shadow passes left them.
    SgRenderStateSet(RS_VERTEX_ALPHA, 0);
    SgRenderStateSet(RS_DEPTH_WRITE, 1);
}

} // namespace

void CShadowStore::Init()
{
    for (int32_t i = 0; i < kTextureCount; ++i)
        textures[i] = ReadParticleTexture(kTextureNames[i]);
    // Matches no quality, so the first Update with shadows switched on reads the quality textures
    // again in the right variant.
    texturesQuality = -1;
    numFrameShadows = 0;
    for (CPersistentDecal& d : decals)
        d.kind = 0;
    // The polygon pointers are dropped rather than released, because the whole free list is
    // rebuilt right after.
    for (CStaticShadow& s : staticShadows) {
        s.key = 0;
        s.polygons = nullptr;
    }
    freePolygons = nullptr;
    // Linked from the last node to the first, so that node 0 ends up at the head.
    for (int32_t i = kPolygonNodes - 1; i >= 0; --i) {
        polygonNodes[i].next = freePolygons;
        freePolygons = &polygonNodes[i];
    }
}

void CShadowStore::Shutdown()
{
    for (SgTexture*& t : textures)
        ReleaseTexture(t);
}

void CShadowStore::Update()
{
    const int32_t quality = ShadowQuality();
    // Quality 0 leaves the loaded textures alone. Otherwise the swap happens once for each change
    // of the setting, as texturesQuality is updated at the end. Quality 2 takes the dark variants,
    // other values the plain ones.
    if (quality != 0 && quality != texturesQuality) {
        char name[40];
        for (int32_t index : kQualityTextures) {
            const char* plain = kTextureNames[index];
            ReleaseTexture(textures[index]);
            if (quality == 2) {
                std::snprintf(name, sizeof(name), "%s_dark", plain);
                textures[index] = ReadParticleTexture(name);
            } else {
                textures[index] = ReadParticleTexture(plain);
            }
        }
        texturesQuality = quality;
    }
    // Decals age and burn whatever the shadow quality is.
    UpdateDecals();
}

// Splits the shadows between the two render passes: pass 1 draws this group, other pass numbers
// draw the rest. The answer depends on kind and texture alone, which is also how the renderers
// form their groups, so a group falls into one pass as a whole.
bool CShadowStore::InLightGroup(uint8_t kind, const SgTexture* texture)
{
    if (kind == 2)
        return true;
    return texture && (texture == textures[TEX_BLOODPOOL] || texture == textures[TEX_HEADLIGHT] ||
                       texture == textures[TEX_HEADLIGHT1] || texture == textures[TEX_EXP]);
}

void CShadowStore::QueueFrameShadow(uint8_t kind, SgTexture* texture, const CVec3& position, int16_t intensity,
                                    uint8_t red, uint8_t green, uint8_t blue, bool also, float frontX, float frontY,
                                    float sideX, float sideY, float depth, float textureScale,
                                    CRealTimeShadow* realTimeSource, bool include)
{
    // A full queue drops the shadow silently; callers get no sign of it.
    if (numFrameShadows >= kFrameShadows)
        return;
    CFrameShadow& s = frameShadows[numFrameShadows++];
    s.kind = kind;
    s.texture = texture;
    s.position = position;
    s.intensity = intensity;
    s.red = red, s.green = green, s.blue = blue;
    s.flags = static_cast<uint8_t>((s.flags & kFlagDone) | (also ? kFlagAlso : 0) | (include ? kFlagInclude : 0));
    s.front[0] = frontX, s.front[1] = frontY;
    s.side[0] = sideX, s.side[1] = sideY;
    s.depth = depth;
    s.textureScale = textureScale;
    s.realTimeSource = realTimeSource;
}

void CShadowStore::ProjectStaticShadow(CStaticShadow& shadow)
{
    // Alpha is passed as 0 because it isn't used with a target. Colour and strength are applied at
    // drawing time, so they can change without a new projection.
    Projection p{shadow.position, {shadow.front[0], shadow.front[1]}, {shadow.side[0], shadow.side[1]},
                 shadow.depth,    shadow.textureScale,               shadow.kind,
                 shadow.red,      shadow.green,                      shadow.blue,
                 0,               &shadow};
    ProjectOntoBuildings(p, false);
}

// Refreshes the shadow with this key or projects it anew. The result is 0 solely when a new
// projection hit no surface; too great a distance and a full table give 1, so a decal isn't
// deleted for either reason.
int32_t CShadowStore::UpdateStaticShadow(uint64_t key, uint8_t kind, SgTexture* texture, const CVec3& position,
                                         int16_t intensity, uint8_t red, uint8_t green, uint8_t blue, float frontX,
                                         float frontY, float sideX, float sideY, float depth, float textureScale,
                                         float drawDistance, float moveTolerance, bool keep)
{
    // A draw distance of 0 means no limit. Beyond it the slot isn't touched, so PurgeStaticShadows
    // can take it back.
    if (drawDistance != 0.0f) {
        const float d = CameraDistance(position);
        if (d > drawDistance)
            return 1;
        if (d >= 0.75f * drawDistance) {
            // Linear fade over the last quarter. With a draw distance of 40, the factor is 1 at 30
            // units, 0.5 at 35 and 0 at 40.
            const float f = 1.0f - 4.0f / drawDistance * (d - 0.75f * drawDistance);
            intensity = static_cast<int16_t>(static_cast<float>(intensity) * f);
            red = static_cast<uint8_t>(static_cast<float>(red) * f);
            green = static_cast<uint8_t>(static_cast<float>(green) * f);
            blue = static_cast<uint8_t>(static_cast<float>(blue) * f);
        }
    }
    CStaticShadow* slot = nullptr;
    for (CStaticShadow& s : staticShadows)
        if (s.key == key && s.polygons) {
            slot = &s;
            break;
        }
    if (slot) {
        const float dx = std::fabs(position.x - slot->position.x), dy = std::fabs(position.y - slot->position.y);
        // A tolerance of 0 can't be met, so such callers rely on the stricter test below, which
        // also demands unchanged front and side vectors.
        const bool still = dx < moveTolerance && dy < moveTolerance;
        const bool nudged = dx < 0.05f && dy < 0.05f && std::fabs(position.z - slot->position.z) < 2.0f &&
                            slot->front[0] == frontX && slot->front[1] == frontY && slot->side[0] == sideX &&
                            slot->side[1] == sideY;
        if (still || nudged) {
            // The old polygons are reused. The stored position isn't moved along, so small steps
            // add up against the place of the last projection and lead to a new one once they pass
            // the limit.
            slot->touched = 1;
            slot->kind = kind;
            slot->texture = texture;
            slot->intensity = intensity;
            slot->red = red, slot->green = green, slot->blue = blue;
            slot->depth = depth;
            slot->textureScale = textureScale;
            slot->keep = keep ? 1 : 0;
            slot->time = CFrameClock::gameTimeMs;
            return 1;
        }
        // Moved too far: the nodes go back first, so that the new projection in the same slot can
        // use them.
        ReleasePolygons(*slot);
        slot->key = 0;
    } else {
        for (CStaticShadow& s : staticShadows)
            if (!s.polygons) {
                slot = &s;
                break;
            }
        if (!slot)
            return 1;
    }
    CStaticShadow& s = *slot;
    s.key = key;
    s.kind = kind;
    s.texture = texture;
    s.position = position;
    s.intensity = intensity;
    s.red = red, s.green = green, s.blue = blue;
    s.front[0] = frontX, s.front[1] = frontY;
    s.side[0] = sideX, s.side[1] = sideY;
    s.depth = depth;
    s.textureScale = textureScale;
    s.keep = keep ? 1 : 0;
    s.touched = 1;
    s.drawn = 0;
    s.time = CFrameClock::gameTimeMs;
    // The polygon list is empty at this point, as the projection prepends to it. If nothing is
    // hit, it stays empty and the slot remains free.
    ProjectStaticShadow(s);
    return s.polygons ? 1 : 0;
}

void CShadowStore::ComputeSunShadowVectors(float& offsetX, float& offsetY, float& frontX, float& frontY, float& sideX,
                                           float& sideY, float sunX, float sunY)
{
    // With d the horizontal length of the sun vector, the front gets the length (d + 1) / 2 and
    // the side 0.5. For a sun of (0.6, 0), the offset is -0.3, the front -0.8 and the side (0,
    // 0.5), so the rectangle spans from 0.5 to -1.1 along X.
    const float d = std::sqrt(sunX * sunX + sunY * sunY);
    offsetX = -sunX * 0.5f;
    offsetY = -sunY * 0.5f;
    // With the sun straight overhead there is no direction to divide by, and the vectors become
    // zero.
    if (d <= 0.0f) {
        frontX = frontY = sideX = sideY = 0.0f;
        return;
    }
    frontX = -sunX * (d + 1.0f) / d * 0.5f;
    frontY = -sunY * (d + 1.0f) / d * 0.5f;
    sideX = -sunY / d * 0.5f;
    sideY = sunX / d * 0.5f;
}

void CShadowStore::PurgeStaticShadows()
{
    for (CStaticShadow& s : staticShadows) {
        // A shadow not refreshed since the last purge gives its nodes back; with keep set it stays
        // until 5 seconds after its last refresh. Clearing the mark afterwards means that owners
        // have to call UpdateStaticShadow again before the next purge.
        if (s.polygons && !s.touched && (!s.keep || CFrameClock::gameTimeMs > s.time + 5000)) {
            ReleasePolygons(s);
            s.key = 0;
        }
        s.touched = 0;
    }
    // The squared value is used for the early distance test and has to change together with the
    // plain one.
    pedShadowDistance = ShadowQuality() == 2 ? 32.0f : 15.0f;
    pedShadowDistanceSquared = pedShadowDistance * pedShadowDistance;
}

void CShadowStore::FlushBatch() { FlushImmediateBatch(SG_PRIM_TRI_LIST); }

void CShadowStore::RenderStaticShadows(int32_t pass)
{
    BeginShadowStates();
    // The marks serve one call alone, since groups of the other pass are marked as drawn too.
    for (CStaticShadow& s : staticShadows)
        s.drawn = 0;
    // Full fog halves the strength: an intensity of 100 is drawn with an alpha of 50.
    const float fade = 1.0f - 0.5f * CWeatherSystem::foggyness;
    for (int32_t i = 0; i < kStaticShadows; ++i) {
        CStaticShadow& first = staticShadows[i];
        if (!first.polygons || first.drawn)
            continue;
        SetBlend(first.kind);
        SetTexture(first.texture);
        // Gathers the later shadows with the same kind and texture into one batch, which saves
        // state changes. The search can start at i, because earlier slots are empty or already
        // marked.
        for (int32_t j = i; j < kStaticShadows; ++j) {
            CStaticShadow& s = staticShadows[j];
            if (!s.polygons || s.drawn || s.kind != first.kind || s.texture != first.texture)
                continue;
            s.drawn = 1;
            if (InLightGroup(s.kind, s.texture) != (pass == 1))
                continue;
            const float bright = SurfaceBrightness(s.kind, s.surfaceLight);
            const uint8_t colour[4] = {Scaled(bright, s.red), Scaled(bright, s.green), Scaled(bright, s.blue),
                                       static_cast<uint8_t>(static_cast<float>(s.intensity) * fade)};
            for (CShadowPolygon* p = s.polygons; p; p = p->next) {
                float u[7], v[7];
                for (int32_t k = 0; k < p->count; ++k)
                    u[k] = p->u[k] * 0.005f, v[k] = p->v[k] * 0.005f;
                AppendPolygon(p->vertices, u, v, p->count, colour);
            }
        }
        // The group has to be drawn before the next one sets its own blend and texture.
        FlushBatch();
    }
    EndShadowStates();
}

void CShadowStore::RenderFrameShadows(int32_t pass)
{
    BeginShadowStates();
    SgRenderStateSet(RS_TEXTURE_FILTER, 3);
    // The polygons can have either winding, because front and side may be mirrored, so culling is
    // switched off for the pass.
    SgRenderStateSet(RS_CULL_MODE, CULL_NONE);
    const int32_t quality = ShadowQuality();
    // At the highest quality, outdoors and in pass 0, the queued colours and strengths are
    // replaced by 255.
    const bool full = quality == 2 && currentArea == 0 && pass == 0;
    // The done bits outlive a call, so they are cleared before the groups are formed; otherwise
    // the second pass would skip everything.
    for (int32_t i = 0; i < numFrameShadows; ++i)
        frameShadows[i].flags &= static_cast<uint8_t>(~kFlagDone);
    for (int32_t i = 0; i < numFrameShadows; ++i) {
        const CFrameShadow& first = frameShadows[i];
        if (first.flags & kFlagDone)
            continue;
        SetBlend(first.kind);
        // A real-time shadow's texture is clamped to its blank border: beyond its square the ground triangles it is
        // laid on get no repeated silhouettes.
        const bool clamped = first.kind == 3 && first.realTimeSource;
        if (clamped)
            SgRenderStateSet(RS_TEXTURE_ADDRESS, kAddressClamp);
        SetTexture(first.texture);
        for (int32_t j = i; j < numFrameShadows; ++j) {
            CFrameShadow& s = frameShadows[j];
            if ((s.flags & kFlagDone) || s.kind != first.kind || s.texture != first.texture)
                continue;
            s.flags |= kFlagDone;
            if (InLightGroup(s.kind, s.texture) != (pass == 1))
                continue;
            if (s.kind == 3 && s.realTimeSource) {
                int32_t intensity = full ? 255 : std::clamp<int32_t>(s.intensity, 0, 255);
                if (quality == 2)
                    intensity = intensity * s.realTimeSource->fade / 100;
                ProjectRealTimeOntoBuildings(s, static_cast<uint8_t>(intensity));
                continue;
            }
            Projection p{s.position, {s.front[0], s.front[1]}, {s.side[0], s.side[1]}, s.depth, s.textureScale, s.kind,
                         full ? uint8_t{255} : s.red, full ? uint8_t{255} : s.green, full ? uint8_t{255} : s.blue,
                         full ? uint8_t{255} : static_cast<uint8_t>(std::clamp<int32_t>(s.intensity, 0, 255)),
                         nullptr};
            ProjectOntoBuildings(p, (s.flags & kFlagInclude) != 0);
        }
        FlushBatch();
        // Restores the addressing after the flush, as the batch still needed the clamp while it
        // was drawn.
        if (clamped)
            SgRenderStateSet(RS_TEXTURE_ADDRESS, kShadowAddressing);
    }
    // The queue has to survive pass 0, because pass 1 reads it again for the light group. Without
    // a pass 1 it would fill up and refuse new shadows.
    if (pass == 1)
        numFrameShadows = 0;
    SgRenderStateSet(RS_TEXTURE_FILTER, 1);
    SgRenderStateSet(RS_CULL_MODE, CULL_BACK);
    EndShadowStates();
}

CPersistentDecal CShadowStore::decals[kDecals] = {};

namespace {

// Kinds 4 and 8 can catch fire. The difference lies in UpdateDecals, which removes a kind 4 decal
// that hits no surface but keeps kind 8.
bool IsPetrol(uint8_t kind) { return kind == 4 || kind == 8; }

void SetAlight(CPersistentDecal& d, int32_t strength)
{
    CFireRegistry::StartFireAt(nullptr, 2000, strength, d.position.x, d.position.y, d.position.z);
}

// The nearest petrol decal within 3 units of `from`; with `away` set, only one lying on the other side of `from`
// from `away`.
CPersistentDecal* NearestPetrol(const CPersistentDecal& from, const CPersistentDecal* away)
{
    CPersistentDecal* best = nullptr;
    // Start value and limit in one: a decal at 3 units or more is not found, and each hit narrows
    // the search.
    float bestDistance = 3.0f;
    for (CPersistentDecal& d : CShadowStore::decals) {
        if (!IsPetrol(d.kind))
            continue;
        const CVec3 offset = d.position - from.position;
        const float distance = offset.Length();
        if (distance >= bestDistance)
            continue;
        // A dot product of zero or more means that the candidate lies on the same side as `away`
        // or square to it. This makes fire run on in both directions along a trail.
        if (away && offset.x * (away->position.x - from.position.x) + offset.y * (away->position.y - from.position.y) +
                            offset.z * (away->position.z - from.position.z) >=
                        0.0f)
            continue;
        best = &d;
        bestDistance = distance;
    }
    return best;
}

void UpdateDecals()
{
    const uint32_t now = CFrameClock::gameTimeMs;
    for (CPersistentDecal& d : CShadowStore::decals) {
        if (!d.kind)
            continue;
        const uint32_t age = now - d.created;
        // The age is an unsigned difference, so it stays right when the clock wraps round.
        if (age >= d.lifetime) {
            d.kind = 0;
            continue;
        }
        // Full strength for three quarters of the lifetime, then a linear fade. With 8000 ms the
        // fade starts at 6000, and at 7000 the factor is 0.5.
        const uint32_t fadeFrom = d.lifetime * 3 / 4;
        float f = 1.0f;
        if (age >= fadeFrom)
            f = 1.0f - static_cast<float>(age - fadeFrom) / (static_cast<float>(d.lifetime) / 4.0f);
        // Drawn through the static shadows with a draw distance of 40 and no move tolerance. A
        // resting decal is refreshed by the exact comparison there, without a new projection.
        const int32_t projected = CShadowStore::UpdateStaticShadow(
            CShadowStore::KeyOf(&d), d.kind, d.texture, d.position, static_cast<int16_t>(d.intensity * f),
            static_cast<uint8_t>(d.red * f), static_cast<uint8_t>(d.green * f), static_cast<uint8_t>(d.blue * f),
            d.front[0], d.front[1], d.side[0], d.side[1], d.depth, 1.0f, 40.0f, 0.0f, false);
        if (!projected && d.kind != 8)
            d.kind = 0;
    }
    // Fire spreads on every fourth frame. A burning decal of kind 5 becomes kind 6, restarts its
    // lifetime and goes out over 2 seconds, after lighting up to two petrol decals.
    if (CFrameClock::frameCounter % 4 == 0) {
        for (CPersistentDecal& d : CShadowStore::decals) {
            if (d.kind != 5)
                continue;
            // Changed before the search, so that the decal can't find itself as its nearest
            // petrol.
            d.kind = 6;
            d.created = now;
            d.lifetime = 2000;
            CPersistentDecal* first = NearestPetrol(d, nullptr);
            if (!first)
                continue;
            // Kind 7 means freshly lit. With kind 5 the running loop could reach the decal later
            // and burn a whole trail in one frame; the loop at the end turns 7 into 5 for the next
            // round. It also keeps the second search from finding the same decal.
            first->kind = 7;
            SetAlight(*first, 0);
            if (CPersistentDecal* second = NearestPetrol(d, first)) {
                second->kind = 7;
                SetAlight(*second, 0);
            }
        }
    }
    for (CPersistentDecal& d : CShadowStore::decals)
        if (d.kind == 7)
            d.kind = 5;
}

} // namespace

void CShadowStore::AddPersistentDecal(uint8_t kind, SgTexture* texture, const CVec3& position, int16_t intensity,
                                      uint8_t red, uint8_t green, uint8_t blue, uint32_t lifetimeMs, float frontX,
                                      float frontY, float sideX, float sideY, float depth, float textureScale)
{
    CPersistentDecal* slot = nullptr;
    for (CPersistentDecal& d : decals)
        if (!d.kind) {
            slot = &d;
            break;
        }
    // With the table full, the oldest small decal gives way, small meaning front and side vectors
    // both shorter than 0.5. If there is none, the new decal is dropped, so large ones aren't
    // pushed out.
    if (!slot)
        for (CPersistentDecal& d : decals) {
            const bool small = d.front[0] * d.front[0] + d.front[1] * d.front[1] < 0.25f &&
                               d.side[0] * d.side[0] + d.side[1] * d.side[1] < 0.25f;
            if (small && (!slot || d.created < slot->created))
                slot = &d;
        }
    if (!slot)
        return;
    *slot = CPersistentDecal{position,     {frontX, frontY}, {sideX, sideY}, depth, textureScale,
                             CFrameClock::gameTimeMs, lifetimeMs, texture, intensity, kind, red, green, blue};
}

void CShadowStore::IgniteDecalOnLine(const CVec3& start, const CVec3& end)
{
    // Heights are shrunk to 27 percent, so the test is more tolerant vertically: a decal 3 units
    // below the line counts as 0.81 away and is still within the limit of 1.
    const CVec3 a(start.x, start.y, start.z * 0.27f), b(end.x, end.y, end.z * 0.27f);
    CPersistentDecal* best = nullptr;
    float bestDistance = 1.0f;
    for (CPersistentDecal& d : decals) {
        if (!IsPetrol(d.kind))
            continue;
        const float distance =
            CCollisionTests::DistanceToSegment(a, b, CVec3(d.position.x, d.position.y, d.position.z * 0.27f));
        if (distance < bestDistance) {
            best = &d;
            bestDistance = distance;
        }
    }
    if (!best)
        return;
    // Kind 5 makes the decal a source for the spreading in UpdateDecals. Just the nearest one is
    // lit here.
    best->kind = 5;
    SetAlight(*best, 1);
}

void CShadowStore::ClearPetrolInRect(float minX, float maxX, float minY, float maxY)
{
    // Only unlit petrol is removed; burning decals of kinds 5 and 6 stay. Points exactly on the
    // border don't count as inside.
    for (CPersistentDecal& d : decals)
        if (IsPetrol(d.kind) && d.position.x > minX && d.position.x < maxX && d.position.y > minY &&
            d.position.y < maxY)
            d.kind = 0;
}

void CShadowStore::ClearPersistentDecals()
{
    // The projected polygons remain until a purge finds them no longer refreshed.
    for (CPersistentDecal& d : decals)
        d.kind = 0;
}

void CShadowStore::QueueScriptShadow(int32_t type, const CVec3& position, int16_t intensity, uint8_t red,
                                     uint8_t green, uint8_t blue, float frontX, float frontY, float sideX, float sideY)
{
    static constexpr struct {
        int32_t texture;
        uint8_t kind;
    } kTypes[6] = {{TEX_CAR, 1}, {TEX_PED, 1}, {TEX_EXP, 2}, {TEX_HELI, 1}, {TEX_HEADLIGHT, 2}, {TEX_BLOODPOOL, 1}};
    // Script types count from 1, so type 3 reads row 2: the TEX_EXP texture with additive
    // blending. Types outside 1 to 6 are ignored.
    if (numFrameShadows >= kFrameShadows || type < 1 || type > 6)
        return;
    QueueFrameShadow(kTypes[type - 1].kind, textures[kTypes[type - 1].texture], position, intensity, red, green, blue,
                     false, frontX, frontY, sideX, sideY, 15.0f, 1.0f, nullptr, false);
}

void CShadowStore::UpdateLampPostShadow(CWorldEntity* entity, uint32_t keyOffset, float armRight, float armForward,
                                        float heightOffset, float length, float width)
{
    const int32_t strength = CEnvironmentCycle::current.poleShadowStrength;
    if (strength == 0)
        return;
    // Noted before GetFullMatrix is called, so that the tilt test applies to entities that already
    // held a matrix of their own.
    const bool hadMatrix = entity->m_matrix != nullptr;
    const CPlacementMatrix& m = entity->GetFullMatrix();
    if (hadMatrix && m.up.z < 0.5f)
        return;
    const float* sun = CEnvironmentCycle::sunDirections[CEnvironmentCycle::sunIndex];
    const int32_t slot = CEnvironmentCycle::sunIndex;
    const float sideX = CEnvironmentCycle::sunShadowRings[4][slot], sideY = CEnvironmentCycle::sunShadowRings[5][slot];
    CVec3 foot = entity->GetPosition();
    // The centre lies half a shadow length away from the sun, and the front vector has that same
    // half length, so the shadow starts at the foot of the post and runs outward.
    foot.x += m.right.x * armRight + m.forward.x * armForward - length * 0.5f * sun[0];
    foot.y += m.right.y * armRight + m.forward.y * armForward - length * 0.5f * sun[1];
    foot.z += heightOffset;
    // Weaker with growing tilt. An upright post with a strength of 90 gives 2 * 90 / 3 = 60; at an
    // up.z of 0.75 it is 30, and at 0.5 nothing is left.
    const int32_t intensity = 2 * static_cast<int32_t>((m.up.z - 0.5f) * static_cast<float>(strength) * 2.0f) / 3;
    // The key joins the entity with an offset, so several lamps on one entity get slots of their
    // own. When the sun moves, front and side differ and the shadow is projected again.
    UpdateStaticShadow(KeyOf(entity, keyOffset + 51), 1, textures[TEX_LAMP], foot, static_cast<int16_t>(intensity), 0,
                       0, 0, -(length * 0.5f) * sun[0], -(length * 0.5f) * sun[1], width * sideX, width * sideY, 9.0f,
                       1.0f, 40.0f, 0.0f, false);
}

void CShadowStore::QueuePedShadow(CWorldEntity* ped, float offsetX, float offsetY, float frontX, float frontY,
                                  float sideX, float sideY)
{
    if (numFrameShadows >= kFrameShadows)
        return;
    CVec3 root = ped->GetPosition();
    const bool isPed = ped->GetType() == ENTITY_TYPE_PED;
    // The root bone replaces the entity's position, so the shadow follows the animated body.
    if (isPed)
        static_cast<CPedEntity*>(ped)->BoneWorldPosition(root, 0, false);
    const CVec3& camera = CGameCamera::GetPosition();
    const float d2 = (root.x - camera.x) * (root.x - camera.x) + (root.y - camera.y) * (root.y - camera.y);
    if (d2 >= pedShadowDistanceSquared)
        return;
    const bool player = isPed && ped == CPlayerRecord::ms_players[CPlayerRecord::currentPlayer].ped;
    // The player's shadow skips the view test and, through the last argument below, also falls on
    // non-colliding entities.
    if (!player && !CGameCamera::SphereInView(root, 2.0f))
        return;
    const float half = pedShadowDistance * 0.5f, d = std::sqrt(d2);
    float intensity = static_cast<float>(CEnvironmentCycle::current.shadowStrength);
    // Full strength up to half the distance, then a linear fade. With a distance of 15, the factor
    // is 1 at 7.5 and 0.5 at 11.25.
    if (d >= half)
        intensity *= 1.0f - (d - half) / half;
    // Outside area 0 the shadow is drawn nearer to the body, smaller and weaker.
    if (currentArea != 0) {
        offsetX *= 0.5f, offsetY *= 0.5f;
        frontX *= 0.75f, frontY *= 0.75f, sideX *= 0.75f, sideY *= 0.75f;
        intensity *= 0.65f;
    }
    const uint8_t c = static_cast<uint8_t>(intensity);
    QueueFrameShadow(1, textures[TEX_PED], CVec3(root.x + offsetX, root.y + offsetY, root.z), c, c, c, c, false,
                     frontX, frontY, sideX, sideY, 4.0f, 1.0f, nullptr, player);
}

namespace {

// Model factors of the vehicle blob shadow: centre shift factor, width and length factors.
struct VehicleShadowModel {
    int16_t model;
    float shift, width, length;
};
constexpr VehicleShadowModel kVehicleShadowModels[] = {
    {417, 0.5f, 3.0f, 1.4f},  {425, 0.5f, 3.0f, 1.4f},  {447, 0.5f, 3.0f, 1.4f},  {469, 0.5f, 3.0f, 1.4f},
    {487, 0.5f, 3.0f, 1.4f},  {497, 0.5f, 3.0f, 1.4f},  {448, 0.05f, 1.0f, 1.2f}, {461, 0.05f, 1.0f, 1.2f},
    {462, 0.05f, 1.0f, 1.2f}, {481, 0.05f, 1.0f, 1.2f}, {509, 0.05f, 1.0f, 1.2f}, {510, 0.05f, 1.0f, 1.2f},
    {521, 0.05f, 1.0f, 1.2f}, {522, 0.05f, 1.0f, 1.2f}, {463, 0.03f, 1.0f, 1.5f}, {468, 0.03f, 1.0f, 1.5f},
    {523, 0.03f, 1.0f, 1.5f}, {465, 0.2f, 2.0f, 1.5f},  {501, 0.2f, 2.0f, 1.5f},  {-2, 1.0f, 0.4f, 0.9f},
};
constexpr int16_t kNoShadowModel = 539;

// Null when there is no player ped or it is on foot, so comparing a vehicle with the result is
// enough to recognise the player's own.
CVehicleEntity* PlayerVehicle()
{
    CPedEntity* ped = CPlayerRecord::ms_players[CPlayerRecord::currentPlayer].ped;
    return ped && ped->IsInVehicle() ? ped->vehicle : nullptr;
}

} // namespace

void CShadowStore::QueueVehicleShadow(CVehicleEntity* vehicle, int32_t type)
{
    const int32_t strength = CEnvironmentCycle::current.shadowStrength;
    if (strength == 0 || type < 0 || type > 5 || vehicle->m_modelIndex == kNoShadowModel)
        return;
    const int32_t quality = ShadowQuality();
    const CVec3& position = vehicle->GetPosition();
    const CVec3& camera = CGameCamera::GetPosition();
    float d2 = (position.x - camera.x) * (position.x - camera.x) + (position.y - camera.y) * (position.y - camera.y);
    // In cutscenes the distance counts as divided by twice the LOD scale: at a scale of 1, a
    // vehicle 30 units away is treated as 15 away.
    if (CCutscenePlayer::cutsceneRunning)
        d2 /= 4.0f * CGameCamera::lodDistanceScale * CGameCamera::lodDistanceScale;
    static constexpr float kRange[6][2] = {{18, 32}, {18, 32}, {144, 256}, {144, 256}, {144, 256}, {288, 512}};
    const float range = kRange[type][quality == 2 ? 1 : 0];
    if (d2 > range * range)
        return;
    // At the highest quality these kinds get a real-time shadow instead. Returning here keeps the
    // blob from being laid under it as well.
    if (type <= 1 && quality == 2) {
        const int32_t kind = vehicle->vehicleKind;
        if (kind == 0 || kind == 1 || kind == 9 || kind == 10 || kind == 11) {
            CRealTimeShadowManager::RequestShadow(vehicle);
            return;
        }
    }
    float intensity = static_cast<float>(strength);
    const float d = std::sqrt(d2);
    // Fade over the last quarter of the range, except for types 3 and 5, which stay at full
    // strength up to the limit. With a range of 32 it starts at 24, and at 28 the factor is 0.5.
    if (type != 3 && type != 5 && d >= 0.75f * range)
        intensity *= 1.0f - (d - 0.75f * range) / (0.25f * range);

    const CPlacementMatrix& m = vehicle->GetFullMatrix();
    const CCollisionShape* shape = vehicle->GetCollisionShape();
    float width = 1.0f, length = 1.0f, maxY = 0.0f;
    if (shape) {
        width = shape->box.max.x - shape->box.min.x;
        length = shape->box.max.y - shape->box.min.y;
        maxY = shape->box.max.y;
    }
    // Models missing from the table keep factors of 1.
    float shift = 1.0f, widthFactor = 1.0f, lengthFactor = 1.0f;
    for (const VehicleShadowModel& row : kVehicleShadowModels)
        if (row.model == vehicle->m_modelIndex) {
            shift = row.shift, widthFactor = row.width, lengthFactor = row.length;
            break;
        }
    // Moves the centre from the model's origin to the middle of its box. With the box from -3 to 2
    // in Y, the length is 5 and 2.5 - 2 = 0.5, so the shadow moves back half a unit, scaled by the
    // model's shift.
    CVec3 centre = position - m.forward * (shift * (length * 0.5f - maxY));
    static constexpr int32_t kTextures[6] = {TEX_CAR, TEX_BIKE, TEX_HELI, TEX_RCBARON, TEX_RCBARON, TEX_RCBARON};
    if (type == 1) {
        const bool bike = vehicle->vehicleKind == 9 || vehicle->vehicleKind == 10;
        const float lean = bike ? static_cast<CMotorbikeEntity*>(vehicle)->riderState.leanAngle : 0.0f;
        // A leaning bike throws a wider shadow: a lean angle of 0.1 widens it by about half.
        widthFactor *= 1.0f + 5.092958f * std::fabs(lean);
        if (vehicle->GetStatus() == 4 && std::fabs(m.right.z) > 0.6f)
            widthFactor += 4.0f * std::fabs(m.right.z);
    } else if (type == 4) {
        widthFactor *= 2.2f;
        lengthFactor *= 1.5f;
    }
    width *= widthFactor;
    length *= lengthFactor;

    float frontX = m.forward.x, frontY = m.forward.y;
    // The side is the forward vector turned a quarter in the ground plane, so it doesn't shrink
    // when the vehicle rolls.
    float sideX = m.forward.y, sideY = -m.forward.x;
    const float flat = std::sqrt(sideX * sideX + sideY * sideY);
    // With the nose pointing steeply up or down, the flat part of forward gets short; the side is
    // held at a length of 0.5 so that the shadow doesn't narrow to a line. A length of zero is
    // left alone, as it gives no direction.
    if (flat < 0.5f && flat > 0.0f)
        sideX *= 0.5f / flat, sideY *= 0.5f / flat;
    if (m.up.z < 0.0f)
        sideX = -sideX, sideY = -sideY;
    if (type == 2) {
        // Banked this far, the vehicle shows its height to the ground, so the up vector's flat
        // part takes the place of the axis that now points upward.
        if (std::fabs(m.right.z) > 0.57f)
            sideX = m.up.x, sideY = m.up.y;
        if (std::fabs(m.forward.z) > 0.57f)
            frontX = m.up.x, frontY = m.up.y;
    } else if (type == 1 && std::fabs(m.right.z) > 0.6f) {
        sideX = m.up.x, sideY = m.up.y;
    }
    frontX *= length * 0.5f, frontY *= length * 0.5f;
    sideX *= width * 0.5f, sideY *= width * 0.5f;
    if (m.up.z <= 0.0f)
        sideX = -sideX, sideY = -sideY;

    const bool player = vehicle == PlayerVehicle();
    const bool remote = vehicle->HasVehicleFlag(VehicleFlag::isRemoteControlModel);
    const int16_t value = static_cast<int16_t>(intensity);
    const uint8_t c = static_cast<uint8_t>(value);
    SgTexture* texture = textures[kTextures[type]];
    // A vehicle that moves at most 0.1 units in this step gets a static shadow, which keeps its
    // polygons while it stays within that tolerance. The player's vehicle and remote-controlled
    // ones are projected anew through the frame queue.
    if (!player && !remote && vehicle->moveSpeed.Length() * CFrameClock::timeStep <= 0.1f) {
        UpdateStaticShadow(KeyOf(vehicle, 1), 1, texture, centre, value, c, c, c, frontX, frontY, sideX, sideY, 4.5f,
                           1.0f, 0.0f, 0.1f, false);
        return;
    }
    // The player's aircraft types reach 50 units down, so their shadow still finds the ground in
    // flight.
    const float depth = (type == 2 || type == 3 || type == 5) && player ? 50.0f : 4.5f;
    QueueFrameShadow(1, texture, centre, value, c, c, c, player || remote, frontX, frontY, sideX, sideY, depth, 1.0f,
                     nullptr, player || remote);
}

int32_t CShadowStore::UpdateVehicleLightSpot(CVehicleEntity* vehicle, uint32_t keyOffset, SgTexture* texture,
                                             const CVec3& position, uint8_t red, uint8_t green, uint8_t blue,
                                             float frontX, float frontY, float sideX, float sideY, float behindLimit)
{
    if (vehicle->physicsClass == 9) {
        // Outside camera modes 1 and 37 and cutscenes, this class gets a light spot just for the
        // player's own vehicle, and then with at least one of the two tested wheels in contact
        // with the ground.
        const int16_t mode = CGameCamera::GetActiveMode();
        if (mode != 1 && mode != 37 && !CCutscenePlayer::cutsceneRunning) {
            const CPedEntity* player = CPlayerRecord::ms_players[CPlayerRecord::currentPlayer].ped;
            const auto* bike = static_cast<const CMotorbikeEntity*>(vehicle);
            if (!player || vehicle != PlayerVehicle() ||
                (bike->wheelContactTimer[0] == 0.0f && bike->wheelContactTimer[1] == 0.0f))
                return 0;
        }
    }
    const CVec3& camera = CGameCamera::GetPosition();
    // Signed distance along the camera's horizontal direction. A spot lying behindLimit or more
    // behind the camera is skipped, while one slightly behind still counts, since it may reach
    // into view.
    const float ahead = (position.x - camera.x) * CGameCamera::horizontalFront[0] +
                        (position.y - camera.y) * CGameCamera::horizontalFront[1];
    if (ahead <= -behindLimit)
        return 0;
    return UpdateStaticShadow(KeyOf(vehicle, keyOffset), 2, texture, position, 128, red, green,
                              blue, frontX, frontY, sideX, sideY, 6.0f, 1.0f, 0.0f, 0.05f, false);
}

int32_t CShadowStore::QueueRealTimeShadow(CWorldEntity* entity)
{
    CRealTimeShadow* record = CRealTimeShadowManager::RecordOf(entity);
    if (!record)
        return 0;
    const bool isPed = entity->GetType() == ENTITY_TYPE_PED;
    CVec3 position = entity->GetPosition();
    if (isPed) {
        CVec3 root;
        static_cast<CPedEntity*>(entity)->BoneWorldPosition(root, 0, false);
        // Starts from the higher of entity and root bone, then goes down 0.85 units toward the
        // feet.
        position = CVec3(root.x, root.y, std::max(position.z, root.z) - 0.85f);
    }
    const bool player = entity == CPlayerRecord::ms_players[CPlayerRecord::currentPlayer].ped;
    if (!player && !CGameCamera::SphereInView(position, ShadowQuality() == 2 ? 6.0f : 2.0f))
        return 0;

    const float* sun = CEnvironmentCycle::sunDirections[CEnvironmentCycle::sunIndex];
    float heading, elevation;
    // A sun lower than 0.75 in Z is handled with that value in its place, which limits how
    // slanting the shadow gets; 0.5625 is its square.
    if (sun[2] >= 0.75f) {
        heading = std::atan2(-sun[0], -sun[1]);
        elevation = -std::atan2(-sun[1], -sun[2]);
    } else {
        const float o = std::sqrt(sun[0] * sun[0] + sun[1] * sun[1] + 0.5625f);
        heading = std::atan2(-sun[0] / o, -sun[1] / o);
        elevation = -std::atan2(-sun[1] / o, -0.75f);
    }
    constexpr float kDegrees = 57.29578f;
    CShadowCamera* camera = record->SetLightDirection(true, heading * kDegrees, elevation * kDegrees);
    SgFrame* frame = camera && camera->camera ? SgCameraGetFrame(camera->camera) : nullptr;
    if (!frame)
        return 0;
    // The shadow camera's viewing direction after SetLightDirection, so the rectangle below
    // follows the light that the silhouette is rendered with.
    CVec3 u(frame->modelling.at.x, frame->modelling.at.y, frame->modelling.at.z);
    const float length = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
    if (length > 0.0f)
        u = CVec3(u.x / length, u.y / length, u.z / length);
    // Kept above zero because s and the side vector divide by it; a light from straight above
    // would have no horizontal part.
    const float w = std::max(std::sqrt(u.x * u.x + u.y * u.y), 0.0001f);
    const float s = (w + 1.0f) / w;
    const float b = isPed ? 1.5f : 2.25f;
    const CVec3 centre(position.x + 1.25f * u.x, position.y + 1.25f * u.y, position.z);

    const CVec3& eye = CGameCamera::GetPosition();
    const float dx = position.x - eye.x, dy = position.y - eye.y;
    const float d = std::sqrt(dx * dx + dy * dy);
    const float half = pedShadowDistance * 0.5f;
    float strength = static_cast<float>(CEnvironmentCycle::current.shadowStrength);
    if (d >= half)
        strength *= std::max(0.0f, 1.0f - (d - half) / half);
    const float whole = static_cast<float>(static_cast<int32_t>(strength));
    const int32_t intensity = static_cast<int32_t>(static_cast<float>(record->fade) / 100.0f * whole);
    const uint8_t c = static_cast<uint8_t>(std::clamp(intensity, 0, 255));
    // Front and side have the shape from ComputeSunShadowVectors, scaled by b. For a ped with b =
    // 1.5 and w = 0.6, the front is 0.5 * 1.5 * 1.6 = 1.2 long and the side 0.75. The record goes
    // along, which sends the entry down the real-time path when it is drawn.
    QueueFrameShadow(3, record->GetTexture(), centre, static_cast<int16_t>(intensity), c, c, c, false,
                     -0.5f * s * b * u.x, -0.5f * s * b * u.y, 0.5f * b / w * -u.y, 0.5f * b / w * u.x, 4.0f, 1.0f,
                     record, false);
    // Tells that the shadow was handed to the queue, not that the queue had room for it.
    return 1;
}

void CShadowStore::QueueVehicleShadowsFromLights()
{
    const int32_t strength = CEnvironmentCycle::current.lightShadowStrength;
    CVehicleEntity* vehicle = PlayerVehicle();
    if (strength == 0 || !vehicle || vehicle->m_modelIndex == 441 || vehicle->physicsClass == 5 ||
        vehicle->physicsClass == 8 || vehicle->physicsClass == 9 ||
        (vehicle->handling && (vehicle->handling->CategoryByte() & 15) == 2))
        return;
    const CPlacementMatrix& m = vehicle->GetFullMatrix();
    const CCollisionShape* shape = vehicle->GetCollisionShape();
    float width = 1.0f, length = 1.0f, maxY = 0.0f;
    if (shape) {
        width = shape->box.max.x - shape->box.min.x;
        length = shape->box.max.y - shape->box.min.y;
        maxY = shape->box.max.y;
    }
    // Mirrors both axes of the rectangle when the vehicle lies on its roof.
    const float flip = m.up.z <= 0.0f ? -1.0f : 1.0f;
    const CVec3& p = vehicle->GetPosition();
    for (int32_t i = 0; i < CDynamicLights::lightCount; ++i) {
        const CDynamicLight& light = CDynamicLights::lights[i];
        // Lights of other kinds, those not marked for vehicle shadows and black ones cast nothing.
        if (light.kind != 0 || !light.castsVehicleShadow ||
            (light.red == 0.0f && light.green == 0.0f && light.blue == 0.0f))
            continue;
        const float d = (p - light.position).Length();
        if (d >= light.radius || numFrameShadows >= kFrameShadows)
            continue;
        // Integer arithmetic: a strength of 100 gives 62. The fade covers the outer half of the
        // radius, so with a radius of 20 a vehicle 15 away gets half of that.
        float intensity = static_cast<float>(strength * 5 / 8);
        if (d > light.radius * 0.5f)
            intensity *= 1.0f - (2.0f * d - light.radius) / light.radius;
        float awayX = p.x - light.position.x, awayY = p.y - light.position.y;
        const float flat = std::sqrt(awayX * awayX + awayY * awayY);
        // The shadow is pushed 1.2 units away from the light, whatever the distance. Directly
        // under the light there is no direction, and it stays centred.
        if (flat > 0.0f)
            awayX *= 1.2f / flat, awayY *= 1.2f / flat;
        const CVec3 centre = CVec3(p.x + awayX, p.y + awayY, p.z) - m.forward * (length * 0.5f - maxY);
        QueueFrameShadow(1, textures[TEX_CAR], centre, static_cast<int16_t>(intensity), 0, 0, 0, false,
                         flip * length * 0.5f * m.forward.x, flip * length * 0.5f * m.forward.y,
                         flip * width * 0.5f * m.right.x, flip * width * 0.5f * m.right.y, 4.5f, 1.0f, nullptr, false);
    }
}
