/*
 * Runs four small request state machines (avatar, countries, crews, social-app id) and a threaded
 * crew emblem download. Each machine has one zeroed record; a start call sets Phase 1 and the
 * update calls then send the request, wait for the reply and return to idle. All four use HTTP
 * slot 0, so a send the slot does not take leaves Phase at 1 and is tried again on the next
 * update. The emblem path bypasses the slot: the crew answer builds a URL, a thread downloads and
 * decodes it, and a task queued to the UI thread stores the picture and tells the delegate.
 */
#include "online/QxPlayerInfo.h"

#include <png.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "OS/OsDevice.h"
#include "OS/OsLog.h"
#include "OS/ui/UiRunLoop.h"
#include "online/QxAuth.h"
#include "online/QxConfig.h"
#include "online/QxHttp.h"
#include "online/QxMem.h"
#include "online/QxUtil.h"
#include "online/QxXml.h"

namespace {

// The four records stay null until their init call. The update functions test for that before
// calling the internal steps, such as AvatarSend and CountriesWait, which use the pointers without
// a test of their own.
avatarContext* Avatar = nullptr;
countriesContext* Countries = nullptr;
crewsContext* Crews = nullptr;
socialappContext* SocialApp = nullptr;
CrewTagGetter* TagGetter = nullptr;

// Zeroed memory stands in for construction here, so T must be a plain struct for which all zeros
// is a valid start: Phase 0 is idle, pointers are null and Loaded is false.
template <typename T>
T* InfoNewRecord()
{
    T* record = static_cast<T*>(qxmemAlloc(sizeof(T)));
    if (record)
        std::memset(static_cast<void*>(record), 0, sizeof(T));
    return record;
}

// Copies exactly length bytes and adds a NUL, so it serves both text and binary replies. The copy
// comes from qxmemAlloc and is released with qxmemFree; null means there was no memory.
char* InfoDup(const char* text, size_t length)
{
    char* copy = static_cast<char*>(qxmemAlloc(static_cast<int32_t>(length + 1)));
    if (copy) {
        std::memcpy(copy, text, length);
        copy[length] = '\0';
    }
    return copy;
}

// A form of the ticket alone (and more fields when given), posted encrypted on slot 0; 1 when the slot took it.
int32_t InfoPostService(const char* service, const char* method, const char* ticket, bool crewPage)
{
    char url[512];
    char body[2048];
    char* const end = body + sizeof body;
    if (!utilBuildServiceUrl(url, sizeof url, service, method, false))
        return 0;
    char* p = utilAddFormField(body, end, "ticket", ticket);
    // Page 0 with a page size of 1 asks for a single entry, which matches crewsReadReply taking
    // just the first "Clan" element.
    if (crewPage) {
        p = utilAddFormInt(p, end, "pageIndex", 0);
        p = utilAddFormInt(p, end, "pageSize", 1);
    }
    if (!p)
        return 0;
    utilEndForm(body);
    return httpStartPost(url, body, nullptr, 0, 0, true);
}

// Pointer and size are reset together so that the context never shows a size for a picture that is
// gone.
void AvatarFreePicture()
{
    Avatar->Picture = static_cast<uint8_t*>(qxmemFree(Avatar->Picture));
    Avatar->PictureSize = 0;
}

// Phase 1 of the avatar. It compares the path in the ticket with the one held and starts a
// download only when they differ.
void AvatarSend()
{
    uint8_t failed = 0;
    char** ticket = authGetTicket(&failed);
    // Without a ticket there are two cases: failed set ends the request with -2, while failed
    // clear leaves Phase at 1, so the next update asks again.
    if (!ticket) {
        if (failed) {
            Avatar->Phase = 0;
            Avatar->Result = -2;
        }
        return;
    }
    const char* path = ticket[AUTH_RSP_AvatarUrl];
    if (!path) {
        AvatarFreePicture();
        Avatar->AvatarUrl[0] = '\0';
        Avatar->Phase = 0;
        Avatar->Result = -1;
        return;
    }
    // The picture for this path is already held or its download was recorded, so the request ends
    // with the Result of 0 that avatarStart set, and nothing is fetched.
    if (std::strcmp(path, Avatar->AvatarUrl) == 0) {
        Avatar->Phase = 0;
        return;
    }
    // Screens of this host report a scale of 1.
    const char* size = avatarSizeText(!OsDeviceIsPhone(), true, 1.0f);
    char url[512];
    if (!avatarBuildUrl(url, sizeof url, size, path)) {
        Avatar->Phase = 0;
        Avatar->Result = -1;
        return;
    }
    if (!httpStartGet(url, nullptr, 0))
        return;
    // The path is stored rather than the full URL, because the next AvatarSend compares it with
    // the ticket's path. Path and picture change only once the slot has taken the request; until
    // then the old picture stays available.
    std::snprintf(Avatar->AvatarUrl, sizeof Avatar->AvatarUrl, "%s", path);
    AvatarFreePicture();
    Avatar->Phase = 2;
}

void AvatarWait()
{
    int32_t length = 0, status = 0;
    const char* reply = httpGetResponse(&length, &status, 0);
    if (!reply)
        return;
    if (status >= 200 && status <= 299) {
        // The bytes are copied before httpRelease gives the slot back. PictureSize is the reply's
        // length and does not count the NUL that InfoDup adds.
        Avatar->Picture = reinterpret_cast<uint8_t*>(InfoDup(reply, static_cast<size_t>(length)));
        Avatar->PictureSize = Avatar->Picture ? length : 0;
        if (!Avatar->Picture) {
            Avatar->Result = -1;
            // Forgetting the path matters on failure: if it stayed, the next start would find it
            // equal to the ticket's path and finish without downloading anything.
            Avatar->AvatarUrl[0] = '\0';
        }
    } else {
        Avatar->Result = -2;
        Avatar->AvatarUrl[0] = '\0';
    }
    httpRelease(0);
    Avatar->Phase = 3;
}

void CountriesSend()
{
    // A list once loaded is kept until countriesShutdown, so later starts pass straight to phase 3
    // without a request. The cursor is not moved here; a caller wanting the list from its
    // beginning calls countriesRewind.
    if (Countries->Document) {
        Countries->Phase = 3;
        return;
    }
    uint8_t failed = 0;
    authGetTicket(&failed);
    char host[128];
    char url[512];
    if (!utilGetTitleFilesHost(host, sizeof host))
        return;
    // snprintf returns the length it needed, so the test below keeps a cut-off URL from being
    // requested. With no language set the file is "en.xml".
    const int n = std::snprintf(url, sizeof url, "https://%s/global/qx/countries/%s.xml", host,
                                Countries->Language ? Countries->Language : "en");
    if (n > 0 && static_cast<size_t>(n) < sizeof url && httpStartGet(url, nullptr, 0))
        Countries->Phase = 2;
}

void CountriesWait()
{
    int32_t length = 0, status = 0;
    const char* reply = httpGetResponse(&length, &status, 0);
    if (!reply)
        return;
    if (status >= 200 && status <= 299 && xmlGetInt(reply, "Status") == 1) {
        // Cursor points into Document, so both are replaced together; a cursor into the freed text
        // would dangle.
        qxmemFree(Countries->Document);
        Countries->Document = InfoDup(reply, std::strlen(reply));
        Countries->Cursor = Countries->Document;
    } else if (status >= 200 && status <= 299) {
        // The transfer worked but the service reported a Status other than 1, so its own error
        // code becomes the result; -2 is kept for HTTP failures.
        Countries->Result = utilGetErrorCode(reply);
    } else {
        Countries->Result = -2;
    }
    httpRelease(0);
    Countries->Phase = 3;
}

// Shared phase 1 of the crews and social-app modules, which pass their Phase and Result by
// reference. A ticket failure goes through phase 3, so the module still counts as busy until the
// next update; a ticket that is merely not there yet leaves the phase alone.
void InfoSimpleSend(int32_t& phase, int32_t& result, const char* service, const char* method, bool crewPage)
{
    uint8_t failed = 0;
    char** ticket = authGetTicket(&failed);
    if (!ticket) {
        if (failed) {
            phase = 3;
            result = -2;
        }
        return;
    }
    if (InfoPostService(service, method, ticket[AUTH_RSP_Ticket], crewPage))
        phase = 2;
}

void SocialAppRead(const char* reply)
{
    char element[256];
    if (!xmlCopyAfter(reply, element, "<FacebookAppInfo ", "/>", 255))
        return;
    // Room for an id of 32 characters and its NUL.
    char* id = static_cast<char*>(qxmemAlloc(33));
    // The new buffer is obtained before the old id is freed, so running out of memory leaves the
    // old id in place.
    if (!id)
        return;
    qxmemFree(SocialApp->Id);
    SocialApp->Id = id;
    if (xmlGetAttr(element, "Id", id, 32))
        SocialApp->Loaded = true;
}

// The reply of a request on slot 0 with status 200 and "Status" 1, or null; the reading ends with ReleaseDone.
const char* InfoServiceReply(bool* done)
{
    // done and the return value answer different questions: done says a reply has arrived, even a
    // rejected one, and the pointer is non-null only for an accepted one. Callers must release the
    // slot whenever done is set, and only after reading the text.
    int32_t length = 0, status = 0;
    const char* reply = httpGetResponse(&length, &status, 0);
    *done = reply != nullptr;
    return reply && status == 200 && xmlGetInt(reply, "Status") == 1 ? reply : nullptr;
}

} // namespace

