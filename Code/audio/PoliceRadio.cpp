/*
 * Speaks a crime report over the radio as two phrases of up to five words: the crime and its
 * place, then the suspect. ReportCrime fills both phrases and sets state 2; Service, which has to
 * be called repeatedly, loads the words (2), waits for the start time (4) and plays the opening
 * sounds (5). From state 7 on, the callbacks in UpdateSound drive PlayNextPart from word to word,
 * and the second phrase goes through states 2, 4 and 5 again. The emitters share one report state,
 * so one report runs at a time, and EndReport returns everything to idle.
 */
#include "Code/audio/PoliceRadio.h"

#include <cstring>

#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/ZoneMap.h"
#include "Code/ai/PedMind.h"
#include "Code/audio/AudioDevice.h"
#include "Code/audio/AudioSystem.h"
#include "Code/audio/EventVolumeTable.h"
#include "Code/audio/VehicleSoundEmitter.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/WantedState.h"
#include "Code/peds/PedEntity.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr int16_t kPoliceZoneBank = 147;
constexpr int16_t kPoliceColourBank = 148;
constexpr int16_t kPoliceZonePartBank = 149;
constexpr int16_t kPolicePhraseBank = 150;
constexpr int16_t kPoliceCrimeBank = 151;
constexpr int16_t kPoliceVehicleBank = 152;
constexpr int32_t kPoliceFrameEvent = 49;
constexpr int32_t kPoliceHissStart = 47;
constexpr int32_t kPoliceHissStop = 48;
constexpr uint32_t kPoliceCooldownMs = 10000;
constexpr uint32_t kPoliceStartDelayMs = 2000;
constexpr uint32_t kPoliceLoadWindowMs = 5000;
// Gap between the opening sounds and the first word of a phrase.
constexpr uint32_t kPoliceFramingMs = 300;
constexpr int32_t kPoliceOverlapMs = 40;
constexpr float kPoliceFadePerFrame = 6.0f;
constexpr int32_t kPoliceSpeechClasses = 46;
constexpr int32_t kPoliceColours = 127;
// SOUND_EMITTER_UPDATES matters most here: UpdateSound moves the report on, so a word without it
// would leave the report standing in state 7.
constexpr uint16_t kPoliceWordFlags = SOUND_LISTENER_RELATIVE | SOUND_KEEPS_CHANNEL | SOUND_EMITTER_UPDATES |
                                SOUND_NOT_NORMALISED;
constexpr CPoliceRadioPart kPoliceNone = {-1, -1};

constexpr int16_t kPoliceOpenings[3] = {0, 5, 8};
// Crime kinds 2..22.
constexpr int16_t kPoliceCrimeWords[21] = {0, 7, 5, 8, 2, 1, 1, 1, 0, 8, 10, 3, 8, 3, 10, 4, 5, 8, 9, 6, 6};
// Indexed by speech class. Class 5 has no word, and PoliceBuildSecondPhrase turns it away before
// it reads the table.
constexpr int16_t kPoliceVehicleWords[kPoliceSpeechClasses] = {34, 0,  47, 44, 49, -1, 56, 17, 20, 30, 31, 57, 2,  25, 52, 36,
                                                   27, 7,  39, 6,  11, 51, 14, 24, 56, 32, 55, 22, 37, 33, 40, 15,
                                                   8,  18, 53, 12, 23, 29, 38, 54, 26, 5,  43, 41, 10, 1};
// By primary colour; index 6 holds no word.
constexpr int16_t kPoliceColourWords[kPoliceColours] = {
    0,  14, 1,  12, 1,  6,  -1, 1,  1,  10, 1,  9,  1,  9,  10, 9,  8,  12, 12, 10, 1,  12, 12, 9,  9,  6,
    9,  9,  1,  9,  6,  12, 1,  9,  10, 9,  6,  8,  10, 1,  6,  6,  12, 12, 12, 12, 10, 8,  10, 9,  9,  8,
    8,  1,  1,  6,  1,  10, 12, 1,  10, 10, 12, 9,  9,  10, 6,  1,  10, 10, 12, 1,  9,  10, 12, 6,  9,  10,
    12, 1,  12, 10, 12, 8,  6,  12, 10, 1,  12, 10, 13, 1,  9,  10, 1,  1,  13, 1,  1,  10, 1,  6,  10, 1,
    10, 9,  1,  10, 10, 9,  6,  9,  1,  6,  8,  12, 1,  12, 10, 6,  10, 12, 9,  6,  12, 1,  11};

