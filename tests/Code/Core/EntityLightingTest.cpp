#include <gtest/gtest.h>

#include <array>

#include "Code/Core/CurrentArea.h"
#include "Code/camera/GameCamera.h"
#include "Code/render/SceneLights.h"
#include "Code/scene/CutsceneProp.h"
#include "Code/worldfx/DynamicLights.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "tests/Code/peds/PedTestWorld.h"

namespace {

// The scene lights as plain light records (no scene engine), with frame colours of their own, and the frame's
// dynamic lights around the entities drawn.
class EntityLightingTest : public ::testing::Test, public PedTestWorld {
protected:
    void SetUp() override
    {
        SetUpWorld();
        savedLights = gSceneLights;
        gSceneLights = SceneLightState{};
        gSceneLights.ambient = &ambient;
        gSceneLights.directional = &directional;
        gSceneLights.ambientFrame = {0.3f, 0.3f, 0.3f, 1.0f};
        gSceneLights.entityAmbient = {0.4f, 0.4f, 0.4f, 1.0f};
        gSceneLights.directionalFrame = {0.8f, 0.8f, 0.8f, 1.0f};
        ambient.colour = gSceneLights.ambientFrame;
        directional.base.object.flags = 0;
        savedDelta = {CEnvironmentCycle::brightnessDelta[0], CEnvironmentCycle::brightnessDelta[1],
                      CEnvironmentCycle::brightnessDelta[2]};
        for (float& d : CEnvironmentCycle::brightnessDelta)
            d = 0.0f;
        savedCamera = CGameCamera::cameraMatrix.position;
        CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, 0.0f);
        CDynamicLights::lightCount = 0;
        currentArea = 0;
    }
    void TearDown() override
    {
        CDynamicLights::lightCount = 0;
        CGameCamera::cameraMatrix.position = savedCamera;
        for (int i = 0; i < 3; ++i)
            CEnvironmentCycle::brightnessDelta[i] = savedDelta[i];
        gSceneLights = savedLights;
        TearDownWorld();
    }
    bool DirectionalOn() const { return directional.base.object.flags != 0; }
    float Ambient() const { return ambient.colour.red; }
    // A point light 1 unit above the point, reaching 4.
    static void LightAbove(const CVec3& at)
    {
        CDynamicLights::QueueLight(DYNAMIC_LIGHT_POINT, 0, 0, nullptr, at + CVec3(0.0f, 0.0f, 1.0f),
                                   CVec3(0.0f, 0.0f, 0.0f), 4.0f, 0.6f, 0.6f, 0.6f);
    }
    // Two darkness lights halfway into their radius: the factor is a quarter.
    static void DarknessAround(const CVec3& at)
    {
        for (float dx : {2.0f, -2.0f})
            CDynamicLights::QueueLight(DYNAMIC_LIGHT_DARKNESS, 0, 0, nullptr, at + CVec3(dx, 0.0f, 0.0f),
                                       CVec3(0.0f, 0.0f, 0.0f), 4.0f, 0.0f, 0.0f, 0.0f);
    }

    SgLight ambient{};
    SgLight directional{};
    SceneLightState savedLights{};
    std::array<float, 3> savedDelta{};
    CVec3 savedCamera;
};

TEST_F(EntityLightingTest, BuildingsAreLitOnlyWithTheLightingFlag)
{
    CBuildingEntity* building = Ground(0.0f);
    building->m_flags &= ~ENTITY_FLAG_LIT_PER_ENTITY;
    LightAbove(building->GetPosition());
    EXPECT_FALSE(building->ApplyLighting());
    EXPECT_FLOAT_EQ(Ambient(), 0.3f) << "the scene lighting is left as it is";
    EXPECT_FALSE(DirectionalOn());
    EXPECT_EQ(gSceneLights.extraCount, 0);
    building->ResetLighting(false);
    EXPECT_FLOAT_EQ(Ambient(), 0.3f);

    // With the flag: the entity ambient at half the darkness factor, the dynamic lights, and all undone after.
    building->m_flags |= ENTITY_FLAG_LIT_PER_ENTITY;
    DarknessAround(building->GetPosition());
    EXPECT_TRUE(building->ApplyLighting());
    EXPECT_TRUE(DirectionalOn());
    EXPECT_FLOAT_EQ(Ambient(), 0.4f * 0.25f * 0.5f);
    EXPECT_FLOAT_EQ(directional.colour.red, 0.8f * 0.125f);
    EXPECT_EQ(gSceneLights.extraCount, 1);
    building->ResetLighting(true);
    EXPECT_FLOAT_EQ(Ambient(), 0.3f);
    EXPECT_FALSE(DirectionalOn());
    EXPECT_EQ(gSceneLights.extraCount, 0);
}

