/*
 * Checks materials, material lists and lights by reading chunks built in memory and by calling the
 * setters directly. Much of it follows reference counts: a list holds one reference for each
 * listing, and a material holds one on its texture. Lights are tested for their grey flag and for
 * the cone angle, which is stored in chunks as a negated cosine.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Code/scene/SgLight.h"
#include "Code/scene/SgMaterial.h"
#include "Code/scene/SgTexture.h"
#include "tests/Code/scene/SceneFixture.h"
#include "testkit/SceneWriters.h"

namespace {

using testkit::ChunkWriter;
using testkit::MaterialRecord;

class SgMaterialTest : public SceneTest {
protected:
    void RegisterPlugins() override
    {
        SgMaterialModuleAttach();
        SgLightModuleAttach();
    }

    // Fills the caller's list and returns that same pointer, or null when the chunk is not found.
    // The caller must deinitialise a list that was read.
    static SgMaterialList* ReadList(const std::vector<uint8_t>& bytes, SgMaterialList* list)
    {
        ReadStream stream(bytes);
        if (!SgStreamFindChunk(stream, SG_CHUNK_MATERIAL_LIST, nullptr, nullptr))
            return nullptr;
        return SgMaterialListStreamRead(stream, list);
    }
};

TEST_F(SgMaterialTest, ListEntriesShareEarlierMaterials)
{
    MaterialRecord red;
    red.colour[1] = red.colour[2] = 0;
    MaterialRecord blue;
    blue.colour[0] = blue.colour[1] = 0;
    blue.surface[0] = 0.25f;
    ChunkWriter w;
    // An index of -1 takes the next material record, and any other index repeats an earlier entry.
    // So {-1, 0, -1} with two records gives red, red, blue.
    testkit::MaterialListChunk(w, {-1, 0, -1}, {red, blue});
    SgMaterialList list;
    ASSERT_EQ(ReadList(w.Take(), &list), &list);
    ASSERT_EQ(list.count, 3);
    EXPECT_EQ(list.materials[0], list.materials[1]);
    EXPECT_EQ(list.materials[0]->refCount, 2);   // one per listing
    EXPECT_EQ(list.materials[2]->refCount, 1);
    EXPECT_EQ(list.materials[0]->colour.green, 0);
    EXPECT_EQ(list.materials[2]->colour.red, 0);
    EXPECT_FLOAT_EQ(list.materials[2]->surface.ambient, 0.25f);
    EXPECT_EQ(SgMaterialListFind(&list, list.materials[0]), 1);   // the later listing
    // Drops one reference per listing, then resets the list to an empty state with a null array.
    SgMaterialListDeinit(&list);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.materials, nullptr);
}

TEST_F(SgMaterialTest, UnfoundTextureLeavesTheMaterialUntextured)
{
    MaterialRecord textured;
    textured.textured = true;
    textured.texture.name = "nowhere";
    MaterialRecord shortStruct;
    // Sixteen bytes reach past the colour but stop short of the surface properties.
    shortStruct.structLength = 16;
    ChunkWriter w;
    testkit::MaterialListChunk(w, {-1, -1}, {textured, shortStruct});
    SgMaterialList list;
    ASSERT_EQ(ReadList(w.Take(), &list), &list);
    EXPECT_EQ(list.materials[0]->texture, nullptr);
    EXPECT_FLOAT_EQ(list.materials[1]->surface.ambient, 0.0f);   // missing bytes read as zero
    EXPECT_FLOAT_EQ(list.materials[1]->surface.diffuse, 0.0f);
    EXPECT_EQ(list.materials[1]->colour.alpha, 255);
    EXPECT_EQ(TakeError(), kNoError);
    SgMaterialListDeinit(&list);
}

TEST_F(SgMaterialTest, TexturesAreReferencedAndAppendGrowsByTwenty)
{
    SgMaterial* material = SgMaterialCreate();
    SgTexture* texture = SgTextureCreate(nullptr);
    SgMaterialSetTexture(material, texture);
    // One reference is the creator's and one is the material's.
    EXPECT_EQ(texture->refCount, 2);
    SgMaterialList list;
    SgMaterialListInit(&list);
    // Twenty entries fill the first block, so the twenty-first append is the one that takes the
    // capacity from 20 to 40. Each append returns the index it used.
    for (int32_t i = 0; i < 21; i++)
        EXPECT_EQ(SgMaterialListAppend(&list, material), i);
    EXPECT_EQ(list.capacity, 40);
    // 21 listings plus the creator's own reference.
    EXPECT_EQ(material->refCount, 22);
    SgMaterialListDeinit(&list);
    EXPECT_EQ(material->refCount, 1);
    SgMaterialDestroy(material);
    EXPECT_EQ(texture->refCount, 1);
    SgTextureDestroy(texture);

    const SgSurfaceProperties dull = {0.5f, 0.0f, 0.25f};
    SgMaterialSetDefaultSurfaceProperties(&dull);
    // Defaults are taken over when a material is created, so this one keeps its values after the
    // defaults change again below.
    SgMaterial* made = SgMaterialCreate();
    EXPECT_FLOAT_EQ(made->surface.ambient, 0.5f);
    // Null restores the built-in defaults, whose ambient value is 1.
    SgMaterialSetDefaultSurfaceProperties(nullptr);
    EXPECT_FLOAT_EQ(SgMaterialGetDefaultSurfaceProperties()->ambient, 1.0f);
    SgMaterialDestroy(made);
}

TEST_F(SgMaterialTest, LightsCarryKindColourAndCone)
{
    SgLight* light = SgLightCreate(SG_LIGHT_SPOT);
    EXPECT_FLOAT_EQ(SgLightGetConeAngle(light), static_cast<float>(M_PI));
    EXPECT_EQ(light->base.object.flags, 3);
    const SgColourF grey = {0.5f, 0.5f, 0.5f, 1.0f};
    const SgColourF tinted = {0.5f, 0.5f, 0.6f, 1.0f};
    SgLightSetColour(light, &grey);
    // The grey flag is set when red, green and blue are equal, and it has to be worked out again
    // at each change: a blue of 0.6 beside 0.5 clears it.
    EXPECT_TRUE(light->base.object.privateFlags & SG_LIGHT_GREY);
    SgLightSetColour(light, &tinted);
    EXPECT_FALSE(light->base.object.privateFlags & SG_LIGHT_GREY);
    SgLightDestroy(light);

    testkit::LightRecord point;
    point.type = SG_LIGHT_POINT;
    point.radius = 12.5f;
    point.colour[2] = 0.25f;
    point.minusCosAngle = -0.5f;
    ChunkWriter w;
    testkit::LightChunk(w, point);
    ReadStream stream(w.Take());
    ASSERT_EQ(SgStreamFindChunk(stream, SG_CHUNK_LIGHT, nullptr, nullptr), 1);
    SgLight* read = SgLightStreamRead(stream);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(SgLightGetType(read), SG_LIGHT_POINT);
    EXPECT_EQ(read->base.object.flags, 3);
    EXPECT_FLOAT_EQ(read->radius, 12.5f);
    EXPECT_FLOAT_EQ(read->colour.alpha, 1.0f);
    EXPECT_FALSE(read->base.object.privateFlags & SG_LIGHT_GREY);
    // The stored -0.5 is the negated cosine, so the cosine is 0.5 and the angle is pi / 3, or 60
    // degrees.
    EXPECT_NEAR(SgLightGetConeAngle(read), M_PI / 3, 1e-5);
    // Lights still allocated at close are destroyed with the module.
}

} // namespace
