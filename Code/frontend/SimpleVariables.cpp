/*
 * Copies single values of the running game into a fixed 428-byte record and back.
 * CollectSimpleVariables reads the statics of the clock, weather, camera, cheats and other systems
 * and writes each at its offset; ApplySimpleVariables reads from the same offsets and assigns the
 * statics. The two must agree on the offset and width of a field, as the record carries no tags.
 * Both go through Put and Get, which keeps the byte layout apart from the types of the statics. On
 * loading, order matters where a later step corrects an earlier one, as with the game time.
 */
#include "Code/frontend/SimpleVariables.h"

#include <cstring>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/FrameStats.h"
#include "Code/Core/GameFlow.h"
#include "Code/Core/NameKey.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/camera/GameCamera.h"
#include "Code/frontend/FrontEndOptions.h"
#include "Code/frontend/MenuManager.h"
#include "Code/frontend/SaveGame.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/RestrictedAreas.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/WantedState.h"
#include "Code/input/ControlPad.h"
#include "Code/paths/CarEntryTasks.h"
#include "Code/script/ScriptEngine.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/WaterSurface.h"
#include "Code/worldfx/WeatherSystem.h"

namespace {

using Rec = CSimpleVariablesRecord;

// A frame-clock time above this comes back as 1.
constexpr uint32_t kLatestGameTime = 4140000000u;

// Copies the bytes of the value, so T alone sets how many are written; callers name T where the
// static may have another width. Nothing checks the bounds: at + sizeof(T) must stay within the
// record, as with the last field, 424 + 4 = 428.
template <class T>
void Put(Rec& r, int32_t at, T value)
{
    std::memcpy(r.bytes + at, &value, sizeof value);
}

// The copy makes no demand on the alignment of the address. T has to be the width that Put used at
// the same offset.
template <class T>
T Get(const Rec& r, int32_t at)
{
    T value;
    std::memcpy(&value, r.bytes + at, sizeof value);
    return value;
}

} // namespace

void MakeSaveName(const char* key, uint16_t out[CSimpleVariablesRecord::kNameChars])
{
    // A null key and an empty one both fall back to the fixed name.
    const char* name = key && key[0] ? key : "ITBEG";
    int32_t length = 0;
    while (length < Rec::kNameChars - 1 && name[length]) {
        // The cast through an unsigned byte keeps characters above 127 from being sign-extended:
        // 0xE9 becomes 0x00E9, not 0xFFE9.
        out[length] = static_cast<uint8_t>(name[length]);
        ++length;
    }
    // The rest is zeroed because the caller copies all 24 units into the record from an array that
    // starts uninitialised.
    for (int32_t i = length; i < Rec::kNameChars; ++i)
        out[i] = 0;
    // The loop stops at 23, so a length of 23 stands for 23 or more characters. Units 18 to 20
    // become dots and unit 21 ends the text; a name of 22 characters is kept whole.
    if (length >= 23) {
        out[18] = out[19] = out[20] = '.';
        out[21] = 0;
    }
    out[Rec::kNameChars - 1] = 0;
}

// The hash of a fixed string, so each call gives the same value; another string here would change
// the version word of records written from then on.
uint32_t CSaveGame::GetVersionHash() { return NameKey("VRXQZ4"); }

