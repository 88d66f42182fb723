/*
 * Turns the streamer's request list into archive reads, and the bytes that come back into loaded
 * resources, over two channels that share one read buffer. StartBatch picks a file through
 * ChooseNextRequest, adds files that follow it on disc and queues one read for them all.
 * ProcessChannel collects the result: good data goes file by file to ConvertResource, an error
 * goes to RecoverReadError. ServiceChannels advances this by one step per call, while
 * LoadRequestedNow blocks and loops over the same steps. In a channel's state, 0 means free, 1 a
 * read in flight and 3 a failed read.
 */
#include <cstdio>

#include "Code/Core/GameSteps.h"
#include "Code/frontend/LoadingScreen.h"
#include "Code/peds/PedSpawner.h"
#include "Code/render/EmuDraw.h"
#include "Code/render/GlInstancing.h"
#include "Code/streaming/ArchiveReader.h"
#include "Code/streaming/ModelGroups.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/streaming/StreamerState.h"

namespace {

constexpr uint32_t kLargeFileSectors = 200;

CResourceRecord& Rec(int32_t id) { return Streamer().records[id]; }

// Gives -1 both for a model without an animation block and for a block number out of range;
// callers take a negative id as nothing to wait for.
int32_t AnimBlockIdOf(int32_t modelId)
{
    const int32_t block = CResourceStreamer::Converter().GetModelAnimBlock(modelId);
    return block >= 0 && block < kAnimBlockCount ? kFirstAnimBlockId + block : -1;
}

// A model may be read once its animation block is loaded or being read.
bool AnimBlockReady(int32_t modelId)
{
    const int32_t block = AnimBlockIdOf(modelId);
    return block < 0 || Rec(block).state == RESSTATE_LOADED || Rec(block).state == RESSTATE_READING;
}

bool AnimBlocksMayLoad()
{
    return !CResourceStreamer::Converter().IsCutsceneRunning() && Rec(7).state == RESSTATE_LOADED;
}

// Channel 0 starts at the front of the buffer and channel 1 at its middle, so a big file read
// through channel 0 runs on into channel 1's half.
uint8_t* ChannelBuffer(int32_t channel)
{
    StreamerState& s = Streamer();
    return s.readBuffer + (channel == 1 ? size_t(s.bufferHalfSectors) * kArchiveSectorSize : 0);
}

// Stops at zero because ChooseNextRequest may reset the count while records with the priority flag
// are still on the list.
void LowerPriorityCount()
{
    if (Streamer().priorityCount > 0)
        --Streamer().priorityCount;
}

void ClearBatch(CReadChannel& ch)
{
    for (int32_t i = 0; i < kBatchSize; ++i) {
        ch.ids[i] = -1;
        ch.offsets[i] = 0;
    }
}

} // namespace

// Sweeps the archives in one direction: the nearest file at or after position wins, and if there
// is none the search wraps to the lowest one. With files at 300, 620 and 900, position 500 gives
// 620 and position 1000 gives 300. Returns -1 when no request can be read now, even though blocked
// ones may remain on the list.
int32_t CResourceStreamer::ChooseNextRequest(uint32_t position, bool priorityOnly)
{
    StreamerState& s = Streamer();
    for (;;) {
        const bool restrict = priorityOnly && s.priorityCount != 0;
        int32_t after = -1, lowest = -1;
        uint32_t afterPos = 0, lowestPos = 0;
        for (int32_t id = Rec(kRequestListHead).next; id != kRequestListTail;) {
            // Fetched before the body runs, so the walk does not depend on what a request made
            // below does to the links.
            const int32_t next = Rec(id).next;
            const CResourceRecord& r = Rec(id);
            const EResourceKind kind = KindOf(id);
            uint32_t q = 0;
            if (restrict && !(r.flags & RESFLAG_PRIORITY)) {
            } else if (kind == RESOURCE_MODEL && !AnimBlockReady(id)) {
                // The model is passed over in this walk and its animation block is asked for
                // instead; the model becomes a candidate once the block is being read or loaded.
                RequestResource(AnimBlockIdOf(id), RESFLAG_KEEP);
            } else if (kind == RESOURCE_ANIM_BLOCK && !AnimBlocksMayLoad()) {
            } else if (GetArchiveEntry(r, &q, nullptr)) {
                if (q >= position && (after < 0 || q < afterPos)) {
                    after = id;
                    afterPos = q;
                }
                if (lowest < 0 || q < lowestPos) {
                    lowest = id;
                    lowestPos = q;
                }
            }
            id = next;
        }
        if (after >= 0)
            return after;
        if (lowest >= 0)
            return lowest;
        if (s.priorityCount == 0)
            return -1;
        // Every priority request may be blocked. Zeroing the count lifts the restriction, so the
        // next pass looks at the ordinary requests too, and a pass that finds nothing then ends
        // the loop.
        s.priorityCount = 0;
    }
}

