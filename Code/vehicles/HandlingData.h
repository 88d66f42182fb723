#pragma once
#include <cstdint>

// The handling records filled from "HANDLING.CFG". The record layouts and lookups are the vehicles subsystem's;
// these stand in until its handling store is built.

struct CTransmissionGear {
    float maxSpeed, upShiftSpeed, downShiftSpeed;
};

struct CTransmission {
    CTransmissionGear gears[6];
    uint8_t driveType;
    uint8_t engineType;
    uint8_t gearCount;
    uint32_t transmissionFlags;
    float engineAcceleration;
    float engineInertia;
    float topSpeed;
    float cruiseSpeed;
    float reverseTopSpeed;
    float currentSpeed;
};

// Car record: fields in storage order; valueN is the N-th value after the name on a car line.
struct CCarHandling {
    int32_t id;
    float mass;              // value 1
    float inverseMass;
    float value2, value3, value4, value5, value6;
    uint8_t value7;
    float buoyancy;
    float value8;
    CTransmission transmission;   // values 15, 16, 11, 32, 13 x 0.4, 14, 12
    float value17, value18;
    bool value19;
    float value20, value9, value10;
    float value21to27[7];
    float value29;
    uint32_t modelFlags;     // value 31
    uint32_t handlingFlags;  // value 32
    float value28;
    int32_t value30;
    uint8_t value33, value34;
    uint8_t enterExitAnimGroup;   // value 35: the record of the vehicle's enter and exit animations

    // The category byte (third byte of the model-flags word): its low four bits give the handling category.
    uint8_t CategoryByte() const { return static_cast<uint8_t>(modelFlags >> 16); }
    // The flag byte (second byte of the model-flags word): bit 0 no doors, bit 3 an open top.
    uint8_t FlagByte() const { return static_cast<uint8_t>(modelFlags >> 8); }
};

struct CBikeHandling {
    int32_t id;
    float values[15];
};

struct CFlyingHandling {
    int32_t id;
    float values[21];
};

struct CBoatHandling {
    int32_t id;
    float values[14];
};

// Vehicle animation record: 37 words.
struct CVehicleAnimHandling {
    uint32_t words[37];
};

enum {
    HANDLING_COUNT = 210,
    HANDLING_NAME_SIZE = 14,
    HANDLING_FIRST_BIKE = 162,
    HANDLING_BIKE_COUNT = 13,
    HANDLING_FIRST_BOAT = 175,
    HANDLING_BOAT_COUNT = 12,
    HANDLING_FIRST_FLYING = 186,
    HANDLING_FLYING_COUNT = 24,
    HANDLING_ANIM_COUNT = 30,
};

// INTERIM: the vehicles subsystem's handling store (records, name table, lookups and conversions).
struct CHandlingData {
    CCarHandling cars[HANDLING_COUNT];
    CBikeHandling bikes[HANDLING_BIKE_COUNT];
    CFlyingHandling flying[HANDLING_FLYING_COUNT];
    CBoatHandling boats[HANDLING_BOAT_COUNT];
    CVehicleAnimHandling anims[HANDLING_ANIM_COUNT];
    // The first five values of the global block, set after the file is read.
    float globals[5];

    // The game's handling records.
    static CHandlingData& Store();

    // INTERIM: the handling-name table; empty rows until the vehicles subsystem supplies its names.
    static char ms_names[HANDLING_COUNT][HANDLING_NAME_SIZE];
    static void SetName(int32_t id, const char* name);

    // Getters that never fail: ids outside a kind's range get that kind's first record.
    CBikeHandling* BikeHandlingFor(int32_t id);
    CFlyingHandling* FlyingHandlingFor(int32_t id);
    CBoatHandling* BoatHandlingFor(int32_t id);
};

// INTERIM: index of the first row whose name is a prefix of the token; count when none.
int32_t FindHandlingIdByPrefix(const char* token, const char (*table)[HANDLING_NAME_SIZE], int32_t width,
                               int32_t count);
// INTERIM: index of the row equal to the name in its first 14 characters; 210 when none.
int32_t FindHandlingId(const char* name);
// INTERIM: the unit conversions run after a car and a bike line; nothing is converted yet.
void ConvertCarHandling(CCarHandling* record);
void ConvertBikeHandling(CBikeHandling* record);

// INTERIM: the vehicles subsystem's one handling store; whoever loads "HANDLING.CFG" into a table sets it.
inline CHandlingData* gHandlingStore = nullptr;

// INTERIM: the model-flags word of a car handling record; 0 without a store or for an index outside the table.
inline uint32_t HandlingModelFlags(int32_t index)
{
    return gHandlingStore && index >= 0 && index < HANDLING_COUNT ? gHandlingStore->cars[index].modelFlags : 0;
}
