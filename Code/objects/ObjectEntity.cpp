/*
 * Builds world objects from a model, a dummy or a ped's held item, prepares and draws them each
 * frame, and removes them from the object pool. The model and dummy constructors set the model
 * index first and then run CommonInit, which copies the model's tuning record into the physical
 * fields; the damage code reads the same record through Tuning. Create and CreateFromDummy take a
 * pool slot, the removal helpers unlink an object from the world grid before deleting it, and the
 * destructor gives back the references, list nodes and tracked pointers the object holds. Held
 * objects follow a bone of their ped.
 */
#include "Code/objects/ObjectEntity.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Code/Core/DummyEntity.h"
#include "Code/Core/FrameClock.h"
#include "Code/camera/GameCamera.h"
#include "Code/render/GamePlugins.h"
#include "Code/render/SceneLights.h"
#include "Code/worldfx/DynamicLights.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/ShadowStore.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/Core/NameKey.h"
#include "Code/Core/WorldGrid.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/gameplay/GarageManager.h"
#include "Code/hud/RadarMap.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/render/GamePipelines.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgAnimHierarchy.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgGeometry.h"
#include "Code/scene/SgMaterial.h"
#include "Code/scene/ClumpAnimState.h"
#include "Code/render/SceneUtils.h"
#include "Code/render/TextureDictPool.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/ModelType.h"
#include "Code/scene/SgTexture.h"
#include "Code/script/ScriptBrains.h"
#include "Code/streaming/CollisionFiles.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/peds/PedEntity.h"
#include "Code/worldfx/MirrorPass.h"
#include "Code/worldfx/WaterCreatures.h"

namespace {

// ApplyTuning sets these two bits together, so an object made immovable there carries both.
constexpr uint32_t kPhysImmovable = PHYS_FIXED | PHYS_COLLIDES_AS_FIXED;

// A null model gives false, so callers can pass GetModel() without a test of their own.
bool ModelNamed(const CModelDef* model, const char* name)
{
    return model && model->nameKey == NameKeyUpperCase(name);
}

bool ModelNamedAny(const CModelDef* model, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (ModelNamed(model, name))
            return true;
    return false;
}

bool IsAtomicOfSpecialKind(const CModelDef* model, std::initializer_list<int32_t> kinds)
{
    // The kind is asked of atomic models only; a model of another type gives false whatever its
    // flag bits hold.
    if (!model || model->GetModelType() != MODEL_TYPE_ATOMIC)
        return false;
    for (int32_t kind : kinds)
        if (model->SpecialKind() == kind)
            return true;
    return false;
}

// Special kinds of the definition's flag bits 11-14: 0x800 is 1, 0x1000 is 2, 0x5800 is 11.
constexpr int32_t kSpecialKind0x800 = 1;
constexpr int32_t kSpecialKind0x1000 = 2;
constexpr int32_t kSpecialKind0x5800 = 11;

// Either the name or the special kind is enough. CommonInit turns the answer into the kLamp flag.
bool IsLampModel(const CModelDef* model)
{
    return ModelNamedAny(model, {"MTraffic1", "MTraffic2", "vgsstriptlights1", "lamppost1", "lamppost2", "lamppost3",
                                 "doublestreetlght1", "mlamppost"}) ||
           IsAtomicOfSpecialKind(model, {kSpecialKind0x800, kSpecialKind0x1000});
}

// The record of an object made without a model: immovable and never knocked loose.
CObjectTuning UntunedRecord()
{
    CObjectTuning t{};
    // 99999 lies above the 99998 limit from which ApplyTuning treats a record as immovable. value7
    // at 1 lets TakeDamage apply damage unscaled.
    t.value1 = t.value2 = 99999.0f;
    t.value3 = 0.99f;
    t.derived = 1599.98f;
    t.value6 = 10000.0f;
    t.value7 = 1.0f;
    return t;
}

// Record 0 of the tuning store, or its built-in values when the store is not written yet.
const CObjectTuning& RecordZero()
{
    // Static because ApplyTuning keeps the address of what this function returns. The store is
    // tested at each call, so an object made before the store is filled keeps pointing at the
    // built-in record.
    static CObjectTuning builtIn = [] {
        CObjectTuning t = UntunedRecord();
        t.value4 = 0.1f;
        t.value6 = 0.0f;
        t.byte3 = 2;
        return t;
    }();
    return CObjectTuningStore::ms_count > 0 ? CObjectTuningStore::ms_records[0] : builtIn;
}

const CCollisionShape* ShapeOf(const CModelDef* model) { return model ? model->colShape : nullptr; }

} // namespace

const CObjectTuning& CObjectEntity::Tuning() const
{
    // Static so that the returned reference outlives the call. Callers can read the tuning without
    // a null test, even for an object made without a model.
    static const CObjectTuning untuned = UntunedRecord();
    return tuning ? *tuning : untuned;
}

