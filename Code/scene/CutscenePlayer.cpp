/*
 * Loads, plays and tears down one scripted cutscene at a time, with its state held in static
 * members that the methods share. LoadScript parses the script entry of the archive and requests
 * the models, which leaves stage at 1, or at 2 when there are no objects. Update then retries
 * CreateObjects until the special models are in; that builds the props, reads clips and camera
 * path and moves stage to 2. Start arms playbackStep, and the following Update places the props,
 * hides world objects and starts the clock that drives effects, texts and the closing fade. Finish
 * restores the saved world settings, frees the props and returns stage to 0.
 */
#include "Code/scene/CutscenePlayer.h"

#include <strings.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Code/Core/FileAccess.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameApp.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldEntity.h"
#include "Code/Core/WorldGrid.h"
#include "Code/audio/AudioSystem.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/WantedState.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/hud/TextTable.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/WeaponData.h"
#include "Code/paths/CarPopulation.h"
#include "Code/paths/CarDoorAccess.h"
#include "Code/paths/SeatChangeTasks.h"
#include "Code/peds/OutfitBuilder.h"
#include "Code/peds/PedSpawner.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/render/ProcSurfaceManager.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/AnimClip.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/scene/ClumpAnimState.h"
#include "Code/scene/ClumpModelDef.h"
#include "Code/scene/CutsceneProp.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgAnimHierarchy.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgStream.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptResourceList.h"
#include "Code/streaming/ArchiveDirectory.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/PlacementFiles.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/SceneToggle.h"

