#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Code/Core/FrameClock.h"
#include "Code/Core/FrameStats.h"
#include "Code/camera/GameCamera.h"
#include "Code/paths/TrafficControl.h"
#include "Code/scene/SgGeometry.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/worldfx/Markers.h"
#include "Code/worldfx/MirrorPass.h"
#include "Code/worldfx/RenderScratchBuffer.h"
#include "Code/worldfx/SignalSprites.h"
#include "Code/worldfx/WaterSurface.h"
#include "tests/Code/Core/WorldTestEntities.h"
#include "tests/Code/render/SceneGLFixture.h"

namespace {

// Markers requested, updated and rendered frame by frame through the real device (no marker models in this world,
// so nothing is drawn, but the table lives as in the game). The player's focus follows the game camera at the origin.
class MarkersGLTest : public rendertest::SceneGLTest, public WorldFixtureBase {
protected:
    void SetUp() override
    {
        rendertest::SceneGLTest::SetUp();
        if (HasFatalFailure())
            return;
        SetUpWorld();
        savedCamera = CGameCamera::cameraMatrix.position;
        CTrafficControl::focusFollowsCamera = 1;
        CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, 0.0f);
        CFrameClock::gameTimeMs = 50000;
        CFrameClock::timeStep = 1.0f;
        CWorldMarkers::Init();
    }
    void TearDown() override
    {
        RemoveGround();
        CWorldMarkers::Init();
        CTrafficControl::focusFollowsCamera = 0;
        CGameCamera::cameraMatrix.position = savedCamera;
        TearDownWorld();
        rendertest::SceneGLTest::TearDown();
    }
    // One game frame: the update, then the effects pass.
    void Frame()
    {
        CWorldMarkers::Update();
        Begin();
        CWorldMarkers::Render();
        End();
    }
    static CMarker3D* Request(uint64_t id, int32_t type, float x, float size = 2.0f, uint8_t alpha = 255)
    {
        CVec3 at(x, 0.0f, 5.0f);
        return CWorldMarkers::RequestMarker(id, type, at, 255, 0, 0, alpha, 1024, size, 0.25f, 0.0f, 0.0f, 1.0f, 0,
                                            0);
    }
    static int32_t InUse(uint64_t id)
    {
        int32_t n = 0;
        for (const CMarker3D& m : CWorldMarkers::markers)
            n += m.type != CMarker3D::kFree && m.ownerId == id ? 1 : 0;
        return n;
    }

    // A building whose one collision triangle lies flat at z = 0, facing up, reaching x = 200 along y = 0.
    void AddGround()
    {
        CWorldGrid::Initialise();
        shape.AllocateData(0, 0, 0, 3, 1, false);
        shape.data->vertices[0] = CVec3(-400.0f, -400.0f, 0.0f);
        shape.data->vertices[1] = CVec3(400.0f, -400.0f, 0.0f);
        shape.data->vertices[2] = CVec3(0.0f, 400.0f, 0.0f);
        shape.data->triangles[0] = CCollisionTriangle{0, 2, 1, 0, 0xff};
        shape.box.Set(CVec3(-400.0f, -400.0f, -1.0f), CVec3(400.0f, 400.0f, 1.0f));
        shape.flags |= COLSHAPE_NOT_EMPTY;
        ground = Place<TestBuilding>(0.0f, 0.0f);
        ground->m_flags |= ENTITY_FLAG_USES_COLLISION;
        CWorldGrid::AddEntity(ground);
    }
    void RemoveGround()
    {
        if (!ground)
            return;
        CWorldGrid::RemoveEntity(ground);
        delete ground;
        ground = nullptr;
        shape.RemoveData();
    }

    CVec3 savedCamera;
    CWorldEntity* ground = nullptr;
};

