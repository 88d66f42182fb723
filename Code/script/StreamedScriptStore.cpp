/*
 * Keeps a fixed table of scripts that are streamed into memory one at a time. Names are registered
 * with AddName, then ReadDirectory matches them to the script file's directory and takes their
 * sizes; LoadFromStream refuses a slot that has no usable size. StartScript runs a thread directly
 * on the slot's own buffer. The slots, their count and the largest size are static state shared by
 * these methods, so the order names, directory, load, start matters.
 */
#include "Code/script/StreamedScriptStore.h"

#include <cstring>
#include <strings.h>

#include "Code/scene/SgStream.h"
#include "Code/script/ScriptEngine.h"
#include "Code/streaming/ResourceStreamer.h"
#include "OS/OsByteReader.h"

namespace {

constexpr int32_t kEntryAt = 16;
constexpr int32_t kEntrySize = 28;

bool ValidSlot(int32_t slot) { return slot >= 0 && slot < CStreamedScriptStore::kSlotCount; }

} // namespace

void CStreamedScriptStore::Init()
{
    for (CStreamedScriptSlot& s : slots) {
        delete[] s.data;
        s = CStreamedScriptSlot{};
    }
    largestSize = 0;
    count = 0;
}

// Names are cut to 19 characters. A name registered twice takes two slots, but ReadDirectory stops
// at the first match and leaves the second without a size.
int32_t CStreamedScriptStore::AddName(const char* name)
{
    if (count >= kSlotCount || !name)
        return -1;
    CStreamedScriptSlot& s = slots[count];
    std::memset(s.name, 0, sizeof(s.name));
    std::strncpy(s.name, name, sizeof(s.name) - 1);
    return count++;
}

void CStreamedScriptStore::ReadDirectory()
{
    const int32_t at = CScriptEngine::streamedDirectoryAt;
    const int32_t end = CScriptEngine::streamedDirectoryEnd;
    if (at < 0 || end - at < kEntryAt)
        return;
    const uint8_t* segment = ScriptSpace + at;
    largestSize = OsReadLE32(segment + 8);
    for (int32_t i = 0; i < count; ++i) {
        // An entry starts with a 20-byte name and holds its size at byte 24: for i = 2 it begins
        // at 16 + 2 * 28 = 72, with the size at 96.
        const int32_t entry = kEntryAt + kEntrySize * i;
        if (at + entry + kEntrySize > end)
            break;
        char name[21] = {};
        std::memcpy(name, segment + entry, 20);
        for (CStreamedScriptSlot& s : slots) {
            if (s.name[0] && strncasecmp(s.name, name, 20) == 0) {
                s.size = static_cast<int32_t>(OsReadLE32(segment + entry + 24));
                s.directoryIndex = static_cast<int16_t>(i);
                break;
            }
        }
    }
}

// Slots that matched no directory entry hold -1, so asking for -1 finds the first of those instead
// of failing.
int32_t CStreamedScriptStore::FindByName(int32_t directoryIndex)
{
    for (int32_t i = 0; i < kSlotCount; ++i)
        if (slots[i].directoryIndex == directoryIndex)
            return i;
    return -1;
}

bool CStreamedScriptStore::LoadFromStream(SgStream* stream, int32_t slot)
{
    if (!ValidSlot(slot) || !IsStreamValid())
        return false;
    CStreamedScriptSlot& s = slots[slot];
    // The size comes from the script file; a script must fit it and the largest size the file states.
    if (s.size <= 0 || static_cast<uint32_t>(s.size) > largestSize)
        return false;
    // The new buffer is filled before the old one is deleted, so a short read leaves the slot's
    // earlier code in place.
    uint8_t* data = new uint8_t[static_cast<size_t>(s.size)];
    if (SgStreamRead(stream, data, static_cast<uint32_t>(s.size)) != static_cast<uint32_t>(s.size)) {
        delete[] data;
        return false;
    }
    delete[] s.data;
    s.data = data;
    return true;
}

void CStreamedScriptStore::Free(int32_t slot)
{
    if (!ValidSlot(slot))
        return;
    // Name, size and directory index stay, so the slot can be loaded again without another
    // ReadDirectory.
    delete[] slots[slot].data;
    slots[slot].data = nullptr;
}

void CStreamedScriptStore::ClearUseCounts()
{
    for (CStreamedScriptSlot& s : slots)
        s.useCount = 0;
}

bool CStreamedScriptStore::IsLoaded(int32_t slot)
{
    return ValidSlot(slot) && slots[slot].data != nullptr;
}

CScriptThread* CStreamedScriptStore::StartScript(int32_t slot)
{
    if (!ValidSlot(slot))
        return nullptr;
    CStreamedScriptSlot& s = slots[slot];
    if (!s.data && blockingLoadsAllowed) {
        CResourceStreamer::RequestResource(kResourceBase + slot, 0x04 | 0x08);
        CResourceStreamer::LoadRequestedNow(false);
    }
    // The data is tested again because the blocking load may still have left the slot empty.
    if (!s.data)
        return nullptr;
    CScriptThread* t = CScriptEngine::StartThread(s.data);
    if (!t)
        return nullptr;
    t->baseIp = s.data;
    t->baseSize = static_cast<uint32_t>(s.size);
    t->isStreamed = 1;
    ++s.useCount;
    CResourceStreamer::ReleaseMissionHold(kResourceBase + slot);
    return t;
}

int32_t CStreamedScriptStore::IndexOfData(const uint8_t* data)
{
    // Only the start of a buffer matches, not an address inside it. The null test keeps a null
    // argument from matching an unloaded slot.
    for (int32_t i = 0; i < kSlotCount; ++i)
        if (data && slots[i].data == data)
            return i;
    return kSlotCount;
}
