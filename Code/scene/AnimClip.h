#pragma once
#include <cstddef>
#include <cstdint>

#include "Code/Core/Quaternion.h"
#include "Code/Core/Vec3.h"

// Animation clips: named sets of bone tracks of rotation keys with optional translation, held in float or 16-bit
// form; the cache that keeps at most 50 compressed clips expanded; and the per-bone playback cursor.

struct CAnimBlendAssociation;
class CAnimClip;

// Key layouts, packed one after another.
struct CAnimKeyRot {
    CQuaternion rotation;
    float time;
};
struct CAnimKeyRotTrans {
    CQuaternion rotation;
    float time;
    CVec3 translation;
};
struct CAnimKeyRotCompressed {
    int16_t rotation[4];   // x 4096
    int16_t time;          // x 60
};
struct CAnimKeyRotTransCompressed {
    int16_t rotation[4];
    int16_t time;
    int16_t translation[3];   // x 1024
};
static_assert(sizeof(CAnimKeyRot) == 20 && sizeof(CAnimKeyRotTrans) == 32);
static_assert(sizeof(CAnimKeyRotCompressed) == 10 && sizeof(CAnimKeyRotTransCompressed) == 16);

constexpr float kAnimRotationScale = 4096.0f;
constexpr float kAnimTimeScale = 60.0f;
constexpr float kAnimTranslationScale = 1024.0f;
constexpr float kAnimRotationUnscale = 0.00024414063f;
constexpr float kAnimTimeUnscale = 0.016666668f;
constexpr float kAnimTranslationUnscale = 0.0009765625f;

// Quantisation of one value: the integer part, kept within 16 bits.
int16_t AnimQuantise(float value);

enum : uint16_t {
    ANIM_SEQ_ROTATION = 0x01,
    ANIM_SEQ_TRANSLATION = 0x02,
    ANIM_SEQ_COMPRESSED = 0x04,
    ANIM_SEQ_SHARED_KEYS = 0x08,   // the keys lie in the clip's block, which starts at the first sequence's keys
    ANIM_SEQ_BONE_ID = 0x10,
};

class CAnimSequence {
public:
    uint32_t nameKey;   // NameKeyUpperCase of the bone name; the low half holds the bone id under ANIM_SEQ_BONE_ID
    uint16_t flags;
    int16_t numKeys;
    uint8_t* keys;

    CAnimSequence() : nameKey(0xFFFFu), flags(0), numKeys(0), keys(nullptr) {}

    void SetName(const char* name);
    void SetBoneId(int16_t boneId);
    int16_t GetBoneId() const { return static_cast<int16_t>(nameKey & 0xFFFFu); }
    bool HasTranslation() const { return (flags & ANIM_SEQ_TRANSLATION) != 0; }
    bool IsCompressed() const { return (flags & ANIM_SEQ_COMPRESSED) != 0; }
    size_t KeySize() const { return KeySize(HasTranslation(), IsCompressed()); }
    static size_t KeySize(bool translation, bool compressed)
    {
        return compressed ? (translation ? 16 : 10) : (translation ? 32 : 20);
    }

    // Keys in the given layout: into `sharedKeys` when given (not owned), else a block of the sequence's own.
    // False (and no keys) when the count is negative or the block cannot be allocated.
    bool SetNumKeys(int32_t count, bool translation, bool compressed, uint8_t* sharedKeys = nullptr);
    // Frees the keys unless they lie in the shared block.
    void FreeKeys();

    uint8_t* KeyAt(int32_t i) const { return keys + static_cast<size_t>(i) * KeySize(); }
    // Float keys.
    CQuaternion& Rotation(int32_t i) const { return *reinterpret_cast<CQuaternion*>(KeyAt(i)); }
    float& Time(int32_t i) const { return *reinterpret_cast<float*>(KeyAt(i) + 16); }
    CVec3& Translation(int32_t i) const { return *reinterpret_cast<CVec3*>(KeyAt(i) + 20); }
    // 16-bit keys.
    int16_t* RotationCompressed(int32_t i) const { return reinterpret_cast<int16_t*>(KeyAt(i)); }
    int16_t& TimeCompressed(int32_t i) const { return *reinterpret_cast<int16_t*>(KeyAt(i) + 8); }
    int16_t* TranslationCompressed(int32_t i) const { return reinterpret_cast<int16_t*>(KeyAt(i) + 10); }
    CQuaternion UnpackRotation(int32_t i) const;
    CVec3 UnpackTranslation(int32_t i) const;
    float UnpackTime(int32_t i) const { return TimeCompressed(i) * kAnimTimeUnscale; }
};

