#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CWorldEntity;
struct SgAtomic;

// One tag building and how far it is sprayed over (0..255).
struct CSprayTag {
    CWorldEntity* building = nullptr;
    uint8_t alpha = 0;
};

// The gang tags painted on walls: the tag buildings of the placement files, each with a spray level kept in the list
// and on its atomic, the count of those sprayed (alpha above 228), and their faded drawing.
class CSprayTagRegistry {
public:
    static constexpr int32_t kMaxTags = 150;
    static constexpr uint8_t kSprayedAlpha = 229;

    inline static CSprayTag tags[kMaxTags];
    inline static int32_t count = 0;
    inline static int32_t sprayedCount = 0;

    static void Init();
    // A new game: every tag unsprayed.
    static void ResetTags();
    // Appends a tag building with alpha 0; false when the list is full.
    static bool AddTag(CWorldEntity* building);
    static bool IsTagEntity(const CWorldEntity* entity);
    // Sets the tag's alpha on its atomic and in the list and tells the player when one more tag is sprayed.
    static void SetTagAlpha(CWorldEntity* building, uint8_t alpha);
    static uint8_t GetTagAlpha(const CWorldEntity* building);
    // Gives a newly built atomic of the tag its alpha from the list.
    static void ApplyStoredAlpha(CWorldEntity* building);
    static void RecountSprayed();
    // The rectangle as minimum x, maximum y, maximum x, minimum y, bounds included.
    static void SetTagsInArea(float minX, float maxY, float maxX, float minY, uint8_t alpha);
    static int32_t PercentSprayedInArea(float minX, float maxY, float maxX, float minY);
    static int32_t PercentSprayed();
    // The tag building nearest in the plane (the later of equals), or null.
    static CWorldEntity* FindNearestTag(const CVec3& point);
    // A tag model's atomic when it is built: blended by material colour, alpha 0.
    static void PrepareTagAtomic(SgAtomic* atomic);
    // Draws a tag atomic faded by alpha x alpha / 255.
    static SgAtomic* RenderTag(SgAtomic* atomic);
};
