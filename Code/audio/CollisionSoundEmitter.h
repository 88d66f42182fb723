#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/audio/SoundList.h"

class CWorldEntity;

// One row of the collision sound classes: the class's impact sounds in its bank slot (-1 none), the latest start
// (percent) of a soft impact and how hard the class hits others (percent).
struct CCollisionSoundClass {
    int32_t firstSound;
    int32_t lastSound;
    int32_t maxStartOffset;
    int32_t hardness;
};

// A pair of entities in contact: an impact while its sound plays, or a scrape while contacts keep coming.
struct CCollisionRecord {
    const CWorldEntity* entityA = nullptr;
    const CWorldEntity* entityB = nullptr;
    CSoundInstance* sound = nullptr;
    uint32_t endTime = 0;
    uint8_t kind = 0;   // 0 free, 1 impact, 2 scrape
    uint8_t classA = 195;
    uint8_t classB = 195;
};

// Impacts and scrapes of entities in contact, bullet impacts on surfaces, the break sounds of damaged objects,
// breaking glass and splashes into water. Bank 39 in slot 2, bank 27 in slot 3 (bullets) and, for three special
// classes, banks 296, 226 and 160 in slot 29. The audio front end owns the one instance.
class CCollisionSoundEmitter : public CSoundEmitter {
public:
    static constexpr int32_t kClasses = 195;
    static constexpr int32_t kRecords = 300;
    static constexpr uint8_t kFreeClass = 195;

    // A class's row; classes outside 0..194 have none.
    static const CCollisionSoundClass& Class(int32_t soundClass);

    // The sound list is made first, so that it outlives every emitter (static ones too).
    CCollisionSoundEmitter();
    ~CCollisionSoundEmitter() override;

    void LoadBanks();
    // A contact of two entities (B may be null); the normal may be null.
    void ReportCollision(const CWorldEntity* a, const CWorldEntity* b, uint8_t surfaceA, uint8_t surfaceB,
                         const CVec3& point, const CVec3* normal, bool impactOnly, float impulse, float weight,
                         bool gentle);
    void PlayImpact(const CWorldEntity* a, const CWorldEntity* b, uint8_t classA, uint8_t classB, const CVec3& point,
                    float impulse);
    void StartScrape(const CWorldEntity* a, const CWorldEntity* b, uint8_t classA, uint8_t classB,
                     const CVec3& point, bool gentle);
    void UpdateScrape(CSoundInstance* sound, const CWorldEntity* a, const CWorldEntity* b, uint8_t classA,
                      uint8_t classB, const CVec3& point, bool gentle);
    // Scrapes whose pair stopped reporting contacts 100 ms ago end (once per frame).
    void ExpireScrapes();
    // Every scrape ends.
    void ClearScrapes();
    // A bullet on an entity (or none) of a surface at a point; the angle in degrees between the shot and the surface.
    void ReportBulletHit(const CWorldEntity* entity, int32_t surface, const CVec3& point, float angle);
    void ReportObjectDamaged(const CWorldEntity* object);
    // Glass events 123..128 at a point.
    void PlayGlassSound(int32_t event, const CVec3& point);
    // An entity entering water; forced for peds, dB -100 for a level from the entity's speed.
    void ReportSplash(CWorldEntity* entity, bool forced, float db);
    void ReportSplashAt(float x, float y, float z, float db);

    void UpdateSound(CSoundInstance* sound, int16_t playPosition) override;

    // The class of one side of a contact, from its entity (the other side's entity and surface for vehicles).
    static uint8_t ClassOf(const CWorldEntity* entity, const CWorldEntity* other, uint8_t surface,
                           uint8_t otherSurface, const CVec3* normal);
    // The speed of a contact for its scrape.
    static float ContactSpeed(const CWorldEntity* a, const CWorldEntity* b, uint8_t classA, uint8_t classB);

    int16_t lastSound[kClasses] = {};
    int16_t lastBulletSound = -1;
    int32_t recordCount = 0;
    CCollisionRecord records[kRecords];

private:
    CCollisionRecord* FreeRecord();
    void Release(CCollisionRecord& record);
    CSoundInstance* Add(int16_t bankSlot, int16_t sound, uint16_t flags, int16_t playPosition, const CVec3& point,
                        float volume, float distanceScale, float speed, float dopplerScale, float variance,
                        int32_t eventId, CWorldEntity* entity);
};
