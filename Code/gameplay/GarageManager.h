#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

struct SgCamera;
class CVehicleEntity;
class CWorldEntity;

// INTERIM: a garage record as the camera reads it: its type, its box and its door entities (nearest first).
class CGarage {
public:
    int32_t type = 0;
    CVec3 boxMin{0.0f, 0.0f, 0.0f};
    CVec3 boxMax{0.0f, 0.0f, 0.0f};
    CWorldEntity* doors[2] = {nullptr, nullptr};
    CVec3 BoxCentre() const { return (boxMin + boxMax) * 0.5f; }
};

class CGarageManager {
public:
    static void Init(SgCamera* camera);
    static void Update();
    static void DrawMessages();
    static void Shutdown();
    // A garage of a "grge" line of a placement file: type, name, placement flags and the eight coordinates in file
    // order (x1 y1 z1 x2 y2 x3 y3 z2); the new garage's index.
    static int16_t AddGarage(int32_t type, const char* name, uint32_t flags, float x1, float y1, float z1, float x2,
                             float y2, float x3, float y3, float z2);
    // INTERIM: what the garage table will hold; the garages added are counted and the last one kept.
    struct CAddedGarage {
        int32_t type;
        char name[8];
        uint32_t flags;
        float coords[8];
    };
    inline static int32_t garagesAdded = 0;
    inline static CAddedGarage lastAdded{};
    // INTERIM: every respray garage's state; no garage of type 5 exists yet, the last state asked for is kept.
    inline static int32_t resprayState = -1;
    static void SetAllResprayStates(int32_t state) { resprayState = state; }
    // INTERIM: no garage exists yet, so no door model, no point inside one and nothing to release.
    static bool IsGarageDoorModel(int32_t) { return false; }
    static bool IsPointInGarage(const CVec3&) { return false; }
    // INTERIM: whether points lie in a garage that keeps its vehicles: as set.
    inline static bool pointsInKeepingGarage = false;
    static bool IsPointInKeepingGarage(const CVec3&) { return pointsInKeepingGarage; }
    static void ReleaseVehicle(CVehicleEntity*) {}
    // INTERIM: the garage boxes the camera tests; none until the garage table exists, one when placed here.
    inline static const CGarage* placedGarage = nullptr;
    static bool IsPointInsideGarage(float x, float y, float z)
    {
        const CGarage* g = placedGarage;
        return g && x >= g->boxMin.x - 0.5f && x <= g->boxMax.x + 0.5f && y >= g->boxMin.y - 0.5f &&
               y <= g->boxMax.y + 0.5f && z >= g->boxMin.z - 0.5f && z <= g->boxMax.z + 0.5f;
    }
    // INTERIM: the garage's door entities as the record keeps them.
    static void FindDoors(const CGarage* garage, CWorldEntity*& first, CWorldEntity*& second)
    {
        first = garage ? garage->doors[0] : nullptr;
        second = garage ? garage->doors[1] : nullptr;
    }
    // INTERIM: the camera flag byte, kept as set.
    inline static uint8_t cameraFlag = 0;
    static uint8_t GetCameraFlag() { return cameraFlag; }
    // INTERIM: the pending garage message's text key, empty when none; no garage posts one yet.
    inline static char pendingMessage[8] = {};
    static bool IsMessagePending() { return pendingMessage[0] != 0; }
    // INTERIM: the garage message shown for a time; the last text key, time and numbers (-1 none) are kept.
    inline static const char* lastMessage = nullptr;
    inline static int32_t lastMessageMs = 0;
    inline static int32_t lastMessageNumbers[2] = {-1, -1};
    static void ShowMessage(const char* key, int32_t ms) { ShowMessage(key, -1, ms, -1); }
    static void ShowMessage(const char* key, int32_t number1, int32_t ms, int32_t number2)
    {
        lastMessage = key;
        lastMessageMs = ms;
        lastMessageNumbers[0] = number1;
        lastMessageNumbers[1] = number2;
    }
};
