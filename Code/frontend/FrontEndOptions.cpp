/*
 * Gives the options their start-up values before main runs, and moves them to and from the
 * settings file. Saving collects the fixed fields and then the option rows in memory through a
 * write callback, and replaces the file in one go. Loading takes the same fields in the same order
 * through a reader that stops for good at the first incomplete one, then passes the audio and
 * language rows on to the audio system, the text table and the fonts. The state is static, so the
 * single instance exists for its constructor and destructor.
 */
#include "Code/frontend/FrontEndOptions.h"

#include <cstdint>
#include <string>
#include <vector>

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
#include "OS/OsLog.h"

float CFrontEndOptions::pointerX = 0.0f;
float CFrontEndOptions::pointerY = 0.0f;
int32_t CFrontEndOptions::visualQualityLevel = 0;
uint8_t CFrontEndOptions::invertPointer = 0;
uint8_t CFrontEndOptions::audioFrontEndActive = 0;

// Has to stay above gFrontEndOptions: objects of one source file are built in order and destroyed
// in reverse, so the slots exist when the constructor releases them and still exist when the
// destructor does.
CScreenSprite CFrontEndOptions::sprites[CFrontEndOptions::kSpriteSlots];

namespace {

// The one options record, built at program start.
CFrontEndOptions gFrontEndOptions;

constexpr const char* kSettingsFile = "vrx_qz.set";
// Byte offset of the row count: version 4 + sensitivity 4 + three single bytes + quality 4 = 15. A
// field added before the rows in SaveSettings moves it.
constexpr int32_t kRowCountAt = 15;

// The write callback, also handed to CMobileSettings::Save. It appends to the vector given as
// context and reports the full size, so a write is never short.
int32_t WriteSettingsBytes(void* context, const void* data, int32_t size)
{
    auto& out = *static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
    return size;
}

// The settings file as it is read: each field is read whole into a local first, and the first one the file ends
// inside is noted for the log.
struct SettingsReader {
    OsFile* file = nullptr;
    // Counts the bytes of whole fields only, so after a cut it is where the incomplete field
    // starts.
    int32_t offset = 0;
    std::string cutAt;   // empty while every field read whole

    bool Read(void* out, int32_t size, const char* field)
    {
        // Once one field is cut, later reads fail without touching the file; otherwise a shorter
        // field could still fit in the leftover bytes and be filled from the wrong place.
        if (!cutAt.empty())
            return false;
        if (CFileAccess::ReadBytes(file, out, size) == size) {
            offset += size;
            return true;
        }
        cutAt = field;
        return false;
    }
};

// The read callback for CMobileSettings::Load: the full size on success, 0 on a cut, never a
// partial count.
int32_t ReadSettingsBytes(void* context, void* buffer, int32_t size)
{
    auto* reader = static_cast<SettingsReader*>(context);
    // The name is for the log only. Rows follow the 4-byte count and are numbered from 0 at 4
    // bytes each: offset 15 is the row count, 19 is row 0, and 27 gives (27 - 15 - 4) / 4 = row 2.
    const std::string field =
        reader->offset <= kRowCountAt ? std::string("the row count")
                                      : "row " + std::to_string((reader->offset - kRowCountAt - 4) / 4);
    return reader->Read(buffer, size, field.c_str()) ? size : 0;
}

} // namespace

// Runs during static initialisation, so code added here can't count on dynamically initialised
// objects of other source files. The fields come first because the audio calls further down read
// them.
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
    const int32_t version = kSettingsVersion;
    const float sensitivity = CGameCamera::lookSensitivity;
    // The two zeros hold the places of the option bytes, which LoadSettings reads past; dropping
    // them would shift the quality and the rows.
    const uint8_t bytes[3] = {settingsSeenFlag, 0, 0};
    const int32_t quality = CFxSystem::GetEffectsQuality();
    std::vector<uint8_t> file;
    // Reserved first: GCC 12 takes an insert into an empty vector for a write past its end.
    file.reserve(256);
    WriteSettingsBytes(&file, &version, 4);
    WriteSettingsBytes(&file, &sensitivity, 4);
    WriteSettingsBytes(&file, bytes, 3);
    WriteSettingsBytes(&file, &quality, 4);
    CMobileSettings::Save(&WriteSettingsBytes, &file);
    // Written whole or not at all: a crash mid-write keeps the previous settings.
    CFileAccess::ReplaceFile(kSettingsFile, file.data(), file.size());
    CFileAccess::SelectDataFolder("");
}

