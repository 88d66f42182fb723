/*
 * Keeps the option table from start-up to the settings file. Init copies the constant rows into
 * the live ones, lets the device tier overwrite some values, locks the device-managed rows and
 * then records the values as defaults. ApplyStartDefaults may lower a few defaults for a weak
 * renderer and copies defaults into the live values unless Load has begun before it. Save and Load
 * pair values with rows by position and not by key, so the row order is part of the file format.
 * The queries at the end read the live values, two of them combined with the two-player state.
 */
#include "Code/Core/MobileSettings.h"

#include <cstring>

#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/render/RqCaps.h"
#include "OS/OsDevice.h"

namespace {

// Stands in for the choices of a slider row, so after Init a row's labels pointer is not null and
// its labelCount is at least 1.
const char* const kNoChoices[] = {"FM_MC10"};
const char* const kVs[] = {"MOB_VS0", "MOB_VS1", "MOB_VS2", "MOB_VS3"};
const char* const kSteering[] = {"FET_ALG", "FET_DIG", "FET_FLI"};
const char* const kTraffic[] = {"FEG_CLA", "FEG_LIG", "FEG_HEA"};
const char* const kShadows[] = {"FEM_OFF", "FEG_CLA", "MOB_SHA"};
const char* const kTarget[] = {"MOB_LOCK", "MOB_FREE"};
const char* const kCarRef[] = {"FEM_OFF", "CRF_LV1", "CRF_LV2", "CRF_LV3"};
const char* const kAcc[] = {"FEM_OFF", "FEG_LIG", "FEG_HEA"};
const char* const kTouch[] = {"MOB_CLA", "MOB_ADA"};
const char* const kCam[] = {"MOB_LOW", "MOB_HIG"};
const char* const kOffOn[] = {"FEM_OFF", "FEM_ON"};
// This option starts at 1 and not 0, and labels are indexed by value minus minimum: value 1 shows
// FEA_R0 and value 13 shows FEA_NON. Its range of 1 to 13 has to match these 13 entries.
const char* const kRadio[] = {"FEA_R0", "FEA_R1", "FEA_R2", "FEA_R3", "FEA_R4", "FEA_R5", "FEA_R6",
                              "FEA_R7", "FEA_R8", "FEA_R9", "FEA_R10", "FEA_MP3", "FEA_NON"};
const char* const kLanguages[] = {"FEL_ENG", "FEL_FRE", "FEL_GER", "FEL_ITA",
                                  "FEL_SPA", "FEL_RUS", "FEL_JPN", "FEL_KOR"};
const char* const kCutscene[] = {"MOB_STD", "MOB_ORG"};

// Constant source of one live row. The editable, deviceManaged and defaultValue fields are absent
// because Init works them out.
struct InitialRow {
    const char* key;
    int32_t value, minimum, maximum, isSlider;
    const char* const* labels;
    int32_t labelCount;
};

// Expands to two initialisers, the array and its element count, which fill labels and labelCount
// together. It needs a real array: on a pointer the sizeof division would give a wrong count.
#define CHOICES(a) a, static_cast<int32_t>(sizeof(a) / sizeof(a[0]))
// The position of a row here is its index in the live table, its number in the Row enum and its
// place in the saved file. Inserting or moving a row therefore shifts the meaning of stored values
// and of the enum constants. A choice row needs maximum - minimum + 1 labels.
const InitialRow kInitialRows[CMobileSettings::kRowCount] = {
    {"MOB_VS", 1, 0, 3, 0, CHOICES(kVs)},
    {"MOB_RES", 65, 0, 100, 1, nullptr, 0},
    {"MOB_DD", 70, 0, 100, 1, nullptr, 0},
    {"FEC_STE", 0, 0, 2, 0, CHOICES(kSteering)},
    {"MOB_TRA", 2, 0, 2, 0, CHOICES(kTraffic)},
    {"MOB_SH", 1, 0, 2, 0, CHOICES(kShadows)},
    {"MOB_TAR", 0, 0, 1, 0, CHOICES(kTarget)},
    {"CAR_REF", 1, 0, 3, 0, CHOICES(kCarRef)},
    {"MOB_ACC", 0, 0, 2, 0, CHOICES(kAcc)},
    {"FEC_TOU", 0, 0, 1, 0, CHOICES(kTouch)},
    {"MOB_CAM", 1, 0, 1, 0, CHOICES(kCam)},
    {"FEA_SFX", 80, 0, 100, 1, nullptr, 0},
    {"FEA_MUS", 80, 0, 100, 1, nullptr, 0},
    {"FEA_ART", 1, 0, 1, 0, CHOICES(kOffOn)},
    {"FEA_RSS", 1, 1, 13, 0, CHOICES(kRadio)},
    {"FEC_ILU", 0, 0, 1, 0, CHOICES(kOffOn)},
    {"FED_BRI", 60, 0, 100, 1, nullptr, 0},
    {"FEH_LAN", 0, 0, 7, 0, CHOICES(kLanguages)},
    {"MOB_BIK", 0, 0, 1, 0, CHOICES(kOffOn)},
    {"MOB_HUD", 1, 0, 1, 0, CHOICES(kOffOn)},
    {"MOB_SIM", 100, 0, 100, 1, nullptr, 0},
    {"MOB_CIN", 0, 0, 1, 0, CHOICES(kOffOn)},
    {"MOB_DEB", 0, 0, 1, 0, CHOICES(kOffOn)},
    {"MOB_ANA", 27, 20, 45, 1, nullptr, 0},
    {"MOB_SUB", 1, 0, 1, 0, CHOICES(kOffOn)},
    {"MOB_JYX", 50, 0, 100, 1, nullptr, 0},
    {"MOB_JYY", 50, 0, 100, 1, nullptr, 0},
    {"MOB_TW1", 35, 1, 100, 1, nullptr, 0},
    {"MOB_TW2", 70, 1, 100, 1, nullptr, 0},
    {"MOB_VIB", 1, 0, 1, 0, CHOICES(kOffOn)},
    {"FEM_FRM", 0, 0, 1, 0, CHOICES(kOffOn)},
    {"MOB_MSX", 40, 1, 100, 1, nullptr, 0},
    {"MOB_MSY", 40, 1, 100, 1, nullptr, 0},
    {"FEA_HRF", 0, 0, 1, 0, CHOICES(kOffOn)},
    {"FEA_CSC", 0, 0, 1, 0, CHOICES(kCutscene)},
    {"MOB_ATC", 1, 0, 1, 0, CHOICES(kOffOn)},
    {"FEA_RPK", 0, 0, 1, 0, CHOICES(kOffOn)},
};
#undef CHOICES

// Car reflections also get a per-tier value but are not listed, so the player may still edit that
// row and a stored value for it is accepted.
const int32_t kDeviceManagedRows[] = {CMobileSettings::kVisualQuality, CMobileSettings::kResolution,
                                      CMobileSettings::kDrawDistance, CMobileSettings::kShadows};

// Marks a column the tier leaves alone. It can't clash with a real value because no row has a
// minimum below 0.
constexpr int32_t kKeep = -1;

// MOB_RES for a screen: N / (width - 640), 0 for a 640-pixel screen, within 0..100.
int32_t ResolutionFromWidth(int32_t n, int32_t screenWidth)
{
    // With n = 48000, a 1280-pixel screen gives 48000 / 640 = 75 and a 1920-pixel screen gives
    // 48000 / 1280 = 37, the fraction being cut off. A screen narrower than 640 gives a negative
    // quotient, which ends as 0.
    const int32_t extra = screenWidth - 640;
    if (extra == 0)
        return 0;
    int32_t res = n / extra;
    if (res < 0)
        res = 0;
    if (res > 100)
        res = 100;
    return res;
}

// Row is used as an index without a check, so callers pass enum constants.
void SetTableValue(int32_t row, int32_t value)
{
    if (value != kKeep)
        CMobileSettings::rows[row].value = value;
}

} // namespace

