/*
 * Carries out the script commands numbered 2500 to 2599 for a script thread. One switch picks the
 * case; a case reads operands from the script into the shared ScriptParams array, turns handles
 * into entities, and calls the game system concerned or a helper from the unnamed namespace.
 * Answers go back through the compare flag, or through ScriptParams followed by WriteParameters,
 * so results overwrite operands and these must be used or copied first. Operands are read before
 * handles are checked, which keeps the script's read position right even when the entity is gone.
 * A handled command returns 0, an unknown one -1.
 */
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

#include "Code/Core/AttributeZones.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/AttractorRegistry.h"
#include "Code/ai/DecisionTableStore.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/audio/AudioSystem.h"
#include "Code/camera/GameCamera.h"
#include "Code/frontend/FrontEndOptions.h"
#include "Code/gameplay/Conversations.h"
#include "Code/gameplay/GangWarManager.h"
#include "Code/gameplay/GarageManager.h"
#include "Code/gameplay/InteriorLinkMarkers.h"
#include "Code/gameplay/PickupManager.h"
#include "Code/gameplay/RespawnPoints.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/TripSkip.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/gameplay/WantedState.h"
#include "Code/hud/HelpWidget.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/MenuBoxes.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/hud/TextRenderer.h"
#include "Code/hud/TextTable.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/WeaponData.h"
#include "Code/paths/CarDoorAccess.h"
#include "Code/paths/SeatChangeTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedSpawner.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/ModelType.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptThread.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/PhoneAndGogglesTasks.h"
#include "Code/tasks/SignalTasks.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/ParkedCarSpawners.h"
#include "Code/vehicles/TrainEntity.h"
#include "Code/vehicles/TrainService.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/DynamicLights.h"
#include "Code/worldfx/PostProcessing.h"
#include "Code/worldfx/ScriptEffectTable.h"
#include "Code/worldfx/WorldRenderer.h"

