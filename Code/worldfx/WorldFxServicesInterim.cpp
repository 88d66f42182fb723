#include "Code/Core/DataFileLoader.h"
#include "Code/worldfx/WorldFxServicesInterim.h"

int32_t CGroundSpots::frameCount = 0;
int32_t CRopeTrails::weatherFrameCount = 0;
uint8_t CShadowStore::shadowsDisabled = 0;
uint8_t CShadowStore::shadowIntensity = 128;
int32_t CVehicleReflection::mode = 0;
CColourRgba CEnvironmentCycle::skyColour = {0, 0, 0, 255};
CColourRgba CEnvironmentCycle::secondSkyColour = {0, 0, 0, 255};
float CEnvironmentCycle::farClip = 800.0f;
float CEnvironmentCycle::fogDistance = 100.0f;
// INTERIM: nothing loaded or drawn yet.
void CPlayerSkin::ReleaseTexture() {}
// INTERIM: nothing loaded or drawn yet.
void CPlayerSkin::ReleaseRaster() {}
// INTERIM: nothing loaded or drawn yet.
int32_t C2dEffectPlugin::Attach() { return 1; }
// INTERIM: nothing loaded or drawn yet.
void CSky::Update() {}
// INTERIM: nothing loaded or drawn yet.
void CSky::UpdateRotation() {}
// INTERIM: nothing loaded or drawn yet.
void CSky::Render() {}
// INTERIM: nothing loaded or drawn yet.
void CSky::RenderHorizon() {}
// INTERIM: nothing loaded or drawn yet.
void CSky::RenderSun() {}
// INTERIM: nothing loaded or drawn yet.
void CSky::Shutdown() {}
// INTERIM: nothing loaded or drawn yet.
void CCoronaRegistry::UpdateSun() {}
// INTERIM: nothing loaded or drawn yet.
void CCoronaRegistry::UpdateLensFlare() {}
// INTERIM: nothing loaded or drawn yet.
void CCoronaRegistry::Render() {}
// INTERIM: nothing loaded or drawn yet.
void CCoronaRegistry::RenderReflections() {}
// INTERIM: nothing loaded or drawn yet.
void CCoronaRegistry::Shutdown() {}
// INTERIM: nothing loaded or drawn yet.
void CFxSystem::Update(float) {}
// INTERIM: nothing loaded or drawn yet.
void CFxSystem::Render() {}
// INTERIM: nothing loaded or drawn yet.
void CFxSystem::ResetInstances() {}
// INTERIM: nothing loaded or drawn yet.
void CFxSystem::Shutdown() {}
// INTERIM: nothing loaded or drawn yet.
void CGlass::Init() {}
// INTERIM: nothing loaded or drawn yet.
void CGlass::Update() {}
// INTERIM: nothing loaded or drawn yet.
void CGlass::Render() {}
// INTERIM: nothing loaded or drawn yet.
void CGroundSpots::Init() {}
// INTERIM: nothing loaded or drawn yet.
void CGroundSpots::Update() {}
// INTERIM: nothing loaded or drawn yet.
void CGroundSpots::Render() {}
// INTERIM: nothing loaded or drawn yet.
void CGroundSpots::RenderEffects() {}
// INTERIM: nothing loaded or drawn yet.
void CGroundSpots::Shutdown() {}
// INTERIM: nothing loaded or drawn yet.
void CMovingScenery::Init() {}
// INTERIM: nothing loaded or drawn yet.
void CMovingScenery::Update() {}
// INTERIM: nothing loaded or drawn yet.
void CMovingScenery::Render() {}
// INTERIM: nothing loaded or drawn yet.
void CMovingScenery::Shutdown() {}
// INTERIM: nothing loaded or drawn yet.
void CNumberPlates::Shutdown() {}
// INTERIM: nothing loaded or drawn yet.
void CPostProcessing::Reset() {}
// INTERIM: nothing loaded or drawn yet.
void CPostProcessing::Render() {}
// INTERIM: nothing loaded or drawn yet.
void CRoadSigns::Shutdown() {}
// INTERIM: nothing loaded or drawn yet.
void CRopeTrails::Init() {}
// INTERIM: nothing loaded or drawn yet.
void CRopeTrails::Update() {}
// INTERIM: nothing loaded or drawn yet.
void CRopeTrails::Render() {}
// INTERIM: nothing loaded or drawn yet.
void CRopeTrails::RenderSound() {}
// INTERIM: nothing loaded or drawn yet.
void CShadowStore::Update() {}
// INTERIM: nothing loaded or drawn yet.
void CShadowStore::PrepareRender() {}
// INTERIM: nothing loaded or drawn yet.
void CShadowStore::RenderStatic(int32_t) {}
// INTERIM: nothing loaded or drawn yet.
void CShadowStore::RenderDynamic(int32_t) {}
// INTERIM: nothing loaded or drawn yet.
void CShadowStore::Shutdown() {}
// INTERIM: nothing loaded or drawn yet.
void CSkidMarks::Init() {}
// INTERIM: nothing loaded or drawn yet.
void CSkidMarks::Update() {}
// INTERIM: nothing loaded or drawn yet.
void CSkidMarks::Render() {}
// INTERIM: nothing loaded or drawn yet.
void CSkidMarks::Shutdown() {}
// INTERIM: nothing loaded or drawn yet.
void CVehicleReflection::RenderMap(SgCamera*) {}
// INTERIM: nothing loaded or drawn yet.
void CVehicleReflection::Prepare() {}
// INTERIM: nothing loaded or drawn yet.
void CVehicleReflection::Begin(int32_t) {}
// INTERIM: nothing loaded or drawn yet.
void CVehicleReflection::End(int32_t) {}
// INTERIM: nothing loaded or drawn yet.
void CWaterCreatures::Init() {}
// INTERIM: nothing loaded or drawn yet.
void CWaterCreatures::Update(float) {}
// INTERIM: nothing loaded or drawn yet.
void CWaterCreatures::Shutdown() {}
// INTERIM: nothing loaded or drawn yet.
void CWaterSurface::Update() {}
// INTERIM: nothing loaded or drawn yet.
void CWaterSurface::Render() {}
// INTERIM: nothing loaded or drawn yet.
void CWaterSurface::Shutdown() {}
// INTERIM: nothing loaded or drawn yet.
void CWeatherFlash::Update() {}
// INTERIM: nothing loaded or drawn yet.
void CWeatherFlash::Render() {}
// INTERIM: nothing loaded or drawn yet.
void CWeatherFlash::Reset() {}
// The tables come from the colour-cycle files; a failure has been reported by the reader.
void CEnvironmentCycle::Load() { CDataFileLoader::LoadTimeCycle(); }
// INTERIM: nothing loaded or drawn yet.
void CEnvironmentCycle::ClearOverrides() {}
// INTERIM: nothing loaded or drawn yet.
void CEnvironmentCycle::SetSecondSkyColour(uint8_t r, uint8_t g, uint8_t b) { secondSkyColour = CColourRgba(r, g, b, 255); }
// INTERIM: the record Update last computed.
const CEnvironmentRecord* CEnvironmentCycle::Current() { return &current; }

