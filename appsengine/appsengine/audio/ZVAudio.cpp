/*
 * Loads named sound sequences from XML and plays them on a fixed pool of players.
 * loadAudioSequence fills a table shared by the whole file, and playback looks a sequence up
 * there, picks one of its files, and starts an OS player that reports back to its ZVAudio. The
 * pool hands out players that are not in use, so mInUse must be cleared whenever a start fails or
 * a sound ends. An interruption flag, also shared, blocks playSequence until the interruption is
 * over. The single player behind instance() is not in the pool, so the calls that stop or pause
 * the pool do not reach it.
 */
#include "appsengine/appsengine/audio/ZVAudio.h"

#include <expat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <random>

#include "OS/OsHostPaths.h"
#include "OS/OsLog.h"
#include "appsengine/appsengine/DataText.h"

namespace {

std::unique_ptr<std::map<std::string, std::shared_ptr<SoundData>>> g_sequences;
std::unique_ptr<ZVAudio> g_sharedPlayer;
bool g_audioInterrupted = false;
// Shared by all sequences; 0 means that the next pick starts from a fresh random number.
uint32_t g_lastRandom = 0;
std::array<std::shared_ptr<SoundData>, 255> g_systemSounds;

uint32_t SystemAudioRandom()
{
    static std::mt19937 generator{std::random_device{}()};
    return static_cast<uint32_t>(generator());
}

ZVAudio::RandomSource g_audioRandom = SystemAudioRandom;

std::string ResourcePath(const std::string& name, const char* extension)
{
    return OsHostGetFolders().dataFolder + "/" + name + "." + extension;
}

bool FileExists(const std::string& path)
{
    // The test is whether the file opens for reading, so an unreadable file counts as missing.
    std::ifstream file(path, std::ios::binary);
    return bool(file);
}

// The reader of one sequence file. Text belongs to the element whose start came last; only the first run of text
// after a start counts (expat may hand one run over in pieces, which are joined first).
class AudioParser {
public:
    explicit AudioParser(XML_Parser parser) : m_parser(parser) {}

    void startElement(const std::string& name)
    {
        // Text gathered so far belongs to the element before this one, so it is stored before the
        // state changes.
        flushText();
        if (name == "SoundData") {
            // State 0 drops text, so the whitespace between child elements is not taken for a
            // value.
            mCurrentSoundData = std::make_shared<SoundData>();
            mCurrentState = 0;
        } else if (name == "Files") {
            if (mCurrentSoundData)
                mCurrentSoundData->mPaths = std::make_shared<std::map<std::string, std::string>>();
            mCurrentState = 0;
        } else {
            // The order is tied to the cases in flushText: the state is the index plus one, so
            // File, at index 3, gives state 4. An unknown name leaves the state as it is.
            static const char* const kStates[] = {"Name", "Volume", "SequenceType", "File", "LoopCount", "Category"};
            for (int32_t i = 0; i < 6; i++)
                if (name == kStates[i])
                    mCurrentState = i + 1;
        }
    }
    void endElement(const std::string& name)
    {
        flushText();
        if (name != "SoundData" || !mCurrentSoundData)
            return;
        // The name is the key of the table. A repeated name replaces the earlier entry, while a
        // player that still holds the old data keeps it alive.
        if (mCurrentSoundData->mName.empty()) {
            fail("Sound sequence without a name");
            return;
        }
        (*g_sequences)[mCurrentSoundData->mName] = mCurrentSoundData;
        mCurrentSoundData.reset();
    }
    void text(const char* s, int length)
    {
        if (mCurrentState != 0)
            m_text.append(s, size_t(length));
    }
    bool failed() const { return m_failed; }

private:
    void flushText()
    {
        // Expat may still deliver some callbacks after being stopped, so a failed reader stores no
        // more text.
        if (mCurrentState == 0 || m_failed)
            return;
        const int32_t state = mCurrentState;
        mCurrentState = 0;
        std::string text = std::move(m_text);
        m_text.clear();
        if (text.empty()) {
            mCurrentState = state; // no text yet: the element's first run is still to come
            return;
        }
        // The text of a File serves both as the resource name and as the key that
        // playSoundInSeqence looks up. One missing file fails the whole load.
        if (state == 4) {
            const std::string path = ResourcePath(text, "caf");
            if (!FileExists(path)) {
                OsLogFormat("Cannot find file %s", text.c_str());
                fail(nullptr);
                return;
            }
            // A File outside a Files element has no map to go into and is dropped after the check.
            if (mCurrentSoundData && mCurrentSoundData->mPaths)
                (*mCurrentSoundData->mPaths)[text] = path;
            return;
        }
        if (!mCurrentSoundData)
            return;
        switch (state) {
        case 1: mCurrentSoundData->mName = text; break;
        case 2: mCurrentSoundData->mVolume = DataLeadingInteger(text); break;
        case 3: mCurrentSoundData->mSequenceType = DataLeadingInteger(text); break;
        case 5: mCurrentSoundData->mLoopCount = DataLeadingInteger(text); break;
        case 6: mCurrentSoundData->mCategory = text; break;
        default: break;
        }
    }
    void fail(const char* message)
    {
        if (message)
            OsLogString(message);
        m_failed = true;
        // XML_FALSE makes the stop final, so XML_Parse returns an error status.
        XML_StopParser(m_parser, XML_FALSE);
    }

