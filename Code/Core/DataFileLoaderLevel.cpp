// Reader of the level list files and of the collision files they name.
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <vector>

#include "Code/Core/DataFileLoader.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/FileAccess.h"
#include "Code/Core/GameApp.h"
#include "Code/Core/WorldEntity.h"
#include "Code/frontend/LoadingProgress.h"
#include "Code/gameplay/InteriorLinkMarkers.h"
#include "Code/render/GamePlugins.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgStream.h"
#include "Code/scene/SgTexture.h"
#include "Code/streaming/CollisionFiles.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/LevelCache.h"
#include "Code/streaming/ModelFileLoader.h"
#include "Code/streaming/PlacementFiles.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/vehicles/TrainEntity.h"
#include "OS/OsByteReader.h"
#include "OS/OsLog.h"

namespace {

void ShowLoadingText(const char* fileName)
{
    const char* base = std::strrchr(fileName, '\\');
    char text[96];
    std::snprintf(text, sizeof(text), "Loading %.87s", base ? base + 1 : fileName);
    SetLoadingMessage("Loading the Game", text);
}

void ShowStep(const char* step)
{
    char text[96];
    std::snprintf(text, sizeof(text), "Loading %.87s", step);
    SetLoadingMessage("Loading the Game", text);
}

// Runs once per level file, before its first placement file: every archive is known and every model defined.
void SetUpBeforeFirstPlacement()
{
    CDataFileLoader::SetUpSpecialModels();
    ShowStep("Object Data");
    CDataFileLoader::LoadObjectTuning("DATA\\OBJECT.DAT");
    ShowStep("Setup vehicle info data");
    CDataFileLoader::SetUpVehicles();
    ShowStep("Streaming Init");
    CResourceStreamer::Init();
    CLoadingProgress::Advance();
    ShowStep("Collision");
    CCollisionFiles::LoadAllOnce();
    for (int32_t id = 0; id < CModelDefStore::IdEnd(); ++id)
        if (CModelDef* def = CModelDefStore::Get(id))
            def->ConvertAnimFile();
}

// Models an IDE line defines after the set-up get the set-up's per-model steps: the model file the archives' directories hold
// for the name, the animation file, the collision the collision files hold, the special model ids and the object data
// that name them.
void LoadLateObjectDefs(const char* fileName)
{
    // The ids the file stores into, in id order: those that held no definition before and hold one now are new.
    CModelDefStore::BeginStoreLog();
    CDataFileLoader::LoadObjectDefs(fileName);
    bool added = false;
    for (const CModelDefStore::StoredId& stored : CModelDefStore::EndStoreLog()) {
        const int32_t id = stored.id;
        CModelDef* def = CModelDefStore::ms_models[id];
        if (!def || stored.wasDefined)
            continue;
        added = true;
        CResourceStreamer::BindLateModel(id, def->name);
        def->ConvertAnimFile();
    }
    // The object data is read again so that its lines naming the new models take effect.
    if (added) {
        CCollisionFiles::LoadAllOnce();
        CDataFileLoader::SetUpSpecialModels();
        CDataFileLoader::LoadObjectTuning("DATA\\OBJECT.DAT");
    }
}

// A line after the first placement file can change the collision of models already placed, and with it the cells
// their entities are listed in: an entity whose footprint the line changed leaves the cells of the old footprint
// (when they listed it) and is listed by the new one. The placed entities and their footprints are taken once after
// each placement file and kept up to date by the lines that follow it, which place nothing.
class CPlacedFootprints {
public:
    void Invalidate() { m_valid = false; }

