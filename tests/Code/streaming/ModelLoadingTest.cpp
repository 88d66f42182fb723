// Model files streamed from an archive through the game's converter into their model definitions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Code/Core/DataFileLoader.h"
#include "Code/Core/EntityPools.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/Core/FileAccess.h"
#include "Code/render/GamePlugins.h"
#include "Code/render/TextureDictPool.h"
#include "Code/script/StreamedScriptStore.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgStream.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/streaming/ArchiveDirectory.h"
#include "Code/streaming/CollisionFiles.h"
#include "Code/streaming/ModelFileLoader.h"
#include "OS/OsFile.h"
#include "testkit/ClumpWriter.h"
#include "testkit/LevelWriter.h"
#include "testkit/SceneDevice.h"
#include "tests/Code/streaming/StreamerFixture.h"

namespace {

using testkit::NamedClump;

std::vector<uint8_t> ModelFile(const std::vector<testkit::ClumpRecord>& clumps) { return testkit::ClumpFile(clumps); }

// Counts the frames below the given one, which is itself left out; a null frame gives 0. Children
// are walked through next and each adds 1 plus its own descendants, so a root with one child that
// has two children gives 3.
int32_t FrameCount(SgFrame* frame)
{
    int32_t n = 0;
    for (SgFrame* child = frame ? frame->child : nullptr; child; child = child->next)
        n += 1 + FrameCount(child);
    return n;
}

// Puts a running scene engine and the game's own converter on top of StreamerFixture, so a request
// ends in real clumps and atomics held by model definitions. Tests either stream from an archive
// or hand bytes directly to a loader with LoadFromMemory.
class ModelLoadingTest : public StreamerFixture {
protected:
    void SetUp() override
    {
        StreamerFixture::SetUp();
        // The engine goes through init, attach, open and start in that order, with the modules and
        // plugins attached before it opens. A fatal failure here makes googletest skip the test
        // body but still run TearDown, so m_device has to be null until it is created.
        ASSERT_EQ(SgEngineInit(nullptr, 0, 0x400000), 1);
        testkit::AttachSceneObjectModules();
        ASSERT_EQ(AttachFrameNodeNamePlugin(), 1);
        ASSERT_EQ(AttachGamePlugins(), 1);
        ASSERT_EQ(SgEngineOpen(&m_display), 1);
        ASSERT_EQ(SgEngineStart(), 1);
        m_device = new testkit::SceneDevice;
        CModelDefStore::Clear();
        CModelIdCache::ResetForLoad();
        CResourceStreamer::SetConverter(&GameResourceConverter());
    }
    void TearDown() override
    {
        // The streamer and the definitions let go of their scene objects first, while the engine
        // still runs. The last three calls then undo start, open and init in reverse.
        StreamerFixture::TearDown();
        CModelDefStore::ShutdownAll();
        CModelDefStore::Clear();
        delete m_device;
        SgEngineStop();
        SgEngineClose();
        SgEngineTerm();
    }

    // Reads a model file straight from memory through one of the loaders.
    static int32_t LoadFromMemory(int32_t (*loader)(SgStream*, int32_t), std::vector<uint8_t> bytes, int32_t id)
    {
        // The argument only points at the bytes. The vector is a by-value parameter, so its
        // storage lasts until the stream has been closed below.
        SgMemoryArg arg = {bytes.data(), static_cast<uint32_t>(bytes.size())};
        SgStream* stream = SgStreamOpen(SG_STREAM_MEMORY, SG_STREAM_READ, &arg);
        const int32_t result = loader(stream, id);
        SgStreamClose(stream, nullptr);
        return result;
    }

