/*
 * Keyframed texture-coordinate animation for materials, with a small dictionary system that shares
 * the animations by name. Attaching registers an engine plug-in, which fills the dictionary schema
 * and registers the two keyframe schemes, and a material plug-in, which keeps interpolators and up
 * to two matrices inside each material. A dictionary is read first and made current, because
 * materials read afterwards look up their animations by name in the schema's current dictionary.
 * From then on a caller advances time and applies the update, which rebuilds the matrices from the
 * interpolated frames and hands them to the material effects. Animations are reference-counted:
 * each dictionary entry and each filled slot holds one reference.
 */
#include "Code/scene/SgUVAnim.h"

#include <cmath>
#include <cstring>

#include "Code/scene/SgMatFX.h"
#include "Code/scene/SgMaterial.h"
#include "Code/scene/SgMatrix.h"

namespace {

// The scene library stands on its own: it keeps its own pi.
constexpr float kUvPi = 3.14159265f;

// Byte offset of the UV data inside a material. It stays -1 until SgUVAnimPluginAttach has
// registered the material plug-in, so nothing may call MaterialData before that.
int32_t s_materialOffset = -1;
// Shared by the open and close callbacks, the dictionary functions and MaterialRead, which takes
// its dictionary from the `current` field.
SgDictSchema s_schema;

inline SgUVAnimMaterialData* MaterialData(SgMaterial* material)
{
    return reinterpret_cast<SgUVAnimMaterialData*>(reinterpret_cast<uint8_t*>(material) + s_materialOffset);
}

// Schemes

float Fraction(const SgUVAnimKeyFrame* k1, const SgUVAnimKeyFrame* k2, float time)
{
    // Times 1 and 3 with a query at 1.5 give 0.5 / 2 = 0.25. Two keys at the same time give 0,
    // which selects the first key and avoids a division by zero. The result is not clamped, so a
    // time outside the pair extrapolates.
    const float span = k2->time - k1->time;
    return span != 0.0f ? (time - k1->time) / span : 0.0f;
}

// Values 0-3 are the two rows of the 2 x 2 matrix and 4-5 the offset. The third axis is zeroed
// because texture coordinates have only two components.
void LinearApply(SgMatrix* m, void* frame)
{
    const float* v = static_cast<SgUVAnimInterpFrame*>(frame)->uv;
    m->right = {v[0], v[1], 0.0f};
    m->up = {v[2], v[3], 0.0f};
    m->at = {0.0f, 0.0f, 0.0f};
    m->pos = {v[4], v[5], 0.0f};
    // The fields were written directly, so the matrix has to be told that its contents changed.
    SgMatrixMarkChanged(m);
}

// Blends each matrix element separately, so halfway between two rotations the result is not a pure
// rotation. The angle-based scheme avoids that.
void LinearMix(float* out, const float* a, const float* b, float t)
{
    for (int i = 0; i < 6; i++)
        out[i] = a[i] + t * (b[i] - a[i]);
}

void LinearInterpolate(void* out, void* keyFrame1, void* keyFrame2, float time, void*)
{
    auto* k1 = static_cast<SgUVAnimKeyFrame*>(keyFrame1);
    auto* k2 = static_cast<SgUVAnimKeyFrame*>(keyFrame2);
    LinearMix(static_cast<SgUVAnimInterpFrame*>(out)->uv, k1->uv, k2->uv, Fraction(k1, k2, time));
}

void LinearBlend(void* out, void* in1, void* in2, float alpha)
{
    LinearMix(static_cast<SgUVAnimInterpFrame*>(out)->uv, static_cast<SgUVAnimInterpFrame*>(in1)->uv,
              static_cast<SgUVAnimInterpFrame*>(in2)->uv, alpha);
}

// Composes two frames: the 2 x 2 parts are multiplied as in * delta and the offsets are added. It
// is the counterpart of LinearMulRecip, which makes such deltas.
void LinearAdd(void* out, void* in, void* delta)
{
    const float* a = static_cast<SgUVAnimInterpFrame*>(in)->uv;
    const float* d = static_cast<SgUVAnimInterpFrame*>(delta)->uv;
    // The product goes to a local array first, so `out` may be the same frame as `in` or `delta`.
    const float r[6] = {a[0] * d[0] + a[1] * d[2], a[0] * d[1] + a[1] * d[3], a[2] * d[0] + a[3] * d[2],
                        a[2] * d[1] + a[3] * d[3], a[4] + d[4], a[5] + d[5]};
    memcpy(static_cast<SgUVAnimInterpFrame*>(out)->uv, r, sizeof(r));
}

// Turns a key into a delta from the start key, in place: inverse(start) * key for the 2 x 2 part,
// a difference for the offset. With a start scale of 2 and a key scale of 6 the delta is 3, and
// LinearAdd gets back 2 * 3 = 6. Offsets 0.25 and 0.75 give 0.5.
void LinearMulRecip(void* keyFrame, void* startKeyFrame)
{
    float* k = static_cast<SgUVAnimKeyFrame*>(keyFrame)->uv;
    const float* s = static_cast<SgUVAnimKeyFrame*>(startKeyFrame)->uv;
    const float det = s[0] * s[3] - s[1] * s[2];
    // A singular start matrix has no inverse. The key then keeps its 2 x 2 part, and only the
    // offset becomes relative.
    if (det != 0.0f) {
        const float r = 1.0f / det;
        const float inv[4] = {s[3] * r, -s[1] * r, -s[2] * r, s[0] * r};
        // Each result needs elements of `k` that another result replaces, so the product is
        // completed before it is copied back.
        const float m[4] = {inv[0] * k[0] + inv[1] * k[2], inv[0] * k[1] + inv[1] * k[3],
                            inv[2] * k[0] + inv[3] * k[2], inv[2] * k[1] + inv[3] * k[3]};
        memcpy(k, m, sizeof(m));
    }
    k[4] -= s[4];
    k[5] -= s[5];
}

// Value 0 is the angle in radians, 1 and 2 are the scales, 3 the skew and 4-5 the offset. The
// scale, skew and offset are set first and the rotation is combined after them, so the offset is
// turned along with the rest.
void ParamApply(SgMatrix* m, void* frame)
{
    const float* v = static_cast<SgUVAnimInterpFrame*>(frame)->uv;
    m->right = {v[1], v[3], 0.0f};
    m->up = {0.0f, v[2], 0.0f};
    m->at = {0.0f, 0.0f, 0.0f};
    m->pos = {v[4], v[5], 0.0f};
    SgMatrixMarkChanged(m);
    // The rotation pivots on (0.5, 0.5), the middle of the texture, instead of its corner: move
    // the centre to the origin, rotate, move back. The three steps must stay in this order.
    const SgV3d toCentre = {-0.5f, -0.5f, 0.0f}, back = {0.5f, 0.5f, 0.0f}, zAxis = {0.0f, 0.0f, 1.0f};
    SgMatrixTranslate(m, &toCentre, SG_COMBINE_POST);
    // The keys hold radians while the rotate call is given degrees: an angle of pi / 2 becomes 90.
    SgMatrixRotate(m, &zAxis, v[0] * 180.0f / kUvPi, SG_COMBINE_POST);
    SgMatrixTranslate(m, &back, SG_COMBINE_POST);
}

// Works like LinearMix except for the angle in element 0, which takes the short way round.
void ParamMix(float* out, const float* a, const float* b, float t)
{
    // From 3.0 to -3.0 the plain difference is -6.0. Adding 2 pi makes it about 0.283, so t = 0.5
    // gives about 3.14 instead of swinging back through 0. One correction is enough while the two
    // angles differ by less than 3 pi.
    float d = b[0] - a[0];
    if (d > kUvPi)
        d -= 2.0f * kUvPi;
    else if (d < -kUvPi)
        d += 2.0f * kUvPi;
    out[0] = a[0] + t * d;
    for (int i = 1; i < 6; i++)
        out[i] = a[i] + t * (b[i] - a[i]);
}

void ParamInterpolate(void* out, void* keyFrame1, void* keyFrame2, float time, void*)
{
    auto* k1 = static_cast<SgUVAnimKeyFrame*>(keyFrame1);
    auto* k2 = static_cast<SgUVAnimKeyFrame*>(keyFrame2);
    ParamMix(static_cast<SgUVAnimInterpFrame*>(out)->uv, k1->uv, k2->uv, Fraction(k1, k2, time));
}

void ParamBlend(void* out, void* in1, void* in2, float alpha)
{
    ParamMix(static_cast<SgUVAnimInterpFrame*>(out)->uv, static_cast<SgUVAnimInterpFrame*>(in1)->uv,
             static_cast<SgUVAnimInterpFrame*>(in2)->uv, alpha);
}

// The delta is ignored and `out` simply receives the input values. The test skips the copy when
// both are the same frame, since memcpy must not be given overlapping buffers.
void ParamAdd(void* out, void* in, void*)
{
    if (out != in)
        memcpy(static_cast<SgUVAnimInterpFrame*>(out)->uv, static_cast<SgUVAnimInterpFrame*>(in)->uv, 6 * sizeof(float));
}

void ParamMulRecip(void*, void*) {}

// Expects `anim` to have its frame array and custom data allocated and numFrames set. The body is
// a reserved word, the name, the channel table, then one record per key of seven floats and the
// index of the previous key.
SgAnimAnimation* UVStreamRead(SgStream* stream, SgAnimAnimation* anim)
{
    SgUVAnimCustomData* custom = SgUVAnimGetCustomData(anim);
    int32_t reserved;
    if (!SgStreamReadInt32(stream, &reserved, sizeof(reserved)) ||
        SgStreamRead(stream, custom->name, kSgUVAnimNameSize) != static_cast<uint32_t>(kSgUVAnimNameSize) ||
        !SgStreamReadInt32(stream, custom->nodeToUVChannel, sizeof(custom->nodeToUVChannel)))
        return nullptr;
    // The name comes from the file and may fill all 32 bytes, so the terminator is forced before
    // anything treats it as a string.
    custom->name[kSgUVAnimNameSize - 1] = '\0';
    // The reference count is not stored in the file. The reader's caller starts out owning the
    // single reference.
    custom->refCount = 1;
    auto* frames = static_cast<SgUVAnimKeyFrame*>(anim->frames);
    for (int32_t i = 0; i < anim->numFrames; i++) {
        float values[7];
        int32_t prev;
        if (!SgStreamReadReal(stream, values, sizeof(values)) || !SgStreamReadInt32(stream, &prev, sizeof(prev)))
            return nullptr;
        // The index becomes a pointer into the frame array just below, so a value outside
        // 0..numFrames-1 rejects the whole animation.
        if (prev < 0 || prev >= anim->numFrames)
            return nullptr;
        frames[i].time = values[0];
        memcpy(frames[i].uv, values + 1, sizeof(frames[i].uv));
        frames[i].prevFrame = &frames[prev];
    }
    return anim;
}

// Mirrors UVStreamRead field by field. A change to either one has to be made in the other and in
// UVStreamGetSize.
SgStream* UVStreamWrite(const SgAnimAnimation* anim, SgStream* stream)
{
    const auto* custom = static_cast<const SgUVAnimCustomData*>(anim->customData);
    const int32_t reserved = 0;
    if (!SgStreamWriteInt32(stream, &reserved, sizeof(reserved)) ||
        !SgStreamWrite(stream, custom->name, kSgUVAnimNameSize) ||
        !SgStreamWriteInt32(stream, custom->nodeToUVChannel, sizeof(custom->nodeToUVChannel)))
        return nullptr;
    const auto* frames = static_cast<const SgUVAnimKeyFrame*>(anim->frames);
    for (int32_t i = 0; i < anim->numFrames; i++) {
        float values[7] = {frames[i].time};
        memcpy(values + 1, frames[i].uv, sizeof(frames[i].uv));
        // Pointers are stored as indices into the frame array. A key without a predecessor is
        // written as 0, so after reading back it points at frame 0 instead of being null.
        const int32_t prev = frames[i].prevFrame ? static_cast<int32_t>(frames[i].prevFrame - frames) : 0;
        if (!SgStreamWriteReal(stream, values, sizeof(values)) || !SgStreamWriteInt32(stream, &prev, sizeof(prev)))
            return nullptr;
    }
    return stream;
}

// The 64 bytes are the name (32) and eight channel numbers (32), and the 4 are the reserved word.
// Each key takes 32: seven floats and an index. Three keys make 64 + 96 + 4 = 164 bytes.
int32_t UVStreamGetSize(const SgAnimAnimation* anim) { return 64 + anim->numFrames * 32 + 4; }

// Both schemes share the stream functions because their keys have the same layout; only the
// meaning of the six values differs. The tables are static since their addresses are handed over
// at registration.
const SgAnimScheme kLinearScheme = {
    SG_UVANIM_LINEAR_TYPE, sizeof(SgUVAnimInterpFrame), sizeof(SgUVAnimKeyFrame), LinearApply, LinearBlend,
    LinearInterpolate, LinearAdd, LinearMulRecip, UVStreamRead, UVStreamWrite, UVStreamGetSize,
    sizeof(SgUVAnimCustomData)};
const SgAnimScheme kParamScheme = {
    SG_UVANIM_PARAM_TYPE, sizeof(SgUVAnimInterpFrame), sizeof(SgUVAnimKeyFrame), ParamApply, ParamBlend,
    ParamInterpolate, ParamAdd, ParamMulRecip, UVStreamRead, UVStreamWrite, UVStreamGetSize,
    sizeof(SgUVAnimCustomData)};

// Schema callbacks

void* EntryAddRef(void* entry) { return SgUVAnimAddRef(static_cast<SgAnimAnimation*>(entry)); }
void EntryRelease(void* entry) { SgUVAnimRelease(static_cast<SgAnimAnimation*>(entry)); }
const char* EntryName(void* entry) { return SgUVAnimGetCustomData(static_cast<SgAnimAnimation*>(entry))->name; }
// Unlike UVStreamGetSize, this counts the entry's own chunk header too.
int32_t EntrySize(const void* entry)
{
    return SgAnimAnimationStreamGetSize(static_cast<const SgAnimAnimation*>(entry)) + static_cast<int32_t>(kSgChunkHeaderSize);
}
void* EntryRead(SgStream* stream)
{
    SgAnimAnimation* anim = SgAnimAnimationStreamRead(stream);
    if (anim && !anim->customData) {
        // Only the UV schemes carry a name: anything else is not a dictionary entry.
        SgAnimAnimationDestroy(anim);
        return nullptr;
    }
    // Another scheme could have custom data of a different layout, which the name and reference
    // count accessors would misread. The type is therefore checked before the entry is accepted.
    if (anim && anim->scheme->typeId != SG_UVANIM_LINEAR_TYPE && anim->scheme->typeId != SG_UVANIM_PARAM_TYPE) {
        SgAnimAnimationDestroy(anim);
        return nullptr;
    }
    return anim;
}
const void* EntryWrite(const void* entry, SgStream* stream)
{
    return SgAnimAnimationStreamWrite(static_cast<const SgAnimAnimation*>(entry), stream);
}

// Engine data

void* UVAnimOpen(void* engine, int32_t, int32_t)
{
    // Clearing first leaves `current` null, so materials read before a dictionary is chosen find
    // no entries.
    memset(&s_schema, 0, sizeof(s_schema));
    s_schema.name = "UVAnim";
    s_schema.dictChunkType = SG_CHUNK_UVANIM_DICT;
    s_schema.entryChunkType = SG_CHUNK_ANIMATION;
    s_schema.compatibilityVersion = 0x36000;
    s_schema.addRef = EntryAddRef;
    s_schema.release = EntryRelease;
    s_schema.getName = EntryName;
    s_schema.streamGetSize = EntrySize;
    s_schema.streamRead = EntryRead;
    // With no reader for older data, SgDictSchemaStreamReadDict refuses dictionaries whose version
    // is below 0x36000.
    s_schema.streamReadCompat = nullptr;
    s_schema.streamWrite = EntryWrite;
    s_schema.dicts = SgArrayCreate(sizeof(SgDict*));
    if (!s_schema.dicts)
        return nullptr;
    SgAnimRegisterScheme(&kLinearScheme);
    SgAnimRegisterScheme(&kParamScheme);
    return engine;
}

void* UVAnimClose(void* engine, int32_t, int32_t)
{
    // SgDictDestroy removes the dictionary from this array, so item 0 is a different one on each
    // pass and the loop ends when the array is empty.
    while (s_schema.dicts && SgArrayGetCount(s_schema.dicts) > 0)
        SgDictDestroy(*static_cast<SgDict**>(SgArrayGetItem(s_schema.dicts, 0)));
    if (s_schema.dicts)
        SgArrayDestroy(s_schema.dicts);
    s_schema.dicts = nullptr;
    s_schema.current = nullptr;
    return engine;
}

// Material data

void UpdateMatrices(SgUVAnimMaterialData* data)
{
    bool used[2] = {false, false};
    for (SgAnimInterpolator* interp : data->interp) {
        if (!interp || !interp->currentAnim)
            continue;
        const SgUVAnimCustomData* custom = SgUVAnimGetCustomData(interp->currentAnim);
        // The channel table has eight entries, so nodes beyond the eighth are ignored even if the
        // interpolator has more.
        const int32_t nodes = interp->numNodes < kSgUVAnimMaxNodes ? interp->numNodes : kSgUVAnimMaxNodes;
        for (int32_t n = 0; n < nodes; n++) {
            const int32_t channel = custom->nodeToUVChannel[n];
            if (channel == 0 || channel == 1)
                used[channel] = true;
        }
    }
    for (int c = 0; c < 2; c++) {
        if (used[c] && !data->uv[c])
            data->uv[c] = SgMatrixCreate();
        else if (!used[c] && data->uv[c]) {
            SgMatrixDestroy(data->uv[c]);
            data->uv[c] = nullptr;
        }
    }
}

// Gives back the slot's animation reference and its interpolator. The matrices are left alone, so
// callers that keep the material follow up with UpdateMatrices.
void ClearSlot(SgUVAnimMaterialData* data, int32_t slot)
{
    SgAnimInterpolator* interp = data->interp[slot];
    if (!interp)
        return;
    // The animation is released through the interpolator's pointer, so this has to come before the
    // interpolator is destroyed.
    if (interp->currentAnim)
        SgUVAnimRelease(interp->currentAnim);
    SgAnimInterpolatorDestroy(interp);
    data->interp[slot] = nullptr;
}

// All-null pointers mean empty slots and no matrices, the state the other functions test for.
void* MaterialConstruct(void* object, int32_t offset, int32_t)
{
    memset(static_cast<uint8_t*>(object) + offset, 0, sizeof(SgUVAnimMaterialData));
    return object;
}

void* MaterialDestruct(void* object, int32_t offset, int32_t)
{
    auto* data = reinterpret_cast<SgUVAnimMaterialData*>(static_cast<uint8_t*>(object) + offset);
    for (int c = 0; c < 2; c++)
        if (data->uv[c]) {
            SgMatrixDestroy(data->uv[c]);
            data->uv[c] = nullptr;
        }
    for (int32_t s = 0; s < kSgUVAnimMaxSlots; s++)
        ClearSlot(data, s);
    return object;
}

// The copy gets its own interpolators (in the source's state) and matrices, and one more reference per animation,
// so that destroying both materials frees every object once.
void* MaterialCopy(void* dst, const void* src, int32_t offset, int32_t)
{
    auto* to = reinterpret_cast<SgUVAnimMaterialData*>(static_cast<uint8_t*>(dst) + offset);
    const auto* from = reinterpret_cast<const SgUVAnimMaterialData*>(static_cast<const uint8_t*>(src) + offset);
    // Clearing the destination first lets the failure paths below call MaterialDestruct, which
    // then frees only what has been made so far.
    memset(to, 0, sizeof(*to));
    for (int32_t s = 0; s < kSgUVAnimMaxSlots; s++) {
        const SgAnimInterpolator* source = from->interp[s];
        if (!source)
            continue;
        SgAnimInterpolator* copy = SgAnimInterpolatorCreate(source->numNodes, source->maxInterpKeyFrameSize);
        if (!copy) {
            MaterialDestruct(dst, offset, 0);
            return nullptr;
        }
        // The interpolator is one block, a header followed by numNodes frames of
        // maxInterpKeyFrameSize bytes, so one copy carries over the time and every node's state.
        // Key pointers inside the frames stay valid because both interpolators play the same
        // shared animation.
        memcpy(copy, source,
               sizeof(SgAnimInterpolator) + static_cast<size_t>(source->numNodes) * source->maxInterpKeyFrameSize);
        // The copied field still refers to the source interpolator, so it is pointed at the copy
        // itself.
        copy->parentAnimation = copy;
        if (copy->currentAnim)
            SgUVAnimAddRef(copy->currentAnim);
        to->interp[s] = copy;
    }
    for (int c = 0; c < 2; c++)
        if (from->uv[c]) {
            to->uv[c] = SgMatrixCreate();
            if (!to->uv[c]) {
                MaterialDestruct(dst, offset, 0);
                return nullptr;
            }
            SgMatrixCopy(to->uv[c], from->uv[c]);
        }
    return dst;
}

// The struct holds a slot mask followed by one 32-byte name for each set bit, lowest slot first.
// The animations themselves are looked up in the current dictionary, which therefore has to be set
// before materials are read.
SgStream* MaterialRead(SgStream* stream, int32_t, void* object, int32_t, int32_t)
{
    auto* material = static_cast<SgMaterial*>(object);
    uint32_t length = 0, version = 0;
    if (!SgStreamFindChunk(stream, SG_CHUNK_STRUCT, &length, &version))
        return nullptr;
    uint32_t mask = 0;
    if (!SgStreamReadInt32(stream, &mask, sizeof(mask)))
        return nullptr;
    SgDict* dict = s_schema.current;
    for (int32_t s = 0; s < kSgUVAnimMaxSlots; s++) {
        if (!(mask & (1u << s)))
            continue;
        char name[kSgUVAnimNameSize];
        if (SgStreamRead(stream, name, kSgUVAnimNameSize) != static_cast<uint32_t>(kSgUVAnimNameSize))
            return nullptr;
        name[kSgUVAnimNameSize - 1] = '\0';
        SgAnimAnimation* anim = dict ? static_cast<SgAnimAnimation*>(SgDictFindNamedEntry(dict, name)) : nullptr;
        // SgMaterialUVAnimSetSlot takes over one reference. A dictionary entry needs an extra one
        // for that, while a newly created animation already has its own.
        if (anim) {
            SgUVAnimAddRef(anim);
        } else {
            // A name the dictionary lacks plays a still identity.
            anim = SgUVAnimCreate(name, SG_UVANIM_LINEAR_TYPE, 2, 1.0f);
            if (!anim)
                return nullptr;
            auto* frames = static_cast<SgUVAnimKeyFrame*>(anim->frames);
            // Two equal keys, at times 0 and 1, form a single node. The six values are the
            // identity matrix with no offset, so any time gives unchanged coordinates.
            frames[0] = {nullptr, 0.0f, {1, 0, 0, 1, 0, 0}};
            frames[1] = {&frames[0], 1.0f, {1, 0, 0, 1, 0, 0}};
            // New animations drive no channel. Node 0 is assigned to the first matrix before the
            // slot is set, because setting it decides from this table which matrices to create.
            SgUVAnimGetCustomData(anim)->nodeToUVChannel[0] = 0;
        }
        if (!SgMaterialUVAnimSetSlot(material, s, anim))
            return nullptr;
    }
    UpdateMatrices(MaterialData(material));
    return stream;
}

int32_t SlotCount(const SgUVAnimMaterialData* data)
{
    int32_t n = 0;
    for (const SgAnimInterpolator* interp : data->interp)
        if (interp)
            n++;
    return n;
}

// With slots 0 and 3 filled the mask is 1 + 8 = 9 and the payload is 4 + 2 * 32 = 68 bytes.
SgStream* MaterialWrite(SgStream* stream, int32_t, const void* object, int32_t offset, int32_t)
{
    const auto* data = reinterpret_cast<const SgUVAnimMaterialData*>(static_cast<const uint8_t*>(object) + offset);
    const int32_t count = SlotCount(data);
    if (!SgStreamWriteChunkHeader(stream, SG_CHUNK_STRUCT, static_cast<uint32_t>(4 + count * kSgUVAnimNameSize),
                                  SG_VERSION_CURRENT, SG_BUILD_CURRENT))
        return nullptr;
    uint32_t mask = 0;
    for (int32_t s = 0; s < kSgUVAnimMaxSlots; s++)
        if (data->interp[s])
            mask |= 1u << s;
    if (!SgStreamWriteInt32(stream, &mask, sizeof(mask)))
        return nullptr;
    for (const SgAnimInterpolator* interp : data->interp) {
        if (!interp)
            continue;
        // A slot without an animation still writes 32 zero bytes, because its mask bit is set and
        // the reader expects a name for it.
        char name[kSgUVAnimNameSize] = {};
        if (interp->currentAnim)
            memcpy(name, SgUVAnimGetCustomData(interp->currentAnim)->name, kSgUVAnimNameSize);
        if (!SgStreamWrite(stream, name, kSgUVAnimNameSize))
            return nullptr;
    }
    return stream;
}

// The 16 is the 4-byte mask plus 12 bytes for the struct's chunk header, so two slots give 80. A
// material with no slots reports 0.
int32_t MaterialSize(const void* object, int32_t offset, int32_t)
{
    const auto* data = reinterpret_cast<const SgUVAnimMaterialData*>(static_cast<const uint8_t*>(object) + offset);
    const int32_t count = SlotCount(data);
    return count ? 16 + count * kSgUVAnimNameSize : 0;
}

} // namespace

