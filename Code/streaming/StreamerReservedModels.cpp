/*
 * Points model ids at named files while the game runs, clears streamed content for a new game, and
 * loads upgrade parts in pairs. BindLateModel and SetSpecialModel both look up the name with .dff
 * added in the modelLess directory and copy the file's place into the model's record. The top byte
 * of a directory offset is the archive number and the low 24 bits are the position within that
 * archive. SetSpecialModel also unloads the old model and requests the new one, while
 * BindLateModel only fills in the record.
 */
#include "Code/streaming/ResourceStreamer.h"

#include <cstdio>
#include <strings.h>

#include "Code/Core/NameKey.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/streaming/ArchiveDirectory.h"
#include "Code/streaming/ModelGroups.h"
#include "Code/streaming/StreamerState.h"
#include "OS/OsLog.h"

namespace {

CResourceRecord& Rec(int32_t id) { return Streamer().records[id]; }

// Both ends belong to the range: 290 to 299 covers ten ids.
struct SlotRange {
    int32_t first;
    int32_t last;
};
constexpr SlotRange kSpecialModelSlots[] = {{290, 299}, {384, 393}, {300, 319}};

} // namespace

// Returns true if the model has a file, whether bound now or earlier. It requests no read, so the
// caller still has to ask for the model.
bool CResourceStreamer::BindLateModel(int32_t modelId, const char* name)
{
    if (modelId < 0 || modelId >= kModelCount || !name || name[0] == '\0')
        return false;
    StreamerState& s = Streamer();
    CResourceRecord& r = Rec(modelId);
    // A size other than zero means the record already has a file, and that binding is kept.
    if (r.sectors != 0)
        return true;
    if (!s.modelLess)
        return false;
    char fileName[40];
    // The buffer holds 39 characters, so a name longer than 35 loses part of its extension.
    std::snprintf(fileName, sizeof(fileName), "%s.dff", name);
    const CArchiveDirectoryEntry* found = nullptr;
    // Letter case is ignored and the first match wins.
    for (int32_t i = 0; i < s.modelLess->Count() && !found; ++i)
        if (strcasecmp(s.modelLess->Entry(i).name, fileName) == 0)
            found = &s.modelLess->Entry(i);
    if (!found || (found->offset >> 24) >= uint32_t(kArchiveListSize))
        return false;
    // Sized as the directories' reading sizes the entries it binds.
    r.archive = static_cast<uint8_t>(found->offset >> 24);
    // An offset of 0x03001234 means archive 3, position 0x1234.
    r.offset = found->offset & 0xFFFFFF;
    r.sectors = found->archiveSize ? found->archiveSize : found->streamingSize;
    r.nextOnDisc = -1;
    r.flags = 0;
    // A model whose scene object a model file already gave is held, as the directories' reading holds it.
    CResourceConverter& conv = Converter();
    if (conv.ModelHasSceneObject(modelId)) {
        r.state = RESSTATE_LOADED;
        r.flags = RESFLAG_GAME_HOLD;
        conv.SetModelAlpha(modelId, 255);
    }
    return true;
}

