/*
 * Shatters a model into loose pieces that fly, tumble, settle on the ground and fade.
 * StartBreaking hands a free record to Start, which builds the pieces from the geometry's
 * breakable data, scatters them and probes once for a ground plane they all share. Update then
 * moves them call by call, and a record frees itself once no piece has life left. Render draws the
 * records of one pass. A record owns its pieces, their triangle arrays and their texture
 * references from BuildPieces until FreePieces.
 */
#include "Code/objects/BreakingObjectManager.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/GameRandom.h"
#include "Code/Core/WorldGrid.h"
#include "Code/objects/BreakableGeometry.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgGeometry.h"
#include "Code/scene/SgRenderState.h"
#include "Code/scene/SgTexture.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/FxSystem.h"
#include "Code/worldfx/PostProcessing.h"

CBreakingObject CBreakingObjectManager::records[CBreakingObjectManager::kRecords];

namespace {

// Clears the records during static initialisation. The definition of records stands above it, so
// they are initialised first; the flag exists only to run the call.
[[maybe_unused]] const bool g_breakingRecordsCleared = (CBreakingObjectManager::ClearAll(), true);

constexpr float kPieceRadiansToDegrees = 180.0f / 3.14159265f;

CVec3 PieceV(const SgV3d& v) { return CVec3(v.x, v.y, v.z); }
SgV3d PieceS(const CVec3& v) { return SgV3d{v.x, v.y, v.z}; }

// The vector scaled to length 1; a zero vector stays zero.
CVec3 PieceUnit(const CVec3& v)
{
    const float length = v.Length();
    return length > 0.0f ? v * (1.0f / length) : v;
}

// Maps a unit draw to the range from -s to s: with s = 0.5, a draw of 0.25 gives -0.25.
float PieceSpread(float s) { return 2.0f * s * GameRandomUnit() - s; }

// The point is drawn in a cube and then normalised, so directions toward the corners come up
// somewhat more often. Separate statements fix the order of the draws, which function arguments
// would leave open.
CVec3 PieceRandomUnitVector()
{
    const float x = 2.0f * GameRandomUnit() - 1.0f;
    const float y = 2.0f * GameRandomUnit() - 1.0f;
    const float z = 2.0f * GameRandomUnit() - 1.0f;
    return PieceUnit(CVec3(x, y, z));
}

CVec3 PieceApply(const SgMatrix& m, const CVec3& p)
{
    return PieceV(m.right) * p.x + PieceV(m.up) * p.y + PieceV(m.at) * p.z + PieceV(m.pos);
}

SgV3d& PieceRow(SgMatrix& m, uint8_t axis) { return axis == 0 ? m.right : (axis == 1 ? m.up : m.at); }

// Clamped before the cast, because ambient plus vertex colour can pass 255 and converting a float
// that does not fit the byte is undefined.
uint8_t PieceColourByte(float value) { return static_cast<uint8_t>(std::clamp(value, 0.0f, 255.0f)); }

} // namespace

