/*
 * Recognises typed cheat codes and carries out their effects. Update feeds pressed keys to AddKey,
 * which keeps the latest ones newest first and compares their hash with a table built at compile
 * time; a match leads to RunAction with the cheat's index. RunAction is also called for other
 * cheats from within and when a save is loaded, so it must not rely on typed input. Some cheats
 * act once, others flip their entry in flags. The helpers above RunAction load models, give
 * weapons, dress the player and change how peds feel about each other.
 */
#include "Code/gameplay/CheatCodes.h"

#include <array>
#include <cstring>
#include <utility>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameController.h"
#include "Code/Core/NameKey.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/EventScriptOrder.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedDamageInfo.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedTypeRelations.h"
#include "Code/gameplay/PickupManager.h"
#include "Code/gameplay/WantedState.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/TextTable.h"
#include "Code/hud/TouchControls.h"
#include "Code/hud/widgets/ListWidgets.h"
#include "Code/objects/WeaponData.h"
#include "Code/paths/TrafficControl.h"
#include "Code/peds/Outfit.h"
#include "Code/peds/OutfitBuilder.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedSpawner.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/scene/CutscenePlayer.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/script/ScriptEngine.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/tasks/JetpackTasks.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/MotorbikeEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/PostProcessing.h"
#include "Code/worldfx/WeatherSystem.h"
#include "OS/OsInput.h"

// One switch for each cheat index, and the kCheatUsed entry, which AddKey sets on any match and
// the save record carries along.
uint8_t CCheatCodes::flags[CCheatCodes::kFlagCount] = {};