// Returns the version it stored, so the caller need not read it back. Bytes between the fields are
// left as they are in *out; a new record has them zeroed.
uint32_t CSaveGame::CollectSimpleVariables(CSimpleVariablesRecord* out)
{
    Rec& r = *out;
    using O = CFrontEndOptions;
    const uint32_t version = GetVersionHash();
    Put(r, Rec::kVersion, version);
    uint16_t name[Rec::kNameChars];
    MakeSaveName(CStatTracker::lastMissionPassed, name);
    std::memcpy(r.bytes + Rec::kSaveName, name, sizeof name);
    Put<uint8_t>(r, Rec::kMissionPack, CScriptEngine::activeMissionPack);
    Put<int32_t>(r, Rec::kGameFlowWord, CGameFlow::flowWord);
    // Of the camera matrix only the position goes into the record, as three floats at 212, 216 and
    // 220.
    const CVec3& camera = CGameCamera::cameraMatrix.position;
    Put<float>(r, Rec::kCameraPosition, camera.x);
    Put<float>(r, Rec::kCameraPosition + 4, camera.y);
    Put<float>(r, Rec::kCameraPosition + 8, camera.z);
    Put<uint32_t>(r, Rec::kMsPerMinute, CTimeOfDay::msPerMinute);
    Put<uint32_t>(r, Rec::kLastMinuteTime, CTimeOfDay::lastMinuteTime);
    Put<uint8_t>(r, Rec::kMonth, CTimeOfDay::month);
    Put<uint8_t>(r, Rec::kDay, CTimeOfDay::day);
    Put<uint8_t>(r, Rec::kHours, CTimeOfDay::hours);
    Put<uint8_t>(r, Rec::kMinutes, CTimeOfDay::minutes);
    Put<uint8_t>(r, Rec::kWeekday, CTimeOfDay::weekday);
    Put<uint8_t>(r, Rec::kStoredMonth, CTimeOfDay::savedMonth);
    Put<uint8_t>(r, Rec::kStoredDay, CTimeOfDay::savedDay);
    Put<uint8_t>(r, Rec::kStoredHours, CTimeOfDay::savedHours);
    Put<uint8_t>(r, Rec::kStoredMinutes, CTimeOfDay::savedMinutes);
    Put<uint8_t>(r, Rec::kStoredValid, CTimeOfDay::savedValid ? 1 : 0);
    Put<uint16_t>(r, Rec::kZeroWord, 0);
    Put<uint8_t>(r, Rec::kCheated, CCheatCodes::flags[CCheatCodes::kCheatUsed]);
    Put<uint32_t>(r, Rec::kGameTime, CFrameClock::gameTimeMs);
    Put<float>(r, Rec::kTimeScale, CFrameClock::timeScale);
    Put<float>(r, Rec::kTimeStep, CFrameClock::timeStep);
    Put<float>(r, Rec::kTimeStepRaw, CFrameClock::timeStepRaw);
    Put<uint32_t>(r, Rec::kFrameCounter, CFrameClock::frameCounter);
    Put<int16_t>(r, Rec::kOldWeather, static_cast<int16_t>(CWeatherSystem::oldWeatherType));
    Put<int16_t>(r, Rec::kNewWeather, static_cast<int16_t>(CWeatherSystem::newWeatherType));
    Put<int16_t>(r, Rec::kForcedWeather, CWeatherSystem::forcedWeatherType);
    Put<float>(r, Rec::kWeatherInterpolation, CWeatherSystem::interpolation);
    Put<int32_t>(r, Rec::kWeatherCycleIndex, CWeatherSystem::cycleIndex);
    Put<float>(r, Rec::kRain, CWeatherSystem::rain);
    Put<int32_t>(r, Rec::kVehicleZoom, CGameCamera::vehicleZoomLevel);
    Put<int32_t>(r, Rec::kPedZoom, CGameCamera::pedZoomLevel);
    Put<int32_t>(r, Rec::kCurrentArea, currentArea);
    Put<uint8_t>(r, Rec::kInvertLook, CControlPad::InvertLook() ? 1 : 0);
    Put<int32_t>(r, Rec::kCycleOverrideHour, CEnvironmentCycle::extraHourSlot);
    Put<uint8_t>(r, Rec::kCycleOverrideActive, CEnvironmentCycle::extraActive ? 1 : 0);
    Put<float>(r, Rec::kCycleOverrideBlend, CEnvironmentCycle::extraBlend);
    Put<int32_t>(r, Rec::kCycleOverrideWeather, CEnvironmentCycle::extraRow);
    Put<int32_t>(r, Rec::kAlternativeWater, CWaterSurface::waterFileIndex);
    Put<uint8_t>(r, Rec::kRiot, CRestrictedAreas::riotFlag);
    Put<uint8_t>(r, Rec::kSecondRiot, CRestrictedAreas::secondRiotFlag);
    Put<int32_t>(r, Rec::kMaxWantedLevel, CWantedState::maximumLevel);
    Put<int32_t>(r, Rec::kMaxWantedPoints, CWantedState::maximumPoints);
    Put<uint8_t>(r, Rec::kContentSwitch, CContentOptions::thirdSwitch);
    Put<uint8_t>(r, Rec::kRestrictedContent, CContentOptions::restrictedEdition);
    Put<uint8_t>(r, Rec::kGore, CContentOptions::goreAllowed);
    Put<uint8_t>(r, Rec::kCinematicHints, static_cast<uint8_t>(CGameCamera::cinematicHelpCount));
    Put<uint8_t>(r, Rec::kAlwaysOne, 1);
    // The order of this array fixes the layout: entries 0 to 6 go to offsets 386 to 392, entry 7
    // to 404, and entries 8 to 10 to 412 to 414. An entry inserted in the middle would move the
    // ones after it to other offsets. ApplySimpleVariables does not read these copies back.
    const uint8_t copies[] = {O::hudFlag,           O::showHud,      O::optionBytes[0], O::optionBytes[2],
                              O::radioArtOption,    O::radioOption2, O::effectsVolume,  O::musicVolume,
                              O::radioFilterOption, O::radioStation, static_cast<uint8_t>(O::languageIndex)};
    std::memcpy(r.bytes + Rec::kOptionCopies, copies, 7);
    Put<uint8_t>(r, Rec::kOptionCopy, copies[7]);
    std::memcpy(r.bytes + Rec::kMoreOptionCopies, copies + 8, 3);
    Put<uint32_t>(r, Rec::kWaypointBlip, static_cast<uint32_t>(MenuManager::waypointBlip));
    Put<uint8_t>(r, Rec::kJackHelpShown, CTaskComplexCarEntry::jackHelpShown ? 1 : 0);
    Put<uint8_t>(r, Rec::kCheat99, CCheatCodes::flags[99]);
    Put<uint8_t>(r, Rec::kCheat98, CCheatCodes::flags[98]);
    Put<int32_t>(r, Rec::kScriptWord, CScriptEngine::stateWord);
    return version;
}

