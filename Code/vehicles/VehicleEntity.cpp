/*
 * Carries the common part of a vehicle's life: taking a pool slot, gaining a model with its plate
 * and extras, being drawn, being saved or loaded, and giving everything back on destruction.
 * Drawing goes through the replaceable table ms_drawHooks, and BeginRender and EndRender must
 * bracket Draw, because the first writes this vehicle's colours, lamps, paint and plate into
 * materials that belong to the model and the second puts them back. References to other entities
 * are changed through Track, which keeps the target informed of each slot that points at it. Four
 * private collision shapes and their owner records sit in two static arrays matched by index.
 */
#include "Code/vehicles/VehicleEntity.h"

#include "Code/vehicles/MotorbikeEntity.h"
#include "Code/vehicles/CarEntity.h"

#include <cstring>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/frontend/SaveGame.h"
#include "Code/frontend/SerialStream.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/gameplay/KillFrenzy.h"
#include "Code/gameplay/RopeManager.h"
#include "Code/hud/RadarMap.h"
#include "Code/input/ControlPad.h"
#include "Code/paths/TrafficControl.h"
#include "Code/objects/WeaponInstance.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/render/GamePipelines.h"
#include "Code/render/VehicleDirtTextures.h"
#include "Code/scene/EntityClump.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgRenderState.h"
#include "Code/scene/SgTexture.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/VehicleWeapons.h"
#include "Code/worldfx/EntityLightEffects.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/FxSystem.h"
#include "Code/worldfx/NumberPlates.h"
#include "Code/worldfx/MirrorPass.h"

