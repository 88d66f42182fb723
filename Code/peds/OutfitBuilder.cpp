/*
 * Turns an outfit into the player's clump, with body shape and clothes merged into a single
 * skinned atomic. Control runs from RemakePlayerClump or RebuildForCutscene through BuildModel to
 * BuildClump, which applies the clothes rules to a copy, composes the textures, then loads, blends
 * and merges the part models. Textures have to be composed before the materials are made, because
 * materials find them by name in the dictionary. LoadPartGeometries leaves the parts' bone lists
 * in partBones for MergePartGeometries to read. lastBuilt remembers the outfit last built, so that
 * an unchanged one isn't built again.
 */
#include "Code/peds/OutfitBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <strings.h>
#include <vector>

#include "Code/Core/FrameClock.h"
#include "Code/Core/NameKey.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/PedMind.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/peds/PedEntity.h"
#include "Code/render/GamePlugins.h"
#include "Code/render/TextureDatabase.h"
#include "Code/render/TextureDictPool.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/scene/ClumpModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgAnim.h"
#include "Code/scene/SgAnimHierarchy.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgGeometry.h"
#include "Code/scene/SgMaterial.h"
#include "Code/scene/SgRaster.h"
#include "Code/scene/SgSkin.h"
#include "Code/scene/SgTexture.h"
#include "Code/streaming/ArchiveDirectory.h"
#include "Code/streaming/ResourceStreamer.h"
#include "OS/OsLog.h"

namespace {

constexpr const char* kArchiveName = "TEXDB\\PLAYER.IMG";
constexpr const char* kDefaultModels[5] = {"torso", "head", "hands", "legs", "feet"};
// Names under which BuildClump looks up a slot's texture. The hands have no texture of their own
// and share the torso's, so skin tone and overlays match across the wrist.
constexpr const char* kSlotTextureNames[COutfit::kModelSlots] = {"torso",    "head",  "torso",   "legs", "feet",
                                                                 "necklace", "watch", "glasses", "hat",  "extra1"};
constexpr const char* kAccessoryNames[5] = {"necklace", "watch", "glasses", "hat", "extra1"};
constexpr uint8_t kPartRequestFlags = RESFLAG_PRIORITY | RESFLAG_GAME_HOLD;
constexpr int32_t kDefinitionPartFlag = 0x0200;
constexpr int32_t kTextureNameSize = 32;   // database entry names have at most 31 characters

// ---- Texture names

// The clothing texture base names: every name before an underscore in the player database's entry names, in entry
// order, with its key.
struct TextureNameTable {
    char names[COutfitBuilder::kTextureNameCount][kTextureNameSize];
    uint32_t keys[COutfitBuilder::kTextureNameCount];
    int32_t count = 0;
    const TextureDatabase* database = nullptr;
    size_t entryCount = 0;
};
TextureNameTable g_names;

// The table is refilled when the database pointer or its number of entries differs from the last
// call; otherwise the call costs two comparisons.
void RefreshTextureNames(const TextureDatabase* db)
{
    if (g_names.database == db && g_names.entryCount == db->entries.size())
        return;
    g_names.database = db;
    g_names.entryCount = db->entries.size();
    g_names.count = 0;
    for (const TextureDatabaseEntry& e : db->entries) {
        if (!e.name)
            continue;
        // Each underscore yields a base name: "player_torso_fat" gives "player" and
        // "player_torso". Starting at 1 keeps a leading underscore from giving an empty name.
        for (size_t p = 1; e.name[p] && p < kTextureNameSize; ++p) {
            if (e.name[p] != '_')
                continue;
            char base[kTextureNameSize];
            std::memcpy(base, e.name, p);
            base[p] = '\0';
            const uint32_t key = NameKeyUpperCase(base);
            bool known = false;
            for (int32_t i = 0; i < g_names.count && !known; ++i)
                known = g_names.keys[i] == key;
            if (known)
                continue;
            // A full table ends the scan, and base names that come later in the database are then
            // not found.
            if (g_names.count >= COutfitBuilder::kTextureNameCount)
                return;
            std::memcpy(g_names.names[g_names.count], base, p + 1);
            g_names.keys[g_names.count++] = key;
        }
    }
}

// The result points into the table, so it holds only until RefreshTextureNames refills it.
const char* TextureBaseName(uint32_t key)
{
    for (int32_t i = 0; i < g_names.count; ++i) {
        if (g_names.keys[i] == key)
            return g_names.names[i];
    }
    return nullptr;
}

// ---- Pixels

// A texture's 32-bit pixels, locked for the time the view lives.
class LockedPixels {
public:
    LockedPixels(SgTexture* texture, int32_t mode)
    {
        SgRaster* raster = texture ? texture->raster : nullptr;
        if (!raster || raster->depth != 32 || raster->width <= 0 || raster->height <= 0)
            return;
        uint8_t* pixels = SgRasterLock(raster, 0, mode);
        if (!pixels)
            return;
        // The raster is stored before the stride test, so that the destructor also unlocks a view
        // that turns out not to be Ok.
        m_raster = raster;
        m_pixels = pixels;
        if (raster->stride < raster->width * 4)
            m_pixels = nullptr;
    }
    ~LockedPixels()
    {
        if (m_raster)
            SgRasterUnlock(m_raster);
    }
    // A copy would unlock the same raster a second time.
    LockedPixels(const LockedPixels&) = delete;
    LockedPixels& operator=(const LockedPixels&) = delete;

