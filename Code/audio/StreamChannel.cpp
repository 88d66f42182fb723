/*
 * Streams long tracks: a worker thread decodes them into blocks of 147456 bytes and queues these
 * on an OpenAL source. A request only leaves track numbers behind; the thread's Tick turns them
 * into decoders and hands them to the channel, and Service then tops up the queue and moves the
 * channel's state along. Thread and channel share one stream lock, and calls that hold it call
 * others that take it again, so its owner must be able to take it repeatedly. Start comes first,
 * then Wake, Shutdown and Join.
 */
#include "Code/audio/StreamChannel.h"

#include <AL/al.h>
#include <algorithm>
#include <cstring>

#include "Code/Core/FrameClock.h"
#include "Code/audio/AlSource.h"
#include "Code/audio/AudioDevice.h"
#include "Code/audio/AudioSystem.h"
#include "Code/audio/Mp3StreamDecoder.h"
#include "Code/audio/StreamPackTable.h"
#include "Code/audio/UserMusicLibrary.h"
#include "OS/OsLifecycle.h"
#include "OS/OsThread.h"
#include "OS/OsUserMusic.h"

namespace {

constexpr int32_t kUserMusicStation = 12;
constexpr int32_t kSpliceBlock = 1152;

// Holds the stream lock when there is one (the channel works without it before the thread starts).
class StreamLockGuard {
public:
    explicit StreamLockGuard(OsMutex* m) : m_mutex(m)
    {
        if (m_mutex)
            OsMutexLock(m_mutex);
    }
    ~StreamLockGuard()
    {
        if (m_mutex)
            OsMutexUnlock(m_mutex);
    }
    StreamLockGuard(const StreamLockGuard&) = delete;
    StreamLockGuard& operator=(const StreamLockGuard&) = delete;

private:
    OsMutex* m_mutex;
};

// A sample is loud when its high byte lies in 0x08..0xF8 and its low byte in 8..248.
bool IsLoudSample(const uint8_t* sample)
{
    return sample[1] >= 0x08 && sample[1] <= 0xF8 && sample[0] >= 8 && sample[0] <= 248;
}

constexpr int32_t kBlockedTracks[][2] = {{294, 300},   {513, 519},   {527, 533},   {848, 854},   {883, 889},
                                         {932, 938},   {1118, 1124}, {1152, 1157}, {1301, 1314}, {1556, 1569},
                                         {1706, 1712}, {1741, 1747}, {1754, 1767}, {1782, 1786}, {1809, 1813}};

} // namespace

bool IsTrackBlocked(int32_t track)
{
    for (const auto& range : kBlockedTracks)
        if (track >= range[0] && track <= range[1])
            return true;
    return false;
}

// ---- channel ---------------------------------------------------------------------------------------

CStreamChannel::CStreamChannel() : CAudioChannel(0, 48000) {}

CStreamChannel::~CStreamChannel()
{
    if (source)
        StopSource();
    if (userSource) {
        userSource->Stop();
        userSource->Release();
        userSource = nullptr;
    }
    // The channel owns its current and its next decoder, so a caller must not delete or reuse one
    // it has handed over.
    delete current;
    delete next;
    current = next = nullptr;
}

void CStreamChannel::Setup()
{
    SetBaseFrequency(22050);
    loop = 0;
    source = new CAlSource;
    source->SetStreaming();
    source->EnsureSource();
}

bool CStreamChannel::SourcePlaying()
{
    ALint s = AL_STOPPED;
    if (source && source->sourceName)
        alGetSourcei(source->sourceName, AL_SOURCE_STATE, &s);
    return s == AL_PLAYING;
}

// Needs a source. The stopped flag lets Service tell a source halted on purpose from one whose
// queue ran dry.
void CStreamChannel::StopSource()
{
    source->Stop();
    source->cachedState = AL_STOPPED;
    source->stopped = 1;
}