    // Its address is handed to SgEngineOpen, so it is a member and lives as long as the engine
    // does.
    int m_display = 0;
    // Owned by the fixture: created once the engine has started and deleted before it stops.
    testkit::SceneDevice* m_device = nullptr;
};

TEST_F(ModelLoadingTest, StreamsAClumpModelIntoItsDefinitionAndInstancesIt)
{
    CClumpModelDef* def = CModelDefStore::AddClump(300);
    // The name is what ties id 300 to "crate.dff", so it has to be set before Init goes through
    // the archive.
    def->SetName("crate");
    testkit::ArchiveWriter archive;
    archive.AddPattern("other.col", 1, 7);
    archive.Add("crate.dff", ModelFile({NamedClump({"lid", "box"})}));
    AddArchive("MODELS\\TEST.IMG", archive);
    CResourceStreamer::Init();
    ASSERT_TRUE(CResourceStreamer::HasArchiveEntry(300));

    CResourceStreamer::RequestResource(300, 0);
    // The request above only queues the model. This call carries the queue through, so the state
    // can be checked straight after it.
    CResourceStreamer::LoadRequestedNow(false);
    EXPECT_EQ(CResourceStreamer::GetRecord(300).state, RESSTATE_LOADED);
    ASSERT_NE(def->GetClump(), nullptr);
    EXPECT_EQ(SgClumpGetNumAtomics(def->GetClump()), 2);
    // Memory is counted in whole sectors of 2048 bytes, not in file bytes: a model of 3 sectors
    // would count as 6144. Nothing else is loaded, so the total equals this one record.
    EXPECT_EQ(CResourceStreamer::MemoryInUse(), uint64_t(CResourceStreamer::GetRecord(300).sectors) * 2048);

    // An instance is a clump of its own with its own atomics, but it shares the geometry of the
    // definition's clump. The caller owns it and destroys it here, before the model is unloaded.
    SgClump* instance = reinterpret_cast<SgClump*>(def->CreateInstance());
    ASSERT_NE(instance, nullptr);
    EXPECT_NE(instance, def->GetClump());
    EXPECT_EQ(SgClumpGetNumAtomics(instance), 2);
    EXPECT_EQ(GetFirstAtomic(instance)->geometry, GetFirstAtomic(def->GetClump())->geometry);
    SgClumpDestroy(instance);

    // Unloading gives the scene object back.
    CResourceStreamer::RemoveResource(300);
    EXPECT_EQ(def->GetClump(), nullptr);
    EXPECT_EQ(CResourceStreamer::MemoryInUse(), 0u);
}

TEST_F(ModelLoadingTest, AtomicModelsSortTheirAtomicsByNodeName)
{
    CDamageableModelDef* door = CModelDefStore::AddDamageable(301);
    door->SetName("door");
    CAtomicModelDef* post = CModelDefStore::AddAtomic(302);
    post->SetName("post");
    testkit::ArchiveWriter archive;
    // The damaged node comes first in the file, so the two atomics can only end up in the right
    // places by their names, not by their order.
    archive.Add("door.dff", ModelFile({NamedClump({"door_dam", "door"})}));
    archive.Add("post.dff", ModelFile({NamedClump({"post_L0"})}));
    AddArchive("MODELS\\TEST.IMG", archive);
    CResourceStreamer::Init();

    CResourceStreamer::RequestResource(301, 0);
    // Only this request carries the hold flag. The two alpha checks further down depend on that
    // difference: 0 for the door, 255 for the post.
    CResourceStreamer::RequestResource(302, RESFLAG_MISSION_HOLD);
    CResourceStreamer::LoadRequestedNow(false);
    ASSERT_EQ(CResourceStreamer::GetRecord(301).state, RESSTATE_LOADED);
    ASSERT_EQ(CResourceStreamer::GetRecord(302).state, RESSTATE_LOADED);

    ASSERT_NE(door->GetAtomic(), nullptr);
    ASSERT_NE(door->damagedAtomic, nullptr);
    EXPECT_NE(door->GetAtomic(), door->damagedAtomic);
    // Both atomics have been taken out of the clump they were read in, so each must carry the
    // model id, belong to no clump and sit on a parentless frame.
    for (SgAtomic* a : {door->GetAtomic(), door->damagedAtomic}) {
        EXPECT_EQ(GetAtomicModelId(a), 301);
        EXPECT_EQ(a->clump, nullptr);
        ASSERT_NE(SgAtomicGetFrame(a), nullptr);
        EXPECT_EQ(SgAtomicGetFrame(a)->object.parent, nullptr); // a frame of its own, not the clump's
        EXPECT_EQ(a->renderCallback, SgAtomicRender);
    }
    ASSERT_NE(post->GetAtomic(), nullptr);
    EXPECT_EQ(GetAtomicModelId(post->GetAtomic()), 302);
    EXPECT_EQ(door->alpha, 0);   // fades in
    EXPECT_EQ(post->alpha, 255); // mission models appear at once

    // Placed instances come from the definition.
    SgAtomic* placed = reinterpret_cast<SgAtomic*>(door->CreateInstance());
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->geometry, door->GetAtomic()->geometry);
    // Destroying the atomic does not destroy its frame. The frame is fetched first, because the
    // atomic can't be asked for it afterwards, and is then destroyed separately.
    SgFrame* frame = SgAtomicGetFrame(placed);
    SgAtomicDestroy(placed);
    SgFrameDestroy(frame);

