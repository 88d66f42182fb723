/*
 * Fetches, changes and checks licence plates through POSTs on HTTP slot 0, one operation at a
 * time. A start function sets the phase in the one shared record; platesUpdate then sends the
 * form, polls for the reply and goes back to phase 0 one step after the done phase. The phases run
 * 1, 2, 3 for the list, 4, 5, 6 for a change, and check-text init, 8, cleanup for a text check.
 * platesInit must come first, since without the record the public functions do nothing or return a
 * default.
 */
#include "online/QxPlates.h"

#include <cstdio>
#include <cstring>

#include "OS/OsLog.h"
#include "online/QxAuth.h"
#include "online/QxHttp.h"
#include "online/QxMem.h"
#include "online/QxUtil.h"
#include "online/QxXml.h"

namespace {

// The helpers in this namespace use the record unchecked, so they may run only behind a public
// function's null check.
platesContext* Plates = nullptr;

void PlatesFreeAll()
{
    // qxmemFree returns null, so emptied slots read as "no plate" to the functions that test
    // plates[0].
    for (int32_t i = 0; i < kPlatesMax; ++i)
        Plates->plates[i] = static_cast<LicensePlate*>(qxmemFree(Plates->plates[i]));
    Plates->count = 0;
}

void PlatesCopyText(char* out, const char* text)
{
    // Cut to the plate's text field, always ended.
    const size_t size = sizeof(LicensePlate::text);
    // A null text counts as empty, and strnlen stops at size - 1, which leaves room for the NUL.
    const size_t length = text ? strnlen(text, size - 1) : 0;
    if (length)
        std::memcpy(out, text, length);
    out[length] = '\0';
}

// The ticket fields, or null: without a ticket and with the failed flag the request ends at its done phase.
char** PlatesTicket(int32_t donePhase)
{
    uint8_t failed = 0;
    char** ticket = authGetTicket(&failed);
    // With neither a ticket nor the flag the phase stays as it is, so platesUpdate tries the same
    // send again on its next step.
    if (!ticket && failed) {
        Plates->result = -2;
        Plates->phase = donePhase;
    }
    return ticket;
}

// Posts the form encrypted on slot 0; 1 when the slot took it.
int32_t PlatesPost(const char* service, const char* method, const char* body)
{
    char url[512];
    if (!utilBuildServiceUrl(url, sizeof url, service, method, false))
        return 0;
    // Length 0 makes the slot layer take the body's string length. When slot 0 is taken this
    // returns 0 and the caller keeps its phase, so the send is repeated on a later step.
    return httpStartPost(url, body, nullptr, 0, 0, true);
}

void PlatesSendGet()
{
    char** ticket = PlatesTicket(3);
    if (!ticket)
        return;
    char body[2048];
    char* const end = body + sizeof body;
    char* p = utilAddFormField(body, end, "ticket", ticket[AUTH_RSP_Ticket]);
    p = utilAddFormField(p, end, "veltraxId", ticket[AUTH_RSP_VeltraxId]);
    p = utilAddFormInt(p, end, "pageNumber", 0);
    p = utilAddFormInt(p, end, "pageSize", 999);
    if (!p)
        return;
    utilEndForm(body);
    if (PlatesPost("licenseplates.asmx", "Get", body))
        Plates->phase = 2;
}

void PlatesSendChange()
{
    LicensePlate* first = Plates->plates[0];
    // Without a first plate there is nothing to send: the request ends with -3 and no traffic.
    if (!first) {
        Plates->phase = 6;
        Plates->result = -3;
        return;
    }
    char** ticket = PlatesTicket(6);
    if (!ticket)
        return;
    // The count goes up only when the text differs from the last accepted one. With modCount 3, a
    // new text sends 4, while a change of selectedPlate alone sends 3 again.
    const int32_t modCount = first->modCount + (std::strcmp(first->text, Plates->committed.text) != 0 ? 1 : 0);
    // The fixed text takes 28 characters and two ints at most 11 each, so 51 bytes with the NUL
    // fit. platesParseReply reads the same two attribute names back.
    char data[64];
    std::snprintf(data, sizeof data, "modCount=\"%d\",selectedPlate=\"%d\"", modCount, first->selectedPlate);
    char body[2048];
    char* const end = body + sizeof body;
    char* p = utilAddFormField(body, end, "ticket", ticket[AUTH_RSP_Ticket]);
    p = utilAddFormField(p, end, "plateText", first->text);
    p = utilAddFormField(p, end, "plateData", data);
    if (!p)
        return;
    utilEndForm(body);
    if (PlatesPost("licenseplates.asmx", "Change", body))
        Plates->phase = 5;
}

void PlatesSendCheck()
{
    OsLogString("*** PLATES_PHASE_CHECKTEXTINIT\n");
    char** ticket = PlatesTicket(PLATES_PHASE_CHECKTEXT_CLEANUP);
    if (!ticket)
        return;
    char body[2048];
    char* const end = body + sizeof body;
    char* p = utilAddFormField(body, end, "ticket", ticket[AUTH_RSP_Ticket]);
    p = utilAddFormField(p, end, "text", Plates->checkText);
    if (!p)
        return;
    utilEndForm(body);
    if (PlatesPost("kinhall.asmx", "CheckText", body))
        Plates->phase = 8;
}

void PlatesWait(int32_t nextPhase)
{
    int32_t length = 0, status = 0;
    const char* reply = httpGetResponse(&length, &status, 0);
    if (!reply)
        return;
    // The body is parsed for its Status only when the HTTP status is 200; otherwise it may be mere
    // error text.
    const bool ok = status == 200 && xmlGetInt(reply, "Status") == 1;
    if (Plates->phase == 2) {
        if (status != 200)
            Plates->result = -2;
        else if (ok)
            platesParseReply(reply);
        else
            Plates->result = utilGetErrorCode(reply);
    } else if (Plates->phase == 5) {
        // The stored count follows the one sent only after the service accepts the change.
        // Updating the committed text with it keeps the next send from counting the same edit
        // twice.
        LicensePlate* first = Plates->plates[0];
        if (ok && first) {
            if (std::strcmp(first->text, Plates->committed.text) != 0) {
                ++first->modCount;
                PlatesCopyText(Plates->committed.text, first->text);
            }
        } else if (!ok) {
            Plates->result = utilGetErrorCode(reply);
        }
    } else {
        if (status != 200)
            Plates->result = -2;
        else if (ok)
            Plates->result = 0;
        else
            Plates->result = utilGetErrorCode(reply);
        if (Plates->result != 0)
            OsLogFormat("*** ERROR: platesStartCheckText failed %d\n", Plates->result);
    }
    // This must follow the last use of reply, which points at memory the slot owns until its
    // release.
    httpRelease(0);
    Plates->phase = nextPhase;
}

} // namespace