// These classes take phrase word 3 instead of 1 in front of the vehicle.
bool PoliceTakesSecondLeadIn(int32_t c) { return c == 25 || c == 29 || c == 30 || c == 34 || c == 37 || c == 41; }
bool PoliceSpeaksColour(int32_t c)
{
    switch (c) {
    case 7: case 8: case 14: case 18: case 21: case 23: case 26: case 32: case 38: case 39: case 43: return false;
    default: return true;
    }
}

// One table row. The name holds at most seven characters plus the terminator, because it is
// compared as a single 64-bit value.
struct PoliceZoneReport {
    char name[8];
    int16_t word;   // negative: the entry is not used
    // Nonzero when the report also says in which part of the zone the crime took place.
    uint8_t zonePart;
};

// The navigation zones the radio names; the first entry of a name wins.
constexpr PoliceZoneReport kPoliceZoneReports[] = {
    {"COPPERB", 0, 0}, {"UPPERFI", 1, 0}, {"STONEFI", 2, 1}, {"MIDBURY", 3, 1}, {"ASHBURY", 4, 1}, {"ASHFORD", 5, 1},
    {"LAKETOW", 6, 0}, {"STONEPO", 7, 0}, {"OLDTOWN", 8, 1}, {"FARDALE", 9, 0}, {"LAKEGAT", 10, 1},
    {"NEWDALE", 11, 0}, {"SANDPOR", 12, 1}, {"RIVERVI", 13, 0}, {"IRONHEA", 14, 1}, {"NORTHVI", 15, 1},
    {"RIVERFO", 16, 1}, {"PINEGAT", -1, 1}, {"IRONHAM", 18, 0}, {"HIGHHEA", 19, 1}, {"SANDCRE", 20, 1},
    {"STONEVI", 21, 1}, {"LAKEFOR", 22, 1}, {"NEWSHOR", 23, 1}, {"SANDMOO", 24, 1}, {"FARVIEW", 25, 1},
    {"MILLPOR", 26, 0}, {"MILLFOR", 27, 0}, {"RIVERHA", 28, 0}, {"STONEDA", 29, 1}, {"SOUTHWO", 30, 1},
    {"HILLHAM", 31, 1}, {"NORTHTO", 32, 0}, {"HILLSHO", 33, 0}, {"HIGHBUR", 34, 0}, {"PORTHEA", 35, 0},
    {"NEWTOWN", 36, 1}, {"WESTWOO", 37, 1}, {"MIDSIDE", 38, 1}, {"IRONBUR", 39, 1}, {"SALTFOR", 40, 1},
    {"RIVERDA", 41, 0}, {"STONEVA", 42, 1}, {"REDDALE", 43, 0}, {"FARFORD", 44, 0}, {"PARKFIE", 45, 0},
    {"COPPERP", 46, 1}, {"SANDFIE", 47, 0}, {"MILLGAT", 48, 1}, {"IRONVAL", 49, 1}, {"STONETO", 50, 1},
    {"EASTSHO", 51, 1}, {"MILLVIE", 52, 1}, {"NORTHHE", 53, 1}, {"EASTMOO", 54, 1}, {"IRONWOO", 55, 0},
    {"GOLDVIE", 56, 1}, {"EASTBUR", 57, 1}, {"SALTDAL", -1, 1}, {"NORTHFO", 59, 1}, {"NORTHSH", 60, 0},
    {"BLUEWOO", 61, 0}, {"GOLDGAT", 62, 0}, {"IRONFIE", 63, 0}, {"LOWCRES", 64, 0}, {"LOWHAM", 65, 1},
    {"MIDCRES", 66, 0}, {"LAKECRE", 67, 0}, {"HILLSID", 68, 0}, {"MILLSID", 69, 0}, {"NEWVALE", 70, 1},
    {"UPPERMO", 71, 1}, {"BLUEGAT", 72, 0}, {"MIDVIEW", 73, 1}, {"PARKBUR", 74, 1}, {"BLUESID", 75, 0},
    {"FARSHOR", 76, 1}, {"PORTWOO", 77, 1}, {"FARGATE", 78, 0}, {"PARKPOR", 79, 1}, {"BAYSHOR", 80, 0},
    {"SALTVAL", 81, 0}, {"HILLGAT", 82, 1}, {"MIDGATE", 83, 0}, {"PINEVIE", 84, 0}, {"FARBURY", 85, 0},
    {"LOWVALE", 86, 1}, {"BAYMOOR", 87, 1}, {"ELMSIDE", 88, 1}, {"OLDWOOD", 89, 0}, {"PARKHAM", 90, 0},
    {"MILLFIE", 91, 0}, {"GOLDBUR", 92, 1}, {"EASTGAT", 93, 0}, {"GOLDFOR", 94, 1}, {"SANDSID", 95, 0},
    {"PINEHAM", 96, 0}, {"OAKBURY", 97, 0}, {"STONEBU", 98, 1}, {"PARKSID", 99, 0}, {"PARKCRE", 100, 0},
    {"IRONFOR", -1, 0}, {"IRONTOW", 102, 1}, {"COPPERF", 103, 0}, {"LAKEHAM", 104, 1}, {"ELMHAM", 105, 1},
    {"OAKCRES", 106, 0}, {"OAKMOOR", 107, 1}, {"RIVERGA", 108, 1}, {"SOUTHVA", 109, 0}, {"BAYGATE", 110, 1},
    {"ELMPORT", 111, 0}, {"WESTSHO", 112, 0}, {"MIDTOWN", 113, 1}, {"NEWVIEW", 114, 1}, {"WESTGAT", 115, 1},
    {"COPPERW", 116, 1}, {"SOUTHDA", 117, 1}, {"HILLCRE", 118, 0}, {"NORTHGA", 119, 0}, {"SOUTHWO", 12, 1},
    {"PINESHO", 120, 0}, {"SOUTHFI", 121, 0}, {"COPPERS", 122, 0}, {"NORTHHA", 123, 0}, {"BLUETOW", 124, 0},
    {"BAYBURY", 125, 1}, {"FARWOOD", 126, 1}, {"REDHAM", 127, 0}, {"NEWPORT", 128, 0}, {"ASHCRES", 129, 0},
    {"OAKSIDE", 130, 0}, {"NORTHDA", 131, 1}, {"GOLDMOO", 132, 0}, {"IRONPOR", 133, 1}, {"NORTHSI", 134, 0},
    {"HIGHWOO", 135, 1}, {"FARCRES", 136, 1}, {"IRONSID", 137, 0}, {"BLUEFIE", 138, 0}, {"WESTCRE", 139, 1},
    {"BLUEHEA", -1, 1}, {"SOUTHTO", 141, 1}, {"EASTTOW", 142, 1}, {"NEWHEAD", 143, 1}, {"REDFIEL", 144, 1},
    {"SANDVAL", 145, 0}, {"MILLHEA", 146, 0}, {"EASTVAL", 147, 1}, {"ELMTOWN", 148, 0}, {"EASTDAL", 149, 0},
    {"MIDHEAD", 150, 1}, {"REDFORD", 151, 1}, {"LAKESID", 152, 1}, {"GOLDHAM", 153, 0}, {"UPPERDA", 154, 0},
    {"ELMVIEW", 155, 1}, {"BAYSIDE", 156, 1}, {"NORTHBU", 157, 0}, {"UPPERSH", 158, 0}, {"WESTVAL", 159, 1},
    {"WESTFOR", 160, 0}, {"ASHVALE", 161, 0}, {"PARKGAT", 162, 1}, {"RIVERTO", 163, 0}, {"SOUTHSH", 49, 0},
    {"HILLFOR", 127, 1}, {"UPPERHA", 109, 1}, {"WESTSID", 17, 0}, {"ASHVIEW", 53, 1}, {"OAKVIEW", 31, 1},
    {"NEWGATE", 121, 1}, {"PARKHEA", 150, 0}, {"MILLVAL", 147, 0}, {"MIDDALE", 14, 0}, {"PORTGAT", 72, 0},
    {"LAKEBUR", 157, 0}, {"LAKEWOO", 109, 1}, {"NEWFIEL", -1, 0}, {"STONEWO", 126, 0}, {"FARPORT", 92, 0},
    {"EASTCRE", 147, 1}, {"COPPERD", 44, 0}, {"SALTTOW", 158, 1}, {"GOLDSID", 17, 0}, {"UPPERBU", 44, 1},
    {"MILLWOO", 0, 1}, {"STONEGA", 11, 1}, {"UPPERCR", 81, 1}, {"OAKFIEL", 72, 0}, {"BLUESID", 99, 0},
    {"ELMBURY", 33, 1}, {"HIGHVAL", 110, 0}, {"HIGHFOR", 31, 0},
};
// Pins the row count, so adding or dropping a zone stops the build until this number is changed
// too.
static_assert(sizeof kPoliceZoneReports / sizeof kPoliceZoneReports[0] == 194);