    template <class Load>
    void RelinkAround(Load&& load)
    {
        if (!m_valid)
            Take();
        load();
        for (Placed& p : m_placed) {
            if (!p.pool->IsInUse(p.index))
                continue;
            auto* entity = static_cast<CWorldEntity*>(p.pool->Slot(p.index));
            const CRectF now = entity->GetFootprintRect();
            if (std::memcmp(&now, &p.rect, sizeof(now)) == 0)
                continue;
            if (entity->RemoveFromWorldSectors(p.rect))
                entity->AddToWorld();
            p.rect = now;
        }
    }

private:
    struct Placed {
        CEntityPool* pool;
        int32_t index;
        CRectF rect;
    };

    void Take()
    {
        m_placed.clear();
        CEntityPool* const pools[] = {CEntityPools::ms_buildingPool, CEntityPools::ms_dummyPool,
                                      CEntityPools::ms_objectPool};
        for (CEntityPool* pool : pools)
            if (pool)
                for (int32_t i = pool->NextInUse(0); i < pool->m_count; i = pool->NextInUse(i + 1))
                    m_placed.push_back({pool, i, static_cast<CWorldEntity*>(pool->Slot(i))->GetFootprintRect()});
        m_valid = true;
    }

    std::vector<Placed> m_placed;
    bool m_valid = false;
};

// An archive an IMG line lists after the set-up: its directory is read as the set-up reads them, binding the files
// no earlier archive holds, and the collision files it brings are read once.
void LoadLateArchive(const char* fileName)
{
    if (CResourceStreamer::AddArchiveAfterInit(fileName, 1))
        CCollisionFiles::LoadAllOnce();
}

// The whole file, at most 64 MB; empty when it is missing or does not read whole.
std::vector<uint8_t> ReadWholeDataFile(const char* fileName)
{
    constexpr int32_t kMaxFileSize = 64 << 20;
    std::vector<uint8_t> bytes;
    if (OsFile* file = CFileAccess::Open(fileName, "rb")) {
        const int32_t size = CFileAccess::GetSize(file);
        if (size > 0 && size <= kMaxFileSize) {
            bytes.resize(static_cast<size_t>(size));
            if (CFileAccess::ReadBytes(file, bytes.data(), size) != size)
                bytes.clear();
        }
        CFileAccess::Close(file);
    }
    return bytes;
}

// A data file read whole and opened as a memory stream; `stream` is null when the file is missing or unreadable.
struct DataFileStream {
    std::vector<uint8_t> bytes;
    SgMemoryArg memory{};
    SgStream* stream = nullptr;

    explicit DataFileStream(const char* fileName) : bytes(ReadWholeDataFile(fileName))
    {
        if (bytes.empty())
            return;
        memory = SgMemoryArg{bytes.data(), static_cast<uint32_t>(bytes.size())};
        stream = SgStreamOpen(SG_STREAM_MEMORY, SG_STREAM_READ, &memory);
    }
    ~DataFileStream()
    {
        if (stream)
            SgStreamClose(stream, nullptr);
    }
    DataFileStream(const DataFileStream&) = delete;
    DataFileStream& operator=(const DataFileStream&) = delete;
};

SgAtomic* TakeNamedAtomic(SgAtomic* atomic, void*)
{
    char base[32];
    const SgFrame* frame = SgAtomicGetFrame(atomic);
    const bool damaged = SplitNodeName(frame ? GetFrameNodeName(frame) : nullptr, base, sizeof(base));
    int32_t id = -1;
    CModelDef* found = CModelDefStore::FindByName(base, &id);
    CAtomicModelDef* def = found ? found->AsAtomic() : nullptr;
    CDamageableModelDef* damageable = def ? def->AsDamageable() : nullptr;
    // Atomics of unknown models, or of models of another kind, stay in the clump and go with it.
    if (!def || (damaged && !damageable))
        return atomic;
    SgFrame* own = SgFrameCreate();
    if (!own)
        return atomic;
    atomic->renderCallback = SgAtomicRender;
    SgClumpRemoveAtomic(atomic->clump, atomic);
    SgAtomicSetFrame(atomic, own);
    SetAtomicModelId(atomic, id);
    // A model named again gives up its earlier atomic rather than leaking it.
    GiveModelAtomic(def, damageable, atomic, damaged);
    return atomic;
}

SgTexture* CollectTexture(SgTexture* texture, void* data)
{
    static_cast<std::vector<SgTexture*>*>(data)->push_back(texture);
    return texture;
}

// Every texture of `from` moves into `to`; `from` is destroyed.
void MergeDictionary(SgTexDictionary* from, SgTexDictionary* to)
{
    std::vector<SgTexture*> textures;
    SgTexDictionaryForEachTexture(from, CollectTexture, &textures);
    for (SgTexture* texture : textures) {
        SgTexDictionaryRemoveTexture(texture);
        if (to)
            SgTexDictionaryAddTexture(to, texture);
    }
    SgTexDictionaryDestroy(from);
}

char g_levelFile[128];


} // namespace

