#pragma once
#include <atomic>
#include <cstdint>
#include <string>

// Full-screen movies over the game view: the game view controller's movie module. This host decodes no movie
// frames: the player reads the movie's length from its container (".m4v" / MP4 "mvhd"), runs its timing, ends,
// loops and skips, and shows the movie texts in a label. Everything runs on the UI thread; engine threads only
// set the request flags, which the display-link routine serves.

enum MovieState : int32_t {
    MOVIE_STATE_NONE = 0,
    MOVIE_STATE_PREPARING = 1,
    MOVIE_STATE_PLAYING = 2,
};

// The platform player's "status" values.
enum MoviePlayerStatus : int32_t {
    MOVIE_PLAYER_UNKNOWN = 0,
    MOVIE_PLAYER_READY = 1,
    MOVIE_PLAYER_FAILED = 2,
};

struct MovieRect {
    float x, y, width, height;
};

// The movie text label as it would be drawn.
struct MovieLabel {
    std::string text;
    std::string fontName;   // "System" selects the bold system font
    bool boldSystemFont;
    float fontSize;
    MovieRect frame;        // along the bottom edge of the screen, in points
};

// The host's media player: one movie, its length and its play clock.
struct HostMoviePlayer {
    std::string path;
    double durationSeconds = 0.0;
    int32_t status = MOVIE_PLAYER_UNKNOWN;
    bool playing = false;
    double playTime = 0.0;
    float volume = 1.0f;
    MovieRect layerFrame{};
    bool aspectFit = true;
};

// Reads the movie length in seconds from the container header of a data file; false when there is none.
bool OsMovieReadDuration(const char* name, double* outSeconds);

class IOSMoviePlayer {
public:
    IOSMoviePlayer();
    ~IOSMoviePlayer();
    IOSMoviePlayer(const IOSMoviePlayer&) = delete;
    IOSMoviePlayer& operator=(const IOSMoviePlayer&) = delete;

    // What an engine thread does to start a movie: fill the request and raise the flag.
    void RequestMovie(const char* name, bool skippable, bool loops, float volume);
    // The display-link routine's part: serves the request flags, then advances the player to `nowSeconds`.
    void ServeRequests();
    void Update(double nowSeconds);

    void playRequestedMovie();
    void moviePlay(const char* name, bool skippable, bool loops, float volume);
    // The player's "status" key path changed.
    void observeStatus(int32_t status);
    void moviePause(bool pause);
    void movieStop();
    bool isMoviePlaying() const { return m_movieState > MOVIE_STATE_NONE; }
    void moviePlayBackDidFinish();
    void moviePlayerPlaybackStateChanged() {}
    void moviePlayerLoadStateChanged(int32_t loadState);
    void IsTouch();
    void PressedSkipButton();
    void AddMovieText(const char* text, bool isSubtitle);
    void AddMovieTextUnicode(const uint16_t* chars, bool isSubtitle, int32_t length);
    void DisplayMovieText(bool show);

    void SetLabelSettings(const char* fontName, float fontSize, bool showTextOnTouch);
    void SetMovieRect(const MovieRect* pixels);   // null: the default gravity over the whole view

    int32_t MovieState() const { return m_movieState; }
    bool IsMovieShowing() const { return m_movieShowing.load(std::memory_order_relaxed); }
    const HostMoviePlayer* Player() const { return m_player; }
    const MovieLabel* Label() const { return m_labelShown ? &m_label : nullptr; }
    bool TextShown() const { return m_textShown; }

    std::atomic<int32_t> request_PlayMovie{0};
    std::atomic<int32_t> request_StopMovie{0};

private:
    void ReleasePlayer();

    int32_t m_movieState = MOVIE_STATE_NONE;
    std::string m_requestedName;
    bool m_requestedSkippable = false;
    bool m_requestedLoops = false;
    float m_requestedVolume = 1.0f;
    bool m_skippable = false;
    bool m_loops = false;
    float m_volume = 1.0f;
    HostMoviePlayer* m_player = nullptr;
    std::atomic<bool> m_movieShowing{false};
    std::string m_mainText, m_subtitleText;
    bool m_hasMainText = false, m_hasSubtitle = false;
    MovieLabel m_label{};
    bool m_labelShown = false;
    bool m_textShown = false;
    std::string m_fontName = "System";
    float m_fontSize = 20.0f;
    bool m_showTextOnTouch = false;
    bool m_hasMovieRect = false;
    MovieRect m_movieRect{};
    double m_lastUpdate = -1.0;
};

// The game view controller's movie module.
IOSMoviePlayer& OsMoviePlayer();