namespace {

constexpr int32_t kBlipKindVehicle = 1;
constexpr int32_t kRenderStateCull = 20;
// The destructor compares strictly: a vehicle removed at health 249 can count as destroyed, one at
// exactly 250 does not.
constexpr float kVehicleBurningHealth = 250.0f;
constexpr int16_t kCabLeanModel = 532;   // its cab leans on its body part
constexpr int32_t kCabLeanPart = 1;
constexpr uint32_t kNotCountedFlag = 1u << 29;   // second entity flag word

// Flag word at construction: bits 0-34 and 35-58 cleared, then these set.
constexpr uint64_t kConstructionFlags = VehicleFlag::engineOn | VehicleFlag::handbrake |
                                        VehicleFlag::entryRewardPending | VehicleFlag::canBeDamaged |
                                        (1ull << 44) | (1ull << 46) | (1ull << 50) | (1ull << 53) |
                                        VehicleFlag::hasWeakPoint;

// Parallel to s_collisionSlots: shape i belongs to slot record i, so both arrays must keep the
// same size and order.
CCollisionShape s_collisionShapes[CVehicleEntity::kCollisionSlots];
CVehicleCollisionSlot s_collisionSlots[CVehicleEntity::kCollisionSlots];

// Answers null both for an index without a model and for a model of another type, so the cast is
// made only after the type check. Callers have to test the result before using it.
CVehicleModelDef* VehicleModelOf(const CWorldEntity* e)
{
    CModelDef* model = CModelDefStore::Get(e->m_modelIndex);
    return model && model->GetModelType() == MODEL_TYPE_VEHICLE ? static_cast<CVehicleModelDef*>(model) : nullptr;
}

// Default drawing services.

void SetRenderState(int32_t state, intptr_t value) { SgRenderStateSet(state, value); }

intptr_t GetRenderState(int32_t state)
{
    // The raster comes back as a pointer, so it needs pointer-sized storage; the 32-bit variable
    // used for the other states would be too small on a 64-bit platform.
    if (state == RS_TEXTURE_RASTER) {
        SgRaster* raster = nullptr;
        SgRenderStateGet(state, &raster);
        return reinterpret_cast<intptr_t>(raster);
    }
    int32_t value = 0;
    SgRenderStateGet(state, &value);
    return value;
}

// The car's pre-render hook: the model's plate material shows the car's own plate while the car is drawn.
void CarPreRender(CVehicleEntity* v)
{
    CCarEntity* car = dynamic_cast<CCarEntity*>(v);
    CVehicleModelDef* model = VehicleModelOf(v);
    if (!car || !model || !model->plateMaterial || !v->plateTexture)
        return;
    // The texture is stored on the car first because ApplyReplacementTexture is handed only the
    // material and the car.
    car->replacementTexture = v->plateTexture;
    CCarEntity::ApplyReplacementTexture(model->plateMaterial, car);
}

// The car's post-render hook: the plate material gets the model's texture back.
void CarPostRender(CVehicleEntity* v)
{
    CCarEntity* car = dynamic_cast<CCarEntity*>(v);
    CVehicleModelDef* model = VehicleModelOf(v);
    if (!car || !model || !model->plateMaterial)
        return;
    CCarEntity::RestoreReplacementTexture(model->plateMaterial, car);
}

// The colours, lamp states and paint texture must be in place before PrepareMaterials runs.
// ms_currentRemap is static, so it is written for each vehicle, null included; otherwise a vehicle
// without paint would inherit the texture of the one drawn before it.
void ApplyMaterials(CVehicleEntity* v)
{
    CVehicleModelDef* model = VehicleModelOf(v);
    if (!model)
        return;
    model->SetCurrentColours(v->colours[0], v->colours[1], v->colours[2], v->colours[3]);
    SetVehicleLightStates(v);
    CVehicleModelDef::ms_currentRemap = v->paintTexture;
    model->PrepareMaterials(ClumpOf(v));
}

// The vehicle is ignored: the restore is a static call on the model class, so one vehicle's
// materials should be restored before the next one's are applied.
void RestoreMaterials(CVehicleEntity*) { CVehicleModelDef::RestoreMaterials(); }

SgTexture* FindPaintTexture(const char* name) { return name ? SgTextureRead(name, nullptr) : nullptr; }

void SetDirtLevel(CVehicleEntity* v, int32_t level) { CVehicleDirtTextures::SetLevel(VehicleModelOf(v), level); }

void SetReflectionFade(float fade) { gReflectionFade = fade; }

void SetMaterialLighting(CVehicleEntity* v, float level)
{
    if (CVehicleModelDef* model = VehicleModelOf(v))
        model->SetMaterialLighting(level);
}

void LightGlow(CVehicleEntity* v) { CEntityLightEffects::Process(v); }

void DrawVehicleBody(CVehicleEntity* v) { v->CWorldEntity::Draw(); }
void DrawPed(CPedEntity* ped) { ped->Draw(); }
void PrepareSeatedPed(CPedEntity* ped) { ped->PreDraw(); }
int32_t RenderPassMode() { return CMirrorPass::mirrorMode; }
float EffectsLevel() { return static_cast<float>(CFxSystem::GetEffectsQuality()); }
int32_t VisualQuality() { return CMobileSettings::GetValue(CMobileSettings::kVisualQuality); }
float VehicleCameraDistance(const CVehicleEntity* v)
{
    return (v->GetPosition() - CGameCamera::GetPosition()).Length();
}
float DayNightBlend() { return gDayNightFactor; }

bool HasOwnLights(const CVehicleEntity* v)
{
    const CVehicleModelDef* model = VehicleModelOf(v);
    return model && model->ownLights;
}

} // namespace