std::shared_ptr<CrewEmblem> EmblemDecodePng(const std::string& data)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data.data(), data.size()))
        return nullptr;
    // The header's size decides what decoding takes: a picture larger than an emblem is not decoded at all.
    if (image.width == 0 || image.height == 0 || image.width > kCrewEmblemMaxSide ||
        image.height > kCrewEmblemMaxSide) {
        png_image_free(&image);
        return nullptr;
    }
    // The format has to be set before PNG_IMAGE_SIZE, which derives the byte count from it. At 4
    // bytes a pixel a 64 by 64 emblem takes 16384 bytes, and the largest accepted side of 512
    // gives 1048576.
    image.format = PNG_FORMAT_RGBA;
    auto emblem = std::make_shared<CrewEmblem>();
    emblem->width = static_cast<int32_t>(image.width);
    emblem->height = static_cast<int32_t>(image.height);
    emblem->rgba.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 asks libpng for tightly packed rows, which is the layout the buffer was
    // sized for.
    if (!png_image_finish_read(&image, nullptr, emblem->rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return nullptr;
    }
    return emblem;
}

// Avatar.

int32_t avatarInit()
{
    // 0 covers both a record that already exists, which is left untouched, and a failed
    // allocation; 1 means that this call created the record.
    if (Avatar)
        return 0;
    Avatar = InfoNewRecord<avatarContext>();
    return Avatar ? 1 : 0;
}