    // Width, Height and Pixel go through pointers that may be null, so they may be called only
    // after Ok has answered true.
    bool Ok() const { return m_pixels != nullptr; }
    int32_t Width() const { return m_raster->width; }
    int32_t Height() const { return m_raster->height; }
    // Rows are stride bytes apart, which may be more than the pixels need: with a stride of 64,
    // pixel (2, 1) starts at byte 72.
    uint8_t* Pixel(int32_t x, int32_t y) const { return m_pixels + static_cast<size_t>(y) * m_raster->stride + x * 4; }

private:
    SgRaster* m_raster = nullptr;
    uint8_t* m_pixels = nullptr;
};

// A source's pixels copied out (so that one raster may stand for several sources), or empty when it is missing or
// not of the destination's width, height and depth.
struct SourcePixels {
    std::vector<uint8_t> bytes;
    bool Ok() const { return !bytes.empty(); }
    // Here i counts pixels row after row with no padding, so it equals y * width + x.
    const uint8_t* Pixel(int32_t i) const { return &bytes[static_cast<size_t>(i) * 4]; }
};

SourcePixels ReadSource(SgTexture* source, const SgRaster* like)
{
    SourcePixels out;
    if (!source || !source->raster || !like)
        return out;
    const SgRaster* r = source->raster;
    if (r->width != like->width || r->height != like->height || r->depth != like->depth)
        return out;
    LockedPixels src(source, SG_RASTER_LOCK_READ);
    if (!src.Ok())
        return out;
    out.bytes.resize(static_cast<size_t>(src.Width()) * src.Height() * 4);
    // Copying by rows drops any padding of the raster, which is what lets Pixel work with a plain
    // running index.
    for (int32_t y = 0; y < src.Height(); ++y)
        std::memcpy(&out.bytes[static_cast<size_t>(y) * src.Width() * 4], src.Pixel(0, y),
                    static_cast<size_t>(src.Width()) * 4);
    return out;
}

// Limits to 0..255 and then cuts the fraction: 254.9 gives 254 and -3 gives 0. Without the limits
// the conversion of an out-of-range float would be undefined.
uint8_t Truncate(float v) { return static_cast<uint8_t>(std::min(std::max(v, 0.0f), 255.0f)); }

void EmptyDictionary(SgTexDictionary* dictionary)
{
    // The textures are gathered first, since removing them during the walk would change the list
    // being walked.
    std::vector<SgTexture*> textures;
    SgTexDictionaryForEachTexture(
        dictionary,
        [](SgTexture* t, void* list) {
            static_cast<std::vector<SgTexture*>*>(list)->push_back(t);
            return t;
        },
        &textures);
    for (SgTexture* t : textures) {
        SgTexDictionaryRemoveTexture(t);
        SgTextureDestroy(t);
    }
}

// A null texture is ignored, so callers can pass the result of CopyTexture untested. An added
// texture belongs to the dictionary until EmptyDictionary destroys it.
void AddNamed(SgTexDictionary* dictionary, SgTexture* texture, const char* name)
{
    if (!texture)
        return;
    SgTextureSetName(texture, name);
    SgTexDictionaryAddTexture(dictionary, texture);
}

// The torso and the legs: the normal texture copied and blended with its fat and ripped forms.
SgTexture* BlendedBody(const char* base, const char* part, SgTexture* overlay, const COutfitBuilder::Weights& w)
{
    const uint32_t key = NameKeyUpperCase(base);
    char fatSuffix[24], rippedSuffix[24];
    std::snprintf(fatSuffix, sizeof(fatSuffix), "%s_fat", part);
    std::snprintf(rippedSuffix, sizeof(rippedSuffix), "%s_ripped", part);
    SgTexture* normal = COutfitBuilder::FindPlayerTexture(key, part);
    SgTexture* fat = COutfitBuilder::FindPlayerTexture(key, fatSuffix);
    SgTexture* ripped = COutfitBuilder::FindPlayerTexture(key, rippedSuffix);
    // The blend writes into a copy, because the normal texture comes from the database and is
    // needed unchanged for the next build.
    SgTexture* result = normal ? COutfitBuilder::CopyTexture(normal) : nullptr;
    if (result && overlay)
        COutfitBuilder::BlendBodyWithOverlay(result, normal, fat, ripped, overlay, w);
    else if (result)
        COutfitBuilder::BlendBody(result, normal, fat, ripped, w);
    // This function takes over the overlay and destroys it even when there is no normal texture;
    // the caller must not use it afterwards.
    if (overlay)
        SgTextureDestroy(overlay);
    return result;
}

// ---- Geometry

struct ShapeSource {
    SgGeometry* geometry = nullptr;
    const SgSkin* skin = nullptr;
    float weight = 0.0f;
};

SgAtomic* FindShape(SgClump* clump, const char* name)
{
    struct Search {
        const char* name;
        SgAtomic* found;
    } search{name, nullptr};
    SgClumpForEachAtomic(
        clump,
        [](SgAtomic* a, void* data) -> SgAtomic* {
            auto* s = static_cast<Search*>(data);
            SgFrame* frame = SgAtomicGetFrame(a);
            const char* frameName = frame ? GetFrameNodeName(frame) : nullptr;
            // The first atomic whose frame has the name wins, compared without regard to case.
            if (!s->found && frameName && strcasecmp(frameName, s->name) == 0)
                s->found = a;
            return a;
        },
        &search);
    return search.found;
}

// The outfit holds keys and no names, so the file name can't be put together as text. The key is
// instead continued with the extension to give the key of the archive entry.
bool FindPartEntry(uint32_t modelKey, uint32_t* offset, uint32_t* size)
{
    return COutfitBuilder::directory &&
           COutfitBuilder::directory->FindByKey(NameKeyContinue(modelKey, ".DFF"), offset, size);
}

// Points the part model of a slot at its archive entry and requests it; false when the archive has no entry.
bool RequestPart(const COutfit& outfit, int32_t slot)
{
    // Ten fixed model ids, one for each slot, serve whatever clothes are worn. A request redirects
    // the id to another entry, so the previous part must be removed from the id before a new one
    // can take its place.
    CModelDef* def = CModelDefStore::Get(COutfitBuilder::kFirstPartModel + slot);
    uint32_t offset = 0, size = 0;
    if (!def || def->GetSceneObjectKind() != 2 || COutfitBuilder::archiveIndex < 0 ||
        !FindPartEntry(outfit.modelKeys[slot], &offset, &size)) {
        OsLogFormat("Outfit: no model for body part %d in %s", slot, kArchiveName);
        return false;
    }
    // The streamer sized its read buffer before this archive was opened: a larger part would be given up on for
    // good, so it is left out here instead.
    if (size > 2 * CResourceStreamer::BufferHalfSectors()) {
        OsLogFormat("Outfit: the model of body part %d is larger than the streaming buffer", slot);
        return false;
    }
    def->flags |= kDefinitionPartFlag;
    CResourceStreamer::RequestAtLocation(COutfitBuilder::kFirstPartModel + slot, offset, size,
                                         static_cast<uint8_t>(COutfitBuilder::archiveIndex), kPartRequestFlags);
    return true;
}

} // namespace

// ---- Set-up and the player

