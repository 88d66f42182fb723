/*
 * Reads scatter definitions from a data file and places small models on the triangles whose
 * surface matches. A fixed set of records moves between the free list and the placement list of
 * the definition that used them, so Init must fill the free list before anything can be placed.
 * PlaceOnTriangle hands a triangle to the matching definitions, PlaceOnDefinition picks the points
 * and CreateObject builds an entity there and ties it to the triangle. RemoveForTriangle finds the
 * records by that tie and returns them. The counts of aligned placements and temporary objects
 * limit what can be made and must follow creation and removal.
 */
#include "Code/objects/ProceduralObjects.h"

#include <cmath>
#include <cstdio>

#include "Code/Core/BuildingEntity.h"
#include "Code/Core/CurrentArea.h"
#include "Code/Core/DataFileLoader.h"
#include "Code/Core/DataNeeds.h"
#include "Code/Core/FileAccess.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/SurfaceTable.h"
#include "Code/Core/WorldGrid.h"
#include "Code/camera/GameCamera.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/render/ProcSurfaceManager.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgMatrix.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/ObjectTuning.h"

CProceduralDefinition CProceduralObjects::ms_definitions[kDefinitionCount];
int32_t CProceduralObjects::ms_definitionCount = 0;
CProceduralPlacement CProceduralObjects::ms_records[kPlacementCount];
CIntrusiveList CProceduralObjects::ms_free;
int32_t CProceduralObjects::ms_alignedCount = 0;

namespace {

constexpr float kDegreesToRadians = 3.14159265f / 180.0f;

// The debug output of the placement: discarded.
void ReturnSelf(const char*) {}

// Linear blend: t of 0 gives low and t of 1 gives high, so 2 and 6 with t 0.25 give 3. Nothing
// clamps t.
float Between(float low, float high, float t) { return low + (high - low) * t; }

// The triangle's vertex sums plus the model id as an unsigned seed; negative sums give 0.
uint32_t TriangleSeed(const CVec3 v[3], int32_t model)
{
    const float sum = (v[0].x + v[0].y + v[0].z) + (v[1].x + v[1].y + v[1].z) + (v[2].x + v[2].y + v[2].z) +
                      static_cast<float>(model);
    // Written as a negated test so that a NaN sum also gives 0. Converting a negative or too large
    // float to an unsigned integer is undefined in C++, so both ends are cut off before the cast.
    if (!(sum > 0.0f))
        return 0;
    if (sum >= 4294967296.0f)
        return 0xFFFFFFFFu;
    return static_cast<uint32_t>(sum);
}

void DeleteEntity(CWorldEntity* entity)
{
    // The entity must leave the world grid before it is deleted, or the grid would keep a pointer
    // to freed memory.
    entity->DestroyDrawable();
    CWorldGrid::RemoveEntity(entity);
    delete entity;
}

}   // namespace

void CProceduralObjects::Init()
{
    // Nothing placed by the old definitions is left behind: no record is listed now.
    Shutdown();
    // Shutdown has emptied the free list and the lists of the definitions in use, which is what
    // allows the records to be added here as unlisted nodes.
    for (CProceduralPlacement& record : ms_records) {
        record.entity = nullptr;
        record.triangle = nullptr;
        record.aligned = 0;
        ms_free.AddUnlistedToHead(&record);
    }
    // The assignment also overwrites the placement list, so it must come after Shutdown has taken
    // the records out of it.
    for (CProceduralDefinition& definition : ms_definitions)
        definition = CProceduralDefinition{};
    ms_definitionCount = 0;
    OsFile* file = CFileAccess::Open("data\\procobj.dat", "r");
    // A missing file is logged and leaves no definitions, so later calls place nothing.
    if (!file)
        CDataNeeds::LogMissing("data\\procobj.dat");
    if (file) {
        while (const char* line = CDataFileLoader::NextCleanLine(file)) {
            if (*line == '#' || *line == '\0')
                continue;
            if (ms_definitionCount >= kDefinitionCount)
                break;
            // The result is ignored: a line that is refused uses no slot and reading goes on with
            // the next one.
            ReadDefinitionLine(line);
        }
        CFileAccess::Close(file);
    }
    ms_alignedCount = 0;
}

