/*
 * Replaces the game behind the streamer with a converter that answers lookups from maps and logs
 * conversions and releases. A test registers its names, adds its archives and then calls
 * CResourceStreamer::Init itself, in that order. SetUp hands the converter to the streamer, and
 * TearDown takes it away after the streamer has stopped.
 */
#pragma once
// A streamer over real archives in a temporary data folder, with a converter that counts what it is given.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Code/render/EmuDraw.h"
#include "Code/render/GlInstancing.h"
#include "Code/streaming/ArchiveReader.h"
#include "Code/streaming/ResourceStreamer.h"
#include "testkit/ArchiveWriter.h"
#include "testkit/TempFolders.h"
#include "testkit/WorldTeardown.h"

class CountingConverter : public CResourceConverter {
public:
    // A value of -1 means that the model has no animation block or no texture dictionary.
    struct Model {
        int32_t type = 1;
        int32_t animBlock = -1;
        int32_t texDictSlot = -1;
    };
    // Copies what a test needs from one Convert call, so nothing points into the read buffer
    // afterwards. The first byte tells which file the data came from.
    struct Conversion {
        EResourceKind kind;
        int32_t index;
        uint8_t firstByte;
        uint32_t size;
        std::string texDb;
        int32_t brighterNight, opaque; // the geometry reader's marks while converting
        int32_t meshBatching;
    };

    std::map<std::string, int32_t> modelIds;
    std::map<int32_t, Model> models;
    std::set<int32_t> modelsWithSceneObject{7};
    std::map<std::string, int32_t> texDicts;
    std::map<std::string, int32_t> animBlocks;
    // Holds resource ids across all kinds, not the index within a kind that Convert receives.
    std::set<int32_t> failingIds;
    std::map<int32_t, int32_t> texDictRefs; // slot -> references; slots not listed count as used
    std::vector<Conversion> conversions;
    std::vector<std::pair<EResourceKind, int32_t>> releases;
    std::vector<int32_t> vehicleUseResets;   // the vehicle models whose recent-use counter was reset
    void ResetVehicleModelUses(int32_t id) override { vehicleUseResets.push_back(id); }
    // Slots are handed out from 0 in directory order, so the first collision file gets
    // kFirstCollisionId.
    int32_t collisionSlots = 0;
    int32_t placementSlots = 0;
    bool cutscene = false;

    // The count test comes first because operator[] would insert an unknown id; such an id has
    // type 0.
    int32_t GetModelType(int32_t id) override { return models.count(id) ? models[id].type : 0; }
    int32_t GetModelAnimBlock(int32_t id) override { return models.count(id) ? models[id].animBlock : -1; }
    int32_t GetModelRefCount(int32_t) override { return 0; }
    int32_t GetTexDictRefCount(int32_t slot) override { return texDictRefs.count(slot) ? texDictRefs[slot] : 1; }
    int32_t GetModelTexDictSlot(int32_t id) override { return models.count(id) ? models[id].texDictSlot : -1; }
    bool ModelHasSceneObject(int32_t id) override { return modelsWithSceneObject.count(id) != 0; }
    void SetModelAlpha(int32_t, uint8_t) override {}
    int32_t FindModelByName(const char* name) override { return Find(modelIds, name); }
    // Nothing is added in spite of the name: a dictionary the test did not register gives -1.
    int32_t FindOrAddTexDictSlot(const char* name, const char*) override { return Find(texDicts, name); }
    bool TexDictSlotHasDictionary(int32_t) override { return false; }
    int32_t AddCollisionSlot(const char*) override { return collisionSlots++; }
    int32_t FindOrAddPlacementSlot(const char*) override { return placementSlots++; }
    int32_t RegisterAnimBlock(const char* name) override { return Find(animBlocks, name); }
    // Like the recording store: the number after "carrec"; a name without one gives a value past the table.
    int32_t CarRecordingIndex(const char* name) override
    {
        if (strncasecmp(name, "carrec", 6) != 0)
            return -1;
        // "carrec12" gives 12. A bare "carrec" has its terminator at position 6, which is no
        // digit, so it gives 1000.
        return name[6] >= '0' && name[6] <= '9' ? std::atoi(name + 6) : 1000;
    }
    int32_t AddStreamedScript(const char*) override { return 3; }
    // The call is logged before its result is decided, so failed attempts count in CountFor too.
    // The geometry marks have to be read here because they are back at 0 once the conversion is
    // over.
    bool Convert(EResourceKind kind, int32_t index, const uint8_t* data, uint32_t size, const char* texDb) override
    {
        int32_t night = 0, opaque = 0;
        GlNativeGetReadMarks(&night, &opaque);
        conversions.push_back({kind, index, data[0], size, texDb, night, opaque, EmuIsMeshBatching()});
        const int32_t id = IdOf(kind, index);
        return failingIds.count(id) == 0;
    }
    void Release(EResourceKind kind, int32_t index) override { releases.push_back({kind, index}); }
    bool IsCutsceneRunning() override { return cutscene; }
    bool IsSmallDevice() override { return false; }
    void FlushRenderCleanup() override {}
    void UpdateTextureResidency() override {}

    int32_t CountFor(int32_t id) const
    {
        int32_t n = 0;
        for (const Conversion& c : conversions)
            n += IdOf(c.kind, c.index) == id;
        return n;
    }

    // Turns a kind and its index into a resource id. The table must keep the order of
    // EResourceKind, since kind is used as its subscript.
    static int32_t IdOf(EResourceKind kind, int32_t index)
    {
        static const int32_t first[] = {kFirstModelId,    kFirstTexDictId,   kFirstCollisionId,    kFirstPlacementId,
                                        kFirstPathAreaId, kFirstAnimBlockId, kFirstCarRecordingId, kFirstScriptId};
        return first[kind] + index;
    }

private:
    // Scans instead of using map::find, because names must match without regard to case.
    static int32_t Find(const std::map<std::string, int32_t>& m, const char* name)
    {
        for (const auto& [key, value] : m) {
            if (strcasecmp(key.c_str(), name) == 0)
                return value;
        }
        return -1;
    }
};

class StreamerFixture : public ::testing::Test {
protected:
    // The reader and the archive list are static, so the last read position and the list are reset
    // for each test.
    void SetUp() override
    {
        m_folders.Install();
        ASSERT_TRUE(CArchiveReader::Init(5));
        CArchiveReader::SetLastReadEnd(0);
        CResourceStreamer::ClearArchiveList();
        CResourceStreamer::SetConverter(&m_conv);
    }
    // Stopping comes first: it can still finish reads, and those need the converter.
    void TearDown() override
    {
        testkit::StopStreamer();
        CResourceStreamer::SetConverter(nullptr);
    }

    // Writes the archive and adds it to the list as a streamed archive.
    void AddArchive(const char* name, const testkit::ArchiveWriter& w)
    {
        // The file on disk gets forward slashes, while the streamer is given the name with its
        // backslashes.
        std::string path(name);
        for (char& c : path)
            c = c == '\\' ? '/' : c;
        m_folders.WriteData(path, w.Build());
        ASSERT_GE(CResourceStreamer::AddArchive(name, 1), 0);
    }

    // The name goes in without its extension: "tree" stands for "tree.dff".
    void Model(const char* name, int32_t id, int32_t type = 1, int32_t animBlock = -1)
    {
        m_conv.modelIds[name] = id;
        m_conv.models[id] = CountingConverter::Model{type, animBlock, -1};
    }

    testkit::TempFolders m_folders;
    CountingConverter m_conv;
};
