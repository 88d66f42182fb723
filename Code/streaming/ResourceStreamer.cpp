/*
 * Keeps one record per streamed resource and moves it between not loaded, requested, reading and
 * loaded, with the request list and the loaded list threaded through the records themselves.
 * Archives are listed first; Init then reads their directories, binds entries to resource ids
 * through the converter and sizes the read buffer from the largest file found. RequestResource
 * queues an id, RemoveResource undoes whatever stage it has reached, and the hold functions decide
 * when a loaded resource joins the loaded list. All of it works on the single g_state, which other
 * source files reach through Streamer().
 */
#include "Code/streaming/ResourceStreamer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "Code/Core/DataNeeds.h"
#include "Code/Core/GameSteps.h"
#include "Code/frontend/LoadingProgress.h"
#include "Code/render/LoadingScreen.h"
#include "Code/streaming/ArchiveDirectory.h"
#include "Code/streaming/ArchiveReader.h"
#include "Code/streaming/StreamerState.h"
#include "OS/OsLog.h"

namespace {

// Constant-initialised, so Streamer() already returns a usable state when the constructor of
// another static object calls it.
constinit StreamerState g_state;

// The empty record table, built at compile time. ResetRecords copies it over the live one as raw
// bytes, so CResourceRecord has to stay trivially copyable.
struct ClearedRecords {
    CResourceRecord records[kResourceRecordCount] = {};
    constexpr ClearedRecords() { ClearRecords(records); }
};
constexpr ClearedRecords kClearedRecords;

// Does no range check. The heads and tails of the lists are records too, so Rec also has to accept
// ids that ValidId refuses.
CResourceRecord& Rec(int32_t id) { return g_state.records[id]; }

bool ValidId(int32_t id) { return id >= 0 && id < kResourceIdCount; }

// Both tables are indexed by EResourceKind and must keep its order. KindOf also needs the first
// ids to ascend, because it scans from the last kind down.
constexpr int32_t kKindFirst[] = {kFirstModelId,     kFirstTexDictId,   kFirstCollisionId,    kFirstPlacementId,
                                  kFirstPathAreaId,  kFirstAnimBlockId, kFirstCarRecordingId, kFirstScriptId};
constexpr int32_t kKindCount[] = {kModelCount,    kTexDictCount,   kCollisionCount,    kPlacementCount,
                                  kPathAreaCount, kAnimBlockCount, kCarRecordingCount, kScriptCount};

// The id of index `index` of `kind`, or -1 when the index lies outside the kind's range.
int32_t IdFor(EResourceKind kind, int32_t index)
{
    // A store's "not found" answer of -1 comes out as -1 here, so callers pass lookup results in
    // without testing them first.
    if (kind >= RESOURCE_NONE || index < 0 || index >= kKindCount[kind])
        return -1;
    return kKindFirst[kind] + index;
}

// Gives the contents back to the owning store and updates the ped and vehicle bookkeeping. State,
// lists and memory total are left to RemoveResource. Car recordings are not passed to the
// converter.
void ReleaseByKind(int32_t id)
{
    CResourceConverter& conv = *g_state.converter;
    const EResourceKind kind = CResourceStreamer::KindOf(id);
    const int32_t index = CResourceStreamer::IndexInKind(id);
    if (kind == RESOURCE_MODEL) {
        // The type is read before the release, so the bookkeeping below does not depend on what
        // the definition answers afterwards.
        const int32_t type = conv.GetModelType(id);
        conv.Release(kind, index);
        if (type == kModelTypePed) {
            for (int32_t& slot : g_state.streamedPeds) {
                if (slot == id) {
                    slot = -1;
                    --g_state.streamedPedCount;
                }
            }
        } else if (type == kModelTypeVehicle) {
            CResourceStreamer::OnVehicleModelRemoved(id);
        }
    } else if (kind != RESOURCE_CAR_RECORDING) {
        conv.Release(kind, index);
    }
}

// Drops one hold and acts only when no bit of RESFLAG_HOLDS is left. A loaded resource then goes
// to the front of the loaded list. One that is still queued or being read is cancelled, unless
// RESFLAG_KEEP says it is wanted anyway.
void ApplyReleaseRule(int32_t id, uint8_t bit)
{
    CResourceRecord& r = Rec(id);
    r.flags &= static_cast<uint8_t>(~bit);
    if (r.flags & RESFLAG_HOLDS)
        return;
    if (r.state == RESSTATE_LOADED) {
        if (!StreamerIsOnList(id))
            StreamerInsertAfter(kLoadedListHead, id);
    } else if (!(r.flags & RESFLAG_KEEP)) {
        CResourceStreamer::RemoveResource(id);
    }
}

// Carried through the directory reader's callback from entry to entry. prevId is the id bound by
// the entry just before, or -1 when that entry bound none.
struct DirectoryBinding {
    int32_t archiveIndex;
    const char* archiveName;
    uint32_t fileSectors;
    int32_t prevId;
    int32_t entries = 0;
    int32_t outside = 0;   // entries that lie past the end of the file
};

// The resource id an archive entry binds to, or -1 when no id claims it.
int32_t IdForEntry(const CArchiveDirectoryEntry& e, const DirectoryBinding& b)
{
    const char* dot = std::strchr(e.name, '.');
    // At most 20 characters before the dot are accepted, so the zero-filled 24-byte base stays
    // terminated after the copy.
    if (!dot || dot - e.name > 20)
        return -1;
    char base[24] = {};
    std::memcpy(base, e.name, static_cast<size_t>(dot - e.name));
    const char* ext = dot + 1;
    CResourceConverter& conv = *g_state.converter;

    // Only the first three characters of the extension are compared, in any case, so whatever
    // follows them in the name is ignored.
    if (strncasecmp(ext, "DFF", 3) == 0) {
        const int32_t model = conv.FindModelByName(base);
        if (model < 0) {
            // Kept for special models, with the archive index in the offset's top bits.
            CArchiveDirectoryEntry copy = e;
            // Archive 2 with offset 0x001234 is stored as 0x02001234. BindEntry has already
            // refused offsets above 0xFFFFFF, so the mask loses nothing.
            copy.offset = (static_cast<uint32_t>(b.archiveIndex) << 24) | (e.offset & 0xFFFFFF);
            if (g_state.modelLess)
                g_state.modelLess->AddEntry(copy);
            return -1;
        }
        return IdFor(RESOURCE_MODEL, model);
    }
    if (strncasecmp(ext, "TXD", 3) == 0)
        return IdFor(RESOURCE_TEXDICT, conv.FindOrAddTexDictSlot(base, b.archiveName));
    if (strncasecmp(ext, "COL", 3) == 0)
        return IdFor(RESOURCE_COLLISION, conv.AddCollisionSlot(base));
    if (strncasecmp(ext, "IPL", 3) == 0)
        return IdFor(RESOURCE_PLACEMENT, conv.FindOrAddPlacementSlot(base));
    if (strncasecmp(ext, "DAT", 3) == 0) {
        int n = -1;
        // The number starts after a five-character prefix: "abcde12.DAT" gives 12. IdFor then
        // refuses a number outside the path-area range.
        if (std::strlen(e.name) > 5 && std::sscanf(e.name + 5, "%d", &n) == 1)
            return IdFor(RESOURCE_PATH_AREA, n);
        return -1;
    }
    if (strncasecmp(ext, "IFP", 3) == 0)
        return IdFor(RESOURCE_ANIM_BLOCK, conv.RegisterAnimBlock(base));
    if (strncasecmp(ext, "RRR", 3) == 0)
        return IdFor(RESOURCE_CAR_RECORDING, conv.CarRecordingIndex(e.name));
    if (strncasecmp(ext, "SCM", 3) == 0)
        return IdFor(RESOURCE_SCRIPT, conv.AddStreamedScript(base));
    return -1;
}

void BindEntry(const CArchiveDirectoryEntry& e, void* user)
{
    DirectoryBinding& b = *static_cast<DirectoryBinding*>(user);
    // A long directory keeps the loading screen going.
    if (CLoadingProgress::active)
        KeepLoadingScreenAlive();
    // A non-zero archiveSize takes precedence; streamingSize counts only when it is zero.
    const uint32_t size = e.archiveSize ? e.archiveSize : e.streamingSize;
    ++b.entries;
    // An entry outside its archive can never be read: it gets no id.
    if (size == 0 || e.offset > 0xFFFFFF || uint64_t(e.offset) + size > b.fileSectors) {
        // The end is exclusive: in an archive of 1000 sectors, offset 990 with size 10 is accepted
        // and size 11 is refused. The sum is made in 64 bits so that a huge size cannot wrap round
        // and pass.
        ++b.outside;
        OsLogFormat("Archive %s: entry %s lies outside the archive", b.archiveName, e.name);
        b.prevId = -1;
        return;
    }
    // Counted before the entry is bound, so files that get no id, such as those kept for special
    // models, also help to size the read buffer.
    if (size > g_state.largestFileSectors)
        g_state.largestFileSectors = size;

    const int32_t id = IdForEntry(e, b);
    // The first entry to claim an id keeps it, so an archive earlier in the list wins over a later
    // one. Resetting prevId breaks the chain here: nextOnDisc joins only ids whose entries are
    // direct neighbours in the directory.
    if (id < 0 || Rec(id).sectors != 0) {
        b.prevId = -1;
        return;
    }
    CResourceRecord& r = Rec(id);
    r.archive = static_cast<uint8_t>(b.archiveIndex);
    r.offset = e.offset;
    r.sectors = size;
    r.flags = 0;
    if (b.prevId >= 0)
        Rec(b.prevId).nextOnDisc = static_cast<int16_t>(id);
    b.prevId = id;
}

// The list entry of an archive of this name (any case), or -1.
int32_t FindListedArchive(const char* fileName)
{
    // An empty name marks a free list entry and has to be skipped before the comparison.
    for (int32_t i = 0; i < kArchiveListSize; ++i)
        if (g_state.archives[i].name[0] && strcasecmp(g_state.archives[i].name, fileName) == 0)
            return i;
    return -1;
}

// Reads the directories of the streamed archives of list entries [first, end); the loading screen is redrawn
// between two archives.
void ReadStreamedDirectories(int32_t first, int32_t end)
{
    // Converter() installs the default converter if none is set. IdForEntry relies on that, since
    // it uses the stored pointer directly.
    CResourceConverter& conv = CResourceStreamer::Converter();
    conv.BeginModelNameLookups();
    bool firstArchive = true;
    // AddArchive fills the list from the front, so the first empty name ends it.
    for (int32_t i = first; i < end && i < kArchiveListSize && g_state.archives[i].name[0]; ++i) {
        if (!g_state.archives[i].streamed)
            continue;
        if (!firstArchive && CLoadingProgress::active)
            GAME_STEP(CLoadingProgress::Render());
        CResourceStreamer::ReadArchiveDirectory(g_state.archives[i], i);
        firstArchive = false;
    }
    conv.EndModelNameLookups();
}

// The read buffer's size for the largest file: two equal halves, one per read channel; a file larger than a half is
// read into the whole buffer.
uint32_t ReadBufferSectors()
{
    // Rounded up to an even count so that the halves are equal: a largest file of 301 sectors
    // gives 302, or 151 per channel. With no files at all the buffer is still 2 sectors.
    uint32_t sectors = g_state.largestFileSectors < 2 ? 2 : g_state.largestFileSectors;
    return (sectors + 1) & ~1u;
}

void AllocateReadBuffer()
{
    const uint32_t sectors = ReadBufferSectors();
    // aligned_alloc wants a size that is a multiple of the alignment, which whole sectors give. If
    // it fails, bufferHalfSectors becomes 0.
    g_state.readBuffer = static_cast<uint8_t*>(std::aligned_alloc(kArchiveSectorSize, size_t(sectors) * kArchiveSectorSize));
    g_state.bufferHalfSectors = g_state.readBuffer ? sectors / 2 : 0;
}

} // namespace