// One branch at most fills the five columns; a tier without a branch leaves them at kKeep, so the
// table's own values stay. Only value is written, not defaultValue, which is why Init takes its
// snapshot of the defaults after this call. The numbers are not clamped, so a new entry must lie
// within its row's range.
void CMobileSettings::ApplyDeviceDefaults(int32_t tier, bool phone, int32_t modelId, int32_t screenWidth)
{
    // Columns: MOB_VS, MOB_RES, MOB_DD, MOB_SH, CAR_REF.
    int32_t v[5] = {kKeep, kKeep, kKeep, kKeep, kKeep};
    // Argument order equals column order, which the five SetTableValue calls below rely on.
    auto set = [&v](int32_t vs, int32_t res, int32_t dd, int32_t sh, int32_t ref) {
        v[0] = vs, v[1] = res, v[2] = dd, v[3] = sh, v[4] = ref;
    };
    if (tier == 0 || tier == 1)
        set(0, 0, 20, 0, 0);
    else if (tier == 2)
        set(1, 75, phone ? 65 : 80, 1, 1);
    else if (tier == 3)
        set(2, 60, 100, 1, 1);
    else if (tier == 4)
        modelId == 9 ? set(1, 75, 65, 1, 1) : set(2, 100, 100, 2, 2);
    else if (tier == 5)
        set(3, 80, 100, 2, 2);
    else if ((tier >= 6 && tier <= 11) || tier == 18)
        set(3, phone ? 100 : 80, 100, 2, 3);
    else if (tier == 12)
        set(2, ResolutionFromWidth(16000, screenWidth), 55, 1, kKeep);
    else if (tier == 13)
        set(2, ResolutionFromWidth(48000, screenWidth), 80, 1, 2);
    else if (tier >= 14 && tier <= 16)
        set(2, ResolutionFromWidth(64000, screenWidth), 60, 2, 3);
    else if (tier == 17)
        set(1, 50, 55, 1, 1);
    else if (tier == 19)
        set(2, ResolutionFromWidth(32000, screenWidth), 55, 1, kKeep);
    SetTableValue(CMobileSettings::kVisualQuality, v[0]);
    SetTableValue(CMobileSettings::kResolution, v[1]);
    SetTableValue(CMobileSettings::kDrawDistance, v[2]);
    SetTableValue(CMobileSettings::kShadows, v[3]);
    SetTableValue(CMobileSettings::kCarReflections, v[4]);
}

