/*
 * Turns numbered script events into sounds. ReportSound tries the lookup tables first and then a
 * switch, and each match plays a slot sound, plays a fixed-bank sound, stops an earlier event,
 * changes the ambient track or forwards to another emitter. PlayBankSound and PlaySlotBankSound
 * both fill the shared scratch instance and add it to the sound list, tagged with its event
 * number. That number is what later stop, busy and update calls go by. Events that need upkeep
 * leave a time or fade state in the emitter, which UpdateEventSound reads while their sounds play.
 */
#include "Code/audio/MissionAudio.h"

#include <algorithm>

#include "Code/Core/FrameClock.h"
#include "Code/Core/FrameStats.h"
#include "Code/Core/WorldEntity.h"
#include "Code/audio/AudioDevice.h"
#include "Code/audio/AudioSystem.h"
#include "Code/audio/EventVolumeTable.h"
#include "Code/audio/TrackPlayers.h"
#include "Code/audio/VehicleSoundEmitter.h"
#include "Code/peds/PedEntity.h"

namespace {

const CVec3 kSsNoPosition(-1000.0f, -1000.0f, -1000.0f);
const CVec3 kSsLeft(-1.0f, 0.0f, 0.0f);
const CVec3 kSsRight(1.0f, 0.0f, 0.0f);

// The machine loop's bank and bank slot.
constexpr int32_t kSsLoopBank = 44;
constexpr int32_t kSsLoopSlot = 40;
constexpr float kSsLoopDistanceScale = 2.5f;

// The fixed banks of the bank sounds.
constexpr int32_t kSsEffectsSlot = 2, kSsEffectsBank = 39;
constexpr int32_t kSsWeaponsSlot = 5, kSsWeaponsBank = 143;

// How long the timed events' sounds outlive their last report, and the fades of 1086, 1113 and 1118.
constexpr uint32_t kSsShortTimeout = 300;
constexpr uint32_t kSsLongTimeout = 500;
constexpr uint32_t kSsFollowUpFadeMs = 4500;
constexpr uint32_t kSsFollowUpMs = 4800;
// Applied once per update of the sound, not per millisecond: crossing the full depth of 18 takes
// about 180 updates, so the real duration follows the update rate.
constexpr float kSsFadeStep = 0.1f;
constexpr float kSsFadeDepth = 18.0f;

bool SsSamePoint(const CVec3& a, const CVec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
// The world origin counts as no position too, so a sound reported at exactly (0, 0, 0) without an
// entity plays at the listener.
bool SsIsNoPoint(const CVec3& p) { return SsSamePoint(p, kSsNoPosition) || SsSamePoint(p, CVec3(0.0f, 0.0f, 0.0f)); }

uint32_t SsNow() { return CFrameClock::gameTimeMs; }

// A plain slot sound: the event plays `soundMin`..`soundMax` (one drawn at random) of slot 2 or 3's bank.
struct SsSlotSoundRow {
    int16_t event;
    int8_t slot;
    int8_t soundMin;
    int8_t soundMax;
    // When set, a new report is dropped while the same event still sounds on this emitter,
    // whichever entity it sounds on.
    bool skipIfPlaying;
    float distanceScale;
    float speed;
};

// ReportSound searches this table before its switch and returns on a match, so a case for an event
// listed here would not be reached. As an example, {1010, 3, 0, 2, ...} plays sound 0, 1 or 2 of
// slot 3's bank, while a row with equal bounds plays one fixed sound.
constexpr SsSlotSoundRow kSsSlotSounds[] = {
    {1007, 2, 0, 0, false, 2.0f, 1.0f},  {1102, 2, 0, 0, false, 2.0f, 1.0f},  {1110, 2, 0, 0, false, 2.0f, 1.0f},
    {1125, 2, 0, 0, false, 2.0f, 1.0f},  {1152, 2, 0, 0, false, 2.0f, 1.0f},  {1155, 2, 0, 0, false, 2.0f, 1.0f},
    {1005, 2, 1, 1, false, 2.0f, 1.0f},  {1030, 2, 1, 1, false, 2.0f, 1.0f},  {1103, 2, 1, 1, false, 2.0f, 1.0f},
    {1104, 2, 1, 1, false, 2.0f, 1.0f},  {1111, 2, 1, 1, false, 2.0f, 1.0f},  {1151, 2, 1, 1, false, 2.0f, 1.0f},
    {1156, 2, 1, 1, false, 2.0f, 1.0f},  {1161, 2, 1, 1, false, 2.0f, 1.0f},  {1029, 2, 2, 2, false, 2.0f, 1.0f},
    {1105, 2, 2, 2, false, 2.0f, 1.0f},  {1080, 2, 1, 1, true, 3.0f, 1.0f},   {1079, 2, 2, 2, true, 3.0f, 1.0f},
    {1026, 3, 0, 0, false, 2.0f, 1.0f},  {1033, 3, 0, 0, false, 2.0f, 1.0f},  {1065, 3, 0, 0, false, 2.0f, 1.0f},
    {1089, 3, 0, 0, false, 2.0f, 1.0f},  {1120, 3, 0, 0, false, 2.0f, 1.0f},  {1168, 3, 0, 0, false, 2.0f, 1.0f},
    {1025, 3, 1, 1, false, 2.0f, 1.0f},  {1032, 3, 1, 1, false, 2.0f, 1.0f},  {1066, 3, 1, 1, false, 2.0f, 1.0f},
    {1074, 3, 1, 1, false, 2.0f, 1.0f},  {1090, 3, 1, 1, false, 2.0f, 1.0f},  {1121, 3, 1, 1, false, 2.0f, 1.0f},
    {1169, 3, 1, 1, false, 2.0f, 1.0f},  {1171, 3, 1, 1, false, 2.0f, 1.0f},  {1075, 3, 1, 1, false, 2.0f, 0.79f},
    {1060, 3, 2, 2, false, 2.0f, 1.0f},  {1072, 3, 2, 2, false, 2.0f, 1.0f},  {1115, 3, 2, 2, false, 2.0f, 1.0f},
    {1172, 3, 2, 2, false, 2.0f, 1.0f},  {1011, 3, 3, 3, false, 2.0f, 1.0f},  {1061, 3, 3, 3, false, 2.0f, 1.0f},
    {1087, 3, 3, 3, false, 2.0f, 1.0f},  {1116, 3, 3, 3, false, 2.0f, 1.0f},  {1158, 3, 3, 3, false, 2.0f, 1.0f},
    {1046, 3, 4, 4, false, 2.0f, 1.0f},  {1071, 3, 4, 4, false, 2.0f, 1.0f},  {1123, 3, 4, 4, false, 2.0f, 1.0f},
    {1179, 3, 4, 4, false, 2.0f, 1.0f},  {1045, 3, 5, 5, false, 2.0f, 1.0f},  {1059, 3, 5, 5, false, 2.0f, 1.0f},
    {1073, 3, 5, 5, false, 2.0f, 1.0f},  {1175, 3, 5, 5, false, 2.0f, 1.0f},  {1173, 3, 5, 5, false, 2.0f, 0.67f},
    {1174, 3, 5, 5, false, 2.0f, 0.79f}, {1064, 3, 6, 6, false, 2.0f, 1.0f},  {1070, 3, 6, 6, false, 2.0f, 1.0f},
    {1170, 3, 6, 6, false, 2.0f, 1.0f},  {1018, 3, 7, 7, false, 2.0f, 1.0f},  {1117, 3, 7, 7, false, 2.0f, 1.0f},
    {1180, 3, 7, 7, false, 2.0f, 1.0f},  {1016, 3, 8, 8, false, 2.0f, 1.0f},  {1041, 3, 8, 8, false, 2.0f, 1.0f},
    {1014, 3, 10, 10, false, 2.0f, 1.0f}, {1010, 3, 0, 2, false, 2.0f, 1.0f}, {1031, 3, 2, 6, false, 2.0f, 1.0f},
    {1017, 3, 3, 5, false, 2.0f, 1.0f},  {1044, 3, 1, 1, true, 2.0f, 1.0f},   {1043, 3, 2, 2, true, 2.0f, 1.0f},
    {1122, 3, 2, 2, true, 2.0f, 1.0f},   {1047, 3, 3, 3, true, 2.0f, 1.0f},   {1078, 3, 3, 3, true, 2.0f, 1.0f},
    {1178, 3, 3, 3, true, 2.0f, 1.0f},   {1067, 3, 4, 4, true, 2.0f, 1.0f},   {1124, 3, 5, 5, true, 2.0f, 1.0f},
    {1049, 3, 6, 6, true, 2.0f, 1.0f},   {1048, 3, 7, 7, true, 2.0f, 1.0f},   {1176, 3, 8, 8, true, 2.0f, 0.38f},
    {1050, 3, 9, 9, true, 2.0f, 1.0f},   {1051, 3, 10, 10, true, 2.0f, 1.0f},
};

// Returns null for an event outside the table, which sends ReportSound on to the next lookup.
const SsSlotSoundRow* SsFindSlotSound(int32_t event)
{
    for (const SsSlotSoundRow& row : kSsSlotSounds)
        if (row.event == event)
            return &row;
    return nullptr;
}

// Events handed on to the front-end emitter: (script event, front-end event, speed).
struct SsFrontEndRow {
    int16_t event;
    int16_t frontEndEvent;
    float speed;
};

// These carry no position or entity. One front-end event can serve several script events at
// different speeds: 43 plays at 1.0 for 1058, at 1.12 for 1137 and at 1.26 for 1139.
constexpr SsFrontEndRow kSsFrontEndSounds[] = {
    {1083, 1, 1.0f},   {1084, 2, 1.0f},   {1085, 4, 1.0f},   {1150, 7, 1.0f},   {1134, 16, 1.0f},  {1053, 14, 1.0f},
    {1055, 14, 1.0f},  {1052, 40, 1.0f},  {1054, 40, 1.0f},  {1058, 43, 1.0f},  {1138, 43, 1.0f},  {1149, 43, 1.0f},
    {1056, 44, 1.0f},  {1057, 45, 1.0f},  {1133, 46, 1.0f},  {1137, 43, 1.12f}, {1139, 43, 1.26f},
};

// The script's ambient tracks: (event, track); the clearing events follow.
constexpr int16_t kSsScriptTracks[][2] = {{1062, 153}, {1068, 150}, {1076, 141}, {1097, 145}, {1142, 160},
                                          {1181, 172}, {1183, 149}, {1185, 142}, {1187, 161}};
// The clears are interchangeable: each one calls the same ClearScriptTrack without naming a track,
// so 1063 also ends a track that 1068 set.
constexpr int16_t kSsScriptTrackClears[] = {1063, 1069, 1077, 1098, 1143, 1182, 1184, 1186, 1188};

// The machine loop's sounds.
CSoundInstance* PlayLoopSound(CScriptSoundEmitter& emitter, int32_t sound, int32_t event, const CVec3& position,
                              CWorldEntity* entity, float volumeOffset, float speed)
{
    return emitter.PlayBankSound(kSsLoopSlot, kSsLoopBank, sound, event, position, entity, 0, volumeOffset, speed,
                                 kSsLoopDistanceScale);
}

// Stops an emitter's sounds of an event: on the entity when one is given, else all of them.
void StopEventSounds(const CScriptSoundEmitter& emitter, int32_t event, const CWorldEntity* entity)
{
    if (entity)
        CSoundList::Get().StopEventOn(event, &emitter, entity);
    else
        CSoundList::Get().StopEvent(event, &emitter);
}

// Looks at the event across the whole emitter. Use IsEventPlayingOn where sounds on different
// entities must be told apart.
bool IsEventBusy(const CScriptSoundEmitter& emitter, int32_t event)
{
    return CSoundList::Get().IsEventPlaying(event, &emitter) != 0;
}

} // namespace

// Returns null without playing when the bank is not in its bank slot. Nothing is requested or
// queued here, so the caller has to have the bank loaded beforehand or try again later.
CSoundInstance* CScriptSoundEmitter::PlayBankSound(int32_t bankSlot, int32_t bank, int32_t sound, int32_t event,
                                                   const CVec3& position, CWorldEntity* entity, int32_t startPercent,
                                                   float volumeOffset, float speed, float distanceScale)
{
    if (!CAudioDevice::IsBankLoaded(bank, bankSlot))
        return nullptr;
    const float volume = CEventVolumeTable::Get(event) + volumeOffset;
    const bool atListener = !entity && SsIsNoPoint(position);
    // An entity wins over the position. With neither, the sound sits at a fixed offset of one unit
    // along y from the listener, which is why the listener-relative flag is set below.
    const CVec3 at = entity ? entity->GetPosition() : atListener ? CVec3(0.0f, 1.0f, 0.0f) : position;
    scratch.Init(static_cast<int16_t>(bankSlot), static_cast<int16_t>(sound), this, 0, 0, 0, at.x, at.y, at.z, volume,
                 distanceScale, speed, 1.0f, 0.0f);
    // SOUND_START_PERCENT makes this a percentage instead of a plain play position: 35 starts the
    // sound 35 percent of the way in.
    scratch.playPosition = static_cast<int16_t>(startPercent);
    // A plain assignment that replaces the whole flag set, so the SetFlags calls have to come
    // after it.
    scratch.flags = SOUND_KEEPS_CHANNEL | SOUND_EMITTER_UPDATES | SOUND_START_PERCENT;
    scratch.SetFlags(SOUND_LISTENER_RELATIVE, atListener);
    if (entity) {
        scratch.SetFlags(SOUND_FOLLOWS_ENTITY, true);
        scratch.AttachEntity(entity);
    }
    scratch.eventId = event;
    return CSoundList::Get().AddSound(scratch);
}

// Plays from whatever bank the mission-audio slot currently names, so the same event and sound
// index can give different audio from one mission to another. Returns null for a slot other than 2
// or 3, for a busy event with skipIfPlaying, and when the bank is not loaded.
CSoundInstance* CScriptSoundEmitter::PlaySlotBankSound(int32_t event, const CVec3& position, CWorldEntity* entity,
                                                       int32_t sound, int32_t slot, bool skipIfPlaying,
                                                       float volumeOffset, float distanceScale, float speed)
{
    if (slot != 2 && slot != 3)
        return nullptr;
    if (skipIfPlaying && IsEventBusy(*this, event))
        return nullptr;
    // Slots 2 and 3 map to bank slots 28 and 29; the literal 28 in the bank checks of ReportSound
    // is slot 2.
    const int32_t bankSlot = kFirstBankSlot + slot;
    if (!CAudioDevice::IsBankLoaded(slots[slot].bank, bankSlot))
        return nullptr;
    const float volume = CEventVolumeTable::Get(event) + volumeOffset;
    bool atListener = false;
    CVec3 at = position;
    if (entity) {
        at = entity->GetPosition();
    } else if (SsIsNoPoint(position)) {
        atListener = true;
        at = CVec3(0.0f, 1.0f, 0.0f);
    } else if (SsSamePoint(position, kSsLeft) || SsSamePoint(position, kSsRight)) {
        // The side position stays in `at` as it is; only its meaning changes, from a world point
        // to an offset from the listener.
        atListener = true;
    }
    scratch.Init(static_cast<int16_t>(bankSlot), static_cast<int16_t>(sound), this, 0,
                 SOUND_KEEPS_CHANNEL | SOUND_EMITTER_UPDATES, 0, at.x, at.y, at.z, volume, distanceScale, speed, 1.0f,
                 0.0f);
    scratch.SetFlags(SOUND_LISTENER_RELATIVE, atListener);
    if (entity) {
        scratch.SetFlags(SOUND_FOLLOWS_ENTITY, true);
        scratch.AttachEntity(entity);
    }
    scratch.eventId = event;
    return CSoundList::Get().AddSound(scratch);
}

void CScriptSoundEmitter::ReportSoundAt(int32_t event, const CVec3& position)
{
    ReportSound(event, position, nullptr, 0.0f, 1.0f);
}

// With a null entity there is neither entity nor position left, so slot and bank sounds then play
// at the listener.
void CScriptSoundEmitter::ReportSoundOn(int32_t event, CWorldEntity* entity, float volumeOffset, float speed)
{
    ReportSound(event, kSsNoPosition, entity, volumeOffset, speed);
}

// Goes through the tables in order, each returning on its match, and ends in the switch, where an
// unknown number does nothing. The helpers below pass on the caller's event, position and entity,
// so a sound they start is tagged with the event being reported.
void CScriptSoundEmitter::ReportSound(int32_t event, const CVec3& position, CWorldEntity* entity, float volumeOffset,
                                      float speed)
{
    const CVec3& p = position;
    CWorldEntity* e = entity;
    // A slot sound with the caller's position and entity.
    const auto slotSound = [&](int32_t slot, int32_t sound, bool skip = false, float offset = 0.0f,
                               float distanceScale = 2.0f, float soundSpeed = 1.0f) {
        return PlaySlotBankSound(event, p, e, sound, slot, skip, offset, distanceScale, soundSpeed);
    };
    // A bank sound with the caller's position and entity.
    const auto bankSound = [&](int32_t bankSlot, int32_t bank, int32_t sound, int32_t start = 0, float offset = 0.0f,
                               float soundSpeed = 1.0f) {
        return PlayBankSound(bankSlot, bank, sound, event, p, e, start, offset, soundSpeed, 1.0f);
    };
    const auto effects = [&](int32_t sound, int32_t start = 0, float soundSpeed = 1.0f) {
        return bankSound(kSsEffectsSlot, kSsEffectsBank, sound, start, 0.0f, soundSpeed);
    };
    const auto weapons = [&](int32_t sound, float offset = 0.0f) {
        return bankSound(kSsWeaponsSlot, kSsWeaponsBank, sound, 0, offset);
    };
    // Where a forwarded sound plays: at the entity, else at the given position.
    const CVec3 at = e ? e->GetPosition() : p;

    if (const SsSlotSoundRow* row = SsFindSlotSound(event)) {
        // The random draw is made only for rows with a real range; equal bounds use the value
        // directly.
        const int32_t sound =
            row->soundMin == row->soundMax ? row->soundMin : AudioRandomInt(row->soundMin, row->soundMax);
        slotSound(row->slot, sound, row->skipIfPlaying, 0.0f, row->distanceScale, row->speed);
        return;
    }
    for (const SsFrontEndRow& row : kSsFrontEndSounds)
        if (row.event == event) {
            CAudioSystem::PlayFrontEndSound(row.frontEndEvent, 0.0f, row.speed);
            return;
        }
    for (const auto& row : kSsScriptTracks)
        if (row[0] == event) {
            CAmbientTrackPlayer::SetScriptTrack(row[1]);
            return;
        }
    for (const int16_t clear : kSsScriptTrackClears)
        if (clear == event) {
            CAmbientTrackPlayer::ClearScriptTrack();
            return;
        }

    switch (event) {
    // Slot sounds with extra steps.
    case 1012:
        slotSound(3, 4, true);
        break;
    case 1028:
        // The bank held in bank slot 28 decides which index is right: sound 0 in bank 242, sound 3
        // in bank 345. With another bank there, the event stays silent.
        if (CAudioDevice::IsBankLoaded(242, 28))
            slotSound(2, 0);
        else if (CAudioDevice::IsBankLoaded(345, 28))
            slotSound(2, 3);
        break;
    case 1107:
        if (CAudioDevice::IsBankLoaded(167, 28))
            slotSound(2, 3);
        else if (CAudioDevice::IsBankLoaded(345, 28))
            slotSound(2, 4);
        break;
    case 1042:
    case 1167:
    case 1177:
        // Meant to be reported repeatedly. Further reports do not stack sounds, but each moves
        // timerMs forward, and UpdateEventSound stops the sound once 300 ms pass without one: last
        // reported at 1000, it ends at the first update after 1300.
        slotSound(3, 0, true);
        timerMs = SsNow();
        break;
    case 1086:
        slotSound(3, 0);
        timerMs = SsNow();
        // Rearms the follow-up, which UpdateEventSound plays once for each report of 1086.
        followUpPlayed = 0;
        break;
    case 1113:
    case 1118:
        // Starts 18 below the table volume, and fade state 1 then lets UpdateEventSound raise it
        // step by step. The fade state is shared, so 1114 or 1119 turns the sounds of both 1113
        // and 1118 towards fading out.
        slotSound(3, event == 1113 ? 0 : 1, true, -kSsFadeDepth);
        fadeState = 1.0f;
        break;
    case 1114:
    case 1119:
        fadeState = 2.0f;
        break;
    case 1081:
        // The skipping call has to come first: the busy check covers the whole event, and sound 0
        // is tagged with the same number.
        slotSound(2, 3, true, 0.0f, 3.0f);
        slotSound(2, 0, false, 0.0f, 3.0f);
        break;
    case 1108:
    case 1126:
        slotSound(2, 1);
        slotSound(2, 0);
        break;
    case 1128:
        slotSound(2, 2);
        slotSound(2, 0);
        break;
    case 1164:
        // Leaves out the caller's position and entity: sound 0 goes to the listener's left and
        // sound 1 to the right, as a pair.
        PlaySlotBankSound(event, kSsLeft, nullptr, 0, 3, false, 0.0f, 2.0f, 1.0f);
        PlaySlotBankSound(event, kSsRight, nullptr, 1, 3, false, 0.0f, 2.0f, 1.0f);
        break;

    // Stops.
    case 1006:
        StopEventSounds(*this, 1005, nullptr);
        break;
    case 1008:
        StopEventSounds(*this, 1007, nullptr);
        break;
    case 1034:
        // Passing the entity limits the stop to that entity's sounds; a null entity stops the
        // event on the whole emitter.
        StopEventSounds(*this, 1033, e);
        break;
    case 1162:
        StopEventSounds(*this, 1161, e);
        break;
    case 1082:
        StopEventSounds(*this, 1081, nullptr);
        slotSound(2, 4, true, 0.0f, 3.0f);
        break;
    case 1088:
        StopEventSounds(*this, 1089, e);
        slotSound(3, 2);
        break;
    case 1109:
        StopEventSounds(*this, 1108, nullptr);
        // The closing sound is tagged 1109, not 1108, so a later stop of 1108 leaves it alone.
        slotSound(2, 2);
        break;
    case 1127:
        StopEventSounds(*this, 1126, nullptr);
        slotSound(2, 2);
        break;
    case 1129:
        StopEventSounds(*this, 1128, e);
        slotSound(2, 3);
        break;

    // Bank sounds.
    case 1002:
        effects(64, 35, 0.79f);
        break;
    case 1009:
    case 1148:
    case 1140:
        effects(AudioRandomInt(20, 28));
        break;
    case 1027:
        effects(19, 70);
        break;
    case 1095:
        effects(65, 16);
        break;
    case 1145:
        effects(19, 65);
        break;
    case 1141:
        effects(AudioRandomInt(20, 28));
        effects(65);
        break;
    case 1131:
        effects(33);
        effects(50, 22, 0.79f);
        break;
    case 1100:
        // One toggle serves both 1100 and 1101, so they alternate together: a 1100 that plays
        // sound 70 makes the next 1101 play 69.
        if (alternateToggle == 0)
            effects(70, 62);
        else
            effects(69, 63);
        alternateToggle = static_cast<int8_t>(alternateToggle == 0 ? 1 : 0);
        break;
    case 1101:
        if (alternateToggle == 0)
            effects(70, 25);
        else
            effects(69, 33, 0.94f);
        alternateToggle = static_cast<int8_t>(alternateToggle == 0 ? 1 : 0);
        break;
    case 1039:
        weapons(65);
        break;
    case 1130:
        weapons(58);
        weapons(40);
        break;
    case 1135:
        weapons(34, 5.0f);
        weapons(40);
        break;
    case 1136:
        weapons(82, -3.0f);
        break;
    case 1190:
        weapons(AudioRandomInt(78, 80));
        break;
    case 1147:
        // Unlike 1042, repeats do not extend this sound. The time is taken only when it starts, so
        // with continuous reports it is stopped after 500 ms and the next report starts it again.
        if (!IsEventBusy(*this, 1147)) {
            bankSound(17, 74, 7);
            timerMs = SsNow();
        }
        break;
    case 1163:
        bankSound(41, 0, 0);
        break;

    // The machine loop.
    case 1019:
        // Only prepares the loop. Whatever plays from bank slot 40 is stopped before another bank
        // is requested into it, and Update starts the base sound once the bank has arrived.
        if (!CAudioDevice::IsBankLoaded(kSsLoopBank, kSsLoopSlot)) {
            CSoundList& list = CSoundList::Get();
            if (list.IsBankSlotPlaying(kSsLoopSlot) != 0)
                list.StopBankSlot(kSsLoopSlot, false);
            CAudioDevice::RequestBank(kSsLoopBank, kSsLoopSlot);
        }
        RetargetRef(loopEntity, e);
        loopActive = 1;
        break;
    case 1020:
        // Tested per entity, so repeated reports keep a single sound on each one.
        if (loopActive && CSoundList::Get().IsEventPlayingOn(1020, this, e) == 0)
            PlayLoopSound(*this, 1, 1020, p, e, 0.0f, 1.0f);
        break;
    case 1021:
        if (loopActive) {
            StopEventSounds(*this, 1020, e);
            PlayLoopSound(*this, 2, 1021, p, e, 0.0f, 1.0f);
        }
        break;
    case 1022:
        if (loopActive) {
            // Clears the whole bank slot, base sound included. This must come before the closing
            // sound, which plays from the same bank slot and would be cut off too.
            CSoundList::Get().StopBankSlot(kSsLoopSlot, true);
            PlayLoopSound(*this, 3, 1022, p, e, 0.0f, 1.0f);
            // Without a loop entity, Update no longer restarts the base sound.
            UntrackRef(loopEntity);
            loopActive = 0;
        }
        break;
    case 104:
        if (loopActive) {
            // The first report starts the sound and later ones only refresh the stored volume,
            // speed and time, which UpdateEventSound applies while it plays.
            if (CSoundList::Get().IsEventPlayingOn(104, this, e) == 0)
                PlayLoopSound(*this, 1, 104, p, e, volumeOffset, speed);
            // The same sum that PlayBankSound uses for the starting volume, so the first update
            // causes no jump in level.
            keepAliveVolume = CEventVolumeTable::Get(104) + volumeOffset;
            keepAliveSpeed = speed;
            timerMs = SsNow();
        }
        break;

    // Forwarded events.
    case 1035:
    case 1153:
        // Only the position at the time of the report is handed over, not the entity.
        doorEmitter.OnEvent(159, at, 0.0f, 1.0f);
        break;
    case 1165:
        doorEmitter.OnEvent(159, at, 0.0f, 0.79f);
        break;
    case 1036:
    case 1154:
    case 1166:
        doorEmitter.OnEvent(160, at, 0.0f, 1.0f);
        break;
    case 1159:
        explosionEmitter.OnEvent(129, at, 0.0f);
        break;
    case 1132:
        // Without an entity a sound of the weapons bank stands in; 1157 has no such fallback and
        // stays silent.
        if (e)
            CAudioSystem::PlayWeaponSound(145, 43, e);
        else
            weapons(45);
        break;
    case 1157:
        if (e)
            CAudioSystem::PlayWeaponSound(145, 31, e);
        break;
    case 1144:
        if (e)
            CAudioSystem::ReportSplash(e, false, -6.0f);
        else
            CAudioSystem::ReportSplashAt(p.x, p.y, p.z, -6.0f);
        break;
    case 1189:
        // The order matters: the null check guards GetType, and the type check guards the cast to
        // a ped.
        if (CContentOptions::AllowsBlood() && e && e->GetType() == ENTITY_TYPE_PED)
            static_cast<CPedEntity*>(e)->soundEmitter.OnEvent(119, nullptr, 0, 0, 0, 0.0f, 1.0f);
        break;
    case 1000:
        CVehicleSoundEmitter::SilenceHelicopters();
        break;
    case 1001:
        CVehicleSoundEmitter::UnsilenceHelicopters();
        break;
    default:
        break;
    }
}

// Asks again on each call while the base sound is not playing. PlayBankSound gives null until bank
// 44 is loaded, so the loop starts by itself at the first call after that, and restarts if its
// sound ends while the loop entity is still set.
void CScriptSoundEmitter::Update()
{
    if (loopEntity && !IsEventBusy(*this, 1019))
        PlayLoopSound(*this, 0, 1019, kSsNoPosition, loopEntity, 0.0f, 1.0f);
}

// Reached through UpdateSound for sounds that no mission-audio slot holds. It goes by the event
// number stored in the sound, and events without a case here play on untouched.
void CScriptSoundEmitter::UpdateEventSound(CSoundInstance* sound, int16_t)
{
    const uint32_t now = SsNow();
    switch (sound->eventId) {
    case 104:
        // timerMs is a single value for 104, 1042, 1167, 1177, 1147 and 1086, so a report of one
        // also moves the deadline of the others.
        if (now > timerMs + kSsShortTimeout) {
            // The stop sound takes over where the keep-alive sound was.
            CWorldEntity* entity = sound->entity;
            // A listener-relative sound stores an offset, not a world point. Passing no position
            // makes PlayBankSound place the new sound at the listener again. Entity and position
            // are both read before the old sound is detached.
            const CVec3 position = (sound->flags & SOUND_LISTENER_RELATIVE) ? kSsNoPosition : sound->position;
            sound->StopAndDetach();
            timerMs = 0;
            // Sound 2 under event 1021, as when the script reports 1021 itself, but 12 lower in
            // volume.
            PlayLoopSound(*this, 2, 1021, position, entity, -12.0f, 1.0f);
        } else {
            sound->volume = keepAliveVolume;
            sound->speed = keepAliveSpeed;
        }
        break;
    case 1042:
    case 1167:
    case 1177:
        if (now > timerMs + kSsShortTimeout) {
            sound->Stop();
            timerMs = 0;
        }
        break;
    case 1147:
        if (now > timerMs + kSsLongTimeout) {
            sound->Stop();
            timerMs = 0;
        }
        break;
    case 1086:
        // Reported at 10000, the sound starts to fade after 14500, losing 0.1 of volume and 0.001
        // of speed per update. It stops once the volume is down to -40, while the speed is held at
        // 0 or above.
        if (now > timerMs + kSsFollowUpFadeMs) {
            if (sound->volume > -40.0f) {
                sound->volume -= kSsFadeStep;
            } else {
                sound->Stop();
                timerMs = 0;
            }
            if (sound->speed > 0.0f)
                sound->speed = std::max(sound->speed - 0.001f, 0.0f);
        }
        // Checked only while the sound of 1086 is being updated, so it has to be still playing
        // after 4800 ms. The flag is set even if PlaySlotBankSound returns null, so there is one
        // attempt per report.
        if (now > timerMs + kSsFollowUpMs && followUpPlayed == 0) {
            PlaySlotBankSound(1160, kSsNoPosition, nullptr, AudioRandomInt(1, 3), 3, false, 0.0f, 2.0f, 1.0f);
            followUpPlayed = 1;
        }
        break;
    case 1113:
    case 1118: {
        const float table = CEventVolumeTable::Get(sound->eventId);
        if (fadeState == 1.0f) {
            // The table volume is the ceiling: with a table value of 0 the sound climbs from -18
            // to 0 and stays there.
            sound->volume = std::min(sound->volume + kSsFadeStep, table);
        } else if (fadeState == 2.0f) {
            sound->volume = std::max(sound->volume - kSsFadeStep, table - kSsFadeDepth);
            // The fade-out ends at the level where the fade-in began, and the sound is stopped
            // there instead of playing on quietly.
            if (sound->volume <= table - kSsFadeDepth)
                sound->Stop();
        }
        break;
    }
    default:
        break;
    }
}
