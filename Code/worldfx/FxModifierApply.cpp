/*
 * Turns the key tracks of an emitter's modifiers into plain values in an emission, movement or
 * render record. The three list methods prepare their record and walk their stretch of the
 * modifier list, calling Apply on the entries of their group. Apply samples the track into a small
 * channel array, and a switch on the type id gives those channels their meaning. Emission and
 * render records are reset on each call, but a movement record carries position and velocity in
 * and out, so its modifiers build on one another in list order.
 */
#include <cmath>

#include "Code/Core/GameRandom.h"
#include "Code/Core/WorldGrid.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/worldfx/FxDefinitions.h"
#include "Code/worldfx/WeatherSystem.h"

namespace {

// Uniform in [-1, 1) from the engine generator.
float RandomSigned() { return static_cast<float>(GameRandom() % 10000) * 0.0002f - 1.0f; }

CVec3 RandomUnitVector()
{
    CVec3 v(RandomSigned(), RandomSigned(), RandomSigned());
    v.MakeUnit();
    return v;
}

// Fractions are cut off and the ends saturate, so 12.9 gives 12, 300 gives 255 and -5 gives 0.
uint8_t ColourByte(float value) { return static_cast<uint8_t>(FxSaturate(static_cast<double>(value), 0, 255)); }

void ApplyMovementKind(uint16_t typeId, const float* c, CFxMovementInfo& m, float dt)
{
    switch (typeId) {
    case 0x2001: {   // NOISE: the direction changes, the speed stays
        const float speed = m.velocity.Length();
        // The push has a fixed strength, so a slow particle turns more sharply than a fast one.
        // One at rest stays at rest, because the rescaling below multiplies by its old speed of 0.
        m.velocity += RandomUnitVector() * (c[0] * dt);
        const float length = m.velocity.Length();
        if (length > 0.0f)
            m.velocity *= speed / length;
        break;
    }
    case 0x2002:   // FORCE
        m.velocity += CVec3(c[0], c[1], c[2]) * dt;
        break;
    case 0x2004:   // FRICTION
        // c[0] is the share of velocity kept per fiftieth of a second, which makes the result
        // independent of the step size: with 0.9, a dt of 0.02 keeps 0.9 and a dt of 0.04 keeps
        // 0.81.
        m.velocity *= std::pow(c[0], dt * 50.0f);
        break;
    case 0x2008: {   // ATTRACTPT
        CVec3 d = CVec3(c[0], c[1], c[2]) - m.position;
        const float length = d.Length();
        // Dividing by the length makes the pull equally strong at any distance. Within 0.1 of the
        // point there is none, which also avoids a division by zero.
        if (length > 0.1f)
            m.velocity += d * (c[3] * dt / length);
        break;
    }
    case 0x2010: {   // ATTRACTLINE
        const CVec3 a(c[0], c[1], c[2]), b(c[3], c[4], c[5]);
        const CVec3 ab = b - a;
        const float lengthSquared = ab.LengthSquared();
        // Finds the nearest point of the segment as a fraction from a to b. With a at x 0, b at x
        // 10 and the particle at x 15, u is 1.5 and is clamped to 1, so the pull goes to b. A
        // segment of no length uses a.
        float u = lengthSquared > 0.0f ? CVec3::Dot(m.position - a, ab) / lengthSquared : 0.0f;
        u = u < 0.0f ? 0.0f : (u > 1.0f ? 1.0f : u);
        const CVec3 d = a + ab * u - m.position;
        const float length = d.Length();
        if (length > 0.1f)
            m.velocity += d * (c[6] * dt / length);
        break;
    }
    case 0x2020: {   // GROUNDCOLLIDE: a bounce when this step's move crosses the building ground below
        const float endZ = m.position.z + m.velocity.z * dt;
        // A level or rising particle cannot cross ground below it, so the trace is skipped.
        if (endZ >= m.position.z)
            break;
        CCollisionContact contact{};
        CWorldEntity* entity = nullptr;
        if (!CWorldGrid::TraceVertical(m.position, contact, entity, true, false, false, false, false, endZ))
            break;
        const float h = contact.point.z;
        if (!(m.position.z >= h && endZ < h))
            break;
        const CVec3& n = contact.normal;
        // For a unit normal, c[0] of 1 mirrors the velocity and 0.5 just removes the part along
        // the normal: (3, 0, -4) on flat ground becomes (3, 0, 4) or (3, 0, 0).
        CVec3 reflected = m.velocity - n * (2.0f * CVec3::Dot(n, m.velocity) * c[0]);
        const float speed = reflected.Length();
        // Scatters the bounce direction; the speed is then restored, so the loss of speed comes
        // from c[1] alone.
        reflected += RandomUnitVector() * (c[2] * dt * 5.0f);
        const float length = reflected.Length();
        if (length > 0.0f)
            reflected *= speed / length;
        m.velocity = reflected * c[1];
        m.position.z = h;
        break;
    }
    case 0x2040:   // WIND
        m.velocity += CWeatherSystem::windVector * (CWeatherSystem::wind * c[0] * dt);
        break;
    case 0x2080:   // JITTER
        // Moves the position directly, so the shaking builds up no velocity.
        m.position += RandomUnitVector() * (c[0] * dt);
        break;
    case 0x2100:   // ROTSPEED
        for (int32_t i = 0; i < 4; ++i)
            m.rotationSpeed[i] = c[i];
        break;
    case 0x2200:   // FLOAT
        m.floatOnWater = 1;
        break;
    case 0x2400:   // UNDERWATER
        m.underwaterOnly = 1;
        break;
    default:
        break;
    }
}

void ApplyRenderKind(uint16_t typeId, const float* c, int32_t channels, CFxRenderInfo& r)
{
    switch (typeId) {
    case 0x4001:   // COLOUR
        for (int32_t i = 0; i < 4; ++i)
            r.colour[i] = ColourByte(c[i]);
        break;
    case 0x4002:   // SIZE
        r.width = c[0];
        r.height = c[1];
        // With two channels the variations keep the 0 they were reset to.
        if (channels >= 4) {
            r.widthVariation = c[2];
            r.heightVariation = c[3];
        }
        break;
    case 0x4004:   // SPRITERECT
        r.spriteTop = c[0];
        r.spriteBottom = c[1];
        r.spriteLeft = c[2];
        r.spriteRight = c[3];
        break;
    case 0x4010:   // TRAIL
        r.trailFactor = c[0];
        // A trail sets mode 1 or 2, which leaves 0 for particles without this modifier.
        r.trailMode = c[1] > 0.1f ? 2 : 1;
        break;
    case 0x4020:   // FLAT
        r.flatFlag = 1;
        for (int32_t i = 0; i < 9; ++i)
            r.flat[i] = c[i];
        break;
    case 0x4040:   // DIR
        r.directionFlag = 1;
        r.direction = CVec3(c[0], c[1], c[2]);
        if (r.direction.Length() < 0.001f)
            r.directionFromVelocity = 1;
        break;
    case 0x4080:   // ANIMTEX
        r.textureAnimation = 1;
        r.textureNumber = static_cast<uint8_t>(FxSaturate(static_cast<double>(c[0]), 0, 255));
        break;
    case 0x4100:   // COLOURRANGE
        // The channels come as low and high pairs for red, green and blue, followed by a single
        // alpha.
        r.colour[0] = ColourByte(c[0]);
        r.colour[1] = ColourByte(c[2]);
        r.colour[2] = ColourByte(c[4]);
        r.rangeMax[0] = ColourByte(c[1]);
        r.rangeMax[1] = ColourByte(c[3]);
        r.rangeMax[2] = ColourByte(c[5]);
        r.colour[3] = ColourByte(c[6]);
        r.colourMode = 1;
        break;
    case 0x4200:   // SELFLIT
        r.selfLit = 1;
        break;
    case 0x4400:   // COLOURBRIGHT
        for (int32_t i = 0; i < 4; ++i)
            r.colour[i] = ColourByte(c[i]);
        r.brightnessVariation = ColourByte(c[4]);
        r.colourMode = 2;
        break;
    case 0x8001:   // SMOKE: 128 and above switch it off
        // The cast to a signed byte keeps 0 to 127 and makes larger values negative, so 200
        // becomes -56, on the same side of zero as the default of -1.
        r.smoke = static_cast<int8_t>(static_cast<uint8_t>(ColourByte(c[0])));
        for (int32_t i = 0; i < 4; ++i)
            r.smokeColour[i] = c[1 + i];
        r.smokeSpread = c[5];
        r.smokeSize = c[6];
        r.smokeLife = c[7];
        break;
    default:   // HEATHAZE writes nothing
        break;
    }
}

void ApplyEmissionKind(const CFxModifier& modifier, const float* c, uint8_t frozen, CFxEmissionInfo& e, float time,
                       float dt, float length)
{
    switch (modifier.typeId) {
    case 0x1001:   // EMRATE
        // When frozen, the current rate is simply multiplied by the step, as effect time cannot
        // supply a span to integrate.
        if (frozen)
            e.count = c[0] * dt;
        else if (time - dt < 0.0f)
            e.count = modifier.track.Integrate(0, length, dt - time) + modifier.track.Integrate(0, time, time);
        else
            e.count = modifier.track.Integrate(0, time, dt);
        break;
    case 0x1004:   // EMSIZE
        e.sphereRadius = c[0];
        // Channels 1 to 6 are minimum and maximum pairs for x, y and z in turn.
        e.boxMin = CVec3(c[1], c[3], c[5]);
        e.boxMax = CVec3(c[2], c[4], c[6]);
        break;
    case 0x1008:
        e.speed = c[0];
        e.speedVariation = c[1];
        break;
    case 0x1010:
        e.direction = CVec3(c[0], c[1], c[2]);
        break;
    case 0x1020:
        e.coneMin = c[0];
        e.coneMax = c[1];
        break;
    case 0x1040:
        e.life = c[0];
        e.lifeVariation = c[1];
        break;
    case 0x1080:
        e.offset = CVec3(c[0], c[1], c[2]);
        break;
    case 0x1100:
        e.windMin = c[0];
        e.windMax = c[1];
        e.rainMin = c[2];
        e.rainMax = c[3];
        break;
    case 0x1200:
        e.rotationMin = c[0];
        e.rotationMax = c[1];
        break;
    default:
        break;
    }
}

} // namespace

