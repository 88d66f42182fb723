#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Code/camera/GameCamera.h"
#include "Code/gameplay/PickupManager.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/FxSystem.h"
#include "tests/Code/peds/PedTestWorld.h"
#include "tests/Code/script/ScriptFixture.h"
#include "testkit/FxTestEffects.h"
#include "testkit/SceneEngine.h"

namespace {

using scripttest::g_trace;
using testkit::ScriptCode;
using testkit::ScriptFile;
using testkit::ScriptFileLayout;

constexpr uint16_t kSc16Var = 16;   // result globals at 16, 20 and 24
constexpr int32_t kSc16CarModel = 400;
constexpr int32_t kSc16EffectCleanup = 4;

float Global(int32_t offset)
{
    float f;
    std::memcpy(&f, ScriptSpace + offset, 4);
    return f;
}
int32_t GlobalInt(int32_t offset)
{
    int32_t i;
    std::memcpy(&i, ScriptSpace + offset, 4);
    return i;
}

// The commands of opcodes 1600 to 1699 that make script effects, attach the camera and entities and read values,
// over flat ground at height 2. The effect slots, the camera's attachment and the cleanup list are reset around each
// test.
class Sc16FxCommandsTest : public scripttest::ScriptFixture, public PedTestWorld {
protected:
    void SetUp() override
    {
        SetUpWorld();
        ScriptFixture::SetUp();
        effects = std::make_unique<testkit::FxTestEffects>(
            std::vector<std::string>{"fire_large", "smoke", "a", "b", "c", "d", "exhale", "blood"}, &folders, true);
        ASSERT_TRUE(effects->Ok());
        CMissionCleanupList::Init();
        ClearEffectSlots();
        carShape.box.Set(CVec3(-1.0f, -2.0f, -0.5f), CVec3(1.0f, 2.0f, 1.0f));
        carShape.sphere.Set(CVec3(0.0f, 0.0f, 0.0f), 2.5f);
        carDef.vehicleType = 0;
        carDef.SetCollision(&carShape, false);
        CModelDefStore::ms_models[kSc16CarModel] = &carDef;
        saved = Camera{CGameCamera::focusRequester, CGameCamera::requestedMode, CGameCamera::requestedSwitchStyle,
                       CGameCamera::focusOnPoint, CGameCamera::attachOffset, CGameCamera::attachLookOffset,
                       CGameCamera::attachRoll};
        Ground(2.0f);
    }
    void TearDown() override
    {
        ClearEffectSlots();
        effects.reset();
        CMissionCleanupList::Init();
        CGameCamera::SetEntity(CGameCamera::targetEntity, nullptr);
        CGameCamera::SetEntity(CGameCamera::secondaryEntity, nullptr);
        CGameCamera::focusRequester = saved.requester;
        CGameCamera::requestedMode = saved.mode;
        CGameCamera::requestedSwitchStyle = saved.style;
        CGameCamera::focusOnPoint = saved.onPoint;
        CGameCamera::attachOffset = saved.offset;
        CGameCamera::attachLookOffset = saved.lookOffset;
        CGameCamera::attachRoll = saved.roll;
        ScriptFixture::TearDown();
        TearDownWorld();
        CModelDefStore::ms_models[kSc16CarModel] = nullptr;
    }

    static void ClearEffectSlots()
    {
        for (int32_t i = 0; i < 32; ++i) {
            CScriptEngine::effectInstances[i] = nullptr;
            CScriptEngine::effectSlots[i].inUse = 0;
        }
    }

    // Runs `code` (labelled "s") once in a thread of its own, as a mission thread when asked.
    CScriptThread* Run(ScriptCode& code, bool mission = false)
    {
        code.Wait(1000).EndThread();
        file = Script(code);
        layout = Load(file);
        CScriptThread* t = StartAt(layout, file, "s");
        t->isMission = mission ? 1 : 0;
        g_trace.clear();
        Frame();
        return t;
    }
    void ExpectNoScriptError() { EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u) << CScriptEngine::lastScriptError; }
    static int32_t Var(int32_t n = 0) { return GlobalInt(kSc16Var + 4 * n); }
    static float VarF(int32_t n = 0) { return Global(kSc16Var + 4 * n); }
    static uint16_t VarAt(int32_t n) { return static_cast<uint16_t>(kSc16Var + 4 * n); }
    // Runs one conditional command and answers its result.
    bool Test(ScriptCode& code)
    {
        code.Op(2504);
        Run(code);
        ExpectNoScriptError();
        return g_trace.size() == 1 && g_trace[0] != 0;
    }

