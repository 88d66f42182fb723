/*
 * Drives the static CKillFrenzy calls against player peds built by the fixture and checks kills
 * left, outcomes, weapons, statistics, sounds and messages. The frenzy, clock, statistics, weapon
 * records and model store are global state, so SetUp saves or sets what the tests rely on and
 * TearDown puts it back or clears it. Time moves just when a test adds to CFrameClock::gameTimeMs,
 * and a frenzy that runs out of time or kills ends at the following Update. The table-driven tests
 * reuse the same peds from case to case, so each frenzy has to be ended, and slot 4 given back,
 * before the next start.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/TrackedRef.h"
#include "Code/audio/AudioSystem.h"
#include "Code/gameplay/KillFrenzy.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PedSpawner.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/streaming/StreamerState.h"
#include "testkit/FrontEndSoundLog.h"

namespace {

// The Uzi and the Tec share slot 4, so handing out one displaces the other and the frenzy has
// something to give back. The pistol sits in slot 2, so it is never displaced and just stops being
// the current weapon.
constexpr int32_t kKfUzi = 28;      // slot 4
constexpr int32_t kKfTec = 32;      // slot 4
constexpr int32_t kKfPistol = 22;   // slot 2
constexpr int32_t kKfUziModel = 1260;
constexpr int32_t kKfTecModel = 1261;
constexpr int32_t kKfPistolModel = 1262;
// Both ped models lie in 0-399, so kills of them enter the ped totals as well as the count per
// model.
constexpr int32_t kKfPedModel = 105;
constexpr int32_t kKfOtherPedModel = 106;
// The order matters: savedStats uses the same indices, and the kill count test reads savedStats[2]
// as the starting value of statistic 121.
constexpr int32_t kKfStats[] = {68, 120, 121, 122, 123, 124, 130, 163, 168, 176, 205, 206, 207, 208, 209, 239, 240};

// Both players' peds (the first holding a pistol, current, and a gun in slot 4 with 120 rounds), weapon records
// with loaded models and victims made to order; the statistics, kill counts, clock and two-player state the frenzy
// writes are put back after.
class KillFrenzyTest : public ::testing::Test {
public:
    // The fixture owns both peds and the victims through raw pointers, and TearDown deletes them.
    // The second ped stays null until StartTwoPlayer is called.
    CPlayerPedEntity* player = nullptr;
    CPlayerPedEntity* second = nullptr;
    std::vector<CPedEntity*> victims;
    CWeaponData savedWeapons[CWeaponData::kRecordCount];
    float savedStats[std::size(kKfStats)] = {};
    int32_t savedByType[CStatTracker::kKillCounters] = {};

    void SetUp() override
    {
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        CTrackedRefStore::Init();
        for (CPlayerRecord& r : CPlayerRecord::ms_players)
            r.Clear();
        CPlayerRecord::currentPlayer = 0;
        // The copy has to be taken before the loop below overwrites the records of weapons 28, 32
        // and 22.
        std::memcpy(savedWeapons, CWeaponData::ms_records, sizeof savedWeapons);
        for (size_t i = 0; i < std::size(kKfStats); ++i)
            savedStats[i] = CStatTracker::ReadValue(kKfStats[i]);
        std::memcpy(savedByType, CStatTracker::killsByPedType, sizeof savedByType);
        const int32_t weapons[][3] = {{kKfUzi, 4, kKfUziModel}, {kKfTec, 4, kKfTecModel}, {kKfPistol, 2, kKfPistolModel}};
        for (const auto& w : weapons) {
            CWeaponData& d = CWeaponData::Get(w[0], 1);
            d.slot = w[1];
            d.modelId1 = w[2];
            d.modelId2 = -1;
            d.clipSize = 50;
            d.animGroup = 0;
            CModelDefStore::AddWeapon(w[2])->weaponType = static_cast<uint32_t>(w[0]);
            Streamer().records[w[2]].state = RESSTATE_LOADED;
        }
        // A clock far from zero keeps a time field still at 0 from matching the current time by
        // accident, for example when restartTime is compared with gameTimeMs.
        CFrameClock::gameTimeMs = 100000;
        CFrameClock::frameCounter = 0;
        FrontEndSoundLog::Clear();
        player = new CPlayerPedEntity(0);
        CPlayerRecord::ms_players[0].ped = player;
        // The weapon records above must be filled in first, since the slot each gun belongs to is
        // set there.
        player->ReceiveWeapon(kKfTec, 120);
        player->ReceiveWeapon(kKfPistol, 17);
        player->MakeChosenSlotCurrent(kKfPistol);
        CKillFrenzy::Init();
        // Init leaves the kill counts alone, so each player's counts need clearing on their own.
        CKillFrenzy::ClearKillCounts(0);
        CKillFrenzy::ClearKillCounts(1);
    }
    void TearDown() override
    {
        // The frenzy is reset while both players' peds still exist; they are deleted further down.
        CKillFrenzy::Init();
        CKillFrenzy::ClearKillCounts(0);
        CKillFrenzy::ClearKillCounts(1);
        for (CPedEntity* v : victims)
            delete v;
        for (CPlayerPedEntity* p : {player, second})
            if (p) {
                // The records are reached through the ped's playerData, so they have to be freed
                // before the ped itself is deleted.
                CPlayerRecord::FreeOwnedRecords(p->playerData);
                delete p;
            }
        for (CPlayerRecord& r : CPlayerRecord::ms_players)
            r.Clear();
        for (size_t i = 0; i < std::size(kKfStats); ++i)
            CStatTracker::WriteValue(kKfStats[i], savedStats[i]);
        std::memcpy(CStatTracker::killsByPedType, savedByType, sizeof savedByType);
        CTwoPlayerGame::restartState = 0;
        CTwoPlayerGame::restartTime = 0;
        for (CTwoPlayerGame::CSavedWeapon& w : CTwoPlayerGame::savedWeapons)
            w = {};
        CPedSpawner::forcedPedType = -1;
        CPedSpawner::specialCount = 0;
        for (int32_t model : {kKfUziModel, kKfTecModel, kKfPistolModel})
            Streamer().records[model].state = RESSTATE_NOT_LOADED;
        std::memcpy(CWeaponData::ms_records, savedWeapons, sizeof savedWeapons);
        // Model reference counts live in this store, so it is emptied after the peds that carry
        // weapons with these models are gone. The pools go last, after every ped made by the test.
        CModelDefStore::Clear();
        FrontEndSoundLog::Clear();
        CFrameClock::gameTimeMs = 0;
        CMatrixLinkPool::Shutdown();
        CEntityPools::Destroy();
    }

    // The returned ped belongs to the fixture, so a test can pass the result straight to
    // RegisterPedKill and must not delete it. Only the model index is set, which allows numbers
    // such as 450 and 900 that have no entry added to the model store here.
    CPedEntity* Victim(int32_t type, int32_t model = kKfPedModel)
    {
        CPedEntity* ped = new CPedEntity(type);
        ped->SetModelIndexOnly(static_cast<int16_t>(model));
        victims.push_back(ped);
        return ped;
    }
    // Call this at most once in a test, because a second call would overwrite the pointer TearDown
    // deletes. The second ped stays registered for the rest of the test, so later starts are
    // two-player starts too.
    void StartTwoPlayer()
    {
        second = new CPlayerPedEntity(1);
        CPlayerRecord::ms_players[1].ped = second;
    }
    // The defaults give a frenzy of 60 s and 10 kills in which any ped counts. The text is null,
    // so tests of the start text call Start directly.
    static void StartFrenzy(int32_t weapon, int32_t limit = 60000, int16_t kills = 10, int32_t target = -1,
                            int32_t options = 0)
    {
        CKillFrenzy::Start(weapon, limit, kills, target, nullptr, 0, 0, 0, options);
    }
    // The whole step is seen by a single Update, so a sound or a limit that falls inside a large
    // step is noticed once, at its end.
    static void Advance(uint32_t ms)
    {
        CFrameClock::gameTimeMs += ms;
        CKillFrenzy::Update();
    }
    static uint16_t Refs(int32_t model) { return CModelDefStore::Get(model)->refCount; }
    const CWeaponInstance& Slot(int32_t slot) const { return player->weapons[slot]; }
};

// 28 and 52 hand out weapon 28 with 30000 rounds to both players and give back the gun of its slot with its
// rounds and its model references when the frenzy ends; a weapon above 46 hands out and takes back nothing.
TEST_F(KillFrenzyTest, HandsOutTheWeaponAndGivesBackWhatItsSlotHeld)
{
    StartTwoPlayer();
    // The counts are taken while the first player holds the Tec and nobody holds the Uzi. They
    // must be the same after every case, which shows that each reference taken for the hand-out or
    // for keeping the Tec was released.
    const uint16_t uziRefs = Refs(kKfUziModel), tecRefs = Refs(kKfTecModel);
    struct Case {
        int32_t weapon;
        bool handed;
    } cases[] = {{kKfUzi, true}, {52, true}, {47, false}, {56, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weapon);
        // After a cancel the pistol's slot is chosen again, but the test makes the pistol current
        // itself so that savedCurrentWeapon is 22 in each case.
        player->MakeChosenSlotCurrent(kKfPistol);
        StartFrenzy(c.weapon);
        EXPECT_EQ(CKillFrenzy::GetState(), CKillFrenzy::STATE_RUNNING_TWO_PLAYER);
        if (c.handed) {
            for (const CPlayerPedEntity* p : {player, second}) {
                EXPECT_EQ(p->weapons[4].weaponType, static_cast<uint32_t>(kKfUzi));
                EXPECT_GE(p->weapons[4].ammoTotal, CKillFrenzy::kRounds);
                EXPECT_EQ(p->CurrentWeaponType(), kKfUzi);
            }
            EXPECT_EQ(CKillFrenzy::savedCurrentWeapon, kKfPistol);
            EXPECT_EQ(CKillFrenzy::savedSlotWeapon, kKfTec);
            EXPECT_EQ(CKillFrenzy::savedSlotAmmo, 120);
            EXPECT_GT(Refs(kKfTecModel), 0) << "the gun of the slot stays held for its return";
        } else {
            EXPECT_EQ(Slot(4).weaponType, static_cast<uint32_t>(kKfTec));
            EXPECT_EQ(player->CurrentWeaponType(), kKfPistol);
        }
        CKillFrenzy::Cancel();
        // The second player keeps what it was handed.
        second->RemoveAllWeapons();
        EXPECT_EQ(CKillFrenzy::GetState(), CKillFrenzy::STATE_FAILED);
        EXPECT_EQ(Slot(4).weaponType, static_cast<uint32_t>(kKfTec));
        EXPECT_EQ(Slot(4).ammoTotal, 120);
        EXPECT_EQ(player->playerData->chosenWeaponSlot, 2) << "the pistol's slot is chosen again";
        EXPECT_EQ(Refs(kKfUziModel), uziRefs);
        EXPECT_EQ(Refs(kKfTecModel), tecRefs);
    }
    // Every two-player start saves the first player's weapons as they were before the hand-out.
    EXPECT_EQ(CTwoPlayerGame::savedWeapons[2].type, kKfPistol);
    EXPECT_EQ(CTwoPlayerGame::savedWeapons[4].type, kKfTec);
    EXPECT_EQ(CTwoPlayerGame::savedWeapons[4].ammo, 120);
}

// Which kills count for which frenzy weapon, against any ped.
TEST_F(KillFrenzyTest, KillsCountByTheWeaponRule)
{
    // Some pairs count in one direction only: a kill with 52 counts for a 28 frenzy, but one with
    // 28 does not count for 52. The same holds for 37 in an 18 frenzy, while 49 and 50 stand in
    // for each other. The rows for 56 and 57 test the edges of their groups, such as 15 and 16.
    struct Case {
        int32_t frenzy, used;
        bool counts;
    } cases[] = {
        {56, 0, true},   {56, 15, true},  {56, 16, false}, {56, -1, false}, {57, 45, true},  {57, 46, false},
        {57, 51, true},  {57, 52, true},  {57, -1, false}, {31, 31, true},  {31, 30, false}, {31, 51, true},
        {28, 52, true},  {52, 28, false}, {49, 50, true},  {50, 49, true},  {18, 37, true},  {37, 18, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frenzy << " with " << c.used);
        StartFrenzy(c.frenzy);
        // Clearing after the start keeps a sound played by the start itself from being taken for
        // the kill's. With nothing logged since, Last gives -1.
        FrontEndSoundLog::Clear();
        CKillFrenzy::RegisterPedKill(Victim(7), c.used, false, 0);
        // No Update is needed here: RegisterPedKill lowers the count itself, so a kill that counts
        // takes 10 to 9 at once.
        EXPECT_EQ(CKillFrenzy::killsLeft, c.counts ? 9 : 10);
        EXPECT_EQ(FrontEndSoundLog::Last(), c.counts ? 43 : -1);
        CKillFrenzy::Cancel();
    }
}

// Targets, victims and special kills: what lowers the kills left and what only adds to statistics 205 and 206.
TEST_F(KillFrenzyTest, TargetsPlayersAndSpecialKills)
{
    // Each kill is made with the frenzy's own weapon, so the weapon rule is met and only target,
    // options, victim and the special flag decide. A victim of the wrong model, for instance,
    // leaves killsLeft at 10 but still adds 1 to statistic 205, or to 206 if its type is 6.
    struct Case {
        const char* what;
        int32_t target;
        int32_t options;
        int32_t type, model;
        bool special;
        int32_t killsLeft;
        float stat205, stat206, stat130;
    } cases[] = {
        {"any ped", -1, 0, 7, kKfPedModel, false, 9, 1, 0, 0},
        {"a police officer counts in 206", -1, 0, 6, kKfPedModel, false, 9, 0, 1, 0},
        {"a target model", kKfPedModel, 0, 7, kKfPedModel, false, 9, 1, 0, 0},
        {"not a target model", kKfPedModel, 0, 7, kKfOtherPedModel, false, 10, 1, 0, 0},
        {"not a target model, police", kKfPedModel, 0, 6, kKfOtherPedModel, false, 10, 0, 1, 0},
        {"a vehicle frenzy", -2, 0, 7, kKfPedModel, false, 10, 1, 0, 0},
        {"the other player", -1, 0, 1, kKfPedModel, false, 10, 1, 0, 0},
        {"special kills only, an ordinary kill", -1, 0x100, 7, kKfPedModel, false, 10, 1, 0, 0},
        {"special kills only, a head shot", -1, 0x100, 7, kKfPedModel, true, 9, 1, 0, 1},
        {"a head shot in any frenzy", -1, 0, 7, kKfPedModel, true, 9, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartFrenzy(kKfUzi, 60000, 10, c.target, c.options);
        // The statistics keep growing from case to case, so the test compares differences. Reading
        // them after the start leaves out whatever the start may write.
        const float s205 = CStatTracker::ReadValue(205), s206 = CStatTracker::ReadValue(206);
        const float s130 = CStatTracker::ReadValue(130);
        CKillFrenzy::RegisterPedKill(Victim(c.type, c.model), kKfUzi, c.special, 0);
        EXPECT_EQ(CKillFrenzy::killsLeft, c.killsLeft);
        EXPECT_EQ(CStatTracker::ReadValue(205) - s205, c.stat205);
        EXPECT_EQ(CStatTracker::ReadValue(206) - s206, c.stat206);
        EXPECT_EQ(CStatTracker::ReadValue(130) - s130, c.stat130);
        CKillFrenzy::Cancel();
    }
}

// The countdown sound plays once a second from 11 s left, and the time running out fails the frenzy.
TEST_F(KillFrenzyTest, CountdownSoundsOnceASecondFromElevenSeconds)
{
    StartFrenzy(kKfUzi, 15000);
    std::vector<uint32_t> soundsAt;
    // The log is cleared before each 100 ms step, so a logged 33 belongs to that update. At 4000
    // ms exactly 11 s are left and no sound is due; the first comes at 4100 ms, and ten more at
    // one-second intervals end at 14100 ms, which makes 11. The loop has to include 15000 ms,
    // where the time runs out.
    for (uint32_t elapsed = 100; elapsed <= 15000; elapsed += 100) {
        FrontEndSoundLog::Clear();
        Advance(100);
        if (FrontEndSoundLog::Last() == 33)
            soundsAt.push_back(elapsed);
    }
    ASSERT_EQ(soundsAt.size(), 11u);
    EXPECT_EQ(soundsAt.front(), 4100u) << "10.9 s left";
    EXPECT_EQ(soundsAt.back(), 14100u);
    EXPECT_EQ(CKillFrenzy::GetState(), CKillFrenzy::STATE_FAILED);
    EXPECT_EQ(CKillFrenzy::startTime, static_cast<int32_t>(CFrameClock::gameTimeMs)) << "the end time";
}

// The last kill and the end of the time in one update: the frenzy ends passed (in two-player mode with state 4),
// the weapons go back once and the wanted level and population override are reset.
TEST_F(KillFrenzyTest, LastKillAsTheTimeRunsOutPassesAndRestoresOnce)
{
    const uint16_t uziRefs = Refs(kKfUziModel), tecRefs = Refs(kKfTecModel);
    // The one-player round must come first, since the second player's ped is not removed between
    // rounds.
    for (const bool twoPlayer : {false, true}) {
        SCOPED_TRACE(twoPlayer ? "two players" : "one player");
        if (twoPlayer)
            StartTwoPlayer();
        StartFrenzy(kKfUzi, 5000, 1);
        // Set after the start, so the -1 expected below can only come from the end of the frenzy.
        CPedSpawner::forcedPedType = 9;
        CKillFrenzy::RegisterPedKill(Victim(7), kKfUzi, false, 0);
        // The clock is moved without an Update in between, so the next one finds no kills left and
        // no time left together. Passing has to win over failing.
        CFrameClock::gameTimeMs += 5000;
        CKillFrenzy::Update();
        // The second player keeps the Uzi it was handed, and its model references would otherwise
        // spoil the comparison with uziRefs.
        if (second)
            second->RemoveAllWeapons();
        EXPECT_EQ(CKillFrenzy::GetState(), CKillFrenzy::STATE_PASSED);
        EXPECT_EQ(CTwoPlayerGame::restartState, twoPlayer ? 4 : 0);
        EXPECT_EQ(CPedSpawner::forcedPedType, -1);
        EXPECT_EQ(Slot(4).weaponType, static_cast<uint32_t>(kKfTec));
        EXPECT_EQ(Slot(4).ammoTotal, 120);
        EXPECT_EQ(Refs(kKfUziModel), uziRefs);
        EXPECT_EQ(Refs(kKfTecModel), tecRefs) << "the gun of the slot released once";
    }
}

// Two-player outcomes: the time, the second player's ped gone and a cancel fail with state 3; the kills done pass
// with state 4; each at the time it happened.
TEST_F(KillFrenzyTest, TwoPlayerOutcomes)
{
    StartTwoPlayer();
    struct Case {
        const char* what;
        int32_t state;
        uint8_t restart;
    } cases[] = {
        {"time", CKillFrenzy::STATE_FAILED, 3},
        {"second player gone", CKillFrenzy::STATE_FAILED, 3},
        {"cancel", CKillFrenzy::STATE_FAILED, 3},
        {"kills done", CKillFrenzy::STATE_PASSED, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so a 3 left by the case before cannot pass for a new result.
        CTwoPlayerGame::restartState = 0;
        StartFrenzy(kKfUzi, 20000, 1);
        // One second passes first, so an outcome stamped with the start time would not match
        // restartTime below.
        CFrameClock::gameTimeMs += 1000;
        const std::string what = c.what;
        if (what == "time") {
            // With the second already gone this makes exactly 20000 ms, so the frenzy fails when
            // the elapsed time equals the limit, not just beyond it.
            Advance(19000);
        } else if (what == "second player gone") {
            // Only the player record loses the ped, for a single update. The fixture still owns
            // it, and it is put back so that the next case starts with two players again.
            CPlayerRecord::ms_players[1].ped = nullptr;
            Advance(20);
            CPlayerRecord::ms_players[1].ped = second;
        } else if (what == "cancel") {
            CKillFrenzy::Cancel();
        } else {
            // The kill is credited to player 1, which shows that either player's kills lower the
            // shared count.
            CKillFrenzy::RegisterPedKill(Victim(7), kKfUzi, false, 1);
            Advance(20);
        }
        EXPECT_EQ(CKillFrenzy::GetState(), c.state);
        EXPECT_EQ(CTwoPlayerGame::restartState, c.restart);
        EXPECT_EQ(CTwoPlayerGame::restartTime, static_cast<int32_t>(CFrameClock::gameTimeMs));
        EXPECT_FALSE(CKillFrenzy::IsRunning());
    }
}

// Kills are counted per model and player for peds and vehicles, frenzy or not; ped totals take models 0-399, a
// model outside 0-799 is not counted, and clearing one player's counts leaves the other's.
TEST_F(KillFrenzyTest, KillCountsPerModelAndPlayer)
{
    CKillFrenzy::RegisterPedKill(Victim(7), kKfPistol, false, 0);
    CKillFrenzy::RegisterPedKill(Victim(7), kKfPistol, false, 0);
    CKillFrenzy::RegisterPedKill(Victim(7, kKfOtherPedModel), kKfPistol, false, 1);
    // Model 450 is counted on its own but lies beyond the ped range, and 900 is not counted per
    // model at all. Player 0 therefore has a total of 2 from four kills, while statistic 121 and
    // the count for type 7 take all five kills of both players.
    CKillFrenzy::RegisterPedKill(Victim(7, 450), kKfPistol, false, 0);
    CKillFrenzy::RegisterPedKill(Victim(7, 900), kKfPistol, false, 0);
    EXPECT_EQ(CKillFrenzy::GetKillCount(kKfPedModel, 0), 2);
    EXPECT_EQ(CKillFrenzy::GetKillCount(kKfOtherPedModel, 1), 1);
    EXPECT_EQ(CKillFrenzy::GetKillCount(450, 0), 1);
    EXPECT_EQ(CKillFrenzy::GetKillCount(900, 0), 0);
    EXPECT_EQ(CKillFrenzy::GetTotalPedKills(0), 2);
    EXPECT_EQ(CKillFrenzy::GetTotalPedKills(1), 1);
    EXPECT_EQ(CStatTracker::ReadValue(121) - savedStats[2], 5.0f) << "every kill reaches the statistics";
    EXPECT_EQ(CStatTracker::killsByPedType[7] - savedByType[7], 5);
    CKillFrenzy::ClearKillCounts(0);
    EXPECT_EQ(CKillFrenzy::GetTotalPedKills(0), 0);
    EXPECT_EQ(CKillFrenzy::GetKillCount(kKfOtherPedModel, 1), 1);
    CKillFrenzy::Init();
    EXPECT_EQ(CKillFrenzy::GetKillCount(kKfOtherPedModel, 1), 1) << "a new game set-up keeps them";
}

// The start text shows as a big message for the first 8 s, or from 3 s to 11 s with the delayed-text option, which
// also shows the passed message for 5 s after a pass.
TEST_F(KillFrenzyTest, StartTextAndPassedMessageWindows)
{
    static const uint16_t kKfText[] = {'G', 'O', 0};
    struct Case {
        int32_t options;
        uint32_t elapsed;
        bool shown;
    } cases[] = {{0, 0, true},    {0, 7999, true},  {0, 8000, false}, {1, 2999, false},
                 {1, 3000, true}, {1, 10999, true}, {1, 11000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.options << " at " << c.elapsed);
        // The text is recognised further down by its pointer, not its characters, so the same
        // array must be passed here and compared there.
        CKillFrenzy::Start(kKfUzi, 60000, 10, -1, kKfText, 0, 0, 0, c.options);
        CFrameClock::gameTimeMs += c.elapsed;
        // The message slot is emptied before Draw, so text drawn in an earlier case cannot count
        // as shown. Both windows include their first millisecond and exclude their last: 7999
        // shows and 8000 does not.
        CScreenMessages::bigMessages[0][0] = {};
        CKillFrenzy::Draw();
        EXPECT_EQ(CScreenMessages::bigMessages[0][0].text == kKfText, c.shown);
        CKillFrenzy::Cancel();
    }
    for (const uint32_t after : {4999u, 5000u}) {
        // With 0 kills required the first Update passes the frenzy, and the passed message is
        // timed from there. The start text is null, so any text found after Draw is the passed
        // message.
        StartFrenzy(kKfUzi, 60000, 0, -1, 1);
        CKillFrenzy::Update();
        ASSERT_EQ(CKillFrenzy::GetState(), CKillFrenzy::STATE_PASSED);
        CFrameClock::gameTimeMs += after;
        CScreenMessages::bigMessages[0][0] = {};
        CKillFrenzy::Draw();
        EXPECT_EQ(CScreenMessages::bigMessages[0][0].text != nullptr, after < 5000) << after;
    }
    // TearDown does not touch the big messages, so the slot is emptied here.
    CScreenMessages::bigMessages[0][0] = {};
}

// The weapon groups of the frenzy and of the damage test.
TEST_F(KillFrenzyTest, WeaponGroups)
{
    // The rows check both ends of each range and the separate members 51 and 52 of group 57.
    // Weapon 22 in group 22 is false: a weapon number is not a group of its own, so an exact match
    // of weapons has to be tested apart from this function.
    struct Case {
        int32_t weapon, group;
        bool in;
    } cases[] = {{0, 56, true},   {15, 56, true}, {16, 56, false}, {0, 57, true},   {45, 57, true},
                 {46, 57, false}, {51, 57, true}, {52, 57, true},  {53, 57, false}, {-1, 57, false},
                 {22, 22, false}};
    for (const Case& c : cases)
        EXPECT_EQ(CKillFrenzy::IsWeaponOfGroup(c.weapon, c.group), c.in) << c.weapon << " in " << c.group;
}

} // namespace