CObjectEntity::CObjectEntity()
{
    // CommonInit makes the game the owner, so the owner is set after it.
    CommonInit(false);
    ownerKind = OBJECT_OWNER_NONE;
}

CObjectEntity::CObjectEntity(int32_t model, bool createRenderObject)
{
    // The model index must be in place before CommonInit, which finds the tuning record and the
    // collision shape through it.
    if (createRenderObject)
        SetModel(model);
    else
        SetModelIndexOnly(model);
    CommonInit(true);
}

CObjectEntity::CObjectEntity(CDummyEntity* dummy)
{
    // Only the index is set: the render object is not created here but taken over from the dummy.
    SetModelIndexOnly(dummy->m_modelIndex);
    // The dummy's placement (its simple placement made into a full matrix when it has none), written into the
    // frame of the render object the object takes over.
    AdoptMatrix(dummy->GetFullMatrix());
    if (dummy->m_renderObject)
        AttachDrawable(dummy->m_renderObject, true);
    // The dummy lets go of the render object once this object has it, so the two do not both hold
    // it.
    dummy->DetachDrawable();
    CommonInit(true);
    // Copied after CommonInit, which would overwrite the dummy's area with 13.
    m_placementSlot = dummy->m_placementSlot;
    m_area = dummy->m_area;
    // Only the damaged bit comes from the dummy, so an object that was broken before comes back
    // broken; the other flags stay as CommonInit left them.
    m_flags = (m_flags & ~ENTITY_FLAG_DAMAGED) | (dummy->m_flags & ENTITY_FLAG_DAMAGED);
    if (m_renderObject) {
        SgAtomic* atomic = nullptr;
        // A clump is judged by its first atomic alone.
        if (m_renderObject->type == SG_OBJECT_CLUMP)
            atomic = GetFirstAtomic(reinterpret_cast<SgClump*>(m_renderObject));
        else
            atomic = reinterpret_cast<SgAtomic*>(m_renderObject);
        // ApplyLighting looks at this flag: without it an object that is not in the dark gets no
        // lighting of its own.
        if (atomic && !IsBuildingPipelineAtomic(atomic))
            m_flags |= ENTITY_FLAG_LIT_PER_ENTITY;
    }
}

void CObjectEntity::CommonInit(bool withModel)
{
    SetType(ENTITY_TYPE_OBJECT);
    ownerKind = OBJECT_OWNER_GAME;
    // Cleared before ApplyTuning, which returns without writing it when the model has no tuning
    // record; such an object then cannot break.
    breakKind = 0;
    scriptByte = 0;
    SetAtRest(true);
    // Keeps the top six bits and clears the rest before marking the object constructed.
    objectFlags = (objectFlags & 0xFC000000u) | kConstructed;
    CModelDef* model = GetModel();
    if (withModel) {
        ApplyTuning(m_modelIndex);
        const CCollisionShape* shape = ShapeOf(model);
        // Takes a reference on the collision file only when the shape comes from one. The flag
        // records this, so the destructor gives back exactly what was taken.
        if (shape && shape->slot != 0 && !(model->flags & CModelDef::FLAG_COLLISION_IN_MODEL)) {
            CCollisionFiles::AddRef(shape->slot);
            objectFlags |= kHoldsCollisionFile;
        }
        // Puts the centre of mass a fifth of the way up the box: for a box from -1 to 4 it is at
        // 0. This follows ApplyTuning, which decides whether the object is fixed.
        if (shape && IsAtomicOfSpecialKind(model, {kSpecialKind0x800, kSpecialKind0x1000}) && !HasPhys(PHYS_FIXED))
            m_centreOfMass.z = shape->box.min.z + (shape->box.max.z - shape->box.min.z) * 0.2f;
    }
    // ApplyTuning has set this flag for byte2 values 6 and 7, so the test must come after it;
    // these objects collide without spheres.
    if (HasPhys(PHYS_VERTICAL_AXIS_ONLY)) {
        if (CCollisionShape* shape = GetCollisionShape(); shape && shape->data)
            shape->data->numSpheres = 0;
    }
    health = 1000.0f;
    restHeading = kNoRestHeading;
    savedWord = 0;
    pickupAmount = 0;
    pickupValue = 0;
    // -1 stands for none here and in garageIndex and brainIndex; the destructor relies on it when
    // it tests brainIndex and clears the colour model.
    colourModel = -1;
    std::memset(colourIndices, 0, sizeof colourIndices);
    garageIndex = -1;
    lastDamageWeapon = 255;
    fire = nullptr;
    scale = 1.0f;
    // Two four-bit light levels in one byte: 72 is 4 for night in the high half and 8 for day in
    // the low half. PrepareDraw blends them.
    groundLight = 72;
    brainIndex = -1;
    dustUntil = 0;
    remapOwned = false;
    remapTexture = nullptr;
    specialModelNode = nullptr;
    if (model && ModelNamed(model, "bouy"))
        m_physicalFlags |= PHYS_TOUCHING_WATER;
    if (model && model->GetModelType() == MODEL_TYPE_WEAPON)
        m_flags |= ENTITY_FLAG_LIT_PER_ENTITY;
    if (IsLampModel(model))
        objectFlags |= kLamp;
    objectFlags &= ~kTargetable;
    m_area = 13;
    m_physicalFlags &= ~PHYS_ATTACHED_OBJECT;
    // The node just pushed is taken from the head of the list and kept, so the destructor can
    // unlink it without a search.
    if (model && (ModelNamedAny(model, {"mil_samsite", "samsite_SFXRF", "traincross2", "traincross1", "MagnoCrane_03",
                                        "TwrCrane_M_02", "quarry_cranearm"}) ||
                  CGarageManager::IsGarageDoorModel(m_modelIndex)))
        if (PushEntityDoubleList(CWorldGrid::animatedObjectList, this))
            specialModelNode = CWorldGrid::animatedObjectList;
}