namespace {

constexpr const char* kArchiveName = "ANIM\\CUTS.IMG";
constexpr uint32_t kSectorSize = 2048;
// Streaming flags put on the models requested for a cutscene; Finish gives these models up again
// through ReleaseMissionHold.
constexpr uint8_t kCutsceneHolds = 0x1c;
constexpr int32_t kPlayerModel = 1;
constexpr int32_t kMaxLine = 255;
constexpr uint64_t kFlagVisible = ENTITY_FLAG_VISIBLE;
constexpr float kSafeRadius = 10000.0f;
constexpr uint16_t kPadCutsceneFlag = 0x80;

// Set when the script's "info" section gave an offset.
bool g_offsetRead = false;

// Audio tracks of the story cutscenes, ended by a null name.
struct CCutsceneTrack {
    // A null pointer here ends the table, so FindTrack needs no count and new rows must go before
    // the last one.
    const char* name;
    uint16_t track;
};
const CCutsceneTrack kTracks[] = {
    {"intro", 626}, {"openup", 627}, {"meetup", 628}, {"harbour", 629}, {"payback", 630},
    {"escape", 631}, {"ending", 632}, {nullptr, 0xffff},
};

// One collision record per special model slot; the radius follows the prop's animation.
CCollisionShape g_specialShapes[CCutscenePlayer::LAST_SPECIAL_MODEL - CCutscenePlayer::FIRST_SPECIAL_MODEL + 1];

// Both ends of the range are included. SpecialShape does no check of its own, so a model id has to
// pass this test before it is used there.
bool IsSpecialSlot(int32_t model)
{
    return model >= CCutscenePlayer::FIRST_SPECIAL_MODEL && model <= CCutscenePlayer::LAST_SPECIAL_MODEL;
}

CCollisionShape& SpecialShape(int32_t model) { return g_specialShapes[model - CCutscenePlayer::FIRST_SPECIAL_MODEL]; }

// Sphere and box are both centred on the model's origin, so a radius of 3 gives a box from -3 to 3
// on each axis.
void SetShapeRadius(CCollisionShape& shape, float r)
{
    shape.sphere.Set(CVec3(0.0f, 0.0f, 0.0f), r);
    shape.box.Set(CVec3(-r, -r, -r), CVec3(r, r, r));
}

void UpperCase(char* s)
{
    // The cast through unsigned char matters because toupper is undefined for negative values,
    // which a plain char above 127 can be.
    for (; *s; ++s)
        *s = static_cast<char>(std::toupper(static_cast<unsigned char>(*s)));
}

// Copies a name into a 32-byte field; false when it does not fit.
bool CopyName(char* out, const char* in)
{
    const size_t n = std::strlen(in);
    // The terminator needs a byte as well, so 31 characters is the longest name that fits. On
    // failure the target is left untouched.
    if (n >= static_cast<size_t>(CCutscenePlayer::NAME_SIZE))
        return false;
    std::memcpy(out, in, n + 1);
    return true;
}

// Reads a whole archive entry into a NUL-terminated buffer; false when it is missing or larger than `maxBytes`.
bool ReadEntry(const char* entryName, std::vector<char>& out, uint32_t maxBytes)
{
    uint32_t offset = 0, sectors = 0;
    if (!CCutscenePlayer::directory || !CCutscenePlayer::directory->FindByName(entryName, &offset, &sectors))
        return false;
    // Sizes are worked out in 64 bits so that a large sector count cannot wrap. An entry at sector
    // 10 with 3 sectors starts at byte 20480 and is 6144 bytes long.
    const uint64_t bytes = static_cast<uint64_t>(sectors) * kSectorSize;
    const uint64_t start = static_cast<uint64_t>(offset & 0xFFFFFF) * kSectorSize;
    // The start has to fit the signed 32-bit position that SetPosition takes.
    if (bytes == 0 || bytes > maxBytes || start > 0x7FFFFFFF)
        return false;
    OsFile* file = CFileAccess::Open(kArchiveName, "rb");
    if (!file)
        return false;
    // An entry the directory places past the archive's end does not read: its room is not taken.
    const int32_t archiveBytes = CFileAccess::GetSize(file);
    if (archiveBytes < 0 || start + bytes > static_cast<uint64_t>(archiveBytes)) {
        CFileAccess::Close(file);
        return false;
    }
    // The extra byte terminates the text, so callers pass size() - 1 as the length of the data.
    out.assign(static_cast<size_t>(bytes) + 1, '\0');
    bool ok = CFileAccess::SetPosition(file, static_cast<int32_t>(start), 0) >= 0 &&
              CFileAccess::ReadBytes(file, out.data(), static_cast<int32_t>(bytes)) == static_cast<int32_t>(bytes);
    CFileAccess::Close(file);
    if (!ok)
        out.clear();
    // A short read or failed seek empties the buffer, so no half-read entry is passed on.
    return ok;
}

void ShowPlayer(bool shown)
{
    if (CPedEntity* player = CPlayerRecord::GetPed(-1)) {
        if (shown)
            player->m_flags |= kFlagVisible;
        else
            player->m_flags &= ~kFlagVisible;
    }
}

// The type is tested before the downcast, so callers get null both when there is no ped and when
// the ped is not of the player type.
CPlayerPedEntity* PlayerPed()
{
    CPedEntity* ped = CPlayerRecord::GetPed(-1);
    return ped && ped->IsPlayerType() ? static_cast<CPlayerPedEntity*>(ped) : nullptr;
}

void ClearPendingCrimes()
{
    if (CWantedState* wanted = CPlayerRecord::GetWanted(-1))
        wanted->ClearQueuedCrimes();
}

void SetPadCutsceneFlag(bool on)
{
    if (CControlPad* pad = CControlPad::ForPlayer(0)) {
        if (on)
            pad->disableFlags = static_cast<uint16_t>(pad->disableFlags | kPadCutsceneFlag);
        else
            pad->disableFlags = static_cast<uint16_t>(pad->disableFlags & ~kPadCutsceneFlag);
    }
}

// Shared by Skip and by the skip request seen in UpdatePlaying. It only moves the clock and the
// camera to the end and shows the player again; props, effects and streaming holds remain until
// Finish runs.
void StartSkip()
{
    CHudDisplay::ShowHelp(nullptr, nullptr);
    CCutscenePlayer::skipped = 1;
    CScriptEngine::cutsceneSkipped = 1;
    if (CCutscenePlayer::cameraPathPresent) {
        // Time is kept in seconds and the camera path in milliseconds, so a path ending at 42000
        // sets time to 42.0. Without a path there is no known end and the clock is left as it is.
        CCutscenePlayer::time = CCutscenePlayer::CameraEndMs() / 1000.0f;
        CGameCamera::SkipCutsceneCamera();
    }
    ShowPlayer(true);
    CPlayerRecord::SetSafeState(-1, false, kSafeRadius);
}

SgClump* ClumpOfProp(CCutsceneProp* prop) { return prop ? prop->Clump() : nullptr; }

// The translation of the first key of a clip's first sequence.
CVec3 FirstKeyTranslation(const CAnimClip* clip)
{
    // A missing clip, an empty sequence or one with rotation only gives a zero vector, so
    // PlaceProps puts such a prop exactly at the cutscene offset.
    if (!clip || clip->numSequences < 1 || !clip->sequences)
        return CVec3(0.0f, 0.0f, 0.0f);
    const CAnimSequence& seq = clip->sequences[0];
    if (seq.numKeys < 1 || !seq.keys || !seq.HasTranslation())
        return CVec3(0.0f, 0.0f, 0.0f);
    // Compressed keys hold the translation as 16-bit integers, which have to be scaled back to
    // world units before they can be added to the offset.
    if (seq.IsCompressed()) {
        const int16_t* t = seq.TranslationCompressed(0);
        return CVec3(t[0] * kAnimTranslationUnscale, t[1] * kAnimTranslationUnscale, t[2] * kAnimTranslationUnscale);
    }
    return seq.Translation(0);
}

enum ESection { SECTION_NONE, SECTION_INFO, SECTION_MODEL, SECTION_TEXT, SECTION_UNCOMPRESS, SECTION_ATTACH,
                SECTION_REMOVE, SECTION_PEFFECT, SECTION_EXTRACOL };

// The match is exact and case-sensitive, so a heading with a trailing space or a capital letter is
// not recognised and its lines are passed over.
ESection SectionOf(const char* line)
{
    static const struct {
        const char* word;
        ESection section;
    } kSections[] = {{"info", SECTION_INFO},         {"model", SECTION_MODEL},   {"text", SECTION_TEXT},
                     {"uncompress", SECTION_UNCOMPRESS}, {"attach", SECTION_ATTACH}, {"remove", SECTION_REMOVE},
                     {"peffect", SECTION_PEFFECT},   {"extracol", SECTION_EXTRACOL}};
    for (const auto& s : kSections)
        if (std::strcmp(line, s.word) == 0)
            return s.section;
    return SECTION_NONE;
}

// Turns one line into one object entry per clip. "0,bob,walk,wave" gives BOB/WALK with model 2 and
// extraClip 0, then BOB/WAVE with model 3 and extraClip 1. The line is cut up in place by
// strtok_r.
void ParseModelLine(char* line)
{
    char* save = nullptr;
    char* tok = strtok_r(line, " ,", &save);   // the number
    if (!tok)
        return;
    char* model = strtok_r(nullptr, " ,", &save);
    if (!model || std::strlen(model) >= CCutscenePlayer::NAME_SIZE)
        return;
    UpperCase(model);
    bool first = true;
    for (char* clip = strtok_r(nullptr, " ,", &save); clip; clip = strtok_r(nullptr, " ,", &save)) {
        if (CCutscenePlayer::objectCount >= CCutscenePlayer::MAX_OBJECTS || std::strlen(clip) >= CCutscenePlayer::NAME_SIZE)
            return;
        UpperCase(clip);
        CCutsceneObject& o = CCutscenePlayer::objects[CCutscenePlayer::objectCount++];
        std::memset(&o, 0, sizeof(o));
        CopyName(o.modelName, model);
        CopyName(o.clipName, clip);
        // These are provisional codes, not model ids: 2 means the name must still be resolved, 3
        // means use the model of the entry before. ParseScript replaces both.
        o.model = first ? 2 : 3;
        o.extraClip = first ? 0 : 1;
        first = false;
    }
}

void ParseTextLine(const char* line)
{
    int32_t start = 0, duration = 0;
    char key[16] = {};
    // The scan takes up to 15 characters so that a key of 8 or more is noticed and its line
    // dropped, rather than cut to a different key that looks valid.
    if (CCutscenePlayer::textCount >= CCutscenePlayer::MAX_TEXTS ||
        std::sscanf(line, "%d,%d,%15s", &start, &duration, key) != 3 || std::strlen(key) >= 8)
        return;
    CCutsceneText& t = CCutscenePlayer::texts[CCutscenePlayer::textCount++];
    t.startMs = start;
    t.durationMs = duration;
    // The key is at most 7 characters and the buffer was zeroed, so these 8 bytes include the
    // terminator that UpperCase relies on.
    std::memcpy(t.key, key, 8);
    UpperCase(t.key);
}

void ParseRemoveLine(const char* line)
{
    float x, y, z;
    char model[64] = {};
    if (CCutscenePlayer::hiddenCount >= CCutscenePlayer::MAX_HIDDEN ||
        std::sscanf(line, "%f,%f,%f,%63s", &x, &y, &z, model) != 4)
        return;
    // The slot is filled before the count goes up, so a model name that is too long leaves the
    // slot free for the next line.
    CCutsceneHiddenObject& h = CCutscenePlayer::hidden[CCutscenePlayer::hiddenCount];
    if (!CopyName(h.modelName, model))
        return;
    h.position = CVec3(x, y, z);
    ++CCutscenePlayer::hiddenCount;
}

void ParseEffectLine(char* line)
{
    if (CCutscenePlayer::effectCount >= CCutscenePlayer::MAX_EFFECTS)
        return;
    char* fields[11];
    int32_t n = 0;
    char* save = nullptr;
    // Runs of commas count as one separator for strtok_r, so a line with an empty field ends up
    // with fewer than 11 fields and is dropped. Fields beyond the eleventh are ignored.
    for (char* tok = strtok_r(line, ",", &save); tok && n < 11; tok = strtok_r(nullptr, ",", &save))
        fields[n++] = tok;
    if (n != 11)
        return;
    // Built in a zeroed local, so the instance pointer and the started and finished marks begin
    // clear, and a name that does not fit leaves the shared array unchanged.
    CCutsceneEffect e{};
    if (!CopyName(e.name, fields[0]) || !CopyName(e.bone, fields[4]))
        return;
    e.startMs = std::atoi(fields[1]);
    e.durationMs = std::atoi(fields[2]);
    // Counts from 1, unlike the indices of the attach section; 0 ties the effect to no prop.
    e.object = std::atoi(fields[3]);
    e.position = CVec3(std::strtof(fields[5], nullptr), std::strtof(fields[6], nullptr), std::strtof(fields[7], nullptr));
    e.direction =
        CVec3(std::strtof(fields[8], nullptr), std::strtof(fields[9], nullptr), std::strtof(fields[10], nullptr));
    CCutscenePlayer::effects[CCutscenePlayer::effectCount++] = e;
}

void ParseInfoLine(const char* line)
{
    // The numbers are read from the eighth character, after the word and one separator; the length
    // test makes sure that character exists. "offset 10 20 3" is read from the "1".
    if (std::strncmp(line, "offset", 6) != 0 || std::strlen(line) < 8)
        return;
    float x, y, z;
    if (std::sscanf(line + 7, "%f %f %f", &x, &y, &z) != 3)
        return;
    CCutscenePlayer::offset = CVec3(x, y, z);
    g_offsetRead = true;
}

// Makes an orthonormal frame whose "at" axis follows the direction, for use as an effect's
// placement.
void BuildPlacement(const CVec3& position, const CVec3& direction, SgMatrix* m)
{
    *m = SgMatrix{};
    CVec3 at = direction;
    // A zero direction cannot be normalised, so it is taken as straight up.
    if (at.LengthSquared() <= 0.0f)
        at = CVec3(0.0f, 0.0f, 1.0f);
    at.MakeUnit();
    // The helper axis must not be parallel to the direction, or the cross product would vanish. A
    // direction of (0,0,2) becomes (0,0,1), whose z is not below 0.99, so the x axis is used
    // instead of z.
    CVec3 side = std::fabs(at.z) < 0.99f ? CVec3(0.0f, 0.0f, 1.0f) : CVec3(1.0f, 0.0f, 0.0f);
    CVec3 right = CVec3::Cross(side, at);
    // The helper axis is seldom perpendicular to "at", so this product is shorter than one and has
    // to be normalised. The next one is taken from two perpendicular unit vectors and needs no
    // such step.
    right.MakeUnit();
    const CVec3 up = CVec3::Cross(at, right);
    m->right = {right.x, right.y, right.z};
    m->up = {up.x, up.y, up.z};
    m->at = {at.x, at.y, at.z};
    m->pos = {position.x, position.y, position.z};
}

} // namespace

