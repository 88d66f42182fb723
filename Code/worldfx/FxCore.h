#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/audio/EffectSoundEmitter.h"
#include "Code/scene/SgIm3d.h"
#include "Code/scene/SgMatrix.h"
#include "Code/worldfx/FxDefinitions.h"
#include "Code/worldfx/FxInstance.h"

class CFxEffectInstance;
class CWorldEntity;
struct SgCamera;

// One particle of the core's pool: free, or live in one emitter blueprint's list.
struct CFxParticle {
    CIntrusiveListNode links;
    float life = 0.0f;   // seconds
    float age = 0.0f;    // seconds
    CVec3 position{0.0f, 0.0f, 0.0f};   // in the effect's own space when local is set
    CVec3 velocity{0.0f, 0.0f, 0.0f};
    CFxEffectInstance* effect = nullptr;
    uint8_t red = 255, green = 255, blue = 255, alpha = 255;   // factors x 255
    uint8_t sizeFactor = 255;
    uint8_t rotationFactor = 255;
    uint8_t random[3] = {};
    uint8_t brightness = 100;   // x 100; above 100: the scene brightness
    uint8_t fixedAngle = 255;   // 255: free rotation, else drawn at twice this value in degrees
    uint8_t local = 0;
    float rotation = 0.0f;      // degrees
};

// The emission state of one emitter inside one effect.
class CFxPrimitiveInstance {
public:
    CFxEmitterBlueprint* blueprint = nullptr;
    CFxEffectInstance* effect = nullptr;
    uint8_t enabled = 1;

    virtual ~CFxPrimitiveInstance() = default;
    virtual void Init(CFxEmitterBlueprint* emitter, CFxEffectInstance* owner) = 0;
    virtual void Update(float time, float dt) = 0;
    virtual void Reset() = 0;
    virtual void EmitParticleAtPoint(const CVec3& position, const CVec3* velocity, const CFxParticleParams& params,
                                     int32_t local, float timeOffset, float fixedAngle, float brightness) = 0;
    virtual void EmitParticleAtMatrix(SgMatrix* matrix, const CVec3* velocity, const CFxParticleParams& params,
                                      int32_t local, float timeOffset, float fixedAngle, float brightness) = 0;
    // A disabled emitter neither emits continuously nor takes single particles.
    void SetEnabled(uint8_t flag) { enabled = flag; }
};

class CFxEmitterInstance final : public CFxPrimitiveInstance {
public:
    float accumulator = 0.0f;

    void Init(CFxEmitterBlueprint* emitter, CFxEffectInstance* owner) override;
    // Continuous emission at effect time t over a step of dt.
    void Update(float time, float dt) override;
    void Reset() override { accumulator = 0.0f; }
    void EmitParticleAtPoint(const CVec3& position, const CVec3* velocity, const CFxParticleParams& params,
                             int32_t local, float timeOffset, float fixedAngle, float brightness) override;
    void EmitParticleAtMatrix(SgMatrix* matrix, const CVec3* velocity, const CFxParticleParams& params, int32_t local,
                              float timeOffset, float fixedAngle, float brightness) override;
    // One particle born at the spawn matrix, or null when the pool has none to give.
    CFxParticle* CreateParticle(const CFxEmissionInfo& info, const SgMatrix& spawn, const CVec3* velocity,
                                const CFxParticleParams& params, int32_t local, float timeOffset, float brightness);
};

// A live effect made from a blueprint.
class CFxEffectInstance {
public:
    enum : uint8_t {
        kOwnsParent = 0x01,
        kLocalEmission = 0x02,
        kInLoopPause = 0x08,
        kCulled = 0x10,
        kMaySteal = 0x20,
    };

