/*
 * Checks which lamps a car lights and what each one leaves behind: coronas, pools on the ground,
 * dynamic lights and the headlight beam. Most tests set the clock, weather, camera or damage, then
 * call the fixture's Lights(), which empties the per-frame stores, runs ProcessLights once and
 * copies the results into the g_ vectors for checking. The beam test instead installs its own
 * immediate-mode pipelines, whose nodes record the vertices and render states. Clock, weather,
 * camera and shadow store are global state, so SetUp and TearDown both reset them.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "Code/Core/AttributeZones.h"
#include "Code/Core/BuildingEntity.h"
#include "Code/Core/WorldGrid.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/scene/SgIm3d.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgPipeline.h"
#include "Code/scene/SgRenderState.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/worldfx/CoronaRegistry.h"
#include "Code/worldfx/DynamicLights.h"
#include "Code/worldfx/ShadowStore.h"
#include "Code/worldfx/WeatherSystem.h"
#include "testkit/CoronaRecorder.h"
#include "tests/Code/vehicles/CarTestWorld.h"

namespace {

constexpr int32_t kCarModel = 411;
constexpr int32_t kGroundModel = 90;

std::vector<CCoronaRecorder::CRequest> g_coronas;
// The headlight pools kept in the shadow store by the last lights step.
std::vector<CStaticShadow> g_spots;
// Holds only the first lightCount entries of the light array, so indexes here follow the order in
// which ProcessLights added the lights.
std::vector<CDynamicLight> g_lights;
// Filled by the two pipeline callbacks below. A transform replaces the vertices, while each draw
// appends its index count, so a beam split over several draws would show up as more than one
// entry.
struct Beam {
    std::vector<SgIm3DVertex> vertices;
    std::vector<uint32_t> indexCounts;
} g_beam;

// Takes the place of the transform stage: the node's data is the batch, whose vertices are copied
// out because the check comes after the draw has returned.
int32_t CaptureBeamVertices(SgPipelineNode*, const SgPipelineNodeParam* params)
{
    const auto* batch = static_cast<const SgIm3DBatch*>(params->data);
    g_beam.vertices.assign(batch->vertices, batch->vertices + batch->numVertices);
    return 1;
}
// The render-state table of a test and a copy of it taken when the beam draws.
std::map<int32_t, intptr_t>* g_beamStates = nullptr;
std::map<int32_t, intptr_t>* g_beamStatesAtDraw = nullptr;
// Copies the state table at the moment of the draw. That is the only time the beam's own states
// can be seen, since they are put back before DrawHeadlightBeam returns.
int32_t CaptureBeamDraw(SgPipelineNode*, const SgPipelineNodeParam* params)
{
    g_beam.indexCounts.push_back(static_cast<const SgIm3DRenderState*>(params->data)->numIndices);
    if (g_beamStates && g_beamStatesAtDraw)
        *g_beamStatesAtDraw = *g_beamStates;
    return 1;
}

// Car at the origin facing +y, at midnight in clear weather, with the camera 20 units ahead of it.
// A test changes only what it is about; with these defaults the two headlights are lit and the
// tail lamps are not.
class VehicleLightsTest : public CarTestWorld {
protected:
    void SetUp() override
    {
        CarTestWorld::SetUp();
        FrameListCarDef& def = Model(kCarModel);
        structure = CVehicleStructure{};
        structure.dummies[0] = CVec3(0.7f, 2.2f, 0.1f);    // headlights
        structure.dummies[1] = CVec3(0.75f, -2.3f, 0.2f);  // tail lights
        // The model definition only borrows the structure, which is a member of the fixture, so
        // TearDown has to clear this pointer before the fixture goes away.
        def.structure = &structure;
        m_def = &def;
        car = new CCarEntity(kCarModel, 1, false);
        car->EnsureMatrix();
        car->GetFullMatrix().MakeIdentity();
        car->SetStatus(VEHICLE_STATUS_PHYSICS);
        car->m_random = 30;   // switches at minute 30; weather threshold 0.0006
        CVehicleEntity::ms_drawHooks.visualQuality = [] { return 2; };
        CameraAt(CVec3(0.0f, 20.0f, 1.0f));
        SetTime(0, 0);
        CWeatherSystem::foggyness = CWeatherSystem::rain = 0.0f;
        CAttributeZones::cameraZoneFlags = 0;
        CCheatCodes::gangLightsSwitch = 0;
        CCheatCodes::vehicleLightsSwitch = 1;
        g_coronas.clear();
        g_spots.clear();
        g_lights.clear();
        recorder = std::make_unique<CCoronaRecorder>();
        CShadowStore::Init();
        MakeGround();
        // The camera looks back along -y at the car.
        savedFront[0] = CGameCamera::horizontalFront[0];
        savedFront[1] = CGameCamera::horizontalFront[1];
        CGameCamera::horizontalFront[0] = 0.0f;
        CGameCamera::horizontalFront[1] = -1.0f;
    }
    // Order matters here: the ground leaves the world grid before it is deleted, and the model
    // table drops its entry before the fixture's ground model is destroyed. Otherwise both would
    // hold dangling pointers.
    void TearDown() override
    {
        recorder.reset();
        CGameCamera::horizontalFront[0] = savedFront[0];
        CGameCamera::horizontalFront[1] = savedFront[1];
        CShadowStore::Init();
        CWorldGrid::RemoveEntity(ground);
        delete ground;
        CModelDefStore::ms_models[kGroundModel] = nullptr;
        groundShape.RemoveData();
        CShadowStore::numFrameShadows = 0;
        CDynamicLights::lightCount = 0;
        CWeatherSystem::foggyness = CWeatherSystem::rain = 0.0f;
        CAttributeZones::cameraZoneFlags = 0;
        CCheatCodes::gangLightsSwitch = 0;
        // Tests assign the driver directly, without telling the ped, so the link is cut the same
        // way before the car is deleted. The ped is deleted separately and may be null.
        car->driver = nullptr;
        delete car;
        delete ped;
        m_def->structure = nullptr;
        CarTestWorld::TearDown();
    }
    static void SetTime(int32_t h, int32_t m)
    {
        CTimeOfDay::hours = static_cast<uint8_t>(h);
        CTimeOfDay::minutes = static_cast<uint8_t>(m);
    }
    // Moves the camera without turning it: horizontalFront keeps the -y direction from SetUp, even
    // when a test puts the camera behind the car.
    static void CameraAt(const CVec3& at)
    {
        CGameCamera::cameraMatrix.MakeIdentity();
        CGameCamera::cameraMatrix.position = at;
    }
    // Flat ground of two collision triangles around the car, for the headlight pools to fall on.
    void MakeGround()
    {
        // Room for four vertices and two triangles and no other shapes; the vertex and triangle
        // writes below rely on it. RemoveData in TearDown releases it.
        groundShape.AllocateData(0, 0, 0, 4, 2, false);
        const CVec3 corners[4] = {{-50.0f, -50.0f, 0.0f}, {50.0f, -50.0f, 0.0f}, {50.0f, 50.0f, 0.0f},
                                  {-50.0f, 50.0f, 0.0f}};
        for (int32_t i = 0; i < 4; ++i)
            groundShape.data->vertices[i] = corners[i];
        // The two triangles share the diagonal from corner 0 to corner 2, and both run
        // counter-clockwise seen from above.
        groundShape.data->triangles[0] = CCollisionTriangle{0, 1, 2, 0, 0x3c};
        groundShape.data->triangles[1] = CCollisionTriangle{0, 2, 3, 0, 0x3c};
        groundShape.box.Set(CVec3(-50.0f, -50.0f, -1.0f), CVec3(50.0f, 50.0f, 1.0f));
        // The radius must reach the corners: sqrt(50 x 50 + 50 x 50) is about 70.7, rounded up to
        // 71.
        groundShape.sphere.Set(CVec3(0.0f, 0.0f, 0.0f), 71.0f);
        groundShape.flags |= COLSHAPE_NOT_EMPTY;
        groundModel.SetCollision(&groundShape, false);
        CModelDefStore::ms_models[kGroundModel] = &groundModel;
        ground = new CBuildingEntity;
        ground->SetModelIndexOnly(kGroundModel);
        ground->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
        ground->m_flags |= ENTITY_FLAG_USES_COLLISION;
        CWorldGrid::AddEntity(ground);
    }
    // One lights step as a frame runs it: the pools not refreshed since the frame before are let go first.
    void Lights(uint32_t options = CVehicleEntity::kLightsFourLamps)
    {
        CCoronaRecorder::Clear();
        CShadowStore::numFrameShadows = 0;
        // Two passes with no lights step between them, so a pool kept by an earlier call has no
        // chance to be refreshed before the second pass.
        CShadowStore::PurgeStaticShadows();
        CShadowStore::PurgeStaticShadows();
        // Starting from zero makes g_lights[0] the first light of this step and not one left from
        // an earlier call.
        CDynamicLights::lightCount = 0;
        car->ProcessLights(car->GetFullMatrix(), options);
        g_coronas = recorder->Requests();
        EXPECT_EQ(CShadowStore::numFrameShadows, 0) << "the pools are kept, not queued";
        g_spots.clear();
        // A slot counts as a pool only if it has ground polygons and was touched in this step;
        // other slots in the array are skipped.
        for (const CStaticShadow& spot : CShadowStore::staticShadows)
            if (spot.polygons && spot.touched)
                g_spots.push_back(spot);
        g_lights.assign(CDynamicLights::lights, CDynamicLights::lights + CDynamicLights::lightCount);
    }
    uint64_t SpotKey(uint32_t offset) const { return CShadowStore::KeyOf(static_cast<const CVehicleEntity*>(car), offset); }
    // The owner ids of a car's lamp coronas count from its address.
    uint32_t LampBase() const
    {
        // The cast to the base class comes first because the ids count from the CVehicleEntity
        // address. On a 64-bit platform only the low 32 bits remain.
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(static_cast<const CVehicleEntity*>(car)));
    }
    // Counts this car's coronas with the given lamp id, relative to LampBase(). The unsigned
    // subtraction also holds when base plus id wrapped: with a base of 0xFFFFFFFF, lamp 1 is
    // stored as 0, and 0 - 0xFFFFFFFF is 1 again.
    int32_t Coronas(uint32_t id) const
    {
        int32_t n = 0;
        for (const auto& c : g_coronas)
            n += c.entity == static_cast<const CVehicleEntity*>(car) && c.id - LampBase() == id;
        return n;
    }

    std::unique_ptr<CCoronaRecorder> recorder;
    CVehicleStructure structure{};
    CCollisionShape groundShape;
    CAtomicModelDef groundModel;
    CBuildingEntity* ground = nullptr;
    float savedFront[2] = {};
    FrameListCarDef* m_def = nullptr;
    CCarEntity* car = nullptr;
    // Created only by tests that need a driver, and kept here so that TearDown deletes it even
    // when an assertion ends the test early.
    CPedEntity* ped = nullptr;
};

TEST_F(VehicleLightsTest, LightsWantedByClockWeatherAndDarkness)
{
    struct Case {
        const char* what;
        int32_t h, m;
        float rain;
        bool wanted;
    } cases[] = {
        {"dusk, after the vehicle's minute", 20, 31, 0.0f, true},
        {"dusk, before it, clear", 20, 29, 0.0f, false},
        {"dusk, before it, raining", 20, 29, 0.5f, true},
        {"dawn, before the minute", 6, 29, 0.0f, true},
        {"dawn, after it", 6, 31, 0.0f, false},
        {"midday", 12, 0, 0.0f, false},
        {"midday in rain", 12, 0, 0.01f, true},
        {"night", 23, 0, 0.0f, true},
    };
    // With a random value of 30, the car's lights come on after 20:30 and go off after 6:30. The
    // cases sit one minute either side of both, and rain above the 0.0006 threshold overrides the
    // clock.
    for (const Case& c : cases) {
        SetTime(c.h, c.m);
        CWeatherSystem::rain = c.rain;
        EXPECT_EQ(car->LightsWanted(), c.wanted) << c.what;
    }
    CWeatherSystem::rain = 0.0f;
    SetTime(12, 0);
    // Dark under a roof with no weather.
    car->m_lightLevel = 0.04f;
    // Noon without rain gives no lights, as the midday case shows, so only the low light level
    // together with this zone flag can turn the answer to true.
    CAttributeZones::cameraZoneFlags = 0x0008;
    EXPECT_TRUE(car->LightsWanted());
    // A gang driver with an odd random value keeps them off under the gang-lights switch.
    SetTime(23, 0);
    ped = Ped(8);
    ped->m_random = 3;
    car->driver = ped;
    // At 23:00 the clock wants the lights on, so the switch and the driver's odd value 3 are what
    // turn them off; the even value 4 leaves them on.
    CCheatCodes::gangLightsSwitch = 1;
    EXPECT_FALSE(car->LightsWanted());
    ped->m_random = 4;
    EXPECT_TRUE(car->LightsWanted());
}

TEST_F(VehicleLightsTest, AbandonedCarSwitchesOffOnlyOutOfTheCamerasWay)
{
    car->SetStatus(VEHICLE_STATUS_ABANDONED);
    // Set by hand, because an abandoned car does not switch its lights on, and noon gives no other
    // reason for them.
    car->SetVehicleFlag(VehicleFlag::lightsOn, true);
    SetTime(12, 0);
    struct Case {
        CVec3 camera;
        bool on;
    } cases[] = {{CVec3(0.0f, 20.0f, 1.0f), true}, {CVec3(60.0f, 40.0f, 1.0f), true}, {CVec3(60.0f, 41.0f, 1.0f), false}};
    // The cameras' x and y offsets from the car add up to 20, 100 and 101: the lights stay on up
    // to 100 and go off at 101. The case that switches them off has to come last, since nothing
    // would switch them on again.
    for (const Case& c : cases) {
        CameraAt(c.camera);
        Lights();
        EXPECT_EQ(car->HasVehicleFlag(VehicleFlag::lightsOn), c.on) << c.camera.y;
    }
    // An abandoned car never switches its lights on by itself.
    SetTime(0, 0);
    Lights();
    EXPECT_FALSE(car->HasVehicleFlag(VehicleFlag::lightsOn));
}

TEST_F(VehicleLightsTest, OverrideAlarmAndEngine)
{
    struct Case {
        const char* what;
        int32_t h;
        int32_t override;
        uint16_t alarm;
        uint32_t time;
        bool engine;
        uint8_t bits;   // lightBits low nibble (camera ahead: headlights only)
    } cases[] = {
        {"night: both headlights", 0, 0, 0, 0, true, 3},
        {"override 1 keeps it dark", 0, 1, 0, 0, true, 0},
        {"override 2 lights it at noon", 12, 2, 0, 0, true, 3},
        {"alarm, lit half", 12, 0, 5000, 0x100, true, 3},
        {"alarm, dark half", 12, 0, 5000, 0x0FF, true, 0},
        {"alarm at night, dark half hides them", 0, 0, 5000, 0x200, true, 0},
        {"armed alarm does not flash", 12, 0, 0xFFFF, 0x100, true, 0},
        {"engine off", 0, 0, 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        SetTime(c.h, 0);
        // The override is stored from bit 3 of bombState upwards, so override 1 is written as 8
        // and override 2 as 16.
        car->bombState = static_cast<uint8_t>(c.override << 3);
        car->hornTimer = c.alarm;
        // The base is a multiple of 4096, so its low twelve bits are zero and c.time alone sets
        // the flash phase. Bit 8 decides: 0x100 has it set and is lit, 0x0FF and 0x200 have it
        // clear and are dark.
        CFrameClock::gameTimeMs = 50000u * 4096u + c.time;
        car->SetVehicleFlag(VehicleFlag::engineOn, c.engine);
        // Clears what the previous case left, so each case starts with the lights off.
        car->SetVehicleFlag(VehicleFlag::lightsOn, false);
        Lights();
        // Bits 0 and 1 are the headlights, bits 2 and 3 the tail lamps. Bit 0 is the right
        // headlight, the one whose glow has corona id 0.
        EXPECT_EQ(car->lightBits & 0x0F, c.bits) << c.what;
        EXPECT_EQ(Coronas(0) > 0, (c.bits & 1) != 0) << c.what;
    }
}

TEST_F(VehicleLightsTest, PopUpLampsShineOnlyOnceRaised)
{
    FrameListCarDef& def = Model(477);
    def.structure = &structure;
    CVehicleEntity* popUp = Car(477);
    popUp->GetFullMatrix().MakeIdentity();
    popUp->SetStatus(VEHICLE_STATUS_PHYSICS);
    // 0.01 a step up to 40 degrees: dark for 69 steps, lit on the 70th.
    for (int32_t i = 0; i < 69; ++i)
        popUp->ProcessLights(popUp->GetFullMatrix(), CVehicleEntity::kLightsFourLamps);
    // After 69 steps the angle is 0.69, still short of 40 degrees (0.698). Step 70 would give 0.70
    // and is held at the limit, which counts as raised.
    EXPECT_EQ(popUp->lightBits & 3, 0);
    popUp->ProcessLights(popUp->GetFullMatrix(), CVehicleEntity::kLightsFourLamps);
    EXPECT_EQ(popUp->lightBits & 3, 3);
    EXPECT_NEAR(popUp->popUpLampAngle, 0.69813174f, 1e-6f);
    // Switched off by day they fold away again.
    SetTime(12, 0);
    popUp->ProcessLights(popUp->GetFullMatrix(), CVehicleEntity::kLightsFourLamps);
    EXPECT_NEAR(popUp->popUpLampAngle, 0.68813174f, 1e-5f);
    // The structure belongs to the fixture, so this second model must let go of it too; TearDown
    // clears only the first one.
    def.structure = nullptr;
    delete popUp;
}

TEST_F(VehicleLightsTest, BrokenFrontLeftLampShowsOnlyTheRightOne)
{
    // Both lamps: one wide pool, a kept light shadow of the vehicle.
    Lights();
    ASSERT_EQ(g_spots.size(), 1u);
    // Offset 2 keys the wide pool shared by both lamps and offset 3 the right lamp's own pool, so
    // the key tells which of them was made.
    EXPECT_EQ(g_spots[0].key, SpotKey(2));
    // The half-width follows from the lamp's x offset of 0.7: 0.7 x 8 x 0.5 = 2.8.
    EXPECT_NEAR(g_spots[0].side[0], 0.7f * 8.0f * 0.5f, 1e-5f);
    EXPECT_NEAR(g_spots[0].position.x, 0.0f, 1e-5f);
    EXPECT_EQ(g_spots[0].kind, 2);
    EXPECT_EQ(g_spots[0].intensity, 128);
    EXPECT_EQ(g_spots[0].red, 45);
    EXPECT_EQ(g_spots[0].depth, 6.0f);
    ASSERT_EQ(g_lights.size(), 1u);
    // The beam does not light its own car, and pools on the ground while the car is slow.
    EXPECT_EQ(g_lights[0].entity, car);
    EXPECT_EQ(g_lights[0].groundSpotMode, 1);

    car->damageState.SetLightState(0, 1);
    Lights();
    EXPECT_EQ(car->lightBits & 3, 1);
    EXPECT_EQ(Coronas(0), 1);   // the right glow
    EXPECT_EQ(Coronas(1), 0);
    ASSERT_EQ(g_spots.size(), 1u) << "the wide pool went with the left lamp";
    EXPECT_EQ(g_spots[0].key, SpotKey(3));
    EXPECT_EQ(g_spots[0].texture, CShadowStore::textures[CShadowStore::TEX_HEADLIGHT]);
    EXPECT_EQ(g_spots[0].kind, 2);
    EXPECT_NEAR(g_spots[0].position.x, 0.7f, 1e-5f);   // shifted to the right lamp
    // The lamp's y, plus twice the 2.8 half-size, plus 1: 2.2 + 5.6 + 1 = 8.8. The camera
    // positions below are measured from this 8.8.
    EXPECT_NEAR(g_spots[0].position.y, 2.2f + 2.0f * 2.8f + 1.0f, 1e-5f);

    // A pool further behind the camera than its length is not kept: here 5.6 units.
    CameraAt(CVec3(0.0f, 8.8f - 5.5f, 1.0f));
    Lights();
    EXPECT_EQ(g_spots.size(), 1u) << "5.5 behind";
    CameraAt(CVec3(0.0f, 8.8f - 5.7f, 1.0f));
    Lights();
    EXPECT_TRUE(g_spots.empty()) << "5.7 behind";
    CameraAt(CVec3(0.0f, 20.0f, 1.0f));

    // Close and straight ahead, the lamp also shows its small source corona.
    car->damageState.SetLightState(0, 0);
    // Exactly in line with the right lamp at (0.7, 2.2, 0.1) and 7.8 units in front of it.
    CameraAt(CVec3(0.7f, 10.0f, 0.1f));
    Lights();
    EXPECT_EQ(Coronas(2), 1);
    for (const auto& c : g_coronas) {
        if (c.id - LampBase() == 2) {
            EXPECT_EQ(c.texture, 4);
        }
    }
}

TEST_F(VehicleLightsTest, TheHeadlightShinesOnTheRoadWhileEitherFrontLampIsIntact)
{
    struct Case {
        const char* what;
        uint32_t options;
        uint8_t leftState, rightState;
        bool shines;
    } cases[] = {
        {"both lamps", CVehicleEntity::kLightsFourLamps, 0, 0, true},
        {"left broken", CVehicleEntity::kLightsFourLamps, 1, 0, true},
        {"right broken", CVehicleEntity::kLightsFourLamps, 0, 1, true},
        {"both broken", CVehicleEntity::kLightsFourLamps, 1, 1, false},
        {"two-lamp vehicle, right broken", 0, 0, 1, true},
        {"two-lamp vehicle, both broken", 0, 1, 1, false},
        {"no headlights", CVehicleEntity::kLightsFourLamps | CVehicleEntity::kLightsNoHeadlights, 0, 0, false},
    };
    for (const Case& c : cases) {
        car->damageState.SetLightState(0, c.leftState);
        car->damageState.SetLightState(1, c.rightState);
        Lights(c.options);
        int32_t beams = 0;
        // Kind and radius together pick out the headlight beam; a brake light, for instance, has
        // radius 10. Two intact lamps still share one beam, so the sum is never expected to exceed
        // 1.
        for (const CDynamicLight& l : g_lights)
            beams += l.kind == 1 && l.radius == 20.0f;
        EXPECT_EQ(beams, c.shines ? 1 : 0) << c.what;
    }
}

TEST_F(VehicleLightsTest, TailLightsDimWhenOnRedWhenBrakingDarkWhenOff)
{
    CameraAt(CVec3(0.0f, -20.0f, 1.0f));
    Lights();
    EXPECT_EQ(car->lightBits & 0x0F, 0x0C);
    ASSERT_FALSE(g_coronas.empty());
    // The running tail lamp's red value is the yardstick: the handbrake must leave it unchanged
    // and the foot brake must raise it.
    const uint8_t dim = g_coronas[0].colour.r;
    EXPECT_GT(dim, 0);

    ped = Ped(4);
    car->driver = ped;
    car->brakePedal = 0.5f;
    car->SetVehicleFlag(VehicleFlag::handbrake, true);   // the handbrake is no brake light
    Lights();
    EXPECT_EQ(g_coronas[0].colour.r, dim);
    car->SetVehicleFlag(VehicleFlag::handbrake, false);
    Lights();
    EXPECT_GT(g_coronas[0].colour.r, dim);
    ASSERT_EQ(g_lights.size(), 2u);   // the headlamps' light and the brake light
    EXPECT_EQ(g_lights[1].radius, 10.0f);
    EXPECT_NEAR(g_lights[1].position.y, -4.0f, 1e-5f);

    // Daytime: tail lamps show only while braking.
    SetTime(12, 0);
    car->brakePedal = 0.0f;
    Lights();
    EXPECT_EQ(car->lightBits & 0x0F, 0);
    car->brakePedal = 0.5f;
    Lights();
    EXPECT_EQ(car->lightBits & 0x0F, 0x0C);

    // A broken rear lamp shows nothing.
    car->damageState.SetLightState(3, 1);
    Lights();
    EXPECT_TRUE(g_coronas.empty());
}

TEST_F(VehicleLightsTest, HeadlightBeamIsAFiveVertexFanFadingOut)
{
    SgNodeDefinition transformNode{}, renderNode{};
    transformNode.name = "transform";
    transformNode.methods.body = CaptureBeamVertices;
    renderNode.name = "render";
    renderNode.methods.body = CaptureBeamDraw;
    // Builds a pipeline with a single node; the null after the definition ends the node list. The
    // pointer returned by the unlock is the one to use.
    auto one = [](SgNodeDefinition* def) {
        SgPipeline* p = SgPipelineCreate();
        SgPipelineLock(p);
        SgPipelineLockAddNodes(p, nullptr, def, nullptr);
        return SgPipelineUnlock(p);
    };
    SgPipeline* transform = one(&transformNode);
    SgPipeline* render = one(&renderNode);
    SgIm3DSetTransformPipeline(transform);
    SgIm3DSetRenderPipeline(render, SG_PRIM_TRI_LIST);

    // The render states as a table the beam sets for its draw and puts back to what they were.
    static std::map<int32_t, intptr_t> states;
    // Texture, vertex alpha and depth write start at values other than those the beam sets, so
    // both a missing change and a missing restore show up in the comparisons.
    states = {{RS_TEXTURE_RASTER, 0x5000}, {RS_VERTEX_ALPHA, 0}, {RS_SRC_BLEND, 4}, {RS_DEST_BLEND, 3},
              {RS_DEPTH_WRITE, 1}, {RS_CULL_MODE, 3}};
    const std::map<int32_t, intptr_t> before = states;
    static std::map<int32_t, intptr_t> duringDraw;
    // The table is static so that code outside this function's locals can reach it, and so it
    // would keep its contents if the test ran again in the same process.
    duringDraw.clear();
    const CVehicleDrawHooks savedHooks = CVehicleEntity::ms_drawHooks;
    CVehicleEntity::ms_drawHooks.setRenderState = [](int32_t s, intptr_t v) { states[s] = v; };
    // Reading a state missing from the table inserts it as 0, so the comparison with the earlier
    // copy also fails if the beam reads a state not listed above.
    CVehicleEntity::ms_drawHooks.getRenderState = [](int32_t s) { return states[s]; };
    g_beamStates = &states;
    g_beamStatesAtDraw = &duringDraw;

    CameraAt(CVec3(10.0f, 2.2f, 0.1f));   // beside the lamp: the beam is seen side on
    car->DrawHeadlightBeam(0, car->GetFullMatrix(), true);
    // Put back before the checks, because a failing ASSERT leaves the test at once and later tests
    // would otherwise inherit these hooks.
    CVehicleEntity::ms_drawHooks = savedHooks;
    g_beamStates = g_beamStatesAtDraw = nullptr;
    EXPECT_EQ(states, before);
    EXPECT_EQ(duringDraw, (std::map<int32_t, intptr_t>{{RS_TEXTURE_RASTER, 0},
                                                       {RS_VERTEX_ALPHA, 1},
                                                       {RS_SRC_BLEND, BLEND_SRC_ALPHA},
                                                       {RS_DEST_BLEND, BLEND_ONE},
                                                       {RS_DEPTH_WRITE, 0},
                                                       {RS_CULL_MODE, CULL_NONE}}));
    ASSERT_EQ(g_beam.vertices.size(), 5u);
    // One draw of 12 indices, which makes four triangles from the five vertices.
    EXPECT_EQ(g_beam.indexCounts, std::vector<uint32_t>{12u});
    // The camera is level with the lamp and straight to its side, so d . forward is 0 and the
    // alpha is the full 32. Vertex 2 has already faded to 0.
    EXPECT_EQ(g_beam.vertices[0].colour[3], 32);   // (1 - |d . forward|) x 32, d straight across
    EXPECT_EQ(g_beam.vertices[2].colour[3], 0);
    // The first vertex lies slightly behind the lamp: cos(atan(0.15)) is about 0.989, which puts
    // it at y = 2.101.
    EXPECT_NEAR(g_beam.vertices[0].position.y, 2.2f - 0.1f * std::cos(std::atan(0.15f)), 1e-4f);

    // Both pipelines are uninstalled before they are destroyed, so that immediate-mode drawing is
    // not left pointing at freed ones.
    SgIm3DSetRenderPipeline(nullptr, SG_PRIM_TRI_LIST);
    SgIm3DSetTransformPipeline(nullptr);
    SgPipelineDestroy(render);
    SgPipelineDestroy(transform);
}

} // namespace
