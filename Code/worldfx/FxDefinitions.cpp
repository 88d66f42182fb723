/*
 * Parses text definitions of particle effects into blueprints held in one bump-allocated pool, and
 * evaluates the key-framed tracks inside them. Control runs from LoadFile, which makes the texture
 * dictionary current, through ReadDefinitions and LoadSystem down to the emitter, modifier-list
 * and key-track loaders. They share one line reader and consume the file strictly in order, so
 * each must read exactly the lines its version of the format holds. Once the reader has failed,
 * Skip refuses to go on, the loaders unwind, and ReadDefinitions rolls the pool and the blueprint
 * list back to where they stood.
 */
#include "Code/worldfx/FxDefinitions.h"

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Code/Core/FileAccess.h"
#include "Code/Core/NameKey.h"
#include "Code/render/GameAlloc.h"
#include "Code/render/TextureDictPool.h"
#include "Code/scene/SgTexture.h"

namespace {

// Key counts are stored in an int8_t, and 127 is the largest that fits.
constexpr int32_t kMaxKeys = 127;
// With at most 255 entries the highest index is 254, which leaves 255 free to mean "none found
// yet" while a list loads.
constexpr int32_t kMaxModifiers = 255;   // the group indices are bytes

// Label as it stands in the file (colon included, since whole words are compared), type id, key
// encoding and channel count. The high bits of the id give the group: 0x2000 marks movement and
// 0x4000 or 0x8000 render, as tested in CFxModifierList::Load.
const CFxModifierKind kKinds[] = {
    {"FX_INFO_EMRATE_DATA:", 0x1001, CFxKeyEncoding::Float, 1},
    {"FX_INFO_EMSIZE_DATA:", 0x1004, CFxKeyEncoding::Fixed1000, 7},
    {"FX_INFO_EMSPEED_DATA:", 0x1008, CFxKeyEncoding::Fixed1000, 2},
    {"FX_INFO_EMDIR_DATA:", 0x1010, CFxKeyEncoding::Fixed1000, 3},
    {"FX_INFO_EMANGLE_DATA:", 0x1020, CFxKeyEncoding::Float, 2},
    {"FX_INFO_EMLIFE_DATA:", 0x1040, CFxKeyEncoding::Unsigned256, 2},
    {"FX_INFO_EMPOS_DATA:", 0x1080, CFxKeyEncoding::Float, 3},
    {"FX_INFO_EMWEATHER_DATA:", 0x1100, CFxKeyEncoding::Float, 4},
    {"FX_INFO_EMROTATION_DATA:", 0x1200, CFxKeyEncoding::Float, 2},
    {"FX_INFO_NOISE_DATA:", 0x2001, CFxKeyEncoding::Fixed1000, 1},
    {"FX_INFO_FORCE_DATA:", 0x2002, CFxKeyEncoding::Fixed1000, 3},
    {"FX_INFO_FRICTION_DATA:", 0x2004, CFxKeyEncoding::Fixed1000, 1},
    {"FX_INFO_ATTRACTPT_DATA:", 0x2008, CFxKeyEncoding::Fixed1000, 4},
    {"FX_INFO_ATTRACTLINE_DATA:", 0x2010, CFxKeyEncoding::Fixed1000, 7},
    {"FX_INFO_GROUNDCOLLIDE_DATA:", 0x2020, CFxKeyEncoding::Fixed1000, 3},
    {"FX_INFO_WIND_DATA:", 0x2040, CFxKeyEncoding::Fixed1000, 1},
    {"FX_INFO_JITTER_DATA:", 0x2080, CFxKeyEncoding::Fixed1000, 1},
    {"FX_INFO_ROTSPEED_DATA:", 0x2100, CFxKeyEncoding::Float, 4},
    {"FX_INFO_FLOAT_DATA:", 0x2200, CFxKeyEncoding::Float, 0},
    {"FX_INFO_UNDERWATER_DATA:", 0x2400, CFxKeyEncoding::Unsigned256, 0},
    {"FX_INFO_COLOUR_DATA:", 0x4001, CFxKeyEncoding::Unsigned256, 4},
    {"FX_INFO_SIZE_DATA:", 0x4002, CFxKeyEncoding::Fixed1000, 4},
    {"FX_INFO_SPRITERECT_DATA:", 0x4004, CFxKeyEncoding::Fixed128, 4},
    {"FX_INFO_HEATHAZE_DATA:", 0x4008, CFxKeyEncoding::Fixed128, 0},
    {"FX_INFO_TRAIL_DATA:", 0x4010, CFxKeyEncoding::Unsigned256, 2},
    {"FX_INFO_FLAT_DATA:", 0x4020, CFxKeyEncoding::Float, 9},
    {"FX_INFO_DIR_DATA:", 0x4040, CFxKeyEncoding::Float, 3},
    {"FX_INFO_ANIMTEX_DATA:", 0x4080, CFxKeyEncoding::Fixed1000, 1},
    {"FX_INFO_COLOURRANGE_DATA:", 0x4100, CFxKeyEncoding::Unsigned256, 7},
    {"FX_INFO_SELFLIT_DATA:", 0x4200, CFxKeyEncoding::Unsigned256, 0},
    {"FX_INFO_COLOURBRIGHT_DATA:", 0x4400, CFxKeyEncoding::Unsigned256, 5},
    {"FX_INFO_SMOKE_DATA:", 0x8001, CFxKeyEncoding::Unsigned256, 8},
};

// Carriage return and line feed count as blanks, so a line ending never becomes part of a word.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The n-th blank-separated word of a line: start and length, or false when the line has fewer words.
bool FindWord(const char* line, int32_t n, const char*& start, size_t& length)
{
    const char* p = line;
    // Ends either at word n or at the terminator. The result points into the line and is not
    // terminated: word 1 of "LENGTH: 2.5" is start at the '2' with length 3.
    for (int32_t i = 0;; ++i) {
        while (*p && IsBlank(*p))
            ++p;
        if (!*p)
            return false;
        const char* w = p;
        while (*p && !IsBlank(*p))
            ++p;
        if (i == n) {
            start = w;
            length = static_cast<size_t>(p - w);
            return true;
        }
    }
}

} // namespace