void CFrontEndOptions::LoadSettings()
{
    CFileAccess::UseUserDirectory();
    if (OsFile* file = CFileAccess::Open(kSettingsFile, "rb")) {
        // Finding a file is enough to set the flag. It stays 1 if the version is old or cut, and
        // only a current file's own byte replaces it.
        settingsSeenFlag = 1;
        SettingsReader reader;
        reader.file = file;
        int32_t version = 0;
        if (!reader.Read(&version, 4, "the version"))
            version = 0;
        // An older file is left unread after its version, so the running values stay and nothing
        // is logged.
        if (version >= kSettingsVersion) {
            // A file that ends early keeps the running values from there on; a field it ends inside is not taken.
            float sensitivity = 0.0f;
            if (reader.Read(&sensitivity, 4, "the camera sensitivity"))
                CGameCamera::lookSensitivity = sensitivity;
            uint8_t seen = 0;
            if (reader.Read(&seen, 1, "the seen flag"))
                settingsSeenFlag = seen;
            uint8_t options[2] = {};
            // Read only to step over them. The result can be ignored, since a cut here is kept in
            // the reader and makes the reads below fail.
            reader.Read(options, 2, "the option bytes");
            int32_t quality = 0;
            if (reader.Read(&quality, 4, "the effects quality"))
                CFxSystem::SetEffectsQuality(quality);
            CMobileSettings::Load(&ReadSettingsBytes, &reader);
            // Runs for a cut file too: rows that were not reached still hold their running values,
            // which are then applied again.
            ApplyAudioSettings();
            ApplyLanguage();
        }
        if (!reader.cutAt.empty())
            OsLogFormat("%s is cut short at byte %d (in %s); %s", kSettingsFile, CFileAccess::GetSize(file),
                        reader.cutAt.c_str(),
                        reader.offset == 0 ? "it is ignored" : "the later settings keep their running values");
        CFileAccess::Close(file);
    }
    CFileAccess::SelectDataFolder("");
}

void CFrontEndOptions::ApplyAudioSettings()
{
    CAudioSystem::SetMusicVolume(CMobileSettings::GetValue(CMobileSettings::FindRow("FEA_MUS")));
    CAudioSystem::SetEffectsVolume(CMobileSettings::GetValue(CMobileSettings::FindRow("FEA_SFX")));
    // Switches off the filter that the constructor turned on, whatever radioFilterOption says.
    CAudioSystem::SetRadioFilterEnabled(false);
    CAudioSystem::SetRadioArtOption(CMobileSettings::GetValue(CMobileSettings::FindRow("FEA_ART")));
}

void CFrontEndOptions::ApplyLanguage()
{
    // An unchanged language returns early, which spares reloading the text and fonts each time
    // settings are loaded.
    const int32_t language = CMobileSettings::GetValue(CMobileSettings::kLanguage);
    // The row reaches 7, but the text has seven languages: a value outside them is not taken.
    if (language == languageIndex || language < 0 || language > 6)
        return;
    languageIndex = static_cast<int8_t>(language);
    char mission[8];
    // The mission table's name is fetched before the main text is reloaded, so that the same
    // mission's text can be loaded again in the new language. An empty name means there is none to
    // reload.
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
    // Indexed by languageIndex, so the order must match its numbering: 5 gives "ru".
    static const char* const kCodes[7] = {"en", "fr", "de", "it", "es", "ru", "ja"};
    if (languageIndex >= 0 && languageIndex < 7)
        AppSetLanguage(kCodes[languageIndex]);
}

bool CFrontEndOptions::HasLanguageChanged()
{
    // Compares with the last value reported, not with each change. Going from 0 to 5 gives true
    // once, then false; going from 0 to 5 and back to 0 between two calls gives false.
    if (static_cast<uint8_t>(languageIndex) == reportedLanguage)
        return false;
    reportedLanguage = static_cast<uint8_t>(languageIndex);
    return true;
}
int32_t CFrontEndOptions::platformLanguage = 0;
uint8_t CFrontEndOptions::showFps = 0;