bool CProceduralObjects::ReadDefinitionLine(const char* line)
{
    if (ms_definitionCount >= kDefinitionCount)
        return false;
    // The width 63 in the scan format leaves room for the terminating zero in these 64-byte
    // buffers; change both together.
    char surfaceName[64] = {};
    char modelName[64] = {};
    float spacing = 0.0f, minDistance = 0.0f;
    int32_t rotationMin = 0, rotationMax = 0;
    float scaleMin = 0.0f, scaleMax = 0.0f, heightMin = 0.0f, heightMax = 0.0f, offsetMin = 0.0f, offsetMax = 0.0f;
    int32_t align = 0, grid = 0;
    const int32_t read = std::sscanf(line, "%63s %63s %f %f %d %d %f %f %f %f %f %f %d %d", surfaceName, modelName,
                                     &spacing, &minDistance, &rotationMin, &rotationMax, &scaleMin, &scaleMax,
                                     &heightMin, &heightMax, &offsetMin, &offsetMax, &align, &grid);
    // A step of 0 or less would never end the grid and make the density infinite.
    if (read != 14 || !(spacing > 0.0f))
        return false;
    // The slot is taken after the line has passed its checks, so a refused line leaves the count
    // unchanged.
    CProceduralDefinition& d = ms_definitions[ms_definitionCount++];
    d = CProceduralDefinition{};
    d.surface = static_cast<uint8_t>(CSurfaceTable::GetSurfaceId(surfaceName));
    int32_t model = -1;
    // An unknown model still takes a slot. Its model of -1 makes PlaceOnDefinition return 0 before
    // it looks anything up.
    if (!CModelDefStore::FindByName(modelName, &model))
        model = -1;
    d.model = model;
    d.spacing = spacing;
    // Objects per square unit: a spacing of 2 gives 0.25, so a triangle of area 10 is due 2.5
    // objects.
    d.density = 1.0f / (spacing * spacing);
    // Capped first and squared afterwards, to be compared with a squared length: 100 in the file
    // becomes 80 and is kept as 6400.
    const float distance = std::fmin(minDistance, kMaxMinDistance);
    d.minDistance2 = distance * distance;
    d.rotationMin = static_cast<float>(rotationMin) * kDegreesToRadians;
    d.rotationMax = static_cast<float>(rotationMax) * kDegreesToRadians;
    d.scaleMin = scaleMin;
    d.scaleMax = scaleMax;
    d.heightScaleMin = heightMin;
    d.heightScaleMax = heightMax;
    d.offsetMin = offsetMin;
    d.offsetMax = offsetMax;
    d.align = static_cast<uint8_t>(align);
    d.grid = static_cast<float>(grid);
    return true;
}

void CProceduralObjects::Shutdown()
{
    // Definitions, aligned flags and the aligned count keep their values here; Init resets them.
    // With the free list empty, CreateObject fails until Init has run again.
    for (int32_t i = 0; i < ms_definitionCount; ++i) {
        CProceduralDefinition& definition = ms_definitions[i];
        while (auto* record = static_cast<CProceduralPlacement*>(definition.placements.PopHead())) {
            if (record->entity)
                DeleteEntity(record->entity);
            record->entity = nullptr;
            record->triangle = nullptr;
        }
    }
    ms_free.Clear();
}

uint8_t CProceduralObjects::PlaceOnTriangle(CProcSurfaceTriangle* triangle)
{
    int32_t placed = 0;
    // Several definitions may name the same surface, and each adds its own objects to the
    // triangle.
    for (int32_t i = 0; i < ms_definitionCount; ++i)
        if (ms_definitions[i].surface == triangle->surface)
            placed += PlaceOnDefinition(ms_definitions[i], triangle);
    return static_cast<uint8_t>(placed);
}

