#pragma once
#include <cstdint>

class CCollisionShape;
class CWorldEntity;
struct CCollisionFileSlot;
struct CPlacementSlot;

// "CINFO.BIN": the results of the slow start-up passes (collision bounds, collision-file and placement-file areas,
// level-of-detail decisions), recorded on one start and replayed on a later one when "stream.ini" allows it. The
// file lives in the user folder and starts with a header holding a fingerprint of the data it was made from (the
// level lists, and the name, size and time of every file they name). A file made from other data, or one that does
// not read whole, is recorded again; records that do not fit the models loaded now are skipped and the file is
// deleted at the end of the load, so the next start records it afresh.
class CLevelCache {
public:
    enum { MODE_OFF = 0, MODE_RECORDING = 1, MODE_REPLAYING = 2 };
    static constexpr const char* kFileName = "CINFO.BIN";
    static constexpr uint32_t kMagic = 0x464E4943; // "CINF"
    static constexpr uint32_t kVersion = 1;
    static constexpr int32_t kHeaderSize = 12;
    static constexpr int32_t kShapeRecordSize = 48;
    static constexpr int32_t kMaxGroups = 64;
    static constexpr int32_t kPlacementSlots = 256;
    static constexpr int32_t kPlacementRecordSize = 52;
    static constexpr int32_t kCollisionSlots = 256;
    static constexpr int32_t kCollisionRecordSize = 24;
    static constexpr int32_t kMaxLodRecords = 20000;
    static constexpr int32_t kLodRecordSize = 20;

    enum : uint32_t {
        LOD_COPY_FLAG = 1,        // the instance's entity flag 0x100000 goes to its lod
        LOD_SHARE_COLLISION = 2,  // the lod model takes the instance model's shape, not owned
        LOD_FAR_DISTANCE = 4,     // the instance model's draw distance becomes 400
        LOD_NON_COLLIDING = 8,    // the instance model gets its non-colliding flag
    };

    // Around the reading of the level lists (in reading order). Replays when the file matches them and replay is
    // allowed, else records.
    static void Begin(const char* const* levelFiles, int32_t count);
    // Writes the file after recording; frees the tables in every mode.
    static void End();

    static int32_t Mode() { return ms_mode; }
    static bool IsReplaying() { return ms_mode == MODE_REPLAYING; }
    static bool IsRecording() { return ms_mode == MODE_RECORDING; }
    // A record did not fit the data loaded now; the file is deleted at End.
    static bool IsStale() { return ms_stale; }

    // The fingerprint of the level lists and the files they name.
    static uint32_t Fingerprint(const char* const* levelFiles, int32_t count);

    // A collision shape read from a streamed collision file for the first time.
    static void RecordShape(int32_t modelId, const CCollisionShape& shape);
    // Every recorded shape becomes its model's owned shape holding only bounds, slot and flag, and extends the
    // slot's model range. Runs once per load. False (nothing replayed, recording from now on) when a record names a
    // model that is not defined now or does not own its collision.
    static bool ReplayShapes();
    static void RecordCollisionSlot(const CCollisionFileSlot& slot);
    // The next recorded collision-file slot into `slot`; false past the last.
    static bool ReplayCollisionSlot(CCollisionFileSlot& slot);
    static void RecordPlacementSlot(int32_t index, const CPlacementSlot& slot);
    // The recorded bounds, pool ranges and flags of a placement slot of the same name; false when none.
    static bool ReplayPlacementSlot(int32_t index, CPlacementSlot& slot);
    // The level-of-detail decision of instances[index] (one the placement store appended), before it is processed;
    // the lod's position is searched among the first `textCount` (the file's own) instances.
    static void RecordLodLink(CWorldEntity* const* instances, int32_t textCount, int32_t index);
    // End of a placement text file: closes its group of records, or applies the group's recorded decisions to the
    // file's own instances.
    static void StepLodLinks(CWorldEntity* const* instances, int32_t textCount);

    static int32_t ShapeRecordCount();
    static int32_t LodRecordCount();

private:
    static int32_t ms_mode;
    static bool ms_stale;
};
