/*
 * Carries out the script commands numbered in the five hundreds, such as vehicle and ped tests,
 * health, pickups, model loading and coronas. A typical command copies its operands from the
 * script into the shared ScriptParams array, turns handles into entities through the pools, acts
 * on them, and answers either by writing ScriptParams back or by setting the thread's compare
 * flag. ScriptParams is reused by later reads and for results, so an operand must be used or
 * copied before the next read or write. Operands are read before handles are checked, so a stale
 * handle still leaves the script at the next command.
 */
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Code/Core/EntityPools.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/EventScriptOrder.h"
#include "Code/ai/PedMind.h"
#include "Code/gameplay/GarageManager.h"
#include "Code/gameplay/KillFrenzy.h"
#include "Code/gameplay/PickupManager.h"
#include "Code/gameplay/RespawnPoints.h"
#include "Code/gameplay/WantedState.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/hud/TextTable.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/ExplosionManager.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/peds/GangInfo.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/CutscenePlayer.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptResourceList.h"
#include "Code/script/ScriptThread.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/tasks/HitReactionTasks.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/CoronaRegistry.h"

namespace {

// Special-character slots 1..10 of the script are models 290..299.
constexpr int32_t kSc05SpecialSlots = 10;

// The z of the vehicle's up axis; upright when it has no matrix.
float Sc05UpZ(const CVehicleEntity* vehicle)
{
    // For a unit up axis this is the cosine of the tilt: 1 upright, 0 lying on a side, -1 on the
    // roof. Callers must have checked the pointer already.
    return vehicle->m_matrix ? vehicle->m_matrix->up.z : 1.0f;
}

// A float truncated towards zero into 32 bits, wrapping as unsigned arithmetic; 0 when it has no integer value.
uint32_t Sc05Truncate(float v)
{
    // Casting NaN, an infinity or a value outside the int64 range is undefined, so those are
    // turned away first; 9.0e18 lies just under the limit of about 9.22e18.
    if (!std::isfinite(v) || std::fabs(v) >= 9.0e18f)
        return 0;
    // Going through int64 keeps negative input well defined: -1.5 becomes -1 and then 0xFFFFFFFF.
    return static_cast<uint32_t>(static_cast<int64_t>(v));
}

// The owner id of a script corona: the command site (thread and instruction pointer) and the position.
uint32_t Sc05CoronaOwner(const CScriptThread* thread, float x, float y)
{
    // Only the low 32 bits of each address are kept. The same command run again by the same thread
    // at the same position therefore yields the same id.
    const uint32_t ip = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(thread->ip));
    const uint32_t self = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(thread));
    // Folds the position into one number by rows of y, with 3000 added to move map coordinates of
    // -3000 and up to zero or more. For x = 0 and y = 0 the row is 3000 * 12001 = 36003000, and
    // the position part of the id becomes 36006000.
    const int32_t row = static_cast<int32_t>(Sc05Truncate((y + 3000.0f) * 12001.0f));
    // The additions are unsigned, so an overflowing sum simply wraps.
    return ip + self + Sc05Truncate(static_cast<float>(row) + x + 3000.0f);
}

// Case-blind comparison of two names of at most `size` characters.
bool Sc05SameName(const char* a, const char* b, size_t size)
{
    // The loop never looks past `size` characters, so a name filling its whole fixed array needs
    // no terminator.
    for (size_t i = 0; i < size; ++i) {
        // The cast to unsigned char is required because tolower is undefined for negative values,
        // which a plain char above 127 may have.
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return false;
        // Both characters are equal at this point, so a zero means that both names ended together.
        if (ca == 0)
            return true;
    }
    // All `size` characters agreed without a terminator, which counts as a match.
    return true;
}

// The animation group of that name, -1 when no group has it.
int32_t Sc05FindAnimGroup(const char* name)
{
    // The lowest matching index wins when two groups share a name, and indices without a
    // definition are passed over.
    for (int32_t i = 0; i < CAnimLibrary::GroupCount(); ++i) {
        const CAnimGroupDef* def = CAnimLibrary::GetGroupDefinition(i);
        if (def && Sc05SameName(def->name, name, CAnimLibrary::kGroupNameSize))
            return i;
    }
    return -1;
}

