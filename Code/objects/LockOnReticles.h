#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/hud/ScreenSprite.h"

class CWorldEntity;

// Each player's lock-on reticle: rings or spinning triangles over the locked entity, or an arrow toward it when it
// is off screen in a two-player game; and the target marker of camera view mode 49.
class CLockOnReticles {
public:
    static constexpr uint32_t kNever = 0xFFFFFFFFu;

    struct Reticle {
        uint8_t active;
        uint32_t expiry;   // game ms at which it disappears; kNever never; 0 idle
        CVec3 target;
        uint8_t r, g, b, a;
        float size;           // kept within 0.3..1.2 while drawn
        float spin;           // the triangles' rotation, radians
        float lockDistance;   // never set above 0
        float lockLevel;      // 1 once a kind-1 reticle was drawn or a heat-seeking lock confirmed
        uint8_t kind;         // 1 the textured rings; any other the triangles
    };

    static Reticle reticles[2];
    // Added to the triangles' distances from the centre, and whether it is growing.
    inline static float spread[2] = {};
    inline static uint8_t breathing[2] = {1, 1};
    // The last mode-49 target (tracked) and the game time it became the target.
    inline static CWorldEntity* markerTarget = nullptr;
    inline static uint32_t markerTargetTime = 0;
    // The mission scripts under which any ped or vehicle is a mode-49 target, read with the mission script
    // (`CScriptEngine::ReadTargetScriptNames`); empty names match nothing.
    static constexpr int32_t kAnyTargetScripts = 5;
    inline static char anyTargetScripts[kAnyTargetScripts][8] = {};
    // "target256", "lockon" and "lockonFire".
    inline static CScreenSprite textures[3];

    // Both records cleared (inactive, expiry 0, kind 0, colour 255, 0, 0, 127, size 1) and the textures loaded.
    static void Init();
    static void Shutdown();
    static void SetReticle(int32_t player, uint8_t r, uint8_t g, uint8_t b, uint8_t a, int32_t kind,
                           const CVec3& target, float size);
    // The reticle disappears 400 ms from now.
    static void ExpireSoon(int32_t player);
    static void ExpireNow(int32_t player);
    static void ExpireAll();
    static void HideAll();
    static int32_t GetLockLevel(int32_t player);
    // The ped or vehicle nearest the screen point (-1..1) within the range of the reference point, or null; the
    // outs, when given, take its screen position in -1..1.
    static CWorldEntity* FindTargetNearScreenPoint(float* outX, float* outY, float screenX, float screenY,
                                                   float range, float x, float y, float z);
    // Once per frame after the scene: both reticles, the mode-49 marker and the players' screen markers.
    static void Draw();

private:
    static bool AnyTargetQualifies();
    static void DrawRings(Reticle& r, uint32_t now);
    static void DrawTriangles(int32_t player, Reticle& r);
    static void DrawArrow(int32_t player, const Reticle& r);
    static void DrawMarker(uint32_t now);
};
