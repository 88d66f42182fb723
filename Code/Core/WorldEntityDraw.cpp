/*
 * Readies an entity for drawing each frame, draws and lights it, and sets up or removes the
 * effects its model carries. SetUpEffects walks the model's effect records, registers them with
 * the particle, script, marker, sign and escalator systems, and sets the flags that PrepareDraw
 * and Draw test later. RemoveEffects walks the same records to take back the particles, brain
 * uses, markers and signs. PrepareDraw changes the drawable's frame or queues lights, shadows and
 * streaks, so it has to run before Draw. The result of ApplyLighting goes to ResetLighting, which
 * undoes the lighting only if it was applied.
 */
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/Core/WorldEntity.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/InteriorLinkMarkers.h"
#include "Code/gameplay/PickupManager.h"
#include "Code/gameplay/SprayTagRegistry.h"
#include "Code/gameplay/TrafficLights.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/render/ModelRenderCallbacks.h"
#include "Code/render/SceneLights.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgGeometry.h"
#include "Code/scene/SgMatFX.h"
#include "Code/scene/SgMaterial.h"
#include "Code/scene/SgUVAnim.h"
#include "Code/script/ScriptBrains.h"
#include "Code/streaming/ModelIdTable.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/worldfx/Glass.h"
#include "Code/worldfx/CoronaRegistry.h"
#include "Code/worldfx/DynamicLights.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/EntityLightEffects.h"
#include "Code/worldfx/FxSystem.h"
#include "Code/worldfx/TrailStreaks.h"
#include "Code/worldfx/Escalators.h"
#include "Code/worldfx/RoadSigns.h"
#include "Code/worldfx/ShadowStore.h"
#include "Code/worldfx/WaterSurface.h"
#include "Code/worldfx/WeatherSystem.h"
#include "Code/worldfx/WeatherSystem.h"

