#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

struct SgCamera;
class CVehicleEntity;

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
    // INTERIM: no garage exists yet, so no door model, no point inside one and nothing to release.
    static bool IsGarageDoorModel(int32_t) { return false; }
    static bool IsPointInGarage(const CVec3&) { return false; }
    static void ReleaseVehicle(CVehicleEntity*) {}
    // INTERIM: the garage message shown for a time; the last text key and time are kept.
    inline static const char* lastMessage = nullptr;
    inline static int32_t lastMessageMs = 0;
    static void ShowMessage(const char* key, int32_t ms)
    {
        lastMessage = key;
        lastMessageMs = ms;
    }
};
