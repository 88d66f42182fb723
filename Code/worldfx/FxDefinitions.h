#pragma once
#include <cstddef>
#include <cstdint>
#include <new>

#include "Code/Core/Vec3.h"
#include "Code/worldfx/IntrusiveList.h"

struct OsFile;
struct SgTexture;

// The effects memory pool: one zeroed block, bump allocation, nothing freed until the pool goes.
struct CFxMemoryPool {
    static constexpr int32_t kSize = 524288;

    uint8_t* base = nullptr;
    int32_t size = 0;
    int32_t used = 0;

    void Init(int32_t bytes = kSize);
    void Shutdown();
    // The next bytes at the given alignment, or null when they would pass the end of the pool.
    void* Allocate(int32_t bytes, int32_t alignment);
    // A default-made T or an array of count zeroed Ts from the pool, or null when it is full.
    template <typename T>
    T* New()
    {
        void* memory = Allocate(static_cast<int32_t>(sizeof(T)), static_cast<int32_t>(alignof(T)));
        return memory ? new (memory) T() : nullptr;
    }
    template <typename T>
    T* Array(int32_t count)
    {
        return static_cast<T*>(Allocate(static_cast<int32_t>(sizeof(T)) * count, static_cast<int32_t>(alignof(T))));
    }
};

// Reads the lines of the definitions file into a 256-byte buffer and splits them into words.
struct CFxLineReader {
    OsFile* file = nullptr;
    bool failed = false;
    char line[256] = {};

    // False at the end of the file.
    bool Next();
    // Reads a line that must be there; marks the read failed at the end of the file.
    bool Skip();
    // The n-th word (0 = the label) of the current line into out (32 bytes); fails on a missing or longer word.
    bool Word(int32_t n, char* out);
    bool Int(int32_t n, int32_t& out);
    bool Float(int32_t n, float& out);
    // Reads a line and its values after the label.
    bool ReadInt(int32_t& out);
    bool ReadFloat(float& out);
    bool ReadFloats(float* out, int32_t count);
    bool ReadWord(char* out);
    bool Fail() { failed = true; return false; }
};

enum class CFxKeyEncoding : uint8_t { Float, Unsigned256, Fixed1000, Fixed128 };

// A key track of up to nine channels sharing one array of key times (seconds x 256). The kinds differ in how a value
// is stored: as a float, or as a 16-bit integer x 256, x 1000 or x 128.
class CFxKeyTrack {
public:
    uint8_t loop = 0;
    int8_t keyCount = 0;
    int8_t channelCount = 0;
    uint16_t* keyTimes = nullptr;
    void** channels = nullptr;   // per channel: float[] or int16/uint16[] by kind

    virtual ~CFxKeyTrack() = default;
    // Reads one key-track body per channel; false on a malformed or truncated body or a full pool.
    virtual bool Load(CFxLineReader& reader, CFxMemoryPool& pool) = 0;
    // The stored value of a key as a float.
    virtual float Value(int32_t channel, int32_t key) const = 0;

    // One value per channel at time t (seconds or a fraction).
    void Evaluate(float t, float* out) const;
    // Integral of one channel over [end - span, end].
    float Integrate(int32_t channel, float end, float span) const;
    float KeyTime(int32_t key) const { return static_cast<float>(keyTimes[key]) * (1.0f / 256.0f); }

protected:
    // Reads the bodies, allocating valueBytes per key and channel; Store writes one value in the kind's form.
    bool LoadBodies(CFxLineReader& reader, CFxMemoryPool& pool, int32_t valueBytes);
    virtual void Store(void* values, int32_t key, float value) = 0;

private:
    float Interpolate(int32_t channel, float t) const;
};

class CFxKeyTrackFloat : public CFxKeyTrack {
public:
    bool Load(CFxLineReader& reader, CFxMemoryPool& pool) override;
    float Value(int32_t channel, int32_t key) const override;

protected:
    void Store(void* values, int32_t key, float value) override;
};
class CFxKeyTrackUnsigned256 : public CFxKeyTrack {
public:
    bool Load(CFxLineReader& reader, CFxMemoryPool& pool) override;
    float Value(int32_t channel, int32_t key) const override;

protected:
    void Store(void* values, int32_t key, float value) override;
};
class CFxKeyTrackFixed1000 : public CFxKeyTrack {
public:
    bool Load(CFxLineReader& reader, CFxMemoryPool& pool) override;
    float Value(int32_t channel, int32_t key) const override;

protected:
    void Store(void* values, int32_t key, float value) override;
};
class CFxKeyTrackFixed128 : public CFxKeyTrack {
public:
    bool Load(CFxLineReader& reader, CFxMemoryPool& pool) override;
    float Value(int32_t channel, int32_t key) const override;

protected:
    void Store(void* values, int32_t key, float value) override;
};

