#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CWorldEntity;
struct SgCamera;

class CWorldRenderer {
public:
    static void SetupFrame();
    static void BuildLists(SgCamera* camera);
    static void RenderRoads();
    static void RenderVisibleEntities();
    static void RenderTransparent(SgCamera* camera);
    static void RenderLodBuildings();
    static void RenderOverlays();
    // Renders one entity; a vehicle's draw is wrapped by its render hooks and followed by its seated occupants.
    static void RenderEntity(CWorldEntity* entity);
    // INTERIM: the render mode (3 skips peds, 2 ignores the override), the draw-everything override and the deferred
    // pass of held weapons; the queued peds are counted and the last kept.
    inline static int32_t renderMode = 0;
    inline static uint8_t drawOverride = 0;
    inline static int32_t weaponsQueued = 0;
    inline static const void* lastWeaponOwner = nullptr;
    static void QueuePedWeapon(const void* ped)
    {
        ++weaponsQueued;
        lastWeaponOwner = ped;
    }
    // INTERIM: requests every model visible from a view (null: the main camera's); nothing is requested yet.
    static void RequestModelsVisibleFromView(const void*, int32_t) {}
    // INTERIM: requests every model visible from a point looking along a heading (radians); the calls are counted
    // and the last point kept.
    static void RequestModelsVisibleFrom(const CVec3& point, int32_t, float)
    {
        ++pointRequests;
        lastRequestPoint = point;
    }
    inline static int32_t pointRequests = 0;
    inline static CVec3 lastRequestPoint{0.0f, 0.0f, 0.0f};
};
