#pragma once
#include <cstdint>

// User music: a playlist chosen by name from the player's music library, played either by the system music player
// (mode 0) or by an own queue player that draws random tracks (mode 1). On this host the library is the folder
// "Music" under the user folder: each sub-folder is a playlist (library order: by name) and its ".mp3" files are its
// tracks (by name). Tracks are decoded with mpg123 to 16-bit stereo at 44100 Hz, which the user-music station pulls
// with OsUserMusicReadPcm. The radio calls the player functions from the game thread; the decoded samples may be
// pulled from the audio thread.

constexpr int32_t kUserMusicSampleRate = 44100;
constexpr int32_t kUserMusicChannels = 2;
constexpr int32_t kUserMusicNameSize = 64;
extern const char* const kUserMusicLibraryFolder;   // "Music", under the user folder

// 1 queue mode (the initial mode), 0 system-player mode; the process entry sets 0.
void OsUserMusicSetMode(uint8_t mode);
uint8_t OsUserMusicMode();

void OsUserMusicSetPlaylist(const char* name);
// The name last passed to OsUserMusicSetPlaylist (at most 63 bytes kept).
const char* OsUserMusicPlaylistName();
int32_t OsUserMusicTrackCount();
void OsUserMusicPlay();
bool OsUserMusicIsPlaying();
void OsUserMusicPause();
void OsUserMusicStop();
void OsUserMusicSetVolume(bool force, float volume);
// A shake of the device: a random other track of the playlist while music plays (queue mode), or a random item of
// the playlist made the now-playing one while the system player plays.
void OsUserMusicRandomTrack();
// Stops looking for library changes once they were asked for (at application termination).
void OsUserMusicStopObservingLibrary();

// Fills up to `frames` stereo frames (interleaved) from the playing track, moving on to the next track at the end of
// one; returns the frames written, 0 while nothing plays.
int32_t OsUserMusicReadPcm(int16_t* out, int32_t frames);

// Looks for library changes (at most once a second) once change notices were asked for; the application loop calls
// it on the UI thread. OsUserMusicCheckLibrary looks at once.
void OsUserMusicService();
void OsUserMusicCheckLibrary();

// The playlist index of the track the active player has open, -1 for none.
int32_t OsUserMusicCurrentTrack();
// Back to the state at process start (tests).
void OsUserMusicReset();

// Initialises the MP3 decoder library once for the process; the user-music decoder and the game's audio streams
// share it. Later calls do nothing.
void OsMp3DecoderInit();
