#pragma once
#include <cstdint>

class CWorldEntity;
struct SgAtomic;

// INTERIM: the spray-tag registry; tags are not recorded.
struct CSprayTagRegistry {
    static void Add(CWorldEntity*) {}
    static bool IsTagEntity(const CWorldEntity*) { return false; }
    static void ApplyAlpha(CWorldEntity*) {}
    // INTERIM: a spray-tag model's atomic: first material alpha 0, colour modulation, game flags cleared.
    static void PrepareTagAtomic(SgAtomic*) {}
    static uint8_t GetAlpha(const CWorldEntity*) { return 0; }
    // INTERIM: how far a tag is painted over, 255 fully: the tag's alpha.
    static uint8_t GetPaintLevel(const CWorldEntity* tag) { return GetAlpha(tag); }
    static void SetAlpha(CWorldEntity*, uint8_t) {}
    // INTERIM: draws a tag atomic with its alpha; nothing is drawn yet.
    static void Draw(SgAtomic*) {}
    // INTERIM: the percentage of tags sprayed; none are counted yet.
    static float CompletionPercent() { return 0.0f; }
};
