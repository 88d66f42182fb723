/*
 * Tests when police and news helicopters come, what mission they get, how they leave or go down,
 * and how their search lights are drawn. The first fixture points player record 0 at its own
 * wanted state, and its tests then change the level and the game clock and run the manager's
 * update. The second swaps the immediate-mode transform and render pipelines for one-node
 * recorders that copy every cone into `g_cones`, where its tests read the geometry back. Both
 * fixtures change global state, so their TearDown functions put it back before the base fixture's
 * own TearDown runs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/WorldGrid.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/WantedState.h"
#include "Code/paths/DriveMissions.h"
#include "Code/render/GamePipelines.h"
#include "Code/scene/SgIm3d.h"
#include "Code/scene/SgPipeline.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/vehicles/HelicopterEntity.h"
#include "Code/vehicles/PoliceHeliManager.h"
#include "Code/worldfx/CoronaRegistry.h"
#include "Code/worldfx/ShadowStore.h"
#include "Code/worldfx/WeatherSystem.h"
#include "testkit/CoronaRecorder.h"
#include "tests/Code/vehicles/CarTestWorld.h"

namespace {

constexpr float kPi = 3.14159265f;

// Marks a model as loaded or not by writing straight into the streamer's record, so no streaming
// takes place. GetRecord hands out a const reference, hence the cast.
void SetModelLoaded(int32_t id, bool loaded)
{
    CResourceRecord& r = const_cast<CResourceRecord&>(CResourceStreamer::GetRecord(id));
    r.state = loaded ? RESSTATE_LOADED : RESSTATE_NOT_LOADED;
    r.flags = 0;
}

// Provides a player at (100, 200, 10) with both helicopter models marked as loaded and the manager
// freshly initialised. Tests change `wanted` directly because the player record points at it.
class PoliceHeliManagerTest : public CarTestWorld {
protected:
    void SetUp() override
    {
        CarTestWorld::SetUp();
        CWorldGrid::Initialise();
        Model(CPoliceHeliManager::kPoliceModel);
        Model(CPoliceHeliManager::kNewsModel);
        SetModelLoaded(CPoliceHeliManager::kPoliceModel, true);
        SetModelLoaded(CPoliceHeliManager::kNewsModel, true);
        std::destroy_at(&wanted), std::construct_at(&wanted);   // a fresh state (the radio emitter is not copied)
        savedWanted = CPlayerRecord::ms_players[0].playerData.wanted;   // a player made earlier owns it
        // The record now points into this fixture object, so TearDown has to put the saved pointer
        // back before the fixture is destroyed.
        CPlayerRecord::ms_players[0].playerData.wanted = &wanted;
        player = Player();
        player->EnsureMatrix();
        player->SetPosition(CVec3(100.0f, 200.0f, 10.0f));
        // Paired with the RemoveEntity in TearDown, which must come before the player is deleted
        // or the grid would keep a pointer to freed memory.
        CWorldGrid::AddEntity(player);
        currentArea = 0;
        CPoliceHeliManager::Init();
    }
    void TearDown() override
    {
        // The references held by the manager's slots are released first, while the helicopters
        // they point to still exist; the sweep below then deletes those helicopters.
        for (CHelicopterEntity*& slot : CPoliceHeliManager::helis)
            UntrackRef(slot);
        // Goes through the whole vehicle pool instead of the manager's slots, because some
        // helicopters have no slot: a wreck whose slot was emptied stays in the pool, and tests
        // also call CreatePoliceHeli directly.
        for (int32_t i = 0; i < CEntityPools::ms_vehiclePool->m_count; ++i) {
            if (!CEntityPools::ms_vehiclePool->IsInUse(i))
                continue;
            CWorldEntity* v = static_cast<CWorldEntity*>(CEntityPools::ms_vehiclePool->Slot(i));
            // Leaves the grid before the delete, so no sector list is left with a dead entity.
            CWorldGrid::RemoveEntity(v);
            delete v;
        }
        // The sweep has already deleted whatever vehicles were in the pool, so the list is emptied
        // before the base TearDown runs.
        m_cars.clear();
        CWorldGrid::RemoveEntity(player);
        // Cleared before the delete, so the record never holds a pointer to a freed ped.
        CPlayerRecord::ms_players[0].ped = nullptr;
        delete player;
        CPlayerRecord::ms_players[0].playerData.wanted = savedWanted;
        SetModelLoaded(CPoliceHeliManager::kPoliceModel, false);
        SetModelLoaded(CPoliceHeliManager::kNewsModel, false);
        CWorldGrid::Shutdown();
        CarTestWorld::TearDown();
    }

    int32_t Occupied() const
    {
        int32_t n = 0;
        for (CHelicopterEntity* h : CPoliceHeliManager::helis)
            n += h != nullptr;
        return n;
    }
    // One manager update a spawn interval later.
    void Tick()
    {
        CFrameClock::gameTimeMs += 15001;
        CPoliceHeliManager::Update();
    }
    // The random byte a seed gives for the spawn angle: the draw after those of the helicopter's construction.
    static int32_t AngleByte(uint32_t seed)
    {
        GameRandomSeed(seed);
        // Building a helicopter uses up random numbers, so one is built and dropped here to bring
        // the generator to the point where the spawn angle is drawn. The model and the creation
        // source 4 match those of a spawned police helicopter.
        delete new CHelicopterEntity(CPoliceHeliManager::kPoliceModel, 4);
        return GameRandom() & 255;
    }

    CWantedState wanted;
    CWantedState* savedWanted = nullptr;
    CPedEntity* player = nullptr;
};

TEST_F(PoliceHeliManagerTest, HelicoptersComeByWantedLevelAndSurplusOnesFlyOffHigh)
{
    wanted.level = 2;
    // The clock has moved past the spawn interval, so the empty result comes from level 2 and not
    // from the timer.
    Tick();
    EXPECT_EQ(Occupied(), 0);

    wanted.level = 3;
    Tick();
    ASSERT_EQ(Occupied(), 1);
    CHelicopterEntity* first = CPoliceHeliManager::helis[0];
    EXPECT_EQ(first->m_modelIndex, CPoliceHeliManager::kPoliceModel);
    EXPECT_EQ(first->driveState.driveMission, DriveMission::HeliToEntity);
    EXPECT_EQ(first->driveState.cruiseSpeed, 70);
    EXPECT_FLOAT_EQ(first->flightHeight, 20.0f);
    EXPECT_FLOAT_EQ(first->minGroundClearance, 12.0f);
    EXPECT_EQ(first->driveState.targetEntity, player);
    EXPECT_EQ(first->creationSource, 4);
    EXPECT_EQ(first->GetStatus(), VEHICLE_STATUS_PHYSICS);
    EXPECT_FLOAT_EQ(first->rotorSpeed, 0.165f);
    // Another full interval passes at the same level, which shows that level 3 is capped at one
    // helicopter and not merely waiting for the timer.
    Tick();
    EXPECT_EQ(Occupied(), 1) << "one helicopter at level 3";

    // At level 4 a second police helicopter joins (no news permission); back at 3 the second flies off.
    wanted.level = 4;
    Tick();
    ASSERT_EQ(Occupied(), 2);
    CHelicopterEntity* second = CPoliceHeliManager::helis[1];
    EXPECT_EQ(second->m_modelIndex, CPoliceHeliManager::kPoliceModel);
    wanted.level = 3;
    // Update is called without moving the clock: surplus helicopters are sent away at once,
    // whatever the spawn timer says. Slot 0 keeps its mission and slot 1 is the one released.
    CPoliceHeliManager::Update();
    EXPECT_EQ(first->driveState.driveMission, DriveMission::HeliToEntity);
    EXPECT_EQ(second->driveState.driveMission, DriveMission::HeliFleePlayer);
    EXPECT_FLOAT_EQ(second->flightHeight, 100.0f);
    EXPECT_FLOAT_EQ(second->minGroundClearance, 100.0f);

    // Police held off by the suppression bits, an interior or the mission script: both leave.
    wanted.flags = 1;
    // The level is still 3, so the flag alone makes the first helicopter leave.
    CPoliceHeliManager::Update();
    EXPECT_EQ(first->driveState.driveMission, DriveMission::HeliFleePlayer);
}

TEST_F(PoliceHeliManagerTest, AfterInitTheFirstHelicopterComesWhateverTheOldSpawnTime)
{
    // A game played far past the current clock left its next spawn time behind; a new game starts afresh.
    CPoliceHeliManager::nextSpawnTime = CFrameClock::gameTimeMs + 1000000;
    CPoliceHeliManager::Init();
    EXPECT_EQ(CPoliceHeliManager::nextSpawnTime, 0u);
    wanted.level = 3;
    // One millisecond is enough here, since Init has set the next spawn time to 0. Without that
    // reset the update would still be waiting for a time about 1000 seconds ahead.
    CFrameClock::gameTimeMs += 1;
    CPoliceHeliManager::Update();
    EXPECT_EQ(Occupied(), 1);
}

TEST_F(PoliceHeliManagerTest, AtLevelFourWithPermissionTheSecondHelicopterIsTheNews)
{
    wanted.level = 4;
    CWantedState::helicopterPermission = 1;
    // The first update can bring just the police helicopter, even with permission given. The news
    // one takes slot 1 an interval later, once slot 0 holds a live police helicopter.
    Tick();
    ASSERT_EQ(Occupied(), 1);
    EXPECT_EQ(CPoliceHeliManager::helis[0]->m_modelIndex, CPoliceHeliManager::kPoliceModel)
        << "no news helicopter without a live police one";
    Tick();
    ASSERT_EQ(Occupied(), 2);
    CHelicopterEntity* news = CPoliceHeliManager::helis[1];
    EXPECT_EQ(news->m_modelIndex, CPoliceHeliManager::kNewsModel);
    EXPECT_EQ(news->driveState.driveMission, DriveMission::HeliFollowEntityCareful);
    EXPECT_EQ(news->driveState.cruiseSpeed, 35);
    EXPECT_FLOAT_EQ(news->flightHeight, 30.0f);
    EXPECT_FLOAT_EQ(news->minGroundClearance, 27.0f);
    // A static member, so it is not part of the `wanted` object that SetUp rebuilds and is put
    // back here.
    CWantedState::helicopterPermission = 0;
}

TEST_F(PoliceHeliManagerTest, NoHelicoptersIndoorsInBadWeatherOrWhenTheScriptSwitchesThemOff)
{
    // Level 5 would call for helicopters at every tick below, so an empty result is due to the
    // area, the switch or the weather, which are tried one at a time.
    wanted.level = 5;
    currentArea = 3;
    Tick();
    currentArea = 0;
    CPoliceHeliManager::SetEnabled(false);
    Tick();
    CPoliceHeliManager::SetEnabled(true);
    CWeatherSystem::newWeatherType = 19;
    Tick();
    CWeatherSystem::newWeatherType = 0;
    EXPECT_EQ(Occupied(), 0);
    // With all three conditions lifted a helicopter comes after one interval, which shows that the
    // earlier ticks were really blocked.
    Tick();
    EXPECT_EQ(Occupied(), 1);
}

TEST_F(PoliceHeliManagerTest, SpawnPointsOffTheMapAreMirroredAndThoseNearTheAirBaseReplaced)
{
    // A seed whose angle puts the point past x = 3000 from a player at x = 2900.
    uint32_t seed = 1;
    // A byte of at most 30 gives an angle of at most 30 * 0.02453125 = 0.736 radians, whose cosine
    // is about 0.741. The point is then at least 185 units east of the player, at x = 3085 or
    // more, which is past 3000.
    while (AngleByte(seed) > 30)
        ++seed;
    const float e = static_cast<float>(AngleByte(seed)) * 0.02453125f;
    player->SetPosition(CVec3(2900.0f, 0.0f, 10.0f));
    // Seeded again because AngleByte used up the draws; CreatePoliceHeli now gets the same
    // sequence and so the same angle byte.
    GameRandomSeed(seed);
    CHelicopterEntity* heli = CPoliceHeliManager::CreatePoliceHeli(player, false);
    ASSERT_NE(heli, nullptr);
    // Mirroring adds half a turn to the angle, which puts the point on the other side of the
    // player. For byte 0 it moves from x = 3150 to x = 2650, still 250 units away.
    EXPECT_NEAR(heli->GetPosition().x, 2900.0f + 250.0f * std::cos(e + kPi), 1e-2f);
    EXPECT_NEAR(heli->GetPosition().y, 250.0f * std::sin(e + kPi), 1e-2f);
    EXPECT_NEAR(heli->GetPosition().z, 60.0f, 1e-3f);
    // It faces the player.
    const CVec3 toPlayer = player->GetPosition() - heli->GetPosition();
    // Compared with the horizontal distance, as the helicopter starts 50 units above the player
    // and a level nose cannot point down at him. The factor 0.99 allows about 8 degrees of error.
    EXPECT_GT(CVec3::Dot(heli->GetFullMatrix().forward, toPlayer), 0.99f * toPlayer.Length2D());

    player->SetPosition(CVec3(-2322.0f, -1653.0f, 10.0f));
    CHelicopterEntity* high = CPoliceHeliManager::CreatePoliceHeli(player, true);
    ASSERT_NE(high, nullptr);
    // The replaced point lies straight above the player instead of 250 units to the side.
    EXPECT_FLOAT_EQ(high->GetPosition().x, -2322.0f);
    EXPECT_FLOAT_EQ(high->GetPosition().y, -1653.0f);
    EXPECT_FLOAT_EQ(high->GetPosition().z, 560.0f);
    player->SetPosition(CVec3(-2322.0f, -1653.0f, 400.0f));
    // There is a ceiling: the 550 units added to the player's height of 10 would give 950 from
    // 400, but the result stops at 600.
    EXPECT_FLOAT_EQ(CPoliceHeliManager::CreatePoliceHeli(player, true)->GetPosition().z, 600.0f);
}

TEST_F(PoliceHeliManagerTest, HelicoptersFlyingOffAreDeletedBeyondAHundredAndSeventyUnits)
{
    wanted.level = 3;
    Tick();
    ASSERT_EQ(Occupied(), 1);
    CHelicopterEntity* heli = CPoliceHeliManager::helis[0];
    // Set by hand, since at level 3 the manager would keep its one helicopter on the player.
    // Update leaves this mission alone, and the distance check applies to it.
    heli->driveState.driveMission = DriveMission::HeliFleePlayer;
    // The offset is straight up, so the horizontal distance is 0 and it is the height that counts:
    // 169 keeps the helicopter and 171 deletes it.
    heli->SetPosition(player->GetPosition() + CVec3(0.0f, 0.0f, 169.0f));
    // Counted before the deletion, to show that the helicopter itself goes and not just its slot.
    const int32_t vehicles = CEntityPools::ms_vehiclePool->CountInUse();
    CPoliceHeliManager::Update();
    EXPECT_EQ(CPoliceHeliManager::helis[0], heli);
    heli->SetPosition(player->GetPosition() + CVec3(0.0f, 0.0f, 171.0f));
    CPoliceHeliManager::Update();
    EXPECT_EQ(Occupied(), 0);
    EXPECT_EQ(CEntityPools::ms_vehiclePool->CountInUse(), vehicles - 1);

    // A wrecked one is only forgotten, and told to fly off.
    Tick();
    ASSERT_EQ(Occupied(), 1);
    CHelicopterEntity* wreck = CPoliceHeliManager::helis[0];
    wreck->m_physicalFlags |= 1u << 29;
    CPoliceHeliManager::Update();
    EXPECT_EQ(Occupied(), 0);
    EXPECT_EQ(wreck->driveState.driveMission, DriveMission::HeliFleePlayer);
    // Still in the pool, unlike the one deleted above, so the `wreck` pointer remains valid for
    // these checks.
    EXPECT_TRUE(CEntityPools::ms_vehiclePool->IsInUse(CEntityPools::ms_vehiclePool->IndexOf(wreck)));
}

TEST_F(PoliceHeliManagerTest, AShotThroughThePilotDownsTheHelicopterButASteepOneNeverHits)
{
    wanted.level = 3;
    Tick();
    CHelicopterEntity* heli = CPoliceHeliManager::helis[0];
    heli->vehicleFlags |= VehicleFlag::canBeDamaged;
    // The pilot's place in the helicopter's own axes, turned into a world point so the shots can
    // be laid around it whichever way the helicopter faces.
    const CVec3 pilot = heli->LocalToWorld(-0.43f, 1.49f, 1.5f);

    // Rising more than half its length: never tested.
    EXPECT_FALSE(CPoliceHeliManager::TestShotHitsPilot(pilot - CVec3(1.0f, 0.0f, 2.0f), pilot + CVec3(1.0f, 0.0f, 2.0f)));
    heli->m_physicalFlags |= PHYS_IMMUNE_TO_BULLETS;
    // A level shot through the pilot's exact position, so it is the immunity flag alone that stops
    // it.
    EXPECT_FALSE(CPoliceHeliManager::TestShotHitsPilot(pilot - CVec3(5.0f, 0.0f, 0.0f), pilot + CVec3(5.0f, 0.0f, 0.0f)));
    heli->m_physicalFlags &= ~PHYS_IMMUNE_TO_BULLETS;
    EXPECT_FALSE(CPoliceHeliManager::TestShotHitsPilot(pilot + CVec3(-5.0f, 1.0f, 0.0f), pilot + CVec3(5.0f, 1.0f, 0.0f)))
        << "a metre off";
    // Rises 2 units over a length of about 10.2, well under half, and passes 0.5 from the pilot,
    // where the shot 1.0 away missed. It comes last because a hit changes the helicopter's
    // mission.
    EXPECT_TRUE(CPoliceHeliManager::TestShotHitsPilot(pilot + CVec3(-5.0f, 0.5f, -1.0f), pilot + CVec3(5.0f, 0.5f, 1.0f)));
    EXPECT_EQ(heli->driveState.driveMission, DriveMission::FallingSpinB);
    EXPECT_EQ(heli->ropeDescentsLeft, 0);
    // Only the size is checked, as the sign may go either way.
    EXPECT_FLOAT_EQ(std::fabs(heli->pilotHit), 0.05f);
}

// ---- Search lights ----

struct DrawnCone {
    std::vector<SgIm3DVertex> vertices;
    int32_t primType = 0;
    uint32_t indexCount = 0;
    std::vector<uint16_t> indices;
};
std::vector<DrawnCone> g_cones;

// Starts a new cone for each batch. The vertices are copied, so the checks do not depend on the
// batch's buffer once the draw is over.
int32_t RecordTransform(SgPipelineNode*, const SgPipelineNodeParam* params)
{
    const auto* batch = static_cast<const SgIm3DBatch*>(params->data);
    g_cones.push_back({});
    g_cones.back().vertices.assign(batch->vertices, batch->vertices + batch->numVertices);
    return 1;
}

int32_t RecordRender(SgPipelineNode*, const SgPipelineNodeParam* params)
{
    const auto* state = static_cast<const SgIm3DRenderState*>(params->data);
    // Without an entry from the transform recorder there is nothing to complete, and back() on an
    // empty vector is undefined.
    if (!g_cones.empty()) {
        g_cones.back().primType = state->primType;
        g_cones.back().indexCount = state->numIndices;
        g_cones.back().indices.assign(state->indices, state->indices + state->numIndices);
    }
    return 1;
}

// Draws search lights through recording pipelines, with the day and night factor at 1 unless a
// test changes it.
class SearchLightTest : public CarTestWorld {
protected:
    void SetUp() override
    {
        CarTestWorld::SetUp();
        CWorldGrid::Initialise();
        g_cones.clear();
        renderNode = Node("render", RecordRender);
        transformNode = Node("transform", RecordTransform);
        render = OneNode(&renderNode);
        transform = OneNode(&transformNode);
        SgIm3DSetRenderPipeline(render, SG_PRIM_TRI_LIST);
        SgIm3DSetTransformPipeline(transform);
        CPoliceHeliManager::Init();
        gDayNightFactor = 1.0f;
    }
    void TearDown() override
    {
        // Detached before being destroyed, so immediate mode is not left with pointers to
        // pipelines that are gone.
        SgIm3DSetRenderPipeline(nullptr, SG_PRIM_TRI_LIST);
        SgIm3DSetTransformPipeline(nullptr);
        SgPipelineDestroy(render);
        SgPipelineDestroy(transform);
        CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, 0.0f);
        gDayNightFactor = 1.0f;
        CWorldGrid::Shutdown();
        CarTestWorld::TearDown();
    }
    static SgNodeDefinition Node(const char* name, SgNodeBodyFn body)
    {
        SgNodeDefinition d = {};
        d.name = name;
        d.methods.body = body;
        return d;
    }
    static SgPipeline* OneNode(SgNodeDefinition* def)
    {
        SgPipeline* p = SgPipelineCreate();
        SgPipelineLock(p);
        SgPipelineLockAddNodes(p, nullptr, def, nullptr);
        return SgPipelineUnlock(p);
    }
    // A light from 30 units up pointing straight down at (0, 50, 0), seen by a camera at the given horizontal
    // distance from where it ends.
    int32_t DrawFromAbove(float cameraDistance, float nearRadius)
    {
        CGameCamera::cameraMatrix.position = CVec3(cameraDistance, 50.0f, 1.7f);
        CVec3 centre, edgeA, edgeB;
        return CPoliceHeliManager::DrawSearchLight(77, true, &centre, &edgeA, &edgeB, CVec3(0.0f, 50.0f, 30.0f),
                                                   CVec3(0.0f, 50.0f, 0.0f), 20.0f, 1.0f, nearRadius);
    }

    // Members rather than locals of SetUp, because the pipelines are built from their addresses.
    SgNodeDefinition renderNode, transformNode;
    SgPipeline* render = nullptr;
    SgPipeline* transform = nullptr;
};

TEST_F(SearchLightTest, TheConeHasEightyTwoVerticesAndFortyOrEightyTriangles)
{
    DrawFromAbove(40.0f, 0.05f);
    DrawFromAbove(40.0f, 0.0f);
    ASSERT_EQ(g_cones.size(), 2u);
    for (const DrawnCone& cone : g_cones) {
        EXPECT_EQ(cone.vertices.size(), 82u);
        EXPECT_EQ(cone.primType, SG_PRIM_TRI_LIST);
    }
    // Vertices alternate between near and far ring, 41 pairs bounding 40 segments. With a near
    // radius each segment takes two triangles, 40 * 2 * 3 = 240 indices; at radius 0 the near ring
    // shrinks to a point and one triangle is enough, giving 120.
    EXPECT_EQ(g_cones[0].indexCount, 240u);
    EXPECT_EQ(g_cones[1].indexCount, 120u);
    // The first triangle joins near vertex 0 to far vertices 3 and 1, the far ends of the second
    // and first pairs.
    EXPECT_EQ(g_cones[1].indices[0], 0);
    EXPECT_EQ(g_cones[1].indices[1], 3);
    EXPECT_EQ(g_cones[1].indices[2], 1);
    // The far ring stops at the end point's height (3 below the aim).
    for (size_t i = 1; i < g_cones[0].vertices.size(); i += 2)
        EXPECT_NEAR(g_cones[0].vertices[i].position.z, -3.0f, 1e-3f) << i;
}

TEST_F(SearchLightTest, NearVerticesShineByTheDayNightBalanceAndFarOnesAreDark)
{
    for (float balance : {0.0f, 1.0f}) {
        g_cones.clear();
        gDayNightFactor = balance;
        DrawFromAbove(40.0f, 0.05f);
        ASSERT_EQ(g_cones.size(), 1u);
        int32_t brightest = 0;
        for (size_t i = 0; i < g_cones[0].vertices.size(); ++i) {
            const uint8_t* c = g_cones[0].vertices[i].colour;
            EXPECT_EQ(c[3], 0) << "additive";
            // Odd indices belong to the far ring, which has to fade to black for the beam to die
            // out with distance.
            if (i % 2 == 1) {
                EXPECT_EQ(c[2], 0) << i;
            }
            brightest = std::max<int32_t>(brightest, c[2]);
        }
        // By the formula, balance 0 gives 255 * 0.1 = 25.5, cut to 25, and balance 1 gives 255 *
        // 0.25 = 63.75, cut to 63.
        EXPECT_EQ(brightest, static_cast<int32_t>(255.0f * (0.15f * balance + 0.1f))) << balance;
    }
}

TEST_F(SearchLightTest, TheGroundSpotIsQueuedOnlyWithTheCameraWithinTwentyFiveUnits)
{
    CShadowStore::numFrameShadows = 0;
    CCoronaRecorder glows;
    EXPECT_EQ(DrawFromAbove(30.0f, 0.05f), 0);
    EXPECT_EQ(CShadowStore::numFrameShadows, 0);
    EXPECT_EQ(glows.Count(), 1) << "the glow is still asked for";
    EXPECT_EQ(g_cones.size(), 1u) << "and the cone drawn";

    EXPECT_EQ(DrawFromAbove(20.0f, 0.05f), 2);
    ASSERT_EQ(CShadowStore::numFrameShadows, 1);
    const CFrameShadow& spot = CShadowStore::frameShadows[0];
    // Resets just the count, so nothing stays queued for later tests; the array entry that `spot`
    // refers to can still be read below.
    CShadowStore::numFrameShadows = 0;
    EXPECT_EQ(spot.kind, 2);
    EXPECT_EQ(spot.flags & 1, 1) << "the also flag";
    EXPECT_EQ(spot.texture, CShadowStore::textures[CShadowStore::TEX_HEADLIGHT1]);
    EXPECT_NEAR(spot.position.z, 2.0f, 1e-3f) << "5 above the end";
    EXPECT_FLOAT_EQ(spot.depth, 15.0f);
    // The spot fades with camera distance and reaches 0 at 25 units. At 20 it is (1 - 0.8) * 0.5 =
    // 0.1, which gives an intensity of 25 and a red of 12.
    const float s = (1.0f - 0.04f * 20.0f) * 0.5f;
    EXPECT_EQ(spot.intensity, static_cast<int16_t>(255.0f * s));
    EXPECT_EQ(spot.red, static_cast<uint8_t>(128.0f * s));
    const std::vector<CCoronaRecorder::CRequest> seen = glows.Requests();
    // Both draws used id 77, and a single request is left to check.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].id, 77u);
    EXPECT_EQ(seen[0].flareType, 0);
    EXPECT_EQ(seen[0].reflectionType, 1);
}

TEST_F(SearchLightTest, AFifthLightInOneFrameIsDroppedAndTheFourAreDrawn)
{
    // Value-initialised, so the fields not set below start at zero.
    CSearchLightRecord r{};
    r.origin = CVec3(0.0f, 50.0f, 30.0f);
    r.aim = CVec3(0.0f, 50.0f, 0.0f);
    r.farRadius = 20.0f;
    r.intensity = 1.0f;
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_TRUE(CPoliceHeliManager::AddSearchLight(r));
    // The store holds four lights per frame; a fifth is refused with false and the count stays at
    // 4.
    EXPECT_FALSE(CPoliceHeliManager::AddSearchLight(r));
    EXPECT_EQ(CPoliceHeliManager::searchLightCount, 4u);
    CPoliceHeliManager::DrawSearchLights();
    EXPECT_EQ(g_cones.size(), 4u);
    // Drawing writes the spot's centre back into the stored record, 3 below the aim height of 0.
    EXPECT_NEAR(CPoliceHeliManager::searchLights[0].spotCentre.z, -3.0f, 1e-3f);
    CPoliceHeliManager::Update();
    EXPECT_EQ(CPoliceHeliManager::searchLightCount, 0u) << "emptied each frame";
}

} // namespace