StreamerState& Streamer() { return g_state; }

void StreamerState::ResetRecords() { std::memcpy(records, kClearedRecords.records, sizeof(records)); }

// A listed record has a neighbour on both sides, if only the list's head or tail, so next is -1
// exactly when the record is on no list.
bool StreamerIsOnList(int32_t id) { return Rec(id).next != -1; }

// Harmless for a record that is on no list. The head and tail records mean that the first and last
// members need no special case.
void StreamerUnlink(int32_t id)
{
    CResourceRecord& r = Rec(id);
    if (r.next == -1)
        return;
    Rec(r.next).prev = r.prev;
    Rec(r.prev).next = r.next;
    r.next = r.prev = -1;
}

// The id must not be on a list already: its old neighbours would go on pointing at it and both
// chains would be corrupted. Inserting after a head makes the id the first member.
void StreamerInsertAfter(int32_t at, int32_t id)
{
    CResourceRecord& r = Rec(id);
    CResourceRecord& a = Rec(at);
    r.next = a.next;
    r.prev = static_cast<int16_t>(at);
    Rec(a.next).prev = static_cast<int16_t>(id);
    a.next = static_cast<int16_t>(id);
}

// The resource is removed first, so lists and counts are settled before the bad mark makes
// RequestResource ignore the id. The log line is written only the first time.
void StreamerMarkBad(int32_t id, const char* why)
{
    CResourceStreamer::RemoveResource(id);
    CResourceRecord& r = Rec(id);
    if (!r.bad)
        OsLogFormat("Streaming: resource %d given up (%s)", id, why);
    r.bad = 1;
}