namespace {

enum : uint8_t { RENDER_OBJECT_ATOMIC = 1, RENDER_OBJECT_CLUMP = 2 };

// Values compared with a record's type byte. A type not listed here falls to the default branches
// and is passed over.
enum : uint8_t {
    EFFECT_LIGHT = 0,
    EFFECT_PARTICLE = 1,
    EFFECT_PED_ATTRACTOR = 3,
    EFFECT_ENTRY_EXIT = 6,
    EFFECT_ROAD_SIGN = 7,
    EFFECT_MOVING_STEPS = 10,
};

// Only attractors with this kind byte have their name field read as a script brain name.
constexpr uint8_t kAttractorScriptBrain = 5;
// Record offsets: attractor kind and script name; entry/exit angles, exit point, flags and hour window; road-sign
// rotation and atomic; moving-step points and direction.
constexpr int32_t kAttractorKindOffset = 52;
constexpr int32_t kAttractorNameOffset = 56;
constexpr int32_t kMarkerAngleOffset = 16;
constexpr int32_t kMarkerExitOffset = 28;
constexpr int32_t kMarkerExitAngleOffset = 40;
constexpr int32_t kMarkerFlagsOffset = 44;
constexpr int32_t kMarkerHourFromOffset = 56;
constexpr int32_t kMarkerHourToOffset = 57;
constexpr int32_t kMarkerSizeOffset = 20;
constexpr int32_t kMarkerAreaOffset = 46;
constexpr int32_t kMarkerColoursOffset = 47;
constexpr int32_t kMarkerNameOffset = 48;
constexpr int32_t kMarkerPopulationOffset = 58;
constexpr int32_t kSignSizeOffset = 16;
constexpr int32_t kSignRotationOffset = 24;
constexpr int32_t kSignFlagsOffset = 36;
constexpr int32_t kSignTextOffset = 40;
constexpr int32_t kSignLineChars = 16;
constexpr int32_t kSignAtomicOffset = 48;
constexpr int32_t kStepPointsOffset = 16;
constexpr int32_t kStepFlagOffset = 52;
constexpr uint32_t kMarkerPerDay = 0x4;
constexpr uint16_t kMarkerLinked = 0x4000;
constexpr uint16_t kMarkerKeep = 0x2000;
constexpr uint16_t kMarkerRemoved = 0x8000;
// RemoveEffects finds a marker again by position, so this is how far it may lie from the point
// worked out from the record.
constexpr float kMarkerSearchRadius = 1.5f;
constexpr uint32_t kObjectPickup = 0x1;
constexpr uint32_t kObjectNoSway = 0x40;
constexpr int32_t kModelFlare345 = 345;
constexpr int32_t kModelStreak344 = 344;
constexpr int32_t kModelStreak342 = 342;
constexpr int32_t kRenderStateJellyfish = 30;

// Type-specific fields of the effect records this code reads, by record offset.
float EffectFloat(const C2dEffect* e, int32_t offset)
{
    // Copies the bits instead of converting the number, so 0x3F800000 becomes 1.0f, and memcpy
    // avoids reading an integer through a float pointer.
    const uint32_t bits = e->GetU32(offset);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

// Offsets count from the start of the record, while the data array begins at byte 16. Offset 52
// therefore reads data[36], and an offset below 16 must not be passed.
uint8_t EffectByte(const C2dEffect* e, int32_t offset) { return e->data[offset - 16]; }

// Points into the record itself. A name that fills its field has no terminator, so callers copy a
// fixed length into a buffer one character longer.
const char* EffectText(const C2dEffect* e, int32_t offset) { return reinterpret_cast<const char*>(e->data + (offset - 16)); }

SgAtomic* SignAtomic(const C2dEffect* e)
{
    SgAtomic* atomic;
    // The pointer is stored as raw bytes in the record, and copying it bytewise asks for no
    // particular alignment. Null stands for a record without a sign.
    std::memcpy(&atomic, e->data + (kSignAtomicOffset - 16), sizeof(atomic));
    return atomic;
}

void SetSignAtomic(C2dEffect* e, SgAtomic* atomic) { std::memcpy(e->data + (kSignAtomicOffset - 16), &atomic, sizeof(atomic)); }

// Particle effect name (24 characters, kept terminated).
void ParticleName(const C2dEffect* e, char out[25])
{
    std::memcpy(out, EffectText(e, 16), 24);
    out[24] = '\0';
}

// Script brain name of an attractor (8 characters).
void BrainName(const C2dEffect* e, char out[9])
{
    std::memcpy(out, EffectText(e, kAttractorNameOffset), 8);
    out[8] = '\0';
}

// Reads the kind from the first byte of the object, so the pointer must not be null. Callers test
// m_renderObject first.
uint8_t RenderObjectKind(const SgObject* o) { return *reinterpret_cast<const uint8_t*>(o); }

SgFrame* RenderObjectFrame(SgObject* o)
{
    // Whatever is not a clump is handled as an atomic, so a third kind of render object would need
    // its own branch here.
    if (RenderObjectKind(o) == RENDER_OBJECT_CLUMP)
        return SgClumpGetFrame(reinterpret_cast<SgClump*>(o));
    return SgAtomicGetFrame(reinterpret_cast<SgAtomic*>(o));
}

bool IsModel(int32_t index, CModelIdTable::Name name)
{
    // The IsSet test comes first so that a name without a model matches no entity, whatever value
    // its id holds.
    return CModelIdTable::IsSet(CModelIdTable::ids[name]) && CModelIdTable::ids[name] == index;
}

bool IsAnyModel(int32_t index, std::initializer_list<CModelIdTable::Name> names)
{
    for (CModelIdTable::Name n : names)
        if (IsModel(index, n))
            return true;
    return false;
}

uint32_t ObjectFlags(const CWorldEntity* e)
{
    // The field exists only in CObjectEntity, so the type is checked before the cast. Other
    // entities give 0, which makes every flag test on the result fail.
    return e->GetType() == ENTITY_TYPE_OBJECT ? static_cast<const CObjectEntity*>(e)->objectFlags : 0u;
}

CVec3 WorldPoint(CWorldEntity* e, const CVec3& local) { return MultiplyPoint(e->GetFullMatrix(), local); }

// Writes the placement into the render object's frame and marks it changed.
void FrameSync(CWorldEntity* e)
{
    e->WritePlacementToRenderObject();
    e->SyncRenderFrame();
}

// A flickering light: a ground light, a point light and a corona, all scaled by d.
void QueueFlicker(CWorldEntity* e, float d, const float ground[3], float lightRadius, const float light[3],
                  const float corona[3])
{
    const CVec3& p = e->GetPosition();
    // Callers pass d from 0 to 0.9375, so even a colour of 255 stays within a byte: 255 * 0.9375
    // gives 239. The radii of the ground light and the point light are not scaled, only their
    // colours, while the corona shrinks as well as dims.
    CShadowStore::QueueFrameShadow(2, CShadowStore::textures[CShadowStore::TEX_EXP], p, 255,
                                   static_cast<uint8_t>(ground[0] * d), static_cast<uint8_t>(ground[1] * d),
                                   static_cast<uint8_t>(ground[2] * d), false, 8.0f, 0.0f, 0.0f, -8.0f, 20.0f, 1.0f,
                                   nullptr, false);
    CDynamicLights::QueueLight(DYNAMIC_LIGHT_POINT, 0, 0, nullptr, p, CVec3(0.0f, 0.0f, 0.0f), lightRadius, light[0] * d,
                               light[1] * d, light[2] * d);
    CCoronaRegistry::RequestCorona(reinterpret_cast<uintptr_t>(e), nullptr, static_cast<uint8_t>(corona[0] * d),
                                   static_cast<uint8_t>(corona[1] * d), static_cast<uint8_t>(corona[2] * d), 255, p, 0,
                                   6.0f * d, 300.0f);
}

void QueueStreak(CWorldEntity* e, CColourRgba colour)
{
    const CVec3& p = e->GetPosition();
    const CVec3& v = CGameCamera::cameraMatrix.forward;
    // The streak is a short segment centred on the entity and laid along the camera's forward
    // axis, 0.07 of that vector to each side.
    const CVec3 a = p - 0.07f * v, b = p + 0.07f * v;
    CTrailStreaks::Register(e, colour.r, colour.g, colour.b, colour.a, a.x, a.y, a.z, b.x, b.y, b.z);
}

float HorizontalSpeed(const CWorldEntity* e)
{
    // Only physical entities have a moveSpeed, so the type is checked before the cast and the rest
    // count as standing still. Vertical motion is left out, so something falling straight down
    // leaves no streak.
    if (!e->IsPhysical())
        return 0.0f;
    return static_cast<const CPhysicalEntity*>(e)->moveSpeed.Length2D();
}

float CameraDistance(const CWorldEntity* e) { return (e->GetPosition() - CGameCamera::GetPosition()).Length(); }

// Carries out the row picked by PreDrawObjectCase; row 0 does nothing. The rows and that method's
// return values must be changed together.
void RunObjectCase(CWorldEntity* e, int32_t row)
{
    switch (row) {
    case 1:
        CPickupManager::AnimatePackageObject(e);
        FrameSync(e);
        break;
    case 2:
        CPickupManager::AnimateMoneyObject(e);
        FrameSync(e);
        break;
    case 3:
        // This row is picked by model alone, so the pickup bit is tested here. A barrel that is no
        // pickup is left as it is.
        if (ObjectFlags(e) & kObjectPickup) {
            CPickupManager::AnimateGlowingObject(e);
            FrameSync(e);
        }
        break;
    case 4: {
        // Draws one of sixteen brightness steps from 0 to 0.9375 on each call. A draw of 12 gives
        // 0.75, which turns the ground red of 200 into 150.
        const float d = static_cast<float>(GameRandom() & 15) * 0.0625f;
        const float ground[3] = {200, 160, 120}, light[3] = {1.0f, 0.8f, 0.6f}, corona[3] = {255, 220, 190};
        QueueFlicker(e, d, ground, 8.0f, light, corona);
        break;
    }
    case 5: {
        float d = static_cast<float>(GameRandom() & 15) * 0.0625f;
        // Keeps this light from going dark: draws 0 to 8 all end at 0.5, and only 9 to 15 are
        // brighter.
        if (d < 0.5f)
            d = 0.5f;
        const float ground[3] = {200, 200, 200}, light[3] = {1, 1, 1}, corona[3] = {255, 255, 255};
        QueueFlicker(e, d, ground, 32.0f, light, corona);
        break;
    }
    case 6:
        // Special kinds 4 and 5 both reach this row, but only kind 4 is handed to the glass and
        // loses its visible flag. For kind 5 the row does nothing except keep the later rows from
        // being picked. The model needs no null test, because the row is only picked for an entity
        // that has one.
        if (CAtomicModelDef* atomic = e->GetModel()->AsAtomic(); atomic && atomic->SpecialKind() == 4) {
            CGlass::AddEntity(e);
            e->m_flags &= ~ENTITY_FLAG_VISIBLE;
        }
        break;
    case 7:
        CPickupManager::PrepareObjectDraw(e);
        FrameSync(e);
        break;
    case 8: {
        if (HorizontalSpeed(e) <= 0.03f)
            break;
        const CVec3& p = e->GetPosition();
        float water = 0.0f;
        // Leaves a streak only above water or where no water is found. With the water at 0, an
        // entity at height 1.5 gets one and an entity at -0.5 does not. When the sample fails, the
        // height is not looked at.
        if (!CWaterSurface::SampleBaseHeight(p.x, p.y, p.z, &water) || water < p.z)
            QueueStreak(e, CColourRgba{255, 160, 100, 255});
        break;
    }
    case 9:
        if (HorizontalSpeed(e) > 0.03f)
            QueueStreak(e, CColourRgba{100, 100, 100, 255});
        break;
    case 10:
        // Beyond 50 units no shadow is queued. The strength follows the current environment,
        // unlike the next row, which uses a fixed 128, a larger shadow and a reach of 110 units.
        if (CameraDistance(e) < 50.0f)
            CShadowStore::QueueFrameShadow(1, CShadowStore::textures[CShadowStore::TEX_PED], e->GetPosition(),
                                           static_cast<int16_t>(CEnvironmentCycle::current.shadowStrength), 0, 0, 0,
                                           false, 0.4f, 0.0f, 0.0f, -0.4f, 20.0f, 1.0f, nullptr, false);
        break;
    case 11:
        if (CameraDistance(e) < 110.0f)
            CShadowStore::QueueFrameShadow(1, CShadowStore::textures[CShadowStore::TEX_PED], e->GetPosition(), 128, 0,
                                           0, 0, false, 2.0f, 0.0f, 0.0f, -2.0f, 50.0f, 1.0f, nullptr, false);
        break;
    case 12:
        e->PointWindsock();
        break;
    default:
        break;
    }
}

// One row of street furniture. The right and forward offsets are read only when pool is set, so
// rows without a pool leave them at 0.
struct LampPool {
    CModelIdTable::Name model;
    bool lamps;   // updates traffic-light lamps
    bool pool;    // casts a light pool
    float right;
    float forward;
};

const LampPool kStreetFurniture[] = {
    {CModelIdTable::Trafficlight1, true, true, 2.957f, 0.147f},
    {CModelIdTable::MTraffic1, true, true, 4.81f, 0.0f},
    {CModelIdTable::MTraffic2, true, true, 7.503f, 0.0f},
    {CModelIdTable::Vgsstriptlights1, true, true, 7.5f, 0.2f},
    {CModelIdTable::MTraffic4, true, false, 0, 0},
    {CModelIdTable::TrafficLightExtra1, true, false, 0, 0},
    {CModelIdTable::TrafficLightExtra2, true, false, 0, 0},
    {CModelIdTable::TrafficLightExtra3, true, false, 0, 0},
    {CModelIdTable::TrafficLightExtra4, true, false, 0, 0},
    {CModelIdTable::Lamppost1, false, true, 0.744f, 0.0f},
    {CModelIdTable::Lamppost2, false, true, 0.043f, 0.0f},
    {CModelIdTable::Lamppost3, false, true, 1.143f, 0.145f},
    {CModelIdTable::Doublestreetlght1, false, true, 0.0f, -0.048f},
};

void UpdateStreetFurniture(CWorldEntity* e)
{
    for (const LampPool& row : kStreetFurniture) {
        // The first matching row is applied and ends the search, so a model should stand in the
        // table once. A model that is not listed changes nothing.
        if (!IsModel(e->m_modelIndex, row.model))
            continue;
        if (row.lamps)
            CTrafficLights::DrawLights(e);
        if (row.pool)
            CShadowStore::UpdateLampPostShadow(e, 0, row.right, row.forward, 0.0f, 16.0f, 0.4f);
        return;
    }
}

// Strong-wind sway strengths, read in a circle through an index masked with 15. The size has to
// stay 16 for that mask to fit.
constexpr float kSwayTable[16] = {1.0f, 0.5f, 0.2f, 0.7f, 0.4f, 1.0f, 0.5f, 0.3f,
                                  0.2f, 0.1f, 0.7f, 0.6f, 0.3f, 1.0f, 0.5f, 0.2f};

bool ClockPaused()
{
    // Either pause counts. Relaxed loads are enough because each flag is read by itself and no
    // other data is published through it.
    return CFrameClock::userPause.load(std::memory_order_relaxed) || CFrameClock::codePause.load(std::memory_order_relaxed);
}

// Gives the matrix of the drawable's frame, not the entity's own placement, so writes through it
// change what is drawn but not where the entity stands. The result is null without a drawable or a
// frame.
SgMatrix* RenderFrameMatrix(CWorldEntity* e)
{
    SgFrame* frame = e->m_renderObject ? RenderObjectFrame(e->m_renderObject) : nullptr;
    return frame ? SgFrameGetMatrix(frame) : nullptr;
}

// Needed after writing through the pointer from RenderFrameMatrix, since the frame cannot notice
// such a write by itself.
void MarkRenderFrameChanged(CWorldEntity* e)
{
    if (SgFrame* frame = e->m_renderObject ? RenderObjectFrame(e->m_renderObject) : nullptr)
        SgFrameMarkDirty(frame);
}

} // namespace

SgMaterial* UpdateMaterialUvAnimation(SgMaterial* material)
{
    // Materials without a UV animation are returned untouched. For the others the time is added
    // first and then applied, so this frame shows the new position; a timeStep of 1 adds 0.02.
    if (SgMaterialUVAnimExists(material)) {
        SgMaterialUVAnimAddTime(material, CFrameClock::timeStep / 50.0f);
        SgMaterialUVAnimApplyUpdate(material);
    }
    return material;
}

void CWorldEntity::PlaceRoadSignFrame(SgFrame* frame, const C2dEffect& effect)
{
    static const SgV3d kX = {1, 0, 0}, kY = {0, 1, 0}, kZ = {0, 0, 1};
    // Starting from identity keeps a repeated call from adding to the earlier placement. Each step
    // is combined after the ones before it, so the order z, x, y matters, and the offset comes
    // last so that the rotations do not turn it. The angles lie at offsets 24, 28 and 32 for x, y
    // and z.
    SgFrameSetIdentity(frame);
    SgFrameRotate(frame, &kZ, EffectFloat(&effect, kSignRotationOffset + 8), SG_COMBINE_POST);
    SgFrameRotate(frame, &kX, EffectFloat(&effect, kSignRotationOffset), SG_COMBINE_POST);
    SgFrameRotate(frame, &kY, EffectFloat(&effect, kSignRotationOffset + 4), SG_COMBINE_POST);
    const SgV3d offset = {effect.position.x, effect.position.y, effect.position.z};
    SgFrameTranslate(frame, &offset, SG_COMBINE_POST);
    SgFrameMarkDirty(frame);
}

void CWorldEntity::SetUpEffects()
{
    // Cleared first and set again only when a sign record turns up, so Draw skips its sign loop
    // for models without one.
    m_flags &= ~ENTITY_FLAG_ROAD_SIGNS;
    CModelDef* model = GetModel();
    if (!model)
        return;
    for (int32_t i = 0; i < model->effectCount; ++i) {
        C2dEffect* effect = model->GetEffect(i);
        if (!effect)
            continue;
        switch (effect->type) {
        case EFFECT_LIGHT:
            // Lets PrepareDraw go past its early return to the sway, the object cases and the
            // street furniture. The call to CEntityLightEffects::Process comes before that return
            // and does not depend on this flag.
            m_flags |= ENTITY_FLAG_PREPARE_DRAW;
            break;
        case EFFECT_PARTICLE: {
            char name[25];
            ParticleName(effect, name);
            // Without a drawable there is no frame, and the particle system is given a null matrix
            // with the model-space position.
            SgFrame* frame = m_renderObject ? RenderObjectFrame(m_renderObject) : nullptr;
            CFxSystem::AttachEffectToEntity(this, name, effect->position,
                                            frame ? SgFrameGetMatrix(frame) : nullptr);
            break;
        }
        case EFFECT_PED_ATTRACTOR:
            // RemoveEffects uses the same test and reads the same name, so each use added here is
            // matched by one removal. Change both places together.
            if (EffectByte(effect, kAttractorKindOffset) == kAttractorScriptBrain) {
                char name[9];
                BrainName(effect, name);
                CScriptBrains::AddNamedBrainUse(name);
            }
            break;
        case EFFECT_ENTRY_EXIT: {
            const CVec3 exit(EffectFloat(effect, kMarkerExitOffset), EffectFloat(effect, kMarkerExitOffset + 4),
                             EffectFloat(effect, kMarkerExitOffset + 8));
            // The record holds both ends of the link in model space, so each is carried to the
            // world through the entity's matrix.
            const CVec3 a = WorldPoint(this, effect->position);
            const CVec3 b = WorldPoint(this, exit);
            // A marker chosen per day draws the first value of a sequence seeded from the day and the entity; the
            // shared sequence is not reseeded for it.
            uint32_t choice = static_cast<uint32_t>(GameRandom());
            // The 32-bit read at offset 44 also takes in the area byte at 46 and the colours byte
            // at 47, so the mask keeps just the 16 flag bits.
            const uint32_t flags = effect->GetU32(kMarkerFlagsOffset) & 0xffff;
            if (flags & kMarkerPerDay) {
                int32_t day = CTimeOfDay::weekday;
                const uint8_t from = EffectByte(effect, kMarkerHourFromOffset);
                const uint8_t to = EffectByte(effect, kMarkerHourToOffset);
                // For an hour window that runs over midnight, the early hours still belong to the
                // day before, so the choice does not change at midnight. With a window from 20 to
                // 6, hour 23 of day 3 and hour 2 of day 4 both use day 3.
                if (from > to && CTimeOfDay::hours < to)
                    --day;
                // The seed keeps only the bits that day - 1 and m_random share: day 4 with a
                // random value of 6 gives 3 & 6 = 2. If the step back above leaves day at 0, day -
                // 1 becomes all ones and the seed is the whole random value.
                choice = static_cast<uint32_t>(GameRandomFirstDraw(static_cast<uint32_t>(day - 1) & m_random));
            }
            // Turns radians into degrees, the unit of the record's angles. Both the entry and the
            // exit angle get it added, so the marker turns with the entity.
            const float heading = GetHeading() * 57.29578f;
            // Nine zeroed characters with eight copied in keep the name terminated even when it
            // fills its field.
            char name[9] = {};
            std::memcpy(name, EffectText(effect, kMarkerNameOffset), 8);
            const int32_t marker = CInteriorLinkMarkers::AddMarker(
                EffectByte(effect, kMarkerAreaOffset), flags, EffectByte(effect, kMarkerColoursOffset),
                EffectByte(effect, kMarkerHourFromOffset), EffectByte(effect, kMarkerHourToOffset),
                EffectByte(effect, kMarkerPopulationOffset), name, a.x, a.y, a.z,
                EffectFloat(effect, kMarkerAngleOffset) + heading, EffectFloat(effect, kMarkerSizeOffset),
                EffectFloat(effect, kMarkerSizeOffset + 4), b.x, b.y, b.z,
                EffectFloat(effect, kMarkerExitAngleOffset) + heading, choice);
            // The call is made only when the marker exists, already has a link, and the marker it
            // links to lacks the linked bit.
            if (const CInteriorLinkMarker* created = CInteriorLinkMarkers::GetMarker(marker);
                created && created->link && !(created->link->flags & kMarkerLinked))
                CInteriorLinkMarkers::SetFlagsByIndex(marker, kMarkerLinked, false);
            break;
        }
        case EFFECT_ROAD_SIGN: {
            m_flags |= ENTITY_FLAG_ROAD_SIGNS;
            const uint16_t signFlags = static_cast<uint16_t>(effect->GetU32(kSignFlagsOffset) & 0xFFFF);
            const auto* text = static_cast<const char*>(effect->GetPointer(kSignTextOffset));
            auto line = [text](int32_t i) { return text ? text + kSignLineChars * i : nullptr; };
            SgAtomic* atomic = CRoadSigns::CreateSign(
                C2dEffect::RoadSignLineCount(signFlags), line(0), line(1), line(2), line(3),
                C2dEffect::RoadSignCharsPerLine(signFlags), C2dEffect::RoadSignColourIndex(signFlags),
                EffectFloat(effect, kSignSizeOffset), EffectFloat(effect, kSignSizeOffset + 4));
            // Stored even when null, so that Draw and RemoveEffects can tell from the record that
            // there is no sign.
            SetSignAtomic(effect, atomic);
            if (SgFrame* frame = atomic ? SgAtomicGetFrame(atomic) : nullptr)
                PlaceRoadSignFrame(frame, *effect);
            break;
        }
        case EFFECT_MOVING_STEPS: {
            CVec3 points[4];
            points[0] = WorldPoint(this, effect->position);
            for (int32_t k = 1; k < 4; ++k) {
                // The first point is the effect's position; the other three are packed as 12-byte
                // vectors at offsets 16, 28 and 40, ending at 52, where the flag byte lies.
                const int32_t at = kStepPointsOffset + 12 * (k - 1);
                points[k] = WorldPoint(this, CVec3(EffectFloat(effect, at), EffectFloat(effect, at + 4),
                                                   EffectFloat(effect, at + 8)));
            }
            CEscalators::Add(points[0], points[1], points[2], points[3], EffectByte(effect, kStepFlagOffset) == 0,
                             this);
            break;
        }
        default:
            break;
        }
    }
}

void CWorldEntity::RemoveEffects()
{
    CModelDef* model = GetModel();
    if (!model)
        return;
    for (int32_t i = 0; i < model->effectCount; ++i) {
        C2dEffect* effect = model->GetEffect(i);
        if (!effect)
            continue;
        switch (effect->type) {
        case EFFECT_PARTICLE:
            // The call names the entity and not the record, so a model with two particle records
            // makes it twice.
            CFxSystem::DetachEffectsOfEntity(this);
            break;
        case EFFECT_PED_ATTRACTOR:
            if (EffectByte(effect, kAttractorKindOffset) == kAttractorScriptBrain) {
                char name[9];
                BrainName(effect, name);
                CScriptBrains::RemoveNamedBrainUse(name);
            }
            break;
        case EFFECT_ENTRY_EXIT: {
            // The marker's index is not kept by SetUpEffects, so the marker is looked up at the
            // record's world position. The entity must therefore still stand where it stood at
            // setup, or the search misses the marker or finds another one nearby.
            const int32_t marker =
                CInteriorLinkMarkers::FindNearest(WorldPoint(this, effect->position), -1, kMarkerSearchRadius);
            if (marker < 0)
                break;
            // A marker with the keep bit stays in place and is only flagged as removed; the others
            // are deleted outright.
            if (CInteriorLinkMarkers::GetMarker(marker)->flags & kMarkerKeep)
                CInteriorLinkMarkers::SetFlagsByIndex(marker, kMarkerRemoved, true);
            else
                CInteriorLinkMarkers::RemoveByIndex(marker);
            break;
        }
        case EFFECT_ROAD_SIGN:
            if (SgAtomic* atomic = SignAtomic(effect)) {
                // The frame is fetched before it is detached, because the atomic no longer knows
                // it afterwards. Clearing the record at the end keeps Draw from using the
                // destroyed atomic and a second removal from destroying it again.
                SgFrame* frame = SgAtomicGetFrame(atomic);
                SgAtomicSetFrame(atomic, nullptr);
                if (frame)
                    SgFrameDestroy(frame);
                SgAtomicDestroy(atomic);
                SetSignAtomic(effect, nullptr);
            }
            break;
        default:
            break;
        }
    }
}

// Light wind gives a smooth swing to both sides, while wind from 0.5 up gives an uneven lean that
// stays on one side. The caller multiplies the result by the wind vector.
float CWorldEntity::WindSwayAmount() const
{
    const float w = CWeatherSystem::wind;
    float s;
    if (w < 0.5f) {
        // The phase differs per entity through its own random value.
        const uint32_t t = (CFrameClock::gameTimeMs + m_random) & 4095;
        // The 4096 ms cycle times the factor is about one full turn, so a swing takes roughly 4.1
        // seconds. At t = 1024 the sine is near 1 and the sway is about 0.005, or 0.008 once the
        // wind reaches 0.2.
        s = std::sin(static_cast<float>(t) * 0.0015332032f) * (w < 0.2f ? 0.005f : 0.008f);
    } else {
        // Running the clock eight times as fast makes one table step last 512 ms and the whole
        // table about 8.2 seconds. Only the low 16 bits of u are used, so wrapping of the sum does
        // no harm.
        const uint32_t u = static_cast<uint32_t>(m_random) + CFrameClock::gameTimeMs * 8;
        const float f = static_cast<float>(u & 4095) / 4096.0f;
        // Blends two neighbouring table values by the fraction f. With wind 1 and u = 6144, the
        // step is 1 and f is 0.5, so 0.2 and 0.5 blend to 0.35 and the sway is 1.35 * 0.015 =
        // 0.02025. The added 1 keeps the lean from dropping to nothing at low table values.
        s = w * (kSwayTable[((u >> 12) + 1) & 15] * f + kSwayTable[(u >> 12) & 15] * (1.0f - f) + 1.0f) * 0.015f;
    }
    // Models of special kind 2 lean further by an amount that depends on the wind alone, not on
    // time.
    if (CModelDef* model = GetModel(); model && model->SpecialKind() == 2)
        s += w * 0.03f;
    return s;
}

void CWorldEntity::ApplyWindSway()
{
    // While paused the frame is left alone, so the drawable holds its last pose.
    if (ClockPaused())
        return;
    SgMatrix* m = RenderFrameMatrix(this);
    if (!m)
        return;
    const float s = WindSwayAmount();
    float x = CWeatherSystem::windVector.x * s;
    float y = CWeatherSystem::windVector.y * s;
    // Takes both values by address, so it has to run after the wind share is worked out and before
    // the values are stored in the matrix.
    CWeatherSystem::GetDownwashPush(&x, &y, GetPosition());
    m->up.x = x;
    m->up.y = y;
    MarkRenderFrameChanged(this);
}

void CWorldEntity::SpinAboutVertical()
{
    if (ClockPaused())
        return;
    SgMatrix* m = RenderFrameMatrix(this);
    if (!m)
        return;
    // The angle comes straight from the clock, one turn in 1024 ms, so no error builds up and all
    // spinning entities share the same angle.
    const float angle = static_cast<float>(CFrameClock::gameTimeMs & 1023) * 0.0061328127f;
    const float c = std::cos(angle), s = std::sin(angle);
    // All three axes are replaced, which drops any tilt or scale the frame had. The position is
    // not written and stays.
    m->right = {c, s, 0};
    m->up = {-s, c, 0};
    m->at = {0, 0, 1};
    MarkRenderFrameChanged(this);
}

void CWorldEntity::PointWindsock()
{
    // Points against the wind and slightly upward. The 0.01 keeps a sideways part in still air;
    // otherwise forward would be vertical, and its cross product with the vertical axis would be
    // zero and give no direction for right.
    CVec3 forward(-(CWeatherSystem::windVector.x + 0.01f), -(CWeatherSystem::windVector.y + 0.01f), 0.1f);
    forward.MakeUnit();
    CVec3 right = CVec3::Cross(CVec3(0, 0, 1), forward);
    right.MakeUnit();
    const CVec3 up = CVec3::Cross(forward, right);
    CPlacementMatrix& m = GetFullMatrix();
    m.right = right;
    m.forward = forward;
    m.up = up;
    // The new axes are in the entity's own matrix, so they have to be copied to the drawable's
    // frame to be seen.
    FrameSync(this);
}

// The first match wins, so the order of the tests is part of the rule. A money object that is also
// a pickup gives row 2, not row 7.
int32_t CWorldEntity::PreDrawObjectCase() const
{
    const int32_t index = m_modelIndex;
    if (IsModel(index, CModelIdTable::Package1))
        return 1;
    if (IsModel(index, CModelIdTable::Money))
        return 2;
    if (IsAnyModel(index, {CModelIdTable::Barrel1, CModelIdTable::Barrel2, CModelIdTable::Briefcase}))
        return 3;
    if (index == kModelFlare345)
        return 4;
    if (IsModel(index, CModelIdTable::Flare))
        return 5;
    if (CModelDef* model = GetModel()) {
        CAtomicModelDef* atomic = model->AsAtomic();
        if (atomic && (atomic->SpecialKind() == 4 || atomic->SpecialKind() == 5))
            return 6;
    }
    // Comes after the rows for named models and glass but before the streaks, so a pickup with
    // model 344 gives row 7 and not row 8.
    if (ObjectFlags(this) & kObjectPickup)
        return 7;
    if (index == kModelStreak344)
        return 8;
    if (index == kModelStreak342)
        return 9;
    if (IsModel(index, CModelIdTable::Beachball))
        return 10;
    if (IsAnyModel(index, {CModelIdTable::Magnocrane5Sfs, CModelIdTable::DynWrekingBall, CModelIdTable::IndusMagnet,
                           CModelIdTable::MiniMagnet, CModelIdTable::PlayerHarness}))
        return 11;
    if (IsModel(index, CModelIdTable::BonyrdWindsock))
        return 12;
    return 0;
}

void CWorldEntity::PrepareDraw()
{
    CModelDef* model = GetModel();
    if (!model)
        return;
    if (model->effectCount > 0)
        CEntityLightEffects::Process(this);
    // The bit lies on the model, which entities share. While it is set this block is skipped, so
    // the UV animation and the alpha move one step and not one for each entity drawn.
    if (!(model->flags & MODEL_FLAG_PREPARED)) {
        model->flags |= MODEL_FLAG_PREPARED;
        SgAtomic* atomic = model->AsAtomic() ? model->AsAtomic()->GetAtomic() : nullptr;
        if (atomic && SgMatFXAtomicQueryEffects(atomic)) {
            if (SgGeometry* geometry = atomic->geometry) {
                for (int32_t i = 0; i < geometry->matList.count; ++i)
                    UpdateMaterialUvAnimation(geometry->matList.materials[i]);
            }
        }
        // Fades the model in by 16 a step and stops at 255. From 239 on the sum would reach or
        // pass 255, and 240 + 16 would wrap to 0 in a byte.
        model->alpha = model->alpha >= 239 ? 255 : static_cast<uint8_t>(model->alpha + 16);
    }
    if (!(m_flags & ENTITY_FLAG_PREPARE_DRAW))
        return;
    const int32_t kind = model->SpecialKind();
    // Special kinds 1 and 2 sway, unless the entity is an object whose flags switch the sway off.
    if ((kind == 1 || kind == 2) && !(GetType() == ENTITY_TYPE_OBJECT && (ObjectFlags(this) & kObjectNoSway)))
        ApplyWindSway();
    switch (GetType()) {
    // Buildings end here and vehicles and peds leave through the default branch, so only objects
    // and dummies reach the street furniture.
    case ENTITY_TYPE_BUILDING:
        if (kind == 9)
            SpinAboutVertical();
        return;
    case ENTITY_TYPE_OBJECT:
        RunObjectCase(this, PreDrawObjectCase());
        break;
    case ENTITY_TYPE_DUMMY:
        break;
    default:
        return;
    }
    UpdateStreetFurniture(this);
}

void CWorldEntity::Draw()
{
    if (!m_renderObject)
        return;
    // A tag with a single atomic is drawn wholly by the registry, and the rest of this method is
    // skipped for it.
    if (CSprayTagRegistry::IsTagEntity(this) && RenderObjectKind(m_renderObject) == RENDER_OBJECT_ATOMIC) {
        CSprayTagRegistry::RenderTag(reinterpret_cast<SgAtomic*>(m_renderObject));
        return;
    }
    const bool jellyfish = IsAnyModel(m_modelIndex, {CModelIdTable::Jellyfish, CModelIdTable::Jellyfish01});
    intptr_t savedState = 0;
    if (jellyfish) {
        // The old value is saved and put back at the end, so the change does not carry over to
        // whatever is drawn next.
        SgRenderStateGet(kRenderStateJellyfish, &savedState);
        SgRenderStateSet(kRenderStateJellyfish, 0);
    }
    // Set only around the actual drawing and cleared below, so code called in between can tell
    // that this entity is being drawn.
    m_flags |= ENTITY_FLAG_BEING_DRAWN;
    if (RenderObjectKind(m_renderObject) == RENDER_OBJECT_CLUMP) {
        // The parts' callbacks measure from the clump; its deferred alpha parts follow it, back to front.
        SgClump* clump = reinterpret_cast<SgClump*>(m_renderObject);
        SetupClumpDistance(clump);
        SgClumpRender(clump);
        RenderVehicleAlphaParts();
    } else if (SgAtomic* atomic = reinterpret_cast<SgAtomic*>(m_renderObject); atomic->renderCallback)
        atomic->renderCallback(atomic);
    CResourceStreamer::TouchDrawnEntity(m_streamLink);
    if (m_flags & ENTITY_FLAG_ROAD_SIGNS) {
        if (CModelDef* model = GetModel()) {
            for (int32_t i = 0; i < model->effectCount; ++i) {
                C2dEffect* effect = model->GetEffect(i);
                // The condition as a whole selects the branch, so SignAtomic is not called for a
                // null record or another effect type, and records without a sign are skipped.
                if (SgAtomic* sign = effect && effect->type == EFFECT_ROAD_SIGN ? SignAtomic(effect) : nullptr)
                    CRoadSigns::RenderSign(sign, CGameCamera::GetPosition());
            }
        }
    }
    m_flags &= ~ENTITY_FLAG_BEING_DRAWN;
    if (jellyfish)
        SgRenderStateSet(kRenderStateJellyfish, savedState);
}

bool CWorldEntity::ApplyLighting()
{
    // Returning false tells ResetLighting that there is nothing to undo, so the caller has to keep
    // this result and pass it on.
    if (!(m_flags & ENTITY_FLAG_LIT_PER_ENTITY))
        return false;
    SetDirectionalOn();
    const float darkness = CDynamicLights::ApplyToEntity(GetPosition(), nullptr, this);
    SetEntityBrightness(darkness * 0.5f);
    return true;
}

void CWorldEntity::ResetLighting(bool wasApplied)
{
    if (!wasApplied)
        return;
    // Puts back the ambient light, turns the directional light off and removes the dynamic lights
    // that ApplyLighting added, so they do not affect later draws.
    SetAmbientFrame();
    SetDirectionalOff();
    CDynamicLights::RemoveFromEntity();
}
