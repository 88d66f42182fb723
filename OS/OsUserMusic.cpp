/*
 * Plays MP3 playlists through one of two HostPlayer objects, chosen by g_mode, over globals shared
 * under g_mutex. OsUserMusicSetPlaylist reads the library from disk and must find a playlist
 * before play has anything to open. Play, pause and stop mostly change playbackState, while
 * OsUserMusicReadPcm does the decoding and moves on when an item ends. The helpers that touch the
 * shared state take no lock and expect the caller to hold it. Library changes are found by
 * comparing a text signature of the folder tree.
 */
#include "OS/OsUserMusic.h"

#include <mpg123.h>
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "OS/OsHostPaths.h"
#include "OS/OsRandom.h"
#include "OS/OsThread.h"
#include "OS/OsUserMusicHooks.h"

const char* const kUserMusicLibraryFolder = "Music";

namespace {

constexpr int32_t kMaxRedraws = 5;
constexpr double kLibraryCheckInterval = 1.0;

struct Playlist {
    std::string name;
    std::vector<std::string> tracks;   // host paths
};

// The once flag is shared by the players and OsMp3DecoderInit; a thread that arrives during the
// first call waits until it is done.
void InitDecoderLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
}

// The host's media player: one item open at a time, decoded on demand.
struct HostPlayer {
    // The values index g_playlist->tracks, so they are meaningful only with the playlist they were
    // built from. The queue mode's player leaves this empty.
    std::vector<int32_t> queue;   // playlist indices, in play order (system player)
    int32_t position = 0;         // index into queue of the now-playing item
    std::string itemPath;
    int32_t itemTrack = -1;
    // Owned by the player. Null means not opened yet, ended, closed or failed; itemFailed tells
    // the last case apart.
    mpg123_handle* decoder = nullptr;
    bool itemFailed = false;      // the item could not be opened: it does not play
    int32_t playbackState = 0;    // 0 stopped, 1 playing, 2 paused
    float gain = 1.0f;

    ~HostPlayer() { CloseItem(); }

    // Path, track and itemFailed stay as they are, so a closed item can still be identified.
    // Calling it twice is harmless.
    void CloseItem()
    {
        if (decoder) {
            mpg123_close(decoder);
            mpg123_delete(decoder);
            decoder = nullptr;
        }
    }

    void SetItem(const std::string& path, int32_t track)
    {
        CloseItem();
        itemPath = path;
        itemTrack = track;
        // Assumed failed until the decoder is open, so the early returns below need no extra
        // bookkeeping.
        itemFailed = true;
        InitDecoderLibrary();
        int err = MPG123_OK;
        mpg123_handle* h = mpg123_new(nullptr, &err);
        if (!h)
            return;
        mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_FORCE_STEREO, 0.0);
        // Clears the accepted output formats so that the one set next is the only one left. The
        // byte arithmetic in Decode depends on 16-bit stereo, and mono files are forced to two
        // channels by the flag above.
        mpg123_format_none(h);
        if (mpg123_format(h, kUserMusicSampleRate, MPG123_STEREO, MPG123_ENC_SIGNED_16) != MPG123_OK ||
            mpg123_open(h, path.c_str()) != MPG123_OK) {
            mpg123_delete(h);
            return;
        }
        decoder = h;
        itemFailed = false;
    }

    // Decodes up to `frames` frames; false at the end of the item (or on a decoding error).
    bool Decode(int16_t* out, int32_t frames, int32_t* written)
    {
        *written = 0;
        if (!decoder)
            return false;
        // A frame is 2 channels of 2 bytes, so 1024 frames ask for 4096 bytes.
        size_t bytesWanted = static_cast<size_t>(frames) * kUserMusicChannels * sizeof(int16_t);
        unsigned char* dst = reinterpret_cast<unsigned char*>(out);
        size_t total = 0;
        // A read may deliver less than asked, so it repeats until the buffer is full. The guard
        // bounds the reads in one call; running into it still returns true, with fewer frames
        // written.
        for (int guard = 0; total < bytesWanted && guard < 64; ++guard) {
            size_t done = 0;
            const int r = mpg123_read(decoder, dst + total, bytesWanted - total, &done);
            total += done;
            // A new-format result announces the output format and is not an error, so reading goes
            // on.
            if (r == MPG123_OK || r == MPG123_NEW_FORMAT)
                continue;
            *written = static_cast<int32_t>(total / (kUserMusicChannels * sizeof(int16_t)));
            // The frames decoded before the end are already counted in written, so the caller can
            // still play the tail of the item.
            CloseItem();
            return false;
        }
        *written = static_cast<int32_t>(total / (kUserMusicChannels * sizeof(int16_t)));
        return true;
    }
};