EResourceKind CResourceStreamer::KindOf(int32_t id)
{
    // Scanning from the highest range down, the first start at or below the id is the only range
    // that can hold it. Placement slot 5 is id 25255 + 5 = 25260. An id in a gap between ranges,
    // past the last one or negative gives RESOURCE_NONE.
    for (int32_t k = RESOURCE_SCRIPT; k >= RESOURCE_MODEL; --k) {
        if (id >= kKindFirst[k])
            return id < kKindFirst[k] + kKindCount[k] ? static_cast<EResourceKind>(k) : RESOURCE_NONE;
    }
    return RESOURCE_NONE;
}

int32_t CResourceStreamer::IndexInKind(int32_t id)
{
    const EResourceKind kind = KindOf(id);
    return kind == RESOURCE_NONE ? -1 : id - kKindFirst[kind];
}

// Only the pointer is kept, so the converter must outlive its use here. After a null, the next
// call to Converter() goes back to the game's own.
void CResourceStreamer::SetConverter(CResourceConverter* converter) { g_state.converter = converter; }

CResourceConverter& CResourceStreamer::Converter()
{
    if (!g_state.converter)
        g_state.converter = &GameResourceConverter();
    return *g_state.converter;
}

// The archives must be listed before this runs, because their directories are read here. It may be
// called again: Shutdown first waits for running reads and frees the old buffer and directory.
void CResourceStreamer::Init()
{
    CResourceConverter& conv = Converter();
    Shutdown();

    g_state.ResetRecords();
    conv.ResetStreamedScripts();
    g_state.pendingCount = g_state.priorityCount = 0;
    g_state.memoryInUse = 0;
    g_state.mapStreamingOff = false;
    g_state.missingModelThisFrame = false;
    for (CReadChannel& ch : g_state.channels) {
        ch = CReadChannel{};
        // -1 marks an empty batch place, since 0 is a valid model id.
        for (int32_t i = 0; i < kBatchSize; ++i)
            ch.ids[i] = -1;
    }
    g_state.channelInError = -1;
    g_state.bigFile = false;
    g_state.currentChannel = 0;
    g_state.loadingNow = false;

    // A request for one of these ids finds it loaded already and queues no read.
    for (int32_t id = 374; id <= 381; ++id)
        Rec(id).state = RESSTATE_LOADED;
    // ModelIdEnd answers INT32_MAX by default, so it is capped to the number of model ids; the
    // texture dictionary loop below does the same.
    const int32_t modelEnd = conv.ModelIdEnd() < kModelCount ? conv.ModelIdEnd() : kModelCount;
    for (int32_t id = 0; id < modelEnd; ++id) {
        if (conv.ModelHasSceneObject(id)) {
            Rec(id).state = RESSTATE_LOADED;
            Rec(id).flags = RESFLAG_GAME_HOLD;
            conv.SetModelAlpha(id, 255);
        }
    }
    const int32_t texDictEnd = conv.TexDictSlotEnd() < kTexDictCount ? conv.TexDictSlotEnd() : kTexDictCount;
    for (int32_t slot = 0; slot < texDictEnd; ++slot) {
        if (conv.TexDictSlotHasDictionary(slot))
            Rec(kFirstTexDictId + slot).state = RESSTATE_LOADED;
    }

    g_state.loadedVehicleCount = 0;
    for (int32_t& slot : g_state.streamedPeds)
        slot = -1;
    g_state.streamedPedCount = 0;
    // Must exist before the directories are read, because IdForEntry adds the model files that
    // match no definition to it.
    g_state.modelLess = new CArchiveDirectory(kModelLessDirectoryCapacity);

    // The order matters: the maximum is cleared, the directories raise it, and only then is the
    // buffer size known.
    g_state.largestFileSectors = 0;
    ReadStreamedDirectories(0, kArchiveListSize);
    AllocateReadBuffer();

    // The budgets are in bytes: 15 MiB for a small device and 50 MiB otherwise.
    if (conv.IsSmallDevice()) {
        g_state.memoryBudget = 15728640;
        g_state.vehicleLimit = 16;
    } else {
        g_state.memoryBudget = 52428800;
        g_state.vehicleLimit = 22;
    }
    StreamerBuildDrawnList();
    g_state.initialised = true;
    g_state.overBudgetConversions = 0;
    g_state.evictions = 0;
    ResetFrameUpdateState();
}

