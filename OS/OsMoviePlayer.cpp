/*
 * Plays a movie as a timed state machine rather than as pictures. A request flag leads
 * ServeRequests to moviePlay, which replaces the player and enters PREPARING; the next Update
 * settles the status from the length read out of the MP4 boxes, and later Updates add elapsed time
 * until the movie loops or finishes. Stopping, skipping and finishing all delete the player and
 * return the state to NONE. The texts are kept apart from the player, so they can be set before a
 * movie starts, but the label is shown only while the state is not NONE.
 */
#include "OS/OsMoviePlayer.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "OS/OsFile.h"
#include "OS/OsInput.h"
#include "OS/OsMoviePlayerHooks.h"
#include "OS/OsUtf8.h"

namespace {

// Total number of boxes one duration read may examine, over both searches, so a file packed with
// tiny boxes cannot keep the caller busy.
constexpr int32_t kMaxBoxes = 4096;

// Big-endian fields of an MP4 file, read through the file layer with the remaining length checked.
class BoxReader {
public:
    explicit BoxReader(OsFile* f) : m_file(f) {}
    bool Read(int64_t at, void* out, int32_t length)
    {
        // The range is checked in 64 bits before the position is narrowed for the seek.
        return at >= 0 && at + length <= Size() && OsFileSeek(m_file, static_cast<int32_t>(at)) == OS_FILE_OK &&
               OsFileRead(m_file, out, length) == OS_FILE_OK;
    }
    bool U32(int64_t at, uint32_t* v)
    {
        uint8_t b[4];
        if (!Read(at, b, 4))
            return false;
        *v = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
        return true;
    }
    bool U64(int64_t at, uint64_t* v)
    {
        uint32_t hi, lo;
        if (!U32(at, &hi) || !U32(at + 4, &lo))
            return false;
        *v = (uint64_t(hi) << 32) | lo;
        return true;
    }
    int64_t Size() const { return OsFileSize(m_file); }

private:
    OsFile* m_file;
};

// Finds the box of `type` among the boxes in [begin, end); its contents' range goes to the outputs.
bool FindBox(BoxReader& r, int64_t begin, int64_t end, const char* type, int64_t* outBegin, int64_t* outEnd,
             int32_t* budget)
{
    for (int64_t at = begin; at + 8 <= end;) {
        // The budget belongs to the caller and carries on from one search to the next.
        if (--*budget < 0)
            return false;
        uint32_t size32;
        char name[4];
        if (!r.U32(at, &size32) || !r.Read(at + 4, name, 4))
            return false;
        int64_t header = 8;
        uint64_t size = size32;
        // A 32-bit size of 1 means that the real size follows as 64 bits, making the header 16
        // bytes; 0 means that the box runs to the end of the enclosing range.
        if (size32 == 1) {
            if (!r.U64(at + 8, &size))
                return false;
            header = 16;
        } else if (size32 == 0) {
            size = static_cast<uint64_t>(end - at);
        }
        // Sizes include the header, so a smaller one is malformed and could leave the loop
        // standing still. With the upper check, a box cannot reach outside its parent either.
        if (size < static_cast<uint64_t>(header) || size > static_cast<uint64_t>(end - at))
            return false;
        if (std::memcmp(name, type, 4) == 0) {
            *outBegin = at + header;
            *outEnd = at + static_cast<int64_t>(size);
            return true;
        }
        // Steps over the contents to the next sibling: a 32-byte box at 0 puts the next header at
        // 32. Nested boxes are reached only by searching again within the range found.
        at += static_cast<int64_t>(size);
    }
    return false;
}

} // namespace

bool OsMovieReadDuration(const char* name, double* outSeconds)
{
    OsFile* f = nullptr;
    if (!name || OsFileOpen(OS_FILE_DATA, &f, name, OS_FILE_READ) != OS_FILE_OK)
        return false;
    BoxReader r(f);
    int32_t budget = kMaxBoxes;
    int64_t moovBegin, moovEnd, mvhdBegin, mvhdEnd;
    // The second search depends on the range set by the first, so the short circuit also keeps
    // unset bounds from being read.
    bool ok = FindBox(r, 0, r.Size(), "moov", &moovBegin, &moovEnd, &budget) &&
              FindBox(r, moovBegin, moovEnd, "mvhd", &mvhdBegin, &mvhdEnd, &budget);
    uint32_t versionFlags = 0, timescale = 0;
    uint64_t duration = 0;
    if (ok && r.U32(mvhdBegin, &versionFlags)) {
        // Version 1 stores its two leading times as 64 bits, which puts the timescale at 4 + 8 + 8
        // = 20 and a 64-bit duration at 24. Otherwise they take 4 bytes each, giving 12 and 16.
        if ((versionFlags >> 24) == 1) {
            ok = mvhdBegin + 32 <= mvhdEnd && r.U32(mvhdBegin + 20, &timescale) && r.U64(mvhdBegin + 24, &duration);
        } else {
            uint32_t d32 = 0;
            ok = mvhdBegin + 20 <= mvhdEnd && r.U32(mvhdBegin + 12, &timescale) && r.U32(mvhdBegin + 16, &d32);
            duration = d32;
        }
    } else {
        ok = false;
    }
    OsFileClose(f);
    // The duration counts timescale units, so 9000 at 600 per second gives 15.0 seconds. A zero
    // timescale is refused before the division, and the output is left untouched on failure.
    if (!ok || timescale == 0)
        return false;
    *outSeconds = static_cast<double>(duration) / timescale;
    return true;
}