void avatarShutdown()
{
    if (!Avatar)
        return;
    AvatarFreePicture();
    Avatar = static_cast<avatarContext*>(qxmemFree(Avatar));
}

bool avatarIsBusy() { return Avatar && Avatar->Phase != 0; }
int32_t avatarGetResult() { return Avatar ? Avatar->Result : 0; }

// Accepted only when idle, so a running request is never restarted. Nothing is sent here; the work
// begins with the next avatarUpdate.
int32_t avatarStart()
{
    if (!Avatar || Avatar->Phase != 0)
        return 0;
    Avatar->Result = 0;
    Avatar->Phase = 1;
    return 1;
}

// Takes one step per call and never waits. Phase 3 exists for one update only, so avatarIsBusy
// stays true until the call after the reply was handled.
void avatarUpdate()
{
    if (!Avatar)
        return;
    if (Avatar->Phase == 1)
        AvatarSend();
    else if (Avatar->Phase == 2)
        AvatarWait();
    else if (Avatar->Phase == 3)
        Avatar->Phase = 0;
}

// The path is cleared along with the picture so that the next start downloads again even if the
// ticket still names the same avatar.
void avatarClear()
{
    if (!Avatar)
        return;
    AvatarFreePicture();
    Avatar->AvatarUrl[0] = '\0';
}