void CResourceStreamer::Shutdown()
{
    // A read still in flight writes into the buffer: let the reader finish before it goes.
    if (CArchiveReader::IsRunning())
        CArchiveReader::SyncAll();
    // Freeing a null buffer or directory does nothing, so Shutdown may run twice or before the
    // first Init. The records, the archive list and the initialised flag stay as they are, which
    // is why AddArchiveAfterInit tests the buffer as well as the flag.
    std::free(g_state.readBuffer);
    g_state.readBuffer = nullptr;
    g_state.bufferHalfSectors = 0;
    delete g_state.modelLess;
    g_state.modelLess = nullptr;
}

const CResourceRecord& CResourceStreamer::GetRecord(int32_t id) { return Rec(id); }

// What a request does depends on the state: a queued or reading resource only gains flags, an
// unloaded one is queued, and a loaded one is refreshed on the loaded list. Invalid and bad ids
// are ignored.
void CResourceStreamer::RequestResource(int32_t id, uint8_t flags)
{
    if (!ValidId(id))
        return;
    CResourceRecord& r = Rec(id);
    if (r.bad)
        return;
    if (r.state == RESSTATE_REQUESTED) {
        // Counted only when the bit is new, because RemoveResource takes a queued priority request
        // off the count once, however often it was asked for.
        if ((flags & RESFLAG_PRIORITY) && !(r.flags & RESFLAG_PRIORITY))
            ++g_state.priorityCount;
        r.flags |= flags;
        return;
    }
    if (r.state != RESSTATE_NOT_LOADED) {
        // priorityCount covers queued requests only, so the bit is not added to a resource that is
        // already being read or loaded.
        flags &= static_cast<uint8_t>(~RESFLAG_PRIORITY);
        r.flags |= flags;
    }
    switch (r.state) {
    case RESSTATE_READING:
    case RESSTATE_SECOND_HALF:
        return;
    case RESSTATE_NOT_LOADED: {
        const EResourceKind kind = KindOf(id);
        if (kind == RESOURCE_TEXDICT) {
            // Texture residency belongs to the texture database: nothing is read.
            r.flags = flags;
            r.state = RESSTATE_LOADED;
            return;
        }
        // Nothing to read for an id without an archive entry.
        if (r.sectors == 0)
            return;
        if (kind == RESOURCE_MODEL) {
            // A model's animation block is requested along with it. RESFLAG_KEEP stops
            // ApplyReleaseRule from cancelling that request when a hold on the block is dropped.
            // The recursion ends there, as a block is not a model.
            const int32_t blockId = IdFor(RESOURCE_ANIM_BLOCK, Converter().GetModelAnimBlock(id));
            if (blockId >= 0)
                RequestResource(blockId, RESFLAG_KEEP);
        }
        StreamerInsertAfter(kRequestListHead, id);
        ++g_state.pendingCount;
        ++g_state.requestsMade;
        if (flags & RESFLAG_PRIORITY)
            ++g_state.priorityCount;
        // Assigned rather than merged, so flags left from an earlier load do not carry over.
        r.flags = flags;
        r.state = RESSTATE_REQUESTED;
        return;
    }
    case RESSTATE_LOADED: {
        // A loaded resource that is on no list has no position to refresh.
        if (!StreamerIsOnList(id))
            return;
        // Taking the id out and putting it back after the head keeps the most recently requested
        // resources in front. Vehicle and ped models, and anything under a hold, are taken off and
        // stay off.
        StreamerUnlink(id);
        if (KindOf(id) == RESOURCE_MODEL) {
            const int32_t type = Converter().GetModelType(id);
            if (type == kModelTypeVehicle || type == kModelTypePed)
                return;
        }
        if (r.flags & RESFLAG_HOLDS)
            return;
        StreamerInsertAfter(kLoadedListHead, id);
        return;
    }
    default:
        return;
    }
}