// Fills every entry of the table. The drawing methods call the hooks without a null check, so a
// hook added to the struct needs its default assigned here too.
CVehicleDrawHooks CVehicleDrawHooks::Defaults()
{
    CVehicleDrawHooks h{};
    h.setRenderState = SetRenderState;
    h.getRenderState = GetRenderState;
    h.carPreRender = CarPreRender;
    h.carPostRender = CarPostRender;
    h.applyMaterials = ApplyMaterials;
    h.restoreMaterials = RestoreMaterials;
    h.findPaintTexture = FindPaintTexture;
    h.setDirtLevel = SetDirtLevel;
    h.setReflectionFade = SetReflectionFade;
    h.setMaterialLighting = SetMaterialLighting;
    h.lightGlow = LightGlow;
    h.drawVehicleBody = DrawVehicleBody;
    h.drawPed = DrawPed;
    h.prepareSeatedPed = PrepareSeatedPed;
    h.renderPassMode = RenderPassMode;
    h.effectsLevel = EffectsLevel;
    h.visualQuality = VisualQuality;
    h.cameraDistance = VehicleCameraDistance;
    h.dayNightBlend = DayNightBlend;
    h.hasOwnLights = HasOwnLights;
    return h;
}

CVehicleDrawHooks CVehicleEntity::ms_drawHooks = CVehicleDrawHooks::Defaults();
CVehicleEntity* CVehicleEntity::ms_specialVehicle = nullptr;

// The index comes from this record's distance to the start of s_collisionSlots, so the call is
// valid only on an element of that array, not on a copy of a record.
CCollisionShape* CVehicleCollisionSlot::Shape() { return &s_collisionShapes[this - s_collisionSlots]; }

// ---------------------------------------------------------------------------------------------------------------
// Pool

void* CVehicleEntity::operator new(size_t) noexcept
{
    // Because the operator is noexcept, a null result makes the new expression yield null without
    // running the constructor.
    return CEntityPools::ms_vehiclePool ? CEntityPools::ms_vehiclePool->Allocate() : nullptr;
}

void CVehicleEntity::operator delete(void* p)
{
    if (CEntityPools::ms_vehiclePool)
        CEntityPools::ms_vehiclePool->Release(p);
}

void* CVehicleEntity::AllocAtHandle(int32_t handle)
{
    // The pool index is the handle without its low eight bits: handle 773 (0x305) means slot 3
    // with 5 in the low byte. Negative handles are turned away before the shift.
    CEntityPool* pool = CEntityPools::ms_vehiclePool;
    if (!pool || handle < 0)
        return nullptr;
    // The index comes from a save: one outside the pool, or a slot already taken, fails the load.
    const int32_t index = handle >> 8;
    // The range test comes first so that IsInUse is never asked about an index past the end.
    if (index >= pool->m_count || pool->IsInUse(index))
        return nullptr;
    if (!pool->ClaimHandle(handle))
        return nullptr;
    return pool->Slot(index);
}

void CVehicleEntity::FreeSlot(void* p) { operator delete(p); }

CCollisionShape* CVehicleEntity::CollisionSlotShape(int32_t slot)
{
    return slot >= 0 && slot < kCollisionSlots ? &s_collisionShapes[slot] : nullptr;
}

// The slot must be 0 to 3; unlike CollisionSlotShape, this does no range check.
CVehicleCollisionSlot& CVehicleEntity::CollisionSlotRecord(int32_t slot) { return s_collisionSlots[slot]; }

void CVehicleEntity::ShutdownCollisionSlots()
{
    // Frees only the shape data; the owner references in the slot records are left as they are.
    for (CCollisionShape& shape : s_collisionShapes)
        if (shape.data)
            shape.RemoveData();
}

void CVehicleEntity::Retrack(CWorldEntity** slot, CWorldEntity* entity)
{
    // Setting the same entity again stops here, so one slot is not registered twice with it.
    if (*slot == entity)
        return;
    // The old entity is told while the slot still points at it. Without this it would keep the
    // address of a slot that has moved on to another entity.
    if (*slot)
        (*slot)->UntrackPointer(slot);
    *slot = entity ? entity->TrackPointer(slot) : nullptr;
}

void CVehicleEntity::SetSpecialVehicle(CVehicleEntity* vehicle) { Track(ms_specialVehicle, vehicle); }

// ---------------------------------------------------------------------------------------------------------------
// Construction and destruction