// Resets the playback state but keeps an existing directory and template group, so it can be run
// before each cutscene without leaking them.
void CCutscenePlayer::Initialise()
{
    stage = 0;
    cutsceneRunning = 0;
    skipped = 0;
    timeRunning = 0;
    animBlockLoaded = 0;
    cameraPathPresent = 0;
    if (!directory)
        directory = new CArchiveDirectory(DIRECTORY_ENTRIES);
    if (!templateGroup)
        templateGroup = new CAnimTemplateGroup();
}

// The pointers are cleared after deletion so that a later Initialise allocates both again.
void CCutscenePlayer::Shutdown()
{
    delete directory;
    directory = nullptr;
    delete templateGroup;
    templateGroup = nullptr;
}

// The finale takes a separate route: for it the cutscene track is not preloaded, played or stopped
// here, and UpdatePlaying neither fades out nor reacts to a skip request.
bool CCutscenePlayer::IsFinale() { return strcasecmp(name, "finale") == 0; }

// Ignores case, so "Harbour" gives 629. The value 0xffff stands for no track and makes ParseScript
// leave out the preload.
uint16_t CCutscenePlayer::FindTrack(const char* cutsceneName)
{
    for (const CCutsceneTrack* t = kTracks; t->name; ++t)
        if (strcasecmp(t->name, cutsceneName) == 0)
            return t->track;
    return 0xffff;
}

// Queues an object from outside the script file. ParseScript appends the queue to the objects it
// parsed and then empties it, so the calls have to come before the cutscene is loaded.
void CCutscenePlayer::AppendScriptObject(const char* modelName, const char* clipName)
{
    if (scriptObjectCount >= MAX_SCRIPT_OBJECTS || !modelName || !clipName)
        return;
    char (&entry)[2][NAME_SIZE] = scriptObjects[scriptObjectCount];
    if (!CopyName(entry[0], modelName) || !CopyName(entry[1], clipName))
        return;
    UpperCase(entry[0]);
    UpperCase(entry[1]);
    // Counted only after both names fit, so a half-written pair is overwritten by the next call.
    ++scriptObjectCount;
}

// Adds a clip name to the list that LoadAnimsAndPath hands to the animation reader. ParseScript
// empties the list before it reads the script, so names added earlier than that are lost.
void CCutscenePlayer::AddUncompressedAnim(const char* clipName)
{
    if (uncompressedCount >= MAX_UNCOMPRESSED || !CopyName(uncompressed[uncompressedCount], clipName))
        return;
    ++uncompressedCount;
    // An empty name ends the list. With the list full this writes row MAX_UNCOMPRESSED, so the
    // array needs one row more than that constant.
    uncompressed[uncompressedCount][0] = '\0';
}

void CCutscenePlayer::LoadScript(const char* cutsceneName)
{
    Initialise();
    COutfitBuilder::RemakeIfBodyChanged(CPlayerRecord::GetPed(-1));
    // The player's model is requested and loaded at once, because the outfit rebuild below works
    // on that model.
    CResourceStreamer::RequestResource(kPlayerModel, kCutsceneHolds);
    CResourceStreamer::LoadRequestedNow(false);
    COutfitBuilder::RebuildForCutscene(CPlayerRecord::GetPed(-1), kPlayerModel);
    if (directory->Count() == 0)
        directory->ReadFile(kArchiveName);
    StartLoading(cutsceneName);
}

