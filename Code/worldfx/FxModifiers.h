/*
 * Declares the concrete modifiers in layers. The base template stores a typed key track and points
 * the common base class at it, so shared code can load and evaluate keys without knowing their
 * encoding. Two further templates replace Load for kinds whose text layout differs. Each final
 * class then picks a layout and an encoding and adds its own Apply. Both choices have to match the
 * effect data, because a wrong layout reads a different number of lines and puts the reader out of
 * step for whatever follows.
 */
#pragma once
#include "Code/worldfx/FxDefinitions.h"

// The modifier kinds. Each holds the key track of its encoding; the emission kinds have no time-base line and the
// kinds without channels no track bodies.

template <typename Track>
class CFxTrackModifier : public CFxModifier {
public:
    // Stored inside the modifier, so the track object lives exactly as long as its owner.
    Track keys;
    // The base class reaches the keys through this pointer, in Create, Load and Values alike.
    CFxTrackModifier() { track = &keys; }
    // A member-by-member copy would leave the new object's track pointing at the keys of the old
    // one, so copying is ruled out.
    CFxTrackModifier(const CFxTrackModifier&) = delete;
    CFxTrackModifier& operator=(const CFxTrackModifier&) = delete;
};

// Emission kinds: evaluated at the effect time, no time-base line.
template <typename Track>
class CFxEmissionModifier : public CFxTrackModifier<Track> {
public:
    // Does not touch timeBase; the emission kinds evaluate their keys directly instead of going
    // through Values, which is where it is used.
    bool Load(CFxLineReader& reader, int32_t, CFxMemoryPool& pool) override
    {
        // The this-> is required, because keys belongs to a base that depends on the template
        // parameter.
        return this->keys.Load(reader, pool) && reader.Skip();
    }
};

// Kinds without channels: a time-base line and a closing line, no track bodies.
template <typename Track>
class CFxFlagModifier : public CFxTrackModifier<Track> {
public:
    bool Load(CFxLineReader& reader, int32_t, CFxMemoryPool&) override
    {
        int32_t flag = 0;
        // The flag is read even though the Apply methods of these kinds evaluate no keys: the line
        // is in the data and has to be consumed.
        if (!reader.ReadInt(flag))
            return false;
        this->timeBase = static_cast<uint8_t>(flag);
        return reader.Skip();
    }
};


// The one emission kind that uses the flag, the step and the length, since it must add up a rate
// over time; the others take a plain value at the current time.
class CFxModifierEmRate final : public CFxEmissionModifier<CFxKeyTrackFloat> {
public:
    void Apply(uint8_t flag, void* record, float time, float age, float dt, float length) const override;
};

// Needs seven channels: a radius and two limits for each of three axes.
class CFxModifierEmSize final : public CFxEmissionModifier<CFxKeyTrackFixed1000> {
public:
    void Apply(uint8_t flag, void* record, float time, float age, float dt, float length) const override;
};

class CFxModifierEmSpeed final : public CFxEmissionModifier<CFxKeyTrackFixed1000> {
public:
    void Apply(uint8_t flag, void* record, float time, float age, float dt, float length) const override;
};

class CFxModifierEmDir final : public CFxEmissionModifier<CFxKeyTrackFixed1000> {
public:
    void Apply(uint8_t flag, void* record, float time, float age, float dt, float length) const override;
};

class CFxModifierEmAngle final : public CFxEmissionModifier<CFxKeyTrackFloat> {
public:
    void Apply(uint8_t flag, void* record, float time, float age, float dt, float length) const override;
};

class CFxModifierEmLife final : public CFxEmissionModifier<CFxKeyTrackUnsigned256> {
public:
    void Apply(uint8_t flag, void* record, float time, float age, float dt, float length) const override;
};

class CFxModifierEmPos final : public CFxEmissionModifier<CFxKeyTrackFloat> {
public:
    void Apply(uint8_t flag, void* record, float time, float age, float dt, float length) const override;
};

// Needs four channels, a lower and an upper limit for wind and then for rain.
class CFxModifierEmWeather final : public CFxEmissionModifier<CFxKeyTrackFloat> {
public:
    void Apply(uint8_t flag, void* record, float time, float age, float dt, float length) const override;
};

class CFxModifierEmRotation final : public CFxEmissionModifier<CFxKeyTrackFloat> {
public:
    void Apply(uint8_t flag, void* record, float time, float age, float dt, float length) const override;
};

// First of the kinds that read a time-base line, so its keys can follow either the effect's
// progress or the particle's age.
class CFxModifierNoise final : public CFxTrackModifier<CFxKeyTrackFixed1000> {
public:
    void Apply(uint8_t flag, void* record, float time, float age, float dt, float length) const override;
};

class CFxModifierForce final : public CFxTrackModifier<CFxKeyTrackFixed1000> {
public:
    void Apply(uint8_t flag, void* record, float time, float age, float dt, float length) const override;
};

class CFxModifierFriction final : public CFxTrackModifier<CFxKeyTrackFixed1000> {
public:
    void Apply(uint8_t flag, void* record, float time, float age, float dt, float length) const override;
};