// Truncates toward zero, then clamps to low..high. NaN gives 0 whatever the range. 300.0 * 256 =
// 76800 with limits 0 and 65535 gives 65535.
int32_t FxSaturate(double value, int32_t low, int32_t high)
{
    if (std::isnan(value))
        return 0;
    const double t = std::trunc(value);
    // The limits are compared as doubles before the cast, because converting an out-of-range
    // double to int32_t is undefined. Infinities are caught here as well.
    if (t <= low)
        return low;
    if (t >= high)
        return high;
    return static_cast<int32_t>(t);
}

// Any earlier block is released first, so pointers taken from it become invalid. The block is
// zeroed here because Allocate does not clear what it hands out. When the allocation fails the
// size stays 0 and Allocate answers null.
void CFxMemoryPool::Init(int32_t bytes)
{
    Shutdown();
    base = static_cast<uint8_t*>(GameMalloc(static_cast<size_t>(bytes)));
    if (base)
        std::memset(base, 0, static_cast<size_t>(bytes));
    size = base ? bytes : 0;
    used = 0;
}

void CFxMemoryPool::Shutdown()
{
    if (base)
        GameFree(base);
    base = nullptr;
    size = 0;
    used = 0;
}

// Hands out the next aligned piece of the block; single pieces are never given back. The offset is
// what gets rounded up, so a piece is aligned only as far as the base is: used = 5 with alignment
// 4 starts at (5 + 3) / 4 * 4 = 8. A request that does not fit returns null and leaves used
// unchanged.
void* CFxMemoryPool::Allocate(int32_t bytes, int32_t alignment)
{
    if (!base || bytes < 0 || alignment <= 0)
        return nullptr;
    // 64-bit arithmetic keeps the rounding and the size check from overflowing.
    const int64_t start = (static_cast<int64_t>(used) + alignment - 1) / alignment * alignment;
    if (start + bytes > size)
        return nullptr;
    used = static_cast<int32_t>(start + bytes);
    return base + start;
}

