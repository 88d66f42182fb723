#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CPedEntity;
class CBuildingEntity;
struct CAnimBlendAssociation;
struct CVec3;
struct SgClump;

namespace testkit {

class TempFolders;

// The kind's place in an attractor effect's data.
constexpr int32_t kAttractorKindByte = 36;

// The ped animation file of the default group: every clip the group names (block "ped"), each one second long unless
// the map gives the length in seconds for its anim id; a negative length leaves the clip out (and with it every id
// that names the same clip), as data that lacks it.
std::vector<uint8_t> DefaultGroupAnimFile(const std::map<int32_t, float>& lengths);
// The same for further groups: the clips every group names, packed under the block name given; groups that read the
// same block share the file.
std::vector<uint8_t> GroupsAnimFile(const char* blockName, const std::vector<int32_t>& groups,
                                    const std::map<int32_t, float>& lengths);

// Puts the eight squads back as the program starts: free, empty, no templates or events, allocator kind 2,
// generations 0, no mission state and no prop models.
void ResetPedSquads();

// A small world for task tests, built from the real engine parts that exist:
// - the entity pools (tasks, peds, minds) and tracked references;
// - the frame clock at a settable time and time step, and the engine's random generator seeded;
// - the scene library with the animation plug-ins and the anim library loaded from DefaultGroupAnimFile, so that
//   anims blend, play, end and call back as in the game (AnimClumpUpdate runs once per frame);
// - peds on the real ped entity with their mind, each with a one-frame clump that plays anims.
// What the ped's other services record (event posts, speech) is read from their own stand-ins. Everything is torn
// down in reverse, the script task-list table and the squads' templates included.
class TaskTestWorld {
public:
    static constexpr uint32_t kStartTime = 100000;

    // Extra groups bring their clips (with the same length map): those reading block "ped" go into the ped file,
    // the others into a file of their own block, loaded beside it.
    explicit TaskTestWorld(const std::map<int32_t, float>& clipLengths = {}, const std::vector<int32_t>& groups = {});
    ~TaskTestWorld();
    TaskTestWorld(const TaskTestWorld&) = delete;
    TaskTestWorld& operator=(const TaskTestWorld&) = delete;

    bool Ok() const { return m_ok; }

    // A ped of the type with a clump; without tasks when asked (the constructor's default tasks are deleted).
    CPedEntity* AddPed(int32_t pedType = 4, bool keepDefaultTasks = false);

    static constexpr int32_t kFirstBoxModel = 130;
    static constexpr int32_t kMaxBoxModels = 8;
    // A model whose collision shape is one box (model space); -1 when all box models are taken.
    int32_t BoxModel(const CVec3& min, const CVec3& max);
    // The same with one sphere (a ped's shape is made of spheres; box against box finds no contacts).
    int32_t SphereModel(const CVec3& centre, float radius);
    // A flat ground slab, 60 units square round the origin, whose top is at the height; in the world grid, so that
    // ground probes find it.
    CBuildingEntity* AddGround(float z);
    // A building of a box model at the position, in the world grid.
    CBuildingEntity* AddBuilding(int32_t model, const CVec3& position);

    static void SetTime(uint32_t ms);
    static uint32_t Time();
    // In fiftieths of a second; a frame lasts step / 50 x 1000 ms.
    static void SetTimeStep(float step);
    static uint32_t FrameMs();

    // One frame: every ped's task manager runs, then every clump's anims advance by the frame, then the clock.
    void Frame();
    void Frames(int32_t count);
    // Only the anims and the clock, without the task managers.
    void AdvanceAnims();

    // The association of an anim id on the ped's clump, or null.
    static CAnimBlendAssociation* Anim(const CPedEntity* ped, int32_t animId);

private:
    struct Ped {
        CPedEntity* ped;
        SgClump* clump;
    };

    struct Boxes;

    bool m_ok = false;
    int m_display = 0;
    std::unique_ptr<Boxes> m_boxes;
    std::unique_ptr<TempFolders> m_folders;
    std::vector<Ped> m_peds;
};

} // namespace testkit