// INTERIM: the colour cycle's current record and queries the scene lights read.
CEnvironmentRecord CEnvironmentCycle::current = {CColourRgba(0, 0, 0, 255), 800.0f, 100.0f};
// INTERIM: the colour cycle's sun direction ring; the sun stands high in the south-east.
int32_t CEnvironmentCycle::sunIndex = 0;
// INTERIM: the colour cycle's sun direction ring.
float CEnvironmentCycle::sunDirections[16][3] = {{0.5f, -0.5f, 0.7071068f}};
// INTERIM: the brightness option adds nothing.
float CEnvironmentCycle::brightnessDelta[3] = {0, 0, 0};
// INTERIM: the horizon's grey, set by the cycle's update.
uint8_t CEnvironmentCycle::horizonColour[3] = {0, 0, 0};
// INTERIM: the colour cycle's queries.
float CEnvironmentCycle::QueryAmbientRed() { return current.ambient[0]; }
// INTERIM: the colour cycle's queries.
float CEnvironmentCycle::QueryAmbientGreen() { return current.ambient[1]; }
// INTERIM: the colour cycle's queries.
float CEnvironmentCycle::QueryAmbientBlue() { return current.ambient[2]; }
// INTERIM: the colour cycle's queries.
float CEnvironmentCycle::QueryEntityAmbientRed() { return current.objectAmbient[0]; }
// INTERIM: the colour cycle's queries.
float CEnvironmentCycle::QueryEntityAmbientGreen() { return current.objectAmbient[1]; }
// INTERIM: the colour cycle's queries.
float CEnvironmentCycle::QueryEntityAmbientBlue() { return current.objectAmbient[2]; }