// Reaching the end of the file is not a failure here, which lets ReadDefinitions use it as the
// normal end of the list. The buffer is emptied first so that a failed read leaves no text of the
// previous line.
bool CFxLineReader::Next()
{
    line[0] = '\0';
    return CFileAccess::GetTextLine(file, line, static_cast<int32_t>(sizeof(line))) != 0;
}

// Advances one line inside a definition, where running out of lines is a failure. After an earlier
// failure it reads nothing more.
bool CFxLineReader::Skip()
{
    if (failed)
        return false;
    return Next() ? true : Fail();
}

// Copies the n-th word of the current line; out must hold 32 bytes. A word longer than 31
// characters fails instead of being cut.
bool CFxLineReader::Word(int32_t n, char* out)
{
    const char* start = nullptr;
    size_t length = 0;
    if (!FindWord(line, n, start, length) || length > 31)
        return Fail();
    std::memcpy(out, start, length);
    out[length] = '\0';
    return true;
}

// Leading digits are enough: "12abc" gives 12, and only a word with no number at its start fails.
// The saturation matters where long is wider than 32 bits.
bool CFxLineReader::Int(int32_t n, int32_t& out)
{
    char word[32];
    if (!Word(n, word))
        return false;
    char* end = nullptr;
    const long value = std::strtol(word, &end, 10);
    if (end == word)
        return Fail();
    out = FxSaturate(static_cast<double>(value), INT32_MIN, INT32_MAX);
    return true;
}

bool CFxLineReader::Float(int32_t n, float& out)
{
    char word[32];
    if (!Word(n, word))
        return false;
    char* end = nullptr;
    out = std::strtof(word, &end);
    return end != word ? true : Fail();
}

// These three move to the next line and take word 1, the value after the label. The label itself
// is not compared, so the order of the calls has to follow the order of the lines in the file.
bool CFxLineReader::ReadInt(int32_t& out) { return Skip() && Int(1, out); }
bool CFxLineReader::ReadFloat(float& out) { return Skip() && Float(1, out); }
bool CFxLineReader::ReadWord(char* out) { return Skip() && Word(1, out); }

// Reads count values from a single line, starting after its label.
bool CFxLineReader::ReadFloats(float* out, int32_t count)
{
    if (!Skip())
        return false;
    for (int32_t i = 0; i < count; ++i) {
        if (!Float(i + 1, out[i]))
            return false;
    }
    return true;
}

// Reads, per channel, two skipped lines, the loop flag and the key count, then per key one skipped
// line, a time and a value. channelCount must be set beforehand. Every channel writes the loop
// flag and the shared times again, so those of the last channel stand.
bool CFxKeyTrack::LoadBodies(CFxLineReader& reader, CFxMemoryPool& pool, int32_t valueBytes)
{
    for (int32_t c = 0; c < channelCount; ++c) {
        int32_t loopFlag = 0, keys = 0;
        if (!reader.Skip() || !reader.Skip() || !reader.ReadInt(loopFlag) || !reader.ReadInt(keys))
            return false;
        // The key times are shared and sized by the first channel.
        if (keys < 1 || keys > kMaxKeys || (c > 0 && keys != keyCount))
            return reader.Fail();
        loop = loopFlag != 0 ? 1 : 0;
        keyCount = static_cast<int8_t>(keys);
        if (c == 0 && !(keyTimes = pool.Array<uint16_t>(keys)))
            return reader.Fail();
        // The value width doubles as the alignment, so each array suits the type that Store and
        // Value cast it to.
        void* values = pool.Allocate(valueBytes * keys, valueBytes);
        if (!values)
            return reader.Fail();
        channels[c] = values;
        for (int32_t k = 0; k < keys; ++k) {
            float time = 0.0f, value = 0.0f;
            if (!reader.Skip() || !reader.ReadFloat(time) || !reader.ReadFloat(value))
                return false;
            // Times are kept in 1/256 steps: 2.5 becomes 640, and anything above about 255.996 is
            // held at 65535.
            keyTimes[k] = static_cast<uint16_t>(FxSaturate(static_cast<double>(time) * 256.0, 0, 65535));
            Store(values, k, value);
        }
    }
    return true;
}