void CStreamChannel::StopUserSource()
{
    if (!userSource)
        return;
    userSource->Stop();
    userSource->ReclaimProcessed();
}

void CStreamChannel::PumpUserTrack(bool musicPlays)
{
    if (!userSource) {
        userSource = new CAlSource;
        userSource->SetStreaming();
        userSource->EnsureSource();
    }
    // Played buffers are reclaimed first, since queuedCount decides how many new ones fit. A
    // player with no samples ready is simply asked again on the next pass.
    userSource->ReclaimProcessed();
    ALint alState = AL_STOPPED;
    alGetSourcei(userSource->sourceName, AL_SOURCE_STATE, &alState);
    if (!musicPlays) {
        if (alState == AL_PLAYING)
            userSource->Pause();
        return;
    }
    while (userSource->queuedCount < kUserQueued) {
        const int32_t frames = OsUserMusicReadPcm(userPcm, kUserFrames);
        if (frames <= 0)
            break;
        auto* buffer = new CAlBuffer(userPcm, static_cast<uint32_t>(frames) * kUserMusicChannels * sizeof(int16_t),
                                     kUserMusicSampleRate, kUserMusicChannels);
        userSource->QueueBuffer(buffer);
        buffer->Release();
    }
    userSource->SetGainDb(volumeDb);
    if (alState != AL_PLAYING && userSource->queuedCount > 0)
        userSource->Play();
}

void CStreamChannel::SetRate(uint32_t hz)
{
    // The rate travels with each buffer that QueuePcm makes from baseFrequency, so the pitch goes
    // back to 1, and the rate must be set before a block is queued.
    SetBaseFrequency(hz);
    if (source && source->sourceName)
        alSourcef(source->sourceName, AL_PITCH, 1.0f);
}

void CStreamChannel::QueuePcm(const uint8_t* pcm, int32_t bytes)
{
    auto* buffer = new CAlBuffer(pcm, static_cast<uint32_t>(bytes), baseFrequency, 1);
    source->QueueBuffer(buffer);
    buffer->Release();
}

// Takes over the decoder and queues its first block, leaving the start to Play. User tracks get no
// block here, as the platform player supplies their samples; one waiting as next even wins over
// the decoder given, which is deleted.
int32_t CStreamChannel::SetDecoder(CStreamDecoder* decoder, bool loopFlag, bool stopFirst)
{
    StreamLockGuard guard(lock);
    if (next && next->isUserTrack) {
        delete current;
        delete decoder;
        current = next;
        next = nullptr;
        return 0;
    }
    if (decoder->isUserTrack) {
        delete current;
        current = decoder;
        return 0;
    }
    if (current && current->isUserTrack)
        StopUserSource();
    if (!source)
        return -1;
    if (stopFirst) {
        // A paused source is stopped too, so that its old queue does not play before the new track.
        if (state == -4 || state == -3 || state == -1 || state == -7)
            StopSource();
        state = -6;
    }
    if (current != decoder)
        delete current;
    current = decoder;
    loop = loopFlag ? 1 : 0;
    // A source length under 73728 (147456 / 2) marks a short track. Its blocks are padded with
    // silence to full size, as Service counts progress in whole blocks.
    shortTrack = decoder->source && decoder->source->length < static_cast<uint32_t>(kBufferBytes / 2);

    SetRate(static_cast<uint32_t>(decoder->GetSampleRate()));
    int32_t n = FillBuffer(scratch, kBufferBytes);
    if (shortTrack && n < kBufferBytes) {
        std::memset(scratch + n, 0, static_cast<size_t>(kBufferBytes - n));
        n = kBufferBytes;
    }
    if (n > 0)
        QueuePcm(scratch, n);

    // A started, playing or paused stream keeps its state. Service relies on this at a rate
    // switch: it sets -7 before its own call, and Play then leaves the loop flag alone.
    if (state != -7 && state != -3 && state != -1)
        state = -2;
    endSeen = false;
    playingBuffer = 0;
    queuedBuffers = 1;
    // The first fill can already have spliced in the next decoder and deleted the one passed in,
    // so the rate is read through current.
    SetRate(static_cast<uint32_t>(current ? current->GetSampleRate() : decoder->GetSampleRate()));
    switchNow = false;
    rateChangePending = false;
    rateChangeAhead = 0;
    source->playedBytes = 0;
    return 0;
}