// Undoes whatever stage the resource has reached. The archive entry stays in the record, so the id
// can be requested again later.
void CResourceStreamer::RemoveResource(int32_t id)
{
    if (!ValidId(id))
        return;
    CResourceRecord& r = Rec(id);
    if (r.state == RESSTATE_NOT_LOADED)
        return;
    if (r.state == RESSTATE_LOADED) {
        ReleaseByKind(id);
        // The total is unsigned, so it stops at 0 instead of wrapping. That can matter because
        // Init marks some resources as loaded while the total is 0.
        const uint64_t bytes = uint64_t(r.sectors) * kArchiveSectorSize;
        g_state.memoryInUse = g_state.memoryInUse > bytes ? g_state.memoryInUse - bytes : 0;
    }
    if (StreamerIsOnList(id)) {
        if (r.state == RESSTATE_REQUESTED) {
            // Reverses the counts made in RequestResource. Clearing the priority bit together with
            // its count keeps the two in step.
            --g_state.pendingCount;
            if (r.flags & RESFLAG_PRIORITY) {
                r.flags &= static_cast<uint8_t>(~RESFLAG_PRIORITY);
                --g_state.priorityCount;
            }
        }
        StreamerUnlink(id);
    } else if (r.state == RESSTATE_READING) {
        // The read completes, but nothing is converted for it.
        for (CReadChannel& ch : g_state.channels) {
            for (int32_t& batched : ch.ids) {
                if (batched == id)
                    batched = -1;
            }
        }
    }
    if (r.state == RESSTATE_SECOND_HALF)
        ReleaseByKind(id);
    r.state = RESSTATE_NOT_LOADED;
}