bool CDataFileLoader::IsDataFolderName(const char* name)
{
    if (!name || name[0] == '\0' || name[0] == '\\' || name[0] == '/' || std::strchr(name, ':'))
        return false;
    // No ".." component, whichever separator is used.
    for (const char* p = name; *p != '\0';) {
        const char* end = p;
        while (*end != '\0' && *end != '\\' && *end != '/')
            ++end;
        if (end - p == 2 && p[0] == '.' && p[1] == '.')
            return false;
        p = *end ? end + 1 : end;
    }
    return true;
}

const char* CDataFileLoader::MapArchiveName(const char* name, char* buffer, int32_t size)
{
    if (std::strcmp(name, "MODELS\\VRX_INT.IMG") == 0)
        return nullptr;
    // A name longer than the buffer is cut to fit.
    int written;
    if (std::strncmp(name, "MODELS", 6) == 0)
        written = std::snprintf(buffer, static_cast<size_t>(size), "TEXDB%s", name + 6);
    else if (std::strcmp(name, "DATA\\SCRIPT\\SCRIPT.IMG") == 0)
        written = std::snprintf(buffer, static_cast<size_t>(size), "DATA\\SCRIPT\\SCRIPTV1.IMG");
    else
        written = std::snprintf(buffer, static_cast<size_t>(size), "%s", name);
    if (written < 0)
        buffer[0] = '\0';
    return buffer;
}

SgTexDictionary* CDataFileLoader::LoadTexDictionary(const char* fileName)
{
    DataFileStream file(fileName);
    SgTexDictionary* dictionary = nullptr;
    if (file.stream && SgStreamFindChunk(file.stream, SG_CHUNK_TEX_DICTIONARY, nullptr, nullptr))
        dictionary = ReadTextureDictionary(file.stream);
    if (!dictionary)
        OsLogFormat("%s: %s", fileName, file.stream ? "holds no texture dictionary that reads; its textures are missing"
                                                    : "cannot be opened; its textures are missing");
    return dictionary ? dictionary : SgTexDictionaryCreate();
}

