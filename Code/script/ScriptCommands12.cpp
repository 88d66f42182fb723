/*
 * Carries out one block of script commands, numbered from 1200 to 1298 in its handled cases, for
 * the thread that is running them. A command reads its operands into the shared ScriptParams
 * array, turns handles into entities through the pools, acts on them, then answers through the
 * same array with WriteParameters or through the thread's compare flag. Because input and output
 * share that array, a value needed later has to be used or copied before a result or a further
 * read replaces it. The dispatcher is one switch; the object box tests and the help text are split
 * off into member functions, and small local helpers resolve ground heights, wrap angles and
 * report failed road searches.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/NameKey.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/ScriptTaskStatusTable.h"
#include "Code/audio/PedVoiceEmitter.h"
#include "Code/gameplay/OnscreenCounters.h"
#include "Code/gameplay/PickupManager.h"
#include "Code/gameplay/PoliceSpawnAreas.h"
#include "Code/gameplay/RopeManager.h"
#include "Code/gameplay/WantedState.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/RadarMap.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/hud/TextTable.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/paths/RoadBlocks.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/peds/Outfit.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedSpawner.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptLocateArea.h"
#include "Code/script/ScriptResourceList.h"
#include "Code/script/ScriptThread.h"
#include "Code/streaming/CollisionFiles.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/tasks/AbseilTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/CoronaRegistry.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/Markers.h"

namespace {

constexpr float kBlock12Pi = 3.1415927f;
constexpr float kBlock12TwoPi = 2.0f * kBlock12Pi;
// The vehicle flag bit that 1247 sets and clears.
constexpr uint64_t kBlock12VehicleFlag28 = 1ull << 28;
// The rotor speed up to which a helicopter-handled plain car spins up by itself.
constexpr float kBlock12RotorSpinUp = 0.22f;
// The physical flag bit that keeps an entity fixed in place.
constexpr uint32_t kBlock12PhysFixedInPlace = PHYS_FROZEN;
// Ped flags: photographed by the camera weapon, and the drown flag.
constexpr int32_t kBlock12PedPhotographed = 50;
constexpr int32_t kBlock12PedDrowns = 52;
// Entity flag: frozen until the surroundings of the entity are loaded.
constexpr uint64_t kBlock12WaitingForWorld = 0x40000;
// Text operands of the animation block and clothes commands.
constexpr int32_t kBlock12NameSize = 16;

// The height of a point operand: the ground height for z at or below -100.
float Block12PointZ(float x, float y, float z)
{
    // The limit itself counts as a request for the ground: -100 gives the ground height, while
    // -99.9 is used as it stands.
    return z <= -100.0f ? CWorldGrid::GroundHeightAt(x, y) : z;
}

// A heading in radians wrapped into 0..2 pi.
float Block12WrapRadians(float radians)
{
    // fmod keeps the sign of its input, so a negative heading comes out between -2 pi and 0 and
    // needs one turn added. For example, -0.5 becomes about 5.783.
    float r = std::fmod(radians, kBlock12TwoPi);
    if (r < 0.0f)
        r += kBlock12TwoPi;
    // Adding a full turn to a tiny negative number can round to exactly 2 pi, which lies outside
    // the half-open range, so that case is folded back to 0.
    return r >= kBlock12TwoPi ? 0.0f : r;
}

// Writes `results` zero floats and reports false: a road-node search that found nothing usable.
void Block12NoRoadPoint(CScriptThread* thread, int32_t results)
{
    for (int32_t i = 0; i < results; ++i)
        ScriptParams[i].f = 0.0f;
    // The count has to equal the number of result variables the command carries, because the zeros
    // are stored through them: 7 for command 1209 and 3 for 1235.
    thread->WriteParameters(static_cast<int16_t>(results));
    thread->UpdateCompareFlag(false);
}

} // namespace

// The locate tests of an object: 1253 and 1254 in a box around a point, 1257 and 1258 in the box between two
// corners; the marker is drawn whenever it is asked for, whatever the answer.
void CScriptThread::TestObjectInBox(int32_t op)
{
    // The even command numbers are the three-dimensional forms. A flat test has 6 operands: the
    // object, four area values and the marker switch at index 5. The other form has two more area
    // values, 8 operands in all, which moves the switch to index 7.
    const bool threeD = op == 1254 || op == 1258;
    ReadParameters(threeD ? 8 : 6);
    const CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i);
    // The area values start at index 1, behind the object handle. Comparing with 1254 is enough to
    // tell the two layouts apart because the dispatcher sends just 1253, 1254, 1257 and 1258 here.
    const LocateArea box = op <= 1254 ? PointArea(1, threeD) : CornerArea(1, threeD);
    const int32_t show = ScriptParams[threeD ? 7 : 5].i;
    // A stale object handle answers false. The marker below depends on the box alone, so it is
    // still placed in that case.
    UpdateCompareFlag(object && InLocateArea(object->GetPosition(), box, threeD));
    if (show != 0)
        PlaceLocateMarker(this, box, threeD);
}

// 1298: a help text, unless another thread holds help while no override is on; the remember flag is raised after.
void CScriptThread::ShowHelpCommand()
{
    char key[8] = {};
    // The label is read before the decision to suppress, since it belongs to the command and has
    // to be consumed even when nothing is shown.
    ReadTextLabel(key, 8);
    const uint16_t* text = CTextTable::Lookup(key);
    // All three conditions must hold to suppress the text: help is reserved, no override is on,
    // and this thread's own commandFlag is clear. A thread with commandFlag set still gets its
    // text through.
    const bool suppressed = CScriptEngine::helpReserved != 0 && CScriptEngine::helpOverride == 0 && commandFlag == 0;
    if (!suppressed) {
        CHudDisplay::ShowHelp(key, text);
        if (CScriptEngine::printHistory != 0)
            CScreenMessages::RememberBrief(key, text, -1, -1, -1, -1, -1, -1, nullptr);
    }
    // This runs on the suppressed path too. A zero in printHistory therefore keeps one help
    // command out of the briefs, and the next one is remembered again unless the flag is cleared
    // anew.
    CScriptEngine::printHistory = 1;
}

// Returns 0 for a command number handled here and -1 for one that is not, so a stale handle or a
// failed search still counts as handled. Each path has to consume the command's operands and
// result variables in full: paths that have no result to store call SkipResultVariables with the
// same count that the successful path passes to WriteParameters. Changing one count means changing
// the other, or the thread would go on reading from the wrong place.
int8_t CScriptThread::HandleOpcodeBlock12(int32_t op)
{
    switch (op) {
    case 1200:
    case 1201:
    case 1202:
    case 1203:
        ReadParameters(2);
        // Strictly greater: 5 against 5 gives false here and true in the group below.
        UpdateCompareFlag(ScriptParams[0].i > ScriptParams[1].i);
        return 0;
    case 1204:
    case 1205:
    case 1206:
    case 1207:
        ReadParameters(2);
        UpdateCompareFlag(ScriptParams[0].i >= ScriptParams[1].i);
        return 0;
    case 1208: {
        ReadParameters(2);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        // Scripts count weapon slots from 1, so operand 1 means weapons[0], and operand 0 becomes
        // -1 and is turned away by the range test.
        const int32_t slot = ScriptParams[1].i - 1;
        if (!ped || slot < 0 || slot >= CPedEntity::kWeaponSlots) {
            // A stale ped or a slot outside the 13 leaves the results as they are.
            SkipResultVariables(3);
            return 0;
        }
        const CWeaponInstance& weapon = ped->weapons[slot];
        const int32_t type = static_cast<int32_t>(weapon.weaponType);
        // The results are the weapon type, its total ammunition and the pickup model for that
        // type, in that order. The handle and slot operands are overwritten here, which is fine
        // because both have been used by now.
        ScriptParams[0].i = type;
        ScriptParams[1].i = weapon.ammoTotal;
        ScriptParams[2].i = CPickupManager::ModelForWeapon(type);
        WriteParameters(3);
        return 0;
    }
    case 1209: {
        ReadParameters(5);
        const float x = ScriptParams[0].f, y = ScriptParams[1].f, z = ScriptParams[2].f;
        const float minLength = ScriptParams[3].f, maxDistance = ScriptParams[4].f;
        CNodeAddress a, b;
        float heading = 0.0f;
        CRoadNetwork::FindNearestLink(0, true, false, x, y, z, minLength, maxDistance, &a, &b, &heading);
        bool loadedA = false, loadedB = false;
        const CVec3 pa = CRoadNetwork::RoadsidePoint(a, &loadedA);
        const CVec3 pb = CRoadNetwork::RoadsidePoint(b, &loadedB);
        if (a.IsNone() || !loadedB) {
            // All seven results are set to zero on failure, so the script should look at the
            // compare flag before using the points.
            Block12NoRoadPoint(this, 7);
            return 0;
        }
        // The order of the results is fixed by the script's variables: the first point, the second
        // point, then the heading that the link search filled in.
        const float out[7] = {pa.x, pa.y, pa.z, pb.x, pb.y, pb.z, heading};
        for (int32_t i = 0; i < 7; ++i)
            ScriptParams[i].f = out[i];
        WriteParameters(7);
        UpdateCompareFlag(true);
        return 0;
    }
    case 1210: {
        ReadParameters(2);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        if (!vehicle)
            return 0;
        // The operand is divided by 60 to give moveSpeed, so 30 becomes a speed of 0.5 along the
        // vehicle's forward vector. The assignment replaces the old velocity, including any
        // sideways or vertical part.
        vehicle->moveSpeed = vehicle->GetFullMatrix().forward * (ScriptParams[1].f / 60.0f);
        auto* car = dynamic_cast<CCarEntity*>(vehicle);
        // The handling pointer is tested before its category byte is read. Setting the rotor
        // straight to the spin-up limit means such a vehicle does not start its forward motion
        // with a still rotor.
        if (car && vehicle->vehicleKind == 0 && vehicle->handling && (vehicle->handling->CategoryByte() & 2) != 0)
            car->rotorSpeed = kBlock12RotorSpinUp;
        return 0;
    }
    case 1211:
        ReadParameters(1);
        // The new area is stored first and then handed to the streamer, which drops drawables by
        // comparison with it. Command 1252 later uses the same value for its collision request.
        currentArea = ScriptParams[0].i;
        CResourceStreamer::DropDrawablesOutsideArea(currentArea);
        return 0;
    case 1212:
    case 1214:
    case 1215:
    case 1223:
    case 1269:
    case 1287:
    case 1291:
    case 1299:
        // These commands read no operands and change nothing; returning 0 keeps them from being
        // reported as unhandled by the default case.
        return 0;
    case 1272: {
        // A police spawn area: its type, two corners, and the start and target points of two approaches.
        ReadParameters(13);
        const ScriptParam* p = ScriptParams;
        CPoliceSpawnAreas::AddArea(static_cast<uint8_t>(p[0].i), p[1].f, p[2].f, p[3].f, p[4].f, p[5].f, p[6].f,
                                   p[7].f, p[8].f, p[9].f, p[10].f, p[11].f, p[12].f);
        return 0;
    }
    case 1283: {
        // A mission ped that comes down a new script rope.
        ReadParameters(5);
        const int32_t type = ScriptParams[0].i;
        const int32_t model = CScriptEngine::ModelOperand(ScriptParams[1].i);
        const CVec3 point(ScriptParams[2].f, ScriptParams[3].f, ScriptParams[4].f);
        // The rope comes before the ped because its number is needed to build the abseil task.
        // That order is also why a failed ped creation has a rope to take away again.
        const int32_t rope = CRopeManager::CreateScriptRope(point);
        CPedEntity* ped = CPedSpawner::CreatePed(type, model, point, true);
        if (!ped) {
            // No ped for the type or a full pool: the rope goes again and the result names no ped.
            if (rope >= 0)
                CRopeManager::RemoveRope(CRopeManager::FindRopeForEntity(static_cast<uintptr_t>(rope)));
            ScriptParams[0].i = -1;
            WriteParameters(1);
            return 0;
        }
        if (ped->mind) {
            CTask* abseil = new CTaskComplexAbseil(static_cast<uintptr_t>(static_cast<intptr_t>(rope)));
            if (abseil) {
                ped->mind->taskManager.AssignPrimary(abseil, 3);
                // The running task is recorded under command number 1283. If the table has no free
                // entry the ped still abseils, but no status entry exists for the task.
                const int32_t entry = CScriptTaskStatusTable::FirstFree();
                if (entry >= 0)
                    CScriptTaskStatusTable::entries[entry].SetStartedTask(ped, 1283, abseil);
            }
        }
        ped->SetCreatorKind(PED_CREATOR_MISSION);
        ped->SetPedFlag(31, false);
        // The hold-still task goes into slot 4, apart from the abseil task in slot 3, so assigning
        // it does not replace the descent.
        if (ped->mind)
            ped->mind->taskManager.AssignPrimary(new CTaskSimpleHoldStill(999999, 1, 0, 8.0f), 4);
        CScriptEngine::RemoveBlockersAt(ped->GetPosition(), ped);
        if (isMission)
            ped->m_flags |= ENTITY_FLAG_AT_REST_HARD;
        ++CPedSpawner::scriptCount;
        const int32_t handle = CEntityPools::PedHandle(ped);
        ScriptParams[0].i = handle;
        WriteParameters(1);
        // Handles are put on the cleanup list just for mission threads; a ped made by another
        // thread is not entered there.
        if (isMission)
            CMissionCleanupList::Add(handle, 2);
        return 0;
    }
    case 1213:
    case 1247: {
        ReadParameters(2);
        // Both commands share the operand layout of a vehicle and a switch; the command number
        // alone chooses which flag bit is changed.
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            vehicle->SetVehicleFlag(op == 1213 ? VehicleFlag::convoyFollower : kBlock12VehicleFlag28,
                                    ScriptParams[1].i != 0);
        return 0;
    }
    case 1216: {
        ReadParameters(7);
        const ScriptParam* p = ScriptParams;
        // The switch is the last operand in the script but the first argument of the call, and any
        // nonzero value is passed as 1.
        CRoadBlocks::AddSlot(p[6].i != 0 ? 1 : 0, p[0].f, p[1].f, p[2].f, p[3].f, p[4].f, p[5].f);
        return 0;
    }
    case 1217:
        CRoadBlocks::ClearSlots();
        return 0;
    case 1220: {
        ReadParameters(4);
        CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i);
        if (!object) {
            SkipResultVariables(3);
            return 0;
        }
        const CVec3 offset(ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f);
        // The offset is given in the object's own axes. MultiplyDirection just turns it, so the
        // position is added separately. If the object stands at (100, 200, 10) and its rotation
        // turns (0, 2, 0) into (-2, 0, 0), the result is (98, 200, 10).
        const CVec3 at = MultiplyDirection(object->GetFullMatrix(), offset) + object->GetPosition();
        ScriptParams[0].f = at.x;
        ScriptParams[1].f = at.y;
        ScriptParams[2].f = at.z;
        WriteParameters(3);
        return 0;
    }
    case 1221: {
        ReadParameters(1);
        CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        // The test also consumes the mark: it is cleared once seen, so one photograph answers true
        // a single time and a script that needs the answer again has to store it.
        const bool photographed = ped && ped->HasPedFlag(kBlock12PedPhotographed);
        if (photographed)
            ped->SetPedFlag(kBlock12PedPhotographed, false);
        UpdateCompareFlag(photographed);
        return 0;
    }
    case 1224: {
        ReadParameters(1);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        bool result = false;
        // The vehicle pointer is tested as well as the in-vehicle state because it is dereferenced
        // on the next line. A ped on foot or a stale handle answers false.
        if (ped && ped->IsInVehicle() && ped->vehicle) {
            const int32_t category = ped->vehicle->HandlingCategory();
            result = category == 5 || category == 3;
        }
        UpdateCompareFlag(result);
        return 0;
    }
    case 1230: {
        ReadParameters(4);
        const float x = ScriptParams[0].f, y = ScriptParams[1].f;
        // The height is resolved before the blip is made, so the blip stores a real ground height
        // and not the -100 marker value.
        const float z = Block12PointZ(x, y, ScriptParams[2].f);
        const int32_t blip = CRadarMap::AddBlipForPoint(4, 0, 3, x, y, z, nullptr);
        CRadarMap::SetBlipIcon(blip, ScriptParams[3].i);
        ScriptParams[0].i = blip;
        WriteParameters(1);
        return 0;
    }
    case 1232: {
        ReadParameters(2);
        // dynamic_cast of a null pointer gives null, so this one test covers both a stale handle
        // and a vehicle that is not a car. The heading is turned by 90 degrees, converted and
        // wrapped: 300 becomes 390 degrees, about 6.807 radians, and ends as 0.524.
        if (auto* car = dynamic_cast<CCarEntity*>(CEntityPools::VehicleFromHandle(ScriptParams[0].i)))
            car->SetForcedHeading(Block12WrapRadians((ScriptParams[1].f + 90.0f) * kBlock12Pi / 180.0f));
        return 0;
    }
    case 1233: {
        ReadParameters(1);
        if (auto* car = dynamic_cast<CCarEntity*>(CEntityPools::VehicleFromHandle(ScriptParams[0].i)))
            car->ClearForcedHeading();
        return 0;
    }
    case 1234: {
        ReadParameters(6);
        const ScriptParam* p = ScriptParams;
        if (auto* car = dynamic_cast<CCarEntity*>(CEntityPools::VehicleFromHandle(p[0].i)))
            car->SetFlightTargetMode22(p[1].f, p[2].f, p[3].f, p[4].f, p[5].f);
        return 0;
    }
    case 1235: {
        ReadParameters(4);
        const float x = ScriptParams[0].f, y = ScriptParams[1].f;
        const float z = Block12PointZ(x, y, ScriptParams[2].f);
        // Scripts count the nodes from 1 and the search from 0, so operand 1 asks for the nearest
        // node. The search radius is so large that distance hardly limits the choice.
        const CNodeAddress node = CRoadNetwork::FindNthNearestNode(0, false, ScriptParams[3].i - 1, false, false,
                                                                   nullptr, x, y, z, 999999.9f);
        bool loaded = false;
        const CVec3 point = CRoadNetwork::RoadsidePoint(node, &loaded);
        // A node whose data is not loaded has no usable point, so it is reported in the same way
        // as a failed search: three zeros and a false flag.
        if (!loaded) {
            Block12NoRoadPoint(this, 3);
            return 0;
        }
        ScriptParams[0].f = point.x;
        ScriptParams[1].f = point.y;
        ScriptParams[2].f = point.z;
        WriteParameters(3);
        UpdateCompareFlag(true);
        return 0;
    }
    case 1237: {
        ReadParameters(9);
        const ScriptParam* p = ScriptParams;
        const float x = p[0].f, y = p[1].f;
        const float z = Block12PointZ(x, y, p[2].f);
        // The identity combines the thread's address with its reading position after the operands.
        // The same command run again in the same thread yields the same number, while another
        // corona command elsewhere in that script yields a different one.
        const uint32_t owner = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this) +
                                                     reinterpret_cast<uintptr_t>(ip));
        // The low byte of the flags as the flare, then the script-corona mark.
        CCoronaRegistry::RequestCorona(owner, nullptr, static_cast<uint8_t>(p[6].i), static_cast<uint8_t>(p[7].i),
                                       static_cast<uint8_t>(p[8].i), 255, CVec3(x, y, z), p[4].i, p[3].f, 150.0f,
                                       0.0f, 0.2f, 15.0f, static_cast<uint8_t>(p[5].i), 1);
        return 0;
    }
    case 1238:
        ReadParameters(1);
        // The sense is inverted, since the operand enables what the stored flag disables: 0 stores
        // 1, and any other value stores 0.
        CScriptEngine::remoteRunOverDisabled = ScriptParams[0].i == 0 ? 1 : 0;
        return 0;
    case 1239: {
        ReadParameters(2);
        if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i)) {
            if (ScriptParams[1].i != 0)
                ped->m_physicalFlags |= kBlock12PhysFixedInPlace;
            else
                ped->m_physicalFlags &= ~kBlock12PhysFixedInPlace;
        }
        return 0;
    }
    case 1240: {
        ReadParameters(2);
        if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i)) {
            const bool on = ScriptParams[1].i != 0;
            // The ped flag and the admitsDrowning byte hold the same setting and have to be
            // changed together, or their readers would disagree.
            ped->SetPedFlag(kBlock12PedDrowns, on);
            // The hurt events and the swimming read the same switch through the ped's drowning byte.
            ped->admitsDrowning = on ? 1 : 0;
        }
        return 0;
    }
    case 1241: {
        ReadParameters(2);
        if (CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i)) {
            if (ScriptParams[1].i != 0)
                object->m_physicalFlags |= PHYS_KEEP_TOUCHED_LIST;
            else
                object->m_physicalFlags &= ~PHYS_KEEP_TOUCHED_LIST;
        }
        return 0;
    }
    case 1242: {
        ReadParameters(1);
        const CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i);
        UpdateCompareFlag(object && object->scriptByte != 0);
        return 0;
    }
    case 1243:
        CPlayerRecord::Get(-1).EndRemoteControl(0);
        return 0;
    case 1245: {
        ReadParameters(1);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        if (!ped) {
            SkipResultVariables(1);
            return 0;
        }
        // The conversion to an integer drops any fraction, as the script receives a whole number.
        ScriptParams[0].i = static_cast<int32_t>(ped->armour);
        WriteParameters(1);
        return 0;
    }
    case 1248: {
        ReadParameters(2);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            vehicle->scriptFlagByte = static_cast<uint8_t>(ScriptParams[1].i);
        return 0;
    }
    case 1249: {
        ReadParameters(1);
        if (auto* car = dynamic_cast<CCarEntity*>(CEntityPools::VehicleFromHandle(ScriptParams[0].i)))
            car->ResetDoorOneAngle();
        return 0;
    }
    case 1250:
        // The two operands are read and left unused, so that the thread moves past them to the
        // next command.
        ReadParameters(2);
        return 0;
    case 1251: {
        ReadParameters(3);
        if (CPedEntity* player = CPlayerRecord::GetPed(-1))
            player->voiceEmitter.ForcePlayerMood(ScriptParams[1].i, ScriptParams[2].i, -1, -1, -1);
        return 0;
    }
    case 1252:
        ReadParameters(2);
        // The command gives just x and y, so the height is passed as 0; the area is the one last
        // set by command 1211 or by other code that writes currentArea.
        CCollisionFiles::RequestAt(CVec3(ScriptParams[0].f, ScriptParams[1].f, 0.0f), currentArea);
        return 0;
    case 1253:
    case 1254:
    case 1257:
    case 1258:
        TestObjectInBox(op);
        return 0;
    case 1255: {
        ReadParameters(1);
        const CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i);
        UpdateCompareFlag(object && object->HasPhys(PHYS_IN_WATER));
        return 0;
    }
    case 1259:
        ReadParameters(2);
        GivePedTask(ScriptParams[0].i, new CTaskSimpleSetCrouch(ScriptParams[1].i), 1259);
        return 0;
    case 1261: {
        char name[kBlock12NameSize + 1] = {};
        // The buffer is one byte longer than the text and starts zeroed, so a name that fills all
        // 16 characters still ends in a zero. Commands 1262, 1263 and 1280 rely on the same
        // layout.
        ReadTextLabel(name, kBlock12NameSize);
        const int32_t index = CAnimLibrary::GetBlockIndex(name);
        // A name that names no block requests nothing.
        if (index < 0)
            return 0;
        // The streamer numbers its resources across all kinds, so the block index is shifted by
        // kFirstAnimBlockId, while the resource list below stores the bare index with kind 1.
        // Command 1263 has to use the same two numberings to undo this.
        CResourceStreamer::RequestResource(kFirstAnimBlockId + index, 0x04);
        CScriptResourceList::Add(index, 1, this);
        return 0;
    }
    case 1262: {
        char name[kBlock12NameSize + 1] = {};
        ReadTextLabel(name, kBlock12NameSize);
        const CAnimBlock* block = CAnimLibrary::FindBlock(name);
        // Command 1261 just places a request, so a script repeats this test until it answers true
        // before using the animations. An unknown name answers false each time.
        UpdateCompareFlag(block && block->loaded != 0);
        return 0;
    }
    case 1263: {
        char name[kBlock12NameSize + 1] = {};
        ReadTextLabel(name, kBlock12NameSize);
        const int32_t index = CAnimLibrary::GetBlockIndex(name);
        // The hold is released only if the list had this block for this thread and gave it up.
        // Removing a block that was not entered, or removing it twice, leaves the streamer
        // untouched.
        if (index >= 0 && CScriptResourceList::Remove(index, 1, this))
            CResourceStreamer::ReleaseMissionHold(kFirstAnimBlockId + index);
        return 0;
    }
    case 1264: {
        ReadParameters(1);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        // False has two meanings here: the ped is no longer waiting, or its handle is stale.
        // Command 1265 answers in the same way for vehicles.
        UpdateCompareFlag(ped && (ped->m_flags & kBlock12WaitingForWorld) != 0);
        return 0;
    }
    case 1265: {
        ReadParameters(1);
        const CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        UpdateCompareFlag(vehicle && (vehicle->m_flags & kBlock12WaitingForWorld) != 0);
        return 0;
    }
    case 1268: {
        ReadParameters(8);
        const ScriptParam* p = ScriptParams;
        CPedEntity* ped = CEntityPools::PedFromHandle(p[0].i);
        CObjectEntity* object = CEntityPools::ObjectFromHandle(p[1].i);
        if (ped)
            ped->MountOnEntity(object, static_cast<int16_t>(p[5].i), p[7].i, p[2].f, p[3].f, p[4].f,
                               p[6].f * kBlock12Pi / 180.0f);
        return 0;
    }
    case 1271: {
        // The operands have to be read in the order the script stores them: the variable, the
        // style, the label, then the line number. The style is copied out because the second
        // ReadParameters overwrites ScriptParams[0].
        const uint16_t variable = GetGlobalVarOffset();
        ReadParameters(1);
        const uint16_t style = static_cast<uint16_t>(ScriptParams[0].i);
        char key[8] = {};
        ReadTextLabel(key, 8);
        ReadParameters(1);
        // The line is counted from 1 in the script and from 0 in the counters, so 1 selects the
        // first.
        COnscreenCounters::AddCounterWithText(variable, style, key, ScriptParams[0].i - 1);
        return 0;
    }
    case 1273:
        ReadParameters(2);
        // The colour set is also counted from 1 in scripts, so operand 1 passes 0; the switch is
        // reduced to 0 or 1.
        CEnvironmentCycle::SetExtraColours(ScriptParams[0].i - 1, ScriptParams[1].i != 0 ? 1 : 0);
        return 0;
    case 1274:
        ReadParameters(1);
        CEnvironmentCycle::ClearExtraColours(ScriptParams[0].i != 0 ? 1 : 0);
        return 0;
    case 1276: {
        ReadParameters(1);
        // The record is fetched before the first result is stored, because that result replaces
        // the player number in ScriptParams[0].
        CPlayerRecord& player = CPlayerRecord::Get(ScriptParams[0].i);
        ScriptParams[0].i = static_cast<int32_t>(player.bestTwoWheelsTime);
        ScriptParams[1].f = player.bestTwoWheelsDistance;
        ScriptParams[2].i = static_cast<int32_t>(player.bestWheelieTime);
        ScriptParams[3].f = player.bestWheelieDistance;
        ScriptParams[4].i = static_cast<int32_t>(player.bestStoppieTime);
        ScriptParams[5].f = player.bestStoppieDistance;
        WriteParameters(6);
        // Reading the records resets them, after the results are written. The next call thus
        // reports just the stunts made since this one.
        player.bestTwoWheelsTime = player.bestWheelieTime = player.bestStoppieTime = 0;
        player.bestTwoWheelsDistance = player.bestWheelieDistance = player.bestStoppieDistance = 0.0f;
        return 0;
    }
    case 1278: {
        ReadParameters(2);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        if (!vehicle)
            return 0;
        int32_t wheel = ScriptParams[1].i;
        // A vehicle of kind 9 takes its wheels as 0 and 1, so the script's 2 and 3 are mapped onto
        // them: 3 becomes 1. Other kinds keep the number as given.
        if (vehicle->vehicleKind == 9 && (wheel == 2 || wheel == 3))
            wheel -= 2;
        vehicle->PunctureTyre(wheel, true);
        return 0;
    }
    case 1280: {
        ReadParameters(2);
        const int32_t part = ScriptParams[1].i;
        char name[kBlock12NameSize + 1] = {};
        ReadTextLabel(name, kBlock12NameSize);
        const CPedEntity* ped = CPlayerRecord::GetPed(ScriptParams[0].i);
        // The chain stops at the first missing link, so a missing ped or one without player data
        // leaves the outfit null and the answer false.
        const COutfit* outfit = ped && ped->playerData ? ped->playerData->outfit : nullptr;
        // A body part outside the outfit's 18 is never worn.
        UpdateCompareFlag(outfit && part >= 0 && part < COutfit::kTextureParts &&
                          outfit->textureKeys[part] == NameKeyUpperCase(name));
        return 0;
    }
    case 1281: {
        // The player's drive-by switch.
        ReadParameters(2);
        const int32_t player = ScriptParams[0].i;
        // Any other player number is ignored before a record is fetched.
        if (player == 0 || player == 1)
            CPlayerRecord::Get(player).weaponsInVehicles = ScriptParams[1].i != 0 ? 1 : 0;
        return 0;
    }
    case 1286:
        ReadParameters(3);
        // These are static members, not fields of one vehicle, so the choice stays in force until
        // something writes them again. The cast keeps the low byte, which turns an operand of -1
        // into 255.
        CVehicleModelDef::ms_forcedExtras[0] = static_cast<uint8_t>(ScriptParams[1].i);
        CVehicleModelDef::ms_forcedExtras[1] = static_cast<uint8_t>(ScriptParams[2].i);
        return 0;
    case 1288: {
        ReadParameters(1);
        if (auto* car = dynamic_cast<CCarEntity*>(CEntityPools::VehicleFromHandle(ScriptParams[0].i)))
            car->ShutAllDoors();
        return 0;
    }
    case 1289: {
        ReadParameters(4);
        // Both differences are taken before the result overwrites ScriptParams[0]. From (0, 0) to
        // (3, 4) the answer is 5.
        const float dx = ScriptParams[2].f - ScriptParams[0].f, dy = ScriptParams[3].f - ScriptParams[1].f;
        ScriptParams[0].f = std::sqrt(dx * dx + dy * dy);
        WriteParameters(1);
        return 0;
    }
    case 1290: {
        ReadParameters(6);
        const float dx = ScriptParams[3].f - ScriptParams[0].f, dy = ScriptParams[4].f - ScriptParams[1].f;
        const float dz = ScriptParams[5].f - ScriptParams[2].f;
        // The same measure with height included: from (0, 0, 0) to (2, 3, 6) the sum of squares is
        // 49 and the answer is 7.
        ScriptParams[0].f = std::sqrt(dx * dx + dy * dy + dz * dz);
        WriteParameters(1);
        return 0;
    }
    case 1294: {
        ReadParameters(2);
        if (CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i))
            object->SetLinkedVehicle(CEntityPools::VehicleFromHandle(ScriptParams[1].i));
        return 0;
    }
    case 1295:
        ScriptParams[0].i = CWantedState::maximumLevel;
        WriteParameters(1);
        return 0;
    case 1298:
        ShowHelpCommand();
        return 0;
    default:
        // Tells the caller that the number was not handled; no operand has been read at this
        // point.
        return -1;
    }
}