void COutfitBuilder::Init()
{
    // Keys of all ones stand for "nothing built yet", so that the first comparison in BuildClump
    // finds a difference. The hands slot is passed over below because it has no texture part.
    for (uint32_t& key : lastBuilt.textureKeys)
        key = 0xFFFFFFFFu;
    for (int32_t slot = 0; slot < COutfit::kModelSlots; ++slot) {
        if (COutfit::TexturePartOfModelSlot(slot) < COutfit::kTextureParts)
            lastBuilt.modelKeys[slot] = 0xFFFFFFFFu;
    }
    archiveIndex = CResourceStreamer::AddArchive(kArchiveName, 1);
    CClothesRules::Load();
}

void COutfitBuilder::RemakePlayerClump(CPedEntity* ped, bool keepBodyValues)
{
    COutfit* outfit = ped && ped->playerData ? ped->playerData->outfit : nullptr;
    if (!outfit)
        return;
    // The animations are taken off the old clump before it is destroyed and handed to the new one
    // below, so they carry on across the rebuild.
    CAnimBlendAssociation* anims = ped->GetClump() ? AnimClumpExtractAssociations(ped->GetClump()) : nullptr;
    if (ped->mind) {
        // Aborted at once, while the clump it may be working on still exists.
        if (CTask* lookAt = ped->mind->taskManager.GetSecondary(5))
            lookAt->RequestAbort(ped, ABORT_URGENCY_IMMEDIATE, nullptr);
    }
    // BuildModel replaces the clump of the model definition, so the ped lets go of its drawable
    // first and gets a new one from ReloadModel afterwards.
    ped->DestroyDrawable();
    CWorldGrid::RemoveEntity(ped);
    // When the values are kept, the build uses the fat already stored in the outfit in place of
    // the current statistic.
    if (!keepBodyValues) {
        outfit->fat = CStatTracker::ReadValue(kStatFat);
        outfit->muscle = CStatTracker::ReadValue(kStatMuscle);
    }
    BuildModel(ped->m_modelIndex, outfit, &lastBuilt, false);
    ped->ReloadModel();
    if (anims && ped->GetClump())
        AnimClumpGiveAssociations(ped->GetClump(), anims);
    // Copied after the build, because BuildClump writes default models into empty body slots of
    // the outfit. A copy taken earlier would differ from the outfit at the next comparison.
    lastBuilt = *outfit;
}

void COutfitBuilder::RemakeIfBodyChanged(CPedEntity* ped)
{
    const COutfit* outfit = ped && ped->playerData ? ped->playerData->outfit : nullptr;
    // Exact comparison: the smallest change of either statistic since the values were stored leads
    // to a rebuild.
    if (outfit && (outfit->fat != CStatTracker::ReadValue(kStatFat) ||
                   outfit->muscle != CStatTracker::ReadValue(kStatMuscle)))
        RemakePlayerClump(ped, false);
}

// Passing no last outfit forces a full build. lastBuilt stays as it was, so it goes on describing
// the last build made by RemakePlayerClump.
void COutfitBuilder::RebuildForCutscene(CPedEntity* ped, int32_t model)
{
    COutfit* outfit = ped && ped->playerData ? ped->playerData->outfit : nullptr;
    if (!outfit)
        return;
    outfit->fat = CStatTracker::ReadValue(kStatFat);
    outfit->muscle = CStatTracker::ReadValue(kStatMuscle);
    BuildModel(model, outfit, nullptr, true);
}

void COutfitBuilder::BuildModel(int32_t model, COutfit* outfit, const COutfit* last, bool cutscene)
{
    CModelDef* def = CModelDefStore::Get(model);
    if (!def || def->GetSceneObjectKind() != 2 || !outfit)
        return;
    auto* clumpDef = static_cast<CClumpModelDef*>(def);
    // Has to be paired with EndLongOperation below, so nothing between the two may return early.
    CFrameClock::BeginLongOperation();
    const int32_t slot = def->texDictSlot;
    CTextureDictSlot* dictSlot = slot >= 0 && CTextureDictPool::IsCreated() ? CTextureDictPool::GetSlot(slot) : nullptr;
    // The composed textures need a dictionary to go into, so an empty slot gets one before the
    // build.
    if (dictSlot && !dictSlot->dictionary)
        CTextureDictPool::CreateDictionary(slot);
    SgTexDictionary* dictionary = dictSlot ? dictSlot->dictionary : nullptr;
    // Null means that nothing changed or that the build failed; in both cases the definition keeps
    // its present clump.
    if (SgClump* clump = BuildClump(clumpDef->GetClump(), dictionary, outfit, last, cutscene)) {
        UpdateBodyAnimBlocks();
        // The dictionary outlives the old clump's reference on it.
        if (dictSlot)
            CTextureDictPool::AddRef(slot);
        clumpDef->DeleteSceneObject();
        clumpDef->SetClump(clump);
        if (dictSlot)
            CTextureDictPool::RemoveRef(slot);
        // Brings in the animation block that UpdateBodyAnimBlocks has just requested.
        CResourceStreamer::LoadRequestedNow(false);
    }
    CFrameClock::EndLongOperation();
}

COutfitBuilder::Weights COutfitBuilder::BodyWeights(float fat, float muscle)
{
    Weights w;
    w.f = std::min(std::max(fat - 200.0f, 0.0f) / 800.0f, 1.0f);
    w.m = std::min(std::max(muscle, 0.0f) / 1000.0f, 1.0f);
    const float sum = w.f + w.m;
    if (sum > 1.0f) {
        w.f /= sum;
        w.m /= sum;
        w.n = 0.0f;
    } else {
        w.n = 1.0f - w.f - w.m;
    }
    return w;
}