    XML_Parser m_parser;
    int32_t mCurrentState = 0;
    std::shared_ptr<SoundData> mCurrentSoundData;
    std::string m_text;
    bool m_failed = false;
};

void XMLCALL OnStart(void* user, const XML_Char* name, const XML_Char**)
{
    static_cast<AudioParser*>(user)->startElement(name);
}

void XMLCALL OnEnd(void* user, const XML_Char* name) { static_cast<AudioParser*>(user)->endElement(name); }

void XMLCALL OnText(void* user, const XML_Char* s, int length) { static_cast<AudioParser*>(user)->text(s, length); }

} // namespace

// ---- sequence files ----

bool ZVAudio::loadAudioSequence(const std::string& name)
{
    // Created on the first load and kept, so later files add to it. endElement writes to it
    // without a test and relies on this.
    if (!g_sequences)
        g_sequences = std::make_unique<std::map<std::string, std::shared_ptr<SoundData>>>();
    std::string bytes;
    if (!ReadDataXml(name, bytes) || bytes.empty())
        return false;
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser)
        return false;
    AudioParser reader(parser);
    XML_SetUserData(parser, &reader);
    XML_SetElementHandler(parser, OnStart, OnEnd);
    XML_SetCharacterDataHandler(parser, OnText);
    // The whole document goes in at once, marked as final, so all callbacks run inside this call
    // while the reader on the stack is alive.
    const XML_Status status = XML_Parse(parser, bytes.data(), int(bytes.size()), XML_TRUE);
    XML_ParserFree(parser);
    // Sequences completed before an error stay in the table even though the result is false.
    return status == XML_STATUS_OK && !reader.failed();
}

std::shared_ptr<SoundData> ZVAudio::findSequence(const std::string& name)
{
    if (!g_sequences)
        return nullptr;
    const auto found = g_sequences->find(name);
    return found == g_sequences->end() ? nullptr : found->second;
}

// ---- class operations ----

ZVAudio* ZVAudio::playAudioSequence(const std::string& sequence) { return playAudioSequence(sequence, 0.0f, 1.0f); }

ZVAudio* ZVAudio::playAudioSequence(const std::string& sequence, float pan, float relativeVolume)
{
    // The pool keeps ownership of the player. It is returned even if the sequence could not start,
    // so a non-null result does not prove that sound is playing.
    ZVAudio* player = AudioManager::instance().getFreeInstance();
    if (!player) {
        OsLogFormat("No free channels to play audio sequence %s", sequence.c_str());
        return nullptr;
    }
    player->playSequence(sequence, pan, relativeVolume);
    return player;
}

void ZVAudio::stopAudioSequenceWithCategory(const std::string& category)
{
    AudioManager::instance().stopAudioWithCategory(category);
}

void ZVAudio::stopAllAudio() { AudioManager::instance().stopAllAudio(); }

ZVAudio* ZVAudio::instance() { return g_sharedPlayer ? g_sharedPlayer.get() : createZVAudio(); }

ZVAudio* ZVAudio::createZVAudio()
{
    // Destroys a shared player made earlier, so pointers to it obtained before are no longer
    // valid.
    g_sharedPlayer = std::make_unique<ZVAudio>();
    return g_sharedPlayer.get();
}

void ZVAudio::cleanUp()
{
    // This host has no system sounds: emptying the slots is all there is to dispose of.
    for (std::shared_ptr<SoundData>& slot : g_systemSounds)
        slot.reset();
    g_sharedPlayer.reset();
}

bool ZVAudio::interrupted() { return g_audioInterrupted; }

uint32_t ZVAudio::lastRandomValue() { return g_lastRandom; }

// Null brings back the default source.
void ZVAudio::setRandomSource(RandomSource source) { g_audioRandom = source ? source : SystemAudioRandom; }