CMobileSettingRow CMobileSettings::rows[kRowCount] = {};
uint8_t CMobileSettings::loaded = 0;

// Can be run again: it rewrites the rows completely, but it leaves the loaded flag as it was.
void CMobileSettings::Init()
{
    for (int32_t i = 0; i < kRowCount; ++i) {
        const InitialRow& src = kInitialRows[i];
        CMobileSettingRow& row = rows[i];
        row.value = src.value;
        row.minimum = src.minimum;
        row.maximum = src.maximum;
        row.isSlider = src.isSlider;
        row.key = src.key ? src.key : "FM_MC10";
        row.labels = src.labels ? src.labels : kNoChoices;
        row.labelCount = src.labels ? src.labelCount : 1;
        row.editable = 1;
        row.deviceManaged = 0;
    }
    // Has to come after the copy loop, which would otherwise overwrite the device's values, and
    // before the defaults are recorded below.
    ApplyDeviceDefaults(OsDevicePerformanceTier(), OsDeviceIsPhone() != 0, OsDeviceModelId(), OsScreenWidth());
    for (int32_t r : kDeviceManagedRows) {
        rows[r].editable = 0;
        rows[r].deviceManaged = 1;
    }
    // Recorded last so that the defaults include the device's choice, which Load falls back on for
    // managed rows.
    for (CMobileSettingRow& row : rows)
        row.defaultValue = row.value;
}