// The width each Load passes on must match the element type used by the same class's Store and
// Value.
bool CFxKeyTrackFloat::Load(CFxLineReader& reader, CFxMemoryPool& pool)
{
    return LoadBodies(reader, pool, static_cast<int32_t>(sizeof(float)));
}
bool CFxKeyTrackUnsigned256::Load(CFxLineReader& reader, CFxMemoryPool& pool)
{
    return LoadBodies(reader, pool, static_cast<int32_t>(sizeof(uint16_t)));
}
bool CFxKeyTrackFixed1000::Load(CFxLineReader& reader, CFxMemoryPool& pool)
{
    return LoadBodies(reader, pool, static_cast<int32_t>(sizeof(int16_t)));
}
bool CFxKeyTrackFixed128::Load(CFxLineReader& reader, CFxMemoryPool& pool)
{
    return LoadBodies(reader, pool, static_cast<int32_t>(sizeof(int16_t)));
}

void CFxKeyTrackFloat::Store(void* values, int32_t key, float value) { static_cast<float*>(values)[key] = value; }
// Holds 0 to about 255.996 in steps of 1/256; negative values become 0. 0.5 is stored as 128.
void CFxKeyTrackUnsigned256::Store(void* values, int32_t key, float value)
{
    static_cast<uint16_t*>(values)[key] = static_cast<uint16_t>(FxSaturate(static_cast<double>(value) * 256.0, 0, 65535));
}
// Holds -32.768 to 32.767 in steps of 1/1000.
void CFxKeyTrackFixed1000::Store(void* values, int32_t key, float value)
{
    static_cast<int16_t*>(values)[key] =
        static_cast<int16_t>(FxSaturate(static_cast<double>(value) * 1000.0, -32768, 32767));
}
// Holds -256 to about 255.99 in steps of 1/128.
void CFxKeyTrackFixed128::Store(void* values, int32_t key, float value)
{
    static_cast<int16_t*>(values)[key] =
        static_cast<int16_t>(FxSaturate(static_cast<double>(value) * 128.0, -32768, 32767));
}

float CFxKeyTrackFloat::Value(int32_t channel, int32_t key) const
{
    return static_cast<const float*>(channels[channel])[key];
}
// Like its counterparts below, divides by the factor that Store multiplied by; the two must change
// together.
float CFxKeyTrackUnsigned256::Value(int32_t channel, int32_t key) const
{
    return static_cast<float>(static_cast<const uint16_t*>(channels[channel])[key]) / 256.0f;
}
float CFxKeyTrackFixed1000::Value(int32_t channel, int32_t key) const
{
    return static_cast<float>(static_cast<const int16_t*>(channels[channel])[key]) / 1000.0f;
}
float CFxKeyTrackFixed128::Value(int32_t channel, int32_t key) const
{
    return static_cast<float>(static_cast<const int16_t*>(channels[channel])[key]) / 128.0f;
}

// Finds the first key later than t and blends linearly from the one before it: keys at 0 and 2
// with values 10 and 20 give 12.5 at t = 0.5. From the last key on, the last value holds. Before
// the first key the first segment is extended backwards.
float CFxKeyTrack::Interpolate(int32_t channel, float t) const
{
    for (int32_t i = 1; i < keyCount; ++i) {
        const float t1 = KeyTime(i);
        if (t1 > t) {
            const float t0 = KeyTime(i - 1);
            const float v0 = Value(channel, i - 1), v1 = Value(channel, i);
            // A segment between equal times yields its later value.
            if (t1 == t0)
                return v1;
            return v0 + (t - t0) / (t1 - t0) * (v1 - v0);
        }
    }
    return Value(channel, keyCount - 1);
}

// Writes channelCount values to out, all for the same moment. Needs at least one key, which
// LoadBodies ensures.
void CFxKeyTrack::Evaluate(float t, float* out) const
{
    if (keyCount == 1) {
        for (int32_t c = 0; c < channelCount; ++c)
            out[c] = Value(c, 0);
        return;
    }
    if (loop) {
        const float last = KeyTime(keyCount - 1);
        // With the last key at time zero there is no period to wrap by, and the division below
        // would be by zero.
        if (last <= 0.0f) {
            for (int32_t c = 0; c < channelCount; ++c)
                out[c] = Value(c, 0);
            return;
        }
        // Wraps t into one period, which is the time of the last key: with last = 2, t = 5 becomes
        // 5 - 2 * 2 = 1.
        t -= last * std::trunc(t / last);
    }
    for (int32_t c = 0; c < channelCount; ++c)
        out[c] = Interpolate(c, t);
}

