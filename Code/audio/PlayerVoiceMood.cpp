/*
 * Works out a mood number from 0 to 9 for the player's voice. GetPlayerMood takes a base of 1, 5,
 * 7 or 9 from the wanted level and the mission pass time, and three flags for gang, fat and stats
 * from clothes, followers and tracked statistics. A running CPedVoiceEmitter::moodOverride then
 * replaces the parts it sets, and base and flags together pick the result. PlayerMoodFallback
 * separately names the next mood to try.
 */
#include "Code/audio/PlayerVoiceMood.h"

#include "Code/Core/FrameClock.h"
#include "Code/Core/NameKey.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/PedSquad.h"
#include "Code/audio/PedVoiceEmitter.h"
#include "Code/gameplay/RestrictedAreas.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/WantedState.h"
#include "Code/peds/Outfit.h"
#include "Code/peds/PedEntity.h"
#include "Code/script/ScriptEngine.h"

namespace {

constexpr uint32_t kMissionPassMoodMs = 180000;

bool MoodTextureIs(const COutfit& outfit, int32_t part, const char* const* names, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        if (outfit.textureKeys[part] == NameKeyUpperCase(names[i]))
            return true;
    return false;
}

// Two or more followers, or one with a gang member (ped type 8) or a gang voice 26, 32 or 37 in the squad.
bool MoodGangGroup()
{
    const CPedEntity* player = CPlayerRecord::GetPed(-1);
    const int32_t index = player && player->playerData ? player->playerData->squadIndex : -1;
    if (index < 0 || index >= CPedSquad::kSquads)
        return false;
    const CPedSquadMembers& members = CPedSquad::squadTable[index].members;
    int32_t followers = 0;
    // The count stops before kLeaderSlot, so that slot is not taken for a follower; the loop
    // further down looks at the whole array.
    for (int32_t i = 0; i < CPedSquad::kLeaderSlot; ++i)
        if (members.slots[i])
            ++followers;
    if (followers >= 2)
        return true;
    if (followers != 1)
        return false;
    for (const CPedEntity* p : members.slots) {
        if (!p)
            continue;
        if (p->pedType == 8)
            return true;
        const CPedVoiceEmitter& v = p->voiceEmitter;
        const int16_t voice = v.GetVoiceIndex();
        if (v.GetVoiceType() == 3 && (voice == 26 || voice == 32 || voice == 37))
            return true;
    }
    return false;
}

} // namespace

bool IsPlayerInGangClothes()
{
    const CPedEntity* player = CPlayerRecord::GetPed(0);
    if (!player)
        return false;
    const CVec3 p = player->GetPosition();
    if (CRestrictedAreas::GetRegionOfPoint(p.x, p.y) != 1)
        return false;
    const COutfit* outfit = player->playerData ? player->playerData->outfit : nullptr;
    if (!outfit)
        return false;
    static const char* const kTorso[] = {"hoodyagreen", "shirtbgang"};
    static const char* const kLegs[] = {"tracktrgang", "denimsgang"};
    static const char* const kHat[] = {"bandgang", "hockey", "capgang", "capgangback", "capgangside", "capgangover",
                                       "capgangup"};
    static const char* const kBand[] = {"bandred3", "bandblue3", "bandgang3", "bandblack3"};
    return MoodTextureIs(*outfit, 0, kTorso, 2) || MoodTextureIs(*outfit, 2, kLegs, 2) ||
           MoodTextureIs(*outfit, 16, kHat, 7) || MoodTextureIs(*outfit, 15, kBand, 4);
}

// Chains end at 5: 6 gives 0, 0 gives 1 and 1 gives 5. As 5 returns itself, a caller that walks
// the chain must stop there.
int32_t PlayerMoodFallback(int32_t mood)
{
    switch (mood) {
    case 0: case 7: return 1;
    case 6: return 0;
    case 8: return 4;
    default: return 5;
    }
}

int32_t GetPlayerMood()
{
    const CPedEntity* player = CPlayerRecord::GetPed(-1);
    if (!player)
        return 5;
    bool stats = CStatTracker::ReadValue(66) >= 650.0f && CStatTracker::ReadValue(14) >= 10000.0f;
    bool gang = IsPlayerInGangClothes() || MoodGangGroup();
    const float fatStat = CStatTracker::ReadValue(21);
    // The second limit moves with stat 21: at 700 the flag holds only while stat 23 is under 500.
    bool fat = fatStat >= 600.0f && CStatTracker::ReadValue(23) < fatStat - 200.0f;
    const CWantedState* wanted = player->playerData ? player->playerData->wanted : nullptr;
    const int32_t level = wanted ? wanted->level : 0;
    const uint32_t now = CFrameClock::gameTimeMs;
    int32_t base;
    if (level > 3) {
        base = 7;
    } else if (level >= 2) {
        base = 1;
    } else {
        // Held by reference, so a stamp later than the clock is pulled back to now in the script
        // engine's own variable.
        uint32_t& passed = CScriptEngine::missionPassedTime;
        if (passed == 0) {
            base = 5;
        } else if (passed > now) {
            passed = now;
            base = 5;
        } else {
            // A stamp of 100000 gives 9 until the clock reaches 280000, then 5.
            base = now < passed + kMissionPassMoodMs ? 9 : 5;
        }
    }
    const PlayerMoodOverride& o = CPedVoiceEmitter::moodOverride;
    // Each field overrides on its own, so a forced base can go with computed flags; an end time of
    // 0 never passes this test.
    if (now < o.endTime) {
        if (o.baseMood >= 0)
            base = o.baseMood;
        if (o.gang != 0xffff)
            gang = o.gang != 0;
        if (o.fat != 0xffff)
            fat = o.fat != 0;
        if (o.stats != 0xffff)
            stats = o.stats != 0;
    }
    // Gang wins over fat and fat over stats, and the last two count only for base 5.
    switch (base) {
    case 1: return gang ? 0 : 1;
    case 5: return gang ? 4 : fat ? 3 : stats ? 2 : 5;
    case 7: return gang ? 6 : 7;
    case 9: return gang ? 8 : 9;
    default: return 5;
    }
}