const avatarContext* avatarGetContext() { return Avatar; }

const char* avatarSizeText(bool tablet, bool displayLinks, float scale)
{
    // The scale counts only with display links and must equal 2.0 exactly: a phone with display
    // links gets "128x128" at 2.0 but "32x32" at 1.0 or 3.0.
    return tablet || (displayLinks && scale == 2.0f) ? "128x128" : "32x32";
}

int32_t avatarBuildUrl(char* out, int32_t capacity, const char* size, const char* path)
{
    // The prefix is 18 characters long, so "../images/avatars/a/b.png" becomes "a/b.png" and the
    // format below puts the host, folder and size in front of it. The length limit applies to what
    // remains.
    if (std::strstr(path, "../images/avatars/"))
        path += 18;
    if (std::strlen(path) > 128)
        return 0;
    char host[128];
    if (!utilGetAvatarHost(host, sizeof host))
        return 0;
    const int n =
        std::snprintf(out, static_cast<size_t>(capacity), "https://%s/images/avatars/%s/%s", host, size, path);
    return n > 0 && n < capacity ? 1 : 0;
}

// Countries.

int32_t countriesInit()
{
    if (Countries)
        return 0;
    Countries = InfoNewRecord<countriesContext>();
    return Countries ? 1 : 0;
}

void countriesShutdown()
{
    if (!Countries)
        return;
    qxmemFree(Countries->Document);
    qxmemFree(Countries->Language);
    Countries = static_cast<countriesContext*>(qxmemFree(Countries));
}

bool countriesIsBusy() { return Countries && Countries->Phase != 0; }
int32_t countriesGetResult() { return Countries ? Countries->Result : 0; }

// A null or empty language keeps the one given earlier. The text is copied, so the caller's buffer
// need not outlive the call.
int32_t countriesStart(const char* language)
{
    if (!Countries || Countries->Phase != 0)
        return 0;
    if (language && language[0]) {
        qxmemFree(Countries->Language);
        Countries->Language = InfoDup(language, std::strlen(language));
    }
    Countries->Result = 0;
    Countries->Phase = 1;
    return 1;
}

void countriesUpdate()
{
    if (!Countries)
        return;
    if (Countries->Phase == 1)
        CountriesSend();
    else if (Countries->Phase == 2)
        CountriesWait();
    else if (Countries->Phase == 3)
        Countries->Phase = 0;
}

void countriesRewind()
{
    if (Countries)
        Countries->Cursor = Countries->Document;
}

int32_t countriesNext(char* code, int32_t codeMax, char* name, int32_t nameMax)
{
    if (!Countries || !Countries->Cursor)
        return 0;
    char element[256];
    const char* next = xmlCopyAfter(Countries->Cursor, element, "<Country ", "/>", 255);
    if (!next) {
        // A null cursor marks the end, so further calls return 0 at once until countriesRewind
        // points it back at the document.
        Countries->Cursor = nullptr;
        return 0;
    }
    Countries->Cursor = next;
    const bool hasCode = xmlGetAttr(element, "Code", code, codeMax) != nullptr;
    const bool hasName = xmlGetAttr(element, "Name", name, nameMax) != nullptr;
    return hasCode && hasName ? 1 : 0;
}

// Crews.

int32_t crewsInit()
{
    if (Crews)
        return 0;
    Crews = InfoNewRecord<crewsContext>();
    return Crews ? 1 : 0;
}

void crewsShutdown()
{
    // A crew emblem still on its way is left to its thread: it ends within the request bounds and still answers.
    Crews = static_cast<crewsContext*>(qxmemFree(Crews));
}

bool crewsIsBusy() { return Crews && Crews->Phase != 0; }
int32_t crewsGetResult() { return Crews ? Crews->Result : 0; }

