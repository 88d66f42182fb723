#pragma once
#include <cstdint>

#include "Code/tasks/Task.h"

// Type 415: keeps the ped crouched, cowering ("DUCK_cower", mode 0) or in the weapon crouch ("WEAPON_crouch") from
// which it shuffles forward and back and rolls sideways. It normally sits in secondary slot 1; while it runs the
// ped's crouching flag is set.
class CTaskSimpleCrouch : public CTaskSimple {
public:
    enum : uint8_t {
        MODE_COWER = 0,
        MODE_SHOT_LINE = 1,   // a weapon crouch without movement (any mode other than 0, 2 and 4)
        MODE_NEEDS_INPUT = 2, // ends after five frames without movement input
        MODE_KEEP = 4,        // keeps going without input; its duration is cleared
    };
    static constexpr int32_t kAnimCower = 141;       // "DUCK_cower"
    static constexpr int32_t kAnimCrouch = 55;       // "WEAPON_crouch"
    static constexpr int32_t kAnimShuffleFwd = 56;   // "GunCrouchFwd"
    static constexpr int32_t kAnimRollLeft = 57;     // "Crouch_Roll_L"
    static constexpr int32_t kAnimShuffleBwd = 58;   // "GunCrouchBwd"
    static constexpr int32_t kAnimRollRight = 59;    // "Crouch_Roll_R"

    uint32_t startTime;                       // game ms when the crouch, or its mode, started
    uint16_t duration;                        // ms; 0 until told otherwise
    int16_t shotLimit;                        // negative: does not give way to shot lines
    CAnimBlendAssociation* mainAnim = nullptr;
    CAnimBlendAssociation* moveAnim = nullptr;
    bool finished = false;
    bool finishing = false;                   // a polite abort is under way, the anims blending out
    bool flagRestore = true;                  // the ped's crouching flag must be set again
    bool inputFed = true;
    float sideInput = 0.0f;                   // -1 or +1 while a roll is asked for
    float forwardInput = 0.0f;                // negative moves forward
    uint8_t mode;
    uint8_t idleFrames = 255;                 // frames left without input in mode 2

    // A duration of -1 gives 65535 ms.
    CTaskSimpleCrouch(uint8_t crouchMode, int32_t durationMs, int16_t limit);
    ~CTaskSimpleCrouch() override;
    CTask* Duplicate() const override { return new CTaskSimpleCrouch(mode, duration, shotLimit); }
    int32_t GetTypeId() const override { return 415; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    void WriteSave() const override;
    bool Perform(CPedEntity* ped) override;

    // Movement input: forward eases toward the new value; a push fully sideways with no forward part asks for a
    // roll, during which input is ignored.
    void SetMoveInput(float side, float forward);
    void ClearMoveInput();
    // False once finished or finishing.
    bool SetMode(uint8_t newMode);
    void SetDuration(int32_t durationMs);
    // The shot-line response: the crouch starts over and, when it gives way to shot lines, draws a new limit.
    void Restart(CPedEntity* ped);
    // Ends the crouch from outside without touching the ped's crouching flag.
    void Finish();
    static bool IsAllowedForWeapon(const CPedEntity* ped);

    bool IsRolling() const;
    // The main anim and the move anim, forgetting them; their callbacks go back to the default.
    void HandBackAnims();

protected:
    static void CrouchAnimCB(CAnimBlendAssociation* association, void* task);
    void UpdateMoveAnims(CPedEntity* ped);
    void StartMoveAnim(CPedEntity* ped, int32_t animId);
};

// Type 311: cowering that starts at once and gives way to the next shot line.
class CTaskSimpleDuckFromShots : public CTaskSimpleCrouch {
public:
    explicit CTaskSimpleDuckFromShots(uint16_t durationMs) : CTaskSimpleCrouch(MODE_COWER, durationMs, -1) {}
    CTask* Duplicate() const override { return new CTaskSimpleDuckFromShots(duration); }
    int32_t GetTypeId() const override { return 311; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    void WriteSave() const override;
    bool Perform(CPedEntity* ped) override;
};

// Either crouch class.
bool IsCrouchTask(const CTask* task);

static_assert(sizeof(CTaskSimpleCrouch) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleDuckFromShots) <= CEntityPools::kTaskSlotSize);
