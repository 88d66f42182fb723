/*
 * Measures CRadarMap::DrawBlips on a fully prepared radar and reports its cost relative to merely
 * reading the blip records. TileDictionary supplies the tile textures and RadarWorld the entities,
 * the view and the blips; both work through process-wide statics that their destructors reset. The
 * benchmark body creates the GL run, the scene library, the dictionary and the world in that
 * order, and they are torn down in reverse. It then streams the tiles and checks the setup before
 * any timing. Between timed passes the queue is drained and the map drawn again, so the passes
 * start alike.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/SineTable.h"
#include "Code/Core/TrackedRef.h"
#include "Code/hud/RadarMap.h"
#include "Code/hud/ScreenSprite.h"
#include "Code/hud/TouchControls.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/render/EmuPrograms.h"
#include "Code/render/EmuState.h"
#include "Code/render/RenderQueue.h"
#include "Code/render/RqCaps.h"
#include "Code/render/RqTarget.h"
#include "Code/render/SceneUtils.h"
#include "Code/render/TextureDatabase.h"
#include "Code/scene/SgTexture.h"
#include "Code/vehicles/VehicleEntity.h"
#include "OS/OsGLContext.h"
#include "bench/BenchRatio.h"
#include "testkit/HeadlessGL.h"
#include "testkit/Im2DRecording.h"
#include "testkit/SceneEngine.h"
#include "testkit/TouchFakes.h"
#include "bench/QueueRun.h"

// The radar's blip pass over a full table of 250 blips of every type, on foot outdoors with the nine map tiles around
// the player held and the map drawn through the render queue on a real GL context. Baseline: a plain walk reading
// the same 250 records.
namespace {

constexpr int32_t kEntitiesPerType = 32;
const CVec3 kPlayerAt(250.0f, 250.0f, 10.0f);

// An in-memory "vrx3" with the 144 "radar%02d" tiles.
struct TileDictionary {
    TextureDatabase* db = new TextureDatabase("vrx3");
    TileDictionary()
    {
        std::string text = "cat=0 name=c\n";
        char name[24];
        for (int32_t i = 0; i < CRadarMap::kTileCount; ++i) {
            // Two digits are a minimum width, not a limit: index 7 gives radar07 and index 100
            // gives radar100.
            std::snprintf(name, sizeof(name), "radar%02d", i);
            text += std::string(name) + " cat=0\n";
        }
        db->ParseDescription(text.data(), text.size());
        db->BuildIndex();
        // Each entry has its texture put in place here, under the entry's own name, before the
        // database joins the loaded list.
        for (TextureDatabaseEntry& e : db->entries) {
            SgTexture* t = SgTextureCreate(nullptr);
            SgTextureSetName(t, e.name);
            e.texture = t;
        }
        TextureDatabase::loaded.push_back(db);
    }
    ~TileDictionary()
    {
        // The radar has to let go of its tiles before the loop below destroys the textures they
        // point to. The database likewise leaves the loaded list before it is deleted.
        CRadarMap::ReleaseTiles();
        std::erase(TextureDatabase::loaded, db);
        TextureDatabase::Deactivate(db);
        for (TextureDatabaseEntry& e : db->entries) {
            SgTextureDestroy(e.texture);
            e.texture = nullptr;
        }
        delete db;
    }
};

// The player on foot, the entities the blips follow and the Radar widget.
struct RadarWorld {
    testkit::FakeTouchWidget* widget = new testkit::FakeTouchWidget;
    CPedEntity* player = nullptr;
    std::vector<CVehicleEntity*> vehicles;
    std::vector<CPedEntity*> peds;
    std::vector<CObjectEntity*> objects;
    // Member initialisers run before the constructor body, so these hold the sizes from before the
    // body sets 640 x 448, and the destructor can put them back.
    int32_t savedWidth = renderWidth, savedHeight = renderHeight;

    RadarWorld()
    {
        InitSineTable();
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        CTrackedRefStore::Init();
        for (CPlayerRecord& r : CPlayerRecord::ms_players)
            r.Clear();
        renderWidth = 640;
        renderHeight = 448;
        CScreenSprite::BeginFrame();
        widget->screenRect = CWidgetRect{100.0f, 300.0f, 300.0f, 100.0f};
        widget->colour.a = 255;
        // The widget table takes the pointer, and the destructor frees the widget through
        // DeleteWidget rather than with a delete of its own.
        CTouchControls::widgets[CRadarMap::kRadarWidget] = widget;

        player = new CPedEntity(0);
        player->pedType = 0;
        player->GetFullMatrix().position = kPlayerAt;
        CPlayerRecord::ms_players[0].ped = player;
        // Around the player, inside and beyond the range, above, level with and below it.
        auto at = [](int32_t i) {
            // Places index i on a ring around the player. The distance cycles through 20, 60 and
            // so on up to 340, and the height through 2, 10 and 18. For i = 10 the angle is 7
            // radians, the distance 60 and the height 10. Against the range of 180 set below, i %
            // 9 from 5 to 8 falls outside.
            const float a = static_cast<float>(i) * 0.7f;
            const float d = 20.0f + static_cast<float>(i % 9) * 40.0f;
            const float z = kPlayerAt.z + static_cast<float>(i % 3 - 1) * 8.0f;
            return CVec3(kPlayerAt.x + d * std::cos(a), kPlayerAt.y + d * std::sin(a), z);
        };
        for (int32_t i = 0; i < kEntitiesPerType; ++i) {
            auto* v = new CVehicleEntity(1);
            v->SetModelIndexOnly(400);
            v->GetFullMatrix().position = at(i);
            vehicles.push_back(v);
            auto* p = new CPedEntity(0);
            p->pedType = 4;
            // The shifted index keeps the vehicle, ped and object of one turn apart, though this
            // ped shares its spot with the next turn's vehicle.
            p->GetFullMatrix().position = at(i + 1);
            peds.push_back(p);
            auto* o = new CObjectEntity;
            o->GetFullMatrix().position = at(i + 2);
            objects.push_back(o);
        }

        CRadarMap::Init();
        CRadarMap::radarCentre = CVec2(kPlayerAt.x, kPlayerAt.y);
        CRadarMap::radarRange = 180.0f;
        CRadarMap::radarAngle = 0.3f;
        // The sine and cosine are stored apart from the angle, so all three must be set together
        // and from the same value; the destructor does the same for angle 0.
        CRadarMap::radarSin = std::sin(0.3f);
        CRadarMap::radarCos = std::cos(0.3f);

        // Every type in turn; point blips with and without icons (41 and a top-layer icon among them), some short
        // range, some in the friendly or red appearances.
        const int32_t icons[] = {0, 0, 8, 25, 36, 41, 0, 12};
        for (int32_t i = 0; i < CRadarMap::kBlipCount; ++i) {
            // Types run from 1 to 8 and n goes up by one after each full round: blip 13 is type 6
            // with n = 1. With 250 blips n ends at 31, the last of the 32 entities of a kind.
            const int32_t type = i % 8 + 1;
            const int32_t n = i / 8 % kEntitiesPerType;
            const CVec3 p = at(i);
            int32_t h = -1;
            switch (type) {
            case BLIP_VEHICLE:
                h = CRadarMap::AddBlipForEntity(type, CEntityPools::VehicleHandle(vehicles[n]), 0, 3, "B");
                break;
            case BLIP_PED:
                h = CRadarMap::AddBlipForEntity(type, CEntityPools::PedHandle(peds[n]), 0, 3, "B");
                CRadarMap::SetBlipFriendly(h, n % 2 == 0);
                break;
            case BLIP_OBJECT:
                h = CRadarMap::AddBlipForEntity(type, CEntityPools::ObjectHandle(objects[n]), 0, 2, "B");
                break;
            case BLIP_PICKUP:
            case BLIP_SPHERE:
                // No pickup or sphere is created here, so these blips get small numbers counting
                // from 1 in place of a pool handle.
                h = CRadarMap::AddBlipForEntity(type, 1 + n, 0, 2, "B");
                break;
            case BLIP_POINT:
            case BLIP_CONTACT_POINT:
                // Every fourth n is short range. Because the icon below follows n % 8, those blips
                // only ever get icon 0 or 36, while n = 5 gives an ordinary blip with icon 41,
                // colour 5 and appearance 2.
                h = n % 4 == 0 ? CRadarMap::AddShortRangeBlipForPoint(type, 0, 2, p.x, p.y, p.z, "B")
                               : CRadarMap::AddBlipForPoint(type, 0, 2, p.x, p.y, p.z, "B");
                CRadarMap::SetBlipColour(h, static_cast<uint32_t>(n % 9));
                CRadarMap::SetBlipIcon(h, icons[n % 8]);
                CRadarMap::SetCoordBlipAppearance(h, n % 3);
                break;
            case BLIP_RUNWAY:
                h = CRadarMap::AddBlipForPoint(type, 8, 2, p.x, p.y, 0.0f, "B");
                break;
            default:
                break;
            }
            // A blip that could not be added leaves h negative and is passed over here; the count
            // check in the benchmark then notices the gap.
            if (h >= 0)
                CRadarMap::SetBlipScale(h, 1 + n % 3);
        }
    }
    ~RadarWorld()
    {
        // The radar is initialised again before the entities its blips refer to are deleted, and
        // the pools go only after those entities.
        CRadarMap::Init();
        CRadarMap::radarCentre = CVec2(0.0f, 0.0f);
        CRadarMap::radarRange = CRadarMap::kStartRange;
        CRadarMap::radarAngle = 0.0f;
        CRadarMap::radarSin = 0.0f;
        CRadarMap::radarCos = 1.0f;
        CTouchControls::DeleteWidget(CRadarMap::kRadarWidget);
        for (CPlayerRecord& r : CPlayerRecord::ms_players)
            r.Clear();
        for (CObjectEntity* o : objects)
            delete o;
        for (CPedEntity* p : peds)
            delete p;
        for (CVehicleEntity* v : vehicles)
            delete v;
        delete player;
        CMatrixLinkPool::Shutdown();
        CEntityPools::Destroy();
        renderWidth = savedWidth;
        renderHeight = savedHeight;
    }
};

int32_t BlipsInUse()
{
    int32_t n = 0;
    for (const CBlip& b : CRadarMap::blips)
        n += b.InUse() ? 1 : 0;
    return n;
}

} // namespace

static void BM_RadarDrawBlips(benchmark::State& state)
{
    bench::QueueRun run;
    if (!run.gl.Ok()) {
        state.SkipWithError("no GL context");
        return;
    }
    testkit::SceneEngineScope scene;
    if (!scene.Ok()) {
        state.SkipWithError("the scene library did not start");
        return;
    }
    TileDictionary dictionary;
    RadarWorld world;
    CRadarMap::StreamTilesAround(kPlayerAt);
    int32_t held = 0;
    for (SgTexture* t : CRadarMap::tiles)
        held += t ? 1 : 0;
    // Nine tiles are the three by three block around the player. If a tile or a blip is missing
    // the run is skipped, since a smaller load would give a misleadingly low time.
    if (held != 9 || BlipsInUse() != CRadarMap::kBlipCount) {
        state.SkipWithError("the radar is not set up");
        return;
    }
    // How many draws one pass makes, recorded once outside the queue.
    size_t draws = 0;
    {
        // The inner scope ends the recording before the timed passes, which have to go through the
        // real queue.
        testkit::Im2DRecording recording;
        CRadarMap::DrawBlips(-1.0f);
        draws = recording.Draws().size();
    }
    // Gives the first timed pass the same start as the later ones: map drawn and queue empty.
    CRadarMap::DrawMap();
    RenderQueue::Finish(gRenderQueue);

    float sum = 0.0f;
    bench::AgainstBaseline(
        state, CRadarMap::kBlipCount, [] { CRadarMap::DrawBlips(-1.0f); },
        [&] {
            for (const CBlip& b : CRadarMap::blips) {
                // The setup only makes types 1 to 8 and fills the table, so no record is skipped
                // and the walk reads them all.
                if (!b.InUse() || b.Type() > 8)
                    continue;
                sum += b.position.x + b.position.y + b.position.z + static_cast<float>(b.colour & 0xff) +
                       static_cast<float>(b.entityHandle + b.size + b.icon + (b.flags & BLIP_ON_RADAR));
            }
            // Without this use of the sum the compiler could drop the whole walk.
            benchmark::DoNotOptimize(sum);
        },
        [] {
            // The first Finish drains the blip draws just queued, the second the map's, so neither
            // runs on into the next timed pass.
            RenderQueue::Finish(gRenderQueue);
            CRadarMap::DrawMap();
            RenderQueue::Finish(gRenderQueue);
        });
    state.counters["tiles held"] = held;
    state.counters["blips"] = BlipsInUse();
    state.counters["draws per pass"] = static_cast<double>(draws);
}
BENCHMARK(BM_RadarDrawBlips)->UseManualTime();
