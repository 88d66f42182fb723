/*
 * Turns type ids into modifier objects and runs them against a particle effect. Create allocates
 * the object for an id and sizes its key track, Load then reads the keys, and Apply evaluates them
 * and writes into one of three records: emission, movement or render. CFxModifierList calls Apply
 * over consecutive stretches of one array, split at firstMovement and firstRender, so the array
 * has to be ordered emission, movement, render. The record travels as an untyped pointer, and the
 * group bits of the type id are what match a modifier to the right record.
 */
#include "Code/worldfx/FxModifiers.h"

#include <cmath>

#include "Code/Core/GameRandom.h"
#include "Code/Core/WorldGrid.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/worldfx/WeatherSystem.h"

namespace {

// Normalises three signed draws, so the result carries a direction only and callers scale it to
// the strength they want.
CVec3 RandomUnitVector()
{
    CVec3 v(FxRandomSigned(), FxRandomSigned(), FxRandomSigned());
    v.MakeUnit();
    return v;
}

// Bounds the value to 0 and 255 before narrowing, because converting an out-of-range float
// straight to a byte is undefined in C++.
uint8_t ColourByte(float value) { return static_cast<uint8_t>(FxSaturate(static_cast<double>(value), 0, 255)); }

template <typename Kind>
CFxModifier* NewModifier(CFxMemoryPool& pool)
{
    return pool.New<Kind>();
}

// The high digit of the id gives the group: 0x1000 emission, 0x2000 movement, 0x4000 and above
// render. The list's Apply functions test it before handing over a record, so a new id must sit in
// the group whose record its Apply casts to. An unknown id gives null.
CFxModifier* NewKind(uint16_t typeId, CFxMemoryPool& pool)
{
    switch (typeId) {
    case 0x1001: return NewModifier<CFxModifierEmRate>(pool);
    case 0x1004: return NewModifier<CFxModifierEmSize>(pool);
    case 0x1008: return NewModifier<CFxModifierEmSpeed>(pool);
    case 0x1010: return NewModifier<CFxModifierEmDir>(pool);
    case 0x1020: return NewModifier<CFxModifierEmAngle>(pool);
    case 0x1040: return NewModifier<CFxModifierEmLife>(pool);
    case 0x1080: return NewModifier<CFxModifierEmPos>(pool);
    case 0x1100: return NewModifier<CFxModifierEmWeather>(pool);
    case 0x1200: return NewModifier<CFxModifierEmRotation>(pool);
    case 0x2001: return NewModifier<CFxModifierNoise>(pool);
    case 0x2002: return NewModifier<CFxModifierForce>(pool);
    case 0x2004: return NewModifier<CFxModifierFriction>(pool);
    case 0x2008: return NewModifier<CFxModifierAttractPt>(pool);
    case 0x2010: return NewModifier<CFxModifierAttractLine>(pool);
    case 0x2020: return NewModifier<CFxModifierGroundCollide>(pool);
    case 0x2040: return NewModifier<CFxModifierWind>(pool);
    case 0x2080: return NewModifier<CFxModifierJitter>(pool);
    case 0x2100: return NewModifier<CFxModifierRotSpeed>(pool);
    case 0x2200: return NewModifier<CFxModifierFloat>(pool);
    case 0x2400: return NewModifier<CFxModifierUnderwater>(pool);
    case 0x4001: return NewModifier<CFxModifierColour>(pool);
    case 0x4002: return NewModifier<CFxModifierSize>(pool);
    case 0x4004: return NewModifier<CFxModifierSpriteRect>(pool);
    case 0x4008: return NewModifier<CFxModifierHeatHaze>(pool);
    case 0x4010: return NewModifier<CFxModifierTrail>(pool);
    case 0x4020: return NewModifier<CFxModifierFlat>(pool);
    case 0x4040: return NewModifier<CFxModifierDir>(pool);
    case 0x4080: return NewModifier<CFxModifierAnimTex>(pool);
    case 0x4100: return NewModifier<CFxModifierColourRange>(pool);
    case 0x4200: return NewModifier<CFxModifierSelfLit>(pool);
    case 0x4400: return NewModifier<CFxModifierColourBright>(pool);
    case 0x8001: return NewModifier<CFxModifierSmoke>(pool);
    default: return nullptr;
    }
}

} // namespace

