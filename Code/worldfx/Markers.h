#pragma once
#include <cstdint>

#include "Code/Core/ColourRgba.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/Vec3.h"

struct SgAtomic;
struct SgClump;
struct SgMaterial;
struct SgTexture;

// A 3-D marker: a diamond, cylinder or hoop that lives while it is requested every frame.
struct CMarker3D {
    static constexpr int16_t kFree = 257;
    static constexpr int16_t kNoSnap = 30000;
    static constexpr float kNoGround = 65535.0f;

    CPlacementMatrix placement;   // bound to the atomic's frame matrix while the atomic exists
    SgAtomic* atomic = nullptr;
    SgMaterial* material = nullptr;
    int16_t type = kFree;   // 0..6
    uint8_t requested = 0;
    uint8_t visible = 0;
    uint64_t ownerId = 0;
    uint8_t r = 255, g = 255, b = 255, a = 255;
    uint16_t pulsePeriod = 1024;   // ms
    float pulseFraction = 0.25f;
    int16_t rotationRate = 5;      // degrees per unit of time step
    uint32_t created = 0;          // game time, ms
    float size = 1.0f;
    float drawnSize = 1.0f;
    float distance = 0.0f;         // horizontal, from the player's focus (a quarter of it for type 2)
    CVec3 direction{0.0f, 0.0f, 1.0f};
    int16_t snapX = kNoSnap, snapY = kNoSnap;   // integer position at the last ground snap
    float groundHeight = kNoGround;
    CVec3 lastProbePoint{0.0f, 0.0f, 0.0f};
    uint32_t lastProbeTime = 0;
};

// A checkpoint marker: a race or script checkpoint facing the next point.
struct CCheckpoint {
    static constexpr int16_t kFree = 257;
    int16_t type = kFree;   // 0..8
    uint8_t active = 0;
    uint32_t id = 0;
    uint8_t r = 255, g = 255, b = 255, a = 255;
    uint16_t pulsePeriod = 1024;   // ms
    int16_t rotationRate = 5;
    CVec3 position{0.0f, 0.0f, 0.0f};
    CVec3 direction{0.0f, 0.0f, 0.0f};   // unit, towards the next point
    float pulseFraction = 0.25f;
    float size = 1.0f;
    // The motion (bobbing, sinking, collection) of types 5 to 8: its value and its rising flag.
    float motionValue = 0.0f;
    uint8_t motionFlag = 1;
    // Horizontal distance from the player's focus when last placed.
    float distance = 0.0f;
};

// The arrow over a race checkpoint pointing to the next one; lives one frame.
struct CCheckpointArrow {
    uint8_t active = 0;
    CVec3 position{0.0f, 0.0f, 0.0f};
    float scale = 0.0f;
    CVec3 direction{0.0f, 0.0f, 0.0f};
    int32_t r = 0, g = 0, b = 0, a = 0;
};

// A coloured diamond a script places; saved with the game.
struct CUserMarker {
    uint8_t active = 0;
    CVec3 position{0.0f, 0.0f, 0.0f};
    int32_t r = 0, g = 0, b = 0;
};

// The 3-D markers, race checkpoints, arrows and user markers of the world; also runs the tracers, trail streaks and
// signal sprites. Game thread only.
class CWorldMarkers {
public:
    static constexpr int32_t kMarkers = 32;
    static constexpr int32_t kCheckpoints = 32;
    static constexpr int32_t kArrows = 5;
    static constexpr int32_t kUserMarkers = 5;
    // The user markers' save block: five records of 28 bytes.
    static constexpr int32_t kUserMarkerRecordSize = 28;
    static constexpr int32_t kUserMarkerBlockSize = kUserMarkers * kUserMarkerRecordSize;
    // The request flag that asks a type-2 marker to snap to the ground.
    static constexpr uint32_t kSnapToGround = 0x10000;

    // Set while markers need time steps below the clock's floor of 0.01.
    inline static uint8_t noMinimumStep = 0;

    static void Init();
    static void Shutdown();
    static void Update();
    static void Render();
    // Nothing to draw: markers carry no labels.
    static void DrawLabels() {}

