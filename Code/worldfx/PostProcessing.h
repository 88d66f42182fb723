#pragma once
#include <cstdint>

class CPostProcessing {
public:
    static void Reset();
    static void Render();
    // INTERIM: the special vision modes the goggles switch; off until the post effects run them.
    inline static uint8_t nightVision = 0;
    inline static uint8_t thermalVision = 0;
    // INTERIM: the set-up around drawing an entity in a vision mode and its restore; nothing changes yet.
    static void BeginVisionDraw() {}
    static void EndVisionDraw() {}
    static bool IsVisionModeOn() { return nightVision || thermalVision; }
    // INTERIM: the post-effect settings' in-vehicle flag, kept as set.
    inline static uint8_t inVehicle = 0;
    // INTERIM: the colour filter pass draws nothing; the last request is kept.
    inline static int32_t filterRequest[6] = {};
    static void DrawColourFilter(const void*, int32_t r, int32_t g, int32_t b, int32_t alpha, int32_t zero,
                                 int32_t blur)
    {
        const int32_t values[6] = {r, g, b, alpha, zero, blur};
        for (int32_t i = 0; i < 6; ++i)
            filterRequest[i] = values[i];
    }
    // The post-effect switch that the player activity modes clear (special activities) and set again (normal).
    inline static uint8_t activityEffectSwitch = 1;
    // A flag of the saved post-effect state that a script command and a cheat set; no pass reads it.
    inline static uint8_t spareEffectFlag = 0;
    static void SetSpareEffect(bool on) { spareEffectFlag = on ? 1 : 0; }
    // The script's fade of the scene colours toward black: on, and its strength 0-255 (-1 restores the default).
    static constexpr int32_t kDefaultFilterFade = 170;
    inline static uint8_t filterFadeOn = 0;
    inline static int32_t filterFadeAmount = kDefaultFilterFade;
    static void SetFilterFade(bool on, int32_t amount)
    {
        filterFadeOn = on ? 1 : 0;
        filterFadeAmount = amount == -1 ? kDefaultFilterFade : (amount < 0 ? 0 : (amount > 255 ? 255 : amount));
    }
    // A byte of the saved post-effect state that the photo-flash command stores.
    inline static uint8_t flashSetting = 0;
};
