/*
 * Checks how peds are gathered into squads: handing out and freeing entries of a fixed squad
 * table, moving peds between the leader and follower slots, dropping members during updates, and
 * choices that depend on a squad's state. The squad table, the script globals and the player
 * records are statics shared between tests, so the fixture resets them afterwards, while
 * TaskTestWorld supplies the peds. A typical test allocates a squad, appoints a leader, enlists
 * followers and then runs an update or a query. The order of enlisting matters, because followers
 * fill the slots in that order and several results depend on the slot.
 */
#include <gtest/gtest.h>

#include "Code/Core/EntityPools.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/hud/RadarMap.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PedEntity.h"
#include "Code/script/ScriptEngine.h"
#include "testkit/TaskTestWorld.h"

namespace {

using testkit::TaskTestWorld;

constexpr int32_t kLeftPlayerSquad = 52;
constexpr int32_t kSquadBlip = 64 + 13;
constexpr int32_t kKeepAtAnyDistance = 64 + 14;
constexpr uint32_t kOnMissionVar = 400;

class PedSquadTest : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp keeps the test body from running, so no test works on a world that
    // did not come up.
    void SetUp() override { ASSERT_TRUE(world.Ok()); }
    void TearDown() override
    {
        // These statics outlive the fixture. TearDown runs before the world member is destroyed,
        // so the squads are reset while the peds they refer to still exist.
        testkit::ResetPedSquads();
        CScriptEngine::WriteGlobalInt(kOnMissionVar, 0);
        CScriptEngine::onMissionVarOffset = 0;
        CPlayerRecord::ms_players[0].ped = nullptr;
    }
    // Type 7 is an ordinary ped here; the tests pass 0 when they need a player.
    CPedEntity* PedAt(float x, float y, int32_t type = 7)
    {
        CPedEntity* ped = world.AddPed(type);
        ped->GetFullMatrix().position = CVec3(x, y, 0.0f);
        return ped;
    }
    static CPedSquad& Squad(int32_t index) { return CPedSquad::squadTable[index]; }
    static void SetOnMission(bool on)
    {
        // The offset tells the engine which global holds the mission flag, so it has to be set for
        // the value written next to have an effect.
        CScriptEngine::onMissionVarOffset = kOnMissionVar;
        CScriptEngine::WriteGlobalInt(kOnMissionVar, on ? 1 : 0);
    }
    TaskTestWorld world;
};

TEST_F(PedSquadTest, TheTableHandsOutTheLowestFreeSquadAndClearAllRenewsGenerations)
{
    for (int32_t i = 0; i < CPedSquad::kSquads; ++i)
        EXPECT_EQ(CPedSquad::Allocate(), i);
    EXPECT_EQ(CPedSquad::Allocate(), -1) << "a ninth squad";
    // Three peds are an acceptable number, so the refusal comes from the full table and not from
    // the minimum tested in SpawningNeedsTwoPeds.
    EXPECT_FALSE(CPedSquad::SpawnSquad(7, 3, CVec3(0, 0, 0))) << "no squad to spawn into";

    // Squad 3 is now the single gap in a full table, so the next allocation has to return exactly
    // that index.
    CPedSquad::Disband(3);
    EXPECT_EQ(CPedSquad::Allocate(), 3);
    EXPECT_EQ(CPedSquad::IndexOf(&Squad(5)), 5);
    EXPECT_EQ(CPedSquad::IndexOf(nullptr), -1);

    CPedEntity* leader = PedAt(0, 0);
    // Squad 2 gets a leader and an owner flag so that ClearAll has something to undo.
    Squad(2).AppointLeader(leader);
    Squad(2).scriptOwned = 1;
    CPedSquad::ClearAll();
    for (int32_t i = 0; i < CPedSquad::kSquads; ++i) {
        EXPECT_EQ(CPedSquad::squadInUse[i], 0);
        EXPECT_EQ(CPedSquad::squadHandleGeneration[i], 1);
    }
    EXPECT_EQ(Squad(2).MemberTotal(), 0);
    EXPECT_EQ(Squad(2).scriptOwned, 0);
    // A squad slot registers itself with the ped it points to. A registration left behind would
    // let the ped write to a slot that no longer refers to it.
    EXPECT_EQ(leader->CountTrackedPointers(), 0) << "the slot was untracked";
}