// A marker lives while it is requested: requested in frame 1 it is kept through that frame's render, then released
// at the render of the first frame without a request.
TEST_F(MarkersGLTest, AMarkerLivesOneFramePastItsLastRequest)
{
    CMarker3D* m = Request(7, 0, 40.0f);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->requested, 1);
    CWorldMarkers::Update();
    EXPECT_EQ(m->visible, 1);
    Begin();
    CWorldMarkers::Render();
    End();
    EXPECT_EQ(m->type, 0) << "drawn, still held";
    EXPECT_EQ(m->requested + m->visible, 0);

    EXPECT_EQ(Request(7, 0, 40.0f), m) << "the same slot next frame";
    Frame();
    EXPECT_EQ(m->type, 0);
    Frame();
    EXPECT_EQ(m->type, CMarker3D::kFree) << "released without a request";
    EXPECT_EQ(m->ownerId, 0u);
}

// Three requests under one id in a frame make three markers (the triple ring), matched again in slot order next frame.
TEST_F(MarkersGLTest, TheTripleRingIsThreeMarkersOfOneOwner)
{
    CWorldMarkers::RequestTripleRing(9, CVec3(60.0f, 0.0f, 5.0f), 2.0f, 5.0f);
    ASSERT_EQ(InUse(9), 3);
    const float sizes[3] = {4.0f, 4.5f, 5.0f};
    int32_t k = 0;
    for (const CMarker3D& m : CWorldMarkers::markers) {
        if (m.ownerId != 9)
            continue;
        EXPECT_EQ(m.type, 1);
        EXPECT_FLOAT_EQ(m.size, sizes[k]) << k;
        EXPECT_EQ(m.a, 85) << "a third of 255, far from the player";
        EXPECT_EQ(m.pulsePeriod, 2048);
        ++k;
    }
    Frame();
    CWorldMarkers::RequestTripleRing(9, CVec3(60.0f, 0.0f, 5.0f), 2.0f, 5.0f);
    EXPECT_EQ(InUse(9), 3) << "the same three again";
    Frame();
    Frame();
    EXPECT_EQ(InUse(9), 0);
}

// Sizes of the shrinking types and alphas of the fading ones by distance from the player's focus.
TEST_F(MarkersGLTest, SizeAndAlphaFollowTheDistance)
{
    struct Case {
        float distance;
        float size0;     // type 0, size 2
        uint8_t alpha1;  // type 1, size 2, alpha 200
    };
    const Case cases[] = {
        {3.0f, 1.4f, 130},   // 0.7 s; 0.65 a at s + 1
        {8.0f, 1.49f, 161},  // s - 0.3 s x 17 / 20; a x (1 - 0.35 x 6 / 11)
        {15.0f, 1.7f, 200},  // 0.85 s; a from s + 12
        {25.0f, 2.0f, 200},
        {40.0f, 2.0f, 200},
    };
    uint64_t id = 100;
    for (const Case& c : cases) {
        CMarker3D* diamond = Request(id++, 0, c.distance);
        ASSERT_NE(diamond, nullptr);
        EXPECT_NEAR(diamond->size, c.size0, 1e-4f) << c.distance;
        CMarker3D* cylinder = Request(id++, 1, c.distance, 2.0f, 200);
        ASSERT_NE(cylinder, nullptr);
        EXPECT_FLOAT_EQ(cylinder->size, 2.0f) << "a cylinder keeps its size";
        EXPECT_EQ(cylinder->a, c.alpha1) << c.distance;
        CMarker3D* turned = Request(id++, 3, c.distance, 2.0f, 200);
        ASSERT_NE(turned, nullptr);
        EXPECT_EQ(turned->a, 200) << "type 3 keeps its alpha";
    }
    // Type 2 counts a quarter of the distance: 60 units away it is sized as at 15.
    CMarker3D* tall = Request(id++, 2, 60.0f);
    ASSERT_NE(tall, nullptr);
    EXPECT_FLOAT_EQ(tall->distance, 15.0f);
    EXPECT_EQ(Request(id++, 7, 10.0f), nullptr) << "no type 7";
}

