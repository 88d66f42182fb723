#pragma once
#include <cstdint>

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
    // INTERIM: requests every model visible from a view (null: the main camera's); nothing is requested yet.
    static void RequestModelsVisibleFromView(const void*, int32_t) {}
};