struct CAnimClipCacheEntry {
    CAnimClip* clip;
    CAnimClipCacheEntry* next;
    CAnimClipCacheEntry* prev;
};

// The expanded compressed clips: 50 entries on a free list and a used list from most to least recently used.
class CAnimClipCache {
public:
    static constexpr int32_t kNumEntries = 50;

    // Puts every entry on the free list (the animation library's start-up).
    static void Init();
    // Forgets every expanded clip (their cache links are cleared; the clips stay expanded).
    static void Shutdown();
    static CAnimClipCacheEntry* TakeFree();
    static void PushFree(CAnimClipCacheEntry* entry);
    static void AddToFront(CAnimClipCacheEntry* entry);
    static void Unlink(CAnimClipCacheEntry* entry);
    static CAnimClipCacheEntry* LeastRecent();
    static CAnimClipCacheEntry* MostRecent();
    static int32_t UsedCount();

private:
    static CAnimClipCacheEntry s_entries[kNumEntries];
    static CAnimClipCacheEntry s_used;   // list heads
    static CAnimClipCacheEntry s_free;
    static bool s_initialised;
};

class CAnimClip {
public:
    uint32_t nameKey;
    CAnimSequence* sequences;
    int16_t numSequences;
    uint8_t compressed;         // keys held in 16-bit form
    uint8_t directCompressed;   // played straight from the 16-bit keys; never cached
    int32_t blockIndex;         // owning animation block, -1 none
    float length;               // seconds; 0 until computed
    CAnimClipCacheEntry* cacheEntry;

    CAnimClip() : nameKey(0), sequences(nullptr), numSequences(0), compressed(0), directCompressed(0), blockIndex(-1),
                  length(0.0f), cacheEntry(nullptr) {}

    void SetName(const char* name);
    // A fresh array of `count` sequences; false when it cannot be allocated.
    bool AllocateSequences(int32_t count);
    // Releases the cache entry, the keys and the sequence array; back to a fresh slot's state but for the name.
    void Destroy();

    // Load-time normalisation of float keys.
    void AlignQuaternions();
    void ComputeLength();
    void ComputeLengthCompressed();

    // Before playing: makes a compressed clip's float keys available (expanding it into the cache) or marks an
    // expanded one as recently used. False when the expanded keys cannot be allocated (the clip stays compressed).
    bool Prepare();
    bool Decompress();
    bool Recompress();
    void ReleaseCache();

private:
    void FreeAllKeys();
};

// Association flags a channel reads.
enum : uint16_t {
    ANIM_ASSOC_PLAYING = 0x01,
    ANIM_ASSOC_LOOPING = 0x02,
    ANIM_ASSOC_PARTIAL = 0x10,
};

// One bone's weighted contribution.
struct CAnimChannelSample {
    CQuaternion rotation;
    CVec3 translation;
};

class CAnimChannel {
public:
    float slerpAngle;
    float recipSin;
    int16_t nextKey;
    int16_t prevKey;
    float timeLeft;
    CAnimSequence* sequence;
    CAnimBlendAssociation* association;

    CAnimChannel() : slerpAngle(0.0f), recipSin(0.0f), nextKey(-1), prevKey(-1), timeLeft(0.0f), sequence(nullptr),
                     association(nullptr) {}

    // Float keys. Seek answers 0 when the sequence has no keys or a non-looping cursor stopped at the end.
    int32_t Seek(float time, bool looping);
    bool NextKey(bool looping);
    void PrepareSlerp();
    // Moves the cursor by the association's time step (while it plays) and writes the sample weighted by its blend
    // amount; true on a wrap.
    bool Advance(float normalise, CAnimChannelSample* out);
    CVec3 GetTranslation(float normalise) const;
    CVec3 GetEndTranslation(float normalise) const;

    // Direct-compressed keys.
    void SeekCompressed();
    bool NextKeyCompressed(bool looping);
    void PrepareSlerpCompressed();
    bool AdvanceCompressed(float normalise, CAnimChannelSample* out);
    CVec3 GetTranslationCompressed(float normalise) const;
    CVec3 GetEndTranslationCompressed(float normalise) const;

    // Interpolation factor between the previous and the next key (0 for a zero interval).
    float GetFactor() const;
    float GetFactorCompressed() const;

private:
    // One walk for both key layouts; the layout only changes how a key is read.
    template <bool Compressed> bool NextKeyOf(bool looping);
    template <bool Compressed> float FactorOf() const;
    template <bool Compressed> bool AdvanceOf(float normalise, CAnimChannelSample* out);
    template <bool Compressed> CVec3 TranslationOf(float normalise) const;
    template <bool Compressed> CVec3 EndTranslationOf(float normalise) const;
};