int32_t crewsStart()
{
    if (!Crews || Crews->Phase != 0)
        return 0;
    Crews->Result = 0;
    Crews->Phase = 1;
    return 1;
}

void crewsUpdate()
{
    if (!Crews)
        return;
    if (Crews->Phase == 1) {
        InfoSimpleSend(Crews->Phase, Crews->Result, "clans.asmx", "GetMine", true);
    } else if (Crews->Phase == 2) {
        bool done = false;
        if (const char* reply = InfoServiceReply(&done))
            crewsReadReply(reply);
        if (done) {
            httpRelease(0);
            Crews->Phase = 3;
        }
    } else if (Crews->Phase == 3) {
        Crews->Phase = 0;
    }
}

// Only the flag is dropped. The old values stay in the record but crewsGetInfo answers null until
// another reply is read in full.
void crewsClear()
{
    if (Crews)
        Crews->Loaded = false;
}

// The pointer leads into the module's own record: a later reply overwrites it in place and
// crewsShutdown frees it, so callers should copy what they want to keep.
const crewInfo* crewsGetInfo() { return Crews && Crews->Loaded ? &Crews->Info : nullptr; }

void crewsReadReply(const char* reply)
{
    if (!Crews)
        return;
    char clan[256];
    const char* after = xmlCopyAfter(reply, clan, "<Clan ", "/>", 255);
    if (!after)
        return;
    // Everything is gathered in a local record and copied to Crews at the end, so an early return
    // leaves the previous crew whole.
    crewInfo info{};
    int32_t system = 0, open = 0;
    char tag[5];
    if (!xmlGetAttrInt(clan, "Id", &info.CrewId) || !xmlGetAttr(clan, "Tag", tag, 4) ||
        !xmlGetAttrInt(clan, "IsSystemClan", &system) || !xmlGetAttrInt(clan, "IsOpenClan", &open))
        return;
    // The 5 bytes are a tag of up to 4 characters and its NUL.
    std::memcpy(info.Tag, tag, sizeof tag);
    info.SystemCrew = system == 1;
    info.PrivateCrew = open == 0;
    info.FounderCrew = false;
    char rank[256];
    // The search starts after the "Clan" element, so a "Rank" element placed before it is not
    // taken.
    if (!xmlCopyAfter(after, rank, "<Rank ", "/>", 255) || !xmlGetAttrInt(rank, "RankOrder", &info.Rank))
        return;
    Crews->Info = info;
    Crews->Loaded = true;
}

// Social-app id.

int32_t socialappInit()
{
    if (SocialApp)
        return 0;
    SocialApp = InfoNewRecord<socialappContext>();
    return SocialApp ? 1 : 0;
}

void socialappShutdown()
{
    if (!SocialApp)
        return;
    qxmemFree(SocialApp->Id);
    SocialApp = static_cast<socialappContext*>(qxmemFree(SocialApp));
}

bool socialappIsBusy() { return SocialApp && SocialApp->Phase != 0; }
int32_t socialappGetResult() { return SocialApp ? SocialApp->Result : 0; }

int32_t socialappStart()
{
    if (!SocialApp || SocialApp->Phase != 0)
        return 0;
    SocialApp->Result = 0;
    SocialApp->Phase = 1;
    return 1;
}

void socialappUpdate()
{
    if (!SocialApp)
        return;
    if (SocialApp->Phase == 1) {
        InfoSimpleSend(SocialApp->Phase, SocialApp->Result, "facebook.asmx", "GetAppInfo", false);
    } else if (SocialApp->Phase == 2) {
        bool done = false;
        if (const char* reply = InfoServiceReply(&done))
            SocialAppRead(reply);
        if (done) {
            httpRelease(0);
            SocialApp->Phase = 3;
        }
    } else if (SocialApp->Phase == 3) {
        SocialApp->Phase = 0;
    }
}

// The id's buffer stays allocated until the next reply replaces it or the module shuts down;
// socialappGetId hides it meanwhile.
void socialappClear()
{
    if (SocialApp)
        SocialApp->Loaded = false;
}