void CDataFileLoader::LoadCollisionFile(const char* fileName, int32_t slot)
{
    OsFile* file = CFileAccess::Open(fileName, "rb");
    CDataFileReport report(fileName);
    if (!file) {
        report.Say("cannot be opened; its models have no collision");
        return;
    }
    int32_t version = 0;
    std::vector<uint8_t> work;   // sized per chunk
    uint8_t header[8];
    int32_t chunk = 0;
    char what[96];
    while (CFileAccess::ReadBytes(file, header, 8) == 8) {
        ++chunk;
        const uint32_t size = OsReadLE32(header + 4);
        if (size < 24 || size > (64u << 20)) {
            std::snprintf(what, sizeof(what), "collision chunk %d has a size of %u bytes; the rest is not read", chunk,
                          size);
            report.Say(what);
            break;
        }
        work.resize(size);
        if (CFileAccess::ReadBytes(file, work.data(), static_cast<int32_t>(size)) != static_cast<int32_t>(size)) {
            std::snprintf(what, sizeof(what), "collision chunk %d runs past the end of the file", chunk);
            report.Say(what);
            break;
        }
        if (std::memcmp(header, "COLL", 4) == 0)
            version = 0;
        else if (std::memcmp(header, "COL2", 4) == 0)
            version = 1;
        else if (std::memcmp(header, "COL3", 4) == 0)
            version = 2;
        char name[23] = {};
        std::memcpy(name, work.data(), 22);
        CModelDef* def = CModelDefStore::FindByName(name);
        if (!def || !(def->flags & CModelDef::FLAG_OWNS_COLLISION))
            continue;
        if (!def->colShape)
            def->SetCollision(new CCollisionShape, true);
        if (!def->colShape)
            continue;   // the shape pool is full
        // A model named again keeps its shape: the new body refills it.
        CCollisionShape& shape = *def->colShape;
        const std::span<const uint8_t> body(work.data() + 24, size - 24);
        const bool read = version == 0   ? ReadCollisionColl(body, shape)
                          : version == 1 ? ReadCollisionCol2(body, shape)
                                         : ReadCollisionCol3(body, shape);
        if (!read) {
            std::snprintf(what, sizeof(what), "collision of model %s does not read; it has no collision", name);
            report.Say(what);
        }
        shape.slot = static_cast<uint8_t>(slot);
    }
    CFileAccess::Close(file);
}

void CDataFileLoader::LoadAtomicFile(const char* fileName)
{
    DataFileStream file(fileName);
    SgClump* clump = file.stream && SgStreamFindChunk(file.stream, SG_CHUNK_CLUMP, nullptr, nullptr)
                         ? SgClumpStreamRead(file.stream)
                         : nullptr;
    if (!clump) {
        OsLogFormat("%s: %s", fileName, file.stream ? "holds no model that reads; its models stay empty"
                                                    : "cannot be opened; its models stay empty");
        return;
    }
    SgClumpForEachAtomic(clump, TakeNamedAtomic, nullptr);
    SgClumpDestroy(clump);
}

void CDataFileLoader::LoadClumpFile(const char* fileName)
{
    DataFileStream file(fileName);
    if (!file.stream) {
        OsLogFormat("%s: cannot be opened; its models stay empty", fileName);
        return;
    }
    while (SgStreamFindChunk(file.stream, SG_CHUNK_CLUMP, nullptr, nullptr)) {
        SgClump* clump = SgClumpStreamRead(file.stream);
        if (!clump) {
            OsLogFormat("%s: a model does not read; the rest of the file is skipped", fileName);
            break;
        }
        const SgFrame* root = SgClumpGetFrame(clump);
        const char* name = root ? GetFrameNodeName(root) : nullptr;
        CModelDef* found = name ? CModelDefStore::FindByName(name) : nullptr;
        // Only clump kinds hold a clump; atomic kinds answer 1.
        if (!found || found->GetSceneObjectKind() != 2) {
            SgClumpDestroy(clump);
            continue;
        }
        CClumpModelDef* def = static_cast<CClumpModelDef*>(found);
        if (def->GetClump())
            def->DeleteSceneObject();
        def->SetClump(clump);
    }
}

void CDataFileLoader::BeginLevelLoad(const char* levelFile)
{
    std::snprintf(g_levelFile, sizeof(g_levelFile), "%s", levelFile ? levelFile : "");
}

void CDataFileLoader::PrepareModelLoad()
{
    const char* const lists[2] = {"DATA\\DEFAULT.DAT", g_levelFile};
    CLevelCache::Begin(lists, g_levelFile[0] ? 2 : 1);
}

void CDataFileLoader::FinishModelLoad() { CLevelCache::End(); }

