/*
 * Writes effect systems as the line-based text of an effects project, nested as system, emitter,
 * modifier, channel and key. Each level is written in full before the next item of the level
 * above, and the order of the lines is part of the format. The system's version decides which
 * optional lines appear.
 */
#include "testkit/EffectsFileWriter.h"

#include <cstdio>

namespace testkit {
namespace {

// Six significant digits without trailing zeros: 0.5 stays 0.5 and 40 stays 40, but 1000000
// becomes 1e+06.
std::string Num(float v)
{
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%.6g", static_cast<double>(v));
    return buffer;
}

void Line(std::string& out, const std::string& text) { out += text + "\n"; }

} // namespace

// One key at time 0 per channel holds the value for the whole run. Zero channels give a modifier
// with its label only.
FxModifierDef FxConstantModifier(const std::string& label, int channels, float value)
{
    FxModifierDef modifier;
    modifier.label = label;
    for (int i = 0; i < channels; ++i) {
        FxChannelDef channel;
        channel.keys = {{0.0f, value}};
        modifier.channels.push_back(channel);
    }
    return modifier;
}

std::string WriteEffectsFile(const std::vector<FxSystemDef>& systems)
{
    std::string out;
    Line(out, "FX_PROJECT_DATA:");
    for (const FxSystemDef& s : systems) {
        Line(out, "");
        Line(out, "FX_SYSTEM_DATA:");
        Line(out, std::to_string(s.version));
        Line(out, "");
        // Each version test adds lines and takes none away. Version 103, for one, gets FILENAME
        // and the three further textures, but no loop lines and no BOUNDINGSPHERE.
        if (s.version >= 101)
            Line(out, "FILENAME: " + s.name + ".fxs");
        Line(out, "NAME: " + s.name);
        Line(out, "LENGTH: " + Num(s.length));
        if (s.version >= 106) {
            Line(out, "LOOPINTERVALMIN: " + Num(s.loopPauseMin));
            Line(out, "LOOPLENGTH: " + Num(s.loopPauseMax));
        }
        Line(out, "PLAYMODE: " + std::to_string(s.playMode));
        Line(out, "CULLDIST: " + Num(s.cullDistance));
        if (s.version >= 104)
            Line(out, "BOUNDINGSPHERE: " + Num(s.sphere[0]) + " " + Num(s.sphere[1]) + " " + Num(s.sphere[2]) + " " +
                          Num(s.sphere[3]));
        // A negative primitiveCount means the real number of emitters. Any other value is written
        // as it is, even if it differs from the emitters that follow, so a test can make the two
        // disagree.
        const int count = s.primitiveCount >= 0 ? s.primitiveCount : static_cast<int>(s.emitters.size());
        Line(out, "NUM_PRIMS: " + std::to_string(count));
        for (const FxEmitterDef& e : s.emitters) {
            Line(out, "FX_PRIM_EMITTER_DATA:");
            Line(out, "");
            Line(out, "FX_PRIM_BASE_DATA:");
            Line(out, "NAME: prim");
            std::string matrix = "MATRIX:";
            for (float v : e.matrix)
                matrix += " " + Num(v);
            Line(out, matrix);
            Line(out, "TEXTURE: " + e.textures[0]);
            if (s.version >= 102) {
                Line(out, "TEXTURE2: " + e.textures[1]);
                Line(out, "TEXTURE3: " + e.textures[2]);
                Line(out, "TEXTURE4: " + e.textures[3]);
            }
            Line(out, "ALPHAON: " + std::to_string(e.alphaBlending));
            Line(out, "SRCBLENDID: " + std::to_string(e.srcBlend));
            Line(out, "DSTBLENDID: " + std::to_string(e.dstBlend));
            Line(out, "");
            Line(out, "NUM_INFOS: " + std::to_string(e.modifiers.size()));
            for (const FxModifierDef& m : e.modifiers) {
                Line(out, m.label);
                // rfind with position 0 matches only at the start, so this is a prefix test:
                // labels that begin with FX_INFO_EM get no TIMEMODEPRT line, all others do.
                if (m.label.rfind("FX_INFO_EM", 0) != 0)
                    Line(out, "TIMEMODEPRT: " + std::to_string(m.timeBase));
                // The number of channels is not written, unlike that of modifiers and keys. A
                // reader has to know from the label how many blocks follow, so the channels must
                // fit the label in number and order.
                for (const FxChannelDef& c : m.channels) {
                    Line(out, "FX_INTERP_DATA:");
                    Line(out, "");
                    Line(out, "LOOPED: " + std::to_string(c.loop ? 1 : 0));
                    Line(out, "NUM_KEYS: " + std::to_string(c.keys.size()));
                    for (const auto& key : c.keys) {
                        Line(out, "FX_KEYFLOAT_DATA:");
                        Line(out, "TIME: " + Num(key.first));
                        Line(out, "VAL: " + Num(key.second));
                    }
                }
                Line(out, "");
            }
            // The fade distances belong to the emitter and come after all its modifiers.
            Line(out, "LODSTART: " + Num(e.fadeStart));
            Line(out, "LODEND: " + Num(e.fadeEnd));
        }
        // These two lines close the system, after its last emitter, and also appear when it has
        // none.
        if (s.version >= 108)
            Line(out, "OMITTEXTURES: 0");
        if (s.version >= 109)
            Line(out, "TXDNAME: NOTXDSET");
    }
    Line(out, "");
    Line(out, "FX_PROJECT_DATA_END:");
    return out;
}

} // namespace testkit