// Packs a name into an integer so that one comparison covers all of it. Eight bytes are read
// whatever the length, so the buffer must be that long, and bytes after the terminator count: a
// short name such as LOWHAM matches only if it is padded with zeros.
uint64_t PoliceNameValue(const char* name)
{
    uint64_t v = 0;
    std::memcpy(&v, name, sizeof v);
    return v;
}

uint32_t PoliceNow() { return CFrameClock::gameTimeMs; }

bool PoliceNoWord(const CPoliceRadioPart& p) { return p.bank < 0 || p.sound < 0; }

// Prepares a phrase for LoadParts. A part's state is 0 to be loaded, 1 empty, 2 requested, 3
// loaded and 5 started; empty parts begin at 1, so neither loading nor playing stops at them.
void PoliceSetPartStates(const CPoliceRadioPart* phrase)
{
    for (int32_t i = 0; i < CPoliceRadioEmitter::kParts; ++i)
        CPoliceRadioEmitter::partStates[i] = PoliceNoWord(phrase[i]) ? 1 : 0;
}

// The suspect: on foot, swimming, on a jetpack or in a vehicle by its speech class, colour and kind.
void PoliceBuildSecondPhrase(const CPedEntity* ped, CPoliceRadioPart* out)
{
    // Clearing first means that each early return below leaves a valid phrase, possibly an empty
    // one. A suspect on a jetpack gets such an empty phrase.
    for (int32_t i = 0; i < CPoliceRadioEmitter::kParts; ++i)
        out[i] = kPoliceNone;
    if (!ped)
        return;
    if (!ped->IsInVehicle()) {
        const CPedMind* mind = ped->mind;
        if (mind && mind->SwimTask()) {
            out[0] = {kPolicePhraseBank, 7};
            out[4] = {kPolicePhraseBank, 2};
        } else if (!(mind && mind->JetpackTask())) {
            out[0] = {kPolicePhraseBank, 7};
            out[4] = {kPolicePhraseBank, 4};
        }
        return;
    }
    const CVehicleEntity* vehicle = ped->vehicle;
    if (!vehicle)
        return;
    // The signed cast turns stored values of 128 and above negative, and the range test below then
    // rejects them.
    const int32_t speechClass = static_cast<int8_t>(vehicle->soundEmitter.settings.speechClass);
    if (speechClass < 0 || speechClass >= kPoliceSpeechClasses || speechClass == 5)
        return;
    out[0] = {kPolicePhraseBank, 7};
    out[1] = {kPolicePhraseBank, static_cast<int16_t>(PoliceTakesSecondLeadIn(speechClass) ? 3 : 1)};
    if (PoliceSpeaksColour(speechClass)) {
        const int32_t colour = vehicle->colours[0];
        // A vehicle with a variant gets the fixed word 4 whatever its paint. Otherwise colours 0
        // and 6 and those outside the table leave the part empty.
        if (vehicle->CurrentVariantIndex() != -1)
            out[3] = {kPoliceColourBank, 4};
        else if (colour >= 1 && colour < kPoliceColours && colour != 6)
            out[3] = {kPoliceColourBank, kPoliceColourWords[colour]};
    }
    // Class 25 in colour 3 without a variant gives the words 7, 3, none, 12, 32; class 7 speaks no
    // colour and gives 7, 1, none, none, 17.
    out[4] = {kPoliceVehicleBank, kPoliceVehicleWords[speechClass]};
}

} // namespace

