#pragma once
#include <cstdint>

#include "Code/audio/StreamDecoder.h"

// A user track in the stream requests: it carries no audio, the platform's music player plays the song.
class CUserTrackDecoder : public CStreamDecoder {
public:
    explicit CUserTrackDecoder(int32_t index) : CStreamDecoder(nullptr), trackIndex(index) { isUserTrack = true; }
    bool Open() override { return true; }
    int32_t Decode(void*, int32_t, bool*) override { return 0; }
    int32_t GetLengthMs() override { return 0; }
    int32_t GetDecodedMs() override { return 0; }
    void SeekMs(int32_t) override {}
    int32_t GetSampleRate() override { return 22050; }
    int32_t GetTrackId() override { return trackIndex; }
    const int32_t* GetBeatTable() override { return nullptr; }

    int32_t trackIndex = 0;
};

// The player's "VRXQZ" playlist as radio station 12: whether it is there, how many tracks it had at start-up, the
// next track index of the radio's programme and the decoders of user tracks. The play mode and the last index live
// in the front-end options record.
class CUserMusicLibrary {
public:
    static constexpr const char* kPlaylistName = "VRXQZ";

    // Selects the playlist and counts its tracks.
    static void Init();
    static void Shutdown() {}
    // Null unless the library is available and the playlist has a track now.
    static CStreamDecoder* CreateDecoder(int32_t index);
    // The next index by the play mode (0, 1 random without repeating the last one, 2 playlist order); -1 without
    // tracks or for any other mode. The result becomes the last index.
    static int32_t PickNextTrack();
    // Makes `index` the last index, unless it is -1.
    static void SetLastTrack(int32_t index);
    static int32_t GetPlayMode();

    inline static bool available = false;
    inline static uint16_t trackCount = 0;
};