// Area under one channel's curve from end - span to end, summed as trapezoids, which is exact for
// linear segments. Keys (0, 0) and (2, 10) with end = 1.5 and span = 1 run from 2.5 to 7.5 and
// give 5. The loop flag plays no part.
float CFxKeyTrack::Integrate(int32_t channel, float end, float span) const
{
    if (keyCount == 1)
        return Value(channel, 0) * span;
    const float start = end - span;
    const float first = KeyTime(0), last = KeyTime(keyCount - 1);
    // A step wholly past the last key takes the last value over its full span, while one that
    // straddles it is cut at stop below.
    if (start >= last)
        return Value(channel, keyCount - 1) * span;
    // Before the first key the first value holds; after the last key nothing is added.
    auto at = [&](float t) { return t <= first ? Value(channel, 0) : Interpolate(channel, t); };
    const float stop = end < last ? end : last;
    float previousTime = start, previousValue = at(start), sum = 0.0f;
    for (int32_t k = 0; k < keyCount; ++k) {
        // Only keys strictly inside the step split it; its two ends are sampled through at(). Of
        // two keys at the same time the second adds no area but replaces previousValue, which
        // makes a sharp jump.
        const float time = KeyTime(k);
        if (time <= start || time >= stop)
            continue;
        const float value = Value(channel, k);
        sum += (time - previousTime) * 0.5f * (previousValue + value);
        previousTime = time;
        previousValue = value;
    }
    if (stop > previousTime)
        sum += (stop - previousTime) * 0.5f * (previousValue + at(stop));
    return sum;
}

// Compares the whole label, case included. Null means an unknown kind, which the list loader
// treats as a failed file.
const CFxModifierKind* FindFxModifierKind(const char* label)
{
    for (const CFxModifierKind& kind : kKinds) {
        if (std::strcmp(kind.label, label) == 0)
            return &kind;
    }
    return nullptr;
}

const CFxModifierKind* FindFxModifierKind(uint16_t typeId)
{
    for (const CFxModifierKind& kind : kKinds) {
        if (kind.typeId == typeId)
            return &kind;
    }
    return nullptr;
}

// Files up to version 104 store two channels for kind 0x4002 where the table says four. Loading
// with the wrong count would put every later line out of step.
int32_t FxModifierChannels(const CFxModifierKind& kind, int32_t version)
{
    if (kind.typeId == 0x4002 && version <= 104)
        return 2;
    return kind.channels;
}

// Reads the count, then for each modifier its label line and its body. Only the first index of the
// movement and render groups is recorded, so the order of modifiers in the file matters.
bool CFxModifierList::Load(CFxLineReader& reader, int32_t version, CFxMemoryPool& pool)
{
    int32_t total = 0;
    if (!reader.Skip() || !reader.ReadInt(total))
        return false;
    if (total < 0 || total > kMaxModifiers)
        return reader.Fail();
    if (total > 0 && !(modifiers = pool.Array<CFxModifier*>(total)))
        return reader.Fail();
    count = total;
    firstMovement = firstRender = 255;
    for (int32_t i = 0; i < total; ++i) {
        char label[32];
        if (!reader.Skip() || !reader.Word(0, label))
            return false;
        const CFxModifierKind* kind = FindFxModifierKind(label);
        if (!kind)
            return reader.Fail();
        CFxModifier* modifier = CFxModifier::Create(this, kind->typeId, version, pool);
        if (!modifier)
            return reader.Fail();
        modifiers[i] = modifier;
        if ((kind->typeId & 0x2000) && firstMovement == 255)
            firstMovement = static_cast<uint8_t>(i);
        if ((kind->typeId & 0xC000) && firstRender == 255)
            firstRender = static_cast<uint8_t>(i);
        if (!modifier->Load(reader, version, pool))
            return false;
    }
    // An absent group gets an empty range. For types 0x1001, 0x1004, 0x4001 firstRender is 2 and
    // firstMovement follows it to 2; with no render modifier firstRender is the count. firstRender
    // must be settled first because firstMovement copies it.
    if (firstRender == 255)
        firstRender = static_cast<uint8_t>(count);
    if (firstMovement == 255)
        firstMovement = firstRender;
    return true;
}