void CObjectEntity::ApplyTuning(int32_t modelId)
{
    const CModelDef* model = CModelDefStore::Get(modelId);
    const CObjectTuning* record = model ? CObjectTuningStore::Get(model->objectTuning) : nullptr;
    // Without a record the object is made as heavy as a fixed one, immovable and immune to
    // explosions. The early return leaves breakKind at the 0 CommonInit gave it.
    if (!record) {
        tuning = &RecordZero();
        m_mass = m_turnMass = 99999.0f;
        m_physicalFlags = (m_physicalFlags & ~(PHYS_AFFECTED_BY_GRAVITY | kPhysImmovable)) | kPhysImmovable |
                          PHYS_IMMUNE_TO_EXPLOSIONS;
        return;
    }
    tuning = record;
    m_mass = record->value1;
    m_turnMass = record->value2;
    m_airResistance = record->value3;
    m_elasticity = record->value4;
    buoyancy = record->derived;
    breakKind = record->byte1;
    // The limit sits just under 99999, so the mass used for fixed objects passes it. Such an
    // object loses gravity and is immune to explosions only if it cannot break; a breakable one
    // must still feel them.
    if (record->value1 >= 99998.0f) {
        m_physicalFlags = (m_physicalFlags & ~PHYS_AFFECTED_BY_GRAVITY) | kPhysImmovable;
        if (breakKind == 0)
            m_physicalFlags |= PHYS_IMMUNE_TO_EXPLOSIONS;
    }
    // Chosen after the mass, so these cases can add to its flags: 6 turns about the vertical axis
    // only, 7 does the same but starts locked and immovable, 8 is pivoted, and 9 has no gravity
    // and takes no vertical impulse.
    switch (record->byte2) {
    case 6:
        m_physicalFlags |= PHYS_VERTICAL_AXIS_ONLY;
        objectFlags &= ~(kLockingHinge | kSwungOpen);
        break;
    case 7:
        m_physicalFlags |= PHYS_VERTICAL_AXIS_ONLY | kPhysImmovable;
        objectFlags = (objectFlags | kLockingHinge) & ~kSwungOpen;
        break;
    case 8:
        m_physicalFlags |= PHYS_PIVOTED;
        // For a box whose lowest point is at -5, the centre of mass goes to -4, near the bottom.
        if (const CCollisionShape* shape = ShapeOf(model))
            m_centreOfMass = CVec3(0.0f, 0.0f, 0.8f * shape->box.min.z);
        break;
    case 9:
        m_physicalFlags = (m_physicalFlags & ~PHYS_AFFECTED_BY_GRAVITY) | PHYS_NO_VERTICAL_IMPULSE;
        break;
    default:
        break;
    }
}

