#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CPedEntity;
class CRectTreeNode;
class CVehicleEntity;
class CWorldEntity;

// A rectangle on the ground through which the player passes from one area to another (0 is the outside world).
struct CInteriorLinkMarker {
    char name[8];        // zero-padded; the key for linking and for the zone-name text
    float left, top, right, bottom;
    float baseHeight;    // given z + 1
    float rotation;      // radians, about the rectangle's centre
    float exitX, exitY, exitZ;
    float exitHeading;   // degrees
    uint16_t flags;
    uint8_t area;        // the area the marker leads into
    uint8_t extraColours;   // 0 none, n: set n - 1
    uint8_t openHour, closeHour;
    uint8_t populationKind;
    CInteriorLinkMarker* link;

    CVec3 Centre() const { return CVec3((left + right) * 0.5f, (top + bottom) * 0.5f, baseHeight); }
    CVec3 ExitPoint() const { return CVec3(exitX, exitY, exitZ); }
    // The marker a player passing through this one arrives at: the link, or the marker itself.
    const CInteriorLinkMarker* Destination() const { return link ? link : this; }
    // The point lies in the (rotated) rectangle with its height less than 1 from the base.
    bool Contains(const CVec3& point) const;
    // The current hour lies in the marker's hours.
    bool IsOpenNow() const;
};

class CInteriorLinkMarkers {
public:
    static constexpr int32_t kPoolSize = 455;
    static constexpr int32_t kVisitedSize = 4;
    static constexpr int32_t kMaxHiddenPeds = 32;

    enum : uint16_t {
        FLAG_SCENE_TOGGLE = 0x0001,
        FLAG_NO_WALK_IN = 0x0002,
        FLAG_LINK_BY_NAME = 0x0004,
        FLAG_SHOP = 0x0008,
        FLAG_LEAVE_SHOP = 0x0010,
        FLAG_CARS = 0x0020,
        FLAG_BIKES = 0x0040,
        FLAG_SQUAD_FOLLOWS = 0x0100,
        FLAG_AREA_ONLY = 0x0200,
        FLAG_RANDOM_HOURS = 0x0400,
        FLAG_NOT_ON_FOOT = 0x0800,
        FLAG_SWITCHABLE = 0x1000,
        FLAG_IN_USE = 0x2000,
        FLAG_ENABLED = 0x4000,
        FLAG_ONE_USE = 0x8000,
    };

    // Transfer phases.
    enum : int32_t { PHASE_IDLE = 0, PHASE_WALKING_IN = 1, PHASE_FADING_OUT = 2, PHASE_FADED = 3, PHASE_ARRIVED = 4 };

    static void Init();
    static void Shutdown();
    static void ResetForNewGame();
    // A marker of a placement line or a model effect; the pool index, or -1 when the pool is full. The random value
    // decides random hours; the first form draws one.
    static int32_t AddMarker(int32_t area, uint32_t flags, int32_t extraColours, int32_t openHour, int32_t closeHour,
                             int32_t populationKind, const char* name, float x, float y, float z,
                             float rotationDegrees, float width, float depth, float exitX, float exitY, float exitZ,
                             float exitHeading);
    static int32_t AddMarker(int32_t area, uint32_t flags, int32_t extraColours, int32_t openHour, int32_t closeHour,
                             int32_t populationKind, const char* name, float x, float y, float z,
                             float rotationDegrees, float width, float depth, float exitX, float exitY, float exitZ,
                             float exitHeading, uint32_t randomValue);
    static void LinkAll();
    static void RemoveByIndex(int32_t index);
    static void SetEnabledByName(const char* name, bool on);
    static void SetFlagsByName(const char* name, uint16_t bits, bool on);
    static void SetFlagsByIndex(int32_t index, uint16_t bits, bool on);
    static void SetSwitchableEnabled(bool on);
    static bool IsTransferring() { return phase != PHASE_IDLE; }
    static void PushVisited(CInteriorLinkMarker* marker);
    // Empties the stack of markers the player came through.
    static void ClearVisited() { visitedCount = 0; }
    // Maps a position inside interiors to the matching point outside, through the stack of markers passed.
    static void ToOutsidePosition(CVec3& position);
    // The same step for one marker (null: no change).
    static void ToOutsidePositionFor(const CInteriorLinkMarker* marker, CVec3& position);
    static int32_t FindNearest(const CVec3& point, int32_t skipArea, float radius);
    static void Update();

    // The marker of a used slot, or null.
    static CInteriorLinkMarker* GetMarker(int32_t index);
    // The pool index of a marker, or -1.
    static int32_t IndexOf(const CInteriorLinkMarker* marker);
    static int32_t UsedCount();

    // The save block: bytes written (or needed when out is null), and the reader.
    static int32_t Save(uint8_t* out);
    static bool Load(const uint8_t* data, int32_t size);

    // The markers' set-up step at game start: the markers need none.
    static void SetUp() {}

    // Transfer state.
    inline static int32_t phase = PHASE_IDLE;
    inline static CInteriorLinkMarker* entering = nullptr;
    inline static CInteriorLinkMarker* destination = nullptr;
    inline static bool farTransfer = false;
    inline static CWorldEntity* door = nullptr;
    inline static CPedEntity* hiddenPeds[kMaxHiddenPeds] = {};
    inline static int32_t hiddenCount = 0;
    inline static uint8_t hiddenFormerArea = 0;
    inline static CInteriorLinkMarker* visited[kVisitedSize] = {};
    inline static int32_t visitedCount = 0;
    inline static uint8_t switchableSetting = 0;
    inline static uint8_t scriptDisabled = 0;

private:
    static void Link(CInteriorLinkMarker* marker);
    static void Free(int32_t index);
    static bool DrawingSuppressed();
    static void DrawMarkers(bool suppressed);
    static bool TryToEnter(CInteriorLinkMarker* marker);
    static bool ContinueTransfer();
    static void Move();
    static void ShowZoneName();
    static void RestoreHiddenPeds();
    static void SetInteriorPedModels(const CInteriorLinkMarker* d);
    static void SetPopulation(const CInteriorLinkMarker* d);
    static CVec3 FindFreeSpotNear(const CVec3& exit);
    static void MoveSquadFollowers(CPedEntity* player);
};