namespace {

// Vehicle flag bits the commands set, clear and test.
constexpr uint64_t kBlock25VehicleFlag54 = 1ull << 54;
// Acts as a latch: command 2581 reports this bit and clears it in the same step.
constexpr uint64_t kBlock25VehicleFlag56 = 1ull << 56;
constexpr uint64_t kBlock25VehicleFlag57 = 1ull << 57;
// Both bits live in the vehicle's 16-bit scriptFlagWord, not in the 64-bit vehicle flags above.
// Command 2511 writes bit 9 and command 2531 tests bit 6.
constexpr uint16_t kBlock25DoorWordBit6 = 1u << 6;
constexpr uint16_t kBlock25DoorWordBit9 = 1u << 9;
// Bits of an object's second entity flag word (the high word of the entity flags).
constexpr int32_t kBlock25ObjectFlagBits[5] = {18, 19, 23, 20, 21};
// Bits of a ped's second flag word.
constexpr int32_t kBlock25PedFlag47 = 64 + 47;
// SetPedFlag gets a number counted over the ped's flag words, 64 bits to a word, so bit 49 of the
// second word is passed as 64 + 49 = 113.
constexpr int32_t kBlock25PedFlag49 = 64 + 49;
constexpr int32_t kBlock25PedFlag51 = 64 + 51;
// Vehicle kinds: a plain car and a motorbike; a vehicle state byte of 4.
constexpr int32_t kBlock25KindCar = 0;
constexpr int32_t kBlock25KindMotorbike = 9;
constexpr uint8_t kBlock25StateFour = 4;
// The pickup type a point is tested for and its distance.
constexpr uint8_t kBlock25PickupType = 8;
// The helper compares squared distances, so the limit in use is 0.5 * 0.5 = 0.25, and a pickup
// exactly 0.5 away does not count.
constexpr float kBlock25PickupRange = 0.5f;
// Speech: the forced context line, and the voice option of the speech emitter.
constexpr int32_t kBlock25SpeechForced = 1;
// Tasks that make a ped busy, and the one that does not count then.
constexpr int32_t kBlock25BusyTaskA = 701;
constexpr int32_t kBlock25BusyTaskB = 700;
constexpr int32_t kBlock25ExcludedTask = 800;
// Parked spots of the script: raised a little above the ground, their own mark (the parked limit does not apply).
constexpr float kBlock25ParkedLift = 0.015f;
// Buffers for a plate are one character longer than this, for the closing zero.
constexpr int32_t kBlock25PlateChars = 8;
// The pad button-state bit and control mode the commands test.
constexpr uint8_t kBlock25PadButtonBit = 0x20;
constexpr uint8_t kBlock25PadControlMode = 1;
// Goggles: the weapon types and the primary slot the put-on task goes to.
constexpr int32_t kBlock25NightGoggles = 44;
constexpr int32_t kBlock25ThermalGoggles = 45;
constexpr int32_t kBlock25GogglesSlot = 3;
// The camera's script entry of the per-model tuning table.
constexpr int32_t kBlock25TuningEntry = 4;
// Script handle kinds: searchlights and decision tables.
constexpr int32_t kBlock25SearchlightKind = 2;
constexpr int32_t kBlock25DecisionKind = 7;
// The vehicle model type and the train physics class.
constexpr int32_t kBlock25TrainClass = 6;
// The handling flag of a car whose movable part the script resets.
constexpr uint8_t kBlock25PartHandlingFlag = 0x02;
// The languages the script knows (0 American to 4 Spanish).
constexpr int32_t kBlock25LastLanguage = 4;
// Streaming around a point: the radius of the visible models asked for.
constexpr int32_t kBlock25VisibleRange = 32;
// The photo flash lasts two frames.
constexpr uint8_t kBlock25FlashFrames = 2;
// The camera view modes re-applied after the follow settings change.
constexpr int16_t kBlock25FollowPedMode = 4;
// The menu's screen is 640 units wide.
constexpr float kBlock25MenuScreenWidth = 640.0f;
// The two colour bytes of a vehicle a menu value goes to.
constexpr int32_t kBlock25FirstColour = 1;

// Script headings come in degrees: 90 becomes about 1.5708.
constexpr float kBlock25DegreesToRadians = 3.1415927f / 180.0f;

// Only the lowest bit of the value counts, so 1 and 3 set the flag while 0 and 2 clear it. The
// commands that test their operand against zero treat 2 as on, so the two forms are not
// interchangeable.
void Block25SetVehicleFlag(CVehicleEntity* vehicle, uint64_t bit, int32_t value)
{
    vehicle->SetVehicleFlag(bit, (value & 1) != 0);
}

void Block25SetDoorWordBit(CVehicleEntity* vehicle, uint16_t bit, bool on)
{
    // The operators widen the word to int, hence the cast back to 16 bits. The other bits stay as
    // they are: clearing bit 9 (0x0200) in 0x0240 leaves 0x0040.
    vehicle->scriptFlagWord = static_cast<uint16_t>(on ? (vehicle->scriptFlagWord | bit)
                                                       : (vehicle->scriptFlagWord & ~bit));
}

void Block25SetObjectFlag2(CObjectEntity* object, int32_t bit, int32_t value)
{
    // The second flag word is the upper half of the 64-bit flags, so bit 18 of it is bit 50 of the
    // whole. The constant must be 64 bits wide, because shifting a 32-bit one by 32 or more is
    // undefined. As with the vehicle flags, only the lowest bit of the value decides.
    const uint64_t mask = 1ull << (32 + bit);
    object->m_flags = (value & 1) != 0 ? (object->m_flags | mask) : (object->m_flags & ~mask);
}

// A pickup of the type lies within range of the point (positions in eighths of a unit).
bool Block25PickupNear(float x, float y, float z)
{
    // Searches the whole pickup table and stops at the first match. Kind and distance are the only
    // things looked at, and the cheap kind test comes first.
    for (const CPickup& p : CPickupManager::ms_pickups) {
        if (p.kind != kBlock25PickupType)
            continue;
        // Converting to float before dividing keeps the eighths: a stored 804 is 100.5, where an
        // integer division would give 100.
        const float dx = static_cast<float>(p.position[0]) / 8.0f - x;
        const float dy = static_cast<float>(p.position[1]) / 8.0f - y;
        const float dz = static_cast<float>(p.position[2]) / 8.0f - z;
        if (dx * dx + dy * dy + dz * dz < kBlock25PickupRange * kBlock25PickupRange)
            return true;
    }
    return false;
}

// The ped has a busy task of either type and not the excluded one.
bool Block25PedIsBusy(const CPedEntity* ped)
{
    // A ped without a mind has no task manager to ask and counts as not busy.
    if (!ped->mind)
        return false;
    const CPedTaskManager& tasks = ped->mind->taskManager;
    // The excluded task wins over both busy ones: a ped with task 701 and task 800 at the same
    // time is not busy.
    return (tasks.FindCurrentTaskOfType(kBlock25BusyTaskA) || tasks.FindCurrentTaskOfType(kBlock25BusyTaskB)) &&
           !tasks.FindCurrentTaskOfType(kBlock25ExcludedTask);
}

// The plate text of a parked spot: 8 characters, an underscore or the text's end giving a space.
void Block25PlateText(const char* label, char* plate)
{
    // Once set, this stays set, and the short circuit then keeps the loop from reading the label
    // beyond its closing zero. The label "AB_1" gives "AB 1" followed by four spaces, so the plate
    // is always a full 8 characters. The caller's buffer must hold 9.
    bool ended = false;
    for (int32_t i = 0; i < kBlock25PlateChars; ++i) {
        ended = ended || label[i] == 0;
        plate[i] = ended || label[i] == '_' ? ' ' : label[i];
    }
    plate[kBlock25PlateChars] = 0;
}

// The player's group lets followers go until it keeps at most its limit less the count.
void Block25TrimPlayerGroup(int32_t count)
{
    CPlayerRecord& player = CPlayerRecord::Get(CPlayerRecord::currentPlayer);
    // The squad index is checked before it is used on the table, so a player whose index lies
    // outside it is left alone.
    const int32_t squad = player.playerData.squadIndex;
    if (squad < 0 || squad >= CPedSquad::kSquads)
        return;
    CPedSquad& group = CPedSquad::squadTable[squad];
    // With a limit of 7, a count of 2 and 6 followers, the group may keep 5 and the surplus is 1.
    // A group already at or under the number to keep loses nobody.
    const int32_t keep = player.playerData.RecruitLimit() - count;
    const int32_t surplus = group.FollowerTotal() - keep;
    if (surplus > 0)
        group.ExpelSomeFollowers(surplus);
}

// Goggles on: a put-on task in the free primary slot of a player ped that has goggles; off: taken off.
void Block25PlayerGoggles(int32_t player, bool on)
{
    CPedEntity* ped = CPlayerRecord::GetPed(player);
    if (!ped)
        return;
    // Taking goggles off needs only the ped; the checks for weapon, mind and task slot below apply
    // to putting them on.
    if (!on) {
        ped->TakeOffGoggles();
        return;
    }
    // The slot is looked up with the night goggles type, but what it holds may be either kind, so
    // the weapon found there is compared with both types. The index is checked first because it
    // goes straight into the weapons array.
    const int32_t slot = CPedEntity::SlotForWeaponType(kBlock25NightGoggles);
    if (slot < 0 || slot >= CPedEntity::kWeaponSlots || !ped->mind || !ped->playerData)
        return;
    const int32_t type = static_cast<int32_t>(ped->weapons[slot].weaponType);
    if (type != kBlock25NightGoggles && type != kBlock25ThermalGoggles)
        return;
    CPedTaskManager& tasks = ped->mind->taskManager;
    // A task already in this primary slot is not displaced: the command then does nothing, and the
    // goggles mark stays as it was.
    if (tasks.GetPrimary(kBlock25GogglesSlot))
        return;
    // The new task is handed to the task manager and not deleted here. The mark on the player data
    // is set only once the task has been assigned, so every early return above leaves it
    // unchanged.
    tasks.AssignPrimary(new CTaskComplexUseGoggles, kBlock25GogglesSlot);
    ped->playerData->gogglesOn = 1;
}

// The text of a key with its number filled in, measured in the help text's style.
float Block25MeasureWithNumber(const char* key, int32_t number)
{
    uint16_t filled[CScreenMessages::kBufferChars];
    // The expanded text goes into a local buffer, so the text table's own string is not used as
    // the output. The number fills the first number argument and the other five are given as -1.
    CScreenMessages::FillNumberTokens(CTextTable::Lookup(key), number, -1, -1, -1, -1, -1, filled);
    // The style must be set before measuring, since a text's width depends on the font settings in
    // force.
    CHelpWidget::ApplyMeasureStyle();
    return CTextRenderer::MeasureWidth(filled, 1, 0);
}

// Streams the world in around the point and the heading at once.
void Block25LoadAround(float x, float y, float z, float headingDegrees)
{
    // The models visible along the heading are requested first, then the load around the point is
    // run. The frame clock is reset before this work and updated after it, so the two clock calls
    // enclose the whole load.
    const CVec3 point(x, y, z);
    CFrameClock::ResetHistory();
    CWorldRenderer::RequestModelsVisibleFrom(point, kBlock25VisibleRange, headingDegrees * kBlock25DegreesToRadians);
    CResourceStreamer::LoadAroundPointNow(point);
    CFrameClock::Update();
}

// Two entities touched: a ped stands for its vehicle while it sits in one.
CPhysicalEntity* Block25TouchEntity(CPedEntity* ped)
{
    // Both tests are needed: a vehicle pointer alone is not taken to mean that the ped is sitting
    // in it, and the pointer must be set before it can stand for the ped. The ped must not be
    // null.
    if (ped->IsInVehicle() && ped->vehicle)
        return ped->vehicle;
    return ped;
}

// The active view's follow settings, and its follow mode re-applied at once.
void Block25ApplyFollowSettings(int32_t a, int32_t b)
{
    // Taken by reference, so the values are written into the active view itself. They are stored
    // before the mode is looked at and remain there even when no follow pass is run now.
    CCameraView& view = CGameCamera::ActiveView();
    view.scriptFollowSettings[0] = a;
    view.scriptFollowSettings[1] = b;
    if (view.mode == kBlock25FollowPedMode) {
        view.ProcessFollowPed(CPlayerRecord::GetPosition(CPlayerRecord::currentPlayer), true);
        return;
    }
    // These three modes are re-applied with the player's vehicle as the target. In another mode,
    // or when the player has no vehicle, the settings are stored and nothing more happens.
    if (view.mode != 3 && view.mode != 18 && view.mode != 22)
        return;
    if (CVehicleEntity* vehicle = CPlayerRecord::GetVehicle(CPlayerRecord::currentPlayer, false))
        view.ProcessFollowVehicle(vehicle->GetPosition(), true);
}

} // namespace

