#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A file-based sound player: one OpenAL source on the process's current OpenAL context, fed from a CAF file of
// linear PCM. The end of a playback is noticed on the UI run loop and reported to the delegate there.

class OsAudioPlayer;

class OsAudioPlayerDelegate {
public:
    virtual ~OsAudioPlayerDelegate() = default;
    virtual void audioPlayerDidFinishPlaying(OsAudioPlayer* player, bool successfully) = 0;
};

// A CAF file's linear PCM as 16-bit samples, channels interleaved.
struct OsCafSound {
    int32_t sampleRate = 0;
    int32_t channels = 0;
    std::vector<int16_t> samples;
};

// Reads a CAF file of linear PCM (8, 16, 24 or 32-bit integers or 32 or 64-bit floats, one or two channels).
// False for any other file.
bool OsReadCaf(const uint8_t* bytes, size_t size, OsCafSound& out);

class OsAudioPlayer {
public:
    // A player of the file; null when it cannot be read or no OpenAL context is current.
    static std::unique_ptr<OsAudioPlayer> create(const std::string& path);
    ~OsAudioPlayer();
    OsAudioPlayer(const OsAudioPlayer&) = delete;
    OsAudioPlayer& operator=(const OsAudioPlayer&) = delete;

    void setDelegate(OsAudioPlayerDelegate* delegate) { m_delegate = delegate; }
    // Repeats after the first play: 0 plays once, n plays n + 1 times, a negative count repeats until stopped.
    void setNumberOfLoops(int32_t loops) { m_loops = loops; }
    // 0 to 1.
    void setVolume(float volume);
    float volume() const { return m_volume; }
    // -1 left to 1 right.
    void setPan(float pan);
    bool prepareToPlay();
    // Plays from the position reached (the start when it has finished).
    bool play();
    // Stops, keeping the position: a later play continues from there.
    void stop();
    bool isPlaying() const;

    // Reports finished playbacks to their delegates (the UI run loop does so by itself).
    static void ServiceFinished();

private:
    OsAudioPlayer() = default;
    void queue();

    uint32_t m_source = 0, m_buffer = 0;
    int32_t m_loops = 0;
    float m_volume = 1.0f, m_pan = 0.0f;
    bool m_queued = false, m_playing = false;
    OsAudioPlayerDelegate* m_delegate = nullptr;
};