    // A marker of the type (0..6) for the owner this frame; the position's z may be moved to the ground. Null when
    // the type is unknown or the table holds no slot for it.
    static CMarker3D* RequestMarker(uint64_t ownerId, int32_t type, CVec3& position, uint8_t r, uint8_t g, uint8_t b,
                                    uint8_t a, uint16_t pulsePeriod, float size, float pulseFraction, float dirX,
                                    float dirY, float dirZ, int16_t rotationRate, uint32_t flags);
    // A marker with a third of the alpha, pointing up, turning slowly.
    static CMarker3D* RequestSimpleMarker(uint64_t ownerId, int32_t type, const CVec3& position, uint8_t r, uint8_t g,
                                          uint8_t b, uint8_t a, uint16_t pulsePeriod, float size,
                                          float pulseFraction);
    // An opaque diamond over an interior link or a blip (type 5 with the kind flag, else 6); none while the camera is
    // within 1.6 units of the position.
    static CMarker3D* RequestLinkMarker(uint64_t ownerId, const CVec3& position, uint8_t r, uint8_t g, uint8_t b,
                                        uint16_t pulsePeriod, float size, float pulseFraction, uint8_t kindFlag);
    // Three red cylinders of one owner around an area check, sized by the larger half-size.
    static void RequestTripleRing(uint64_t ownerId, const CVec3& position, float halfX, float halfY);
    static void SetShowFarMarkers(uint8_t flag) { showFarMarkers = flag; }

    // Creates the checkpoint of the id, or updates the active one of the id (type, position, next position, colour,
    // size, pulse fraction, and the pulse period in the low half and the rotation rate in the high half of the last
    // value). A full table gives the slot of the farthest checkpoint beyond this one's distance, else null.
    static CCheckpoint* PlaceCheckpoint(uint32_t id, uint16_t type, const CVec3& position, const CVec3& next,
                                        uint8_t r, uint8_t g, uint8_t b, uint8_t a, float size, float pulseFraction,
                                        uint32_t periodAndRotation);
    // Frees the checkpoint of the id and type.
    static void RemoveCheckpoint(uint32_t id, int32_t type);
    // Moves the checkpoint of the id to the point: type 7 adds its motion value to z, type 8 keeps its z.
    static void MoveCheckpoint(uint32_t id, const CVec3& point);
    // Points the checkpoint of the id along the heading (degrees): direction x, y = (cos h, sin h), normalised.
    static void SetCheckpointHeading(uint32_t id, float degrees);
    // One update of the checkpoints' motion: type 5 swings its direction, type 6 rises and falls once and is freed,
    // type 7 bobs while the player is away and becomes type 8 (sinking) while he stands inside it.
    static void UpdateCheckpointMotion();

    // A user marker in the vehicle colour table's colour at the index, in the first free slot: the slot, or -1 when
    // all five are used or the index lies outside the table.
    static int32_t AddUserMarker(int32_t colourIndex, float x, float y, float z);
    // Frees the slot (0..4); other numbers do nothing.
    static void RemoveUserMarker(int32_t index);
    // The save block of the user markers: kUserMarkerBlockSize bytes, five records of active (u8, 3 bytes 0),
    // position (3 x f32), red, green, blue (3 x i32), little-endian.
    static void WriteUserMarkerBlock(uint8_t* out);
    // Takes the markers from a block read back; a block of another length, or with a record that cannot have been
    // written (active not 0 or 1, a colour outside 0..255, a position not finite), is refused and changes nothing.
    static bool ReadUserMarkerBlock(const uint8_t* block, int32_t length);

    inline static CMarker3D markers[kMarkers] = {};
    inline static CCheckpoint checkpoints[kCheckpoints] = {};
    inline static CCheckpointArrow arrows[kArrows] = {};
    inline static CUserMarker userMarkers[kUserMarkers] = {};
    inline static uint8_t showFarMarkers = 0;
    inline static float markerAngle = 0.0f;   // degrees

    // The marker models the game loads by name at Init: 0 the diamond, 1 the cylinder, 2 the hoop.
    static constexpr const char* kModelNames[3] = {"diamond_3", "cylinder", "hoop"};
    // Marker models by the index above; each a clump holding one atomic.
    inline static SgClump* modelClumps[3] = {};
    inline static int32_t modelIds[3] = {-1, -1, -1};
    inline static SgTexture* finishFlag = nullptr;

    // Frees a marker's slot and destroys its atomic.
    static void ReleaseMarker(CMarker3D& marker);

private:
    static void ResetMarker(CMarker3D& marker);
    static void CreateMarkerAtomic(CMarker3D& marker, int32_t type, float size, float pulseFraction, uint8_t r,
                                   uint8_t g, uint8_t b, uint8_t a, uint16_t pulsePeriod, int16_t rotationRate);
    static void SnapToGround(CMarker3D& marker, const CVec3& reference, float size);
    static void RenderMarkers();
    static void RenderMarker(CMarker3D& marker);
    static void RenderUserMarkers();
    static void RenderCheckpoint(CCheckpoint& checkpoint);
    static void RenderArrows();
};