TEST_F(PedSquadTest, EnlistingLeadingAndLeaving)
{
    const int32_t index = CPedSquad::Allocate();
    CPedSquad& squad = Squad(index);
    // A script-owned squad hands out no random props, which keeps this test independent of the
    // random generator.
    squad.scriptOwned = 1;
    CPedEntity* leader = PedAt(0, 0);
    CPedEntity* a = PedAt(1, 0);
    // A non-zero table makes it visible that joining moves the ped's own table to
    // savedDecisionTable and that leaving brings it back.
    leader->mind->decisionTable = 3;
    squad.AppointLeader(leader);
    EXPECT_EQ(squad.LeaderPed(), leader);
    EXPECT_EQ(leader->mind->decisionTable, 0) << "its own table is parked";
    EXPECT_EQ(leader->mind->savedDecisionTable, 3);

    // Were the leader enlisted as well, it would fill two places and be counted twice.
    squad.Enlist(leader);
    EXPECT_EQ(squad.FollowerTotal(), 0) << "the leader of the same squad is not enlisted";
    CPedEntity* followers[7];
    for (int32_t i = 0; i < 7; ++i) {
        // The followers are enlisted in order into an empty squad, so followers[i] sits in slot i.
        // The checks on slots 0 and 3 below rely on this.
        followers[i] = i == 0 ? a : PedAt(2.0f + static_cast<float>(i), 0);
        squad.Enlist(followers[i]);
    }
    squad.Enlist(a);
    EXPECT_EQ(squad.FollowerTotal(), 7);
    CPedEntity* eighth = PedAt(9, 0);
    squad.Enlist(eighth);
    EXPECT_FALSE(squad.Contains(eighth)) << "seven followers fill the squad";

    // A ped leading another squad joins this one too.
    Squad(CPedSquad::Allocate()).AppointLeader(eighth);
    // Slot 3 is the one gap after this, so the newcomer must land there.
    squad.Expel(followers[3]);
    squad.Enlist(eighth);
    EXPECT_EQ(squad.PedInSlot(3), eighth);
    EXPECT_TRUE(IsLeaderOfAnySquad(eighth));
    // The ped is now a follower here and the leader of a squad allocated later. The search goes by
    // index, so the lower one wins even though the ped leads the other.
    EXPECT_EQ(FindSquadOfPed(eighth), &squad) << "the first squad in index order";

    // A follower appointed leader leaves its slot; the old leader leaves the squad.
    squad.AppointLeader(a);
    EXPECT_EQ(squad.LeaderPed(), a);
    EXPECT_EQ(squad.PedInSlot(0), nullptr);
    EXPECT_FALSE(squad.Contains(leader));
    EXPECT_EQ(leader->mind->decisionTable, 3) << "its own table is back";
    // Before the change there were 1 leader and 7 followers, 8 in all. The old leader left and a
    // follower moved up, which leaves 1 + 6 = 7.
    EXPECT_EQ(squad.MemberTotal(), 7);

    // Leaving a squad: the squad blip goes; leaving a player's squad is remembered.
    CPedEntity* player = PedAt(0, 1, 0);
    // The ped is tied to player record 0 before it leads, so that the squad counts as a player's
    // squad when a follower leaves.
    player->playerData = &CPlayerRecord::ms_players[0].playerData;
    squad.AppointLeader(player);
    followers[1]->SetPedFlag(kSquadBlip, true);
    CRadarMap::Init();
    const int32_t blip = CRadarMap::AddBlipForEntity(BLIP_PED, CEntityPools::PedHandle(followers[1]), 0, 3, "T");
    // One call has three effects: it clears the blip flag, removes the radar blip so that its
    // handle no longer resolves, and sets the flag for having left a player's squad.
    squad.Expel(followers[1]);
    EXPECT_FALSE(followers[1]->HasPedFlag(kSquadBlip));
    EXPECT_EQ(CRadarMap::GetBlipIndex(blip), -1);
    EXPECT_TRUE(followers[1]->HasPedFlag(kLeftPlayerSquad));
    squad.Enlist(followers[1]);
    EXPECT_FALSE(followers[1]->HasPedFlag(kLeftPlayerSquad)) << "joining the player's squad again";
    squad.ClearMembers();
    // The data belongs to the static player record, so the ped is detached from it before the
    // world goes away.
    player->playerData = nullptr;

    // A destroyed member empties its slot by itself.
    CPedEntity* shortLived = new CPedEntity(7);
    // ClearMembers removed the leader too, so this ped is the only member. The test deletes it
    // itself, and the tracked pointer in the slot must become null without a call to Expel.
    squad.Enlist(shortLived);
    EXPECT_EQ(squad.MemberTotal(), 1);
    delete shortLived;
    EXPECT_EQ(squad.MemberTotal(), 0);
}

