/*
 * Decodes CAF files into 16-bit samples and plays each through an OpenAL source of its own.
 * Creation reads the whole file, fills a buffer and makes the source; the first prepare or play
 * then queues that buffer as often as the loop count asks. Started players share one list and one
 * repeating UI timer, which notices sources that have run out and tells their delegates. The list
 * has no lock, so players belong on the UI run loop's thread.
 */
#include "OS/OsAudioPlayer.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "OS/ui/UiRunLoop.h"

namespace {

uint32_t ReadU32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint64_t ReadU64(const uint8_t* p) { return uint64_t(ReadU32(p)) << 32 | ReadU32(p + 4); }

// Every player that is playing; the run loop's watch looks for those whose source has stopped.
std::vector<OsAudioPlayer*> g_playing;
std::shared_ptr<UiTimer> g_watch;

void Forget(OsAudioPlayer* player) { g_playing.erase(std::remove(g_playing.begin(), g_playing.end(), player), g_playing.end()); }

} // namespace

// Walks the chunks up to the sound data, so the format chunk has to come before it. The output is
// written after all checks have passed and stays untouched on failure.
bool OsReadCaf(const uint8_t* bytes, size_t size, OsCafSound& out)
{
    if (size < 8 || std::memcmp(bytes, "caff", 4) != 0 || (bytes[4] << 8 | bytes[5]) != 1)
        return false;
    bool haveDesc = false, isFloat = false, little = false;
    uint32_t bytesPerFrame = 0, bits = 0, channels = 0;
    double rate = 0.0;
    const uint8_t* data = nullptr;
    size_t dataSize = 0;
    for (size_t at = 8; at + 12 <= size && !data;) {
        const uint8_t* chunk = bytes + at;
        const uint64_t declared = ReadU64(chunk + 4);
        const size_t left = size - at - 12;
        at += 12;
        if (std::memcmp(chunk, "data", 4) == 0) {
            // A size of -1 runs to the end of the file; the first four bytes count edits.
            const size_t length = declared == ~uint64_t(0) ? left : size_t(std::min<uint64_t>(declared, left));
            if (length < 4)
                return false;
            data = chunk + 16;
            dataSize = length - 4;
            break;
        }
        if (declared > left)
            return false;
        if (std::memcmp(chunk, "desc", 4) == 0) {
            if (declared < 32)
                return false;
            const uint8_t* d = chunk + 12;
            uint64_t rateBits = ReadU64(d);
            std::memcpy(&rate, &rateBits, sizeof(rate));
            if (std::memcmp(d + 8, "lpcm", 4) != 0)
                return false;
            const uint32_t flags = ReadU32(d + 12);
            isFloat = flags & 1;
            little = flags & 2;
            bytesPerFrame = ReadU32(d + 16);
            const uint32_t framesPerPacket = ReadU32(d + 20);
            channels = ReadU32(d + 24);
            bits = ReadU32(d + 28);
            if (framesPerPacket != 1 || channels < 1 || channels > 2 || !(rate >= 1.0 && rate <= 384000.0))
                return false;
            if (isFloat ? bits != 32 && bits != 64 : bits != 8 && bits != 16 && bits != 24 && bits != 32)
                return false;
            // Samples have to be packed: 16-bit stereo needs 4 bytes per frame, while 24-bit mono
            // held in 4 bytes is refused.
            if (bytesPerFrame != channels * (bits / 8))
                return false;
            haveDesc = true;
        }
        at += size_t(declared);
    }
    if (!haveDesc || !data)
        return false;
    const uint32_t width = bits / 8;
    // Drops a partial frame at the end: 11 bytes of 16-bit stereo give 5 samples, cut to 4.
    const size_t count = dataSize / width / channels * channels;
    out.sampleRate = int32_t(rate);
    out.channels = int32_t(channels);
    out.samples.resize(count);
    for (size_t i = 0; i < count; i++) {
        const uint8_t* s = data + i * width;
        uint64_t raw = 0;
        // Gathers the lowest byte first: big-endian hex 12 34 takes 34, then 12 shifted by 8,
        // giving 1234.
        for (uint32_t b = 0; b < width; b++)
            raw |= uint64_t(s[little ? b : width - 1 - b]) << (8 * b);
        double value;
        if (isFloat && width == 4) {
            float f;
            const uint32_t r32 = uint32_t(raw);
            std::memcpy(&f, &r32, 4);
            value = f;
        } else if (isFloat) {
            std::memcpy(&value, &raw, 8);
        } else {
            // Moving the sign bit to the top and back extends it: 24-bit hex FFFFFF becomes -1,
            // and 800000 divides to exactly -1.0.
            const int64_t signedValue = int64_t(raw << (64 - bits)) >> (64 - bits);
            value = double(signedValue) / double(int64_t(1) << (bits - 1));
        }
        if (!(value == value))
            value = 0.0;
        // Full scale 1.0 gives 32768, one past the 16-bit range, and is held at 32767.
        out.samples[i] = int16_t(std::clamp(std::lround(value * 32768.0), -32768l, 32767l));
    }
    return true;
}