SgClump* COutfitBuilder::BuildClump(SgClump* base, SgTexDictionary* dictionary, COutfit* outfit, const COutfit* last,
                                    bool cutscene)
{
    if (!outfit)
        return nullptr;
    // The directory is read afresh for each build and stays in place afterwards, until the next
    // build replaces it.
    delete directory;
    directory = new CArchiveDirectory(kArchiveEntries);
    if (archiveIndex >= 0)
        directory->ReadFile(kArchiveName);

    // The five body slots must not be empty, or the body would have holes. The defaults go into
    // the caller's outfit before the rules run, so a hide rule can still empty a slot of the copy.
    for (int32_t slot = 0; slot < 5; ++slot) {
        if (outfit->modelKeys[slot] == 0)
            outfit->modelKeys[slot] = NameKeyUpperCase(kDefaultModels[slot]);
    }

    // Without a last outfit all three stay true and everything is built.
    bool bodyChanged = true, modelsChanged = true, texturesChanged = true;
    if (last) {
        // Fat and muscle shape both the geometry and the skin textures, so a change of either
        // counts for both.
        bodyChanged = outfit->fat != last->fat || outfit->muscle != last->muscle;
        modelsChanged = bodyChanged ||
                        std::memcmp(outfit->modelKeys, last->modelKeys, sizeof(outfit->modelKeys)) != 0;
        texturesChanged = std::memcmp(outfit->textureKeys, last->textureKeys, sizeof(outfit->textureKeys)) != 0;
    }
    if (!bodyChanged && !modelsChanged && !texturesChanged)
        return nullptr;

    // The player's skeleton: the base clump's skin and hierarchy.
    SgAtomic* baseAtomic = base ? GetFirstAtomic(base) : nullptr;
    const SgSkin* baseSkin = baseAtomic && baseAtomic->geometry ? SgSkinGeometryGetSkin(baseAtomic->geometry) : nullptr;
    const SgAnimHierarchy* skeleton = baseAtomic ? SgSkinAtomicGetHierarchy(baseAtomic) : nullptr;
    if (!baseSkin || !skeleton) {
        OsLogString("Outfit: the player model has no skinned skeleton to build on");
        return nullptr;
    }

    // The rules work on a copy, so a part hidden by another comes back once that other one is
    // taken off.
    COutfit copy = *outfit;
    CClothesRules::Apply(copy, cutscene);
    const Weights w = BodyWeights(copy.fat, CStatTracker::ReadValue(kStatMuscle));

    // Cutscene builds use the dictionary as they find it. Otherwise the old textures go first,
    // since the new ones are added under the same names.
    if ((texturesChanged || bodyChanged) && !cutscene && dictionary) {
        EmptyDictionary(dictionary);
        ComposeTextures(dictionary, copy, w);
    }

    // A slot whose texture isn't in the dictionary keeps a null material, and its triangles are
    // merged with that.
    SgMaterial* materials[COutfit::kModelSlots] = {};
    for (int32_t slot = 0; slot < COutfit::kModelSlots; ++slot) {
        SgTexture* texture = dictionary ? SgTexDictionaryFindNamedTexture(dictionary, kSlotTextureNames[slot]) : nullptr;
        if (!texture)
            continue;
        if ((materials[slot] = SgMaterialCreate())) {
            // White leaves the texture's colours unchanged.
            materials[slot]->colour = {255, 255, 255, 255};
            SgMaterialSetTexture(materials[slot], texture);
        }
    }

    SgGeometry* parts[COutfit::kModelSlots] = {};
    LoadPartGeometries(copy, w, parts);
    // Without a single part the body would be empty: the model keeps the clump it has.
    const bool anyPart = std::any_of(std::begin(parts), std::end(parts), [](const SgGeometry* p) { return p; });
    if (!anyPart)
        OsLogString("Outfit: no body part could be loaded, the player's model stays as it was");
    SgGeometry* merged = anyPart ? MergePartGeometries(parts, materials, skeleton, baseSkin) : nullptr;
    // Gives back the references that LoadPartGeometries took; the merge has copied the vertex data
    // by now.
    for (SgGeometry*& part : parts) {
        if (part)
            SgGeometryDestroy(part);
    }
    for (SgMaterial*& material : materials) {
        if (material)
            SgMaterialDestroy(material);
    }
    if (!merged)
        return nullptr;

    // Falls back to 36 when the skeleton has no interpolator to ask for its key frame size.
    const int32_t keyFrameSize = skeleton->interpolator ? skeleton->interpolator->maxInterpKeyFrameSize : 36;
    // The new clump gets a hierarchy of its own, because the base clump and its hierarchy are
    // deleted once BuildModel swaps the clumps.
    SgAnimHierarchy* hierarchy = SgAnimHierarchyCreateLike(skeleton, skeleton->flags, keyFrameSize);
    SgFrame* frame = SgFrameCreate();
    SgFrame* root = SgFrameCreate();
    SgAtomic* atomic = SgAtomicCreate();
    SgClump* clump = SgClumpCreate();
    // Nothing has been attached to anything else yet, so whichever objects were made are destroyed
    // one by one, together with the merged geometry.
    if (!hierarchy || !frame || !root || !atomic || !clump) {
        if (hierarchy)
            SgAnimHierarchyDestroy(hierarchy);
        if (atomic)
            SgAtomicDestroy(atomic);
        if (frame)
            SgFrameDestroy(frame);
        if (root)
            SgFrameDestroy(root);
        if (clump)
            SgClumpDestroy(clump);
        SgGeometryDestroy(merged);
        return nullptr;
    }
    SgFrameSetAnimHierarchy(frame, hierarchy);
    SgAtomicSetGeometry(atomic, merged, 0);
    SgSkinAtomicSetHierarchy(atomic, hierarchy);
    SgAtomicSetFrame(atomic, frame);
    SgSkinAtomicSetType(atomic, 1);
    SgFrameAddChild(root, frame);
    SgClumpSetFrame(clump, root);
    SgClumpAddAtomic(clump, atomic);
    merged->flags |= 0x2;
    // The geometry lives on through the atomic; this drops the reference held since its creation.
    SgGeometryDestroy(merged);
    if (dictionary)
        SgTexDictionarySetCurrent(dictionary);
    return clump;
}

// At most one of the two blocks is left requested. Fat 700 with muscle 600 picks "fat", 600 with
// 600 picks "muscular" because fat must be strictly greater, and 500 or less of both releases the
// two. PlayerMoveAnimGroup makes the same choice, so the thresholds have to change together.
void COutfitBuilder::UpdateBodyAnimBlocks()
{
    const float fat = CStatTracker::ReadValue(kStatFat);
    const float muscle = CStatTracker::ReadValue(kStatMuscle);
    const int32_t fatBlock = CAnimLibrary::GetBlockIndex("fat");
    const int32_t muscularBlock = CAnimLibrary::GetBlockIndex("muscular");
    auto request = [](int32_t block) {
        // A negative index means the library has no such block, and adding it to the first id
        // would name some other resource.
        if (block >= 0)
            CResourceStreamer::RequestResource(kFirstAnimBlockId + block, RESFLAG_PRIORITY | RESFLAG_GAME_HOLD);
    };
    auto release = [](int32_t block) {
        if (block >= 0)
            CResourceStreamer::ReleaseGameHold(kFirstAnimBlockId + block);
    };
    if (fat > 500.0f && muscle < fat) {
        request(fatBlock);
        release(muscularBlock);
        return;
    }
    if (muscle > 500.0f)
        request(muscularBlock);
    else
        release(muscularBlock);
    release(fatBlock);
}