namespace {

// The hash of a code as the matcher sees it: newest key first, a letter feeding its upper-case code and then its
// lower-case one.
constexpr uint32_t CodeHash(const char* code)
{
    if (!code)
        return 0;
    int32_t length = 0;
    while (code[length])
        ++length;
    // The result must equal what NameKey gives for the same bytes, because AddKey compares the
    // two. There is no final inversion of the CRC.
    uint32_t crc = 0xFFFFFFFFu;
    auto step = [&crc](char c) { crc = CrcTable[(crc ^ static_cast<uint8_t>(c)) & 0xFF] ^ (crc >> 8); };
    // Runs from the last character to the first, as the typed buffer holds the newest key in
    // front.
    for (int32_t i = length - 1; i >= 0; --i) {
        const char c = code[i];
        // A letter adds two bytes, for 'A' first 97 and then 65. Update goes through the character
        // codes upward, so when both cases map to one key the lower-case one is added later and
        // stands in front.
        if (c >= 'A' && c <= 'Z') {
            step(static_cast<char>(c + ('a' - 'A')));
            step(c);
        } else {
            step(c);
        }
    }
    return crc;
}

// The typed code of a cheat: "CODE" and two letters spelling the index in base 26; cheats 19, 34, 59 and 90-110
// have none (0).
constexpr uint32_t CodeHashOf(int32_t index)
{
    // The value 0 stands for "no code"; these cheats are reached through RunAction by index.
    if (index == 19 || index == 34 || index == 59 || index >= 90)
        return 0;
    // Index 0 gives "CODEAA", 27 gives "CODEBB", and 89 gives "CODEDL", as 89 = 3 * 26 + 11.
    const char code[] = {'C', 'O', 'D', 'E', static_cast<char>('A' + index / 26), static_cast<char>('A' + index % 26), 0};
    return CodeHash(code);
}

// Expands to one CodeHashOf call per index, so entry i of the table belongs to cheat i, and the
// table grows with kCheatCount.
template <size_t... I>
constexpr std::array<uint32_t, sizeof...(I)> HashAll(std::index_sequence<I...>)
{
    return {CodeHashOf(static_cast<int32_t>(I))...};
}
constexpr std::array<uint32_t, CCheatCodes::kCheatCount> kHashes =
    HashAll(std::make_index_sequence<CCheatCodes::kCheatCount>());

constexpr int32_t kCarKindPlain = 0;
constexpr int32_t kAreaOutside = 0;
// A spawn is refused above this number, so with exactly 50 vehicles in use one more can still be
// made.
constexpr int32_t kMaxVehiclesForSpawn = 50;
constexpr int32_t kHateWord = 4;
constexpr int16_t kAttackResponse = 1000;

CPedEntity* PlayerPed() { return CPlayerRecord::GetPed(-1); }

// Requests a model with the game hold and loads it at once; true when it is loaded.
bool LoadHeld(int32_t model)
{
    // The hold outlives this call, even when loading fails; WeaponSet and SpawnVehicle give it
    // back through ReleaseGameHold.
    CResourceStreamer::RequestResource(model, RESFLAG_GAME_HOLD);
    CResourceStreamer::LoadRequestedNow(false);
    return CResourceStreamer::IsModelLoaded(model);
}

struct GivenWeapon {
    int32_t type;
    int32_t ammo;
};

// Gives a weapon only when its models are loaded; a weapon without a model is always given.
void GiveLoaded(CPedEntity* ped, const GivenWeapon& w)
{
    // A negative model id means that the weapon has no such model, so there is nothing to wait
    // for. If a needed model failed to load, the weapon is left out without a message.
    const CWeaponData& data = CWeaponData::Get(w.type, 1);
    if ((data.modelId1 >= 0 && !CResourceStreamer::IsModelLoaded(data.modelId1)) ||
        (data.modelId2 >= 0 && !CResourceStreamer::IsModelLoaded(data.modelId2)))
        return;
    ped->ReceiveWeapon(w.type, w.ammo);
}

template <size_t M, size_t W>
void WeaponSet(const int32_t (&models)[M], const GivenWeapon (&weapons)[W])
{
    // All models are requested before any weapon is handed out, and their holds are released after
    // the last one, so they stay held while GiveLoaded checks them.
    for (int32_t m : models)
        LoadHeld(m);
    CPedEntity* peds[2] = {PlayerPed(), CPlayerRecord::GetPed(1)};
    // Both lookups may return the same ped, which would otherwise get each weapon and its
    // ammunition twice.
    if (peds[1] == peds[0])
        peds[1] = nullptr;
    for (CPedEntity* ped : peds)
        if (ped)
            for (const GivenWeapon& w : weapons)
                GiveLoaded(ped, w);
    for (int32_t m : models)
        CResourceStreamer::ReleaseGameHold(m);
}

void PopulationModels(std::initializer_list<int32_t> ids)
{
    // Entries that are not given stay at -2, and ids after the eighth are dropped.
    int32_t list[8] = {-2, -2, -2, -2, -2, -2, -2, -2};
    int32_t i = 0;
    for (int32_t id : ids)
        if (i < 8)
            list[i++] = id;
    CResourceStreamer::SetStreamedPedModels(list);
}

// The order of the fields is that of the arguments to SetPart: texture, model, part.
struct OutfitPart {
    const char* texture;
    const char* model;
    int32_t part;
};

// Changes the outfit data and not the visible model; callers follow it with RebuildPlayerClump.
// Without a player, player data or outfit nothing happens.
void DressPlayer(std::initializer_list<OutfitPart> parts)
{
    CPedEntity* ped = PlayerPed();
    if (!ped || !ped->playerData || !ped->playerData->outfit)
        return;
    for (const OutfitPart& p : parts)
        ped->playerData->outfit->SetPart(p.texture, p.model, p.part);
}

void RebuildPlayerClump()
{
    // A driving player is not rebuilt here, though parts and stats that were set before stay set.
    CPedEntity* ped = PlayerPed();
    if (ped && ped->pedState != PED_DRIVING)
        COutfitBuilder::RemakePlayerClump(ped, false);
}

void SetWanted(int32_t level)
{
    if (auto* player = static_cast<CPlayerPedEntity*>(PlayerPed()))
        player->SetWantedLevel(level);
}

int32_t WantedLevel()
{
    // Counts as 0 when any link from the ped to its wanted state is missing.
    const CPedEntity* ped = PlayerPed();
    return ped && ped->playerData && ped->playerData->wanted ? ped->playerData->wanted->level : 0;
}

void SetStat(int32_t id, float value) { CStatTracker::WriteValue(id, value); }

// Returns the new state, so callers write the switch-on work under "if (Toggle(n))".
bool Toggle(int32_t index)
{
    CCheatCodes::flags[index] ^= 1;
    return CCheatCodes::flags[index] != 0;
}

void ShowHelpKey(const char* key) { CHudDisplay::ShowHelp(key, CTextTable::Lookup(key), false, false, true); }

// Every non-player ped hates the types of the mask and, with a target, is told to attack it.
template <typename Target>
void TurnPedsOn(uint32_t mask, Target target)
{
    CEntityPool* pool = CEntityPools::ms_pedPool;
    if (!pool)
        return;
    // Walks all slots of the pool, and free ones come back null. Player peds are left out, as they
    // must not get orders to attack.
    for (int32_t i = 0; i < pool->m_count; ++i) {
        CPedEntity* ped = static_cast<CPedEntity*>(CEntityPools::PedAt(i));
        if (!ped || ped->IsPlayerType())
            continue;
        CPedTypeRelations::AddRelation(ped->relationWords, kHateWord, mask);
        // The target is worked out for each ped and may be null; such a ped gets the hatred but no
        // attack event.
        if (CWorldEntity* about = target(ped); about && ped->mind)
            ped->mind->eventQueue.Post(CEventKind36(about, kAttackResponse), 0);
    }
}

void PedsTurnOnPlayer()
{
    // The mask holds the type bit 0 and each ped is sent against the current player; the target is
    // looked up at each call and may be null.
    TurnPedsOn(CPedTypeRelations::TypeBit(0), [](CPedEntity*) -> CWorldEntity* { return PlayerPed(); });
}

void SetClock(int32_t hours)
{
    // Written directly, so the weekday stays as it is. Minutes and seconds are zeroed to start on
    // the full hour.
    CTimeOfDay::hours = static_cast<uint8_t>(hours);
    CTimeOfDay::minutes = 0;
    CTimeOfDay::secondsInMinute = 0;
}

const char* const kMenu0[] = {"BRASS KNUCKLES", "BASEBALL BAT", "NIGHTSTICK", "POOL CUE", "GOLF CLUB",
                              "SHOVEL",         "KNIFE",        "KATANA",     "CHAINSAW"};
const char* const kMenu1[] = {"9MM", "SLIENCED 9MM", "DESERT EAGLE"};
const char* const kMenu2[] = {"TEC-9", "MICRO SMG", "SMG"};
const char* const kMenu3[] = {"SHOTGUN", "SAWNOFF SHOTGUN", "SPAS"};
const char* const kMenu4[] = {"M4", "AK47"};
const char* const kMenu5[] = {"RIFLE", "SNIPER RIFLE"};
const char* const kMenu6[] = {"MOLOTOV COCKTAIL", "GRENADE", "TEAR GAS", "C4"};
const char* const kMenu7[] = {"FLAME THROWER", "MINI GUN", "ROCKET LAUNCHER", "HS ROCKET LAUNCHER"};
const char* const kMenu8[] = {"SPRAY CAN",       "CAMERA",         "FIRE EXTINGUISHER",
                              "PARACHUTE",       "THERMAL GOGGLES", "NIGHT-VISION GOGGLES"};
const char* const kMenu9[] = {"CANE", "FLOWERS", "DILDO1", "DILDO2", "VIBRA1", "VIBRA2"};

struct MenuList {
    const char* const* names;
    int32_t count;
};
// The count is deduced from the array, so a list can grow without a number to keep in step.
template <size_t N>
constexpr MenuList Menu(const char* const (&names)[N])
{
    return {names, static_cast<int32_t>(N)};
}
// Indexed by weaponMenuCategory. The range test in OpenWeaponMenu uses the fixed number 10 and has
// to change with this table.
const MenuList kMenus[] = {Menu(kMenu0), Menu(kMenu1), Menu(kMenu2), Menu(kMenu3), Menu(kMenu4),
                           Menu(kMenu5), Menu(kMenu6), Menu(kMenu7), Menu(kMenu8), Menu(kMenu9)};

}  // namespace

