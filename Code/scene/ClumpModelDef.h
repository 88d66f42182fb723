#pragma once
#include <cstdint>

#include "Code/scene/ModelDef.h"

// Model definitions whose scene object is a whole clump: animated objects, weapons and peds (vehicles elsewhere).

struct SgClump;
struct SgFrame;

struct CFrameTableEntry {
    const char* name; // null ends a table
    uint32_t nodeId;
    uint32_t flags;   // bit 0: skipped
};

// Depth-first from the root's children; the first match.
SgFrame* FindFrameByName(SgClump* clump, const char* name);
SgFrame* FindFrameByNodeId(SgClump* clump, int32_t id);
// table[node id] := frame for every frame with a node id above 0 (ids at or above `tableSize` are skipped).
void CollectFramesByNodeId(SgClump* clump, SgFrame** table, int32_t tableSize);

class CClumpModelDef : public CModelDef {
public:
    // The animation file: a heap copy of its name between SetAnimFile and ConvertAnimFile, then the animation block
    // index (-1 for none).
    char* animFileName = nullptr;
    int32_t animFileIndex = -1;

    int32_t GetModelType() const override { return MODEL_TYPE_CLUMP; }
    void Init() override;
    void DeleteSceneObject() override;
    int32_t GetSceneObjectKind() const override { return 2; }
    SgObject* CreateInstance() override;
    SgObject* CreateInstanceAt(const SgMatrix* matrix) override;
    void SetAnimFile(const char* fileName) override;
    void ConvertAnimFile() override;
    int32_t GetAnimFileIndex() const override { return animFileIndex; }
    virtual CCollisionShape* GetCollision() { return colShape; }
    virtual void SetClump(SgClump* clump);

    ~CClumpModelDef() override;
    void AssignFrameNodeIds(const CFrameTableEntry* table);
    SgClump* GetClump() const { return reinterpret_cast<SgClump*>(sceneObject); }

protected:
    void FreeAnimFileName();
};

class CWeaponModelDef : public CClumpModelDef {
public:
    uint32_t weaponType = 0;

    int32_t GetModelType() const override { return MODEL_TYPE_WEAPON; }
    void Init() override;
    void SetClump(SgClump* clump) override;
};

class CPedModelDef : public CClumpModelDef {
public:
    static constexpr int32_t kBoneSphereCount = 12;
    static const CFrameTableEntry ms_frameTable[13];

    uint32_t animGroup = 0;
    uint32_t pedType = 32;
    uint32_t pedStats = 16;
    uint16_t firstMask = 0;
    uint16_t secondMask = 0;
    uint8_t restrictionIndex = 0;  // 0 anywhere; 1..4 only in zones whose restriction bit n - 1 is set
    CCollisionShape* hitSpheres = nullptr; // owned
    uint8_t radio1 = 0;
    uint8_t radio2 = 0;
    uint8_t raceCode = 0;
    int16_t voiceType = -1;
    int16_t firstVoice = -1;
    int16_t lastVoice = -1;
    int16_t nextVoice = -1;

    ~CPedModelDef() override;
    int32_t GetModelType() const override { return MODEL_TYPE_PED; }
    void DeleteSceneObject() override;
    void SetClump(SgClump* clump) override;

    void NextVoice();
    void BuildBoneSpheres(SgClump* clump);
    void UpdateBoneSpheres(SgClump* clump);
    void UpdateBoneSpheresWorld(SgClump* clump);

private:
    void FreeHitSpheres();
    // Sphere centres from the bone matrices, relative to the root frame unless `world`.
    void PlaceBoneSpheres(SgClump* clump, bool world);
};
