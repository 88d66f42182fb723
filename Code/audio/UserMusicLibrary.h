#pragma once
#include <cstdint>

class CStreamDecoder;

// INTERIM: the user-music library; it is never available.
class CUserMusicLibrary {
public:
    static void Init() {}
    static void Shutdown() {}
    // INTERIM: the library is never available, so no user track gets a decoder.
    static CStreamDecoder* CreateDecoder(int32_t) { return nullptr; }
};
