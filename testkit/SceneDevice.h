#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace testkit {

// Registers the scene-object modules and plug-ins (SgWorldPluginAttach); call between engine init and open.
void AttachSceneObjectModules();

// A raster device in main memory for scene tests: installs the raster standard functions (create, destroy, lock,
// unlock, level count, image <-> raster, raster format, context, texture raster, render, show, camera begin and end
// update, camera clear) into the started
// engine. Rasters keep every mip level (halving down to 1 x 1 when the format asks for levels); palettised rasters
// keep one index byte per pixel and a palette. Creation can be made to fail, and calls are counted.
class SceneDevice {
public:
    SceneDevice();
    ~SceneDevice();
    SceneDevice(const SceneDevice&) = delete;
    SceneDevice& operator=(const SceneDevice&) = delete;

    static SceneDevice* Current();

    bool refuseCreate = false;
    bool refuseContext = false;
    int createCalls = 0;
    int destroyCalls = 0;
    int levelCountCalls = 0;
    int showCalls = 0;
    // Run after each counted show: a test acts between presented frames (a key pressed on the third frame).
    std::function<void()> onShow;
    int beginUpdateCalls = 0;
    int endUpdateCalls = 0;
    int clearCalls = 0;
    bool refuseBeginUpdate = false;
    int liveRasters = 0;
    std::vector<void*> contexts;   // rasters made current, in order

private:
    void* m_saved[32] = {};
};

} // namespace testkit