    // Unloading must empty both places, the damaged atomic as well as the normal one.
    CResourceStreamer::RemoveResource(301);
    EXPECT_EQ(door->GetAtomic(), nullptr);
    EXPECT_EQ(door->damagedAtomic, nullptr);
}

TEST_F(ModelLoadingTest, AModelFileThatDoesNotReadIsGivenUp)
{
    CClumpModelDef* def = CModelDefStore::AddClump(303);
    def->SetName("broken");
    testkit::ArchiveWriter archive;
    std::vector<uint8_t> bytes = ModelFile({NamedClump({"a"})});
    bytes.resize(bytes.size() / 2); // cut inside the clump chunk
    archive.Add("broken.dff", bytes);
    AddArchive("MODELS\\TEST.IMG", archive);
    CResourceStreamer::Init();

    CResourceStreamer::RequestResource(303, 0);
    CResourceStreamer::LoadRequestedNow(false);
    // A failed read leaves the definition empty, marks the resource bad and takes it off the
    // queue. If it were queued again instead, the pending count would not be 0.
    EXPECT_EQ(def->GetClump(), nullptr);
    EXPECT_NE(CResourceStreamer::GetRecord(303).state, RESSTATE_LOADED);
    EXPECT_TRUE(CResourceStreamer::IsResourceBad(303));
    EXPECT_EQ(CResourceStreamer::PendingCount(), 0);
}

TEST_F(ModelLoadingTest, SeveralClumpsMergeUnderOneRoot)
{
    CClumpModelDef* def = CModelDefStore::AddClump(304);
    // Both multi-clump definitions in this test set this bit before loading; the clump definitions
    // in the other tests don't.
    def->flags |= 0x200;
    const std::vector<uint8_t> file =
        ModelFile({NamedClump({"a"}), NamedClump({"b", "c"}), NamedClump({"d"})});
    ASSERT_EQ(LoadFromMemory(LoadClumpModel, file, 304), 1);
    SgClump* clump = def->GetClump();
    ASSERT_NE(clump, nullptr);
    // One, two and one atomics from the three clumps: 1 + 2 + 1 = 4.
    EXPECT_EQ(SgClumpGetNumAtomics(clump), 4);
    SgFrame* root = SgClumpGetFrame(clump);
    ASSERT_NE(root, nullptr);
    // FrameCount leaves out the frame it starts from, so the 7 found here are the three old clump
    // roots and their four children. The merged root is an eighth frame above them.
    EXPECT_EQ(FrameCount(root), 3 * 1 + 4); // each clump's root and its children
    // The step sets a to null, so the body runs once, for the first atomic. From its frame the
    // inner loop climbs the parents to the topmost frame, which must be the merged clump's root.
    for (SgAtomic* a = GetFirstAtomic(clump); a; a = nullptr) {
        SgFrame* f = SgAtomicGetFrame(a);
        while (f && f->object.parent)
            f = static_cast<SgFrame*>(f->object.parent);
        EXPECT_EQ(f, root);
    }

    // A multi-clump file without any clump fails.
    CClumpModelDef* empty = CModelDefStore::AddClump(305);
    empty->flags |= 0x200;
    testkit::ChunkWriter w;
    // A well-formed chunk that is not a clump: the stream can be read, but the loader finds
    // nothing to merge.
    w.Begin(testkit::kChunkStruct).I32(0).End();
    EXPECT_EQ(LoadFromMemory(LoadClumpModel, w.Take(), 305), 0);
    EXPECT_EQ(empty->GetClump(), nullptr);
}