void CProceduralObjects::Unplace(CProceduralPlacement* record)
{
    // The caller must already have taken the record out of its definition's list, because the node
    // is linked into the free list here. The temporary count drops for objects and not for
    // buildings, matching how CreateObject raised it.
    CWorldEntity* entity = record->entity;
    if (entity && entity->GetType() == ENTITY_TYPE_OBJECT && CObjectEntity::temporaryCount > 0)
        --CObjectEntity::temporaryCount;
    ms_free.AddToHead(record);
    if (entity)
        DeleteEntity(entity);
    record->entity = nullptr;
    record->triangle = nullptr;
    // Gives the aligned place back, so that CreateObject can tilt another object under
    // kAlignedLimit.
    if (record->aligned) {
        record->aligned = 0;
        if (ms_alignedCount > 0)
            --ms_alignedCount;
    }
}

void CProceduralObjects::RemoveForTriangle(CProcSurfaceTriangle* triangle)
{
    for (int32_t i = 0; i < ms_definitionCount; ++i) {
        CProceduralDefinition& definition = ms_definitions[i];
        // PlaceOnTriangle chose by the same test, so the triangle's surface must not change
        // between placing and removing, or its records would be passed over.
        if (definition.surface != triangle->surface)
            continue;
        for (CIntrusiveListNode* n = definition.placements.head; n;) {
            // Taken before the record moves: Unplace links the node into the free list, and
            // following its new link would lead the walk there.
            CIntrusiveListNode* next = n->next;
            auto* record = static_cast<CProceduralPlacement*>(n);
            if (record->triangle == triangle) {
                definition.placements.Remove(record);
                Unplace(record);
            }
            n = next;
        }
    }
}

