/*
 * Counts the user's own tracks, makes decoders for them and picks the next one by play mode. Init
 * has to run first, and the last index lives in the front-end options, so picks continue from it.
 */
#include "Code/audio/UserMusicLibrary.h"

#include <algorithm>

#include "Code/audio/AudioDevice.h"
#include "Code/frontend/FrontEndOptions.h"
#include "OS/OsUserMusic.h"

namespace {

// Redraws of a random index that keep hitting the last one; after that many the following index is taken.
constexpr int32_t kMaxRedraws = 64;

} // namespace

void CUserMusicLibrary::Init()
{
    OsUserMusicSetPlaylist(kPlaylistName);
    const int32_t count = OsUserMusicTrackCount();
    // A negative count is treated as no tracks.
    trackCount = static_cast<uint16_t>(count > 0 ? count : 0);
    available = trackCount != 0;
}

CStreamDecoder* CUserMusicLibrary::CreateDecoder(int32_t index)
{
    if (!available || OsUserMusicTrackCount() < 1)
        return nullptr;
    return new CUserTrackDecoder(index);
}

int32_t CUserMusicLibrary::PickNextTrack()
{
    if (!available || trackCount == 0)
        return -1;
    const int32_t count = trackCount;
    const int32_t last = CFrontEndOptions::lastUserTrack;
    int32_t index = -1;
    switch (GetPlayMode()) {
    case 0:
    case 1:
        index = AudioRandomInt(0, count - 1);
        if (index >= count)
            index = count - 1;
        // A single track may repeat, so redrawing needs at least two.
        for (int32_t draws = 0; count >= 2 && index == last && draws < kMaxRedraws; ++draws)
            index = std::min(AudioRandomInt(0, count - 1), count - 1);
        // Taking the neighbour guarantees a change: with 5 tracks, last 4 gives 0.
        if (count >= 2 && index == last)
            index = (last + 1) % count;
        break;
    case 2:
        // No last track (-1) starts at 0, and the end wraps round.
        index = ((last < 0 ? -1 : last) + 1) % count;
        break;
    default:
        return -1;
    }
    CFrontEndOptions::lastUserTrack = static_cast<int16_t>(index);
    return index;
}

void CUserMusicLibrary::SetLastTrack(int32_t index)
{
    // Here -1 means no track and keeps the stored index.
    if (index != -1)
        CFrontEndOptions::lastUserTrack = static_cast<int16_t>(index);
}

int32_t CUserMusicLibrary::GetPlayMode() { return CFrontEndOptions::userPlayMode; }
