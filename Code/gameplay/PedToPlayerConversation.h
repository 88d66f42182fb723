#pragma once
#include <cstdint>

class CPedEntity;
class CVehicleEntity;

// A passer-by's remark on the player (car, looks, clothes, or a gang greeting), the player's yes or no answer and
// the replies; at most one exchange at a time and at most one remark every 30 seconds.
class CPedToPlayerConversation {
public:
    enum : int32_t {
        STATE_LOOKING = 0,
        STATE_REMARKED = 1,     // waiting for the player's answer
        STATE_TURNED_DOWN = 2,  // the player turned down a compliment; the ped replies
        STATE_CLOSING = 3,
    };
    static constexpr int32_t kRemarkGapMs = 30000;
    static constexpr int32_t kSlotsPerFrame = 8;
    static constexpr float kRange = 7.0f;

    inline static int32_t state = STATE_LOOKING;
    inline static CPedEntity* ped = nullptr;               // tracked
    inline static int32_t remarkType = 0;                  // 0-6, 8 or 9
    inline static uint8_t positive = 0;                    // a compliment or a gang greeting
    inline static int32_t stateTime = 0;
    inline static int32_t lastRemarkTime = 0;
    inline static int32_t scanIndex = 0;                   // ped pool slot tried last
    inline static CVehicleEntity* lastVehicle = nullptr;   // tracked: the vehicle the player last sat in

    static void Reset();
    static void Update();
    static void End();

private:
    static void Look(CPedEntity* player);
    // The remark line the ped makes on the player for the type, 0 for none; sets positive.
    static int32_t ChooseRemark(CPedEntity* candidate, const CPedEntity* player, int32_t type);
    static void Remark(CPedEntity* candidate, CPedEntity* player, int32_t type, int32_t line);
    static void Answer(CPedEntity* player);
    static void SetState(int32_t next);
    static void DropLostPed(CPedEntity* player);
};