void CSaveGame::ApplySimpleVariables(const CSimpleVariablesRecord* in, uint32_t* versionOut)
{
    const Rec& r = *in;
    // The version is handed out on request and not tested here; the fields below are applied
    // whatever it is.
    if (versionOut)
        *versionOut = Get<uint32_t>(r, Rec::kVersion);
    CScriptEngine::activeMissionPack = Get<uint8_t>(r, Rec::kMissionPack);
    CGameFlow::flowWord = Get<int32_t>(r, Rec::kGameFlowWord);
    CGameCamera::cameraMatrix.MakeTranslation(Get<float>(r, Rec::kCameraPosition),
                                              Get<float>(r, Rec::kCameraPosition + 4),
                                              Get<float>(r, Rec::kCameraPosition + 8));
    CTimeOfDay::msPerMinute = Get<uint32_t>(r, Rec::kMsPerMinute);
    CTimeOfDay::lastMinuteTime = Get<uint32_t>(r, Rec::kLastMinuteTime);
    CTimeOfDay::month = Get<uint8_t>(r, Rec::kMonth);
    CTimeOfDay::day = Get<uint8_t>(r, Rec::kDay);
    CTimeOfDay::hours = Get<uint8_t>(r, Rec::kHours);
    CTimeOfDay::minutes = Get<uint8_t>(r, Rec::kMinutes);
    CTimeOfDay::weekday = Get<uint8_t>(r, Rec::kWeekday);
    CTimeOfDay::savedMonth = Get<uint8_t>(r, Rec::kStoredMonth);
    CTimeOfDay::savedDay = Get<uint8_t>(r, Rec::kStoredDay);
    CTimeOfDay::savedHours = Get<uint8_t>(r, Rec::kStoredHours);
    CTimeOfDay::savedMinutes = Get<uint8_t>(r, Rec::kStoredMinutes);
    CTimeOfDay::savedValid = Get<uint8_t>(r, Rec::kStoredValid) != 0 ? 1 : 0;
    CCheatCodes::flags[CCheatCodes::kCheatUsed] = Get<uint8_t>(r, Rec::kCheated);
    CFrameClock::gameTimeMs = Get<uint32_t>(r, Rec::kGameTime);
    // A time above the limit starts over at 1, while 4140000000 itself is kept; the 32-bit
    // millisecond count would wrap about 43 hours after that. lastMinuteTime is reset too, or it
    // would lie far ahead of the new clock, so this has to follow its assignment above.
    if (CFrameClock::gameTimeMs > kLatestGameTime) {
        CFrameClock::gameTimeMs = 1;
        CTimeOfDay::lastMinuteTime = 1;
    }
    CFrameClock::timeScale = Get<float>(r, Rec::kTimeScale);
    CFrameClock::timeStep = Get<float>(r, Rec::kTimeStep);
    CFrameClock::timeStepRaw = Get<float>(r, Rec::kTimeStepRaw);
    CFrameClock::frameCounter = Get<uint32_t>(r, Rec::kFrameCounter);
    // The 16 bits are taken as unsigned here, so a stored -1 arrives as 65535, whereas
    // forcedWeatherType gets its value with the sign.
    CWeatherSystem::oldWeatherType = static_cast<uint16_t>(Get<int16_t>(r, Rec::kOldWeather));
    CWeatherSystem::newWeatherType = static_cast<uint16_t>(Get<int16_t>(r, Rec::kNewWeather));
    CWeatherSystem::forcedWeatherType = Get<int16_t>(r, Rec::kForcedWeather);
    CWeatherSystem::interpolation = Get<float>(r, Rec::kWeatherInterpolation);
    CWeatherSystem::cycleIndex = Get<int32_t>(r, Rec::kWeatherCycleIndex);
    CWeatherSystem::rain = Get<float>(r, Rec::kRain);
    CGameCamera::vehicleZoomLevel = Get<int32_t>(r, Rec::kVehicleZoom);
    CGameCamera::pedZoomLevel = Get<int32_t>(r, Rec::kPedZoom);
    currentArea = Get<int32_t>(r, Rec::kCurrentArea);
    CEnvironmentCycle::extraHourSlot = Get<int32_t>(r, Rec::kCycleOverrideHour);
    CEnvironmentCycle::extraActive = Get<uint8_t>(r, Rec::kCycleOverrideActive);
    CEnvironmentCycle::extraBlend = Get<float>(r, Rec::kCycleOverrideBlend);
    CEnvironmentCycle::extraRow = Get<int32_t>(r, Rec::kCycleOverrideWeather);
    CWaterSurface::waterFileIndex = Get<int32_t>(r, Rec::kAlternativeWater);
    CRestrictedAreas::riotFlag = Get<uint8_t>(r, Rec::kRiot);
    CRestrictedAreas::secondRiotFlag = Get<uint8_t>(r, Rec::kSecondRiot);
    CWantedState::maximumLevel = Get<int32_t>(r, Rec::kMaxWantedLevel);
    CWantedState::maximumPoints = Get<int32_t>(r, Rec::kMaxWantedPoints);
    CContentOptions::thirdSwitch = Get<uint8_t>(r, Rec::kContentSwitch);
    CContentOptions::restrictedEdition = Get<uint8_t>(r, Rec::kRestrictedContent);
    CContentOptions::goreAllowed = Get<uint8_t>(r, Rec::kGore);
    // The byte goes through int8_t to regain its sign: -1 is stored as 255 and comes back as -1.
    CGameCamera::cinematicHelpCount = static_cast<int8_t>(Get<uint8_t>(r, Rec::kCinematicHints));
    MenuManager::waypointBlip = static_cast<int32_t>(Get<uint32_t>(r, Rec::kWaypointBlip));
    CTaskComplexCarEntry::jackHelpShown = Get<uint8_t>(r, Rec::kJackHelpShown) != 0;
    // Cheats 99 then 98: a stored switch runs the cheat's routine, or toggles its flag when it has none.
    if (Get<uint8_t>(r, Rec::kCheat99))
        CCheatCodes::RunAction(99);
    // Both switches end in the default case of RunAction, which flips the flag. A stored 1
    // therefore turns the switch on when the flag is 0 beforehand, and a stored 0 leaves the flag
    // as it is.
    if (Get<uint8_t>(r, Rec::kCheat98))
        CCheatCodes::RunAction(98);
    CScriptEngine::stateWord = Get<int32_t>(r, Rec::kScriptWord);
}