    CVehicleEntity* Car(const CVec3& at)
    {
        CCarEntity* v = Keep(new CCarEntity(kSc16CarModel, 1, true));
        v->EnsureMatrix();
        v->SetPosition(at);
        CWorldGrid::AddEntity(v);
        return v;
    }
    // Gives the entity a render object whose frame stands at the point (the scene library must be up); answers the
    // frame's world matrix.
    const SgMatrix* GiveDrawable(CWorldEntity* entity, const CVec3& at)
    {
        SgClump* clump = SgClumpCreate();
        SgFrame* frame = SgFrameCreate();
        SgClumpSetFrame(clump, frame);
        SgMatrixSetIdentity(&frame->ltm);
        frame->ltm.pos = {at.x, at.y, at.z};
        entity->m_renderObject = reinterpret_cast<SgObject*>(clump);
        drawables.push_back(entity);
        return &frame->ltm;
    }
    // Takes the render objects given by GiveDrawable away again, before the scene library goes down.
    struct DropDrawables {
        Sc16FxCommandsTest* test;
        ~DropDrawables()
        {
            for (CWorldEntity* e : test->drawables) {
                SgClumpDestroy(reinterpret_cast<SgClump*>(e->m_renderObject));
                e->m_renderObject = nullptr;
            }
            test->drawables.clear();
        }
    };
    static int32_t Handle(const CPedEntity* p) { return CEntityPools::PedHandle(p); }
    static int32_t Handle(const CVehicleEntity* v) { return CEntityPools::VehicleHandle(v); }
    static int32_t Handle(const CObjectEntity* o) { return CEntityPools::ObjectHandle(o); }
    static bool Listed(int32_t handle, int32_t type)
    {
        for (const CMissionCleanupEntry& e : CMissionCleanupList::entries)
            if (e.type == type && e.handle == handle)
                return true;
        return false;
    }
    static CFxEffectInstance* EffectOf(int32_t handle)
    {
        const int32_t slot = CScriptEngine::HandleToIndex(handle, 1);
        return slot >= 0 ? CScriptEngine::effectInstances[slot] : nullptr;
    }

    struct Camera {
        int32_t requester;
        uint16_t mode, style;
        bool onPoint;
        CVec3 offset, lookOffset;
        float roll;
    } saved{};
    std::vector<CWorldEntity*> drawables;
    std::unique_ptr<testkit::FxTestEffects> effects;
    CCollisionShape carShape;
    CVehicleModelDef carDef;
    ScriptFile file;
    ScriptFileLayout layout;
};

// 1611 keeps an effect made at a point (z at or below -100 on the ground) in a script effect slot with a kind-1
// handle, listed for cleanup on a mission thread; an effect that cannot be made and a full slot table give -1.
TEST_F(Sc16FxCommandsTest, EffectAtPointIsKeptInAScriptSlot)
{
    const int32_t live = testkit::FxTestEffects::LiveEffects();
    ScriptCode code;
    code.Label("s")
        .Op(1611).Text("fire_large").Float(10.0f).Float(-4.0f).Float(7.5f).Int(1).Global(VarAt(0))
        .Op(1611).Text("smoke").Float(3.0f).Float(3.0f).Float(-100.0f).Int(0).Global(VarAt(1))
        .Op(1611).Text("").Float(0.0f).Float(0.0f).Float(0.0f).Int(1).Global(VarAt(2));
    Run(code, true);
    ExpectNoScriptError();
    ASSERT_NE(Var(0), -1);
    EXPECT_EQ(Var(0) & 0xFFFF, 0) << "the first free slot";
    CFxEffectInstance* fire = EffectOf(Var(0));
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->blueprint, gFxCore.HasBlueprint("fire_large"));
    EXPECT_EQ(fire->parent, nullptr);
    EXPECT_FLOAT_EQ(fire->local.pos.x, 10.0f);
    EXPECT_FLOAT_EQ(fire->local.pos.y, -4.0f);
    EXPECT_FLOAT_EQ(fire->local.pos.z, 7.5f);
    CFxEffectInstance* smoke = EffectOf(Var(1));
    ASSERT_NE(smoke, nullptr);
    EXPECT_FLOAT_EQ(smoke->local.pos.z, 2.0f) << "the ground height";
    EXPECT_EQ(Var(2), -1) << "no effect can be made without a name";
    EXPECT_TRUE(Listed(Var(0), kSc16EffectCleanup));
    EXPECT_TRUE(Listed(Var(1), kSc16EffectCleanup));
    EXPECT_EQ(testkit::FxTestEffects::LiveEffects(), live + 2);

    // A non-mission thread keeps its effects off the cleanup list.
    ScriptCode plain;
    plain.Label("s").Op(1611).Text("smoke").Float(1.0f).Float(1.0f).Float(3.0f).Int(1).Global(VarAt(0));
    Run(plain);
    ASSERT_NE(Var(0), -1);
    EXPECT_NE(EffectOf(Var(0)), nullptr);
    EXPECT_FALSE(Listed(Var(0), kSc16EffectCleanup));

    // With every slot in use the result is -1 and no effect is kept.
    for (CScriptHandleSlot& s : CScriptEngine::effectSlots)
        s.inUse = 1;
    const int32_t before = testkit::FxTestEffects::LiveEffects();
    Run(plain);
    EXPECT_EQ(Var(0), -1);
    EXPECT_EQ(testkit::FxTestEffects::LiveEffects(), before);
    for (int32_t i = 3; i < 32; ++i)
        CScriptEngine::effectSlots[i].inUse = 0;
}