// Fills the blueprint from the file but only collects the texture names; LoadTextures uses them
// once the whole system has been read.
bool CFxEmitterBlueprint::Load(CFxLineReader& reader, int32_t version, CFxTextureNames& names, CFxMemoryPool& pool)
{
    char unused[32];
    if (!reader.Skip() || !reader.ReadWord(unused))
        return false;
    float values[12];
    if (!reader.ReadFloats(values, 12))
        return false;
    static constexpr float kIdentity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    bool identity = true;
    for (int32_t i = 0; i < 12; ++i)
        identity = identity && values[i] == kIdentity[i];
    // An exact identity takes no pool memory: matrix is left unset and GetMatrix supplies the
    // identity.
    if (!identity) {
        if (!(matrix = pool.Array<int16_t>(12)))
            return reader.Fail();
        // Elements are stored as 16-bit fractions and clamped to about -1..1: 0.5 becomes 16383.
        for (int32_t i = 0; i < 12; ++i)
            matrix[i] = static_cast<int16_t>(FxSaturate(static_cast<double>(values[i]) * 32767.0, -32768, 32767));
    }
    std::memset(names.names, 0, sizeof(names.names));
    // Files before version 102 hold one texture line; the other names stay empty from the clearing
    // above.
    const int32_t textureLines = version >= 102 ? 4 : 1;
    for (int32_t i = 0; i < textureLines; ++i) {
        if (!reader.ReadWord(names.names[i]))
            return false;
    }
    int32_t alpha = 0, src = 0, dst = 0;
    if (!reader.ReadInt(alpha) || !reader.ReadInt(src) || !reader.ReadInt(dst))
        return false;
    alphaBlending = static_cast<uint8_t>(alpha);
    srcBlend = static_cast<uint8_t>(src);
    dstBlend = static_cast<uint8_t>(dst);
    if (!modifiers.Load(reader, version, pool))
        return false;
    float fadeStartValue = 0.0f, fadeEndValue = 0.0f;
    if (!reader.ReadFloat(fadeStartValue) || !reader.ReadFloat(fadeEndValue))
        return false;
    // Fade distances are kept in 1/64 steps, up to about 1023.98: 100 becomes 6400.
    fadeStart = static_cast<uint16_t>(FxSaturate(static_cast<double>(fadeStartValue) * 64.0, 0, 65535));
    fadeEnd = static_cast<uint16_t>(FxSaturate(static_cast<double>(fadeEndValue) * 64.0, 0, 65535));
    return true;
}

// Reads each texture with a mask named after it, "smoke" with "smokem", and falls back to no mask
// when that yields nothing. The names must be the ones this emitter's Load filled, with the same
// version.
void CFxEmitterBlueprint::LoadTextures(const CFxTextureNames& names, int32_t version)
{
    const int32_t count = version >= 102 ? 4 : 1;
    for (int32_t i = 0; i < count; ++i) {
        const char* name = names.names[i];
        // "NULL" marks an unused slot only from the second texture on; in the first slot it is
        // looked up like any other name.
        if (name[0] == '\0' || (i > 0 && std::strcmp(name, "NULL") == 0))
            continue;
        // Names have at most 31 characters, so the added 'm' and the terminator fit.
        char mask[40];
        std::snprintf(mask, sizeof(mask), "%sm", name);
        textures[i] = SgTextureRead(name, mask);
        if (!textures[i])
            textures[i] = SgTextureRead(name, nullptr);
    }
}

void CFxEmitterBlueprint::GetMatrix(float out[12]) const
{
    static constexpr float kIdentity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    for (int32_t i = 0; i < 12; ++i)
        out[i] = matrix ? static_cast<float>(matrix[i]) / 32767.0f : kIdentity[i];
}

