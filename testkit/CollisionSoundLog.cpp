/*
 * Reads collision sounds back from the shared sound list after placing the banks they need. That
 * list and the emitter are global, so both ends of a log's life clear them. Entries points into
 * the list itself; Sounds copies the values out.
 */
#include "testkit/CollisionSoundLog.h"

#include "Code/audio/AudioSystem.h"
#include "Code/audio/SoundList.h"
#include "testkit/DevicelessBanks.h"

CollisionSoundLog::CollisionSoundLog()
{
    DevicelessBanks::Place(2, 39);
    DevicelessBanks::Place(3, 27);
    Clear();
}

// Clear runs before m_banks is destroyed, because members outlive the destructor's body.
CollisionSoundLog::~CollisionSoundLog() { Clear(); }

std::vector<const CSoundInstance*> CollisionSoundLog::Entries() const
{
    std::vector<const CSoundInstance*> out;
    for (const CSoundInstance& s : CSoundList::Get().entries)
        if (s.active && !s.stopRequested && s.emitter == &CAudioSystem::collision)
            out.push_back(&s);
    return out;
}

std::vector<CollisionSoundLog::Sound> CollisionSoundLog::Sounds() const
{
    std::vector<Sound> out;
    for (const CSoundInstance* s : Entries())
        out.push_back({s->bankSlot, s->soundIndex, s->eventId});
    return out;
}

void CollisionSoundLog::Clear()
{
    DevicelessBanks::EndAllSounds();
    CCollisionSoundEmitter& c = CAudioSystem::collision;
    for (CCollisionRecord& r : c.records)
        r = CCollisionRecord{};
    c.recordCount = 0;
    for (int16_t& s : c.lastSound)
        s = -1;
    c.lastBulletSound = -1;
}