// Queues at most one read. It returns with the channel untouched when nothing can be read, or when
// a big file has to wait for channel 1.
void CResourceStreamer::StartBatch(int32_t channel)
{
    StreamerState& s = Streamer();
    if (channel < 0 || channel >= kReadChannelCount || !s.readBuffer)
        return;
    CReadChannel& ch = s.channels[channel];
    CResourceConverter& conv = Converter();

    int32_t id = ChooseNextRequest(CArchiveReader::GetLastReadEnd(), s.priorityOnlyLoad);
    // Animation blocks that no waiting model uses, and that carry neither a hold nor the keep
    // flag, are dropped here unread. The search then resumes from the end of the dropped file.
    while (id >= 0 && KindOf(id) == RESOURCE_ANIM_BLOCK &&
           !(Rec(id).flags & (RESFLAG_HOLDS | RESFLAG_KEEP)) && !IsAnimBlockNeeded(IndexInKind(id))) {
        uint32_t pos = 0, sectors = 0;
        GetArchiveEntry(Rec(id), &pos, &sectors);
        RemoveResource(id);
        id = ChooseNextRequest(pos + sectors, s.priorityOnlyLoad);
    }
    if (id < 0)
        return;

    // A batch fills at most a buffer half; only its first file may be larger (and then it is read alone).
    const uint32_t capacity = s.bufferHalfSectors;
    bool bigFile = false;
    // With halves of 1000 sectors, a file of 1500 takes the whole buffer and one of 2500 is marked
    // bad.
    if (Rec(id).sectors > s.bufferHalfSectors) {
        // A big file overwrites both halves, so it is read only through channel 0 and only while
        // channel 1 is free. Otherwise it stays on the request list for a later call.
        if (channel == 1 || s.channels[1].state != 0)
            return;
        if (Rec(id).sectors > 2 * s.bufferHalfSectors) {
            StreamerMarkBad(id, "larger than the read buffer");
            return;
        }
        bigFile = true;
    }

    uint32_t firstPos = 0;
    GetArchiveEntry(Rec(id), &firstPos, nullptr);
    int32_t taken[kBatchSize];
    int32_t count = 0;
    uint32_t total = 0;
    bool havePed = false, haveVehicle = false, haveLarge = false;
    for (int32_t cur = id; cur >= 0 && count < kBatchSize; cur = Rec(cur).nextOnDisc) {
        const CResourceRecord& r = Rec(cur);
        if (r.state != RESSTATE_REQUESTED)
            break;
        const EResourceKind kind = KindOf(cur);
        const int32_t type = kind == RESOURCE_MODEL ? conv.GetModelType(cur) : 0;
        const bool large = kind != RESOURCE_MODEL && r.sectors > kLargeFileSectors;
        // The first file already passed the animation and priority checks in ChooseNextRequest;
        // the limits below decide only whether a further file may join it.
        if (count > 0) {
            uint32_t pos = 0;
            GetArchiveEntry(r, &pos, nullptr);
            if (s.priorityCount != 0 && !(r.flags & RESFLAG_PRIORITY))
                break;
            if (type == kModelTypePed && havePed)
                break;
            if (type == kModelTypeVehicle && (haveVehicle || haveLarge))
                break;
            if (kind == RESOURCE_MODEL && !AnimBlockReady(cur))
                break;
            if (kind == RESOURCE_ANIM_BLOCK && !AnimBlocksMayLoad())
                break;
            // A large animation block may still join, but it sets haveLarge, which shuts out any
            // later vehicle or other large file.
            if (large && kind != RESOURCE_ANIM_BLOCK && (haveVehicle || haveLarge))
                break;
            // With a capacity of 1000 and 900 sectors taken, a file of 100 still fits and one of
            // 101 ends the batch.
            if (total + r.sectors > capacity)
                break;
            // One read covers the batch: the next file must start where the last one ended.
            if (pos != firstPos + total)
                break;
        }
        havePed = havePed || type == kModelTypePed;
        haveVehicle = haveVehicle || type == kModelTypeVehicle;
        haveLarge = haveLarge || large;
        taken[count++] = cur;
        total += r.sectors;
    }

    ClearBatch(ch);
    uint32_t offset = 0;
    for (int32_t i = 0; i < count; ++i) {
        CResourceRecord& r = Rec(taken[i]);
        ch.ids[i] = taken[i];
        ch.offsets[i] = static_cast<int32_t>(offset);
        offset += r.sectors;
        // From here the channel's ids are what tracks the file. Unlinking, the pending count and
        // the priority count must change together, and the failure path below puts the file back
        // to match.
        StreamerUnlink(taken[i]);
        --s.pendingCount;
        if (r.flags & RESFLAG_PRIORITY) {
            r.flags &= static_cast<uint8_t>(~RESFLAG_PRIORITY);
            LowerPriorityCount();
        }
        r.state = RESSTATE_READING;
    }
    // Position and length are kept because RecoverReadError issues the same read again from them.
    ch.position = firstPos;
    ch.sectors = total;
    ch.retries = 0;
    if (bigFile)
        s.bigFile = true;

    const int32_t result = CArchiveReader::Read(channel, ChannelBuffer(channel), firstPos, total);
    if (result == kArchiveReadQueued) {
        ch.state = 1;
        return;
    }
    // A read the reader can never serve: give the batch up rather than re-issue it for ever.
    ch.state = 0;
    // Clears the flag only if this call set it.
    s.bigFile = s.bigFile && !bigFile;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t batched = ch.ids[i];
        ch.ids[i] = -1;
        if (result == kArchiveReadBusy) {
            // The reader still works on this channel: put the request back.
            Rec(batched).state = RESSTATE_NOT_LOADED;
            // The priority flag was stripped when the batch was taken, so the file returns as an
            // ordinary request.
            RequestResource(batched, Rec(batched).flags);
        } else {
            Rec(batched).state = RESSTATE_REQUESTED; // so the removal below counts it right
            StreamerInsertAfter(kRequestListHead, batched);
            ++s.pendingCount;
            StreamerMarkBad(batched, "archive read refused");
        }
    }
}