// Works on the defaults first and then on the live values, so a lowered default reaches the live
// table only if Load has not been called.
void CMobileSettings::ApplyStartDefaults()
{
    if (gRqCaps.lowDetail) {
        rows[kVisualQuality].defaultValue = 0;
        rows[kShadows].defaultValue = 0;
        rows[kCarReflections].defaultValue = 1;
        if (gRqCaps.hasPvrtc)
            rows[kFrameLimit].defaultValue = 1;
    }
    // Load sets this flag before its first read, so even a failed or partial load stops the
    // defaults from replacing the live values.
    if (loaded)
        return;
    for (int32_t i = 0; i < kRowCount; ++i) {
        // The language keeps what pre-initialisation chose.
        if (i != kLanguage)
            rows[i].value = rows[i].defaultValue;
    }
}

bool CMobileSettings::Save(WriteFn write, void* context)
{
    auto put = [&](int32_t v) {
        // Splitting the value by shifts gives the same file whatever the byte order of the
        // processor. The whole record takes 4 + 37 * 4 = 152 bytes.
        const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                              static_cast<uint8_t>(v >> 24)};
        return write(context, b, 4) == 4;
    };
    bool ok = put(kRowCount);
    // put stands before ok in the expression, so the remaining rows are still written after a
    // failure while the result stays false.
    for (const CMobileSettingRow& row : rows)
        ok = put(row.value) && ok;
    return ok;
}

bool CMobileSettings::Load(ReadFn read, void* context)
{
    // Set before anything is read, so ApplyStartDefaults sees that a load was tried whatever its
    // outcome.
    loaded = 1;
    auto get = [&](int32_t& v) {
        uint8_t b[4];
        if (read(context, b, 4) != 4)
            return false;
        // The bytes are widened to unsigned first, because shifting the top byte into the sign bit
        // of a signed integer is best avoided.
        v = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                 static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
        return true;
    };
    // The count comes from the file. A smaller count than kRowCount leaves the later rows
    // untouched, and zero or a negative count changes nothing and still succeeds.
    int32_t count = 0;
    if (!get(count))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t v = 0;
        if (!get(v))
            return false;
        if (i >= kRowCount)
            continue;   // values of a longer table are read past so the file stays in step
        CMobileSettingRow& row = rows[i];
        // A managed row goes back to its default whatever was stored. For other rows a value out
        // of range is dropped and not clamped: a stored 50 for MOB_ANA, whose range is 20 to 45,
        // leaves the current value.
        if (row.deviceManaged)
            row.value = row.defaultValue;
        else if (v >= row.minimum && v <= row.maximum)
            row.value = v;
    }
    return true;
}

// Compares keys exactly, including case. Before Init the keys are null and are skipped, so the
// answer is -1.
int32_t CMobileSettings::FindRow(const char* key)
{
    if (!key)
        return -1;
    for (int32_t i = 0; i < kRowCount; ++i) {
        if (rows[i].key && std::strcmp(rows[i].key, key) == 0)
            return i;
    }
    return -1;
}

// A bad index, including the -1 of FindRow, gives 0, which callers cannot tell from a stored 0.
int32_t CMobileSettings::GetValue(int32_t row)
{
    if (row < 0 || row >= kRowCount)
        return 0;
    return rows[row].value;
}

int32_t CMobileSettings::GetScreenWidth() { return OsScreenWidth(); }

int32_t CMobileSettings::IsFreeAim() { return rows[kTargeting].value == 1 && !CTwoPlayerGame::IsActive() ? 1 : 0; }

// For the two values the row allows this is the exact opposite of IsFreeAim: value 1 gives 0 here
// alone and 1 in a two-player game.
int32_t CMobileSettings::CheckTargetOption()
{
    if (rows[kTargeting].value == 0)
        return 1;
    return CTwoPlayerGame::IsActive() ? 1 : 0;
}