CPoliceRadioEmitter::~CPoliceRadioEmitter()
{
    // The shared state must not keep pointing at a destroyed emitter. Another emitter's report is
    // left running.
    if (reportingEmitter == this && reportState != 0) {
        StopCurrentSound();
        EndReport();
    }
}

// Everything is worked out in locals first, and the shared report is touched only after the last
// check, so a refused crime leaves a running report unchanged.
void CPoliceRadioEmitter::ReportCrime(int32_t event, int32_t kind, const CVec3& position)
{
    if (event != kCrimeEvent || kind < 2 || kind > 22)
        return;
    const int16_t opening = kPoliceOpenings[AudioRandomInt(0, 2)];
    // The table starts at kind 2, so kind 4 reads entry 2, which is word 5.
    const int16_t crime = kPoliceCrimeWords[kind - 2];

    const CZone* zone = CZoneMap::FindZone(position, true);
    const PoliceZoneReport* report = nullptr;
    // Rows with a negative word are passed over and the search goes on. Of repeated names the
    // earlier usable row counts: SOUTHWO gives word 30, not the 12 further down.
    for (const PoliceZoneReport& r : kPoliceZoneReports)
        if (PoliceNameValue(r.name) == PoliceNameValue(zone->name) && r.word >= 0) {
            report = &r;
            break;
        }
    if (!report)
        return;

    CPoliceRadioPart yWord = kPoliceNone, xWord = kPoliceNone;
    // The middle half of the zone on each axis gets no direction. With minX 0 and maxX 400 the
    // centre is 200 and the quarter 100, so x above 300 gives word 1, x below 100 gives word 4,
    // and anything between gives none.
    if (report->zonePart) {
        const float cx = zone->minX + 0.5f * static_cast<float>(zone->maxX - zone->minX);
        const float cy = zone->minY + 0.5f * static_cast<float>(zone->maxY - zone->minY);
        const float qx = 0.25f * static_cast<float>(zone->maxX - zone->minX);
        const float qy = 0.25f * static_cast<float>(zone->maxY - zone->minY);
        if (position.y > cy + qy)
            yWord = {kPoliceZonePartBank, 2};
        else if (position.y < cy - qy)
            yWord = {kPoliceZonePartBank, 3};
        // Word 0 is used only when neither axis gave a direction, so a zone with this flag always
        // gets at least one part word.
        if (position.x > cx + qx)
            xWord = {kPoliceZonePartBank, 1};
        else if (position.x < cx - qx)
            xWord = {kPoliceZonePartBank, 4};
        else if (PoliceNoWord(yWord))
            xWord = {kPoliceZonePartBank, 0};
    }

    // The suspect is the player whose wanted state owns this emitter. If neither player's does,
    // ped stays null and the second phrase is empty.
    const CPedEntity* ped = nullptr;
    for (int32_t player = 0; player < 2; ++player)
        if (const CWantedState* wanted = CPlayerRecord::GetWanted(player); wanted && &wanted->radio == this)
            ped = CPlayerRecord::GetPed(player);
    CPoliceRadioPart second[kParts];
    PoliceBuildSecondPhrase(ped, second);

    // A crime that comes during a report, the cooldown or the cinema borders is dropped, not
    // queued.
    if (reportState != 0 || PoliceNow() < cooldownUntil || CGameCamera::cinemaBorders)
        return;
    firstPhrase[0] = {kPolicePhraseBank, opening};
    firstPhrase[1] = {kPoliceCrimeBank, crime};
    firstPhrase[2] = yWord;
    firstPhrase[3] = xWord;
    firstPhrase[4] = {kPoliceZoneBank, report->word};
    std::memcpy(secondPhrase, second, sizeof secondPhrase);
    reportingEmitter = this;
    inSecondPhrase = 0;
    currentPhrase = firstPhrase;
    PoliceSetPartStates(firstPhrase);
    reportState = 2;
    // Two separate limits: at clock 10000 the report starts no earlier than 12000, even if its
    // words load at once, and is given up if they are still loading after 15000.
    startTime = PoliceNow() + kPoliceStartDelayMs;
    loadDeadline = PoliceNow() + kPoliceLoadWindowMs;
}