CVehicleEntity::CVehicleEntity(uint8_t source)
{
    const uint32_t now = CFrameClock::gameTimeMs;
    driveState.InitTimes(now);
    // The upgrades array has no initialiser in the class, so it must be filled here; -1 marks an
    // empty slot.
    for (int16_t& u : upgrades)
        u = -1;
    vehicleFlags = kConstructionFlags;
    // The start value is at most 14, inside the sixteen levels that Draw selects from.
    dirtLevel = static_cast<float>(GameRandom() % 15);
    creationTime = now;

    SetType(ENTITY_TYPE_VEHICLE);
    m_flags |= ENTITY_FLAG_PREPARE_DRAW;
    m_physicalFlags |= PHYS_KEEP_TOUCHED_LIST;

    creationSource = source;
    // Comes last, when the type, flags and creation source are set. The destructor makes the
    // matching call with true.
    CTrafficControl::CountVehicle(this, false);
}

CVehicleEntity::~CVehicleEntity()
{
    hornTimer = 0;
    // Steps 1 and 2: the paint variant, the model's materials, the upgrades and the drawable.
    CVehicleEntity::DestroyDrawable();

    // The blips are found by handle, so this has to happen while the vehicle still holds its pool
    // slot.
    if (CEntityPools::ms_vehiclePool) {
        const int32_t handle = CEntityPools::VehicleHandle(this);
        if (handle >= 0)
            CRadarMap::RemoveBlipsForEntity(kBlipKindVehicle, handle);
    }

    // The occupants are marked here, before the references are cleared at the end of the
    // destructor; after that there would be no way to reach them.
    if (driver)
        driver->MarkForRemoval();
    for (CPedEntity* p : passengers)
        if (p)
            p->MarkForRemoval();

    if (fire) {
        fire->PutOut();
        fire = nullptr;
    }

    CTrafficControl::CountVehicle(this, true);
    CTrafficControl::ForgetVehicle(this);
    // The count is lowered only if this vehicle was added to it, and never below zero. Clearing
    // the flag keeps the vehicle from being taken off twice. The firefighter count below works the
    // same way.
    if (vehicleFlags & VehicleFlag::countedAsMedic) {
        if (CTrafficControl::medicVehicleCount > 0)
            --CTrafficControl::medicVehicleCount;
        vehicleFlags &= ~VehicleFlag::countedAsMedic;
    }
    if (vehicleFlags & VehicleFlag::countedAsFirefighter) {
        if (CTrafficControl::firefighterVehicleCount > 0)
            --CTrafficControl::firefighterVehicleCount;
        vehicleFlags &= ~VehicleFlag::countedAsFirefighter;
    }

    // Releases ownership of the private shape only; its data stays loaded until
    // ShutdownCollisionSlots.
    if (collisionSlot >= 0 && collisionSlot < kCollisionSlots)
        Track(s_collisionSlots[collisionSlot].owner, static_cast<CVehicleEntity*>(nullptr));
    collisionSlot = -1;

    // Walks over the addresses of the members, so that each one can be nulled once its effect is
    // destroyed.
    for (CFxEffectInstance** fx : {&engineSmokeFx, &fireFx, &exhaustFx}) {
        if (*fx) {
            gFxCore.DestroyEffect(*fx);
            *fx = nullptr;
        }
    }
    // One release fits both origins of the texture: SetModel either built it for this vehicle or
    // added a reference to the model's shared one.
    if (plateTexture) {
        SgTextureDestroy(plateTexture);
        plateTexture = nullptr;
    }

    // Ropes are looked up by the vehicle's address. Pool slots are reused, so a rope left behind
    // would seem to belong to the next vehicle placed at this address.
    CRopeManager::RemoveRope(CRopeManager::FindRopeForEntity(reinterpret_cast<uintptr_t>(this)));

    if (!(m_physicalFlags & kNotCountedFlag) && health < kVehicleBurningHealth)
        CKillFrenzy::RegisterVehicleDestroyed(this, 0);

    // The references this vehicle holds go with it, so that no entity clears a slot in a freed vehicle.
    Track(driver, static_cast<CPedEntity*>(nullptr));
    for (CPedEntity*& p : passengers)
        Track(p, static_cast<CPedEntity*>(nullptr));
    Track(tower, static_cast<CVehicleEntity*>(nullptr));
    Track(towed, static_cast<CVehicleEntity*>(nullptr));
    Track(blowUpCulprit, static_cast<CWorldEntity*>(nullptr));
    Track(lastDamageEntity, static_cast<CWorldEntity*>(nullptr));
    Track(bombOwner, static_cast<CPedEntity*>(nullptr));
    driveState.ReleaseReferences();
}

