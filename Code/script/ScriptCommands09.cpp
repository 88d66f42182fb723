/*
 * Runs the script commands numbered 900 to 999 for a script thread. One switch picks the command,
 * reads its operands from the thread into the shared ScriptParams array, changes game state, and
 * answers through the compare flag or by writing ScriptParams back to the script. Longer or
 * repeated steps live in helpers in the unnamed namespace. Handles are resolved when a command
 * runs, and a null result makes it do nothing or give a negative answer. Text lines and draw items
 * are built in steps: settings go into the entry at the current count, so they have to run before
 * the command that queues that entry.
 */
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Code/Core/BuildingEntity.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameApp.h"
#include "Code/Core/GameFlow.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldEntity.h"
#include "Code/Core/WorldGrid.h"
#include "Code/audio/AudioSystem.h"
#include "Code/camera/GameCamera.h"
#include "Code/frontend/MenuManager.h"
#include "Code/frontend/SaveGame.h"
#include "Code/gameplay/GarageManager.h"
#include "Code/gameplay/OnscreenCounters.h"
#include "Code/gameplay/PickupManager.h"
#include "Code/gameplay/WantedState.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/RadarMap.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/hud/ScreenSprite.h"
#include "Code/hud/TextTable.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/paths/TrafficControl.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedSpawner.h"
#include "Code/render/TextureDictPool.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptThread.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/vehicles/BicycleEntity.h"
#include "Code/vehicles/BigWheelTruckEntity.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/HelicopterEntity.h"
#include "Code/vehicles/MotorbikeEntity.h"
#include "Code/vehicles/PlaneEntity.h"
#include "Code/vehicles/QuadBikeEntity.h"
#include "Code/vehicles/TrailerEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/Markers.h"
#include "Code/worldfx/SceneToggle.h"