IOSMoviePlayer::IOSMoviePlayer() = default;

IOSMoviePlayer::~IOSMoviePlayer()
{
    delete m_player;
}

void IOSMoviePlayer::RequestMovie(const char* name, bool skippable, bool loops, float volume)
{
    m_requestedName = name ? name : "";
    m_requestedSkippable = skippable;
    m_requestedLoops = loops;
    m_requestedVolume = volume;
    // Raised last: a thread that sees the flag set also sees the request fields written before it.
    request_PlayMovie.store(1);
}

void IOSMoviePlayer::ServeRequests()
{
    // Play is served before stop, so when both flags are up in one pass the movie ends up stopped.
    if (request_PlayMovie.load())
        playRequestedMovie();
    if (request_StopMovie.load())
        movieStop();
}

void IOSMoviePlayer::playRequestedMovie()
{
    moviePlay(m_requestedName.c_str(), m_requestedSkippable, m_requestedLoops, m_requestedVolume);
    request_PlayMovie.store(0);
}

// Tries the name as given, then with ".m4v" added. A null name or a file that cannot be opened
// returns before the old player is released, so a movie already running carries on.
void IOSMoviePlayer::moviePlay(const char* name, bool skippable, bool loops, float volume)
{
    OsMovieClearPausedByPlatform();
    if (!name)
        return;
    std::string file = name;
    OsFile* f = nullptr;
    if (OsFileOpen(OS_FILE_DATA, &f, file.c_str(), OS_FILE_READ) != OS_FILE_OK) {
        char withExtension[512];
        std::snprintf(withExtension, sizeof withExtension, "%s.m4v", name);
        file = withExtension;
        if (OsFileOpen(OS_FILE_DATA, &f, file.c_str(), OS_FILE_READ) != OS_FILE_OK)
            return;
    }
    // The open only proved that the file exists; the length is read later through a separate open.
    OsFileClose(f);
    const std::string path = OsResolvePath(OS_FILE_DATA, file.c_str(), OS_FILE_READ);

    m_movieShowing.store(true);
    ReleasePlayer();
    m_player = new HostMoviePlayer();
    m_player->path = path;
    // The item's status is settled at the next refresh, as the platform's player reports it later.
    if (!OsMovieReadDuration(file.c_str(), &m_player->durationSeconds))
        m_player->durationSeconds = -1.0;

    float physWidth, physHeight, scale;
    OsMovieViewMetrics(&physWidth, &physHeight, &scale);
    // The rectangle was given in pixels and the layer is placed in points: a width of 640 at scale
    // 2 becomes 320. A scale of zero or less takes the other branch rather than dividing.
    if (m_hasMovieRect && scale > 0.0f) {
        m_player->aspectFit = true;
        m_player->layerFrame = {m_movieRect.x / scale, m_movieRect.y / scale, m_movieRect.width / scale,
                                m_movieRect.height / scale};
    } else {
        m_player->aspectFit = true;   // the default gravity
        m_player->layerFrame = {0.0f, 0.0f, physHeight, physWidth};
    }
    m_skippable = skippable;
    m_loops = loops;
    m_volume = volume;
    if (volume < 1.0f)
        m_player->volume = volume;   // the audio mix of every audio track from time zero
    m_movieState = MOVIE_STATE_PREPARING;
    // Negative means no earlier update, so time from before this movie is not counted as play
    // time.
    m_lastUpdate = -1.0;
}

// On failure the player is deleted before this returns, so a caller must not use m_player
// afterwards without checking it again.
void IOSMoviePlayer::observeStatus(int32_t status)
{
    if (!m_player)
        return;
    m_player->status = status;
    if (status == MOVIE_PLAYER_READY) {
        m_player->playing = true;
        m_movieState = MOVIE_STATE_PLAYING;
    } else if (status == MOVIE_PLAYER_FAILED) {
        // A movie that cannot play ends at once rather than leaving the caller waiting for it.
        moviePlayBackDidFinish();
    }
}

void IOSMoviePlayer::Update(double nowSeconds)
{
    const double last = m_lastUpdate;
    // Stored even while paused or without a player, so the time spent paused is not added in one
    // jump on resuming.
    m_lastUpdate = nowSeconds;
    if (!m_player)
        return;
    if (m_player->status == MOVIE_PLAYER_UNKNOWN) {
        // An unreadable length (-1) and a zero length both count as failure, which also keeps a
        // zero divisor away from the loop's remainder below.
        observeStatus(m_player->durationSeconds > 0.0 ? MOVIE_PLAYER_READY : MOVIE_PLAYER_FAILED);
        return;
    }
    if (!m_player->playing || last < 0.0 || nowSeconds <= last)
        return;
    m_player->playTime += nowSeconds - last;
    if (m_player->playTime < m_player->durationSeconds)
        return;
    // The remainder keeps the overshoot: a 10 second movie that reaches 10.5 restarts at 0.5, even
    // if one long step spans several loops.
    if (m_loops)
        m_player->playTime = std::fmod(m_player->playTime, m_player->durationSeconds);
    else
        moviePlayBackDidFinish();
}

