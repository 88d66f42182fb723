/*
 * Keeps a request for messages open on one HTTP slot by moving a small state machine one step per
 * presenceUpdate. A cycle starts the request, waits for its answer, then counts ticks down before
 * the next one; back-off, parking and resuming all share that countdown state. PresenceCtx holds
 * the whole state, so presenceInit must come first, and without it the update, pause and resume
 * calls do nothing. The message store lower down has its own global record, init and shutdown, and
 * shares no state with the poll.
 */
#include "online/QxPresence.h"

#include <cstring>

#include "online/QxAuth.h"
#include "online/QxCloudConfig.h"
#include "online/QxEggTimer.h"
#include "online/QxHttp.h"
#include "online/QxMem.h"
#include "online/QxUtil.h"

namespace {

constexpr int32_t kPresenceSlot = 2;
constexpr int32_t kNoTicketTicks = 120;
constexpr int32_t kTimeOutTicks = 250;

presenceContext* PresenceCtx = nullptr;

// Enters the countdown that presenceUpdate runs. The update that finds zero makes the change, so a
// count of n takes n + 1 updates: with 1, the first update brings it to 0 and the second enters
// the next state, whose own work begins on the third.
void PresenceCountDown(int32_t ticks, int32_t next)
{
    PresenceCtx->State = PRESENCE_STATE_COUNTDOWN;
    PresenceCtx->WaitTicks = ticks;
    PresenceCtx->NextState = next;
}

void PresenceSend()
{
    uint8_t failed = 0;
    char** ticket = authGetTicket(&failed);
    if (!ticket) {
        // No ticket and no failure leaves the state at SEND, so the next update asks again; a
        // failure backs off for 120 ticks first.
        if (failed) {
            PresenceCountDown(kNoTicketTicks, PRESENCE_STATE_SEND);
            httpCancel(kPresenceSlot);
        }
        return;
    }
    const bool longPoll = cloudcfgGetInt("long_polling_enabled", 0) == 1;
    char url[512];
    char body[1024];
    if (!utilBuildServiceUrl(url, sizeof url, "Presence.asmx", longPoll ? "WaitMessageLongPoll" : "WaitMessage",
                             !longPoll))
        return;
    body[0] = '\0';
    if (!utilAddFormField(body, body + sizeof body, "ticket", ticket[AUTH_RSP_Ticket]))
        return;
    utilEndForm(body);
    // A reply left on the slot by a poll that was parked before it was read would block the slot for good.
    const HttpSlot* slot = httpGetSlot(kPresenceSlot);
    if (slot && !slot->Busy && slot->Body)
        httpRelease(kPresenceSlot);
    // The state moves only when the request was started; otherwise the next update builds it anew
    // and tries again.
    if (httpStartLongPoll(url, body, nullptr, kPresenceSlot))
        PresenceCtx->State = PRESENCE_STATE_WAIT;
}

// Handles the end of a poll by its status alone: the reply text is not read here, since messages
// are taken through presenceNextMessage. Every branch releases the slot and sets a countdown back
// to SEND; they differ in the pause, 1 or 250 ticks, and in the sign-out reason reported.
void PresenceWait()
{
    int32_t status = 0;
    if (!httpGetResponse(nullptr, &status, kPresenceSlot))
        return;
    PresenceCtx->LastStatus = status;
    if (status == -2) {
        httpRelease(kPresenceSlot);
        PresenceCountDown(kTimeOutTicks, PRESENCE_STATE_SEND);
        authSetSignOutReason(0);
    } else if (status == -1) {
        PresenceCountDown(1, PRESENCE_STATE_SEND);
        httpRelease(kPresenceSlot);
        authSetSignOutReason(2);
    } else if (status == 200) {
        authSetSignOutReason(0);
        httpRelease(kPresenceSlot);
        PresenceCountDown(1, PRESENCE_STATE_SEND);
    } else {
        // Any other reply is let go and the poll comes again after the time-out pause, reporting nothing.
        httpRelease(kPresenceSlot);
        PresenceCountDown(kTimeOutTicks, PRESENCE_STATE_SEND);
    }
}

// The message store: 32 messages of ten texts and a counted list of four-text parts, a table of 128 entries of two
// texts and a number, a record holding one text, and a ten-minute egg timer.
struct PresenceStorePart {
    char* Texts[4];
};

struct PresenceStoreMessage {
    char* Texts[10];
    int32_t PartCount;
    PresenceStorePart* Parts;
};

struct PresenceStoreEntry {
    char* Texts[2];
    int32_t Number;
};

struct PresenceStoreText {
    char* Text;
};

struct presencestoreContext {
    PresenceStoreMessage* Messages;
    PresenceStoreEntry* Entries;
    PresenceStoreText* Text;
    QxEggTimer Timer;
};

constexpr int32_t kStoreMessages = 32;
constexpr int32_t kStoreEntries = 128;

presencestoreContext* Store = nullptr;

// Frees what a message owns but not the message itself, which lies in the store's array. The part
// texts go before the part array, as they are reached through it; a message still zeroed has null
// Parts and skips that loop.
void FreeStoreMessage(PresenceStoreMessage& message)
{
    for (char*& text : message.Texts)
        text = static_cast<char*>(qxmemFree(text));
    for (int32_t i = 0; message.Parts && i < message.PartCount; ++i)
        for (char*& text : message.Parts[i].Texts)
            text = static_cast<char*>(qxmemFree(text));
    message.Parts = static_cast<PresenceStorePart*>(qxmemFree(message.Parts));
    message.PartCount = 0;
}

// The zeroing matters to the clean-up: presencestoreShutdown takes null pointers and zero counts
// to mean that nothing is held there.
template <typename T> T* ZeroAlloc(int32_t count)
{
    auto* p = static_cast<T*>(qxmemAlloc(int32_t(sizeof(T)) * count));
    if (p)
        std::memset(static_cast<void*>(p), 0, sizeof(T) * size_t(count));
    return p;
}

} // namespace