namespace {

// Converts the parked car's degrees to radians, and gives the quarter and full turns of command
// 927.
constexpr float kBlock09Pi = 3.1415927f;
// The cleanup-list type of the script's texture dictionary.
constexpr int32_t kBlock09TexturesCleanupType = 13;

// A z at or below -100 stands for the ground under (x, y).
float Block09GroundedZ(float x, float y, float z) { return z <= -100.0f ? CWorldGrid::GroundHeightAt(x, y) : z; }

// The script numbers mission audio slots 1-4; the audio system 0-3. Other numbers name no slot.
bool Block09AudioSlot(int32_t scriptSlot, int32_t* slot)
{
    // On failure *slot stays unwritten, so callers test the result before they use it. Script slot
    // 4 becomes 3, while 0 and 5 are refused.
    if (scriptSlot < 1 || scriptSlot > 4)
        return false;
    *slot = scriptSlot - 1;
    return true;
}

// Queues a draw item of the kind for the rectangle of centre (x, y) and size (w, h) on the 640 x 448 script screen;
// its layer is what the settings command wrote into the entry. Nothing once all 128 items are queued.
void Block09QueueDrawItem(int32_t kind, int32_t sprite, const ScriptParam* p)
{
    // The count is also the index of the entry being prepared, which is why the settings commands
    // and this function reach the same item.
    const int32_t at = CScriptEngine::drawItemCount;
    if (at < 0 || at >= CScriptEngine::kDrawItemCount)
        return;
    // The transform works on a centre and half sizes, so width and height are halved first. Centre
    // (320, 224) with size 100 x 50 goes in with halves 50 and 25; if the transform left these
    // alone, the corners would be (270, 199) and (370, 249).
    float x = p[0].f, y = p[1].f, hw = p[2].f / 2.0f, hh = p[3].f / 2.0f;
    CScriptEngine::TransformRect43(&x, &y, &hw, &hh);
    CScriptDrawItem& item = CScriptEngine::drawItems[at];
    item.kind = kind;
    item.sprite = static_cast<int16_t>(sprite);
    item.x1 = x - hw;
    item.y1 = y - hh;
    item.x2 = x + hw;
    item.y2 = y + hh;
    // Angle and label are set outright so that nothing left in the entry from an earlier use
    // carries over; the layer is left as it stands because a settings command may have filled it
    // already.
    item.angle = 0.0f;
    // The casts keep the low 8 bits of each component, so 255 stays 255 but 256 turns into 0.
    item.colour = CColourRgba(static_cast<uint8_t>(p[4].i), static_cast<uint8_t>(p[5].i),
                              static_cast<uint8_t>(p[6].i), static_cast<uint8_t>(p[7].i));
    std::memset(item.label1, 0, sizeof(item.label1));
    // Raised last: from here on the settings commands write to the following entry.
    CScriptEngine::drawItemCount = at + 1;
}

// The entry the next queued text line or draw item fills; null when its table is full.
CScriptTextLine* Block09NextTextLine()
{
    // Only looks at the entry and leaves the count alone, so layer and alignment set one after the
    // other end up on the same line.
    const int32_t at = CScriptEngine::textLineCount;
    return at >= 0 && at < CScriptEngine::kTextLineCount ? &CScriptEngine::textLines[at] : nullptr;
}

// The layer has to be set through this before command 909 or 910 queues the item, since queuing
// moves the count on.
CScriptDrawItem* Block09NextDrawItem()
{
    const int32_t at = CScriptEngine::drawItemCount;
    return at >= 0 && at < CScriptEngine::kDrawItemCount ? &CScriptEngine::drawItems[at] : nullptr;
}

// Whether a vehicle, ped or object stands with its position in the box.
bool Block09AnyoneInBox(const CVec3& mn, const CVec3& mx)
{
    constexpr int16_t kMost = 256;
    CWorldEntity* found[kMost];
    int16_t count = 0;
    // The gather stops at the size of the local array, so no more than 256 candidates are
    // examined.
    CWorldGrid::GatherInBox(mn, mx, &count, kMost, found, false, true, true, true, false);
    for (int32_t i = 0; i < count; ++i) {
        const CVec3 p = found[i]->GetPosition();
        // The position itself is tested, borders included, so a candidate whose body reaches into
        // the box while its position lies outside does not count.
        if (p.x >= mn.x && p.x <= mx.x && p.y >= mn.y && p.y <= mx.y && p.z >= mn.z && p.z <= mx.z)
            return true;
    }
    return false;
}

// A vehicle flag of a car handle; nothing for a stale handle.
void Block09SetCarFlag(int32_t handle, uint64_t bit, bool on)
{
    if (CVehicleEntity* car = CEntityPools::VehicleFromHandle(handle))
        car->SetVehicleFlag(bit, on);
}

// The names of the side activities: a thread taking one offers no checkpoint save.
bool Block09IsSideActivity(const char* name)
{
    static const char* const kNames[] = {"copcar", "ambulan", "firetru", "stunt", "ram_2p",
                                         "bike_2p", "cars_2p", "heli_2p", "peds_2p"};
    // Compares at most 8 characters because a thread name may fill its 8 bytes with no terminator.
    // A shorter name still has to match in full: "stunt" matches, "stunts" does not.
    for (const char* n : kNames)
        if (std::strncmp(name, n, 8) == 0)
            return true;
    return false;
}

// Swaps the model of the building of model `from` nearest to the point within the radius to `to`, and keeps the
// swapped-building list so that a swap back frees its entry.
void Block09SwapBuildingModel(const CVec3& centre, float radius, int32_t from, int32_t to)
{
    constexpr int16_t kMost = 16;
    CWorldEntity* found[kMost];
    int16_t count = 0;
    CWorldGrid::GatherModelInRadius(from, centre, false, &count, kMost, found, true, false, false, false, false,
                                    radius);
    CWorldEntity* nearest = nullptr;
    // The starting limit is twice the radius, so a building the gather returned is still accepted
    // if its position lies somewhat outside the radius: with radius 10, anything nearer than 20
    // qualifies. The strict comparison keeps the first of two equally near buildings.
    float best = 2.0f * radius;
    for (int32_t i = 0; i < count; ++i) {
        const float d = (found[i]->GetPosition() - centre).Length();
        if (d < best) {
            best = d;
            nearest = found[i];
        }
    }
    if (!nearest)
        return;
    CScriptEngine::SwapBuildingModel(nearest, to);
    // A building in an area other than 0 has its model swapped but gets no entry in the list.
    if (nearest->m_area != 0)
        return;
    // A building has one entry, holding the model it had before its first recorded swap. Swapping
    // 100 to 200 records 100, a further swap to 300 leaves that entry alone, and a swap to 100
    // clears it for reuse.
    for (CScriptModelSwap& swap : CScriptEngine::modelSwaps) {
        if (swap.building != nearest)
            continue;
        if (to == swap.earlierModel)
            swap = CScriptModelSwap{};
        return;
    }
    // First swap of this building: take the first free entry. When none is free the new model
    // stays in place, just unrecorded.
    for (CScriptModelSwap& swap : CScriptEngine::modelSwaps) {
        if (!swap.building) {
            swap.building = nearest;
            swap.earlierModel = from;
            return;
        }
    }
}

// At most this many random vehicles before the script's random parked car is refused.
constexpr int32_t kBlock09RandomVehicleLimit = 45;

// A random vehicle of the model's class; two-wheelers stand parked.
CVehicleEntity* Block09MakeRandomVehicle(int32_t model)
{
    const CModelDef* def = CModelDefStore::Get(model);
    // The cast to a vehicle definition is valid only for model type 6, so that is checked first. A
    // missing definition or another model type gives kind 0 and ends in the default case.
    const int32_t kind = def && def->GetModelType() == 6 ? static_cast<const CVehicleModelDef*>(def)->vehicleType : 0;
    switch (kind) {
    case 1: return new CBigWheelTruckEntity(model, 1);
    case 2: return new CQuadBikeEntity(model, 1);
    case 3: return new CHelicopterEntity(model, 1);
    case 4: return new CPlaneEntity(model, 1);
    case 11: return new CTrailerEntity(model, 1);
    case 9: {
        CMotorbikeEntity* bike = new CMotorbikeEntity(model, 1);
        if (bike)
            bike->bikeFlags |= CMotorbikeEntity::kOnStand;
        return bike;
    }
    // Bicycles take the stand bit from the motorbike's constant, so changing that constant affects
    // both kinds.
    case 10: {
        CBicycleEntity* bike = new CBicycleEntity(model, 1);
        if (bike)
            bike->bikeFlags |= CMotorbikeEntity::kOnStand;
        return bike;
    }
    // Kinds with no case of their own, 0 among them, become ordinary cars.
    default: return new CCarEntity(model, 1, true);
    }
}

// A random parked car of a loaded car model at the point, standing on its wheels with the heading in degrees.
void Block09RandomParkedCar(float x, float y, float z, float heading)
{
    // Refused at 45 random vehicles or more, and also while there is no group of ordinary cars to
    // pick from.
    if (CTrafficControl::randomVehicleCount >= kBlock09RandomVehicleLimit || !CPedSpawner::ordinaryCars)
        return;
    // A negative pick means no model was available; the command then quietly creates nothing.
    const int32_t model = CPedSpawner::ordinaryCars->PickWeighted(false, true);
    if (model < 0)
        return;
    CVehicleEntity* vehicle = Block09MakeRandomVehicle(model);
    if (!vehicle)
        return;
    // The heading is written straight into the matrix below, so the matrix has to exist first.
    vehicle->EnsureMatrix();
    // Degrees become radians here: 90 gives about 1.571.
    vehicle->m_matrix->SetHeadingRotation(heading * kBlock09Pi / 180.0f);
    // z is the ground level the script asked for; the base height lifts the vehicle's origin above
    // it.
    vehicle->SetPosition(CVec3(x, y, z + vehicle->GetBaseHeight()));
    // Needs the final position, so it follows SetPosition, and it clears the spot before the
    // vehicle joins the world.
    CScriptEngine::RemoveBlockersAt(vehicle->GetPosition(), vehicle);
    vehicle->SetStatus(4);
    vehicle->SetVehicleFlag(VehicleFlag::placedVehicle, false);
    vehicle->SetVehicleFlag(1ull << 25, true);
    CTrafficControl::LinkVehicleToRoads(vehicle);
    CScriptEngine::SetDriveMission(vehicle, 0);
    // Written after the road link and the drive mission, so these lanes and speeds are the ones
    // that stand whatever those calls stored.
    CVehicleDriveState& d = vehicle->driveState;
    d.currentLane = 0;
    d.nextLane = 0;
    d.pathSpeed = 9.0f;
    d.cruiseSpeed = 9;
    d.manoeuvre = 0;
    vehicle->SetVehicleFlag(VehicleFlag::engineOn, false);
    // Comes last so that the vehicle enters the world with its place, status, flags and drive
    // state already set.
    CWorldGrid::AddEntity(vehicle);
}

} // namespace

