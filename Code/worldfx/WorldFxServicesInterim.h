#pragma once
#include <cstdint>

#include "Code/Core/ColourRgba.h"
#include "Code/worldfx/WeatherSystemInterim.h"

struct SgCamera;

// One record of the colour cycle.
struct CEnvironmentRecord {
    CColourRgba sky;
    float farClip;
    float fogDistance;
    // INTERIM: the record fields the scene lights read; a neutral grey day until the cycle runs.
    float ambient[3] = {0.5f, 0.5f, 0.5f};
    float objectAmbient[3] = {0.5f, 0.5f, 0.5f};
    uint16_t skyTop[3] = {128, 128, 128};
    float directionalLightScale = 1.0f;
};

// INTERIM: the world rendering and effects the game application starts, updates, draws and shuts down. Nothing is
// loaded or drawn yet; the operations keep only the state listed.
class CPlayerSkin {
public:
    static void ReleaseTexture();
    static void ReleaseRaster();
};

class C2dEffectPlugin {
public:
    static int32_t Attach();
};

class CSky {
public:
    static void Update();
    static void UpdateRotation();
    static void Render();
    static void RenderHorizon();
    static void RenderSun();
    static void DrawBackground();
    static void Shutdown();
};

class CCoronaRegistry {
public:
    static void UpdateSun();
    static void UpdateLensFlare();
    static void Render();
    static void RenderReflections();
    static void Shutdown();
};

class CFxSystem {
public:
    static void Update(float step);
    static void Render();
    static void ResetInstances();
    static void Shutdown();
};

class CGlass {
public:
    static void Init();
    static void Update();
    static void Render();
};

class CGroundSpots {
public:
    static int32_t frameCount;
    static void Init();
    static void Update();
    static void Render();
    static void RenderEffects();
    static void Shutdown();
};

class CMovingScenery {
public:
    static void Init();
    static void Update();
    static void Render();
    static void Shutdown();
};

class CNumberPlates {
public:
    static void Shutdown();
};

class CPostProcessing {
public:
    static void Reset();
    static void Render();
};

class CRoadSigns {
public:
    static void Shutdown();
};

class CRopeTrails {
public:
    static int32_t weatherFrameCount;
    static void Init();
    static void Update();
    static void Render();
    static void RenderSound();
};

class CShadowStore {
public:
    static uint8_t shadowsDisabled;
    static uint8_t shadowIntensity;
    static void Update();
    static void PrepareRender();
    static void RenderStatic(int32_t pass);
    static void RenderDynamic(int32_t pass);
    static void Shutdown();
};

class CSkidMarks {
public:
    static void Init();
    static void Update();
    static void Render();
    static void Shutdown();
};

class CVehicleReflection {
public:
    static int32_t mode;   // 0 none, 3 the mirror-only pass
    static void RenderMap(SgCamera* camera);
    static void Prepare();
    static void Begin(int32_t pass);
    static void End(int32_t flag);
};

class CWaterCreatures {
public:
    static void Init();
    static void Update(float step);
    static void Shutdown();
};

class CWaterSurface {
public:
    static void Update();
    static void Render();
    static void Shutdown();
};

class CWeatherFlash {
public:
    static void Update();
    static void Render();
    static void Reset();
};

class CWorldRenderer {
public:
    static void SetupFrame();
    static void BuildLists(SgCamera* camera);
    static void RenderRoads();
    static void RenderVisibleEntities();
    static void RenderTransparent(SgCamera* camera);
    static void RenderLodBuildings();
    static void RenderOverlays();
};

class CEnvironmentCycle {
public:
    static CColourRgba skyColour;
    static CColourRgba secondSkyColour;
    static float farClip;
    static float fogDistance;
    static void Load();
    static void Update();
    static void ClearOverrides();
    static void SetSecondSkyColour(uint8_t r, uint8_t g, uint8_t b);
    static const CEnvironmentRecord* Current();

    // INTERIM: the current record, the sun direction ring and the brightness option's ambient delta the scene lights
    // read; the queries answer the current record's channels (ambient scale 1).
    static CEnvironmentRecord current;
    static int32_t sunIndex;
    static float sunDirections[16][3];
    static float brightnessDelta[3];
    static float QueryAmbientRed();
    static float QueryAmbientGreen();
    static float QueryAmbientBlue();
    static float QueryEntityAmbientRed();
    static float QueryEntityAmbientGreen();
    static float QueryEntityAmbientBlue();
};

