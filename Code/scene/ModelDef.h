#pragma once
#include <cstdint>
#include <cstring>

#include "Code/Core/Vec3.h"
#include "Code/scene/ModelType.h"

// Model definitions: one per placeable model id, holding the name, collision shape, texture dictionary, 2D effects and
// the loaded scene object (an atomic for the atomic kinds here, a clump for the kinds in ClumpModelDef.h). Entities ask
// their definition for a copy of the scene object; references keep the model loaded.

class CCollisionShape;
struct SgObject;
struct SgAtomic;
struct SgMatrix;

// One 2D effect: a model-space record that tells another system to add something at that spot. The same 64-byte
// records come from the definition files and from model geometry.
struct C2dEffect {
    // Type 7 keeps its four 16-byte words in a block of its own.
    static constexpr int32_t kNameBlockSize = 64;

    CVec3 position;
    uint8_t type;
    uint8_t pad[3];
    uint8_t data[48]; // record bytes 16 to 63, laid out by type

    // Little-endian fields of the type-specific part, by record offset (16 to 63).
    uint32_t GetU32(int32_t offset) const
    {
        uint32_t v;
        std::memcpy(&v, data + (offset - 16), 4);
        return v;
    }
    void SetU32(int32_t offset, uint32_t v) { std::memcpy(data + (offset - 16), &v, 4); }
    void SetU16(int32_t offset, uint16_t v) { std::memcpy(data + (offset - 16), &v, 2); }
    void SetF32(int32_t offset, float v) { std::memcpy(data + (offset - 16), &v, 4); }
    void SetByte(int32_t offset, uint8_t v) { data[offset - 16] = v; }
    // Pointers (textures, name blocks, atomics) fill eight bytes of the record.
    void* GetPointer(int32_t offset) const
    {
        void* p;
        std::memcpy(&p, data + (offset - 16), sizeof(p));
        return p;
    }
    void SetPointer(int32_t offset, void* p) { std::memcpy(data + (offset - 16), &p, sizeof(p)); }

    // A road sign's flags: lines (bits 0-1, 0 meaning 4), characters per line (bits 2-3: 16, 2, 4, 8) and colour.
    static int32_t RoadSignLineCount(uint16_t flags)
    {
        const int32_t v = flags & 3;
        return v == 0 ? 4 : v;
    }
    static int32_t RoadSignCharsPerLine(uint16_t flags)
    {
        static constexpr int32_t kChars[4] = {16, 2, 4, 8};
        return kChars[(flags >> 2) & 3];
    }
    static int32_t RoadSignColourIndex(uint16_t flags) { return (flags >> 4) & 3; }
};
static_assert(sizeof(C2dEffect) == 64);

struct CModelTimeInfo {
    uint8_t hourOn;
    uint8_t hourOff;
    int16_t pairedModel; // -1: no partner
};

class CAtomicModelDef;
class CDamageableModelDef;
class CLowDetailModelDef;

class CModelDef {
public:
    enum : uint16_t {
        FLAG_HAS_ATOMIC = 0x0001,          // an atomic was attached at least once
        FLAG_NON_COLLIDING = 0x0020,       // an instance was made non-colliding as a far or level-of-detail model
        FLAG_OWNS_COLLISION = 0x0080,      // frees its shape in ReleaseCollision
        FLAG_OWN_ANIMATION = 0x0100,       // clump kinds: plays its own animation
        FLAG_PROCEDURAL_SURFACE = 0x0200,  // atomic kinds: a face has a plant or procedural-object surface
        FLAG_OWN_HIERARCHY = 0x0200,       // clump kinds: skinned atomics keep their own hierarchy
        FLAG_COLLISION_IN_MODEL = 0x0800,  // clump kinds: the shape came with the model file
        FLAG_SPECIAL_KIND_MASK = 0x7800,   // atomic kinds: special kind in bits 11 to 14
        FLAG_UPGRADE_PART = 0x8000,        // bits 8 and 10 to 14 hold the upgrade classification
        FLAGS_AFTER_INIT = 0x00C0,
    };
    static constexpr int32_t kNameSize = 22;

    uint32_t nameKey = 0; // NameKeyUpperCase of the name
    char name[kNameSize] = {};
    uint16_t refCount = 0;
    int16_t texDictSlot = -1;
    uint8_t alpha = 0;
    uint8_t effectCount = 0;
    int16_t firstEffect = -1;
    int16_t objectTuning = -1;
    uint16_t flags = FLAGS_AFTER_INIT;
    CCollisionShape* colShape = nullptr;
    float drawDistance = 2000.0f;
    SgObject* sceneObject = nullptr;

    CModelDef() = default;
    CModelDef(const CModelDef&) = delete;
    CModelDef& operator=(const CModelDef&) = delete;
    virtual ~CModelDef() = default;