class CFxModifierAttractPt final : public CFxTrackModifier<CFxKeyTrackFixed1000> {
public:
    void Apply(uint8_t flag, void* record, float time, float age, float dt, float length) const override;
};

// Needs seven channels: the two end points, then the strength of the pull.
class CFxModifierAttractLine final : public CFxTrackModifier<CFxKeyTrackFixed1000> {
public:
    void Apply(uint8_t flag, void* record, float time, float age, float dt, float length) const override;
};

// Needs three channels: how much of the velocity is reflected, the speed kept, and the amount of
// scatter.
class CFxModifierGroundCollide final : public CFxTrackModifier<CFxKeyTrackFixed1000> {
public:
    void Apply(uint8_t flag, void* record, float time, float age, float dt, float length) const override;
};

class CFxModifierWind final : public CFxTrackModifier<CFxKeyTrackFixed1000> {
public:
    void Apply(uint8_t flag, void* record, float time, float age, float dt, float length) const override;
};

// Differs from CFxModifierNoise in what it moves: this one shifts the position, the other turns
// the velocity.
class CFxModifierJitter final : public CFxTrackModifier<CFxKeyTrackFixed1000> {
public:
    void Apply(uint8_t flag, void* record, float time, float age, float dt, float length) const override;
};

class CFxModifierRotSpeed final : public CFxTrackModifier<CFxKeyTrackFloat> {
public:
    void Apply(uint8_t flag, void* record, float time, float age, float dt, float length) const override;
};

// Its presence in the list is the whole effect; there are no keys that could switch it on or off
// over time.
class CFxModifierFloat final : public CFxFlagModifier<CFxKeyTrackFloat> {
public:
    void Apply(uint8_t flag, void* record, float time, float age, float dt, float length) const override;
};

class CFxModifierUnderwater final : public CFxFlagModifier<CFxKeyTrackUnsigned256> {
public:
    void Apply(uint8_t flag, void* record, float time, float age, float dt, float length) const override;
};

class CFxModifierColour final : public CFxTrackModifier<CFxKeyTrackUnsigned256> {
public:
    void Apply(uint8_t flag, void* record, float time, float age, float dt, float length) const override;
};

// Accepts two or four channels, depending on the data version.
class CFxModifierSize final : public CFxTrackModifier<CFxKeyTrackFixed1000> {
public:
    void Apply(uint8_t flag, void* record, float time, float age, float dt, float length) const override;
};

class CFxModifierSpriteRect final : public CFxTrackModifier<CFxKeyTrackFixed128> {
public:
    void Apply(uint8_t flag, void* record, float time, float age, float dt, float length) const override;
};

// Works by its type id alone: the emitter's Render looks for 0x4008 and returns before drawing.
class CFxModifierHeatHaze final : public CFxFlagModifier<CFxKeyTrackFixed128> {
public:
    void Apply(uint8_t flag, void* record, float time, float age, float dt, float length) const override;
};

// Takes priority over CFxModifierDir and CFxModifierFlat when an emitter has several of them.
class CFxModifierTrail final : public CFxTrackModifier<CFxKeyTrackUnsigned256> {
public:
    void Apply(uint8_t flag, void* record, float time, float age, float dt, float length) const override;
};

// Fixes the quad in space with its own three axes instead of turning it to the camera. A trail or
// a direction on the same emitter overrides it.
class CFxModifierFlat final : public CFxTrackModifier<CFxKeyTrackFloat> {
public:
    void Apply(uint8_t flag, void* record, float time, float age, float dt, float length) const override;
};

class CFxModifierDir final : public CFxTrackModifier<CFxKeyTrackFloat> {
public:
    void Apply(uint8_t flag, void* record, float time, float age, float dt, float length) const override;
};

// The key is a texture number counted from 1, not an index from 0.
class CFxModifierAnimTex final : public CFxTrackModifier<CFxKeyTrackFixed1000> {
public:
    void Apply(uint8_t flag, void* record, float time, float age, float dt, float length) const override;
};

class CFxModifierColourRange final : public CFxTrackModifier<CFxKeyTrackUnsigned256> {
public:
    void Apply(uint8_t flag, void* record, float time, float age, float dt, float length) const override;
};

// Makes the renderer skip the brightness scaling, so the particle keeps its full colour at night.
class CFxModifierSelfLit final : public CFxFlagModifier<CFxKeyTrackUnsigned256> {
public:
    void Apply(uint8_t flag, void* record, float time, float age, float dt, float length) const override;
};

class CFxModifierColourBright final : public CFxTrackModifier<CFxKeyTrackUnsigned256> {
public:
    void Apply(uint8_t flag, void* record, float time, float age, float dt, float length) const override;
};

// Needs eight channels: the switch, four for colour, then spread, size and life.
class CFxModifierSmoke final : public CFxTrackModifier<CFxKeyTrackUnsigned256> {
public:
    void Apply(uint8_t flag, void* record, float time, float age, float dt, float length) const override;
};
