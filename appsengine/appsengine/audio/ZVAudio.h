#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "OS/OsAudioPlayer.h"

// The library's interface sounds. A sound sequence (read from an XML sequence file) names a category, a volume, a
// loop count and a table of CAF sound files; a request plays one file of a sequence on a player of the pool.

class SoundData {
public:
    SoundData() = default;
    SoundData(uint32_t soundId, std::string path) : mSoundID(soundId), mPath(std::move(path)) {}

    uint32_t mSoundID = 0;
    std::string mPath;
    // Sound name to the full path of its CAF file; null until the record's "Files" element.
    std::shared_ptr<std::map<std::string, std::string>> mPaths;
    std::vector<uint8_t> mData;
    std::string mName;
    std::string mCategory;
    int32_t mVolume = 0;
    int32_t mSequenceType = 0;
    int32_t mLoopCount = 0;
};

// Told once when the playback it was set for finishes.
class ZVAudioDelegate {
public:
    virtual ~ZVAudioDelegate() = default;
    virtual void audioPlayerDidFinishPlaying(OsAudioPlayer* player, bool successfully) = 0;
};

class ZVAudio : public OsAudioPlayerDelegate {
public:
    ZVAudio();
    ~ZVAudio() override;
    ZVAudio(const ZVAudio&) = delete;
    ZVAudio& operator=(const ZVAudio&) = delete;

    // Reads the sequence file "<name>.xml" of the data folder into the sequence table; false for a missing or
    // malformed file or a broken record (records read before stay).
    static bool loadAudioSequence(const std::string& name);
    // A random file of the sequence on a free player of the pool: the player, or null when none is free.
    static ZVAudio* playAudioSequence(const std::string& sequence);
    static ZVAudio* playAudioSequence(const std::string& sequence, float pan, float relativeVolume);
    static void stopAudioSequenceWithCategory(const std::string& category);
    // Stops the pool's playing players (not the shared player).
    static void stopAllAudio();
    // The shared player outside the pool.
    static ZVAudio* instance();
    static ZVAudio* createZVAudio();
    static void cleanUp();
    static void silentTock() {}

    // The player's own requests (the class operations' names are taken by the pool's): a random file (choice
    // -1) or file number choice, at a pan and a volume relative to the sequence's.
    void playSequence(const std::string& sequence);
    void playSequence(const std::string& sequence, float pan, float volume);
    void playSequence(const std::string& sequence, float pan, float volume, int32_t choice);
    // playSequence with a pan and a relative volume; nothing in the program calls it.
    void playAudioInBackground(const std::string& sequence, float pan, float volume);
    // The named file of the sequence.
    void playSoundInSeqence(const std::string& sequence, const std::string& sound);
    void stop();
    void pause();
    void restart();
    bool isPlaying() const;
    void setVolume(float volume);
    bool isInUse() const { return mInUse; }
    void setInUse(bool inUse) { mInUse = inUse; }
    void setDelegate(std::shared_ptr<ZVAudioDelegate> delegate) { mDelegate = std::move(delegate); }
    OsAudioPlayer* player() const { return mPlayer.get(); }
    const std::shared_ptr<SoundData>& currentSoundData() const { return mCurrentSoundData; }
    void addSound(int32_t, const std::string&) {}
    void addSound(int32_t, const std::string&, const std::string&) {}
    void playAsSystemSound(int32_t slot);

    // Reports of the platform player.
    void audioPlayerDidFinishPlaying(OsAudioPlayer* player, bool successfully) override;
    void audioPlayerBeginInterruption();
    void audioPlayerEndInterruption();
    void audioPlayerDecodeErrorDidOccur();

    // The sequence table, the interruption flag and the last random choice; the random source (null: the system's).
    static std::shared_ptr<SoundData> findSequence(const std::string& name);
    static bool interrupted();
    static uint32_t lastRandomValue();
    using RandomSource = uint32_t (*)();
    static void setRandomSource(RandomSource source);
    // Forgets the sequence table and the random state and frees every player (tests).
    static void resetForTests();

private:
    bool startPlayer(const std::string& path, float pan, float volume, bool prepare);

    std::unique_ptr<OsAudioPlayer> mPlayer;
    int32_t mCurrentType = -1;
    std::shared_ptr<SoundData> mCurrentSoundData;
    bool mPlaybackInterrupted = false;
    bool mInUse = false;
    std::shared_ptr<ZVAudioDelegate> mDelegate;
};

// The pool of 30 players the requests take from.
class AudioManager {
public:
    static constexpr size_t kPlayers = 30;
    static AudioManager& instance();
    // The first player not in use; null when all are.
    ZVAudio* getFreeInstance();
    void stopAudioWithCategory(const std::string& category);
    void stopAllAudio();
    const std::vector<std::unique_ptr<ZVAudio>>& mAudioInstances() const { return m_audioInstances; }

private:
    AudioManager();
    std::vector<std::unique_ptr<ZVAudio>> m_audioInstances;
};
