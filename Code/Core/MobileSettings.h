#pragma once
#include <cstdint>

// One player option: its name key, the keys of its choices and its value within [minimum, maximum].
struct CMobileSettingRow {
    const char* key;
    const char* const* labels;   // index = value - minimum
    int32_t labelCount;
    int32_t value;
    int32_t defaultValue;
    int32_t minimum;
    int32_t maximum;
    uint8_t editable;
    int32_t isSlider;
    uint8_t deviceManaged;       // the device decides; stored values are ignored
};

// The 37 player options with per-device defaults. Written on the UI thread before the game thread exists and
// afterwards only by the game thread.
class CMobileSettings {
public:
    static constexpr int32_t kRowCount = 37;
    enum Row : int32_t {
        kVisualQuality = 0,   // "MOB_VS"
        kResolution = 1,      // "MOB_RES"
        kDrawDistance = 2,    // "MOB_DD"
        kShadows = 5,         // "MOB_SH"
        kTargeting = 6,       // "MOB_TAR"
        kCarReflections = 7,  // "CAR_REF"
        kBrightness = 16,     // "FED_BRI"
        kLanguage = 17,       // "FEH_LAN"
        kDebugDisplay = 22,   // "MOB_DEB"
        kFrameLimit = 30,     // "FEM_FRM"
    };

    // Byte sinks and sources for the settings file: answer the number of bytes moved.
    using WriteFn = int32_t (*)(void* context, const void* data, int32_t size);
    using ReadFn = int32_t (*)(void* context, void* buffer, int32_t size);

    static CMobileSettingRow rows[kRowCount];
    static uint8_t loaded;

    static void Init();
    // The per-device values of the tier table written over rows 0, 1, 2, 5 and 7 (Init passes the device's facts).
    static void ApplyDeviceDefaults(int32_t tier, bool phone, int32_t modelId, int32_t screenWidth);
    static void ApplyStartDefaults();
    // Writes the count 37 and each row's value as 32-bit little-endian integers; false when a write fell short.
    static bool Save(WriteFn write, void* context);
    // Reads what Save wrote. At most 37 rows are taken (further stored values are read past); a value outside its
    // row's range, a device-managed row and the rows after a short read keep what they had. False on a short read.
    static bool Load(ReadFn read, void* context);

    static int32_t FindRow(const char* key);
    static int32_t GetValue(int32_t row);
    static int32_t GetScreenWidth();
    static int32_t IsFreeAim();
    static int32_t CheckTargetOption();
};