// ---------------------------------------------------------------------------------------------------------------
// Model and drawable

void CVehicleEntity::SetModel(int32_t index)
{
    // The base call comes first, since VehicleModelOf reads the m_modelIndex of this entity.
    CWorldEntity::SetModel(index);
    CVehicleModelDef* model = VehicleModelOf(this);
    if (model && model->plateMaterial) {
        if (const char* text = model->GetPlateText()) {
            // Nine zeroed bytes with eight copied leave the last one as the terminator. The copy
            // takes eight bytes whatever the length of the text, so the source must have that many
            // readable.
            char copy[9] = {};
            std::memcpy(copy, text, 8);
            plateTexture = CNumberPlates::BuildPlateTexture(copy);
            // The text belongs to the model, not the vehicle, so it is cleared once used; the next
            // vehicle of this model would otherwise get the same plate.
            model->SetPlateText(nullptr);
            model->plateType = 255;
        } else if (model->sharedPlateTexture) {
            plateTexture = model->sharedPlateTexture;
            SgTextureAddRef(plateTexture);
        }
    }
    // The source is static and shared by all vehicles, so the pair is copied now, before another
    // vehicle's can replace it.
    extras[0] = CVehicleModelDef::ms_lastExtras[0];
    extras[1] = CVehicleModelDef::ms_lastExtras[1];
    maxPassengers = static_cast<uint8_t>(CVehicleModelDef::GetPassengerPlaces(index));
    SetVehicleFlag(VehicleFlag::isRemoteControlModel,
                   index == 441 || index == 464 || index == 465 || index == 501 || index == 564);
    // Other models leave the field alone, so it keeps the 0 it was constructed with.
    if (index == 476 || index == 513)
        builtInWeapon = 1;
    else if (index == 511)
        builtInWeapon = 2;
    else if (index == 520 || index == 576)
        builtInWeapon = 3;
}

void CVehicleEntity::DestroyDrawable()
{
    paintVariant = nullptr;
    pendingPaintVariant = nullptr;
    paintTexture = nullptr;
    // Has to precede the base call below, which destroys the drawable that the materials are used
    // by.
    if (m_renderObject)
        ms_drawHooks.restoreMaterials(this);
    for (int16_t& u : upgrades)
        u = -1;
    CWorldEntity::DestroyDrawable();
}

float CVehicleEntity::RideHeight()
{
    const CCollisionShape* shape = GetCollisionShape();
    // The lowest point of the box lies below the origin, so its sign is turned: a min.z of -0.8
    // gives a ride height of 0.8. Without a shape the answer is 0.
    return shape ? -shape->box.min.z : 0.0f;
}

bool CVehicleEntity::TowHookPosition(CVec3& out, bool asked)
{
    if (!asked)
        return false;
    const CCollisionShape* shape = GetCollisionShape();
    // One unit ahead of the box: a front at y 2.5 gives 3.5, and no shape gives 1.0. The point is
    // then taken from vehicle space into the world. When not asked, the method leaves out
    // unchanged.
    const float y = (shape ? shape->box.max.y : 0.0f) + 1.0f;
    out = MultiplyPoint(GetFullMatrix(), CVec3(0.0f, y, 0.0f));
    return true;
}