// Chooses by the same thresholds as UpdateBodyAnimBlocks, but answers a body group only once its
// block is loaded. Until then the player moves with the ordinary group.
int32_t COutfitBuilder::PlayerMoveAnimGroup()
{
    const float fat = CStatTracker::ReadValue(kStatFat);
    const float muscle = CStatTracker::ReadValue(kStatMuscle);
    int32_t group = kGroupPlayer;
    if (fat > 500.0f && muscle < fat)
        group = kGroupFat;
    else if (muscle > 500.0f)
        group = kGroupMuscular;
    if (group == kGroupPlayer)
        return group;
    const char* blockName = CAnimLibrary::GetGroupBlockName(group);
    const CAnimBlock* block = blockName ? CAnimLibrary::FindBlock(blockName) : nullptr;
    return block && block->loaded ? group : kGroupPlayer;
}

// ---- Textures

SgTexture* COutfitBuilder::FindPlayerTexture(uint32_t key, const char* suffix)
{
    // Key 0 means nothing is worn. With a suffix the entry must be exactly base_suffix; without
    // one, the first entry that continues the base name with an underscore is taken. The key is
    // first turned back into a name through the table, as the database is searched by name.
    if (key == 0)
        return nullptr;
    TextureDatabase* db = TextureDatabase::GetByName("player");
    if (!db)
        return nullptr;
    RefreshTextureNames(db);
    const char* base = TextureBaseName(key);
    if (!base)
        return nullptr;
    if (suffix) {
        char name[kTextureNameSize];
        const int32_t length = std::snprintf(name, sizeof(name), "%s_%s", base, suffix);
        // A name cut off by the buffer could match a different entry, so it counts as not found.
        if (length < 0 || length >= kTextureNameSize)
            return nullptr;
        bool sibling = false;
        const int32_t index = db->FindEntry(name, &sibling);
        return index >= 0 ? db->GetEntryTexture(index) : nullptr;
    }
    const size_t baseLength = std::strlen(base);
    for (size_t i = 0; i < db->entries.size(); ++i) {
        const char* name = db->entries[i].name;
        // The underscore test keeps a base name from matching a longer one: "vest" accepts
        // "vest_red" but not "vestblack_red".
        if (name && std::strncmp(name, base, baseLength) == 0 && name[baseLength] == '_')
            return db->GetEntryTexture(static_cast<int32_t>(i));
    }
    return nullptr;
}

// The copy has its own raster, so it can be blended into and destroyed without touching the
// source. The caller owns the result.
SgTexture* COutfitBuilder::CopyTexture(SgTexture* source)
{
    const SgRaster* from = source ? source->raster : nullptr;
    if (!from)
        return nullptr;
    const int32_t flags = ((from->format * 256) & 0x6f00) | SG_RASTER_TYPE_TEXTURE;
    SgRaster* raster = SgRasterCreate(from->width, from->height, from->depth, flags);
    if (!raster)
        return nullptr;
    uint8_t* dst = SgRasterLock(raster, 0, SG_RASTER_LOCK_WRITE);
    // The source is locked only when the destination lock worked, so a non-null src means that
    // both are locked.
    uint8_t* src = dst ? SgRasterLock(source->raster, 0, SG_RASTER_LOCK_READ) : nullptr;
    if (src) {
        // Row by row: the two rasters may pad their rows differently.
        const size_t row = static_cast<size_t>(std::min(raster->stride, source->raster->stride));
        // The smaller stride limits the copy, so it passes the end of neither raster's row.
        for (int32_t y = 0; y < raster->height; ++y)
            std::memcpy(dst + static_cast<size_t>(y) * raster->stride, src + static_cast<size_t>(y) * source->raster->stride,
                        row);
        SgRasterUnlock(source->raster);
    }
    if (dst)
        SgRasterUnlock(raster);
    SgTexture* texture = SgTextureCreate(raster);
    if (!texture) {
        // On success the texture has taken over the raster; here nothing has, so it must be
        // destroyed by hand.
        SgRasterDestroy(raster);
        return nullptr;
    }
    texture->filterAddressing = (texture->filterAddressing & ~0xffu) | 2u;
    return texture;
}

// Lays the source over the destination by its alpha. Hard replaces a pixel wherever the source
// isn't fully transparent; otherwise partly transparent pixels are mixed. A null source, or one of
// another size, leaves the destination as it is, so callers can pass the result of a search
// directly.
void COutfitBuilder::CompositeTexture(SgTexture* destination, SgTexture* source, bool hard)
{
    if (!destination)
        return;
    const SourcePixels src = ReadSource(source, destination->raster);
    if (!src.Ok())
        return;
    LockedPixels dst(destination, SG_RASTER_LOCK_READ | SG_RASTER_LOCK_WRITE);
    if (!dst.Ok())
        return;
    for (int32_t y = 0, i = 0; y < dst.Height(); ++y) {
        for (int32_t x = 0; x < dst.Width(); ++x, ++i) {
            uint8_t* d = dst.Pixel(x, y);
            const uint8_t* s = src.Pixel(i);
            const float a = s[3] / 255.0f;
            // From alpha 250 upwards (250 / 255 = 0.9804) a pixel is copied whole, its alpha
            // included.
            if (a > 0.98f || (a > 0.0f && hard)) {
                std::memcpy(d, s, 4);
            } else if (a != 0.0f) {
                // Alpha 128 over 100 with a source value of 200 gives 150. The destination keeps
                // its own alpha here.
                for (int32_t c = 0; c < 3; ++c)
                    d[c] = Truncate((1.0f - a) * d[c] + a * s[c]);
            }
        }
    }
}

void COutfitBuilder::BlendBody(SgTexture* destination, SgTexture* normal, SgTexture* fat, SgTexture* ripped,
                               const Weights& w)
{
    BlendBodyWithOverlay(destination, normal, fat, ripped, nullptr, w);
}

