/*
 * Checks which entities the world renderer draws, in what order and with which render states, by
 * letting entities, vehicle hooks, camera callbacks and the device's state setter write lines to
 * one shared log. The fixture starts a scene engine, puts its own callbacks into the global tables
 * and restores or clears them afterwards. A test fills the visible or lod list by hand, or names a
 * hidden player vehicle, runs the renderer's passes and compares the log with the expected lines.
 * The log is global, so it is cleared before each test and again between several drawings within
 * one test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Code/Core/BuildingEntity.h"
#include "Code/Core/CurrentArea.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/TrackedRef.h"
#include "Code/camera/GameCamera.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/render/GamePlugins.h"
#include "Code/render/RenderLists.h"
#include "Code/render/RqCaps.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgGeometry.h"
#include "Code/scene/SgRenderState.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/WorldRenderer.h"
#include "testkit/SceneDevice.h"

namespace {

using R = CWorldRenderer;

// What the drawing did, in order: "apply X", "draw X", "reset X", "seat X" (a vehicle's seated ped), "pre X" and
// "post X" (a vehicle's wrap), "state N=V" for the recorded render states.
std::vector<std::string> g_log;
// Keyed by address, so an entity must be entered here before it is drawn; Keep does that. An
// entity that is not entered shows up in the log as "?".
std::map<const CWorldEntity*, std::string> g_names;
// Off by default, so that tests about drawing order get no state lines in between; the tests about
// states switch it on before they draw.
bool g_logStates = false;
// One position for each logged Draw, in drawing order. The renderer puts the camera back after the
// lod list, so its place has to be taken down at the moment of the draw.
std::vector<SgV3d> g_cameraAtDraw;

std::string NameOf(const CWorldEntity* e)
{
    auto it = g_names.find(e);
    return it == g_names.end() ? "?" : it->second;
}

// Entities that log their lighting and drawing; no fields of their own, so that they fit their pool slots.
template <typename Base>
struct Logged : Base {
    using Base::Base;
    // Replaces the entity's real drawing, so nothing is sent to the device from here and an entity
    // may carry a render object with no real geometry or textures.
    void Draw() override
    {
        g_log.push_back("draw " + NameOf(this));
        if (SgCamera* camera = CGameCamera::sceneCamera)
            g_cameraAtDraw.push_back(SgCameraGetFrame(camera)->modelling.pos);
    }
    bool ApplyLighting() override
    {
        g_log.push_back("apply " + NameOf(this));
        return true;
    }
    void ResetLighting(bool) override { g_log.push_back("reset " + NameOf(this)); }
};

// Stands in for the device's state setter: the value goes no further than the log. Only the alpha
// reference and the cull mode are written down, because the tests compare whole logs and other
// states would get in between.
int32_t LogState(int32_t state, intptr_t value)
{
    if (g_logStates && (state == RS_ALPHA_REF || state == RS_CULL_MODE))
        g_log.push_back("state " + std::to_string(state) + "=" + std::to_string(value));
    return 1;
}

// The begin and end callbacks hand the camera back, which tells the caller that the update was
// begun or ended; a null would mean failure.
SgCamera* LogBegin(SgCamera* camera)
{
    g_log.push_back("camera begin");
    return camera;
}
SgCamera* LogEnd(SgCamera* camera)
{
    g_log.push_back("camera end");
    return camera;
}

class RenderListDrawingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The engine has to be initialised before modules and plugins are attached, and they have
        // to be attached before it is opened, since they extend the objects that the engine
        // creates later.
        ASSERT_EQ(SgEngineInit(nullptr, 0, 0x400000), 1);
        testkit::AttachSceneObjectModules();
        ASSERT_EQ(AttachGamePlugins(), 1);
        ASSERT_EQ(SgEngineOpen(&m_display), 1);
        ASSERT_EQ(SgEngineStart(), 1);
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        CTrackedRefStore::Init();
        CreateRenderLists();
        for (CPlayerRecord& r : CPlayerRecord::ms_players)
            r.Clear();
        m_camera = SgCameraCreate();
        SgCameraSetFrame(m_camera, SgFrameCreate());
        m_camera->beginUpdate = LogBegin;
        m_camera->endUpdate = LogEnd;
        sgEngine->currentCamera = m_camera;
        // The device's setter is kept so that TearDown can put it back; until then state changes
        // made through the device table end in LogState.
        m_savedStateSet = sgEngine->device.renderStateSet;
        sgEngine->device.renderStateSet = LogState;
        CGameCamera::SetSceneCamera(m_camera);
        // Mode 4 is the plain case, in which boats are drawn before the water and opaque objects
        // with the world. The tests change it to 14, 15 or 17 to see the exceptions.
        CGameCamera::views[CGameCamera::activeView].mode = 4;
        // The alpha lists sort by the distance from where the last frame's set-up put the camera: at the origin.
        CWorldRenderer::cameraPosition = CVec3(0.0f, 0.0f, 0.0f);
        m_savedHooks = CVehicleEntity::ms_drawHooks;
        CVehicleDrawHooks& h = CVehicleEntity::ms_drawHooks;
        // These three do nothing and leave no trace in the log; the three hooks after them log,
        // which makes a vehicle's wrap and its seated ped visible.
        h.setRenderState = [](int32_t, intptr_t) {};
        h.carPreRender = [](CVehicleEntity*) {};
        h.carPostRender = [](CVehicleEntity*) {};
        h.applyMaterials = [](CVehicleEntity* v) { g_log.push_back("pre " + NameOf(v)); };
        h.restoreMaterials = [](CVehicleEntity* v) { g_log.push_back("post " + NameOf(v)); };
        h.drawPed = [](CPedEntity* p) { g_log.push_back("seat " + NameOf(p)); };
        // This flag on the model is what sends a building to the early pass. The model table
        // receives a pointer to a member of the fixture, so TearDown has to clear that entry
        // before the fixture goes away.
        m_earlyModel.flags = 0x100;
        CModelDefStore::ms_models[kEarlyModel] = &m_earlyModel;
        currentArea = 0;
        // One pass over the faded list.
        m_savedQuality = CMobileSettings::rows[CMobileSettings::kVisualQuality].value;
        CMobileSettings::rows[CMobileSettings::kVisualQuality].value = 1;
        // The lists and their counts are static and outlive a test, so they are emptied both here
        // and in TearDown; otherwise the renderer could reach entities already deleted.
        R::visibleCount = 0;
        R::lodCount = 0;
        R::hiddenPlayerVehicle = nullptr;
        g_log.clear();
        g_names.clear();
        g_cameraAtDraw.clear();
        g_logStates = false;
    }

    void TearDown() override
    {
        R::visibleCount = 0;
        R::lodCount = 0;
        R::hiddenPlayerVehicle = nullptr;
        // Entities go before the pools they were allocated from are destroyed. Only clumps are
        // released here: a test that attaches an atomic has to take it off and destroy it itself.
        for (CWorldEntity* e : m_entities) {
            if (e->m_renderObject && e->m_renderObject->type == SG_OBJECT_CLUMP) {
                SgClump* clump = reinterpret_cast<SgClump*>(e->m_renderObject);
                SgFrame* frame = SgClumpGetFrame(clump);
                // The clump lets go of its frame before the frame is destroyed, so it never refers
                // to a freed one.
                SgClumpSetFrame(clump, nullptr);
                SgFrameDestroy(frame);
                SgClumpDestroy(clump);
            }
            e->m_renderObject = nullptr;
            delete e;
        }
        m_entities.clear();
        for (CPlayerRecord& r : CPlayerRecord::ms_players)
            r.Clear();
        CModelDefStore::ms_models[kEarlyModel] = nullptr;
        CMobileSettings::rows[CMobileSettings::kVisualQuality].value = m_savedQuality;
        CVehicleEntity::ms_drawHooks = m_savedHooks;
        CGameCamera::views[CGameCamera::activeView].mode = 4;
        // The renderer and the engine lose their pointers to the camera before it is destroyed
        // below.
        CGameCamera::SetSceneCamera(nullptr);
        sgEngine->device.renderStateSet = m_savedStateSet;
        sgEngine->currentCamera = nullptr;
        SgFrame* frame = SgCameraGetFrame(m_camera);
        SgCameraSetFrame(m_camera, nullptr);
        SgFrameDestroy(frame);
        SgCameraDestroy(m_camera);
        DestroyRenderLists();
        CMatrixLinkPool::Shutdown();
        CEntityPools::Destroy();
        SgEngineStop();
        SgEngineClose();
        SgEngineTerm();
    }

    // Takes ownership of the entity, which TearDown deletes. It stands on the y axis with the
    // sorting camera at the origin, so its sorting distance is exactly the number given: 20 gives
    // (0, 20, 0) and a distance of 20.
    template <typename T>
    T* Keep(T* e, const char* name, float distance)
    {
        g_names[e] = name;
        e->SetPosition(CVec3(0.0f, distance, 0.0f));
        // Starts the entity as not fading, so that it reaches an alpha list only through what the
        // test sets, such as its clump's alpha, the camera mode or the vehicle rule.
        e->m_flags &= ~static_cast<uint64_t>(kEntityFlagFading);
        m_entities.push_back(e);
        return e;
    }
    // A clump with a frame, at full alpha unless asked.
    static void GiveClump(CWorldEntity* e, int32_t alpha = 255)
    {
        SgClump* clump = SgClumpCreate();
        SgClumpSetFrame(clump, SgFrameCreate());
        SetClumpAlpha(clump, alpha);
        e->m_renderObject = reinterpret_cast<SgObject*>(clump);
    }
    // Type 0 is a player, who is drawn ahead of the buildings; the tests use type 4 for the other
    // peds.
    CPedEntity* Ped(const char* name, int32_t type, float distance = 10.0f)
    {
        CPedEntity* p = Keep(new Logged<CPedEntity>(type), name, distance);
        GiveClump(p);
        return p;
    }
    // Kind 5 is a boat and kind 0 a car. The kind is set after construction, and the water rule
    // reads it when the vehicle is drawn.
    CVehicleEntity* Vehicle(const char* name, int32_t kind, float distance = 10.0f)
    {
        CVehicleEntity* v = Keep(new Logged<CVehicleEntity>(1), name, distance);
        v->vehicleKind = kind;
        GiveClump(v);
        return v;
    }
    // Has no render object, since the logging Draw needs none; the lod test attaches its own
    // atomics.
    CWorldEntity* Building(const char* name, bool early = false)
    {
        CWorldEntity* b = Keep(new Logged<CBuildingEntity>, name, 10.0f);
        if (early)
            b->SetModelIndexOnly(kEarlyModel);
        return b;
    }
    CWorldEntity* Object(const char* name, float distance = 10.0f)
    {
        CWorldEntity* o = Keep(new Logged<CObjectEntity>, name, distance);
        GiveClump(o);
        return o;
    }
    // Replaces the visible list and leaves the lod list and the alpha lists alone. An empty list
    // therefore leaves just the lod entities to draw.
    static void List(std::initializer_list<CWorldEntity*> entities)
    {
        R::visibleCount = 0;
        for (CWorldEntity* e : entities)
            R::visibleList[R::visibleCount++] = e;
    }
    // The scene pass's list drawing, in the frame's order.
    static void DrawScene()
    {
        R::RenderEarlyBuildings();
        R::RenderVisibleEntities();
        g_log.push_back("before water");
        R::RenderAlphaListBeforeWater();
        g_log.push_back("water");
        R::RenderAlphaLists();
    }
    // The names drawn, in order.
    static std::vector<std::string> Drawn()
    {
        // Keeps the draws and the two water marks and drops lighting, hooks, states and camera
        // calls. "draw car" becomes "car", as the prefix is five characters long, and "water"
        // becomes "|water", which no entity name can be mistaken for.
        std::vector<std::string> out;
        for (const std::string& s : g_log)
            if (s.rfind("draw ", 0) == 0)
                out.push_back(s.substr(5));
            else if (s == "before water" || s == "water")
                out.push_back("|" + s);
        return out;
    }

    static constexpr int32_t kEarlyModel = 90;
    int m_display = 0;
    int32_t m_savedQuality = 0;
    SgCamera* m_camera = nullptr;
    SgRenderStateSetFn m_savedStateSet = nullptr;
    CVehicleDrawHooks m_savedHooks{};
    CAtomicModelDef m_earlyModel;
    std::vector<CWorldEntity*> m_entities;
};

TEST_F(RenderListDrawingTest, TheFivePassesDrawInTheirOrderAndVehiclesFollowTheWaterRule)
{
    CVehicleEntity* car = Vehicle("car", 0, 20.0f);
    CVehicleEntity* boat = Vehicle("boat", 5, 30.0f);
    CVehicleEntity* floating = Vehicle("floating", 0, 25.0f);
    // The same kind as the car, but this physical flag makes it follow the boat's rule. Both are
    // drawn before the water, farthest first: the boat at 30, then this one at 25.
    floating->m_physicalFlags |= 0x8000000;
    CWorldEntity* object = Object("object");
    CPedEntity* civilian = Ped("civilian", 4);
    CPedEntity* player = Ped("player", 0);
    CPedEntity* driver = Ped("driver", 4);
    // The driver is also in the visible list, yet must not be drawn from there: it appears in the
    // log as "seat driver", written while its car is drawn.
    driver->pedState = PED_DRIVING;
    car->SetDriver(driver);
    CWorldEntity* early = Building("early", true);
    CWorldEntity* building = Building("building");
    // Listed out of drawing order on purpose, so the expected order can come only from the passes
    // and not from the list.
    List({car, object, civilian, boat, building, driver, player, early, floating});

    DrawScene();
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"early", "player", "building", "civilian", "object", "|before water",
                                                 "boat", "floating", "|water", "car"}));
    // The early building is drawn unlit; every other entity between its lighting calls, a vehicle with its seated ped
    // first and then inside its wrap.
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "apply early"), 0);
    const auto at = std::find(g_log.begin(), g_log.end(), "apply car");
    ASSERT_NE(at, g_log.end());
    EXPECT_EQ(std::vector<std::string>(at, at + 6),
              (std::vector<std::string>{"apply car", "seat driver", "pre car", "draw car", "post car", "reset car"}));
    EXPECT_EQ(std::vector<std::string>(g_log.begin(), g_log.begin() + 4),
              (std::vector<std::string>{"draw early", "apply player", "draw player", "reset player"}));

    // A driving ped is never drawn on its own; camera mode 14 sends a boat after the water.
    g_log.clear();
    R::RenderEntity(driver);
    EXPECT_TRUE(g_log.empty());
    CGameCamera::views[CGameCamera::activeView].mode = 14;
    List({boat});
    ClearFrameLists();   // as the next scan does
    DrawScene();
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"|before water", "|water", "boat"}));
}

TEST_F(RenderListDrawingTest, FadedPlayersAndObjectsInSomeCameraModesGoThroughTheAlphaList)
{
    CPedEntity* player = Ped("player", 0, 5.0f);
    // An alpha below 255 is what defers the two peds. The object keeps full alpha and is drawn
    // with the opaque world although it is the farthest, at 50.
    SetClumpAlpha(reinterpret_cast<SgClump*>(player->m_renderObject), 100);
    CPedEntity* civilian = Ped("civilian", 4, 6.0f);
    SetClumpAlpha(reinterpret_cast<SgClump*>(civilian->m_renderObject), 100);
    CWorldEntity* object = Object("object", 50.0f);
    CWorldEntity* building = Building("building");
    List({player, civilian, object, building});
    DrawScene();
    // After the opaque world and the water, back to front.
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"building", "object", "|before water", "|water", "civilian", "player"}));

    // In these modes even an object at full alpha waits until after the water, while the building
    // stays in the opaque pass.
    for (int16_t mode : {15, 17}) {
        SCOPED_TRACE(mode);
        CGameCamera::views[CGameCamera::activeView].mode = mode;
        g_log.clear();
        List({object, building});
        ClearFrameLists();
        DrawScene();
        EXPECT_EQ(Drawn(), (std::vector<std::string>{"building", "|before water", "|water", "object"}));
    }
}

TEST_F(RenderListDrawingTest, TheLodListIsDrawnByTextureWithTheCameraSteppedBackAndRestoredExactly)
{
    // Five atomics whose first material holds one of two textures or none.
    SgTexture* const textures[3] = {reinterpret_cast<SgTexture*>(0x1000), reinterpret_cast<SgTexture*>(0x2000),
                                    nullptr};
    SgMaterial materials[3] = {};
    // A material list is an array of pointers, so each geometry gets the address of its own
    // one-element slot here. All three arrays are locals and must outlive the drawing.
    SgMaterial* materialPointers[3] = {};
    SgGeometry geometries[3] = {};
    for (int32_t i = 0; i < 3; ++i) {
        materials[i].texture = textures[i];
        materialPointers[i] = &materials[i];
        geometries[i].matList.materials = &materialPointers[i];
        geometries[i].matList.count = 1;
    }
    // Gives the texture index of each entity, repeated as the digit in its name. The indices are
    // mixed so that drawing in list order would give the runs 0, 1, 2, 0, 1, 0 and fail.
    const int32_t order[6] = {0, 1, 2, 0, 1, 0};
    const char* names[6] = {"a0", "b1", "c2", "d0", "e1", "f0"};
    std::map<std::string, int32_t> textureOf;
    std::vector<SgAtomic*> atomics;
    R::lodCount = 0;
    for (int32_t i = 0; i < 6; ++i) {
        // Building also appends to m_entities, so entity i and atomic i belong together; the
        // clean-up at the end relies on that.
        CWorldEntity* e = Building(names[i]);
        SgAtomic* atomic = SgAtomicCreate();
        atomic->geometry = &geometries[order[i]];
        atomics.push_back(atomic);
        e->m_renderObject = reinterpret_cast<SgObject*>(atomic);
        textureOf[names[i]] = order[i];
        R::lodList[R::lodCount++] = e;
    }

    SgFrame* frame = SgCameraGetFrame(m_camera);
    // Values with no exact float form: stepping back and then adding the step again could be off
    // by a rounding error, which the exact comparisons below would catch.
    const SgV3d start = {1000.1f, -2000.3f, 33.7f};
    frame->modelling.pos = start;
    frame->modelling.at = {0.6f, 0.8f, 0.0f};
    for (const uint8_t depth24 : {uint8_t(1), uint8_t(0)}) {
        SCOPED_TRACE(depth24 ? "24-bit depth" : "16-bit depth");
        // The camera moves back along its view direction by this much. With 0.05 it goes from x
        // 1000.1 to 1000.07 and from y -2000.3 to -2000.34; with 0.2 to 999.98 and -2000.46.
        const float step = depth24 ? 0.05f : 0.2f;
        gRqCaps.hasDepth24 = depth24;
        g_log.clear();
        g_cameraAtDraw.clear();
        List({});
        R::RenderVisibleEntities();

        // Each texture's entities one after the other, the higher texture first.
        std::vector<int32_t> runs;
        for (const std::string& name : Drawn())
            if (runs.empty() || runs.back() != textureOf[name])
                runs.push_back(textureOf[name]);
        // A texture index is added only when it changes, so a texture drawn in two separate runs
        // would appear twice. Texture 1 has the higher address and comes first; the null texture
        // comes last. The order within one texture is left open.
        EXPECT_EQ(runs, (std::vector<int32_t>{1, 0, 2}));
        ASSERT_EQ(g_cameraAtDraw.size(), 6u);
        EXPECT_NEAR(g_cameraAtDraw[0].x, start.x - 0.6f * step, 1e-3f);
        EXPECT_NEAR(g_cameraAtDraw[0].y, start.y - 0.8f * step, 1e-3f);
        EXPECT_EQ(g_cameraAtDraw[0].z, start.z);
        // The camera update is closed and reopened around each move, once for the step back and
        // once for the return, so the new position takes effect.
        EXPECT_EQ(g_log.front(), "camera end");
        EXPECT_EQ(g_log[1], "camera begin");
        EXPECT_EQ(std::vector<std::string>(g_log.end() - 2, g_log.end()),
                  (std::vector<std::string>{"camera end", "camera begin"}));
        EXPECT_EQ(frame->modelling.pos.x, start.x);
        EXPECT_EQ(frame->modelling.pos.y, start.y);
        EXPECT_EQ(frame->modelling.pos.z, start.z);
    }
    // The fixture does not restore this global, so the test sets it back itself.
    gRqCaps.hasDepth24 = 0;
    R::lodCount = 0;
    for (size_t i = 0; i < atomics.size(); ++i) {
        // The geometry is a local of this test, so the atomic lets go of it before being
        // destroyed. The entity's pointer is cleared as well, because TearDown still looks at the
        // render object's type.
        atomics[i]->geometry = nullptr;
        m_entities[i]->m_renderObject = nullptr;
        SgAtomicDestroy(atomics[i]);
    }
}

TEST_F(RenderListDrawingTest, TheHiddenPlayerVehicleIsDrawnLastWithTheMicroUziAlphaReference)
{
    // With no hidden vehicle set the call must do nothing, not even touch a render state.
    R::RenderHiddenPlayerVehicle();
    EXPECT_TRUE(g_log.empty());

    CVehicleEntity* car = Vehicle("car", 0);
    CPedEntity* player = Ped("player", 0);
    CPlayerRecord::ms_players[0].ped = player;
    R::hiddenPlayerVehicle = car;
    g_logStates = true;
    // Weapon 28 in the player's current slot raises the alpha reference to 80 around the whole
    // vehicle and sets it to 0 afterwards; weapon 22 is the contrast and must leave no state
    // lines.
    for (const uint32_t weapon : {28u, 22u}) {
        SCOPED_TRACE(weapon);
        player->weapons[player->currentSlot].weaponType = weapon;
        g_log.clear();
        R::RenderHiddenPlayerVehicle();
        std::vector<std::string> expected = {"apply car", "pre car", "draw car", "post car", "reset car"};
        if (weapon == 28) {
            expected.insert(expected.begin(), "state " + std::to_string(RS_ALPHA_REF) + "=80");
            expected.push_back("state " + std::to_string(RS_ALPHA_REF) + "=0");
        }
        EXPECT_EQ(g_log, expected);
    }
}

TEST_F(RenderListDrawingTest, EntitiesWithoutBit27DrawUnculledAndTheWorldUsesAlphaReference140Outdoors)
{
    CWorldEntity* building = Building("building");
    // One building lacks the flag and one has it, so a single log shows both cases and also that
    // culling is back on before the second building is drawn.
    building->m_flags &= ~static_cast<uint64_t>(ENTITY_FLAG_BIT27);
    CWorldEntity* kept = Building("kept");
    kept->m_flags |= ENTITY_FLAG_BIT27;
    g_logStates = true;
    // Area 0 is outdoors and 3 stands for an interior, where the alpha reference line must be
    // missing.
    for (const int32_t area : {0, 3}) {
        SCOPED_TRACE(area);
        currentArea = area;
        g_log.clear();
        List({building, kept});
        R::RenderVisibleEntities();
        const std::string cull = "state " + std::to_string(RS_CULL_MODE) + "=";
        // Cull mode 2 is set once at the start of the pass. The building without the flag switches
        // to 1 after its lighting is applied and back to 2 before it is reset; the other one
        // causes no change.
        std::vector<std::string> expected = {cull + "2", "apply building", cull + "1", "draw building", cull + "2",
                                             "reset building", "apply kept", "draw kept", "reset kept"};
        if (area == 0)
            expected.insert(expected.begin() + 1, "state " + std::to_string(RS_ALPHA_REF) + "=140");
        // The lod list's camera step adds its camera calls at the end.
        g_log.erase(std::remove_if(g_log.begin(), g_log.end(),
                                   [](const std::string& s) { return s.rfind("camera", 0) == 0; }),
                    g_log.end());
        EXPECT_EQ(g_log, expected);
    }
    currentArea = 0;
}

} // namespace
