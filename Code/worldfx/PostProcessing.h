#pragma once
#include <cstdint>

class CPedEntity;

// The full-screen colour transform of the finished frame, and the vision modes' light colours for entities.
class CPostProcessing {
public:
    static constexpr float kFadeRest = 50.0f;
    static constexpr int32_t kDefaultFilterFade = 170;

    // The vision modes the goggles and the script switch.
    inline static uint8_t nightVision = 0;
    inline static uint8_t infrared = 0;
    // A cutscene runs: both modes change nothing.
    inline static bool suppressed = false;
    inline static float nightVisionFade = kFadeRest;
    inline static float infraredFade = kFadeRest;
    // The script's fade of the transform toward black: on, and its strength 0-255.
    inline static uint8_t filterFadeOn = 0;
    inline static int32_t filterFadeAmount = kDefaultFilterFade;
    // The player's surroundings' light level as the eye has adapted to it.
    inline static float lightLevel = 0.35f;
    inline static float flashLevel = 0.0f;
    inline static float pauseBlend = 0.0f;
    inline static float hotColour[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    // A flag of the saved post-effect state that a script command and a cheat set; no pass reads it.
    inline static uint8_t spareEffectFlag = 0;
    // The transform of the last frame: rows red, green, blue of (red, green, blue weights, offset).
    inline static float matrix[3][4] = {};

    static void Reset();
    static void SetNightVision(bool on);
    static void SetInfrared(bool on);
    static void SetSpareEffect(bool on) { spareEffectFlag = on ? 1 : 0; }
    static void SetFilterFade(bool on, int32_t amount)
    {
        filterFadeOn = on ? 1 : 0;
        filterFadeAmount = amount == -1 ? kDefaultFilterFade : (amount < 0 ? 0 : (amount > 255 ? 255 : amount));
    }
    static bool IsVisionModeOn() { return !suppressed && (nightVision || infrared); }
    // Computes the frame's transform and hands it to the device.
    static void Render();
    // Around an entity drawn in a vision mode: green scene lights in night vision, blue in infrared.
    static void TintEntityLights();
    static void SetColdLights();
    // Around a ped drawn in infrared: the heat colour (fading from red to blue after death), then the saved colours.
    static void SetPedHeatLights(const CPedEntity* ped);
    static void RestorePedLights();
    // The model pipelines' night look forced on for an entity drawn in a vision mode, then restored.
    static void ForceNightLook();
    static void RestoreNightLook();

    // The post-effect settings' in-vehicle flag: the camera clears it outside its vehicle modes and while a vehicle
    // cinematic runs; nothing sets it and no pass reads it.
    inline static uint8_t inVehicle = 0;
    // The camera's colour filter and blur request (scene camera, red, green, blue, alpha, 0, blur alpha), handed
    // over each frame; the frame's colour comes from Render alone, so nothing is drawn from it.
    static void DrawColourFilter(const void*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
    // The post-effect switch that the player activity modes clear (special activities) and set again (normal).
    inline static uint8_t activityEffectSwitch = 1;
    // A byte of the saved post-effect state that the photo-flash command stores.
    inline static uint8_t flashSetting = 0;

private:
    inline static bool lightsHeated = false;
    inline static bool nightLookForced = false;
    inline static float savedNightFactor = 0.0f;
};