TEST_F(EntityLightingTest, ObjectsGatherTheDynamicLightsIntoTheirLightLevel)
{
    CObjectEntity* object = Object(CVec3(1.0f, 1.0f, 0.0f));
    object->m_flags |= ENTITY_FLAG_LIT_PER_ENTITY;
    object->m_lightLevel = 0.0f;
    object->m_extraLight = 7.0f;
    DarknessAround(object->GetPosition());
    EXPECT_TRUE(object->ApplyLighting());
    // Stored level 0 in darkness: still 5 % of the darkness factor, plus the cycle's light.
    const float level = 0.25f * (object->ComputeLightLevel(1) * 0.95f + 0.05f);
    EXPECT_GE(level, 0.25f * 0.05f);
    EXPECT_FLOAT_EQ(gSceneLights.lightMultiplier, level);
    EXPECT_FLOAT_EQ(Ambient(), 0.4f * level);
    EXPECT_FLOAT_EQ(object->m_extraLight, 0.0f) << "rewritten on every apply; no light adds to it";
    EXPECT_TRUE(DirectionalOn());
    object->ResetLighting(true);
    EXPECT_FLOAT_EQ(Ambient(), 0.3f);
    EXPECT_FALSE(DirectionalOn());

    // A light 1 unit above brightens it by a = 0.75 of its mean colour.
    CDynamicLights::lightCount = 0;
    LightAbove(object->GetPosition());
    EXPECT_TRUE(object->ApplyLighting());
    EXPECT_FLOAT_EQ(object->m_extraLight, 0.75f * 0.6f);
    EXPECT_EQ(gSceneLights.extraCount, 1);
    object->ResetLighting(true);
    EXPECT_EQ(gSceneLights.extraCount, 0);

    // Without the lighting flag nothing is set up.
    object->m_flags &= ~ENTITY_FLAG_LIT_PER_ENTITY;
    EXPECT_FALSE(object->ApplyLighting());
    EXPECT_FLOAT_EQ(Ambient(), 0.3f);
    EXPECT_EQ(gSceneLights.extraCount, 0);
}