// A full table refuses types 1, 2 and 4; types 0, 3, 5 and 6 take the slot of the farthest such marker beyond them.
TEST_F(MarkersGLTest, AFullTableGivesOnlyAFartherDiamondsSlot)
{
    for (int32_t i = 0; i < CWorldMarkers::kMarkers; ++i)
        ASSERT_NE(Request(200 + i, 1, 10.0f + i), nullptr);
    EXPECT_EQ(Request(300, 0, 5.0f), nullptr) << "cylinders are never taken over";
    Frame();
    Frame();
    for (int32_t i = 0; i < CWorldMarkers::kMarkers; ++i)
        ASSERT_NE(Request(400 + i, i % 2 ? 0 : 6, 10.0f + i), nullptr);
    for (const int32_t type : {1, 2, 4})
        EXPECT_EQ(Request(500, type, 1.0f), nullptr) << type;
    CMarker3D* farthest = nullptr;
    for (CMarker3D& m : CWorldMarkers::markers)
        if (m.ownerId == 400 + CWorldMarkers::kMarkers - 1)
            farthest = &m;
    EXPECT_EQ(Request(501, 5, 20.0f), farthest);
    EXPECT_EQ(farthest->ownerId, 501u);
    EXPECT_EQ(InUse(400 + CWorldMarkers::kMarkers - 1), 0);
    EXPECT_EQ(Request(502, 0, 100.0f), nullptr) << "none farther";
}

// Types 0 and 5 probe the buildings 1.5 units down at most every 2000 ms, and only from a new point: on ground the
// position (written back) sits on it and the size is halved until a later probe finds none.
TEST_F(MarkersGLTest, DiamondsProbeTheGroundEvery2000Ms)
{
    AddGround();
    struct Step {
        uint32_t afterMs;
        float z;          // requested
        float placedZ;    // written back and placed
        float size;
    };
    const Step steps[] = {
        {0, 1.0f, 1.0f, 2.0f},        // created: the probe clock starts
        {1999, 1.0f, 1.0f, 2.0f},     // not yet due
        {2000, 1.0f, 0.0f, 1.0f},     // probed: on the ground, half size
        {2500, 10.0f, 0.0f, 1.0f},    // moved away, but the last probe is recent: still on the ground
        {3999, 10.0f, 0.0f, 1.0f},
        {4000, 10.0f, 10.0f, 2.0f},   // probed again from 10: nothing within 1.5 below
        {8000, 10.0f, 10.0f, 2.0f},   // due but not moved: no probe
        {9000, 1.0f, 0.0f, 1.0f},     // moved back down and due
    };
    for (const int32_t type : {0, 5}) {
        CWorldMarkers::Init();
        CWorldMarkers::markerAngle = 0.0f;
        CFrameClock::timeStep = 0.0f;   // no bobbing for type 5
        for (const Step& step : steps) {
            CFrameClock::gameTimeMs = 50000 + step.afterMs;
            CVec3 at(40.0f, 0.0f, step.z);
            CMarker3D* m = CWorldMarkers::RequestMarker(1, type, at, 255, 0, 0, 255, 1024, 2.0f, 0.25f, 0.0f, 0.0f,
                                                        1.0f, 0, 0);
            ASSERT_NE(m, nullptr);
            EXPECT_FLOAT_EQ(at.z, step.placedZ) << type << " at " << step.afterMs;
            EXPECT_FLOAT_EQ(m->placement.position.z, step.placedZ) << type << " at " << step.afterMs;
            EXPECT_FLOAT_EQ(m->size, step.size) << type << " at " << step.afterMs;
            Frame();
        }
    }
    CFrameClock::timeStep = 1.0f;
}