// Gives 0 both when the record already exists and when memory runs out. Clearing the record also
// picks the first state, as PRESENCE_STATE_START is 0.
int32_t presenceInit()
{
    if (PresenceCtx)
        return 0;
    PresenceCtx = static_cast<presenceContext*>(qxmemAlloc(int32_t(sizeof(presenceContext))));
    if (!PresenceCtx)
        return 0;
    std::memset(PresenceCtx, 0, sizeof(presenceContext));
    return 1;
}

void presenceShutdown() { PresenceCtx = static_cast<presenceContext*>(qxmemFree(PresenceCtx)); }

void presenceUpdate()
{
    // Without credentials nothing advances, not even a countdown, so a pause made while signed out
    // reaches PARKED only once credentials are back.
    if (!PresenceCtx || !authHasCredentials())
        return;
    switch (PresenceCtx->State) {
    case PRESENCE_STATE_START:
        PresenceCtx->LastStatus = 0;
        PresenceCtx->State = PRESENCE_STATE_SEND;
        break;
    case PRESENCE_STATE_SEND: PresenceSend(); break;
    case PRESENCE_STATE_WAIT: PresenceWait(); break;
    case PRESENCE_STATE_COUNTDOWN:
        if (PresenceCtx->WaitTicks > 0)
            --PresenceCtx->WaitTicks;
        else
            PresenceCtx->State = PresenceCtx->NextState;
        break;
    // PARKED lands here and stays until presenceResumeAfter sets a countdown.
    default: break;
    }
}

void presencePause()
{
    if (!PresenceCtx)
        return;
    PresenceCountDown(1, PRESENCE_STATE_PARKED);
    httpCancel(kPresenceSlot);
}

void presenceResumeAfter(int32_t ticks, int32_t state)
{
    if (!PresenceCtx)
        return;
    PresenceCountDown(ticks, state);
}

char* presenceNextMessage() { return httpPopMessage(kPresenceSlot); }

const presenceContext* presenceGetContext() { return PresenceCtx; }

int32_t presencestoreInit()
{
    if (Store)
        return 0;
    Store = ZeroAlloc<presencestoreContext>(1);
    if (!Store)
        return 0;
    Store->Messages = ZeroAlloc<PresenceStoreMessage>(kStoreMessages);
    Store->Entries = ZeroAlloc<PresenceStoreEntry>(kStoreEntries);
    Store->Text = ZeroAlloc<PresenceStoreText>(1);
    eggtimerInit(&Store->Timer);
    eggtimerSet(&Store->Timer, 600);
    // The three tables are checked together after all were tried, so one clean-up covers any mix
    // of success and failure.
    if (!Store->Messages || !Store->Entries || !Store->Text) {
        presencestoreShutdown();
        return 0;
    }
    return 1;
}

// Also runs on a half-built store, hence the test of each table. Texts are freed before the arrays
// that hold them, and the record last, since the other pointers are read from it.
void presencestoreShutdown()
{
    if (!Store)
        return;
    if (Store->Messages)
        for (int32_t i = 0; i < kStoreMessages; ++i)
            FreeStoreMessage(Store->Messages[i]);
    if (Store->Entries)
        for (int32_t i = 0; i < kStoreEntries; ++i)
            for (char*& text : Store->Entries[i].Texts)
                text = static_cast<char*>(qxmemFree(text));
    if (Store->Text)
        qxmemFree(Store->Text->Text);
    qxmemFree(Store->Messages);
    qxmemFree(Store->Entries);
    qxmemFree(Store->Text);
    Store = static_cast<presencestoreContext*>(qxmemFree(Store));
}

void presencestoreUpdate() {}

void presencestoreOnSignIn() {}