void CResourceStreamer::SetSpecialModel(int32_t modelId, const char* name, uint8_t flags)
{
    if (modelId < 0 || modelId >= kModelCount || !name)
        return;
    StreamerState& s = Streamer();
    CResourceConverter& conv = Converter();
    const uint32_t oldKey = conv.GetModelNameKey(modelId);
    // The id already carries this name and has a file, so a request is enough and the loaded model
    // is left alone.
    if (oldKey == NameKeyUpperCase(name) && HasArchiveEntry(modelId)) {
        RequestResource(modelId, flags);
        return;
    }
    conv.DeleteRemovableUsers(modelId);

    conv.SetModelName(modelId, name);
    int32_t sharer = -1;
    // The rename above comes first, so this model no longer matches its old name unless the name
    // is unchanged. If several ids below 1000 match, the last one is used.
    for (int32_t id = 0; id < 1000; ++id) {
        if (conv.GetModelNameKey(id) == oldKey)
            sharer = id;
    }
    const int32_t slot = sharer >= 0 ? conv.GetModelTexDictSlot(sharer) : -1;
    if (slot >= 0 && conv.TexDictSlotHasDictionary(slot)) {
        // The dictionary another model still names survives the removal.
        conv.HoldTexDict(slot, true);
        RemoveResource(modelId);
        conv.HoldTexDict(slot, false);
    } else {
        RemoveResource(modelId);
    }

    uint32_t offset = 0, size = 0;
    CResourceRecord& r = Rec(modelId);
    char fileName[40];
    std::snprintf(fileName, sizeof(fileName), "%s.dff", name);
    if (!s.modelLess || !s.modelLess->FindByName(fileName, &offset, &size) || (offset >> 24) >= uint32_t(kArchiveListSize)) {
        // No file of that name: nothing can be read for the model.
        OsLogFormat("Streaming: no model file %s for special model %d", name, modelId);
        // A size of zero leaves the record without a file, so BindLateModel can still bind one
        // later. By now the old model is already unloaded and the new name is in place.
        r.sectors = 0;
        r.offset = 0;
        r.nextOnDisc = -1;
        return;
    }
    conv.ResetSpecialModel(modelId, name);
    r.archive = static_cast<uint8_t>(offset >> 24);
    r.offset = offset & 0xFFFFFF;
    r.sectors = size;
    r.nextOnDisc = -1;
    // The bad mark and the failure count belonged to the previous file and must not count against
    // the new one.
    r.bad = 0;
    r.failures = 0;
    RequestResource(modelId, flags);
}

// The order matters: requests are dropped first so that the flush only finishes reads already in
// flight, and what those bring in can then be released by the sweeps below.
void CResourceStreamer::ReinitForNewGame()
{
    StreamerState& s = Streamer();
    if (!s.initialised)
        return;
    CResourceConverter& conv = Converter();
    conv.ClearStreamedScriptUses();
    for (int32_t id = FirstOnRequestList(); id >= 0;) {
        // Read before the removal, which takes the record off the list.
        const int32_t next = NextOnList(id);
        RemoveResource(id);
        id = next;
    }
    FlushChannels();
    DropMapDrawables();

    // Stops at the first call that finds nothing to remove, and after 50 calls in any case.
    for (int32_t i = 0; i < 50; ++i) {
        if (!RemoveLoadedVehicleModel())
            break;
    }
    for (int32_t id = 1000; id < kModelCount; ++id) {
        // Models still referenced stay loaded and keep their flags.
        if (Rec(id).state == RESSTATE_LOADED && conv.GetModelRefCount(id) == 0) {
            RemoveResource(id);
            Rec(id).flags = 0;
        }
    }
    for (int32_t id = 0; id < kResourceIdCount; ++id) {
        if (Rec(id).flags & RESFLAG_MISSION_HOLD)
            ReleaseMissionHold(id);
    }
    for (int32_t i = 0; i < kScriptCount; ++i)
        RemoveResource(kFirstScriptId + i);
    s.mapStreamingOff = false;
    s.policeAlternate = false;
    s.policeToggleTime = 0;
    s.policeLock = 0;
    CModelGroups::townPairIndex = 0;

    // These slots are emptied whatever their state or reference count, unlike in the sweep from
    // 1000 up.
    for (const SlotRange& range : kSpecialModelSlots) {
        for (int32_t id = range.first; id <= range.last; ++id) {
            RemoveResource(id);
            conv.SetModelName(id, "");
        }
    }
}

void CResourceStreamer::RequestUpgradePair(int32_t modelId, uint8_t flags)
{
    if (modelId < 0 || modelId >= kModelCount)
        return;
    RequestResource(modelId, flags);
    // Only one link is followed: the partner is requested, but no partner of its own is looked up.
    const int32_t partner = CUpgradeLinkTable::FindPartner(static_cast<int16_t>(modelId));
    if (partner >= 0 && partner < kModelCount)
        RequestResource(partner, flags);
}

bool CResourceStreamer::IsUpgradePairLoaded(int32_t modelId)
{
    if (modelId < 0 || modelId >= kModelCount || Rec(modelId).state != RESSTATE_LOADED)
        return false;
    const int32_t partner = CUpgradeLinkTable::FindPartner(static_cast<int16_t>(modelId));
    // A model without a valid partner counts as a complete pair once it is loaded itself.
    return partner < 0 || partner >= kModelCount || Rec(partner).state == RESSTATE_LOADED;
}
