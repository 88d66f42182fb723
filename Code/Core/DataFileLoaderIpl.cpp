// Reader of the placement text files: instances, zones, and the level-of-detail links of a file's instances.
#include <cstdio>
#include <cstring>

#include "Code/Core/DataFileLoader.h"
#include "Code/Core/FileAccess.h"
#include "Code/Core/WorldEntity.h"
#include "Code/Core/WorldGrid.h"
#include "Code/Core/ZoneMap.h"
#include "Code/camera/GameCamera.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/LevelCache.h"
#include "Code/streaming/PlacementFiles.h"

namespace {

enum { kMaxInstances = 4096 };

CWorldEntity* g_instances[kMaxInstances];
int32_t g_lodIndex[kMaxInstances];

enum EIplSection { IPL_NONE, IPL_INST, IPL_ZONE, IPL_PATH, IPL_OTHER };

EIplSection IplSectionOf(const char* line)
{
    if (std::strncmp(line, "inst", 4) == 0)
        return IPL_INST;
    if (std::strncmp(line, "zone", 4) == 0)
        return IPL_ZONE;
    if (std::strncmp(line, "path", 4) == 0)
        return IPL_PATH;
    static const char* const kOthers[] = {"mult", "cull", "occl", "grge", "enex", "pick", "cars", "jump", "tcyc", "auzo"};
    for (const char* name : kOthers)
        if (std::strncmp(line, name, 4) == 0)
            return IPL_OTHER;
    return IPL_NONE;
}

void ReadZone(const char* line)
{
    char name[24] = {};
    char textKey[24] = {};
    int32_t kind = 0, region = 0;
    float x1, y1, z1, x2, y2, z2;
    if (std::sscanf(line, "%23s %d %f %f %f %f %f %f %d %23s", name, &kind, &x1, &y1, &z1, &x2, &y2, &z2, &region,
                    textKey) == 10)
        CZoneMap::AddZone(name, kind, region, textKey, x1, y1, z1, x2, y2, z2);
}

void ProcessInstance(CWorldEntity* e)
{
    CModelDef* model = e->GetModel();
    if (e->m_lodUsers > 0 || (model && model->drawDistance * CGameCamera::drawDistanceMultiplier > 300.0f))
        e->SetNonColliding();
    CWorldEntity* lod = e->m_lod;
    if (!lod)
        return;
    if (lod->m_lodUsers == 1) {
        lod->m_flags |= e->m_flags & 0x100000u;
        CModelDef* lodModel = lod->GetModel();
        if (model && lodModel && model->colShape && model->colShape != lodModel->colShape) {
            lodModel->ReleaseCollision();
            lodModel->SetCollision(model->colShape, false);
        }
    } else if (model && (model->flags & MODEL_FLAG_NON_COLLIDING)) {
        model->drawDistance = 400.0f;
    } else {
        --lod->m_lodUsers;
        e->m_lod = nullptr;
    }
}

} // namespace

int32_t CDataFileLoader::LoadPlacementText(const char* fileName)
{
    int32_t n = 0;
    OsFile* file = CFileAccess::Open(fileName, "rb");
    if (file) {
        EIplSection section = IPL_NONE;
        bool stop = false;
        while (!stop) {
            const char* line = NextCleanLine(file);
            if (!line)
                break;
            if (line[0] == '\0' || line[0] == '#')
                continue;
            if (section == IPL_NONE) {
                section = IplSectionOf(line);
                continue;
            }
            if (std::strncmp(line, "end", 3) == 0) {
                section = IPL_NONE;
                continue;
            }
            switch (section) {
            case IPL_INST: {
                CPlacementInstance record;
                if (n >= kMaxInstances || !CPlacementFiles::ParseInstanceRecord(line, record))
                    break;   // lines beyond the list are skipped
                if (CWorldEntity* e = CPlacementFiles::CreateInstance(record)) {
                    g_instances[n] = e;
                    g_lodIndex[n] = record.lodIndex;
                    ++n;
                }
                break;
            }
            case IPL_ZONE: ReadZone(line); break;
            case IPL_PATH: stop = true; break;
            default: break;
            }
        }
        CFileAccess::Close(file);
    }

    int32_t lodTable = -1;
    if (n > 0) {
        lodTable = CPlacementFiles::AllocLodTable(n);
        if (CWorldEntity** table = CPlacementFiles::GetLodTable(lodTable))
            std::memcpy(table, g_instances, sizeof(CWorldEntity*) * static_cast<size_t>(n));
    }
    const int32_t m = CPlacementFiles::RegisterLevelFile(fileName, lodTable, g_instances + n, kMaxInstances - n);

    // An index outside the file's own instances (or one naming the instance itself) links nothing.
    for (int32_t i = 0; i < n; ++i) {
        const int32_t lod = g_lodIndex[i];
        if (lod < 0 || lod >= n || lod == i)
            continue;
        g_instances[i]->m_lod = g_instances[lod];
        ++g_instances[lod]->m_lodUsers;
    }
    // While the cache replays, the streamed files are not read here and their decisions come from the cache; an
    // appended instance then only exists for a slot the cache had no record of.
    for (int32_t i = 0; i < n + m; ++i) {
        if (i < n) {
            ProcessInstance(g_instances[i]);
            continue;
        }
        CLevelCache::RecordLodLink(g_instances, n, i);
        // Appended instances are already in the grid, filed by their flags; a far one becomes big here.
        CWorldGrid::RemoveEntity(g_instances[i]);
        ProcessInstance(g_instances[i]);
        CWorldGrid::AddEntity(g_instances[i]);
    }
    CLevelCache::StepLodLinks(g_instances, n);
    for (int32_t i = 0; i < n; ++i)
        CWorldGrid::AddEntity(g_instances[i]);
    return n;
}