void ZVAudio::resetForTests()
{
    // The pool lives as long as the program, so its players are put back to their idle state
    // rather than replaced.
    for (const std::unique_ptr<ZVAudio>& player : AudioManager::instance().mAudioInstances()) {
        player->stop();
        player->mCurrentSoundData.reset();
        player->mDelegate.reset();
        player->mPlaybackInterrupted = false;
    }
    g_sharedPlayer.reset();
    g_sequences.reset();
    g_audioInterrupted = false;
    g_lastRandom = 0;
    g_audioRandom = SystemAudioRandom;
}

// ---- one player ----

ZVAudio::ZVAudio() = default;

ZVAudio::~ZVAudio()
{
    mPlayer.reset();
    mCurrentType = -1;
}

void ZVAudio::playSequence(const std::string& sequence) { playSequence(sequence, 0.0f, 1.0f, -1); }

void ZVAudio::playSequence(const std::string& sequence, float pan, float volume)
{
    playSequence(sequence, pan, volume, -1);
}

void ZVAudio::playSequence(const std::string& sequence, float pan, float volume, int32_t choice)
{
    // During an interruption the request is dropped, not queued, and the player keeps its state.
    if (g_audioInterrupted)
        return;
    // Claims the player; each failure below gives it back to the pool.
    mInUse = true;
    mCurrentSoundData = ZVAudio::findSequence(sequence);
    if (!mCurrentSoundData) {
        OsLogFormat("WARNING: Audio sequence %s doesnt exists", sequence.c_str());
        mInUse = false;
        return;
    }
    mPlayer.reset();
    const std::shared_ptr<std::map<std::string, std::string>> files = mCurrentSoundData->mPaths;
    if (!files || files->empty()) {
        OsLogFormat("Audio sequence %s has no files", sequence.c_str());
        mInUse = false;
        return;
    }
    uint32_t v;
    if (choice == -1) {
        // Moves on by 1 to 5 from the last value: after 10, a draw of 12 gives 10 + 1 + 2 = 13,
        // which among 5 files goes from file 0 to file 3. Overflow just wraps, as the type is
        // unsigned.
        v = g_lastRandom == 0 ? g_audioRandom() : g_lastRandom + 1u + g_audioRandom() % 5u;
        g_lastRandom = v;
    } else {
        v = static_cast<uint32_t>(choice);
    }
    auto file = files->begin();
    // Files count in the order of their names, since the map is sorted; the remainder keeps a
    // large choice in range. The empty map was ruled out above, so there is no division by zero.
    std::advance(file, v % files->size());
    // The sequence volume is a percentage and the result is halved: 80 with a relative volume of 1
    // gives 0.4.
    const float gain = float(mCurrentSoundData->mVolume) / 100.0f * volume * 0.5f;
    try {
        if (!startPlayer(file->second, pan, gain, true))
            mInUse = false;
    } catch (const std::exception& error) {
        OsLogFormat("Exception from audio: %s", error.what());
        mPlayer.reset();
        mInUse = false;
    }
}

void ZVAudio::playAudioInBackground(const std::string& sequence, float pan, float volume)
{
    // Runs on the calling thread, like a plain playSequence.
    playSequence(sequence, pan, volume);
}

void ZVAudio::playSoundInSeqence(const std::string& sequence, const std::string& sound)
{
    // Unlike playSequence, this does not look at the interruption flag and leaves the random state
    // alone.
    mInUse = true;
    mCurrentSoundData = ZVAudio::findSequence(sequence);
    if (!mCurrentSoundData) {
        OsLogFormat("WARNING: Audio sequence %s doesnt exists", sequence.c_str());
        mInUse = false;
        return;
    }
    mPlayer.reset();
    const std::shared_ptr<std::map<std::string, std::string>> files = mCurrentSoundData->mPaths;
    if (!files || files->find(sound) == files->end()) {
        OsLogFormat("WARNING: Audio sound %s doesnt exists", sound.c_str());
        mInUse = false;
        return;
    }
    const float gain = float(mCurrentSoundData->mVolume) / 100.0f * 0.5f;
    // Without the prepare step no pan is set, so the 0 passed here has no effect.
    if (!startPlayer(files->at(sound), 0.0f, gain, false))
        mInUse = false;
}

bool ZVAudio::startPlayer(const std::string& path, float pan, float volume, bool prepare)
{
    // Needs mCurrentSoundData to be set by the caller. On false the caller has to clear mInUse.
    mPlayer = OsAudioPlayer::create(path);
    if (!mPlayer)
        return false;
    mPlayer->setDelegate(this);
    // A count of 0 leaves the OS player's own default in place.
    if (mCurrentSoundData->mLoopCount != 0)
        mPlayer->setNumberOfLoops(mCurrentSoundData->mLoopCount);
    mPlayer->setVolume(volume);
    if (prepare) {
        mPlayer->setPan(pan);
        mPlayer->prepareToPlay();
    }
    mPlayer->play();
    return true;
}