CObjectEntity::~CObjectEntity()
{
    // A brain index alone is not enough: the brain must have been requested or be running. The
    // hold on the streamed script is released before the brain forgets the object.
    if ((objectFlags & (kBrainRequested | kBrainRunning)) && brainIndex >= 0) {
        const int32_t script = CScriptBrains::StreamedScriptOf(brainIndex);
        if (script >= 0)
            CResourceStreamer::ReleaseMissionHold(CScriptBrains::kScriptResourceBase + script);
        CScriptBrains::ForgetEntity(this, brainIndex);
        objectFlags &= ~(kBrainRequested | kBrainRunning);
        brainIndex = -1;
    }
    // The flag decides, not the shape, so an object that took no reference in CommonInit gives
    // none back.
    if (objectFlags & kHoldsCollisionFile) {
        if (const CCollisionShape* shape = ShapeOf(GetModel()))
            CCollisionFiles::RemoveRef(shape->slot);
        objectFlags &= ~kHoldsCollisionFile;
    }
    // An object that lies outside the pool has no handle to look blips up by, so it is passed
    // over.
    if (CEntityPools::ms_objectPool && CEntityPools::ms_objectPool->IndexOf(this) >= 0)
        CRadarMap::RemoveBlipsForEntity(3, CEntityPools::ObjectHandle(this));
    // This call drops the reference on the colour model, and the next one releases the remap
    // texture if the object owns it.
    SetColourModel(-1);
    SetRemapTexture(nullptr, false);
    // Held objects have another owner kind and lower the count in their own destructor, so nothing
    // is counted twice.
    if (ownerKind == OBJECT_OWNER_TEMPORARY && temporaryCount > 0)
        --temporaryCount;
    if (specialModelNode) {
        UnlinkEntityDoubleNode(CWorldGrid::animatedObjectList, specialModelNode);
        delete specialModelNode;
        specialModelNode = nullptr;
    }
    // A destroyed crossing barrier gives its square of road back: the car roads on, the navigation links unmarked.
    if (sourceDummy && ModelNamed(GetModel(), "traincross1")) {
        // The box reaches 12 units each way from the dummy's position, not the barrier's own. It
        // needs sourceDummy, so it comes before that pointer is cleared below.
        const CVec3& p = sourceDummy->GetPosition();
        CRoadNetwork::SwitchRoadsInBox(0, 1, false, p.x - 12.0f, p.x + 12.0f, p.y - 12.0f, p.y + 12.0f, p.z - 12.0f,
                                       p.z + 12.0f);
        CRoadNetwork::SetNavLinkMarks(0, p.x - 12.0f, p.x + 12.0f, p.y - 12.0f, p.y + 12.0f);
    }
    if (fire) {
        fire->PutOut();
        fire = nullptr;
    }
    // Clearing through the setters also takes the addresses of these fields off the other
    // entities' tracking; left there, they would point into a freed slot.
    SetSourceDummy(nullptr);
    SetLastToucher(nullptr);
    SetLinkedVehicle(nullptr);
}

// The slot is freed and the pool's search start lowered to it.
void CObjectEntity::operator delete(void* p) { CEntityPools::ms_objectPool->Release(p); }

// Gives null when the pool is missing or full and evicts nothing to make room. The object has no
// render object yet.
CObjectEntity* CObjectEntity::Create(int32_t model)
{
    void* slot = CEntityPools::ms_objectPool ? CEntityPools::ms_objectPool->Allocate() : nullptr;
    return slot ? new (slot) CObjectEntity(model, false) : nullptr;
}

// Gives raw, claimed memory for a given handle; the caller must construct the object in it. Null
// means a bad handle or a slot already in use.
void* CObjectEntity::NewAtHandle(int32_t handle)
{
    CEntityPool* pool = CEntityPools::ms_objectPool;
    // The slot number sits above the low eight bits: handle 0x1205 names slot 0x12, which is 18.
    const int32_t slot = handle >> 8;
    if (!pool || handle < 0 || slot >= 350 || slot >= pool->m_count || pool->IsInUse(slot))
        return nullptr;
    return pool->ClaimHandle(handle) ? pool->Slot(slot) : nullptr;
}

CObjectEntity* CObjectEntity::CreateFromDummy(CDummyEntity* dummy)
{
    CEntityPool* pool = CEntityPools::ms_objectPool;
    if (!pool)
        return nullptr;
    void* slot = pool->Allocate();
    if (!slot) {
        // With the pool full, up to five temporary objects that are not drawn and in view are
        // given up, searching from the last slot down.
        int32_t evicted = 0;
        for (int32_t i = pool->m_count - 1; i >= 0 && evicted < 5; --i) {
            if (!pool->IsInUse(i))
                continue;
            auto* object = static_cast<CObjectEntity*>(pool->Slot(i));
            if (object->ownerKind != OBJECT_OWNER_TEMPORARY || object->IsDrawnAndInView())
                continue;
            // The grid is told first, while the object and its sector links still exist.
            CWorldGrid::RemoveEntity(object);
            delete object;
            ++evicted;
        }
        CWaterCreatures::FreeUnseen(5);
        // This second try can fail too; the result is then null and the dummy keeps its render
        // object.
        slot = pool->Allocate();
    }
    return slot ? new (slot) CObjectEntity(dummy) : nullptr;
}