void IOSMoviePlayer::moviePause(bool pause)
{
    // Has no effect while PREPARING; the movie still starts when its status becomes ready.
    if (m_movieState == MOVIE_STATE_PLAYING && m_player)
        m_player->playing = !pause;
}

void IOSMoviePlayer::ReleasePlayer()
{
    delete m_player;
    m_player = nullptr;
}

void IOSMoviePlayer::movieStop()
{
    request_StopMovie.store(1);
    OsMovieClearPausedByPlatform();
    if (m_player) {
        // Must come before the state returns to NONE, because DisplayMovieText ignores calls when
        // no movie is active and the label would stay up.
        DisplayMovieText(false);
        ReleasePlayer();
        m_movieShowing.store(false);
    }
    m_movieState = MOVIE_STATE_NONE;
    request_StopMovie.store(0);
}

void IOSMoviePlayer::moviePlayBackDidFinish()
{
    OsMovieClearPausedByPlatform();
    if (m_player) {
        DisplayMovieText(false);
        ReleasePlayer();
        m_movieShowing.store(false);
    }
    m_movieState = MOVIE_STATE_NONE;
    m_textShown = false;
    // No finger stays held across the movie.
    OsTouchReleaseAllSlots();
}

void IOSMoviePlayer::moviePlayerLoadStateChanged(int32_t loadState)
{
    std::printf("moviePlayer loadState %d\n", loadState);
}

void IOSMoviePlayer::IsTouch()
{
    // On a skippable movie the stop below hides the label again, so the text stays up only when
    // the movie cannot be skipped.
    if (m_showTextOnTouch && m_hasMainText)
        DisplayMovieText(true);
    if (m_skippable)
        movieStop();
}

void IOSMoviePlayer::PressedSkipButton()
{
    if (m_skippable)
        movieStop();
}

void IOSMoviePlayer::AddMovieText(const char* text, bool isSubtitle)
{
    // Null removes the text, while an empty string still counts as present. A label already on
    // screen keeps its old text until DisplayMovieText(true) runs again.
    std::string& slot = isSubtitle ? m_subtitleText : m_mainText;
    slot = text ? text : "";
    (isSubtitle ? m_hasSubtitle : m_hasMainText) = text != nullptr;
}

void IOSMoviePlayer::AddMovieTextUnicode(const uint16_t* chars, bool isSubtitle, int32_t length)
{
    std::string text;
    for (int32_t i = 0; chars && i < length; ++i) {
        uint32_t c = chars[i];
        // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600. The length check comes first, so a high surrogate at the end does not
        // read past the array.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < length && chars[i + 1] >= 0xDC00 && chars[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (chars[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;   // an unpaired surrogate
        }
        OsAppendUtf8(text, c);
    }
    AddMovieText(chars ? text.c_str() : nullptr, isSubtitle);
}

void IOSMoviePlayer::DisplayMovieText(bool show)
{
    if (!isMoviePlaying())
        return;
    if (!show) {
        m_labelShown = false;
        return;
    }
    // The subtitle goes above the main text. A subtitle alone shows nothing and leaves the label
    // as it was.
    std::string text;
    if (m_hasSubtitle && m_hasMainText)
        text = m_subtitleText + "\n" + m_mainText;
    else if (m_hasMainText)
        text = m_mainText;
    else
        return;
    float physWidth, physHeight, scale;
    OsMovieViewMetrics(&physWidth, &physHeight, &scale);
    if (scale <= 0.0f)
        scale = 1.0f;
    int32_t lines = 1;
    for (char c : text)
        lines += c == '\n';
    m_label.text = text;
    m_label.fontName = m_fontName;
    m_label.boldSystemFont = m_fontName == "System";
    m_label.fontSize = m_fontSize;
    // Each line takes 1.2 times the font size, so two lines at size 20 need 48 points, and the
    // frame starts that far above the bottom edge.
    const float height = m_fontSize * 1.2f * static_cast<float>(lines);
    m_label.frame = {0.0f, physHeight / scale - height, physWidth / scale, height};
    m_labelShown = true;
    m_textShown = true;
}

// Takes effect the next time the label is built, not on one already shown.
void IOSMoviePlayer::SetLabelSettings(const char* fontName, float fontSize, bool showTextOnTouch)
{
    m_fontName = fontName ? fontName : "System";
    m_fontSize = fontSize;
    m_showTextOnTouch = showTextOnTouch;
}

// Copies the rectangle for the next moviePlay; a movie already playing keeps its frame.
void IOSMoviePlayer::SetMovieRect(const MovieRect* pixels)
{
    m_hasMovieRect = pixels != nullptr;
    if (pixels)
        m_movieRect = *pixels;
}

IOSMoviePlayer& OsMoviePlayer()
{
    static IOSMoviePlayer player;
    return player;
}
