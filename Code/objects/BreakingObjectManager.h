#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/scene/SgMatrix.h"

class CObjectEntity;
struct CBreakableGeometry;
struct SgTexture;

// One flying piece of a broken object: its own triangles in piece space, thrown, spinning and fading.
struct CBreakingPiece {
    struct Triangle {
        CVec3 positions[3];
        float uv[3][2];
        uint8_t colours[3][4];   // red, green, blue; the fourth byte is not written
    };

    SgMatrix matrix{};
    CVec3 velocity{0.0f, 0.0f, 0.0f};
    uint8_t landed = 0;
    uint16_t triangleCount = 0;
    Triangle* triangles = nullptr;
    SgTexture* texture = nullptr;   // one reference held
    uint8_t thinAxis = 0;           // 0 right, 1 up, 2 at
    float halfThickness = 0.0f;
    float spinRate = 0.0f;          // degrees per time step
    CVec3 spinAxis{0.0f, 0.0f, 1.0f};
    int32_t life = 0;               // frames left

    // Centres the triangles on their bounding box and moves the position to match; finds the thin axis.
    void Recentre();
};

// The pieces of one broken object, falling onto the ground found below it.
struct CBreakingObject {
    static constexpr float kNoGround = -1000.0f;

    uint8_t hard = 0;
    uint8_t inUse = 0;
    uint8_t sparks = 0;
    uint8_t renderPass = 0;
    int32_t pieceCount = 0;
    CBreakingPiece* pieces = nullptr;
    int32_t age = 0;
    float groundHeight = kNoGround;
    CVec3 groundNormal{0.0f, 0.0f, 1.0f};

    // False when the object's drawable is not an atomic whose geometry has breakable data.
    bool Start(CObjectEntity* object, const CVec3* velocity, bool hard, float spread);
    void BuildPieces(const CBreakableGeometry& data, bool hard);
    void ScatterPieces(const SgMatrix& frame, const CVec3* velocity, float spread);
    void Update(float step);
    void BouncePiece(CBreakingPiece& piece, const CVec3& normal, float step, float ground);
    void Render();
    // Releases the pieces and frees the record.
    void FreePieces();
};

// The 64 records of breaking objects, stepped by the world update and drawn by the scene pass.
class CBreakingObjectManager {
public:
    static constexpr int32_t kRecords = 64;
    static CBreakingObject records[kRecords];
    // The ambient colour (x 255) pieces are lit by, kept from before a vision mode.
    inline static float ambient[3] = {};

    static bool Init() { return true; }
    static void Reset() {}
    static void ClearAll();
    // Breaks the object into pieces in the first free record; false when all are in use or the object has no
    // breakable mesh.
    static bool StartBreaking(CObjectEntity* object, const CVec3& velocity, bool hard, float spread);
    static void Update(float step);
    // Draws the records of the scene pass (0 or 1).
    static void Render(int32_t pass);
    static void Shutdown();
};
