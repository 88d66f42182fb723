#pragma once
#include <cstdint>

struct SgTexDictionary;
struct SgTexture;
class TextureDatabase;

// Texture dictionary slots: a name, the texture database that holds the textures, and a scene-library dictionary once
// one is made. Texture dictionary resource id = 20000 + slot index.

struct CTextureDictSlot {
    SgTexDictionary* dictionary;
    int16_t refCount;
    int16_t parent;          // -1 = none
    uint32_t nameKey;        // NameKeyUpperCase of the name
    char name[20];
    char databaseName[20];
    uint8_t flag;
};

class CTextureDictPool {
public:
    static constexpr int32_t kSlotCount = 5000;
    static constexpr uint32_t kParentPluginId = 0x253F2F5;

    // Creates the pool (all free), takes the four "*" slots of database "player", installs the texture find and read
    // hooks. Needs an open scene library.
    static void Init();
    static void Shutdown();
    // Removes every slot and takes the pool back to how Init creates it (the four "*" slots taken), keeping its
    // storage.
    static void Clear();
    static bool IsCreated() { return slots != nullptr; }

    // Slot index, or -1 when the pool is full or a name has 20 or more characters.
    static int32_t AddSlot(const char* name, const char* databaseName, uint8_t flag);
    static int32_t FindSlot(const char* name);
    static void RemoveSlot(int32_t index);
    static void RemoveUnused();
    static void AddRef(int32_t index);
    static void RemoveRef(int32_t index);
    // Loads the slot's textures from the named file; they come from the texture database, so it always succeeds.
    static int32_t LoadSlot(int32_t index, const char* fileName = nullptr);
    static int32_t LoadDictionary(int32_t index);
    static SgTexDictionary* CreateDictionary(int32_t index);
    static void ClearSlot(int32_t index);
    static void SetCurrent(int32_t index, const char* databaseName);
    static void PushCurrent();
    static void PopCurrent();
    // A texture of the slot's dictionary, read with that dictionary current and the current one restored; null when
    // the slot or the texture is missing.
    static SgTexture* ReadTexture(int32_t index, const char* name);

    // The slot, or null for a free slot or an index out of range.
    static CTextureDictSlot* GetSlot(int32_t index);
    static bool IsFree(int32_t index);
    static uint8_t FlagByte(int32_t index);
    // One past the highest slot taken since the pool was created: every slot from here on is free.
    static int32_t SlotEnd() { return slots ? highestTaken + 1 : 0; }
    static TextureDatabase* CurrentDatabase() { return currentDatabase; }
    static const char* CurrentName() { return currentName; }
    static const int32_t* PlayerSlots() { return playerSlots; }

private:
    static void MakeCurrent(TextureDatabase* db, const char* name);

    static CTextureDictSlot* slots;
    static uint8_t* flags;
    static int32_t lastTaken;
    static int32_t lastFound;
    static int32_t highestTaken;
    static uint8_t ownsStorage;
    static int32_t playerSlots[4];
    static TextureDatabase* currentDatabase;
    static char currentName[20];
    static TextureDatabase* savedDatabase;
    static char savedName[20];
};

// Registers the dictionary parent extension (0x253F2F5); call between scene-library init and open.
int32_t AttachTexDictionaryParentPlugin();
SgTexDictionary* TexDictionaryGetParent(SgTexDictionary* dictionary);
void TexDictionarySetParent(SgTexDictionary* dictionary, SgTexDictionary* parent);