// 1612 plays and 1614 stops a kept effect; 1615 and 1616 end it, free its slot and take it off the cleanup list;
// stale handles are ignored by all four.
TEST_F(Sc16FxCommandsTest, EffectControlAndRelease)
{
    ScriptCode make;
    make.Label("s")
        .Op(1611).Text("a").Float(0.0f).Float(0.0f).Float(3.0f).Int(1).Global(VarAt(0))
        .Op(1611).Text("b").Float(0.0f).Float(0.0f).Float(3.0f).Int(1).Global(VarAt(1));
    Run(make, true);
    const int32_t a = Var(0), b = Var(1);
    CFxEffectInstance* fxA = EffectOf(a);
    ASSERT_NE(fxA, nullptr);
    ASSERT_NE(EffectOf(b), nullptr);

    ScriptCode play;
    play.Label("s").Op(1612).Int(a).Op(1614).Int(b);
    Run(play, true);
    ExpectNoScriptError();
    EXPECT_EQ(fxA->ReadPlayState(), 0);
    EXPECT_EQ(EffectOf(b)->ReadPlayState(), 1);
    ScriptCode replay;
    replay.Label("s").Op(1612).Int(b);
    Run(replay, true);
    EXPECT_EQ(EffectOf(b)->ReadPlayState(), 0) << "a stopped effect plays again";

    CFxEffectInstance* fxB = EffectOf(b);
    ScriptCode end;
    end.Label("s").Op(1615).Int(a).Op(1616).Int(b);
    Run(end, true);
    ExpectNoScriptError();
    EXPECT_EQ(EffectOf(a), nullptr);
    EXPECT_EQ(EffectOf(b), nullptr);
    EXPECT_EQ(CScriptEngine::effectSlots[a & 0xFFFF].inUse, 0);
    EXPECT_EQ(CScriptEngine::effectSlots[b & 0xFFFF].inUse, 0);
    EXPECT_FALSE(Listed(a, kSc16EffectCleanup));
    EXPECT_FALSE(Listed(b, kSc16EffectCleanup));
    // 1615 plays on and goes at the end of its play, 1616 goes once its particles are gone.
    EXPECT_EQ(fxA->ReadPlayState(), 0);
    EXPECT_EQ(fxA->killState, 1);
    EXPECT_EQ(fxB->ReadPlayState(), 1);
    EXPECT_EQ(fxB->killState, 2);

    // A freed slot is taken again with a new generation: the old handle stays stale.
    ScriptCode again;
    again.Label("s")
        .Op(1611).Text("c").Float(0.0f).Float(0.0f).Float(3.0f).Int(1).Global(VarAt(0))
        .Op(1616).Global(VarAt(0))
        .Op(1611).Text("d").Float(0.0f).Float(0.0f).Float(3.0f).Int(1).Global(VarAt(1))
        .Op(1612).Global(VarAt(0)).Op(1614).Global(VarAt(0)).Op(1615).Global(VarAt(0)).Op(1616).Global(VarAt(0))
        .Op(1612).Int(-1);
    Run(again, true);
    ExpectNoScriptError();
    EXPECT_EQ(Var(1) & 0xFFFF, Var(0) & 0xFFFF);
    EXPECT_NE(Var(1), Var(0));
    CFxEffectInstance* fxD = EffectOf(Var(1));
    ASSERT_NE(fxD, nullptr);
    EXPECT_EQ(fxD->blueprint, gFxCore.HasBlueprint("d"));
    EXPECT_EQ(fxD->ReadPlayState(), 1) << "the stale handle did not reach the new effect: made stopped";
    EXPECT_EQ(fxD->killState, 0);
    EXPECT_FALSE(Listed(Var(0), kSc16EffectCleanup));
    EXPECT_TRUE(Listed(Var(1), kSc16EffectCleanup));
}

