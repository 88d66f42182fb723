#pragma once
// A test suite whose tests share one sample world written once into temporary folders.

#include <gtest/gtest.h>

#include <string>

#include "testkit/SampleWorld.h"
#include "testkit/TempFolders.h"

template <class Base = ::testing::Test>
class SampleWorldSuite : public Base {
protected:
    static void SetUpTestSuite()
    {
        s_folders = new testkit::TempFolders;
        std::string error;
        s_worldWritten = testkit::WriteSampleWorld(s_folders->DataFolder(), testkit::kSampleSeed, &error);
    }
    static void TearDownTestSuite()
    {
        delete s_folders;
        s_folders = nullptr;
    }

    inline static testkit::TempFolders* s_folders = nullptr;
    inline static bool s_worldWritten = false;
};
