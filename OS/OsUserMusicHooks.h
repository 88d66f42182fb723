#pragma once

// What the user-music player and the shell bridges need of the game view controller.

// The view controller's media-library change handler (`playlistChanged:`): selects the stored playlist again.
void OsViewControllerPlaylistChanged();
// Sets the display refresh's last-frame time (seconds on the Os clock).
void OsViewControllerSetLastFrameTime(double seconds);