// One modifier label of the definitions file with its type id, value encoding and channel count.
struct CFxModifierKind {
    const char* label;
    uint16_t typeId;
    CFxKeyEncoding encoding;
    int8_t channels;
};
// The kind of a label, or null for a label outside the table.
const CFxModifierKind* FindFxModifierKind(const char* label);
// The kind of a type id, or null.
const CFxModifierKind* FindFxModifierKind(uint16_t typeId);
// SIZE has two channels up to version 104 and four from 105.
int32_t FxModifierChannels(const CFxModifierKind& kind, int32_t version);

class CFxModifierList;

// What emission uses when particles are born.
struct CFxEmissionInfo {
    float count = 0.0f;
    float sphereRadius = 0.0f;
    CVec3 boxMin{0.0f, 0.0f, 0.0f};
    CVec3 boxMax{0.0f, 0.0f, 0.0f};
    float speed = 0.0f, speedVariation = 0.0f;
    CVec3 direction{0.0f, 0.0f, 1.0f};
    float coneMin = 0.0f, coneMax = 0.0f;   // degrees
    float life = 1.0f, lifeVariation = 0.0f;
    CVec3 offset{0.0f, 0.0f, 0.0f};
    float rotationMin = 0.0f, rotationMax = 0.0f;
    float windMin = 0.0f, windMax = 2.0f, rainMin = 0.0f, rainMax = 2.0f;
};

// A particle's move: position and velocity are the caller's, the rest is filled by the modifiers.
struct CFxMovementInfo {
    CVec3 position{0.0f, 0.0f, 0.0f};
    CVec3 velocity{0.0f, 0.0f, 0.0f};
    float rotationSpeed[4] = {};   // clockwise min, max, anticlockwise min, max (degrees per second)
    uint8_t floatOnWater = 0;
    uint8_t underwaterOnly = 0;
};

// How a particle is drawn.
struct CFxRenderInfo {
    uint8_t colour[4] = {255, 255, 255, 255};
    uint8_t rangeMax[3] = {};
    uint8_t brightnessVariation = 0;
    int32_t colourMode = 0;   // 0 plain, 1 range, 2 brightness variation
    float width = 0.1f, height = 0.1f, widthVariation = 0.0f, heightVariation = 0.0f;
    float spriteTop = 0.5f, spriteBottom = -0.5f, spriteLeft = 0.5f, spriteRight = -0.5f;
    int32_t trailMode = 0;
    float trailFactor = 0.0f;
    uint8_t textureAnimation = 0, textureNumber = 0;
    uint8_t selfLit = 0;
    float flat[9] = {};
    uint8_t flatFlag = 0, directionFlag = 0, directionFromVelocity = 0;
    int8_t smoke = -1;
    CVec3 direction{0.0f, 0.0f, 0.0f};
    float smokeColour[4] = {}, smokeSpread = 0.0f, smokeSize = 0.0f, smokeLife = 0.0f;
};

// A modifier: a type id, its time base and a key track of its kind's encoding (held by the kind's class). Each of the
// 32 kinds is a class of its own (FxModifiers.h) with its own Load and Apply.
class CFxModifier {
public:
    uint16_t typeId = 0;
    uint8_t timeBase = 1;   // 1: particle age, 0: effect time
    CFxKeyTrack* track = nullptr;

    virtual ~CFxModifier() = default;
    // A modifier of a known type id with its channel-pointer array, or null for another id or a full pool.
    static CFxModifier* Create(CFxModifierList* list, uint16_t typeId, int32_t version, CFxMemoryPool& pool);
    // Reads the time-base line, the key-track bodies and the closing line.
    virtual bool Load(CFxLineReader& reader, int32_t version, CFxMemoryPool& pool);
    // Writes the kind's values into its record (emission, movement or render by the group of the type id). time is
    // the effect time, age the particle's normalised age, dt the time step, length the system length; flag is the
    // effect's frozen flag for EMRATE.
    virtual void Apply(uint8_t flag, void* record, float time, float age, float dt, float length) const = 0;

protected:
    // The channel values at the time parameter of a movement or render kind.
    void Values(float time, float age, float length, float* out) const;
};

