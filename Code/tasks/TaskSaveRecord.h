#pragma once
#include <cstddef>
#include <cstdint>

#include "Code/Core/Vec3.h"

class CTask;
class CWorldEntity;
class CPedEntity;
class CVehicleEntity;
struct CWaypointList;

// The writer and reader every task's save record goes through: values back to back, little-endian, each one preceded in the
// stream's sync mode by an explicit sync counter (besides the one the stream itself adds).
class CTaskSaveRecord {
public:
    // Entity kinds a record's entity field accepts.
    enum EntityKinds : uint8_t {
        KINDS_VEHICLE_PED = 0,          // 2 and 3
        KINDS_VEHICLE_PED_OBJECT = 1,   // 2, 3 and 4
    };

    // The record's first value: the task's type id.
    static void WriteTypeId(const CTask& task);
    // A writer with parameters: true when the task is of the type it serves; otherwise the mismatch is formatted and
    // the record ends after the type id.
    static bool MatchesType(const CTask& task, int32_t servedType);

    static void WriteI32(int32_t value);
    static void WriteI16(int16_t value);
    static void WriteI8(int8_t value);
    static void WriteU8(uint8_t value);
    static void WriteU16(uint16_t value);
    static void WriteF32(float value);
    static void WriteVec3(const CVec3& value);
    // A fixed-size field written as one value (a text field of N bytes, a waypoint list, an anim route).
    static void WriteBytes(const void* data, int32_t length);
    // A text field of exactly size bytes: the text cut to size - 1 characters, then zeros, so no stale bytes are saved.
    static void WriteText(const char* text, int32_t size);
    // Pool handles, -1 for none.
    static void WritePedHandle(const CPedEntity* ped);
    static void WriteVehicleHandle(const CVehicleEntity* vehicle);
    // The ped handle of an entity kept as a plain entity: -1 unless it is a ped.
    static void WritePedHandleOf(const CWorldEntity* entity);
    // The kind (0 none, else the entity's type) and, for a kind the record accepts, its pool handle.
    static void WriteEntityRef(const CWorldEntity* entity, EntityKinds accepted);

    // The reading side, for the task factory: each value is taken after its explicit sync counter in sync mode. A
    // value the stream cannot deliver reads as 0.
    static int32_t ReadI32();
    static int16_t ReadI16();
    static uint16_t ReadU16();
    static uint8_t ReadU8();
    static float ReadF32();
    // Three floats written as one value by WriteVec3.
    static CVec3 ReadVec3();
    // What WriteEntityRef wrote: the kind and, for a kind the record accepts, the entity its pool handle names (null
    // for none, another kind or a handle no longer in use).
    static CWorldEntity* ReadEntityRef(EntityKinds accepted);
    // A fixed-size field written by WriteBytes; zeros where the stream cannot deliver it.
    static void ReadBytes(void* data, int32_t length);
    // A text field of size bytes, terminated at size - 1 whatever the record held.
    static void ReadText(char* text, int32_t size);
    // A pool handle turned back into its ped or vehicle: null for -1, a stale handle or a slot outside the pool.
    static CPedEntity* ReadPed();
    static CVehicleEntity* ReadVehicle();
    // A waypoint list (count, then 8 points); false, with the list emptied, when the count is outside 0..8.
    static bool ReadWaypointList(CWaypointList& list);
    // An anim route (count, 8 names of anim and block, 8 points), 420 bytes; only its count is judged: false when
    // outside 0..8.
    static bool ReadAnimRoute();
    // True once the stream could not deliver a value: what was read since is zeros and must not be built on.
    static bool ReadFailed();

private:
    static void WriteValue(const void* data, int32_t length);
    static bool ReadValue(uint8_t* bytes, int32_t length);
};