// Advances the states in which no word is due to call back. State 7 has no case here because
// UpdateSound handles it; an end request made in that state is picked up there.
void CPoliceRadioEmitter::Service()
{
    if (CGameCamera::cinemaBorders && reportState != 0)
        endRequested = 1;
    switch (reportState) {
    case 2:
        if (PoliceNow() > loadDeadline || endRequested)
            EndReport();
        else
            LoadParts();
        break;
    case 4:
        if (endRequested) {
            EndReport();
        } else if (PoliceNow() >= startTime) {
            // Fixed here for the whole phrase: without RadioVehicleDriver the offset is -8, and
            // the hiss starts at -14. PlayNextPart adds the same offset to each word.
            volumeOffset = CVehicleSoundEmitter::RadioVehicleDriver ? 0.0f : -8.0f;
            CAudioSystem::PlayFrontEndSound(kPoliceFrameEvent, volumeOffset, 1.0f);
            CAudioSystem::PlayFrontEndSound(kPoliceHissStart, volumeOffset - 6.0f, 1.0f);
            // startTime is used again, now for the end of the opening gap.
            startTime = PoliceNow() + kPoliceFramingMs;
            reportState = 5;
        }
        break;
    case 5:
        if (endRequested) {
            EndReport();
        } else if (PoliceNow() >= startTime && reportingEmitter) {
            // The state has to be set before the call, since PlayNextPart may itself move to 2 for
            // the next phrase or to 0 through EndReport, and a later assignment would overwrite
            // that.
            reportState = 7;
            PlayNextPart(reportingEmitter);
        }
        break;
    default:
        break;
    }
}