// Runs one command and tells the caller whether it was known: 0 for a case of the switch, -1 for a
// number without one. A new case has to read exactly the operands its command carries, even those
// it ignores, or the thread would take leftover operands for the next command.
int8_t CScriptThread::HandleOpcodeBlock25(int32_t op)
{
    switch (op) {
    // These numbers are accepted without reading or doing anything. Without their labels they
    // would reach the default and return -1 instead of 0.
    case 2502:
    case 2515:
    case 2524:
    case 2538:
    case 2547:
    case 2553:
    case 2560:
    case 2564:
    case 2565:
    case 2573:
        return 0;
    case 2500: {
        ReadParameters(2);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            Block25SetVehicleFlag(vehicle, kBlock25VehicleFlag54, ScriptParams[1].i);
        return 0;
    }
    case 2501: {
        ReadParameters(1);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        // A ped that no longer exists gives a false answer; the order of the test also keeps a
        // null pointer from reaching the registry. The other yes or no commands on a ped follow
        // the same pattern.
        UpdateCompareFlag(ped && CAttractorRegistry::Instance().IsPedRegistered(ped));
        return 0;
    }
    case 2503: {
        ReadParameters(2);
        CPedEntity* ped = CPlayerRecord::GetPed(ScriptParams[0].i);
        const int32_t model = CScriptEngine::ModelOperand(ScriptParams[1].i);
        if (!ped || model < 0)
            return 0;
        // The player keeps its own statistics record across the change.
        CPedStats* stats = ped->pedStats;
        // The old index is wiped first, so SetModel does not find the former model still recorded
        // as the current one. The statistics pointer was saved above and is put back after the
        // call, because the model change may replace it.
        ped->m_modelIndex = -1;
        ped->SetModel(model);
        ped->pedStats = stats;
        return 0;
    }
    case 2504:
        UpdateCompareFlag(CFrontEndOptions::subtitles != 0);
        return 0;
    case 2505: {
        ReadParameters(2);
        CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[1].i);
        if (!ped || !vehicle)
            return 0;
        const CVec3 position = ped->GetPosition();
        // The task lives on the stack and is performed once, at once, without going through the
        // ped's task manager. The position was saved beforehand and is restored afterwards, so the
        // ped ends up where it was before it was removed from the vehicle.
        CTaskSimpleRemoveFromCar out(vehicle, CCarDoorAccess::DoorOfOccupant(vehicle, ped), 0);
        out.Perform(ped);
        ped->SetPosition(position);
        return 0;
    }
    case 2506: {
        // Operand 0 is the object and operands 1 to 5 go to the flag bits in the order of the
        // table, which is not ascending. The third value, for example, goes to bit 23 of the
        // second word, which is bit 55 of the whole.
        ReadParameters(6);
        if (CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i))
            for (int32_t i = 0; i < 5; ++i)
                Block25SetObjectFlag2(object, kBlock25ObjectFlagBits[i], ScriptParams[1 + i].i);
        return 0;
    }
    case 2507: {
        ReadParameters(2);
        const CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        const CVehicleEntity* other = CEntityPools::VehicleFromHandle(ScriptParams[1].i);
        UpdateCompareFlag(vehicle && vehicle->HasTouched(other));
        return 0;
    }
    case 2508: {
        ReadParameters(2);
        const CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i);
        UpdateCompareFlag(object && object->m_modelIndex == CScriptEngine::ModelOperand(ScriptParams[1].i));
        return 0;
    }
    case 2511: {
        ReadParameters(2);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            Block25SetDoorWordBit(vehicle, kBlock25DoorWordBit9, ScriptParams[1].i != 0);
        return 0;
    }
    case 2512: {
        ReadParameters(1);
        const CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        // Cars and motorbikes keep this state in different bytes, so the kind decides which one is
        // read. Any other kind of vehicle, and a missing one, answers false.
        bool result = false;
        if (vehicle && vehicle->vehicleKind == kBlock25KindCar)
            result = vehicle->stateByteA == kBlock25StateFour;
        else if (vehicle && vehicle->vehicleKind == kBlock25KindMotorbike)
            result = vehicle->stateByteB == kBlock25StateFour;
        UpdateCompareFlag(result);
        return 0;
    }
    case 2513:
        ReadParameters(1);
        UpdateCompareFlag(CPickupManager::ResolveHandle(ScriptParams[0].i) >= 0);
        return 0;
    case 2514:
        // The police-response switch.
        ReadParameters(1);
        // Reduced to 0 or 1, so any operand other than zero turns the switch on.
        CScriptEngine::policeResponseOn = ScriptParams[0].i != 0 ? 1 : 0;
        return 0;
    case 2516:
        if (CWantedState* wanted = CPlayerRecord::GetWanted(CPlayerRecord::currentPlayer))
            wanted->Suspend();
        return 0;
    case 2517: {
        ReadParameters(5);
        CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        // The first entry serves as the ped handle and then as the result, which works because the
        // handle was resolved on the line above. A missing ped gives -1.
        ScriptParams[0].i = ped ? ped->Speak(ScriptParams[1].i, 0, kBlock25SpeechForced, ScriptParams[2].i,
                                             ScriptParams[3].i, ScriptParams[4].i)
                                : -1;
        WriteParameters(1);
        return 0;
    }
    case 2518: {
        ReadParameters(5);
        if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i))
            ped->SayScripted(ScriptParams[1].i, ScriptParams[2].i, ScriptParams[3].i, ScriptParams[4].i);
        return 0;
    }
    case 2519:
        ReadParameters(2);
        CPlayerRecord::Get(ScriptParams[0].i).playerData.scriptByte = ScriptParams[1].i != 0 ? 1 : 0;
        return 0;
    case 2520:
        // The operand has no effect but must still be read to step past it.
        ReadParameters(1);
        return 0;
    case 2521:
        // Releases the vehicles held for the player; the game never holds a vehicle for a ped.
        return 0;
    case 2522:
        ReadParameters(3);
        UpdateCompareFlag(Block25PickupNear(ScriptParams[0].f, ScriptParams[1].f, ScriptParams[2].f));
        return 0;
    case 2523:
        ReadParameters(3);
        // The script gives widths for a 640-unit screen and they are scaled to the real one: 160
        // at a render width of 1280 becomes 320. The division is done in float, so other widths
        // keep their fraction.
        CMenuBoxes::SetColumnWidth(ScriptParams[0].i, ScriptParams[1].i,
                                   static_cast<float>(ScriptParams[2].i) * static_cast<float>(renderWidth) /
                                       kBlock25MenuScreenWidth);
        return 0;
    case 2525:
        ReadParameters(1);
        Block25TrimPlayerGroup(ScriptParams[0].i);
        return 0;
    case 2526: {
        ReadParameters(1);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        UpdateCompareFlag(ped && Block25PedIsBusy(ped));
        return 0;
    }
    case 2528: {
        ReadParameters(5);
        // The vehicle is the last operand, after the four numbers, although it comes before them
        // in the call.
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[4].i);
        CTripSkip::Offer(false, vehicle, false, ScriptParams[0].f, ScriptParams[1].f, ScriptParams[2].f,
                         ScriptParams[3].f);
        // Clears just bit 0x100 of the first pad's disable flags and keeps the rest. This happens
        // whether or not a vehicle was found for the offer.
        if (CControlPad* pad = CControlPad::ForPlayer(0))
            pad->disableFlags = static_cast<uint16_t>(pad->disableFlags & ~0x100u);
        return 0;
    }
    case 2529: {
        ReadParameters(1);
        const CModelDef* def = CModelDefStore::Get(CScriptEngine::ModelOperand(ScriptParams[0].i));
        // Stays 0 for an unknown model or one that is not a vehicle. The type test must come
        // before the cast, since only a vehicle definition has a handling index.
        uint32_t flags = 0;
        if (def && def->GetModelType() == MODEL_TYPE_VEHICLE)
            flags = CHandlingData::Store()
                        .CarHandlingFor(static_cast<const CVehicleModelDef*>(def)->handlingIndex)
                        ->handlingFlags;
        ScriptParams[0].u = flags;
        WriteParameters(1);
        return 0;
    }
    case 2530: {
        ReadParameters(12);
        // Zero-filled and one longer than the label, so a label of the full 8 characters is still
        // terminated. It is read after the twelve numbers here; commands 2568 and 2584 have their
        // labels first, and each order follows the script's layout.
        char label[kBlock25PlateChars + 1] = {};
        ReadTextLabel(label, kBlock25PlateChars);
        // A height above -100 is raised by the small lift, so 10.0 becomes 10.015. A value of -100
        // or lower is passed on unchanged.
        float z = ScriptParams[2].f;
        if (z > -100.0f)
            z += kBlock25ParkedLift;
        const int32_t spot = CParkedCarSpawners::Add(
            CScriptEngine::ModelOperand(ScriptParams[4].i), ScriptParams[5].i, ScriptParams[6].i,
            (ScriptParams[7].i & 1) != 0, static_cast<uint8_t>(ScriptParams[8].i),
            static_cast<uint8_t>(ScriptParams[9].i), static_cast<uint16_t>(ScriptParams[10].i),
            static_cast<uint16_t>(ScriptParams[11].i), 0, true, ScriptParams[0].f, ScriptParams[1].f, z,
            ScriptParams[3].f);
        // A negative number means no spot was added, so there is nothing to attach a plate to. The
        // number is still written back, which lets the script see the failure.
        if (spot >= 0) {
            char plate[kBlock25PlateChars + 1];
            Block25PlateText(label, plate);
            CParkedCarSpawners::AddPlateText(spot, plate);
        }
        ScriptParams[0].i = spot;
        WriteParameters(1);
        return 0;
    }
    case 2531: {
        ReadParameters(1);
        const CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        UpdateCompareFlag(vehicle && (vehicle->scriptFlagWord & kBlock25DoorWordBit6) != 0);
        return 0;
    }
    case 2532:
        ReadParameters(1);
        // The sense is reversed: an operand of 0 holds the sites, anything else releases them.
        CObjectEntity::westMissileSitesHeld = ScriptParams[0].i == 0 ? 1 : 0;
        return 0;
    case 2533:
        ReadParameters(8);
        // Colour operands run from 0 to 255 and are scaled to 0 to 1, so 51 becomes 0.2. The kind
        // of light is the fourth operand, between the position and the number after it.
        CDynamicLights::QueueLight(static_cast<uint8_t>(ScriptParams[3].i), 0, 0, nullptr,
                                   CVec3(ScriptParams[0].f, ScriptParams[1].f, ScriptParams[2].f),
                                   CVec3(0.0f, 0.0f, 0.0f), ScriptParams[4].f,
                                   static_cast<float>(ScriptParams[5].i) / 255.0f,
                                   static_cast<float>(ScriptParams[6].i) / 255.0f,
                                   static_cast<float>(ScriptParams[7].i) / 255.0f);
        return 0;
    case 2534:
        ReadParameters(1);
        CInteriorLinkMarkers::SetSwitchableEnabled(ScriptParams[0].i != 0);
        return 0;
    case 2535: {
        ReadParameters(1);
        const CControlPad* pad = CControlPad::ForPlayer(ScriptParams[0].i);
        // True while the bit is clear. A missing pad answers false, so it does not look like a
        // released button.
        UpdateCompareFlag(pad && (pad->buttonStateBits & kBlock25PadButtonBit) == 0);
        return 0;
    }
    case 2536: {
        ReadParameters(1);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        // A missing ped reports area 0, which the script cannot tell from a ped that really is in
        // area 0.
        ScriptParams[0].i = ped ? ped->m_area : 0;
        WriteParameters(1);
        return 0;
    }
    case 2537: {
        ReadParameters(1);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            CCarEntity::FitNitro(vehicle, 1);
        return 0;
    }
    case 2539:
        ReadParameters(2);
        Block25PlayerGoggles(ScriptParams[0].i, ScriptParams[1].i != 0);
        return 0;
    case 2540:
        ReadParameters(1);
        scriptFixedViewAvoidance = ScriptParams[0].i != 0;
        return 0;
    case 2541: {
        ReadParameters(2);
        CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        CPedEntity* other = CEntityPools::PedFromHandle(ScriptParams[1].i);
        UpdateCompareFlag(ped && other && ped->IsFacingPed(other, false));
        return 0;
    }
    case 2542:
        ReadParameters(1);
        CHudDisplay::keepTimersWithStyle4 = static_cast<uint8_t>(ScriptParams[0].i);
        return 0;
    case 2543:
    case 2544: {
        // Only the setting command carries operands; 2544 puts the entry back to its neutral
        // values and must read nothing. Both go through the table's set-up call before the entry
        // is written.
        if (op == 2543)
            ReadParameters(4);
        CGameCamera::InitVehicleTuning();
        VehicleCameraTuning& entry = CGameCamera::vehicleTuning[kBlock25TuningEntry];
        entry = op == 2543 ? VehicleCameraTuning{ScriptParams[0].i, ScriptParams[1].f, ScriptParams[2].f,
                                                 ScriptParams[3].f}
                           : VehicleCameraTuning{-1, 1.0f, 1.0f, 0.0f};
        // The next vehicle choice looks the table up again.
        CGameCamera::vehicleTuningModel = -1;
        return 0;
    }
    case 2545: {
        ReadParameters(2);
        CAudioSystem::ReportMissionSoundOnEntity(static_cast<int16_t>(ScriptParams[1].i),
                                                 CEntityPools::PedFromHandle(ScriptParams[0].i));
        return 0;
    }
    case 2546: {
        ReadParameters(1);
        // The index is checked at both ends before it is used on the slot table, so a handle that
        // does not resolve, or one outside the table, answers false.
        const int32_t index = CScriptEngine::HandleToIndex(ScriptParams[0].i, kBlock25DecisionKind);
        UpdateCompareFlag(index >= 0 && index < CDecisionTableStore::kSlotCount &&
                          CDecisionTableStore::Instance().slotInUse[index] != 0);
        return 0;
    }
    case 2548:
    case 2550:
    case 2599: {
        ReadParameters(2);
        // The three commands have the same operands and differ only in the flag: 2548 uses 111,
        // 2550 uses 113 and 2599 uses 115.
        const int32_t bit = op == 2548 ? kBlock25PedFlag47 : (op == 2550 ? kBlock25PedFlag49 : kBlock25PedFlag51);
        if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i))
            ped->SetPedFlag(bit, ScriptParams[1].i != 0);
        return 0;
    }
    case 2549:
        ReadParameters(1);
        // A non-zero operand turns speech off. The calls are static and name no ped, unlike
        // command 2569, which mutes a single one.
        if (ScriptParams[0].i != 0)
            CPedVoiceEmitter::DisableSpeech();
        else
            CPedVoiceEmitter::EnableSpeech();
        return 0;
    case 2551: {
        ReadParameters(2);
        CAudioSystem::ReportMissionSoundOnEntity(static_cast<int16_t>(ScriptParams[1].i),
                                                 CEntityPools::VehicleFromHandle(ScriptParams[0].i));
        return 0;
    }
    case 2552:
        CTwoPlayerGame::SaveFirstPlayerWeapons(true);
        return 0;
    case 2554: {
        const CControlPad* pad = CControlPad::ForPlayer(0);
        UpdateCompareFlag(pad && pad->controlMode == kBlock25PadControlMode);
        return 0;
    }
    case 2555: {
        // The stored setting is read as a signed byte, so 255 becomes -1. That, like 5 or any
        // other value outside 0 to 4, is reported as 0.
        const int32_t language = static_cast<int8_t>(CFrontEndOptions::languageIndex);
        ScriptParams[0].i = language >= 0 && language <= kBlock25LastLanguage ? language : 0;
        WriteParameters(1);
        return 0;
    }
    case 2556: {
        ReadParameters(1);
        const CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i);
        UpdateCompareFlag(object && object->FirstOperationAnswer());
        return 0;
    }
    case 2557: {
        char key[9] = {};
        ReadTextLabel(key, 8);
        // Measures in whatever text style is current, as no style is set here, unlike command
        // 2568. The width is cut to a whole number: 57.9 is reported as 57.
        ScriptParams[0].i = static_cast<int32_t>(CTextRenderer::MeasureWidth(CTextTable::Lookup(key), 1, 0));
        WriteParameters(1);
        return 0;
    }
    case 2558: {
        ReadParameters(1);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        // The handling pointer is tested before its flags are read. The kind number alone does not
        // prove the class, so the checked cast must succeed too before the car-only field is
        // written.
        if (vehicle && vehicle->vehicleKind == kBlock25KindCar && vehicle->handling &&
            (vehicle->handling->handlingFlags & kBlock25PartHandlingFlag))
            if (auto* car = dynamic_cast<CCarEntity*>(vehicle))
                car->partAngle = 0;
        return 0;
    }
    case 2559:
        ReadParameters(3);
        CRespawnPoints::OverrideSearchPoint(ScriptParams[0].f, ScriptParams[1].f, ScriptParams[2].f);
        return 0;
    case 2561: {
        ReadParameters(1);
        const CModelDef* def = CModelDefStore::Get(CScriptEngine::ModelOperand(ScriptParams[0].i));
        UpdateCompareFlag(def && def->GetModelType() == MODEL_TYPE_VEHICLE &&
                          static_cast<const CVehicleModelDef*>(def)->vehicleType == 0);
        return 0;
    }
    case 2562: {
        ReadParameters(2);
        const int32_t index = CScriptEngine::HandleToIndex(ScriptParams[0].i, kBlock25SearchlightKind);
        if (index >= 0)
            CScriptEngine::searchlights[index].moveState = static_cast<int8_t>(ScriptParams[1].i);
        return 0;
    }
    case 2563:
        UpdateCompareFlag(CGangWarManager::IsFightInProgress());
        return 0;
    case 2566:
    case 2567: {
        ReadParameters(1);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        // The physics class is what makes the unchecked cast valid; any other vehicle is treated
        // as no carriage at all.
        auto* carriage = vehicle && vehicle->physicsClass == kBlock25TrainClass ? static_cast<CTrainEntity*>(vehicle)
                                                                                 : nullptr;
        // The question always sets the compare flag, false when there is no carriage. The skip
        // command leaves the flag alone and does nothing without a carriage.
        if (op == 2566)
            UpdateCompareFlag(carriage && carriage->IsAtStation());
        else if (carriage)
            CTrainService::SkipToNextStation(carriage);
        return 0;
    }
    case 2568: {
        char key[9] = {};
        // The label stands before the number in the script, so it has to be read first. The number
        // is passed to the helper before the result takes its place in ScriptParams[0].
        ReadTextLabel(key, 8);
        ReadParameters(1);
        ScriptParams[0].i = static_cast<int32_t>(Block25MeasureWithNumber(key, ScriptParams[0].i));
        WriteParameters(1);
        return 0;
    }
    case 2569: {
        ReadParameters(2);
        if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i)) {
            if (ScriptParams[1].i != 0)
                ped->MuteAmbientSpeech(false);
            else
                ped->UnmuteAmbientSpeech();
        }
        return 0;
    }
    case 2570: {
        ReadParameters(2);
        // Bit 24 of the object's flags: its attractors are enabled.
        if (CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i))
            object->objectFlags = (ScriptParams[1].i & 1) != 0
                                      ? (object->objectFlags | CObjectEntity::kAttractorsEnabled)
                                      : (object->objectFlags & ~CObjectEntity::kAttractorsEnabled);
        return 0;
    }
    case 2571:
        ReadParameters(4);
        Block25LoadAround(ScriptParams[0].f, ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f);
        return 0;
    case 2572: {
        ReadParameters(1);
        const CPedEntity* ped = CPlayerRecord::GetPed(ScriptParams[0].i);
        UpdateCompareFlag(ped && ped->mind && ped->mind->JetpackTask() != nullptr);
        return 0;
    }
    case 2574: {
        ReadParameters(1);
        // Lines are numbered from 1; a number outside the table clears nothing.
        const int32_t line = ScriptParams[0].i - 1;
        if (line >= 0 && line < CScreenMessages::kHelpLines)
            CScreenMessages::ClearLine(line);
        return 0;
    }
    case 2575:
        UpdateCompareFlag(CFrontEndOptions::HasLanguageChanged());
        return 0;
    case 2576:
    case 2591:
        // Both command numbers do the same: they add a float amount to the statistic named by the
        // first operand.
        ReadParameters(2);
        CStatTracker::AddValue(ScriptParams[0].i, ScriptParams[1].f);
        return 0;
    case 2577: {
        ReadParameters(3);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i)) {
            // Each value is cut to its low byte, so 300 is stored as 44; command 2578 reads the
            // same two bytes back.
            vehicle->scriptByteE = static_cast<uint8_t>(ScriptParams[1].i);
            vehicle->scriptByteF = static_cast<uint8_t>(ScriptParams[2].i);
        }
        return 0;
    }
    case 2578: {
        ReadParameters(1);
        const CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        // The two result variables still follow in the script and must be stepped over, otherwise
        // the thread would read them as the next command. They are not written.
        if (!vehicle) {
            SkipResultVariables(2);
            return 0;
        }
        ScriptParams[0].i = vehicle->scriptByteE;
        ScriptParams[1].i = vehicle->scriptByteF;
        WriteParameters(2);
        return 0;
    }
    case 2579:
        CPedSpawner::RefreshObjectsAroundPlayer();
        return 0;
    case 2580:
        ReadParameters(1);
        // The two values are opposites: disabling sets the mark to 1 and the resprays' state to 0,
        // enabling does the reverse. They have to be changed together to stay consistent.
        CGarageManager::respraysDisabled = ScriptParams[0].i != 0 ? 1 : 0;
        CGarageManager::SetAllResprayStates(ScriptParams[0].i == 0 ? 1 : 0);
        return 0;
    case 2581: {
        ReadParameters(1);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        // Reports the flag and clears it, so a second call answers false until something sets the
        // flag again.
        const bool set = vehicle && vehicle->HasVehicleFlag(kBlock25VehicleFlag56);
        if (set)
            vehicle->SetVehicleFlag(kBlock25VehicleFlag56, false);
        UpdateCompareFlag(set);
        return 0;
    }
    case 2582:
        ReadParameters(2);
        // The script counts from 1 and the audio system from 0, so 1 is passed as 0.
        CAudioSystem::AttachMissionAudioToVehicle(ScriptParams[0].i - 1,
                                                  CEntityPools::VehicleFromHandle(ScriptParams[1].i));
        return 0;
    case 2583: {
        ReadParameters(2);
        // Only the table's own entries.
        const int32_t index = ScriptParams[0].i;
        if (index < 0 || index >= CScriptEffectTable::kCount)
            return 0;
        // A reference, so the table entry itself is changed. Only bit 0x08 is touched and the
        // entry's other flags survive.
        uint8_t& flags = CScriptEffectTable::entries[index].flagByte;
        flags = static_cast<uint8_t>(ScriptParams[1].i != 0 ? (flags | 0x08u) : (flags & ~0x08u));
        return 0;
    }
    case 2584: {
        char name[9] = {}, yes[9] = {}, no[9] = {};
        // Three labels and then three numbers, in the script's order. The numbers are negated for
        // the call, so an operand of 5 arrives as -5.
        ReadTextLabel(name, 8);
        ReadTextLabel(yes, 8);
        ReadTextLabel(no, 8);
        ReadParameters(3);
        CConversations::AddNode(name, yes, no, -ScriptParams[0].i, -ScriptParams[1].i, -ScriptParams[2].i);
        return 0;
    }
    case 2585: {
        char key[9] = {};
        ReadTextLabel(key, 8);
        CHudDisplay::SetZoneName(CTextTable::Lookup(key), true);
        return 0;
    }
    case 2586:
        PlayNamedAnimTaskHelper(op);
        return 0;
    case 2587: {
        ReadParameters(2);
        CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        CPedEntity* other = CEntityPools::PedFromHandle(ScriptParams[1].i);
        // The helper below reads from the ped it is given, so both must exist before it is called.
        // A missing one counts as no contact.
        if (!ped || !other) {
            UpdateCompareFlag(false);
            return 0;
        }
        CPhysicalEntity* first = Block25TouchEntity(ped);
        CPhysicalEntity* second = Block25TouchEntity(other);
        // Two vehicles: the first one's contacts; a ped and a vehicle: the ped's; two peds on foot: the second's.
        const bool firstInVehicle = first != ped, secondInVehicle = second != other;
        // The helper returns the ped itself unless it sits in a vehicle, so a differing pointer
        // marks a ped inside one. The third branch is reached only when both are in vehicles.
        if (firstInVehicle && !secondInVehicle)
            UpdateCompareFlag(second->HasTouched(first));
        else if (!firstInVehicle && secondInVehicle)
            UpdateCompareFlag(first->HasTouched(second));
        else if (firstInVehicle)
            UpdateCompareFlag(first->HasTouched(second));
        else
            UpdateCompareFlag(second->HasTouched(first));
        return 0;
    }
    case 2588: {
        ReadParameters(2);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
        {
            // The operand means sound on, so a non-zero value clears the silenced mark and zero
            // sets it.
            if (ScriptParams[1].i != 0)
                vehicle->soundEmitter.ClearScriptSilenced();
            else
                vehicle->soundEmitter.SetScriptSilenced();
        }
        return 0;
    }
    case 2589: {
        ReadParameters(2);
        CPedEntity* target = CEntityPools::PedFromHandle(ScriptParams[1].i);
        // The first operand is the ped that gets the task and the second the one it signals to.
        // The new task is passed on to GivePedTask and not kept or deleted here.
        GivePedTask(ScriptParams[0].i, new CTaskComplexSignalAtPed(target, -1, 0), op);
        return 0;
    }
    case 2590:
        ReadParameters(1);
        // The flash starts whatever the operand is; that only selects the post-processing setting.
        // The flag and its frame count are set together so that the flash has a length from the
        // start.
        CWeaponData::photoFlash = 1;
        CWeaponData::photoFlashFrames = kBlock25FlashFrames;
        CPostProcessing::flashSetting = ScriptParams[0].i != 0 ? 1 : 0;
        return 0;
    case 2592: {
        ReadParameters(2);
        CPedEntity* ped = CPlayerRecord::GetPed(ScriptParams[0].i);
        // The presence of player data is what allows the cast to a player ped, so it must be
        // tested first.
        if (ped && ped->playerData)
            static_cast<CPlayerPedEntity*>(ped)->SetSquadFollowLocked(ScriptParams[1].i != 0);
        return 0;
    }
    case 2593: {
        ReadParameters(2);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            Block25SetVehicleFlag(vehicle, kBlock25VehicleFlag57, ScriptParams[1].i);
        return 0;
    }
    case 2594: {
        ReadParameters(4);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[1].i);
        if (!vehicle)
            return 0;
        // The first operand picks the menu and the last the cell; the two in between are the
        // vehicle and which of its colours to change.
        const int32_t value = CMenuBoxes::GetGridColour(ScriptParams[0].i, ScriptParams[3].i);
        // An absent menu or cell gives no colour.
        if (value == CMenuBoxes::kNone)
            return 0;
        // An operand of 1 goes to the first colour byte. Any other value, 0 included, goes to the
        // second, so the index stays within the two.
        vehicle->colours[ScriptParams[2].i == kBlock25FirstColour ? 0 : 1] = static_cast<uint8_t>(value);
        return 0;
    }
    case 2595:
        ReadParameters(3);
        CMenuBoxes::SetRowHighlighted(ScriptParams[0].i, ScriptParams[1].i, ScriptParams[2].i != 0);
        return 0;
    case 2596:
        ReadParameters(1);
        CAttributeZones::restrictedAreaOff = ScriptParams[0].i != 0 ? 1 : 0;
        return 0;
    case 2597:
        ReadParameters(2);
        // The values go to whichever view is active when the command runs.
        Block25ApplyFollowSettings(ScriptParams[0].i, ScriptParams[1].i);
        return 0;
    case 2598:
        CAudioSystem::SetRadioStation(CStatTracker::FavouriteRadioStation());
        return 0;
    default:
        break;
    }
    // 2509, 2510 and 2527 have no case: the thread's turn ends without reading operands.
    return -1;
}
