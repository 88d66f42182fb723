/*
 * Checks how CWaterCreatures spawns, groups, budgets and removes its creatures on a flat sea, and
 * which beach props CWaterSurface makes. The base fixture gives the small models, the water, the
 * camera and a swimming player; Frame then moves the clock far enough for a new spawn attempt and
 * runs one Update. WaterGroupTest instead stops spawning and builds a leader and a follower by
 * hand, so distances can be set exactly. The creature lists, the object count, the clock and the
 * camera are static state shared between tests, so SetUp sets them and TearDown clears the lists
 * and the count before the world goes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/camera/GameCamera.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/streaming/ModelIdTable.h"
#include "Code/worldfx/WaterCreatures.h"
#include "Code/worldfx/WaterSurface.h"
#include "tests/Code/peds/PedTestWorld.h"
#include "testkit/WaterFileWriter.h"

namespace {

// Deep flat water at height 0 everywhere (no ground: depth 100); the camera at the origin sees only what lies within
// 1 of it; a swimming player ped far from the creatures.
class WaterCreaturesTest : public ::testing::Test, public PedTestWorld {
protected:
    void SetUp() override
    {
        SetUpWorld();
        // The table is emptied first so that only the models named here have an id, each with a
        // box of 0.4 a side.
        CModelIdTable::Reset();
        const CModelIdTable::Name names[] = {
            CModelIdTable::Fish1single,   CModelIdTable::Fish2single,   CModelIdTable::Fish3single,
            CModelIdTable::Jellyfish,     CModelIdTable::Jellyfish01,   CModelIdTable::Turtle,
            CModelIdTable::Dolphin,       CModelIdTable::Beachball,     CModelIdTable::LoungeWoodUp,
            CModelIdTable::LoungeTowelUp, CModelIdTable::LoungeWoodDn,  CModelIdTable::Lotion,
            CModelIdTable::Beachtowel01,  CModelIdTable::Beachtowel02,  CModelIdTable::Beachtowel03,
            CModelIdTable::Beachtowel04,
        };
        for (CModelIdTable::Name n : names)
            CModelIdTable::ids[n] = static_cast<int16_t>(BoxModel(CVec3(-0.2f, -0.2f, -0.2f), CVec3(0.2f, 0.2f, 0.2f)));
        testkit::SetFlatWater(0.0f);
        CGameCamera::SetSphereTestRadius(1.0f);
        CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, -2.0f);
        player = Ped(0, CVec3(0.0f, 0.0f, -500.0f));
        player->playerData = &CPlayerRecord::ms_players[0].playerData;
        // More than 50 counts as swimming, so 100 lets creatures spawn from the first frame.
        player->playerData->submersion = 100;
        CPlayerRecord::ms_players[0].ped = player;
        CObjectEntity::temporaryCount = 0;
        // lastSpawnTime starts at 0, so at 100000 the first attempt is already due.
        CFrameClock::gameTimeMs = 100000;
        currentArea = 0;
        CWaterCreatures::Init();
    }
    void TearDown() override
    {
        // Creatures hold world objects, so they are removed while the world and its pools still
        // exist.
        CWaterCreatures::RemoveAll();
        // The data is part of the static player record and not the ped's own, so the ped's pointer
        // to it is dropped before the world is torn down.
        player->playerData = nullptr;
        CObjectEntity::temporaryCount = 0;
        CGameCamera::SetSphereTestRadius(0.0f);
        CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, 0.0f);
        testkit::ClearWater();
        CWaterSurface::Clear();
        CModelIdTable::Reset();
        TearDownWorld();
    }

    // One frame 1001 ms after the last.
    void Frame(float dt = 0.02f)
    {
        // 1001 ms is the shortest step that allows another spawn attempt, since a gap of exactly
        // 1000 is refused.
        CFrameClock::gameTimeMs += 1001;
        CWaterCreatures::Update(dt);
    }

    static std::vector<CWaterCreature*> Active()
    {
        std::vector<CWaterCreature*> out;
        // The list links nodes that sit inside the records; FromNode gets back from a node to its
        // creature.
        for (CIntrusiveListNode* n = CWaterCreatures::activeList.head; n; n = n->next)
            out.push_back(CWaterCreature::FromNode(n));
        return out;
    }

    CPedEntity* player = nullptr;
};

TEST_F(WaterCreaturesTest, SpawnsOnlyWhileThePlayerSwimsAndAttemptsAreApart)
{
    // 50 is the highest value that does not count as swimming. With 1001 ms per frame the interval
    // is never what holds the spawn back here.
    player->playerData->submersion = 50;
    for (int32_t i = 0; i < 20; ++i)
        Frame();
    EXPECT_EQ(CWaterCreatures::activeList.GetCount(), 0) << "submerged 50 is not swimming";
    EXPECT_EQ(CWaterCreatures::lastSpawnTime, 0u);

    player->playerData->submersion = 51;
    CFrameClock::gameTimeMs += 5000;
    CWaterCreatures::Update(0.02f);
    // The clock stands at 100000 + 20 x 1001 + 5000 = 125020, which becomes the stamp. An update
    // at 126020 leaves it alone, and one at 126021 replaces it. The stamp is compared, not the
    // number of creatures, because an attempt may produce none.
    const uint32_t first = CWaterCreatures::lastSpawnTime;
    EXPECT_EQ(first, CFrameClock::gameTimeMs);
    CFrameClock::gameTimeMs += 1000;
    CWaterCreatures::Update(0.02f);
    EXPECT_EQ(CWaterCreatures::lastSpawnTime, first) << "1000 ms later is too soon";
    CFrameClock::gameTimeMs += 1;
    CWaterCreatures::Update(0.02f);
    EXPECT_EQ(CWaterCreatures::lastSpawnTime, first + 1001);
}

TEST_F(WaterCreaturesTest, NothingSpawnsInViewOrInShallowWater)
{
    // A radius of 100 covers the whole ring of spawn points, 25 to 40 away.
    CGameCamera::SetSphereTestRadius(100.0f);
    for (int32_t i = 0; i < 20; ++i)
        Frame();
    EXPECT_EQ(CWaterCreatures::activeList.GetCount(), 0) << "every point is in view";

    // The view shrinks back to 1, so only the depth can stop a spawn in the second half.
    CGameCamera::SetSphereTestRadius(1.0f);
    // Ground 4.5 below the water: too shallow; the ground slab spans 60 x 60 around the origin, so the camera
    // stands far enough inside that every spawn point (25 to 40 away) is over it.
    Building(BoxModel(CVec3(-100, -100, -2), CVec3(100, 100, 0)), CVec3(0, 0, -4.5f));
    for (int32_t i = 0; i < 20; ++i)
        Frame();
    EXPECT_EQ(CWaterCreatures::activeList.GetCount(), 0) << "depth 4.5";
}

TEST_F(WaterCreaturesTest, GroupSizesFollowTheTypeAndFollowersKeepNearTheirLeader)
{
    std::map<uint8_t, std::set<int32_t>> sizes;
    // Seeding before each frame makes the run repeatable while the type and group size vary from
    // seed to seed. Seeds whose attempt yields nothing are skipped.
    for (uint32_t seed = 1; seed <= 120; ++seed) {
        GameRandomSeed(seed);
        Frame();
        const std::vector<CWaterCreature*> active = Active();
        if (active.empty())
            continue;
        // A null leader marks the leader itself; followers point straight at it and not at one
        // another.
        const CWaterCreature* leader = nullptr;
        for (const CWaterCreature* c : active)
            if (!c->leader)
                leader = c;
        ASSERT_NE(leader, nullptr);
        for (const CWaterCreature* c : active) {
            EXPECT_EQ(c->type, leader->type);
            EXPECT_EQ(c->object->ownerKind, OBJECT_OWNER_HELD);
            EXPECT_FALSE(c->object->HasFlag(ENTITY_FLAG_USES_COLLISION));
            EXPECT_TRUE(c->object->HasFlag(1ull << 20));
            // Types 3 and 4 alone carry bit 14, and the same two are left out of the depth check
            // below.
            EXPECT_EQ(c->object->HasFlag(1ull << 14), c->type == 3 || c->type == 4);
            if (c->leader) {
                EXPECT_EQ(c->leader, leader);
                EXPECT_LE(c->speed, leader->speed + 1e-4f);
            }
        }
        const float z = leader->object->GetPosition().z;
        if (leader->type != 3 && leader->type != 4) {
            // Between max(ground + 2, level - 50) and level - min depth.
            EXPECT_GE(z, -50.0f);
            EXPECT_LE(z, -CWaterCreatures::types[leader->type].minDepth);
        }
        sizes[leader->type].insert(static_cast<int32_t>(active.size()));
        // Each creature's object counts towards temporaryCount even though its owner kind is held,
        // not temporary.
        EXPECT_EQ(CObjectEntity::temporaryCount, static_cast<int16_t>(active.size()));
        // The group goes before the next seed, otherwise two groups would be counted as one.
        CWaterCreatures::RemoveAll();
        EXPECT_EQ(CObjectEntity::temporaryCount, 0);
    }
    for (const auto& [type, counts] : sizes) {
        const CWaterCreatureType& t = CWaterCreatures::types[type];
        // maxCount is exclusive unless minCount already reaches it: a range of 2 to 5 would allow
        // 2, 3 or 4, while 1 to 1 still gives one creature.
        EXPECT_GE(*counts.begin(), t.minCount) << int(type);
        EXPECT_LE(*counts.rbegin(), std::max(t.minCount, static_cast<uint8_t>(t.maxCount - 1))) << int(type);
    }
    // Guards against an empty map, with which the loop above would pass without checking anything.
    ASSERT_TRUE(sizes.count(0) || sizes.count(1) || sizes.count(2));
    if (sizes.count(6)) {
        EXPECT_EQ(sizes[6], std::set<int32_t>{1}) << "a dolphin swims alone";
    }
}

TEST_F(WaterCreaturesTest, TheAmbientBudgetStopsAGroupAfterOneCreature)
{
    // The limit is 150: the first creature raises 149 to 150, and no follower can be added after
    // it.
    CObjectEntity::temporaryCount = 149;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        GameRandomSeed(seed);
        Frame();
        EXPECT_LE(CWaterCreatures::activeList.GetCount(), 1);
        CWaterCreatures::RemoveAll();
        // Set again so that the next seed starts one below the limit, whatever this round made or
        // removed.
        CObjectEntity::temporaryCount = 149;
    }
    CObjectEntity::temporaryCount = 150;
    for (int32_t i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(CWaterCreatures::activeList.GetCount(), 0);
    // A refused attempt must not keep a record, so the free list still holds the full number.
    EXPECT_EQ(CWaterCreatures::freeList.GetCount(), CWaterCreatures::kRecordCount);
}

// Two creatures made by hand: a fish leader and its follower.
class WaterGroupTest : public WaterCreaturesTest {
protected:
    void SetUp() override
    {
        WaterCreaturesTest::SetUp();
        // With the player out of the water Update spawns nothing, and the active list holds only
        // the creatures made below.
        player->playerData->submersion = 0;
        // The leader comes first because the follower's Create takes a pointer to it.
        leader = Make(CVec3(10.0f, 0.0f, -5.0f), nullptr);
        follower = Make(CVec3(10.0f, 0.0f, -5.0f), leader);
    }
    CWaterCreature* Make(const CVec3& at, CWaterCreature* lead)
    {
        // Takes the same path as a spawn: a record leaves the free list, gets its object in
        // Create, then joins the active list. Its single node can be on one list at a time, so it
        // must be popped before it is added.
        CWaterCreature* c = CWaterCreature::FromNode(CWaterCreatures::freeList.PopHead());
        EXPECT_TRUE(c->Create(0, at, lead, 0.0f, 100.0f));
        CWaterCreatures::activeList.AddToHead(&c->node);
        return c;
    }
    CWaterCreature* leader = nullptr;
    CWaterCreature* follower = nullptr;
};

TEST_F(WaterGroupTest, AFollowerSwimsToItsPlaceAndLeavesWhenFarBehind)
{
    const CVec3 before = follower->object->GetPosition();
    // A follower's place is the leader's position plus its own leaderOffset, so the length taken
    // below is the gap it has to close.
    const CVec3 target = leader->object->GetPosition() + follower->leaderOffset;
    const float distance = (target - before).Length();
    for (int32_t i = 0; i < 5; ++i)
        CWaterCreatures::Update(0.02f);
    const CVec3 lead = leader->object->GetPosition();
    // The leader swims on during the five updates, so the gap may grow a little; 1.0 is the slack
    // for that.
    EXPECT_LT((lead + follower->leaderOffset - follower->object->GetPosition()).Length(), distance + 1.0f);
    EXPECT_EQ(follower->leader, leader);

    // 5 x 3 = 15 is the limit: 14 stays in the group, 16 leaves it.
    follower->object->SetPosition(lead + follower->leaderOffset + CVec3(0.0f, 14.0f, 0.0f));
    // With no speed and a time step of 0 the follower stays where it was put, so the gap tested is
    // the one set here.
    follower->speed = 0.0f;
    CWaterCreatures::Update(0.0f);
    EXPECT_EQ(follower->leader, leader);
    follower->object->SetPosition(leader->object->GetPosition() + follower->leaderOffset + CVec3(0.0f, 16.0f, 0.0f));
    CWaterCreatures::Update(0.0f);
    EXPECT_EQ(follower->leader, nullptr) << "a straggler leads itself";
}

TEST_F(WaterGroupTest, AGroupGoesOnlyWhenAllOfItIsFarFromTheCamera)
{
    leader->speed = 0.0f;
    follower->speed = 0.0f;
    // The leader 61 from the camera, the follower 59: both stay.
    CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, 0.0f);
    leader->object->SetPosition(CVec3(61.0f, 0.0f, 0.0f));
    follower->object->SetPosition(CVec3(59.0f, 0.0f, 0.0f));
    // The offset matches the positions, 61 - 2 = 59, so the follower is exactly in place and
    // cannot drop out as a straggler.
    follower->leaderOffset = CVec3(-2.0f, 0.0f, 0.0f);
    CWaterCreatures::Update(0.0f);
    EXPECT_EQ(CWaterCreatures::activeList.GetCount(), 2);
    // Both beyond 60: the whole group goes and its objects with it.
    CGameCamera::cameraMatrix.position = CVec3(-10.0f, 0.0f, 0.0f);
    // The camera is now 71 from the leader and 69 from the follower.
    CWaterCreatures::Update(0.0f);
    EXPECT_EQ(CWaterCreatures::activeList.GetCount(), 0);
    EXPECT_EQ(CWaterCreatures::freeList.GetCount(), CWaterCreatures::kRecordCount);
    EXPECT_EQ(CObjectEntity::temporaryCount, 0);
    // An empty pool shows that the objects were deleted and not merely let go by their records.
    EXPECT_EQ(CEntityPools::ms_objectPool->CountInUse(), 0);
}

TEST_F(WaterGroupTest, FreeUnseenTakesOnlyUnseenFollowers)
{
    // This follower lacks the out-of-view flag that the other two get below.
    CWaterCreature* second = Make(CVec3(10.0f, 0.0f, -5.0f), leader);
    leader->object->m_flags |= ENTITY_FLAG_OUT_OF_VIEW;
    follower->object->m_flags |= ENTITY_FLAG_OUT_OF_VIEW;
    // Five are asked for but one qualifies: the leader is spared although it is out of view, and
    // the second follower because it is not.
    EXPECT_EQ(CWaterCreatures::FreeUnseen(5), 1);
    const std::vector<CWaterCreature*> left = Active();
    EXPECT_EQ(left.size(), 2u);
    EXPECT_NE(std::find(left.begin(), left.end(), leader), left.end());
    EXPECT_NE(std::find(left.begin(), left.end(), second), left.end());
    EXPECT_EQ(CObjectEntity::temporaryCount, 2);
}

TEST_F(WaterCreaturesTest, BeachPropsByKindAndBudget)
{
    struct Case {
        int32_t kind;
        std::set<CModelIdTable::Name> models;
        bool atRest;
    };
    // Kinds 5 and 11 pick among several models, so each case runs eight times and accepts any
    // model of its set. Kind 42 shows that a number outside the listed kinds still gives a beach
    // ball.
    const Case cases[] = {
        {1, {CModelIdTable::Beachball}, false},
        {2, {CModelIdTable::LoungeWoodUp}, false},
        {3, {CModelIdTable::LoungeTowelUp}, false},
        {4, {CModelIdTable::LoungeWoodDn}, false},
        {5, {CModelIdTable::LoungeWoodUp, CModelIdTable::LoungeWoodDn, CModelIdTable::LoungeTowelUp}, false},
        {6, {CModelIdTable::Lotion}, true},
        {8, {CModelIdTable::Beachtowel02}, true},
        {11,
         {CModelIdTable::Beachtowel01, CModelIdTable::Beachtowel02, CModelIdTable::Beachtowel03,
          CModelIdTable::Beachtowel04},
         true},
        {42, {CModelIdTable::Beachball}, false},
    };
    for (const Case& c : cases) {
        for (int32_t i = 0; i < 8; ++i) {
            CObjectEntity* o = CWaterSurface::CreateBeachProp(CVec3(1.0f, 2.0f, 3.0f), c.kind);
            ASSERT_NE(o, nullptr) << c.kind;
            bool known = false;
            for (CModelIdTable::Name n : c.models)
                known |= o->m_modelIndex == CModelIdTable::ids[n];
            EXPECT_TRUE(known) << c.kind;
            EXPECT_EQ(o->HasFlag(ENTITY_FLAG_AT_REST), c.atRest) << c.kind;
            EXPECT_EQ(o->ownerKind, OBJECT_OWNER_TEMPORARY);
            // savedWord holds a game time 43200000 ms, or twelve hours, ahead of the present.
            EXPECT_EQ(o->savedWord, CFrameClock::gameTimeMs + 43200000u);
            EXPECT_EQ(o->GetPosition().z, 3.0f);
            EXPECT_EQ(CObjectEntity::temporaryCount, 1);
            // The test owns the returned prop. It leaves the grid before it is deleted, so the
            // grid keeps no pointer to a dead object; the deletion brings the count back to 0.
            CWorldGrid::RemoveEntity(o);
            delete o;
            EXPECT_EQ(CObjectEntity::temporaryCount, 0);
        }
    }
    // Towels stop at a lower count than other props: at 145 a towel is refused while the lotion is
    // still made, and at 150 the lotion is refused too.
    CObjectEntity::temporaryCount = 145;
    EXPECT_EQ(CWaterSurface::CreateBeachProp(CVec3(0, 0, 0), 11), nullptr) << "no towel at 145";
    CObjectEntity* lotion = CWaterSurface::CreateBeachProp(CVec3(0, 0, 0), 6);
    ASSERT_NE(lotion, nullptr);
    CWorldGrid::RemoveEntity(lotion);
    delete lotion;
    CObjectEntity::temporaryCount = 150;
    EXPECT_EQ(CWaterSurface::CreateBeachProp(CVec3(0, 0, 0), 6), nullptr);
}

} // namespace