// Called again and again in state 2. Part i always goes to bank slot kFirstSlot + i, and the state
// becomes 4 in the first pass that finds no part outstanding; an empty phrase gets there in its
// first pass.
void CPoliceRadioEmitter::LoadParts()
{
    if (!currentPhrase)
        return;
    bool waiting = false;
    for (int32_t i = 0; i < kParts; ++i) {
        const CPoliceRadioPart& p = currentPhrase[i];
        if (partStates[i] == 0) {
            if (PoliceNoWord(p)) {
                partStates[i] = 1;
            } else if (CResourceStreamer::IsBusy()) {
                // While the streamer is busy the part stays at 0 and is tried again in the next
                // call.
                waiting = true;
            } else {
                CAudioDevice::RequestSound(p.bank, p.sound, kFirstSlot + i);
                partStates[i] = 2;
                waiting = true;
            }
        } else if (partStates[i] == 2) {
            if (CAudioDevice::IsSoundLoaded(p.bank, p.sound, kFirstSlot + i))
                partStates[i] = 3;
            else
                waiting = true;
        }
    }
    if (!waiting)
        reportState = 4;
}

// Starts the next loaded word, or closes the phrase when none is left. Parts keep state 5 until
// the phrase changes, so looking only for state 3 goes through the words in order and never
// repeats one.
void CPoliceRadioEmitter::PlayNextPart(CPoliceRadioEmitter* emitter)
{
    // EndReport clears currentPhrase, so a callback that arrives after the end does nothing.
    if (!currentPhrase)
        return;
    int32_t from = 0;
    for (int32_t i = 0; i < kParts; ++i)
        if (partStates[i] == 5) {
            from = i;
            break;
        }
    for (int32_t i = from; i < kParts; ++i) {
        if (partStates[i] != 3)
            continue;
        CSoundInstance& s = emitter->scratch;
        s.Init(static_cast<int16_t>(kFirstSlot + i), currentPhrase[i].sound, emitter, 0, 0, 0, 0.0f, 1.0f, 0.0f,
               volumeOffset + CEventVolumeTable::Get(kCrimeEvent), 1.0f, 1.0f, 1.0f, 0.0f);
        s.SetFlags(kPoliceWordFlags, true);
        s.eventId = kCrimeEvent;
        // Records which part of the phrase the sound belongs to.
        s.userValue = static_cast<float>(i);
        if (CSoundInstance* added = CSoundList::Get().AddSound(s)) {
            // Keeps the instance returned by the list, not the scratch copy, because
            // StopCurrentSound has to act on the one that plays.
            currentSound = added;
            partStates[i] = 5;
            reportState = 7;
        } else {
            // A word the full list refuses ends the report as a missed load deadline does.
            EndReport();
        }
        return;
    }
    // No word is left. An empty second phrase also comes through here, so its opening and closing
    // sounds are heard with nothing between them.
    CAudioSystem::PlayFrontEndSound(kPoliceFrameEvent, volumeOffset, 1.0f);
    CAudioSystem::PlayFrontEndSound(kPoliceHissStop, 0.0f, 1.0f);
    if (inSecondPhrase) {
        EndReport();
        return;
    }
    currentPhrase = secondPhrase;
    inSecondPhrase = 1;
    // The part states must change together with currentPhrase; the old values would describe the
    // words of the first phrase.
    PoliceSetPartStates(secondPhrase);
    // A start time of 0 has already passed, so the second phrase starts as soon as it is loaded,
    // without the two-second delay of the first.
    startTime = 0;
    loadDeadline = PoliceNow() + kPoliceLoadWindowMs;
    reportState = 2;
}