TEST_F(PedSquadTest, TheMembershipUpdateDropsTheDeadAndTheStrays)
{
    // The first two rows bracket the distance limit, one just beyond it and one just inside. The
    // other two show that a different area or the keep flag overrides a distance of 500.
    struct Case {
        const char* what;
        float distance;
        uint8_t area;
        bool keep, stays;
    } cases[] = {
        {"61 units away", 61.0f, 0, false, false},
        {"59 units away", 59.0f, 0, false, true},
        {"far away in another area", 500.0f, 3, false, true},
        {"far away with the keep flag", 500.0f, 0, true, true},
    };
    for (const Case& c : cases) {
        const int32_t index = CPedSquad::Allocate();
        CPedSquad& squad = Squad(index);
        CPedEntity* leader = PedAt(0, 0);
        // The leader stands at the origin, so the y coordinate is the distance between the two.
        CPedEntity* follower = PedAt(0, c.distance);
        follower->m_area = c.area;
        follower->SetPedFlag(kKeepAtAnyDistance, c.keep);
        squad.AppointLeader(leader);
        squad.Enlist(follower);
        squad.Update();
        EXPECT_EQ(squad.HasFollower(follower), c.stays) << c.what;
        // Freeing the squad gives the next case an empty one, so no follower carries over.
        CPedSquad::Disband(index);
    }

    // A dead player stays leader; a dead ped leader makes way for the lowest follower.
    const int32_t index = CPedSquad::Allocate();
    CPedSquad& squad = Squad(index);
    CPedEntity* player = PedAt(0, 0, 0);
    CPedEntity* dead = PedAt(1, 0);
    CPedEntity* low = PedAt(2, 0);
    CPedEntity* high = PedAt(3, 0);
    squad.AppointLeader(player);
    squad.Enlist(dead);
    squad.Enlist(low);
    squad.Enlist(high);
    // The dead follower is in slot 0, with low in slot 1 and high in slot 2. Dropping it does not
    // move the others up, as the check of slot 1 below shows.
    dead->pedState = PED_DEAD;
    player->pedState = PED_DIE;
    squad.Update();
    EXPECT_EQ(squad.LeaderPed(), player);
    EXPECT_FALSE(squad.Contains(dead));
    EXPECT_EQ(squad.FollowerTotal(), 2);

    CPedEntity* pedLeader = PedAt(0, 1);
    squad.AppointLeader(pedLeader);
    // The player left when this ped was appointed. Its death therefore leaves no leader, and low
    // moves from slot 1 to the lead, with high as the one remaining follower.
    pedLeader->pedState = PED_DEAD;
    squad.Update();
    EXPECT_EQ(squad.LeaderPed(), low) << "the follower of the lowest occupied slot";
    EXPECT_EQ(squad.PedInSlot(1), nullptr);
    EXPECT_EQ(squad.FollowerTotal(), 1);

    // The per-frame pass frees a squad left without members.
    squad.ClearMembers();
    // ClearMembers empties the slots but leaves the squad allocated; the update pass is what
    // releases the entry.
    CPedSquad::UpdateAll();
    EXPECT_EQ(CPedSquad::squadInUse[index], 0);
}