// Needs matrix to be set first, since the shift is made along its axes. Afterwards the piece looks
// unmoved but turns about its own middle.
void CBreakingPiece::Recentre()
{
    // The limits start inverted so that the first vertex replaces both. A piece without triangles
    // keeps them: its centre comes out as 0 and halfThickness as -9999999, so the ground test in
    // Update stays false at ordinary heights.
    CVec3 low(9999999.0f, 9999999.0f, 9999999.0f), high(-9999999.0f, -9999999.0f, -9999999.0f);
    for (uint16_t i = 0; i < triangleCount; ++i)
        for (const CVec3& p : triangles[i].positions) {
            low = CVec3(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
            high = CVec3(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
        }
    const CVec3 centre = (low + high) * 0.5f;
    for (uint16_t i = 0; i < triangleCount; ++i)
        for (CVec3& p : triangles[i].positions)
            p = p - centre;
    // Only the axes are applied, because centre is an offset. If x runs from 2 to 4, the centre is
    // 3, the vertices become -1 to 1 and the position moves 3 along right.
    const CVec3 moved = PieceV(matrix.right) * centre.x + PieceV(matrix.up) * centre.y + PieceV(matrix.at) * centre.z;
    matrix.pos = PieceS(PieceV(matrix.pos) + moved);
    const CVec3 extent = high - low;
    if (extent.x <= extent.y && extent.x <= extent.z)
        thinAxis = 0;
    else if (extent.y <= extent.z)
        thinAxis = 1;
    else
        thinAxis = 2;
    halfThickness = (thinAxis == 0 ? extent.x : (thinAxis == 1 ? extent.y : extent.z)) * 0.5f;
}

bool CBreakingObject::Start(CObjectEntity* object, const CVec3* velocity, bool breakHard, float spread)
{
    // A null object also ends here, so later uses of object need no check. Both early returns come
    // before the record is touched, which leaves it free.
    SgObject* drawable = object ? object->m_renderObject : nullptr;
    if (!drawable || drawable->type != SG_OBJECT_ATOMIC)
        return false;
    auto* atomic = reinterpret_cast<SgAtomic*>(drawable);
    const CBreakableGeometry* data = CBreakableGeometry::Of(atomic->geometry);
    if (!data)
        return false;

    // The record must hold no pieces at this point, because BuildPieces overwrites the pointer.
    BuildPieces(*data, breakHard);
    SgMatrix world{};
    world.right = {1.0f, 0.0f, 0.0f};
    world.up = {0.0f, 1.0f, 0.0f};
    world.at = {0.0f, 0.0f, 1.0f};
    if (SgFrame* frame = SgAtomicGetFrame(atomic))
        world = *SgFrameGetWorldMatrix(frame);
    ScatterPieces(world, velocity, spread);

    hard = breakHard ? 1 : 0;
    inUse = 1;
    age = 0;
    sparks = object->Tuning().byte5;
    renderPass = (object->m_flags & ENTITY_FLAG_MODEL_BIT1) ? 1 : 0;

    CBoundingBox box;
    box.Set(CVec3(0.0f, 0.0f, 0.0f), CVec3(0.0f, 0.0f, 0.0f));
    if (const CCollisionShape* shape = object->GetCollisionShape())
        box = shape->box;
    CVec3 probe;
    // For a box from z -1 to 3 the first branch probes from local height 1.25, turned with the
    // object; the second adds -0.75 along world z. Without a collision shape the box is a point,
    // which leaves just the lift of 0.25.
    if (data->probeFromBoxCentre) {
        const CVec3 local((box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f,
                          box.min.z + (box.max.z - box.min.z) * 0.5f + 0.25f);
        if (object->m_matrix)
            probe = MultiplyPoint(*object->m_matrix, local);
        else
            object->m_placement.TransformPoint(probe, local);
    } else {
        probe = PieceV(world.pos) + CVec3(0.0f, 0.0f, box.min.z + 0.25f);
    }

    CCollisionContact hit{};
    CWorldEntity* ground = nullptr;
    if (CWorldGrid::TraceVertical(probe, hit, ground, true, false, false, false, false, kNoGround)) {
        groundHeight = hit.point.z;
        // A normal with all three parts near zero has no direction, so straight up replaces it;
        // the settling turn in Update needs a usable one.
        const bool flat = std::fabs(hit.normal.x) < 0.01f && std::fabs(hit.normal.y) < 0.01f &&
                          std::fabs(hit.normal.z) < 0.01f;
        groundNormal = flat ? CVec3(0.0f, 0.0f, 1.0f) : hit.normal;
    } else {
        groundHeight = kNoGround;
        groundNormal = CVec3(0.0f, 0.0f, 1.0f);
    }
    return true;
}

// A hard break makes one piece of each triangle, a soft one groups triangles by material: 12
// triangles and 2 materials give 12 pieces or 2. A material that no triangle uses yields an empty
// piece without a texture.
void CBreakingObject::BuildPieces(const CBreakableGeometry& data, bool breakHard)
{
    pieceCount = breakHard ? data.triangleCount : data.materialCount;
    pieces = pieceCount > 0 ? new CBreakingPiece[static_cast<size_t>(pieceCount)] : nullptr;
    for (int32_t i = 0; i < pieceCount; ++i) {
        CBreakingPiece& piece = pieces[i];
        piece.triangleCount = 0;
        piece.texture = nullptr;
        piece.life = 256 + GameRandomBelow(32);
        int32_t size = 1;
        if (!breakHard) {
            size = 0;
            for (uint16_t j = 0; j < data.triangleCount; ++j)
                size += data.triangleMaterials[j] == i ? 1 : 0;
        }
        piece.triangles = size > 0 ? new CBreakingPiece::Triangle[static_cast<size_t>(size)]() : nullptr;
    }

    float* light = CBreakingObjectManager::ambient;
    // The values are static, so under a vision mode the ones stored by the last ordinary break
    // still apply.
    if (!CPostProcessing::IsVisionModeOn()) {
        light[0] = CEnvironmentCycle::QueryAmbientRed() * 255.0f;
        light[1] = CEnvironmentCycle::QueryAmbientGreen() * 255.0f;
        light[2] = CEnvironmentCycle::QueryAmbientBlue() * 255.0f;
    }

    for (uint16_t j = 0; j < data.triangleCount; ++j) {
        const uint16_t material = data.triangleMaterials[j];
        CBreakingPiece& piece = pieces[breakHard ? j : material];
        // triangleCount doubles as the write index. It ends equal to the size counted above,
        // because both passes group triangles the same way.
        CBreakingPiece::Triangle& out = piece.triangles[piece.triangleCount++];
        const CVec3& lighting = data.materialLighting[material];
        for (int32_t k = 0; k < 3; ++k) {
            const uint16_t vertex = data.triangles[j][k];
            out.positions[k] = data.vertices[vertex];
            out.uv[k][0] = data.texCoords[vertex].u;
            out.uv[k][1] = data.texCoords[vertex].v;
            const CBreakableGeometry::Colour& c = data.colours[vertex];
            out.colours[k][0] = PieceColourByte(light[0] + lighting.x * static_cast<float>(c.r));
            out.colours[k][1] = PieceColourByte(light[1] + lighting.y * static_cast<float>(c.g));
            out.colours[k][2] = PieceColourByte(light[2] + lighting.z * static_cast<float>(c.b));
        }
        piece.texture = data.textures[material];
    }
    // References are taken after the fill, one for each piece, since a soft piece is assigned its
    // texture once per triangle while FreePieces gives back just one.
    for (int32_t i = 0; i < pieceCount; ++i)
        if (pieces[i].texture)
            SgTextureAddRef(pieces[i].texture);
}

void CBreakingObject::ScatterPieces(const SgMatrix& frame, const CVec3* velocity, float spread)
{
    for (int32_t i = 0; i < pieceCount; ++i) {
        CBreakingPiece& piece = pieces[i];
        piece.matrix = frame;
        piece.Recentre();
        if (velocity) {
            piece.velocity = *velocity;
            if (spread != 0.0f) {
                piece.velocity.x += PieceSpread(spread);
                piece.velocity.y += PieceSpread(spread);
                piece.velocity.z += PieceSpread(spread);
            }
        } else {
            piece.velocity.x = PieceSpread(spread);
            piece.velocity.y = PieceSpread(spread);
            piece.velocity.z = PieceSpread(spread);
        }
        piece.spinRate = 3.0f + 3.0f * GameRandomUnit();
        piece.spinAxis = PieceRandomUnitVector();
        piece.landed = 0;
    }
}

// Movement scales with step, but life and age count calls.
void CBreakingObject::Update(float step)
{
    bool anyLife = false;
    for (int32_t i = 0; i < pieceCount; ++i) {
        CBreakingPiece& piece = pieces[i];
        if (!piece.landed) {
            piece.velocity.z -= 0.008f * step;
            piece.matrix.pos = PieceS(PieceV(piece.matrix.pos) + piece.velocity * step);
            if (age > 4) {
                // Turn the thin side toward the ground so the piece settles flat.
                const CVec3 axis = PieceV(PieceRow(piece.matrix, piece.thinAxis));
                // Rounding can push the dot product just past 1, where acos would return NaN.
                const float angle = std::acos(std::clamp(CVec3::Dot(groundNormal, axis), -1.0f, 1.0f));
                const CVec3 turnAxis = PieceUnit(CVec3::Cross(axis, groundNormal));
                // With the axis parallel or opposite to the normal, the cross product is zero and
                // offers nothing to turn about; the piece lies flat either way.
                if (std::fabs(angle) > 0.01f && turnAxis.LengthSquared() > 0.0f) {
                    const SgV3d position = piece.matrix.pos;
                    const SgV3d about = PieceS(turnAxis);
                    // Turns one twentieth of the remaining angle per unit of step: 90 degrees off
                    // gives 4.5 at step 1, and the turn slows as the piece lines up.
                    const float degrees = angle * kPieceRadiansToDegrees * 0.05f * step;
                    SgMatrixRotate(&piece.matrix, &about, degrees, SG_COMBINE_POST);
                    piece.matrix.pos = position;
                }
            } else {
                const SgV3d about = PieceS(piece.spinAxis);
                SgMatrixRotate(&piece.matrix, &about, piece.spinRate * step, SG_COMBINE_PRE);
            }
            if (groundHeight > piece.matrix.pos.z - piece.halfThickness)
                BouncePiece(piece, groundNormal, step, groundHeight);
        }
        piece.life = piece.life - 1 < 1 ? 0 : piece.life - 1;
        anyLife = anyLife || piece.life > 0;
    }
    // A record that was started without pieces is also freed here, on its first update.
    if (!anyLife)
        FreePieces();
    ++age;
}

void CBreakingObject::BouncePiece(CBreakingPiece& piece, const CVec3& normal, float step, float ground)
{
    // The factor 1.7 cancels the velocity along the normal and gives back 0.7 of it. Falling at
    // (0, 0, -1) on level ground becomes (0, 0, 0.7), and the damping below leaves about 0.56.
    CVec3 reflected = piece.velocity - normal * (2.0f * 0.85f * CVec3::Dot(piece.velocity, normal));
    const float speed = reflected.Length();
    reflected = reflected + PieceRandomUnitVector() * (0.05f * step);
    piece.velocity = PieceUnit(reflected) * speed * 0.8f;
    piece.matrix.pos.z = ground + piece.halfThickness;
    piece.spinRate = 0.0f;
    // Compares the speed before damping. Once landed is set, Update no longer moves the piece but
    // still counts its life down.
    if (speed < 0.05f) {
        piece.landed = 1;
        // Cuts life to just above the hard fade limit of 31, so the piece starts to fade soon
        // after it lands.
        if (hard)
            piece.life = 32 + GameRandomBelow(32);
    }
    if (hard)
        return;

    const CVec3 at = PieceV(piece.matrix.pos);
    if (CFxEffectInstance* dust = CFxSystem::PreCreated(CFxSystem::FX_SMOKE_EXPAND)) {
        const CFxParticleParams params(1.0f, 1.0f, 1.0f, 0.1f, 0.3f, 0.0f, 0.15f);
        for (int32_t i = 0; i < 4; ++i) {
            const float dx = GameRandomUnit() - 0.5f;
            const float dy = GameRandomUnit() - 0.5f;
            const float vx = 0.3f * GameRandomUnit() - 0.15f;
            const float vy = 0.3f * GameRandomUnit() - 0.15f;
            dust->EmitParticle(at + CVec3(dx, dy, 0.0f), CVec3(vx, vy, 0.0f), params, 0, 0.0f, -1.0f, 1.2f, 0.6f);
        }
    }
    if (sparks)
        CFxSystem::EmitSparks(at, CVec3(0.0f, 0.0f, 1.0f), static_cast<int32_t>(100.0f * piece.velocity.Length()), 1,
                              2.0f, CVec3(0.0f, 0.0f, 0.0f), 0.4f, 1.0f);
}

void CBreakingObject::Render()
{
    CFxParticleBatch& batch = gFxParticleBatch;
    bool begun = false;
    for (int32_t i = 0; i < pieceCount; ++i) {
        const CBreakingPiece& piece = pieces[i];
        SgRaster* raster = piece.texture ? piece.texture->raster : nullptr;
        // The batch is shared, so its raster says nothing until this call has begun one of its
        // own. Neighbouring pieces with the same raster go into one batch.
        if (!begun || raster != batch.raster) {
            if (begun)
                batch.Flush();
            batch.Begin(raster, nullptr, raster ? uint32_t{SG_IM3D_VERTEX_UV} : 0u);
            begun = true;
        }
        int32_t alpha = 255;
        // Hard pieces fade from 31 * 8 = 248, soft ones from 127 * 2 = 254. Life 0 gives alpha 0,
        // so a finished piece is invisible while others in the record live on.
        if (hard ? piece.life <= 31 : piece.life <= 127)
            alpha = hard ? piece.life * 8 : piece.life * 2;
        for (uint16_t j = 0; j < piece.triangleCount; ++j) {
            const CBreakingPiece::Triangle& t = piece.triangles[j];
            uint8_t colours[3][4];
            for (int32_t k = 0; k < 3; ++k) {
                colours[k][0] = t.colours[k][0];
                colours[k][1] = t.colours[k][1];
                colours[k][2] = t.colours[k][2];
                colours[k][3] = static_cast<uint8_t>(alpha);
            }
            const float uv[6] = {t.uv[0][0], t.uv[0][1], t.uv[1][0], t.uv[1][1], t.uv[2][0], t.uv[2][1]};
            const SgMatrix& m = piece.matrix;
            batch.AddTriangle(colours, PieceApply(m, t.positions[0]), PieceApply(m, t.positions[1]),
                              PieceApply(m, t.positions[2]), uv);
        }
    }
    batch.Flush();
}

void CBreakingObject::FreePieces()
{
    for (int32_t i = 0; i < pieceCount; ++i) {
        if (pieces[i].texture)
            SgTextureDestroy(pieces[i].texture);
        delete[] pieces[i].triangles;
    }
    delete[] pieces;
    pieces = nullptr;
    pieceCount = 0;
    inUse = 0;
}

// Releases nothing, so it suits records that hold no pieces; Shutdown goes through FreePieces
// instead.
void CBreakingObjectManager::ClearAll()
{
    for (CBreakingObject& record : records)
        record.inUse = 0;
}

bool CBreakingObjectManager::StartBreaking(CObjectEntity* object, const CVec3& velocity, bool hard, float spread)
{
    // Only the first free record is tried. Start sets inUse on success alone, so a refused object
    // leaves the record available.
    for (CBreakingObject& record : records)
        if (!record.inUse)
            return record.Start(object, &velocity, hard, spread);
    return false;
}

void CBreakingObjectManager::Update(float step)
{
    for (CBreakingObject& record : records)
        if (record.inUse)
            record.Update(step);
}

void CBreakingObjectManager::Render(int32_t pass)
{
    SgRenderStateSet(RS_VERTEX_ALPHA, 1);
    SgRenderStateSet(RS_SRC_BLEND, BLEND_SRC_ALPHA);
    SgRenderStateSet(RS_DEST_BLEND, BLEND_INV_SRC_ALPHA);
    SgRenderStateSet(RS_FOG_ENABLE, 1);
    // Depth writes are off so that half-faded pieces do not hide what is drawn behind them later.
    SgRenderStateSet(RS_DEPTH_WRITE, 0);
    for (CBreakingObject& record : records)
        if (record.inUse && record.renderPass == pass && record.pieceCount > 0)
            record.Render();
}

void CBreakingObjectManager::Shutdown()
{
    for (CBreakingObject& record : records)
        if (record.inUse)
            record.FreePieces();
}