bool CVehicleEntity::TowCouplingPosition(CVec3& out, bool asked, CVehicleEntity*)
{
    if (!asked)
        return false;
    const CCollisionShape* shape = GetCollisionShape();
    // The mirror of the tow hook, one unit behind the box: a rear at y -2.5 gives -3.5.
    const float y = (shape ? shape->box.min.y : 0.0f) - 1.0f;
    out = MultiplyPoint(GetFullMatrix(), CVec3(0.0f, y, 0.0f));
    return true;
}

void CVehicleEntity::ProcessDriverWeapon()
{
    CVehicleWeapons::ProcessVehicleWeapons(this);
    CWeaponInstance::ProcessDriveBy(this);
}

// The base class's save record: the size word and the 128-byte vehicle record.
void CVehicleEntity::SaveRecord() { SaveBaseRecord(); }

void CVehicleEntity::LoadRecord()
{
    // A record with another size word, or one that ends early, is refused whole.
    uint32_t size = 0;
    uint8_t base[kBaseRecordSize];
    // The tests run in order, so with a wrong size the record bytes are not read at all. Nothing
    // reaches the vehicle until both reads have succeeded.
    if (!CSerialStream::Read(&size, 4) || size != static_cast<uint32_t>(kBaseRecordSize) ||
        !CSerialStream::Read(base, kBaseRecordSize)) {
        CSerialStream::failed = true;
        return;
    }
    ApplyBaseRecord(base);
}

void CVehicleEntity::SaveBaseRecord()
{
    uint8_t record[kBaseRecordSize];
    CSaveGame::PackVehicleRecord(this, record);
    const uint32_t size = kBaseRecordSize;
    // The size word goes first, because LoadRecord checks it before reading the record.
    CSerialStream::Write(&size, 4);
    CSerialStream::Write(record, kBaseRecordSize);
}

void CVehicleEntity::ApplyBaseRecord(const uint8_t* record) { CSaveGame::UnpackVehicleRecord(this, record); }

// ---------------------------------------------------------------------------------------------------------------
// Drawing

void CVehicleEntity::PrepareDraw()
{
    if (vehicleKind != 6) {
        const float d = ms_drawHooks.dayNightBlend();
        float sum = 0.0f;
        // Each wheel byte holds two levels of 0 to 15: the high four bits weighted by the blend,
        // the low four by its remainder, each scaled to at most 0.5. The default 0x48 holds 4 and
        // 8, which gives about 0.267 at blend 0, 0.133 at blend 1 and 0.2 halfway. The result is
        // the mean of the four wheels; kind 6 skips this and keeps the light level it has.
        for (uint8_t level : wheelLightLevels)
            sum += (level >> 4) * 0.5f / 15.0f * d + (level & 15) * 0.5f / 15.0f * (1.0f - d);
        m_lightLevel = sum / 4.0f;
    }
    // Only peds in the driving state are prepared, the same test DrawOccupants uses, so a ped
    // still getting in or out is left out of both.
    if (driver && driver->pedState == PED_DRIVING)
        ms_drawHooks.prepareSeatedPed(driver);
    for (CPedEntity* p : passengers)
        if (p && p->pedState == PED_DRIVING)
            ms_drawHooks.prepareSeatedPed(p);
    if (ms_drawHooks.hasOwnLights(this))
        ms_drawHooks.lightGlow(this);
    // Clears the low four bits after the glow has been processed and keeps the upper four.
    lightBits = static_cast<uint8_t>(lightBits & ~0x0F);
    ms_drawHooks.setMaterialLighting(this, m_lightLevel * 0.4f);
}