// Returns 0 for a command handled here and -1 for a number without a case, so the caller can tell
// the two apart. Operands are read in the order the script stores them, even where a command
// ignores them, because the thread must end up at the start of its next command. ScriptParams is
// shared, and a later read overwrites an earlier one.
int8_t CScriptThread::HandleOpcodeBlock09(int32_t op)
{
    switch (op) {
    case 900: {
        // Nine zeroed bytes for labels of up to 8 characters keep the strings terminated.
        char key[9] = {}, inserted[9] = {};
        ReadTextLabel(key, 8);
        ReadTextLabel(inserted, 8);
        ReadParameters(2);
        CScreenMessages::AddMessageWithString(key, CTextTable::Lookup(key), ScriptParams[0].i,
                                              static_cast<uint16_t>(ScriptParams[1].i), CTextTable::Lookup(inserted),
                                              CScriptEngine::printHistory != 0);
        // The history switch works for one message: after a text has used it, it goes back to 1,
        // so a script that wants a text kept out of the history has to clear it again each time.
        CScriptEngine::printHistory = 1;
        return 0;
    }
    case 906: {
        ReadParameters(6);
        const ScriptParam* p = ScriptParams;
        // Operands 3 to 5 are half sizes around the centre: x 10 with half size 4 covers 6 to 14.
        const CVec3 mn(p[0].f - p[3].f, p[1].f - p[4].f, p[2].f - p[5].f);
        const CVec3 mx(p[0].f + p[3].f, p[1].f + p[4].f, p[2].f + p[5].f);
        UpdateCompareFlag(Block09AnyoneInBox(mn, mx));
        return 0;
    }
    case 907:
        // Load every requested resource now.
        CFrameClock::BeginLongOperation();
        CResourceStreamer::LoadRequestedNow(false);
        CFrameClock::EndLongOperation();
        return 0;
    case 908: {
        ReadParameters(4);
        // The script gives speed per second while moveSpeed counts per fiftieth of a second, so
        // 5.0 adds 0.1. The push is added to the present speed and does not replace it.
        if (CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i))
            object->moveSpeed += CVec3(ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f) / 50.0f;
        return 0;
    }
    case 909: {
        ReadParameters(9);
        // While the first pad's script timer flag is set the sprite is skipped, but only after its
        // nine operands have been read.
        const CControlPad* pad = CControlPad::ForPlayer(0);
        if (pad && pad->scriptTimerActive)
            return 0;
        // The script counts sprites from 1 and the table from 0. Passing ScriptParams + 1 lines
        // the rectangle and colour up with the layout the helper expects.
        Block09QueueDrawItem(4, ScriptParams[0].i - 1, ScriptParams + 1);
        return 0;
    }
    case 910:
        ReadParameters(8);
        // A plain rectangle: -1 stands for no sprite, and the operands already start at x.
        Block09QueueDrawItem(3, -1, ScriptParams);
        return 0;
    case 911: {
        ReadParameters(1);
        const int32_t slot = ScriptParams[0].i;
        char name[16] = {};
        ReadTextLabel(name, 15);
        // The texture name is lower-cased before the lookup, so scripts may write it in any case.
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Checked only after the name has been read, so a bad slot number still leaves the thread
        // at its next command.
        if (slot < 1 || slot > CScriptEngine::kScriptSpriteCount)
            return 0;
        // The current dictionary is pushed before the switch to "script" and popped after the
        // lookup, so the caller's choice survives. Keep the pair together when adding an early
        // return.
        CTextureDictPool::PushCurrent();
        const int32_t dictionary = CTextureDictPool::FindSlot("script");
        if (dictionary >= 0)
            CTextureDictPool::SetCurrent(dictionary, "txd");
        CScriptEngine::scriptSprites[slot - 1].SetTexture(name);
        CTextureDictPool::PopCurrent();
        return 0;
    }
    case 912: {
        // The label is read past without being kept: the dictionary used is "script" whatever name
        // the command carries.
        ReadTextLabel(nullptr, 0);
        int32_t slot = CTextureDictPool::FindSlot("script");
        if (slot < 0)
            slot = CTextureDictPool::AddSlot("script", "txd", 0);
        if (slot >= 0) {
            CTextureDictPool::LoadSlot(slot);
            CTextureDictPool::AddRef(slot);
        }
        // Only mission threads note the textures for cleanup; command 913 takes the same pair of
        // values off the list again, so the two calls must agree.
        if (isMission)
            CMissionCleanupList::Add(1, kBlock09TexturesCleanupType);
        return 0;
    }
    case 913:
        CScriptEngine::ReleaseScriptTextures();
        if (isMission)
            CMissionCleanupList::Remove(1, kBlock09TexturesCleanupType);
        return 0;
    case 914: {
        ReadParameters(2);
        CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i);
        if (!object)
            return 0;
        // The rest flag and the moving list change together, and only on a real change, so an
        // object is not added to or taken off the list twice.
        const bool atRest = object->HasFlag(ENTITY_FLAG_AT_REST);
        if (ScriptParams[1].i != 0 && atRest) {
            object->SetAtRest(false);
            object->JoinMovingList();
        } else if (ScriptParams[1].i == 0 && !atRest) {
            object->SetAtRest(true);
            object->LeaveMovingList();
        }
        return 0;
    }
    case 915: {
        ReadParameters(1);
        CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        char anim[17] = {};
        ReadTextLabel(anim, 16);
        // This read overwrites ScriptParams[0], which is why the ped was looked up from its handle
        // before it.
        ReadParameters(1);
        const SgClump* clump = ped ? ped->GetClump() : nullptr;
        if (CAnimBlendAssociation* playing = clump ? AnimClumpFindAssociationByName(clump, anim) : nullptr)
            playing->speed = ScriptParams[0].f;
        return 0;
    }
    case 916:
        ReadParameters(1);
        // Values 1 and 2 select tracks 11 and 12; other values do nothing.
        if (ScriptParams[0].i == 1 || ScriptParams[0].i == 2) {
            CAudioSystem::PreloadMissionTrack(ScriptParams[0].i + 10);
            CAudioSystem::PlayMissionTrack(true);
        }
        return 0;
    case 917:
        ReadParameters(5);
        // The radius is the fourth operand and the flag the fifth, but ClearArea takes them the
        // other way round.
        CWorldGrid::ClearArea(CVec3(ScriptParams[0].f, ScriptParams[1].f, ScriptParams[2].f),
                              static_cast<uint8_t>(ScriptParams[4].i) != 0, ScriptParams[3].f);
        return 0;
    case 918:
        ReadParameters(1);
        CScriptEngine::missionCleanupSwitch = ScriptParams[0].i != 0 ? 1 : 0;
        return 0;
    case 919:
        ReadParameters(2);
        Block09SetCarFlag(ScriptParams[0].i, VehicleFlag::sirenOn, ScriptParams[1].i != 0);
        return 0;
    case 924: {
        ReadParameters(2);
        CVehicleEntity* car = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        if (!car)
            return 0;
        // The same bit value, 4, sits in a different field for motorbikes (kind 9) and cars (kind
        // 0). The pointer lets one statement set or clear it; for other kinds it stays null and
        // nothing changes.
        uint8_t* flags = nullptr;
        if (car->vehicleKind == 9) {
            if (auto* bike = dynamic_cast<CMotorbikeEntity*>(car))
                flags = &bike->bikeFlags;
        } else if (car->vehicleKind == 0) {
            if (auto* automobile = dynamic_cast<CCarEntity*>(car))
                flags = &automobile->carFlags;
        }
        if (flags)
            *flags = static_cast<uint8_t>(ScriptParams[1].i != 0 ? (*flags | 4u) : (*flags & ~4u));
        return 0;
    }
    case 926: {
        ReadParameters(2);
        if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i))
            ped->SetPedFlag(29, ScriptParams[1].i != 0);
        return 0;
    }
    case 927: {
        ReadParameters(3);
        CVehicleEntity* car = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        if (!car)
            return 0;
        const CVec3 at = car->GetPosition();
        // The vector runs from the given point to the car, and a quarter turn is added. A sum
        // above a full turn is brought back once: 5.5 plus 1.571 is 7.071, which becomes about
        // 0.788.
        float heading = HeadingOfXY(at.x - ScriptParams[1].f, at.y - ScriptParams[2].f) + kBlock09Pi / 2.0f;
        if (heading > 2.0f * kBlock09Pi)
            heading -= 2.0f * kBlock09Pi;
        // A vehicle with a matrix keeps its heading there, otherwise in the simple placement; the
        // render frame is synced afterwards in both cases.
        if (car->m_matrix)
            car->m_matrix->SetHeadingRotation(heading);
        else
            car->m_placement.heading = heading;
        car->SyncRenderFrame();
        return 0;
    }
    case 929: {
        ReadParameters(4);
        const float x = ScriptParams[0].f, y = ScriptParams[1].f;
        // The marker's owner number is the thread's address plus its instruction pointer, so the
        // same command run again by the same thread asks for the same marker instead of a new one.
        const uint64_t owner = reinterpret_cast<uint64_t>(this) + reinterpret_cast<uint64_t>(ip);
        const CVec3 at(x, y, Block09GroundedZ(x, y, ScriptParams[2].f));
        CWorldMarkers::RequestSimpleMarker(owner, 1, at, 255, 0, 0, 228, 2048, ScriptParams[3].f, 0.1f);
        return 0;
    }
    case 930: {
        ReadParameters(2);
        CVehicleEntity* car = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        if (!car)
            return 0;
        // Only the low 5 bits are kept, so 33 would become 1.
        const uint8_t status = static_cast<uint8_t>(ScriptParams[1].i & 0x1f);
        // A car leaving status 2 is switched to physical driving first; the test reads the old
        // status, so it has to come before SetStatus.
        if (car->GetStatus() == 2 && status != 2)
            CTrafficControl::SwitchToPhysicalDriving(car);
        car->SetStatus(status);
        return 0;
    }
    case 931: {
        ReadParameters(1);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        // A stale handle answers false, as do ped types 5 and 22.
        UpdateCompareFlag(ped && ped->pedType != 5 && ped->pedType != 22);
        return 0;
    }
    case 932: {
        char key[8] = {};
        ReadTextLabel(key, 8);
        // Here name is the thread's own 8-byte name. All 8 bytes are copied, so a full-length
        // label leaves it without a terminator.
        for (int32_t i = 0; i < 8; ++i)
            name[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(key[i])));
        // Set before the checkpoint test below, so a thread that has just taken a side activity's
        // name is already excluded. This command never sets it back to 0.
        if (Block09IsSideActivity(name))
            CScriptEngine::sideActivity = 1;
        // Only a mission thread that is not streamed, during a mission and outside side
        // activities, offers the checkpoint save.
        if (isMission && !isStreamed && CScriptEngine::IsOnMission() && CScriptEngine::sideActivity == 0) {
            CSaveGame::offerCheckpointSave = 1;
            // The ninth byte supplies the terminator that the thread's name may lack.
            char named[9] = {};
            std::memcpy(named, name, 8);
            CGameFlow::AutoSave(5, named);
        }
        return 0;
    }
    case 935:
    case 936:
        // These two commands have no effect here; the read only steps over their operand.
        ReadParameters(1);
        return 0;
    case 937:
        return 0;
    case 938:
        ReadParameters(3);
        return 0;
    case 939:
        ReadParameters(2);
        Block09SetCarFlag(ScriptParams[0].i, 1ull << 15, ScriptParams[1].i != 0);
        return 0;
    case 941:
        ReadParameters(1);
        NoOpSceneToggle(ScriptParams[0].i);
        return 0;
    case 943:
        ReadParameters(1);
        // The operand is reversed: 0 switches map streaming off, anything else leaves it on.
        CResourceStreamer::SetMapStreamingOff(ScriptParams[0].i == 0);
        return 0;
    case 944:
    case 945: {
        const int32_t garage = ReadGarageOperand();
        // A garage that cannot be resolved answers false to both questions, so a false "open" does
        // not prove that it is closed.
        UpdateCompareFlag(garage >= 0 &&
                          (op == 944 ? CGarageManager::IsOpen(garage) : CGarageManager::IsClosed(garage)));
        return 0;
    }
    case 950: {
        ReadParameters(6);
        const float x = ScriptParams[0].f, y = ScriptParams[1].f;
        const CVec3 centre(x, y, Block09GroundedZ(x, y, ScriptParams[2].f));
        const int32_t from = CScriptEngine::ModelOperand(ScriptParams[4].i);
        const int32_t to = CScriptEngine::ModelOperand(ScriptParams[5].i);
        // Both operands have to resolve to a model, otherwise no building is searched for.
        if (from >= 0 && to >= 0)
            Block09SwapBuildingModel(centre, ScriptParams[3].f, from, to);
        return 0;
    }
    case 951:
        ReadParameters(1);
        // Reversed as well: an operand of 0 turns the alternate physics on.
        CGameApp::alternatePhysics = ScriptParams[0].i == 0 ? 1 : 0;
        return 0;
    case 954: {
        ReadParameters(6);
        const ScriptParam* p = ScriptParams;
        // The script may give the two corners in any order; each axis is sorted by itself, so x
        // values 20 and 5 become 5 to 20.
        CWorldGrid::ClearVehiclesInBox(std::fmin(p[0].f, p[3].f), std::fmin(p[1].f, p[4].f), std::fmin(p[2].f, p[5].f),
                                       std::fmax(p[0].f, p[3].f), std::fmax(p[1].f, p[4].f),
                                       std::fmax(p[2].f, p[5].f));
        return 0;
    }
    case 956: {
        ReadParameters(4);
        const float x = ScriptParams[0].f, y = ScriptParams[1].f;
        const CVec3 centre(x, y, Block09GroundedZ(x, y, ScriptParams[2].f));
        const float radius = ScriptParams[3].f;
        int32_t handle = -1;
        // Takes the first free slot of 16. With all of them in use the handle stays -1, and that
        // is what the script gets back.
        for (int32_t i = 0; i < 16; ++i) {
            CScriptHandleSlot& slot = CScriptEngine::sphereSlots[i];
            if (slot.inUse)
                continue;
            slot.inUse = 1;
            CScriptSphere& sphere = CScriptEngine::spheres[i];
            // Thread address, instruction pointer and slot index are added, so spheres made by the
            // same command in a loop get different marker numbers. The sum is cut to 32 bits.
            sphere.markerId = static_cast<uint32_t>(reinterpret_cast<uint64_t>(this) + reinterpret_cast<uint64_t>(ip) +
                                                    static_cast<uint64_t>(i));
            sphere.position = centre;
            sphere.radius = radius;
            handle = CScriptEngine::MakeHandle(i, 0);
            break;
        }
        ScriptParams[0].i = handle;
        WriteParameters(1);
        return 0;
    }
    case 957: {
        ReadParameters(1);
        // The 0 passed here matches the one given to MakeHandle in command 956. A negative index
        // means the handle no longer names a sphere, and nothing is freed.
        const int32_t index = CScriptEngine::HandleToIndex(ScriptParams[0].i, 0);
        if (index >= 0) {
            CScriptEngine::sphereSlots[index].inUse = 0;
            CScriptEngine::spheres[index].radius = 0.0f;
        }
        return 0;
    }
    case 959: {
        ReadParameters(2);
        CWantedState* wanted = CPlayerRecord::GetWanted(ScriptParams[0].i);
        if (!wanted)
            return 0;
        // Switching on sets the flag and also stops the flagged vehicles; switching off only
        // clears the flag.
        if (ScriptParams[1].i != 0) {
            wanted->flags |= 4u;
            CWorldGrid::StopFlaggedVehicles();
        } else {
            wanted->flags &= static_cast<uint8_t>(~4u);
        }
        return 0;
    }
    case 960: {
        ReadParameters(1);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        // The handle slot is reused for the answer: -1 when the ped is gone, on foot or has no
        // vehicle pointer.
        ScriptParams[0].i = ped && ped->IsInVehicle() && ped->vehicle ? CEntityPools::VehicleHandle(ped->vehicle) : -1;
        WriteParameters(1);
        return 0;
    }
    case 963:
    case 964: {
        // Passes on where the variable lives, not its value. It is stored ahead of the number and
        // the label, so the three reads must keep this order.
        const uint16_t variable = GetGlobalVarOffset();
        ReadParameters(1);
        char key[9] = {};
        ReadTextLabel(key, 8);
        // The number means different things: for a timer it is reduced to 0 or 1, for a counter it
        // is handed on as a 16-bit value.
        if (op == 963)
            COnscreenCounters::AddTimer(variable, key, ScriptParams[0].i != 0 ? 1 : 0);
        else
            COnscreenCounters::AddCounterWithText(variable, static_cast<uint16_t>(ScriptParams[0].i), key, 0);
        return 0;
    }
    case 965:
        ReadParameters(4);
        Block09RandomParkedCar(ScriptParams[0].f, ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f);
        return 0;
    case 967: {
        ReadParameters(1);
        if (CWantedState* wanted = CPlayerRecord::GetWanted(CPlayerRecord::currentPlayer))
            wanted->sensitivity = ScriptParams[0].f;
        return 0;
    }
    case 968:
        CGameCamera::AlignBehindPlayer();
        return 0;
    case 969: {
        ReadParameters(1);
        const CVehicleEntity* car = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        UpdateCompareFlag(car && car->HasVehicleFlag(VehicleFlag::showsPartDamage));
        return 0;
    }
    case 970:
        ReadParameters(1);
        UpdateCompareFlag(CEntityPools::ObjectFromHandle(ScriptParams[0].i) != nullptr);
        return 0;
    case 971:
        ReadParameters(3);
        // The load blocks until it is done, so the clock's history is reset before it and the
        // clock updated straight after.
        CFrameClock::ResetHistory();
        CResourceStreamer::LoadAroundPointNow(CVec3(ScriptParams[0].f, ScriptParams[1].f, ScriptParams[2].f));
        CFrameClock::Update();
        return 0;
    case 972:
        ReadParameters(3);
        // Note the order: the third operand goes second and the second operand goes last.
        CScriptEngine::AddVehicleWatch(ScriptParams[0].i, static_cast<uint32_t>(ScriptParams[2].i), false, false,
                                       false, false, 0, ScriptParams[1].f);
        return 0;
    case 973:
        ReadParameters(1);
        CScriptEngine::RemoveVehicleWatch(ScriptParams[0].i);
        return 0;
    case 974:
        ReadParameters(1);
        // The vehicle has to exist before its watch is asked, so a car that is gone never counts
        // as stuck.
        UpdateCompareFlag(CEntityPools::VehicleFromHandle(ScriptParams[0].i) &&
                          CScriptEngine::IsVehicleWatchStuck(ScriptParams[0].i));
        return 0;
    case 975: {
        ReadParameters(2);
        int32_t slot;
        if (Block09AudioSlot(ScriptParams[0].i, &slot))
            CAudioSystem::LoadMissionAudio(slot, ScriptParams[1].i);
        return 0;
    }
    case 976: {
        ReadParameters(1);
        int32_t slot;
        // A slot number outside 1 to 4 answers false, so a script waiting for such a slot to load
        // would wait forever.
        UpdateCompareFlag(Block09AudioSlot(ScriptParams[0].i, &slot) && CAudioSystem::IsMissionAudioLoaded(slot));
        return 0;
    }
    case 977: {
        ReadParameters(1);
        int32_t slot;
        if (Block09AudioSlot(ScriptParams[0].i, &slot))
            CAudioSystem::PlayMissionAudio(slot);
        return 0;
    }
    case 978: {
        ReadParameters(1);
        int32_t slot;
        UpdateCompareFlag(Block09AudioSlot(ScriptParams[0].i, &slot) && CAudioSystem::HasMissionAudioFinished(slot));
        return 0;
    }
    case 979: {
        ReadParameters(3);
        const CNodeAddress node = CRoadNetwork::FindNearestNode(0, false, false, false, false, ScriptParams[0].f,
                                                                ScriptParams[1].f, ScriptParams[2].f, 999999.875f);
        // Both the node search and the roadside step can clear this. Failure in either gives
        // position (0, 0, 0) and heading 0, and the compare flag is what tells the script that the
        // point is not real.
        bool found = node.IsValid();
        CVec3 at(0.0f, 0.0f, 0.0f);
        float heading = 0.0f;
        if (found)
            at = CRoadNetwork::RoadsidePoint(node, &found);
        if (found)
            heading = CRoadNetwork::NodeTrafficHeading(node);
        else
            at = CVec3(0.0f, 0.0f, 0.0f);
        ScriptParams[0].f = at.x;
        ScriptParams[1].f = at.y;
        ScriptParams[2].f = at.z;
        // Three operands came in but four values go back, so this entry is filled here for the
        // first time.
        ScriptParams[3].f = heading;
        WriteParameters(4);
        UpdateCompareFlag(found);
        return 0;
    }
    case 980:
        return 0;
    case 981:
    case 982: {
        char key[9] = {};
        ReadTextLabel(key, 8);
        // Messages are removed by their text pointer, so the key is looked up first.
        const uint16_t* text = CTextTable::Lookup(key);
        if (op == 981)
            CScreenMessages::RemoveBrief(text);
        else
            CScreenMessages::RemoveBigMessage(text);
        return 0;
    }
    case 983: {
        ReadParameters(4);
        int32_t slot;
        if (Block09AudioSlot(ScriptParams[0].i, &slot))
            CAudioSystem::SetMissionAudioPosition(slot, CVec3(ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f));
        return 0;
    }
    case 984: {
        CPedEntity* ped = CPlayerRecord::GetPed(-1);
        // The save screen opens only for a player on foot, whose speeds are then zeroed so that no
        // movement carries on afterwards.
        if (ped && !ped->IsInVehicle()) {
            MenuManager::OpenSaveScreen();
            ped->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
            ped->turnSpeed = CVec3(0.0f, 0.0f, 0.0f);
        }
        return 0;
    }
    case 985:
        // True once no menu is open, which lets a script wait for the save screen of command 984
        // to close.
        UpdateCompareFlag(!MenuManager::IsMenuOpen());
        return 0;
    case 986:
        return 0;
    case 988: {
        ReadParameters(1);
        int32_t blip = -1;
        // The pickup must still exist before a blip is made. The blip receives the script's handle
        // and not the resolved index; a failed check returns -1.
        if (CPickupManager::ResolveHandle(ScriptParams[0].i) >= 0) {
            blip = CRadarMap::AddBlipForEntity(7, ScriptParams[0].i, 0, 3, nullptr);
            CRadarMap::SetBlipScale(blip, 3);
        }
        ScriptParams[0].i = blip;
        WriteParameters(1);
        return 0;
    }
    case 990:
        ReadParameters(1);
        CPedSpawner::densityMultiplier = ScriptParams[0].f;
        return 0;
    case 991:
        return 0;
    case 992:
        ReadParameters(1);
        if (CScriptTextLine* line = Block09NextTextLine())
            line->layer = ScriptParams[0].i != 0 ? 1 : 0;
        return 0;
    case 993:
        return 0;
    case 995:
        ReadParameters(1);
        if (CScriptDrawItem* item = Block09NextDrawItem())
            item->layer = ScriptParams[0].i != 0 ? 1 : 0;
        return 0;
    case 996:
        ReadParameters(1);
        if (CScriptTextLine* line = Block09NextTextLine())
            line->rightAlign = ScriptParams[0].i != 0 ? 1 : 0;
        return 0;
    case 997: {
        char key[9] = {};
        ReadTextLabel(key, 8);
        // This one key shows no text and only raises a request on the first pad. It returns early,
        // so the history switch keeps its value for the next message.
        if (std::strcmp(key, "HELP_42") == 0) {
            if (CControlPad* pad = CControlPad::ForPlayer(0))
                pad->help42Requested = 1;
            return 0;
        }
        const uint16_t* text = CTextTable::Lookup(key);
        // Help is shown if the override is on, this thread has its commandFlag set, or help is not
        // reserved. Otherwise the text is dropped, yet the history switch below still goes back to
        // 1.
        if (CScriptEngine::helpOverride || commandFlag || !CScriptEngine::helpReserved) {
            CHudDisplay::ShowHelp(key, text);
            if (CScriptEngine::printHistory)
                CScreenMessages::RememberBrief(key, text, -1, -1, -1, -1, -1, -1, nullptr);
        }
        CScriptEngine::printHistory = 1;
        return 0;
    }
    case 998: {
        // The names tested belong to the thread at the head of the active list, which need not be
        // the one running this command.
        const CScriptThread* head = CScriptEngine::activeList;
        const auto named = [head](const char* n) { return head && std::strncmp(head->name, n, 8) == 0; };
        if (named("strap3"))
            return 0;
        // Under "heist9" only these two help texts are protected from clearing; under "strap3"
        // nothing is cleared at all.
        if (named("heist9") &&
            (CHudDisplay::IsHelpShown(CTextTable::Lookup("HM9_49")) ||
             CHudDisplay::IsHelpShown(CTextTable::Lookup("HM9_49X"))))
            return 0;
        // A null key and text take the current help off the screen.
        CHudDisplay::ShowHelp(nullptr, nullptr);
        return 0;
    }
    case 999:
        ReadParameters(1);
        CHudDisplay::flashingItem = static_cast<int16_t>(ScriptParams[0].i);
        return 0;
    default:
        return -1;
    }
}
