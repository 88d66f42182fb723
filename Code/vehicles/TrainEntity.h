#pragma once
#include <cstdint>

#include "Code/vehicles/TrainTracks.h"
#include "Code/vehicles/VehicleDoor.h"
#include "Code/vehicles/VehicleEntity.h"

class CPedEntity;
struct SgFrame;

// One carriage of a train: a chain of carriages on one track. The lead carriage holds the controls (the player's pad
// or the train's speed logic); each following carriage copies the speed of the one in front and keeps its gap. A
// derailed carriage is an ordinary physical object with buoyancy.
class CTrainEntity : public CVehicleEntity {
public:
    static constexpr int32_t kPartCount = 17;

    // trainFlags bits.
    static constexpr uint16_t kFlagPassengerService = 1u << 0;
    static constexpr uint16_t kFlagDoorsOpen = 1u << 1;
    static constexpr uint16_t kFlagBoarding = 1u << 2;
    static constexpr uint16_t kFlagLead = 1u << 3;
    static constexpr uint16_t kFlagLast = 1u << 4;
    static constexpr uint16_t kFlagMission = 1u << 5;
    static constexpr uint16_t kFlagForward = 1u << 6;
    static constexpr uint16_t kFlagStopsAtStations = 1u << 7;
    static constexpr uint16_t kFlagDerailed = 1u << 8;
    static constexpr uint16_t kFlagChecksBoundary = 1u << 9;
    static constexpr uint16_t kFlagLongStops = 1u << 10;

    // Within this distance of a region gate the gas may not push toward it; a brake input of kFullStopBrake forces a
    // full stop.
    static constexpr float kGateRange = 230.0f;
    static constexpr float kFullStopBrake = 512.0f;

    uint16_t trackNode = 0;
    float trackSpeed = 0.0f;      // units per time-step unit, positive toward higher node indices
    float trackPosition = 0.0f;   // in [0, track length)
    float followGap = 0.0f;
    float gasInput = 0.0f;
    float brakeInput = 0.0f;
    uint16_t trainFlags = 0;
    uint32_t stopStartTime = 0;
    uint8_t trackIndex = 0;
    uint32_t createdTime = 0;
    uint8_t passengerState = 0;
    // Low nibble: passengers still to leave, then passengers boarded; high nibble: passengers to board.
    uint8_t passengerCounts = 0;
    CPedEntity* passengerPed = nullptr;         // tracked
    CTrainEntity* carriageInFront = nullptr;    // tracked
    CTrainEntity* carriageBehind = nullptr;     // tracked
    CVehicleDoor doors[6];
    SgFrame* partFrames[kPartCount] = {};
    float buoyancyConstant = 0.0f;

    CTrainEntity(int32_t model, uint8_t creationSource);
    ~CTrainEntity() override;

    void SetModel(int32_t index) override;
    void ControlStep() override;
    void PlaceAt(float x, float y, float z) override { PlaceAt(x, y, z, false); }
    void PlaceAt(float x, float y, float z, bool resetRotation);
    void PrepareDraw() override;
    void Draw() override;
    void SetDoorOpening(CPedEntity* ped, int32_t door, int32_t, bool, float ratio) override
    {
        SetDoorOpening(ped, door, ratio);
    }
    void SetDoorOpening(CPedEntity* ped, int32_t door, float ratio);
    float DoorOpenAmount(int32_t door) override;
    float DoorOpenAmountById(int32_t doorId) override;
    bool HasWheels() override { return true; }
    // The saved record: the vehicle's base record, then trainFlags (u16), and for a mission-made carriage (creation
    // source 2) the service's trainsDisabled switch (u8).
    void SaveRecord() override;
    void LoadRecord() override;

    void PlaceOnTrack();
    // Wakes the physical entities within `radius` of `point` for `self` passing there (a carriage ahead of itself, a
    // vehicle playing a recording); skips the moving list when `skipMoving`.
    static void SweepAhead(const CVec3& point, float radius, const CWorldEntity* self, bool skipMoving);
    void AlightPassenger();
    void BoardPassenger();

    bool IsLead() const { return (trainFlags & kFlagLead) != 0; }
    // The train stands in a station stop's window: its first carriage has its doors open.
    bool IsAtStation() const
    {
        const CTrainEntity* first = this;
        for (int32_t n = 0; first->carriageInFront && n < 64; ++n)
            first = first->carriageInFront;
        return (first->trainFlags & kFlagDoorsOpen) != 0;
    }
    bool IsForward() const { return (trainFlags & kFlagForward) != 0; }
    // The carriage's length: its collision box along y.
    float CarriageLength() const;
    // The number of carriages of the train this one belongs to.
    int32_t CountCarriages() const;
    // The lead's speed limit near a station ahead: distance / 10 under 500, else 100000; a stop begins under 5.
    float StationApproachLimit(bool* stopHere) const;

    // Clears the service switches, loads every missing track and computes the station distances.
    static void LoadTracks();
    static int32_t TrackOf(const CVehicleEntity* vehicle)
    {
        return static_cast<const CTrainEntity*>(vehicle)->trackIndex;
    }

private:
    void ComputeInputs();
    void ComputeServiceInputs(float along);
    void LimitAtGates();
    // The direction of travel along the carriage's track segment (not unit length).
    CVec3 TravelDirection();
    void ProcessDerailed();
    bool DerailTest();
    void ExchangePassengers();
    void PlaceFromTrack(bool derailedNow);
};
static_assert(sizeof(CTrainEntity) <= CEntityPools::kVehicleSlotSize);
