#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/tasks/Task.h"

class CPedEntity;

// False while the player drives faster than 0.2 units per frame or the streamer is busy: the "gangs" anims are not
// worth streaming then.
bool CanStreamGangAnims();
// The "gangs" block reference a gang task holds while the anims are worth streaming: taken once the block is loaded
// (requested until then), dropped as soon as they are not. The flag tells whether the reference is held.
void HoldGangAnims(uint8_t& held);
// Drops a held reference.
void ReleaseGangAnims(uint8_t& held);

// Two peds acting together face to face. Each runs its own task of the same type naming the other; the leader works
// out both spots and writes the partner's into the partner's task, both walk there, face each other and wait for
// each other, the close-contact kinds slide to exactly 1.0 apart, then each plays its side of the act.
class CTaskComplexPartnerBase : public CTaskComplex {
public:
    // Meeting states.
    enum : int8_t {
        STATE_START = 1,      // 50 ms pauses until the leader has handed out the spots
        STATE_WAIT_SPOT = 2,
        STATE_APPROACH = 3,   // walking to the spot, then turning to the partner
        STATE_ARRIVED = 4,
        STATE_BOTH_THERE = 5,
        STATE_ACTING = 6,
    };
    static constexpr int32_t kPauseMs = 50;
    static constexpr int32_t kMaxApproachFrames = 150;

    char requesterTag[32] = {};
    int32_t partnerType;
    CPedEntity* partner = nullptr;   // tracked
    float meetingFraction;
    CVec3 standPoint;
    CVec3 partnerStandPoint{0.0f, 0.0f, 0.0f};
    uint8_t leader;
    int8_t state = STATE_START;
    int8_t role = -1;   // 1 reached the spot first and waits; 0 reached it second
    uint8_t actsLeft = 1;
    uint8_t noRoom = 0;
    uint8_t exactSpacing = 0;
    char animBlockName[16] = {};
    uint8_t animsReady = 0;
    int16_t approachFrames = 0;

    CTaskComplexPartnerBase(int32_t type, CPedEntity* other, uint8_t leaderFlag, float fraction, const CVec3& spot);
    ~CTaskComplexPartnerBase() override;
    int32_t GetTypeId() const override { return 256; }
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

    virtual void RequestAnimBlock();
    virtual void ReleaseAnimBlock();
    virtual CTask* MakeActTask(CPedEntity* ped) = 0;

    // Run by the leader as it leaves state 1: both spots from the two positions, or no room.
    void ComputeStandPoints(const CPedEntity* ped);
    // The partner's task of the partner type, when it names this ped as its partner.
    CTaskComplexPartnerBase* PartnerTask(const CPedEntity* ped) const;

protected:
    void AcquireAnimBlock();
    // The act's list: first the turn to the partner with the tolerance.
    static class CTaskComplexTaskList* NewActList(CPedEntity* partnerPed, float tolerance);
};

// Type 1202: a deal; the leader sells ("dealer_deal"), the other buys ("drugs_buy").
class CTaskComplexPartnerDeal : public CTaskComplexPartnerBase {
public:
    CTaskComplexPartnerDeal(const char* tag, CPedEntity* other, uint8_t leaderFlag, float fraction, const CVec3& spot);
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 1202; }
    void RequestAnimBlock() override;
    CTask* MakeActTask(CPedEntity* ped) override;
};

// Type 1203: a greeting with the handshake of the greet kind (0..5; other kinds shake no hands) and some chat.
class CTaskComplexPartnerGreet : public CTaskComplexPartnerBase {
public:
    int32_t greetKind;

    CTaskComplexPartnerGreet(const char* tag, CPedEntity* other, uint8_t leaderFlag, int32_t kind, float fraction,
                             const CVec3& spot);
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 1203; }
    void RequestAnimBlock() override;
    CTask* MakeActTask(CPedEntity* ped) override;
};

// Type 1204: a chat, mimed or spoken as a two-ped conversation.
class CTaskComplexChatWithPartner : public CTaskComplexPartnerBase {
public:
    uint8_t conversation;
    uint8_t fallback;   // mime when the conversation cannot start
    uint8_t conversationStarted = 0;

    CTaskComplexChatWithPartner(const char* tag, CPedEntity* other, uint8_t leaderFlag, uint8_t acts,
                                uint8_t conversationFlag, uint8_t fallbackFlag, float fraction, const CVec3& spot);
    ~CTaskComplexChatWithPartner() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 1204; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    // Partner handle, tag (32 bytes), leader, fraction, acts left, conversation, fallback, stand point.
    void WriteSave() const override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeActTask(CPedEntity* ped) override;
};

// Type 1209: the leader shoves the other out of its way ("Shove_Partial"); the other raises its hands.
class CTaskComplexPartnerShove : public CTaskComplexPartnerBase {
public:
    CTaskComplexPartnerShove(const char* tag, CPedEntity* other, uint8_t leaderFlag, uint8_t acts, float fraction,
                             const CVec3& spot);
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 1209; }
    CTask* MakeActTask(CPedEntity* ped) override;
};

// Type 1218: one line of a spoken conversation, said by the speaker while the other listens.
class CTaskComplexChatLine : public CTaskComplex {
public:
    static constexpr int32_t kSilentFrames = 50;

    uint8_t speaker;
    CPedEntity* partner = nullptr;   // tracked
    int32_t linesLeft;
    int16_t speechId;   // negative: say nothing
    uint8_t done = 0;
    int32_t frames = 0;

    CTaskComplexChatLine(uint8_t speakerFlag, CPedEntity* other, int32_t lines, int16_t speech);
    ~CTaskComplexChatLine() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 1218; }
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity*) override { return nullptr; }
    CTask* SuperviseChild(CPedEntity* ped) override;
};

// Type 1214: puts a gang hand sign into the ped's secondary slot 4 and lasts while it runs.
class CTaskSimpleHandSignal : public CTaskSimple {
public:
    uint8_t started = 0;

    CTaskSimpleHandSignal() = default;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 1214; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity* ped) override;
};

static_assert(sizeof(CTaskComplexPartnerDeal) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexPartnerGreet) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexChatWithPartner) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexPartnerShove) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexChatLine) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleHandSignal) <= CEntityPools::kTaskSlotSize);