TEST_F(PedSquadTest, AnUnarmedPedJoiningAPopulationSquadMayTakeAProp)
{
    CPedSquad::cigaretteModel = static_cast<uint16_t>(world.BoxModel(CVec3(0, 0, 0), CVec3(0.1f, 0.1f, 0.1f)));
    CPedSquad::bottleModel = static_cast<uint16_t>(world.BoxModel(CVec3(0, 0, 0), CVec3(0.2f, 0.2f, 0.2f)));
    bool seen[3] = {};
    // Seeds are tried until each of the three outcomes has come up once. The final check fails if
    // 199 seeds were not enough.
    for (uint32_t seed = 1; seed < 200 && !(seen[0] && seen[1] && seen[2]); ++seed) {
        GameRandomSeed(seed);
        // Repeats the roll made on joining: the low 16 bits are scaled to 0..99. For example
        // 0x8000 is 32768 / 65536 * 100 = 50, which falls in 33..65 and means the bottle; 0..32
        // means the cigarette and 66..99 no prop.
        const int32_t roll = static_cast<int32_t>(static_cast<float>(GameRandom() & 0xFFFF) / 65536.0f * 100.0f);
        const int32_t kind = roll <= 32 ? 0 : (roll <= 65 ? 1 : 2);
        if (seen[kind])
            continue;
        seen[kind] = true;
        const int32_t index = CPedSquad::Allocate();
        CPedEntity* ped = PedAt(0, 0);
        // Seeding again after the ped exists makes the first draw inside Enlist the one predicted
        // above, whatever was drawn in between.
        GameRandomSeed(seed);
        Squad(index).Enlist(ped);
        const CWorldEntity* prop = ped->GetCarriedObject();
        const int32_t expected = kind == 0 ? CPedSquad::cigaretteModel : (kind == 1 ? CPedSquad::bottleModel : -1);
        EXPECT_EQ(prop ? prop->m_modelIndex : -1, expected) << "roll " << roll;
        CPedSquad::Disband(index);
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);

    // Never for a script-owned squad or an armed ped, whatever the roll.
    for (uint32_t seed = 1; seed < 20; ++seed) {
        const int32_t index = CPedSquad::Allocate();
        // The flag is on while the unarmed ped joins and off when the armed one does. Each ped
        // thus has a single reason for getting no prop, and both rules are tested separately.
        Squad(index).scriptOwned = 1;
        CPedEntity* ped = PedAt(0, 0);
        CPedEntity* armed = PedAt(1, 0);
        armed->CurrentWeapon().weaponType = 22;
        GameRandomSeed(seed);
        Squad(index).AppointLeader(ped);
        Squad(index).scriptOwned = 0;
        Squad(index).Enlist(armed);
        EXPECT_EQ(ped->GetCarriedObject(), nullptr);
        EXPECT_EQ(armed->GetCarriedObject(), nullptr);
        CPedSquad::Disband(index);
    }
}

TEST_F(PedSquadTest, PopulationSquadsSwitchTablesWithTheMissionState)
{
    const int32_t population = CPedSquad::Allocate();
    const int32_t script = CPedSquad::Allocate();
    Squad(population).AppointLeader(PedAt(0, 0));
    Squad(script).AppointLeader(PedAt(5, 0));
    Squad(script).scriptOwned = 1;
    Squad(script).SetDecisionTable(4);
    Squad(population).SetDecisionTable(6);
    // The frames run in order on the same squads, and both the kill count and the last mission
    // state carry over, so rows cannot be reordered. The count reaches 0 + 7 = 7, then 8, then 9.
    // Only the value 8 gives table -1, and the next kill brings table 9 back.
    struct Frame {
        const char* what;
        bool onMission;
        int32_t kills;   // player kills counted before the frame
        int32_t table;
    } frames[] = {
        {"before any mission the table stays", false, 0, 6},
        {"a mission starts", true, 0, 9},
        {"7 kills", true, 7, 9},
        {"exactly 8 kills", true, 1, -1},
        {"9 kills", true, 1, 9},
        {"the mission ends", false, 0, -1},
    };
    for (const Frame& f : frames) {
        for (int32_t i = 0; i < f.kills; ++i)
            CPedSquad::CountPlayerKill();
        // The kills come before the flag is written and the pass runs, so they are counted under
        // the mission state of the previous frame.
        SetOnMission(f.onMission);
        CPedSquad::UpdateAll();
        EXPECT_EQ(Squad(population).orders.decisionTable, f.table) << f.what;
        EXPECT_EQ(Squad(script).orders.decisionTable, 4) << f.what;
    }
    // The end of the mission also resets the count, so the next mission starts from zero.
    EXPECT_EQ(CPedSquad::playerKillsThisMission, 0);
    CPedSquad::CountPlayerKill();
    EXPECT_EQ(CPedSquad::playerKillsThisMission, 0) << "kills count only during a mission";
}