void ZVAudio::stop()
{
    if (mPlayer) {
        if (mPlayer->isPlaying())
            mPlayer->stop();
        // Dropping the OS player is what sets this apart from pause: a later restart finds nothing
        // to play.
        mPlayer.reset();
    }
    mInUse = false;
}

void ZVAudio::pause()
{
    // The OS player and mInUse are kept, so restart can go on and the pool does not hand this
    // player out meanwhile.
    if (mPlayer)
        mPlayer->stop();
}

void ZVAudio::restart()
{
    if (mPlayer)
        mPlayer->play();
}

bool ZVAudio::isPlaying() const { return mPlayer && mPlayer->isPlaying(); }

void ZVAudio::setVolume(float volume)
{
    if (mPlayer)
        mPlayer->setVolume(volume);
}

void ZVAudio::playAsSystemSound(int32_t slot)
{
    // Valid slots are 0 to 254.
    if (slot < 0 || slot >= int32_t(g_systemSounds.size())) {
        OsLogFormat("System sound slot %d out of range", slot);
        return;
    }
    // This host has no system-sound service; the slots are never filled.
    const std::shared_ptr<SoundData>& sound = g_systemSounds[size_t(slot)];
    OsLogFormat("system sound %u", sound ? sound->mSoundID : 0u);
}

void ZVAudio::audioPlayerDidFinishPlaying(OsAudioPlayer* player, bool successfully)
{
    // A loop count of -1 starts the sequence again, with a newly picked file, pan 0 and relative
    // volume 1, whatever the first call asked for.
    if (mCurrentSoundData && mCurrentSoundData->mLoopCount == -1) {
        playSequence(mCurrentSoundData->mName);
    } else {
        mCurrentType = -1;
        mInUse = false;
    }
    // The delegate is told once. It is taken out of the member before the call, so it stays alive
    // throughout and may set a new delegate from inside without losing it.
    if (std::shared_ptr<ZVAudioDelegate> delegate = std::move(mDelegate)) {
        mDelegate.reset();
        delegate->audioPlayerDidFinishPlaying(player, successfully);
    }
}

void ZVAudio::audioPlayerBeginInterruption()
{
    mPlaybackInterrupted = true;
    // The first player to report pauses the whole pool; later reports only set their own flag.
    if (!g_audioInterrupted)
        for (const std::unique_ptr<ZVAudio>& p : AudioManager::instance().mAudioInstances())
            p->pause();
    g_audioInterrupted = true;
}

void ZVAudio::audioPlayerEndInterruption()
{
    mPlaybackInterrupted = false;
    // Likewise, the first report of the end restarts the pool and clears the shared flag, so
    // further ones do not restart it again.
    if (g_audioInterrupted)
        for (const std::unique_ptr<ZVAudio>& p : AudioManager::instance().mAudioInstances())
            p->restart();
    g_audioInterrupted = false;
}

void ZVAudio::audioPlayerDecodeErrorDidOccur() { OsLogString("Error!"); }

// ---- the pool ----

AudioManager::AudioManager()
{
    for (size_t i = 0; i < kPlayers; i++)
        m_audioInstances.push_back(std::make_unique<ZVAudio>());
}

AudioManager& AudioManager::instance()
{
    // Built with its players on first use and shared by all callers.
    static AudioManager manager;
    return manager;
}

ZVAudio* AudioManager::getFreeInstance()
{
    // The player is not reserved here; two calls with no playback between them return the same
    // one.
    for (const std::unique_ptr<ZVAudio>& player : m_audioInstances)
        if (!player->isInUse())
            return player.get();
    return nullptr;
}

void AudioManager::stopAudioWithCategory(const std::string& category)
{
    // A sequence without a category is never stopped by one.
    for (const std::unique_ptr<ZVAudio>& player : m_audioInstances)
        if (player->isPlaying() && player->currentSoundData() && !player->currentSoundData()->mCategory.empty() &&
            player->currentSoundData()->mCategory == category)
            player->stop();
}

void AudioManager::stopAllAudio()
{
    // Players that are not playing at this moment are passed over, so a paused one keeps its OS
    // player and stays in use.
    for (const std::unique_ptr<ZVAudio>& player : m_audioInstances)
        if (player->isPlaying())
            player->stop();
}
