#pragma once
// The sample world's sky and glow textures of the "particle" dictionary: the low clouds, the cloud layers, the
// moon's phase shadow and the corona slots.

#include <cstdint>
#include <string>
#include <vector>

namespace testkit {

class TexDbWriter;

// The names, in the order they are written.
std::vector<std::string> SampleSkyTextures();
// Their pixels, 32 x 32 RGBA: white shapes in their alpha, the glows' colour fading with it (they are added to the
// screen).
std::vector<uint8_t> SampleSkyTexturePixels(const std::string& name);
// Adds them to the texture database that holds the "particle" dictionary.
void AddSampleSkyTextures(TexDbWriter& db);

} // namespace testkit