void CCutscenePlayer::StartLoading(const char* cutsceneName)
{
    CFrameClock::BeginLongOperation();
    cutsceneRunning = 1;
    CScriptEngine::cutsceneSkipped = 0;
    skipped = 0;
    CResourceStreamer::ReleasePedModelsForCutscene();
    // The directory is built anew for each load rather than added to, so its entries always come
    // from a single reading of the archive.
    delete directory;
    directory = new CArchiveDirectory(DIRECTORY_ENTRIES);
    directory->ReadFile(kArchiveName);
    CGameApp::CompactAndStream();
    // ParseScript and LoadAnimsAndPath derive their entry names from this field, so it must be set
    // before either runs. Null becomes an empty name and a long one is cut to fit.
    std::snprintf(name, sizeof(name), "%s", cutsceneName ? cutsceneName : "");
    ParseScript();
    CFrameClock::EndLongOperation();
}

// Splits the text into lines and passes each to the parser of the section that is open. It also
// stops at a NUL, since entries are read in whole sectors and the text may end before the given
// length.
void CCutscenePlayer::ParseScriptText(const char* text, size_t length)
{
    ESection section = SECTION_NONE;
    bool extracolRead = false;
    size_t pos = 0;
    while (pos < length && text[pos] != '\0') {
        size_t end = pos;
        while (end < length && text[end] != '\0' && text[end] != '\r' && text[end] != '\n')
            ++end;
        const size_t n = end - pos;
        char line[kMaxLine + 1];
        const bool fits = n <= static_cast<size_t>(kMaxLine);
        if (fits) {
            std::memcpy(line, text + pos, n);
            line[n] = '\0';
        }
        pos = end;
        // Swallows the whole run of line breaks, so CR LF counts as one break and blank lines
        // vanish. It also guarantees progress when the text begins with a break.
        while (pos < length && (text[pos] == '\r' || text[pos] == '\n'))
            ++pos;
        // An over-long line is dropped whole; it cannot be one of the script's fields.
        if (n == 0 || !fits)
            continue;
        // Headings are looked for only while no section is open. Inside a section a word such as
        // "text" goes to that section's parser, so each section must be closed by "end" before the
        // next can begin.
        if (section == SECTION_NONE) {
            section = SectionOf(line);
            continue;
        }
        if (std::strcmp(line, "end") == 0) {
            section = SECTION_NONE;
            continue;
        }
        switch (section) {
        case SECTION_INFO:
            ParseInfoLine(line);
            break;
        case SECTION_MODEL:
            ParseModelLine(line);
            break;
        case SECTION_TEXT:
            ParseTextLine(line);
            break;
        case SECTION_UNCOMPRESS: {
            char* save = nullptr;
            // Only the first word of each line is used.
            if (char* tok = strtok_r(line, " ,", &save))
                AddUncompressedAnim(tok);
            break;
        }
        case SECTION_ATTACH: {
            CCutsceneAttachment a{};
            // Scanned into a local first, so a line with fewer than three numbers adds no entry.
            // Parent and child count from 0 and index the prop list.
            if (attachmentCount < MAX_ATTACHMENTS && std::sscanf(line, "%d,%d,%d", &a.parent, &a.child, &a.bone) == 3)
                attachments[attachmentCount++] = a;
            break;
        }
        case SECTION_REMOVE:
            ParseRemoveLine(line);
            break;
        case SECTION_PEFFECT:
            ParseEffectLine(line);
            break;
        case SECTION_EXTRACOL:
            // Only the first line counts, even if the section appears twice. The script's value is
            // one above the colour index, so 5 selects index 4, and 0 means no extra colours.
            if (!extracolRead) {
                extracolRead = true;
                int32_t v = 0;
                if (std::sscanf(line, "%d", &v) == 1)
                    extraColour = v;
                if (extraColour != 0)
                    CEnvironmentCycle::SetExtraColours(extraColour - 1, 0);
            }
            break;
        case SECTION_NONE:
            break;
        }
    }
}