TEST_F(ModelLoadingTest, MissingClumpChunks)
{
    testkit::ChunkWriter w;
    w.Begin(testkit::kChunkStruct).I32(0).End();
    const std::vector<uint8_t> noClump = w.Take();

    CClumpModelDef* clumpDef = CModelDefStore::AddClump(306);
    EXPECT_EQ(LoadFromMemory(LoadClumpModel, noClump, 306), 0);
    EXPECT_EQ(clumpDef->GetClump(), nullptr);

    // The atomic loader answers whether the definition already had its atomic.
    CAtomicModelDef* atomicDef = CModelDefStore::AddAtomic(307);
    EXPECT_EQ(LoadFromMemory(LoadAtomicModel, noClump, 307), 0);
    ASSERT_EQ(LoadFromMemory(LoadAtomicModel, ModelFile({NamedClump({"x"})}), 307), 1);
    // The same bytes gave 0 two calls earlier. They give 1 now because 307 already holds an
    // atomic, so a result of 1 from this loader doesn't show that the file contained a clump.
    EXPECT_EQ(LoadFromMemory(LoadAtomicModel, noClump, 307), 1);
    // A second file replaces the atomic without leaking the first.
    ASSERT_EQ(LoadFromMemory(LoadAtomicModel, ModelFile({NamedClump({"x", "x_l0"})}), 307), 1);
    EXPECT_NE(atomicDef->GetAtomic(), nullptr);

    // Wrong kinds and unknown ids fail cleanly.
    EXPECT_EQ(LoadFromMemory(LoadClumpModel, ModelFile({NamedClump({"x"})}), 307), 0);
    EXPECT_EQ(LoadFromMemory(LoadAtomicModel, ModelFile({NamedClump({"x"})}), 306), 0);
    EXPECT_EQ(LoadFromMemory(LoadAtomicModel, ModelFile({NamedClump({"x"})}), 9999), 0);
    // A damaged node in a plain atomic model is dropped.
    CAtomicModelDef* plain = CModelDefStore::AddAtomic(308);
    // A plain atomic definition has no place for a damaged atomic. The file's only node is one, so
    // nothing is left to set and the result is 0.
    EXPECT_EQ(LoadFromMemory(LoadAtomicModel, ModelFile({NamedClump({"y_dam"})}), 308), 0);
    EXPECT_EQ(plain->GetAtomic(), nullptr);
}

TEST_F(ModelLoadingTest, TextureDictionariesBindToPoolSlotsAndLoadWithoutARead)
{
    // The pool has to exist before the streamer's Init, which binds the archive's dictionaries to
    // its slots. This test also shuts it down, as the fixture's own SetUp and TearDown don't touch
    // it.
    CTextureDictPool::Init();
    testkit::ArchiveWriter archive;
    archive.AddPattern("crates.txd", 1, 1);
    AddArchive("MODELS\\TEST.IMG", archive);
    CResourceStreamer::Init();
    // No slot was added by hand: Init made one for "crates.txd" under the name without its
    // extension. The slot's database name is likewise the archive's file name without folder and
    // extension.
    const int32_t slot = CTextureDictPool::FindSlot("crates");
    ASSERT_GE(slot, 0);
    EXPECT_STREQ(CTextureDictPool::GetSlot(slot)->databaseName, "TEST");
    // Resource ids of dictionaries run on from kFirstTexDictId by slot, so slot 0 has exactly that
    // id.
    const int32_t id = kFirstTexDictId + slot;
    EXPECT_TRUE(CResourceStreamer::HasArchiveEntry(id));
    CResourceStreamer::RequestResource(id, 0);
    // Loaded straight after the request, with no LoadRequestedNow in between and nothing left
    // pending.
    EXPECT_EQ(CResourceStreamer::GetRecord(id).state, RESSTATE_LOADED);
    EXPECT_EQ(CResourceStreamer::PendingCount(), 0);

    // Unloading clears the slot's dictionary.
    ASSERT_NE(CTextureDictPool::CreateDictionary(slot), nullptr);
    CResourceStreamer::RemoveResource(id);
    EXPECT_EQ(CTextureDictPool::GetSlot(slot)->dictionary, nullptr);
    CTextureDictPool::Shutdown();
}