// Returns the bytes written, which can be fewer than asked. At the end of the track it loops, lets
// the stream drain, joins on the next track or pads with silence, in that order of tests.
int32_t CStreamChannel::FillBuffer(uint8_t* buffer, int32_t bytes)
{
    if (!current)
        return 0;
    bool ended = false;
    int32_t n = current->Decode(buffer, bytes, &ended);
    if (ended && loop) {
        while (n < bytes) {
            current->SeekMs(1);
            bool again = false;
            n += current->Decode(buffer + n, bytes - n, &again);
            // A second end inside one block leaves it part filled; without this, a decoder that
            // ends at once with no data would keep the loop running for ever.
            if (again)
                break;
        }
    } else if (ended) {
        if (!next || next->isUserTrack) {
            // Nothing follows: the queue drains.
            if (state == -3)
                state = -4;
        } else if (next->GetSampleRate() == current->GetSampleRate()) {
            // Joins without a gap by cutting quiet samples from the old tail and the new head. If
            // n is 100000 after the first cut, 47456 bytes are free and 41 * 1152 = 47232 are
            // decoded; with the first 200 quiet, n becomes 147032. With less than 1152 bytes free,
            // the new track begins in the next block.
            delete current;
            current = next;
            next = nullptr;
            while (n >= 2 && !IsLoudSample(buffer + n - 2))
                n -= 2;
            if (bytes - n >= kSpliceBlock) {
                const int32_t want = (bytes - n) / kSpliceBlock * kSpliceBlock;
                bool newEnded = false;
                const int32_t got = current->Decode(buffer + n, want, &newEnded);
                int32_t first = 0;
                while (first + 2 <= got && !IsLoudSample(buffer + n + first))
                    first += 2;
                if (first + 2 <= got) {
                    std::memmove(buffer + n, buffer + n + first, static_cast<size_t>(got - first));
                    n += got - first;
                }
            }
        } else {
            // Silence up to the switch; the buffer that ends the track sets the switch going once.
            std::memset(buffer + n, 0, static_cast<size_t>(bytes - n));
            // A block carries a single rate, so these two tracks cannot share one. Fills after the
            // end come through here again, and switchNow keeps them from asking for a second
            // switch.
            if (!switchNow)
                rateChangePending = true;
            n = bytes;
        }
    }
    if (current)
        decodedMs = current->GetDecodedMs();
    return n;
}

void CStreamChannel::SetNextDecoder(CStreamDecoder* decoder)
{
    StreamLockGuard guard(lock);
    if (next != decoder)
        delete next;
    next = decoder;
}

// Turns a stopping or stopped stream that still has its decoder back to prepared, so Play can
// start it without opening the track again.
void CStreamChannel::Rearm()
{
    StreamLockGuard guard(lock);
    if (state == -5) {
        StopSource();
        state = -6;
    }
    if (state == -6 && current)
        state = -2;
}