const uint32_t* CCheatCodes::codeHashes = kHashes.data();

void CCheatCodes::Update()
{
    for (uint32_t c = 0; c < 256; ++c) {
        // Characters that map to 100 are passed over. One pressed key may add several characters
        // when they share a key, which CodeHash counts on for letters.
        const uint32_t key = MapCharToGameKey(c);
        if (key != 100 && OsKeyJustPressed(static_cast<int32_t>(key)))
            AddKey(static_cast<uint8_t>(c));
    }
}

void CCheatCodes::AddKey(uint8_t c)
{
    // Keys pressed during a cutscene are dropped, not kept for later.
    if (CCutscenePlayer::cutsceneRunning)
        return;
    // Shifts the keys back by one to free the front; the oldest falls off the end, and the last
    // byte is kept for the terminator. The regions overlap, so memmove is needed.
    std::memmove(typed + 1, typed, kBufferSize - 2);
    typed[0] = static_cast<char>(c);
    typed[kBufferSize - 1] = 0;
    const int32_t n = static_cast<int32_t>(strnlen(typed, kBufferSize));
    if (n < kMinCodeLength)
        return;
    // With the newest key in front, the first "length" characters are the most recent ones, so
    // older unrelated keys don't stop a match. Longer lengths are tried first, so a long code wins
    // over a shorter one at its end.
    for (int32_t length = n; length >= kMinCodeLength; --length) {
        char tail[kBufferSize] = {};
        std::memcpy(tail, typed, static_cast<size_t>(length));
        const uint32_t hash = NameKey(tail);
        for (int32_t i = 0; i < kCheatCount; ++i) {
            if (codeHashes[i] != hash)
                continue;
            // The message is chosen before RunAction, which may flip this flag: a switch that is
            // on gets "CHEAT8", anything else "CHEAT1". Cheats that don't keep a flag get "CHEAT1"
            // each time.
            if (flags[i]) {
                ShowHelpKey("CHEAT8");
            } else {
                ShowHelpKey("CHEAT1");
                // The second notice appears once, until noticeShown is cleared.
                if (!noticeShown) {
                    ShowHelpKey("YOUCHTD");
                    noticeShown = 1;
                }
            }
            CStatTracker::AddValue(137, 1.0f);
            flags[kCheatUsed] = 1;
            RunAction(i);
            // Empties the buffer, or the same keys would match again at the next key press. The
            // zero moves back with the shift and ends the string there.
            typed[0] = 0;
            return;
        }
    }
}