// Returns 1 when a result was dealt with. It returns 0 while the read is still running, or when an
// error has to wait because a recovery is already marked.
int32_t CResourceStreamer::ProcessChannel(int32_t channel)
{
    StreamerState& s = Streamer();
    if (channel < 0 || channel >= kReadChannelCount)
        return 0;
    CReadChannel& ch = s.channels[channel];
    const int32_t status = CArchiveReader::GetStatus(channel);
    if (status == kArchiveStatusQueued || status == kArchiveStatusReading)
        return 0;

    if (status == kArchiveStatusOk) {
        ch.state = 0;
        CResourceConverter& conv = Converter();
        const uint8_t* buffer = ChannelBuffer(channel);
        // An id stays in the batch until its file has been handled, because IsAnimBlockNeeded
        // looks there for models that still need their block.
        for (int32_t i = 0; i < kBatchSize; ++i) {
            const int32_t id = ch.ids[i];
            if (id < 0)
                continue;
            CResourceRecord& r = Rec(id);
            // The resource left the reading state while its bytes were on the way, so they are
            // skipped.
            if (r.state != RESSTATE_READING) {
                ch.ids[i] = -1;
                continue;
            }
            const EResourceKind kind = KindOf(id);
            // At the vehicle limit one loaded vehicle has to make way; if none can, the new one is
            // dropped. The eviction is tested last because it has an effect and must run only when
            // the other conditions hold.
            if (kind == RESOURCE_MODEL && conv.GetModelType(id) == kModelTypeVehicle && !(r.flags & RESFLAG_HOLDS) &&
                s.loadedVehicleCount >= s.vehicleLimit && !RemoveLoadedVehicleModel()) {
                RemoveResource(id);
                ch.ids[i] = -1;
                continue;
            }
            if (kind != RESOURCE_PLACEMENT)
                MakeSpaceFor(uint64_t(r.sectors) * kArchiveSectorSize);
            EmuSetMeshBatching(1);
            ConvertResource(buffer + size_t(ch.offsets[i]) * kArchiveSectorSize, id);
            EmuSetMeshBatching(0);
            ch.ids[i] = -1;
        }
        // The big file's bytes are used up, so channel 1 may have its half of the buffer back.
        if (s.bigFile) {
            s.bigFile = false;
            ClearBatch(s.channels[1]);
        }
        return 1;
    }

    ch.state = 3;
    ch.lastError = status;
    // One channel recovers at a time. While one is marked, a further failure is only recorded and
    // its channel stays in state 3.
    if (s.channelInError != -1)
        return 0;
    s.channelInError = channel;
    RecoverReadError(channel);
    return 1;
}