void CStreamChannel::Service()
{
    StreamLockGuard guard(lock);
    if (!OsAudioGetContext())
        return;
    // A user track bypasses the block queue: the platform player's own state drives the channel's,
    // and -1 holds until that player really runs.
    if (current && current->isUserTrack) {
        const bool musicPlays = OsUserMusicIsPlaying();
        if (state == -1 && musicPlays)
            state = -3;
        else if (state == -3 && !musicPlays)
            state = -7;
        else if (state == -5) {
            state = -6;
            OsUserMusicPause();
            StopUserSource();
            delete current;
            current = nullptr;
            return;
        }
        PumpUserTrack(musicPlays);
        return;
    }
    if (!source)
        return;

    if (SourcePlaying()) {
        if (state == -1)
            state = -3;
        if (state == -5) {
            if (++stopWait >= 6)
                StopSource();
        } else {
            stopWait = 0;
            if (state == -6)
                StopSource();
        }
    } else if (state == -5) {
        state = -6;
        return;
    } else if (state == -3) {
        if (!source->stopped) {
            // The queue ran out.
            state = -6;
            return;
        }
        state = -7;
    } else if (state == -4) {
        // The drained queue has played out.
        state = -6;
        endSeen = false;
        return;
    }

    if ((state == -7 || state == -4 || state == -3) && current) {
        const int32_t rate = current->GetSampleRate();
        if (rate > 0 && static_cast<uint32_t>(rate) != baseFrequency)
            SetRate(static_cast<uint32_t>(rate));
        // At most one block is added per pass, up to 7 in the queue. At 22050 Hz a block of 16-bit
        // mono lasts about 3.3 s (147456 / 44100).
        if (queuedBuffers < kMaxQueued) {
            int32_t n = FillBuffer(staging, kBufferBytes);
            if (shortTrack && n > 0 && n < kBufferBytes) {
                std::memset(staging + n, 0, static_cast<size_t>(kBufferBytes - n));
                n = kBufferBytes;
            }
            if (n > 0) {
                QueuePcm(staging, n);
                ++queuedBuffers;
                // The count includes the playing block, so it says how many block changes are left
                // until the track's last block has played.
                if (rateChangePending && rateChangeAhead == 0)
                    rateChangeAhead = queuedBuffers;
            }
        }
    }

    // 300000 played bytes give block 2. The number wraps at 256, which does not matter because it
    // is only compared for being different.
    const auto index = static_cast<uint8_t>((GetPlayedBytes() / kBufferBytes) & 0xFF);
    if (index == playingBuffer)
        return;
    // Ending: once only the last queued buffer is left, its end (or the source running out) stops the stream.
    if (state == -4 && queuedBuffers <= 1) {
        if (!endSeen) {
            endSeen = true;
        } else {
            StopSource();
            state = -6;
            endSeen = false;
        }
    }
    if (rateChangePending) {
        // The switch comes when the buffer that ends the track has played, however far ahead it was decoded.
        if (rateChangeAhead > 0)
            --rateChangeAhead;
        // With 3 blocks counted, the first change leaves 2 and the second leaves 1, which sets
        // switchNow; the third change, the end of the last block, makes the switch.
        if (rateChangeAhead <= 1) {
            rateChangePending = false;
            rateChangeAhead = 0;
            switchNow = true;
        }
        if (queuedBuffers > 0)
            --queuedBuffers;
    } else if (switchNow) {
        CStreamDecoder* following = next;
        next = nullptr;
        switchNow = false;
        if (!following) {
            // A later request withdrew the next decoder: the stream drains.
            state = -4;
            playingBuffer = index;
            return;
        }
        state = -7;
        StopSource();
        SetDecoder(following, false, false);
        Play(0, 0, 1.0f);
        return;
    } else if (queuedBuffers > 0) {
        --queuedBuffers;
    }
    playingBuffer = index;
}

bool CStreamChannel::IsPlaying()
{
    const int32_t s = state;
    // Paused, ending and stopping count as playing; prepared and stopped do not. No lock is taken,
    // so the state is read once and all tests see the same value.
    return s == -7 || s == -5 || s == -4 || s == -3 || s == -1;
}

int32_t CStreamChannel::PositionMs()
{
    StreamLockGuard guard(lock);
    const int32_t s = state;
    if (s != -1 && s != -3)
        return s;
    const uint32_t hz = frequency ? frequency : 1;
    // Two bytes a sample make the factor 500 instead of 1000: 44100 bytes at 22050 Hz are 1000 ms.
    // The product is 64-bit because it passes the signed 32-bit range from 4294968 bytes on. A
    // result below zero is cut to 0, or it would be taken for a state code.
    const int64_t ms = static_cast<int64_t>(GetPlayedBytes()) * 500 / hz;
    positionMs = static_cast<int32_t>(std::max<int64_t>(ms, 0));
    positionTime = AudioTimeMs();
    return positionMs;
}

