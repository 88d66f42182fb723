#pragma once

class CWorldEntity;

// INTERIM: the spray-tag registry; tags are not recorded.
struct CSprayTagRegistry {
    static void Add(CWorldEntity*) {}
    static bool IsTagEntity(const CWorldEntity*) { return false; }
    static void ApplyAlpha(CWorldEntity*) {}
};
