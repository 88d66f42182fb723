/*
 * Draws the particles of the loaded effects as textured quads. CFxCore::Render sets the depth
 * state, derives a brightness from the time of day and walks the blueprints; each emitter then
 * evaluates its render modifiers per particle and turns the result into two triangles. The
 * triangles collect in one shared batch, which draws them when it is full, when the texture
 * changes and at the end of an emitter. Begin throws away whatever is pending, so a Flush has to
 * come before it.
 */
#include <cmath>
#include <cstring>

#include "Code/Core/FrameClock.h"
#include "Code/Core/SineTable.h"
#include "Code/camera/GameCamera.h"
#include "Code/render/GamePipelines.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgRenderState.h"
#include "Code/scene/SgTexture.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/FxSystem.h"
#include "Code/worldfx/RenderScratchBuffer.h"

CFxParticleBatch gFxParticleBatch;

namespace {

// The triangles are written into the vertices of the shared batch of the world effects.
SgIm3DVertex* const g_particleVertices = RenderScratchBuffer.vertices;
// Ties the batch's own limit to the real size of the array it writes into, so a change to one
// without the other fails to compile.
static_assert(CFxParticleBatch::kVertices == CRenderScratchBuffer::kVertices,
              "the particle batch fills the shared batch's vertices");

} // namespace

// Resets the counters without drawing. The texture state is read back first and set only when it
// differs, which saves needless state changes.
void CFxParticleBatch::Begin(SgRaster* texture, const SgMatrix* transform, uint32_t batchFlags)
{
    raster = texture;
    matrix = transform;
    flags = batchFlags;
    triangleCount = 0;
    vertexCount = 0;
    write = g_particleVertices;
    void* current = nullptr;
    SgRenderStateGet(RS_TEXTURE_RASTER, &current);
    if (current != static_cast<void*>(texture))
        SgRenderStateSet(RS_TEXTURE_RASTER, reinterpret_cast<intptr_t>(texture));
}

// Repeats one colour for the three corners and passes it to the per-corner version.
void CFxParticleBatch::AddTriangle(const uint8_t colour[4], const CVec3& a, const CVec3& b, const CVec3& c,
                                   const float uv[6])
{
    const uint8_t colours[3][4] = {{colour[0], colour[1], colour[2], colour[3]},
                                   {colour[0], colour[1], colour[2], colour[3]},
                                   {colour[0], colour[1], colour[2], colour[3]}};
    AddTriangle(colours, a, b, c, uv);
}

void CFxParticleBatch::AddTriangle(const uint8_t colours[3][4], const CVec3& a, const CVec3& b, const CVec3& c,
                                   const float uv[6])
{
    // Checked before writing, so kFlushAt has to leave room for one more triangle in the array.
    if (vertexCount >= kFlushAt || triangleCount > 4093)
        Flush();
    // A batch that has seen neither Begin nor Flush may not have a write position yet.
    if (!write)
        write = g_particleVertices;
    const CVec3* corners[3] = {&a, &b, &c};
    for (int32_t i = 0; i < 3; ++i) {
        SgIm3DVertex& v = *write++;
        v.position = {corners[i]->x, corners[i]->y, corners[i]->z};
        std::memcpy(v.colour, colours[i], 4);
        // Without a texture the coordinates are left as they were, and uv is not read.
        if (raster) {
            v.u = uv[2 * i];
            v.v = uv[2 * i + 1];
        }
    }
    vertexCount += 3;
    ++triangleCount;
}

// Keeps the raster, matrix and flags, so AddTriangle can carry on with the same settings after a
// flush in the middle of an emitter. An empty batch draws nothing.
void CFxParticleBatch::Flush()
{
    if (vertexCount > 0) {
        // Called before the transform, so the observer gets the vertices even if the transform
        // then fails.
        if (ms_drawObserver)
            ms_drawObserver(g_particleVertices, vertexCount, raster);
        if (SgIm3DTransform(g_particleVertices, static_cast<uint32_t>(vertexCount), matrix, flags)) {
            SgIm3DRenderPrimitive(SG_PRIM_TRI_LIST);
            SgIm3DEnd();
        }
    }
    triangleCount = 0;
    vertexCount = 0;
    write = g_particleVertices;
}

