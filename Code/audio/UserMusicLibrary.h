#pragma once

// INTERIM: the user-music library; it is never available.
class CUserMusicLibrary {
public:
    static void Init() {}
    static void Shutdown() {}
};