void CDataFileLoader::LoadLevelFile(const char* fileName)
{
    OsFile* file = IsDataFolderName(fileName) ? CFileAccess::Open(fileName, "r") : nullptr;
    CDataFileReport report(fileName);
    if (!file) {
        report.Say("cannot be opened; the level has none of its lines");
        return;
    }
    bool placementSeen = false;
    CPlacedFootprints placed;
    int32_t lineNumber = 0;
    int32_t levelLines = 0;
    SgTexDictionary* previous = SgTexDictionaryGetCurrent();
    SgTexDictionary* current = previous;
    if (!current) {
        current = SgTexDictionaryCreate();
        SgTexDictionarySetCurrent(current);
    }
    char line[kLineBufferSize];
    while (const char* clean = NextCleanLine(file)) {
        // Line ends read as blanks; names run to the last other character.
        std::snprintf(line, sizeof(line), "%s", clean);
        for (size_t n = std::strlen(line); n > 0 && line[n - 1] == ' '; --n)
            line[n - 1] = '\0';
        ++lineNumber;
        if (line[0] == '#' || line[0] == '\0')
            continue;
        ++levelLines;
        if (std::strncmp(line, "EXIT", 4) == 0)
            break;
        const size_t length = std::strlen(line);
        auto argument = [&](size_t at) -> const char* { return at <= length ? line + at : line + length; };
        const char* name = nullptr;
        if (std::strncmp(line, "TEXDICTION", 10) == 0) {
            name = argument(11);
            if (IsDataFolderName(name)) {
                ShowLoadingText(name);
                MergeDictionary(LoadTexDictionary(name), current);
            }
        } else if (std::strncmp(line, "IMG", 3) == 0) {
            name = argument(4);
            char mapped[128];
            if (IsDataFolderName(name) && MapArchiveName(name, mapped, sizeof(mapped))) {
                if (placementSeen)
                    placed.RelinkAround([&] { LoadLateArchive(mapped); });
                else
                    CResourceStreamer::AddArchive(mapped, 1);
            }
        } else if (std::strncmp(line, "COLFILE", 7) == 0) {
            name = argument(10);
            if (IsDataFolderName(name)) {
                ShowLoadingText(name);
                if (placementSeen)
                    placed.RelinkAround([&] { LoadCollisionFile(name, 0); });
                else
                    LoadCollisionFile(name, 0);
            }
        } else if (std::strncmp(line, "MODELFILE", 9) == 0) {
            name = argument(10);
            if (IsDataFolderName(name)) {
                ShowLoadingText(name);
                LoadAtomicFile(name);
            }
        } else if (std::strncmp(line, "HIERFILE", 8) == 0) {
            name = argument(9);
            if (IsDataFolderName(name)) {
                ShowLoadingText(name);
                LoadClumpFile(name);
            }
        } else if (std::strncmp(line, "IDE", 3) == 0) {
            name = argument(4);
            if (IsDataFolderName(name)) {
                ShowLoadingText(name);
                if (placementSeen)
                    placed.RelinkAround([&] { LoadLateObjectDefs(name); });
                else
                    LoadObjectDefs(name);
            }
        } else if (std::strncmp(line, "IPL", 3) == 0) {
            name = argument(4);
            if (IsDataFolderName(name)) {
                if (!placementSeen)
                    SetUpBeforeFirstPlacement();
                placementSeen = true;
                ShowLoadingText(name);
                LoadPlacementText(name);
                placed.Invalidate();
            }
        } else {
            --levelLines;
            report.Line(lineNumber, "not a level line, skipped", line);
            continue;
        }
        if (!IsDataFolderName(name))
            report.Line(lineNumber, "names a file outside the data folder, skipped", line);
    }
    CFileAccess::Close(file);
    if (levelLines == 0)
        report.Say("holds no level lines");
    SgTexDictionarySetCurrent(previous ? previous : current);
    if (placementSeen) {
        CPlacementFiles::EnsureBounds();
        CCollisionFiles::BuildAreaTree();
        CTrainEntity::LoadTracks();
        CCollisionFiles::RemoveUnheld();
        CInteriorLinkMarkers::LinkAll();
    }
}