// Not recursive: code that holds it must not call a public function that locks it again.
std::mutex g_mutex;
uint8_t g_mode = 1;
char g_playlistName[kUserMusicNameSize] = {};
std::unique_ptr<Playlist> g_playlist;
int32_t g_trackCount = 0;
std::unique_ptr<HostPlayer> g_systemPlayer;
// The item that was playing when the system player was paused; the next play in that mode uses it
// up.
std::string g_savedItem;
int32_t g_savedTrack = -1;
std::unique_ptr<HostPlayer> g_queuePlayer;   // the queue mode's own player
int32_t g_lastTrack = -1;
float g_volume = 1.0f;
uint8_t g_observingLibrary = 0;
std::string g_librarySignature;
// Far enough in the past that the first service call checks at once.
double g_lastLibraryCheck = -1e9;

// Demands at least one character before the extension: "a.MP3" passes, ".mp3" alone does not.
bool HasMp3Extension(const std::string& name)
{
    return name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".mp3") == 0;
}

// Every playlist of the library, in library order; `signature` describes the whole library for change checks.
std::vector<Playlist> ReadLibrary(std::string* signature)
{
    std::vector<Playlist> lists;
    const std::string& user = OsHostGetFolders().userFolder;
    if (user.empty())
        return lists;
    std::error_code ec;
    const std::filesystem::path root = std::filesystem::path(user) / kUserMusicLibraryFolder;
    // The error-code overloads make a missing or unreadable folder end the loop instead of
    // throwing, which leaves the list empty or short.
    for (std::filesystem::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e2;
        if (!it->is_directory(e2))
            continue;
        Playlist p;
        p.name = it->path().filename().string();
        for (std::filesystem::directory_iterator t(it->path(), e2), tend; !e2 && t != tend; t.increment(e2)) {
            std::error_code e3;
            if (t->is_regular_file(e3) && HasMp3Extension(t->path().filename().string()))
                p.tracks.push_back(t->path().string());
        }
        // Directory iteration has no defined order. Sorting keeps track indices stable between
        // reads and stops the signature from changing when the files have not.
        std::sort(p.tracks.begin(), p.tracks.end());
        lists.push_back(std::move(p));
    }
    std::sort(lists.begin(), lists.end(), [](const Playlist& a, const Playlist& b) { return a.name < b.name; });
    // A playlist "Rock" with one track gives the line "Rock" followed by a line with a space and
    // the track's path. Added, removed or renamed entries change the text; a file rewritten under
    // the same name does not.
    if (signature) {
        signature->clear();
        for (const Playlist& p : lists) {
            *signature += p.name + "\n";
            for (const std::string& t : p.tracks)
                *signature += " " + t + "\n";
        }
    }
    return lists;
}

void CopyName(const char* name)
{
    // The caller may pass back the pointer from OsUserMusicPlaylistName, and snprintf must not
    // copy a buffer onto itself.
    if (name == g_playlistName)
        return;
    std::snprintf(g_playlistName, sizeof g_playlistName, "%s", name);
}

// Needs a non-null g_playlist; gives -1 when it has no tracks. A draw equal to the last one is
// repeated up to kMaxRedraws times, so a repeat is unlikely but possible: with two tracks and even
// draws, all six must hit the old one, 1 chance in 64. A single track is accepted at once.
int32_t DrawTrack()
{
    const int32_t count = static_cast<int32_t>(g_playlist->tracks.size());
    if (count <= 0)
        return -1;
    int32_t index = OsRandom() % count;
    for (int32_t redraws = 0; index == g_lastTrack && redraws < kMaxRedraws && count > 1; ++redraws)
        index = OsRandom() % count;
    g_lastTrack = index;
    return index;
}

void ApplyVolume(bool force, float volume)
{
    if (g_mode == 0)
        return;
    // Callers force the volume after opening an item because a new player starts at gain 1. With
    // g_volume at 0.5, an unforced call with 0.5 would return here and leave the new player at
    // full gain.
    if (volume == g_volume && !force)
        return;
    if (!g_queuePlayer)
        return;
    // The audio mix of the current item: every track at this volume from time zero.
    g_queuePlayer->gain = volume;
    g_volume = volume;
}