TEST_F(ModelLoadingTest, SpecialModelsBindToModelLessFilesByNameUntilANewGame)
{
    // The definition gets no name, so neither file matches a model. Both entries therefore go to
    // the model-less directory, and 290 has no archive entry yet.
    CClumpModelDef* special = CModelDefStore::AddClump(290);
    testkit::ArchiveWriter archive;
    archive.Add("hero.dff", ModelFile({NamedClump({"body"})}));
    archive.Add("villain.dff", ModelFile({NamedClump({"body", "hat"})}));
    AddArchive("MODELS\\TEST.IMG", archive);
    CResourceStreamer::Init();
    ASSERT_NE(CResourceStreamer::ModelLessDirectory(), nullptr);
    EXPECT_EQ(CResourceStreamer::ModelLessDirectory()->Count(), 2);
    EXPECT_FALSE(CResourceStreamer::HasArchiveEntry(290));

    // The file is found whatever the case of the letters, "HERO" for "hero.dff", while the
    // definition takes the name as it was passed.
    CResourceStreamer::SetSpecialModel(290, "HERO", RESFLAG_MISSION_HOLD);
    CResourceStreamer::LoadRequestedNow(false);
    EXPECT_STREQ(special->name, "HERO");
    ASSERT_EQ(CResourceStreamer::GetRecord(290).state, RESSTATE_LOADED);
    ASSERT_NE(special->GetClump(), nullptr);
    EXPECT_EQ(SgClumpGetNumAtomics(special->GetClump()), 1);

    // The same name again only requests; another name replaces the file, after deleting the peds and objects that
    // use the model and may go: not a player, not a mission ped, not a mission object.
    CEntityPools::Create();
    // Makes a ped that uses model 290. The tests below rely on creatorKind 2 marking a mission ped
    // and pedType 0 marking a player.
    auto ped = [](uint8_t owner, int32_t type) {
        CPedEntity* p = new CPedEntity;
        p->SetModelIndexOnly(290);
        p->creatorKind = owner;
        p->pedType = type;
        return p;
    };
    auto object = [](uint8_t owner) {
        CObjectEntity* o = new CObjectEntity;
        o->SetModelIndexOnly(290);
        o->ownerKind = owner;
        return o;
    };
    // The result is dropped on purpose: this ped and the object made by object(1) are the two that
    // the change of file deletes. A pointer to either would dangle afterwards.
    ped(1, 4);
    CPedEntity* missionPed = ped(2, 4);
    CPedEntity* player = ped(1, 0);
    object(1);
    CObjectEntity* missionObject = object(2);
    // Set by hand to match the five users just made, three peds and two objects.
    special->refCount = 5;
    // This is the file already bound, apart from letter case, so the model stays loaded and all
    // three peds survive.
    CResourceStreamer::SetSpecialModel(290, "hero", 0);
    EXPECT_EQ(CResourceStreamer::GetRecord(290).state, RESSTATE_LOADED);
    EXPECT_EQ(CEntityPools::ms_pedPool->CountInUse(), 3);
    CResourceStreamer::SetSpecialModel(290, "villain", RESFLAG_MISSION_HOLD);
    // Of three peds the mission ped and the player remain, and of two objects the mission object.
    EXPECT_EQ(CEntityPools::ms_pedPool->CountInUse(), 2);
    EXPECT_EQ(CEntityPools::ms_objectPool->CountInUse(), 1);
    // The entities live in the pools, as the counts show, so the survivors have to be deleted
    // before the pools are destroyed.
    delete missionPed;
    delete player;
    delete missionObject;
    CEntityPools::Destroy();
    special->refCount = 0;
    CResourceStreamer::LoadRequestedNow(false);
    ASSERT_NE(special->GetClump(), nullptr);
    // The count tells the files apart: "hero.dff" has one atomic, "villain.dff" has two.
    EXPECT_EQ(SgClumpGetNumAtomics(special->GetClump()), 2);

    // A name without a file leaves nothing to read.
    CResourceStreamer::SetSpecialModel(291, "nobody", 0);
    EXPECT_FALSE(CResourceStreamer::HasArchiveEntry(291));
    EXPECT_EQ(CResourceStreamer::PendingCount(), 0);

    // A new game undoes the binding altogether: the model is unloaded and its name emptied, even
    // though it was requested with the mission hold flag.
    CResourceStreamer::ReinitForNewGame();
    EXPECT_EQ(CResourceStreamer::GetRecord(290).state, RESSTATE_NOT_LOADED);
    EXPECT_EQ(special->GetClump(), nullptr);
    EXPECT_STREQ(special->name, "");
}

