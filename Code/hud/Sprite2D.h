#pragma once
#include <cstdio>

// INTERIM: a screen sprite taken by name from the current texture dictionary; the names are kept.
class CSprite2D {
public:
    char name[24] = {};
    char mask[24] = {};
    void SetTexture(const char* textureName, const char* maskName)
    {
        std::snprintf(name, sizeof(name), "%s", textureName);
        std::snprintf(mask, sizeof(mask), "%s", maskName);
    }
};