void COutfitBuilder::BlendBodyWithOverlay(SgTexture* destination, SgTexture* normal, SgTexture* fat,
                                          SgTexture* ripped, SgTexture* overlay, const Weights& w)
{
    if (!destination)
        return;
    const SgRaster* like = destination->raster;
    // The sources are copied out before the destination is locked. Without a usable normal texture
    // the destination stays as the caller made it.
    const SourcePixels n = ReadSource(normal, like);
    if (!n.Ok())
        return;
    SourcePixels f = ReadSource(fat, like);
    SourcePixels r = ReadSource(ripped, like);
    const SourcePixels o = ReadSource(overlay, like);
    // A shape that is missing or of another size blends as the normal one.
    const SourcePixels& fs = f.Ok() ? f : n;
    const SourcePixels& rs = r.Ok() ? r : n;
    LockedPixels dst(destination, SG_RASTER_LOCK_READ | SG_RASTER_LOCK_WRITE);
    if (!dst.Ok())
        return;
    for (int32_t y = 0, i = 0; y < dst.Height(); ++y) {
        for (int32_t x = 0; x < dst.Width(); ++x, ++i) {
            uint8_t* d = dst.Pixel(x, y);
            const uint8_t* np = n.Pixel(i);
            const uint8_t* fp = fs.Pixel(i);
            const uint8_t* rp = rs.Pixel(i);
            for (int32_t c = 0; c < 3; ++c) {
                // Values 100, 200 and 40 for normal, fat and ripped, with weights 0.5, 0.25 and
                // 0.25, give 50 + 50 + 10 = 110.
                const uint8_t b = Truncate(np[c] * w.n + fp[c] * w.f + rp[c] * w.m);
                if (o.Ok()) {
                    const uint8_t* op = o.Pixel(i);
                    // Moves the blended colour toward the overlay by the overlay's alpha: from 110
                    // toward 210 with alpha 51, one fifth, gives 130.
                    d[c] = Truncate((static_cast<float>(op[c]) - b) * op[3] / 255.0f + b);
                } else {
                    d[c] = b;
                }
            }
            // Alpha comes from the normal texture; the overlay's alpha serves just as the mixing
            // factor.
            d[3] = np[3];
        }
    }
}

// Both faces are needed. If one is missing or of another size, the destination remains the plain
// copy it was made as; its alpha is left alone in any case.
void COutfitBuilder::BlendFace(SgTexture* destination, SgTexture* face, SgTexture* fatFace, float w1, float w2)
{
    if (!destination)
        return;
    const SourcePixels a = ReadSource(face, destination->raster);
    const SourcePixels b = ReadSource(fatFace, destination->raster);
    if (!a.Ok() || !b.Ok())
        return;
    LockedPixels dst(destination, SG_RASTER_LOCK_READ | SG_RASTER_LOCK_WRITE);
    if (!dst.Ok())
        return;
    for (int32_t y = 0, i = 0; y < dst.Height(); ++y) {
        for (int32_t x = 0; x < dst.Width(); ++x, ++i) {
            uint8_t* d = dst.Pixel(x, y);
            for (int32_t c = 0; c < 3; ++c)
                d[c] = Truncate(a.Pixel(i)[c] * w1 + b.Pixel(i)[c] * w2);
        }
    }
}

void COutfitBuilder::ComposeTextures(SgTexDictionary* dictionary, const COutfit& outfit, const Weights& w)
{
    if (!dictionary)
        return;
    const uint32_t* t = outfit.textureKeys;

    // The overlay parts are stacked into one texture, with higher part numbers on top. The first
    // layer found is copied, so the database texture isn't drawn on. If there is no layer, overlay
    // stays null and the torso is blended without one.
    SgTexture* overlay = nullptr;
    for (int32_t part = 4; part <= 12; ++part) {
        SgTexture* layer = FindPlayerTexture(t[part], nullptr);
        if (!layer)
            continue;
        if (!overlay)
            overlay = CopyTexture(layer);
        else
            CompositeTexture(overlay, layer, true);
    }

    if (SgTexture* torso = BlendedBody("player_torso", "torso", overlay, w)) {
        // Clothing goes on last and softly, so blended skin and overlays show through its
        // transparent areas.
        CompositeTexture(torso, FindPlayerTexture(t[0], nullptr), false);
        AddNamed(dictionary, torso, "torso");
    }
    if (SgTexture* legs = BlendedBody("player_legs", "legs", nullptr, w)) {
        // Texture part 2 belongs to the legs, although model slot 2 is the hands; part 3 likewise
        // belongs to the feet.
        CompositeTexture(legs, FindPlayerTexture(t[2], nullptr), false);
        AddNamed(dictionary, legs, "legs");
    }

    const uint32_t headKey = t[1] ? t[1] : NameKeyUpperCase("player_face");
    SgTexture* head = nullptr;
    if (SgTexture* face = FindPlayerTexture(headKey, "face")) {
        head = CopyTexture(face);
        if (SgTexture* fatFace = FindPlayerTexture(headKey, "face_fat")) {
            const float sum = w.n + w.f + w.m;
            // There is no muscular face, so the muscle share counts as normal: n 0.5, f 0.25 and m
            // 0.25 give 0.75 of the face and 0.25 of the fat one.
            if (sum > 0.0f)
                BlendFace(head, face, fatFace, (w.n + w.m) / sum, w.f / sum);
        }
    } else if (SgTexture* any = FindPlayerTexture(headKey, nullptr)) {
        // A head texture with no "face" entry is used as it is, whatever the body weights.
        head = CopyTexture(any);
    }
    AddNamed(dictionary, head, "head");

    const uint32_t feetKey = t[3] ? t[3] : NameKeyUpperCase("player_feet");
    if (SgTexture* feet = FindPlayerTexture(feetKey, nullptr))
        AddNamed(dictionary, CopyTexture(feet), "feet");

    for (int32_t k = 0; k < 5; ++k) {
        // Texture parts 13 to 17 are the five accessories, in the order of kAccessoryNames. One
        // that isn't worn has key 0 and adds nothing, so its slot gets no material later.
        if (SgTexture* accessory = FindPlayerTexture(t[13 + k], nullptr))
            AddNamed(dictionary, CopyTexture(accessory), kAccessoryNames[k]);
    }
}

// ---- Geometry

