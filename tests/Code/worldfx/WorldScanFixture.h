#pragma once
// The world renderer's scan over a small world: a streamer over a real archive, the world grid, a scene camera with a
// frame and a view window and the game camera looking along +y. Models count as loaded while their scene object is
// set; no GL is needed.
#include <gtest/gtest.h>

#include <cmath>

#include "Code/Core/MobileSettings.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/camera/GameCamera.h"
#include "Code/render/RenderLists.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/SgCamera.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/Occlusion.h"
#include "Code/worldfx/MirrorPass.h"
#include "Code/worldfx/WorldRenderer.h"
#include "tests/Code/streaming/WorldStreamerFixture.h"

// A model of a kind that is not an atomic (peds, vehicles and the like).
class NonAtomicModel : public DrawableModel {
public:
    CAtomicModelDef* AsAtomic() override { return nullptr; }
};

class TimedTestModel : public DrawableModel {
public:
    CModelTimeInfo info = {20, 6, -1};
    CModelTimeInfo* GetTimeInfo() override { return &info; }
};

class WorldScanFixture : public WorldStreamerFixture {
protected:
    static constexpr float kFov = 70.0f;

    void SetUp() override
    {
        WorldStreamerFixture::SetUp();
        CreateRenderLists();
        m_savedQuality = CMobileSettings::rows[CMobileSettings::kVisualQuality].value;
        m_savedShadows = CMobileSettings::rows[CMobileSettings::kShadows].value;
        SetQuality(3);
        CTimeOfDay::hours = 12;
        viewNearClip = 0.3f;
        viewFarClip = 3000.0f;
        renderWidth = 640;
        renderHeight = 480;
        currentFieldOfView = kFov;
        CGameCamera::lodDistanceScale = 1.0f;
        m_savedLodScale = CEnvironmentCycle::current.lodScale;
        CEnvironmentCycle::current.lodScale = 1.0f;   // the weather's draw-distance factor, neutral
        CMirrorPass::mirrorMode = 0;
        m_camera = SgCameraCreate();
        SgCameraSetFrame(m_camera, SgFrameCreate());
        const float t = std::tan(kFov * 0.5f * 3.14159265f / 180.0f);
        const SgV2d window = {t, t * 0.75f};
        SgCameraSetViewWindow(m_camera, &window);
        SgCameraSetFarClip(m_camera, 800.0f);
        CGameCamera::SetSceneCamera(m_camera);
        PlaceCamera(CVec3(0.0f, 0.0f, 0.0f), 0.0f);
        COcclusion::Reset();
    }

    void TearDown() override
    {
        ClearScanLists();
        for (auto& m : m_models)
            m.second->sceneObject = nullptr;
        CGameCamera::SetSceneCamera(nullptr);
        SgFrame* frame = SgCameraGetFrame(m_camera);
        SgCameraSetFrame(m_camera, nullptr);
        SgFrameDestroy(frame);
        SgCameraDestroy(m_camera);
        COcclusion::Reset();
        CMobileSettings::rows[CMobileSettings::kVisualQuality].value = m_savedQuality;
        CMobileSettings::rows[CMobileSettings::kShadows].value = m_savedShadows;
        CWorldRenderer::fadeRangeScale = 1.0f;
        CEnvironmentCycle::current.lodScale = m_savedLodScale;
        CMirrorPass::mirrorMode = 0;
        DestroyRenderLists();
        WorldStreamerFixture::TearDown();
    }

    // The scan's lists point into this world: emptied before it goes, so that nothing later draws from them.
    static void ClearScanLists()
    {
        CWorldRenderer::visibleCount = 0;
        CWorldRenderer::lodCount = 0;
        CWorldRenderer::nearbyCount = 0;
        CWorldRenderer::lodCandidateCount = 0;
        CWorldRenderer::hiddenPlayerVehicle = nullptr;
    }

    // "MOB_VS", taken by the next PrepareVisibleEntities.
    void SetQuality(int32_t value) { CMobileSettings::rows[CMobileSettings::kVisualQuality].value = value; }

    // The camera at `at`, level, turned `heading` radians to the left of +y.
    void PlaceCamera(const CVec3& at, float heading)
    {
        const CVec3 forward(-std::sin(heading), std::cos(heading), 0.0f);
        const CVec3 up(0.0f, 0.0f, 1.0f);
        CPlacementMatrix& m = CGameCamera::cameraMatrix;
        m.forward = forward;
        m.up = up;
        m.right = CVec3(std::cos(heading), std::sin(heading), 0.0f);
        m.position = at;
        CGameCamera::UpdateFrustum(false, false);
        SgFrame* frame = SgCameraGetFrame(m_camera);
        frame->modelling.right = {-m.right.x, -m.right.y, -m.right.z};
        frame->modelling.up = {up.x, up.y, up.z};
        frame->modelling.at = {forward.x, forward.y, forward.z};
        frame->modelling.pos = {at.x, at.y, at.z};
        SgFrameMarkDirty(frame);
    }

    // A model of the archive (so that it can be requested), loaded or not.
    DrawableModel& Model(int32_t id, float drawDistance, bool loaded, uint8_t alpha = 255)
    {
        char name[16];
        std::snprintf(name, sizeof(name), "m%d", id);
        DrawableModel& def = Define(m_archive, name, id, 1, 1, drawDistance);
        def.alpha = alpha;
        SetLoaded(def, loaded);
        return def;
    }
    void SetLoaded(CModelDef& def, bool loaded) { def.sceneObject = loaded ? reinterpret_cast<SgObject*>(&m_loadedMark) : nullptr; }
    void OpenArchive()
    {
        AddArchive("TEXDB\\W.IMG", m_archive);
        CResourceStreamer::Init();
    }

    // One frame's scan with the quality option taken before it, as the game's frame order does.
    void Frame()
    {
        CWorldRenderer::SetupFrame();
        CWorldRenderer::PrepareVisibleEntities();
    }

    static bool InList(CWorldEntity* const* list, int32_t count, const CWorldEntity* e)
    {
        for (int32_t i = 0; i < count; ++i)
            if (list[i] == e)
                return true;
        return false;
    }
    static bool InAlphaList(const CWorldEntity* e)
    {
        for (int32_t id : {RENDER_LIST_FADED, RENDER_LIST_FLAGGED, RENDER_LIST_SPECIAL_MODELS}) {
            const RenderList* list = GetRenderList(id);
            for (const RenderListNode* n = list->head.next; n != &list->tail; n = n->next)
                if (n->item == e)
                    return true;
        }
        return false;
    }
    // Where the last scan filed the entity.
    static const char* Where(const CWorldEntity* e)
    {
        const bool visible = InList(CWorldRenderer::visibleList, CWorldRenderer::visibleCount, e);
        const bool lod = InList(CWorldRenderer::lodList, CWorldRenderer::lodCount, e);
        const bool nearby = InList(CWorldRenderer::nearbyList, CWorldRenderer::nearbyCount, e);
        const bool alpha = InAlphaList(e);
        if (visible + lod + nearby + alpha > 1)
            return "several";
        return visible ? "visible" : lod ? "lod" : nearby ? "nearby" : alpha ? "alpha" : "none";
    }
    static bool Requested(int32_t id) { return CResourceStreamer::GetRecord(id).state == RESSTATE_REQUESTED; }

    testkit::ArchiveWriter m_archive;
    SgCamera* m_camera = nullptr;
    int32_t m_savedQuality = 0;
    float m_savedLodScale = 1.0f;
    int32_t m_savedShadows = 0;
    uint8_t m_loadedMark = 0;
};