// Builds one blueprint in the pool, with the version on its first line deciding which lines
// follow. It answers null on failure and leaves what it has allocated for ReadDefinitions to wind
// back. The caller links the result into the list.
CFxEffectBlueprint* CFxCore::LoadSystem(CFxLineReader& reader)
{
    int32_t version = 0;
    if (!reader.Skip() || !reader.Int(0, version))
        return nullptr;
    CFxEffectBlueprint* blueprint = pool.New<CFxEffectBlueprint>();
    if (!blueprint) {
        reader.Fail();
        return nullptr;
    }
    char word[32];
    // From version 101 one more word line stands before the name. Both go into the same buffer, so
    // the name is what remains.
    if (!reader.Skip() || (version >= 101 && !reader.ReadWord(word)) || !reader.ReadWord(word))
        return nullptr;
    blueprint->nameKey = NameKeyUpperCase(word);
    int32_t playMode = 0, primitives = 0;
    float cull = 0.0f;
    if (!reader.ReadFloat(blueprint->length))
        return nullptr;
    if (version >= 106 && (!reader.ReadFloat(blueprint->loopPauseMin) || !reader.ReadFloat(blueprint->loopPauseMax)))
        return nullptr;
    if (!reader.ReadInt(playMode) || !reader.ReadFloat(cull))
        return nullptr;
    blueprint->playMode = static_cast<uint8_t>(playMode);
    blueprint->cullDistance = static_cast<uint16_t>(FxSaturate(static_cast<double>(cull) * 256.0, 0, 65535));
    if (version >= 104) {
        float sphere[4];
        if (!reader.ReadFloats(sphere, 4))
            return nullptr;
        // A sphere is allocated only for a positive radius; otherwise the blueprint has none.
        if (sphere[3] > 0.0f) {
            if (!(blueprint->sphere = pool.New<CFxBoundingSphere>())) {
                reader.Fail();
                return nullptr;
            }
            blueprint->sphere->x = sphere[0];
            blueprint->sphere->y = sphere[1];
            blueprint->sphere->z = sphere[2];
            blueprint->sphere->radius = sphere[3];
        }
    }
    if (!reader.ReadInt(primitives))
        return nullptr;
    // Checked before the count is narrowed to a byte and used to index the fixed names array.
    if (primitives < 0 || primitives > CFxEffectBlueprint::kMaxPrimitives) {
        reader.Fail();
        return nullptr;
    }
    blueprint->primitiveCount = static_cast<uint8_t>(primitives);
    if (primitives > 0 && !(blueprint->emitters = pool.Array<CFxEmitterBlueprint*>(primitives))) {
        reader.Fail();
        return nullptr;
    }
    CFxTextureNames names[CFxEffectBlueprint::kMaxPrimitives];
    for (int32_t i = 0; i < primitives; ++i) {
        if (!reader.Skip() || !reader.Word(0, word))
            return nullptr;
        if (std::strcmp(word, "FX_PRIM_EMITTER_DATA:") != 0) {
            reader.Fail();
            return nullptr;
        }
        CFxEmitterBlueprint* emitter = pool.New<CFxEmitterBlueprint>();
        if (!emitter) {
            reader.Fail();
            return nullptr;
        }
        blueprint->emitters[i] = emitter;
        if (!reader.Skip() || !emitter->Load(reader, version, names[i], pool))
            return nullptr;
    }
    int32_t unusedInt = 0;
    // These trailing values are discarded, but their lines must be consumed so that the next
    // system starts at the right place.
    if (version >= 108 && !reader.ReadInt(unusedInt))
        return nullptr;
    if (version >= 109 && !reader.ReadWord(word))
        return nullptr;
    // Textures are read last, when no further line can fail, so a system that breaks off midway
    // has none to give back.
    for (int32_t i = 0; i < primitives; ++i)
        blueprint->emitters[i]->LoadTextures(names[i], version);
    return blueprint;
}