bool CCutscenePlayer::ParseScript()
{
    if (!IsFinale()) {
        const uint16_t track = FindTrack(name);
        if (track != 0xffff)
            CAudioSystem::PreloadCutsceneTrack(track, true);
    }
    // Frees the special slots that nothing refers to, so this cutscene can fill them. Slots with a
    // live reference keep both model and name.
    for (int32_t id = FIRST_SPECIAL_MODEL; id <= LAST_SPECIAL_MODEL; ++id) {
        CModelDef* def = CModelDefStore::Get(id);
        if (!def || def->refCount != 0)
            continue;
        if (CResourceStreamer::IsModelLoaded(id))
            CResourceStreamer::RemoveResource(id);
        def->SetName("&*%");
    }
    // Packs row and hour slot into the single index that SetExtraColours takes: row 22 with slot 3
    // gives 11. It has to be saved before the script text is parsed, since the extracol section
    // changes the colours.
    savedExtraColourIndex = (CEnvironmentCycle::extraRow - 21) * 8 + CEnvironmentCycle::extraHourSlot;
    savedExtraColourOn = CEnvironmentCycle::extraActive != 0 ? 1 : 0;
    // Both densities must be saved here, because LoadAnimsAndPath sets them to zero and Finish
    // puts these values back.
    savedPedDensity = CPedSpawner::densityMultiplier;
    savedCarDensity = CCarPopulation::densityMultiplier;
    offset = CVec3(0.0f, 0.0f, 0.0f);
    g_offsetRead = false;
    objectCount = propCount = textCount = nextText = attachmentCount = hiddenCount = hiddenEntityCount = 0;
    effectCount = uncompressedCount = 0;
    extraColour = 0;
    fadeStarted = 0;
    uncompressed[0][0] = '\0';
    for (CCutsceneObject& o : objects)
        o.model = 0;
    CGameCamera::cutsceneProgress = 0.1f;
    NoOpSceneToggle(0);
    ClearPendingCrimes();
    // From here the player is hidden, flagged as safe and has the pad's cutscene flag set. Finish
    // reverses all three, while a skip reverses only the first two.
    ShowPlayer(false);
    if (CPlayerPedEntity* player = PlayerPed())
        player->RestoreStamina();
    SetPadCutsceneFlag(true);
    CPlayerRecord::SetSafeState(-1, true, kSafeRadius);

    char entryName[48];
    std::snprintf(entryName, sizeof(entryName), "%s.CUT", name);
    std::vector<char> text;
    // A missing entry is not an error: the lists stay empty and loading goes on with the objects
    // queued by AppendScriptObject.
    if (ReadEntry(entryName, text, MAX_SCRIPT_BYTES))
        ParseScriptText(text.data(), text.size() - 1);
    text.clear();
    if (extraColour == 0)
        CEnvironmentCycle::ClearExtraColours(0);
    // Only a script that names an offset moves the streaming focus now and loads the scenery
    // there. The player is first taken out of any vehicle by performing the task directly on the
    // spot.
    if (g_offsetRead) {
        CPedEntity* player = CPlayerRecord::GetPed(-1);
        if (player && player->IsInVehicle() && player->vehicle) {
            CTaskSimpleRemoveFromCar remove(player->vehicle, CCarDoorAccess::DoorOfOccupant(player->vehicle, player), 1);
            remove.Perform(player);
        }
        CPlacementFiles::SetSecondFocus(offset);
        CResourceStreamer::LoadAroundPointNow(offset);
    }

    for (int32_t i = 0; i < scriptObjectCount && objectCount < MAX_OBJECTS; ++i) {
        CCutsceneObject& o = objects[objectCount++];
        // Clearing the entry sets extraClip to 0, so each queued object gets a prop of its own.
        std::memset(&o, 0, sizeof(o));
        std::memcpy(o.modelName, scriptObjects[i][0], NAME_SIZE);
        std::memcpy(o.clipName, scriptObjects[i][1], NAME_SIZE);
        o.model = 2;
    }
    scriptObjectCount = 0;

    // With no models to wait for, stage goes straight to 2. CreateObjects is not reached on this
    // route, so effects keep a null instance and UpdatePlaying passes over them.
    if (objectCount == 0) {
        LoadAnimsAndPath();
        return true;
    }
    nextSpecialModel = FIRST_SPECIAL_MODEL;
    // Resolves the provisional codes in list order. That order matters: an extra clip copies the
    // id of the entry before it, which must already be final, and a failed -1 is passed on in the
    // same way.
    for (int32_t i = 0; i < objectCount; ++i) {
        CCutsceneObject& o = objects[i];
        if (strcasecmp(o.modelName, "csplay") == 0) {
            o.model = kPlayerModel;
        } else if (o.model == 3) {
            o.model = i > 0 ? objects[i - 1].model : -1;
        } else {
            int32_t id = -1;
            // A name the model store knows uses its ordinary id. Other names are loaded into one
            // of the special slots, and when those run out the object gets -1 and no prop.
            if (CModelDefStore::FindByName(o.modelName, &id) && id >= 0) {
                o.model = id;
                CResourceStreamer::RequestResource(id, kCutsceneHolds);
            } else if (nextSpecialModel <= LAST_SPECIAL_MODEL) {
                const int32_t slot = nextSpecialModel++;
                // Moves the cursor past slots that are still loaded, so a slot in use is not
                // handed to the next object.
                while (nextSpecialModel <= LAST_SPECIAL_MODEL && CResourceStreamer::IsModelLoaded(nextSpecialModel))
                    ++nextSpecialModel;
                CResourceStreamer::SetSpecialModel(slot, o.modelName, kCutsceneHolds);
                // A model the archive does not hold would never load; the cutscene goes on without it.
                o.model = CResourceStreamer::HasArchiveEntry(slot) ? slot : -1;
            } else {
                o.model = -1;
            }
        }
    }
    CResourceStreamer::LoadRequestedNow(false);
    stage = 1;
    return true;
}

// Reads the clips and the camera path and sets stage to 2. It fills templateGroup, so it must run
// before AttachAnimation looks up a clip.
void CCutscenePlayer::LoadAnimsAndPath()
{
    CScreenMessages::ClearBigMessageStyle(0);
    CPedSpawner::densityMultiplier = 0.0f;
    CCarPopulation::densityMultiplier = 0.0f;
    CGameApp::cutsceneStateFlag = 0;
    if (!templateGroup)
        templateGroup = new CAnimTemplateGroup();

    char entryName[48];
    std::snprintf(entryName, sizeof(entryName), "%s.IFP", name);
    std::vector<char> data;
    animBlockLoaded = 0;
    uint32_t offsetSectors = 0, sectors = 0;
    if (directory && directory->FindByName(entryName, &offsetSectors, &sectors)) {
        CResourceStreamer::MakeSpaceFor(static_cast<uint64_t>(sectors) * 1024);
        // Animation entries may be up to 64 MiB, that is 67108864 bytes; a larger one is refused
        // and the cutscene runs without clips.
        if (ReadEntry(entryName, data, 64u << 20)) {
            // The stream reads straight from the buffer, so data must stay alive and unchanged
            // until the stream is closed.
            SgMemoryArg arg = {reinterpret_cast<uint8_t*>(data.data()), static_cast<uint32_t>(data.size() - 1)};
            if (SgStream* stream = SgStreamOpen(SG_STREAM_MEMORY, SG_STREAM_READ, &arg)) {
                const bool read = CAnimLibrary::ReadAnimFile(stream, true, uncompressed);
                SgStreamClose(stream, nullptr);
                if (read) {
                    animBlockLoaded = 1;
                    // The template builder reads one name entry per clip of the block: give it room for all.
                    const CAnimBlock* block = CAnimLibrary::FindBlock(name);
                    const int32_t clips = block ? block->clipCount : 0;
                    // Takes the larger of the two counts. With 5 clips in the block and 3 objects
                    // there are 5 rows, the last two of them empty names.
                    const int32_t entries = clips > objectCount ? clips : objectCount;
                    std::vector<char> clipNames(static_cast<size_t>(entries) * NAME_SIZE + 1, '\0');
                    std::vector<char> modelNames(static_cast<size_t>(entries) * NAME_SIZE + 1, '\0');
                    for (int32_t i = 0; i < objectCount; ++i) {
                        // Rows lie NAME_SIZE bytes apart, the same stride that is passed to the
                        // template builder.
                        std::memcpy(&clipNames[static_cast<size_t>(i) * NAME_SIZE], objects[i].clipName, NAME_SIZE);
                        std::memcpy(&modelNames[static_cast<size_t>(i) * NAME_SIZE], objects[i].modelName, NAME_SIZE);
                    }
                    templateGroup->InitFromBlockWithModels(name, clipNames.data(), modelNames.data(), NAME_SIZE);
                }
            }
        }
    }
    data.clear();

    char pathName[48];
    std::snprintf(pathName, sizeof(pathName), "%s.DAT", name);
    // Marked absent before the old path is freed, and set again only if the new one parses.
    // Without a path HasFinished is true at once.
    cameraPathPresent = 0;
    FreeCameraPath();
    if (ReadEntry(pathName, data, MAX_SCRIPT_BYTES))
        cameraPathPresent = ParseCameraPath(data.data(), data.size() - 1) ? 1 : 0;
    stage = 2;
    time = 0.0f;
    ClearPendingCrimes();
}

void CCutscenePlayer::Update()
{
    if (stage != 0)
        UpdatePlaying();
}