int32_t platesInit()
{
    if (Plates)
        return 0;
    Plates = static_cast<platesContext*>(qxmemAlloc(sizeof(platesContext)));
    if (!Plates)
        return 0;
    std::memset(static_cast<void*>(Plates), 0, sizeof(platesContext));
    return 1;
}

void platesShutdown()
{
    if (!Plates)
        return;
    PlatesFreeAll();
    Plates = static_cast<platesContext*>(qxmemFree(Plates));
}

bool platesIsBusy() { return Plates && Plates->phase != 0; }
// The start functions reset the result to 0, so 0 means success only once platesIsBusy is false.
int32_t platesGetResult() { return Plates ? Plates->result : 0; }

int32_t platesStartGet()
{
    if (!Plates || Plates->phase != 0)
        return 0;
    Plates->result = 0;
    Plates->phase = 1;
    return 1;
}

void platesRewind()
{
    // Parsing a new list leaves the cursor where it was, so rewind before walking the list with
    // platesNext.
    if (Plates)
        Plates->cursor = 0;
}

int32_t platesNext(LicensePlate* out)
{
    if (!Plates || !out || Plates->cursor >= Plates->count)
        return 0;
    *out = *Plates->plates[Plates->cursor++];
    return 1;
}

int32_t platesStartChange(const char* text)
{
    if (!Plates || Plates->phase != 0)
        return 0;
    // The text is edited in place at once while the committed copy stays, which lets
    // PlatesSendChange see the difference.
    if (Plates->plates[0])
        PlatesCopyText(Plates->plates[0]->text, text);
    Plates->result = 0;
    Plates->phase = 4;
    return 1;
}