namespace {

// Deleting during the walk is fine because it goes by slot number: a freed slot merely reads as
// unused. The pool's size is read anew on each turn.
template <class Match>
void RemoveMatching(Match match)
{
    CEntityPool* pool = CEntityPools::ms_objectPool;
    if (!pool)
        return;
    for (int32_t i = 0; i < pool->m_count; ++i) {
        if (!pool->IsInUse(i))
            continue;
        auto* object = static_cast<CObjectEntity*>(pool->Slot(i));
        if (!match(object))
            continue;
        CWorldGrid::RemoveEntity(object);
        delete object;
    }
}

} // namespace

void CObjectEntity::RemoveAllTemporary()
{
    RemoveMatching([](const CObjectEntity* o) { return o->ownerKind == OBJECT_OWNER_TEMPORARY; });
}

// Covers both script owners, the mission and other scripts; temporary and game objects stay.
void CObjectEntity::RemoveAllScriptOwned()
{
    RemoveMatching([](const CObjectEntity* o) {
        return o->ownerKind == OBJECT_OWNER_MISSION || o->ownerKind == OBJECT_OWNER_OTHER_SCRIPT;
    });
}

void CObjectEntity::RemoveTemporaryInSphere(float x, float y, float z, float radius)
{
    const CVec3 centre(x, y, z);
    // Compares squared distances, which saves a root. The test is strict: with a radius of 10 an
    // object exactly 10 away stays.
    RemoveMatching([&](const CObjectEntity* o) {
        return o->ownerKind == OBJECT_OWNER_TEMPORARY && (o->GetPosition() - centre).LengthSquared() < radius * radius;
    });
}

bool CObjectEntity::IsValidInWorld(const CWorldEntity* object)
{
    const CEntityPool* pool = CEntityPools::ms_objectPool;
    // The pool is asked before the object is read, so a pointer to a freed slot is turned away
    // without being followed.
    if (!object || !pool || !pool->IsInUse(pool->IndexOf(object)))
        return false;
    const CObjectEntity* o = static_cast<const CObjectEntity*>(object);
    // Being in the world shows in one of two ways: the big flag, or links to the grid's sectors.
    return o->HasFlag(ENTITY_FLAG_BIG) || o->m_sectorLinks != nullptr;
}

bool CObjectEntity::IsLowUprightObstacle() const
{
    if (ownerKind == OBJECT_OWNER_MISSION)
        return false;
    const CModelDef* model = GetModel();
    // The hydrant counts by name, whatever its size or tilt, unless a mission owns it.
    if (ModelNamed(model, "fire_hydrant"))
        return true;
    if (IsAtomicOfSpecialKind(model, {kSpecialKind0x5800}))
        return false;
    const CCollisionShape* shape = GetCollisionShape();
    if (!shape)
        return false;
    // The height must lie strictly between 0.75 and 1.25, so a box from -0.5 to 0.5 counts. An
    // object without a matrix is taken as upright; otherwise it may lean about 25 degrees at most.
    const float height = shape->box.max.z - shape->box.min.z;
    const float upZ = m_matrix ? m_matrix->up.z : 1.0f;
    return height >= 0.75f && height < 1.25f && height != 0.75f && upZ > 0.9f;
}

void CObjectEntity::PrepareDraw()
{
    if (CFrameClock::gameTimeMs < dustUntil)
        EmitDust();
    // These two models get a shadow queued on each frame in which the camera is less than 50 units
    // away.
    if ((m_modelIndex == 1265 || m_modelIndex == 1230) &&
        (GetPosition() - CGameCamera::GetPosition()).LengthSquared() < 50.0f * 50.0f) {
        const uint8_t strength = static_cast<uint8_t>(CEnvironmentCycle::current.shadowStrength);
        CShadowStore::QueueFrameShadow(1, CShadowStore::textures[CShadowStore::TEX_PED], GetPosition(), strength,
                                       strength, strength, strength, false, 0.6f, 0.0f, 0.0f, -0.6f, 20.0f, 1.0f,
                                       nullptr, false);
    }
    // An attached object keeps the light level it has. For the others each four-bit level is
    // scaled to at most 0.5 and the two are blended by the day-night factor: a starting value of
    // 72 gives about 0.27 by day and 0.13 at night.
    if (!attachedTo) {
        const float night = gDayNightFactor;
        const float high = static_cast<float>(groundLight >> 4) * 0.5f / 15.0f;
        const float low = static_cast<float>(groundLight & 15) * 0.5f / 15.0f;
        m_lightLevel = night * high + (1.0f - night) * low;
    }
    // Alpha falls by 16 a frame and stops at 0, so a fully opaque clump is gone after 16 frames.
    // The object itself is not deleted here.
    if ((objectFlags & kFadingOut) && m_renderObject && m_renderObject->type == SG_OBJECT_CLUMP) {
        SgClump* clump = reinterpret_cast<SgClump*>(m_renderObject);
        SetClumpAlpha(clump, std::max(GetClumpAlpha(clump) - 16, 0));
    }
    CWorldEntity::PrepareDraw();
    // The unscaled placement is written again first. Scaling the matrix left from the last frame
    // would add up: a scale of 2 would become 4, then 8.
    if (scale != 1.0f && m_renderObject) {
        WritePlacementToRenderObject();
        SgFrame* frame = m_renderObject->type == SG_OBJECT_CLUMP
                             ? SgClumpGetFrame(reinterpret_cast<SgClump*>(m_renderObject))
                             : SgAtomicGetFrame(reinterpret_cast<SgAtomic*>(m_renderObject));
        if (frame) {
            const SgV3d s{scale, scale, scale};
            // Combined before the placement, so the object grows about its own origin and its
            // position stays.
            SgMatrixScale(SgFrameGetMatrix(frame), &s, SG_COMBINE_PRE);
            SgFrameMarkDirty(frame);
        }
    }
    // Done last, once the clump's frame has its final matrix.
    if (m_renderObject && m_renderObject->type == SG_OBJECT_CLUMP)
        UpdateSkeleton();
}

