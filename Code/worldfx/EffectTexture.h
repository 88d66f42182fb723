#pragma once
#include <cstdint>

struct SgTexture;

// The world effects' 64 x 64 render-target texture. It belongs to the running scene engine: it is released when the
// engine shuts down so that a restarted engine makes it afresh.
class CEffectTexture {
public:
    static constexpr int32_t kSize = 64;
    inline static SgTexture* texture = nullptr;

    // Creates the texture, or re-creates it when the existing one has another size.
    static void Init();
    static void Release();
};