    virtual CAtomicModelDef* AsAtomic() { return nullptr; }
    virtual CDamageableModelDef* AsDamageable() { return nullptr; }
    virtual CLowDetailModelDef* AsLowDetail() { return nullptr; }
    virtual int32_t GetModelType() const = 0;
    virtual CModelTimeInfo* GetTimeInfo() { return nullptr; }
    virtual void Init();
    virtual void Shutdown();
    virtual void DeleteSceneObject() = 0;
    // 1 atomic, 2 clump.
    virtual int32_t GetSceneObjectKind() const = 0;
    virtual SgObject* CreateInstance() = 0;
    virtual SgObject* CreateInstanceAt(const SgMatrix* matrix) = 0;
    virtual void SetAnimFile(const char*) {}
    virtual void ConvertAnimFile() {}
    virtual int32_t GetAnimFileIndex() const { return -1; }

    // Copies the name (at most 21 characters) and sets its key.
    void SetName(const char* text);
    void AddRef();
    void RemoveRef();
    void AddTexDictRef();
    void RemoveTexDictRef();
    void SetTexDictionary(const char* dictionaryName, const char* databaseName);
    void ClearTexDictionary() { texDictSlot = -1; }
    // Stores the shape and sets or clears FLAG_OWNS_COLLISION; an earlier shape is never freed here. An owned shape is
    // also given, not owned, to the paired model of a timed model.
    void SetCollision(CCollisionShape* shape, bool owned);
    // Destroys the shape when owned; the pointer becomes null either way.
    void ReleaseCollision();
    // Attaches a record of the 2D-effect store; a model's records are contiguous.
    void AddEffect(C2dEffect* record);
    // File effects first, then those embedded in the scene object's geometry; null outside the effect count.
    C2dEffect* GetEffect(int32_t index);
    void ClassifyUpgradePart(const char* modelName);
    int32_t SpecialKind() const { return (flags >> 11) & 15; }
    // An upgrade part's slot code (bits 10 to 14).
    int32_t UpgradeSlotCode() const { return (flags >> 10) & 31; }
    // Whether an object a script makes of the model is made non-colliding: an instance of it was made so already.
    bool NeedsNoCollision() const { return (flags & FLAG_NON_COLLIDING) != 0; }

protected:
    // Number of effects the attached scene object's geometry carries.
    int32_t EmbeddedEffectCount();
};

class CAtomicModelDef : public CModelDef {
public:
    CAtomicModelDef* AsAtomic() override { return this; }
    int32_t GetModelType() const override { return MODEL_TYPE_ATOMIC; }
    void DeleteSceneObject() override;
    int32_t GetSceneObjectKind() const override { return 1; }
    SgObject* CreateInstance() override;
    SgObject* CreateInstanceAt(const SgMatrix* matrix) override;
    virtual void SetAtomic(SgAtomic* atomic);

    SgAtomic* GetAtomic() const { return reinterpret_cast<SgAtomic*>(sceneObject); }
};

class CDamageableModelDef : public CAtomicModelDef {
public:
    SgAtomic* damagedAtomic = nullptr;

    // Set by entity code around one creation: damageable models then hand out their damaged atomic.
    static bool ms_createDamaged;

    CDamageableModelDef* AsDamageable() override { return this; }
    void Init() override;
    void DeleteSceneObject() override;
    SgObject* CreateInstance() override;
    SgObject* CreateInstanceAt(const SgMatrix* matrix) override;
    void SetDamagedAtomic(SgAtomic* atomic);
};

class CTimedModelDef : public CAtomicModelDef {
public:
    CModelTimeInfo timeInfo = {0, 0, -1};

    int32_t GetModelType() const override { return MODEL_TYPE_TIMED; }
    CModelTimeInfo* GetTimeInfo() override { return &timeInfo; }
    void Init() override;
    // Pairs "_nt" and "_dy" names: writes the partner's id into `info` and answers the partner's time info, or null.
    static CModelTimeInfo* FindPairedModel(CModelTimeInfo* info, const char* modelName);
};

class CLowDetailModelDef : public CAtomicModelDef {
public:
    uint32_t lowDetailWord = 0;

    CLowDetailModelDef* AsLowDetail() override { return this; }
    int32_t GetModelType() const override { return MODEL_TYPE_LOW_DETAIL; }
};

class CLowDetailTimedModelDef : public CLowDetailModelDef {
public:
    CModelTimeInfo timeInfo = {0, 0, -1};

    int32_t GetModelType() const override { return MODEL_TYPE_TIMED; }
    CModelTimeInfo* GetTimeInfo() override { return &timeInfo; }
    void Init() override;
};
