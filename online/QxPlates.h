#pragma once
#include <cstdint>

// The account's custom car number plates: read, change of the first plate's text or selection, and the service's
// text check. A module of the service core on slot 0; UI thread only.

struct LicensePlate {
    uint64_t owner;
    char text[12];
    int32_t index;
    int32_t modCount;
    int32_t selectedPlate;
};

enum : int32_t {
    PLATES_PHASE_CHECKTEXTINIT = 7,
    PLATES_PHASE_CHECKTEXT_CLEANUP = 9,
};

constexpr int32_t kPlatesMax = 128;

struct platesContext {
    int32_t phase;
    int32_t result;     // 0; -1 no plate to select; -2 no ticket or HTTP failure; -3 no plate to change; service error
    int32_t cursor;
    LicensePlate committed;
    int32_t count;
    LicensePlate* plates[kPlatesMax];
    char checkText[128];
};

int32_t platesInit();
void platesShutdown();
bool platesIsBusy();
int32_t platesGetResult();
int32_t platesStartGet();
void platesRewind();
// Copies the plate at the cursor and advances; 0 at the end.
int32_t platesNext(LicensePlate* out);
int32_t platesStartChange(const char* text);
int32_t platesSetSelectedPlate(int32_t number);
int32_t platesGetSelectedPlate();
const char* platesGetPlateText();
int32_t platesStartCheckText(const char* text);
void platesUpdate();
// Reads the plates of a "Get" reply, replacing those held.
void platesParseReply(const char* reply);