// Runs one frame. In stage 1 it only tries to create the objects; in stage 2 it advances the
// playback steps, then the clock and whatever depends on it.
void CCutscenePlayer::UpdatePlaying()
{
    CPlacementFiles::SetSecondFocus(offset);
    if (stage == 1) {
        CreateObjects();
        return;
    }
    if (stage == 2) {
        // Step 1 does the one-off start, and later frames go 2 to 3, 3 to 4 and 4 to 0, where the
        // counter rests. The clock already runs during these steps.
        switch (playbackStep) {
        case 1:
            PlaceProps();
            HideWorldObjects();
            CPedVoiceEmitter::DisableSpeech();
            if (!IsFinale()) {
                CAudioSystem::SuspendBankLoading();
                CAudioSystem::PlayCutsceneTrack();
            }
            playbackStep = 2;
            break;
        case 2:
        case 3:
            ++playbackStep;
            break;
        case 4:
            playbackStep = 0;
            break;
        default:
            break;
        }
    }
    // Dividing by 50 turns time steps into seconds, so a step of 1 adds 0.02.
    if (timeRunning)
        time += CFrameClock::timeStep / 50.0f;
    const float now = time * 1000.0f;

    for (int32_t i = 0; i < effectCount; ++i) {
        CCutsceneEffect& e = effects[i];
        if (!e.instance)
            continue;
        // A duration of -1 never ends. An effect starting at 2000 for 500 stops on the first frame
        // after 2500. If its whole span falls within one frame it still starts, and stops on the
        // next, because the two cases exclude each other.
        if (e.started && e.durationMs != -1 && static_cast<float>(e.startMs + e.durationMs) < now) {
            e.instance->StopEmitting();
            e.finished = 1;
        } else if (!e.started && !e.finished && static_cast<float>(e.startMs) <= now) {
            e.instance->StartPlaying();
            e.started = 1;
        }
    }

    // Shows at most one text per frame and looks only at the next one, so script lines must be in
    // order of start time; a late entry holds back those after it.
    if (nextText < textCount && static_cast<float>(texts[nextText].startMs) < now) {
        CScreenMessages::ShowBriefNow(texts[nextText].key, CTextTable::Lookup(texts[nextText].key), texts[nextText].durationMs, 1, 1);
        ++nextText;
    }

    for (int32_t i = 0; i < propCount; ++i) {
        CCutsceneProp* prop = props[i];
        if (!prop || !IsSpecialSlot(prop->m_modelIndex))
            continue;
        CCollisionShape& shape = SpecialShape(prop->m_modelIndex);
        const float stored = shape.sphere.radius;
        float r = CutsceneAtomicRadius(prop->Clump(), stored);
        // The radius follows the animated prop but is capped at 20, or at the stored radius if
        // that is larger. With 12 stored, a measured 15 is kept and a measured 30 becomes 20.
        const float cap = stored > 20.0f ? stored : 20.0f;
        SetShapeRadius(shape, r < cap ? r : cap);
    }

    if (cameraPathPresent && !IsFinale() && CGameCamera::ActiveView().mode == 17 && stage == 2) {
        // The fade begins in the last second: with a path ending at 30000 it starts once the clock
        // passes 29000. The mark keeps it from being started again on each later frame.
        if (CameraEndMs() < now + 1000.0f && !fadeStarted) {
            CGameCamera::StartFade(0, 1.0f);
            fadeStarted = 1;
        }
        if (CScriptEngine::IsSkipCutsceneRequested())
            StartSkip();
    }
}

// Returns false until every special model is loaded and is tried again on the next frame. Once
// past that test it moves stage to 2 through LoadAnimsAndPath, so UpdatePlaying does not call it
// again for this cutscene.
bool CCutscenePlayer::CreateObjects()
{
    for (int32_t i = 0; i < objectCount; ++i)
        if (IsSpecialSlot(objects[i].model) && !CResourceStreamer::IsModelLoaded(objects[i].model))
            return false;
    LoadAnimsAndPath();
    CCutsceneProp* current = nullptr;
    for (int32_t i = 0; i < objectCount; ++i) {
        CCutsceneObject& o = objects[i];
        // An entry with extraClip set adds its clip to the prop made last. If that prop could not
        // be made, current is null and its extra clips are skipped too.
        if (!o.extraClip)
            current = o.model >= 0 ? CreateProp(o.model) : nullptr;
        if (o.clipName[0] && current) {
            CAnimBlendAssociation* a = AttachAnimation(o.clipName, current);
            for (int32_t k = 0; k < propCount; ++k)
                if (props[k] == current && a)
                    animRecords[k] = a;
        }
    }
    for (int32_t i = 0; i < effectCount; ++i) {
        CCutsceneEffect& e = effects[i];
        SgMatrix placement;
        BuildPlacement(e.position, e.direction, &placement);
        SgMatrix* parent = nullptr;
        // The script's object number counts from 1 and refers to props, not to clips: a model with
        // two clips takes up one number.
        if (e.object >= 1 && e.object <= propCount) {
            SgClump* clump = ClumpOfProp(props[e.object - 1]);
            SgAnimHierarchy* h = clump ? GetClumpSkinHierarchy(clump) : nullptr;
            // On a skinned model the bone field is read as a node number, otherwise as the name of
            // a frame. If neither is found the effect is created without a parent matrix. The
            // pointer leads into the prop's own data, so the effect has to go before the prop
            // does, as in Finish.
            if (h && h->matrices) {
                const int32_t index = SgAnimHierarchyGetNodeIndex(h, std::atoi(e.bone));
                if (index >= 0)
                    parent = &h->matrices[index];
            } else if (clump) {
                if (SgFrame* frame = FindFrameByName(clump, e.bone))
                    parent = SgFrameGetWorldMatrix(frame);
            }
        }
        e.instance = gFxCore.CreateEffectWithMatrix(e.name, &placement, parent, true);
    }
    for (int32_t i = 0; i < attachmentCount; ++i) {
        const CCutsceneAttachment& a = attachments[i];
        // Drops pairs outside the prop list and a prop attached to itself.
        if (a.parent < 0 || a.parent >= propCount || a.child < 0 || a.child >= propCount || a.parent == a.child)
            continue;
        CCutsceneProp* parent = props[a.parent];
        CCutsceneProp* child = props[a.child];
        SgClump* clump = ClumpOfProp(parent);
        SgAnimHierarchy* h = clump ? GetClumpSkinHierarchy(clump) : nullptr;
        const int32_t index = h ? SgAnimHierarchyGetNodeIndex(h, a.bone) : -1;
        if (!parent || !child || index < 0)
            continue;
        child->attachParent = parent;
        // Stores the position in the hierarchy's node list, not the bone number from the script.
        // Parents without a skin hierarchy give -1 above and are skipped.
        child->attachBone = index;
    }
    return true;
}