// Adds every system of the file or none: 1 on success, 0 after a rollback. An empty file, or one
// with only its header, counts as success.
int32_t CFxCore::ReadDefinitions(OsFile* file)
{
    const int32_t usedBefore = pool.used;
    const int32_t countBefore = blueprints.GetCount();
    CFxLineReader reader;
    reader.file = file;
    // A file header, then per system a line and a header; end of file or another header word ends the list.
    if (reader.Next()) {
        while (reader.Next() && reader.Next()) {
            const char* start = nullptr;
            size_t length = 0;
            static constexpr char kHeader[] = "FX_SYSTEM_DATA:";
            if (!FindWord(reader.line, 0, start, length) || length != sizeof(kHeader) - 1 ||
                std::memcmp(start, kHeader, length) != 0)
                break;
            CFxEffectBlueprint* blueprint = LoadSystem(reader);
            if (!blueprint || reader.failed) {
                reader.failed = true;
                break;
            }
            blueprints.AddToHead(&blueprint->links);
        }
    }
    if (!reader.failed)
        return 1;
    // New blueprints went in at the head, so popping down to the earlier count removes exactly
    // those of this call. The emitters' destructors are called by hand because the pool runs none,
    // and they must come before their memory is cleared.
    while (blueprints.GetCount() > countBefore) {
        CFxEffectBlueprint* dropped = reinterpret_cast<CFxEffectBlueprint*>(blueprints.PopHead());
        for (int32_t i = 0; i < dropped->primitiveCount; ++i)
            dropped->emitters[i]->~CFxEmitterBlueprint();
    }
    // Later allocations expect zeroed memory, so the abandoned part is cleared before used moves
    // back.
    std::memset(pool.base + usedBefore, 0, static_cast<size_t>(pool.used - usedBefore));
    pool.used = usedBefore;
    return 0;
}

// Loads the texture dictionary that goes with the file first, since textures are read while the
// definitions load. Without a slot the definitions are still read, under whichever dictionary was
// current.
int32_t CFxCore::LoadFile(const char* fileName)
{
    txdSlot = CTextureDictPool::AddSlot("fx", "txd", 0);
    if (txdSlot >= 0) {
        char textureFile[256];
        TextureFileName(fileName, textureFile, static_cast<int32_t>(sizeof(textureFile)));
        CTextureDictPool::LoadSlot(txdSlot, textureFile);
        CTextureDictPool::AddRef(txdSlot);
    }
    // The previous dictionary is saved here and restored on both ways out; a new early return
    // needs its own PopCurrent.
    CTextureDictPool::PushCurrent();
    if (txdSlot >= 0)
        CTextureDictPool::SetCurrent(txdSlot, "txd");
    OsFile* file = CFileAccess::Open(fileName, "r");
    if (!file) {
        CTextureDictPool::PopCurrent();
        return 0;
    }
    const int32_t result = ReadDefinitions(file);
    CFileAccess::Close(file);
    CTextureDictPool::PopCurrent();
    return result;
}

// Replaces the last four characters, taken to be the extension: "data/effects.fxp" gives
// "data/effectsPC.txd". A name shorter than four characters gives just "PC.txd".
void CFxCore::TextureFileName(const char* fileName, char* out, int32_t size)
{
    const size_t length = std::strlen(fileName);
    const int32_t kept = static_cast<int32_t>(length >= 4 ? length - 4 : 0);
    std::snprintf(out, static_cast<size_t>(size), "%.*sPC.txd", kept, fileName);
}

// ReadDefinitions and FindBlueprint cast list nodes straight to blueprints, which holds only while
// the node sits at offset zero.
static_assert(offsetof(CFxEffectBlueprint, links) == 0, "blueprints are listed by their first member");

// Walks the list from the head, so of two blueprints with the same key the one loaded later is
// found. The key must be made as LoadSystem makes it, with NameKeyUpperCase. Null when there is no
// match.
CFxEffectBlueprint* CFxCore::FindBlueprint(uint32_t nameKey) const
{
    for (CIntrusiveListNode* node = blueprints.head; node; node = node->next) {
        CFxEffectBlueprint* blueprint = reinterpret_cast<CFxEffectBlueprint*>(node);
        if (blueprint->nameKey == nameKey)
            return blueprint;
    }
    return nullptr;
}
