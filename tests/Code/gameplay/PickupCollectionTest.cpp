/*
 * Exercises how pickups are touched, refused and taken: a test places the player on a pickup, runs
 * frames, and reads what became of the slot, the player, the statistics, the help box and the
 * sound log. The fixture builds pools, models, weapon records, widgets and a text table before
 * each test and undoes them after it, because much of this lives in static members that outlast a
 * test. Time is under the test's control: RunSixFrames moves the frame counter, while the game
 * clock moves when a test writes it. Touch widgets and pads are likewise set by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/FrameStats.h"
#include "Code/Core/NameKey.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/TrackedRef.h"
#include "Code/ai/PedMind.h"
#include "Code/audio/AudioSystem.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/KillFrenzy.h"
#include "Code/gameplay/PickupManager.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/gameplay/WantedState.h"
#include "Code/hud/HelpWidget.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/TextTable.h"
#include "Code/hud/TouchControls.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/scene/ClumpModelDef.h"
#include "Code/scene/CutscenePlayer.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptThread.h"
#include "Code/streaming/StreamerState.h"
#include "Code/tasks/Task.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/WaterSurface.h"
#include "testkit/TouchFakes.h"
#include "testkit/FrontEndSoundLog.h"
#include "testkit/WaterFileWriter.h"

namespace {

// Model numbers chosen for these tests. They must differ from one another, because the rules under
// test depend on the model number; SetUp adds them to the model store and enters the special ones
// in CPickupManager::ms_models.
constexpr int32_t kPcPlain = 1240;
constexpr int32_t kPcArmour = 1241;
constexpr int32_t kPcHealth = 1242;
constexpr int32_t kPcBribe = 1243;
constexpr int32_t kPcFrenzy = 1244;
constexpr int32_t kPcCamera = 1245;
constexpr int32_t kPcSave = 1246;
constexpr int32_t kPcProperty = 1247;
constexpr int32_t kPcAdrenaline = 1248;
constexpr int32_t kPcPistolModel = 1250;    // weapon type 22, slot 2
constexpr int32_t kPcShotgunModel = 1251;   // weapon type 25, slot 3
constexpr int32_t kPcSpasModel = 1252;      // weapon type 27, slot 3
// This number gets no entry in ms_models, yet the rows below expect it to act as a special model.
// The tests therefore rely on the number itself, and it can't be changed freely like the ones
// above.
constexpr int32_t kPcJetpack = 370;
// A byte offset into ScriptSpace, not a variable index: SetUp copies the four bytes found at
// ScriptSpace + 400 to save the old value.
constexpr uint32_t kPcMissionVar = 400;

// The on-mission variable of the script, set or cleared.
void PcSetOnMission(bool on)
{
    // The offset is written on each call, so the value below is the one the on-mission check reads
    // even if a test has not set a mission state before. TearDown restores both the offset and the
    // value.
    CScriptEngine::onMissionVarOffset = kPcMissionVar;
    CScriptEngine::WriteGlobalInt(kPcMissionVar, on ? 1 : 0);
}

// A secondary task of a chosen type.
class PcTypedTask : public CTaskSimple {
public:
    // The type number is what the busy rows test, so the task does no work of its own: Perform
    // does nothing and returns false, and RequestAbort agrees to any abort, which lets the slots
    // be emptied between rows.
    explicit PcTypedTask(int32_t type) : type(type) {}
    CTask* Duplicate() const override { return new PcTypedTask(type); }
    int32_t GetTypeId() const override { return type; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return false; }
    int32_t type;
};

// Help texts that read as their keys; "PROP_L" carries the price token.
struct PcText {
    const char* key;
    std::vector<uint16_t> text;
};

std::vector<uint16_t> PcWide(const char* s)
{
    // Each char becomes one 16-bit unit, which is right for the plain ASCII keys used here. The
    // closing zero is needed because the text is later handed over as a bare pointer without a
    // length.
    std::vector<uint16_t> out(s, s + std::strlen(s));
    out.push_back(0);
    return out;
}

// The player (a player ped with a mind) on foot at (50, 50), special models, three weapons with their models
// loaded, the help box in its slot, touch widgets 28 and 29 answered by the test and a text table of the pickup
// help keys; everything is put back after.
class PickupCollectionTest : public ::testing::Test {
public:
    CPlayerPedEntity* player = nullptr;
    CHelpWidget* help = nullptr;
    testkit::FakeTouchWidget* swap = nullptr;   // 29
    testkit::FakeTouchWidget* buy = nullptr;    // 28
    // A full copy of the weapon records, taken before SetUp edits three of them and copied back in
    // TearDown.
    CWeaponData savedWeapons[CWeaponData::kRecordCount];
    // Owns the characters that the entries in rows point to, so it has to live as long as
    // CTextTable refers to rows.
    std::vector<PcText> texts;
    std::vector<CTextKeyRow> rows;
    uint16_t savedMissionOffset = 0;
    int32_t savedMissionValue = 0;

    void SetUp() override
    {
        // The pools come first, since the ped, its matrix and the tracked references made further
        // down need them; TearDown closes them last for the same reason.
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        CTrackedRefStore::Init();
        for (CPlayerRecord& r : CPlayerRecord::ms_players)
            r.Clear();
        CPlayerRecord::currentPlayer = 0;
        // The jetpack model is added here like the others, but the three weapon models are not:
        // they go in through AddWeapon below, which yields a definition that carries a weapon
        // type.
        for (int32_t m : {kPcPlain, kPcArmour, kPcHealth, kPcBribe, kPcFrenzy, kPcCamera, kPcSave, kPcProperty,
                          kPcAdrenaline, kPcJetpack})
            CModelDefStore::AddAtomic(m);
        CPickupSpecialModels& m = CPickupManager::ms_models;
        m.bodyarmour = kPcArmour;
        m.health = kPcHealth;
        m.bribe = kPcBribe;
        m.killfrenzy = kPcFrenzy;
        m.camerapickup = kPcCamera;
        m.pickupsave = kPcSave;
        m.propertyForSale = kPcProperty;
        m.adrenaline = kPcAdrenaline;

        savedMissionOffset = CScriptEngine::onMissionVarOffset;
        // Copied with memcpy because the script space is raw bytes; this avoids reading it through
        // an int32_t pointer.
        std::memcpy(&savedMissionValue, ScriptSpace + kPcMissionVar, 4);
        std::memcpy(savedWeapons, CWeaponData::ms_records, sizeof savedWeapons);
        const int32_t weapons[][3] = {{22, 2, kPcPistolModel}, {25, 3, kPcShotgunModel}, {27, 3, kPcSpasModel}};
        for (const auto& w : weapons) {
            CWeaponData& d = CWeaponData::Get(w[0], 1);
            d.slot = w[1];
            d.modelId1 = w[2];
            d.modelId2 = -1;
            d.clipSize = 10;
            CModelDefStore::AddWeapon(w[2])->weaponType = static_cast<uint32_t>(w[0]);
            // Marked as loaded by hand, since no streaming runs in these tests. TearDown sets the
            // state back to not loaded.
            Streamer().records[w[2]].state = RESSTATE_LOADED;
        }

        CGameCamera::cameraMatrix.position = CVec3(0, 0, 0);
        // A clock well above zero matters: the second pad's last input is set to time 0 below,
        // which makes it 50000 ms old and far outside the 500 ms the two-player start allows.
        CFrameClock::gameTimeMs = 50000;
        CFrameClock::frameCounter = 0;
        CPickupManager::Init();
        player = new CPlayerPedEntity(0);
        CPlayerRecord::ms_players[0].ped = player;
        // About 69 units from the point (1, 1) where Make puts its pickups, so nothing is touched
        // until a test calls StandOn or moves the player itself.
        player->SetPosition(CVec3(50, 50, 0));
        CControlPad::ForPlayer(0)->disableFlags = 0;
        CControlPad::ForPlayer(1)->lastInputTime = 0;

        help = new CHelpWidget(nullptr, CLayoutPosition{320.0f, 100.0f, 200.0f, 40.0f});
        // The table of widgets holds the same pointers as the fixture. The fixture never deletes
        // them itself; TearDown leaves that to DeleteAllWidgets, so a delete added here would free
        // them twice.
        CTouchControls::widgets[CHelpWidget::kWidgetId] = help;
        swap = new testkit::FakeTouchWidget;
        buy = new testkit::FakeTouchWidget;
        CTouchControls::widgets[29] = swap;
        CTouchControls::widgets[28] = buy;

        for (const char* key : {"PU_CF1", "PU_HID", "PROP_1", "PROP_2", "PROP_3", "PROP_4", "FESZ_CA", "PU_2PLN"})
            texts.push_back({key, PcWide(key)});
        texts.push_back({"PROP_L", PcWide("PRICE ~1~")});
        // Rows are built after the last push_back to texts, and each takes the data pointer of a
        // text without copying it.
        for (const PcText& t : texts)
            rows.push_back({t.text.data(), NameKeyUpperCase(t.key)});
        // The table is handed over in ascending order of hash, not in the order the keys are
        // listed; a key added above needs no care about its place.
        std::sort(rows.begin(), rows.end(), [](const CTextKeyRow& a, const CTextKeyRow& b) { return a.hash < b.hash; });
        CTextTable::mainRows = rows.data();
        CTextTable::mainRowCount = static_cast<uint32_t>(rows.size());
        FrontEndSoundLog::Clear();
    }
    void TearDown() override
    {
        // The table lets go of the rows before the fixture's vectors are destroyed, so no static
        // pointer is left to freed memory.
        CTextTable::mainRows = nullptr;
        CTextTable::mainRowCount = 0;
        CTouchControls::DeleteAllWidgets();
        CPickupManager::Shutdown();
        CPickupManager::ms_models = {};
        CKillFrenzy::state = CKillFrenzy::STATE_IDLE;
        // Some rows store the same player in both records. This pointer is cleared too, or it
        // would outlive the ped deleted below.
        CPlayerRecord::ms_players[1].ped = nullptr;
        CScriptEngine::WriteGlobalInt(kPcMissionVar, savedMissionValue);
        CScriptEngine::onMissionVarOffset = savedMissionOffset;
        CContentOptions::goreAllowed = 1;
        CCutscenePlayer::stage = 0;
        testkit::ClearWater();
        CHudDisplay::hudFlag = 1;
        CControlPad::ForPlayer(0)->disableFlags = 0;
        CControlPad::ForPlayer(1)->lastInputTime = 0;
        CPlayerRecord::ms_players[0].ped = nullptr;
        // Has to run before the delete, because it reaches the records through player->playerData.
        CPlayerRecord::FreeOwnedRecords(player->playerData);
        delete player;
        for (CPlayerRecord& r : CPlayerRecord::ms_players) {
            r.Clear();
            r.maxHealth = r.maxArmour = 100;   // raised by the special-model test
        }
        for (int32_t model : {kPcPistolModel, kPcShotgunModel, kPcSpasModel})
            Streamer().records[model].state = RESSTATE_NOT_LOADED;
        std::memcpy(CWeaponData::ms_records, savedWeapons, sizeof savedWeapons);
        CModelDefStore::Clear();
        CFrameClock::gameTimeMs = 0;
        CFrameClock::frameCounter = 0;
        CMatrixLinkPool::Shutdown();
        CEntityPools::Destroy();
    }
    // Six frames: every slot is visited by the collection slice once.
    void RunSixFrames()
    {
        // Six consecutive counter values cover each remainder modulo 6 once, whatever the counter
        // was at the start, so successive calls need no reset. A latch of six frames also runs
        // down over one such call, unless something renews it.
        for (int32_t i = 0; i < 6; ++i) {
            CPickupManager::Update();
            ++CFrameClock::frameCounter;
        }
    }
    static int32_t Make(int32_t model, uint8_t kind, uint32_t amount = 0, const char* key = nullptr)
    {
        // Pickups from here lie at (1, 1, 0), the spot StandOn moves the player to. The two zeros
        // between the amount and the key are the same for all tests that use this helper.
        return CPickupManager::CreatePickup(model, kind, amount, 0, 0, key, 1.0f, 1.0f, 0.0f);
    }
    // The low 16 bits of a handle are the slot index. The rest of the handle is ignored, so the
    // slot can still be read after its pickup is gone, when kind is 0.
    static CPickup& At(int32_t handle) { return CPickupManager::ms_pickups[handle & 0xFFFF]; }
    void StandOn() { player->SetPosition(CVec3(1.0f, 1.0f, 0.0f)); }
    // The help texts queued in the help box, as plain text.
    std::vector<std::string> Helps() const
    {
        std::vector<std::string> out;
        // Message slots with an empty text count as free and are skipped, so the result holds the
        // queued texts in slot order and an empty box gives an empty vector.
        for (const HelpMessage& m : help->messages)
            if (m.messageText[0]) {
                std::string s;
                for (const uint16_t* c = m.messageText; *c; ++c)
                    s.push_back(static_cast<char>(*c));
                out.push_back(s);
            }
        return out;
    }
    void ClearHelps() { help->Clear(true); }
};

// Whether each model and state lets the player on the pickup take it.
TEST_F(PickupCollectionTest, TouchesAndRefusalsByModelAndState)
{
    struct Row {
        const char* name;
        int32_t model;
        uint8_t kind;
        // Runs after the pickup exists and after the common player state is set, so it can
        // override either. An empty function means that the row needs nothing special.
        std::function<void(PickupCollectionTest&)> arrange;
        bool collected;
    };
    // Most refusals are paired with a row that differs in one condition. Armour of 99.9 counts as
    // full and 99.7 does not, which places the limit between the two; a bribe is refused at wanted
    // level 0 and taken at level 2.
    const Row rows[] = {
        {"plain", kPcPlain, 3, nullptr, true},
        {"dead player", kPcPlain, 3, [](PickupCollectionTest& t) { t.player->pedState = PED_DEAD; }, false},
        {"too high", kPcPlain, 3, [](PickupCollectionTest& t) { t.player->SetPosition(CVec3(1, 1, 2.5f)); }, false},
        {"camera pickup", kPcCamera, 3, nullptr, false},
        {"full armour", kPcArmour, 3, [](PickupCollectionTest& t) { t.player->armour = 99.9f; }, false},
        {"armour", kPcArmour, 3, [](PickupCollectionTest& t) { t.player->armour = 99.7f; }, true},
        {"full health", kPcHealth, 3, [](PickupCollectionTest& t) { t.player->health = 99.9f; }, false},
        {"bribe unwanted", kPcBribe, 3, nullptr, false},
        {"bribe wanted", kPcBribe, 3,
         [](PickupCollectionTest&) { CPlayerRecord::GetWanted(0)->SetLevel(2); }, true},
        {"frenzy on mission", kPcFrenzy, 3, [](PickupCollectionTest&) { PcSetOnMission(true); }, false},
        {"frenzy without content", kPcFrenzy, 3, [](PickupCollectionTest&) { CContentOptions::goreAllowed = 0; },
         false},
        {"frenzy", kPcFrenzy, 3, nullptr, true},
        {"save in two-player mode", kPcSave, 3, [](PickupCollectionTest& t) { CPlayerRecord::ms_players[1].ped = t.player; }, false},
        {"save", kPcSave, 3, nullptr, true},
        {"jetpack with controls locked", kPcJetpack, 3,
         [](PickupCollectionTest&) { CControlPad::ForPlayer(0)->disableFlags = 1; }, false},
        {"jetpack", kPcJetpack, 3, nullptr, true},
        {"two-player start on mission", kPcPlain, 21,
         [](PickupCollectionTest&) {
             // The second pad gets input at the current time, which meets the other condition of
             // kind 21. The mission is then the one reason left for the refusal.
             PcSetOnMission(true);
             CControlPad::ForPlayer(1)->lastInputTime = CFrameClock::gameTimeMs;
         },
         false},
        {"busy with task 701", kPcPlain, 3,
         [](PickupCollectionTest& t) { t.player->mind->taskManager.AssignSecondary(new PcTypedTask(701), 3); },
         false},
        {"busy with task 1600", kPcPlain, 3,
         [](PickupCollectionTest& t) { t.player->mind->taskManager.AssignSecondary(new PcTypedTask(1600), 0); },
         false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The rows share one player, so position, state, health and armour are put back first.
        // Armour starts at 0 and health at 100, which is why the armour row would be taken by
        // default while the health row would not.
        StandOn();
        player->pedState = PED_IDLE;
        player->health = 100.0f;
        player->armour = 0.0f;
        const int32_t h = Make(r.model, r.kind);
        if (r.arrange)
            r.arrange(*this);
        RunSixFrames();
        EXPECT_EQ(CPickupManager::WasCollected(h), r.collected);
        // Kind 0 marks an empty slot. A refused pickup must keep its kind unchanged, which also
        // shows that touching it did not turn it into something else.
        EXPECT_EQ(At(h).kind, r.collected ? 0 : r.kind);
        // A refused pickup is still lying at (1, 1); left there, it could be taken in a later row
        // and spoil that row's player state.
        CPickupManager::RemovePickup(h);
        PcSetOnMission(false);
        CContentOptions::goreAllowed = 1;
        CPlayerRecord::ms_players[1].ped = nullptr;
        CControlPad::ForPlayer(0)->disableFlags = 0;
        CPlayerRecord::GetWanted(0)->SetLevel(0);
        // The busy rows leave a task in slot 3 or slot 0. Clearing the whole range keeps this
        // right if a row with another slot is added.
        for (int32_t slot = 0; slot < CPedTaskManager::kSecondarySlots; ++slot)
            player->mind->taskManager.AssignSecondary(nullptr, slot);
        // The taken jetpack leaves an event in the queue, as SpecialModelEffects shows, and it
        // must not carry over into the rows after it.
        player->mind->eventQueue.FlushAll(false);
    }
}

// The bribe is the one pickup a player in a vehicle takes; it lowers the wanted level and comes back after
// 300000 ms as kind 15.
TEST_F(PickupCollectionTest, BribeTakenFromAVehicleLowersTheWantedLevel)
{
    CVehicleEntity* car = new CVehicleEntity;
    car->SetPosition(CVec3(2.5f, 1.0f, 0.0f));
    // Both stand 1.5 units from the pickups, so the refusal of the plain one below is not a matter
    // of distance: the bribe at the same point is taken.
    player->SetPosition(CVec3(2.5f, 1.0f, 0.0f));
    player->vehicle = car;
    player->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    // The rest of the test rests on the player counting as being in this vehicle, so it stops here
    // if the setup did not achieve that.
    ASSERT_EQ(CPlayerRecord::GetVehicle(0, false), car);
    CPlayerRecord::GetWanted(0)->SetLevel(3);
    const float statBefore = CStatTracker::ReadValue(182);

    const int32_t plain = Make(kPcPlain, 3);
    const int32_t bribe = Make(kPcBribe, 15);
    RunSixFrames();
    EXPECT_EQ(At(plain).kind, 3);   // on foot only
    EXPECT_TRUE(CPickupManager::WasCollected(bribe));
    EXPECT_EQ(CPlayerRecord::GetWanted(0)->level, 2);
    EXPECT_EQ(CStatTracker::ReadValue(182), statBefore + 1.0f);
    EXPECT_EQ(FrontEndSoundLog::Last(), 11);
    // RunSixFrames leaves the clock alone, so the time of collection equals the present time and
    // the comparison can be exact.
    EXPECT_EQ(At(bribe).timer, CFrameClock::gameTimeMs + 300000);
    // Unlike kind 3, this kind keeps its slot when taken: the flag marks it as collected and the
    // timer holds the time of its return.
    EXPECT_TRUE(At(bribe).flags & CPickup::kCollected);

    // The statistic is restored by the test, since the fixture does not reset statistics.
    CStatTracker::WriteValue(182, statBefore);
    // The player lets go of the car before it is deleted, otherwise TearDown would delete a player
    // that points to freed memory.
    player->vehicle = nullptr;
    player->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    delete car;
}

// The effects of the special models for the player who took them.
TEST_F(PickupCollectionTest, SpecialModelEffects)
{
    StandOn();
    // A maximum of 150 tells the two possible rules apart: health goes from 40 to 150, so the
    // pickup fills up to the record's maximum and not to a fixed 100.
    CPlayerRecord::ms_players[0].maxHealth = 150;
    player->health = 40.0f;
    Make(kPcHealth, 3);
    RunSixFrames();
    EXPECT_EQ(player->health, 150.0f);
    EXPECT_EQ(FrontEndSoundLog::Last(), 8);

    CPlayerRecord::ms_players[0].maxArmour = 150;
    Make(kPcArmour, 3);
    RunSixFrames();
    EXPECT_EQ(player->armour, 150.0f);
    EXPECT_EQ(FrontEndSoundLog::Last(), 10);

    Make(kPcAdrenaline, 3);
    RunSixFrames();
    EXPECT_TRUE(player->playerData->flags & 0x2);
    // With the clock at 50000, slow motion is to end at 70000.
    EXPECT_EQ(player->playerData->slowMotionEnd, CFrameClock::gameTimeMs + 20000);
    EXPECT_EQ(FrontEndSoundLog::Last(), 9);

    // The jetpack comes as a script order carrying the flight task.
    Make(kPcJetpack, 3);
    RunSixFrames();
    EXPECT_NE(player->mind->eventQueue.FindByType(32), nullptr);
    EXPECT_EQ(FrontEndSoundLog::Last(), 11);
    player->mind->eventQueue.FlushAll(false);

    // Not special: nothing happens and false.
    EXPECT_FALSE(CPickupManager::ApplyPickupEffect(kPcPlain, 0));
    EXPECT_FALSE(CPickupManager::ApplyPickupEffect(-1, 0));
}

// A weapon in a free slot is given at once; a different weapon in a full slot needs the swap, shows its help
// once, and waits 1500 ms after a weapon change; a kill frenzy refuses every weapon.
TEST_F(PickupCollectionTest, WeaponChoiceAndSwap)
{
    StandOn();
    const int32_t pistol = Make(kPcPistolModel, 3, 17);
    // The pickup's own amount is used when it has one: 17 rounds in the pickup give 17 in the
    // slot.
    RunSixFrames();
    EXPECT_TRUE(CPickupManager::WasCollected(pistol));
    EXPECT_EQ(player->weapons[2].weaponType, 22u);
    EXPECT_EQ(player->weapons[2].ammoTotal, 17);
    EXPECT_EQ(player->playerData->chosenWeaponSlot, 2);   // was unarmed
    EXPECT_EQ(FrontEndSoundLog::Last(), 6);

    // Slot 3 holds the shotgun; a second shotgun-slot weapon gives its ammunition to it first, then asks.
    player->ReceiveWeapon(25, 5);
    const int32_t spas = Make(kPcSpasModel, 3, 0);
    RunSixFrames();
    EXPECT_EQ(At(spas).kind, 3);
    EXPECT_EQ(player->weapons[3].weaponType, 25u);
    // The pickup has amount 0, so it supplies the default ammunition of its own weapon, type 27,
    // and the shotgun already in the slot receives it on top of its 5.
    EXPECT_EQ(player->weapons[3].ammoTotal, 5 + CPickupManager::DefaultAmmo(27));
    EXPECT_EQ(Helps(), std::vector<std::string>{"PU_CF1"});
    EXPECT_EQ(CPickupManager::ms_helpCount, 9);
    EXPECT_GT(CPickupManager::ms_swapLatch, 0);
    // The ammunition went once; the help too.
    RunSixFrames();
    EXPECT_EQ(player->weapons[3].ammoTotal, 5 + CPickupManager::DefaultAmmo(27));
    EXPECT_EQ(CPickupManager::ms_helpCount, 9);

    // A swap asked within 1500 ms of a weapon change is refused.
    CPlayerRecord::ms_players[0].lastWeaponChangeTime = CFrameClock::gameTimeMs - 1000;
    swap->released = 1;
    RunSixFrames();
    EXPECT_EQ(At(spas).kind, 3);
    CFrameClock::gameTimeMs += 500;
    RunSixFrames();
    EXPECT_TRUE(CPickupManager::WasCollected(spas));
    swap->released = 0;

    // During a kill frenzy no weapon is taken, and the help may show again.
    CKillFrenzy::state = CKillFrenzy::STATE_RUNNING;
    const int32_t shotgun = Make(kPcShotgunModel, 3, 4);
    // Set by hand so that the check below proves the flag is actively cleared during the frenzy,
    // rather than never having been set.
    At(shotgun).flags |= CPickup::kHelpShown;
    RunSixFrames();
    EXPECT_EQ(At(shotgun).kind, 3);
    EXPECT_FALSE(At(shotgun).flags & CPickup::kHelpShown);
    CKillFrenzy::state = CKillFrenzy::STATE_IDLE;
}

// The pad's pick-up action latches for six frames; the swap latch only counts down.
TEST_F(PickupCollectionTest, ButtonLatchHoldsSixFrames)
{
    buy->released = 1;
    CPickupManager::ms_swapLatch = 3;
    // Update is called directly, without moving the frame counter: the latches count calls of
    // Update.
    CPickupManager::Update();
    EXPECT_EQ(CPickupManager::ms_buttonLatch, 6);
    EXPECT_EQ(CPickupManager::ms_swapLatch, 2);
    buy->released = 0;
    // Five more calls take the button latch from 6 to 1. The swap latch goes from 2 to 0 and stays
    // there, so it does not run below zero.
    for (int32_t i = 0; i < 5; ++i)
        CPickupManager::Update();
    EXPECT_EQ(CPickupManager::ms_buttonLatch, 1);
    EXPECT_EQ(CPickupManager::ms_swapLatch, 0);
    // Locked controls make no pick-up action.
    CControlPad::ForPlayer(0)->disableFlags = 1;
    swap->released = 1;
    // The latch falls from 1 to 0. Had the released swap widget counted as an action, it would be
    // 6 again.
    CPickupManager::Update();
    EXPECT_EQ(CPickupManager::ms_buttonLatch, 0);
}

// Property for sale: the price help, "PROP_2" on a mission, "PROP_1" without the money, and the purchase.
TEST_F(PickupCollectionTest, PropertyForSale)
{
    StandOn();
    const int32_t h = Make(kPcProperty, 18, 5000, "PROP_3");
    // One short of the price: the price help appears whether or not the player can pay.
    CPlayerRecord::ms_players[0].money = 4999;
    RunSixFrames();
    EXPECT_EQ(Helps(), std::vector<std::string>{"PRICE 5000"});
    EXPECT_EQ(CControlPad::ForPlayer(0)->rumbleDuration, 0);   // property never rumbles

    struct Row {
        bool onMission;
        int32_t money;
        const char* help;
        bool bought;
    };
    // Order matters, because the three rows share one pickup and the last one buys it. The first
    // row has more than enough money, so the mission alone explains the refusal; 4999 is one
    // short, and exactly 5000 is enough and leaves 0.
    const Row rows[] = {{true, 9000, "PROP_2", false}, {false, 4999, "PROP_1", false}, {false, 5000, nullptr, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.money);
        // The lists are compared whole, so the messages of the row before have to go first.
        ClearHelps();
        PcSetOnMission(r.onMission);
        CPlayerRecord::ms_players[0].money = r.money;
        buy->released = 1;
        RunSixFrames();
        buy->released = 0;
        if (r.help) {
            // The extra parentheses keep the preprocessor from taking the comma inside the braces
            // as a separator between macro arguments.
            EXPECT_EQ(Helps(), (std::vector<std::string>{"PRICE 5000", r.help}));
        }
        EXPECT_EQ(CPickupManager::WasCollected(h), r.bought);
        EXPECT_EQ(CPlayerRecord::ms_players[0].money, r.bought ? 0 : r.money);
        EXPECT_EQ(At(h).kind, r.bought ? 0 : 18);
    }
    // The purchase cleared the help: the one shown ends now.
    EXPECT_EQ(Helps().size(), 1u);
    EXPECT_EQ(help->messages[0].duration, CHelpWidget::kEndingSeconds);
}

// An information pickup shows its text once and stays.
TEST_F(PickupCollectionTest, InformationShowsItsTextOnce)
{
    StandOn();
    const int32_t info = Make(kPcPlain, 17, 0, "PROP_4");
    RunSixFrames();
    // The second round would queue the text again if the pickup did not remember having shown it.
    RunSixFrames();
    EXPECT_EQ(Helps(), std::vector<std::string>{"PROP_4"});
    EXPECT_EQ(At(info).kind, 17);
    EXPECT_FALSE(CPickupManager::WasCollected(info));
}

// The two-player start needs input from the second pad within 500 ms; otherwise its help shows once.
TEST_F(PickupCollectionTest, TwoPlayerStartStoresThePoint)
{
    StandOn();
    const int32_t h = Make(kPcPlain, 21);
    RunSixFrames();
    RunSixFrames();
    EXPECT_EQ(Helps(), std::vector<std::string>{"PU_2PLN"});
    EXPECT_EQ(At(h).kind, 21);
    // Set to 0 first, so that the 1 expected below must come from the collection.
    CHudDisplay::hudFlag = 0;
    CControlPad::ForPlayer(1)->lastInputTime = CFrameClock::gameTimeMs - 499;
    // A little away from the pickup at (1, 1, 0), which shows that the stored restart point is the
    // player's position and not the pickup's.
    player->SetPosition(CVec3(1.5f, 1.0f, 0.25f));
    RunSixFrames();
    EXPECT_TRUE(CPickupManager::WasCollected(h));
    EXPECT_EQ(CHudDisplay::hudFlag, 1);
    EXPECT_EQ(CTwoPlayerGame::restartPoint.x, 1.5f);
    EXPECT_EQ(CTwoPlayerGame::restartPoint.z, 0.25f);
    EXPECT_FLOAT_EQ(CTwoPlayerGame::restartHeading, player->GetHeading());
}

// Floating mines ride on the water and arm once no vehicle is near; a falling package lands on the water, floats
// and is taken by the player's vehicle.
TEST_F(PickupCollectionTest, FloatingMinesAndPackages)
{
    testkit::SetFlatWater(2.0f);
    const int32_t mine = CPickupManager::CreatePickup(kPcPlain, 12, 0, 0, 0, nullptr, 10, 10, 0);
    // A reference into the static pickup array: it follows the slot as its kind changes, so it can
    // be checked again after each round.
    CPickup& m = At(mine);
    ASSERT_EQ(m.kind, 11);
    CVehicleEntity* car = new CVehicleEntity;
    car->SetPosition(CVec3(10.5f, 10.0f, 0.0f));
    RunSixFrames();
    EXPECT_EQ(m.kind, 11);
    // The object rides 0.6 above the water, which lies at 2.0. The car, half a unit away, keeps
    // the mine at kind 11.
    EXPECT_FLOAT_EQ(m.object->GetPosition().z, 2.6f);
    car->SetPosition(CVec3(30.0f, 10.0f, 0.0f));
    RunSixFrames();
    EXPECT_EQ(m.kind, 12);
    EXPECT_EQ(m.timer, CFrameClock::gameTimeMs + 10000);

    const int32_t package = CPickupManager::CreatePickup(kPcPlain, 13, 0, 0, 0, nullptr, 20, 20, 2.5f);
    CPickup& p = At(package);
    CFrameClock::timeStep = 1.0f;
    int32_t visits = 0;
    // The package falls a step at a time, so the loop waits for kind 14 and gives up after 40
    // rounds instead of hanging if it never lands.
    while (p.kind == 13 && visits++ < 40)
        RunSixFrames();
    ASSERT_EQ(p.kind, 14);
    EXPECT_FLOAT_EQ(p.object->GetPosition().z, 2.0f);
    // Positions in a pickup are kept in eighths of a unit, so 16 stands for the water height 2.0.
    EXPECT_EQ(p.position[2], 16);

    // Taken by the player's vehicle within 2 units.
    player->vehicle = car;
    player->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    // One unit from the package, while the player's own position is still (50, 50). The vehicle's
    // position is what counts here.
    car->SetPosition(CVec3(21.0f, 20.0f, 2.0f));
    RunSixFrames();
    EXPECT_TRUE(CPickupManager::WasCollected(package));
    EXPECT_EQ(FrontEndSoundLog::Last(), 12);
    player->vehicle = nullptr;
    player->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    delete car;
}

// Ammunition only: shotgun-slot weapons get the pickup's ammunition, or the default when it has none, once.
TEST_F(PickupCollectionTest, GiveAmmoOnlyOnceForSharedSlots)
{
    player->ReceiveWeapon(25, 1);
    struct Row {
        int32_t model;
        uint32_t amount;
        uint8_t noDefault;
        int32_t added;
    };
    const Row rows[] = {
        {kPcShotgunModel, 0, 0, CPickupManager::DefaultAmmo(25)},
        {kPcShotgunModel, 7, 0, 7},
        {kPcShotgunModel, 0, 1, 0},
        {kPcPistolModel, 7, 0, 0},   // slot 2
    };
    // One shotgun takes the ammunition of all rows, so its total runs 1, 16, 23 and stays there;
    // before is read anew in each row to measure that row's share.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.amount);
        CPickup p{};
        p.kind = 3;
        p.model = static_cast<uint16_t>(r.model);
        p.amount = r.amount;
        p.flags = r.noDefault ? CPickup::kNoDefaultAmmo : 0;
        const int32_t before = player->weapons[3].ammoTotal;
        CPickup::GiveAmmoOnly(p, player);
        EXPECT_EQ(player->weapons[3].ammoTotal - before, r.added);
        if (r.model == kPcShotgunModel) {
            // Giving the ammunition sets the amount to 0 and the no-default flag together. Both
            // are needed: with the amount alone cleared, the second call would hand out the
            // default.
            EXPECT_EQ(p.amount, 0u);
            EXPECT_TRUE(p.flags & CPickup::kNoDefaultAmmo);
            CPickup::GiveAmmoOnly(p, player);
            EXPECT_EQ(player->weapons[3].ammoTotal - before, r.added);
        }
    }
}

// The lookups by model and weapon, the default ammunition bands, and the special models found by name.
TEST_F(PickupCollectionTest, ModelsAndWeaponsLookUps)
{
    EXPECT_EQ(CPickupManager::WeaponTypeForModel(kPcArmour), 48);
    EXPECT_EQ(CPickupManager::WeaponTypeForModel(kPcAdrenaline), 48);
    EXPECT_EQ(CPickupManager::WeaponTypeForModel(kPcHealth), 47);
    EXPECT_EQ(CPickupManager::WeaponTypeForModel(kPcJetpack), 47);
    EXPECT_EQ(CPickupManager::WeaponTypeForModel(kPcShotgunModel), 25);
    EXPECT_EQ(CPickupManager::WeaponTypeForModel(kPcPlain), 0);
    // A negative model number gives type 0 like an ordinary model, so callers need not filter it
    // first.
    EXPECT_EQ(CPickupManager::WeaponTypeForModel(-1), 0);
    EXPECT_EQ(CPickupManager::ModelForWeapon(27), kPcSpasModel);
    const int32_t h = CPickupManager::CreateWeaponPickup(22, 4, 9, 0, nullptr, 3, 3, 0);
    EXPECT_EQ(At(h).model, kPcPistolModel);
    EXPECT_EQ(At(h).amount, 9u);

    // Pairs of weapon type and default amount. Neighbouring types such as 15 and 16, or 24 and 25,
    // pin down where one band ends and the next begins.
    const int32_t bands[][2] = {{0, 0},  {1, 1},  {15, 1},  {16, 8},   {22, 30},  {24, 10}, {25, 15},
                                {29, 60}, {31, 80}, {37, 100}, {41, 500}, {43, 36}, {44, 0},   {46, 1},
                                {47, 65535}, {48, 65535}, {49, 0}};
    for (const auto& b : bands)
        EXPECT_EQ(CPickupManager::DefaultAmmo(b[0]), b[1]) << b[0];

    // Empties the store of the fixture's models, so the two named ones are what the search can
    // find. The -1 for health shows that a search overwrites the number SetUp had entered.
    CModelDefStore::Clear();
    CModelDefStore::AddAtomic(600)->SetName("bodyarmour");
    CModelDefStore::AddAtomic(601)->SetName("cj_horse_Shoe");
    CPickupManager::FindSpecialModels();
    EXPECT_EQ(CPickupManager::ms_models.bodyarmour, 600);
    EXPECT_EQ(CPickupManager::ms_models.horseshoe, 601);
    EXPECT_EQ(CPickupManager::ms_models.health, -1);
    EXPECT_EQ(CPickupManager::ms_models.money, -1);
}

// No pickup object is made while a cutscene is loaded; the pickup stays without one until a later visit.
TEST_F(PickupCollectionTest, NoObjectDuringACutscene)
{
    CCutscenePlayer::stage = 2;
    const int32_t h = Make(kPcPlain, 3);
    EXPECT_EQ(At(h).object, nullptr);
    // The player is still at (50, 50), so the pickup is visited without being taken and the
    // missing object is due to the cutscene alone.
    RunSixFrames();
    EXPECT_EQ(At(h).object, nullptr);
    CCutscenePlayer::stage = 0;
    RunSixFrames();
    EXPECT_NE(At(h).object, nullptr);
}

}   // namespace