void COutfitBuilder::LoadPartGeometries(const COutfit& outfit, const Weights& w, SgGeometry* parts[COutfit::kModelSlots])
{
    for (int32_t slot = 0; slot < COutfit::kModelSlots; ++slot) {
        parts[slot] = nullptr;
        // -1 ends a bone list, so a slot that is skipped below is left with an empty list and not
        // with that of an earlier build.
        partBones[slot][0] = -1;
        if (outfit.modelKeys[slot] == 0)
            continue;
        const int32_t id = kFirstPartModel + slot;
        // A part that can't be requested keeps its null entry, and the merge passes over it.
        if (!RequestPart(outfit, slot))
            continue;
        CResourceStreamer::LoadRequestedNow(false);
        // The next part loads while this one is worked on.
        if (slot + 1 < COutfit::kModelSlots && outfit.modelKeys[slot + 1] != 0)
            RequestPart(outfit, slot + 1);

        auto* def = static_cast<CClumpModelDef*>(CModelDefStore::Get(id));
        SgClump* clump = def->GetClump();
        SgAtomic* normal = clump ? FindShape(clump, "normal") : nullptr;
        if (!normal || !normal->geometry) {
            OsLogFormat("Outfit: the model of body part %d has no \"normal\" shape", slot);
            CResourceStreamer::RemoveResource(id);
            continue;
        }
        // The blend overwrites the normal shape in memory. The model is removed below, so a later
        // build starts again from the data in the archive.
        BlendPartGeometry(normal, FindShape(clump, "fat"), FindShape(clump, "ripped"), w);
        // This reference keeps the geometry alive when its model is removed; BuildClump gives it
        // back after the merge.
        parts[slot] = SgGeometryAddRef(normal->geometry);

        const SgAnimHierarchy* bones = SgSkinAtomicGetHierarchy(normal);
        // The node ids are copied out because the hierarchy goes away with the part's clump.
        // MergePartGeometries needs them to translate bone indices.
        const int32_t count = bones ? std::min(bones->numNodes, kMaxPartBones) : 0;
        for (int32_t b = 0; b < count; ++b)
            partBones[slot][b] = bones->nodes[b].nodeId;
        // A full list has no room for the end mark, so readers must also stop at kMaxPartBones.
        if (count < kMaxPartBones)
            partBones[slot][count] = -1;
        CResourceStreamer::RemoveResource(id);
    }
}

// Blends positions, normals, texture coordinates and skin weights into the normal shape, vertex by
// vertex. The shapes must therefore list matching vertices in the same order.
void COutfitBuilder::BlendPartGeometry(SgAtomic* normal, SgAtomic* fat, SgAtomic* ripped, const Weights& w)
{
    SgGeometry* g = normal ? normal->geometry : nullptr;
    if (!g || g->numMorphTargets < 1 || !g->morphTargets[0].vertices)
        return;
    const int32_t count = g->numVertices;
    const SgSkin* normalSkin = SgSkinGeometryGetSkin(g);

    ShapeSource shapes[3];
    shapes[0] = {g, normalSkin, w.n};
    SgAtomic* others[2] = {fat, ripped};
    const float otherWeights[2] = {w.f, w.m};
    for (int32_t k = 0; k < 2; ++k) {
        SgGeometry* o = others[k] ? others[k]->geometry : nullptr;
        const SgSkin* skin = o ? SgSkinGeometryGetSkin(o) : nullptr;
        // A shape with another vertex count has no vertex-by-vertex match. A shape without a skin
        // is refused when the normal one has a skin, since its share of the bone weights would be
        // lost.
        const bool usable = o && o != g && o->numVertices == count && o->numMorphTargets > 0 &&
                            o->morphTargets[0].vertices && (!normalSkin || skin);
        if (usable)
            shapes[k + 1] = {o, skin, otherWeights[k]};
        else
            shapes[0].weight += otherWeights[k];   // a missing shape blends as the normal one
    }

    // The target is also the first source. Each vertex is summed completely before it is written
    // and isn't read again, so working in place does no harm.
    SgMorphTarget& target = g->morphTargets[0];
    for (int32_t v = 0; v < count; ++v) {
        SgV3d p{0, 0, 0}, nrm{0, 0, 0};
        SgTexCoords uv{0, 0};
        for (const ShapeSource& s : shapes) {
            if (!s.geometry || s.weight == 0.0f)
                continue;
            const SgMorphTarget& t = s.geometry->morphTargets[0];
            p = SgV3dAdd(p, SgV3dScale(t.vertices[v], s.weight));
            // A shape without normals borrows the normal shape's, so that its weight still counts.
            const SgV3d* normals = t.normals ? t.normals : target.normals;
            if (normals)
                nrm = SgV3dAdd(nrm, SgV3dScale(normals[v], s.weight));
            const SgTexCoords* uvs = s.geometry->texCoords[0] ? s.geometry->texCoords[0] : g->texCoords[0];
            if (uvs) {
                uv.u += uvs[v].u * s.weight;
                uv.v += uvs[v].v * s.weight;
            }
        }
        target.vertices[v] = p;
        if (target.normals) {
            // A weighted sum of unit vectors that point different ways is shorter than 1, so it is
            // brought back to unit length. If the sum is zero, the old normal stays.
            const float length = std::sqrt(nrm.x * nrm.x + nrm.y * nrm.y + nrm.z * nrm.z);
            target.normals[v] = length > 0.0f ? SgV3dScale(nrm, 1.0f / length) : target.normals[v];
        }
        if (g->texCoords[0])
            g->texCoords[0][v] = uv;
    }

    if (!normalSkin || !normalSkin->vertexWeights || !normalSkin->vertexBoneIndices)
        return;
    SgSkin* skin = const_cast<SgSkin*>(normalSkin);
    for (int32_t v = 0; v < count; ++v) {
        // Three shapes with four bones each can give up to twelve different bones.
        uint8_t bones[12];
        float weights[12];
        int32_t gathered = 0;
        for (const ShapeSource& s : shapes) {
            if (!s.skin || !s.skin->vertexWeights || !s.skin->vertexBoneIndices)
                continue;
            const uint32_t packed = s.skin->vertexBoneIndices[v];
            for (int32_t k = 0; k < 4; ++k) {
                const float product = s.skin->vertexWeights[v].w[k] * s.weight;
                if (product == 0.0f)
                    continue;
                const uint8_t bone = static_cast<uint8_t>(packed >> (8 * k));
                // Shares of the same bone are added up: 0.6 in one shape and 0.8 in another, at
                // half weight each, give 0.7. Bones are compared by number, so the shapes must
                // number them alike.
                int32_t at = 0;
                while (at < gathered && bones[at] != bone)
                    ++at;
                if (at == gathered) {
                    bones[gathered] = bone;
                    weights[gathered++] = 0.0f;
                }
                weights[at] += product;
            }
        }
        // A vertex has room for four bones. Those met first are kept, with the normal shape's
        // ahead of the others.
        const int32_t kept = std::min(gathered, 4);
        float sum = 0.0f;
        for (int32_t k = 0; k < kept; ++k)
            sum += weights[k];
        uint32_t packed = 0;
        SgSkinWeights out{{0, 0, 0, 0}};
        for (int32_t k = 0; k < kept; ++k) {
            // Dropping bones would leave the total below 1, so the rest are scaled up: 0.4, 0.2,
            // 0.1 and 0.1 become 0.5, 0.25, 0.125 and 0.125.
            out.w[k] = gathered > 4 && sum > 0.0f ? weights[k] / sum : weights[k];
            // Indices are packed with the first bone in the lowest byte, the order in which they
            // are read back.
            packed |= static_cast<uint32_t>(bones[k]) << (8 * k);
        }
        skin->vertexWeights[v] = out;
        skin->vertexBoneIndices[v] = packed;
    }
}