// Blocks until the read succeeds or the batch is given up; both ways out clear channelInError.
void CResourceStreamer::RecoverReadError(int32_t channel)
{
    StreamerState& s = Streamer();
    CReadChannel& ch = s.channels[channel];
    while (s.channelInError == channel) {
        // Busy answers count as tries too. With a limit of 3, three passes try the read and the
        // fourth gives up.
        if (++ch.retries > kMaxReadRetries) {
            // Bounded: the batch's resources are given up and reported instead of retried for ever.
            for (int32_t i = 0; i < kBatchSize; ++i) {
                const int32_t id = ch.ids[i];
                if (id >= 0)
                    StreamerMarkBad(id, "archive read keeps failing");
                ch.ids[i] = -1;
            }
            ch.state = 0;
            if (channel == 0 && s.bigFile) {
                s.bigFile = false;
                ClearBatch(s.channels[1]);
            }
            s.channelInError = -1;
            break;
        }
        const int32_t result = CArchiveReader::Read(channel, ChannelBuffer(channel), ch.position, ch.sectors);
        // Waits out the earlier read and collects its status, then tries again.
        if (result == kArchiveReadBusy) {
            CArchiveReader::Sync(channel);
            CArchiveReader::GetStatus(channel);
            continue;
        }
        if (result == kArchiveReadRefused) {
            // A refusal will not change by waiting. Setting the counter to the limit makes the
            // next increment pass it, which leads straight to giving up.
            ch.retries = kMaxReadRetries;
            continue;
        }
        ch.state = 1;
        const int32_t status = CArchiveReader::Sync(channel);
        if (status == kArchiveStatusOk) {
            // Cleared before ProcessChannel, which would not start a recovery for a new error
            // while a channel is still marked. The retry count is not reset here, so such a
            // recovery goes on counting.
            s.channelInError = -1;
            ProcessChannel(channel);
            break;
        }
        CArchiveReader::GetStatus(channel); // the error is reported once; it is handled here
        ch.state = 3;
        ch.lastError = status;
    }
    // The recovery's wait does not count against the loading screen's progress.
    GAME_STEP(CLoadingScreen::AdjustTimer());
}