std::unique_ptr<OsAudioPlayer> OsAudioPlayer::create(const std::string& path)
{
    if (!alcGetCurrentContext())
        return nullptr;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return nullptr;
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    OsCafSound sound;
    if (!OsReadCaf(bytes.data(), bytes.size(), sound) || sound.samples.empty())
        return nullptr;
    std::unique_ptr<OsAudioPlayer> player(new OsAudioPlayer);
    // Clears an error left by earlier OpenAL calls, so the checks below judge this player's calls
    // alone.
    alGetError();
    alGenBuffers(1, &player->m_buffer);
    if (alGetError() != AL_NO_ERROR)
        return nullptr;
    alBufferData(player->m_buffer, sound.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, sound.samples.data(),
                 ALsizei(sound.samples.size() * sizeof(int16_t)), sound.sampleRate);
    alGenSources(1, &player->m_source);
    // Also catches a failed buffer upload, since OpenAL keeps the first error until it is read;
    // the player's destructor then frees what was made.
    if (alGetError() != AL_NO_ERROR)
        return nullptr;
    alSourcei(player->m_source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(player->m_source, AL_ROLLOFF_FACTOR, 0.0f);
    player->setPan(0.0f);
    player->setVolume(1.0f);
    return player;
}

OsAudioPlayer::~OsAudioPlayer()
{
    // Leaves the list first, so the timer cannot meet a dead player. The source goes before the
    // buffer because OpenAL refuses to delete a buffer still attached to a source.
    Forget(this);
    if (m_source) {
        alSourceStop(m_source);
        alDeleteSources(1, &m_source);
    }
    if (m_buffer)
        alDeleteBuffers(1, &m_buffer);
}

void OsAudioPlayer::setVolume(float volume)
{
    m_volume = volume;
    alSourcef(m_source, AL_GAIN, std::max(volume, 0.0f));
}

void OsAudioPlayer::setPan(float pan)
{
    m_pan = std::clamp(pan, -1.0f, 1.0f);
    // On a unit circle in front of the listener: -1 is straight left, 1 straight right.
    alSource3f(m_source, AL_POSITION, m_pan, 0.0f, -std::sqrt(1.0f - m_pan * m_pan));
}

// Takes effect once per player: the loop count is read here, so a later setNumberOfLoops does not
// alter the queue. The entries stay on the source after it ends, which lets play start over from
// the first.
void OsAudioPlayer::queue()
{
    if (m_queued)
        return;
    alSourcei(m_source, AL_BUFFER, 0);
    // Two repeats queue the buffer 3 times; a negative count queues it once and lets the source
    // loop. The cap limits the list to 10000 entries.
    const int32_t plays = m_loops < 0 ? 1 : std::min(m_loops, 9999) + 1;
    const std::vector<ALuint> buffers(size_t(plays), m_buffer);
    alSourceQueueBuffers(m_source, ALsizei(plays), buffers.data());
    alSourcei(m_source, AL_LOOPING, m_loops < 0 ? AL_TRUE : AL_FALSE);
    m_queued = true;
}

bool OsAudioPlayer::prepareToPlay()
{
    queue();
    return true;
}

bool OsAudioPlayer::play()
{
    queue();
    alSourcePlay(m_source);
    if (!m_playing) {
        m_playing = true;
        g_playing.push_back(this);
    }
    // A watch the run loop has dropped (its reset) is held by nothing else: schedule a new one.
    if (!g_watch || !g_watch->isValid() || g_watch.use_count() == 1) {
        if (g_watch)
            g_watch->invalidate();
        g_watch = UiScheduleTimer(1.0 / 60.0, true, ServiceFinished);
    }
    return true;
}

// Pausing keeps the offset; leaving the list means the delegate hears nothing of this stop.
void OsAudioPlayer::stop()
{
    alSourcePause(m_source);
    m_playing = false;
    Forget(this);
}

// m_playing stays set after the sound runs out until ServiceFinished sees it, so the source itself
// is asked.
bool OsAudioPlayer::isPlaying() const
{
    if (!m_playing)
        return false;
    ALint state = AL_STOPPED;
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

void OsAudioPlayer::ServiceFinished()
{
    // Works on a copy, because Forget and the delegates can change g_playing during the loop.
    const std::vector<OsAudioPlayer*> watched = g_playing;
    for (OsAudioPlayer* player : watched) {
        // A delegate told earlier in this pass may have released players of the list.
        if (std::find(g_playing.begin(), g_playing.end(), player) == g_playing.end() || player->isPlaying())
            continue;
        // The bookkeeping ends before the delegate is told, since it may play this player again or
        // destroy it; the player is not touched after the call.
        player->m_playing = false;
        Forget(player);
        if (player->m_delegate)
            player->m_delegate->audioPlayerDidFinishPlaying(player, true);
    }
    if (g_playing.empty() && g_watch) {
        g_watch->invalidate();
        g_watch.reset();
    }
}