    CIntrusiveListNode links;
    CFxEffectBlueprint* blueprint = nullptr;
    SgMatrix* parent = nullptr;
    CWorldEntity* entity = nullptr;
    SgMatrix local{};
    uint8_t playState = 1;   // 0 playing, 1 stopped
    uint8_t killState = 0;   // 0 keep, 1 at the end of a one-shot play, 2 once no particle is left, 3 now
    uint8_t frozen = 0;
    float time = 0.0f;
    float cameraDistance = 0.0f;
    uint16_t frozenTime = 0;    // x 256
    uint16_t rateScale = 1000;  // x 1000
    uint16_t timeScale = 1000;  // x 1000
    uint8_t flags = 0;
    float loopPause = 0.0f;
    CVec3 velocity{0.0f, 0.0f, 0.0f};
    CFxBoundingSphere* sphere = nullptr;
    CFxEmitterInstance** emitters = nullptr;
    CEffectSoundEmitter soundEmitter;

    void StartPlaying();
    void StartAndAutoDestroy();
    void StopEmitting();
    void MarkForDestruction();
    // Single particles through every enabled emitter; the effects quality drops some, light below the threshold
    // darkens them.
    void EmitParticle(const CVec3& position, const CVec3& particleVelocity, const CFxParticleParams& params,
                      int32_t localFlag, float timeOffset, float fixedAngle, float light, float threshold);
    void SetEmitterEnabled(int32_t emitter, uint8_t flag);
    void SetParentMatrix(SgMatrix* matrix);
    // Follows a bone of the entity's skinned clump: the bone's matrix becomes the parent.
    void AttachToBone(CWorldEntity* owner, int32_t boneId);
    void OwnParentMatrix();
    void SetLocalPosition(const CVec3& position);
    void FreezeAtTime(uint8_t flag, float at);
    void SetRateScale(float value);
    void SetVelocity(const CVec3& value) { velocity = value; }
    void SetLocalEmission(uint8_t flag);
    void SetMayStealParticles(uint8_t flag);
    uint8_t ReadPlayState() const { return playState; }
    void GetWorldMatrix(SgMatrix* out) const;
    // One frame: answers 1 when the effect is to be destroyed now.
    int32_t Update(const SgCamera* camera, float dt);

    int32_t EmitterCount() const { return blueprint ? blueprint->primitiveCount : 0; }
    // The sound of a fire, water or other sounding blueprint at the effect's world position, every frame it plays.
    void UpdateSound(const CVec3& position);
    void ResetEmitters();
    float RandomLoopPause() const;
};

struct SgRaster;

// The triangles of the particles, written into the vertices of the world effects' shared batch and drawn as one
// immediate-mode triangle list when full, on a texture change and at the end of each emitter.
class CFxParticleBatch {
public:
    static constexpr int32_t kVertices = 2048;   // the vertices of the shared batch it writes into
    static constexpr int32_t kFlushAt = 2042;   // vertices held before a triangle that make it draw first

    SgRaster* raster = nullptr;
    const SgMatrix* matrix = nullptr;
    uint32_t flags = 1;
    int32_t triangleCount = 0;
    int32_t vertexCount = 0;
    SgIm3DVertex* write = nullptr;

    // Stores the raster, matrix and flags, empties the batch and makes the raster current when it is not.
    void Begin(SgRaster* texture, const SgMatrix* transform, uint32_t batchFlags);
    // Appends one triangle (colours as red, green, blue, alpha bytes; u, v per corner), drawing the batch first when
    // it is full.
    void AddTriangle(const uint8_t colour[4], const CVec3& a, const CVec3& b, const CVec3& c, const float uv[6]);
    // The same with a colour per corner.
    void AddTriangle(const uint8_t colours[3][4], const CVec3& a, const CVec3& b, const CVec3& c, const float uv[6]);
    void Flush();

    // Handed every batch as it is drawn (vertices, count, raster); for tests.
    inline static void (*ms_drawObserver)(const SgIm3DVertex* drawn, int32_t count, const SgRaster* texture) = nullptr;
};

extern CFxParticleBatch gFxParticleBatch;

// The one effects core of the game.
extern CFxCore gFxCore;