// The queue player's `trackFinished`.
void TrackFinished()
{
    // The playlist may have been dropped while the player was still on its last item; then no new
    // item is opened.
    if (!g_playlist || !g_queuePlayer)
        return;
    const int32_t index = DrawTrack();
    if (index < 0)
        return;
    g_queuePlayer->SetItem(g_playlist->tracks[static_cast<size_t>(index)], index);
    ApplyVolume(true, g_volume);
    g_queuePlayer->playbackState = 1;
}

// The system player moves on through its queue; items that do not open are passed over, once round at most.
void SystemPlayerNext()
{
    // Needs both the system player and g_playlist, with queue indices that fit the playlist.
    HostPlayer& p = *g_systemPlayer;
    const int32_t n = static_cast<int32_t>(p.queue.size());
    for (int32_t tries = 0; tries < n; ++tries) {
        // Wraps at the end: with 3 items, position 2 goes to 0. The current item is tried last, so
        // a queue of one item plays again.
        p.position = (p.position + 1) % n;
        const int32_t track = p.queue[static_cast<size_t>(p.position)];
        p.SetItem(g_playlist->tracks[static_cast<size_t>(track)], track);
        if (!p.itemFailed)
            return;
    }
    // A full round found nothing that opens, so playback stops instead of trying again on the next
    // read.
    p.CloseItem();
    p.playbackState = 0;
}

void SystemPlayerOpenNowPlaying()
{
    HostPlayer& p = *g_systemPlayer;
    if (p.queue.empty() || !g_playlist)
        return;
    const int32_t track = p.queue[static_cast<size_t>(p.position)];
    p.SetItem(g_playlist->tracks[static_cast<size_t>(track)], track);
}

} // namespace

void OsMp3DecoderInit() { InitDecoderLibrary(); }

void OsUserMusicSetMode(uint8_t mode)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_mode = mode ? 1 : 0;
}

uint8_t OsUserMusicMode()
{
    return g_mode;
}

void OsUserMusicSetPlaylist(const char* name)
{
    if (!name)
        return;
    std::lock_guard<std::mutex> lock(g_mutex);
    CopyName(name);
    std::string signature;
    std::vector<Playlist> lists = ReadLibrary(&signature);
    // The first call records what the library looks like now. Later calls keep that baseline, so a
    // change that has not been noticed yet is still reported by OsUserMusicCheckLibrary.
    if (!g_observingLibrary) {
        g_observingLibrary = 1;
        g_librarySignature = signature;
    }
    for (Playlist& p : lists) {
        std::printf("%s\n", p.name.c_str());
        // Folder names match without regard to case, and the first match in library order wins.
        if (strcasecmp(p.name.c_str(), g_playlistName) != 0)
            continue;
        const int32_t count = static_cast<int32_t>(p.tracks.size());
        if (g_trackCount == count && g_playlistName[0])
            return;
        g_playlist = std::make_unique<Playlist>(std::move(p));
        g_trackCount = count;
        // Queue mode needs no play order. A queue player that already exists keeps its current
        // item, and the new playlist is used from the next draw on.
        if (g_mode == 1)
            return;
        if (!g_systemPlayer)
            g_systemPlayer = std::make_unique<HostPlayer>();
        // The playlist becomes the queue, shuffled by songs.
        HostPlayer& sp = *g_systemPlayer;
        sp.queue.resize(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i)
            sp.queue[static_cast<size_t>(i)] = i;
        // Fisher-Yates shuffle: each place from the last down to the second swaps with a random
        // place at or before it. With 3 tracks, i is 2 and picks from 0..2, then 1 and picks from
        // 0..1.
        for (int32_t i = count - 1; i > 0; --i)
            std::swap(sp.queue[static_cast<size_t>(i)], sp.queue[static_cast<size_t>(OsRandom() % (i + 1))]);
        sp.position = 0;
        sp.CloseItem();
        sp.itemTrack = -1;
        // With an empty path, a pause before the next item opens does not save the old one.
        sp.itemPath.clear();
        return;
    }
    g_playlist.reset();
    // No track count equals -1, so the next playlist that is found gets loaded.
    g_trackCount = -1;
}

