#pragma once
#include <cstdint>

class CPedEntity;
struct CPedSquad;

// Leader-relative (x, y) places of the followers; entry i belongs to follower slot i.
inline constexpr float kSquadFormationOffsets[8][2] = {
    {-1.0f, 1.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}, {-1.0f, 0.0f}, {1.0f, 0.0f}, {-1.0f, -1.0f}, {0.0f, -1.0f}, {1.0f, -1.0f},
};

// A squad's standing behaviour: writes the default task templates of its members. Six shared, stateless instances,
// one per kind; the caller has cleared the entries to be written.
class CPedSquadTaskAllocator {
public:
    static constexpr int32_t kKinds = 6;

    virtual ~CPedSquadTaskAllocator() = default;
    // Writes the default template of the given member, or of every member when the ped is null.
    virtual void Assign(CPedSquad* squad, CPedEntity* ped) const = 0;
    virtual int32_t KindId() const = 0;

    // The shared instance of a kind 0..5; null for any other kind.
    static const CPedSquadTaskAllocator* OfKind(int32_t kind);
    static const CPedSquadTaskAllocator* const defaultAllocators[kKinds];
};
