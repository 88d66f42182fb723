/*
 * Checks both what CTrafficLights decides for traffic and what it draws. The first fixture writes
 * a small road network through w, loads it, puts vehicles on its links and asks whether they must
 * stop or are entering a junction. The second builds on it with a light object whose model carries
 * three lamps, calls DrawLights and reads what reached the corona recorder, the shadow and sprite
 * logs and the list of dynamic lights. Both steer the lights by writing CFrameClock::gameTimeMs,
 * from which the phase follows.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/TrackedRef.h"
#include "Code/camera/GameCamera.h"
#include "testkit/CoronaRecorder.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/RestrictedAreas.h"
#include "Code/gameplay/TrafficLights.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/render/GamePipelines.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/streaming/ModelIdTable.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/CoronaRegistry.h"
#include "Code/worldfx/DynamicLights.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/FxSystem.h"
#include "Code/worldfx/ShadowStore.h"
#include "Code/worldfx/SignalSprites.h"
#include "tests/Code/paths/RoadFixture.h"
#include "testkit/ShadowLog.h"
#include "testkit/WorldEffectsLog.h"

namespace {

// Index into CCheatCodes::flags. While this flag is set the lights blink amber and hold nobody.
constexpr int32_t kRiotCheatFlag = 77;

class TrafficLightsTest : public RoadFixture {
protected:
    // Owned by the fixture: TearDown deletes the vehicles before the pools go, so tests keep plain
    // pointers and free nothing.
    std::vector<CVehicleEntity*> vehicles;

    void SetUp() override
    {
        // The road network, the pools, the matrix links and the tracked references are all ready
        // before a test makes its first vehicle. TearDown takes the network down last, after the
        // vehicles and pools.
        RoadFixture::SetUp();
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        CTrackedRefStore::Init();
        for (CPlayerRecord& r : CPlayerRecord::ms_players)
            r.Clear();
        CFrameClock::gameTimeMs = 0;
    }
    void TearDown() override
    {
        for (CVehicleEntity* v : vehicles)
            delete v;
        for (CPlayerRecord& r : CPlayerRecord::ms_players)
            r.Clear();
        CCheatCodes::flags[CTrafficLights::kAllGreenCheat] = 0;
        CCheatCodes::flags[kRiotCheatFlag] = 0;
        CFrameClock::gameTimeMs = 0;
        CMatrixLinkPool::Shutdown();
        CEntityPools::Destroy();
        RoadFixture::TearDown();
    }

    // A road from (0, 0) (node A) to (40, 0): the light's stop point is (20, 0) and the link points towards -x, so
    // lane direction +1 drives towards -x and stops on 20 < x < 32.
    uint16_t LightLink(uint16_t lightBits)
    {
        // Nodes, link and connection are written before Load, which turns them into the network
        // that is queried. The returned address is what a vehicle's drive state stores for a link.
        const int32_t a = w.AddCarNode(0, 0, 0);
        const int32_t b = w.AddCarNode(40, 0, 0);
        const int32_t link = w.AddNavLink(a, b, 1, 1, 0, lightBits);
        w.Connect(a, b, 10, 0, link);
        Load();
        return w.NavLinkAddress(link);
    }
    CVehicleEntity* Vehicle(float x, uint16_t current, int8_t direction, uint8_t status = VEHICLE_STATUS_TRAFFIC)
    {
        CVehicleEntity* v = new CVehicleEntity;
        v->SetStatus(status);
        v->SetPosition(CVec3(x, 0.0f, 0.0f));
        v->driveState.currentNavLink = current;
        v->driveState.currentLinkDir = direction;
        // 0xFFFF stands for no link, so only the current link can hold the vehicle until a test
        // fills in another.
        v->driveState.nextNavLink = 0xFFFF;
        v->driveState.previousNavLink = 0xFFFF;
        vehicles.push_back(v);
        return v;
    }
    static uint16_t Type(int32_t type) { return static_cast<uint16_t>(type << NAVLINK_LIGHT_TYPE_SHIFT); }
};

TEST_F(TrafficLightsTest, CycleGivesBothDirectionsAndThePedestrianSignal)
{
    using T = CTrafficLights;
    // A cycle lasts 32768 ms. Direction 1 is green to 10000 and amber to 12000, direction 2
    // follows 12000 ms later, and from 24000 both are red for the pedestrians. Their signal is 2
    // for wait, 0 for walk and 1 for the last 2000 ms, when it flashes. The last row lies 9999 ms
    // into the fourth cycle and so equals the second row.
    struct Row {
        uint32_t time;
        int32_t first, second, walk;
    } rows[] = {{0, T::STATE_GREEN, T::STATE_RED, 2},      {9999, T::STATE_GREEN, T::STATE_RED, 2},
                {10000, T::STATE_AMBER, T::STATE_RED, 2},  {11999, T::STATE_AMBER, T::STATE_RED, 2},
                {12000, T::STATE_RED, T::STATE_GREEN, 2},  {21999, T::STATE_RED, T::STATE_GREEN, 2},
                {22000, T::STATE_RED, T::STATE_AMBER, 2},  {23999, T::STATE_RED, T::STATE_AMBER, 2},
                {24000, T::STATE_RED, T::STATE_RED, 0},    {30767, T::STATE_RED, T::STATE_RED, 0},
                {30768, T::STATE_RED, T::STATE_RED, 1},    {32767, T::STATE_RED, T::STATE_RED, 1},
                {32768 * 3 + 9999, T::STATE_GREEN, T::STATE_RED, 2}};
    for (const Row& r : rows) {
        CFrameClock::gameTimeMs = r.time;
        EXPECT_EQ(T::LightState(1), r.first) << r.time;
        EXPECT_EQ(T::LightState(2), r.second) << r.time;
        EXPECT_EQ(T::PedestrianState(), r.walk) << r.time;
    }

    // Without the cheat direction 1 would be red at 15000, so its green below comes from the flag.
    CFrameClock::gameTimeMs = 15000;
    CCheatCodes::flags[T::kAllGreenCheat] = 1;
    EXPECT_EQ(T::LightState(1), T::STATE_GREEN);
    EXPECT_EQ(T::LightState(2), T::STATE_GREEN);
    CCheatCodes::flags[T::kAllGreenCheat] = 0;

    // A riot: amber while bit 9 of the time is clear, dark while it is set, for both directions.
    CCheatCodes::flags[kRiotCheatFlag] = 1;
    // 15360 is 30 x 512, an even multiple, so bit 9 is clear. 15872 is 31 x 512, and 15000 lies
    // between 29 x 512 and 30 x 512, so there the bit is set.
    for (const auto& [time, state] : {std::pair{15000u, T::STATE_DARK}, std::pair{15360u, T::STATE_AMBER},
                                     std::pair{15872u, T::STATE_DARK}}) {
        CFrameClock::gameTimeMs = time;
        EXPECT_EQ(T::LightState(1), state) << time;
        EXPECT_EQ(T::LightState(2), state) << time;
    }
}

TEST_F(TrafficLightsTest, ShouldStopByTypeEndPhaseAndDistance)
{
    // The stop line is at x = 20 and the range is 12 units on the side the vehicle comes from.
    // Direction 1 comes from larger x: 31.9 is 11.9 away and stops, 32.1 is out of range.
    // Direction -1 comes from smaller x, so 8.1 stops and 7.9 does not.
    struct Case {
        int32_t type;
        bool guardsBackward;
        int8_t direction;
        float x;
        uint32_t time;
        // Overrides the phase and even type 3, but does not make a vehicle stop where there is no
        // light or outside the range.
        bool alwaysStop;
        bool stops;
    } cases[] = {
        {1, false, 1, 25, 5000, false, false},    // direction 1 green
        {1, false, 1, 25, 10000, false, true},    // amber holds
        {1, false, 1, 25, 15000, false, true},
        {1, false, 1, 25, 5000, true, true},      // always stop whatever the phase
        {1, false, 1, 31.9f, 15000, false, true},
        {1, false, 1, 32.1f, 15000, false, false},   // not yet in range
        {1, false, 1, 19.9f, 15000, false, false},   // past the line
        {1, false, -1, 15, 15000, false, false},     // the light guards the other end
        {1, true, -1, 15, 15000, false, true},
        {1, true, -1, 8.1f, 15000, true, true},
        {1, true, -1, 7.9f, 15000, true, false},
        {1, true, -1, 25, 15000, true, false},
        {2, false, 1, 25, 15000, false, false},      // direction 2 green
        {2, false, 1, 25, 5000, false, true},
        {2, false, 1, 25, 22000, false, true},
        {3, false, 1, 25, 15000, false, false},      // type 3 lets everything go
        {3, false, 1, 25, 15000, true, true},
        {0, false, 1, 25, 15000, true, false},       // no light
    };
    for (const Case& c : cases) {
        // The light bits are part of the written link, so each case starts over with an emptied
        // network and a fresh writer. Vehicles of earlier cases live on until TearDown, but only
        // the new one is asked about.
        CRoadNetwork::Init();
        w = testkit::RoadNetworkWriter();
        const uint16_t link = LightLink(Type(c.type) | (c.guardsBackward ? NAVLINK_LIGHT_GUARDS_BACKWARD : 0));
        CFrameClock::gameTimeMs = c.time;
        const CVehicleEntity* v = Vehicle(c.x, link, c.direction);
        EXPECT_EQ(CTrafficLights::ShouldStop(v, c.alwaysStop), c.stops)
            << "type " << c.type << " dir " << int(c.direction) << " x " << c.x << " t " << c.time << " always "
            << c.alwaysStop;
    }
}

TEST_F(TrafficLightsTest, CheatRiotCategoriesAndTheThirdLink)
{
    const uint16_t link = LightLink(Type(1));
    CFrameClock::gameTimeMs = 15000;
    CVehicleEntity* v = Vehicle(25, link, 1);
    // Baseline for the checks below: direction 1 is red at 15000 and the vehicle is five units
    // before the line.
    ASSERT_TRUE(CTrafficLights::ShouldStop(v, false));

    CCheatCodes::flags[CTrafficLights::kAllGreenCheat] = 1;
    EXPECT_FALSE(CTrafficLights::ShouldStop(v, false)) << "all green";
    EXPECT_TRUE(CTrafficLights::ShouldStop(v, true)) << "always stop ignores the cheat";
    CCheatCodes::flags[CTrafficLights::kAllGreenCheat] = 0;
    CCheatCodes::flags[kRiotCheatFlag] = 1;
    EXPECT_FALSE(CTrafficLights::ShouldStop(v, false)) << "riot";
    CCheatCodes::flags[kRiotCheatFlag] = 0;

    // Handling categories 3 and 5 never stop.
    CCarHandling handling{};
    v->handling = &handling;
    // The category is read from the bits of modelFlags that start at bit 16. Values 2 and 4 drive
    // on even with always stop, while value 1 is held like other traffic.
    for (const auto& [byte, stops] : {std::pair{2u, false}, std::pair{4u, false}, std::pair{1u, true}}) {
        handling.modelFlags = byte << 16;
        EXPECT_EQ(CTrafficLights::ShouldStop(v, true), stops) << byte;
    }
    // handling ends with this test, while the vehicle lives until TearDown, so its pointer is
    // taken back here.
    v->handling = nullptr;

    // The link as the next one counts too; as the third one only for status 3, and within 6.
    v->driveState.currentNavLink = 0xFFFF;
    v->driveState.nextNavLink = link;
    v->driveState.nextLinkDir = 1;
    EXPECT_TRUE(CTrafficLights::ShouldStop(v, false));
    v->driveState.nextNavLink = 0xFFFF;
    // The third link is the one kept in previousNavLink, with a direction of its own.
    v->driveState.previousNavLink = link;
    v->driveState.previousLinkDir = 1;
    EXPECT_FALSE(CTrafficLights::ShouldStop(v, false)) << "status 2 has no third link";
    v->SetStatus(VEHICLE_STATUS_PHYSICS);
    EXPECT_TRUE(CTrafficLights::ShouldStop(v, false));
    // At 27 the vehicle is 7 units from the line: inside the usual 12, but outside the 6 that hold
    // for the third link.
    v->SetPosition(CVec3(27, 0, 0));
    EXPECT_FALSE(CTrafficLights::ShouldStop(v, false)) << "the third link stops within 6";

    // An area that is not loaded is no light.
    v->SetPosition(CVec3(25, 0, 0));
    // A link address holds its area number from bit 10 up. With that area unloaded, even always
    // stop answers false.
    CRoadNetwork::UnloadArea(static_cast<int32_t>(link >> 10));
    EXPECT_FALSE(CTrafficLights::ShouldStop(v, true));
}

TEST_F(TrafficLightsTest, EnteringALightJunction)
{
    const int32_t a = w.AddCarNode(0, 0, 0), b = w.AddCarNode(40, 0, 0), c = w.AddCarNode(80, 0, 0);
    // A vehicle counts as entering when its current link is plain and its next one is a junction
    // link. junction2 serves as a current link that is already a junction.
    const int32_t plain = w.AddNavLink(a, b, 1, 1);
    const int32_t junction = w.AddNavLink(b, c, 1, 1, 0, NAVLINK_JUNCTION_LIGHT);
    const int32_t junction2 = w.AddNavLink(a, c, 1, 1, 0, NAVLINK_JUNCTION_LIGHT);
    w.Connect(a, b, 10, 0, plain);
    w.Connect(b, c, 10, 0, junction);
    w.Connect(a, c, 10, 0, junction2);
    Load();
    CVehicleEntity* v = Vehicle(20, w.NavLinkAddress(plain), 1);
    v->driveState.nextNavLink = w.NavLinkAddress(junction);
    EXPECT_TRUE(CTrafficLights::IsEnteringLightJunction(v));
    v->driveState.currentNavLink = w.NavLinkAddress(junction2);
    EXPECT_FALSE(CTrafficLights::IsEnteringLightJunction(v)) << "already on a junction link";
    v->driveState.currentNavLink = w.NavLinkAddress(plain);
    CCarHandling handling{};
    handling.modelFlags = 4u << 16;
    v->handling = &handling;
    EXPECT_FALSE(CTrafficLights::IsEnteringLightJunction(v)) << "category 5";
    v->handling = nullptr;
    v->driveState.nextNavLink = 0xFFFF;
    EXPECT_FALSE(CTrafficLights::IsEnteringLightJunction(v)) << "no next link";
}

// A traffic-light object with a green, an amber and a red lamp facing -y, seen by a camera looking along +y.
class TrafficLampsTest : public TrafficLightsTest {
protected:
    static constexpr int32_t kLightModel = 1290;
    // Held by value and entered in ms_models by SetUp. TearDown clears that entry before the model
    // is destroyed with the fixture, so the table keeps no stale pointer.
    CAtomicModelDef model;
    CObjectEntity* light = nullptr;
    int32_t savedModelId = -1;

    void SetUp() override
    {
        TrafficLightsTest::SetUp();
        // The colour cycle's corona size and brightness at 1.0.
        CEnvironmentCycle::current.spriteSize = 10.0f;
        CEnvironmentCycle::current.spriteBrightness = 10.0f;
        CModelDefStore::ReleaseEffects();
        // One row for each lamp, green, amber and red, placed at heights 4, 5 and 6, so a height
        // in a result tells which lamp was used.
        const uint8_t colours[3][3] = {{0, 255, 0}, {255, 128, 0}, {255, 0, 0}};
        for (int32_t i = 0; i < 3; ++i) {
            C2dEffect* e = CModelDefStore::NewEffect();
            e->position = CVec3(0.0f, 0.0f, 4.0f + i);
            e->type = 0;
            for (int32_t k = 0; k < 3; ++k)
                e->SetByte(16 + k, colours[i][k]);
            e->SetF32(20, 50.0f);
            // Bytes 43 to 45 are the lamp's facing as signed values: (0, -100, 0) points along -y.
            // The cast stores -100 as the byte 156.
            e->SetByte(43, 0);
            e->SetByte(44, static_cast<uint8_t>(-100));
            e->SetByte(45, 0);
            model.AddEffect(e);
        }
        // Two tables have to know the model: ms_models gives access to its lamps by index, and the
        // id table makes 1290 count as a traffic light.
        CModelDefStore::ms_models[kLightModel] = &model;
        savedModelId = CModelIdTable::ids[CModelIdTable::Trafficlight1];
        CModelIdTable::ids[CModelIdTable::Trafficlight1] = kLightModel;
        light = new CObjectEntity;
        light->SetModelIndexOnly(kLightModel);
        light->GetFullMatrix().SetHeadingRotation(90.0f / 57.29578f);   // direction 1, forward along -x
        light->SetPosition(CVec3(100.0f, 50.0f, 0.0f));
        CGameCamera::cameraMatrix.forward = CVec3(1.0f, 0.0f, 0.0f);
        CFxSystem::effectsQuality = 2;
        gDayNightFactor = 0.0f;
        ShadowLog::Clear();
        SignalSpriteLog::Clear();
        CSignalSprites::Clear();
        CDynamicLights::lightCount = 0;
        CFrameClock::gameTimeMs = 5000;   // direction 1 green, pedestrians wait
    }
    void TearDown() override
    {
        CDynamicLights::lightCount = 0;
        CCoronaRecorder::Clear();
        // The object is deleted while its model is still registered and the lamps still exist;
        // both go right after it.
        delete light;
        CModelDefStore::ms_models[kLightModel] = nullptr;
        CModelDefStore::ReleaseEffects();
        CModelIdTable::ids[CModelIdTable::Trafficlight1] = static_cast<int16_t>(savedModelId);
        CGameCamera::cameraMatrix.forward = CVec3(0.0f, 1.0f, 0.0f);
        CFxSystem::effectsQuality = 0;
        gDayNightFactor = 1.0f;
        TrafficLightsTest::TearDown();
    }
};

TEST_F(TrafficLampsTest, LightDirectionByHeading)
{
    // The direction changes at 60, 150, 240 and 330 degrees, each tried 0.1 to either side. It is
    // 1 from 60 to 150 and from 240 to 330, and 2 elsewhere. -90 is the same heading as 270 and
    // gives 1, so negative angles work too.
    const std::pair<float, int32_t> table[] = {{0, 2},     {59.9f, 2}, {60.1f, 1}, {149.9f, 1}, {150.1f, 2},
                                               {239.9f, 2}, {240.1f, 1}, {329.9f, 1}, {330.1f, 2}, {-90.0f, 1}};
    for (auto [degrees, direction] : table) {
        light->GetFullMatrix().SetHeadingRotation(degrees / 57.29578f);
        EXPECT_EQ(CTrafficLights::LightDirection(light), direction) << degrees;
    }
}

TEST_F(TrafficLampsTest, CoronaOnTheLampOfTheStateFacingTheCamera)
{
    // The lamps face +x here (their -y turned by the object); the camera looks along -x at them.
    CGameCamera::cameraMatrix.forward = CVec3(-1.0f, 0.0f, 0.0f);
    CCoronaRecorder coronas;
    CGameCamera::cameraMatrix.position = CVec3(110.0f, 50.0f, 4.0f);
    CTrafficLights::DrawLights(light);
    std::vector<CCoronaRecorder::CRequest> seen = coronas.Requests();
    // The model has three lamps, but only the one of the current state asks for a corona.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].colour.r, 0);
    EXPECT_EQ(seen[0].colour.g, 178);   // 255 x 0.7
    EXPECT_EQ(seen[0].colour.b, 0);
    EXPECT_FLOAT_EQ(seen[0].size, 1.75f);
    EXPECT_NEAR(seen[0].position.z, 4.0f, 1e-4f) << "the green lamp";

    // The recorder keeps earlier requests; without Clear the green corona would still be in the
    // list next to the red one.
    CCoronaRecorder::Clear();
    CFrameClock::gameTimeMs = 15000;   // direction 1 red
    CTrafficLights::DrawLights(light);
    seen = coronas.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].colour.r, 178);
    EXPECT_NEAR(seen[0].position.z, 6.0f, 1e-4f) << "the red lamp";

    CCoronaRecorder::Clear();
    CGameCamera::cameraMatrix.forward = CVec3(1.0f, 0.0f, 0.0f);
    CTrafficLights::DrawLights(light);
    EXPECT_EQ(coronas.Count(), 0) << "seen from behind";
    // Each check first puts the previous condition right and then breaks another, so a single
    // cause explains the missing corona. The tilt comes last and is not undone, as SetUp makes a
    // new object for each test.
    CGameCamera::cameraMatrix.forward = CVec3(-1.0f, 0.0f, 0.0f);
    CFxSystem::effectsQuality = 1;
    CTrafficLights::DrawLights(light);
    EXPECT_EQ(coronas.Count(), 0) << "effects detail below 2";
    CFxSystem::effectsQuality = 2;
    light->GetFullMatrix().up = CVec3(0.0f, 0.3f, 0.95f);
    CTrafficLights::DrawLights(light);
    EXPECT_EQ(coronas.Count(), 0) << "tilted";
    CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, 0.0f);
}

TEST_F(TrafficLampsTest, NightLightGlowAndPedestrianSignal)
{
    // The camera at the lamps, so that the point light is queued unfaded.
    const CVec3 savedCamera = CGameCamera::cameraMatrix.position;
    CGameCamera::cameraMatrix.position = CVec3(100.0f, 50.0f, 5.0f);
    // By day: neither point light nor glow.
    CTrafficLights::DrawLights(light);
    EXPECT_EQ(CDynamicLights::lightCount, 0);
    EXPECT_EQ(ShadowLog::StaticShadows().size(), 0u);
    // Each draw that shows the signal adds two sprites to a growing log, hence 2 here and 4 after
    // two draws further down.
    EXPECT_EQ(SignalSpriteLog::Sprites().size(), 2u) << "the walk signal shows by day too";
    EXPECT_EQ(SignalSpriteLog::Sprites().back().green, 0) << "red while pedestrians wait";

    // Dusk: the glow without the point light.
    gDayNightFactor = 0.3f;
    CTrafficLights::DrawLights(light);
    EXPECT_EQ(CDynamicLights::lightCount, 0);
    EXPECT_EQ(ShadowLog::StaticShadows().size(), 1u);

    gDayNightFactor = 1.0f;
    CTrafficLights::DrawLights(light);
    CGameCamera::cameraMatrix.position = savedCamera;
    ASSERT_EQ(CDynamicLights::lightCount, 1);
    const CDynamicLight& l = CDynamicLights::lights[0];
    EXPECT_EQ(l.kind, DYNAMIC_LIGHT_POINT);
    EXPECT_FLOAT_EQ(l.radius, 14.0f);
    // 0.0015686 is about 0.4 / 255, so the full green of 255 becomes 0.4 and the red of 50 about
    // 0.08.
    EXPECT_NEAR(l.red, 50 * 0.0015686f, 1e-6f);
    EXPECT_NEAR(l.green, 255 * 0.0015686f, 1e-6f);
    EXPECT_NEAR(l.position.z, 5.0f, 1e-4f) << "the average lamp";
    ASSERT_FALSE(ShadowLog::StaticShadows().empty());
    // The dusk draw left a shadow in the log as well, so the night one is the last entry.
    const auto& s = ShadowLog::StaticShadows().back();
    EXPECT_EQ(s.kind, 2);
    EXPECT_EQ(s.intensity, 128);
    // The product is 31.875 and is cut, not rounded, to 31.
    EXPECT_EQ(s.green, 31);   // 255 x 1 x 1 x 0.125
    EXPECT_EQ(s.red, 0);
    EXPECT_FLOAT_EQ(s.front[0], 8.0f);
    EXPECT_FLOAT_EQ(s.side[1], -8.0f);
    EXPECT_FLOAT_EQ(s.depth, 12.0f);
    EXPECT_FLOAT_EQ(s.drawDistance, 40.0f);

    // The walk signal: white while pedestrians may walk, blinking with bit 8 while it flashes.
    SignalSpriteLog::Clear();
    CFrameClock::gameTimeMs = 25000;
    CTrafficLights::DrawLights(light);
    EXPECT_EQ(SignalSpriteLog::Sprites().size(), 2u);
    EXPECT_EQ(SignalSpriteLog::Sprites().back().green, 255);
    CFrameClock::gameTimeMs = 31232;   // bit 8 clear
    CTrafficLights::DrawLights(light);
    EXPECT_EQ(SignalSpriteLog::Sprites().size(), 4u);
    // 31232 is 122 x 256 and lies in the flashing stretch from 30768 to 32767 with bit 8 clear, so
    // it added two sprites. 256 ms later the bit is set, the signal is dark and the count stays at
    // 4.
    CFrameClock::gameTimeMs = 31232 + 256;
    CTrafficLights::DrawLights(light);
    EXPECT_EQ(SignalSpriteLog::Sprites().size(), 4u);
}

TEST_F(TrafficLampsTest, TrafficLightModels)
{
    EXPECT_TRUE(CTrafficLights::IsTrafficLightModel(kLightModel));
    EXPECT_FALSE(CTrafficLights::IsTrafficLightModel(kLightModel + 1));
    // This entry of the id table is borrowed to show that Trafficlight1 is not the only one that
    // counts, and is given back before -1 is tried.
    const int16_t saved = CModelIdTable::ids[CModelIdTable::TrafficLightExtra4];
    CModelIdTable::ids[CModelIdTable::TrafficLightExtra4] = 1299;
    EXPECT_TRUE(CTrafficLights::IsTrafficLightModel(1299));
    CModelIdTable::ids[CModelIdTable::TrafficLightExtra4] = saved;
    EXPECT_FALSE(CTrafficLights::IsTrafficLightModel(-1)) << "an unset id is no model";
}

} // namespace
