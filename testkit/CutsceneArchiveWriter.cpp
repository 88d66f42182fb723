/*
 * Builds camera path texts and packs cut-scene parts into an archive. A track is a title line, a
 * key count and one comma-separated line per key, starting with its time; lines with a semicolon
 * stand between tracks.
 */
#include "testkit/CutsceneArchiveWriter.h"

#include <cstdio>

#include "testkit/ArchiveWriter.h"

namespace testkit {

std::string CutsceneCameraPath(int32_t keys, float seconds)
{
    const auto track = [keys, seconds](const char* title, int32_t values, auto value) {
        std::string out = std::string("# ") + title + "\n" + std::to_string(keys) + "\n";
        for (int32_t k = 0; k < keys; ++k) {
            char line[64];
            // Keys are spread evenly from 0 to seconds: three keys over 4 seconds fall at 0, 2 and
            // 4. A single key sits at 0, which avoids dividing by zero.
            const float t = keys > 1 ? seconds * static_cast<float>(k) / static_cast<float>(keys - 1) : 0.0f;
            std::snprintf(line, sizeof line, "%g", static_cast<double>(t));
            out += line;
            for (int32_t v = 0; v < values; ++v) {
                std::snprintf(line, sizeof line, ",%g", static_cast<double>(value(k, v)));
                out += line;
            }
            out += "\n";
        }
        return out;
    };
    // A point key holds the point and its two control points (x, y, z each).
    return track("fov", 3, [](int32_t, int32_t) { return 70.0f; }) + ";\n" +
           track("roll", 3, [](int32_t, int32_t) { return 0.0f; }) + ";\n" +
           track("position", 9, [](int32_t k, int32_t v) { return v % 3 == 0 ? 10.0f * static_cast<float>(k) : 0.0f; }) +
           ";\n" +
           track("target", 9, [](int32_t k, int32_t v) {
               // The remainder picks x, y or z, so the point and its control points coincide. Key
               // 2 has its position at (20, 0, 0) and its target at (25, 10, 0).
               return v % 3 == 0 ? 10.0f * static_cast<float>(k) + 5.0f : v % 3 == 1 ? 10.0f : 0.0f;
           });
}

std::vector<uint8_t> CutsceneArchive(const std::vector<CutsceneFiles>& cutscenes)
{
    ArchiveWriter w;
    for (const CutsceneFiles& c : cutscenes) {
        if (!c.script.empty())
            w.Add(c.name + ".CUT", std::vector<uint8_t>(c.script.begin(), c.script.end()));
        if (!c.anims.empty())
            w.Add(c.name + ".IFP", c.anims);
        if (!c.cameraPath.empty())
            w.Add(c.name + ".DAT", std::vector<uint8_t>(c.cameraPath.begin(), c.cameraPath.end()));
    }
    return w.Build();
}

} // namespace testkit
