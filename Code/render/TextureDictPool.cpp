/*
 * Keeps a fixed table of named texture dictionary slots and switches which texture database is
 * current while textures are read by name. AddSlot takes an entry, CreateDictionary gives it a
 * dictionary, and ClearSlot or RemoveSlot destroys that dictionary again. These and the reference
 * calls reach an existing entry through GetSlot, so a free or out-of-range index makes them do
 * nothing. A temporary switch runs PushCurrent, SetCurrent, PopCurrent over one shared saved pair.
 * Init has to succeed before a slot can be taken.
 */
#include "Code/render/TextureDictPool.h"

#include <cstring>
#include <vector>

#include "Code/Core/NameKey.h"
#include "Code/render/GameAlloc.h"
#include "Code/render/TextureDatabase.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgTexture.h"

CTextureDictSlot* CTextureDictPool::slots = nullptr;
// One byte per slot: bit 0x80 marks it free, the low seven bits count how often it has been taken.
uint8_t* CTextureDictPool::flags = nullptr;
// AddSlot starts its search one past this index; RemoveSlot lowers it when an earlier slot is
// freed.
int32_t CTextureDictPool::lastTaken = -1;
int32_t CTextureDictPool::lastFound = 0;
// Upper bound for the scans. Removing a slot does not lower it, so free slots can lie below it.
int32_t CTextureDictPool::highestTaken = -1;
uint8_t CTextureDictPool::ownsStorage = 0;
int32_t CTextureDictPool::playerSlots[4] = {-1, -1, -1, -1};
TextureDatabase* CTextureDictPool::currentDatabase = nullptr;
char CTextureDictPool::currentName[20] = "";
TextureDatabase* CTextureDictPool::savedDatabase = nullptr;
char CTextureDictPool::savedName[20] = "";

namespace {

// Where the parent link sits in a dictionary; -1 when the running engine has no such plug-in. Asked of the
// registry each time rather than kept: an offset taken from an engine that has since closed would point past the
// end of the dictionaries of the next one.
int32_t ParentOffset() { return SgTexDictionaryGetPluginOffset(CTextureDictPool::kParentPluginId); }

// The offset is not checked here; callers must have ruled out -1 first.
SgTexDictionary*& ParentOf(SgTexDictionary* dictionary, int32_t offset)
{
    return *reinterpret_cast<SgTexDictionary**>(reinterpret_cast<uint8_t*>(dictionary) + offset);
}

void* ParentConstruct(void* object, int32_t offset, int32_t)
{
    *reinterpret_cast<SgTexDictionary**>(static_cast<uint8_t*>(object) + offset) = nullptr;
    return object;
}

// Copies the link alone, so the copied dictionary shares the parent of its source.
void* ParentCopy(void* dst, const void* src, int32_t offset, int32_t)
{
    memcpy(static_cast<uint8_t*>(dst) + offset, static_cast<const uint8_t*>(src) + offset, sizeof(SgTexDictionary*));
    return dst;
}

// Searches a world database that is not active by activating it for one lookup.
SgTexture* LookupInWorldDatabase(const char* databaseName, const char* textureName)
{
    TextureDatabase* db = TextureDatabase::GetByName(databaseName);
    if (!db)
        return nullptr;
    // A database that is already active is left alone; otherwise the Deactivate below would switch
    // it off under whoever activated it.
    for (TextureDatabase* a : TextureDatabase::active)
        if (a == db)
            return nullptr;
    TextureDatabase::Activate(db);
    SgTexture* texture = TextureDatabase::LookupTexture(textureName);
    TextureDatabase::Deactivate(db);
    return texture;
}

SgTexture* FindHook(const char* name)
{
    if (SgTexture* t = LookupInWorldDatabase("vrx_int", name))
        return t;
    if (SgTexture* t = LookupInWorldDatabase("vrx3", name))
        return t;
    const int32_t offset = ParentOffset();
    // Walks from the current dictionary up through its parents, so a child's texture hides a
    // parent's of the same name. Without the plug-in just the current dictionary is searched.
    // Parent links must not form a circle, or a missing name would keep this loop running.
    for (SgTexDictionary* d = SgTexDictionaryGetCurrent(); d; d = offset >= 0 ? ParentOf(d, offset) : nullptr)
        if (SgTexture* t = SgTexDictionaryFindNamedTexture(d, name))
            return t;
    return nullptr;
}

// Textures are never read from files by name.
SgTexture* ReadHook(const char*, const char*) { return nullptr; }

// Fills a 20-byte name field: at most 19 characters, the rest zero, and an empty name for null.
// The field is cleared before the copy, so out and name must not be the same buffer.
void CopyName(char* out, const char* name)
{
    memset(out, 0, 20);
    if (name)
        memcpy(out, name, strnlen(name, 19));
}

SgTexture* CollectTexture(SgTexture* texture, void* data)
{
    static_cast<std::vector<SgTexture*>*>(data)->push_back(texture);
    return texture;
}

} // namespace