int32_t CStreamChannel::UpdatePosition()
{
    StreamLockGuard guard(lock);
    const int32_t p = PositionMs();
    if (p < 0)
        positionMs = p;
    return p;
}

int16_t CStreamChannel::GetPositionMs()
{
    return static_cast<int16_t>(std::clamp<int32_t>(PositionMs(), INT16_MIN, INT16_MAX));
}

int32_t CStreamChannel::LengthMs()
{
    StreamLockGuard guard(lock);
    return current ? current->GetLengthMs() : -1;
}

int16_t CStreamChannel::GetLengthMs() { return static_cast<int16_t>(std::clamp<int32_t>(LengthMs(), INT16_MIN, INT16_MAX)); }

int32_t CStreamChannel::GetLoadedTrackId()
{
    StreamLockGuard guard(lock);
    return current ? current->GetTrackId() : -1;
}

int32_t CStreamChannel::GetPlayingTrackId()
{
    StreamLockGuard guard(lock);
    if (!current)
        return -1;
    const int32_t s = state;
    // A user track counts in any state. An ordinary one counts while started, playing, ending or
    // stopping, but not when prepared, paused or stopped.
    if (!current->isUserTrack && s != -5 && s != -4 && s != -3 && s != -1)
        return -1;
    return current->GetTrackId();
}

const int32_t* CStreamChannel::GetBeatTable()
{
    StreamLockGuard guard(lock);
    return current ? current->GetBeatTable() : nullptr;
}

// The start position and speed are not used: Tick has already moved the decoder to its start.
void CStreamChannel::Play(int32_t, int32_t loopFlag, float)
{
    StreamLockGuard guard(lock);
    if (!current)
        return;
    if (current->isUserTrack) {
        if (source)
            StopSource();
        OsUserMusicPlay();
        state = -1;
        return;
    }
    if (!source)
        return;
    SetFrequency(static_cast<uint32_t>(current->GetSampleRate()));
    if (state != -7) {
        loop = loopFlag ? 1 : 0;
        if (state == -5) {
            StopSource();
            state = -6;
        }
    }
    state = -1;
    source->SetGainDb(volumeDb);
    source->Play();
}

void CStreamChannel::Stop()
{
    StreamLockGuard guard(lock);
    if (source)
        StopSource();
    state = -5;
    stopWait = 0;
}

void CStreamChannel::SetPitchScale(float scale)
{
    StreamLockGuard guard(lock);
    // A scale of 0 is a pause. With nothing playing the state stays as it is, so a stopped stream
    // does not turn into a paused one.
    if (scale == 0.0f) {
        if (!source || state == -7)
            return;
        if (CAudioSystem::GetRadioStation() == kUserMusicStation && OsUserMusicIsPlaying()) {
            OsUserMusicPause();
            if (!CFrameClock::IsPaused())
                resumeMark = true;
            state = -7;
        } else if (SourcePlaying()) {
            source->Pause();
            state = -7;
        }
        return;
    }
    // The scale applies to the track's own rate, so repeated calls do not add up: 0.5 on 22050 Hz
    // is 11025 each time.
    SetFrequency(static_cast<uint32_t>(static_cast<float>(baseFrequency) * scale));
    if (state == -7) {
        if (resumeMark && CAudioSystem::GetRadioStation() == kUserMusicStation && !OsUserMusicIsPlaying()) {
            OsUserMusicPlay();
        } else if (source) {
            source->SetGainDb(volumeDb);
            source->Play();
        }
        resumeMark = false;
        state = -1;
    }
}

