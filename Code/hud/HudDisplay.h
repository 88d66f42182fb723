#pragma once
#include <cstdint>

// INTERIM: the HUD's help box; only the call the game core makes.
class CHudDisplay {
public:
    static void ShowHelp(const char* key, const uint16_t* text);
    // INTERIM: the flag the HUD draw raises to block the gang-command queries; nothing raises it yet.
    inline static uint8_t blockingFlag = 0;
    // INTERIM: HUD text reset, texture release and the two HUD draw passes; nothing is drawn yet.
    static uint8_t showPlayerMarkers;   // display flags asking for the player's markers
    static uint8_t showTargetInfo;      // ... and for the target information
    static void Init();
    static void ReleaseTextures();
    static void Draw();       // the main HUD
    static void DrawLate();   // messages, help and crosshairs after the fades

    // INTERIM: the zone and vehicle names handed over for announcing; kept as handed.
    static void SetZoneName(const uint16_t* text, int32_t force) { zoneName = text; (void)force; }
    static void SetVehicleName(const uint16_t* text) { vehicleName = text; }
    inline static const uint16_t* zoneName = nullptr;
    inline static const uint16_t* vehicleName = nullptr;
};

// INTERIM: the big on-screen message queue; nothing is shown yet.
struct CScreenMessages {
    static void ShowBigMessage(const uint16_t*, int32_t, int32_t) {}
    // INTERIM: the brief shown at once: its key and duration are kept, nothing is drawn; a clear forgets it.
    inline static char briefKey[8] = {};
    inline static int32_t briefDurationMs = 0;
    inline static int32_t briefCount = 0;
    static void ShowBriefNow(const char* key, const uint16_t*, int32_t durationMs, int32_t, int32_t)
    {
        int32_t i = 0;
        for (; key && key[i] && i < 7; ++i)
            briefKey[i] = key[i];
        briefKey[i] = 0;
        briefDurationMs = durationMs;
        ++briefCount;
    }
    static void Clear() { briefKey[0] = 0; }
    // INTERIM: the 8-entry brief queue; nothing is queued yet, so emptying it is only counted.
    inline static int32_t briefQueueClears = 0;
    static void ClearBriefs() { ++briefQueueClears; }
    // INTERIM: the remembered briefs: the keys of the last eight are kept, nothing is drawn.
    inline static const char* rememberedKeys[8] = {};
    inline static int32_t rememberedCount = 0;
    static void RememberBrief(const char* key, const uint16_t*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                              int32_t)
    {
        rememberedKeys[rememberedCount++ & 7] = key;
    }
    static void ClearSlot(int32_t) {}
    // INTERIM: drops every message (keeping the remembered briefs' keys while keep is 1); nothing is queued yet, so
    // the calls are counted and the last keep argument kept.
    inline static int32_t clearAllCount = 0;
    inline static int32_t lastClearAllKeep = -1;
    static void ClearAll(int32_t keep)
    {
        ++clearAllCount;
        lastClearAllKeep = keep;
    }
    static void Init() {}
    static void Draw(int32_t) {}
};

// INTERIM: the per-frame step of the on-screen messages.
struct TextMessages {
    static void Update() {}
};