void CObjectEntity::Draw()
{
    if (objectFlags & kHidden)
        return;
    // A shed vehicle part takes its vehicle's remap texture and colours; an atomic part is drawn with them and its
    // materials are given back afterwards.
    bool coloured = false;
    if (ownerKind == OBJECT_OWNER_TEMPORARY && (objectFlags & kDrawWithColourModel)) {
        CModelDef* def = CModelDefStore::Get(colourModel);
        if (def && def->GetModelType() == MODEL_TYPE_VEHICLE) {
            auto* vehicleDef = static_cast<CVehicleModelDef*>(def);
            // The remap is static, shared by the vehicle definitions, so it and the colours are
            // set right before the materials are prepared.
            CVehicleModelDef::ms_currentRemap = remapTexture;
            vehicleDef->SetCurrentColours(colourIndices[0], colourIndices[1], colourIndices[2], colourIndices[3]);
            if (m_renderObject && m_renderObject->type == SG_OBJECT_ATOMIC) {
                vehicleDef->PrepareAtomicMaterials(reinterpret_cast<SgAtomic*>(m_renderObject));
                coloured = true;
            }
        }
    }
    CWorldEntity::Draw();
    if (coloured)
        CVehicleModelDef::RestoreMaterials();
}

// The result tells whether light settings were changed; it is meant for ResetLighting, which
// undoes them only then.
bool CObjectEntity::ApplyLighting()
{
    // In the dark only a dim grey ambient is set, without directional or dynamic lights.
    if (IsDark()) {
        SetAmbientGrey(0.18f);
        return true;
    }
    if (!(m_flags & ENTITY_FLAG_LIT_PER_ENTITY))
        return false;
    SetDirectionalOn();
    SetLightMultiplier(1.0f);
    ApplyDynamicLighting();
    return true;
}

void CObjectEntity::ResetLighting(bool wasApplied)
{
    if (!wasApplied)
        return;
    // ApplyLighting adds dynamic lights only outside the dark, so IsDark has to answer the same in
    // both calls for them to be removed.
    if (!IsDark())
        CDynamicLights::RemoveFromEntity();
    SetAmbientFrame();
    SetDirectionalOff();
}

void CObjectEntity::RestorePlacement()
{
    m_flags |= 0x0cull;
    objectFlags &= ~kMovedFromPlacement;
    if (!sourceDummy)
        return;
    // The object leaves the grid at its old position and joins again at the new one; moved in
    // between, it would stay listed in the wrong sectors.
    CWorldGrid::RemoveEntity(this);
    AdoptMatrix(sourceDummy->GetFullMatrix());
    WritePlacementToRenderObject();
    SyncRenderFrame();
    CWorldGrid::AddEntity(this);
}

// The dummy keeps the address of this field while it is tracked. The old one must therefore be
// untracked before the pointer is overwritten, after which it could not be reached.
void CObjectEntity::SetSourceDummy(CWorldEntity* dummy)
{
    if (sourceDummy)
        sourceDummy->UntrackPointer(&sourceDummy);
    sourceDummy = dummy;
    if (dummy)
        dummy->TrackPointer(&sourceDummy);
}

// Follows the same order as SetSourceDummy, and null is allowed for clearing; SetLinkedVehicle
// does likewise.
void CObjectEntity::SetLastToucher(CWorldEntity* entity)
{
    if (lastToucher)
        lastToucher->UntrackPointer(&lastToucher);
    lastToucher = entity;
    if (entity)
        entity->TrackPointer(&lastToucher);
}