// A cylinder (type 1) stands on the water where the water lies at or above it, else it is snapped to the ground below
// it (size x 0.05 into it) while within 100 units of the player; a snapped cell keeps its height until the marker
// moves to another integer cell.
TEST_F(MarkersGLTest, CylindersStandOnWaterOrGround)
{
    AddGround();
    CWaterSurface::Clear();
    struct Case {
        CVec3 at;
        float z;
        const char* what;
    };
    // The water outside the grid is the open sea at level 0.
    const Case cases[] = {
        {{4000.0f, 0.0f, -3.0f}, 0.0f, "raised to the sea"},
        {{4000.0f, 0.0f, 5.0f}, 5.0f, "above the sea, no ground near the player"},
        {{40.0f, 0.0f, 5.0f}, -0.1f, "snapped to the ground"},
        {{150.0f, 0.0f, 5.0f}, 5.0f, "ground beyond 100 units of the player"},
        {{7.7e28f, -7.7e28f, 5.0f}, 5.0f, "a script's position far past the map"},
    };
    uint64_t id = 10;
    for (const Case& c : cases) {
        CVec3 at = c.at;
        CMarker3D* m =
            CWorldMarkers::RequestMarker(id++, 1, at, 255, 0, 0, 255, 1024, 2.0f, 0.25f, 0.0f, 0.0f, 1.0f, 0, 0);
        ASSERT_NE(m, nullptr) << c.what;
        EXPECT_FLOAT_EQ(m->placement.position.z, c.z) << c.what;
    }
    Frame();

    // Requested again each frame: the same cell keeps the snapped height, another one is snapped afresh.
    struct Step {
        CVec3 at;
        float z;
    };
    const Step steps[] = {
        {{40.5f, 0.0f, 5.0f}, -0.1f},
        {{40.9f, 0.0f, 7.0f}, -0.1f},
        {{41.2f, 0.0f, 5.0f}, -0.1f},
    };
    for (const Step& step : steps) {
        CVec3 at = step.at;
        CMarker3D* m =
            CWorldMarkers::RequestMarker(12, 1, at, 255, 0, 0, 255, 1024, 2.0f, 0.25f, 0.0f, 0.0f, 1.0f, 0, 0);
        ASSERT_NE(m, nullptr);
        EXPECT_FLOAT_EQ(m->placement.position.x, step.at.x);
        EXPECT_FLOAT_EQ(m->placement.position.z, step.z) << step.at.x;
        EXPECT_EQ(m->snapX, static_cast<int16_t>(step.at.x));
        Frame();
    }
}

// Drawn markers: a quad model for all three marker models, the game camera (the player's focus) on the x axis and
// looking at the origin, where each marker stands in the middle of the screen. Markers 150 units or more from the
// player are drawn only with the far flag, or when they are hoops (type 4).
TEST_F(MarkersGLTest, FarMarkersNeedTheFlagUnlessHoops)
{
    const uint8_t white[4] = {255, 255, 255, 255};
    AddTexture(white);
    ReadLitQuadClump(0, false);
    for (SgClump*& model : CWorldMarkers::modelClumps)
        model = clump;
    CVec3 savedPlanes[4];
    for (int32_t i = 0; i < 4; ++i)
        savedPlanes[i] = CGameCamera::frustumPlanes[i];
    CPlacementMatrix savedInverse;
    savedInverse.CopyRows(CGameCamera::inverseMatrix);
    const float savedNear = viewNearClip, savedFar = viewFarClip;
    // A 90-degree view along +y in camera space; the origin 10 units ahead.
    constexpr float k = 0.70710678f;
    CGameCamera::frustumPlanes[0] = CVec3(k, -k, 0.0f);
    CGameCamera::frustumPlanes[1] = CVec3(-k, -k, 0.0f);
    CGameCamera::frustumPlanes[2] = CVec3(0.0f, -k, -k);
    CGameCamera::frustumPlanes[3] = CVec3(0.0f, -k, k);
    CGameCamera::inverseMatrix.MakeIdentity();
    CGameCamera::inverseMatrix.position = CVec3(0.0f, 10.0f, 0.0f);
    viewNearClip = 0.1f;
    viewFarClip = 1000.0f;
    Begin();
    const std::vector<uint8_t> empty = End();

    struct Case {
        int32_t type;
        float playerX;
        uint8_t farFlag;
        bool drawn;
    };
    const Case cases[] = {
        {0, 149.5f, 0, true}, {0, 150.0f, 0, false}, {0, 150.0f, 1, true}, {5, 400.0f, 0, false},
        {6, 400.0f, 1, true}, {4, 400.0f, 0, true},  {1, 400.0f, 0, false}, {2, 4.0f * 200.0f, 0, false},
        {2, 4.0f * 37.0f, 0, true},
    };
    for (const Case& c : cases) {
        CGameCamera::cameraMatrix.position = CVec3(c.playerX, 0.0f, 0.0f);
        CWorldMarkers::SetShowFarMarkers(c.farFlag);
        CVec3 at(0.0f, 0.0f, 0.0f);
        CMarker3D* m =
            CWorldMarkers::RequestMarker(1, c.type, at, 255, 255, 255, 255, 1024, 2.0f, 0.25f, 0.0f, 0.0f, 1.0f, 0, 0);
        ASSERT_NE(m, nullptr);
        ASSERT_NE(m->atomic, nullptr);
        CWorldMarkers::Update();
        Begin();
        CWorldMarkers::Render();
        const std::vector<uint8_t> shown = End();
        const bool changed = std::memcmp(At(shown, 16, 16), At(empty, 16, 16), 3) != 0;
        EXPECT_EQ(changed, c.drawn) << "type " << c.type << " from " << c.playerX << " flag " << int{c.farFlag};
        EXPECT_EQ(m->visible + m->requested, 0) << "cleared, drawn or not";
        Frame();   // released
    }
    // A restart with a marker still held frees its atomic: the model's geometry loses the clone's reference.
    const SgGeometry* geometry = GetFirstAtomic(clump)->geometry;
    const int16_t refs = geometry->refCount;
    CVec3 at(0.0f, 0.0f, 0.0f);
    CMarker3D* held = CWorldMarkers::RequestMarker(2, 0, at, 255, 255, 255, 255, 1024, 2.0f, 0.25f, 0.0f, 0.0f, 1.0f,
                                                   0, 0);
    ASSERT_NE(held, nullptr);
    ASSERT_NE(held->atomic, nullptr);
    EXPECT_EQ(geometry->refCount, refs + 1);
    CWorldMarkers::Init();
    EXPECT_EQ(geometry->refCount, refs);
    EXPECT_EQ(held->type, CMarker3D::kFree);

    CWorldMarkers::SetShowFarMarkers(0);
    for (SgClump*& model : CWorldMarkers::modelClumps)
        model = nullptr;
    for (int32_t i = 0; i < 4; ++i)
        CGameCamera::frustumPlanes[i] = savedPlanes[i];
    CGameCamera::inverseMatrix.CopyRows(savedInverse);
    viewNearClip = savedNear;
    viewFarClip = savedFar;
}

