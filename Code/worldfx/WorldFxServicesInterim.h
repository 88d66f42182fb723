#pragma once
#include <cstdint>

#include "Code/Core/ColourRgba.h"
#include "Code/Core/Vec3.h"
#include "Code/worldfx/WeatherSystemInterim.h"

struct SgCamera;
struct SgAtomic;
struct SgClump;
struct SgMaterial;
struct SgMatrix;
struct SgRaster;
struct C2dEffect;
class CWorldEntity;

// INTERIM: the coronas and lights of an entity's light effects; none are made yet.
class CEntityLightEffects {
public:
    static void Process(CWorldEntity*) {}
};

// INTERIM: point lights for this frame (at most 32); none are lit yet.
class CDynamicLights {
public:
    static void QueueLight(const CVec3&, float, float, float, float) {}
};

// INTERIM: glass entities drawn this frame (at most 31); none are kept yet.
class CBreakableGlass {
public:
    static void AddEntity(CWorldEntity*) {}
};

// INTERIM: local wind sources; none blow yet.
class CWeather {
public:
    static bool ApplyLocalWind(float*, float*, const CVec3&) { return false; }
};

// One record of the colour cycle.
struct CEnvironmentRecord {
    CColourRgba sky;
    float farClip;
    float fogDistance;
    // INTERIM: the record fields the scene lights read; a neutral grey day until the cycle runs.
    float ambient[3] = {0.5f, 0.5f, 0.5f};
    float objectAmbient[3] = {0.5f, 0.5f, 0.5f};
    uint16_t skyTop[3] = {128, 128, 128};
    uint16_t skyBottom[3] = {128, 128, 128};
    float directionalLightScale = 1.0f;
};

// INTERIM: the world rendering and effects the game application starts, updates, draws and shuts down. Nothing is
// loaded or drawn yet; the operations keep only the state listed.
class CPlayerSkin {
public:
    // The player-skin dictionary slot "skin" in database "player", empty and referenced.
    static void Init();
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
    // INTERIM: one corona for this frame; none are drawn yet.
    static void RequestCorona(const void*, int32_t, CColourRgba, const CVec3&, float, float) {}
    // INTERIM: the raster of a corona texture slot; no corona textures are loaded yet.
    static SgRaster* TextureRaster(int32_t) { return nullptr; }
    static void UpdateSun();
    static void UpdateLensFlare();
    static void Render();
    static void RenderReflections();
    static void Shutdown();
};

class CFxSystem {
public:
    // INTERIM: the effects system start; nothing is loaded yet.
    static void Init() {}
    // INTERIM: particle effects attached to an entity; none are started yet.
    static void StartEntityEffect(CWorldEntity*, const char*, const C2dEffect*, const SgMatrix*) {}
    static void StopEntityEffects(CWorldEntity*) {}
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
    // INTERIM: the plate tables and the plate set-up; nothing is built yet, so both succeed unless a caller has
    // marked the set-up as failing.
    inline static bool setupFails = false;
    static bool Init() { return true; }
    static bool Setup() { return !setupFails; }
    static void Shutdown();
    // INTERIM: a plate text of `length` characters; blanks until the plates are built.
    static void MakeRandomText(char* text, int32_t length)
    {
        for (int32_t i = 0; i < length; ++i)
            text[i] = ' ';
    }
    // INTERIM: the number-plate material of a clump; none is found until the plates are built.
    static SgMaterial* FindPlateMaterial(SgClump*, const char*, uint8_t) { return nullptr; }
};

class CPostProcessing {
public:
    static void Reset();
    static void Render();
};

class CRoadSigns {
public:
    // INTERIM: the text atomic of a road sign (with a frame of its own); none can be made yet.
    static SgAtomic* CreateAtomic(const C2dEffect*) { return nullptr; }
    static void Draw(const C2dEffect*, const CVec3&) {}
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
    // INTERIM: the coronas and shadows start; none are kept yet.
    static void Init() {}
    static uint8_t shadowsDisabled;
    static uint8_t shadowIntensity;
    // INTERIM: ground shadows, light pools and lamp light pools for this frame; none are drawn yet.
    static void QueueFrameShadow(int32_t, const CVec3&, float, uint8_t, uint8_t, uint8_t, uint8_t, float) {}
    static void QueueLampLight(const CWorldEntity*, float, float, float, float, float) {}
    // INTERIM: real-time shadow records; none exist, so every entity falls back to the simple shadow, counted here.
    inline static int32_t simpleShadows = 0;
    static bool RegisterRealTimeShadow(const CWorldEntity*) { return false; }
    static void CastSimpleShadow(const CWorldEntity*) { ++simpleShadows; }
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
    // INTERIM: the water start; no water is loaded yet.
    static void Init() {}
    // INTERIM: the water height at a point; no water is loaded, so none can be sampled.
    static bool SampleBaseHeight(float, float, float*) { return false; }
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
    // INTERIM: requests every model visible from a view (null: the main camera's); nothing is requested yet.
    static void RequestModelsVisibleFromView(const void*, int32_t) {}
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
    // INTERIM: the colour-cycle override (an index forced on or cleared) and the day balance surface lighting reads.
    inline static int32_t extraColourIndex = 0;
    inline static uint8_t extraColourOn = 0;
    inline static float dayBalance = 1.0f;
    static void SetExtraColours(int32_t index, int32_t) { extraColourIndex = index; extraColourOn = 1; }
    static void ClearExtraColours(int32_t) { extraColourOn = 0; }

    // INTERIM: the current record, the sun direction ring and the brightness option's ambient delta the scene lights
    // read; the queries answer the current record's channels (ambient scale 1).
    static CEnvironmentRecord current;
    static int32_t sunIndex;
    static float sunDirections[16][3];
    static float brightnessDelta[3];
    // INTERIM: the grey of the horizon below the sky backdrop.
    static uint8_t horizonColour[3];
    static float QueryAmbientRed();
    static float QueryAmbientGreen();
    static float QueryAmbientBlue();
    static float QueryEntityAmbientRed();
    static float QueryEntityAmbientGreen();
    static float QueryEntityAmbientBlue();
};

// INTERIM: the grid-square names; none are read yet.
class CGridReferences {
public:
    inline static int32_t loads = 0;
    inline static int32_t resets = 0;
    static void Load() { ++loads; }
    static void Reset() { ++resets; }
};

// INTERIM: the clouds; none are drawn yet.
class CClouds {
public:
    static void Init() {}
};

// INTERIM: the 40 effect records, made on the first call only; nothing is kept in them yet.
class CEffectRecords {
public:
    inline static int32_t created = 0;
    static void Create()
    {
        if (!created)
            created = 40;
    }
};