void CCheatCodes::Reset()
{
    // The switches are cleared directly and not through RunAction, so what their actions did to
    // peds, clothes or stats stays. Weather and time scale are put back explicitly.
    for (int32_t i = 0; i < kCheatCount; ++i)
        flags[i] = 0;
    CWeatherSystem::ReleaseWeather();
    CFrameClock::timeScale = 1.0f;
    typed[0] = 0;
    flags[kCheatUsed] = 0;
}

// Places a vehicle in front of the player. Returns null without a player, away from the outside
// area, with too many vehicles, or when the model or the vehicle can't be made.
CVehicleEntity* CCheatCodes::SpawnVehicle(int32_t model)
{
    CPedEntity* player = PlayerPed();
    if (!player || player->m_area != kAreaOutside)
        return nullptr;
    if (CEntityPools::ms_vehiclePool && CEntityPools::ms_vehiclePool->CountInUse() > kMaxVehiclesForSpawn)
        return nullptr;
    // Noted before LoadHeld sets the hold, so that a hold someone else placed on the model is not
    // taken away.
    const bool wasHeld = (CResourceStreamer::GetRecord(model).flags & RESFLAG_GAME_HOLD) != 0;
    const bool loaded = LoadHeld(model);
    // Comes before the test of the load result, so the hold is returned on failure too.
    if (!wasHeld) {
        CResourceStreamer::ReleaseGameHold(model);
        CResourceStreamer::AfterGameHoldReleased(model);
    }
    if (!loaded)
        return nullptr;

    const CModelDef* def = CModelDefStore::Get(model);
    // The cast is unchecked: the model must be a vehicle's.
    const auto* vehicleDef = static_cast<const CVehicleModelDef*>(def);
    const int32_t kind = vehicleDef ? vehicleDef->vehicleType : kCarKindPlain;
    // Kind 6 is built directly as a car; the other kinds go through the traffic code's factory.
    CVehicleEntity* v = kind == 6 ? new CCarEntity(model, 1, 1) : CTrafficControl::CreateVehicleOfModel(model, 1);
    if (!v)
        return nullptr;
    if (auto* bike = dynamic_cast<CMotorbikeEntity*>(v))
        bike->madeByTraffic = 1;

    const CCollisionShape* shape = def ? def->colShape : nullptr;
    // The model's bounding radius plus 2 units keeps the vehicle clear of the player: a radius of
    // 3 puts it 5 units ahead.
    const float reach = (shape ? shape->sphere.radius : 0.0f) + 2.0f;
    const CVec3 forward = player->m_matrix ? player->m_matrix->forward : CVec3(0.0f, 1.0f, 0.0f);
    const CVec3 position = player->GetPosition() + forward * reach;
    v->SetPosition(position);
    // A quarter turn, so the vehicle stands side-on to the player.
    v->SetHeading(player->heading + 1.5707964f);
    v->SetStatus(VEHICLE_STATUS_ABANDONED);
    v->doorLock = DOOR_LOCK_UNLOCKED;
    // Position and heading are set before this, so the vehicle enters the grid at its final place.
    CWorldGrid::AddEntity(v);
    CScriptEngine::RemoveBlockersAt(position, v);
    if (v->physicsClass != 5) {
        if (auto* bike = dynamic_cast<CMotorbikeEntity*>(v))
            bike->SettleOnGround();
        else if (auto* car = dynamic_cast<CCarEntity*>(v))
            car->SettleOnGround();
    }
    return v;
}