namespace {

CVec3 RenderV3(const SgV3d& v) { return CVec3(v.x, v.y, v.z); }

// The fallback covers a vector of zero length, such as the velocity of a particle at rest, which
// has no direction to normalise.
CVec3 UnitOr(const CVec3& v, const CVec3& fallback)
{
    const float length = v.Length();
    return length > 0.0f ? v * (1.0f / length) : fallback;
}

float Unit01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
float ByteRange(float v) { return v < 0.0f ? 0.0f : (v > 255.0f ? 255.0f : v); }

// A smoke particle of the pre-created huge-smoke effect where a particle with a smoke switch is drawn.
void EmitSmoke(const CFxRenderInfo& info, const CVec3& at)
{
    CFxEffectInstance* smoke = CFxSystem::preCreatedEffects[CFxSystem::FX_SMOKE_HUGE];
    if (!smoke)
        return;
    // One shift serves red, green and blue, so the smoke varies in brightness more than in hue. A
    // spread of 51 shifts them by up to 0.2 either way; alpha is not shifted.
    const float s = FxRandomSigned() * info.smokeSpread / 255.0f;
    const CFxParticleParams params(Unit01(info.smokeColour[0] / 255.0f + s), Unit01(info.smokeColour[1] / 255.0f + s),
                                   Unit01(info.smokeColour[2] / 255.0f + s), info.smokeColour[3] / 255.0f,
                                   info.smokeSize, 1.0f, info.smokeLife);
    smoke->EmitParticle(at, CVec3(0.0f, 0.0f, 0.0f), params, 0, 0.0f, -1.0f, 1.2f, 0.6f);
}

} // namespace