// Health from the script: 0 kills the ped by a script order; a player is held to the player's maximum; any other
// ped takes the value, raising a maximum of 100 with it.
void Sc05SetPedHealth(CPedEntity* ped, int32_t health)
{
    // Zero does not write the health field here. It posts a dying task to the ped's event queue,
    // and a ped without a mind is left unchanged.
    if (health == 0) {
        if (!ped->mind)
            return;
        CTask* dying = new CTaskComplexDying(0, 0, 15, 0, 0, 0, 0, 4.0f, 0.0f);
        if (dying)
            ped->mind->eventQueue.Post(CEventScriptOrder(3, dying, 0), 0);
        return;
    }
    if (ped->IsPlayerType()) {
        const CPlayerRecord* record = CPlayerRecord::ForPed(ped);
        // A player ped with no record of its own falls back to the record that Get(-1) returns.
        const int32_t maximum = (record ? *record : CPlayerRecord::Get(-1)).maxHealth;
        // Only the upper end is held: 150 against a maximum of 100 gives 100, while a negative
        // value passes through.
        ped->health = static_cast<float>(std::min(health, maximum));
        return;
    }
    // The maximum follows the value only while it is exactly 100. Setting 200 gives 200 of 200,
    // and a later 250 gives 250 with the maximum still 200. Setting 50 first would bring the
    // maximum to 50 too.
    ped->health = static_cast<float>(health);
    if (ped->maxHealth == 100.0f)
        ped->maxHealth = static_cast<float>(health);
}

} // namespace

// 514-516 flat, 517-519 with heights: any means, on foot, in a vehicle.
void CScriptThread::TestPedNearCar(int32_t op)
{
    // Both families reduce to the same form number: 514 and 517 give 0 (any means), 515 and 518
    // give 1 (on foot), 516 and 519 give 2 (in a vehicle).
    const bool threeD = op >= 517;
    const int32_t form = op - (threeD ? 517 : 514);
    // The versions with heights carry an extra z radius as the fifth operand, which moves the
    // marker switch from index 4 to index 5.
    ReadParameters(threeD ? 6 : 5);
    const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
    const CVehicleEntity* car = CEntityPools::VehicleFromHandle(ScriptParams[1].i);
    const float rx = ScriptParams[2].f, ry = ScriptParams[3].f;
    const float rz = threeD ? ScriptParams[4].f : 0.0f;
    const int32_t marker = ScriptParams[threeD ? 5 : 4].i;
    bool result = false;
    if (ped && car) {
        // A ped inside a vehicle is measured from the vehicle's position, not from its own.
        const CVec3 p = ped->IsInVehicle() && ped->vehicle ? ped->vehicle->GetPosition() : ped->GetPosition();
        const CVec3 c = car->GetPosition();
        // The radii are half extents of a box centred on the car, edges included: a car at x = 10
        // with rx = 5 accepts 5 to 15. The box follows the world axes, whatever way the car faces.
        bool inRange = c.x - rx <= p.x && p.x <= c.x + rx && c.y - ry <= p.y && p.y <= c.y + ry;
        if (threeD)
            inRange = inRange && c.z - rz <= p.z && p.z <= c.z + rz;
        const bool means = form == 0 || (form == 1 ? !ped->IsInVehicle() : ped->IsInVehicle());
        result = inRange && means;
    }
    // The flag is written even when either handle is stale, so the script then sees false and not
    // an earlier answer.
    UpdateCompareFlag(result);
    // The marker depends only on the switch and the car, so it is drawn whether or not the test
    // succeeded and even when the ped is gone.
    if (marker != 0 && car) {
        const CVec3 c = car->GetPosition();
        const uint64_t owner = reinterpret_cast<uint64_t>(this) + reinterpret_cast<uint64_t>(ip);
        CScriptEngine::DrawAreaMarker(owner, c.x - rx, c.y - ry, c.x + rx, c.y + ry, threeD ? c.z : -100.0f);
    }
}

