#pragma once
// The camera over a hand-built world with a real scene camera (far clip 500, a 4:3 screen, one-unit time steps at
// game time 10 s). Squares added with AddSquare stand in the world grid until tear-down.

#include <gtest/gtest.h>

#include <vector>

#include "Code/Core/FrameClock.h"
#include "Code/camera/GameCamera.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgFrame.h"
#include "Code/streaming/Collision.h"
#include "tests/Code/Core/WorldTestEntities.h"
#include "tests/Code/scene/SceneFixture.h"

class CameraWorldTest : public SceneTest, public WorldFixtureBase {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        SetUpWorld();
        CTrianglePlaneCache::Init();
        camera = SgCameraCreate();
        frame = SgFrameCreate();
        ASSERT_TRUE(camera && frame);
        SgCameraSetFrame(camera, frame);
        SgCameraSetFarClip(camera, 500.0f);
        CFrameClock::timeStep = 1.0f;
        CFrameClock::gameTimeMs = 10000;
        CCollisionTests::sweepIgnoredEntity = nullptr;
        screenAspectRatio = 4.0f / 3.0f;
        CGameCamera::Init();
        CGameCamera::SetSceneCamera(camera);
    }
    void TearDown() override
    {
        CGameCamera::Init();
        CGameCamera::SetSceneCamera(nullptr);
        for (CWorldEntity* e : added) {
            CWorldGrid::RemoveEntity(e);
            delete e;
        }
        added.clear();
        shape.RemoveData();
        CTrianglePlaneCache::Shutdown();
        TearDownWorld();
        SgCameraDestroy(camera);
        SgFrameDestroy(frame);
        SceneTest::TearDown();
    }
    // A 40 x 40 square of two triangles spanned by u and v, placed at p, of the given shape and model.
    void AddSquareOf(CCollisionShape& s, int32_t modelIndex, CVec3 u, CVec3 v, CVec3 p)
    {
        s.AllocateData(0, 0, 0, 4, 2, false);
        CVec3* q = s.data->vertices;
        q[0] = u * -20.0f + v * -20.0f;
        q[1] = u * 20.0f + v * -20.0f;
        q[2] = u * 20.0f + v * 20.0f;
        q[3] = u * -20.0f + v * 20.0f;
        s.data->triangles[0] = CCollisionTriangle{0, 1, 2, 0, 0};
        s.data->triangles[1] = CCollisionTriangle{0, 2, 3, 0, 0};
        s.box.Set(CVec3(-30, -30, -30), CVec3(30, 30, 30));
        s.box.Normalise();
        s.sphere.Set(CVec3(0, 0, 0), 35.0f);
        s.flags |= COLSHAPE_NOT_EMPTY;
        TestBuilding* b = Place<TestBuilding>(p.x, p.y, p.z);
        b->SetModelIndexOnly(modelIndex);
        b->m_flags |= ENTITY_FLAG_USES_COLLISION;
        CWorldGrid::AddEntity(b);
        added.push_back(b);
    }
    // The square as the fixture's own model (index 100), whose shape it replaces.
    void AddSquare(CVec3 u, CVec3 v, CVec3 p) { AddSquareOf(shape, kModel, u, v, p); }
    static float Near() { return SgCameraGetNearClip(CGameCamera::sceneCamera); }

    SgCamera* camera = nullptr;
    SgFrame* frame = nullptr;
    std::vector<CWorldEntity*> added;
};