const char* OsUserMusicPlaylistName()
{
    return g_playlistName;
}

int32_t OsUserMusicTrackCount()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_mode == 1)
        return g_playlist ? static_cast<int32_t>(g_playlist->tracks.size()) : 0;
    // In system-player mode this only tells whether a player exists; it does not count tracks.
    return g_systemPlayer ? 1 : 0;
}

void OsUserMusicPlay()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_mode == 1) {
        if (!g_playlist)
            return;
        // A player that still exists resumes its item where it was paused. After a stop there is
        // none, so a random track is drawn; an empty playlist leaves no player behind.
        if (!g_queuePlayer) {
            const int32_t index = DrawTrack();
            if (index < 0)
                return;
            g_queuePlayer = std::make_unique<HostPlayer>();
            g_queuePlayer->SetItem(g_playlist->tracks[static_cast<size_t>(index)], index);
            ApplyVolume(true, g_volume);
        }
        g_queuePlayer->playbackState = 1;
        return;
    }
    if (!g_systemPlayer)
        return;
    HostPlayer& sp = *g_systemPlayer;
    if (!g_savedItem.empty()) {
        // When the paused item is still the current one, its decoder is kept and playback goes on
        // from the same place. Otherwise the item is reopened from its beginning, and position is
        // moved to its track so that the queue continues from there.
        if (sp.itemPath != g_savedItem) {
            auto it = std::find(sp.queue.begin(), sp.queue.end(), g_savedTrack);
            if (it != sp.queue.end())
                sp.position = static_cast<int32_t>(it - sp.queue.begin());
            sp.SetItem(g_savedItem, g_savedTrack);
        }
        g_savedItem.clear();
        g_savedTrack = -1;
    }
    // Covers a first play, a play after stop and an item that failed before, which gets another
    // attempt here.
    if (!sp.decoder && !sp.queue.empty())
        SystemPlayerOpenNowPlaying();
    if (!sp.queue.empty())
        sp.playbackState = 1;
}

bool OsUserMusicIsPlaying()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_mode == 1)
        return g_queuePlayer && g_queuePlayer->playbackState == 1;
    return g_systemPlayer && g_systemPlayer->playbackState == 1;
}

void OsUserMusicPause()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_mode == 1) {
        if (g_queuePlayer)
            g_queuePlayer->playbackState = 2;
        return;
    }
    if (!g_systemPlayer)
        return;
    // Only a playing item is saved, so a second pause does not overwrite what the first one
    // stored.
    if (g_systemPlayer->playbackState == 1 && !g_systemPlayer->itemPath.empty()) {
        g_savedItem = g_systemPlayer->itemPath;
        g_savedTrack = g_systemPlayer->itemTrack;
    }
    g_systemPlayer->playbackState = 2;
}

void OsUserMusicStop()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_playlist)
        return;
    if (g_mode == 0) {
        if (g_systemPlayer) {
            g_systemPlayer->playbackState = 0;
            g_systemPlayer->CloseItem();   // a later play starts the now-playing item from its beginning
        }
        return;
    }
    // Destroying the player also closes its decoder and forgets the track, so the next play draws
    // anew.
    g_queuePlayer.reset();
}

void OsUserMusicSetVolume(bool force, float volume)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    ApplyVolume(force, volume);
}

void OsUserMusicRandomTrack()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_playlist || g_playlist->tracks.empty())
        return;
    if (g_mode == 1) {
        if (!g_queuePlayer || g_queuePlayer->playbackState != 1)
            return;
        // The index cannot be -1 here, because an empty playlist was turned away above.
        const int32_t index = DrawTrack();
        g_queuePlayer->SetItem(g_playlist->tracks[static_cast<size_t>(index)], index);
        ApplyVolume(true, g_volume);
        g_queuePlayer->playbackState = 1;
        return;
    }
    if (!g_systemPlayer || g_systemPlayer->playbackState != 1 || g_systemPlayer->queue.empty())
        return;
    HostPlayer& sp = *g_systemPlayer;
    const int32_t track = OsRandom() % static_cast<int32_t>(g_playlist->tracks.size());
    // Moving position to the drawn track lets the queue go on from it: with the queue 2, 0, 1 and
    // track 0 drawn, position becomes 1 and track 1 follows.
    auto it = std::find(sp.queue.begin(), sp.queue.end(), track);
    if (it != sp.queue.end())
        sp.position = static_cast<int32_t>(it - sp.queue.begin());
    sp.SetItem(g_playlist->tracks[static_cast<size_t>(track)], track);
}