// With a non-negative draw the result runs from 0 to 0.9999 in steps of 0.0001 and never reaches
// 1; a remainder of 2500 gives 0.25.
float FxRandomUnit() { return static_cast<float>(GameRandom() % 10000) * 0.0001f; }
// The same 10000 steps stretched over -1 to 0.9998: a remainder of 0 gives -1 and 5000 gives 0.
float FxRandomSigned() { return static_cast<float>(GameRandom() % 10000) * 0.0002f - 1.0f; }

// Has to run before Load, since it sets the channel count and provides the channel pointer array
// of the track. Null comes back for an unknown id or when the pool yields no memory.
CFxModifier* CFxModifier::Create(CFxModifierList*, uint16_t typeId, int32_t version, CFxMemoryPool& pool)
{
    const CFxModifierKind* kind = FindFxModifierKind(typeId);
    if (!kind)
        return nullptr;
    CFxModifier* modifier = NewKind(typeId, pool);
    if (!modifier)
        return nullptr;
    modifier->typeId = typeId;
    // The count depends on the data version as well as the kind, so an Apply that can meet a
    // shorter track has to check channelCount, as CFxModifierSize does.
    modifier->track->channelCount = static_cast<int8_t>(FxModifierChannels(*kind, version));
    // Kinds without channels skip the allocation, so a null array counts as a failure only when
    // channels are expected.
    if (modifier->track->channelCount > 0 &&
        !(modifier->track->channels = pool.Array<void*>(modifier->track->channelCount)))
        return nullptr;
    return modifier;
}

// Reads in file order: the time-base line, the track, then one closing line. The first failure
// stops the reading, so the closing line is skipped only after a track that loaded.
bool CFxModifier::Load(CFxLineReader& reader, int32_t, CFxMemoryPool& pool)
{
    int32_t flag = 0;
    if (!reader.ReadInt(flag))
        return false;
    timeBase = static_cast<uint8_t>(flag);
    return track->Load(reader, pool) && reader.Skip();
}

// Chooses the clock for the keys. A non-zero timeBase uses the age as the caller passed it; zero
// uses the effect's progress, so time 3 in an effect of length 12 evaluates at 0.25. A length of
// zero or less evaluates at 0 instead of dividing by it.
void CFxModifier::Values(float time, float age, float length, float* out) const
{
    const float t = timeBase ? age : (length > 0.0f ? time / length : 0.0f);
    track->Evaluate(t, out);
}

// Emission kinds: the track at the effect time.

void CFxModifierEmRate::Apply(uint8_t frozen, void* record, float time, float, float dt, float length) const
{
    CFxEmissionInfo& e = *static_cast<CFxEmissionInfo*>(record);
    // A frozen effect takes the rate at this one moment times the step: a rate of 20 over 0.05
    // gives a count of 1. The count stays fractional here.
    if (frozen) {
        float c[1];
        keys.Evaluate(time, c);
        e.count = c[0] * dt;
    } else if (time - dt < 0.0f) {
        // The step reaches back past time zero, so its earlier part is taken from the end of the
        // cycle. With length 10, time 0.02 and dt 0.05, the last 0.03 before 10 is added to the
        // first 0.02.
        e.count = keys.Integrate(0, length, dt - time) + keys.Integrate(0, time, time);
    } else {
        e.count = keys.Integrate(0, time, dt);
    }
}

void CFxModifierEmSize::Apply(uint8_t, void* record, float time, float, float, float) const
{
    CFxEmissionInfo& e = *static_cast<CFxEmissionInfo*>(record);
    float c[7];
    keys.Evaluate(time, c);
    e.sphereRadius = c[0];
    // After the radius the channels come as a minimum and maximum per axis, x then y then z, so
    // the two corners take alternate channels.
    e.boxMin = CVec3(c[1], c[3], c[5]);
    e.boxMax = CVec3(c[2], c[4], c[6]);
}