int32_t AttachTexDictionaryParentPlugin()
{
    const int32_t offset = SgTexDictionaryRegisterPlugin(sizeof(SgTexDictionary*), CTextureDictPool::kParentPluginId,
                                                         ParentConstruct, nullptr, ParentCopy);
    return offset >= 0 ? 1 : 0;
}

SgTexDictionary* TexDictionaryGetParent(SgTexDictionary* dictionary)
{
    // A null dictionary is folded into the "no plug-in" value, so one test covers both.
    const int32_t offset = dictionary ? ParentOffset() : -1;
    return offset >= 0 ? ParentOf(dictionary, offset) : nullptr;
}

void TexDictionarySetParent(SgTexDictionary* dictionary, SgTexDictionary* parent)
{
    const int32_t offset = dictionary ? ParentOffset() : -1;
    if (offset >= 0)
        ParentOf(dictionary, offset) = parent;
}

void CTextureDictPool::Init()
{
    if (!slots) {
        slots = static_cast<CTextureDictSlot*>(GameCalloc(kSlotCount, sizeof(CTextureDictSlot)));
        flags = static_cast<uint8_t*>(GameMalloc(kSlotCount));
        // If either allocation fails, both pointers go back to null, so IsCreated reports false
        // and AddSlot returns -1.
        if (!slots || !flags) {
            GameFree(slots);
            GameFree(flags);
            slots = nullptr;
            flags = nullptr;
            return;
        }
        memset(flags, 0x80, kSlotCount);
        lastTaken = -1;
        lastFound = 0;
        highestTaken = -1;
        ownsStorage = 1;
        currentDatabase = savedDatabase = nullptr;
        currentName[0] = savedName[0] = 0;
    }
    // Also runs when Clear calls in with the storage kept. On an empty pool these become slots 0
    // to 3, all with the same name, since AddSlot does not look for duplicates.
    for (int32_t& slot : playerSlots)
        slot = AddSlot("*", "player", 0);
    SgTextureSetFindHook(FindHook);
    SgTextureSetReadHook(ReadHook);
}

void CTextureDictPool::Shutdown()
{
    if (ownsStorage) {
        GameFree(slots);
        GameFree(flags);
    }
    slots = nullptr;
    flags = nullptr;
    ownsStorage = 0;
    highestTaken = -1;
    currentDatabase = savedDatabase = nullptr;
    currentName[0] = savedName[0] = 0;
}

void CTextureDictPool::Clear()
{
    if (!slots)
        return;
    // Slots past this were not taken since the last reset, so the loop and both memsets can stop
    // here.
    const int32_t end = highestTaken + 1;
    for (int32_t i = 0; i < end; i++)
        RemoveSlot(i);
    memset(slots, 0, sizeof(CTextureDictSlot) * static_cast<size_t>(end));
    // Resets the use counts as well as marking the slots free, unlike RemoveSlot, which keeps the
    // count.
    memset(flags, 0x80, static_cast<size_t>(end));
    lastTaken = -1;
    lastFound = 0;
    highestTaken = -1;
    currentDatabase = savedDatabase = nullptr;
    currentName[0] = savedName[0] = 0;
    Init();
}