// A link marker is a type-5 (kind flag) or type-6 diamond with alpha 0, and none while the camera is right on it.
TEST_F(MarkersGLTest, LinkMarkersStayClearOfTheCamera)
{
    EXPECT_EQ(CWorldMarkers::RequestLinkMarker(1, CVec3(1.0f, 0.0f, 0.5f), 255, 255, 0, 1024, 2.0f, 1.0f, 1), nullptr);
    CMarker3D* link = CWorldMarkers::RequestLinkMarker(1, CVec3(30.0f, 0.0f, 1.0f), 255, 255, 0, 1024, 2.0f, 1.0f, 1);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->type, 5);
    EXPECT_EQ(link->a, 0);
    CMarker3D* blip = CWorldMarkers::RequestLinkMarker(2, CVec3(30.0f, 0.0f, 1.0f), 255, 255, 0, 1024, 2.0f, 1.0f, 0);
    ASSERT_NE(blip, nullptr);
    EXPECT_EQ(blip->type, 6);
}

// Checkpoints ask for their markers while the effects pass draws them: a type-0 checkpoint a tall cylinder and an
// arrow that lives one frame, a type-6 one three extra hoops along its direction, a type-3 one nothing while the
// player stands close.
TEST_F(MarkersGLTest, CheckpointsRequestTheirMarkersAndArrows)
{
    CCheckpoint* race = CWorldMarkers::PlaceCheckpoint(1, 0, CVec3(50.0f, 0.0f, 5.0f), CVec3(50.0f, 10.0f, 5.0f), 10,
                                                       20, 30, 200, 2.0f, 0.25f, (5u << 16) | 1024u);
    ASSERT_NE(race, nullptr);
    Frame();
    ASSERT_EQ(InUse(1), 1);
    for (const CMarker3D& m : CWorldMarkers::markers)
        if (m.ownerId == 1) {
            EXPECT_EQ(m.type, 2);
            EXPECT_FLOAT_EQ(m.size, 3.0f);
        }
    const CCheckpointArrow& arrow = CWorldMarkers::arrows[0];
    EXPECT_EQ(arrow.active, 1);
    EXPECT_EQ(arrow.position, CVec3(50.0f, 0.0f, 8.0f));
    EXPECT_FLOAT_EQ(arrow.scale, 2.0f / 1.6f);
    EXPECT_NEAR(arrow.direction.y, -1.0f, 1e-5f);
    EXPECT_EQ(arrow.g, 64);
    EXPECT_EQ(CWorldMarkers::arrows[1].active, 0);
    CWorldMarkers::RemoveCheckpoint(1, 0);
    Frame();
    EXPECT_EQ(arrow.active, 0) << "drawn once and freed";
    Frame();
    EXPECT_EQ(InUse(1), 0);

    CCheckpoint* collected = CWorldMarkers::PlaceCheckpoint(2, 6, CVec3(50.0f, 0.0f, 5.0f), CVec3(50.0f, 0.0f, 15.0f),
                                                            10, 20, 30, 100, 2.0f, 0.25f, (5u << 16) | 1024u);
    ASSERT_NE(collected, nullptr);
    collected->motionValue = 0.5f;
    CWorldMarkers::UpdateCheckpointMotion();
    Begin();
    CWorldMarkers::Render();
    End();
    ASSERT_EQ(InUse(2), 4);
    int32_t k = 0;
    const uint8_t alphas[4] = {100 + 240 - 256, 100 + 224 - 256, 100 + 208 - 256, 100};
    for (const CMarker3D& m : CWorldMarkers::markers) {
        if (m.ownerId != 2)
            continue;
        EXPECT_EQ(m.type, 4);
        EXPECT_EQ(m.a, alphas[k]) << k;
        ++k;
    }
    CWorldMarkers::RemoveCheckpoint(2, 6);

    CWorldMarkers::PlaceCheckpoint(3, 3, CVec3(2.0f, 0.0f, 0.0f), CVec3(2.0f, 10.0f, 0.0f), 10, 20, 30, 100, 2.0f,
                                   0.25f, (5u << 16) | 1024u);
    Frame();
    EXPECT_EQ(InUse(3), 0) << "the player stands within twice its size";
    CGameCamera::cameraMatrix.position = CVec3(-30.0f, 0.0f, 0.0f);
    Frame();
    EXPECT_EQ(InUse(3), 1);
}

