/*
 * Stores animation keys in float or 16-bit form and samples them per bone. A clip's Prepare turns
 * packed keys into floats and registers the clip in a fixed pool of cache entries; when the pool
 * is full, the least recently used clip is packed again to make room. Clips marked
 * directCompressed skip the cache and are sampled from their packed keys. Key times start out
 * absolute and are turned into intervals once, when the length is computed, and the channels rely
 * on that. A channel is first positioned by a seek, then moved on by the advance methods, which
 * return a weighted sample.
 */
#include "Code/scene/AnimClip.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Code/Core/NameKey.h"
#include "Code/render/GameAlloc.h"
#include "Code/scene/AnimBlendAssociation.h"

// Saturates instead of overflowing and drops the fraction toward zero: 12.7 gives 12, 40000 gives
// 32767. The negated comparison also catches NaN, which becomes 0.
int16_t AnimQuantise(float value)
{
    if (!(value > -32768.0f))
        return value != value ? 0 : -32768;
    if (value > 32767.0f)
        return 32767;
    return static_cast<int16_t>(value);
}

namespace {

// A partial animation uses its own blend amount; the others are scaled by the common factor. An
// amount of 0.5 with a factor of 0.8 weighs 0.4, but 0.5 when partial.
inline float Weight(const CAnimBlendAssociation& drive, float normalise)
{
    return drive.blendAmount * ((drive.flags & ANIM_ASSOC_PARTIAL) ? 1.0f : normalise);
}

inline float DotQ(const CQuaternion& a, const CQuaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

// Angle of a pair and its reciprocal sine.
inline void PairAngle(float dot, float* angle, float* recipSin)
{
    // Rounding can push the dot product of two unit quaternions just past 1, where acos would
    // return NaN. An angle of 0 gets a reciprocal of 0 in place of a division by zero.
    if (dot > 1.0f)
        dot = 1.0f;
    else if (dot < -1.0f)
        dot = -1.0f;
    *angle = std::acos(dot);
    *recipSin = *angle != 0.0f ? 1.0f / std::sin(*angle) : 0.0f;
}

inline CVec3 Lerp(const CVec3& a, const CVec3& b, float f) { return a + (b - a) * f; }

inline CQuaternion Scaled(const CQuaternion& q, float w) { return CQuaternion(q.x * w, q.y * w, q.z * w, q.w * w); }

} // namespace

// CAnimSequence

void CAnimSequence::SetName(const char* name) { nameKey = NameKeyUpperCase(name); }

// Overwrites the low half of the name key and keeps the high half: 0x12345678 with bone 5 becomes
// 0x12340005. The cast to unsigned stops a negative id from spreading ones into the high half.
void CAnimSequence::SetBoneId(int16_t boneId)
{
    nameKey = (nameKey & 0xFFFF0000u) | static_cast<uint16_t>(boneId);
    flags |= ANIM_SEQ_BONE_ID;
}

// With sharedKeys the sequence points into memory it does not own and leaves the contents alone;
// otherwise it allocates a zeroed buffer of its own. On failure it is left with no keys and a
// count of 0.
bool CAnimSequence::SetNumKeys(int32_t count, bool translation, bool compressed, uint8_t* sharedKeys)
{
    // Must run before the flags are cleared, because the shared bit decides whether the old buffer
    // may be freed.
    FreeKeys();
    flags &= ~(ANIM_SEQ_TRANSLATION | ANIM_SEQ_COMPRESSED | ANIM_SEQ_SHARED_KEYS);
    numKeys = 0;
    if (count < 0 || count > INT16_MAX)
        return false;
    const size_t size = static_cast<size_t>(count) * KeySize(translation, compressed);
    if (sharedKeys) {
        keys = sharedKeys;
        flags |= ANIM_SEQ_SHARED_KEYS;
    } else {
        keys = static_cast<uint8_t*>(GameMalloc(size ? size : 1));
        if (!keys)
            return false;
        memset(keys, 0, size);
    }
    numKeys = static_cast<int16_t>(count);
    flags |= ANIM_SEQ_ROTATION;
    if (translation)
        flags |= ANIM_SEQ_TRANSLATION;
    if (compressed)
        flags |= ANIM_SEQ_COMPRESSED;
    return true;
}

// Shared keys are slices of one block for the whole clip, so they are only let go here; whoever
// holds the start of the block frees it once.
void CAnimSequence::FreeKeys()
{
    if (keys && !(flags & ANIM_SEQ_SHARED_KEYS))
        GameFree(keys);
    keys = nullptr;
}

CQuaternion CAnimSequence::UnpackRotation(int32_t i) const
{
    const int16_t* r = RotationCompressed(i);
    return CQuaternion(r[0] * kAnimRotationUnscale, r[1] * kAnimRotationUnscale, r[2] * kAnimRotationUnscale,
                       r[3] * kAnimRotationUnscale);
}

CVec3 CAnimSequence::UnpackTranslation(int32_t i) const
{
    const int16_t* t = TranslationCompressed(i);
    return CVec3(t[0] * kAnimTranslationUnscale, t[1] * kAnimTranslationUnscale, t[2] * kAnimTranslationUnscale);
}

// CAnimClipCache

CAnimClipCacheEntry CAnimClipCache::s_entries[kNumEntries];
// Both heads are sentinels of circular lists: an empty list is a head that points at itself, so
// inserting and unlinking need no null checks. In the used list the most recent entry follows the
// head and the oldest precedes it.
CAnimClipCacheEntry CAnimClipCache::s_used;
CAnimClipCacheEntry CAnimClipCache::s_free;
bool CAnimClipCache::s_initialised = false;

void CAnimClipCache::Init()
{
    // Clips still registered must forget their entries before the pool is relinked, or they would
    // point at entries given to other clips.
    if (s_initialised)
        Shutdown();
    s_used.next = s_used.prev = &s_used;
    s_free.next = s_free.prev = &s_free;
    for (CAnimClipCacheEntry& e : s_entries) {
        e.clip = nullptr;
        e.prev = s_free.prev;
        e.next = &s_free;
        s_free.prev->next = &e;
        s_free.prev = &e;
    }
    s_initialised = true;
}

// Detaches the clips without packing them, so their keys stay in float form.
void CAnimClipCache::Shutdown()
{
    if (!s_initialised)
        return;
    for (CAnimClipCacheEntry* e = s_used.next; e != &s_used; e = e->next)
        if (e->clip)
            e->clip->cacheEntry = nullptr;
    s_initialised = false;
}

// The first use sets up the pool. The returned entry is in neither list, and the caller has to put
// it into one.
CAnimClipCacheEntry* CAnimClipCache::TakeFree()
{
    if (!s_initialised)
        Init();
    CAnimClipCacheEntry* e = s_free.next;
    if (e == &s_free)
        return nullptr;
    Unlink(e);
    return e;
}

// The entry must already be unlinked. It goes to the front, so the next TakeFree returns this same
// entry.
void CAnimClipCache::PushFree(CAnimClipCacheEntry* e)
{
    e->clip = nullptr;
    e->next = s_free.next;
    e->prev = &s_free;
    s_free.next->prev = e;
    s_free.next = e;
}

void CAnimClipCache::AddToFront(CAnimClipCacheEntry* e)
{
    e->next = s_used.next;
    e->prev = &s_used;
    s_used.next->prev = e;
    s_used.next = e;
}

void CAnimClipCache::Unlink(CAnimClipCacheEntry* e)
{
    e->prev->next = e->next;
    e->next->prev = e->prev;
    // Linking the entry to itself makes a repeated Unlink harmless.
    e->next = e->prev = e;
}

CAnimClipCacheEntry* CAnimClipCache::LeastRecent()
{
    return s_initialised && s_used.prev != &s_used ? s_used.prev : nullptr;
}

CAnimClipCacheEntry* CAnimClipCache::MostRecent()
{
    return s_initialised && s_used.next != &s_used ? s_used.next : nullptr;
}

int32_t CAnimClipCache::UsedCount()
{
    if (!s_initialised)
        return 0;
    int32_t n = 0;
    for (const CAnimClipCacheEntry* e = s_used.next; e != &s_used; e = e->next)
        n++;
    return n;
}

// CAnimClip

void CAnimClip::SetName(const char* name) { nameKey = NameKeyUpperCase(name); }

bool CAnimClip::AllocateSequences(int32_t count)
{
    // Everything is reset first, so a clip whose allocation fails is empty rather than half old.
    Destroy();
    if (count < 0 || count > INT16_MAX)
        return false;
    if (count == 0)
        return true;
    void* block = GameMalloc(sizeof(CAnimSequence) * static_cast<size_t>(count));
    if (!block)
        return false;
    sequences = static_cast<CAnimSequence*>(block);
    for (int32_t i = 0; i < count; i++)
        new (&sequences[i]) CAnimSequence();
    numSequences = static_cast<int16_t>(count);
    return true;
}

void CAnimClip::FreeAllKeys()
{
    // The block's address is saved before the loop, since FreeKeys nulls it. Sequence 0 stands for
    // the whole clip: its slice starts at offset 0 in the blocks built by Decompress and
    // Recompress, so its pointer is the one to free.
    uint8_t* shared = numSequences > 0 && (sequences[0].flags & ANIM_SEQ_SHARED_KEYS) ? sequences[0].keys : nullptr;
    for (int32_t i = 0; i < numSequences; i++)
        sequences[i].FreeKeys();
    if (shared)
        GameFree(shared);
}

void CAnimClip::Destroy()
{
    // The cache entry goes first; otherwise the cache would later try to pack a clip that has no
    // sequences.
    if (cacheEntry)
        ReleaseCache();
    if (sequences) {
        FreeAllKeys();
        GameFree(sequences);
    }
    sequences = nullptr;
    numSequences = 0;
    compressed = 0;
    directCompressed = 0;
    length = 0.0f;
}

// A quaternion and its negative are the same rotation, but interpolating between opposite signs
// takes the long way round. Going upward, each key is compared with a neighbour whose sign is
// already settled.
void CAnimClip::AlignQuaternions()
{
    for (int32_t s = 0; s < numSequences; s++) {
        CAnimSequence& seq = sequences[s];
        if (seq.IsCompressed())
            continue;
        for (int32_t i = 1; i < seq.numKeys; i++) {
            CQuaternion& q = seq.Rotation(i);
            if (DotQ(seq.Rotation(i - 1), q) < 0.0f)
                q = CQuaternion(-q.x, -q.y, -q.z, -q.w);
        }
    }
}

// Takes the largest last key time as the length, then replaces absolute times by intervals: 0,
// 0.5, 1.25 become 0, 0.5, 0.75 with a length of 1.25. It must not run again on converted times,
// which is why callers test for a length of 0.
void CAnimClip::ComputeLength()
{
    length = 0.0f;
    for (int32_t s = 0; s < numSequences; s++) {
        CAnimSequence& seq = sequences[s];
        if (seq.numKeys <= 0 || seq.IsCompressed())
            continue;
        const float last = std::fabs(seq.Time(seq.numKeys - 1));
        if (last > length)
            length = last;
        // Runs from the end so that each subtraction still finds the absolute time of the key
        // before it.
        for (int32_t i = seq.numKeys - 1; i > 0; i--)
            seq.Time(i) = seq.Time(i) - seq.Time(i - 1);
    }
}

// The same conversion on packed times. The differences are taken in integer units, so no rounding
// is added.
void CAnimClip::ComputeLengthCompressed()
{
    length = 0.0f;
    for (int32_t s = 0; s < numSequences; s++) {
        CAnimSequence& seq = sequences[s];
        if (seq.numKeys <= 0 || !seq.IsCompressed())
            continue;
        const float last = std::fabs(seq.UnpackTime(seq.numKeys - 1));
        if (last > length)
            length = last;
        for (int32_t i = seq.numKeys - 1; i > 0; i--)
            seq.TimeCompressed(i) = static_cast<int16_t>(seq.TimeCompressed(i) - seq.TimeCompressed(i - 1));
    }
}

// Makes the clip ready for sampling and marks it as recently used. False means that memory ran
// out, either for this clip or for packing the one to be evicted.
bool CAnimClip::Prepare()
{
    if (directCompressed) {
        if (length == 0.0f)
            ComputeLengthCompressed();
        return true;
    }
    if (!compressed) {
        // A clip loaded with float keys has no entry and is never evicted; one that was unpacked
        // moves to the front of the used list.
        if (cacheEntry) {
            CAnimClipCache::Unlink(cacheEntry);
            CAnimClipCache::AddToFront(cacheEntry);
        }
        return true;
    }
    CAnimClipCacheEntry* entry = CAnimClipCache::TakeFree();
    if (!entry) {
        CAnimClipCacheEntry* oldest = CAnimClipCache::LeastRecent();
        if (!oldest)
            return false;
        CAnimClip* evicted = oldest->clip;
        // Packing needs a new block itself. If that fails, the old clip keeps its float keys and
        // its entry, and nothing has changed yet.
        if (evicted && !evicted->Recompress())
            return false;
        CAnimClipCache::Unlink(oldest);
        CAnimClipCache::PushFree(oldest);
        if (evicted)
            evicted->cacheEntry = nullptr;
        // Cannot come back empty, since the evicted entry was pushed to the free list just before.
        entry = CAnimClipCache::TakeFree();
    }
    entry->clip = this;
    CAnimClipCache::AddToFront(entry);
    cacheEntry = entry;
    if (!Decompress()) {
        ReleaseCache();
        return false;
    }
    return true;
}

// Builds one float block for all sequences and then drops the old storage. The block is allocated
// before anything is altered, so a failure leaves the clip as it was.
bool CAnimClip::Decompress()
{
    size_t total = 0;
    for (int32_t s = 0; s < numSequences; s++)
        total += static_cast<size_t>(sequences[s].numKeys) * CAnimSequence::KeySize(sequences[s].HasTranslation(), false);
    auto* block = static_cast<uint8_t*>(GameMalloc(total ? total : 1));
    if (!block)
        return false;
    // Remembered now because the loop redirects sequence 0. It can be freed only after the loop,
    // as later sequences still read their packed keys from it.
    uint8_t* oldShared =
        numSequences > 0 && (sequences[0].flags & ANIM_SEQ_SHARED_KEYS) ? sequences[0].keys : nullptr;
    size_t offset = 0;
    for (int32_t s = 0; s < numSequences; s++) {
        CAnimSequence& seq = sequences[s];
        uint8_t* slice = block + offset;
        const bool translation = seq.HasTranslation();
        const size_t floatSize = CAnimSequence::KeySize(translation, false);
        if (seq.IsCompressed()) {
            for (int32_t i = 0; i < seq.numKeys; i++) {
                // A float key holds the quaternion at byte 0, the time at 16 and, if present, the
                // translation at 20.
                uint8_t* dst = slice + static_cast<size_t>(i) * floatSize;
                const CQuaternion q = seq.UnpackRotation(i);
                const float time = seq.UnpackTime(i);
                memcpy(dst, &q, sizeof(q));
                memcpy(dst + 16, &time, sizeof(time));
                if (translation) {
                    const CVec3 t = seq.UnpackTranslation(i);
                    memcpy(dst + 20, &t, sizeof(t));
                }
            }
        } else if (seq.numKeys > 0) {
            memcpy(slice, seq.keys, static_cast<size_t>(seq.numKeys) * floatSize);
        }
        seq.FreeKeys();
        seq.keys = slice;
        // From here on the keys are a slice of the clip's block, so FreeKeys will not free them
        // one by one.
        seq.flags = static_cast<uint16_t>((seq.flags | ANIM_SEQ_SHARED_KEYS) & ~ANIM_SEQ_COMPRESSED);
        offset += static_cast<size_t>(seq.numKeys) * floatSize;
    }
    if (oldShared)
        GameFree(oldShared);
    compressed = 0;
    // Only the first unpacking finds absolute times. Recompress stores intervals and keeps the
    // length, so a later round must not convert them again.
    if (length == 0.0f) {
        AlignQuaternions();
        ComputeLength();
    }
    return true;
}

// The reverse of Decompress, with the same order of allocating, copying and freeing. The intervals
// and the length survive, but the keys lose precision to the 16-bit steps.
bool CAnimClip::Recompress()
{
    size_t total = 0;
    for (int32_t s = 0; s < numSequences; s++)
        total += static_cast<size_t>(sequences[s].numKeys) * CAnimSequence::KeySize(sequences[s].HasTranslation(), true);
    auto* block = static_cast<uint8_t*>(GameMalloc(total ? total : 1));
    if (!block)
        return false;
    uint8_t* oldShared =
        numSequences > 0 && (sequences[0].flags & ANIM_SEQ_SHARED_KEYS) ? sequences[0].keys : nullptr;
    size_t offset = 0;
    for (int32_t s = 0; s < numSequences; s++) {
        CAnimSequence& seq = sequences[s];
        uint8_t* slice = block + offset;
        const bool translation = seq.HasTranslation();
        const size_t packedSize = CAnimSequence::KeySize(translation, true);
        if (!seq.IsCompressed()) {
            for (int32_t i = 0; i < seq.numKeys; i++) {
                int16_t packed[8] = {};
                const CQuaternion& q = seq.Rotation(i);
                packed[0] = AnimQuantise(q.x * kAnimRotationScale);
                packed[1] = AnimQuantise(q.y * kAnimRotationScale);
                packed[2] = AnimQuantise(q.z * kAnimRotationScale);
                packed[3] = AnimQuantise(q.w * kAnimRotationScale);
                // Half a unit makes the time round to nearest, while the other values are cut off:
                // 3.7 units are stored as 4 here, but a rotation of 3.7 units as 3.
                packed[4] = AnimQuantise(seq.Time(i) * kAnimTimeScale + 0.5f);
                if (translation) {
                    const CVec3& t = seq.Translation(i);
                    packed[5] = AnimQuantise(t.x * kAnimTranslationScale);
                    packed[6] = AnimQuantise(t.y * kAnimTranslationScale);
                    packed[7] = AnimQuantise(t.z * kAnimTranslationScale);
                }
                // The copied size depends on the translation, so the last three values are left
                // out for rotation-only keys.
                memcpy(slice + static_cast<size_t>(i) * packedSize, packed, packedSize);
            }
        } else if (seq.numKeys > 0) {
            memcpy(slice, seq.keys, static_cast<size_t>(seq.numKeys) * packedSize);
        }
        seq.FreeKeys();
        seq.keys = slice;
        seq.flags |= ANIM_SEQ_COMPRESSED | ANIM_SEQ_SHARED_KEYS;
        offset += static_cast<size_t>(seq.numKeys) * packedSize;
    }
    if (oldShared)
        GameFree(oldShared);
    compressed = 1;
    return true;
}

// Gives up the entry and nothing more; the keys stay in their current form.
void CAnimClip::ReleaseCache()
{
    if (!cacheEntry)
        return;
    CAnimClipCache::Unlink(cacheEntry);
    CAnimClipCache::PushFree(cacheEntry);
    cacheEntry = nullptr;
}

// CAnimChannel, float keys

void CAnimChannel::PrepareSlerp()
{
    // Angle and reciprocal sine are kept per key pair, so they are worked out again just when the
    // pair changes and not at each sample.
    PairAngle(DotQ(sequence->Rotation(prevKey), sequence->Rotation(nextKey)), &slerpAngle, &recipSin);
}

int32_t CAnimChannel::Seek(float time, bool looping)
{
    if (!sequence || sequence->numKeys <= 0)
        return 0;
    const int32_t count = sequence->numKeys;
    if (count == 1) {
        nextKey = prevKey = 0;
        timeLeft = 0.0f;
        slerpAngle = 0.0f;
        recipSin = 0.0f;
        return 1;
    }
    int32_t prev = 0, next = 1;
    float d = sequence->Time(1);
    float lastWrap = INFINITY;
    while (d < time) {
        if (next + 1 >= count) {
            if (!looping) {
                prevKey = static_cast<int16_t>(prev);
                nextKey = static_cast<int16_t>(next);
                PrepareSlerp();
                // Nothing left of the last interval means a factor of 1, so the channel rests on
                // the final key.
                timeLeft = 0.0f;
                return 0;
            }
            // A cycle that took no time off can never reach the requested time.
            if (!(time < lastWrap)) {
                d = time;
                break;
            }
            // A time many cycles ahead (keys far closer together than the clip is long) skips the whole cycles
            // at once instead of walking them.
            if (lastWrap != INFINITY) {
                const float cycle = lastWrap - time;
                if (time > cycle)
                    time -= cycle * std::floor(time / cycle);
            }
            lastWrap = time;
            next = 0;
        }
        time -= d;
        prev = next;
        next = next + 1;
        d = sequence->Time(next);
    }
    prevKey = static_cast<int16_t>(prev);
    nextKey = static_cast<int16_t>(next);
    timeLeft = d - time;
    PrepareSlerp();
    return 1;
}

namespace {

// These three helpers pick the key format at compile time, so the cursor code below is written
// once for float and packed keys.
template <bool Compressed> float KeyTime(const CAnimSequence* s, int32_t i)
{
    if constexpr (Compressed)
        return s->UnpackTime(i);
    else
        return s->Time(i);
}

template <bool Compressed> CVec3 KeyTranslation(const CAnimSequence* s, int32_t i)
{
    if constexpr (Compressed)
        return s->UnpackTranslation(i);
    else
        return s->Translation(i);
}

template <bool Compressed> CQuaternion KeyRotation(const CAnimSequence* s, int32_t i)
{
    if constexpr (Compressed)
        return s->UnpackRotation(i);
    else
        return s->Rotation(i);
}

} // namespace

// Called when the current interval is used up. The overshoot carries over: with -0.1 left and a
// next interval of 0.25, 0.15 remains. Returns whether the walk passed the end of the sequence;
// with fewer than two keys there is nowhere to go.
template <bool Compressed> bool CAnimChannel::NextKeyOf(bool looping)
{
    const int32_t count = sequence->numKeys;
    if (count < 2)
        return false;
    bool wrapped = false;
    int32_t next = nextKey;
    float lastWrap = -INFINITY;
    while (timeLeft <= 0.0f) {
        next++;
        if (next >= count) {
            if (!looping) {
                // Holds the last key; the zero left over makes FactorOf return 1 for any nonzero
                // interval.
                next = count - 1;
                timeLeft = 0.0f;
                break;
            }
            // A whole cycle of zero intervals would never end the walk.
            if (wrapped && !(timeLeft > lastWrap)) {
                timeLeft = 0.0f;
                next = 0;
                break;
            }
            // A step of many cycles (keys far closer together than the step) skips the whole cycles at once.
            if (wrapped) {
                // The rise between two wraps is the length of a cycle. With -10.2 at the first
                // wrap and -9.7 at the second it is 0.5; 19 whole cycles fit into 9.7, so the time
                // jumps to -0.2 and the walk goes on from there.
                const float cycle = timeLeft - lastWrap;
                if (-timeLeft > cycle)
                    timeLeft += cycle * std::floor(-timeLeft / cycle);
            }
            lastWrap = timeLeft;
            next = 0;
            wrapped = true;
        }
        timeLeft += KeyTime<Compressed>(sequence, next);
    }
    nextKey = static_cast<int16_t>(next);
    // After a wrap the pair runs from the last key to key 0, and the interval stored at key 0
    // times that step.
    prevKey = static_cast<int16_t>(next == 0 ? count - 1 : next - 1);
    if constexpr (Compressed)
        PrepareSlerpCompressed();
    else
        PrepareSlerp();
    return wrapped;
}

// Gives 0 at prevKey and 1 at nextKey: an interval of 0.75 with 0.45 left yields 0.4. An interval
// of zero would divide by zero and therefore counts as 0.
template <bool Compressed> float CAnimChannel::FactorOf() const
{
    const float interval = KeyTime<Compressed>(sequence, nextKey);
    return interval != 0.0f ? (interval - timeLeft) / interval : 0.0f;
}

// Moves the cursor by the association's time step and returns the sample multiplied by its weight.
// The result tells whether the clip wrapped, not whether there is a sample.
template <bool Compressed> bool CAnimChannel::AdvanceOf(float normalise, CAnimChannelSample* out)
{
    const CAnimBlendAssociation& drive = *association;
    // Zeroed before any return, so a caller that adds up samples gets nothing from a channel
    // without one.
    out->rotation = CQuaternion(0.0f, 0.0f, 0.0f, 0.0f);
    out->translation = CVec3(0.0f, 0.0f, 0.0f);
    if (!sequence || sequence->numKeys <= 0 || nextKey < 0)
        return false;
    bool wrapped = false;
    if (drive.flags & ANIM_ASSOC_PLAYING) {
        // The cursor moves even at zero weight; otherwise a clip that fades in later would lag
        // behind its association's time.
        timeLeft -= drive.timeStep;
        if (timeLeft <= 0.0f)
            wrapped = NextKeyOf<Compressed>((drive.flags & ANIM_ASSOC_LOOPING) != 0);
    }
    const float w = Weight(drive, normalise);
    if (w <= 0.0f)
        return wrapped;
    const float f = FactorOf<Compressed>();
    if (sequence->HasTranslation())
        out->translation =
            Lerp(KeyTranslation<Compressed>(sequence, prevKey), KeyTranslation<Compressed>(sequence, nextKey), f) * w;
    CQuaternion q;
    CQuaternion::Slerp(q, KeyRotation<Compressed>(sequence, prevKey), KeyRotation<Compressed>(sequence, nextKey),
                       slerpAngle, recipSin, f);
    // The weight stays in the quaternion's length, so the rotation is not a unit quaternion below
    // full weight.
    out->rotation = Scaled(q, w);
    return wrapped;
}

// Reads the translation at the cursor without moving it, weighted as in AdvanceOf. Zero when the
// sequence has no translation or the weight is not positive.
template <bool Compressed> CVec3 CAnimChannel::TranslationOf(float normalise) const
{
    const float w = Weight(*association, normalise);
    if (!sequence || !sequence->HasTranslation() || w <= 0.0f || nextKey < 0)
        return CVec3(0.0f, 0.0f, 0.0f);
    return Lerp(KeyTranslation<Compressed>(sequence, prevKey), KeyTranslation<Compressed>(sequence, nextKey),
                FactorOf<Compressed>()) * w;
}

// Reads the final key directly, so the cursor need not be positioned.
template <bool Compressed> CVec3 CAnimChannel::EndTranslationOf(float normalise) const
{
    const float w = Weight(*association, normalise);
    if (!sequence || !sequence->HasTranslation() || w <= 0.0f || sequence->numKeys <= 0)
        return CVec3(0.0f, 0.0f, 0.0f);
    return KeyTranslation<Compressed>(sequence, sequence->numKeys - 1) * w;
}

// The plain names read float keys and those ending in Compressed read packed ones. The caller must
// choose by the clip's directCompressed, since the same bytes are laid out differently in the two
// forms.
bool CAnimChannel::NextKey(bool looping) { return NextKeyOf<false>(looping); }
float CAnimChannel::GetFactor() const { return FactorOf<false>(); }
bool CAnimChannel::Advance(float normalise, CAnimChannelSample* out) { return AdvanceOf<false>(normalise, out); }

CVec3 CAnimChannel::GetTranslation(float normalise) const { return TranslationOf<false>(normalise); }
CVec3 CAnimChannel::GetEndTranslation(float normalise) const { return EndTranslationOf<false>(normalise); }

// CAnimChannel, 16-bit keys

void CAnimChannel::PrepareSlerpCompressed()
{
    const CQuaternion a = sequence->UnpackRotation(prevKey);
    CQuaternion b = sequence->UnpackRotation(nextKey);
    float dot = DotQ(a, b);
    if (dot < 0.0f) {
        // The flipped sign is written back to the clip's key, because AdvanceOf unpacks it again
        // at each sample and must see the sign that the angle was computed for.
        int16_t* r = sequence->RotationCompressed(nextKey);
        for (int k = 0; k < 4; k++)
            r[k] = static_cast<int16_t>(-r[k]);
        // Negating one quaternion negates the dot product, so there is no need to unpack the key
        // again.
        dot = -dot;
    }
    PairAngle(dot, &slerpAngle, &recipSin);
}

// Takes no time argument: the cursor goes to the first pair with its whole interval ahead. With a
// single key both ends are key 0 and nothing is left.
void CAnimChannel::SeekCompressed()
{
    if (!sequence || sequence->numKeys <= 0)
        return;
    prevKey = 0;
    if (sequence->numKeys == 1) {
        nextKey = 0;
        timeLeft = 0.0f;
    } else {
        nextKey = 1;
        timeLeft = sequence->UnpackTime(1);
    }
    PrepareSlerpCompressed();
}

bool CAnimChannel::NextKeyCompressed(bool looping) { return NextKeyOf<true>(looping); }
float CAnimChannel::GetFactorCompressed() const { return FactorOf<true>(); }
bool CAnimChannel::AdvanceCompressed(float normalise, CAnimChannelSample* out) { return AdvanceOf<true>(normalise, out); }

CVec3 CAnimChannel::GetTranslationCompressed(float normalise) const { return TranslationOf<true>(normalise); }
CVec3 CAnimChannel::GetEndTranslationCompressed(float normalise) const { return EndTranslationOf<true>(normalise); }
