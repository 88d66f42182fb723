/*
 * Keeps the start values of the stream settings in two places, the static initialisers and
 * ResetToDefaults, so a changed default has to be changed in both.
 */
#include "Code/streaming/StreamingSettings.h"

#include "Code/streaming/ResourceStreamer.h"

bool CStreamingSettings::devkitMemory = false;
bool CStreamingSettings::dontBuildPaths = false;
float CStreamingSettings::peLightChangeRate = 0.0005f;
float CStreamingSettings::peLightingBaseCap = 0.35f;
float CStreamingSettings::peLightingBaseMult = 1.0f;
int32_t CStreamingSettings::peLeftX = 8;
int32_t CStreamingSettings::peRightX = 8;
int32_t CStreamingSettings::peTopY = 8;
int32_t CStreamingSettings::peBottomY = 8;
bool CStreamingSettings::peRadiosity = false;

void CStreamingSettings::ResetToDefaults()
{
    devkitMemory = false;
    dontBuildPaths = false;
    peLightChangeRate = 0.0005f;
    peLightingBaseCap = 0.35f;
    peLightingBaseMult = 1.0f;
    peLeftX = peRightX = peTopY = peBottomY = 8;
    peRadiosity = false;
    // The budget and the limit are held by the streamer, so the reset passes them on through its
    // setters.
    CResourceStreamer::SetMemoryBudget(kDefaultMemoryBudget);
    CResourceStreamer::SetVehicleLimit(kDefaultVehicleLimit);
}