void OsUserMusicStopObservingLibrary()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // The next OsUserMusicSetPlaylist turns observing on again, with a fresh baseline.
    g_observingLibrary = 0;
}

// Holds the lock while it decodes, so control calls from other threads wait until the buffer is
// done. It may return fewer frames than asked; the rest of the buffer is left untouched.
int32_t OsUserMusicReadPcm(int16_t* out, int32_t frames)
{
    if (!out || frames <= 0)
        return 0;
    std::lock_guard<std::mutex> lock(g_mutex);
    HostPlayer* p = g_mode == 1 ? g_queuePlayer.get() : g_systemPlayer.get();
    if (!p || p->playbackState != 1)
        return 0;
    // The system player can be in the playing state with no item open, for instance after its
    // queue was rebuilt.
    if (p == g_systemPlayer.get() && !p->decoder && !p->itemFailed && !p->queue.empty())
        SystemPlayerOpenNowPlaying();

    int32_t written = 0;
    // Each pass ends an item at most once; a playlist of empty or broken files cannot spin here.
    const int32_t maxItems = (g_playlist ? static_cast<int32_t>(g_playlist->tracks.size()) : 0) + 1;
    // With 3 tracks maxItems is 4, which allows at most 5 passes. If 1000 frames are wanted and
    // the item ends after 300, the next pass asks the following item for 700 and writes them from
    // sample 600 on.
    for (int32_t items = 0; written < frames && items <= maxItems && p->playbackState == 1; ++items) {
        if (p->itemFailed)
            break;   // an item that does not open does not play; nothing retries
        int32_t got = 0;
        const bool more = p->Decode(out + written * kUserMusicChannels, frames - written, &got);
        // Scales only the samples of this pass, since earlier ones already have their gain.
        // Clamping stops loud samples from wrapping: 20000 at gain 2 becomes 32767.
        if (p->gain != 1.0f)
            for (int32_t i = written * kUserMusicChannels; i < (written + got) * kUserMusicChannels; ++i)
                out[i] = static_cast<int16_t>(std::clamp(out[i] * p->gain, -32768.0f, 32767.0f));
        written += got;
        if (more)
            continue;
        // Both branches open the next item in the same player object, so p stays valid for the
        // next pass.
        if (p == g_queuePlayer.get())
            TrackFinished();
        else if (g_playlist && !p->queue.empty())
            SystemPlayerNext();
        else
            p->playbackState = 0;
    }
    return written;
}

void OsUserMusicService()
{
    const double now = OsTimeSeconds();
    // Reading the library walks the folder tree on disk, so calls within the interval return
    // before that.
    if (now - g_lastLibraryCheck < kLibraryCheckInterval)
        return;
    g_lastLibraryCheck = now;
    OsUserMusicCheckLibrary();
}

void OsUserMusicCheckLibrary()
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_observingLibrary)
            return;
        std::string signature;
        ReadLibrary(&signature);
        if (signature == g_librarySignature)
            return;
        // Stored before the notice goes out, so one change is reported once.
        g_librarySignature = signature;
    }
    // Called after the inner block has released g_mutex: a handler that calls back into the
    // functions here would otherwise block on the lock its own thread holds.
    OsViewControllerPlaylistChanged();
}

int32_t OsUserMusicCurrentTrack()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const HostPlayer* p = g_mode == 1 ? g_queuePlayer.get() : g_systemPlayer.get();
    // The index survives the closing of an item, so a stopped system player still reports its last
    // track.
    return p ? p->itemTrack : -1;
}

void OsUserMusicReset()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_mode = 1;
    g_playlistName[0] = '\0';
    g_playlist.reset();
    g_trackCount = 0;
    // Dropping the players closes their decoders; the decoder library itself stays initialised.
    g_systemPlayer.reset();
    g_savedItem.clear();
    g_savedTrack = -1;
    g_queuePlayer.reset();
    g_lastTrack = -1;
    g_volume = 1.0f;
    g_observingLibrary = 0;
    g_librarySignature.clear();
    g_lastLibraryCheck = -1e9;
}
