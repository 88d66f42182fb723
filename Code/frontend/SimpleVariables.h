#pragma once
#include <cstdint>

// Block 0 of a save file: one fixed record of single values of the running game, also the save's header (the slot
// list reads the save name from it at file offset 5). Little-endian, at fixed offsets; gaps are reserved.
struct CSimpleVariablesRecord {
    static constexpr int32_t kSize = 428;
    static constexpr int32_t kNameChars = 24;

    // Offsets of the fields.
    enum : int32_t {
        kVersion = 0,
        kSaveName = 4,
        kMissionPack = 204,
        kGameFlowWord = 208,
        kCameraPosition = 212,
        kMsPerMinute = 224,
        kLastMinuteTime = 228,
        kMonth = 232,
        kDay = 233,
        kHours = 234,
        kMinutes = 235,
        kWeekday = 236,
        kStoredMonth = 237,
        kStoredDay = 238,
        kStoredHours = 239,
        kStoredMinutes = 240,
        kStoredValid = 241,
        kZeroWord = 242,
        kCheated = 244,
        kGameTime = 248,
        kTimeScale = 252,
        kTimeStep = 256,
        kTimeStepRaw = 260,
        kFrameCounter = 264,
        kOldWeather = 268,
        kNewWeather = 270,
        kForcedWeather = 272,
        kWeatherInterpolation = 276,
        kWeatherCycleIndex = 280,
        kRain = 284,
        kVehicleZoom = 288,
        kPedZoom = 292,
        kCurrentArea = 296,
        kInvertLook = 300,
        kCycleOverrideHour = 304,
        kCycleOverrideActive = 308,
        kCycleOverrideBlend = 312,
        kCycleOverrideWeather = 316,
        kAlternativeWater = 320,
        kRiot = 324,
        kSecondRiot = 325,
        kMaxWantedLevel = 328,
        kMaxWantedPoints = 332,
        kContentSwitch = 336,
        kRestrictedContent = 337,
        kGore = 338,
        kCinematicHints = 384,
        kAlwaysOne = 385,
        kOptionCopies = 386,     // 7 bytes
        kOptionCopy = 404,
        kMoreOptionCopies = 412, // 3 bytes
        kWaypointBlip = 416,
        kJackHelpShown = 420,
        kCheat99 = 421,
        kCheat98 = 422,
        kScriptWord = 424,
    };

    uint8_t bytes[kSize] = {};
};
static_assert(sizeof(CSimpleVariablesRecord) == CSimpleVariablesRecord::kSize);


// The save name of the record: the key of the last mission passed ("ITBEG" before any), widened to UTF-16; a name of
// 23 characters or more ends in "..." after 18 characters.
void MakeSaveName(const char* key, uint16_t out[CSimpleVariablesRecord::kNameChars]);