void CStreamChannel::SetVolumeDb(float db)
{
    StreamLockGuard guard(lock);
    CAudioChannel::SetVolumeDb(db);
}

// ---- thread ----------------------------------------------------------------------------------------

CStreamThread::~CStreamThread()
{
    Shutdown();
    Join();
}

bool CStreamThread::Start(CStreamChannel* streamChannel)
{
    channel = streamChannel;
    ownsTable = true;
    requestPending = false;
    failed = false;
    stopRequest = false;
    track = -1;
    nextTrack = -1;
    playingTrack = channel->GetPlayingTrackId();
    stateOrPosition = channel->PositionMs();
    loadedTrack = channel->GetLoadedTrackId();
    lengthMs = channel->LengthMs();
    running = true;
    m_woken = false;
    wake = OsSemaphoreCreate();
    streamLock = OsMutexCreate("StreamMutex");
    pauseLock = OsMutexCreate("StreamPauseMutex");
    channel->lock = streamLock;
    // The locks exist before the thread, which then waits on its semaphore. The pack table is
    // loaded during that wait, so Wake must not come before Start returns.
    thread = OsThreadCreate(&CStreamThread::Run, this, 3, "StreamThread", 0, 2);
    packTable = new CStreamPackTable;
    packTable->Load();
    return true;
}

void CStreamThread::Wake()
{
    running = true;
    m_woken = true;
    OsSemaphorePost(wake);
}

void CStreamThread::Shutdown()
{
    running = false;
    // A thread that was never woken still waits on its semaphore.
    if (thread && !m_woken) {
        m_woken = true;
        OsSemaphorePost(wake);
    }
}

void CStreamThread::Join()
{
    // The loop uses everything freed below, so the thread has to be gone first. Pointers are
    // nulled on the way, which makes a second call do nothing.
    if (thread) {
        OsThreadJoin(thread);
        OsThreadDestroy(thread);
        thread = nullptr;
    }
    if (ownsTable) {
        delete packTable;
        packTable = nullptr;
        ownsTable = false;
    }
    if (channel)
        channel->lock = nullptr;
    channel = nullptr;
    if (streamLock)
        OsMutexDestroy(streamLock);
    if (pauseLock)
        OsMutexDestroy(pauseLock);
    if (wake)
        OsSemaphoreDestroy(wake);
    streamLock = pauseLock = nullptr;
    wake = nullptr;
}

void CStreamThread::Run(void* self)
{
    auto* t = static_cast<CStreamThread*>(self);
    OsSemaphoreWait(t->wake);
    while (t->running) {
        const uint32_t began = AudioTimeMs();
        OsMutexLock(t->streamLock);
        t->Tick();
        t->channel->Service();
        OsMutexUnlock(t->streamLock);
        if (AudioTimeMs() - began <= 1)
            OsSleepMicroseconds(2000);
        // Taken and let go at once: whoever holds the pause lock parks the thread here, where it
        // does not hold the stream lock. Join needs it free as well.
        OsMutexLock(t->pauseLock);
        OsMutexUnlock(t->pauseLock);
    }
}

void CStreamThread::TickLocked()
{
    if (!streamLock || !channel)
        return;
    OsMutexLock(streamLock);
    Tick();
    channel->Service();
    OsMutexUnlock(streamLock);
}

void CStreamThread::RequestTrack(int32_t trackNumber, int32_t next, int32_t start, uint8_t loopFlag,
                                 uint8_t isUser, uint8_t nextUser)
{
    if (IsTrackBlocked(trackNumber) || !streamLock || !channel)
        return;
    OsMutexLock(streamLock);
    // Stop moves a prepared track to -5, a state that GetPlayingTrackId counts. If the same track
    // is asked for again with a following one, Tick therefore finds it loaded and rearms it
    // instead of opening it anew.
    if (channel->state == -2)
        channel->Stop();
    track = trackNumber;
    nextTrack = next;
    startMs = start;
    loop = static_cast<int8_t>(loopFlag);
    trackIsUser = isUser != 0;
    nextIsUser = nextUser != 0;
    requestPending = true;
    OsMutexUnlock(streamLock);
}