void CResourceStreamer::ReleaseGameHold(int32_t id)
{
    if (ValidId(id))
        ApplyReleaseRule(id, RESFLAG_GAME_HOLD);
}

// For a model the hold on its texture dictionary is dropped too, under the same rule. A model
// without a dictionary answers -1 and IdFor passes that on.
void CResourceStreamer::ReleaseMissionHold(int32_t id)
{
    if (!ValidId(id))
        return;
    ApplyReleaseRule(id, RESFLAG_MISSION_HOLD);
    if (KindOf(id) == RESOURCE_MODEL) {
        const int32_t txd = IdFor(RESOURCE_TEXDICT, Converter().GetModelTexDictSlot(id));
        if (txd >= 0)
            ApplyReleaseRule(txd, RESFLAG_MISSION_HOLD);
    }
}

bool CResourceStreamer::HasArchiveEntry(int32_t id) { return ValidId(id) && Rec(id).sectors != 0; }

// The position is the archive's base plus the record's offset within it, both in the reader's
// numbering. Either output may be null. False means the record has no entry, and the outputs are
// then untouched.
bool CResourceStreamer::GetArchiveEntry(const CResourceRecord& record, uint32_t* outPosition, uint32_t* outSectors)
{
    if (record.sectors == 0 || record.archive >= kArchiveListSize)
        return false;
    if (outPosition)
        *outPosition = g_state.archives[record.archive].position + record.offset;
    if (outSectors)
        *outSectors = record.sectors;
    return true;
}

// The offset is relative to the archive the record already names; the archive index is not
// changed.
void CResourceStreamer::SetArchiveEntry(CResourceRecord& record, uint32_t offset, uint32_t sectors)
{
    record.offset = offset;
    record.sectors = sectors;
}

const char* CResourceStreamer::GetArchiveFileName(int32_t id)
{
    // The text is shared by all calls, so a caller must use or copy it before the next one. "txd"
    // is the answer whenever no archive name can be found.
    static char text[64];
    std::snprintf(text, sizeof(text), "txd");
    if (!ValidId(id) || Rec(id).sectors == 0)
        return text;
    const CArchiveListEntry& entry = g_state.archives[Rec(id).archive];
    const char* name = entry.opened ? CArchiveReader::GetArchiveName(static_cast<int32_t>(ArchiveSlotOf(entry.position)))
                                    : nullptr;
    if (!name)
        return text;
    char copy[kArchiveNameLength];
    std::snprintf(copy, sizeof(copy), "%s", name);
    const size_t len = std::strlen(copy);
    // Cuts the four characters of the extension, then the text up to the first backslash:
    // "TEXDB\VRX3.IMG" becomes "TEXDB\VRX3" and then "VRX3". A name shorter than four characters
    // becomes empty.
    copy[len >= 4 ? len - 4 : 0] = '\0';
    const char* backslash = std::strchr(copy, '\\');
    std::snprintf(text, sizeof(text), "%s", backslash ? backslash + 1 : copy);
    return text;
}