// Five user markers take the vehicle colour table's colours; a sixth, or an index outside the table, gets -1.
TEST_F(MarkersGLTest, UserMarkersAndTheirSaveBlock)
{
    uint8_t savedColour[4];
    std::memcpy(savedColour, CVehicleColourTable::ms_colours[3], 4);
    CVehicleColourTable::ms_colours[3][0] = 11;
    CVehicleColourTable::ms_colours[3][1] = 22;
    CVehicleColourTable::ms_colours[3][2] = 33;
    for (int32_t i = 0; i < CWorldMarkers::kUserMarkers; ++i)
        EXPECT_EQ(CWorldMarkers::AddUserMarker(3, 1.0f * i, 2.0f, 3.0f), i);
    EXPECT_EQ(CWorldMarkers::AddUserMarker(3, 0.0f, 0.0f, 0.0f), -1);
    CWorldMarkers::RemoveUserMarker(7);
    CWorldMarkers::RemoveUserMarker(2);
    for (const int32_t index : {-1, CVehicleColourTable::kCapacity})
        EXPECT_EQ(CWorldMarkers::AddUserMarker(index, 0.0f, 0.0f, 0.0f), -1) << index;
    EXPECT_EQ(CWorldMarkers::userMarkers[1].g, 22);
    Frame();

    uint8_t block[CWorldMarkers::kUserMarkerBlockSize];
    CWorldMarkers::WriteUserMarkerBlock(block);
    EXPECT_EQ(block[28], 1);
    EXPECT_EQ(block[56], 0) << "slot 2 removed";
    EXPECT_EQ(block[28 + 16], 11) << "red as a 32-bit value";
    float x = 0.0f;
    std::memcpy(&x, block + 28 + 4, 4);
    EXPECT_FLOAT_EQ(x, 1.0f);

    CWorldMarkers::Init();
    EXPECT_EQ(CWorldMarkers::userMarkers[1].active, 0);
    ASSERT_TRUE(CWorldMarkers::ReadUserMarkerBlock(block, sizeof block));
    EXPECT_EQ(CWorldMarkers::userMarkers[1].active, 1);
    EXPECT_EQ(CWorldMarkers::userMarkers[4].position, CVec3(4.0f, 2.0f, 3.0f));
    EXPECT_EQ(CWorldMarkers::userMarkers[4].b, 33);
    EXPECT_EQ(CWorldMarkers::userMarkers[2].active, 0);

    // Blocks that cannot have been written are refused and change nothing.
    CWorldMarkers::RemoveUserMarker(0);
    EXPECT_FALSE(CWorldMarkers::ReadUserMarkerBlock(block, sizeof block - 28));
    EXPECT_FALSE(CWorldMarkers::ReadUserMarkerBlock(block, sizeof block + 28));
    struct Fault {
        int32_t offset;
        uint32_t value;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    uint32_t nanBits = 0;
    std::memcpy(&nanBits, &nan, 4);
    const Fault faults[] = {{0, 2}, {28 * 3 + 20, 256}, {28 * 4 + 24, 0xFFFFFFFFu}, {28 + 8, nanBits}};
    for (const Fault& f : faults) {
        uint8_t bad[sizeof block];
        std::memcpy(bad, block, sizeof block);
        if (f.offset % 28 == 0)
            bad[f.offset] = static_cast<uint8_t>(f.value);
        else
            std::memcpy(bad + f.offset, &f.value, 4);
        EXPECT_FALSE(CWorldMarkers::ReadUserMarkerBlock(bad, sizeof bad)) << f.offset;
    }
    EXPECT_EQ(CWorldMarkers::userMarkers[0].active, 0) << "untouched by the refused blocks";
    std::memcpy(CVehicleColourTable::ms_colours[3], savedColour, 4);
}

// Init clears the tables and the reflection pass's mode.
TEST_F(MarkersGLTest, InitClearsEverything)
{
    Request(1, 0, 30.0f);
    CWorldMarkers::PlaceCheckpoint(1, 0, CVec3(50.0f, 0.0f, 5.0f), CVec3(50.0f, 10.0f, 5.0f), 1, 2, 3, 4, 2.0f,
                                   0.25f, 1024u);
    CWorldMarkers::AddUserMarker(0, 1.0f, 1.0f, 1.0f);
    CMirrorPass::mirrorMode = 2;
    CWorldMarkers::Init();
    EXPECT_EQ(InUse(1), 0);
    EXPECT_EQ(CWorldMarkers::checkpoints[0].type, CCheckpoint::kFree);
    EXPECT_EQ(CWorldMarkers::checkpoints[0].motionFlag, 1);
    EXPECT_EQ(CWorldMarkers::userMarkers[0].active, 0);
    EXPECT_EQ(CWorldMarkers::markers[0].snapX, CMarker3D::kNoSnap);
    EXPECT_EQ(CMirrorPass::mirrorMode, 0);
}

// The signal sprites of kind 1 are collected in the world effects' shared batch and drawn as one counted draw of two
// triangles each; other kinds are not drawn, and the queue is emptied.
TEST_F(MarkersGLTest, SignalSpritesAreOneDrawOfTheSharedBatch)
{
    const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int32_t kind : {1, 2, 1, 1}) {
        const CVec3 corners[4] = {CVec3(0.0f, 10.0f, 0.0f), CVec3(1.0f, 10.0f, 0.0f), CVec3(0.0f, 10.0f, 1.0f),
                                  CVec3(1.0f, 10.0f, 1.0f)};
        CSignalSprites::Queue(kind, 200, 100, 50, corners, uv, 60.0f);
    }
    ASSERT_EQ(CSignalSprites::count, 4);
    RenderScratchBuffer.lastDrawIndexCount = 0;
    const uint32_t drawsBefore = CFrameStats::ms_stats.drawCalls;
    Begin();
    CSignalSprites::Render();
    End();
    EXPECT_EQ(CFrameStats::ms_stats.drawCalls, drawsBefore + 1);
    EXPECT_EQ(RenderScratchBuffer.lastDrawIndexCount, 3 * 6);
    EXPECT_EQ(RenderScratchBuffer.vertexCount, 0) << "the batch is left empty";
    EXPECT_EQ(CSignalSprites::count, 0);
}

} // namespace
