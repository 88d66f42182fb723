#pragma once
#include <cstdint>

#include "Code/paths/CarAnimGroupRecord.h"

// The handling records filled from "HANDLING.CFG", the handling-name table, the unit conversions and the gearbox.

struct CTransmissionGear {
    float maxSpeed, upShiftSpeed, downShiftSpeed;
};

// The gearbox of a car record. Speeds are world units per time-step unit; gear 0 is reverse.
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

    // Rebuilds the gear table from gearCount, topSpeed and reverseTopSpeed.
    void Setup();
    // Moves the gear one step for a speed.
    void UpdateGear(uint8_t& gear, float speed);
    // The engine force of this frame; may change the gear. The clutch step runs only when both clutch values are
    // given.
    float DriveForce(float gas, uint8_t& gear, float speed, float* clutchPosition, float* clutchFactor, bool engaged,
                     uint8_t boost);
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

// Seven words that motorbikes and car kind 2 embed; the owners give them their meaning.
struct CVehicleAuxRecord {
    uint32_t words[7];
    CVehicleAuxRecord() : words{} {}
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

// The handling store: one static object, zeroed as a whole by ResetHandlingData.
struct CHandlingData {
    CCarHandling cars[HANDLING_COUNT];
    CBikeHandling bikes[HANDLING_BIKE_COUNT];
    CFlyingHandling flying[HANDLING_FLYING_COUNT];
    CBoatHandling boats[HANDLING_BOAT_COUNT];
    CCarAnimGroupRecord anims[HANDLING_ANIM_COUNT];   // the enter/exit animation records
    // The first five values of the global block, set after the file is read.
    float globals[5];
    // 1 where a car line of the file filled the record of that id.
    uint8_t lineRead[HANDLING_COUNT];

    // The game's handling records.
    static CHandlingData& Store();

    // The handling-name table: a row's index is the handling id of the models and lines that name it.
    static char ms_names[HANDLING_COUNT][HANDLING_NAME_SIZE];
    static void SetName(int32_t id, const char* name);
    // Puts the built-in names back into every row.
    static void RestoreNames();

    // Getters that never fail: ids outside a kind's range get that kind's first record (an unmatched name's id
    // 210 uses the car record of id 0).
    CCarHandling* CarHandlingFor(int32_t id);
    CBikeHandling* BikeHandlingFor(int32_t id);
    CFlyingHandling* FlyingHandlingFor(int32_t id);
    CBoatHandling* BoatHandlingFor(int32_t id);

    // The extra record of a handling index: the boat record of ids 175 to 186, null for every other index.
    static const CBoatHandling* GetExtraRecord(int32_t index);
    // The height value of an extra record (boat value 8, the one the water model leaves alone); 0 without one.
    static float ExtraRecordHeight(int32_t index);
    // The handling multiplier a script command scales from its base value; stored for the car and two-wheeler
    // physics, which name no step that reads it.
    inline static float handlingMultiplierBase = 1.0f;
    inline static float handlingMultiplier = 1.0f;
};

// Zeroes the whole store (start-up).
void ResetHandlingData();
// Index of the first row whose name is a prefix of the token (over the row name's length); count when none.
int32_t FindHandlingIdByPrefix(const char* token, const char (*table)[HANDLING_NAME_SIZE], int32_t width,
                               int32_t count);
// Index of the row equal to the name in its first 14 characters; 210 when none.
int32_t FindHandlingId(const char* name);
// The unit conversions run after a car line and a bike line.
void ConvertCarHandling(CCarHandling* record);
void ConvertBikeHandling(CBikeHandling* record);

// The model-flags word of a model's car handling record.
inline uint32_t HandlingModelFlags(int32_t index) { return CHandlingData::Store().CarHandlingFor(index)->modelFlags; }
