/*
 * Carries out a block of script commands, numbered from 801 to 898, for one script thread, with
 * ScriptParams carrying both operands and results and the compare flag giving yes-or-no answers.
 * The text commands share one pending line: the settings commands write into it, and 830 then
 * fills in key and position and moves on to the next, so settings must come before 830. Commands
 * 845 and 846 move an object one step per call and are meant to be repeated until the flag turns
 * true. Most other cases resolve a handle, do one thing to the entity, and quietly do nothing when
 * the handle is dead.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldEntity.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedDamageInfo.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/gameplay/GarageManager.h"
#include "Code/gameplay/PickupManager.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/hud/TextTable.h"
#include "Code/objects/ExplosionManager.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/paths/SeatChangeTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedSpawner.h"
#include "Code/peds/StreetPed.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/ClumpModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptThread.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/vehicles/BoatEntity.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

// A script fire on the entity at its position, spread 0 and strength 1; -1 without an entity.
int32_t StartScriptFireOn(CWorldEntity* entity)
{
    // The entity is tested first because its position is read through the pointer; a dead script
    // handle arrives here as null.
    return entity ? CFireRegistry::StartScriptFire(entity->GetPosition(), entity, 0, 1) : -1;
}

constexpr float kBlock08Pi = 3.1415927f;
// The damage, weapon type and body part of a scripted shot.
constexpr float kBlock08ShotDamage = 1000.0f;
// Command 801 builds both a damage record and a hurt event from these values, so the two describe
// the same shot.
constexpr int32_t kBlock08ShotWeapon = 34;
constexpr int32_t kBlock08ShotBodyPart = 9;

// The object's heading in degrees, 0..360.
float Block08HeadingDegrees(const CWorldEntity* entity)
{
    // A heading of -pi / 2 is -90 and comes out as 270. A single correction is enough for headings
    // between -360 and 720 degrees, and exactly 360 stays 360.
    float degrees = entity->GetHeading() * 180.0f / kBlock08Pi;
    if (degrees < 0.0f)
        degrees += 360.0f;
    if (degrees > 360.0f)
        degrees -= 360.0f;
    return degrees;
}

// Turns the entity about z to the heading in degrees, its position kept, and refreshes its render frame.
void Block08ApplyHeading(CWorldEntity* entity, float degrees)
{
    entity->SetHeading(degrees * kBlock08Pi / 180.0f);
    // The heading changes the entity's own placement; the render frame has to be brought in line
    // afterwards or it would still show the old angle.
    entity->SyncRenderFrame();
}

// Whether the object's collision shape, placed by the matrix, touches anything of the world other than the object.
bool Block08ShapeBlocked(CObjectEntity* object, const CPlacementMatrix& placed)
{
    CCollisionShape* shape = object->GetCollisionShape();
    // An object without a collision shape has nothing to touch with, so it counts as free to move.
    if (!shape)
        return false;
    const CBoundingBox& box = shape->box;
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    // Bit 0 of i picks the x side and bit 1 the y side, so 0 to 3 visit the four corners of the
    // box. They go through the matrix before the extremes are taken, because turning changes the
    // extent: a box of -2..2 by -1..1 turned a quarter covers -1..1 by -2..2.
    for (int32_t i = 0; i < 4; ++i) {
        const CVec3 corner(i & 1 ? box.max.x : box.min.x, i & 2 ? box.max.y : box.min.y, 0.0f);
        const CVec3 p = MultiplyPoint(placed, corner);
        // The first corner sets all four extremes; starting from the zeros above would stretch the
        // area to the world's origin.
        minX = i == 0 ? p.x : std::min(minX, p.x);
        minY = i == 0 ? p.y : std::min(minY, p.y);
        maxX = i == 0 ? p.x : std::max(maxX, p.x);
        maxY = i == 0 ? p.y : std::max(maxY, p.y);
    }
    CWorldEntity* touching[16];
    int16_t count = 0;
    // Asks for the entities that collide with the shape at its proposed place, up to 16 of them.
    // The matrix is just a trial, and the object itself has not moved yet.
    CWorldGrid::CountCollidingWithShape(*shape, placed, MultiplyPoint(placed, shape->sphere.centre), &count, 16,
                                        touching, false, true, minX, minY, maxX, maxY);
    // The object still stands at its old place and may be among the hits, so it is passed over;
    // one other entity is enough to block.
    for (int32_t i = 0; i < count; ++i)
        if (touching[i] != object)
            return true;
    return false;
}

// One axis of a slide: towards the target by at most the step, landing on it when within the step. A negative step
// counts by its size: a slide never moves away from its target.
float Block08SlideAxis(float from, float to, float step)
{
    // From 0 towards 10 with step -3 gives 3; from 9 with step 3 gives exactly 10. Returning the
    // target itself on arrival is what lets command 846 compare positions with ==.
    step = std::fabs(step);
    if (std::fabs(to - from) <= step)
        return to;
    return to > from ? from + step : from - step;
}

// The text line the settings commands write into: the one the next display command queues; null when all 96 are
// taken.
CScriptTextLine* Block08NextTextLine()
{
    // Command 830 raises textLineCount, so the index stays on the same line until then and several
    // settings in a row gather on it.
    const int32_t at = CScriptEngine::textLineCount;
    return at >= 0 && at < CScriptEngine::kTextLineCount ? &CScriptEngine::textLines[at] : nullptr;
}

// A model for a random civilian: up to five choices, the first man or woman kept; the fallback model when the last
// choice is not loaded.
void Block08ChooseCivilian(int32_t* model, int32_t* type)
{
    // Each try overwrites model and type, so after five tries they hold the last choice. A try
    // that is no ped model or is not loaded leaves type -1.
    for (int32_t tries = 0; tries < 5; ++tries) {
        *model = CPedSpawner::ChooseRandomPedModel();
        const CModelDef* def = CModelDefStore::Get(*model);
        // The model type must be 7 before the definition is cast to CPedModelDef below.
        if (!def || def->GetModelType() != 7 || !CResourceStreamer::IsModelLoaded(*model)) {
            *type = -1;
            continue;
        }
        *type = static_cast<int32_t>(static_cast<const CPedModelDef*>(def)->pedType);
        if (*type == 4 || *type == 5)
            return;
    }
    // The last choice was a loaded ped of some type other than 4 or 5; it is accepted as it is,
    // and the fallback is kept for type -1.
    if (*type >= 0)
        return;
    *model = CPedSpawner::kFallbackModel;
    // If even the fallback has no ped definition, type 4 is handed out, so the caller gets a type
    // that is not -1.
    const CModelDef* def = CModelDefStore::Get(*model);
    *type = def && def->GetModelType() == 7 ? static_cast<int32_t>(static_cast<const CPedModelDef*>(def)->pedType)
                                            : 4;
}

} // namespace

// Returns 0 for a command known here and -1 for a number that has no case. A case that stops early
// on a dead handle also returns 0, with its operands already read.
int8_t CScriptThread::HandleOpcodeBlock08(int32_t op)
{
    switch (op) {
    case 801: {
        ReadParameters(1);
        CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        if (!ped)
            return 0;
        // The shot has no source: both the damage and the event get a null entity.
        CPedDamageInfo damage(nullptr, kBlock08ShotWeapon, kBlock08ShotBodyPart, 0, kBlock08ShotDamage);
        CEventHurt hurt(nullptr, static_cast<int32_t>(CFrameClock::gameTimeMs), kBlock08ShotWeapon,
                        kBlock08ShotBodyPart, 0, ped->IsInVehicle() ? 1 : 0);
        // ApplyToPed receives the event's own result, so it must run before the event is posted
        // for the ped's mind to see the outcome. A ped the event does not concern takes no damage,
        // and the result is marked handled.
        if (hurt.ConcernsPed(ped))
            damage.ApplyToPed(ped, hurt.result, true);
        else
            hurt.result.handled = 1;
        // A ped without a mind has taken the damage by now but gets no event.
        if (ped->mind)
            ped->mind->eventQueue.Post(hurt, 0);
        return 0;
    }
    case 803: {
        ReadParameters(2);
        // The cast gives null both for a dead handle and for a vehicle that is not a boat, so one
        // test covers the two.
        auto* boat = dynamic_cast<CBoatEntity*>(CEntityPools::VehicleFromHandle(ScriptParams[0].i));
        if (!boat)
            return 0;
        if (ScriptParams[1].i != 0)
            boat->boatFlags |= 4u;
        else
            boat->boatFlags &= static_cast<uint8_t>(~4u);
        return 0;
    }
    case 805:
        ReadParameters(1);
        // Slot 0 holds the vehicle's handle on the way in and the fire's handle, or -1, on the way
        // out.
        ScriptParams[0].i = StartScriptFireOn(CEntityPools::VehicleFromHandle(ScriptParams[0].i));
        WriteParameters(1);
        return 0;
    case 806:
        ReadParameters(1);
        ScriptParams[0].i = StartScriptFireOn(CEntityPools::PedFromHandle(ScriptParams[0].i));
        WriteParameters(1);
        return 0;
    case 807: {
        ReadParameters(5);
        const float x1 = ScriptParams[0].f, y1 = ScriptParams[1].f;
        const float x2 = ScriptParams[2].f, y2 = ScriptParams[3].f;
        const int32_t model = ScriptParams[4].i;
        int32_t handle = -1;
        const CEntityPool* pool = CEntityPools::ms_vehiclePool;
        // Searches from the last slot down and stops at the first match, once handle is no longer
        // -1. Without a pool the index starts at -1 and the loop does not run.
        for (int32_t i = pool ? pool->m_count - 1 : -1; i >= 0 && handle < 0; --i) {
            auto* vehicle = static_cast<CVehicleEntity*>(CEntityPools::VehicleAt(i));
            if (!vehicle)
                continue;
            const int32_t category = vehicle->HandlingCategory();
            if (category != 1 && category != 2)
                continue;
            if (vehicle->HasVehicleFlag(VehicleFlag::countedAsPolice))
                continue;
            // A negative model operand accepts all models.
            if (model >= 0 && vehicle->m_modelIndex != model)
                continue;
            if (!vehicle->OccupantsAreRemovable() || !vehicle->IsInRect2D(x1, y1, x2, y2))
                continue;
            // The vehicle found is claimed for the script: its creation source becomes 2, and a
            // mission thread lists it for cleanup. Without a match the script gets -1.
            vehicle->SetCreationSource(2, false);
            handle = CEntityPools::VehicleHandle(vehicle);
            if (isMission)
                CMissionCleanupList::Add(handle, 1);
        }
        ScriptParams[0].i = handle;
        WriteParameters(1);
        return 0;
    }
    case 821:
        ReadParameters(1);
        CGarageManager::freeResprays = ScriptParams[0].i != 0 ? 1 : 0;
        return 0;
    case 864:
        // The operand is read inside the condition, so the script moves on even when there is no
        // such garage.
        if (CGarage* garage = CGarageManager::Get(ReadGarageOperand()))
            garage->Open();
        return 0;
    case 865:
        if (CGarage* garage = CGarageManager::Get(ReadGarageOperand()))
            garage->Close();
        return 0;
    // No operands and no effect, but known, so 0 is returned.
    case 809:
    case 812:
    case 894:
    case 899:
        return 0;
    case 810: {
        ReadParameters(1);
        const uint16_t level = static_cast<uint16_t>(ScriptParams[0].i);
        const int16_t mode = CGameCamera::GetActiveMode();
        // The level goes to the zoom that belongs to the active camera mode; in modes other than
        // 18 and 4 it is ignored.
        if (mode == 18)
            CGameCamera::SetVehicleZoom(level);
        else if (mode == 4)
            CGameCamera::SetOnFootZoom(level);
        return 0;
    }
    case 811: {
        ReadParameters(6);
        // ModelOperand may turn the script's number into another model number; a negative outcome
        // leads to the result -1 below, without a pickup.
        const int32_t model = CScriptEngine::ModelOperand(ScriptParams[0].i);
        const uint8_t kind = static_cast<uint8_t>(ScriptParams[1].i);
        const uint32_t ammo = static_cast<uint32_t>(ScriptParams[2].i);
        const float x = ScriptParams[3].f, y = ScriptParams[4].f;
        float z = ScriptParams[5].f;
        // As in command 737, a z of -100 or lower puts the pickup half a unit above the ground.
        if (z <= -100.0f)
            z = CWorldGrid::GroundHeightAt(x, y) + 0.5f;
        ScriptParams[0].i = model >= 0 ? CPickupManager::CreatePickup(model, kind, ammo, 0, 0, nullptr, x, y, z) : -1;
        WriteParameters(1);
        return 0;
    }
    case 816:
        ReadParameters(2);
        CPlayerRecord::Get(ScriptParams[0].i).neverTired = ScriptParams[1].i != 0 ? 1 : 0;
        return 0;
    case 817:
        ReadParameters(2);
        CPlayerRecord::Get(ScriptParams[0].i).weaponTiming = ScriptParams[1].i != 0 ? 1 : 0;
        return 0;
    case 818:
    case 848: {
        ReadParameters(2);
        if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i))
            ped->SetPedFlag(op == 818 ? 18 : 21, ScriptParams[1].i != 0);
        return 0;
    }
    case 823: {
        ReadParameters(2);
        CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        if (!ped)
            return 0;
        const bool on = ScriptParams[1].i != 0;
        ped->m_flags = on ? (ped->m_flags | ENTITY_FLAG_VISIBLE) : (ped->m_flags & ~ENTITY_FLAG_VISIBLE);
        // For the player's ped the choice is also kept in playerShown, so the spawner's record
        // agrees with the flag.
        if (ped == CPlayerRecord::GetPed(-1))
            CPedSpawner::playerShown = on ? 1 : 0;
        return 0;
    }
    case 824: {
        ReadParameters(2);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        if (vehicle)
            vehicle->m_flags = ScriptParams[1].i != 0 ? (vehicle->m_flags | ENTITY_FLAG_VISIBLE)
                                                      : (vehicle->m_flags & ~ENTITY_FLAG_VISIBLE);
        return 0;
    }
    case 825: {
        ReadParameters(11);
        const ScriptParam* p = ScriptParams;
        const CVec3 mn(std::min(p[0].f, p[3].f), std::min(p[1].f, p[4].f), std::min(p[2].f, p[5].f));
        const CVec3 mx(std::max(p[0].f, p[3].f), std::max(p[1].f, p[4].f), std::max(p[2].f, p[5].f));
        int16_t count = 0;
        // The limit is 1 and no list is given, since the flag needs to know just whether something
        // is there. The five switches are passed on to choose what counts.
        CWorldGrid::GatherInBox(mn, mx, &count, 1, nullptr, p[6].i != 0, p[7].i != 0, p[8].i != 0, p[9].i != 0,
                                p[10].i != 0);
        UpdateCompareFlag(count > 0);
        return 0;
    }
    case 830: {
        ReadParameters(2);
        const float x = ScriptParams[0].f, y = ScriptParams[1].f;
        char key[9] = {};
        ReadTextLabel(key, 8);
        CScriptTextLine* line = Block08NextTextLine();
        // With no free line the text is dropped. The key SH_BCK also queues nothing; as the count
        // stays put, settings already made remain on the pending line for the next text.
        if (!line || std::strcmp(key, "SH_BCK") == 0)
            return 0;
        if (std::strcmp(key, "LOAD_01") == 0 && !CScriptEngine::loadingTextShown)
            CScriptEngine::loadingTextShown = 1;
        float tx = x, ty = y, tw = 1.0f, th = 1.0f;
        // The adjustment works on a whole rectangle; the position is what matters here, and the
        // size of 1 by 1 is discarded.
        CScriptEngine::TransformRect43(&tx, &ty, &tw, &th);
        // Scales from render size back to the 640 by 448 grid of script text: at a render width of
        // 1280, 640 becomes 320.
        line->x = tx / (static_cast<float>(renderWidth) / 640.0f);
        line->y = ty / (static_cast<float>(renderHeight) / 448.0f);
        std::memcpy(line->textKey, key, sizeof line->textKey);
        line->number1 = -1;
        line->number2 = -1;
        // Raised last, which hands the finished line over and makes later settings fall on the
        // next one.
        ++CScriptEngine::textLineCount;
        return 0;
    }
    case 831: {
        ReadParameters(2);
        if (CScriptTextLine* line = Block08NextTextLine()) {
            line->scaleX = ScriptParams[0].f;
            line->scaleY = ScriptParams[1].f;
        }
        return 0;
    }
    case 832: {
        ReadParameters(4);
        if (CScriptTextLine* line = Block08NextTextLine())
            line->colour = CColourRgba{static_cast<uint8_t>(ScriptParams[0].i), static_cast<uint8_t>(ScriptParams[1].i),
                                       static_cast<uint8_t>(ScriptParams[2].i), static_cast<uint8_t>(ScriptParams[3].i)};
        return 0;
    }
    case 833:
    case 834:
    case 837:
    case 840: {
        ReadParameters(1);
        CScriptTextLine* line = Block08NextTextLine();
        if (!line)
            return 0;
        // Stored as 0 or 1, so operands such as 2 or -1 also switch the setting on.
        const uint8_t on = ScriptParams[0].i != 0 ? 1 : 0;
        if (op == 833)
            line->fullJustify = on;
        else if (op == 834)
            line->leftAlign = on;
        else if (op == 837)
            line->box = on;
        else
            line->proportional = on;
        return 0;
    }
    case 835:
    case 836: {
        ReadParameters(1);
        if (CScriptTextLine* line = Block08NextTextLine())
            (op == 835 ? line->wrapX : line->centreWidth) = ScriptParams[0].f;
        return 0;
    }
    case 841: {
        ReadParameters(1);
        if (CScriptTextLine* line = Block08NextTextLine())
            line->font = ScriptParams[0].i;
        return 0;
    }
    case 845: {
        ReadParameters(4);
        CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i);
        if (!object) {
            UpdateCompareFlag(false);
            return 0;
        }
        const float current = Block08HeadingDegrees(object);
        const float target = ScriptParams[1].f;
        const float step = ScriptParams[2].f;
        if (target == current) {
            UpdateCompareFlag(true);
            return 0;
        }
        // d1 is the way up to the target and d2 the way down, both brought into 0..360. From 350
        // to 10, d1 is -340 + 360 = 20 and d2 is 340, so the object turns upwards; with step 5 it
        // reaches 355.
        float d1 = target - current, d2 = current - target;
        if (d1 < 0.0f)
            d1 += 360.0f;
        if (d2 < 0.0f)
            d2 += 360.0f;
        float turned;
        // The shorter way wins, and at equal distances of 180 the object turns down. Within the
        // last step it takes the target value itself, which makes the exact comparison at the end
        // work.
        if (d1 < d2)
            turned = d1 < step ? target : current + step;
        else
            turned = d2 < step ? target : current - step;
        // The turn is tried on a copy of the matrix first. When blocked, the object stays as it
        // was and the flag is true, so a script that waits for true stops waiting whether the turn
        // finished or was obstructed.
        if (ScriptParams[3].i != 0) {
            CPlacementMatrix placed = object->GetFullMatrix();
            placed.SetHeadingRotation(turned * kBlock08Pi / 180.0f);
            if (Block08ShapeBlocked(object, placed)) {
                UpdateCompareFlag(true);
                return 0;
            }
        }
        // turned may leave the range, as 358 + 5 = 363; Block08HeadingDegrees brings the heading
        // back into it on the next call.
        Block08ApplyHeading(object, turned);
        UpdateCompareFlag(turned == target);
        return 0;
    }
    case 846: {
        ReadParameters(8);
        CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i);
        if (!object) {
            UpdateCompareFlag(false);
            return 0;
        }
        const CVec3 from = object->GetPosition();
        const CVec3 target(ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f);
        if (from.x == target.x && from.y == target.y && from.z == target.z) {
            UpdateCompareFlag(true);
            return 0;
        }
        // Axes move independently, each with its own step: from (0, 0, 0) to (10, 2, 0) with steps
        // 3, 3, 0 the object goes to (3, 2, 0), and y is done before x. The path is therefore not
        // a straight line in general.
        const CVec3 to(Block08SlideAxis(from.x, target.x, ScriptParams[4].f),
                       Block08SlideAxis(from.y, target.y, ScriptParams[5].f),
                       Block08SlideAxis(from.z, target.z, ScriptParams[6].f));
        // As in 845, a blocked move leaves the object in place and reports true.
        if (ScriptParams[7].i != 0) {
            CPlacementMatrix placed = object->GetFullMatrix();
            placed.position = to;
            if (Block08ShapeBlocked(object, placed)) {
                UpdateCompareFlag(true);
                return 0;
            }
        }
        object->PlaceAt(to.x, to.y, to.z);
        UpdateCompareFlag(to.x == target.x && to.y == target.y && to.z == target.z);
        return 0;
    }
    case 847: {
        ReadParameters(1);
        const int32_t handle = ScriptParams[0].i;
        // Needs the handle alone and comes first, so the cleanup entry goes even when the ped no
        // longer exists.
        if (isMission)
            CMissionCleanupList::Remove(handle, 2);
        CPedEntity* ped = CEntityPools::PedFromHandle(handle);
        // Peds not held by a mission are left alone. Since the creator changes below, a second
        // release of the same ped stops here and does not lower the count twice.
        if (!ped || ped->creatorKind != PED_CREATOR_MISSION)
            return 0;
        // A ped in a vehicle is deleted on the spot; the steps below hand a ped on foot back to
        // the world.
        if (ped->IsInVehicle()) {
            CScriptEngine::DeletePed(ped);
            return 0;
        }
        ped->SetCreatorKind(PED_CREATOR_RANDOM);
        // Just a follower is expelled; a squad member that HasFollower does not report stays in
        // it.
        if (CPedSquad* squad = FindSquadOfPed(ped); squad && squad->HasFollower(ped))
            squad->Expel(ped);
        // Undoes the increment made when a script took or created the ped, with 0 as the floor.
        if (CPedSpawner::scriptCount > 0)
            --CPedSpawner::scriptCount;
        // The ped now goes once it is out of sight. The same flag keeps command 733 from picking
        // it up again in the meantime.
        ped->SetPedFlag(PED_FLAG_REMOVE_WHEN_UNSEEN, true);
        CWorldGrid::ForgetEntity(ped);
        return 0;
    }
    case 854: {
        ReadParameters(7);
        const ScriptParam* p = ScriptParams;
        // The operands are a number and two corners, x y z each, while the call wants minimum and
        // maximum per axis; hence the pairs 1 and 4, 2 and 5, 3 and 6.
        UpdateCompareFlag(CExplosionManager::IsExplosionInBox(
            p[0].i, std::min(p[1].f, p[4].f), std::max(p[1].f, p[4].f), std::min(p[2].f, p[5].f),
            std::max(p[2].f, p[5].f), std::min(p[3].f, p[6].f), std::max(p[3].f, p[6].f)));
        return 0;
    }
    case 860: {
        ReadParameters(5);
        CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[1].i);
        if (object && vehicle)
            CPhysicalEntity::PlaceRelativeToVehicle(vehicle, object,
                                                    CVec3(ScriptParams[2].f, ScriptParams[3].f, ScriptParams[4].f));
        return 0;
    }
    case 861: {
        ReadParameters(2);
        CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i);
        if (!object)
            return 0;
        const bool on = ScriptParams[1].i != 0;
        object->SetTargetable(on);
        // When the object stops being targetable, a player aiming at it has to let go as well, or
        // the old target would remain.
        if (CPedEntity* player = CPlayerRecord::GetPed(-1); !on && player && player->target == object)
            player->SetTargetEntity(nullptr);
        return 0;
    }
    case 863: {
        ReadParameters(2);
        CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        if (!ped)
            return 0;
        float maximum = 100.0f;
        if (ped->IsPlayerType()) {
            const CPlayerRecord* record = CPlayerRecord::ForPed(ped);
            // The player's limit comes from the record of that ped, or from the record for -1 when
            // there is none; other peds keep the limit of 100.
            maximum = (record ? *record : CPlayerRecord::Get(-1)).maxArmour;
        }
        // The operand is added to the present armour: 80 + 50 gives 100 under a limit of 100, and
        // 30 - 50 gives 0.
        ped->armour = std::clamp(ped->armour + static_cast<float>(ScriptParams[1].i), 0.0f, maximum);
        return 0;
    }
    case 866: {
        ReadParameters(4);
        CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        if (!ped)
            return 0;
        // The mind is flushed before the move, so tasks begun at the old place do not carry on at
        // the new one.
        if (ped->mind)
            ped->mind->FlushAll(true);
        // The script's z is raised by the ped's base height, and the teleport and the removal of
        // blockers then use the same raised point.
        const CVec3 at(ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f + ped->GetBaseHeight());
        ped->Teleport(at.x, at.y, at.z);
        CScriptEngine::RemoveBlockersAt(at, ped);
        return 0;
    }
    case 867: {
        ReadParameters(6);
        const float x = ScriptParams[0].f, y = ScriptParams[1].f;
        // Here the ground height is used as it is, without the half unit that pickups get.
        const float z = ScriptParams[2].f <= -100.0f ? CWorldGrid::GroundHeightAt(x, y) : ScriptParams[2].f;
        const float radius = ScriptParams[3].f;
        const int32_t model = CScriptEngine::ModelOperand(ScriptParams[4].i);
        const bool on = ScriptParams[5].i != 0;
        if (model < 0)
            return 0;
        const CVec3 centre(x, y, z);
        CWorldEntity* found[16];
        int16_t count = 0;
        CWorldGrid::GatherModelInRadius(model, centre, false, &count, 16, found, true, false, false, false, false,
                                        radius);
        // Dummies are searched just when no entity of the model was found, so a real entity takes
        // precedence over a dummy, even one nearer by.
        if (count == 0)
            CWorldGrid::GatherDummyModelInRadius(model, centre, false, &count, 16, found, radius);
        CWorldEntity* nearest = nullptr;
        // Starting at twice the radius lets in entities whose own position lies outside it: with
        // radius 5, one 8 units away still counts, one 10 units away does not. At equal distances
        // the first found is kept.
        float best = 2.0f * radius;
        for (int32_t i = 0; i < count; ++i) {
            const float d = (found[i]->GetPosition() - centre).Length();
            if (d < best) {
                best = d;
                nearest = found[i];
            }
        }
        if (!nearest)
            return 0;
        // Visibility and collision change together, so a hidden thing cannot be bumped into and a
        // shown one is solid.
        constexpr uint64_t kShownAndSolid = ENTITY_FLAG_USES_COLLISION | ENTITY_FLAG_VISIBLE;
        CWorldEntity** listed = std::find(std::begin(CScriptEngine::hiddenBuildings),
                                          std::end(CScriptEngine::hiddenBuildings), nearest);
        const bool isListed = listed != std::end(CScriptEngine::hiddenBuildings);
        if (on) {
            nearest->m_flags |= kShownAndSolid;
            // Emptying the entry frees it for another building. The list is kept for area 0 alone.
            if (nearest->m_area == 0 && isListed)
                *listed = nullptr;
        } else {
            nearest->m_flags &= ~kShownAndSolid;
            // The check for an existing entry avoids duplicates when the same thing is hidden
            // twice. With no empty slot left, it is hidden all the same but not listed.
            if (nearest->m_area == 0 && !isListed) {
                CWorldEntity** slot = std::find(std::begin(CScriptEngine::hiddenBuildings),
                                                std::end(CScriptEngine::hiddenBuildings), nullptr);
                if (slot != std::end(CScriptEngine::hiddenBuildings))
                    *slot = nearest;
            }
        }
        return 0;
    }
    case 868: {
        ReadParameters(2);
        CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        CPedEntity* other = CEntityPools::PedFromHandle(ScriptParams[1].i);
        UpdateCompareFlag(ped && other && ped->IsFacingPed(other, true));
        return 0;
    }
    case 870: {
        ReadParameters(1);
        const CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i);
        // False just when bit 0x80 is set and bit 0x200 is clear: flags 0x80 give false, while
        // 0x280, 0x200 and 0 give true.
        UpdateCompareFlag(object && (object->m_flags & 0x280u) != 0x80u);
        return 0;
    }
    case 874: {
        ReadParameters(2);
        CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[1].i);
        if (!ped || !vehicle)
            return 0;
        if (ped->mind)
            ped->mind->FlushAll(false);
        // The task lives on the stack and is performed directly instead of being handed to the
        // ped's mind, so the ped is seated before the command returns. The mind is flushed first
        // to leave no older task in the way.
        CTaskSimplePlaceInCar place(vehicle, nullptr);
        place.warp = true;
        place.Perform(ped);
        return 0;
    }
    case 877: {
        char key[9] = {};
        ReadTextLabel(key, 8);
        ReadParameters(4);
        // Slots 0 and 1 are the two numbers to show, slot 2 the time. Slot 3 counts styles from 1
        // in the script and from 0 in the call, so 1 becomes 0. The unused numbers are -1.
        CScreenMessages::ShowBigMessageWithNumbers(CTextTable::Lookup(key), ScriptParams[2].i, ScriptParams[3].i - 1,
                                                   ScriptParams[0].i, ScriptParams[1].i, -1, -1, -1, -1);
        return 0;
    }
    case 883:
        CGameCamera::AlignBehindPlayer();
        return 0;
    case 886: {
        ReadParameters(3);
        const float x = ScriptParams[0].f, y = ScriptParams[1].f, z = ScriptParams[2].f;
        int32_t model = -1, type = -1;
        // Fills both values together, so the type matches the model it is created with.
        Block08ChooseCivilian(&model, &type);
        CPedEntity* ped = new CStreetPed(type, model);
        if (!ped) {
            // On this path the result still has to be written, both to give the script -1 and to
            // move past its variable.
            ScriptParams[0].i = -1;
            WriteParameters(1);
            return 0;
        }
        PlaceCreatedPed(ped, x, y, z);
        return 0;
    }
    case 897: {
        ReadParameters(4);
        if (CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i))
            object->moveSpeed = CVec3(ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f) * (1.0f / 50.0f);
        return 0;
    }
    case 898: {
        ReadParameters(2);
        if (CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i))
            object->m_flags = ScriptParams[1].i != 0 ? (object->m_flags | ENTITY_FLAG_USES_COLLISION)
                                                     : (object->m_flags & ~ENTITY_FLAG_USES_COLLISION);
        return 0;
    }
    default:
        return -1;
    }
}