void CFxModifierEmSpeed::Apply(uint8_t, void* record, float time, float, float, float) const
{
    CFxEmissionInfo& e = *static_cast<CFxEmissionInfo*>(record);
    float c[2];
    keys.Evaluate(time, c);
    e.speed = c[0];
    e.speedVariation = c[1];
}

void CFxModifierEmDir::Apply(uint8_t, void* record, float time, float, float, float) const
{
    float c[3];
    keys.Evaluate(time, c);
    static_cast<CFxEmissionInfo*>(record)->direction = CVec3(c[0], c[1], c[2]);
}

void CFxModifierEmAngle::Apply(uint8_t, void* record, float time, float, float, float) const
{
    CFxEmissionInfo& e = *static_cast<CFxEmissionInfo*>(record);
    float c[2];
    keys.Evaluate(time, c);
    e.coneMin = c[0];
    e.coneMax = c[1];
}

void CFxModifierEmLife::Apply(uint8_t, void* record, float time, float, float, float) const
{
    CFxEmissionInfo& e = *static_cast<CFxEmissionInfo*>(record);
    float c[2];
    keys.Evaluate(time, c);
    e.life = c[0];
    e.lifeVariation = c[1];
}

void CFxModifierEmPos::Apply(uint8_t, void* record, float time, float, float, float) const
{
    float c[3];
    keys.Evaluate(time, c);
    static_cast<CFxEmissionInfo*>(record)->offset = CVec3(c[0], c[1], c[2]);
}

// Copies the wind and rain limits into the record; the weather itself is not compared here.
void CFxModifierEmWeather::Apply(uint8_t, void* record, float time, float, float, float) const
{
    CFxEmissionInfo& e = *static_cast<CFxEmissionInfo*>(record);
    float c[4];
    keys.Evaluate(time, c);
    e.windMin = c[0];
    e.windMax = c[1];
    e.rainMin = c[2];
    e.rainMax = c[3];
}

void CFxModifierEmRotation::Apply(uint8_t, void* record, float time, float, float, float) const
{
    CFxEmissionInfo& e = *static_cast<CFxEmissionInfo*>(record);
    float c[2];
    keys.Evaluate(time, c);
    e.rotationMin = c[0];
    e.rotationMax = c[1];
}

// Movement kinds.

void CFxModifierNoise::Apply(uint8_t, void* record, float time, float age, float dt, float length) const
{
    CFxMovementInfo& m = *static_cast<CFxMovementInfo*>(record);
    float c[1];
    Values(time, age, length, c);
    // The direction changes, the speed stays.
    const float speed = m.velocity.Length();
    // The random push grows with the step, and the rescaling below then removes its effect on
    // speed: from 5 to 5.2, the velocity is multiplied by 5 / 5.2.
    m.velocity += RandomUnitVector() * (c[0] * dt);
    const float newSpeed = m.velocity.Length();
    // Avoids dividing by zero when the push cancels the velocity exactly. A particle at rest stays
    // at rest, since its old speed of 0 scales the push away.
    if (newSpeed > 0.0f)
        m.velocity *= speed / newSpeed;
}

void CFxModifierForce::Apply(uint8_t, void* record, float time, float age, float dt, float length) const
{
    float c[3];
    Values(time, age, length, c);
    // The channels act as an acceleration: a value of 10 over a step of 0.05 adds 0.5 to that
    // axis.
    static_cast<CFxMovementInfo*>(record)->velocity += CVec3(c[0], c[1], c[2]) * dt;
}

void CFxModifierFriction::Apply(uint8_t, void* record, float time, float age, float dt, float length) const
{
    float c[1];
    Values(time, age, length, c);
    // The key is the share of velocity kept per 1/50 of a time unit, and the power makes the loss
    // independent of how time is cut into steps. A key of 0.9 with dt 0.04 gives 0.9 squared, or
    // 0.81.
    static_cast<CFxMovementInfo*>(record)->velocity *= std::pow(c[0], dt * 50.0f);
}

