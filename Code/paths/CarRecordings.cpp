/*
 * Replays recorded drives: LoadRecording trims and smooths a block of 32-byte frames,
 * StartPlayback ties a vehicle to a slot, and Update advances the slot's time and poses the
 * vehicle between two neighbouring frames. Slots borrow the entry's block and count as its users,
 * so the block has to outlive them; ReleaseSlot deletes it with the last user. A slot steered by
 * the AI is not posed by Update, which then only watches for a lost or wrecked vehicle. A playing
 * vehicle points back to its slot through driveState.recordingSlot, which LetGo clears.
 */
#include "Code/paths/CarRecordings.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Code/Core/FrameClock.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/paths/DriveMissions.h"
#include "Code/scene/SgStream.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/vehicles/MotorbikeEntity.h"
#include "Code/vehicles/TrainEntity.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

// The physical-entity flag that keeps collisions from pushing a played-back vehicle, and the one beside it.
constexpr uint32_t kNoPush = PHYS_FIXED;
constexpr uint32_t kNoPushPartner = PHYS_COLLIDES_AS_FIXED;
constexpr uint32_t kPhysWrecked = 1u << 29;
constexpr uint8_t kTwoWheelerPlaybackBits = 0x18;
constexpr uint8_t kRequestFlags = RESFLAG_MISSION_HOLD | RESFLAG_KEEP;
// A stored 32767 decodes to 2.0, so a velocity component spans about -2 to 2.
constexpr float kVelocityUnit = 16383.5f;
// A stored 127 decodes to 1.0, a full unit axis component.
constexpr float kAxisUnit = 127.0f;
constexpr float kSweepRadius = 5.0f;
constexpr int32_t kFrame = CCarRecordings::kFrameSize;