// 1641-1646 put the effect on the render frame of a ped, vehicle or object: at the offset, or (1642, 1644, 1646)
// placed along the direction; an entity without a drawable, or a stale one, gives -1.
TEST_F(Sc16FxCommandsTest, EffectsOnEntities)
{
    CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    CVehicleEntity* car = Car(CVec3(10.0f, 0.0f, 3.0f));
    CObjectEntity* object = Object(CVec3(-10.0f, 0.0f, 2.0f));
    CPedEntity* bare = Ped(4, CVec3(5.0f, 5.0f, 3.0f));

    ScriptCode none;
    none.Label("s")
        .Op(1641).Text("blood").Int(Handle(bare)).Float(0.0f).Float(0.0f).Float(1.0f).Int(1).Global(VarAt(0))
        .Op(1643).Text("blood").Int(Handle(car) + 1).Float(0.0f).Float(0.0f).Float(1.0f).Int(1).Global(VarAt(1));
    Run(none);
    ExpectNoScriptError();
    EXPECT_EQ(Var(0), -1) << "a ped without a drawable";
    EXPECT_EQ(Var(1), -1) << "a stale vehicle";

    testkit::SceneEngineScope engine{true};
    ASSERT_TRUE(engine.Ok());
    DropDrawables drop{this};
    const SgMatrix* pedFrame = GiveDrawable(ped, ped->GetPosition());
    const SgMatrix* carFrame = GiveDrawable(car, car->GetPosition());
    const SgMatrix* objectFrame = GiveDrawable(object, object->GetPosition());
    struct Case {
        int32_t op, handle;
        const SgMatrix* frame;
        bool directed;
    } cases[] = {
        {1641, Handle(ped), pedFrame, false}, {1642, Handle(ped), pedFrame, true},
        {1643, Handle(car), carFrame, false}, {1644, Handle(car), carFrame, true},
        {1645, Handle(object), objectFrame, false}, {1646, Handle(object), objectFrame, true},
    };
    for (const Case& c : cases) {
        ScriptCode code;
        code.Label("s").Op(static_cast<uint16_t>(c.op)).Text("exhale").Int(c.handle).Float(0.5f).Float(-0.25f)
            .Float(1.0f);
        if (c.directed)
            code.Float(2.0f).Float(0.0f).Float(0.0f);
        code.Int(0).Global(VarAt(0));
        Run(code, true);
        ExpectNoScriptError();
        CFxEffectInstance* fx = EffectOf(Var(0));
        ASSERT_NE(fx, nullptr) << c.op;
        EXPECT_EQ(fx->parent, c.frame) << c.op;
        EXPECT_FLOAT_EQ(fx->local.pos.x, 0.5f) << c.op;
        EXPECT_FLOAT_EQ(fx->local.pos.y, -0.25f) << c.op;
        EXPECT_FLOAT_EQ(fx->local.pos.z, 1.0f) << c.op;
        // Directed: up is the unit direction; otherwise the placement is unturned.
        EXPECT_FLOAT_EQ(fx->local.up.x, c.directed ? 1.0f : 0.0f) << c.op;
        EXPECT_FLOAT_EQ(fx->local.up.y, c.directed ? 0.0f : 1.0f) << c.op;
        EXPECT_FLOAT_EQ(fx->local.right.y, c.directed ? -1.0f : 0.0f) << c.op;
        EXPECT_FLOAT_EQ(fx->local.at.z, 1.0f) << c.op;
        EXPECT_TRUE(Listed(Var(0), kSc16EffectCleanup)) << c.op;
    }
}

// Deleting a ped (155) lets go of the script effects on its frame (1641) or on one of its bones (2179): none keeps a
// pointer into the freed ped, and an effect on another entity keeps its frame.
TEST_F(Sc16FxCommandsTest, DeletingAPedDetachesItsEffects)
{
    testkit::SceneEngineScope engine{true};
    ASSERT_TRUE(engine.Ok());
    DropDrawables drop{this};
    CPedEntity* ped = new CPedEntity(4);   // deleted by the script
    ped->SetModelIndexOnly(kPedModel);
    ped->GetFullMatrix().position = CVec3(0.0f, 0.0f, 3.0f);
    CWorldGrid::AddEntity(ped);
    SgClump* clump = SgClumpCreate();
    SgFrame* frame = SgFrameCreate();
    SgClumpSetFrame(clump, frame);
    SgMatrixSetIdentity(&frame->ltm);
    ped->m_renderObject = reinterpret_cast<SgObject*>(clump);
    CObjectEntity* object = Object(CVec3(-10.0f, 0.0f, 2.0f));
    const SgMatrix* objectFrame = GiveDrawable(object, object->GetPosition());
    const int32_t pedHandle = Handle(ped);

    ScriptCode code;
    code.Label("s")
        .Op(1641).Text("blood").Int(pedHandle).Float(0.0f).Float(0.0f).Float(1.0f).Int(1).Global(VarAt(0))
        .Op(1611).Text("smoke").Float(1.0f).Float(1.0f).Float(3.0f).Int(1).Global(VarAt(1))
        .Op(2179).Global(VarAt(1)).Int(pedHandle).Int(5)
        .Op(1645).Text("smoke").Int(Handle(object)).Float(0.0f).Float(0.0f).Float(1.0f).Int(1).Global(VarAt(2))
        .Op(155).Int(pedHandle);
    Run(code);
    ExpectNoScriptError();
    CFxEffectInstance* onFrame = EffectOf(Var(0));
    CFxEffectInstance* onBone = EffectOf(Var(1));
    CFxEffectInstance* onObject = EffectOf(Var(2));
    ASSERT_NE(onFrame, nullptr);
    ASSERT_NE(onBone, nullptr);
    ASSERT_NE(onObject, nullptr);
    EXPECT_EQ(CEntityPools::PedFromHandle(pedHandle), nullptr) << "the ped is gone";
    EXPECT_EQ(onFrame->parent, nullptr);
    EXPECT_EQ(onBone->parent, nullptr);
    EXPECT_EQ(onBone->entity, nullptr);
    EXPECT_EQ(onObject->parent, objectFrame);
}