void CFxModifierAttractPt::Apply(uint8_t, void* record, float time, float age, float dt, float length) const
{
    CFxMovementInfo& m = *static_cast<CFxMovementInfo*>(record);
    float c[4];
    Values(time, age, length, c);
    const CVec3 d = CVec3(c[0], c[1], c[2]) - m.position;
    const float distance = d.Length();
    // Dividing by the distance makes the pull equally strong near and far: strength 8 over 0.05
    // adds 0.4 towards the point. Within 0.1 there is no pull, which also keeps the divisor away
    // from zero.
    if (distance > 0.1f)
        m.velocity += d * (c[3] * dt / distance);
}

void CFxModifierAttractLine::Apply(uint8_t, void* record, float time, float age, float dt, float length) const
{
    CFxMovementInfo& m = *static_cast<CFxMovementInfo*>(record);
    float c[7];
    Values(time, age, length, c);
    const CVec3 a(c[0], c[1], c[2]), b(c[3], c[4], c[5]);
    const CVec3 ab = b - a;
    const float lengthSquared = ab.LengthSquared();
    // Projects the particle onto the line as a fraction of the way from a to b. When both ends
    // coincide the fraction is 0 and the modifier pulls towards a.
    float u = lengthSquared > 0.0f ? CVec3::Dot(m.position - a, ab) / lengthSquared : 0.0f;
    // Clamping keeps the target on the segment: with a at x 0 and b at x 10, a particle at x 15
    // gives 1.5, becomes 1 and is pulled to b.
    u = u < 0.0f ? 0.0f : (u > 1.0f ? 1.0f : u);
    const CVec3 d = a + ab * u - m.position;
    const float distance = d.Length();
    if (distance > 0.1f)
        m.velocity += d * (c[6] * dt / distance);
}

// A bounce when this step's move crosses the building ground below the particle.
void CFxModifierGroundCollide::Apply(uint8_t, void* record, float time, float age, float dt, float length) const
{
    CFxMovementInfo& m = *static_cast<CFxMovementInfo*>(record);
    float c[3];
    Values(time, age, length, c);
    // Uses the velocity as left by the modifiers earlier in the list, so the place of this one in
    // the list affects which crossings it sees.
    const float endZ = m.position.z + m.velocity.z * dt;
    // Level or rising particles cannot hit ground below them, so they skip the trace.
    if (endZ >= m.position.z)
        return;
    CCollisionContact contact{};
    CWorldEntity* entity = nullptr;
    if (!CWorldGrid::TraceVertical(m.position, contact, entity, true, false, false, false, false, endZ))
        return;
    const float h = contact.point.z;
    // Accepts the hit only if the particle starts at or above the ground and ends under it.
    if (!(m.position.z >= h && endZ < h))
        return;
    const CVec3& n = contact.normal;
    // The first channel scales the reflection. For a normal of (0, 0, 1) and velocity (3, 0, -4),
    // a value of 1 mirrors it to (3, 0, 4), while 0.5 leaves (3, 0, 0), a slide along the ground.
    CVec3 reflected = m.velocity - n * (2.0f * CVec3::Dot(n, m.velocity) * c[0]);
    // Remembered so that the random scatter turns the bounce without changing its speed; the loss
    // of speed comes from the second channel alone.
    const float speed = reflected.Length();
    reflected += RandomUnitVector() * (c[2] * dt * 5.0f);
    const float scattered = reflected.Length();
    if (scattered > 0.0f)
        reflected *= speed / scattered;
    m.velocity = reflected * c[1];
    // Resting exactly on the ground height still passes the >= test above, so the next downward
    // step counts as a crossing again.
    m.position.z = h;
}

void CFxModifierWind::Apply(uint8_t, void* record, float time, float age, float dt, float length) const
{
    float c[1];
    Values(time, age, length, c);
    static_cast<CFxMovementInfo*>(record)->velocity +=
        CWeatherSystem::windVector * (CWeatherSystem::wind * c[0] * dt);
}

void CFxModifierJitter::Apply(uint8_t, void* record, float time, float age, float dt, float length) const
{
    float c[1];
    Values(time, age, length, c);
    // Moves the position and leaves the velocity alone, so the shaking does not build up speed.
    static_cast<CFxMovementInfo*>(record)->position += RandomUnitVector() * (c[0] * dt);
}