void CVehicleEntity::BeginRender()
{
    // EndRender sets this state to 2 and does not bring back an earlier value, so code drawing
    // after a vehicle finds 2.
    ms_drawHooks.setRenderState(kRenderStateCull, 1);
    if (physicsClass == 0)
        ms_drawHooks.carPreRender(this);
    // A requested paint job is taken over once, at the next render, so the texture is looked up
    // only when the paint changes. This must come before applyMaterials, which passes on both the
    // paint texture and the first colour.
    if (pendingPaintVariant) {
        paintVariant = pendingPaintVariant;
        pendingPaintVariant = nullptr;
        paintTexture = ms_drawHooks.findPaintTexture(paintVariant);
        if (!(vehicleFlags & VehicleFlag::keepPrimaryColour))
            colours[0] = 1;
    } else {
        // The flag shields the colour for a single paint change: it survives the render that takes
        // the variant over and is dropped at the next one with nothing pending.
        vehicleFlags &= ~VehicleFlag::keepPrimaryColour;
    }
    ms_drawHooks.applyMaterials(this);
}

void CVehicleEntity::Draw()
{
    if (ms_drawHooks.renderPassMode() == 3)
        return;
    if (ms_drawHooks.effectsLevel() > 0.0f)
        ms_drawHooks.setDirtLevel(this, static_cast<int32_t>(dirtLevel) % 16);
    ms_drawHooks.setReflectionFade(ReflectionFadeFor(ms_drawHooks.cameraDistance(this), ms_drawHooks.visualQuality()));
    ms_drawHooks.drawVehicleBody(this);
}

void CVehicleEntity::EndRender()
{
    ms_drawHooks.setRenderState(kRenderStateCull, 2);
    // Undoes BeginRender in reverse order: the plate was replaced before the materials were
    // applied, so the materials are restored before the plate.
    ms_drawHooks.restoreMaterials(this);
    if (physicsClass == 0)
        ms_drawHooks.carPostRender(this);
}

void CVehicleEntity::DrawOccupants()
{
    if (driver && driver->pedState == PED_DRIVING)
        ms_drawHooks.drawPed(driver);
    for (CPedEntity* p : passengers)
        if (p && p->pedState == PED_DRIVING)
            ms_drawHooks.drawPed(p);
}

bool CVehicleEntity::IsLiveAndKind8OrColliding(const CVehicleEntity* vehicle)
{
    const CEntityPool* pool = CEntityPools::ms_vehiclePool;
    // The pointer may be stale, so its pool slot is checked before any field of the vehicle is
    // read.
    if (!vehicle || !pool || !pool->IsInUse(pool->IndexOf(vehicle)))
        return false;
    return vehicle->physicsClass == 8 || vehicle->m_sectorLinks != nullptr;
}

void CVehicleEntity::GetSeatBase(CPlacementMatrix& out)
{
    if (physicsClass == 9)
        if (auto* bike = dynamic_cast<CMotorbikeEntity*>(this)) {
            // Brings leanMatrix up to date before it is copied; otherwise the seats could follow
            // an older lean.
            bike->ApplyLean();
            out = bike->leanMatrix;
            return;
        }
    out = GetFullMatrix();
    if (m_modelIndex != kCabLeanModel)
        return;
    const auto* car = dynamic_cast<const CCarEntity*>(this);
    if (!car)
        return;
    // The cab leans about y with its body part, as drawn: turn the seats with it about the part's height.
    SgFrame* body = car->partFrames[kCabLeanPart];
    // Without a body frame the height is 0 and the cab turns about the vehicle's origin.
    const float height = body ? SgFrameGetMatrix(body)->pos.z : 0.0f;
    CPlacementMatrix turn;
    turn.MakeRotationY(car->turretHeading);
    // This offset keeps the pivot still: the rotation takes (0, 0, height) to up * height, and
    // adding the position brings it back to (0, 0, height). With a plain rotation the seats would
    // swing about the origin instead.
    turn.position = CVec3(0.0f, 0.0f, height) - turn.up * height;
    out = MultiplyMatrices(out, turn);
}