// The effect placement faces along the direction; a vertical direction, up as well as down, takes (0, 1, 0) for
// its side axis instead of leaving the matrix without one.
TEST(Sc16FxEffectMatrix, BuildsAxesFromTheDirection)
{
    struct Case {
        CVec3 direction, right, up, at;
    } cases[] = {
        {CVec3(0.0f, 0.0f, 2.0f), CVec3(1.0f, 0.0f, 0.0f), CVec3(0.0f, 0.0f, 1.0f), CVec3(0.0f, -1.0f, 0.0f)},
        {CVec3(1.0f, 0.0f, 0.0f), CVec3(0.0f, -1.0f, 0.0f), CVec3(1.0f, 0.0f, 0.0f), CVec3(0.0f, 0.0f, 1.0f)},
        {CVec3(0.0f, 0.0f, -1.0f), CVec3(-1.0f, 0.0f, 0.0f), CVec3(0.0f, 0.0f, -1.0f), CVec3(0.0f, -1.0f, 0.0f)},
        {CVec3(0.0f, 0.0f, -4.0f), CVec3(-1.0f, 0.0f, 0.0f), CVec3(0.0f, 0.0f, -1.0f), CVec3(0.0f, -1.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        SgMatrix m{};
        m.flags = SG_MATRIX_TYPE_MASK;
        CFxSystem::BuildEffectMatrix(&m, CVec3(1.0f, 2.0f, 3.0f), c.direction);
        const std::string what = std::to_string(c.direction.x) + "," + std::to_string(c.direction.z);
        EXPECT_FLOAT_EQ(m.right.x, c.right.x) << what;
        EXPECT_FLOAT_EQ(m.right.y, c.right.y) << what;
        EXPECT_FLOAT_EQ(m.right.z, c.right.z) << what;
        EXPECT_FLOAT_EQ(m.up.x, c.up.x) << what;
        EXPECT_FLOAT_EQ(m.up.z, c.up.z) << what;
        EXPECT_FLOAT_EQ(m.at.y, c.at.y) << what;
        EXPECT_FLOAT_EQ(m.at.z, c.at.z) << what;
        EXPECT_FLOAT_EQ(m.pos.y, 2.0f);
        EXPECT_EQ(m.flags & SG_MATRIX_TYPE_MASK, 0u) << "marked changed";
    }
}

// 1657-1662 attach the camera to a vehicle or ped, looking at a point or at another vehicle or ped, as a script
// request (mode 47): a zero offset becomes (0, 0, 2) and a target point equal to the offset is kept as (0, 0, 0).
TEST_F(Sc16FxCommandsTest, CameraAttachment)
{
    CVehicleEntity* car = Car(CVec3(10.0f, 0.0f, 3.0f));
    CVehicleEntity* other = Car(CVec3(20.0f, 0.0f, 3.0f));
    CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    CPedEntity* friendPed = Ped(4, CVec3(2.0f, 0.0f, 3.0f));

    struct Case {
        int32_t op;
        CWorldEntity *on, *target;
        CVec3 offset, point;
        CVec3 wantedOffset, wantedLook;
    } cases[] = {
        {1657, car, nullptr, CVec3(1.0f, 2.0f, 3.0f), CVec3(0.0f, 9.0f, 0.0f), CVec3(1.0f, 2.0f, 3.0f),
         CVec3(0.0f, 9.0f, 0.0f)},
        {1660, ped, nullptr, CVec3(0.0f, 0.0f, 0.0f), CVec3(0.0f, 0.0f, 0.0f), CVec3(0.0f, 0.0f, 2.0f),
         CVec3(0.0f, 0.0f, 0.0f)},
        {1660, ped, nullptr, CVec3(1.0f, 1.0f, 1.0f), CVec3(1.0f, 1.0f, 1.0f), CVec3(1.0f, 1.0f, 1.0f),
         CVec3(0.0f, 0.0f, 0.0f)},
        {1658, car, other, CVec3(0.0f, -5.0f, 2.0f), {}, CVec3(0.0f, -5.0f, 2.0f), {}},
        {1659, car, ped, CVec3(0.0f, -5.0f, 2.0f), {}, CVec3(0.0f, -5.0f, 2.0f), {}},
        {1661, ped, car, CVec3(0.0f, -5.0f, 2.0f), {}, CVec3(0.0f, -5.0f, 2.0f), {}},
        {1662, ped, friendPed, CVec3(0.0f, 0.0f, 0.0f), {}, CVec3(0.0f, 0.0f, 2.0f), {}},
    };
    for (const Case& c : cases) {
        const bool pointForm = c.op == 1657 || c.op == 1660;
        const int32_t onHandle = c.on == ped ? Handle(ped) : Handle(static_cast<CVehicleEntity*>(c.on));
        CGameCamera::focusRequester = 2;
        CGameCamera::requestedMode = 4;
        CGameCamera::attachLookOffset = CVec3(7.0f, 7.0f, 7.0f);
        ScriptCode code;
        code.Label("s").Op(static_cast<uint16_t>(c.op)).Int(onHandle).Float(c.offset.x).Float(c.offset.y)
            .Float(c.offset.z);
        if (pointForm) {
            code.Float(c.point.x).Float(c.point.y).Float(c.point.z).Float(15.0f).Int(2);
        } else {
            const int32_t target = c.target->GetType() == ENTITY_TYPE_PED
                                       ? Handle(static_cast<CPedEntity*>(c.target))
                                       : Handle(static_cast<CVehicleEntity*>(c.target));
            code.Int(target).Int(2).Float(15.0f);
        }
        Run(code);
        ExpectNoScriptError();
        EXPECT_EQ(CGameCamera::requestedMode, 47) << c.op;
        EXPECT_EQ(CGameCamera::focusRequester, 1) << c.op;
        EXPECT_EQ(CGameCamera::requestedSwitchStyle, 2) << c.op;
        EXPECT_FLOAT_EQ(CGameCamera::attachRoll, 15.0f) << c.op;
        EXPECT_EQ(CGameCamera::secondaryEntity, c.on) << c.op;
        EXPECT_EQ(CGameCamera::focusOnPoint, pointForm) << c.op;
        EXPECT_FLOAT_EQ(CGameCamera::attachOffset.x, c.wantedOffset.x) << c.op;
        EXPECT_FLOAT_EQ(CGameCamera::attachOffset.y, c.wantedOffset.y) << c.op;
        EXPECT_FLOAT_EQ(CGameCamera::attachOffset.z, c.wantedOffset.z) << c.op;
        if (pointForm) {
            EXPECT_FLOAT_EQ(CGameCamera::attachLookOffset.y, c.wantedLook.y) << c.op;
            EXPECT_FLOAT_EQ(CGameCamera::attachLookOffset.x, c.wantedLook.x) << c.op;
        } else {
            EXPECT_EQ(CGameCamera::targetEntity, c.target) << c.op;
        }
    }
}

// 1665, 1690 and 1691 attach an object to a vehicle, an object or a ped at the offset and rotation (degrees);
// 1667 attaches a vehicle to a vehicle, where it stands for an x offset at or below -999.9; 1669 and 1670 tell;
// 1666 and 1668 let go with the parent's velocity plus the push. Stale handles do nothing.
TEST_F(Sc16FxCommandsTest, EntityAttachment)
{
    CVehicleEntity* car = Car(CVec3(10.0f, 0.0f, 3.0f));
    CVehicleEntity* trailer = Car(CVec3(10.0f, -6.0f, 3.0f));
    CObjectEntity* box = Object(CVec3(0.0f, 0.0f, 2.0f));
    CObjectEntity* crate = Object(CVec3(-5.0f, 0.0f, 2.0f));
    CObjectEntity* bag = Object(CVec3(-8.0f, 0.0f, 2.0f));
    CPedEntity* ped = Ped(4, CVec3(4.0f, 4.0f, 3.0f));
    ped->EnsureMatrix();

    ScriptCode attach;
    attach.Label("s")
        .Op(1665).Int(Handle(box)).Int(Handle(car)).Float(0.0f).Float(-1.0f).Float(1.0f).Float(0.0f).Float(0.0f)
        .Float(90.0f)
        .Op(1690).Int(Handle(crate)).Int(Handle(box)).Float(0.0f).Float(0.0f).Float(0.5f).Float(0.0f).Float(0.0f)
        .Float(0.0f)
        .Op(1691).Int(Handle(bag)).Int(Handle(ped)).Float(0.2f).Float(0.0f).Float(0.0f).Float(0.0f).Float(0.0f)
        .Float(0.0f)
        .Op(1667).Int(Handle(trailer)).Int(Handle(car)).Float(-1000.0f).Float(0.0f).Float(0.0f).Float(0.0f)
        .Float(0.0f).Float(0.0f)
        .Op(1665).Int(Handle(box) + 1).Int(Handle(car)).Float(0.0f).Float(0.0f).Float(0.0f).Float(0.0f).Float(0.0f)
        .Float(0.0f);
    Run(attach);
    ExpectNoScriptError();
    EXPECT_EQ(box->attachedTo, car);
    EXPECT_FLOAT_EQ(box->m_attachOffset.y, -1.0f);
    EXPECT_NEAR(box->m_attachAngles.z, 3.1415927f / 2.0f, 1e-6f);
    EXPECT_NEAR(box->GetPosition().x, 10.0f, 1e-4f);
    EXPECT_NEAR(box->GetPosition().y, -1.0f, 1e-4f);
    EXPECT_NEAR(box->GetPosition().z, 4.0f, 1e-4f);
    EXPECT_EQ(crate->attachedTo, box);
    EXPECT_EQ(bag->attachedTo, ped);
    EXPECT_EQ(trailer->attachedTo, car);
    EXPECT_NEAR(trailer->GetPosition().x, 10.0f, 1e-4f) << "attached in place";
    EXPECT_NEAR(trailer->GetPosition().y, -6.0f, 1e-4f) << "attached in place";
    EXPECT_NEAR(trailer->m_attachOffset.y, -6.0f, 1e-4f);

    auto attached = [&](int32_t op, int32_t handle) {
        ScriptCode code;
        code.Label("s").Op(static_cast<uint16_t>(op)).Int(handle);
        return Test(code);
    };
    EXPECT_TRUE(attached(1669, Handle(box)));
    EXPECT_TRUE(attached(1670, Handle(trailer)));
    EXPECT_FALSE(attached(1670, Handle(car)));
    EXPECT_FALSE(attached(1669, Handle(box) + 1));
    EXPECT_FALSE(attached(1670, -1));

    // Let go: the box with the car's velocity and a push of 0.1 along the car's forward axis (angles 0).
    car->moveSpeed = CVec3(0.2f, 0.0f, 0.0f);
    ScriptCode detach;
    detach.Label("s")
        .Op(1666).Int(Handle(box)).Float(0.0f).Float(0.0f).Float(0.1f).Int(0)
        .Op(1668).Int(Handle(trailer)).Float(0.0f).Float(0.0f).Float(0.0f).Int(0)
        .Op(1666).Int(Handle(bag) + 1).Float(0.0f).Float(0.0f).Float(0.0f).Int(0)
        .Op(1668).Int(Handle(car)).Float(0.0f).Float(0.0f).Float(0.0f).Int(0);
    Run(detach);
    ExpectNoScriptError();
    EXPECT_EQ(box->attachedTo, nullptr);
    EXPECT_EQ(trailer->attachedTo, nullptr);
    EXPECT_EQ(bag->attachedTo, ped) << "a stale handle";
    EXPECT_NEAR(box->moveSpeed.x, 0.2f, 1e-5f);
    EXPECT_NEAR(box->moveSpeed.y, 0.1f, 1e-5f);

    // The push turned by minus angle2 about z: 90 degrees sends the bag off along the (unturned) ped's right.
    ScriptCode sideways;
    sideways.Label("s").Op(1666).Int(Handle(bag)).Float(0.0f).Float(90.0f).Float(0.1f).Int(0);
    Run(sideways);
    EXPECT_EQ(bag->attachedTo, nullptr);
    EXPECT_NEAR(bag->moveSpeed.x, 0.1f, 1e-5f);
    EXPECT_NEAR(bag->moveSpeed.y, 0.0f, 1e-5f);
    EXPECT_FALSE(attached(1669, Handle(box)));
    EXPECT_FALSE(attached(1670, Handle(trailer)));
}

// The read-outs and switches: statistics, the fixed-light flag, angles, pickup positions, ped models, number plates,
// the player's target, the camera's view, vehicle speed and mass; the commands without effect read their operands.
TEST_F(Sc16FxCommandsTest, ReadOuts)
{
    // 1622 brings angles into 0..360 and keeps 360.
    struct Angle {
        float in, out;
    } angles[] = {{-30.0f, 330.0f}, {360.0f, 360.0f}, {725.0f, 5.0f}, {0.0f, 0.0f}, {720.0f, 360.0f},
                  {-360.0f, 0.0f}, {-1000.0f, 80.0f}, {90.5f, 90.5f}};
    for (const Angle& a : angles) {
        ScriptCode code;
        code.Label("s").Op(1622).Float(a.in).Global(VarAt(0));
        Run(code);
        EXPECT_FLOAT_EQ(VarF(), a.out) << a.in;
    }

    // 1627: a pickup's stored position, (0, 0, -100) for a stale handle.
    CPickupManager::Init();
    CPickup& pickup = CPickupManager::ms_pickups[3];
    pickup.kind = 3;
    pickup.position[0] = 80;
    pickup.position[1] = -12;
    pickup.position[2] = 20;
    const int32_t pickupHandle = CPickupManager::HandleOf(3);
    ScriptCode pickups;
    pickups.Label("s")
        .Op(1627).Int(pickupHandle).Global(VarAt(0)).Global(VarAt(1)).Global(VarAt(2))
        .Op(1627).Int(pickupHandle + (1 << 16)).Global(VarAt(3)).Global(VarAt(4)).Global(VarAt(5));
    Run(pickups);
    ExpectNoScriptError();
    EXPECT_FLOAT_EQ(VarF(0), 10.0f);
    EXPECT_FLOAT_EQ(VarF(1), -1.5f);
    EXPECT_FLOAT_EQ(VarF(2), 2.5f);
    EXPECT_FLOAT_EQ(VarF(3), 0.0f);
    EXPECT_FLOAT_EQ(VarF(4), 0.0f);
    EXPECT_FLOAT_EQ(VarF(5), -100.0f);
    CPickupManager::Init();

    // 1618 and 1619: a statistic truncated and as it is.
    const float savedStat = CStatTracker::ReadValue(21);
    CStatTracker::WriteValue(21, 37.75f);
    ScriptCode stats;
    stats.Label("s").Op(1618).Int(21).Global(VarAt(0)).Op(1619).Int(21).Global(VarAt(1));
    Run(stats);
    EXPECT_EQ(Var(0), 37);
    EXPECT_FLOAT_EQ(VarF(1), 37.75f);
    CStatTracker::WriteValue(21, savedStat);

    // 1652: "AB_CD" becomes "AB CD   " on a vehicle model with a plate; a model without one keeps its text.
    CVehicleModelDef plated, plain;
    plated.plateMaterial = reinterpret_cast<SgMaterial*>(&plated);
    CModelDefStore::ms_models[401] = &plated;
    CModelDefStore::ms_models[402] = &plain;
    ScriptCode plates;
    plates.Label("s").Op(1652).Int(401).ShortText("AB_CD").Op(1652).Int(402).ShortText("XY").Op(1652).Int(9999)
        .ShortText("ZZ");
    Run(plates);
    ExpectNoScriptError();
    ASSERT_NE(plated.GetPlateText(), nullptr);
    EXPECT_EQ(std::string(plated.GetPlateText(), 8), "AB CD   ");
    EXPECT_EQ(plain.GetPlateText(), nullptr);
    CModelDefStore::ms_models[401] = nullptr;
    CModelDefStore::ms_models[402] = nullptr;
    plated.plateMaterial = nullptr;

    // 1620 sets and clears the fixed-light flag; 1637 the ped's model; 1698 and 1699 the vehicle's speed per second
    // and mass; stale handles leave the results as they are.
    CObjectEntity* object = Object(CVec3(0.0f, 0.0f, 2.0f));
    CPedEntity* ped = Ped(4, CVec3(3.0f, 0.0f, 3.0f));
    CVehicleEntity* car = Car(CVec3(10.0f, 0.0f, 3.0f));
    car->moveSpeed = CVec3(0.1f, -0.2f, 0.02f);
    car->m_mass = 1450.0f;
    ScriptCode values;
    values.Label("s")
        .Op(1620).Int(Handle(object)).Int(1)
        .Op(1637).Int(Handle(ped)).Global(VarAt(0))
        .Op(1698).Int(Handle(car)).Global(VarAt(1)).Global(VarAt(2)).Global(VarAt(3))
        .Op(1699).Int(Handle(car)).Global(VarAt(4))
        .Op(1637).Int(Handle(ped) + 1).Global(VarAt(5))
        .Op(1699).Int(-1).Global(VarAt(6));
    Run(values);
    ExpectNoScriptError();
    EXPECT_EQ(object->m_physicalFlags & PHYS_FIXED_AMBIENT_LIGHT, PHYS_FIXED_AMBIENT_LIGHT);
    EXPECT_EQ(Var(0), PedTestWorld::kPedModel);
    EXPECT_FLOAT_EQ(VarF(1), 5.0f);
    EXPECT_FLOAT_EQ(VarF(2), -10.0f);
    EXPECT_FLOAT_EQ(VarF(3), 1.0f);
    EXPECT_FLOAT_EQ(VarF(4), 1450.0f);
    EXPECT_EQ(Var(5), 0) << "untouched";
    EXPECT_EQ(Var(6), 0) << "untouched";
    ScriptCode off;
    off.Label("s").Op(1620).Int(Handle(object)).Int(0);
    Run(off);
    EXPECT_EQ(object->m_physicalFlags & PHYS_FIXED_AMBIENT_LIGHT, 0u);

    // 1676: the player's ped has a target.
    CPedEntity* player = Ped(0, CVec3(-3.0f, 0.0f, 3.0f));
    CPlayerRecord::Get(0).ped = player;
    ScriptCode target;
    target.Label("s").Op(1676).Int(0);
    EXPECT_FALSE(Test(target));
    player->SetTargetEntity(object);
    ScriptCode target2;
    target2.Label("s").Op(1676).Int(0);
    EXPECT_TRUE(Test(target2));
    player->SetTargetEntity(nullptr);
    CPlayerRecord::Get(0).ped = nullptr;

    // 1677 and 1678: the active view's source point and the point one front vector ahead.
    CCameraView& view = CGameCamera::ActiveView();
    const CVec3 savedSource = view.source, savedFront = view.front;
    view.source = CVec3(1.0f, 2.0f, 3.0f);
    view.front = CVec3(0.0f, 1.0f, 0.0f);
    ScriptCode camera;
    camera.Label("s")
        .Op(1677).Global(VarAt(0)).Global(VarAt(1)).Global(VarAt(2))
        .Op(1678).Global(VarAt(3)).Global(VarAt(4)).Global(VarAt(5));
    Run(camera);
    view.source = savedSource;
    view.front = savedFront;
    EXPECT_FLOAT_EQ(VarF(0), 1.0f);
    EXPECT_FLOAT_EQ(VarF(2), 3.0f);
    EXPECT_FLOAT_EQ(VarF(3), 1.0f);
    EXPECT_FLOAT_EQ(VarF(4), 3.0f);
    EXPECT_FLOAT_EQ(VarF(5), 3.0f);

    // 1629-1636 read their operands and do nothing: the trace after them is reached.
    const std::string text(70, 'x');
    ScriptCode quiet;
    quiet.Label("s");
    for (int32_t op = 1629; op <= 1632; ++op)
        quiet.Op(static_cast<uint16_t>(op)).Global(VarAt(0)).Text(text);
    quiet.Op(1633).Text(text).Op(1634).Text("a").Op(1635).Text(text).Int(5).Op(1636).Text("b").Int(-1);
    scripttest::Trace(quiet, 77);
    Run(quiet);
    ExpectNoScriptError();
    EXPECT_EQ(g_trace, std::vector<int32_t>{77});
}

} // namespace