void CFxModifierRotSpeed::Apply(uint8_t, void* record, float time, float age, float, float length) const
{
    CFxMovementInfo& m = *static_cast<CFxMovementInfo*>(record);
    float c[4];
    Values(time, age, length, c);
    // Assigned rather than added, so with two of these in a list the later one wins.
    for (int32_t i = 0; i < 4; ++i)
        m.rotationSpeed[i] = c[i];
}

void CFxModifierFloat::Apply(uint8_t, void* record, float, float, float, float) const
{
    static_cast<CFxMovementInfo*>(record)->floatOnWater = 1;
}

void CFxModifierUnderwater::Apply(uint8_t, void* record, float, float, float, float) const
{
    static_cast<CFxMovementInfo*>(record)->underwaterOnly = 1;
}

// Render kinds.

void CFxModifierColour::Apply(uint8_t, void* record, float time, float age, float, float length) const
{
    CFxRenderInfo& r = *static_cast<CFxRenderInfo*>(record);
    float c[4];
    Values(time, age, length, c);
    for (int32_t i = 0; i < 4; ++i)
        r.colour[i] = ColourByte(c[i]);
}

void CFxModifierSize::Apply(uint8_t, void* record, float time, float age, float, float length) const
{
    CFxRenderInfo& r = *static_cast<CFxRenderInfo*>(record);
    float c[4];
    Values(time, age, length, c);
    r.width = c[0];
    r.height = c[1];
    // A two-channel track does not supply c[2] and c[3], so the variations then keep the values
    // from the reset in ApplyRender.
    if (keys.channelCount >= 4) {
        r.widthVariation = c[2];
        r.heightVariation = c[3];
    }
}

void CFxModifierSpriteRect::Apply(uint8_t, void* record, float time, float age, float, float length) const
{
    CFxRenderInfo& r = *static_cast<CFxRenderInfo*>(record);
    float c[4];
    Values(time, age, length, c);
    r.spriteTop = c[0];
    r.spriteBottom = c[1];
    r.spriteLeft = c[2];
    r.spriteRight = c[3];
}

// Writes nothing: an emitter with this modifier is not drawn.
void CFxModifierHeatHaze::Apply(uint8_t, void*, float, float, float, float) const {}

void CFxModifierTrail::Apply(uint8_t, void* record, float time, float age, float, float length) const
{
    CFxRenderInfo& r = *static_cast<CFxRenderInfo*>(record);
    float c[2];
    Values(time, age, length, c);
    r.trailFactor = c[0];
    // The threshold reads the channel as a switch. Either result is non-zero, which is how the
    // renderer knows that a trail was asked for.
    r.trailMode = c[1] > 0.1f ? 2 : 1;
}

void CFxModifierFlat::Apply(uint8_t, void* record, float time, float age, float, float length) const
{
    CFxRenderInfo& r = *static_cast<CFxRenderInfo*>(record);
    // Evaluates straight into the record, so flat must have room for every channel; the renderer
    // reads it as right, up and at, three floats each.
    Values(time, age, length, r.flat);
    r.flatFlag = 1;
}

void CFxModifierDir::Apply(uint8_t, void* record, float time, float age, float, float length) const
{
    CFxRenderInfo& r = *static_cast<CFxRenderInfo*>(record);
    float c[3];
    Values(time, age, length, c);
    r.directionFlag = 1;
    r.direction = CVec3(c[0], c[1], c[2]);
    // A direction of practically no length means the quad should follow the particle's velocity.
    if (r.direction.Length() < 0.001f)
        r.directionFromVelocity = 1;
}

void CFxModifierAnimTex::Apply(uint8_t, void* record, float time, float age, float, float length) const
{
    CFxRenderInfo& r = *static_cast<CFxRenderInfo*>(record);
    float c[1];
    Values(time, age, length, c);
    r.textureAnimation = 1;
    r.textureNumber = static_cast<uint8_t>(FxSaturate(static_cast<double>(c[0]), 0, 255));
}