// Returns true once the resource is usable. On false the record has already been removed,
// requested again or marked bad, so the caller has nothing to undo.
bool CResourceStreamer::ConvertResource(const uint8_t* buffer, int32_t id)
{
    StreamerState& s = Streamer();
    CResourceConverter& conv = Converter();
    CResourceRecord& r = Rec(id);
    const EResourceKind kind = KindOf(id);
    const int32_t index = IndexInKind(id);
    // Counts whole sectors, so it can exceed the file's real length; memoryInUse grows by this
    // same figure.
    const uint32_t size = r.sectors * kArchiveSectorSize;

    // The models that wanted the block may have gone while it was being read, so the need is
    // checked again.
    if (kind == RESOURCE_ANIM_BLOCK && !(r.flags & (RESFLAG_HOLDS | RESFLAG_KEEP)) && !IsAnimBlockNeeded(index)) {
        RemoveResource(id);
        return false;
    }
    int32_t type = 0;
    if (kind == RESOURCE_MODEL) {
        type = conv.GetModelType(id);
        const int32_t block = AnimBlockIdOf(id);
        // AnimBlockReady lets a model be read while its block is still being read, so the block
        // may not be in yet.
        if (block >= 0 && Rec(block).state != RESSTATE_LOADED) {
            // Not the file's fault: read it again once its animation block is in.
            const uint8_t flags = r.flags;
            RemoveResource(id);
            RequestResource(id, flags);
            return false;
        }
    }
    // The geometry reader brightens the night colours of a few models and makes one model's colours opaque.
    if (kind == RESOURCE_MODEL)
        GlNativeSetReadMarks(id == 16757 || id == 17003 || id == 17198, id == 13675);
    const bool ok = conv.Convert(kind, index, buffer, size, kind == RESOURCE_MODEL ? GetArchiveFileName(id) : "");
    // The marks stay set until changed, so they are cleared before another model is converted.
    if (kind == RESOURCE_MODEL)
        GlNativeSetReadMarks(0, 0);

    if (!ok) {
        // Copied before the removal so that a new request carries the same flags.
        const uint8_t flags = r.flags;
        RemoveResource(id);
        // A file that never converts is given up after a few tries instead of read again for ever.
        if (++r.failures >= kMaxConvertFailures)
            StreamerMarkBad(id, "conversion keeps failing");
        else
            RequestResource(id, flags);
        return false;
    }

    // Only failures in a row count; one good conversion starts the tally again from 0.
    r.failures = 0;
    const bool vehicleOrPed = kind == RESOURCE_MODEL && (type == kModelTypeVehicle || type == kModelTypePed);
    if (kind == RESOURCE_MODEL) {
        // Models other than vehicles and peds start at alpha 0, except those held for a mission or
        // preloaded for an area, which start at 255.
        if (type == kModelTypeVehicle)
            OnVehicleModelLoaded(id);
        else if (type != kModelTypePed)
            conv.SetModelAlpha(id, (r.flags & (RESFLAG_MISSION_HOLD | RESFLAG_AREA_PRELOAD)) ? 255 : 0);
    }
    // Vehicles are tracked in loadedVehicles instead; peds and held resources are not linked here
    // either.
    if (!vehicleOrPed && !(r.flags & RESFLAG_HOLDS) && !StreamerIsOnList(id))
        StreamerInsertAfter(kLoadedListHead, id);
    // A resource in its second half keeps its state and adds nothing to memoryInUse here.
    if (r.state != RESSTATE_SECOND_HALF) {
        r.state = RESSTATE_LOADED;
        s.memoryInUse += size;
    }
    return true;
}

// Handles at most the current channel's result, then refills free channels and swaps turns. It
// does not wait for a running read, though recovering from an error does block.
void CResourceStreamer::ServiceChannels()
{
    StreamerState& s = Streamer();
    if (s.bigFile)
        s.currentChannel = 0;
    const int32_t cur = s.currentChannel;
    const int32_t other = 1 - cur;
    if (s.channels[cur].state == 1)
        ProcessChannel(cur);
    if (!s.bigFile) {
        if (s.channels[other].state == 0)
            StartBatch(other);
        // The big file flag is tested again because the StartBatch just above may have claimed the
        // whole buffer.
        if (s.channels[cur].state == 0 && !s.bigFile)
            StartBatch(cur);
    }
    if (s.channels[cur].state != 2)
        s.currentChannel = other;
}

