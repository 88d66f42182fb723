// The settings file ("vrx_qz.set" in the user folder): the input is the file, read and applied as the game does at
// start (header fields, option rows, audio and language). Saving what was read and reading it again must give
// the same settings.
#include <cstdint>
#include <cstring>

#include "Code/Core/MobileSettings.h"
#include "Code/camera/GameCamera.h"
#include "Code/frontend/FrontEndOptions.h"
#include "Code/worldfx/FxSystem.h"
#include "fuzz/FuzzSupport.h"

namespace {

struct Settings {
    float sensitivity;
    uint8_t seen;
    int32_t quality;
    int32_t rows[CMobileSettings::kRowCount];
    int8_t language;
};

Settings Current()
{
    Settings s{};
    s.sensitivity = CGameCamera::lookSensitivity;
    s.seen = CFrontEndOptions::settingsSeenFlag;
    s.quality = CFxSystem::GetEffectsQuality();
    for (int32_t i = 0; i < CMobileSettings::kRowCount; ++i)
        s.rows[i] = CMobileSettings::rows[i].value;
    s.language = CFrontEndOptions::languageIndex;
    return s;
}

bool Same(const Settings& a, const Settings& b)
{
    return std::memcmp(&a.sensitivity, &b.sensitivity, sizeof(float)) == 0 && a.seen == b.seen &&
           a.quality == b.quality && std::memcmp(a.rows, b.rows, sizeof(a.rows)) == 0 && a.language == b.language;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::WriteUserFile("vrx_qz.set", data, size);
    CMobileSettings::Init();
    CGameCamera::lookSensitivity = 0.0025f;
    CFxSystem::SetEffectsQuality(2);
    CFrontEndOptions::settingsSeenFlag = 0;
    CFrontEndOptions::languageIndex = 0;
    CFrontEndOptions::LoadSettings();
    const Settings read = Current();
    CFrontEndOptions::SaveSettings();
    CFrontEndOptions::LoadSettings();
    if (!Same(read, Current()))
        __builtin_trap();
    return 0;
}
