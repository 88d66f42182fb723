#include "Code/frontend/FrontEndOptions.h"

#include "Code/Core/FileAccess.h"
#include "Code/Core/MobileSettings.h"
#include "Code/audio/AudioDevice.h"
#include "Code/audio/AudioSystem.h"
#include "Code/camera/GameCamera.h"
#include "Code/worldfx/FxSystem.h"
#include "appsengine/AppsEngine.h"
#include "Code/hud/ScreenSprite.h"
#include "Code/hud/TextRenderer.h"
#include "Code/hud/TextTable.h"

float CFrontEndOptions::pointerX = 0.0f;
float CFrontEndOptions::pointerY = 0.0f;
int32_t CFrontEndOptions::visualQualityLevel = 0;
uint8_t CFrontEndOptions::invertPointer = 0;
uint8_t CFrontEndOptions::audioFrontEndActive = 0;

CScreenSprite CFrontEndOptions::sprites[CFrontEndOptions::kSpriteSlots];

namespace {

// The one options record, built at program start.
CFrontEndOptions gFrontEndOptions;

int32_t WriteSettingsBytes(void* file, const void* data, int32_t size)
{
    return CFileAccess::WriteBytes(static_cast<OsFile*>(file), data, size);
}

int32_t ReadSettingsBytes(void* file, void* buffer, int32_t size)
{
    return CFileAccess::ReadBytes(static_cast<OsFile*>(file), buffer, size);
}

} // namespace

CFrontEndOptions::CFrontEndOptions()
{
    for (CScreenSprite& sprite : sprites)
        sprite.Release();
    hudFlag = 1;
    showHud = 1;
    drawDistanceDefault = 1.25f;
    optionBytes[0] = 1;
    optionBytes[1] = 0;
    optionBytes[2] = 0;
    optionBytes[3] = 1;
    radioArtOption = 1;
    radioOption2 = 1;
    effectsVolume = 64;
    musicVolume = 64;
    radioFilterOption = 1;
    saveNamePrefixFlag = 0;
    settingsSeenFlag = 0;
    controlScheme = 0;
    fadePersistence = 0;
    subtitles = 1;
    screenRecording = 0;
    menuStateChanged = 0;
    scriptOptionByte = 0;
    userPlayMode = 0;
    lastUserTrack = 0;
    CFxSystem::SetEffectsQuality(2);
    CGameCamera::lookSensitivity = 0.0025f;
    CGameCamera::drawDistanceMultiplier = 1.25f;
    CAudioSystem::SetMusicVolume(musicVolume);
    CAudioSystem::SetEffectsVolume(effectsVolume);
    CAudioSystem::SetRadioFilterEnabled(radioFilterOption != 0);
    CAudioSystem::SetRadioArtOption(radioArtOption);
    radioStation = static_cast<uint8_t>(AudioRandomInt(1, 13));
    languageIndex = 0;
    reportedLanguage = 0;
}

CFrontEndOptions::~CFrontEndOptions() { ReleaseTextures(); }

void CFrontEndOptions::ReleaseTextures()
{
    for (CScreenSprite& sprite : sprites)
        sprite.Release();
}

void CFrontEndOptions::SaveSettings()
{
    CFileAccess::UseUserDirectory();
    if (OsFile* file = CFileAccess::Open("vrx_qz.set", "w+b")) {
        const int32_t version = kSettingsVersion;
        const float sensitivity = CGameCamera::lookSensitivity;
        const uint8_t bytes[3] = {settingsSeenFlag, 0, 0};
        const int32_t quality = CFxSystem::GetEffectsQuality();
        CFileAccess::WriteBytes(file, &version, 4);
        CFileAccess::WriteBytes(file, &sensitivity, 4);
        CFileAccess::WriteBytes(file, bytes, 3);
        CFileAccess::WriteBytes(file, &quality, 4);
        CMobileSettings::Save(&WriteSettingsBytes, file);
        CFileAccess::Close(file);
    }
    CFileAccess::SelectDataFolder("");
}

void CFrontEndOptions::LoadSettings()
{
    CFileAccess::UseUserDirectory();
    if (OsFile* file = CFileAccess::Open("vrx_qz.set", "rb")) {
        settingsSeenFlag = 1;
        int32_t version = 0;
        if (CFileAccess::ReadBytes(file, &version, 4) != 4)
            version = 0;
        if (version >= kSettingsVersion) {
            // A file that ends early keeps the running values from there on.
            CFileAccess::ReadBytes(file, &CGameCamera::lookSensitivity, 4);
            CFileAccess::ReadBytes(file, &settingsSeenFlag, 1);
            uint8_t options[2] = {};
            CFileAccess::ReadBytes(file, options, 2);
            int32_t quality = CFxSystem::GetEffectsQuality();
            CFileAccess::ReadBytes(file, &quality, 4);
            CFxSystem::SetEffectsQuality(quality);
            CMobileSettings::Load(&ReadSettingsBytes, file);
            ApplyAudioSettings();
            ApplyLanguage();
        }
        CFileAccess::Close(file);
    }
    CFileAccess::SelectDataFolder("");
}

void CFrontEndOptions::ApplyAudioSettings()
{
    CAudioSystem::SetMusicVolume(CMobileSettings::GetValue(CMobileSettings::FindRow("FEA_MUS")));
    CAudioSystem::SetEffectsVolume(CMobileSettings::GetValue(CMobileSettings::FindRow("FEA_SFX")));
    CAudioSystem::SetRadioFilterEnabled(false);
    CAudioSystem::SetRadioArtOption(CMobileSettings::GetValue(CMobileSettings::FindRow("FEA_ART")));
}

void CFrontEndOptions::ApplyLanguage()
{
    const int32_t language = CMobileSettings::GetValue(CMobileSettings::kLanguage);
    // The row reaches 7, but the text has seven languages: a value outside them is not taken.
    if (language == languageIndex || language < 0 || language > 6)
        return;
    languageIndex = static_cast<int8_t>(language);
    char mission[8];
    CTextTable::GetMissionTableName(mission);
    CTextTable::LoadLanguage(false);
    if (mission[0])
        CTextTable::LoadMissionText(mission);
    if (language <= 4)
        CTextRenderer::UseLatinFonts();
    else if (language == 5)
        CTextRenderer::UseRussianFont();
    else
        CTextRenderer::UseJapaneseFont();
}

void CFrontEndOptions::SetPlatformLanguage()
{
    static const char* const kCodes[7] = {"en", "fr", "de", "it", "es", "ru", "ja"};
    if (languageIndex >= 0 && languageIndex < 7)
        AppSetLanguage(kCodes[languageIndex]);
}

bool CFrontEndOptions::HasLanguageChanged()
{
    if (static_cast<uint8_t>(languageIndex) == reportedLanguage)
        return false;
    reportedLanguage = static_cast<uint8_t>(languageIndex);
    return true;
}
int32_t CFrontEndOptions::platformLanguage = 0;
uint8_t CFrontEndOptions::showFps = 0;