// Returns 1 on success and 0 on failure. The material plug-in is registered before its stream
// callbacks, and the offset it returns is what MaterialData relies on.
int32_t SgUVAnimPluginAttach()
{
    if (SgEngineRegisterPlugin(0, SG_PLUGIN_UVANIM, UVAnimOpen, UVAnimClose) < 0)
        return 0;
    s_materialOffset = SgMaterialRegisterPlugin(sizeof(SgUVAnimMaterialData), SG_PLUGIN_UVANIM, MaterialConstruct,
                                                MaterialDestruct, MaterialCopy);
    if (s_materialOffset < 0)
        return 0;
    return SgMaterialRegisterPluginStream(SG_PLUGIN_UVANIM, MaterialRead, MaterialWrite, MaterialSize) >= 0 ? 1 : 0;
}

SgDictSchema* SgUVAnimGetDictSchema() { return &s_schema; }

// Dictionaries

SgDict* SgDictCreate(SgDictSchema* schema)
{
    auto* dict = static_cast<SgDict*>(SgMalloc(sizeof(SgDict)));
    if (!dict) {
        SgErrorRaise(0, SG_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    dict->schema = schema;
    dict->entries = SgArrayCreate(sizeof(void*));
    SgDict** slot = dict->entries && schema->dicts ? static_cast<SgDict**>(SgArrayAppend(schema->dicts)) : nullptr;
    if (!slot) {
        if (dict->entries)
            SgArrayDestroy(dict->entries);
        SgFree(dict);
        SgErrorRaise(0, SG_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    *slot = dict;
    return dict;
}

int32_t SgDictDestroy(SgDict* dict)
{
    SgDictSchema* schema = dict->schema;
    // A destroyed dictionary must not stay current, or later material reads would search freed
    // memory.
    if (schema->current == dict)
        schema->current = nullptr;
    const uint32_t count = SgArrayGetCount(schema->dicts);
    for (uint32_t i = 0; i < count; i++) {
        auto** slot = static_cast<SgDict**>(SgArrayGetItem(schema->dicts, i));
        // The last pointer fills the gap, so removal needs no shifting but does not keep the order
        // of the list.
        if (*slot == dict) {
            *slot = *static_cast<SgDict**>(SgArrayGetItem(schema->dicts, count - 1));
            SgArrayRemoveLast(schema->dicts, 1);
            break;
        }
    }
    // Drops only the dictionary's own references. Animations that materials still play live on.
    for (uint32_t i = 0; i < SgArrayGetCount(dict->entries); i++)
        schema->release(*static_cast<void**>(SgArrayGetItem(dict->entries, i)));
    SgArrayDestroy(dict->entries);
    SgFree(dict);
    return 1;
}

// Takes over the caller's reference without adding one. On null the caller still owns the entry.
// Names are not checked for duplicates.
SgDict* SgDictAddEntry(SgDict* dict, void* entry)
{
    void** slot = static_cast<void**>(SgArrayAppend(dict->entries));
    if (!slot)
        return nullptr;
    *slot = entry;
    return dict;
}

// Searches in order of insertion, so the first of several equal names wins. Comparison goes
// through the engine's string functions, and the entry is returned without an added reference.
void* SgDictFindNamedEntry(SgDict* dict, const char* name)
{
    for (uint32_t i = 0; i < SgArrayGetCount(dict->entries); i++) {
        void* entry = *static_cast<void**>(SgArrayGetItem(dict->entries, i));
        if (sgEngine->stringFuncs.strcmp(dict->schema->getName(entry), name) == 0)
            return entry;
    }
    return nullptr;
}

SgDict* SgDictSchemaGetCurrentDict(SgDictSchema* schema) { return schema->current; }
void SgDictSchemaSetCurrentDict(SgDictSchema* schema, SgDict* dict) { schema->current = dict; }

SgDict* SgDictSchemaStreamReadDict(SgDictSchema* schema, SgStream* stream)
{
    uint32_t length = 0, version = 0;
    if (!SgStreamFindChunk(stream, SG_CHUNK_STRUCT, &length, &version))
        return nullptr;
    // Older dictionaries need the schema's older-version reader.
    if (version < schema->compatibilityVersion && !schema->streamReadCompat)
        return nullptr;
    int32_t count = 0;
    if (length < 4 || !SgStreamReadInt32(stream, &count, sizeof(count)) || count < 0)
        return nullptr;
    // Anything in the struct after the count is skipped, which leaves the stream at the first
    // entry.
    if (length > 4)
        SgStreamSkip(stream, length - 4);
    SgDict* dict = SgDictCreate(schema);
    if (!dict)
        return nullptr;
    for (int32_t i = 0; i < count; i++) {
        uint32_t entryLength = 0, entryVersion = 0;
        void* entry = nullptr;
        if (SgStreamFindChunk(stream, schema->entryChunkType, &entryLength, &entryVersion))
            entry = schema->streamRead(stream);
        // An entry that was read but could not be added is not yet owned by the dictionary and is
        // released here; destroying the dictionary releases those added earlier.
        if (!entry || !SgDictAddEntry(dict, entry)) {
            if (entry)
                schema->release(entry);
            SgDictDestroy(dict);
            return nullptr;
        }
    }
    return dict;
}

// UV animations

SgAnimAnimation* SgUVAnimCreate(const char* name, int32_t typeId, int32_t numFrames, float duration)
{
    SgAnimAnimation* anim = SgAnimAnimationCreate(typeId, numFrames, 0, duration);
    if (!anim)
        return nullptr;
    if (!anim->customData) {
        SgAnimAnimationDestroy(anim);
        return nullptr;
    }
    SgUVAnimCustomData* custom = SgUVAnimGetCustomData(anim);
    memset(custom, 0, sizeof(*custom));
    // Copies at most 31 characters; the cleared block supplies the terminator. A longer name is
    // cut, and lookups must then use the cut form.
    memcpy(custom->name, name, strnlen(name, kSgUVAnimNameSize - 1));
    // -1 means that the node drives no matrix; 0 would silently select the first one.
    for (int32_t& c : custom->nodeToUVChannel)
        c = -1;
    custom->refCount = 1;
    return anim;
}

SgAnimAnimation* SgUVAnimAddRef(SgAnimAnimation* anim)
{
    SgUVAnimGetCustomData(anim)->refCount++;
    return anim;
}

void SgUVAnimRelease(SgAnimAnimation* anim)
{
    if (--SgUVAnimGetCustomData(anim)->refCount <= 0)
        SgAnimAnimationDestroy(anim);
}

// Materials

SgUVAnimMaterialData* SgMaterialUVAnimGetData(SgMaterial* material) { return MaterialData(material); }

bool SgMaterialUVAnimExists(const SgMaterial* material)
{
    return SlotCount(MaterialData(const_cast<SgMaterial*>(material))) > 0;
}

// Takes over the caller's reference to `anim` whether it succeeds or fails, so the caller must not
// release it afterwards. To set an animation the slot already plays, the caller needs a reference
// of its own, since the slot's old one is dropped first.
bool SgMaterialUVAnimSetSlot(SgMaterial* material, int32_t slot, SgAnimAnimation* anim)
{
    SgUVAnimMaterialData* data = MaterialData(material);
    if (slot < 0 || slot >= kSgUVAnimMaxSlots) {
        SgUVAnimRelease(anim);
        return false;
    }
    ClearSlot(data, slot);
    // Tracking is a global switch, turned on only while this interpolator is made and given its
    // animation, and turned off before the result is examined so that both outcomes leave it off.
    SgAnimSetKeyFramePairTracking(true);
    SgAnimInterpolator* interp =
        SgAnimInterpolatorCreate(SgAnimAnimationGetNumNodes(anim), anim->scheme->interpKeyFrameSize);
    const bool ok = interp && SgAnimInterpolatorSetCurrentAnim(interp, anim);
    SgAnimSetKeyFramePairTracking(false);
    if (!ok) {
        SgAnimInterpolatorDestroy(interp);
        SgUVAnimRelease(anim);
        return false;
    }
    data->interp[slot] = interp;
    UpdateMatrices(data);
    return true;
}

// Only moves the interpolators. The matrices keep their old values until
// SgMaterialUVAnimApplyUpdate runs.
void SgMaterialUVAnimAddTime(SgMaterial* material, float seconds)
{
    for (SgAnimInterpolator* interp : MaterialData(material)->interp)
        if (interp)
            SgAnimInterpolatorAddTime(interp, seconds);
}

void SgMaterialUVAnimApplyUpdate(SgMaterial* material)
{
    SgUVAnimMaterialData* data = MaterialData(material);
    // The nodes below are multiplied into these matrices, so without the reset each update would
    // pile onto the last one.
    for (SgMatrix* m : data->uv)
        if (m)
            SgMatrixSetIdentity(m);
    for (SgAnimInterpolator* interp : data->interp) {
        if (!interp || !interp->currentAnim || !interp->apply)
            continue;
        const SgUVAnimCustomData* custom = SgUVAnimGetCustomData(interp->currentAnim);
        const int32_t nodes = interp->numNodes < kSgUVAnimMaxNodes ? interp->numNodes : kSgUVAnimMaxNodes;
        for (int32_t n = 0; n < nodes; n++) {
            const int32_t channel = custom->nodeToUVChannel[n];
            // The matrix can be missing even for a valid channel if its creation failed; such
            // nodes are skipped.
            if ((channel != 0 && channel != 1) || !data->uv[channel])
                continue;
            SgMatrix node;
            SgMatrixSetIdentity(&node);
            interp->apply(&node, SgAnimInterpolatorGetFrame(interp, n));
            // Several nodes, even from different slots, can drive one channel. Their transforms
            // accumulate in slot order and then node order, and since matrix products do not
            // commute, that order affects the result.
            SgMatrixTransform(data->uv[channel], &node, SG_COMBINE_PRE);
        }
    }
    // A channel that nothing drives is passed as null. The matrices remain owned by the material's
    // UV data.
    SgMatFXMaterialSetUVTransformMatrices(material, data->uv[0], data->uv[1]);
}