class CFxModifierList {
public:
    int32_t count = 0;
    CFxModifier** modifiers = nullptr;
    uint8_t firstMovement = 255;
    uint8_t firstRender = 255;

    bool Load(CFxLineReader& reader, int32_t version, CFxMemoryPool& pool);
    void ApplyEmission(uint8_t frozen, CFxEmissionInfo& info, float time, float dt, float length) const;
    void ApplyMovement(CFxMovementInfo& info, float time, float age, float dt, float length) const;
    void ApplyRender(CFxRenderInfo& info, float time, float age, float length) const;
};

// Texture names of one emitter, kept until the textures are looked up.
struct CFxTextureNames {
    char names[4][32];
};

class CFxEmitterInstance;
class CFxEffectInstance;
struct SgCamera;
struct SgMatrix;

// What every kind of effect primitive offers; the emitter is the only kind.
class CFxPrimitiveBlueprint {
public:
    virtual ~CFxPrimitiveBlueprint() = default;
    virtual bool Load(CFxLineReader& reader, int32_t version, CFxTextureNames& names, CFxMemoryPool& pool) = 0;
    virtual void LoadTextures(const CFxTextureNames& names, int32_t version) = 0;
    virtual CFxEmitterInstance* CreateInstance() = 0;
    virtual void UpdateParticles(float dt) = 0;
    virtual void Render(const SgCamera* camera, float brightness) = 0;
    virtual int32_t FreeParticleOf(const CFxEffectInstance* effect) = 0;
};

class CFxEmitterBlueprint final : public CFxPrimitiveBlueprint {
public:
    uint8_t srcBlend = 0;
    uint8_t dstBlend = 0;
    uint8_t alphaBlending = 0;
    int16_t* matrix = nullptr;   // twelve values x 32767, or null for the identity
    SgTexture* textures[4] = {};
    CIntrusiveList particles;
    CFxModifierList modifiers;
    uint16_t fadeStart = 0;       // x 64
    uint16_t fadeEnd = 0;         // x 64

    // Gives back the textures it holds.
    ~CFxEmitterBlueprint() override;
    bool Load(CFxLineReader& reader, int32_t version, CFxTextureNames& names, CFxMemoryPool& pool) override;
    void LoadTextures(const CFxTextureNames& names, int32_t version) override;
    // A new enabled emission state with an empty accumulator (heap).
    CFxEmitterInstance* CreateInstance() override;
    // Ages, moves and kills the live particles.
    void UpdateParticles(float dt) override;
    // Draws the live particles through the particle batch; brightness is the scene's for particles that follow it.
    void Render(const SgCamera* camera, float brightness) override;
    // Returns the first live particle of the effect to the core's free list: 1, or 0 when it has none.
    int32_t FreeParticleOf(const CFxEffectInstance* effect) override;
    bool HasModifier(uint16_t typeId) const;
    // The emitter matrix as floats (right, up, at, position), or the identity.
    void GetMatrix(float out[12]) const;
    void GetMatrix(SgMatrix* out) const;
};

struct CFxViewVolume;

struct CFxBoundingSphere {
    float x = 0.0f, y = 0.0f, z = 0.0f, radius = 0.0f;
    int32_t rejectingPlane = 0;

    // Outside when the centres are not closer than the radii together, or outside one of the four planes (the one
    // that rejected the sphere last is tried first and remembered).
    bool IsInViewVolume(const CFxViewVolume& volume);
};

// The effects' view: a sphere around the view frustum and its first four planes (normal and distance).
struct CFxViewVolume {
    CFxBoundingSphere sphere;
    float planes[4][4] = {};
};

struct CFxEffectBlueprint {
    static constexpr int32_t kMaxPrimitives = 8;

    CIntrusiveListNode links;
    uint32_t nameKey = 0;
    float length = 0.0f;
    float loopPauseMin = 0.0f;
    float loopPauseMax = 0.0f;
    uint16_t cullDistance = 0;    // x 256
    uint8_t playMode = 0;
    uint8_t primitiveCount = 0;
    CFxEmitterBlueprint** emitters = nullptr;
    CFxBoundingSphere* sphere = nullptr;
};

