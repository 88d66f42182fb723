#pragma once
// Each test inside a started scene engine with the animation plugins and a scene device, the animation library
// initialised, and model 7, the reference skeleton of the built-in groups, defined as a skinned clump. The data
// folder is the test's to fill and install.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Code/render/GamePlugins.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/ClumpAnimState.h"
#include "Code/scene/ClumpModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgAnim.h"
#include "Code/scene/SgAnimHierarchy.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgSkin.h"
#include "testkit/ChunkWriter.h"
#include "testkit/ClumpWriter.h"
#include "testkit/SceneDevice.h"
#include "testkit/TempFolders.h"
#include "tests/Code/scene/SceneFixture.h"

class AnimSkeletonTest : public SceneTest {
protected:
    void RegisterPlugins() override
    {
        testkit::AttachSceneObjectModules();
        ASSERT_EQ(SgAnimToolkitPluginAttach(), 1);
        ASSERT_EQ(SgAnimPluginAttach(), 1);
        ASSERT_EQ(SgSkinPluginAttach(), 1);
        ASSERT_EQ(AnimClumpPluginAttach(), 1);
        ASSERT_EQ(AttachFrameNodeNamePlugin(), 1);
    }
    void SetUp() override
    {
        SceneTest::SetUp();
        device = new testkit::SceneDevice;
        CModelDefStore::Clear();
        CAnimLibrary::StaticInit();
        CAnimLibrary::Initialise();
        testkit::ChunkWriter w;
        testkit::ClumpChunk(w, testkit::SkinnedClump("skel", kSkeletonBoneIds));
        std::vector<uint8_t> bytes = w.Take();
        ReadStream in(std::vector<uint8_t>(bytes.begin() + 12, bytes.end()));
        SgClump* clump = SgClumpStreamRead(in);
        ASSERT_NE(clump, nullptr);
        skeleton = CModelDefStore::AddClump(7);
        skeleton->SetName("skel");
        skeleton->SetClump(clump);
    }
    void TearDown() override
    {
        CAnimLibrary::Shutdown();
        CAnimLibrary::StaticInit();
        CModelDefStore::ShutdownAll();
        CModelDefStore::Clear();
        delete device;
        SceneTest::TearDown();
    }

    static inline const std::vector<int32_t> kSkeletonBoneIds = {0, 1, 2};

    testkit::SceneDevice* device = nullptr;
    testkit::TempFolders folders;
    CClumpModelDef* skeleton = nullptr;   // model 7
};