void CFxEmitterBlueprint::Render(const SgCamera* camera, float brightness)
{
    if (HasModifier(0x4008) || particles.GetCount() == 0)
        return;
    SgRenderStateSet(RS_VERTEX_ALPHA, alphaBlending);
    if (alphaBlending) {
        // The stored factors count from 0 and the render state from 1, hence the added 1.
        SgRenderStateSet(RS_SRC_BLEND, srcBlend + 1);
        SgRenderStateSet(RS_DEST_BLEND, dstBlend + 1);
    } else {
        SgRenderStateSet(RS_SRC_BLEND, 2);
        SgRenderStateSet(RS_DEST_BLEND, 1);
    }
    CFxParticleBatch& batch = gFxParticleBatch;
    batch.Begin(textures[0] ? textures[0]->raster : nullptr, nullptr, 1);

    SgMatrix cameraMatrix;
    // With no camera or no camera frame the identity stays, which puts the viewpoint at the
    // origin.
    SgMatrixSetIdentity(&cameraMatrix);
    if (camera && SgCameraGetFrame(camera))
        cameraMatrix = *SgFrameGetWorldMatrix(SgCameraGetFrame(camera));
    const CVec3 cameraPosition = RenderV3(cameraMatrix.pos);
    SgTexture* texture = nullptr;

    for (CIntrusiveListNode* node = particles.head; node; node = node->next) {
        CFxParticle& p = *reinterpret_cast<CFxParticle*>(node);
        const CFxEffectInstance& effect = *p.effect;
        CVec3 position = p.position;
        // Local particles are stored relative to their effect. The matrix is popped before any of
        // the later continue statements, so pushes and pops stay balanced.
        if (p.local) {
            SgMatrix* world = gFxCore.PushMatrix();
            effect.GetWorldMatrix(world);
            SgV3d moved = {position.x, position.y, position.z};
            SgVectorTransformPoint(&moved, &moved, world);
            position = RenderV3(moved);
            gFxCore.PopMatrix(world);
        }
        CFxRenderInfo info;
        // The age goes in as a fraction of the life, so 1.5 of 6 gives 0.25, and a particle
        // without a life counts as fully aged. The effect time goes in raw because Values divides
        // it by the length.
        modifiers.ApplyRender(info, effect.time, p.life > 0.0f ? p.age / p.life : 1.0f, effect.blueprint->length);
        // Comes before the tests that skip a quad, so a particle too close to be drawn still gives
        // off smoke.
        if (info.smoke >= 0)
            EmitSmoke(info, position);

        // The frame the quad is drawn in.
        CVec3 right, up, at;
        float e0 = info.spriteTop, e1 = info.spriteBottom;
        // Picks the orientation by priority: trail, then direction, then flat axes, then facing
        // the camera.
        if (info.trailMode != 0 || info.directionFlag) {
            if (info.trailMode != 0) {
                CVec3 trail = p.velocity * info.trailFactor;
                // Mode 2 uses the distance covered in this frame less the camera's own movement,
                // so the streak follows the motion as seen on screen.
                if (info.trailMode == 2)
                    trail = (p.velocity * (CFrameClock::timeStep / 50.0f) -
                             (cameraPosition - CGameCamera::previousPosition)) *
                            info.trailFactor;
                up = UnitOr(trail, CVec3(0.0f, 0.0f, 1.0f));
                // The up axis has unit length, so the trail's length moves into the top edge; the
                // bottom edge stays at the particle.
                e0 = trail.Length();
                e1 = 0.0f;
            } else {
                up = info.directionFromVelocity ? UnitOr(p.velocity, CVec3(0.0f, 0.0f, 1.0f))
                                                : UnitOr(info.direction, CVec3(0.0f, 0.0f, 1.0f));
            }
            const CVec3 view = UnitOr(position - cameraPosition, CVec3(0.0f, 1.0f, 0.0f));
            right = CVec3::Cross(up, view);
            at = CVec3::Cross(up, right);
        } else if (info.flatFlag) {
            right = CVec3(info.flat[0], info.flat[1], info.flat[2]);
            up = CVec3(info.flat[3], info.flat[4], info.flat[5]);
            at = CVec3(info.flat[6], info.flat[7], info.flat[8]);
        } else {
            right = RenderV3(cameraMatrix.right);
            up = RenderV3(cameraMatrix.up);
            at = RenderV3(cameraMatrix.at);
        }

        // Rotation.
        if (p.fixedAngle != 255) {
            // The fixed angle is stored in steps of 2 degrees, so 45 means 90; 255 means the
            // particle turns freely.
            p.rotation = 2.0f * static_cast<float>(p.fixedAngle);
        } else {
            while (p.rotation >= 360.0f)
                p.rotation -= 360.0f;
            while (p.rotation < 0.0f)
                p.rotation += 360.0f;
        }
        CVec3 w = right, v = up;
        if (p.rotation > 0.0f) {
            // The table splits a circle into 256 steps: 90 degrees gives 64, and the cosine is the
            // sine 64 steps further on. The mask wraps a fixed angle beyond 360: 400 degrees gives
            // 284, which becomes 28.
            const int32_t index = static_cast<int32_t>(p.rotation * 256.0f / 360.0f);
            const float sine = SineTable[index & 255], cosine = SineTable[(index + 64) & 255];
            const CVec3 axis = UnitOr(at, CVec3(0.0f, 0.0f, 1.0f));
            // Rodrigues' formula: turns right around the unit axis by the looked-up angle.
            w = right * cosine + CVec3::Cross(axis, right) * sine + axis * (CVec3::Dot(axis, right) * (1.0f - cosine));
            v = CVec3::Cross(at, w);
        }

        // Size and the fade of particles that fill too much of the view.
        float width = info.width + info.widthVariation * (static_cast<float>(p.random[0]) / 255.0f - 0.5f);
        float height = info.height + info.heightVariation * (static_cast<float>(p.random[1]) / 255.0f - 0.5f);
        // Measured from the camera for every orientation; a particle at the camera is not drawn.
        const float d2 = (position - cameraPosition).LengthSquared();
        if (d2 <= 0.0f)
            continue;
        // Compares the quad's area with the squared distance. A ratio up to 2 gives full opacity,
        // 3 gives half and 4 gives none; beyond that the fade is negative and the alpha test below
        // drops the particle.
        float fade = (4.0f - width * height / d2) * 0.5f;
        if (fade > 1.0f)
            fade = 1.0f;
        if (p.sizeFactor != 255) {
            width *= static_cast<float>(p.sizeFactor) / 255.0f;
            height *= static_cast<float>(p.sizeFactor) / 255.0f;
        }

        // Colour.
        float colour[4] = {static_cast<float>(info.colour[0]), static_cast<float>(info.colour[1]),
                           static_cast<float>(info.colour[2]), static_cast<float>(info.colour[3])};
        if (info.colourMode == 1) {
            // Each component has its own random byte: from 100 to 200, a byte of 51 gives 120.
            for (int32_t i = 0; i < 3; ++i)
                colour[i] += (static_cast<float>(info.rangeMax[i]) - colour[i]) * static_cast<float>(p.random[i]) /
                             255.0f;
        } else if (info.colourMode == 2) {
            // One offset is shared by the three components, so the colour becomes lighter or
            // darker. Byte 0 gives the full negative variation and 128 gives none.
            const float delta =
                (static_cast<float>(p.random[0]) / 128.0f - 1.0f) * static_cast<float>(info.brightnessVariation);
            for (int32_t i = 0; i < 3; ++i)
                colour[i] = ByteRange(colour[i] + delta);
        }
        const uint8_t factors[4] = {p.red, p.green, p.blue, p.alpha};
        for (int32_t i = 0; i < 4; ++i) {
            if (factors[i] != 255)
                colour[i] *= static_cast<float>(factors[i]) / 255.0f;
        }
        if (!info.selfLit) {
            // Up to 100 the particle's own brightness is a percentage; anything higher means the
            // time-of-day brightness applies.
            const float light = p.brightness <= 100 ? static_cast<float>(p.brightness) / 100.0f : brightness;
            for (int32_t i = 0; i < 3; ++i)
                colour[i] *= light;
        }
        colour[3] *= fade;
        if (colour[3] < 0.0f)
            continue;
        uint8_t bytes[4];
        for (int32_t i = 0; i < 4; ++i)
            bytes[i] = static_cast<uint8_t>(ByteRange(colour[i]));

        // Texture.
        if (info.textureAnimation) {
            // Numbers 1 to 4 choose a slot, with the first texture standing in for an empty one.
            // Any other number keeps the texture last chosen, which is why the variable lives
            // outside the loop.
            const int32_t number = info.textureNumber;
            if (number == 1)
                texture = textures[0];
            else if (number >= 2 && number <= 4)
                texture = textures[number - 1] ? textures[number - 1] : textures[0];
        } else {
            texture = textures[0];
        }
        SgRaster* raster = texture ? texture->raster : nullptr;
        if (raster != batch.raster) {
            // The pending triangles belong to the old texture and have to be drawn before Begin
            // resets the batch.
            batch.Flush();
            batch.Begin(raster, nullptr, 1);
        }

        const CVec3 vh = v * height, ww = w * width;
        // Corners a and b are opposite ends of the diagonal that both triangles share; c and d
        // complete the quad, and the coordinate tables follow the same order.
        const CVec3 a = position + vh * e0 + ww * info.spriteLeft;
        const CVec3 b = position + vh * e1 + ww * info.spriteRight;
        const CVec3 c = position + vh * e0 + ww * info.spriteRight;
        const CVec3 d = position + vh * e1 + ww * info.spriteLeft;
        static constexpr float kFirst[6] = {0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f};
        static constexpr float kSecond[6] = {1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
        batch.AddTriangle(bytes, a, b, c, kFirst);
        batch.AddTriangle(bytes, b, a, d, kSecond);
    }
    // Draws the remainder now, since the next emitter's Begin would discard it.
    batch.Flush();
}

void CFxCore::Render(const SgCamera* camera)
{
    // Runs from 1.0 at a factor of 0 down to 0.4 at a factor of 1, so particles never go fully
    // dark.
    const float brightness = (1.0f - gDayNightFactor) * 0.6f + 0.4f;
    SgRenderStateSet(RS_DEPTH_TEST, 1);
    // Particles are still hidden by nearer geometry but leave no depth of their own, so they do
    // not cut each other out. Writing is turned on again after the loop.
    SgRenderStateSet(RS_DEPTH_WRITE, 0);
    SgRenderStateSet(RS_ALPHA_REF, 0);
    for (CIntrusiveListNode* node = blueprints.head; node; node = node->next) {
        CFxEffectBlueprint* blueprint = reinterpret_cast<CFxEffectBlueprint*>(node);
        for (int32_t i = 0; i < blueprint->primitiveCount; ++i)
            blueprint->emitters[i]->Render(camera, brightness);
    }
    SgRenderStateSet(RS_DEPTH_WRITE, 1);
    SgRenderStateSet(RS_DEPTH_TEST, 1);
}
