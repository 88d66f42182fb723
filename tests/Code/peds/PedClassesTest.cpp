/*
 * Builds police, street and rescue peds on a small set of registered models and checks what their
 * constructors, suspect tracking and control step leave behind. The fixture sets up the pools,
 * player records and ped statistics that the peds depend on, and takes them down after each test.
 * Tests create peds with new and must delete them before they return, because the pools are
 * destroyed in TearDown. Suspect tracking ties peds together: an officer passes a suspect on to
 * the partner, and deleting a suspect empties the officer's slot. The gang table needs no peds, so
 * its test runs without the fixture and resets the static table itself.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/TrackedRef.h"
#include "Code/ai/PedSquad.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/WantedState.h"
#include "Code/peds/GangInfo.h"
#include "Code/peds/PedStats.h"
#include "Code/peds/PolicePed.h"
#include "Code/peds/RescuePed.h"
#include "Code/peds/StreetPed.h"
#include "Code/scene/ClumpModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/streaming/StreamerState.h"
#include "testkit/SpeechLog.h"

namespace {

class PedClassesTest : public ::testing::Test {
protected:
    // Model 7 is the fallback, 120 an ordinary ped, 283 the town police model and 284 to 287 the
    // models of police kinds 1 to 5. The array defs runs parallel to this list, so entry i
    // describes kModels[i].
    static constexpr int32_t kModels[] = {7, 120, 283, 284, 285, 286, 287};
    CPedModelDef defs[sizeof(kModels) / sizeof(kModels[0])];

    void SetUp() override
    {
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        CTrackedRefStore::Init();
        CCheatCodes::Reset();
        for (CPlayerRecord& r : CPlayerRecord::ms_players)
            r.Clear();
        CPlayerRecord::currentPlayer = 0;
        // The memset has to come first, or it would wipe value2 again.
        for (CPedStats& s : CPedStats::ms_stats) {
            std::memset(&s, 0, sizeof s);
            s.value2 = 15.0f;
        }
        // The global model table now points into this fixture object, so TearDown must clear these
        // entries before the object goes away.
        for (size_t i = 0; i < sizeof(kModels) / sizeof(kModels[0]); ++i)
            CModelDefStore::ms_models[kModels[i]] = &defs[i];
        // A fixed seed makes random draws repeat from run to run.
        GameRandomSeed(3);
    }
    void TearDown() override
    {
        for (int32_t m : kModels)
            CModelDefStore::ms_models[m] = nullptr;
        // The police model test marks this model as loaded. Left that way, kind 0 would take 283
        // instead of the fallback 7 in a later test.
        Streamer().records[283].state = RESSTATE_NOT_LOADED;
        for (CPlayerRecord& r : CPlayerRecord::ms_players)
            r.Clear();
        CMatrixLinkPool::Shutdown();
        CEntityPools::Destroy();
    }
};

TEST_F(PedClassesTest, PoliceKindsSetModelWeaponsAimAndArmour)
{
    struct Case {
        int32_t kind;
        int32_t model;
        int32_t pendingWeapon;
        bool nightstick;
        uint8_t accuracy, precision;
        float armour;
    };
    // Kinds 1 to 5 and 7 pick a fixed model, while 120 is itself used as the model index. Accuracy
    // does not simply climb with the kind: kind 4 has 60, below the 70 of kinds 2 and 3, although
    // its precision of 76 is above their 68.
    const Case cases[] = {
        {1, 284, 22, true, 30, 60, 0.0f},   {2, 285, 28, false, 70, 68, 50.0f}, {3, 285, 28, false, 70, 68, 50.0f},
        {4, 286, 29, false, 60, 76, 100.0f}, {5, 287, 31, false, 80, 84, 100.0f}, {7, 283, 22, true, 30, 60, 0.0f},
        {120, 120, 22, true, 30, 60, 0.0f},
        // Not a ped model, and kind 0 with no town police model loaded: the fallback ped.
        {999, 7, 22, true, 30, 60, 0.0f},   {0, 7, 22, true, 30, 60, 0.0f},
    };
    for (const Case& c : cases) {
        CPolicePed* cop = new CPolicePed(c.kind);
        ASSERT_NE(cop, nullptr);
        EXPECT_EQ(cop->pedType, 6) << c.kind;
        EXPECT_EQ(cop->m_modelIndex, c.model) << c.kind;
        EXPECT_EQ(cop->pendingWeaponType, c.pendingWeapon) << c.kind;
        EXPECT_EQ(cop->pendingAmmo, 1000) << c.kind;
        EXPECT_EQ(cop->HasWeapon(3), c.nightstick) << c.kind;
        EXPECT_EQ(cop->accuracy, c.accuracy) << c.kind;
        EXPECT_EQ(cop->precision, c.precision) << c.kind;
        EXPECT_FLOAT_EQ(cop->armour, c.armour) << c.kind;
        ASSERT_NE(cop->mind, nullptr);
        EXPECT_EQ(cop->mind->informCount, 8);
        EXPECT_FLOAT_EQ(cop->mind->informRadius, 60.0f);
        delete cop;
    }
    // With the town's police model loaded, kind 0 takes it.
    Streamer().records[283].state = RESSTATE_LOADED;
    CPolicePed* cop = new CPolicePed(0);
    EXPECT_EQ(cop->m_modelIndex, 283);
    delete cop;
}

TEST_F(PedClassesTest, TrackedSuspectsAreLimitedHeldAndReleased)
{
    CPolicePed* cop = new CPolicePed(1);
    CPolicePed* partner = new CPolicePed(1);
    // With the partner set, a suspect added to cop is added to the partner's list as well.
    cop->SetPartner(partner);
    CPedEntity* suspects[6];
    for (CPedEntity*& s : suspects)
        s = new CStreetPed(4, 120);

    // Refused outright: no ped, a player type, police, rescue types, types above 23, mission peds, the dead.
    CStreetPed* medic = new CStreetPed(18, 120);
    // 23 is the highest ped type that can be tracked, so 24 is the first one refused.
    CStreetPed* high = new CStreetPed(24, 120);
    CStreetPed* mission = new CStreetPed(4, 120);
    mission->creatorKind = PED_CREATOR_MISSION;
    CStreetPed* dead = new CStreetPed(4, 120);
    dead->health = 0.0f;
    // The casts give the list one element type; without them the compiler could not deduce it from
    // the mixed pointer types.
    for (CPedEntity* p : {static_cast<CPedEntity*>(nullptr), static_cast<CPedEntity*>(partner),
                          static_cast<CPedEntity*>(medic), static_cast<CPedEntity*>(high),
                          static_cast<CPedEntity*>(mission), static_cast<CPedEntity*>(dead)})
        EXPECT_EQ(cop->AddTrackedPed(p), -1);

    // Free slots are filled from the lowest up, so the five suspects get 0 to 4 and the list is
    // full.
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(cop->AddTrackedPed(suspects[i]), i);
    EXPECT_EQ(cop->AddTrackedPed(suspects[2]), 2) << "a tracked ped answers its slot";
    EXPECT_EQ(cop->AddTrackedPed(suspects[5]), -1) << "a sixth live suspect";
    EXPECT_EQ(partner->trackedPeds[0], suspects[0]) << "the partner tracks the suspect too";
    // Tracking holds the suspect for 300000 ms of game time, five minutes from now.
    EXPECT_EQ(suspects[0]->removalHoldTime, static_cast<int32_t>(CFrameClock::gameTimeMs) + 300000);
    EXPECT_FLOAT_EQ(suspects[0]->removalDistanceFactor, 0.3f);
    EXPECT_TRUE(suspects[0]->HasPedFlag(64 + 43));
    EXPECT_TRUE(suspects[0]->HasPedFlag(38));

    // A suspect that died frees its slot for the next one.
    suspects[3]->health = 0.0f;
    // The list is still full, but slot 3 holds a dead ped, so the suspect refused above now gets
    // 3.
    EXPECT_EQ(cop->AddTrackedPed(suspects[5]), 3);

    // Deleting a suspect clears the slot; releasing resets the others.
    delete suspects[1];
    EXPECT_EQ(cop->trackedPeds[1], nullptr);
    cop->ReleaseTrackedPeds();
    EXPECT_FLOAT_EQ(suspects[0]->removalDistanceFactor, 1.0f);
    EXPECT_FALSE(suspects[0]->HasPedFlag(38));
    for (CPedEntity* p : cop->trackedPeds)
        EXPECT_EQ(p, nullptr);

    delete cop;
    // Releasing and deleting cop leaves the partner's own list as it was.
    EXPECT_EQ(partner->trackedPeds[0], suspects[0]);
    delete partner;
    // Index 1 is left out because that suspect was deleted above.
    for (int32_t i : {0, 2, 3, 4, 5})
        delete suspects[i];
    delete medic;
    delete high;
    delete mission;
    delete dead;
}

TEST_F(PedClassesTest, PoliceSwitchDecisionTableWhileThePlayerIsWanted)
{
    CPedEntity* player = new CPedEntity(0);
    CPlayerRecord::ms_players[0].ped = player;
    // This object lives on the stack while the global player record points to it, so the record
    // must be reset before the test returns.
    CWantedState wanted;
    CPlayerRecord::ms_players[0].playerData.wanted = &wanted;
    CPolicePed* cop = new CPolicePed(1);
    cop->mind->decisionTable = 2;   // not parked
    // Table 7 differs from the wanted table 1, so the two steps can be told apart: at level 0 the
    // officer keeps 7, at level 1 the step changes it to 1.
    cop->mind->SetDecisionTable(7);
    cop->ControlStep();
    EXPECT_EQ(cop->mind->decisionTable, 7) << "not wanted";
    wanted.level = 1;
    cop->ControlStep();
    EXPECT_EQ(cop->mind->decisionTable, 1);
    delete cop;
    CPlayerRecord::ms_players[0].playerData.wanted = nullptr;
    CPlayerRecord::ms_players[0].ped = nullptr;
    delete player;
}

// The has-target line follows the weapon step: neither a dying nor a dead officer says it.
TEST_F(PedClassesTest, AnOfficerWithATargetSaysSoUnlessDyingOrDead)
{
    SpeechLog speech;
    CPolicePed* cop = new CPolicePed(1);
    CStreetPed* suspect = new CStreetPed(4, 120);
    SpeechLog::Voice(cop);
    struct Row {
        int32_t state;
        bool withTarget;
        bool speaks;
    } rows[] = {
        {PED_NONE, true, true}, {PED_NONE, false, false}, {PED_DIE, true, false}, {PED_DEAD, true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "state " << r.state << (r.withTarget ? " with" : " without") << " a target");
        cop->pedState = r.state;
        cop->SetTargetEntity(r.withTarget ? suspect : nullptr);
        SpeechLog::Hush();
        cop->ControlStep();
        // Both sides are bools: a row that must stay silent passes with any line other than 220.
        EXPECT_EQ(SpeechLog::Said(cop) == 220, r.speaks);
    }
    // The last row leaves the suspect as target, so the link is dropped before either ped is
    // deleted.
    cop->SetTargetEntity(nullptr);
    delete cop;
    delete suspect;
}

TEST_F(PedClassesTest, ClassesKeepTheirTypeAndModel)
{
    CStreetPed* street = new CStreetPed(9, 120);
    CRescuePed* medic = new CRescuePed(18, 120);
    EXPECT_EQ(street->pedType, 9);
    EXPECT_EQ(street->m_modelIndex, 120);
    EXPECT_EQ(medic->pedType, 18);
    EXPECT_EQ(medic->m_modelIndex, 120);
    delete street;
    delete medic;
    // Zero shows that both deletes gave their pool slots back.
    EXPECT_EQ(CEntityPools::ms_pedPool->CountInUse(), 0);
}

TEST(GangInfoTest, InitWritesTheStartWeaponsAndSetWeaponsChangesOnlyWhatIsGiven)
{
    // The table is static, so it is reset first; otherwise the zeros expected below could be
    // values left from earlier code.
    for (CGangInfo& g : CGangInfo::gangs)
        g = CGangInfo();
    // This mark must survive Init: the row for gang 3 expects 99, which shows that Init leaves
    // that weapon alone.
    CGangInfo::gangs[3].weapons[0] = 99;
    CGangInfo::Init();
    const int32_t expected[10][3] = {{22, 28, 0}, {22, 0, 0}, {22, 0, 0}, {99, 0, 0}, {22, 28, 0},
                                     {24, 0, 0},  {22, 30, 0}, {22, 28, 0}, {0, 0, 0}, {0, 0, 0}};
    for (int32_t g = 0; g < 10; ++g) {
        EXPECT_EQ(CGangInfo::gangs[g].preferredModel, 255) << g;
        for (int32_t w = 0; w < 3; ++w)
            EXPECT_EQ(CGangInfo::gangs[g].weapons[w], expected[g][w]) << g << "/" << w;
    }
    // A weapon of -1 means "leave as it is", so gang 1 goes from 22, 0, 0 to 22, 28, 0.
    CGangInfo::SetWeapons(1, -1, 28, -1);
    EXPECT_EQ(CGangInfo::gangs[1].weapons[0], 22);
    EXPECT_EQ(CGangInfo::gangs[1].weapons[1], 28);
    EXPECT_EQ(CGangInfo::gangs[1].weapons[2], 0);
    // Gangs run from 0 to 9. An index on either side must be ignored, and gang 9, next to the
    // upper limit, still has 0.
    CGangInfo::SetWeapons(10, 1, 1, 1);
    CGangInfo::SetWeapons(-1, 1, 1, 1);
    EXPECT_EQ(CGangInfo::gangs[9].weapons[0], 0);
    for (CGangInfo& g : CGangInfo::gangs)
        g = CGangInfo();
}

} // namespace