int32_t CProceduralObjects::PlaceOnDefinition(CProceduralDefinition& definition, CProcSurfaceTriangle* triangle)
{
    if (definition.model < 0)
        return 0;
    const CVec3& a = triangle->vertices[0];
    const CVec3& b = triangle->vertices[1];
    const CVec3& c = triangle->vertices[2];
    const CVec3 centroid = (a + b + c) * 0.3333f;
    // Too close to the camera: the triangle gets nothing from this definition. The distance is
    // measured from the triangle's middle, not from the points.
    if ((centroid - CGameCamera::GetPosition()).LengthSquared() < definition.minDistance2)
        return 0;
    // The cross product is as long as twice the triangle's area and points along its normal; the
    // order of the factors decides which side counts as up.
    const CVec3 n = CVec3::Cross(c - a, b - a);
    const float length = n.Length();
    // Refuses a triangle without area before the division below.
    if (!(length > 0.0f))
        return 0;
    const CVec3 u = n * (1.0f / length);
    int32_t placed = 0;

    if (definition.grid == 0.0f) {
        // The shared generator is about to be reseeded from the triangle. A number drawn
        // beforehand seeds it again afterwards, so other users do not continue from the triangle's
        // sequence. The break in the loop still reaches that reseeding.
        const uint32_t restore = static_cast<uint32_t>(GameRandom());
        GameRandomSeed(TriangleSeed(triangle->vertices, definition.model));
        // A spacing far below the scenery's makes k so large that subtracting 1 no longer changes it. Nothing is
        // lost by stopping at the first object that cannot be made: what stops it (the records, the aligned
        // matrices, the temporary objects, the model, the pools) stops every later one, and the generator is
        // seeded again below.
        for (float k = length * 0.5f * definition.density; k > 0.0f; k -= 1.0f) {
            // Half of length is the area, so k starts as the number of objects due. With 2.5, the
            // passes at 2.5 and 1.5 place one each, and the pass at 0.5 places one when the random
            // number is below 0.5.
            const float threshold = k < 1.0f ? GameRandomUnit() : 1.0f;
            if (k > threshold) {
                const float r = GameRandomUnit();
                const float r2 = GameRandomUnit();
                // The vertex weights are 1 - r, r * (1 - r2) and r * r2. They add up to 1, so the
                // point stays in the triangle: with both numbers 0.5 they are 0.5, 0.25 and 0.25.
                const CVec3 p = a + (b - a) * r + (c - b) * (r * r2);
                if (!CreateObject(definition, triangle, p.x, p.y, p.z, u))
                    break;
                ++placed;
            }
        }
        GameRandomSeed(restore);
        return placed;
    }

    // A vertical triangle has no height for a grid point.
    if (u.z == 0.0f)
        return 0;
    // Grid points are multiples of the spacing in world coordinates, so neighbouring triangles
    // share one lattice. The positions follow from the triangle alone, while the draws in
    // CreateObject come from the generator as it stands.
    const float s = definition.spacing;
    const float minX = std::fmin(a.x, std::fmin(b.x, c.x)), maxX = std::fmax(a.x, std::fmax(b.x, c.x));
    const float minY = std::fmin(a.y, std::fmin(b.y, c.y)), maxY = std::fmax(a.y, std::fmax(b.y, c.y));
    // An exclusive end: with spacing 5 and x from 12 to 23 the walk starts at 10 and ends before
    // 25, visiting 10, 15 and 20. From -12 it starts at -10, the first multiple inside.
    const float endX = s * (std::trunc(maxX / s) + 1.0f);
    const float endY = s * (std::trunc(maxY / s) + 1.0f);
    const float plane = CVec3::Dot(u, a);
    // The walk ends where no more objects can be made (as above), where the step no longer moves a coordinate,
    // and after kMaxGridPoints points: a step that fine is far below any scenery's spacing.
    int32_t points = 0;
    for (float x = s * std::trunc(minX / s); x < endX && x + s != x; x += s) {
        for (float y = s * std::trunc(minY / s); y < endY && y + s != y; y += s) {
            if (++points > kMaxGridPoints)
                return placed;
            // Three edge tests; a point exactly on an edge passes. They accept the inside of a
            // triangle whose vertices run clockwise seen from above, which is the winding that
            // makes u.z positive.
            if ((c.x - x) * (a.y - c.y) + (c.x - a.x) * (c.y - y) > 0.0f)
                continue;
            if ((a.y - y) * (a.x - b.x) + (a.x - x) * (b.y - a.y) > 0.0f)
                continue;
            if ((b.y - y) * (b.x - c.x) + (b.x - x) * (c.y - b.y) > 0.0f)
                continue;
            // Solves the plane equation Dot(u, p) = plane for the height at x and y.
            const float z = (plane - u.x * x - u.y * y) / u.z;
            if (!CreateObject(definition, triangle, x, y, z, u))
                return placed;
            ++placed;
        }
    }
    return placed;
}