// Creates a prop and registers it in three parallel arrays. The caller may get null, and Finish
// deletes whatever was registered.
CCutsceneProp* CCutscenePlayer::CreateProp(int32_t modelId)
{
    if (propCount >= MAX_OBJECTS || !CModelDefStore::Get(modelId))
        return nullptr;
    CModelDef* def = CModelDefStore::Get(modelId);
    if (IsSpecialSlot(modelId)) {
        // The model is pointed at a record in the static array, so the shape outlives the prop and
        // UpdatePlaying can resize it in place.
        CCollisionShape& shape = SpecialShape(modelId);
        def->SetCollision(&shape, false);
        // The first byte of the scene object tells its kind, and only kind 2 may be treated as a
        // clump. Anything else measures with a null clump.
        SgClump* reference = def->sceneObject && *reinterpret_cast<const uint8_t*>(def->sceneObject) == 2
                                 ? reinterpret_cast<SgClump*>(def->sceneObject)
                                 : nullptr;
        float r = CutsceneAtomicRadius(reference, 0.0f);
        SetShapeRadius(shape, r < 20.0f ? r : 20.0f);
    }
    CCutsceneProp* prop = new CCutsceneProp();
    if (!prop)
        return nullptr;
    prop->SetModel(modelId);
    // The same index must be used in all three arrays, so the count is raised only with the last
    // of them.
    entities[propCount] = prop;
    animRecords[propCount] = nullptr;
    props[propCount++] = prop;
    return prop;
}

// Puts a new instance of the named clip on the prop's clump. It returns null if the clip has no
// template or the clump has no animation state, and the prop then simply stays unanimated.
CAnimBlendAssociation* CCutscenePlayer::AttachAnimation(const char* clipName, CCutsceneProp* prop)
{
    SgClump* clump = ClumpOfProp(prop);
    CAnimAssocTemplate* t = templateGroup ? templateGroup->FindTemplateByName(clipName) : nullptr;
    if (!t || !clump || !AnimClumpGetState(clump))
        return nullptr;
    const bool direct = t->clip && t->clip->compressed;
    if (direct)
        t->clip->directCompressed = 1;
    auto* a = new CAnimBlendAssociation(*t);
    a->SetCurrentTime(0.0f);
    // The clip is held at time 0 with playing switched off, so nothing moves between creation and
    // PlaceProps, which switches it on for all props together.
    a->flags = static_cast<uint16_t>((a->flags & ~ANIM_ASSOC_PLAYING) | ANIM_ASSOC_MOVES_ROOT);
    AnimClumpAddAssociation(clump, a);
    if (direct) {
        CClumpAnimState* state = AnimClumpGetState(clump);
        // A state without bones has no slot 0 to mark.
        if (state->numBones > 0)
            state->slots[0].flags |= ANIM_SLOT_DIRECT_COMPRESSED;
    }
    return a;
}

void CCutscenePlayer::PlaceProps()
{
    // This changes the shared offset itself, so it may run only once per load. Start has already
    // given the camera the unraised value. With z at 10 and a first key at 0.5, the prop stands at
    // 11.5.
    offset.z += 1.0f;
    for (int32_t i = propCount - 1; i >= 0; --i) {
        CCutsceneProp* prop = props[i];
        if (!prop)
            continue;
        SgClump* clump = prop->Clump();
        CAnimBlendAssociation* a = clump ? AnimClumpGetFirstAssociation(clump) : nullptr;
        CVec3 position = offset;
        // A free prop starts at the first key of its clip and lets the clip move its root. An
        // attached one loses the root movement flag and keeps its basePosition unset, since its
        // place depends on the parent.
        if (a && !prop->IsAttached()) {
            position = offset + FirstKeyTranslation(a->clip);
            a->flags |= ANIM_ASSOC_PLAYING;
        } else if (a) {
            a->flags = static_cast<uint16_t>((a->flags & ~ANIM_ASSOC_MOVES_ROOT) | ANIM_ASSOC_PLAYING);
        }
        if (!a || !prop->IsAttached())
            prop->basePosition = position;
        prop->SetPosition(position);
        CWorldGrid::AddEntity(prop);
        if (clump)
            prop->UpdateSkeleton();
    }
    // The clock is brought up to date before time is reset, because UpdatePlaying adds the current
    // time step later in this same frame.
    CFrameClock::Update();
    CFrameClock::Update();
    time = 0.0f;
    timeRunning = 1;
}

void CCutscenePlayer::HideWorldObjects()
{
    for (int32_t i = 0; i < hiddenCount; ++i) {
        int32_t model = -1;
        if (!CModelDefStore::FindByName(hidden[i].modelName, &model) || model < 0)
            continue;
        CWorldEntity* found[32];
        int16_t count = 0;
        CWorldGrid::GatherModelInRadius(model, hidden[i].position, false, &count, 32, found, true, true, true, true,
                                        true, 1.5f);
        for (int16_t k = 0; k < count && hiddenEntityCount < MAX_HIDDEN_ENTITIES; ++k) {
            CWorldEntity* e = found[k];
            // Entities that are already invisible are left out; otherwise Finish would reveal
            // something that was hidden before the cutscene. This also stops two overlapping
            // entries from recording the same entity twice.
            if (!e || !(e->m_flags & kFlagVisible))
                continue;
            hiddenEntities[hiddenEntityCount] = e;
            // Tracking is tied to the address of this array slot, and Finish untracks with the
            // same address, so recorded entries must not be moved or compacted.
            e->TrackPointer(&hiddenEntities[hiddenEntityCount]);
            ++hiddenEntityCount;
            e->m_flags &= ~kFlagVisible;
        }
    }
}

// Only arms playback; the props are placed by the next Update in stage 2. The camera is set up
// here if a path is present, so this has to be called after LoadAnimsAndPath has run.
void CCutscenePlayer::Start()
{
    playbackStep = 1;
    cutsceneFinished = 0;
    if (cameraPathPresent) {
        CGameCamera::SetCutsceneOffset(offset);
        CGameCamera::FocusOnCutscene(2);
    }
    CHudDisplay::ShowHelp(nullptr, nullptr);
    CProcSurfaceManager::Refresh(CGameCamera::GetPosition());
}

// Whole milliseconds, with the fraction cut off: 1.5 seconds gives 1500.
uint32_t CCutscenePlayer::GetTime() { return static_cast<uint32_t>(time * 1000.0f); }

// The comparison is exact, so the camera has to report a progress of precisely 1.0 at its end.
bool CCutscenePlayer::HasFinished() { return !cameraPathPresent || CGameCamera::GetCutsceneProgress() == 1.0f; }

void CCutscenePlayer::Skip() { StartSkip(); }