// A first pass decides which parts go in and counts their vertices and triangles, since the
// geometry is created at its final size. The second pass copies them one after another and
// renumbers vertices and bones for the whole body.
SgGeometry* COutfitBuilder::MergePartGeometries(SgGeometry* const parts[COutfit::kModelSlots],
                                                SgMaterial* const materials[COutfit::kModelSlots],
                                                const SgAnimHierarchy* skeleton, const SgSkin* baseSkin)
{
    int32_t vertices = 0, triangles = 0;
    bool used[COutfit::kModelSlots] = {};
    for (int32_t i = 0; i < COutfit::kModelSlots; ++i) {
        const SgGeometry* p = parts[i];
        if (!p || p->numMorphTargets < 1 || !p->morphTargets[0].vertices)
            continue;
        // Vertex indices are 16-bit: a part that would pass them is left out.
        if (vertices + p->numVertices > 0xFFFF) {
            OsLogFormat("Outfit: body part %d left out, too many vertices", i);
            continue;
        }
        // Both passes go by this flag, so the copy fills exactly the space that was counted. After
        // a part is left out for its size, a smaller one that follows can still fit.
        used[i] = true;
        vertices += p->numVertices;
        triangles += p->triangles ? p->numTriangles : 0;
    }
    SgGeometry* g = SgGeometryCreate(vertices, triangles, 0x35);
    if (!g)
        return nullptr;
    // Vertices of a part without a skin keep this default and follow node 0 with full weight.
    std::vector<SgSkinWeights> weights(static_cast<size_t>(vertices), SgSkinWeights{{1, 0, 0, 0}});
    std::vector<uint32_t> indices(static_cast<size_t>(vertices), 0);

    SgMorphTarget& target = g->morphTargets[0];
    int32_t v0 = 0, t0 = 0;
    for (int32_t i = 0; i < COutfit::kModelSlots; ++i) {
        if (!used[i])
            continue;
        const SgGeometry* p = parts[i];
        const SgMorphTarget& source = p->morphTargets[0];
        const SgSkin* skin = SgSkinGeometryGetSkin(p);
        for (int32_t v = 0; v < p->numVertices; ++v) {
            target.vertices[v0 + v] = source.vertices[v];
            if (target.normals)
                target.normals[v0 + v] = source.normals ? source.normals[v] : SgV3d{0, 0, 0};
            if (g->texCoords[0])
                g->texCoords[0][v0 + v] = p->texCoords[0] ? p->texCoords[0][v] : SgTexCoords{0, 0};
            if (!skin || !skin->vertexWeights || !skin->vertexBoneIndices)
                continue;
            weights[static_cast<size_t>(v0 + v)] = skin->vertexWeights[v];
            uint32_t mapped = 0;
            // A part's bone index counts within its own list, while the merged skin needs the
            // skeleton's. If the part's list is 0, 1, 5, index 2 means node id 5; if the skeleton
            // has that node at index 4, the byte becomes 4.
            for (int32_t k = 0; k < 4; ++k) {
                const int32_t bone = static_cast<int32_t>((skin->vertexBoneIndices[v] >> (8 * k)) & 0xFF);
                int32_t node = 0;
                if (bone < kMaxPartBones) {
                    int32_t end = 0;
                    while (end < kMaxPartBones && partBones[i][end] != -1)
                        ++end;
                    // An index past the end of the list stays at node 0, as does an id the
                    // skeleton doesn't know.
                    if (bone < end)
                        node = SgAnimHierarchyGetNodeIndex(skeleton, partBones[i][bone]);
                }
                mapped |= static_cast<uint32_t>(node < 0 ? 0 : node & 0xFF) << (8 * k);
            }
            indices[static_cast<size_t>(v0 + v)] = mapped;
        }
        for (int32_t t = 0; p->triangles && t < p->numTriangles; ++t) {
            const SgTriangle& src = p->triangles[t];
            SgTriangle* dst = &g->triangles[t0 + t];
            // v0 is the number of vertices copied before this part: with v0 at 300, vertex 7
            // becomes 307. The limit in the first pass keeps the sum within 16 bits.
            SgTriangleSetVertexIndices(g, dst, static_cast<uint16_t>(src.vertIndex[0] + v0),
                                       static_cast<uint16_t>(src.vertIndex[1] + v0),
                                       static_cast<uint16_t>(src.vertIndex[2] + v0));
            SgTriangleSetMaterial(g, dst, materials[i]);
        }
        v0 += p->numVertices;
        t0 += p->triangles ? p->numTriangles : 0;
    }
    SgSphere sphere;
    if (vertices > 0 && SgMorphTargetCalcBoundingSphere(&target, &sphere))
        target.boundingSphere = sphere;
    // Comes after the loop because the mesh is built from the finished triangles and their
    // materials.
    SgGeometryBuildMesh(g);

    if (baseSkin) {
        // The indices now refer to the skeleton's nodes, so the bone count and inverse matrices
        // come from the base skin and not from the parts.
        SgSkin* skin = SgSkinCreate(vertices, static_cast<int32_t>(baseSkin->numBones), weights.data(), indices.data(),
                                    baseSkin->inverseMatrices);
        if (skin)
            SgSkinGeometrySetSkin(g, skin);
        else
            OsLogString("Outfit: the merged skin could not be made");
    }
    return g;
}