int32_t platesSetSelectedPlate(int32_t number)
{
    if (!Plates || Plates->phase != 0)
        return 0;
    LicensePlate* first = Plates->plates[0];
    // No plate gives result -1 at once, and an unchanged number gives 0 without a request; both
    // still return 1. Only a different number starts a change.
    if (!first) {
        Plates->result = -1;
        Plates->phase = 0;
    } else if (number != first->selectedPlate) {
        first->selectedPlate = number;
        Plates->result = 0;
        Plates->phase = 4;
    } else {
        Plates->result = 0;
        Plates->phase = 0;
    }
    return 1;
}

int32_t platesGetSelectedPlate() { return Plates && Plates->plates[0] ? Plates->plates[0]->selectedPlate : -1; }

// The pointer leads into the plate's record, so it dies with the next parsed list or
// platesShutdown. Eight blanks stand in when there is no plate.
const char* platesGetPlateText() { return Plates && Plates->plates[0] ? Plates->plates[0]->text : "        "; }

int32_t platesStartCheckText(const char* text)
{
    if (!Plates || Plates->phase != 0)
        return 0;
    std::snprintf(Plates->checkText, sizeof Plates->checkText, "%s", text ? text : "");
    Plates->result = 0;
    Plates->phase = PLATES_PHASE_CHECKTEXTINIT;
    return 1;
}

void platesUpdate()
{
    if (!Plates)
        return;
    switch (Plates->phase) {
    case 1: PlatesSendGet(); break;
    case 2: PlatesWait(3); break;
    case 4: PlatesSendChange(); break;
    case 5: PlatesWait(6); break;
    case PLATES_PHASE_CHECKTEXTINIT: PlatesSendCheck(); break;
    case 8: PlatesWait(PLATES_PHASE_CHECKTEXT_CLEANUP); break;
    case PLATES_PHASE_CHECKTEXT_CLEANUP:
        OsLogString("*** PLATES_PHASE_CHECKTEXT_CLEANUP\n");
        Plates->phase = 0;
        break;
    // The done phases last one step, during which platesIsBusy still returns true.
    case 3:
    case 6: Plates->phase = 0; break;
    default: break;
    }
}

void platesParseReply(const char* reply)
{
    if (!Plates)
        return;
    PlatesFreeAll();
    int32_t read = 0;
    char element[256];
    const char* cursor = reply;
    while (cursor && read < kPlatesMax) {
        const char* next = xmlCopyAfter(cursor, element, "<LicensePlateInfo>", "</LicensePlateInfo>", 255);
        if (!next)
            break;
        // Moving on before the allocation means a failed one skips this plate instead of reading
        // it again. Since read counts stored plates only, the array has no gaps for the sort to
        // dereference.
        cursor = next;
        auto* plate = static_cast<LicensePlate*>(qxmemAlloc(sizeof(LicensePlate)));
        if (!plate)
            continue;
        std::memset(static_cast<void*>(plate), 0, sizeof(LicensePlate));
        char text[16];
        xmlGetElement(element, text, "PlateText", 15);
        PlatesCopyText(plate->text, text);
        plate->owner = xmlGetU64(element, "VeltraxId");
        plate->index = xmlGetInt(element, "PlateIndex");
        char data[256];
        xmlGetElement(element, data, "PlateData", 255);
        xmlGetAttrInt(data, "modCount", &plate->modCount);
        xmlGetAttrInt(data, "selectedPlate", &plate->selectedPlate);
        Plates->plates[read++] = plate;
    }
    // Exchange sort over every pair; leaves the indexes ascending.
    for (int32_t i = 0; i < read; ++i)
        for (int32_t j = 0; j < read; ++j)
            if (Plates->plates[i]->index < Plates->plates[j]->index) {
                // Indexes 2, 0, 1 become 0, 2, 1 in the second outer pass and 0, 1, 2 in the
                // third.
                LicensePlate* t = Plates->plates[i];
                Plates->plates[i] = Plates->plates[j];
                Plates->plates[j] = t;
            }
    // Taken after the sort, so it copies the plate with the lowest index, the one that changes
    // apply to.
    if (read > 0)
        Plates->committed = *Plates->plates[0];
    else
        std::memset(static_cast<void*>(&Plates->committed), 0, sizeof Plates->committed);
    Plates->count = read;
}