int32_t CStreamThread::GetState()
{
    if (failed || !channel)
        return -8;
    return channel->PositionMs();
}

void CStreamThread::SetUserTrackMode(int32_t mode)
{
    if (channel)
        channel->SetUserTrackMode(mode);
}

const int32_t* CStreamThread::GetBeatTable() { return channel ? channel->GetBeatTable() : nullptr; }

void CStreamThread::RefreshCache()
{
    playingTrack = channel->GetPlayingTrackId();
    stateOrPosition = channel->PositionMs();
    loadedTrack = channel->GetLoadedTrackId();
    lengthMs = channel->LengthMs();
}

CStreamDecoder* CStreamThread::MakeDecoder(int32_t number, bool user)
{
    CStreamDecoder* decoder = nullptr;
    if (user) {
        decoder = CUserMusicLibrary::CreateDecoder(number);
    } else if (packTable) {
        CStreamSource* source = packTable->OpenTrack(number);
        if (source)
            decoder = new CMp3StreamDecoder(source);
    }
    // A decoder that cannot open counts as no decoder, so callers need to test for null only.
    if (decoder && !decoder->Open()) {
        delete decoder;
        decoder = nullptr;
    }
    return decoder;
}

void CStreamThread::Tick()
{
    channel->UpdatePosition();
    if (stopRequest) {
        stopRequest = false;
        channel->Stop();
    }
    if (!requestPending) {
        if (failed)
            return;
        RefreshCache();
        // The silence padded after a short track would play on: 1200 ms of sound sit in a block of
        // about 3.3 s at 22050 Hz. The stop is carried out on the next pass.
        if (channel->current && !channel->current->isUserTrack && lengthMs < stateOrPosition &&
            channel->shortTrack)
            stopRequest = true;
        return;
    }
    const int32_t wanted = track, following = nextTrack, start = startMs;
    const bool wantedIsUser = trackIsUser, followingIsUser = nextIsUser, loopFlag = loop != 0;
    requestPending = false;

    CStreamDecoder* nextDecoder = nullptr;
    if (following == -1) {
        channel->SetNextDecoder(nullptr);
    } else {
        nextDecoder = MakeDecoder(following, followingIsUser);
        // With a following track named and the wanted one already running, just what comes next is
        // changed and the sound is not restarted.
        if (channel->GetPlayingTrackId() == wanted) {
            if (nextDecoder)
                channel->SetNextDecoder(nextDecoder);
            channel->Rearm();
            if (failed)
                loadedTrack = playingTrack = following;
            else
                RefreshCache();
            return;
        }
    }
    if (CStreamDecoder* decoder = MakeDecoder(wanted, wantedIsUser)) {
        const int32_t length = decoder->GetLengthMs();
        // The start wraps within the track: 250000 ms in one of 180000 ms begins at 70000. A
        // length of 0 or less is not divided by.
        decoder->SeekMs(length > 0 ? start % length : start);
        // Set before SetDecoder, whose first fill may already splice it in.
        channel->SetNextDecoder(nextDecoder);
        channel->SetDecoder(decoder, loopFlag, true);
        failed = false;
        RefreshCache();
        return;
    }
    // The wanted track did not open, so the following one takes its place from its beginning. An
    // older waiting decoder is dropped first, or it would come next.
    channel->SetNextDecoder(nullptr);
    if (nextDecoder) {
        channel->SetDecoder(nextDecoder, loopFlag, true);
        failed = false;
        RefreshCache();
        return;
    }
    // Nothing opened: GetState gives -8 until a request succeeds, and Tick leaves the ids set here
    // alone in the meantime.
    failed = true;
    loadedTrack = playingTrack = following == -1 ? wanted : following;
}