void CObjectEntity::SetLinkedVehicle(CWorldEntity* vehicle)
{
    if (linkedVehicle)
        linkedVehicle->UntrackPointer(&linkedVehicle);
    linkedVehicle = vehicle;
    if (vehicle)
        vehicle->TrackPointer(&linkedVehicle);
}

// Holds a reference on the model definition while it is in use. An id without a definition, such
// as -1, only drops the old reference and leaves -1.
void CObjectEntity::SetColourModel(int32_t model)
{
    if (CModelDef* old = CModelDefStore::Get(colourModel))
        old->RemoveRef();
    colourModel = -1;
    if (CModelDef* def = CModelDefStore::Get(model)) {
        def->AddRef();
        colourModel = static_cast<int16_t>(model);
    }
}

// An owned texture gets a reference of its own here, given back at the next call, so the caller
// keeps the one it had. A texture that is not owned is only borrowed.
void CObjectEntity::SetRemapTexture(SgTexture* texture, bool owned)
{
    if (remapOwned && remapTexture)
        SgTextureDestroy(remapTexture);
    remapTexture = texture;
    remapOwned = owned && texture;
    if (remapOwned)
        SgTextureAddRef(texture);
}

// ---- Held objects and projectiles ----

namespace {

// Gives null for a null ped or one without a clump, so callers need test only the result.
SgAnimHierarchy* PedSkinHierarchy(const CPedEntity* ped)
{
    SgClump* clump = ped ? ped->GetClump() : nullptr;
    return clump ? GetClumpSkinHierarchy(clump) : nullptr;
}

// The texture named after the ped's model, read with the model's dictionary current; when it is not there the
// dictionary is loaded and the texture read again.
SgTexture* ReadPedTexture(const CModelDef* pedModel)
{
    if (!pedModel || pedModel->texDictSlot < 0 || !CTextureDictPool::IsCreated())
        return nullptr;
    // The early return stands before the push, so each push here is matched by the pop below. The
    // texture returned carries a reference that the held object's destructor gives back.
    CTextureDictPool::PushCurrent();
    CTextureDictPool::SetCurrent(pedModel->texDictSlot, nullptr);
    SgTexture* texture = SgTextureRead(pedModel->name, nullptr);
    if (!texture && CTextureDictPool::LoadSlot(pedModel->texDictSlot))
        texture = SgTextureRead(pedModel->name, nullptr);
    CTextureDictPool::PopCurrent();
    return texture;
}

// Zeroes the matrices of the nodes below `node` (the node itself kept): the depth-first subtree that the push and
// pop flags of the nodes describe.
void ZeroNodesBelow(SgAnimHierarchy* hierarchy, int32_t node)
{
    if (!hierarchy || !hierarchy->matrices || node < 0 || node >= hierarchy->numNodes)
        return;
    constexpr int32_t kMaxDepth = 256;
    int32_t pushed[kMaxDepth];   // depths of the parents pushed, relative to the node
    int32_t top = 0;
    int32_t depth = 0;
    // Depth counts from the node at 0. With a push flag the node stores its parent's depth, -1;
    // when its last child, at depth 1, pops that, the next depth is 0 and the walk ends before the
    // node's sibling.
    for (int32_t i = node; i < hierarchy->numNodes; ++i) {
        if (i > node) {
            if (depth <= 0)
                break;
            // An all-zero matrix draws the vertices bound to that bone into a single point, so
            // they disappear.
            std::memset(&hierarchy->matrices[i], 0, sizeof(SgMatrix));
        }
        const int32_t flags = hierarchy->nodes[i].flags;
        if (flags & SG_ANIM_NODE_PUSH) {
            // Stops before the fixed array overflows; nodes after that keep their matrices.
            if (top == kMaxDepth)
                break;
            pushed[top++] = depth - 1;
        }
        int32_t next = depth + 1;
        if (flags & SG_ANIM_NODE_POP) {
            // A parent pushed before the node is outside its subtree.
            if (top == 0)
                break;
            next = pushed[--top] + 1;
        }
        depth = next;
    }
}

} // namespace

