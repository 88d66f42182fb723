#pragma once
#include <cstdint>

struct SgTexture;
class CVehicleModelDef;

// Sixteen copies of the vehicle grime texture from clean (level 0, white) to dirtiest (15); a vehicle shows its dirt
// level by pointing its model's dirt materials at one of them.
class CVehicleDirtTextures {
public:
    static constexpr int32_t kLevelCount = 16;

    // Builds the levels from "vehiclegrunge256" of the texture dictionary "vehicle"; nothing when it is missing.
    static void Create();
    // Builds the levels from a 32-bit source texture (filter mode set to linear); false when a copy fails.
    static bool CreateFrom(SgTexture* source);
    // Points the model's dirt materials at the texture of the level (clamped to 0..15).
    static void SetLevel(CVehicleModelDef* model, int32_t level);
    // Destroys the levels, then the reflective pipeline.
    static void Destroy();
    static SgTexture* Get(int32_t level);

    // A colour byte of the source at a dirt level.
    static uint8_t DirtyTexel(uint8_t c, int32_t level)
    {
        return static_cast<uint8_t>((((16 - level) * 255) >> 4) + ((level * c) >> 4));
    }

private:
    static SgTexture* ms_textures[kLevelCount];
};

// The game application's names for the dirt system.
class CVehicleDirt {
public:
    // Dirt needs no material extension: the definitions list their dirt materials themselves.
    static int32_t AttachPlugin() { return 1; }
    // Dirt follows each vehicle's own level when it is drawn; nothing changes by time of day.
    static void Update() {}
    static void Shutdown() { CVehicleDirtTextures::Destroy(); }
};
