/*
 * Puts a fixed scene camera, clip range and screen size into the globals that drawing reads and
 * restores the former values in the destructor. The global scene camera points to a member of this
 * object, so it must outlive the drawing; nested ones must end in reverse order.
 */
#pragma once
#include <cstdint>

#include "Code/camera/GameCamera.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/SgCamera.h"

// A 640 x 480 screen seen through a scene camera 12 above (-16, -16) looking straight down, clipping at 1 and 100;
// what it replaces comes back when it goes.
class DownwardCamera {
public:
    DownwardCamera()
        : m_savedSceneCamera(CGameCamera::sceneCamera), m_savedWidth(renderWidth), m_savedHeight(renderHeight),
          m_savedNear(viewNearClip), m_savedFar(viewFarClip)
    {
        renderWidth = 640;
        renderHeight = 480;
        viewNearClip = 1.0f;
        viewFarClip = 100.0f;
        camera.viewMatrix.right = {1, 0, 0};
        camera.viewMatrix.up = {0, 1, 0};
        camera.viewMatrix.at = {0, 0, -1};
        camera.viewMatrix.pos = {-16, -16, 12};
        camera.nearPlane = 1.0f;
        camera.farPlane = 100.0f;
        CGameCamera::sceneCamera = &camera;
    }
    ~DownwardCamera()
    {
        CGameCamera::sceneCamera = m_savedSceneCamera;
        viewNearClip = m_savedNear;
        viewFarClip = m_savedFar;
        renderWidth = m_savedWidth;
        renderHeight = m_savedHeight;
    }
    // A copy would restore the same saved values a second time, while the global still points to
    // the original's camera.
    DownwardCamera(const DownwardCamera&) = delete;
    DownwardCamera& operator=(const DownwardCamera&) = delete;

    SgCamera camera{};

private:
    SgCamera* m_savedSceneCamera;
    int32_t m_savedWidth, m_savedHeight;
    float m_savedNear, m_savedFar;
};
