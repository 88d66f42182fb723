#include "testkit/SampleSky.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "testkit/TexDbWriter.h"

namespace testkit {

namespace {

constexpr int32_t kSkyTextureSize = 32;

// The alpha of one shape at (x, y) in -1..1.
float SkyShapeAlpha(const std::string& name, float x, float y)
{
    const float d = std::sqrt(x * x + y * y);
    if (name == "cloud1")   // a long soft bank, flat at the bottom
        return std::clamp(1.0f - std::hypot(x, y * 2.0f - (y > 0.0f ? 1.0f : 0.0f)), 0.0f, 1.0f);
    if (name == "cloudmasked")   // a puffy blob of three discs
        return std::clamp(std::max({1.0f - d * 1.6f, 1.0f - std::hypot(x - 0.4f, y + 0.2f) * 2.2f,
                                    1.0f - std::hypot(x + 0.45f, y - 0.15f) * 2.4f}) * 2.0f, 0.0f, 1.0f);
    if (name == "lunar" || name == "coronamoon")   // a hard disc
        return d <= 0.9f ? 1.0f : 0.0f;
    if (name == "coronareflect")   // a soft upright streak
        return std::clamp((1.0f - std::fabs(x) * 2.0f) * (1.0f - y * y), 0.0f, 1.0f);
    if (name == "coronaheadlightline")   // a soft level line
        return std::clamp((1.0f - std::fabs(y) * 3.0f) * (1.0f - x * x), 0.0f, 1.0f);
    if (name == "coronaringb")   // a ring
        return std::clamp(1.0f - std::fabs(d - 0.7f) * 6.0f, 0.0f, 1.0f);
    // The stars: a bright core fading out.
    return std::clamp(1.0f - d, 0.0f, 1.0f) * std::clamp(1.0f - d, 0.0f, 1.0f);
}

} // namespace

std::vector<std::string> SampleSkyTextures()
{
    return {"cloud1",         "cloudmasked",    "lunar",      "coronastar", "coronamoon",
            "coronareflect", "coronaheadlightline", "coronaringb"};
}

std::vector<uint8_t> SampleSkyTexturePixels(const std::string& name)
{
    std::vector<uint8_t> pixels(kSkyTextureSize * kSkyTextureSize * 4, 255);
    for (int32_t y = 0; y < kSkyTextureSize; ++y)
        for (int32_t x = 0; x < kSkyTextureSize; ++x) {
            const float fx = (static_cast<float>(x) + 0.5f) / (kSkyTextureSize / 2.0f) - 1.0f;
            const float fy = (static_cast<float>(y) + 0.5f) / (kSkyTextureSize / 2.0f) - 1.0f;
            const auto alpha = static_cast<uint8_t>(std::lround(255.0f * SkyShapeAlpha(name, fx, fy)));
            uint8_t* p = &pixels[static_cast<size_t>(y * kSkyTextureSize + x) * 4];
            // The glows are added to the screen, so their colour carries the shape; the cloud layers blend by alpha.
            if (name != "cloudmasked")
                p[0] = p[1] = p[2] = alpha;
            p[3] = alpha;
        }
    return pixels;
}

void AddSampleSkyTextures(TexDbWriter& db)
{
    for (const std::string& name : SampleSkyTextures()) {
        TexDbImage image;
        image.width = image.height = kSkyTextureSize;
        image.data = SampleSkyTexturePixels(name);
        db.Texture(name, "cat=0 alphamode=2 width=32 height=32", image, image);
    }
}

} // namespace testkit
