#pragma once
#include <cstdint>
#include <vector>

#include "Code/Core/ColourRgba.h"
#include "Code/Core/Vec3.h"

class CWorldEntity;
struct SgTexture;

// Reads the coronas requested in this frame back from the registry's records. While it lives the registry starts
// empty and its empty texture slots hold distinct marker textures (never drawn), so that each record tells the slot it
// was requested with; the destructor empties the registry and puts the textures back.
class CCoronaRecorder {
public:
    struct CRequest {
        uint64_t id;
        const CWorldEntity* entity;
        CColourRgba colour;   // alpha: the requested intensity
        CVec3 position;       // in the world
        int32_t texture;      // slot, -1 for none
        float size, range, angle, pullIn, fadeSpeed;
        uint8_t flareType, reflectionType;
    };

    CCoronaRecorder();
    ~CCoronaRecorder();
    CCoronaRecorder(const CCoronaRecorder&) = delete;
    CCoronaRecorder& operator=(const CCoronaRecorder&) = delete;

    // The records requested since the last Clear (or since the recorder was made), in slot order.
    std::vector<CRequest> Requests() const;
    int32_t Count() const { return static_cast<int32_t>(Requests().size()); }
    // Frees every record.
    static void Clear();

private:
    SgTexture* savedTextures_[10] = {};
};
