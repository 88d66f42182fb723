#pragma once
#include <cstdint>

#include "Code/Core/ColourRgba.h"
#include "Code/Core/Vec3.h"

struct SgAtomic;
struct SgCamera;
struct SgClump;
struct SgLight;
struct SgTexture;
class CPedEntity;
class CWorldEntity;

// An orthographic camera over a square camera-texture raster of 2^n x 2^n pixels, with a depth raster.
class CShadowCamera {
public:
    SgCamera* camera = nullptr;
    SgTexture* texture = nullptr;

    bool Create(int32_t sizeLog2);
    void Destroy();
    int32_t Size() const;

    // Silhouettes: the raster is cleared to white with alpha 0, the object drawn black, then inverted so the
    // silhouette is bright on black. A vehicle's clump is drawn without culling; with `ped` its held weapon and
    // jetpack are drawn too; a clump gets a black border.
    void RenderClump(SgClump* clump, const CWorldEntity* entity, CPedEntity* ped);
    void RenderAtomic(SgAtomic* atomic);
    // Each pixel becomes 1 - itself.
    void InvertRaster();
    // A black frame `width` pixels wide along the four edges.
    void DrawBorder(float width);
    // Multiplies the raster by the gradient camera's texture, drawn through the overlay camera.
    void ApplyGradient(CShadowCamera& overlay, const CShadowCamera& gradient);
    // A 2D quad (white unless a colour is given) with texture coordinates from (t, t) to (t + 1, t + 1); mirrored,
    // u runs the other way (t + 1 at x0, t at x1).
    static void DrawScreenQuad(float x0, float y0, float x1, float y1, float depth, float recipDepth, float t,
                               const CColourRgba& colour = CColourRgba(255, 255, 255, 255), bool mirrored = false);
};

// One entity's silhouette shadow: the entity, its fade and the camera handed to it this frame.
class CRealTimeShadow {
public:
    CWorldEntity* entity = nullptr;
    uint8_t usedThisFrame = 0;
    uint8_t fade = 0;
    CShadowCamera* shadowCamera = nullptr;
    SgLight* light = nullptr;
    int32_t objectKind = -1;   // 1 atomic, 2 clump, -1 none
    uint8_t useGradient = 1;
    int32_t checkOverlayCamera = 4;
    float sphere[4] = {};
    CVec3 worldCentre;
    // The camera made for this record at start-up; cameras are handed out among the records every frame.
    CShadowCamera ownCamera;
    // The record's number from start-up (0 to 39), by which the entity holding it refers back to it.
    uint8_t number = 0;

    bool SetEntity(CWorldEntity* e);
    void ClearEntity();
    void SetupCamera();
    // Turns the light by -heading about y, then by elevation about its turned x axis (degrees); when asked, the shadow
    // camera takes the light's orientation. The assigned camera.
    CShadowCamera* SetLightDirection(bool copyToCamera, float heading, float elevation);
    void Render();
    CShadowCamera* GetShadowCamera() const { return shadowCamera; }
    SgTexture* GetTexture() const;
};

class CRealTimeShadowManager {
public:
    static constexpr int32_t kRecords = 40;
    static constexpr int32_t kNearRecords = 12;
    static constexpr int32_t kVehicleCameras = 4;

    inline static bool initialised = false;
    // In the order of the frame's distance sort; record 0 stays the first player's.
    inline static CRealTimeShadow* records[kRecords] = {};
    // The same records by number.
    inline static CRealTimeShadow* byNumber[kRecords] = {};
    inline static CShadowCamera spareCameras[2];

    static void Init();
    static void Shutdown();
    static bool RequestShadow(CWorldEntity* entity);
    static void Update();
    // Lets go of the record an entity holds; called as the entity is destroyed.
    static void ReleaseEntity(CWorldEntity* entity);
    // The record an entity holds, by the number it keeps; null when none.
    static CRealTimeShadow* RecordOf(const CWorldEntity* entity);
    // Texture size of a record slot: 512 for 0 to 3, 256 for 4 to 11, 16 for the rest.
    static int32_t SizeLog2Of(int32_t index) { return index < 4 ? 9 : index < 12 ? 8 : 4; }
};
