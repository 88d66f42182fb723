#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/tasks/Task.h"

class CPedEntity;

// Type 1309: a prostitute's business with the player driving a suitable car. She walks to the nearer front door,
// offers her company and waits for a yes or no; on a yes that the player can pay for she gets in, waits for the car
// to stand still somewhere quiet and gives her service, which the player pays by the second and which gives him
// health. Passers-by, police and the pedals interrupt it; at the end she gets out.
class CTaskComplexProzzy : public CTaskComplex {
public:
    static constexpr int32_t kServiceMs = 15000;
    static constexpr int32_t kResumeMs = 8000;
    static constexpr int32_t kWaitAfterServiceMs = 3000;

    CPedEntity* client = nullptr;   // tracked
    CVec3 carPosition{0.0f, 0.0f, 0.0f};
    uint32_t quietSince = 0;
    uint32_t nextScan = 0;
    uint32_t lastPayment = 0;
    int16_t rockCountdown = 850;
    int16_t serviceTime = 0;
    bool waiting = false;
    bool inService = false;
    bool finish = false;
    bool crowdNear = false;
    bool crowdClose = false;
    bool seenByPolice = false;
    bool firstServicePending = true;
    bool restartQuiet = true;
    bool accepted = false;
    bool disturbed = false;
    bool crowdWarningShown = false;

    explicit CTaskComplexProzzy(CPedEntity* client);
    ~CTaskComplexProzzy() override;
    CTask* Duplicate() const override { return new CTaskComplexProzzy(client); }
    int32_t GetTypeId() const override { return 1309; }
    void WriteSave() const override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

    // Whether the client still qualifies for business with this prostitute.
    static bool ClientCanDoBusiness(const CPedEntity* prostitute, const CPedEntity* client);
    // The child of a type: 203 the offer's wait, 700 getting in, 704 getting out, 725 riding along, 907 walking to
    // the nearer front door, 920 facing the client; null for other types.
    CTask* BuildChild(int32_t type, CPedEntity* ped);
    // Ends the current player's business.
    static void FinishForPlayer();

private:
    CTask* SuperviseRide(CPedEntity* ped);
    void ScanSurroundings(CPedEntity* ped, uint32_t now);
    void Rock(CPedEntity* ped, int32_t draw, int32_t stepMs);
    void Pay(CPedEntity* ped, uint32_t now);
};
static_assert(sizeof(CTaskComplexProzzy) <= CEntityPools::kTaskSlotSize);