const char* socialappGetId() { return SocialApp && SocialApp->Loaded ? SocialApp->Id : nullptr; }

// Crew emblem.

uint32_t crewEmblemHash(uint32_t crewId)
{
    char id[16];
    std::snprintf(id, sizeof id, "%u", crewId);
    // For crew 7 the text is "7", code 55, so the hash is 5381 * 33 + 55 = 177628. Unsigned
    // arithmetic wraps on longer ids, and the wrapped value is what the folder is built from.
    uint32_t hash = 5381;
    for (const char* c = id; *c; ++c)
        hash = hash * 33 + static_cast<uint8_t>(*c);
    return hash;
}

int32_t crewEmblemUrl(char* out, int32_t capacity, uint32_t crewId)
{
    char host[128];
    if (!utilGetProductionTitleFilesHost(host, sizeof host))
        return 0;
    // The folder is the hash's last four decimal digits, padded with zeros: crew 7 hashes to
    // 177628 and gives "7628/7", while a remainder of 42 would give "0042".
    const int n = std::snprintf(out, static_cast<size_t>(capacity),
                                "https://%s/crews/qx/%04u/%u/publish/emblem/emblem_64.png", host,
                                crewEmblemHash(crewId) % 10000, crewId);
    return n > 0 && n < capacity ? 1 : 0;
}

// Created on first use without a lock, which relies on the calls coming from the UI thread.
CrewTagGetter* CrewTagGetter::getInstance()
{
    if (!TagGetter)
        TagGetter = new CrewTagGetter();
    return TagGetter;
}

// Held by shared_ptr from both m_fetches and the thread's lambda, so it outlives the getter when a
// thread is detached.
struct CrewTagGetter::Fetch {
    Fetch(const char* url, std::shared_ptr<CrewTagGetter*> owner)
        : request(url, kCrewEmblemMaxReplyBytes), self(std::move(owner))
    {
    }
    HttpDirectGet request;
    std::shared_ptr<CrewTagGetter*> self;   // read on the UI thread only
    // Set on the fetch thread and read by reapFetches on the UI thread, hence atomic.
    std::atomic<bool> done{false};
};

CrewTagGetter::~CrewTagGetter()
{
    // The fetches still running end on their own, soon, and their answers find no getter.
    *m_self = nullptr;
    for (auto& [fetch, thread] : m_fetches) {
        // Destroying a std::thread that is still joinable terminates the program, so each is
        // detached before m_fetches goes.
        fetch->request.Cancel();
        if (thread.joinable())
            thread.detach();
    }
}

void CrewTagGetter::join()
{
    for (auto& entry : m_fetches)
        if (entry.second.joinable())
            entry.second.join();
    m_fetches.clear();
}

// done is set as attemptFetch finishes, so a join here waits only for the thread's last few steps
// and not for a download. Fetches still running are skipped.
void CrewTagGetter::reapFetches()
{
    for (auto it = m_fetches.begin(); it != m_fetches.end();) {
        if (it->first->done.load()) {
            if (it->second.joinable())
                it->second.join();
            it = m_fetches.erase(it);
        } else {
            ++it;
        }
    }
}

size_t CrewTagGetter::fetchesRunning()
{
    reapFetches();
    return m_fetches.size();
}

// The delegate is held as a plain pointer and not owned, so it must stay valid while answers can
// still arrive. Passing another replaces it for fetches already running too, since they look it up
// when they report.
void CrewTagGetter::beginFetchingTags(Kinhall* root, CrewTagGetterDelegate* delegate)
{
    reapFetches();
    m_delegate = delegate;
    root->mServices()->qxGetCrewInfo(this);
}