TEST_F(ModelLoadingTest, AReboundPedModelKeepsTheSharedShapeItsDefinitionGave)
{
    // The player's definition is bound to the "player" file: the ped shape from its definition line stays, or the
    // ped would fall through the ground.
    CPedModelDef* player = CModelDefStore::AddPed(0);
    CCollisionShape& pedShape = CCollisionFiles::GetStaticShape(21);   // the static ped shape
    // The false means that the definition does not own the shape, which is a shared static one.
    // The flag check at the end makes sure that rebinding has not turned it into an owned shape.
    player->SetCollision(&pedShape, false);
    testkit::ArchiveWriter archive;
    archive.Add("player.dff", ModelFile({NamedClump({"body"})}));
    AddArchive("MODELS\\TEST.IMG", archive);
    CResourceStreamer::Init();
    CResourceStreamer::SetSpecialModel(0, "player", 26);
    EXPECT_STREQ(player->name, "player");
    EXPECT_TRUE(CResourceStreamer::HasArchiveEntry(0));
    // Compares addresses: it must be the very same shape, not an equal copy. No load is run in
    // this test, so the checks concern the binding alone.
    EXPECT_EQ(player->colShape, &pedShape);
    EXPECT_FALSE(player->flags & CModelDef::FLAG_OWNS_COLLISION);
    CResourceStreamer::RemoveResource(0);
}

} // namespace

namespace {

TEST_F(ModelLoadingTest, UpgradePairsAreRequestedAndLoadedTogether)
{
    CModelDefStore::AddAtomic(1000)->SetName("spoiler_a");
    CModelDefStore::AddAtomic(1001)->SetName("spoiler_b");
    // The link table is static and outlives a test, so it is cleared here and again at the end.
    CUpgradeLinkTable::Clear();
    ASSERT_TRUE(CUpgradeLinkTable::Add(1000, 1001));
    testkit::ArchiveWriter archive;
    archive.Add("spoiler_a.dff", ModelFile({NamedClump({"spoiler_a"})}));
    archive.Add("spoiler_b.dff", ModelFile({NamedClump({"spoiler_b"})}));
    AddArchive("MODELS\\TEST.IMG", archive);
    CResourceStreamer::Init();
    // Only 1000 is named, but its partner 1001 is queued with it, which gives the 2 pending.
    CResourceStreamer::RequestUpgradePair(1000, 0);
    EXPECT_EQ(CResourceStreamer::PendingCount(), 2);
    EXPECT_FALSE(CResourceStreamer::IsUpgradePairLoaded(1000));
    CResourceStreamer::LoadRequestedNow(false);
    EXPECT_TRUE(CResourceStreamer::IsUpgradePairLoaded(1000));
    // Unloading the partner alone is enough: the pair counts as loaded only while both models are.
    CResourceStreamer::RemoveResource(1001);
    EXPECT_FALSE(CResourceStreamer::IsUpgradePairLoaded(1000));
    CUpgradeLinkTable::Clear();
}

} // namespace

