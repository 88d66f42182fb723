#pragma once
#include <cstdint>

class CEvent;
class CPedEntity;
struct CPedSquad;

// Events handed on by the spreading, delivered a little later: eight entries for peds, eight for squads. An entry is
// free while its event is null; the tables own the events they hold.
class CDelayedEvents {
public:
    static constexpr int32_t kEntries = 8;

    struct PedEntry {
        CPedEntity* ped = nullptr;   // tracked
        CEvent* event = nullptr;
        int32_t dueTime = -1;
    };
    struct SquadEntry {
        CPedEntity* ped = nullptr;   // tracked
        CPedSquad* squad = nullptr;
        CEvent* event = nullptr;
        int32_t dueTime = -1;
    };

    // True when scheduled (the table then owns the event); refused for a full table or for the same ped with an
    // event of the same type still waiting, and the caller keeps the event.
    static bool AddForPed(CPedEntity* ped, CEvent* event);
    static bool AddForSquad(CPedEntity* ped, CPedSquad* squad, CEvent* event);
    // Once per frame, peds first: due events are posted to the ped's queue or offered to its squad.
    static void ProcessPeds();
    static void ProcessSquads();
    static void ClearPeds();
    static void ClearSquads();

    static PedEntry pedEntries[kEntries];
    static SquadEntry squadEntries[kEntries];
};