TEST_F(EntityLightingTest, DarkEntitiesTakeTheFlatAmbientAndLeaveTheDynamicLightsAlone)
{
    // Far enough apart that each is reached by its own light only.
    CObjectEntity* object = Object(CVec3(8.0f, 8.0f, 0.0f));
    CPedEntity* ped = Ped(4, CVec3(-8.0f, 8.0f, 0.0f));
    CVehicleEntity* vehicle = Vehicle(BoxModel(CVec3(-1, -2, 0), CVec3(1, 2, 1)), CVec3(0.0f, -8.0f, 0.0f));
    CCutsceneProp* prop = Keep(new CCutsceneProp);
    prop->SetModelIndexOnly(BoxModel(CVec3(-0.2f, -0.2f, 0.0f), CVec3(0.2f, 0.2f, 0.4f)));
    prop->EnsureMatrix();
    prop->SetPosition(CVec3(8.0f, -8.0f, 0.0f));
    CWorldGrid::AddEntity(prop);
    CPhysicalEntity* moving[] = {ped, vehicle, prop};
    CPhysicalEntity* all[] = {object, ped, vehicle, prop};
    for (CPhysicalEntity* e : all)
        LightAbove(e->GetPosition());

    // A dark object answers 1; its reset restores the scene ambient and keeps the extra lights set by others.
    object->m_physicalFlags |= PHYS_FIXED_AMBIENT_LIGHT;
    object->m_flags &= ~ENTITY_FLAG_LIT_PER_ENTITY;
    gSceneLights.extraCount = 1;
    EXPECT_TRUE(object->ApplyLighting());
    EXPECT_FLOAT_EQ(Ambient(), 0.18f);
    EXPECT_FALSE(DirectionalOn());
    EXPECT_EQ(gSceneLights.extraCount, 1);
    object->ResetLighting(true);
    EXPECT_FLOAT_EQ(Ambient(), 0.3f);
    EXPECT_EQ(gSceneLights.extraCount, 1);
    gSceneLights.extraCount = 0;

    // Dark peds, vehicles and props answer 0, yet their reset still restores the scene lighting.
    for (CPhysicalEntity* e : moving) {
        e->m_physicalFlags |= PHYS_FIXED_AMBIENT_LIGHT;
        e->m_extraLight = 3.0f;
        EXPECT_FALSE(e->ApplyLighting());
        EXPECT_FLOAT_EQ(Ambient(), 0.18f);
        EXPECT_FLOAT_EQ(gSceneLights.lightMultiplier, 1.0f);
        EXPECT_EQ(gSceneLights.extraCount, 0);
        EXPECT_FLOAT_EQ(e->m_extraLight, 3.0f) << "the dynamic lights are skipped";
        gSceneLights.extraCount = 1;
        directional.base.object.flags = 1;
        e->ResetLighting(false);
        EXPECT_FLOAT_EQ(Ambient(), 0.3f);
        EXPECT_FALSE(DirectionalOn());
        EXPECT_EQ(gSceneLights.extraCount, 1);
        gSceneLights.extraCount = 0;
    }

    // Lit ones take the object's steps whatever their lighting flag, and always reset.
    for (CPhysicalEntity* e : moving) {
        e->m_physicalFlags &= ~PHYS_FIXED_AMBIENT_LIGHT;
        e->m_flags &= ~ENTITY_FLAG_LIT_PER_ENTITY;
        EXPECT_TRUE(e->ApplyLighting());
        EXPECT_TRUE(DirectionalOn());
        EXPECT_FLOAT_EQ(e->m_extraLight, 0.75f * 0.6f);
        EXPECT_EQ(gSceneLights.extraCount, 1);
        EXPECT_FLOAT_EQ(gSceneLights.lightMultiplier, e->ComputeLightLevel(1) * 0.95f + 0.05f);
        e->ResetLighting(false);
        EXPECT_EQ(gSceneLights.extraCount, 0);
        EXPECT_FLOAT_EQ(Ambient(), 0.3f);
        EXPECT_FALSE(DirectionalOn());
    }
}

TEST_F(EntityLightingTest, DarknessIsTheLightAtEachPed)
{
    // A dark sky: the cycle adds no light and its mixing halves the ground light.
    const CEnvironmentRecord savedCycle = CEnvironmentCycle::current;
    for (int i = 0; i < 3; ++i) {
        CEnvironmentCycle::current.rawAmbient[i] = 0.0f;
        CEnvironmentCycle::current.colourFilter1[i] = 0.0f;
        CEnvironmentCycle::current.colourFilter2[i] = 0.0f;
    }
    CPedEntity* inShadow = Ped(4, CVec3(0.0f, 0.0f, 0.0f));
    CPedEntity* underALamp = Ped(4, CVec3(20.0f, 0.0f, 0.0f));
    CPedEntity* byAFire = Ped(4, CVec3(40.0f, 0.0f, 0.0f));
    inShadow->m_lightLevel = 0.05f;
    underALamp->m_lightLevel = 0.8f;
    byAFire->m_lightLevel = 0.05f;
    byAFire->m_extraLight = 0.3f;
    EXPECT_TRUE(inShadow->IsInDarkness());
    EXPECT_FALSE(underALamp->IsInDarkness());
    EXPECT_FALSE(byAFire->IsInDarkness()) << "the frame's dynamic lights count";
    EXPECT_NEAR(inShadow->GetLightingLevel(), 0.025f, 1e-6f);

    // A bright sky lights the same spot; inside a vehicle a ped is never in the dark.
    for (int i = 0; i < 3; ++i)
        CEnvironmentCycle::current.rawAmbient[i] = 0.3f;
    EXPECT_FALSE(inShadow->IsInDarkness());
    for (int i = 0; i < 3; ++i)
        CEnvironmentCycle::current.rawAmbient[i] = 0.0f;
    inShadow->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    EXPECT_FALSE(inShadow->IsInDarkness());
    inShadow->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    CEnvironmentCycle::current = savedCycle;
}

} // namespace