void CrewTagGetter::succeededWithCrewId(uint32_t crewId, const char* tag, bool systemCrew, bool privateCrew,
                                        bool founderCrew, int32_t rank)
{
    reapFetches();
    m_crewId = crewId;
    m_crewTag = tag ? tag : "";
    m_systemCrew = systemCrew;
    m_privateCrew = privateCrew;
    m_founderCrew = founderCrew;
    m_rank = rank;
    char url[512];
    if (!crewEmblemUrl(url, sizeof url, crewId)) {
        failedWithErrorMessage(-1);
        return;
    }
    // The request takes the transport settings here, on the UI thread; the thread only runs it.
    auto fetch = std::make_shared<Fetch>(url, m_self);
    // The thread gets its own copy of the crew, so a later answer that overwrites the members
    // cannot change what this fetch reports.
    Crew crew{crewId, m_crewTag, systemCrew, privateCrew, founderCrew, rank};
    m_fetches.emplace_back(fetch, std::thread([fetch, crew = std::move(crew)] { attemptFetch(fetch, crew); }));
}

// The report is queued rather than made here, so the delegate is not called from inside the
// facade's callback.
void CrewTagGetter::failedWithErrorMessage(int32_t code)
{
    OsLogFormat("Failed to get crew for player: %d", code);
    UiDispatchAsync([this, code] { reportFailedResult(code); });
}

// On a fetch thread: the same log, and the report queued for the getter if it is still there then.
void CrewTagGetter::failFetch(const std::shared_ptr<Fetch>& fetch, int32_t code)
{
    OsLogFormat("Failed to get crew for player: %d", code);
    UiDispatchAsync([self = fetch->self, code] {
        if (CrewTagGetter* getter = *self)
            getter->reportFailedResult(code);
    });
}

void CrewTagGetter::reportFailedResult(int32_t code)
{
    if (m_delegate)
        m_delegate->crewTagDownloadedFailed(code);
}

void CrewTagGetter::reportResult()
{
    if (m_delegate)
        m_delegate->crewTagDownloaded(m_crewEmblem, m_crewTag, m_systemCrew, m_privateCrew, m_founderCrew, m_rank);
}

void CrewTagGetter::attemptFetch(const std::shared_ptr<Fetch>& fetch, const Crew& crew)
{
    // Declared before the other locals, so it is destroyed after them and marks the fetch as ended
    // on every return path, after any task has been queued.
    struct Ended {
        Fetch& fetch;
        ~Ended() { fetch.done.store(true); }
    } ended{*fetch};
    std::string data;
    const HttpDirectGet::Result result = fetch->request.Run(&data);
    // A cancelled fetch belongs to a getter that is gone: nobody is told.
    if (result == HttpDirectGet::kCancelled)
        return;
    // A completed transfer with no bytes counts as a failure as well, and is logged as an empty
    // reply in place of the request's error text.
    if (result != HttpDirectGet::kDone || data.empty()) {
        const char* reason = result == HttpDirectGet::kTimedOut   ? "timed out"
                             : result == HttpDirectGet::kTooLarge ? "reply too large"
                             : result == HttpDirectGet::kDone     ? "no data"
                                                                  : "transfer failed";
        OsLogFormat("Error reading image from server: error code %u (%s) (%s)", static_cast<unsigned>(result),
                    result == HttpDirectGet::kDone ? "empty reply" : fetch->request.ErrorText().c_str(), reason);
        failFetch(fetch, -1);
        return;
    }
    std::shared_ptr<CrewEmblem> emblem = EmblemDecodePng(data);
    if (!emblem) {
        OsLogString("Bad emblem image data downloaded.");
        failFetch(fetch, -1);
        return;
    }
    // The UI thread keeps the emblem and tells the delegate of it with the crew it was fetched for.
    UiDispatchAsync([self = fetch->self, crew, emblem] {
        // The link is read inside the queued task, not on the fetch thread. The destructor clears
        // it on the same UI thread, so the getter cannot vanish between this test and the calls
        // below.
        CrewTagGetter* getter = *self;
        if (!getter)
            return;
        getter->m_crewEmblem = emblem;
        if (getter->m_delegate)
            getter->m_delegate->crewTagDownloaded(emblem, crew.tag, crew.systemCrew, crew.privateCrew,
                                                  crew.founderCrew, crew.rank);
    });
}