// The type id decides how the untyped record is cast, so the caller must pass the record of the
// matching group. Nine channels is the most a track holds, and a kind without channels leaves the
// array at zero.
void CFxModifier::Apply(uint8_t flag, void* record, float time, float age, float dt, float length) const
{
    float c[9] = {};
    if (typeId & 0x1000) {
        // Emission tracks are read at effect time itself, not at a fraction of the length, and
        // ignore the time base.
        if (track.channelCount > 0)
            track.Evaluate(time, c);
        ApplyEmissionKind(*this, c, flag, *static_cast<CFxEmissionInfo*>(record), time, dt, length);
        return;
    }
    // Movement and render tracks run over a fraction: the particle's age, or the effect time over
    // its length, so 3 of 4 seconds gives 0.75. A length of 0 reads the start of the track.
    const float t = timeBase ? age : (length > 0.0f ? time / length : 0.0f);
    if (track.channelCount > 0)
        track.Evaluate(t, c);
    if (typeId & 0x2000)
        ApplyMovementKind(typeId, c, *static_cast<CFxMovementInfo*>(record), dt);
    else
        ApplyRenderKind(typeId, c, track.channelCount, *static_cast<CFxRenderInfo*>(record));
}

void CFxModifierList::ApplyEmission(uint8_t frozen, CFxEmissionInfo& info, float time, float dt, float length) const
{
    info = CFxEmissionInfo{};
    // Ten particles per second is the default, standing unless an EMRATE modifier overwrites it.
    info.count = dt * 10.0f;
    for (int32_t i = 0; i < firstMovement && i < count; ++i) {
        // While firstMovement is still 255 the loop runs on to the end of the list, and this test
        // keeps other groups from writing to an emission record.
        if (modifiers[i]->typeId & 0x1000)
            modifiers[i]->Apply(frozen, &info, time, 0.0f, dt, length);
    }
}

void CFxModifierList::ApplyMovement(CFxMovementInfo& info, float time, float age, float dt, float length) const
{
    // These are cleared because a modifier may set them but none resets them; position and
    // velocity are the caller's input and must survive.
    for (float& speed : info.rotationSpeed)
        speed = 0.0f;
    info.floatOnWater = 0;
    info.underwaterOnly = 0;
    for (int32_t i = firstMovement; i < firstRender && i < count; ++i) {
        if (modifiers[i]->typeId & 0x2000)
            modifiers[i]->Apply(0, &info, time, age, dt, length);
    }
}

void CFxModifierList::ApplyRender(CFxRenderInfo& info, float time, float age, float length) const
{
    info = CFxRenderInfo{};
    for (int32_t i = firstRender; i < count; ++i) {
        // A comparison rather than a bit test, because SMOKE at 0x8001 belongs here but lacks the
        // 0x4000 bit.
        if (modifiers[i]->typeId >= 0x4000)
            modifiers[i]->Apply(0, &info, time, age, 0.0f, length);
    }
}