namespace {

TEST_F(ModelLoadingTest, LevelModelAndHierarchyFilesGiveTheirObjectsToTheNamedModels)
{
    CAtomicModelDef* lamp = CModelDefStore::AddAtomic(100);
    lamp->SetName("lamp");
    CAtomicModelDef* plain = CModelDefStore::AddAtomic(102);
    plain->SetName("plain");
    CDamageableModelDef* crate = CModelDefStore::AddDamageable(101);
    crate->SetName("crate");
    CClumpModelDef* crane = CModelDefStore::AddClump(200);
    crane->SetName("crane");
    // Atomics of unknown models and damaged atomics of models that have no damaged state stay in the clump.
    m_folders.WriteData("data/WORLD.DFF", ModelFile({NamedClump({"lamp", "crate", "crate_dam", "unknown", "plain_dam"})}));
    testkit::ClumpRecord craneClump = NamedClump({"hook"});
    // Entry 0 names the clump's root frame. A hierarchy file's clump goes to the model with that
    // name, so the child "hook" plays no part in the match.
    craneClump.frameNames[0] = "crane";
    testkit::ClumpRecord strayClump = NamedClump({"arm"});
    strayClump.frameNames[0] = "nothing";
    testkit::ClumpRecord lampClump = NamedClump({"arm"});
    lampClump.frameNames[0] = "lamp";   // an atomic kind: no clump for it
    m_folders.WriteData("data/HIER.DFF", ModelFile({craneClump, strayClump, lampClump}));
    // MISSING.DFF is listed but never written, so the level load also has to get through a file
    // that isn't there.
    m_folders.WriteData("data/L.DAT", testkit::LevelFileWriter()
                                          .ModelFile("DATA\\WORLD.DFF")
                                          .HierarchyFile("DATA\\HIER.DFF")
                                          .ModelFile("DATA\\MISSING.DFF")
                                          .Text());
    // The index is reset after the files are written and before the loader looks for them.
    OsBundleIndexReset();
    CFileAccess::SelectDataFolder("");
    CDataFileLoader::LoadLevelFile("DATA\\L.DAT");

    ASSERT_NE(lamp->GetAtomic(), nullptr);
    EXPECT_EQ(GetAtomicModelId(lamp->GetAtomic()), 100);
    EXPECT_EQ(SgFrameGetParent(SgAtomicGetFrame(lamp->GetAtomic())), nullptr);   // a frame of its own
    ASSERT_NE(crate->GetAtomic(), nullptr);
    ASSERT_NE(crate->damagedAtomic, nullptr);
    EXPECT_NE(crate->damagedAtomic, crate->GetAtomic());
    // Its only node in the file was "plain_dam", which must not be taken for the normal atomic.
    EXPECT_EQ(plain->GetAtomic(), nullptr);
    ASSERT_NE(crane->GetClump(), nullptr);
    EXPECT_EQ(SgClumpGetNumAtomics(crane->GetClump()), 1);
}

} // namespace

TEST_F(ModelLoadingTest, ANewGameUnloadsTheStreamedScriptsAndKeepsTheirNames)
{
    testkit::ArchiveWriter archive;
    archive.AddPattern("brain.scm", 1, 0);
    AddArchive("DATA\\SCRIPT\\SCRIPT.IMG", archive);
    CResourceStreamer::Init();
    ASSERT_STREQ(CStreamedScriptStore::slots[0].name, "brain");
    CStreamedScriptStore::slots[0].useCount = 2;   // two brains of the old game ran it

    CResourceStreamer::ReinitForNewGame();
    // Only the use count goes back to 0. The slot, its name and its archive entry stay, so the
    // script can still be found under the same id in the new game.
    EXPECT_EQ(CStreamedScriptStore::slots[0].useCount, 0);
    EXPECT_STREQ(CStreamedScriptStore::slots[0].name, "brain");
    EXPECT_EQ(CStreamedScriptStore::count, 1);
    EXPECT_TRUE(CResourceStreamer::HasArchiveEntry(kFirstScriptId));
}
