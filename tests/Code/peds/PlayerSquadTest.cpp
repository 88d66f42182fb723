/*
 * Exercises the player's squad commands on a live test world: recruiting, follow and hold orders,
 * attack orders, forwarded events, targetability and mission clean-up. The fixture creates player
 * 0 with a squad and hooks fake touch widgets into the global widget table. A test sets widget,
 * cheat, stat or target state, then either runs a command update through Step or calls the
 * player's methods directly. Results are read from the squad's follow flag, its single pending
 * event, its follower count and the last logged speech line. Much of the state touched is static,
 * so SetUp saves it and TearDown puts it back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "testkit/TouchFakes.h"
#include "Code/Core/EntityPools.h"
#include "Code/ai/DecisionTableStore.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedDamageInfo.h"
#include "Code/ai/PedSquadTaskAllocator.h"
#include "Code/ai/PedTypeRelations.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/WantedState.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/RadarMap.h"
#include "Code/hud/TouchControls.h"
#include "Code/hud/TouchWidget.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/WeaponData.h"
#include "Code/paths/SeatChangeTasks.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/PlayerControlTasks.h"
#include "tests/Code/peds/PedTestWorld.h"
#include "testkit/TaskTestWorld.h"
#include "Code/audio/PedVoiceEmitter.h"
#include "testkit/SpeechLog.h"

namespace {

constexpr int32_t kSquadRespectStat = 64;
constexpr int32_t kSquadFollowWidget = 108;
constexpr int32_t kSquadHoldWidget = 109;
constexpr int32_t kSquadRecruitWidget = 106;
constexpr int32_t kFireWidget = 1;

// The fixture lives in one process with the tests after it, so a test that changes further static
// state must restore that itself or extend TearDown.
class PlayerSquadTest : public ::testing::Test, public PedTestWorld {
protected:
    SpeechLog speech;
    CPlayerPedEntity* player = nullptr;
    CPedSquad* squad = nullptr;
    // The fakes cover the consecutive ids 106 to 109: the recruit widget is index 0, follow is
    // index 2 and hold is index 3.
    testkit::FakeTouchWidget widgets[4];
    // Holds cheat flags 84, 85 and 86, the three that the recruiting tests switch.
    uint8_t savedCheats[3] = {};
    CPlacementMatrix savedCamera;
    float savedRawStep = 1.0f;

    void SetUp() override
    {
        SetUpWorld();
        CStatTracker::Init();
        CControlPad::ResetAll();
        for (int32_t i = 0; i < 3; ++i)
            savedCheats[i] = CCheatCodes::flags[84 + i];
        savedCamera = CGameCamera::cameraMatrix;
        savedRawStep = CFrameClock::timeStepRaw;
        // FindSquadTarget measures candidates against the camera's line of sight, so the direction
        // is fixed to +y to make the offsets in the tests predictable.
        CGameCamera::cameraMatrix.forward = CVec3(0.0f, 1.0f, 0.0f);
        // The widget hold timers count from the raw step. A step of 1 is worth 20 ms, as the hold
        // test's 40 ms at a step of 2 shows.
        CFrameClock::timeStepRaw = 1.0f;
        player = CPlayerPedEntity::CreatePlayer(0);
        // A failed assertion here skips the test body but still runs TearDown, which is why the
        // player is checked for null there.
        ASSERT_NE(player, nullptr);
        player->SetModelIndexOnly(kPedModel);
        squad = player->Squad();
        ASSERT_NE(squad, nullptr);
        SpeechLog::Voice(player, 2);
        for (int32_t i = 0; i < 4; ++i)
            CTouchControls::widgets[kSquadRecruitWidget + i] = &widgets[i];
    }
    void TearDown() override
    {
        // The fakes are members of the fixture and die with it, so the global table must let go of
        // them.
        for (int32_t i = 0; i < 4; ++i)
            CTouchControls::widgets[kSquadRecruitWidget + i] = nullptr;
        for (int32_t i = 0; i < 3; ++i)
            CCheatCodes::flags[84 + i] = savedCheats[i];
        CGameCamera::cameraMatrix = savedCamera;
        CFrameClock::timeStepRaw = savedRawStep;
        CStatTracker::Init();
        if (player) {
            // The world grid must drop the player before the memory is freed, and the player
            // record is cleared below so that no later test finds the deleted ped.
            CWorldGrid::RemoveEntity(player);
            delete player;
        }
        CPlayerRecord::ms_players[0].ped = nullptr;
        testkit::ResetPedSquads();
        // Undoes the responses that OfferGroupResponse added to the shared store.
        CDecisionTableStore::Instance().defaultMissionGroup.Reset();
        TearDownWorld();
    }
    // The wrapped type of the squad event waiting for the squad's next update; -1 when none.
    int32_t PendingType() const
    {
        const CEventForGroup* e = squad->orders.pendingEvent;
        // An event that wraps nothing also reads as -1, so a test cannot tell it from an empty
        // slot.
        return e && e->wrapped ? e->wrapped->TypeId() : -1;
    }
    // The player's squad answers the event type with a group response, whoever the source.
    void OfferGroupResponse(int32_t eventType)
    {
        CDecisionTableStore& store = CDecisionTableStore::Instance();
        const float weights[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        store.defaultMissionGroup.rows[store.RowOf(eventType)].AddResponse(1502, weights, 1, 1);
    }
    void DropPending()
    {
        // The event is owned through this pointer. Nulling it lets a later PendingType show
        // whether a new event arrived, and frees the slot for offers that give way to a waiting
        // event.
        delete squad->orders.pendingEvent;
        squad->orders.pendingEvent = nullptr;
    }
    // Valid for ids 106 to 109 alone; the fire widget lies outside this range and needs a fake of
    // its own.
    testkit::FakeTouchWidget& Widget(int32_t id) { return widgets[id - kSquadRecruitWidget]; }
    // A ped of the player's gang with a voice.
    CPedEntity* Gang(float x = 2.0f)
    {
        CPedEntity* ped = Ped(8, CVec3(x, 3.0f, 0.0f));
        SpeechLog::Voice(ped);
        return ped;
    }
    // When the ped's line is to start, as ms from now.
    static int32_t LineDelay(const CPedEntity* ped)
    {
        // A negative slot means the ped has no line queued, which is reported as -1 instead of
        // indexing the slot table.
        const int16_t slot = ped->voiceEmitter.speechSlot;
        if (slot < 0)
            return -1;
        return static_cast<int32_t>(CPedVoiceEmitter::speechSlots[slot].startTime - CFrameClock::gameTimeMs);
    }
    int32_t Followers() const { return squad->FollowerTotal(); }
    // Runs one command update without advancing the game clock or the frame counter; tests that
    // depend on either set it themselves.
    void Step() { player->ProcessSquadCommands(CControlPad::ForPlayer(0)); }
};

TEST_F(PlayerSquadTest, RecruitLimitsByRespectCheatsAndTheResetLimit)
{
    struct Case {
        const char* what;
        float respect;
        uint8_t limit;
        bool cheat84;
        // Peds are asked in order, so this count is also the index of the first refused ped. It
        // must stay below eight for that ped to exist.
        int32_t joined;   // of eight asked
    };
    // The smaller of the two limits decides. Level 3 against limit 5 gives 3, level 7 against
    // limit 5 gives 5, and a limit of 99 leaves the respect to decide alone.
    const Case cases[] = {
        {"respect level 3, limit 5: the fourth is refused", 100.0f, 5, false, 3},
        {"respect level 7, limit 5", 900.0f, 5, false, 5},
        {"the reset limit and respect exactly 10: two", 10.0f, 99, false, 2},
        {"respect just below 10: none", 9.9f, 99, false, 0},
        {"cheat 84: seven whatever the respect", 0.0f, 0, true, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts from an empty squad, otherwise the recruits of the previous row would
        // count toward this one.
        squad->ExpelFollowers(false);
        SpeechLog::Hush();
        CStatTracker::WriteValue(kSquadRespectStat, c.respect);
        player->playerData->SetRecruitLimit(c.limit);
        CCheatCodes::flags[84] = c.cheat84;
        std::vector<CPedEntity*> asked;
        for (int32_t i = 0; i < 8; ++i) {
            CPedEntity* ped = Gang(static_cast<float>(i));
            asked.push_back(ped);
            player->TryRecruit(ped);
        }
        EXPECT_EQ(Followers(), c.joined);
        // A refused ped answers 125 after 2.5 s and hears of the player's refusal (event 94).
        CPedEntity* refused = asked[static_cast<size_t>(c.joined)];
        EXPECT_EQ(SpeechLog::Said(refused), 125);
        EXPECT_EQ(LineDelay(refused), 2500);
        EXPECT_EQ(refused->mind->topEventTypeSinceScript, 94);
        EXPECT_FALSE(squad->Contains(refused));
    }
}

TEST_F(PlayerSquadTest, ARecruitUnderBothArmingCheatsGetsWeaponThirtyAndDropsWhatItCarries)
{
    CStatTracker::WriteValue(kSquadRespectStat, 900.0f);
    // With both cheats on, the weapon shows which of them takes precedence.
    CCheatCodes::flags[85] = CCheatCodes::flags[86] = 1;
    CPedEntity* ped = Gang();
    // The object is given before recruiting, and its presence asserted, so that its absence
    // afterwards can only come from the recruitment.
    ASSERT_NE(ped->GiveCarriedObject(BoxModel(CVec3(-0.2f, -0.2f, -0.2f), CVec3(0.2f, 0.2f, 0.2f)), false), nullptr);
    ASSERT_NE(ped->GetCarriedObject(), nullptr);
    CRadarMap::Init();
    player->TryRecruit(ped);
    CCheatCodes::flags[85] = CCheatCodes::flags[86] = 0;
    ASSERT_TRUE(squad->HasFollower(ped));
    EXPECT_EQ(ped->pendingWeaponType, 30) << "cheat 85 is asked first";
    EXPECT_EQ(ped->GetCarriedObject(), nullptr);
}

TEST_F(PlayerSquadTest, ARecruitIsArmedMarkedAndAnswers)
{
    CStatTracker::WriteValue(kSquadRespectStat, 900.0f);
    CWeaponData::ms_records[22].slot = 2;
    CPedEntity* ped = Gang();
    // Set beforehand so that the check below proves that recruiting clears it.
    ped->SetPedFlag(52, true);
    // It leaves the gang squad it walked with.
    const int32_t gangSquad = CPedSquad::Allocate();
    ASSERT_GE(gangSquad, 0);
    CPedSquad::squadTable[gangSquad].Enlist(ped);
    // Emptying the radar table first makes the recruit's blip land in entry 0, where it is looked
    // up below.
    CRadarMap::Init();
    player->TryRecruit(ped);
    ASSERT_TRUE(squad->HasFollower(ped));
    EXPECT_FALSE(CPedSquad::squadTable[gangSquad].Contains(ped));
    EXPECT_EQ(SpeechLog::Said(player), 127);
    EXPECT_EQ(CPedVoiceEmitter::moodOverride.endTime, CFrameClock::gameTimeMs + 10000) << "the gang mood for 10 s";
    EXPECT_EQ(CPedVoiceEmitter::moodOverride.gang, 1);
    EXPECT_EQ(SpeechLog::Said(ped), 126);
    // Armed with a pending weapon, given once its model is streamed.
    EXPECT_EQ(ped->pendingWeaponType, 22);
    EXPECT_EQ(ped->pendingAmmo, 200);
    EXPECT_FALSE(ped->HasPedFlag(52));
    EXPECT_TRUE(ped->HasPedFlag(64 + 13));
    // A friendly (blue) radar-only blip of scale 2 on the recruit.
    const CBlip& blip = CRadarMap::blips[0];
    EXPECT_TRUE(blip.InUse());
    EXPECT_EQ(blip.Type(), BLIP_PED);
    EXPECT_EQ(blip.entityHandle, CEntityPools::PedHandle(ped));
    EXPECT_EQ(blip.Display(), 2);
    EXPECT_EQ(blip.size, 2);
    EXPECT_TRUE(blip.Friendly());
    EXPECT_EQ(CRadarMap::GetBlipColour(blip.colour, blip.Friendly()), CHudColours::GetPacked(14));
    CRadarMap::Init();
    EXPECT_FLOAT_EQ(squad->recruitValue, 120.0f);
    EXPECT_EQ(PendingType(), 90);
    // The stats were reset in SetUp, so one successful recruitment leaves exactly 1 here.
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(238), 1.0f);

    // Refusals before any speech: a ped with the speech trigger makes the player say 82; a stranger of another
    // gang is passed over without the cheats; a member is not asked twice.
    CPedEntity* talker = Gang(4.0f);
    talker->SetPedFlag(64 + 42, true);
    SpeechLog::Hush();
    player->TryRecruit(talker);
    EXPECT_EQ(SpeechLog::Said(player), 82);
    CPedEntity* other = Ped(9, CVec3(5.0f, 0.0f, 0.0f));
    // One clearing covers both attempts below: neither the stranger nor the repeated request may
    // make the player speak.
    SpeechLog::Hush();
    player->TryRecruit(other);
    player->TryRecruit(ped);
    EXPECT_EQ(SpeechLog::Said(player), -1);
    // Still the first recruit alone, so the ped with the speech trigger was not enlisted either.
    EXPECT_EQ(Followers(), 1);
}

TEST_F(PlayerSquadTest, HoldingFollowOrHoldWithoutATargetDismisses)
{
    for (int32_t widget : {kSquadFollowWidget, kSquadHoldWidget}) {
        SCOPED_TRACE(widget);
        // This call also removes the mission ped that survived the previous widget's dismissal; if
        // it stayed, the count of 3 below would be 4.
        squad->ExpelFollowers(false);
        SpeechLog::Hush();
        CPedEntity* a = Gang(1.0f);
        CPedEntity* b = Gang(2.0f);
        CPedEntity* mission = Gang(3.0f);
        mission->creatorKind = PED_CREATOR_MISSION;
        for (CPedEntity* p : {a, b, mission})
            squad->Enlist(p);
        // Bound by reference, so the same checks follow whichever timer belongs to the widget
        // under test.
        uint16_t& timer = widget == kSquadFollowWidget ? player->playerData->followWidgetTimer
                                                : player->playerData->holdWidgetTimer;

        // 1200 ms of raw step: 30 steps of 40 ms; a release on the way starts the count again.
        CFrameClock::timeStepRaw = 2.0f;
        Widget(widget).held = 1;
        for (int32_t i = 0; i < 20; ++i)
            Step();
        // 20 steps of 40 ms make 800, still short of the 1200 needed.
        EXPECT_EQ(timer, 800);
        Widget(widget).held = 0;
        Step();
        EXPECT_EQ(timer, 0);
        Widget(widget).held = 1;
        // 29 steps reach 1160 ms, so nobody has left yet; the single step after the check reaches
        // 1200 and dismisses.
        for (int32_t i = 0; i < 29; ++i)
            Step();
        EXPECT_EQ(Followers(), 3);
        Step();
        EXPECT_EQ(Followers(), 1);   // the mission ped stays
        EXPECT_TRUE(squad->HasFollower(mission));
        EXPECT_EQ(SpeechLog::Said(player), 149);
        // While it remains and the widget is held, the dismissal and its speech come again each step.
        SpeechLog::Hush();
        Step();
        EXPECT_EQ(SpeechLog::Said(player), 150);

        // A target stops the count.
        player->SetTargetEntity(a);
        Step();
        EXPECT_EQ(timer, 0);
        player->SetTargetEntity(nullptr);
        Widget(widget).held = 0;
    }
}

TEST_F(PlayerSquadTest, OrdersLocksAndSpeech)
{
    // A forced follow order with no followers still sets the flag and the allocator.
    squad->followFlag = 0;
    // Clearing the allocator first makes its presence after the forced order meaningful.
    squad->SetDefaultTaskAllocator(0);
    // The first argument chooses follow (true) or hold (false). Without the third, an order to an
    // empty squad is dropped, so the flag stays 0.
    player->SetSquadOrder(true, true, false);
    EXPECT_EQ(squad->followFlag, 0);
    player->SetSquadOrder(true, true, true);
    EXPECT_EQ(squad->followFlag, 1);
    ASSERT_NE(squad->orders.defaultAllocator, nullptr);
    EXPECT_EQ(squad->orders.defaultAllocator->KindId(), 5);
    EXPECT_EQ(SpeechLog::Said(player), -1);   // nobody to speak to

    CPedEntity* a = Ped(8, CVec3(0.0f, 2.0f, 0.0f));
    squad->Enlist(a);
    struct Case {
        float distance;
        int32_t followers;
        int32_t follow, hold;
    };
    // The follow line depends on distance and on whether one or two follow; the hold line depends
    // on the number alone. At 5 units with two followers the player says 159 for hold and 153 for
    // follow.
    const Case cases[] = {
        {2.0f, 1, 156, 160}, {5.0f, 1, 154, 160}, {12.0f, 1, 152, 160},
        {2.0f, 2, 155, 159}, {5.0f, 2, 153, 159}, {12.0f, 2, 151, 159},
    };
    // This ped stays 1 unit away while the lines still change with the other's distance, so the
    // nearest follower does not decide the line.
    CPedEntity* b = Ped(8, CVec3(0.0f, 1.0f, 0.0f));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        a->GetFullMatrix().position = CVec3(0.0f, c.distance, 0.0f);
        // Nothing takes this ped out again, so the rows with one follower have to come first.
        if (c.followers == 2)
            squad->Enlist(b);
        SpeechLog::Hush();
        // Hold comes before follow so that each order really flips the flag, and the squad ends up
        // following for the lock checks after the loop.
        player->SetSquadOrder(false, true, false);
        EXPECT_EQ(SpeechLog::Said(player), c.hold);
        EXPECT_EQ(squad->followFlag, 0);
        SpeechLog::Hush();
        player->SetSquadOrder(true, true, false);
        EXPECT_EQ(SpeechLog::Said(player), c.follow);
        EXPECT_EQ(squad->followFlag, 1);
    }

    // The hold lock refuses follow orders; the follow lock refuses hold orders and orders a silent follow.
    player->SetSquadHoldLocked(true);
    EXPECT_EQ(squad->followFlag, 0);
    // Even a forced order does not get past the hold lock.
    player->SetSquadOrder(true, true, true);
    EXPECT_EQ(squad->followFlag, 0);
    player->SetSquadHoldLocked(false);
    SpeechLog::Hush();
    player->SetSquadFollowLocked(true);
    EXPECT_EQ(squad->followFlag, 1);
    EXPECT_EQ(SpeechLog::Said(player), -1);
    player->SetSquadOrder(false, true, true);
    EXPECT_EQ(squad->followFlag, 1);
    // The hold lock under the follow lock leaves the squad following.
    player->SetSquadHoldLocked(true);
    EXPECT_EQ(squad->followFlag, 1);
}

TEST_F(PlayerSquadTest, WithoutASquadNothingIsCommanded)
{
    // The squad itself stays allocated and reachable through the fixture's pointer; just the
    // player's link to it is cut, and it is put back before the last check.
    const int32_t index = player->playerData->squadIndex;
    player->playerData->squadIndex = -1;
    CStatTracker::WriteValue(kSquadRespectStat, 900.0f);
    CPedEntity* ped = Gang();
    player->SetTargetEntity(ped);
    // Recruit and follow inputs are raised together, so one update tries both button paths without
    // a squad.
    Widget(kSquadRecruitWidget).held = 1;
    Widget(kSquadFollowWidget).released = 1;
    Step();
    player->TryRecruit(ped);
    player->SetSquadOrder(false, true, true);
    player->SetSquadHoldLocked(true);
    player->OrderSquadToAttack();
    player->MakeSquadNonTargetable();
    player->ForwardEventToSquad(CEventKind31(ped));
    EXPECT_EQ(player->Squad(), nullptr);
    EXPECT_EQ(SpeechLog::Said(player), -1);
    // The whole squad table is searched, so an enlistment into some other squad would be caught
    // too.
    for (const CPedSquad& s : CPedSquad::squadTable)
        EXPECT_FALSE(s.Contains(ped));
    player->playerData->squadIndex = index;
    // The direct hold order and the hold lock would both have set this to 0, so neither reached
    // the detached squad.
    EXPECT_EQ(squad->followFlag, 1);
}

TEST_F(PlayerSquadTest, ButtonsRecruitTheTargetAndGiveOrders)
{
    CStatTracker::WriteValue(kSquadRespectStat, 900.0f);
    CPedEntity* ped = Gang();
    player->SetTargetEntity(ped);
    Widget(kSquadRecruitWidget).held = 1;
    Step();
    EXPECT_TRUE(squad->HasFollower(ped));
    // The recruit button's query drops the lock-on.
    EXPECT_EQ(player->target, nullptr);
    Widget(kSquadRecruitWidget).held = 0;

    // With followers and no target, releasing the follow or hold widget orders.
    Widget(kSquadHoldWidget).released = 1;
    Step();
    EXPECT_EQ(squad->followFlag, 0);
    Widget(kSquadHoldWidget).released = 0;
    Widget(kSquadFollowWidget).released = 1;
    Step();
    EXPECT_EQ(squad->followFlag, 1);

    // Flag bit 8 blocks recruiting and the hold button.
    Widget(kSquadFollowWidget).released = 0;
    // This bit is separate from the two order locks, which are bits 9 and 10 of the same word.
    player->playerData->flags |= 1u << 8;
    CPedEntity* other = Gang(4.0f);
    player->SetTargetEntity(other);
    Widget(kSquadRecruitWidget).held = 1;
    Step();
    EXPECT_FALSE(squad->Contains(other));
}

TEST_F(PlayerSquadTest, AttackOrderAndTargetChoice)
{
    // The camera looks along +y from the player at the origin.
    CPedEntity* civilian = Ped(4, CVec3(2.0f, 10.0f, 0.0f));
    CPedEntity* gang = Ped(7, CVec3(-6.0f, 10.0f, 0.0f));
    EXPECT_EQ(player->FindSquadTarget(), gang);   // 6 x 0.5 - 2 = 1 beats 2
    // The dead ped keeps its better position, so the switch to the civilian is due to its state
    // alone.
    gang->pedState = PED_DEAD;
    EXPECT_EQ(player->FindSquadTarget(), civilian);
    // Far along the line, the distance beyond 20 counts a fifth.
    civilian->GetFullMatrix().position = CVec3(0.0f, 40.0f, 0.0f);
    CPedEntity* nearer = Ped(4, CVec3(3.0f, 10.0f, 0.0f));
    EXPECT_EQ(player->FindSquadTarget(), nearer);   // 3 against 20 x 0.2 = 4

    // No order without followers or while the squad holds.
    OfferGroupResponse(71);
    player->OrderSquadToAttack();
    EXPECT_EQ(PendingType(), -1);
    CPedEntity* follower = Ped(8, CVec3(1.0f, 0.0f, 0.0f));
    squad->Enlist(follower);
    squad->followFlag = 0;
    player->OrderSquadToAttack();
    EXPECT_EQ(PendingType(), -1);
    squad->followFlag = 1;
    // No lock-on has been set in this test, yet the order goes out, so the player does not need
    // one to command an attack.
    player->OrderSquadToAttack();
    EXPECT_EQ(PendingType(), 71);
    EXPECT_EQ(SpeechLog::Said(player), 148);
    DropPending();
    // A gang target makes the player say 147.
    SpeechLog::Hush();
    player->SetTargetEntity(Ped(9, CVec3(0.0f, 5.0f, 0.0f)));
    player->OrderSquadToAttack();
    EXPECT_EQ(SpeechLog::Said(player), 147);
}

TEST_F(PlayerSquadTest, TheControlTaskOrdersTheSquadOnceForEachTargetThePlayerStrikes)
{
    // The player's fists, and the fire widget held: a strike each frame.
    testkit::FakeTouchWidget fire;
    // The table now points at a local object, so the entry must be cleared before the test ends.
    CTouchControls::widgets[kFireWidget] = &fire;
    CWeaponData& fists = CWeaponData::Get(player->CurrentWeaponType(), player->CurrentWeaponSkill());
    // The line above binds to the shared weapon record, so this copy is needed to restore it at
    // the end.
    const CWeaponData savedFists = fists;
    fists.fireType = WEAPON_FIRE_MELEE;
    fists.animGroup = 0;
    OfferGroupResponse(71);
    squad->Enlist(Ped(8, CVec3(1.0f, 0.0f, 0.0f)));
    squad->followFlag = 1;
    // One instance serves all the strikes, so anything it keeps about the last target carries over
    // from call to call.
    CTaskSimplePlayerControl task;
    auto strike = [&](CPedEntity* at, bool held) {
        player->SetTargetEntity(at);
        fire.held = held;
        // Emptying the secondary slot lets each call begin a fresh strike instead of meeting a
        // task left by the one before.
        player->mind->taskManager.AssignSecondary(nullptr, 0);
        task.HandleWeapon(player);
    };

    CPedEntity* first = Ped(4, CVec3(0.0f, 1.0f, 0.0f));
    strike(first, false);
    EXPECT_EQ(PendingType(), -1) << "a target alone orders nothing";
    strike(first, true);
    ASSERT_EQ(PendingType(), 71);
    EXPECT_EQ(squad->orders.pendingEvent->wrapped->SourceEntity(), first) << "about the struck target";
    // The slot is emptied before striking again; otherwise the old event would hide whether a
    // second order was given.
    DropPending();
    strike(first, true);
    EXPECT_EQ(PendingType(), -1) << "the same target is ordered once";
    CPedEntity* second = Ped(7, CVec3(0.5f, 1.0f, 0.0f));
    SpeechLog::Hush();
    strike(second, true);
    EXPECT_EQ(PendingType(), 71) << "a new target orders again";
    EXPECT_EQ(SpeechLog::Said(player), 147);
    DropPending();
    // Striking with no target makes the player forget the last one, so the same ped counts as new
    // in the next call.
    strike(nullptr, true);
    strike(second, true);
    EXPECT_EQ(PendingType(), 71) << "after the lock-on lapsed, the same target orders again";
    DropPending();

    CTouchControls::widgets[kFireWidget] = nullptr;
    fists = savedFists;
    player->SetTargetEntity(nullptr);
}

TEST_F(PlayerSquadTest, HurtForwardingUntargetableSquadAndPoliceHatred)
{
    CPedEntity* follower = Gang(1.0f);
    CPedEntity* mission = Gang(2.0f);
    mission->creatorKind = PED_CREATOR_MISSION;
    squad->Enlist(follower);
    squad->Enlist(mission);

    // A player hurt by a ped: the following squad hears of it; a sourceless hurt is not passed on.
    OfferGroupResponse(9);
    CPedEntity* attacker = Ped(4, CVec3(0.0f, 4.0f, 0.0f));
    {
        CPedDamageResult result;
        CPedDamageInfo(attacker, 22, 3, 0, 5.0f).ApplyToPed(player, result, false);
    }
    EXPECT_EQ(PendingType(), 9);
    DropPending();
    {
        CPedDamageResult result;
        CPedDamageInfo(nullptr, 22, 3, 0, 5.0f).ApplyToPed(player, result, false);
    }
    // The sourceless hurt above happened while the squad was following, and the next one has a
    // source but a holding squad. The single check after both requires that neither left an event.
    squad->followFlag = 0;
    {
        CPedDamageResult result;
        CPedDamageInfo(attacker, 22, 3, 0, 5.0f).ApplyToPed(player, result, false);
    }
    EXPECT_EQ(PendingType(), -1);

    // Cleared first so that the flag seen after the call was set by the call.
    follower->SetPedFlag(64 + 14, false);
    player->MakeSquadNonTargetable();
    EXPECT_FALSE(follower->m_flags & ENTITY_FLAG_VISIBLE);
    EXPECT_FALSE(follower->m_flags & ENTITY_FLAG_USES_COLLISION);
    EXPECT_TRUE(follower->HasPedFlag(64 + 14));
    EXPECT_TRUE(mission->m_flags & ENTITY_FLAG_VISIBLE);
    // Set between hiding and restoring, so the restore meets a follower that is now in a vehicle
    // and must bring back visibility without collision.
    follower->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    player->RestoreSquadTargetable();
    EXPECT_TRUE(follower->m_flags & ENTITY_FLAG_VISIBLE);
    EXPECT_FALSE(follower->m_flags & ENTITY_FLAG_USES_COLLISION);   // in a vehicle it stays non-colliding
    EXPECT_FALSE(follower->HasPedFlag(64 + 14));

    // Every 32nd frame the player's gang hates the police while the player is wanted, and stops when not.
    const uint32_t police = CPedTypeRelations::TypeBit(6);
    player->playerData->wanted->level = 1;
    CFrameClock::frameCounter = 5;
    Step();
    EXPECT_FALSE(follower->relationWords[4] & police);
    // The update falls on frames that leave 6 when divided by 32: 38 is 32 + 6 and 70 is 64 + 6,
    // while frame 5 above misses it and changes nothing.
    CFrameClock::frameCounter = 38;
    Step();
    EXPECT_TRUE(follower->relationWords[4] & police);
    // The attacker is of another ped type, so the hatred is limited to the player's gang and not
    // given to peds at large.
    EXPECT_FALSE(attacker->relationWords[4] & police);
    player->playerData->wanted->level = 0;
    CFrameClock::frameCounter = 70;
    Step();
    EXPECT_FALSE(follower->relationWords[4] & police);
}

} // namespace

TEST_F(PlayerSquadTest, TheMissionCleanUpUnlocksTheOrdersAndGivesTheSquadBackItsTargetabilityAndVoice)
{
    CPedEntity* follower = Gang(1.0f);
    squad->Enlist(follower);
    player->SetSquadFollowLocked(true);
    // Taken while the follow lock is already on, so both lock bits are set when the clean-up runs.
    player->SetSquadHoldLocked(true);
    player->MakeSquadNonTargetable();
    // This mutes despite the false argument, as the assertion below confirms.
    player->MuteAmbientSpeech(false);
    ASSERT_TRUE(player->voiceEmitter.mutedAll);
    ASSERT_FALSE(follower->m_flags & ENTITY_FLAG_VISIBLE);

    // Initialising the list first means the unlocking and restoring checked below do not rely on
    // entries this test registered.
    CMissionCleanupList::Init();
    CMissionCleanupList::Process();

    EXPECT_EQ(player->playerData->flags & ((1u << 9) | (1u << 10)), 0u);
    EXPECT_TRUE(follower->m_flags & ENTITY_FLAG_VISIBLE);
    EXPECT_TRUE(follower->m_flags & ENTITY_FLAG_USES_COLLISION);
    EXPECT_FALSE(follower->HasPedFlag(64 + 14));
    EXPECT_FALSE(player->voiceEmitter.mutedAll);
    // With the locks gone a hold order is taken again.
    player->SetSquadOrder(false, false, false);
    // The order was not forced; it is accepted because the follower is still in the squad and the
    // follow lock no longer refuses it.
    EXPECT_EQ(squad->followFlag, 0);
}

namespace {

TEST_F(PlayerSquadTest, TakingTheWheelOffersTheSquadTheCarOnlyWhenNoSquadEventWaits)
{
    // Both event types get a response, so either could be pending and the check shows which one
    // the squad really holds.
    OfferGroupResponse(54);
    OfferGroupResponse(71);
    CPedEntity* follower = Ped(8, CVec3(1.0f, 0.0f, 0.0f));
    squad->Enlist(follower);
    squad->followFlag = 1;
    player->SetTargetEntity(Ped(4, CVec3(0.0f, 5.0f, 0.0f)));
    player->OrderSquadToAttack();
    ASSERT_EQ(PendingType(), 71);
    CVehicleEntity car;
    CTaskSimplePlaceInCar(&car, nullptr).Perform(player);
    EXPECT_EQ(PendingType(), 71) << "the waiting order stays";
    DropPending();
    // Releases the driver's seat and its tracking; together with the flag reset below, it lets the
    // second placement start with an empty car and a player on foot.
    CVehicleEntity::Track(car.driver, static_cast<CPedEntity*>(nullptr));
    player->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    CTaskSimplePlaceInCar(&car, nullptr).Perform(player);
    EXPECT_EQ(PendingType(), 54) << "the followers may join";
    DropPending();
    CVehicleEntity::Track(car.driver, static_cast<CPedEntity*>(nullptr));
    player->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    // The car is local and is destroyed before TearDown deletes the player, so the player must not
    // keep a pointer to it.
    player->SetVehicle(nullptr);
}

} // namespace