void CPoliceRadioEmitter::UpdateSound(CSoundInstance* sound, int16_t playPosition)
{
    // A position of -1 means that the word has finished: either a requested end is completed now
    // or the next word starts.
    if (playPosition == -1) {
        currentSound = nullptr;
        if (endRequested) {
            if (reportState != 0)
                EndReport();
        } else {
            PlayNextPart(this);
        }
        return;
    }
    if (endRequested) {
        // A requested end fades the word by 6 at each update; the report itself closes when the
        // position becomes -1.
        sound->volume -= kPoliceFadePerFrame;
        return;
    }
    // A word of length 900 hands over once its position passes 860. With length 0 or 0xffff there
    // is no end to measure from, so the hand-over waits for -1. The word in the last slot also
    // plays out in full, so the closing sounds and the loading of the next phrase do not cut into
    // it.
    if (sound->length > 0 && sound->length != 0xffff && playPosition > sound->length - kPoliceOverlapMs &&
        sound->bankSlot != kFirstSlot + kParts - 1) {
        // The tail still plays for a moment. Without clearing the flag its own finish would call
        // back and advance the report a second time.
        sound->SetFlags(SOUND_EMITTER_UPDATES, false);
        currentSound = nullptr;
        PlayNextPart(this);
    }
}

// Without immediately only the request is set: Service ends a report that is still loading or
// waiting, while a word that plays is faded by UpdateSound.
void CPoliceRadioEmitter::Stop(bool immediately)
{
    if (reportState == 0)
        return;
    endRequested = 1;
    if (immediately) {
        // This has to come before EndReport, which forgets currentSound without stopping it.
        StopCurrentSound();
        EndReport();
    }
}

void CPoliceRadioEmitter::Reset()
{
    if (reportState != 0) {
        endRequested = 1;
        StopCurrentSound();
    }
    // Runs even when no report was active, so a reset also starts the cooldown.
    EndReport();
}

void CPoliceRadioEmitter::StopCurrentSound()
{
    if (currentSound)
        currentSound->StopAndDetach();
    currentSound = nullptr;
}

// Returns the shared state to idle without stopping the current word, so a caller that may have
// one playing stops it first. inSecondPhrase is left alone, as ReportCrime sets it for the next
// report.
void CPoliceRadioEmitter::EndReport()
{
    CAudioSystem::PlayFrontEndSound(kPoliceHissStop, 0.0f, 1.0f);
    // A report that ends at 50000 blocks new ones until 60000.
    cooldownUntil = PoliceNow() + kPoliceCooldownMs;
    reportState = 0;
    reportingEmitter = nullptr;
    currentPhrase = nullptr;
    currentSound = nullptr;
    endRequested = 0;
    volumeOffset = 0.0f;
    for (int32_t i = 0; i < kParts; ++i) {
        firstPhrase[i] = kPoliceNone;
        secondPhrase[i] = kPoliceNone;
        // State 1 marks the part as empty, in line with the cleared phrases.
        partStates[i] = 1;
    }
}