void CResourceStreamer::ClearFlagOnAll(uint8_t mask)
{
    // Only the bits change; no list or count follows. Clearing RESFLAG_PRIORITY this way would
    // leave priorityCount where it was, and dropping a hold would not put a loaded resource on the
    // loaded list.
    for (int32_t id = 0; id < kResourceIdCount; ++id)
        Rec(id).flags &= static_cast<uint8_t>(~mask);
}

void CResourceStreamer::CancelAllRequests()
{
    if (!g_state.initialised)
        return;
    for (int32_t id = Rec(kRequestListHead).next; id != kRequestListTail;) {
        // The successor is read first because RemoveResource unlinks the record and sets its next
        // to -1.
        const int32_t next = Rec(id).next;
        RemoveResource(id);
        id = next;
    }
    // Reads already handed to a channel are no longer on the request list, so they are dealt with
    // separately.
    FlushChannels();
}

// Up to five waiting requests still count as idle, unless a model was reported missing this frame.
bool CResourceStreamer::IsBusy() { return g_state.pendingCount > 5 || g_state.missingModelThisFrame; }

void CResourceStreamer::SetMissingModelThisFrame(bool missing) { g_state.missingModelThisFrame = missing; }

void CResourceStreamer::SetZoneCarPriming(uint8_t on) { g_state.zoneCarPriming = on; }

bool CResourceStreamer::IsResourceBad(int32_t id) { return ValidId(id) && Rec(id).bad; }
void CResourceStreamer::SetMapStreamingOff(bool off) { g_state.mapStreamingOff = off; }
bool CResourceStreamer::IsMapStreamingOff() { return g_state.mapStreamingOff; }

int32_t CResourceStreamer::PendingCount() { return g_state.pendingCount; }
int32_t CResourceStreamer::PriorityCount() { return g_state.priorityCount; }
uint64_t CResourceStreamer::MemoryInUse() { return g_state.memoryInUse; }
uint64_t CResourceStreamer::MemoryBudget() { return g_state.memoryBudget; }
int32_t CResourceStreamer::VehicleLimit() { return g_state.vehicleLimit; }
void CResourceStreamer::SetMemoryBudget(uint64_t bytes) { g_state.memoryBudget = bytes; }
void CResourceStreamer::SetVehicleLimit(int32_t limit) { g_state.vehicleLimit = limit; }
int32_t CResourceStreamer::LoadedVehicleModelCount() { return g_state.loadedVehicleCount; }

int32_t CResourceStreamer::FirstOnLoadedList()
{
    const int32_t id = Rec(kLoadedListHead).next;
    return id == kLoadedListTail ? -1 : id;
}

int32_t CResourceStreamer::FirstOnRequestList()
{
    const int32_t id = Rec(kRequestListHead).next;
    return id == kRequestListTail ? -1 : id;
}

int32_t CResourceStreamer::NextOnList(int32_t id)
{
    if (!ValidId(id))
        return -1;
    const int32_t next = Rec(id).next;
    // The tails have ids past the resource range, so both the end of a list and an unlisted id
    // give -1. A caller that removes resources while walking must fetch the next id before
    // removing the current one.
    return next < 0 || next >= kResourceIdCount ? -1 : next;
}

// Archive list

void CResourceStreamer::ClearArchiveList()
{
    // Forgets the entries only; nothing is closed in the archive reader here.
    for (CArchiveListEntry& e : g_state.archives)
        e = CArchiveListEntry{};
}

void CResourceStreamer::OpenStandardArchives()
{
    // Starting from an empty list puts these two at entries 0 and 1, so their files win over files
    // of the same name in archives added later.
    ClearArchiveList();
    AddArchive("TEXDB\\VRX3.IMG", 1);
    AddArchive("TEXDB\\VRX_INT.IMG", 1);
}

