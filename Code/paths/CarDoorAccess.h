#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CPedEntity;
class CTask;
class CVehicleEntity;
class CWorldEntity;

// Door ids: the part ids of a car's four door dummies (+x is the vehicle's right), the front entry of motorbikes and
// quad bikes, and none.
enum : int32_t {
    DOOR_NONE = 0,
    DOOR_RIGHT_FRONT = 8,
    DOOR_RIGHT_REAR = 9,
    DOOR_LEFT_FRONT = 10,   // the driver's door
    DOOR_LEFT_REAR = 11,
    DOOR_FRONT_ENTRY = 18,
};

// The door and seat vocabulary of every vehicle task: the seat behind each door, the point outside a door where a ped
// starts its get-in anim, whether there is room there, and the choice of a door. Plain functions, no state.
class CCarDoorAccess {
public:
    // The extra room a door needs when the seat behind it is taken (its occupant will be pulled out).
    static const CVec3 jackClearanceOffset;

    // The world tests the room checks make; tests replace them.
    struct Probes {
        // Clear line against buildings and objects.
        bool (*lineClear)(const CVec3& start, const CVec3& end);
        // The first entity touching the sphere among vehicles, objects and (when asked) buildings, the ignored
        // entity left out; null when none.
        CWorldEntity* (*sphereContact)(const CVec3& centre, float radius, bool buildings, const CWorldEntity* ignore);
        // The height of the first surface above / ground below the point within the range; false when none.
        bool (*probeUp)(const CVec3& point, float range, float* z);
        bool (*probeDown)(const CVec3& point, float range, float* z);
        static Probes Defaults();
    };
    static Probes ms_probes;

    // Two-wheeler seating: physics class 9, or the handling's model flag 0x200.
    static bool HasTwoWheelerSeating(const CVehicleEntity* vehicle);
    // The anims of a door: open, close from inside, close from outside.
    static void DoorAnims(int32_t door, int32_t* open, int32_t* closeInside, int32_t* closeOutside);

    // Door and seat rules.
    static int32_t DoorOfOccupant(const CVehicleEntity* vehicle, const CPedEntity* ped);
    static int32_t DoorOfPassengerSeat(const CVehicleEntity* vehicle, int32_t seat);
    static int32_t SeatOfDoor(const CVehicleEntity* vehicle, int32_t door);
    static bool IsDoorSeatOccupied(const CVehicleEntity* vehicle, int32_t door);
    static CPedEntity* OccupantOfDoor(const CVehicleEntity* vehicle, int32_t door);
    static uint32_t DoorInUseBit(const CVehicleEntity* vehicle, int32_t door, bool twoWheelerTable);
    static uint32_t DoorOrderBit(const CVehicleEntity* vehicle, int32_t door, bool twoWheelerTable);
    static bool AreDoorsInUse(const CVehicleEntity* vehicle, int32_t doorA, int32_t doorB);
    static void CheckExitDoor(const CVehicleEntity* vehicle, int32_t door, uint8_t* entering, uint8_t* leaving);
    static bool IsDoorClosedOrFullyOpen(CVehicleEntity* vehicle, int32_t door);
    static bool DoorNeedsOpening(CVehicleEntity* vehicle, int32_t door);
    static bool DoorNeedsClosing(CVehicleEntity* vehicle, int32_t door);
    static bool IsDoorPartlyOpen(CVehicleEntity* vehicle, int32_t door);
    static bool IsVehicleOpenForPed(const CVehicleEntity* vehicle, const CPedEntity* ped);
    static bool IsVehicleNotWrecked(const CVehicleEntity* vehicle);
    static bool IsPedHealthy(const CPedEntity* ped);

    // The vehicle-space seat dummy of a door (front or rear; a boat's front seat is dummy 0), not mirrored.
    static CVec3 SeatDummy(const CVehicleEntity* vehicle, int32_t door);
    // The handling's lateral distance from the seat dummy out to the door.
    static float SeatSideOffset(const CVehicleEntity* vehicle);

    // Positions and room.
    static CVec3 DoorPosition(CVehicleEntity* vehicle, int32_t door);
    static bool IsDoorClear(CVehicleEntity* vehicle, int32_t door, const CVec3* extraOffset);
    static bool IsLineBlockedByVehicle(const CPedEntity* ped, CVehicleEntity* vehicle, const CVec3& point);
    static bool FindPassengerDoor(const CPedEntity* ped, CVehicleEntity* vehicle, CVec3* point, int32_t* door,
                                  bool skipOccupied, bool skipInUse, bool requireClear);
    static bool FindDriverDoor(CPedEntity* ped, CVehicleEntity* vehicle, CVec3* point, int32_t* door);
    static void PlacePedBesideDoor(CPedEntity* ped, CVehicleEntity* vehicle, int32_t door);
    static bool CanPedTakeVehicle(CVehicleEntity* vehicle, CPedEntity* ped);
    // Asked by the car-entry step machine before a driver's door; answers false in every case.
    static bool DriverDoorLockProbe(const CVehicleEntity* vehicle, int32_t door, const CPedEntity* ped);

    // Animation.
    static void StopPartialAnimsAndIdle(CPedEntity* ped);
    static void StopFlagged16Anims(CPedEntity* ped);
    static void BlendSeatedAnim(CVehicleEntity* vehicle, CPedEntity* ped, bool asDriver);
    static void TellOccupantsOfBoarding(CVehicleEntity* vehicle, const CPedEntity* exceptPed, CPedEntity* boardingPed);
    static bool PlayerWantsToBreakOff(CPedEntity* ped, CVehicleEntity* vehicle, uint32_t startTime, const CTask* child);
    // The stick test of the break-off: pushed past 0.75 and more than 45 degrees away from the reference heading.
    static bool StickBreaksOff(float x, float y, float cameraHeading, float reference);
    // The opposite: pushed past 0.75 and within 45 degrees of the reference heading.
    static bool StickHeadsToward(float x, float y, float cameraHeading, float reference);
    static bool ForcePedIntoVehicle(CPedEntity* ped, CVehicleEntity* vehicle, int32_t door, bool asDriver);

    // Squad mates, or a ped carrying the friendly flag: the peds an entry never pulls out.
    static bool IsSquadMateOrFriendly(const CPedEntity* ped, const CPedEntity* other);
};

// Whether a player's movement stick, pushed past 0.75, heads within 45 degrees of the way from the ped to the
// vehicle's door while a task of its walk runs.
bool PlayerStickTowardDoor(const CPedEntity* ped, CVehicleEntity* vehicle, int32_t door, const CTask* running);
