#pragma once
#include <cstdint>

class CVehicleEntity;

// The game statistics: floats for ids 0-81, integers for ids 120-342, the exercise trackers that turn time into
// attribute gains, the threshold messages and the values derived from the statistics.
class CStatTracker {
public:
    static constexpr int32_t kFloatCount = 82;
    static constexpr int32_t kFirstIntStat = 120;
    static constexpr int32_t kIntCount = 223;
    static constexpr int32_t kRateCount = 59;
    static constexpr int32_t kMaxMessages = 128;
    static constexpr int32_t kKillCounters = 32;
    static constexpr int32_t kTableEntries = 100;
    static constexpr int32_t kRadioCounters = 14;
    static constexpr float kNoStanding = -99.0f;

    // One threshold message of "DATA\\STATDISP.DAT".
    struct ThresholdMessage {
        uint16_t statId;
        uint8_t triggered;
        uint8_t direction;   // 1 "morethan", 0 "lessthan"
        float threshold;
        char key[8];
    };

    // Whether an id names a statistic (0-81 or 120-342); other ids read 0 and ignore writes.
    static bool IsValidId(int32_t id)
    {
        return (id >= 0 && id < kFloatCount) || (id >= kFirstIntStat && id < kFirstIntStat + kIntCount);
    }
    static bool IsFloatStat(int32_t id) { return id >= 0 && id < kFloatCount; }

    static float ReadValue(int32_t id);
    static void WriteValue(int32_t id, float value);
    static void AddValue(int32_t id, float amount);
    static void ChangeValue(int32_t id, float amount);
    static void SubtractValue(int32_t id, float amount);
    static void SetIfGreater(int32_t id, float value);
    static void SetIfLess(int32_t id, int32_t value);
    static void SetIfLessAlt(int32_t id, int32_t value);
    static bool IsCapped(int32_t id);
    static float GetCompletionPercent();
    static int32_t GetTableByte(int32_t n);
    static bool CopyRadioListenTimes();
    // The float and the integer statistics whole, as the saved game keeps them.
    static void CopyValuesOut(float* floatsOut, int32_t* intsOut);
    static void CopyValuesIn(const float* floatsIn, const int32_t* intsIn);
    static const int32_t* GetRadioListenTimes() { return radioListenTimes; }
    static int32_t FavouriteRadioStation();
    static void DisplayStatIncrease(int32_t sign, int32_t id, float amount);
    static int32_t GetRecruitLevel();
    static float GetAbilityModifier(int32_t kind);
    static void CheckMessages(bool silent);

    // Trackers, called by their owners every frame of the activity.
    static void StepWorkout(float weightRate);
    static void TrackFootActivity();
    static void TrackFastFootActivity();
    static void TrackCycling(bool flag, CVehicleEntity* bicycle);
    static void TrackMovementTask(bool stateA, bool stateB);
    static void TrackDriving(CVehicleEntity* vehicle);
    static void TrackThirdVehicleClass(CVehicleEntity* vehicle);
    static void TrackTwoWheeler(CVehicleEntity* vehicle);
    static void AddWeaponSkill(int32_t weaponType);
    static void CountDeath();
    static void AddHealthRecovered(float amount) { AddValue(335, amount); }
    static void UpdateStanding(bool reset);
    static void UpdateAppeal();

    // The statistics screen: the label and value texts of one line of a category, the bar row's stat id, and the
    // criminal rating with its title.
    static constexpr int32_t kScreenTextSize = 128;
    static int32_t FormatScreenLine(int32_t line, int32_t category);
    // Formats a value by a format type into the value text (mode 1: the second value and the value as minutes and
    // seconds; with a second value: both around the "FEST_OO" text) and copies the key's text into the label text.
    static void FormatValue(const char* labelKey, float value, int32_t formatType, const float* second, int32_t mode);
    static int32_t GetCriminalRating();
    static const uint16_t* GetCriminalRatingText();
    inline static uint16_t screenLabel[kScreenTextSize] = {};
    inline static uint16_t screenValue[kScreenTextSize] = {};
    inline static int32_t screenBarStat = -1;
    // The metric-units setting of the front end's options.
    inline static uint8_t metricUnits = 0;

    static void Init();
    // "DATA\\AR_STATS.DAT" into the rate table and "DATA\\STATDISP.DAT" into the threshold messages. Lines that
    // do not scan, name a rate outside 0-58, carry a word longer than its field or a direction word other than
    // "lessthan" and "morethan", and message lines past the 128th, are dropped with a log line.
    static void LoadRates();
    static void LoadMessages();

    // The stat-messages flag: gates every banner and threshold message.
    inline static uint8_t messagesOn = 1;
    inline static float rates[kRateCount] = {};
    // A rate of the table, 0 outside 0-58.
    static float GetRate(int32_t index) { return index >= 0 && index < kRateCount ? rates[index] : 0.0f; }
    inline static ThresholdMessage messages[kMaxMessages] = {};
    inline static int32_t messageCount = 0;
    inline static int32_t killsByPedType[kKillCounters] = {};
    inline static int32_t table[kTableEntries] = {};
    inline static int32_t radioListenTimes[kRadioCounters] = {};
    inline static char lastMissionPassed[8] = {};
    // The cheat overrides of the standing and the appeal (loading-screen checks aside, cheats 87 and 88 force 1000).
    inline static uint8_t standingCheat = 0;
    inline static uint8_t appealCheat = 0;
    // Unsaved tracker state.
    struct Trackers {
        int32_t workout;
        int32_t maxHealth;
        int32_t foot;
        int32_t fastFoot;
        int32_t cyclingStamina;
        float cyclingSkill;
        int32_t movementStamina;
        int32_t movementSkill;
        float driving;
        float thirdClass;
        float twoWheeler;
        uint8_t workoutShowsFat;   // the next workout banner is the "-" for stat 21
        int32_t deaths;
        int32_t lastSkillStat;
        int32_t skillRun;
        float regainedHealth;
        float lastShownStanding;
        float previousStanding;
    };
    inline static Trackers trackers = {};
    // The vehicle the appeal remembers (tracked).
    inline static CVehicleEntity* appealVehicle = nullptr;

private:
    static float floats[kFloatCount];
    static int32_t ints[kIntCount];
};