// Fields are put together byte by byte, lowest first, so a frame needs no alignment and the result
// does not depend on the machine's byte order.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
int16_t S16(const uint8_t* p) { return static_cast<int16_t>(U16(p)); }
int8_t S8(const uint8_t* p) { return static_cast<int8_t>(*p); }
float F32(const uint8_t* p)
{
    const uint32_t bits = U32(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
void PutU32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// The number after an exact prefix, read as "%d" reads it (clamped to the int range); false without digits.
bool NumberAfter(const char* name, const char* prefix, int32_t* out)
{
    const size_t n = std::strlen(prefix);
    if (std::strncmp(name, prefix, n) != 0)
        return false;
    const char* digits = name + n;
    char* end = nullptr;
    // Parsing stops at the first non-digit, so "carrec12.rrr" gives 12.
    const long v = std::strtol(digits, &end, 10);
    // Nothing was converted: *out keeps the caller's value.
    if (end == digits)
        return false;
    *out = static_cast<int32_t>(v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : v);
    return true;
}

// A null vehicle gives -1 like one without a slot, so the calls built on this ignore both.
int32_t SlotOf(const CVehicleEntity* vehicle)
{
    if (!vehicle)
        return -1;
    for (int32_t s = 0; s < CCarRecordings::kSlotCount; ++s)
        if (CCarRecordings::slots[s].active && CCarRecordings::slots[s].vehicle == vehicle)
            return s;
    return -1;
}

// The frames pointer is the mark of a loaded entry, so it is cleared together with the block
// before the streamer drops the resource. No slot may still read the block.
void FreeEntryBlock(int32_t index)
{
    CCarRecordingEntry& e = CCarRecordings::entries[index];
    delete[] e.frames;
    e.frames = nullptr;
    e.size = 0;
    CResourceStreamer::RemoveResource(kFirstCarRecordingId + index);
}

// The vehicle leaves its slot: no slot index, pushable again.
void LetGo(CVehicleEntity* vehicle)
{
    if (!vehicle)
        return;
    vehicle->driveState.recordingSlot = -1;
    vehicle->m_physicalFlags &= ~kNoPush;
}

// Frees the slot; its entry loses a user and is unloaded with the last one.
void ReleaseSlot(int32_t s)
{
    CCarPlaybackSlot& slot = CCarRecordings::slots[s];
    UntrackRef(slot.vehicle);
    slot.frames = nullptr;
    slot.size = 0;
    slot.active = false;
    if (slot.entry < 0 || slot.entry >= CCarRecordings::kMaxEntries)
        return;
    CCarRecordingEntry& e = CCarRecordings::entries[slot.entry];
    // Testing the count before lowering it keeps it from wrapping from 0 to 255. With two slots on
    // one entry, the first release leaves 1 and keeps the block; the second reaches 0 and deletes
    // it.
    if (e.users > 0 && --e.users == 0 && e.frames)
        FreeEntryBlock(slot.entry);
}

// Height is left out, so SkipDistance measures along the ground plane.
float FlatDistance(const CVec3& a, const CVec3& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Does not touch the entries' user counts; both callers zero them first.
void ClearSlots()
{
    for (CCarPlaybackSlot& slot : CCarRecordings::slots) {
        UntrackRef(slot.vehicle);
        slot.frames = nullptr;
        slot.active = false;
        slot.paused = false;
    }
}

} // namespace

uint32_t CCarRecordings::FrameTime(const uint8_t* frame) { return U32(frame); }

CVec3 CCarRecordings::FrameVelocity(const uint8_t* frame)
{
    return CVec3(S16(frame + 4), S16(frame + 6), S16(frame + 8)) / kVelocityUnit;
}

CVec3 CCarRecordings::FrameRight(const uint8_t* frame)
{
    return CVec3(S8(frame + 10), S8(frame + 11), S8(frame + 12)) / kAxisUnit;
}

CVec3 CCarRecordings::FrameForward(const uint8_t* frame)
{
    return CVec3(S8(frame + 13), S8(frame + 14), S8(frame + 15)) / kAxisUnit;
}

CVec3 CCarRecordings::FramePosition(const uint8_t* frame)
{
    return CVec3(F32(frame + 20), F32(frame + 24), F32(frame + 28));
}

// Block pointers are dropped here, not deleted, so FreeAll belongs before any repeated Init.
void CCarRecordings::Init()
{
    entryCount = 0;
    for (CCarRecordingEntry& e : entries) {
        e.frames = nullptr;
        e.users = 0;
    }
    ClearSlots();
}

// Loaded blocks stay in memory; with their counts at 0 they are open to ReleaseIfUnused and
// ReleaseUnused.
void CCarRecordings::ResetPlayback()
{
    for (CCarRecordingEntry& e : entries)
        e.users = 0;
    ClearSlots();
}

// The returned index is also the resource's offset from kFirstCarRecordingId. "carrec12" registers
// number 12, while mixed case such as "Carrec12" or a name without digits gets 850. Numbers may
// repeat; FindEntry then returns the earliest entry.
int32_t CCarRecordings::RegisterRecording(const char* name)
{
    if (entryCount >= kMaxEntries || !name)
        return -1;
    int32_t number = kUnnamedNumber;
    if (!NumberAfter(name, "carrec", &number) && !NumberAfter(name, "CARREC", &number))
        number = kUnnamedNumber;
    CCarRecordingEntry& e = entries[entryCount];
    e.number = number;
    e.frames = nullptr;
    e.size = 0;
    e.users = 0;
    return entryCount++;
}

// Every path past the null test closes the stream, so the caller must not use it afterwards.
bool CCarRecordings::LoadRecording(SgStream* stream, int32_t index, int32_t size)
{
    if (!stream)
        return false;
    if (index < 0 || index >= kMaxEntries || size < 0) {
        SgStreamClose(stream, nullptr);
        return false;
    }
    CCarRecordingEntry& e = entries[index];
    if (e.frames) {
        // A block still held keeps serving its slots; the new copy is not needed.
        SgStreamClose(stream, nullptr);
        return true;
    }
    uint8_t* block = new uint8_t[static_cast<size_t>(size) + 1]();
    const uint32_t got = SgStreamRead(stream, block, static_cast<uint32_t>(size));
    SgStreamClose(stream, nullptr);
    int32_t bytes = static_cast<int32_t>(got > static_cast<uint32_t>(size) ? static_cast<uint32_t>(size) : got);
    // A short read can end inside a frame: 100 bytes are cut to 96, which is three whole frames.
    bytes -= bytes % kFrame;
    // The recording ends at the first later frame of time 0 (the padding of its last sector).
    for (int32_t f = kFrame; f < bytes; f += kFrame) {
        if (U32(block + f) == 0) {
            bytes = f;
            break;
        }
    }
    // With whole frames this asks for at least 96 bytes, so there is an inner frame between the
    // first and the last, whose own times are left as recorded.
    if (bytes - kFrame >= 33) {
        for (int32_t f = kFrame; f < bytes - kFrame; f += kFrame) {
            // Each inner time becomes the mean of its neighbours, the earlier of which is already
            // smoothed: 0, 100, 300, 400 turns into 0, 150, 275, 400. The 64-bit sum keeps two
            // large times from wrapping.
            const uint64_t sum = uint64_t(U32(block + f - kFrame)) + U32(block + f + kFrame);
            // Near the top of the range the float mean rounds up to 2^32: the time stays the largest there is.
            const float mean = static_cast<float>(sum) * 0.5f;
            PutU32(block + f, mean < 4294967296.0f ? static_cast<uint32_t>(mean) : UINT32_MAX);
        }
    }
    e.frames = block;
    e.size = bytes;
    return true;
}

int32_t CCarRecordings::FindEntry(int32_t number)
{
    for (int32_t i = 0; i < entryCount; ++i)
        if (entries[i].number == number)
            return i;
    return 0;
}

void CCarRecordings::RequestRecording(int32_t number)
{
    CResourceStreamer::RequestResource(kFirstCarRecordingId + FindEntry(number), kRequestFlags);
}

bool CCarRecordings::IsRecordingLoaded(int32_t number) { return entries[FindEntry(number)].frames != nullptr; }

// Searches the table itself rather than through FindEntry, so an unknown number frees nothing
// instead of falling back to entry 0, and every entry sharing the number is checked.
void CCarRecordings::ReleaseIfUnused(int32_t number)
{
    for (int32_t i = 0; i < entryCount; ++i)
        if (entries[i].number == number && entries[i].frames && entries[i].users == 0)
            FreeEntryBlock(i);
}

void CCarRecordings::ReleaseUnused()
{
    for (int32_t i = 0; i < kMaxEntries; ++i)
        if (entries[i].frames && entries[i].users == 0)
            FreeEntryBlock(i);
}

void CCarRecordings::FreeAll()
{
    // Slots still playing would point into the freed blocks: they end first.
    for (int32_t s = 0; s < kSlotCount; ++s) {
        if (slots[s].active) {
            LetGo(slots[s].vehicle);
            ReleaseSlot(s);
        }
    }
    // Ending the slots has freed the blocks they used last; this takes the ones that were loaded
    // but not playing.
    for (int32_t i = 0; i < kMaxEntries; ++i) {
        if (entries[i].frames)
            FreeEntryBlock(i);
        entries[i].users = 0;
    }
}

// Scans the whole recording, not just the part ahead of the slot. On equal distances the earlier
// frame wins, and a slot without a whole frame gives 0.
int32_t CCarRecordings::NearestFrameOffset(const CCarPlaybackSlot& slot, const CVehicleEntity* vehicle)
{
    const CVec3 at = vehicle->GetPosition();
    float best = 999999.9f;
    int32_t offset = 0;
    for (int32_t f = 0; f + kFrame <= slot.size; f += kFrame) {
        const float d = (FramePosition(slot.frames + f) - at).Length();
        if (d < best) {
            best = d;
            offset = f;
        }
    }
    return offset;
}

void CCarRecordings::StartPlayback(CVehicleEntity* vehicle, int32_t number, bool steeredByAI, bool loop)
{
    if (!vehicle)
        return;
    const int32_t e = FindEntry(number);
    int32_t s = 0;
    while (s < kSlotCount && slots[s].active)
        ++s;
    // Every slot busy: the vehicle stays as it is.
    if (s == kSlotCount)
        return;
    if (!entries[e].frames) {
        CResourceStreamer::RequestResource(kFirstCarRecordingId + e, kRequestFlags);
        CResourceStreamer::LoadRequestedNow(false);
        // A recording the streamer could not deliver starts nothing.
        if (!entries[e].frames)
            return;
    }
    CCarPlaybackSlot& slot = slots[s];
    // The slot is filled only once the frames are known to be there, so a failed load leaves no
    // half-used slot behind.
    TrackRef(slot.vehicle, vehicle);
    slot.frameOffset = 0;
    slot.time = 0.0f;
    slot.speed = 1.0f;
    slot.loop = loop;
    slot.entry = e;
    slot.frames = entries[e].frames;
    slot.size = entries[e].size;
    slot.active = true;
    slot.paused = false;
    slot.steeredByAI = steeredByAI;
    ++entries[e].users;
    if (!steeredByAI) {
        // Update sets the pose directly, so collisions must not push the vehicle meanwhile; LetGo
        // lifts this again.
        vehicle->m_physicalFlags = (vehicle->m_physicalFlags | kNoPush) & ~kNoPushPartner;
    } else {
        vehicle->driveState.driveMission = DriveMission::FollowRecording;
        // The AI joins the route at the point closest to the vehicle instead of at its start. The
        // slot's frames and size must already be set for this search.
        slot.frameOffset = NearestFrameOffset(slot, vehicle);
    }
    vehicle->driveState.recordingSlot = static_cast<int8_t>(s);
}

void CCarRecordings::StopPlaybackSlot(int32_t s)
{
    if (s < 0 || s >= kSlotCount || !slots[s].active)
        return;
    // LetGo needs the slot's vehicle, so it runs before ReleaseSlot unlinks it.
    LetGo(slots[s].vehicle);
    ReleaseSlot(s);
}

// A vehicle without a slot gives -1, which StopPlaybackSlot ignores.
void CCarRecordings::StopPlayback(CVehicleEntity* vehicle) { StopPlaybackSlot(SlotOf(vehicle)); }

bool CCarRecordings::IsPlayingBack(const CVehicleEntity* vehicle) { return SlotOf(vehicle) >= 0; }

bool CCarRecordings::IsPlaybackRunning(int32_t slot) { return slot >= 0 && slot < kSlotCount && slots[slot].active; }

bool CCarRecordings::IsSlotAiSteered(int32_t slot)
{
    // The range check inside IsPlaybackRunning has to come before the slot is indexed.
    return IsPlaybackRunning(slot) && slots[slot].steeredByAI;
}

void CCarRecordings::SetPlaybackSpeed(CVehicleEntity* vehicle, float speed)
{
    const int32_t s = SlotOf(vehicle);
    if (s >= 0)
        slots[s].speed = speed;
}

void CCarRecordings::PausePlayback(CVehicleEntity* vehicle)
{
    const int32_t s = SlotOf(vehicle);
    if (s >= 0)
        slots[s].paused = true;
}

void CCarRecordings::ResumePlayback(CVehicleEntity* vehicle)
{
    const int32_t s = SlotOf(vehicle);
    if (s >= 0)
        slots[s].paused = false;
}

// Hands a running playback over without giving up the slot: the block stays in use, Update stops
// posing the vehicle, and the offset moves to the frame nearest to where the vehicle is now.
void CCarRecordings::SwitchToAI(CVehicleEntity* vehicle)
{
    const int32_t s = SlotOf(vehicle);
    if (s < 0)
        return;
    CCarPlaybackSlot& slot = slots[s];
    slot.steeredByAI = true;
    vehicle->driveState.driveMission = DriveMission::FollowRecording;
    slot.frameOffset = NearestFrameOffset(slot, vehicle);
    vehicle->m_physicalFlags &= ~kNoPush;
    vehicle->ResolveCollisions(false);
    vehicle->SetStatus(VEHICLE_STATUS_PHYSICS);
}

void CCarRecordings::SkipToEndAndStop(CVehicleEntity* vehicle)
{
    const int32_t s = SlotOf(vehicle);
    if (s < 0)
        return;
    const CCarPlaybackSlot& slot = slots[s];
    vehicle->m_physicalFlags &= ~kNoPush;
    // Offset of the last whole frame: a size of 320 gives 288. The frame is applied before
    // ReleaseSlot, which may delete the block it lies in.
    if (slot.size >= kFrame)
        ApplyFrame(vehicle, slot.frames + (slot.size / kFrame - 1) * kFrame, false);
    vehicle->ResolveCollisions(false);
    LetGo(vehicle);
    ReleaseSlot(s);
}

void CCarRecordings::SkipDistance(CVehicleEntity* vehicle, float distance)
{
    const int32_t s = SlotOf(vehicle);
    if (s < 0)
        return;
    CCarPlaybackSlot& slot = slots[s];
    if (slot.size < kFrame)
        return;
    int32_t off = slot.frameOffset;
    // Brings an offset past the end back to the last whole frame.
    if (off > slot.size - kFrame)
        off = slot.size / kFrame * kFrame - kFrame;
    float left = distance;
    if (distance > 0.0f) {
        // Moves in whole frames and stops on the first that covers the distance: with frames 3
        // units apart, a skip of 10 takes four steps, 12 units. It ends at the last frame at the
        // latest.
        while (off < slot.size - kFrame && left > 0.0f) {
            left -= FlatDistance(FramePosition(slot.frames + off), FramePosition(slot.frames + off + kFrame));
            off += kFrame;
        }
    } else {
        // Offsets are multiples of 32, so the walk back still steps from 64 to 32 and ends there.
        while (off >= 33 && left < 0.0f) {
            left += FlatDistance(FramePosition(slot.frames + off), FramePosition(slot.frames + off - kFrame));
            off -= kFrame;
        }
    }
    slot.frameOffset = off;
    // Time has to follow the offset, or the next Update would search its way back to the old
    // place.
    slot.time = static_cast<float>(FrameTime(slot.frames + off));
    // Update does not pose AI-steered vehicles, so the jump is made here; others are moved by
    // their next Update from the new time.
    if (slot.steeredByAI) {
        ApplyFrame(vehicle, slot.frames + off, false);
        vehicle->ResolveCollisions(false);
    }
}

void CCarRecordings::ApplyFrame(CVehicleEntity* vehicle, const uint8_t* frame, bool stopped)
{
    CPlacementMatrix& m = vehicle->GetFullMatrix();
    m.right = FrameRight(frame);
    m.forward = FrameForward(frame);
    // The frame stores just two axes; the third is their cross product.
    m.up = CVec3::Cross(m.right, m.forward);
    m.position = FramePosition(frame);
    vehicle->moveSpeed = FrameVelocity(frame);
    vehicle->turnSpeed = CVec3(0.0f, 0.0f, 0.0f);
    // Controls are scaled bytes: a steer byte of 10 gives 0.5, a pedal byte of 100 gives 1.0.
    vehicle->steerAngle = static_cast<float>(S8(frame + 16)) / 20.0f;
    vehicle->gasPedal = static_cast<float>(S8(frame + 17)) / 100.0f;
    vehicle->brakePedal = static_cast<float>(S8(frame + 18)) / 100.0f;
    vehicle->SetVehicleFlag(VehicleFlag::handbrake, frame[19] != 0);
    if (stopped) {
        vehicle->gasPedal = 0.0f;
        vehicle->brakePedal = 0.0f;
        vehicle->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
        vehicle->SetVehicleFlag(VehicleFlag::handbrake, false);
    }
    if (vehicle->IsTwoWheeler()) {
        auto* bike = static_cast<CMotorbikeEntity*>(vehicle);
        bike->bikeFlags = static_cast<uint8_t>(bike->bikeFlags & ~kTwoWheelerPlaybackBits);
    }
}

// Blends from whatever pose the vehicle has now, so Update applies the earlier frame first. With f
// at 0.25, a position of 10 and a frame at 14 give 11. Pedals, steering and handbrake stay those
// of the earlier frame.
void CCarRecordings::BlendTowardsFrame(CVehicleEntity* vehicle, const uint8_t* frame, float f)
{
    CPlacementMatrix& m = vehicle->GetFullMatrix();
    const float g = 1.0f - f;
    const CVec3 right = FrameRight(frame);
    const CVec3 forward = FrameForward(frame);
    m.right = m.right * g + right * f;
    m.forward = m.forward * g + forward * f;
    m.up = m.up * g + CVec3::Cross(right, forward) * f;
    m.position = m.position * g + FramePosition(frame) * f;
    vehicle->moveSpeed = vehicle->moveSpeed * g + FrameVelocity(frame) * f;
}

void CCarRecordings::Update()
{
    for (int32_t s = 0; s < kSlotCount; ++s) {
        CCarPlaybackSlot& slot = slots[s];
        if (!slot.active)
            continue;
        CVehicleEntity* vehicle = slot.vehicle;
        // The vehicle is gone or wrecked: the slot is freed even when the AI steers it or playback
        // is paused. LetGo accepts the null.
        if (!vehicle || (vehicle->m_physicalFlags & kPhysWrecked)) {
            LetGo(vehicle);
            ReleaseSlot(s);
            continue;
        }
        if (slot.steeredByAI)
            continue;
        // The step is a quarter of the time since history[3]: 132 ms gives 33 ms at speed 1 and 66
        // ms at speed 2. A paused slot keeps its time but is still posed below.
        if (!slot.paused)
            slot.time += slot.speed * static_cast<float>(CFrameClock::gameTimeMs - CFrameClock::history[3]) * 0.25f;

        int32_t off = slot.frameOffset;
        // Goes on from the last offset, and only while a following frame exists. With times 0,
        // 100, 200, a time of 150 stops at offset 32 and blends by 0.5; 250 reaches offset 64,
        // which has no successor and ends the run.
        while (off + 2 * kFrame <= slot.size && static_cast<float>(FrameTime(slot.frames + off + kFrame)) < slot.time)
            off += kFrame;
        // Time can also run backwards, through a negative speed, so the offset is walked back too.
        while (off > 0 && slot.time < static_cast<float>(FrameTime(slot.frames + off)))
            off -= kFrame;
        slot.frameOffset = off;

        if (off + 2 * kFrame <= slot.size) {
            const uint8_t* a = slot.frames + off;
            const uint8_t* b = a + kFrame;
            const float ta = static_cast<float>(FrameTime(a));
            const float span = static_cast<float>(FrameTime(b)) - ta;
            ApplyFrame(vehicle, a, false);
            // Two frames of one time: the pose of the first.
            BlendTowardsFrame(vehicle, b, span > 0.0f ? (slot.time - ta) / span : 0.0f);
            if (vehicle->vehicleKind == 6)
                static_cast<CTrainEntity*>(vehicle)->PlaceOnTrack();
            vehicle->ResolveCollisions(false);
            vehicle->UpdateSectorLinks();
            vehicle->WritePlacementToRenderObject();
            vehicle->SyncRenderFrame();
            CTrainEntity::SweepAhead(vehicle->GetPosition(), kSweepRadius, vehicle, true);
        } else if (slot.loop) {
            // The vehicle keeps its last pose for this update; the next one starts again from the
            // first frame.
            slot.time = 0.0f;
            slot.frameOffset = 0;
        } else {
            StopPlayback(vehicle);
        }
    }
}
