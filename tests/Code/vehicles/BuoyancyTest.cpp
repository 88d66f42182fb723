#include <gtest/gtest.h>

#include <vector>

#include "Code/scene/ModelDefStore.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/Buoyancy.h"
#include "Code/worldfx/FxSystem.h"
#include "testkit/CollisionSoundLog.h"
#include "tests/Code/vehicles/VehicleTestWorld.h"

namespace {

// A flat sea at a settable level (or none), counting its queries; an optional tilt gives a surface normal. Like the
// real surface, a point more than 3 below the level finds no water unless the query may go deep.
struct FakeSea {
    static inline bool present = true;
    static inline float level = 0.0f;
    static inline int32_t queries = 0;
    static inline CVec3 normal{0.0f, 0.0f, 1.0f};
    static bool Height(float, float, float z, bool deep, float* h)
    {
        ++queries;
        if (!present || (!deep && z < level - 3.0f))
            return false;
        *h = level;
        return true;
    }
    static bool HeightAndNormal(float x, float y, float z, bool deep, float* h, CVec3* n)
    {
        *n = normal;
        return Height(x, y, z, deep, h);
    }
};

// The particles the water-splash effect gained since the last clear.
struct SplashCount {
    size_t base = 0;
    static size_t Now()
    {
        return testkit::FxTestEffects::ParticlesOf(CFxSystem::PreCreated(CFxSystem::FX_WATERSPLASH)).size();
    }
    void clear() { base = Now(); }
    int32_t operator()() const { return static_cast<int32_t>(Now() - base); }
};

class BuoyancyTest : public VehicleTestWorld {
protected:
    void SetUp() override
    {
        VehicleTestWorld::SetUp();
        CBuoyancy::ms_water = {FakeSea::Height, FakeSea::HeightAndNormal};
        FakeSea::present = true;
        FakeSea::level = 0.0f;
        FakeSea::queries = 0;
        FakeSea::normal = CVec3(0.0f, 0.0f, 1.0f);
        box.box.Set(CVec3(-1.0f, -2.0f, -0.5f), CVec3(1.0f, 2.0f, 0.5f));
        model.SetCollision(&box, false);
        CModelDefStore::ms_models[400] = &model;
        LoadEffects({}, true);
    }
    void TearDown() override
    {
        CModelDefStore::ms_models[400] = nullptr;
        CBuoyancy::ms_water = CBuoyancyWater::Defaults();
        VehicleTestWorld::TearDown();
    }
    SplashCount splashes;
    CVehicleEntity* Hull(float z, int32_t physicsClass = 0)
    {
        CVehicleEntity* v = Car(400);
        v->physicsClass = physicsClass;
        v->GetFullMatrix().MakeIdentity();
        v->SetPosition(CVec3(0.0f, 0.0f, z));
        return v;
    }
    CCollisionShape box;
    CVehicleModelDef model;
};

TEST_F(BuoyancyTest, NoWaterLeavesTheOutputsAlone)
{
    FakeSea::present = false;
    CVehicleEntity* v = Hull(0.0f);
    CVec3 point(7, 7, 7), impulse(8, 8, 8);
    EXPECT_FALSE(CBuoyancy::Process(v, point, impulse, 10.0f));
    EXPECT_FALSE(CBuoyancy::ProcessWithForces(v, point, impulse, 0, 10.0f));
    EXPECT_EQ(point.x, 7.0f);
    EXPECT_EQ(impulse.z, 8.0f);
    EXPECT_EQ(FakeSea::queries, 2);
    delete v;
}

TEST_F(BuoyancyTest, GridSubmersionAndAtMostTenQueries)
{
    struct Case {
        const char* what;
        float z;
        int32_t physicsClass;
        bool result;
        float submersion;
    } cases[] = {
        {"fully under: every depth clamped to the top", -2.5f, 0, true, 1.0f},
        {"every point dry", 5.0f, 0, false, 0.0f},
        {"a dry boat still reports true", 5.0f, 5, true, 0.0f},
        {"half under", 0.0f, 0, true, 0.5f},
    };
    for (const Case& c : cases) {
        CVehicleEntity* v = Hull(c.z, c.physicsClass);
        FakeSea::queries = 0;
        CVec3 point, impulse(0.0f, 0.0f, 0.0f);
        EXPECT_EQ(CBuoyancy::Process(v, point, impulse, 10.0f), c.result) << c.what;
        EXPECT_LE(FakeSea::queries, 10) << c.what;
        const CBuoyancy& b = CBuoyancy::ms_buoyancy;
        if (c.physicsClass == 0) {
            EXPECT_NEAR(b.submersion, c.submersion, 1e-5f) << c.what;
        }
        if (b.floating) {
            EXPECT_NEAR(impulse.z, b.submersion * 10.0f, 1e-5f) << c.what;
        }
        EXPECT_EQ(b.waterLevel, 0.0f);
        delete v;
    }
}

// An entity more than 3 below the surface finds water only with its near-water flag, the flag the water steps set
// while they find water under it; every sample of the call goes deep with it.
TEST_F(BuoyancyTest, ASunkenEntityNearWaterStillFindsTheSurface)
{
    struct Case {
        const char* what;
        bool nearWater;
        bool forces;
        bool result;
    } cases[] = {
        {"process, near water", true, false, true},
        {"process, not near water", false, false, false},
        {"with forces, near water", true, true, true},
        {"with forces, not near water", false, true, false},
    };
    for (const Case& c : cases) {
        CVehicleEntity* v = Hull(-5.0f);
        if (c.nearWater)
            v->m_physicalFlags |= PHYS_TOUCHING_WATER;
        CVec3 point, impulse(0.0f, 0.0f, 0.0f);
        const bool result = c.forces ? CBuoyancy::ProcessWithForces(v, point, impulse, 1, 10.0f)
                                     : CBuoyancy::Process(v, point, impulse, 10.0f);
        EXPECT_EQ(result, c.result) << c.what;
        // Every point under: depth 1 each, weighted by the table when the forces are spread (weights sum to 6.8).
        const float lift = c.forces ? 10.0f * 6.8f / 9.0f : 10.0f;
        EXPECT_NEAR(impulse.z, c.result ? lift : 0.0f, 1e-4f) << c.what;
        delete v;
    }
}

TEST_F(BuoyancyTest, PedsFloatByTheirHeightAboveTheWater)
{
    CPedEntity* ped = Ped(4);
    ped->m_mass = 70.0f;
    struct Case {
        float z;
        bool floats;
        float submersion;
    } cases[] = {
        {-0.9f, true, 1.0f}, {1.0f, true, 0.0f}, {1.1f, false, 0.0f}, {0.05f, true, 0.5f}, {-3.0f, true, 1.0f},
    };
    for (const Case& c : cases) {
        ped->SetPosition(CVec3(0.0f, 0.0f, c.z));
        ped->moveSpeed = CVec3(0.1f, 0.0f, 0.0f);
        splashes.clear();
        CVec3 point, impulse(0, 0, -1);
        FakeSea::queries = 0;
        EXPECT_EQ(CBuoyancy::Process(ped, point, impulse, 1.0f), c.floats) << c.z;
        EXPECT_EQ(FakeSea::queries, 1);
        EXPECT_NEAR(CBuoyancy::ms_buoyancy.submersion, c.submersion, 1e-6f) << c.z;
        EXPECT_NEAR(impulse.z, c.floats ? c.submersion : -1.0f, 1e-6f) << c.z;
        // Splashes only while partly under.
        EXPECT_EQ(splashes() > 0, c.submersion > 0.0f && c.submersion < 1.0f) << c.z;
    }
    delete ped;
}

TEST_F(BuoyancyTest, RisingMomentumCutsTheImpulse)
{
    struct Case {
        float constant;
        float expected;
    } cases[] = {{1.0f, 0.0f}, {2.0f, 2.0f}};
    for (const Case& c : cases) {
        CVehicleEntity* v = Hull(-2.5f);   // submersion 1
        v->m_mass = 5.0f;
        v->moveSpeed = CVec3(0.0f, 0.0f, 1.0f);   // momentum 5
        CVec3 point, impulse;
        ASSERT_TRUE(CBuoyancy::Process(v, point, impulse, c.constant));
        EXPECT_NEAR(impulse.z, c.expected, 1e-5f) << c.constant;
        delete v;
    }
}

TEST_F(BuoyancyTest, BoatSamplesAreWeighted)
{
    CBuoyancy& b = CBuoyancy::ms_buoyancy;
    b.boxMin = CVec3(-1.0f, -2.0f, -0.5f);
    b.boxMax = CVec3(1.0f, 2.0f, 0.5f);
    b.axisScale[0] = b.axisScale[1] = b.axisScale[2] = 1.0f;
    b.sampleCount = 1.0f;
    b.submersion = 0.0f;
    b.floating = 0;
    b.isBoat = 1;
    EXPECT_EQ(b.AddSample(0.0f, 0.0f, -0.2f, 0.6f), 0.0f);   // 0.3 - 0.4 < 0
    EXPECT_EQ(b.floating, 0);
    EXPECT_NEAR(b.AddSample(0.0f, 0.0f, 0.5f, 0.9f), (0.9f * 0.9f) * (0.9f * 0.9f), 1e-6f);
    EXPECT_EQ(b.floating, 1);
    EXPECT_EQ(b.sampleCount, 2.0f);
    b.isBoat = 0;
    EXPECT_NEAR(b.AddSample(0.0f, 0.0f, 0.5f, 1.0f), 1.0f, 1e-6f);
}

TEST_F(BuoyancyTest, ForcesSpreadOverTheHull)
{
    // A boat sitting level with its hull half under: the impulse rises and the same inputs give the same result.
    float results[2] = {};
    for (int32_t run = 0; run < 2; ++run) {
        CVehicleEntity* v = Hull(0.0f, 5);
        v->SetModelIndexOnly(400);
        FakeSea::queries = 0;
        CVec3 point, impulse(0.0f, 0.0f, 0.0f);
        EXPECT_TRUE(CBuoyancy::ProcessWithForces(v, point, impulse, 0, 10.0f));
        EXPECT_LE(FakeSea::queries, 10);
        EXPECT_GT(impulse.z, 0.0f);
        results[run] = impulse.z;
        // A tilted sea turns the hull; with noTurn it does not.
        FakeSea::normal = CVec3(0.6f, 0.0f, 0.8f);
        v->turnSpeed = CVec3();
        CBuoyancy::ProcessWithForces(v, point, impulse, 1, 10.0f);
        EXPECT_EQ(v->turnSpeed.Length(), 0.0f);
        CBuoyancy::ProcessWithForces(v, point, impulse, 0, 10.0f);
        EXPECT_GT(v->turnSpeed.Length(), 0.0f);
        FakeSea::normal = CVec3(0.0f, 0.0f, 1.0f);
        delete v;
    }
    EXPECT_EQ(results[0], results[1]);
}

TEST_F(BuoyancyTest, SplashesAlongWetEdgesOfAMovingHull)
{
    // Water just below the top of the box: every edge depth lies between the middle and the top.
    FakeSea::level = 0.3f;
    CVehicleEntity* v = Hull(0.0f);
    splashes.clear();
    CollisionSoundLog sounds;
    CVec3 point, impulse;
    CBuoyancy::Process(v, point, impulse, 10.0f);
    EXPECT_EQ(splashes(), 0);   // still: no splash
    v->moveSpeed = CVec3(0.2f, 0.0f, 0.0f);
    CBuoyancy::Process(v, point, impulse, 10.0f);
    // Eight edges: four 1 long (2 particles), four 2 long (4 particles).
    EXPECT_EQ(splashes(), 4 * 2 + 4 * 4);
    // Each edge reports a splash sound, which a hull that does not fall never makes.
    EXPECT_TRUE(sounds.Sounds().empty());
    // Falling in: one vehicle splash for all edges, its second sound held back.
    v->moveSpeed = CVec3(0.2f, 0.0f, -0.2f);
    CBuoyancy::Process(v, point, impulse, 10.0f);
    EXPECT_EQ(sounds.Sounds(), (std::vector<CollisionSoundLog::Sound>{{2, 67, 1}, {2, 66, 3}}));
    delete v;
}

} // namespace