bool CProceduralObjects::CreateObject(CProceduralDefinition& definition, CProcSurfaceTriangle* triangle, float x,
                                      float y, float z, const CVec3& normal)
{
    // Tilting is kept for ground steeper than about 18 degrees, where the normal's z falls below
    // 0.95. The limit is tested before a record is taken, so this exit has nothing to give back.
    const bool aligned = definition.align && normal.z < kAlignNormalZ;
    if (aligned && ms_alignedCount >= kAlignedLimit) {
        ReturnSelf("Cannot create procedural object aligned to surface - no matrices left\n");
        return false;
    }
    auto* record = static_cast<CProceduralPlacement*>(ms_free.PopHead());
    if (!record)
        return false;
    CModelDef* model = CModelDefStore::Get(definition.model);
    if (!model) {
        // From the PopHead on, a failing exit must return the record, or it would be lost to both
        // lists.
        ms_free.AddToHead(record);
        return false;
    }
    // A model with object tuning becomes a temporary object and counts against that limit; another
    // becomes a building. At the limit entity stays null and the record goes back.
    const bool isObject = CObjectTuningStore::Get(model->objectTuning) != nullptr;
    CWorldEntity* entity = nullptr;
    if (!isObject) {
        CBuildingEntity* building = new CBuildingEntity;
        if (building)
            building->SetModelIndexOnly(definition.model);
        entity = building;
    } else if (CObjectEntity::temporaryCount < CObjectEntity::kTemporaryLimit) {
        CObjectEntity* object = CObjectEntity::Create(definition.model);
        if (object) {
            object->ownerKind = OBJECT_OWNER_HELD;
            object->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
            ++CObjectEntity::temporaryCount;
        }
        entity = object;
    }
    if (!entity) {
        ms_free.AddToHead(record);
        return false;
    }
    if (CSurfaceTable::ms_table.GetFlagBit15(definition.surface))
        entity->m_flags |= kEntityFlagSurfaceBit15;
    entity->m_flags |= kEntityFlagProcedural;

    // Four numbers are drawn for objects and buildings alike, though objects ignore the two for
    // scale. Changing the number or order of draws would change the layout of seeded triangles.
    const float t1 = GameRandomUnit();
    const float t2 = GameRandomUnit();
    const float t3 = GameRandomUnit();
    const float t4 = GameRandomUnit();
    const float rotation = Between(definition.rotationMin, definition.rotationMax, t3);
    const float offset = Between(definition.offsetMin, definition.offsetMax, t4);
    // The lowest point of the collision box. Subtracting it rests the model's bottom on the
    // ground: with base -0.5, offset 0.1 and ground at 10, the origin goes to 10.6 and the bottom
    // to 10.1.
    const float base = model->colShape ? model->colShape->box.min.z : 0.0f;

    record->aligned = 0;
    if (aligned) {
        const CVec3 heading(std::cos(rotation), std::sin(rotation), 0.0f);
        CPlacementMatrix m;
        m.MakeIdentity();
        // Both cross products are perpendicular to the normal, so the model stands along it and
        // rotation turns it about that axis.
        m.forward = CVec3::Cross(normal, heading).MakeUnit();
        m.right = CVec3::Cross(m.forward, normal).MakeUnit();
        m.up = normal;
        // Offset and base act along the normal here, and along world z in the upright case.
        m.position = CVec3(x, y, z) + normal * (offset - base);
        entity->EnsureMatrix();
        entity->AdoptMatrix(m);
        record->aligned = 1;
        ++ms_alignedCount;
    } else {
        const CVec3 position(x, y, z + offset - base);
        if (entity->m_matrix) {
            entity->m_matrix->MakeRotationXYZ(0.0f, 0.0f, rotation);
            entity->m_matrix->position = position;
        } else {
            entity->m_placement.position = position;
            entity->m_placement.heading = rotation;
        }
    }

    entity->m_area = static_cast<uint8_t>(currentArea);
    // The placement is final by now, so the drawable and the world grid both start from the right
    // position.
    entity->SetAtRest(true);
    entity->CreateDrawable();
    entity->WritePlacementToRenderObject();
    CWorldGrid::AddEntity(entity);
    record->entity = entity;
    record->triangle = triangle;
    definition.placements.AddUnlistedToHead(record);   // just taken off the free list

    if (!isObject) {
        const float s = Between(definition.scaleMin, definition.scaleMax, t1);
        const float sz = Between(definition.heightScaleMin, definition.heightScaleMax, t2);
        SgMatrix* frame = entity->DrawableFrameMatrix();
        // Scales the drawable's frame, after the placement was written to it; the entity's own
        // placement and collision stay unscaled.
        if (frame && (s != 1.0f || sz != 1.0f)) {
            frame->right = SgV3dScale(frame->right, s);
            frame->up = SgV3dScale(frame->up, s);
            frame->at = SgV3dScale(frame->at, sz);
            // Keeps the bottom in place: with base -0.5 and sz 2 the bottom would sink to -1.0, so
            // the frame rises by 0.5.
            frame->pos.z -= sz * base - base;
            SgMatrixMarkChanged(frame);
        }
    }
    return true;
}