class CFxEffectInstance;
struct CFxParticle;
struct SgCamera;
struct SgMatrix;

// The effects core: the blueprints, the live effects, the 1000 particles, eight scratch matrices, the view volume and
// the memory pool everything loaded comes from.
class CFxCore {
public:
    static constexpr int32_t kParticleCount = 1000;
    static constexpr int32_t kScratchMatrices = 8;
    static constexpr int32_t kStealTries = 32;

    CIntrusiveList blueprints;
    CIntrusiveList effects;
    CFxParticle* particles = nullptr;
    CIntrusiveList freeParticles;
    int32_t txdSlot = -1;
    const CVec3* windDirection = nullptr;
    const float* windStrength = nullptr;
    CFxViewVolume viewVolume;
    int32_t matrixIndex = 0;
    // Plain storage rather than scene-library matrices, so that the core may outlive a scene-library session.
    SgMatrix* scratch[kScratchMatrices] = {};
    SgMatrix* scratchStorage = nullptr;
    CFxMemoryPool pool;

    // Creates the pool, the scratch matrices and the particles, all free.
    int32_t Init();
    void SetWindSource(const CVec3* direction, const float* strength);
    void DestroyAllEffects();
    // A new stopped effect of the named blueprint, or null for an unknown name or, without force, a blueprint whose
    // bounding sphere lies outside the view volume.
    CFxEffectInstance* CreateEffectByName(const char* name, const CVec3& position, SgMatrix* parentMatrix, bool force);
    CFxEffectInstance* CreateEffectWithMatrix(const char* name, SgMatrix* matrix, SgMatrix* parentMatrix, bool force);
    CFxEffectInstance* CreateEffectFromBlueprint(CFxEffectBlueprint* blueprint, const CVec3& position,
                                                 SgMatrix* parentMatrix, bool force);
    CFxEffectInstance* CreateEffectFromBlueprintWithMatrix(CFxEffectBlueprint* blueprint, SgMatrix* matrix,
                                                           SgMatrix* parentMatrix, bool force);
    bool IsBlueprintVisible(CFxEffectBlueprint* blueprint, const SgMatrix* matrix, const SgMatrix* parentMatrix);
    CFxEffectBlueprint* HasBlueprint(const char* name) const;
    // Frees the effect's particles and the effect; the pointer is gone afterwards.
    void DestroyEffect(CFxEffectInstance* effect);
    // The view volume from the camera, the particles moved, then every effect.
    void Update(const SgCamera* camera, float dt);
    // Draws every emitter of every blueprint with depth writes off, at the scene brightness of the day and night.
    void Render(const SgCamera* camera);
    SgMatrix* PushMatrix();
    void PopMatrix(SgMatrix* matrix);
    CFxParticle* TakeParticle();
    void ReleaseParticle(CFxParticle* particle);
    // Frees one particle of a random effect that may not steal itself; false when none is found in a bounded number
    // of tries.
    bool StealParticle();
    const CFxViewVolume& GetViewVolume() const { return viewVolume; }
    int32_t LiveParticleCount() const;

    // Loads the effects texture dictionary beside the file and reads the definitions; 0 when the file cannot be
    // opened or is malformed, and then nothing of it is kept.
    int32_t LoadFile(const char* fileName);
    // The effects texture dictionary's file: the definitions name with its last four characters replaced by "PC.txd".
    static void TextureFileName(const char* fileName, char* out, int32_t size);
    // Reads every system of an open definitions file; on failure the blueprints and pool space it took are
    // given back and 0 is answered.
    int32_t ReadDefinitions(OsFile* file);
    CFxEffectBlueprint* LoadSystem(CFxLineReader& reader);
    CFxEffectBlueprint* FindBlueprint(uint32_t nameKey) const;
    // Destroys every effect, empties the lists, removes the "fx" slot, frees the scratch matrices and the pool.
    void Shutdown();
};

// Random values of the effects from the engine generator: uniform in [0, 1) and in [-1, 1).
float FxRandomUnit();
float FxRandomSigned();

// Float-to-integer conversions of the definitions file: truncated, saturated at the type's range.
int32_t FxSaturate(double value, int32_t low, int32_t high);