bool CTextureDictPool::IsFree(int32_t index)
{
    // Without a pool, or for an index out of range, the answer is "free", which is what lets
    // GetSlot return null for those cases too.
    return !slots || index < 0 || index >= kSlotCount || (flags[index] & 0x80);
}

uint8_t CTextureDictPool::FlagByte(int32_t index) { return slots && index >= 0 && index < kSlotCount ? flags[index] : 0; }

CTextureDictSlot* CTextureDictPool::GetSlot(int32_t index) { return IsFree(index) ? nullptr : &slots[index]; }

int32_t CTextureDictPool::AddSlot(const char* name, const char* databaseName, uint8_t flag)
{
    if (!slots || !name || strlen(name) >= 20 || (databaseName && strlen(databaseName) >= 20))
        return -1;
    int32_t found = -1;
    // Searches from lastTaken + 1 to the end, then from 0. With lastTaken at 4999 the first loop
    // has nothing to do and the second covers the whole table.
    for (int32_t i = lastTaken + 1; i < kSlotCount && found < 0; i++)
        if (flags[i] & 0x80)
            found = i;
    for (int32_t i = 0; i < kSlotCount && found < 0; i++)
        if (flags[i] & 0x80)
            found = i;
    if (found < 0)
        return -1;
    // Clears the free bit and advances the use count: a fresh 0x80 becomes 0x01, is 0x81 once
    // removed, and 0x02 when taken again. After 0x7F the count wraps to 0.
    flags[found] = static_cast<uint8_t>(((flags[found] & 0x7F) + 1) & 0x7F);
    lastTaken = found;
    if (found > highestTaken)
        highestTaken = found;
    CTextureDictSlot& s = slots[found];
    s.dictionary = nullptr;
    s.refCount = 0;
    s.parent = -1;
    s.flag = flag;
    s.nameKey = NameKeyUpperCase(name);
    CopyName(s.name, name);
    CopyName(s.databaseName, databaseName);
    return found;
}

int32_t CTextureDictPool::FindSlot(const char* name)
{
    if (!slots || !name)
        return -1;
    const uint32_t key = NameKeyUpperCase(name);
    auto matches = [&](int32_t i) {
        // The key rejects nearly all slots cheaply; the string comparison settles two names that
        // share a key.
        return !(flags[i] & 0x80) && slots[i].nameKey == key && SgStringCompareNoCase(slots[i].name, name) == 0;
    };
    // Starts at the last hit and goes down to 0, then up from there, so repeated lookups of one
    // name end at once. Where names repeat, the result depends on the previous hit.
    for (int32_t i = lastFound; i >= 0; i--) {
        if (matches(i)) {
            lastFound = i;
            return i;
        }
    }
    // No slot above the highest ever taken holds a name.
    for (int32_t i = lastFound + 1; i <= highestTaken; i++) {
        if (matches(i)) {
            lastFound = i;
            return i;
        }
    }
    return -1;
}

void CTextureDictPool::RemoveSlot(int32_t index)
{
    CTextureDictSlot* s = GetSlot(index);
    if (!s)
        return;
    if (s->dictionary)
        SgTexDictionaryDestroy(s->dictionary);
    s->dictionary = nullptr;
    flags[index] |= 0x80;
    if (index < lastTaken)
        lastTaken = index;
}

void CTextureDictPool::RemoveUnused()
{
    // A new slot has a count of 0, so it goes here too unless AddRef was called on it first.
    for (int32_t i = 0; slots && i <= highestTaken; i++)
        if (!(flags[i] & 0x80) && slots[i].refCount == 0)
            RemoveSlot(i);
}

void CTextureDictPool::AddRef(int32_t index)
{
    if (CTextureDictSlot* s = GetSlot(index))
        s->refCount++;
}

