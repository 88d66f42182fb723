/*
 * Drives the movie player without real waiting: small MP4 files are written to temporary folders,
 * and the tests pass the time to Update as plain seconds. A movie starts either directly through
 * moviePlay or through a queued request that ServeRequests picks up. It is then preparing until an
 * Update finds the player ready or failed, and later Updates advance its clock until it ends or
 * loops. Other tests read movie lengths from damaged files and check the text drawn over a movie.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OS/OsFile.h"
#include "OS/OsInput.h"
#include "OS/OsMoviePlayer.h"
#include "testkit/MovieWriter.h"
#include "testkit/TempFolders.h"

namespace {

class OsMoviePlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folders.WriteData("movies/intro.m4v", testkit::Mp4Movie(600, 1800));   // 3 seconds
        m_folders.WriteData("movies/logo", testkit::Mp4Movie(1000, 500, true));  // half a second
        m_folders.WriteData("movies/broken.m4v", std::string("not a movie"));
        m_folders.Install();
        // Reset after the files are written and the folders installed, so that lookups see the new
        // files and nothing kept from an earlier test.
        OsBundleIndexReset();
    }
    void TearDown() override { OsBundleIndexReset(); }

    testkit::TempFolders m_folders;
};

TEST_F(OsMoviePlayerTest, PlaysThroughItsLengthAndEnds)
{
    IOSMoviePlayer movie;
    movie.RequestMovie("movies\\intro", false, false, 0.5f);
    // RequestMovie only queues the movie; ServeRequests starts it and clears the flag.
    movie.ServeRequests();
    EXPECT_EQ(movie.request_PlayMovie.load(), 0);
    EXPECT_EQ(movie.MovieState(), MOVIE_STATE_PREPARING);
    EXPECT_TRUE(movie.IsMovieShowing());
    ASSERT_NE(movie.Player(), nullptr);
    EXPECT_FLOAT_EQ(movie.Player()->volume, 0.5f);

    movie.Update(10.0);   // the player reports ready
    EXPECT_EQ(movie.MovieState(), MOVIE_STATE_PLAYING);
    EXPECT_TRUE(movie.isMoviePlaying());
    movie.Update(11.0);
    movie.moviePause(true);
    movie.Update(20.0);   // paused: the clock stands
    movie.moviePause(false);
    // The clock had 1.0 second at time 11.0 and stood still up to 20.0, so 21.9 makes 2.9 seconds
    // and 22.1 makes 3.1, just past the 3-second length. Counting the pause would end the movie
    // too early.
    movie.Update(21.9);
    EXPECT_EQ(movie.MovieState(), MOVIE_STATE_PLAYING);

    OsTouchEvent(2, 100.0f, 100.0f, 0.0, 1.0f);   // a finger held through the end
    movie.Update(22.1);
    EXPECT_EQ(movie.MovieState(), MOVIE_STATE_NONE);
    EXPECT_FALSE(movie.IsMovieShowing());
    EXPECT_EQ(movie.Player(), nullptr);
    // The end of the movie puts the touch slots at state 1, so the finger held above does not stay
    // registered.
    for (int32_t s = 0; s < OS_TOUCH_SLOTS; ++s)
        EXPECT_EQ(OsTouchRawSlot(s).state, 1);
}

TEST_F(OsMoviePlayerTest, LoopsUntilStopped)
{
    IOSMoviePlayer movie;
    movie.moviePlay("movies\\logo", false, true, 1.0f);   // found under its own name
    movie.Update(0.0);
    // Nearly 5 seconds pass over a half-second movie, so it must wrap about nine times; a playTime
    // below 0.5 shows that the clock starts over and does not just run on.
    for (double t = 0.1; t < 5.0; t += 0.1)
        movie.Update(t);
    EXPECT_EQ(movie.MovieState(), MOVIE_STATE_PLAYING);
    EXPECT_LT(movie.Player()->playTime, 0.5);
    movie.request_StopMovie.store(1);
    movie.ServeRequests();
    EXPECT_EQ(movie.MovieState(), MOVIE_STATE_NONE);
    EXPECT_EQ(movie.request_StopMovie.load(), 0);
}

TEST_F(OsMoviePlayerTest, MissingOrUnreadableMoviesStartNothing)
{
    IOSMoviePlayer movie;
    movie.movieStop();   // nothing plays: nothing changes
    EXPECT_EQ(movie.MovieState(), MOVIE_STATE_NONE);
    // The flag must stay 0 here: a stop request left behind would make the next ServeRequests end
    // a movie started later.
    EXPECT_EQ(movie.request_StopMovie.load(), 0);

    movie.moviePlay("movies\\nothing", true, false, 1.0f);
    EXPECT_EQ(movie.MovieState(), MOVIE_STATE_NONE);
    EXPECT_FALSE(movie.IsMovieShowing());

    // Unlike the missing file, this one exists, so the start succeeds and the bad content shows
    // only when Update asks the player.
    movie.moviePlay("movies\\broken", true, false, 1.0f);
    EXPECT_EQ(movie.MovieState(), MOVIE_STATE_PREPARING);
    movie.Update(1.0);   // the player fails: the movie ends instead of waiting forever
    EXPECT_EQ(movie.MovieState(), MOVIE_STATE_NONE);
}

TEST_F(OsMoviePlayerTest, MovieLengthIsReadFromBoundedBoxes)
{
    using testkit::Mp4Box;
    std::vector<uint8_t> huge = testkit::Mp4Box("moov", testkit::Mp4MovieHeader(600, 60));
    // Box sizes are big-endian, so byte 3 is the lowest byte of the size.
    huge[3] = 0xff;   // moov claims more bytes than the file has
    std::vector<uint8_t> largeSize;   // a 64-bit box size smaller than its own header
    // A 32-bit size of 1 means that a 64-bit size follows the type. That size is 4 here, less than
    // the 16 header bytes already read, so stepping by it would land back inside the header.
    testkit::AppendBE32(largeSize, 1);
    largeSize.insert(largeSize.end(), {'m', 'o', 'o', 'v', 0, 0, 0, 0, 0, 0, 0, 4});
    // Six bytes of payload end before the time scale and duration, so the reader must check the
    // box length before reading them.
    std::vector<uint8_t> cutHeader = Mp4Box("moov", Mp4Box("mvhd", {0, 0, 0, 0, 0, 0}));
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        double seconds;   // negative: no length
    };
    // The length is duration divided by time scale: 1800 / 600 = 3.0 and 45000 / 90000 = 0.5. A
    // scale of 0 must be refused before the division.
    const Case cases[] = {
        {"v0.m4v", testkit::Mp4Movie(600, 1800), 3.0},
        {"v1.m4v", testkit::Mp4Movie(90000, 45000, true), 0.5},
        {"zero-scale.m4v", testkit::Mp4Movie(0, 100), -1.0},
        {"no-moov.m4v", Mp4Box("ftyp", {1, 2, 3, 4}), -1.0},
        {"no-mvhd.m4v", Mp4Box("moov", Mp4Box("trak", {})), -1.0},
        {"huge.m4v", huge, -1.0},
        {"large-size.m4v", largeSize, -1.0},
        {"cut-header.m4v", cutHeader, -1.0},
        {"tiny.m4v", {0, 0, 0}, -1.0},
        {"zero-size-boxes.m4v", std::vector<uint8_t>(64, 0), -1.0},
    };
    for (const Case& c : cases) {
        m_folders.WriteData(std::string("bad/") + c.name, c.bytes);
        OsBundleIndexReset();
        double seconds = -1.0;
        const bool found = OsMovieReadDuration((std::string("bad\\") + c.name).c_str(), &seconds);
        EXPECT_EQ(found, c.seconds >= 0.0) << c.name;
        if (found) {
            EXPECT_DOUBLE_EQ(seconds, c.seconds) << c.name;
        }
    }
}

TEST_F(OsMoviePlayerTest, TouchesSkipOrShowTheText)
{
    IOSMoviePlayer movie;
    movie.SetLabelSettings("System", 20.0f, true);
    movie.AddMovieText("Main", false);
    // UTF-16 input: 0x00E9 becomes two UTF-8 bytes, the pair 0xD83D 0xDE00 becomes one four-byte
    // character, and the lone 0xD800 becomes U+FFFD without swallowing the x after it. The array
    // has no terminator, so the count of 6 is passed.
    const uint16_t subtitle[] = {'S', 0x00E9, 0xD83D, 0xDE00, 0xD800, 'x'};
    movie.AddMovieTextUnicode(subtitle, true, 6);

    movie.moviePlay("movies\\intro", false, false, 1.0f);
    movie.Update(0.0);
    movie.IsTouch();   // unskippable: the text only
    EXPECT_EQ(movie.MovieState(), MOVIE_STATE_PLAYING);
    ASSERT_NE(movie.Label(), nullptr);
    // The subtitle comes first and the main text below it, although the main text was added first.
    EXPECT_EQ(movie.Label()->text, "S\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBDx\nMain");
    EXPECT_TRUE(movie.Label()->boldSystemFont);
    EXPECT_GT(movie.Label()->frame.y, 0.0f);
    movie.PressedSkipButton();
    EXPECT_EQ(movie.MovieState(), MOVIE_STATE_PLAYING);

    movie.moviePlay("movies\\intro", true, false, 1.0f);
    movie.Update(1.0);
    movie.IsTouch();   // skippable: stopped
    EXPECT_EQ(movie.MovieState(), MOVIE_STATE_NONE);
    EXPECT_EQ(movie.Label(), nullptr);

    // A subtitle alone shows nothing.
    IOSMoviePlayer second;
    second.SetLabelSettings("Helvetica", 18.0f, true);
    second.AddMovieText("only a subtitle", true);
    second.moviePlay("movies\\intro", false, false, 1.0f);
    second.Update(0.0);
    second.DisplayMovieText(true);
    EXPECT_EQ(second.Label(), nullptr);
    second.AddMovieText("main", false);
    second.DisplayMovieText(true);
    ASSERT_NE(second.Label(), nullptr);
    // The bold flag was set for both players, but only the font name "System" gives the bold
    // system font.
    EXPECT_FALSE(second.Label()->boldSystemFont);
}

} // namespace
