#pragma once
#include <string>
#include <utility>
#include <vector>

namespace testkit {

// Effects definition files: systems of emitters, each with a modifier list of key tracks. The writer puts every
// line a system of the given version has; a modifier with a label beginning FX_INFO_EM gets no time-base line.
struct FxChannelDef {
    bool loop = false;
    std::vector<std::pair<float, float>> keys{{0.0f, 1.0f}};   // time, value
};

struct FxModifierDef {
    std::string label;
    int timeBase = 1;
    std::vector<FxChannelDef> channels;
};

struct FxEmitterDef {
    float matrix[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    std::string textures[4] = {"spark", "NULL", "NULL", "NULL"};
    int alphaBlending = 1, srcBlend = 4, dstBlend = 1;
    std::vector<FxModifierDef> modifiers;
    float fadeStart = 40.0f, fadeEnd = 50.0f;
};

struct FxSystemDef {
    int version = 109;
    std::string name = "fx_test";
    float length = 2.0f, loopPauseMin = 0.0f, loopPauseMax = 0.0f;
    int playMode = 0;
    float cullDistance = 100.0f;
    float sphere[4] = {0, 0, 0, 0};
    std::vector<FxEmitterDef> emitters{FxEmitterDef{}};
    int primitiveCount = -1;   // -1: the number of emitters
};

// A modifier of `channels` one-key channels of the given value.
FxModifierDef FxConstantModifier(const std::string& label, int channels, float value);
std::string WriteEffectsFile(const std::vector<FxSystemDef>& systems);

} // namespace testkit
