#pragma once
#include <cstdint>

struct SgTexture;

// The texture dictionary "skin" that holds the player's skin textures.
class CPlayerSkin {
public:
    // Takes the dictionary slot "skin" in database "player" with a new empty dictionary and a reference.
    static void CreateDictionary();
    // Frees the slot taken by CreateDictionary.
    static void RemoveDictionary();
    // The texture of that name in the "skin" dictionary, or null (also for an empty name).
    static SgTexture* FindTexture(const char* name);

    inline static int32_t skinSlot = -1;
};