// Reaching zero frees nothing by itself; the slot stays until RemoveUnused or RemoveSlot.
void CTextureDictPool::RemoveRef(int32_t index)
{
    if (CTextureDictSlot* s = GetSlot(index))
        s->refCount--;
}

int32_t CTextureDictPool::LoadSlot(int32_t, const char*) { return 1; }
int32_t CTextureDictPool::LoadDictionary(int32_t) { return 1; }

SgTexDictionary* CTextureDictPool::CreateDictionary(int32_t index)
{
    CTextureDictSlot* s = GetSlot(index);
    if (!s)
        return nullptr;
    // The new dictionary is made before the old one is destroyed, so a failure leaves the slot as
    // it was.
    SgTexDictionary* dictionary = SgTexDictionaryCreate();
    if (!dictionary)
        return nullptr;
    if (s->dictionary)
        SgTexDictionaryDestroy(s->dictionary);
    s->dictionary = dictionary;
    return dictionary;
}

// Empties the slot but keeps it taken, with its name and reference count, and gives back its
// reference on the parent slot.
void CTextureDictPool::ClearSlot(int32_t index)
{
    CTextureDictSlot* s = GetSlot(index);
    if (!s || !s->dictionary)
        return;
    // Textures referenced elsewhere leave the dictionary with one reference less and outlive it.
    std::vector<SgTexture*> textures;
    // Collected into a list first because the loop below takes textures out of the dictionary
    // being walked.
    SgTexDictionaryForEachTexture(s->dictionary, CollectTexture, &textures);
    for (SgTexture* t : textures) {
        // A texture with a count of 2 drops to 1 and is unlinked; one with a count of 1 stays and
        // goes with the dictionary.
        if (t->refCount > 1) {
            SgTextureDestroy(t);
            SgTexDictionaryRemoveTexture(t);
        }
    }
    SgTexDictionaryDestroy(s->dictionary);
    s->dictionary = nullptr;
    if (s->parent >= 0) {
        RemoveRef(s->parent);
        s->parent = -1;
    }
}

void CTextureDictPool::MakeCurrent(TextureDatabase* db, const char* name)
{
    if (db != currentDatabase) {
        // A database whose name starts with 't' stays active when another becomes current.
        if (currentDatabase && currentDatabase->name[0] != 't')
            TextureDatabase::Deactivate(currentDatabase);
        if (db)
            TextureDatabase::Activate(db);
        currentDatabase = db;
    }
    // Done even when the database is unchanged, because two slots can share a database and differ
    // in name.
    CopyName(currentName, name);
    TextureDatabase::SetSiblingSuffix(currentName);
}

void CTextureDictPool::SetCurrent(int32_t index, const char* databaseName)
{
    CTextureDictSlot* s = GetSlot(index);
    if (!s)
        return;
    // A null databaseName means the slot's own database. If no database has that name, the current
    // one becomes null.
    MakeCurrent(TextureDatabase::GetByName(databaseName ? databaseName : s->databaseName), s->name);
}

SgTexture* CTextureDictPool::ReadTexture(int32_t index, const char* name)
{
    // Lets a failed FindSlot result of -1 be passed straight in.
    if (index < 0)
        return nullptr;
    PushCurrent();
    SetCurrent(index, nullptr);
    SgTexture* texture = SgTextureRead(name, nullptr);
    PopCurrent();
    return texture;
}

// Holds one level: a second push before the pop replaces the first, and ReadTexture uses it too.
void CTextureDictPool::PushCurrent()
{
    savedDatabase = currentDatabase;
    CopyName(savedName, currentName);
}

void CTextureDictPool::PopCurrent()
{
    char name[20];
    // Taken to a local because savedName is emptied before MakeCurrent needs the name.
    CopyName(name, savedName);
    TextureDatabase* db = savedDatabase;
    savedDatabase = nullptr;
    savedName[0] = 0;
    MakeCurrent(db, name);
}
