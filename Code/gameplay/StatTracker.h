#pragma once
#include <cstdint>

// INTERIM: the statistics tracker; only the call the game core makes.
class CStatTracker {
public:
    static void AddValue(int32_t statId, float amount);
    // INTERIM: a plain table of values; ability modifiers are the table's values too.
    static float GetValue(int32_t statId);
    static void SetValue(int32_t statId, float value);
    static void RaiseToAtLeast(int32_t statId, float value);
    static void DisplayStatIncrease(int32_t kind, int32_t statId, float amount);
    // INTERIM: the stat-messages flag; kept as set, no banner or threshold message is shown yet.
    inline static uint8_t messagesOn = 1;
    // INTERIM: clears every statistic; none are kept yet.
    static void Init();
    // INTERIM: the derived ability values (kinds 0..15) kept as set; Init makes kind 9 (the player's maximum health)
    // 100 and the others 1.
    static float GetAbilityModifier(int32_t kind);
    // INTERIM: the respect level from the respect statistic (66): 0 below 10, 2 below 60 (never 1), 3 below 160, 4
    // below 330, 5 below 540, 6 below 800, else 7.
    static int32_t GetRespectLevel()
    {
        const float respect = GetValue(66);
        if (respect < 10.0f)
            return 0;
        const float bounds[] = {60.0f, 160.0f, 330.0f, 540.0f, 800.0f};
        int32_t level = 2;
        for (float bound : bounds) {
            if (respect < bound)
                return level;
            ++level;
        }
        return 7;
    }
    static void SetAbilityModifier(int32_t kind, float value);
    // INTERIM: the "DATA\\AR_STATS.DAT" rate table (index 0-58), kept as set; no file is read yet.
    inline static float rates[59] = {};
    static float GetRate(int32_t index) { return index >= 0 && index < 59 ? rates[index] : 0.0f; }
    // INTERIM: the per-frame skill progress of driving, two-wheelers and aircraft; the calls are counted.
    // INTERIM: the running and sprinting time of the step; the calls are counted.
    inline static int32_t runningSteps = 0;
    inline static int32_t sprintingSteps = 0;
    static void AddRunningTime() { ++runningSteps; }
    static void AddSprintingTime() { ++sprintingSteps; }
    // INTERIM: the swimming time of the step (under water, crawling); the calls are counted.
    inline static int32_t swimSteps = 0;
    inline static int32_t underWaterSteps = 0;
    static void TrackMovementTask(bool underWater, bool crawl)
    {
        (void)crawl;
        ++swimSteps;
        underWaterSteps += underWater ? 1 : 0;
    }
    static void TrackDriving(const void* vehicle);
    static void TrackTwoWheeler(const void* vehicle);
    static void TrackThirdVehicleClass(const void* vehicle);
    inline static int32_t drivingTracks = 0;
    inline static int32_t twoWheelerTracks = 0;
    inline static int32_t thirdClassTracks = 0;
    // INTERIM: the game's completion percentage, kept as set.
    inline static float completionPercent = 0.0f;
    static float GetCompletionPercent() { return completionPercent; }
};