int32_t CResourceStreamer::AddArchive(const char* fileName, uint8_t streamed)
{
    if (!fileName || !*fileName)
        return -1;
    // An archive already listed (the level file names the standard ones again) keeps its entry: it is opened,
    // read and reported once.
    if (const int32_t listed = FindListedArchive(fileName); listed >= 0)
        return listed;
    for (int32_t i = 0; i < kArchiveListSize; ++i) {
        CArchiveListEntry& e = g_state.archives[i];
        if (e.name[0])
            continue;
        std::snprintf(e.name, sizeof(e.name), "%s", fileName);
        e.streamed = streamed;
        const int64_t base = CArchiveReader::OpenArchive(fileName);
        // An archive that does not open still takes its place in the list and its index is
        // returned. ReadArchiveDirectory skips it by this flag, and its position of 0 means
        // nothing.
        e.opened = base != kArchiveOpenFailed;
        e.position = e.opened ? static_cast<uint32_t>(base) : 0;
        if (!e.opened) {
            const CDataNeeds::Need* need = CDataNeeds::Find(fileName);
            OsLogFormat("Streaming: archive %s does not open%s%s", fileName, need ? "; " : "", need ? need->without : "");
        }
        return i;
    }
    return -1;
}

// True means that the directory pass ran now. False covers a bad name, an archive already listed,
// a full list and a streamer without a read buffer.
bool CResourceStreamer::AddArchiveAfterInit(const char* fileName, uint8_t streamed)
{
    if (!fileName || !*fileName || FindListedArchive(fileName) >= 0)
        return false;
    const int32_t index = AddArchive(fileName, streamed);
    // Before Init, or after Shutdown, the next Init reads it with the others.
    if (index < 0 || !g_state.initialised || !g_state.readBuffer)
        return false;
    ReadStreamedDirectories(index, index + 1);
    // Twice the half is the whole buffer as allocated, so it is replaced only when the new archive
    // raised the largest file beyond it.
    if (ReadBufferSectors() <= 2 * g_state.bufferHalfSectors)
        return true;
    // A read in flight goes into the buffer: it is replaced only while both channels are idle.
    for (const CReadChannel& ch : g_state.channels) {
        if (ch.state != 0) {
            OsLogFormat("Streaming: archive %s holds files larger than the read buffer while reads are under way; "
                        "they are given up when requested",
                        fileName);
            return true;
        }
    }
    std::free(g_state.readBuffer);
    AllocateReadBuffer();
    return true;
}

const CArchiveListEntry& CResourceStreamer::GetArchiveListEntry(int32_t index)
{
    // An index outside the list gives entry 0, so the reference is valid for every argument.
    return g_state.archives[index >= 0 && index < kArchiveListSize ? index : 0];
}

void CResourceStreamer::ReadArchiveDirectory(const CArchiveListEntry& entry, int32_t index)
{
    // An archive the reader could not open is skipped: nothing of it could ever be read.
    if (!entry.opened || index < 0 || index >= kArchiveListSize)
        return;
    DirectoryBinding binding{index, entry.name, 0, -1};
    // The file's sector count is stored before the first entry is bound.
    const bool read = ReadArchiveDirectoryFile(entry.name, &BindEntry, &binding, &binding.fileSectors);
    // A damaged archive plays on without what it lost: told in one line, and on the loading screen.
    char what[96] = {};
    // An unreadable directory is reported in preference to entries past the end, as it makes their
    // count meaningless.
    if (!read)
        std::snprintf(what, sizeof what, "its directory cannot be read: nothing in it loads");
    else if (binding.outside > 0)
        std::snprintf(what, sizeof what, "%d of its %d files lie past its end and do not load", binding.outside,
                      binding.entries);
    if (!what[0])
        return;
    const CDataNeeds::Need* need = CDataNeeds::Find(entry.name);
    // The text on what the game lacks without this archive is added only when the directory could
    // not be read, since a few lost files do not amount to a missing archive.
    OsLogFormat("%s: damaged: %s%s%s", entry.name, what, need && !read ? "; " : "", need && !read ? need->without : "");
    CLoadingProgress::ShowDamagedFile(entry.name, what);
}

const CArchiveDirectory* CResourceStreamer::ModelLessDirectory() { return g_state.modelLess; }

uint32_t CResourceStreamer::LargestFileSectors() { return g_state.largestFileSectors; }
