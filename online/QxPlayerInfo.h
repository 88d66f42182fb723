#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "online/Kinhall.h"

// Small request modules of the signed-in player: the avatar picture, the country list, the player's crew and the
// social-network application id; and the crew emblem fetched in the background.

struct avatarContext {
    int32_t Phase;      // 0 idle, 1 send, 2 wait, 3 done
    int32_t Result;     // 0; -1 no avatar or no memory; -2 no ticket or HTTP failure
    char AvatarUrl[128];
    uint8_t* Picture;
    int32_t PictureSize;
};

int32_t avatarInit();
void avatarShutdown();
bool avatarIsBusy();
int32_t avatarGetResult();
int32_t avatarStart();
void avatarUpdate();
void avatarClear();
const avatarContext* avatarGetContext();
// "128x128" on a tablet or a display-link screen of scale 2.0, else "32x32".
const char* avatarSizeText(bool tablet, bool displayLinks, float scale);
// The picture's URL for an avatar path; 0 when the path is longer than 128 characters or the URL does not fit.
int32_t avatarBuildUrl(char* out, int32_t capacity, const char* size, const char* path);

struct countriesContext {
    int32_t Phase;
    int32_t Result;     // 0, -2 or a service error code
    char* Document;
    const char* Cursor;
    char* Language;
};

int32_t countriesInit();
void countriesShutdown();
bool countriesIsBusy();
int32_t countriesGetResult();
int32_t countriesStart(const char* language);
void countriesUpdate();
void countriesRewind();
// The next country's code and name; 1, or 0 at the end.
int32_t countriesNext(char* code, int32_t codeMax, char* name, int32_t nameMax);

struct crewInfo {
    int32_t CrewId;
    char Tag[5];
    bool SystemCrew;
    bool PrivateCrew;
    bool FounderCrew;
    int32_t Rank;
};

struct crewsContext {
    int32_t Phase;
    int32_t Result;
    bool Loaded;
    crewInfo Info;
};

int32_t crewsInit();
void crewsShutdown();
bool crewsIsBusy();
int32_t crewsGetResult();
int32_t crewsStart();
void crewsUpdate();
void crewsClear();
const crewInfo* crewsGetInfo();
// Reads the crew of a reply into the record; leaves it unchanged when an attribute or the rank is missing.
void crewsReadReply(const char* reply);

struct socialappContext {
    int32_t Phase;
    int32_t Result;
    bool Loaded;
    char* Id;
};

int32_t socialappInit();
void socialappShutdown();
bool socialappIsBusy();
int32_t socialappGetResult();
int32_t socialappStart();
void socialappUpdate();
void socialappClear();
const char* socialappGetId();

// The emblem folder of a crew: the id's decimal text hashed (5381, times 33 plus each character).
uint32_t crewEmblemHash(uint32_t crewId);
// The emblem's URL on the production title-files host; 1, or 0 when it does not fit.
int32_t crewEmblemUrl(char* out, int32_t capacity, uint32_t crewId);

struct CrewEmblem {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// The largest emblem reply taken, and the largest side a picture may declare: an emblem is 64 pixels across, and
// a picture announcing more than this is refused before any of it is decoded.
constexpr int64_t kCrewEmblemMaxReplyBytes = 1024 * 1024;
constexpr uint32_t kCrewEmblemMaxSide = 512;

// The emblem in a PNG file's bytes, as RGBA rows; null when the bytes make no picture or it is larger than an
// emblem can be.
std::shared_ptr<CrewEmblem> EmblemDecodePng(const std::string& data);

class CrewTagGetterDelegate {
public:
    virtual ~CrewTagGetterDelegate() = default;
    virtual void crewTagDownloaded(const std::shared_ptr<CrewEmblem>& emblem, const std::string& tag,
                                   bool systemCrew, bool privateCrew, bool founderCrew, int32_t rank) = 0;
    virtual void crewTagDownloadedFailed(int32_t code) = 0;
};

// Downloads the emblem of the player's crew on a thread of its own, through the service's request bounds; results
// reach the delegate on the UI thread. Used on the UI thread; a fetch thread touches nothing of the getter and hands
// its result back in copies, which the UI thread takes only while the getter lives. Nothing on the UI thread waits
// for a fetch: one still running when the next starts goes on beside it and answers too.
class CrewTagGetter : public QxGetCrewDelegate {
public:
    static CrewTagGetter* getInstance();
    // Keeps the delegate and asks the root view's facade for the player's crew.
    void beginFetchingTags(Kinhall* root, CrewTagGetterDelegate* delegate);
    // The facade's answers.
    void succeededWithCrewId(uint32_t crewId, const char* tag, bool systemCrew, bool privateCrew, bool founderCrew,
                             int32_t rank) override;
    void failedWithErrorMessage(int32_t code) override;
    void reportFailedResult(int32_t code);
    void reportResult();
    std::shared_ptr<CrewEmblem> crewEmblem() const { return m_crewEmblem; }
    const std::string& crewTag() const { return m_crewTag; }
    // Waits for every fetch in flight (tests).
    void join();
    // Fetches still running; for tests.
    size_t fetchesRunning();
    // Cancels the fetches in flight, whose answers are then dropped, and leaves them to end on their own.
    ~CrewTagGetter() override;

private:
    struct Crew {
        uint32_t id = 0;
        std::string tag;
        bool systemCrew = false, privateCrew = false, founderCrew = false;
        int32_t rank = 0;
    };
    // What a fetch thread and the getter share: the request, the link back to the getter (cleared, on the UI
    // thread, when the getter goes) and the end of the fetch.
    struct Fetch;
    // On the fetch thread: downloads the crew's emblem and hands it, with the crew, to the UI thread.
    static void attemptFetch(const std::shared_ptr<Fetch>& fetch, const Crew& crew);
    static void failFetch(const std::shared_ptr<Fetch>& fetch, int32_t code);
    // Joins the threads of the fetches that have ended.
    void reapFetches();

    std::shared_ptr<CrewEmblem> m_crewEmblem;
    std::string m_crewTag;
    uint32_t m_crewId = 0;
    bool m_systemCrew = false, m_privateCrew = false, m_founderCrew = false;
    int32_t m_rank = 0;
    CrewTagGetterDelegate* m_delegate = nullptr;
    // Cleared when the getter goes; shared with every fetch it started.
    std::shared_ptr<CrewTagGetter*> m_self = std::make_shared<CrewTagGetter*>(this);
    std::vector<std::pair<std::shared_ptr<Fetch>, std::thread>> m_fetches;
};