// Returns 0 for a number it handles, even if a stale handle meant nothing was done, and -1 for a
// number that is not in the switch. The result tells whether the command was recognised, not
// whether it had an effect.
int8_t CScriptThread::HandleOpcodeBlock05(int32_t op)
{
    switch (op) {
    // True once the vehicle leans about 72.5 degrees or more from upright, where the cosine falls
    // to 0.3. A missing vehicle gives false.
    case 500: {
        ReadParameters(1);
        const CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        UpdateCompareFlag(vehicle && Sc05UpZ(vehicle) <= 0.3f);
        return 0;
    }
    case 501:
        ReadParameters(1);
        // The result takes the slot that held the player operand, as in the other commands that
        // return a value.
        ScriptParams[0].i = CEntityPools::PedHandle(CPlayerRecord::Get(ScriptParams[0].i).ped);
        WriteParameters(1);
        return 0;
    case 502:
        CRespawnPoints::CancelForcedRestart();
        return 0;
    case 503: {
        ReadParameters(2);
        CWantedState* wanted = CPlayerRecord::GetWanted(ScriptParams[0].i);
        if (!wanted)
            return 0;
        // Only bit 0 changes and the other flags stay. Setting it also stops flagged vehicles in
        // the world, while clearing it has no such companion step.
        if (ScriptParams[1].i != 0) {
            wanted->flags |= 1;
            CWorldGrid::StopFlaggedVehicles();
        } else {
            wanted->flags &= static_cast<uint8_t>(~1u);
        }
        return 0;
    }
    case 505: {
        // A kill frenzy: the text (none for "DUMMY"), weapon, time limit, kills, four target models and the
        // delayed-text option.
        char key[9] = {};
        // The label precedes the numbers in the script, so it must be read first. Nine zeroed
        // bytes for eight characters keep the key terminated.
        ReadTextLabel(key, 8);
        ReadParameters(8);
        const uint16_t* text = std::strcmp(key, "DUMMY") == 0 ? nullptr : CTextTable::Lookup(key);
        CKillFrenzy::Start(ScriptParams[0].i, ScriptParams[1].i, static_cast<int16_t>(ScriptParams[2].i),
                           ScriptParams[3].i, text, ScriptParams[4].i, ScriptParams[5].i, ScriptParams[6].i,
                           ScriptParams[7].i != 0 ? 1 : 0);
        return 0;
    }
    case 506:
        ScriptParams[0].i = CKillFrenzy::GetState();
        WriteParameters(1);
        return 0;
    case 507:
        ReadParameters(1);
        ScriptParams[0].f = std::sqrt(ScriptParams[0].f);
        WriteParameters(1);
        return 0;
    case 514: case 515: case 516: case 517: case 518: case 519:
        TestPedNearCar(op);
        return 0;
    case 520: {
        ReadParameters(2);
        const float low = ScriptParams[0].f, high = ScriptParams[1].f;
        // Linear interpolation between the bounds: for 10 and 20, a draw of 0.25 gives 12.5.
        ScriptParams[0].f = low + (high - low) * GameRandomUnit();
        WriteParameters(1);
        return 0;
    }
    case 521: {
        ReadParameters(2);
        // Widening to 64 bits keeps high - low from overflowing when the bounds lie far apart.
        const int64_t low = ScriptParams[0].i, high = ScriptParams[1].i;
        // In double the scaled draw stays below the span, so the top of the range is never reached.
        const double draw = static_cast<double>(GameRandom() & 0xFFFF) / 65536.0;
        // The upper bound is exclusive: for 5 and 10, a draw of 0.9 scales to 4.5, is cut to 4 and
        // gives 9. Equal bounds return that bound. There are 65536 distinct draws, so a wider span
        // has values that cannot come up.
        ScriptParams[0].i = static_cast<int32_t>(low + static_cast<int64_t>(draw * static_cast<double>(high - low)));
        WriteParameters(1);
        return 0;
    }
    case 522: {
        ReadParameters(2);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            vehicle->doorLock = ScriptParams[1].i;
        return 0;
    }
    case 523: {
        ReadParameters(1);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            vehicle->Wreck(nullptr, false);
        return 0;
    }
    case 524:
        ReadParameters(4);
        CExplosionManager::StartExplosion(nullptr, nullptr, ScriptParams[3].i,
                                          CVec3(ScriptParams[0].f, ScriptParams[1].f, ScriptParams[2].f), 0, true,
                                          false, -1.0f);
        return 0;
    // True while the tilt is at most 90 degrees. This is not the opposite of command 500: an up z
    // of 0.2 satisfies both, and a missing vehicle satisfies neither.
    case 525: {
        ReadParameters(1);
        const CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        UpdateCompareFlag(vehicle && Sc05UpZ(vehicle) >= 0.0f);
        return 0;
    }
    case 531: {
        ReadParameters(5);
        const int32_t model = CScriptEngine::ModelOperand(ScriptParams[0].i);
        const float x = ScriptParams[2].f, y = ScriptParams[3].f;
        float z = ScriptParams[4].f;
        // A height of -100 or lower asks for the ground instead, with the pickup lifted half a
        // unit: ground at 12 gives 12.5.
        if (z <= -100.0f)
            z = CWorldGrid::GroundHeightAt(x, y) + 0.5f;
        // A negative model creates nothing, but -1 is still written so that the script's result
        // variable is set.
        ScriptParams[0].i = model < 0 ? -1
                                      : CPickupManager::CreatePickup(model, static_cast<uint8_t>(ScriptParams[1].i), 0,
                                                                     0, 0, nullptr, x, y, z);
        WriteParameters(1);
        return 0;
    }
    case 532:
        ReadParameters(1);
        UpdateCompareFlag(CPickupManager::WasCollected(ScriptParams[0].i));
        return 0;
    case 533:
        ReadParameters(1);
        CPickupManager::RemovePickup(ScriptParams[0].i);
        return 0;
    case 534: {
        // dynamic_cast of a null pointer is null, so one test covers both a stale handle and a
        // vehicle that is not an automobile.
        ReadParameters(2);
        // Only automobiles carry the flag byte.
        if (auto* car = dynamic_cast<CCarEntity*>(CEntityPools::VehicleFromHandle(ScriptParams[0].i)))
            car->SetFlagBit0(ScriptParams[1].i != 0);
        return 0;
    }
    case 535: {
        char key[9] = {};
        ReadTextLabel(key, 8);
        ReadParameters(2);
        // The script counts its last operand from 1 and the message queue receives it from 0, so 1
        // is passed as 0.
        CScreenMessages::QueueBigMessage(CTextTable::Lookup(key), ScriptParams[0].i,
                                         static_cast<int16_t>(ScriptParams[1].i - 1));
        return 0;
    }
    case 539: {
        // A garage's target car; a stale car is none.
        const int32_t garage = ReadGarageOperand();
        // Read even when the garage is negative, since the car operand still has to be consumed.
        ReadParameters(1);
        if (garage >= 0)
            CGarageManager::SetTargetCar(garage, CEntityPools::VehicleFromHandle(ScriptParams[0].i));
        return 0;
    }
    // These count as handled but do nothing and read no operands.
    case 540:
    case 561:
    case 592:
        return 0;
    case 545: {
        ReadParameters(2);
        if (CControlPad* pad = CControlPad::ForPlayer(ScriptParams[0].i))
            pad->scriptLocks[0] = ScriptParams[1].i != 0 ? 1 : 0;   // the car-control lock
        return 0;
    }
    case 547: {
        ReadParameters(2);
        if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i))
            Sc05SetPedHealth(ped, ScriptParams[1].i);
        return 0;
    }
    case 548: {
        ReadParameters(2);
        // Unlike ped health, the value is stored directly, with no cap and no special case for
        // zero.
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            vehicle->health = static_cast<float>(ScriptParams[1].i);
        return 0;
    }
    case 550: {
        ReadParameters(1);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        if (!ped) {
            // With no ped there is nothing to report. The result variable still follows in the
            // script, so it is stepped over and keeps its old value.
            SkipResultVariables(1);
            return 0;
        }
        // The fraction is dropped: 99.7 is reported as 99, and a health of 0.5 as 0.
        ScriptParams[0].i = static_cast<int32_t>(ped->health);
        WriteParameters(1);
        return 0;
    }
    case 551: {
        ReadParameters(1);
        const CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        if (!vehicle) {
            SkipResultVariables(1);
            return 0;
        }
        ScriptParams[0].i = static_cast<int32_t>(vehicle->health);
        WriteParameters(1);
        return 0;
    }
    case 553: {
        ReadParameters(3);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i)) {
            // Each colour is cut to one byte, so only the low eight bits of the operand count.
            vehicle->colours[0] = static_cast<uint8_t>(ScriptParams[1].i);
            vehicle->colours[1] = static_cast<uint8_t>(ScriptParams[2].i);
        }
        return 0;
    }
    case 554:
    case 555: {
        ReadParameters(6);
        const float x1 = ScriptParams[0].f, y1 = ScriptParams[1].f, z1 = ScriptParams[2].f;
        const float x2 = ScriptParams[3].f, y2 = ScriptParams[4].f, z2 = ScriptParams[5].f;
        // The corners may come in either order, so each axis is sorted: x values of 100 and -50
        // give the span -50 to 100.
        CRoadNetwork::SwitchRoadsInBox(op == 555 ? 1 : 0, 0, false, std::min(x1, x2), std::max(x1, x2),
                                       std::min(y1, y2), std::max(y1, y2), std::min(z1, z2), std::max(z1, z2));
        return 0;
    }
    // This command and the next consume their operands and ignore them; without the reads the
    // thread would take those operands for the next command.
    case 565:
        ReadParameters(3);
        return 0;
    case 566:
        ReadParameters(2);
        return 0;
    case 567:
        ReadParameters(4);
        CGangInfo::SetWeapons(static_cast<int16_t>(ScriptParams[0].i), ScriptParams[1].i, ScriptParams[2].i,
                              ScriptParams[3].i);
        return 0;
    case 571: {
        ReadParameters(2);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        const CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[1].i);
        UpdateCompareFlag(ped && !ped->IsInVehicle() && ped->HasTouched(object));
        return 0;
    }
    case 572: {
        ReadParameters(1);
        const int32_t slot = ScriptParams[0].i;
        char name[9] = {};
        // The name is read before the slot is checked, so a slot out of range still consumes both
        // operands.
        ReadTextLabel(name, 8);
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (slot < 1 || slot > kSc05SpecialSlots)
            return 0;
        // The script counts slots from 1, the streamer from 0, and the resource list uses model
        // numbers. Slot 3 loads streamer slot 2 and is recorded as model 292.
        CResourceStreamer::LoadSpecialCharacter(slot - 1, name, 12);
        CScriptResourceList::Add(289 + slot, 2, this);
        return 0;
    }
    case 573:
        ReadParameters(1);
        UpdateCompareFlag(CResourceStreamer::IsSpecialCharacterLoaded(ScriptParams[0].i - 1));
        return 0;
    case 577:
        ReadParameters(1);
        UpdateCompareFlag(CPlayerRecord::Get(ScriptParams[0].i).IsRemoteControlActive());
        return 0;
    case 578: {
        ReadParameters(2);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i)) {
            // Only the low three bits are replaced: a state of 0xA9 with operand 3 becomes 0xAB.
            // The upper five bits hold other data that must survive.
            vehicle->bombState = static_cast<uint8_t>((vehicle->bombState & ~7u) | (ScriptParams[1].i & 7));
            CVehicleEntity::Track(vehicle->bombOwner, CPlayerRecord::Get(-1).ped);
        }
        return 0;
    }
    case 580:
        ReadParameters(3);
        CCutscenePlayer::offset = CVec3(ScriptParams[0].f, ScriptParams[1].f, ScriptParams[2].f);
        return 0;
    case 581: {
        ReadParameters(1);
        // One zeroed byte beyond the longest name keeps it terminated when all kGroupNameSize
        // characters are used.
        char name[CAnimLibrary::kGroupNameSize + 1] = {};
        ReadTextLabel(name, CAnimLibrary::kGroupNameSize);
        CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        // An unknown name leaves the ped's group as it is.
        const int32_t group = Sc05FindAnimGroup(name);
        if (ped && group >= 0)
            ped->animGroup = group;
        return 0;
    }
    case 583: {
        // Request a model, held for the mission and recorded as this thread's.
        ReadParameters(1);
        const int32_t model = CScriptEngine::ModelOperand(ScriptParams[0].i);
        if (model >= 0) {
            // The request and the list entry belong together: command 585 releases the model only
            // if it finds this thread's entry.
            CResourceStreamer::RequestResource(model, 12);
            CScriptResourceList::Add(model, 2, this);
        }
        return 0;
    }
    case 584: {
        ReadParameters(1);
        const int32_t model = CScriptEngine::ModelOperand(ScriptParams[0].i);
        UpdateCompareFlag(model >= 0 && CResourceStreamer::IsModelLoaded(model));
        return 0;
    }
    case 585: {
        ReadParameters(1);
        const int32_t model = CScriptEngine::ModelOperand(ScriptParams[0].i);
        // Remove comes first and decides the release, so a model that this thread has not recorded
        // is not released here.
        if (model >= 0 && CScriptResourceList::Remove(model, 2, this))
            CResourceStreamer::ReleaseMissionHold(model);
        return 0;
    }
    case 591: {
        ReadParameters(9);
        const float x = ScriptParams[0].f, y = ScriptParams[1].f;
        float z = ScriptParams[2].f;
        // As for pickups, -100 or lower means ground level, but without the half unit of lift. The
        // corona's id is built from x and y alone, so this height does not affect it.
        if (z <= -100.0f)
            z = CWorldGrid::GroundHeightAt(x, y);
        // The flare, then the script-corona mark.
        CCoronaRegistry::RequestCorona(Sc05CoronaOwner(this, x, y), nullptr, static_cast<uint8_t>(ScriptParams[6].i),
                                       static_cast<uint8_t>(ScriptParams[7].i), static_cast<uint8_t>(ScriptParams[8].i),
                                       255, CVec3(x, y, z), static_cast<uint8_t>(ScriptParams[4].i), ScriptParams[3].f,
                                       450.0f, 0.0f, 1.5f, 15.0f, static_cast<uint8_t>(ScriptParams[5].i), 1);
        return 0;
    }
    case 595:
        CTimeOfDay::Store();
        return 0;
    case 596:
        CTimeOfDay::Restore();
        return 0;
    // True only while the player's deathState is zero; every other state gives false.
    case 598:
        ReadParameters(1);
        UpdateCompareFlag(CPlayerRecord::Get(ScriptParams[0].i).deathState == 0);
        return 0;
    default:
        return -1;
    }
}