// Undoes what loading and playback changed. It does nothing in stage 0, so a second call in a row
// is harmless.
void CCutscenePlayer::Finish()
{
    if (stage == 0)
        return;
    CFrameClock::BeginLongOperation();
    // Remembered now because cameraPathPresent is cleared further down, before the value is
    // needed.
    const bool hadCameraPath = cameraPathPresent != 0;
    CPedSpawner::densityMultiplier = savedPedDensity;
    CCarPopulation::densityMultiplier = savedCarDensity;
    if (savedExtraColourOn)
        CEnvironmentCycle::SetExtraColours(savedExtraColourIndex, 0);
    else
        CEnvironmentCycle::ClearExtraColours(0);
    for (int32_t i = 0; i < hiddenEntityCount; ++i) {
        // An entry may have become null since it was recorded, in which case there is nothing left
        // to show again.
        if (CWorldEntity* e = hiddenEntities[i]) {
            e->UntrackPointer(&hiddenEntities[i]);
            e->m_flags |= kFlagVisible;
        }
        hiddenEntities[i] = nullptr;
    }
    hiddenEntityCount = 0;
    for (int32_t i = 0; i < effectCount; ++i) {
        // Effects go before the props, since their parent matrices may lie inside a prop's
        // hierarchy.
        gFxCore.DestroyEffect(effects[i].instance);
        effects[i].instance = nullptr;
    }
    CScreenMessages::Clear(false);
    NoOpSceneToggle(1);
    cutsceneRunning = 0;
    cutsceneFinished = 1;
    skipped = 0;
    CScriptEngine::cutsceneSkipped = 0;
    CGameApp::cutsceneFrameFlag = 1;
    for (int32_t i = propCount - 1; i >= 0; --i) {
        CCutsceneProp* prop = props[i];
        props[i] = nullptr;
        entities[i] = nullptr;
        animRecords[i] = nullptr;
        if (!prop)
            continue;
        // The prop leaves the world grid before its drawable and the object itself are destroyed,
        // so the grid never holds a deleted entity.
        CWorldGrid::RemoveEntity(prop);
        prop->DestroyDrawable();
        delete prop;
    }
    propCount = 0;
    // This removes whichever block was loaded last, so no other animation block may be added while
    // a cutscene is loaded. It comes after the props are gone because their associations use the
    // block's clips.
    if (animBlockLoaded)
        CAnimLibrary::RemoveLastBlock();
    animBlockLoaded = 0;
    if (templateGroup)
        templateGroup->Destroy();
    uncompressedCount = 0;
    uncompressed[0][0] = '\0';
    if (cameraPathPresent) {
        CGameCamera::RestoreToPlayer();
        CGameCamera::cutsceneProgress = 0.0f;
        FreeCameraPath();
        cameraPathPresent = 0;
    }
    CPlacementFiles::ClearSecondFocus();
    stage = 0;
    playbackStep = 0;
    timeRunning = 0;
    ShowPlayer(true);
    SetPadCutsceneFlag(false);
    CPlayerRecord::SetSafeState(-1, false, kSafeRadius);
    CPedVoiceEmitter::EnableSpeech();
    if (!IsFinale()) {
        CAudioSystem::StopCutsceneTrack(true);
        CAudioSystem::ResumeBankLoading();
    }
    CGameApp::cutsceneStateFlag = 0;
    CGameApp::cutsceneEndFlag = 0;
    if (hadCameraPath && CGameCamera::GetFadeState() == 2)
        CGameApp::CompactAndStream();
    if (CControlPad* pad = CControlPad::ForPlayer(0))
        pad->ResetState(0, 0);
    for (int32_t i = 0; i < objectCount; ++i) {
        const int32_t model = objects[i].model;
        // The player's model is left out here and released once after the loop. A model that the
        // script's own resource list still holds keeps its hold.
        if (model >= 0 && model != kPlayerModel && !CScriptResourceList::IsHeld(model, 2))
            CResourceStreamer::ReleaseMissionHold(model);
    }
    CResourceStreamer::ReleaseMissionHold(kPlayerModel);
    // Streaming was centred on the cutscene, so the surroundings of the player are loaded before
    // play goes on.
    CResourceStreamer::LoadAroundPointNow(CPlayerRecord::GetPosition(-1));
    CResourceStreamer::restartFlag = 1;
    CFrameClock::EndLongOperation();
}

// Finish returns at once when no cutscene is active, but the player model's hold and any stashed
// weapons are still dealt with here.
void CCutscenePlayer::ClearCutscene()
{
    Finish();
    CResourceStreamer::ReleaseMissionHold(kPlayerModel);
    CPlayerPedEntity* player = PlayerPed();
    if (player && player->cutsceneWeaponsStashed)
        RestoreWeapons();
}

void CCutscenePlayer::RestoreWeapons()
{
    CPlayerPedEntity* player = PlayerPed();
    if (!player)
        return;
    player->cutsceneWeaponsStashed = 0;
    for (int32_t id : {7, 334, 345, 346})
        CResourceStreamer::RequestResource(id, RESFLAG_GAME_HOLD);
    int32_t count = player->stashedWeaponCount;
    // The stored count is limited to the size of the stash arrays before it is used to index them.
    if (count > CPlayerPedEntity::kWeaponStash)
        count = CPlayerPedEntity::kWeaponStash;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t type = player->stashedWeaponTypes[i];
        const CWeaponData& data = CWeaponData::Get(type, 1);
        for (int32_t model : {data.modelId1, data.modelId2}) {
            // A weapon may have fewer than two models; zero or a negative id marks an unused one.
            if (model <= 0)
                continue;
            // Read before the request, which sets the flag itself. Only a hold that was not there
            // earlier is released again, so one belonging to other code survives.
            const bool held = CResourceStreamer::GetRecord(model).flags & RESFLAG_GAME_HOLD;
            CResourceStreamer::RequestResource(model, RESFLAG_GAME_HOLD);
            // Loads on the spot, so the models are there when the weapon is handed over below.
            CResourceStreamer::LoadRequestedNow(false);
            if (!held)
                CResourceStreamer::ReleaseGameHold(model);
        }
        player->ReceiveWeapon(type, player->stashedWeaponAmmo[i], 1);
    }
    player->stashedWeaponCount = 0;
}

// Stores a pair of names of at most 8 characters each. Longer ones are cut, so "ABCDEFGHIJ" is
// kept as "ABCDEFGH", and null is stored as an empty name.
void CCutscenePlayer::AddNameSwap(const char* name, const char* replacement)
{
    if (nameSwapCount >= kNameSwaps)
        return;
    char(&pair)[2][9] = nameSwaps[nameSwapCount++];
    // As pair is a reference to an array, sizeof covers both rows, 18 bytes. Zeroing them provides
    // the terminator that strncpy leaves out when it copies a full 8 characters.
    std::memset(pair, 0, sizeof pair);
    std::strncpy(pair[0], name ? name : "", 8);
    std::strncpy(pair[1], replacement ? replacement : "", 8);
}
