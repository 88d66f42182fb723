/*
 * Keeps the player's numbered statistics in a float array and an integer array and turns play into
 * changes of them. The trackers add frame time to timers; when a timer passes its interval from
 * the rate table, ApplyGain raises a statistic through WriteValue, which ends in CheckMessages,
 * where help texts fire on thresholds. Standing and appeal are computed afresh from other values
 * instead of being gained step by step. Init clears the state and loads both data files, and the
 * trackers depend on the rates it reads.
 */
#include "Code/gameplay/StatTracker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Code/Core/DataFileLoader.h"
#include "Code/Core/DataNeeds.h"
#include "Code/Core/FileAccess.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/audio/AudioSystem.h"
#include "Code/frontend/LoadingScreen.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/GangWarManager.h"
#include "Code/gameplay/SprayTagRegistry.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/TextTable.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/vehicles/BicycleEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "OS/OsNumbers.h"

float CStatTracker::floats[kFloatCount] = {};
int32_t CStatTracker::ints[kIntCount] = {};

namespace {

constexpr int32_t kStatFat = 21;
constexpr int32_t kStatStamina = 22;
constexpr int32_t kStatMuscle = 23;
constexpr int32_t kStatMaxHealth = 24;
constexpr int32_t kStatAppeal = 25;
constexpr int32_t kStatStanding = 64;
constexpr int32_t kStatCalorieBalance = 165;
constexpr int32_t kStatCalories = 245;
constexpr int32_t kStatHealth = 335;
constexpr int32_t kStandingCheat = 87;
constexpr int32_t kAppealCheat = 88;

float Rate(int32_t index) { return CStatTracker::rates[index]; }

// One unit of time step is 20 ms, and the fraction is cut: a step of 1.67 gives 33 ms. Each call
// to a timer adds a whole frame, so a tracker called twice in a frame would run at double speed.
int32_t TrackerFrameMs() { return static_cast<int32_t>(CFrameClock::timeStep / 50.0f * 1000.0f); }

// Hands each line of the data file that is neither empty nor a "#" comment to the reader, with its 1-based number.
template <class Reader>
void ForEachDataLine(const char* fileName, Reader&& read)
{
    OsFile* file = CFileAccess::Open(fileName, "r");
    if (!file) {
        // A missing file is only logged and the reader is not called, so the caller's table keeps
        // whatever it was reset to beforehand.
        CDataNeeds::LogMissing(fileName);
        return;
    }
    CDataFileReport report(fileName);
    int32_t lineNumber = 0;
    while (const char* line = CDataFileLoader::NextCleanLine(file)) {
        // Counted before the test, so skipped comment and empty lines still count and reported
        // numbers stay in step with the lines read.
        ++lineNumber;
        if (line[0] != '#' && line[0] != '\0')
            read(report, lineNumber, line);
    }
    CFileAccess::Close(file);
}

// The ids whose change banner shows with maximum 1000 when the amount exceeds 1.
bool HasThousandBanner(int32_t id)
{
    return (id >= 21 && id <= 25) || (id >= 69 && id <= 79) || id == 81 || id == 160 || id == 164 || id == 165 ||
           id == 223 || id == 225 || id == 229 || id == 230 || id == 233;
}

// The stat-165 rule that follows every gain of stamina and of stat 225: a negative calorie balance burns fat.
void BurnFatOnDeficit()
{
    // Takes 23 points of fat and stops at 0, so fat of 10 becomes 0. A balance of exactly 0 burns
    // nothing.
    if (CStatTracker::ReadValue(kStatCalorieBalance) < 0.0f)
        CStatTracker::WriteValue(kStatFat, std::max(CStatTracker::ReadValue(kStatFat) - 23.0f, 0.0f));
}

// A tracker's gain: capped at 1000, integer stats gain the truncated rate; the banner when the gain exceeds 1.
void ApplyGain(int32_t id, float gain)
{
    const float before = CStatTracker::ReadValue(id);
    // An integer statistic would lose the fraction in storage anyway; cutting the gain first means
    // 2.7 adds 2 and 0.5 adds nothing.
    const float added = CStatTracker::IsFloatStat(id) ? gain : std::trunc(gain);
    CStatTracker::WriteValue(id, std::min(before + added, 1000.0f));
    // Only stamina is handled here. A caller that raises statistic 225 has to call
    // BurnFatOnDeficit itself, as TrackMovementTask does.
    if (id == kStatStamina)
        BurnFatOnDeficit();
    if (gain > 1.0f && CStatTracker::messagesOn && before < 1000.0f)
        CStatTracker::DisplayStatIncrease(1, id, gain);
}

// Advances a timer by the scaled frame time; true (and the timer restarts) when it passed the interval.
bool TimerDue(float& timer, float scale, float intervalSeconds)
{
    // The scale makes time run faster or slower: at 1.5 an interval of 30 seconds is over after
    // about 20. The test is strict, and time beyond the interval is dropped when the timer
    // restarts.
    timer += static_cast<float>(TrackerFrameMs()) * scale;
    if (!(timer > intervalSeconds * 1000.0f))
        return false;
    timer = 0.0f;
    return true;
}

bool TimerDue(int32_t& timer, float intervalSeconds)
{
    timer += TrackerFrameMs();
    if (!(static_cast<float>(timer) > intervalSeconds * 1000.0f))
        return false;
    timer = 0;
    return true;
}

float SpeedOf(const CVehicleEntity* v) { return v->moveSpeed.Length(); }

// Copies a word of at most size - 1 characters; false when it is longer.
bool CopyWord(char* to, int32_t size, const char* from)
{
    // The size includes the terminating zero, so a buffer of 8 takes at most 7 characters. On
    // failure the target is left untouched.
    if (static_cast<int32_t>(std::strlen(from)) >= size)
        return false;
    std::strcpy(to, from);
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Values

float CStatTracker::ReadValue(int32_t id)
{
    if (IsFloatStat(id))
        return floats[id];
    // Ids of integer statistics start at kFirstIntStat, so the array index is the id less that
    // offset. An unknown id reads as 0.
    if (IsValidId(id))
        return static_cast<float>(ints[id - kFirstIntStat]);
    return 0.0f;
}

void CStatTracker::WriteValue(int32_t id, float value)
{
    if (IsFloatStat(id))
        floats[id] = value;
    else if (IsValidId(id))
        ints[id - kFirstIntStat] = OsTruncateToInt32(value);
    else
        return;
    // Runs after the store so that thresholds are tested against the new value. Code that writes
    // the arrays directly has to call it on its own.
    CheckMessages(false);
}

bool CStatTracker::IsCapped(int32_t id)
{
    // Ids 65-67, 80 and 241-244 are capped but have no banner in DisplayStatIncrease, while 81 has
    // a banner but no cap; the two id lists are not interchangeable.
    return (id >= 21 && id <= 25) || (id >= 65 && id <= 67) || (id >= 69 && id <= 80) || id == 160 || id == 164 ||
           id == 165 || id == 223 || id == 225 || id == 229 || id == 230 || id == 233 || (id >= 241 && id <= 244);
}

void CStatTracker::AddValue(int32_t id, float amount)
{
    // Written as a negated comparison so that a NaN is turned away along with zero and negative
    // amounts. Losses go through SubtractValue.
    if (!(amount > 0.0f) || !IsValidId(id))
        return;
    CPlayerRecord& record = CPlayerRecord::Get(-1);
    CPedEntity* ped = record.ped;
    if (IsFloatStat(id)) {
        floats[id] += amount;
        if (IsCapped(id))
            floats[id] = std::min(floats[id], 1000.0f);
    } else if (id == kStatHealth) {
        // The health still missing, in whole points. With a maximum of 100 and health of 60.5 the
        // gap is 39. Without a ped it is 0, so the amount below is cut to 0 as well.
        const float gap = ped ? std::trunc(static_cast<float>(record.maxHealth) - ped->health) : 0.0f;
        const float counter = static_cast<float>(record.hoursWithoutFood) - amount * 0.5f;
        // Half the amount comes off the hunger hours, which stay within 0-36: 30 hours and an
        // amount of 20 leave 20 hours.
        record.hoursWithoutFood = static_cast<uint16_t>(std::clamp(counter, 0.0f, 36.0f));
        // An amount that fills the gap clears the hunger hours entirely and is cut to the gap:
        // with a gap of 39, an amount of 50 heals 39.
        if (amount >= gap) {
            record.hoursWithoutFood = 0;
            amount = gap;
        }
        if (ped)
            ped->health += amount;
        // Adds up health really given back, after the cut. Once the sum passes rate 58, maximum
        // health grows by rate 11 and the sum restarts from 0, without carrying the excess over.
        trackers.regainedHealth += amount;
        if (trackers.regainedHealth > Rate(58)) {
            if (Rate(11) > 0.0f) {
                const float before = floats[kStatMaxHealth];
                floats[kStatMaxHealth] = std::min(before + Rate(11), 1000.0f);
                if (Rate(11) > 1.0f && messagesOn && before < 1000.0f)
                    DisplayStatIncrease(1, kStatMaxHealth, Rate(11));
            }
            trackers.regainedHealth = 0.0f;
        }
    } else if (id == kStatCalories) {
        // Measured before the call below, which raises health and would shrink the gap. With a gap
        // of 39, an amount of 50 leaves 11 over, and half of that, 5.5, becomes fat.
        const float gap = ped ? std::trunc(static_cast<float>(record.maxHealth) - ped->health) : 0.0f;
        AddValue(kStatHealth, amount);
        if (amount > gap)
            floats[kStatFat] = std::min(floats[kStatFat] + (amount - gap) * 0.5f, 1000.0f);
    } else {
        int32_t& value = ints[id - kFirstIntStat];
        // Worked out in double because a float cannot hold large integers exactly. The amount
        // loses its fraction first, so 0.9 adds nothing.
        value = OsTruncateToInt32(static_cast<double>(value) + std::trunc(static_cast<double>(amount)));
        if (IsCapped(id))
            value = std::min(value, 1000);
    }
    if (id == kStatStamina || id == 225) {
        if (ReadValue(kStatCalorieBalance) < 0.0f)
            floats[kStatFat] = std::max(floats[kStatFat] - 23.0f, 0.0f);
    } else if (id == kStatCalorieBalance) {
        const float balance = ReadValue(kStatCalorieBalance);
        if (balance > 1000.0f)
            floats[kStatFat] = std::min(floats[kStatFat] + (balance - 1000.0f), 1000.0f);
    }
    CheckMessages(false);
}

void CStatTracker::SubtractValue(int32_t id, float amount)
{
    // Takes the amount as a positive number; the result stops at 0 for both kinds of statistic.
    if (!(amount > 0.0f) || !IsValidId(id))
        return;
    if (IsFloatStat(id))
        floats[id] = std::max(floats[id] - amount, 0.0f);
    else
        ints[id - kFirstIntStat] = std::max(
            OsTruncateToInt32(static_cast<double>(ints[id - kFirstIntStat]) - std::trunc(static_cast<double>(amount))),
            0);
    if (id == kStatCalorieBalance && ReadValue(kStatCalorieBalance) < 0.0f)
        floats[kStatFat] = std::max(floats[kStatFat] - 23.0f, 0.0f);
    CheckMessages(false);
}

void CStatTracker::ChangeValue(int32_t id, float amount)
{
    // The sign is removed before SubtractValue, which ignores negative amounts. An amount of 0
    // reaches AddValue and changes nothing.
    if (amount >= 0.0f)
        AddValue(id, amount);
    else
        SubtractValue(id, -amount);
}

void CStatTracker::SetIfGreater(int32_t id, float value)
{
    if (IsValidId(id))
        WriteValue(id, std::max(ReadValue(id), value));
}

void CStatTracker::SetIfLess(int32_t id, int32_t value)
{
    if (!IsValidId(id))
        return;
    const float old = ReadValue(id);
    const float v = static_cast<float>(value);
    // A stored 0 counts as no record yet, so the first value is taken as it is: 0 then 90 stores
    // 90, a later 120 keeps 90, and 75 replaces it.
    WriteValue(id, old == 0.0f ? v : std::min(old, v));
}

void CStatTracker::SetIfLessAlt(int32_t id, int32_t value) { SetIfLess(id, value); }

float CStatTracker::GetCompletionPercent()
{
    // A total of 0 would divide by zero, so it reads as 0 percent. The result is held at 100 if
    // the progress exceeds the total.
    if (floats[1] == 0.0f)
        return 0.0f;
    return std::min(floats[0] * 100.0f / floats[1], 100.0f);
}

int32_t CStatTracker::GetTableByte(int32_t n)
{
    // Only the low byte of an entry is handed out, so an entry of 0x1FF reads as 255. An index
    // outside the table gives 0.
    return n >= 0 && n < kTableEntries ? (table[n] & 0xFF) : 0;
}

bool CStatTracker::CopyRadioListenTimes()
{
    const int32_t* source = CAudioSystem::GetRadioStats();
    bool allZero = true;
    for (int32_t i = 0; i < kRadioCounters; ++i) {
        // Without a source the counters are cleared, and the result is then true, the same as when
        // nothing has been listened to.
        radioListenTimes[i] = source ? source[i] : 0;
        allZero = allZero && radioListenTimes[i] == 0;
    }
    return allZero;
}

void CStatTracker::CopyValuesOut(float* floatsOut, int32_t* intsOut)
{
    // The targets need room for kFloatCount floats and kIntCount integers; no size is passed along
    // to check this.
    std::copy(std::begin(floats), std::end(floats), floatsOut);
    std::copy(std::begin(ints), std::end(ints), intsOut);
}

void CStatTracker::CopyValuesIn(const float* floatsIn, const int32_t* intsIn)
{
    // The arrays are replaced without a limit on the values and without a CheckMessages pass, so
    // thresholds are tested only at the next change of a statistic.
    std::copy(floatsIn, floatsIn + kFloatCount, std::begin(floats));
    std::copy(intsIn, intsIn + kIntCount, std::begin(ints));
}

int32_t CStatTracker::FavouriteRadioStation()
{
    int32_t best = 1;
    // Counter 0 does not take part. The comparison below is strict, so the lower index wins a tie,
    // and with no listening time at all the answer is 1.
    int32_t bestValue = std::max(radioListenTimes[1], 0);
    for (int32_t i = 2; i <= 12; ++i)
        if (radioListenTimes[i] > bestValue) {
            best = i;
            bestValue = radioListenTimes[i];
        }
    return best;
}

int32_t CStatTracker::GetRecruitLevel()
{
    const float standing = ReadValue(kStatStanding);
    if (standing < 10.0f)
        return 0;
    static constexpr float kBounds[] = {60.0f, 160.0f, 330.0f, 540.0f, 800.0f};
    // The level starts at 2, so 1 is never returned. A standing of 100 fails the bound 60, moves
    // to level 3 and returns it below 160; a standing of exactly 60 also gives 3, and 800 or more
    // gives 7.
    int32_t level = 2;
    for (float bound : kBounds) {
        if (standing < bound)
            return level;
        ++level;
    }
    return 7;
}

void CStatTracker::DisplayStatIncrease(int32_t sign, int32_t id, float amount)
{
    // The value is read after the change was stored, so a gain that brings a capped statistic to
    // 1000 shows no banner.
    if (!messagesOn || (IsCapped(id) && ReadValue(id) >= 1000.0f))
        return;
    const bool up = sign != 0;
    if (HasThousandBanner(id)) {
        if (amount > 1.0f)
            CHudDisplay::ShowStatChange(up, id, amount, 1000.0f);
    } else if (id == kStatStanding) {
        CHudDisplay::ShowStatChange(up, id, amount, 1000.0f);
    } else if (id == 210) {
        CHudDisplay::ShowStatChange(up, id, amount, 10.0f);
    } else if (id >= 252 && id <= 257) {
        CHudDisplay::ShowStatChange(up, id, amount, 100.0f);
    } else if (id == 336) {
        const CPlayerRecord& record = CPlayerRecord::Get(-1);
        if (record.ped)
            CHudDisplay::ShowStatChange(
                up, id, amount, static_cast<float>(std::min(GetRecruitLevel(), record.playerData.RecruitLimit())));
    }
}

void CStatTracker::CheckMessages(bool silent)
{
    if (!messagesOn)
        return;
    // Entries re-armed by this pass wait for the next one, so that a value on a shared threshold fires one way only.
    bool armed[kMaxMessages];
    // The state of all entries is taken before any fires, because firing one entry re-arms its
    // opposite in the same pass.
    for (int32_t i = 0; i < messageCount; ++i)
        armed[i] = messages[i].triggered == 0;
    for (int32_t i = 0; i < messageCount; ++i) {
        ThresholdMessage& m = messages[i];
        if (!armed[i] || m.triggered)
            continue;
        const float value = ReadValue(m.statId);
        const bool fires = m.direction == 1 ? value >= m.threshold : value <= m.threshold;
        if (!fires)
            continue;
        m.triggered = 1;
        for (int32_t j = 0; j < messageCount; ++j) {
            ThresholdMessage& other = messages[j];
            // The partner has the same statistic and threshold but the other direction. Firing one
            // arms the other, so a value has to come back across the threshold before the first
            // can fire again.
            if (j != i && other.statId == m.statId && other.threshold == m.threshold &&
                other.direction != m.direction)
                other.triggered = 0;
        }
        // A silent pass still marks entries as triggered; only the help text is held back.
        if (!silent)
            CHudDisplay::ShowHelp(m.key, CTextTable::Lookup(m.key));
    }
}

float CStatTracker::GetAbilityModifier(int32_t kind)
{
    const float f = floats[kStatFat], s = floats[kStatStamina], m = floats[kStatMuscle];
    // Both shares are 0 at the neutral point, fat 200 and muscle 50, reach 1 at 1000, and turn
    // negative below the neutral point.
    const float fatShare = (f - 200.0f) / 800.0f, muscleShare = (m - 50.0f) / 950.0f;
    const float cycling = ReadValue(230) / 1000.0f, twoWheel = std::min(ReadValue(229) / 1000.0f, 1.0f);
    switch (kind) {
    case 0:
        return f > 800.0f ? 2.0f : (f > 400.0f ? 1.0f : 0.0f);
    case 1:
        // Fat under 200 has no effect here, since its share is held at 0. Fat 600 and muscle 525
        // give 1 - 0.2 + 0.1 = 0.9.
        return std::max(0.7f, 1.0f - 0.4f * std::max(0.0f, fatShare) + (m - 50.0f) * 0.2f / 950.0f);
    case 2:
        return std::max(0.8f, 1.0f - 0.2f * std::max(0.0f, fatShare) - (m - 50.0f) * 0.1f / 950.0f);
    case 3:
        // Differs from case 2 in that fat below 200 raises the result: fat 0 with muscle 50 gives
        // 1.05.
        return std::max(0.8f, 1.0f - (f - 200.0f) * 0.2f / 800.0f - (m - 50.0f) * 0.1f / 950.0f);
    case 4:
        return std::min(2.0f, 1.0f + (f - 200.0f) * 0.5f / 800.0f + muscleShare);
    case 5:
        return std::clamp(cycling + s / 1000.0f * 0.5f + 1.0f - fatShare + (m - 50.0f) * 0.5f / 950.0f, 0.25f, 2.0f);
    case 6:
        return std::clamp(cycling + 1.0f - (f - 200.0f) * 0.5f / 800.0f, 0.5f, 2.0f);
    case 7:
        // Runs from 150 at no stamina to 3150 at 1000; the starting stamina of 100 gives 450.
        return s / 1000.0f * 3000.0f + 150.0f;
    case 8:
        return (s + ReadValue(225)) / 2000.0f * 3000.0f + 1000.0f;
    case 9:
        // Scales 0-1000 to 0-220, so the starting value of 569 gives about 125.
        return floats[kStatMaxHealth] / 1000.0f * 220.0f;
    case 10:
        return 220.0f;
    case 11:
        return 1.0f + 0.5f * twoWheel;
    case 12:
        return 1.0f + 0.3f * twoWheel;
    case 13:
        return 1.0f + 0.25f * twoWheel;
    case 14:
        return std::min(1.0f, ReadValue(160) / 1000.0f * 0.5f + 1.0f + (f - 200.0f) * 0.5f / 800.0f);
    case 15:
        return std::max(0.5f, 1.0f - (f - 200.0f) * 0.5f / 800.0f - (m - 50.0f) * 0.25f / 950.0f);
    default:
        return 1.0f;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Trackers

void CStatTracker::StepWorkout(float weightRate)
{
    // Integer arithmetic: the rate loses its fraction and 10 means real time. A frame of 20 ms at
    // rate 15 adds 20 * 15 / 10 = 30.
    trackers.workout += TrackerFrameMs() * static_cast<int32_t>(weightRate) / 10;
    if (static_cast<float>(trackers.workout) > Rate(42) * 1000.0f) {
        trackers.workout = 0;
        // While there is fat, a workout trades it for muscle; once it is gone, further work costs
        // muscle instead.
        if (floats[kStatFat] > 0.0f) {
            floats[kStatFat] = std::max(floats[kStatFat] - Rate(23), 0.0f);
            floats[kStatMuscle] = std::min(floats[kStatMuscle] + Rate(9), 1000.0f);
            // Fat and muscle change together, but one banner is shown at a time, so the flag
            // switches between them from one step to the next.
            if (trackers.workoutShowsFat == 0)
                DisplayStatIncrease(0, kStatFat, Rate(23));
            else
                DisplayStatIncrease(1, kStatMuscle, Rate(9));
            trackers.workoutShowsFat ^= 1;
        } else {
            floats[kStatMuscle] = std::max(floats[kStatMuscle] - Rate(24), 0.0f);
            DisplayStatIncrease(0, kStatMuscle, Rate(24));
        }
        CheckMessages(false);
    }
    // A separate timer that runs with any kind of workout and does not depend on the intensity
    // rate.
    if (TimerDue(trackers.maxHealth, Rate(45)))
        ApplyGain(kStatMaxHealth, Rate(11));
}

void CStatTracker::TrackFootActivity()
{
    StepWorkout(Rate(30));
    if (TimerDue(trackers.foot, Rate(35)))
        ApplyGain(kStatStamina, Rate(2));
}

void CStatTracker::TrackFastFootActivity()
{
    StepWorkout(Rate(31));
    if (TimerDue(trackers.fastFoot, Rate(36)))
        ApplyGain(kStatStamina, Rate(3));
}

void CStatTracker::TrackCycling(bool flag, CVehicleEntity* bicycle)
{
    if (!bicycle)
        return;
    // The kind is checked before the cast because pedalRate exists only on a bicycle. For another
    // vehicle the flag alone decides whether the work counts.
    const auto* bike = bicycle->vehicleKind == 10 ? static_cast<const CBicycleEntity*>(bicycle) : nullptr;
    if ((bike && bike->pedalRate != 0.0f) || flag) {
        StepWorkout(Rate(flag ? 27 : 26));
        if (TimerDue(trackers.cyclingStamina, Rate(33)))
            ApplyGain(kStatStamina, Rate(0));
    }
    const float speed2 = bicycle->moveSpeed.LengthSquared();
    float scale = 0.0f;
    // Fewer than two wheels on the ground at a speed above 0.05 triples the skill timer; both
    // limits are squares, so the second one means a speed above 0.2.
    if (bicycle->WheelsOnGround() < 2 && speed2 > 0.0025f)
        scale = 3.0f;
    else if (speed2 > 0.04f)
        scale = flag ? 1.5f : 1.0f;
    if (scale > 0.0f && TimerDue(trackers.cyclingSkill, scale, Rate(39)))
        ApplyGain(230, Rate(6));
}

void CStatTracker::TrackMovementTask(bool stateA, bool stateB)
{
    StepWorkout(Rate(stateA || stateB ? 29 : 28));
    if (TimerDue(trackers.movementStamina, Rate(34)))
        ApplyGain(kStatStamina, Rate(1));
    // The state is tested first, so the skill timer stands still, without being cleared, while
    // stateA is false.
    if (stateA && TimerDue(trackers.movementSkill, Rate(44))) {
        ApplyGain(225, Rate(10));
        BurnFatOnDeficit();
    }
}

void CStatTracker::TrackDriving(CVehicleEntity* vehicle)
{
    if (!vehicle)
        return;
    const float speed = SpeedOf(vehicle);
    // A car out of the water learns at the fast rate whatever its speed.
    const bool carOnLand = vehicle->physicsClass == 0 && !vehicle->HasVehicleFlag(CVehicleEntity::kFlagUnderWater);
    const float scale = (speed > 0.8f || carOnLand) ? 1.5f : (speed > 0.2f ? 0.5f : 0.0f);
    if (scale > 0.0f && TimerDue(trackers.driving, scale, Rate(37)))
        ApplyGain(160, Rate(4));
}

void CStatTracker::TrackThirdVehicleClass(CVehicleEntity* vehicle)
{
    if (!vehicle || vehicle->physicsClass != 0)
        return;
    // A craft lying capsized in the water learns nothing, though it is upside down.
    if (vehicle->HasVehicleFlag(CVehicleEntity::kFlagUnderWater))
        return;
    const float speed = SpeedOf(vehicle);
    const float scale = (speed > 1.3f || vehicle->IsOverturned()) ? 1.5f : (speed > 0.5f ? 0.5f : 0.0f);
    if (scale > 0.0f && TimerDue(trackers.thirdClass, scale, Rate(38)))
        ApplyGain(223, Rate(5));
}

void CStatTracker::TrackTwoWheeler(CVehicleEntity* vehicle)
{
    if (!vehicle)
        return;
    const float speed = SpeedOf(vehicle);
    float scale = 0.0f;
    if (speed > 0.6f || (speed > 0.1f && vehicle->WheelsOnGround() < 3))
        scale = 1.5f;
    else if (speed > 0.2f)
        scale = 0.5f;
    // A scale of 0 skips the timer call, so a slow or standing vehicle keeps the time gathered so
    // far.
    if (scale > 0.0f && TimerDue(trackers.twoWheeler, scale, Rate(40)))
        ApplyGain(229, Rate(7));
}

void CStatTracker::AddWeaponSkill(int32_t weaponType)
{
    const int32_t stat = CWeaponData::GetSkillStat(weaponType);
    if (stat < 69 || stat > 79 || ReadValue(stat) >= 1000.0f || CTwoPlayerGame::IsActive())
        return;
    // The rate table runs parallel to the skill ids: statistic 70 gains by rate 13, and its banner
    // interval is rate 47.
    const float rate = Rate(stat - 57);
    AddValue(stat, rate);
    if (stat == trackers.lastSkillStat) {
        if (static_cast<float>(trackers.skillRun) > Rate(stat - 23)) {
            // Single gains are small, so the banner sums up the run: a rate of 2 after 11 counted
            // uses shows 22. Changing to a weapon with another skill statistic starts the count
            // again.
            DisplayStatIncrease(1, stat, rate * static_cast<float>(trackers.skillRun));
            trackers.skillRun = 0;
        } else {
            ++trackers.skillRun;
        }
    } else {
        trackers.skillRun = 0;
        trackers.lastSkillStat = stat;
    }
}

void CStatTracker::CountDeath()
{
    ++trackers.deaths;
    // The comparison is strict: with a rate of 3 the fourth death is the one that counts, and the
    // counter restarts even if maximum health then stays unchanged.
    if (!(static_cast<float>(trackers.deaths) > Rate(57)))
        return;
    trackers.deaths = 0;
    const float before = floats[kStatMaxHealth];
    if (before > 400.0f && Rate(25) > 0.0f) {
        floats[kStatMaxHealth] = std::min(before + Rate(25), 1000.0f);
        if (Rate(25) > 1.0f && messagesOn && before < 1000.0f)
            DisplayStatIncrease(0, kStatMaxHealth, Rate(25));
        CheckMessages(false);
    }
}

void CStatTracker::UpdateStanding(bool reset)
{
    float& shown = trackers.lastShownStanding;
    float& previous = trackers.previousStanding;
    if (reset) {
        // Marks both references as unknown; banners are held back until each has received a real
        // value.
        shown = previous = kNoStanding;
        standingCheat = 0;
        return;
    }
    const float territory = CGangWarManager::territoryShare;
    const float money = static_cast<float>(CPlayerRecord::Get(-1).money);
    // The eight weights add up to 1, for parts that mostly run from 0 to 1000. A territory share
    // of 0.6 adds 0.4 * 1000 / 0.8 * 0.05 = 25, money gives its full 50 from ten million on, and
    // 40 percent of the tags sprayed adds 20.
    float value = floats[66] * 0.03f + floats[kStatMuscle] * 0.03f + floats[65] * 0.03f + floats[68] * 0.4f +
                  ReadValue(224) * 1000.0f / std::max(ReadValue(228), 1.0f) * 0.36f +
                  std::max(territory - 0.2f, 0.0f) * 1000.0f / 0.8f * 0.05f +
                  std::min(money / 10000000.0f, 1.0f) * 1000.0f * 0.05f +
                  static_cast<float>(CSprayTagRegistry::PercentSprayed()) * 10.0f * 0.05f;
    value = std::max(0.0f, value);
    if (!CLoadingScreen::IsUp() && CCheatCodes::flags[kStandingCheat])
        value = 1000.0f;
    // Changes within the same whole number are ignored, so 120.2 to 120.9 is neither stored nor
    // shown, and previous stays at 120.2.
    if (std::trunc(value) == std::trunc(previous))
        return;
    WriteValue(kStatStanding, value);
    if (shown != kNoStanding && previous != kNoStanding) {
        if (value > shown || previous < 2.0f) {
            // Small steps gather against the last shown value. From a shown 100, a rise to 130
            // stays quiet, and 141 shows a gain of 41 and becomes the new reference.
            if (std::fabs(value - shown) > 40.0f) {
                DisplayStatIncrease(1, kStatStanding, std::fabs(value - shown));
                shown = value;
            } else if (previous < 2.0f) {
                DisplayStatIncrease(1, kStatStanding, std::fabs(value - shown));
            }
        } else if (std::fabs(value - shown) > 40.0f || value < 2.0f) {
            DisplayStatIncrease(0, kStatStanding, std::fabs(value - shown));
            if (std::fabs(value - shown) > 40.0f)
                shown = value;
        }
    }
    // When the value turns around before a banner was due, the reference moves to it: shown 100,
    // previous 130 and now 125 sets shown to 125, so that later changes are measured from there.
    if (value > shown || previous < 2.0f) {
        if (value < previous)
            shown = value;
    } else if (value > previous) {
        shown = value;
    }
    previous = value;
}

void CStatTracker::UpdateAppeal()
{
    CPlayerRecord& record = CPlayerRecord::Get(-1);
    CPedEntity* ped = record.ped;
    // The last vehicle used is remembered after the player gets out. The reference is changed
    // through RetargetRef, not by plain assignment, and Init drops it through UntrackRef.
    if (ped && ped->IsInVehicle() && ped->vehicle && ped->vehicle != appealVehicle)
        RetargetRef(appealVehicle, ped->vehicle);
    float v = 0.0f;
    if (ped && appealVehicle) {
        const CVec3 d = appealVehicle->GetPosition() - ped->GetPosition();
        if (d.x * d.x + d.y * d.y < 35.0f * 35.0f) {
            // Vehicle health of 500 or less counts as 0 and 1000 as full. Health of 900 gives 800,
            // and a class 4 vehicle brings that down to 240.
            v = std::clamp(appealVehicle->health * 2.0f - 1000.0f, 0.0f, 1000.0f);
            CModelDef* def = CModelDefStore::Get(appealVehicle->m_modelIndex);
            const int32_t c = def && def->GetModelType() == 6 ? static_cast<CVehicleModelDef*>(def)->vehicleClass : 0;
            if (c > 11 || c == 0 || c == 8)
                v *= 0.5f;
            else if (c == 1 || c == 5 || c == 7 || c == 11)
                v *= 0.1f;
            else if (c == 4 || c == 6 || c == 10)
                v *= 0.3f;
        }
    }
    // Half comes from statistic 80 and half from the vehicle: 600 and 240 give 300 + 120 = 420.
    // With no remembered vehicle within 35 units the second half is 0.
    float value = std::clamp(floats[80] * 0.5f + v * 0.5f, 0.0f, 1000.0f);
    if (!CLoadingScreen::IsUp() && CCheatCodes::flags[kAppealCheat])
        value = 1000.0f;
    floats[kStatAppeal] = value;
    CheckMessages(false);
}

// ---------------------------------------------------------------------------------------------------------------
// Start and data files

void CStatTracker::Init()
{
    CFrameClock::gameTimeMs = 0;
    std::fill(std::begin(floats), std::end(floats), 0.0f);
    std::fill(std::begin(ints), std::end(ints), 0);
    // Entries that the cleared values set off are marked without a help text.
    CheckMessages(true);
    floats[kStatMaxHealth] = 569.0f;
    CheckMessages(false);
    floats[kStatStamina] = 100.0f;
    CheckMessages(false);
    std::fill(std::begin(killsByPedType), std::end(killsByPedType), 0);
    std::fill(std::begin(table), std::end(table), 0);
    std::memset(lastMissionPassed, 0, sizeof lastMissionPassed);
    CopyRadioListenTimes();
    LoadRates();
    LoadMessages();
    standingCheat = appealCheat = 0;
    trackers = Trackers{};
    // Has to follow the replacement of the whole struct, which would overwrite these two marks.
    trackers.lastShownStanding = trackers.previousStanding = kNoStanding;
    UntrackRef(appealVehicle);
}

void CStatTracker::LoadRates()
{
    // A rate the file does not supply stays 0. As an interval it lets a timer run out on any frame
    // with time in it; as a gain it adds nothing.
    std::fill(std::begin(rates), std::end(rates), 0.0f);
    ForEachDataLine("DATA\\AR_STATS.DAT", [](CDataFileReport& report, int32_t lineNumber, const char* line) {
        int32_t index = 0;
        char name[64];
        float value = 0.0f;
        // The name has to be present but is not used; its width limit leaves room for the
        // terminating zero in the buffer.
        if (std::sscanf(line, "%d %63s %f", &index, name, &value) != 3)
            report.Line(lineNumber, "unreadable", line);
        else if (index < 0 || index >= kRateCount)
            report.Line(lineNumber, "rate index outside 0-58", line);
        else
            rates[index] = value;
    });
}

void CStatTracker::LoadMessages()
{
    messageCount = 0;
    ForEachDataLine("DATA\\STATDISP.DAT", [](CDataFileReport& report, int32_t lineNumber, const char* line) {
        int32_t id = 0;
        float threshold = 0.0f;
        char name[64], direction[64], key[64];
        ThresholdMessage m{};
        if (std::sscanf(line, "%d %63s %63s %f %63s", &id, name, direction, &threshold, key) != 5) {
            report.Line(lineNumber, "unreadable", line);
        } else if (messageCount >= kMaxMessages) {
            report.Line(lineNumber, "more than 128 messages", line);
        } else if (!IsValidId(id)) {
            report.Line(lineNumber, "no such statistic", line);
        } else if (std::strcmp(direction, "lessthan") != 0 && std::strcmp(direction, "morethan") != 0) {
            report.Line(lineNumber, "direction is neither lessthan nor morethan", line);
        } else if (!CopyWord(m.key, sizeof m.key, key)) {
            report.Line(lineNumber, "message key longer than 7 characters", line);
        } else {
            m.statId = static_cast<uint16_t>(id);
            m.direction = direction[0] == 'm' ? 1 : 0;
            // A lessthan entry starts as already triggered, so it stays quiet until a morethan
            // entry with the same statistic and threshold has fired and armed it.
            m.triggered = m.direction == 1 ? 0 : 1;
            m.threshold = threshold;
            messages[messageCount++] = m;
        }
    });
}