void CResourceStreamer::LoadRequestedNow(bool priorityOnly)
{
    StreamerState& s = Streamer();
    // A nested call made while loading is under way returns at once and changes nothing.
    if (s.loadingNow)
        return;
    s.loadingNow = true;
    s.priorityOnlyLoad = priorityOnly;
    FlushChannels();

    // Bounds the loop: 3 pending requests allow 10 rounds, 40 allow 80. Requests can therefore be
    // left over on return.
    int32_t rounds = s.pendingCount * 2 > 10 ? s.pendingCount * 2 : 10;
    int32_t g = 0;
    s.lastLoadRounds = 0;
    while ((s.channels[0].state != 0 || s.channels[1].state != 0 || FirstOnRequestList() >= 0) && rounds-- > 0) {
        ++s.lastLoadRounds;
        if (s.bigFile)
            g = 0;
        if (s.channels[g].state != 0) {
            CArchiveReader::Sync(g);
            ProcessChannel(g);
        }
        // The count falls when a priority file's read starts, not when it ends. The last such file
        // may still be in flight here, and the flush after the loop brings it in.
        if (priorityOnly && s.priorityCount == 0)
            break;
        if (!s.bigFile) {
            const int32_t other = 1 - g;
            if (s.channels[other].state == 0)
                StartBatch(other);
            if (s.channels[g].state == 0 && !s.bigFile)
                StartBatch(g);
        }
        g = s.bigFile ? 0 : 1 - g;
    }

    FlushChannels();
    s.priorityOnlyLoad = false;
    s.loadingNow = false;
}

// Waits for the reads in flight and converts them, but starts no new batch.
void CResourceStreamer::FlushChannels()
{
    StreamerState& s = Streamer();
    Converter().FlushRenderCleanup();
    for (int32_t c = 0; c < kReadChannelCount; ++c) {
        if (s.channels[c].state == 1) {
            CArchiveReader::Sync(c);
            ProcessChannel(c);
        }
    }
    Converter().UpdateTextureResidency();
}

// Takes a block index, not a resource id. Only models still requested or sitting in a channel's
// batch count; loaded models do not.
bool CResourceStreamer::IsAnimBlockNeeded(int32_t block)
{
    StreamerState& s = Streamer();
    CResourceConverter& conv = Converter();
    for (int32_t id = Rec(kRequestListHead).next; id != kRequestListTail; id = Rec(id).next) {
        if (KindOf(id) == RESOURCE_MODEL && conv.GetModelAnimBlock(id) == block)
            return true;
    }
    for (const CReadChannel& ch : s.channels) {
        for (int32_t id : ch.ids) {
            if (id >= 0 && KindOf(id) == RESOURCE_MODEL && conv.GetModelAnimBlock(id) == block)
                return true;
        }
    }
    return false;
}

void CResourceStreamer::OnVehicleModelLoaded(int32_t modelId)
{
    // A freshly loaded model counts as unused by the traffic.
    Converter().ResetVehicleModelUses(modelId);
    StreamerState& s = Streamer();
    // A model already listed returns here, so AddLoadedCar is not called for it again.
    for (int32_t i = 0; i < s.loadedVehicleCount; ++i) {
        if (s.loadedVehicles[i] == modelId)
            return;
    }
    if (s.loadedVehicleCount < kMaxLoadedVehicleModels)
        s.loadedVehicles[s.loadedVehicleCount++] = modelId;
    CModelGroups::AddLoadedCar(modelId);
}

void CResourceStreamer::OnVehicleModelRemoved(int32_t modelId)
{
    StreamerState& s = Streamer();
    CModelGroups::RemoveLoadedCar(modelId);
    for (int32_t i = 0; i < s.loadedVehicleCount; ++i) {
        if (s.loadedVehicles[i] == modelId) {
            // The last entry fills the gap, so order is not kept: removing B from A, B, C, D
            // leaves A, D, C.
            s.loadedVehicles[i] = s.loadedVehicles[--s.loadedVehicleCount];
            break;
        }
    }
    // The crew that came with the vehicle model may go too.
    CPedSpawner::ReleaseFixedDriverModel(modelId);
}

// Any number other than 1 gives channel 0, so the reference is valid for every argument.
const CReadChannel& CResourceStreamer::GetChannel(int32_t channel)
{
    return Streamer().channels[channel == 1 ? 1 : 0];
}

uint32_t CResourceStreamer::BufferHalfSectors() { return Streamer().bufferHalfSectors; }

bool CResourceStreamer::IsBigFileRead() { return Streamer().bigFile; }

int32_t CResourceStreamer::LastLoadRounds() { return Streamer().lastLoadRounds; }