// Switches off the other members of the group, so one of them stays on. Call it with the flag of
// the new cheat already set.
void CCheatCodes::CancelExclusiveCheats(int32_t index)
{
    static constexpr int32_t kExclusive[] = {49, 54, 55, 78, 83};
    for (int32_t member : kExclusive) {
        if (member == index || !flags[member])
            continue;
        // Cheats 54 and 55 have just a flag to clear. The others go through RunAction, whose
        // toggle turns them off, as their flag is known to be on; for 78 this also clears
        // spareEffectFlag. Their off path does not come back here, so there is no endless
        // recursion.
        if (member == 54 || member == 55)
            flags[member] = 0;
        else
            RunAction(member);
    }
}

void CCheatCodes::OpenWeaponMenu()
{
    // Stays -1 without a list widget, which gives category -101 and an empty menu.
    int32_t row = -1;
    if (auto* list = dynamic_cast<CTouchList*>(CTouchControls::GetWidget(kWeaponMenuWidget))) {
        char text[128];
        // The selection has to be read before the widget is deleted below.
        row = list->GetSelectedText(text, sizeof text);
    }
    // Row 103 opens category 3. The row decides, not the cheat index that led here.
    weaponMenuCategory = row - 100;
    CTouchControls::DeleteWidget(kWeaponMenuWidget);
    const bool known = weaponMenuCategory >= 0 && weaponMenuCategory < 10;
    const MenuList menu = known ? kMenus[weaponMenuCategory] : MenuList{nullptr, 0};
    CTouchControls::CreateListWidget(menu.names, menu.count, kWeaponListWidget);
    CFrameClock::Pause();
}

