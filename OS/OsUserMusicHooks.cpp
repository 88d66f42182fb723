#include "OS/OsUserMusicHooks.h"

#include "OS/OsUserMusic.h"

// INTERIM: the game view controller's `playlistChanged:`; re-selects the stored playlist name when it is not empty.
void OsViewControllerPlaylistChanged()
{
    const char* name = OsUserMusicPlaylistName();
    if (name[0])
        OsUserMusicSetPlaylist(name);
}

// INTERIM: the display refresh's last-frame time of the game view controller; no refresh keeps one yet.
void OsViewControllerSetLastFrameTime(double /*seconds*/) {}
