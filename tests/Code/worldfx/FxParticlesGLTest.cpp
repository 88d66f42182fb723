#include <gtest/gtest.h>

#include <vector>

#include "Code/render/GamePipelines.h"
#include "Code/worldfx/FxCore.h"
#include "testkit/EffectsFileWriter.h"
#include "testkit/FxTestEffects.h"
#include "tests/Code/render/SceneGLFixture.h"

namespace {

// Particles of a loaded effect drawn through the real GL device by the effects core, seen by the fixture's camera
// from z = 3 looking down at the origin over a dark blue clear.
class FxParticlesGLTest : public rendertest::SceneGLTest {
protected:
    // One emitter that draws camera-facing quads of 0.6 x 0.6 in the particles' own colour.
    static testkit::FxSystemDef Glow()
    {
        testkit::FxSystemDef system;
        system.name = "glow";
        system.playMode = 1;
        system.length = 1.0f;
        testkit::FxEmitterDef emitter;
        emitter.modifiers.push_back(testkit::FxConstantModifier("FX_INFO_EMRATE_DATA:", 1, 0.0f));
        testkit::FxModifierDef life = testkit::FxConstantModifier("FX_INFO_EMLIFE_DATA:", 2, 5.0f);
        life.channels[1].keys[0].second = 0.0f;
        emitter.modifiers.push_back(life);
        testkit::FxModifierDef size = testkit::FxConstantModifier("FX_INFO_SIZE_DATA:", 4, 0.6f);
        size.channels[2].keys[0].second = 0.0f;   // no width or height variation
        size.channels[3].keys[0].second = 0.0f;
        emitter.modifiers.push_back(size);
        system.emitters = {emitter};
        return system;
    }
    std::vector<uint8_t> DrawParticles()
    {
        Begin();
        gFxCore.Render(camera);
        return End();
    }
};

TEST_F(FxParticlesGLTest, AParticleColoursThePixelsWhereItIs)
{
    testkit::FxTestEffects fx(std::vector<testkit::FxSystemDef>{Glow()});
    ASSERT_TRUE(fx.Ok());
    gDayNightFactor = 0.0f;
    CFxEffectInstance* effect = gFxCore.CreateEffectByName("glow", CVec3(0.0f, 0.0f, 0.0f), nullptr, true);
    ASSERT_NE(effect, nullptr);

    const std::vector<uint8_t> empty = DrawParticles();
    EXPECT_LT(At(empty, 16, 16)[0], 10) << "nothing drawn before a particle lives";

    // One red particle at the origin: the middle of the screen turns red, the corners keep the clear.
    effect->EmitParticle(CVec3(0.0f, 0.0f, 0.0f), CVec3(0.0f, 0.0f, 0.0f),
                         CFxParticleParams(1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f), 0, 0.0f, -1.0f, 1.0f, 0.6f);
    ASSERT_EQ(testkit::FxTestEffects::ParticlesOf(effect).size(), 1u);
    const std::vector<uint8_t> drawn = DrawParticles();
    EXPECT_GT(At(drawn, 16, 16)[0], 200) << "the particle's red";
    EXPECT_LT(At(drawn, 1, 1)[0], 10);
    EXPECT_LT(At(drawn, 30, 30)[0], 10);
    EXPECT_EQ(At(drawn, 1, 1)[2], At(empty, 1, 1)[2]) << "the clear beside it";

    // A second, green one to the side shows where it is.
    effect->EmitParticle(CVec3(1.0f, 0.0f, 0.0f), CVec3(0.0f, 0.0f, 0.0f),
                         CFxParticleParams(0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f), 0, 0.0f, -1.0f, 1.0f, 0.6f);
    const std::vector<uint8_t> both = DrawParticles();
    int32_t greenColumns = 0, greenLeft = 0;
    for (int32_t x = 0; x < kSize; ++x) {
        if (At(both, x, 16)[1] > 200) {
            ++greenColumns;
            greenLeft += x < kSize / 2;
        }
    }
    EXPECT_GT(greenColumns, 0);
    EXPECT_TRUE(greenLeft == 0 || greenLeft == greenColumns) << "on one side of the middle only";
    EXPECT_LT(At(both, 16, 16)[1], 10) << "the red one stays red";

    gFxCore.DestroyEffect(effect);
    EXPECT_LT(At(DrawParticles(), 16, 16)[0], 10) << "gone with its effect";
}

} // namespace