void CFxModifierColourRange::Apply(uint8_t, void* record, float time, float age, float, float length) const
{
    CFxRenderInfo& r = *static_cast<CFxRenderInfo*>(record);
    float c[7];
    Values(time, age, length, c);
    // Channels are low and high pairs for red, green and blue, followed by a single alpha. The
    // renderer picks a colour between them for each particle.
    r.colour[0] = ColourByte(c[0]);
    r.colour[1] = ColourByte(c[2]);
    r.colour[2] = ColourByte(c[4]);
    r.rangeMax[0] = ColourByte(c[1]);
    r.rangeMax[1] = ColourByte(c[3]);
    r.rangeMax[2] = ColourByte(c[5]);
    r.colour[3] = ColourByte(c[6]);
    r.colourMode = 1;
}

void CFxModifierSelfLit::Apply(uint8_t, void* record, float, float, float, float) const
{
    static_cast<CFxRenderInfo*>(record)->selfLit = 1;
}

void CFxModifierColourBright::Apply(uint8_t, void* record, float time, float age, float, float length) const
{
    CFxRenderInfo& r = *static_cast<CFxRenderInfo*>(record);
    float c[5];
    Values(time, age, length, c);
    for (int32_t i = 0; i < 4; ++i)
        r.colour[i] = ColourByte(c[i]);
    r.brightnessVariation = ColourByte(c[4]);
    // Shares colourMode with CFxModifierColourRange, so the later of the two in the list decides
    // how the colour varies.
    r.colourMode = 2;
}

// The switch is a signed byte: 128 and above turn the smoke off.
void CFxModifierSmoke::Apply(uint8_t, void* record, float time, float age, float, float length) const
{
    CFxRenderInfo& r = *static_cast<CFxRenderInfo*>(record);
    float c[8];
    Values(time, age, length, c);
    // Going through the byte first makes the wrap predictable: 100 stays 100, while 200 becomes
    // -56. The renderer emits smoke for 0 and above.
    r.smoke = static_cast<int8_t>(ColourByte(c[0]));
    for (int32_t i = 0; i < 4; ++i)
        r.smokeColour[i] = c[1 + i];
    r.smokeSpread = c[5];
    r.smokeSize = c[6];
    r.smokeLife = c[7];
}

void CFxModifierList::ApplyEmission(uint8_t frozen, CFxEmissionInfo& info, float time, float dt, float length) const
{
    info = CFxEmissionInfo{};
    // The count used when no rate modifier follows: 10 per time unit, so 0.5 for a step of 0.05.
    // CFxModifierEmRate overwrites it.
    info.count = dt * 10.0f;
    for (int32_t i = 0; i < firstMovement && i < count; ++i) {
        if (modifiers[i]->typeId & 0x1000)
            modifiers[i]->Apply(frozen, &info, time, 0.0f, dt, length);
    }
}

// Unlike the other two, this keeps the record's contents: position and velocity come in from the
// caller and are changed in place. Only the fields that modifiers set afresh are cleared.
void CFxModifierList::ApplyMovement(CFxMovementInfo& info, float time, float age, float dt, float length) const
{
    for (float& speed : info.rotationSpeed)
        speed = 0.0f;
    info.floatOnWater = 0;
    info.underwaterOnly = 0;
    // Order matters, since each modifier works on the velocity left by the one before: friction
    // ahead of a force does not slow that force's push.
    for (int32_t i = firstMovement; i < firstRender && i < count; ++i) {
        if (modifiers[i]->typeId & 0x2000)
            modifiers[i]->Apply(0, &info, time, age, dt, length);
    }
}

void CFxModifierList::ApplyRender(CFxRenderInfo& info, float time, float age, float length) const
{
    info = CFxRenderInfo{};
    for (int32_t i = firstRender; i < count; ++i) {
        // Compares instead of testing a bit because the smoke id 0x8001 does not contain 0x4000.
        if (modifiers[i]->typeId >= 0x4000)
            modifiers[i]->Apply(0, &info, time, age, 0.0f, length);
    }
}