TEST_F(PedSquadTest, DistanceAndWeaponQueries)
{
    const int32_t index = CPedSquad::Allocate();
    CPedSquad& squad = Squad(index);
    // Without followers the farthest distance is 0 and the nearest stays at its large starting
    // value, so callers cannot take it for a real distance.
    EXPECT_FLOAT_EQ(squad.FarthestFollowerDistance(), 0.0f);
    CPedEntity* found = nullptr;
    EXPECT_FLOAT_EQ(squad.NearestFollowerDistance(&found), 1e10f);
    CPedEntity* leader = PedAt(0, 0);
    CPedEntity* near = PedAt(3, 0);
    CPedEntity* far = PedAt(0, 8);
    CPedEntity* middle = PedAt(0, 5);
    squad.AppointLeader(leader);
    squad.Enlist(near);
    squad.Enlist(far);
    squad.Enlist(middle);
    EXPECT_FLOAT_EQ(squad.FarthestFollowerDistance(), 8.0f);
    EXPECT_FLOAT_EQ(squad.NearestFollowerDistance(&found), 3.0f);
    EXPECT_EQ(found, middle) << "the follower of the highest occupied slot";

    float d2 = 0.0f;
    // The ped asked about is itself a member and is skipped. From (0, 8) the squared distances are
    // 64 to the leader, 73 to near and 9 to middle, and the result is left squared.
    EXPECT_EQ(squad.NearestMemberTo(far, &d2), middle);
    EXPECT_FLOAT_EQ(d2, 9.0f);
    CPedSquad& alone = Squad(CPedSquad::Allocate());
    CPedEntity* single = PedAt(20, 0);
    alone.AppointLeader(single);
    // With no other member the result is null and the distance keeps its starting value of 1e8.
    EXPECT_EQ(alone.NearestMemberTo(single, &d2), nullptr);
    EXPECT_FLOAT_EQ(d2, 1e8f);

    EXPECT_TRUE(ArePedsInSameSquad(near, far));
    EXPECT_FALSE(ArePedsInSameSquad(near, single));
    EXPECT_FALSE(ArePedsInSameSquad(near, nullptr));
    EXPECT_FALSE(IsMemberOfSquadZero(single));
    EXPECT_EQ(IsMemberOfSquadZero(near), index == 0);
    // The flag is changed directly, so the members stay in their slots and the lookups differ only
    // in whether they look at the flag.
    CPedSquad::squadInUse[index] = 0;
    EXPECT_EQ(FindSquadOfPed(near), nullptr) << "a squad not in use is not searched";
    EXPECT_EQ(IsMemberOfSquadZero(near), index == 0) << "squad 0 counts in use or not";
    CPedSquad::squadInUse[index] = 1;

    // Unarmed members take on only a melee-armed ped, unless the squad belongs to the script.
    const int32_t savedFireType = CWeaponData::ms_records[22].fireType;
    // Record 22 is made a non-melee weapon whatever the loaded data says. The table is static, so
    // the old value is put back at the end.
    CWeaponData::ms_records[22].fireType = WEAPON_FIRE_MELEE + 1;
    CPedEntity* brawler = PedAt(30, 0, 4);
    brawler->CurrentWeapon().weaponType = 22;
    EXPECT_FALSE(squad.CanTakeOn(brawler));
    squad.scriptOwned = 1;
    EXPECT_TRUE(squad.CanTakeOn(brawler));
    squad.scriptOwned = 0;
    middle->CurrentWeapon().weaponType = 22;
    // One armed member is enough; the others still carry nothing.
    EXPECT_TRUE(squad.CanTakeOn(brawler));
    middle->CurrentWeapon().weaponType = 0;
    brawler->CurrentWeapon().weaponType = 0;
    EXPECT_TRUE(squad.CanTakeOn(brawler)) << "a melee-armed ped";
    CWeaponData::ms_records[22].fireType = savedFireType;
}

TEST_F(PedSquadTest, SpawningNeedsTwoPeds)
{
    EXPECT_FALSE(CPedSquad::SpawnSquad(7, 1, CVec3(0, 0, 0)));
    EXPECT_FALSE(CPedSquad::SpawnSquad(7, 0, CVec3(0, 0, 0)));
    // A refused spawn must not leave an entry allocated, as repeated failures would use up the
    // table.
    for (uint8_t inUse : CPedSquad::squadInUse)
        EXPECT_EQ(inUse, 0) << "no squad was taken";
}

} // namespace