// The player is looked up once and may be null, so cases that use it test it first. A case that
// changes its flag does so itself, through Toggle or directly; the rest leave the flag alone and
// can be repeated.
void CCheatCodes::RunAction(int32_t index)
{
    CPedEntity* player = PlayerPed();
    switch (index) {
    case 0:
        WeaponSet({331, 336, 344, 346, 349, 352, 355, 357, 359, 365},
                  {GivenWeapon{1, 1}, {5, 1}, {18, 10}, {22, 100}, {25, 50}, {28, 150}, {30, 120}, {33, 25},
                   {35, 200}, {41, 200}});
        break;
    case 1:
        WeaponSet({335, 342, 348, 350, 372, 356, 358, 361, 366},
                  {GivenWeapon{4, 0}, {16, 10}, {24, 40}, {26, 40}, {32, 150}, {31, 150}, {34, 21}, {37, 500},
                   {42, 200}});
        break;
    case 2:
        WeaponSet({341, 347, 351, 353, 356, 360, 363, 364},
                  {GivenWeapon{9, 0}, {39, 5}, {23, 40}, {27, 30}, {29, 100}, {31, 150}, {36, 200}});
        break;
    case 3: {
        // The two variants alternate between calls: with 0, model 369 and weapon 45 are used, and
        // with 1, model 368 and weapon 44. The variant flips even without a player.
        const int32_t models[] = {weaponSet4Variant ? 368 : 369, 362, 322};
        for (int32_t m : models)
            LoadHeld(m);
        if (player) {
            GiveLoaded(player, {weaponSet4Variant ? 44 : 45, 1});
            GiveLoaded(player, {38, 500});
            GiveLoaded(player, {11, 0});
        }
        weaponSet4Variant ^= 1;
        break;
    }
    case 4:
        CTimeOfDay::SetTime(CTimeOfDay::hours + 4, CTimeOfDay::minutes, CTimeOfDay::weekday);
        break;
    case 5:
        recordedTime = CFrameClock::gameTimeMs;
        break;
    case 6:
        inputBlock ^= 1;
        break;
    case 7:
        CPedDamageInfo::playerInvulnerable ^= 1;
        break;
    case 8:
    case 9:
        // Cheats 8 and 9 flip entries 0 and 1.
        playerDisplay[index - 8] ^= 1;
        break;
    case 10: {
        CPlayerRecord& record = CPlayerRecord::Get(-1);
        CPlayerRecord::AddMoney(record.money, 250000);
        if (player) {
            player->armour = static_cast<float>(CPlayerRecord::Get(0).maxArmour);
            player->health = static_cast<float>(CPlayerRecord::Get(0).maxHealth);
            if (CVehicleEntity* v = player->IsInVehicle() ? player->vehicle : nullptr) {
                v->health = 1000.0f;
                // Any vehicle gets its health back, but just these two physics classes are
                // repaired as well. For a car the damage state is reset before Repair runs.
                if (v->physicsClass == 0 || v->physicsClass == 9) {
                    if (CCarEntity* car = dynamic_cast<CCarEntity*>(v))
                        car->damageState.Reset();
                    v->Repair();
                }
            }
        }
        break;
    }
    case 11: {
        const int32_t level = WantedLevel();
        // Adds two levels up to 6: 0 becomes 2, 3 becomes 5, and 4 or more becomes 6.
        SetWanted(level > 3 ? 6 : level + 2);
        break;
    }
    case 12:
        SetWanted(0);
        break;
    case 13: CWeatherSystem::SetWeatherImmediately(1); break;
    case 14: CWeatherSystem::SetWeatherImmediately(0); break;
    case 15: CWeatherSystem::SetWeatherImmediately(4); break;
    case 16: CWeatherSystem::SetWeatherImmediately(16); break;
    case 17: CWeatherSystem::SetWeatherImmediately(9); break;
    case 19:
        // From 1 the scale goes to 2 and 4 and then stays; cheat 20 halves it in the same way down
        // to 0.25.
        if (CFrameClock::timeScale < 4.0f)
            CFrameClock::timeScale *= 2.0f;
        break;
    case 20:
        if (CFrameClock::timeScale > 0.25f)
            CFrameClock::timeScale *= 0.5f;
        break;
    case 21:
        // The relations are changed for the types 4 to 22 and also for the peds already in the
        // pool, which carry relation words of their own. Each of those is sent against the ped its
        // scanner finds closest. Switching off clears the flag and leaves the relations.
        if (Toggle(21)) {
            for (int32_t type = 4; type <= 22; ++type)
                CPedTypeRelations::SetTypeRelation(kHateWord, type, 0xFFFFF);
            uint32_t mask = 0;
            for (int32_t type = 4; type <= 22; ++type)
                mask |= CPedTypeRelations::TypeBit(type);
            TurnPedsOn(mask, [](CPedEntity* ped) { return ped->mind ? ped->mind->pedScanner.Closest() : nullptr; });
        }
        break;
    case 22:
        if (Toggle(22))
            PedsTurnOnPlayer();
        break;
    case 24: case 25: case 26: case 27: case 28: case 29: case 30: case 31: case 32: {
        static constexpr int32_t kModels[] = {432, 504, 505, 502, 503, 442, 409, 408, 457};
        // The first case label is 24, so 24 takes model 432 and 32 takes 457.
        CCheatCodes::SpawnVehicle(kModels[index - 24]);
        break;
    }
    case 33: {
        CEntityPool* pool = CEntityPools::ms_vehiclePool;
        // The pool test is part of the loop condition, so a missing pool means no passes.
        for (int32_t i = 0; pool && i < pool->m_count; ++i)
            if (auto* v = static_cast<CVehicleEntity*>(CEntityPools::VehicleAt(i)))
                v->Wreck(nullptr, false);
        break;
    }
    case 36:
        if (player) {
            CEventHurt hurt(nullptr, static_cast<int32_t>(CFrameClock::gameTimeMs), 0, 3, 0);
            // The damage is worked out at once, and its result travels in the event. When the
            // event doesn't concern the ped, the result is marked as handled and no damage is
            // applied, but the event is still posted.
            if (hurt.ConcernsPed(player))
                CPedDamageInfo(nullptr, 0, 3, 0, 1000.0f).ApplyToPed(player, hurt.result, true);
            else
                hurt.result.handled = 1;
            if (player->mind)
                player->mind->eventQueue.Post(hurt, 0);
        }
        break;
    case 39:
        // Cheats 39 and 40 exclude each other: switching one on clears the other, while switching
        // one off leaves the other alone.
        if (Toggle(39))
            flags[40] = 0;
        break;
    case 40:
        if (Toggle(40))
            flags[39] = 0;
        break;
    case 43:
        SetStat(21, 1000.0f);
        // The stat is written first, so the rebuilt model can take it into account.
        RebuildPlayerClump();
        break;
    case 44:
        SetStat(23, 1000.0f);
        RebuildPlayerClump();
        break;
    case 45:
        SetStat(81, 1000.0f);
        break;
    case 46:
        SetStat(21, 0.0f);
        SetStat(23, 0.0f);
        RebuildPlayerClump();
        break;
    case 47:
        if (Toggle(47))
            PopulationModels({82, 83, 84});
        break;
    case 48:
        // Cheat 22 is run in both directions, flipping its flag each time, while flag 23 is set
        // directly to follow this switch.
        if (Toggle(48)) {
            PopulationModels({27, 161, 287, 284, 248});
            RunAction(22);
            flags[23] = 1;
        } else {
            flags[23] = 0;
            RunAction(22);
        }
        break;
    case 49:
        // The clothes and ped models are changed when switching on; switching off just clears the
        // flag and does not bring the old ones back.
        if (Toggle(49)) {
            PopulationModels({18, 45, 138, 139, 140});
            DressPlayer({{"torso", nullptr, 0}, {"shortskhaki", "shorts", 2}, {"flipflop", "flipflop", 3},
                         {"glasses04dark", "glasses04", 15}});
            RebuildPlayerClump();
            CWeatherSystem::SetWeatherImmediately(0);
            CancelExclusiveCheats(49);
            CResourceStreamer::RebuildLoadedModelLists();
        }
        break;
    case 50:
        if (Toggle(50))
            PopulationModels({102, 103, 104, 105, 106, 108, 109, 110});
        break;
    case 51:
        CPedSpawner::gangsEverywhere = Toggle(51) ? 1 : 0;
        break;
    case 52:
        if (!Toggle(52)) {
            flags[40] = 0;
            break;
        }
        PopulationModels({117, 118, 120});
        // Cheat 52 is not in the list of CancelExclusiveCheats, so it turns the five members off
        // here by the same rule: 54 and 55 by flag, the others by their own action.
        if (flags[49])
            RunAction(49);
        flags[54] = flags[55] = 0;
        if (flags[78])
            RunAction(78);
        if (flags[83])
            RunAction(83);
        CResourceStreamer::RebuildLoadedModelLists();
        // Does what switching on cheat 40 would do, without the risk of flipping it off when it is
        // on already.
        if (!flags[40]) {
            flags[40] = 1;
            flags[39] = 0;
        }
        if (LoadHeld(339) && player) {
            player->ReceiveWeapon(8, 0);
            player->SelectWeapon(8);
        }
        break;
    case 53:
        if (Toggle(53)) {
            PopulationModels({249, 63, 64, 75, 238, 85, 207});
            DressPlayer({{"gimpleg", "gimpleg", 17}});
            RebuildPlayerClump();
        }
        break;
    case 54:
    case 55:
        // The flag is set before the others are cancelled; CancelExclusiveCheats skips the index
        // it is given.
        if (Toggle(index)) {
            CancelExclusiveCheats(index);
            CResourceStreamer::RebuildLoadedModelLists();
        }
        break;
    case 58:
        CCheatCodes::SpawnVehicle(520);
        break;
    case 59:
        CCheatCodes::SpawnVehicle(539);
        break;
    case 63:
        if (Toggle(63))
            SetClock(0);
        break;
    case 64:
        if (Toggle(64))
            SetClock(21);
        break;
    case 65:
        CWeatherSystem::SetWeatherImmediately(16);
        CWeatherSystem::intensityA = CWeatherSystem::intensityB = 1.0f;
        break;
    case 66:
        CWeatherSystem::SetWeatherImmediately(19);
        break;
    case 67:
        // Has a case of its own so that the default does not flip its flag.
        break;
    case 71:
        if (LoadHeld(371) && player) {
            player->ReceiveWeapon(46, 0);
            player->SelectWeapon(46);
        }
        break;
    case 72:
        // A jetpack task that is already present blocks a second one. The new task is handed over
        // inside the script order event.
        if (player && player->mind && !player->mind->JetpackTask()) {
            CEventScriptOrder order(3, new CTaskSimpleJetpackFlight(nullptr, 0, nullptr, 10.0f), 0);
            player->mind->eventQueue.Post(order, 0);
        }
        break;
    case 73:
        SetWanted(0);
        Toggle(73);
        break;
    case 74:
        SetWanted(6);
        break;
    case 77:
        Toggle(77);
        break;
    case 78:
        // The off path must leave before the rest, since CancelExclusiveCheats comes through here
        // to turn 78 off.
        if (!Toggle(78)) {
            CPostProcessing::spareEffectFlag = 0;
            break;
        }
        PopulationModels({167, 205, 264});
        DressPlayer({{"torso", "torso", 0}, {"legsheart", "legs", 2}, {"timberhike", "bask1", 3},
                     {"groucho", "grouchos", 15}, {"hairpink", "head", 1}});
        RebuildPlayerClump();
        CancelExclusiveCheats(78);
        CResourceStreamer::RebuildLoadedModelLists();
        CWeatherSystem::SetWeatherImmediately(0);
        CPostProcessing::spareEffectFlag = 1;
        break;
    case 79:
        // Switching on applies the pickup's effect to player 0, and switching off clears one bit
        // of that player's flags.
        if (Toggle(79))
            CPickupManager::ApplyPickupEffect(CPickupManager::ms_models.adrenaline, 0);
        else if (CPedEntity* first = CPlayerRecord::GetPed(0); first && first->playerData)
            first->playerData->flags &= ~2u;
        break;
    case 81:
        // Toggle stands first, so the flag flips even without a player. Weapon 28 is given when
        // slot 4 is empty, so a weapon already there is kept.
        if (Toggle(81) && player && player->weapons[4].weaponType == 0) {
            player->SetPendingWeapon(28, 150);
            player->SelectWeapon(28);
        }
        break;
    case 83:
        if (Toggle(83)) {
            PopulationModels({196, 197, 198, 157, 158, 159, 160, 161});
            DressPlayer({{"timberfawn", "bask1", 3}, {"captruck", "captruck", 16}, {"countrytr", "countrytr", 17}});
            RebuildPlayerClump();
            CancelExclusiveCheats(83);
            CResourceStreamer::RebuildLoadedModelLists();
        }
        break;
    case 89:
        SetStat(22, 1000.0f);
        SetStat(225, 1000.0f);
        break;
    case 90:
        for (int32_t id = 69; id <= 79; ++id)
            SetStat(id, 1000.0f);
        break;
    case 91:
        for (int32_t id : {160, 223, 229, 230})
            SetStat(id, 1000.0f);
        break;
    case 92:
        CCheatCodes::SpawnVehicle(425);
        break;
    case 93:
        CCheatCodes::SpawnVehicle(471);
        break;
    case 94:
        // The trailer depends on the truck being made and on its own model being loaded; if a step
        // fails, the truck stays alone. The trailer is placed at the truck's position and added to
        // the world before it is attached.
        if (CVehicleEntity* v = SpawnVehicle(514)) {
            CResourceStreamer::RequestResource(584, 0);
            CResourceStreamer::LoadRequestedNow(false);
            if (CResourceStreamer::IsModelLoaded(584)) {
                if (CVehicleEntity* trailer = CTrafficControl::CreateVehicleOfModel(584, 1)) {
                    trailer->SetPosition(v->GetPosition());
                    trailer->SetHeading(3.49066f);
                    trailer->SetStatus(VEHICLE_STATUS_ABANDONED);
                    CWorldGrid::AddEntity(trailer);
                    trailer->AttachToTower(v, true);
                }
            }
        }
        break;
    case 95:
        CCheatCodes::SpawnVehicle(486);
        break;
    case 96:
        CCheatCodes::SpawnVehicle(513);
        break;
    case 97:
        CCheatCodes::SpawnVehicle(556);
        break;
    case 100: case 101: case 102: case 103: case 104: case 105: case 106: case 107: case 108: case 109:
        OpenWeaponMenu();
        break;
    case 110:
        SetStat(133, 49.0f);
        SetStat(30, 6968.0f);
        SetStat(121, 3999.0f);
        break;
    // Indices outside the cheats are ignored, which keeps the write within flags. Cheats 98 and 99
    // land here when ApplySimpleVariables restores them.
    default:
        // The switches without an action.
        if (index >= 0 && index < kCheatCount)
            flags[index] ^= 1;
        break;
    }
}