CPedHeldObject::CPedHeldObject(int32_t model, CPedEntity* ped, bool other)
    : CObjectEntity(model, true), holder(ped), otherHand(other ? 1 : 0)
{
    // Looked up once and kept, as the later steps index the hierarchy directly. BoneMatrix checks
    // the range again on each use.
    if (SgAnimHierarchy* hierarchy = PedSkinHierarchy(ped))
        boneNode = SgAnimHierarchyGetNodeIndex(hierarchy, other ? kOtherHandBone : kHandBone);
    if (m_renderObject && m_renderObject->type == SG_OBJECT_CLUMP) {
        SgClump* clump = reinterpret_cast<SgClump*>(m_renderObject);
        if (!AnimClumpGetState(clump))
            AnimClumpInitialise(clump);
    }
    pedTexture = ReadPedTexture(ped ? ped->GetModel() : nullptr);
    SetStatus(2);
    // With collision off, TakeDamage returns at once for a held object.
    m_flags = (m_flags & ~ENTITY_FLAG_USES_COLLISION) | ENTITY_FLAG_KEEP_DRAWABLE | ENTITY_FLAG_LIT_PER_ENTITY;
    // Set after the base constructor, which had made the game the owner.
    ownerKind = OBJECT_OWNER_HELD;
    SetAtRest(false);
    if (CModelDef* def = GetModel())
        def->alpha = 255;
    // PrepareDraw clears this on its first call and leaves the nodes below the hand alone that
    // once.
    firstFrame = 1;
}

// The base destructor lowers the count only for temporary owners, so a held object has to do it
// here.
CPedHeldObject::~CPedHeldObject()
{
    if (pedTexture) {
        SgTextureDestroy(pedTexture);
        pedTexture = nullptr;
    }
    // Its creator counted it among the temporary objects.
    if (temporaryCount > 0)
        --temporaryCount;
}

bool CPedHeldObject::BoneMatrix(CPlacementMatrix& out) const
{
    SgAnimHierarchy* hierarchy = PedSkinHierarchy(holder);
    // On failure `out` is left as it was, so the callers keep the last placement.
    if (!hierarchy || !hierarchy->matrices || boneNode < 0 || boneNode >= hierarchy->numNodes)
        return false;
    CPlacementMatrix m;
    // The local matrix is tied to the bone only for the read and let go before it leaves scope, so
    // nothing stays linked to the ped's skeleton.
    m.attached = &hierarchy->matrices[boneNode];
    m.PullFromSceneMatrix();
    m.attached = nullptr;
    out.CopyRows(m);
    return true;
}

void CPedHeldObject::ControlStep()
{
    CPlacementMatrix bone;
    if (BoneMatrix(bone))
        GetFullMatrix().CopyRows(bone);
    // The bone alone moves the object, so collision is marked as done and only the sector links
    // follow the new position.
    m_flags |= ENTITY_FLAG_COLLISION_DONE;
    UpdateSectorLinks();
}

void CPedHeldObject::PrepareDraw()
{
    if (!holder)
        return;
    // The ped's bones are posed now and kept for the frame: the nodes below the hand stay hidden.
    holder->UpdateSkeleton();
    holder->m_flags |= ENTITY_FLAG_NO_BONE_UPDATE;
    // The bone is read after the ped is posed. Hiding the nodes below keeps the hand's own matrix,
    // so the object stays in place.
    CPlacementMatrix bone;
    if (BoneMatrix(bone))
        GetFullMatrix().CopyRows(bone);
    if (firstFrame)
        firstFrame = 0;
    else
        ZeroNodesBelow(PedSkinHierarchy(holder), boneNode);
    // Taken from the ped, so object and hand are equally bright; the base PrepareDraw, which works
    // out a level, is not called.
    m_lightLevel = holder->m_lightLevel;
    WritePlacementToRenderObject();
    UpdateSkeleton();
}

void CPedHeldObject::Draw()
{
    if (CMirrorPass::mirrorMode == 3)
        return;
    SgAtomic* atomic = nullptr;
    if (m_renderObject)
        atomic = m_renderObject->type == SG_OBJECT_CLUMP ? GetFirstAtomic(reinterpret_cast<SgClump*>(m_renderObject))
                                                         : reinterpret_cast<SgAtomic*>(m_renderObject);
    // Only the first material of the first atomic gets the ped's texture; further materials keep
    // their own.
    if (pedTexture && atomic && atomic->geometry && atomic->geometry->matList.count > 0)
        SgMaterialSetTexture(atomic->geometry->matList.materials[0], pedTexture);
    CObjectEntity::Draw();
}

// The default base constructor applies no tuning record, so the mass, resistance, elasticity and
// buoyancy are given here by hand. The model comes later, so CommonInit's tests on the model have
// not seen it and no collision file is held.
CProjectileObject::CProjectileObject(int32_t model) : CObjectEntity()
{
    ownerKind = OBJECT_OWNER_GAME;
    m_mass = 1.0f;
    m_turnMass = 1.0f;
    m_airResistance = 0.99999f;
    m_elasticity = 0.75f;
    buoyancy = 0.0008f;
    // Written as a 64-bit constant: in a plain int this bit is the sign, and widening it would set
    // the higher flag bits too.
    m_flags |= 1ull << 31;
    SetAtRest(false);
    m_physicalFlags |= PHYS_IMMUNE_TO_EXPLOSIONS;
    SetModel(model);
    ownerKind = OBJECT_OWNER_HELD;
}
