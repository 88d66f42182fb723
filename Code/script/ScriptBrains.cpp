/*
 * Attaches streamed scripts to peds and objects. The brains table says which script belongs to
 * which model or name, and the running list holds entities whose brain was requested. A request
 * starts the script at once if it is loaded; otherwise it asks the streamer for it, and
 * ScanAroundPlayer retries the listed entities later. Progress is kept on the entity itself: two
 * state bits on an object, waiting and running flags on a ped. The kind decides which class an
 * entity is cast to, so callers must pass one that fits the entity.
 */
#include "Code/script/ScriptBrains.h"

#include <cstring>
#include <strings.h>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FixedText.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/StreamedScriptStore.h"
#include "Code/streaming/ResourceStreamer.h"

namespace {

bool IsObjectKind(int32_t kind) { return kind == 1 || kind == 4; }

bool ValidBrain(int32_t brain) { return brain >= 0 && brain < CScriptBrains::kBrainCount; }

bool ScriptLoaded(int32_t script) { return CStreamedScriptStore::IsLoaded(script); }

// Case is ignored and at most 8 characters count, so longer names that agree in the first 8 are
// the same name.
bool NameMatches(const CScriptBrain& b, const char* name) { return name && strncasecmp(b.name, name, 8) == 0; }

// The ped waits for or runs a brain.
bool PedBusy(const CPedEntity* ped)
{
    return ped->HasPedFlag(PED_FLAG2_BRAIN_WAITING) || ped->HasPedFlag(PED_FLAG2_BRAIN_RUNNING);
}

// Lists the entity (unless it is listed); it takes the last free entry.
void List(CWorldEntity* entity, int32_t brain)
{
    int32_t free = -1;
    for (int32_t i = 0; i < CScriptBrains::kRunningCount; ++i) {
        const CRunningBrain& r = CScriptBrains::running[i];
        if (r.entity == entity)
            return;
        if (!r.entity)
            free = i;
    }
    if (free < 0)
        return;
    CRunningBrain& r = CScriptBrains::running[free];
    TrackRef(r.entity, entity);
    r.brain = static_cast<int16_t>(brain);
}

// The lowest index wins. The use count, loaded test and immediate start of kind 5 brains all
// search through here, so they agree on the entry when a name is registered twice.
int32_t FirstNamed(const char* name, int32_t kind)
{
    for (int32_t i = 0; i < CScriptBrains::kBrainCount; ++i) {
        const CScriptBrain& b = CScriptBrains::brains[i];
        if (b.script >= 0 && b.kind == kind && NameMatches(b, name))
            return i;
    }
    return -1;
}

} // namespace

uint32_t CScriptBrains::ObjectState(const CObjectEntity* object)
{
    return (object->objectFlags & kObjectStateMask) >> kObjectStateShift;
}

// State 0 is idle, 1 waits for the player to come within range, 2 waits for the script to load and
// 3 has its script started.
void CScriptBrains::SetObjectState(CObjectEntity* object, uint32_t state)
{
    object->objectFlags = (object->objectFlags & ~kObjectStateMask) | ((state & 3u) << kObjectStateShift);
}

void CScriptBrains::Init()
{
    for (CScriptBrain& b : brains)
        b = CScriptBrain{};
    for (CRunningBrain& r : running) {
        UntrackRef(r.entity);
        r.brain = -1;
    }
}

int32_t CScriptBrains::StreamedScriptOf(int32_t brain) { return ValidBrain(brain) ? brains[brain].script : -1; }

// Takes the first entry whose script is -1; when there is none the brain is dropped silently.
void CScriptBrains::AddModelBrain(int32_t script, int32_t model, int32_t percent, int32_t kind, int32_t group,
                                  float radius)
{
    for (CScriptBrain& b : brains) {
        if (b.script != -1)
            continue;
        b = CScriptBrain{};
        b.script = static_cast<int16_t>(script);
        b.kind = static_cast<uint8_t>(kind);
        b.group = static_cast<uint8_t>(group);
        b.enabled = 1;
        // A radius of zero or less falls back to 5.
        b.radius = radius <= 0.0f ? 5.0f : radius;
        b.model = static_cast<int16_t>(model);
        b.percent = static_cast<int16_t>(percent);
        return;
    }
}

void CScriptBrains::AddNamedBrain(int32_t script, const char* name, int32_t kind)
{
    // A script id that names no streamed script would leave an entry that counts as free yet is found by name.
    if (script < 0 || !name)
        return;
    for (CScriptBrain& b : brains) {
        if (b.script != -1)
            continue;
        b = CScriptBrain{};
        b.script = static_cast<int16_t>(script);
        b.kind = static_cast<uint8_t>(kind);
        // Named brains share group 255, so EnableGroup(255) switches them. A model brain added
        // with group -1 is also stored as 255.
        b.group = 255;
        b.enabled = 1;
        b.radius = 5.0f;
        CopyPadded(b.name, name);
        return;
    }
}

void CScriptBrains::EnableGroup(int32_t group, bool on)
{
    if (group < 0)
        return;
    for (CScriptBrain& b : brains)
        if (b.group == group)
            b.enabled = on ? 1 : 0;
}

void CScriptBrains::TryStartForEntity(CWorldEntity* entity, int32_t kind)
{
    if (!entity)
        return;
    if (IsObjectKind(kind) ? ObjectState(static_cast<CObjectEntity*>(entity)) != 0
                           : PedBusy(static_cast<CPedEntity*>(entity)))
        return;
    // Each matching entry makes its own roll and the first success ends the search, so table order
    // matters: two entries at 50 percent win 50 and 25 percent of the time. A disabled entry still
    // rolls, since only RequestBrain tests enabled.
    for (int32_t i = 0; i < kBrainCount; ++i) {
        const CScriptBrain& b = brains[i];
        if (b.script < 0 || b.kind != kind || b.model != entity->m_modelIndex)
            continue;
        const int32_t r = GameRandom() & 0xFFFF;
        // Scales 0..65535 to 0..99. A roll of 32768 gives 50, which fails at 50 percent and passes
        // at 51; 100 always passes and 0 never does.
        if (static_cast<int32_t>(r / 65536.0f * 100.0f) < b.percent) {
            RequestBrain(i, entity, kind, true);
            return;
        }
    }
}

// With check set, the brain must be enabled and the entity idle, and the entity is then marked and
// listed as needed. Without it both tests are skipped and nothing is listed.
void CScriptBrains::RequestBrain(int32_t brain, CWorldEntity* entity, int32_t kind, bool check)
{
    if (!ValidBrain(brain) || !entity || brains[brain].script < 0)
        return;
    const CScriptBrain& b = brains[brain];
    if (check) {
        if (!b.enabled)
            return;
        if (IsObjectKind(kind) ? ObjectState(static_cast<CObjectEntity*>(entity)) != 0
                               : PedBusy(static_cast<CPedEntity*>(entity)))
            return;
    }
    if (kind == 1) {
        auto* object = static_cast<CObjectEntity*>(entity);
        if (check) {
            object->brainIndex = static_cast<int16_t>(brain);
            SetObjectState(object, 1);
            List(entity, brain);
        } else {
            SetObjectState(object, 2);
        }
    }
    if (ScriptLoaded(b.script)) {
        StartBrain(brain, entity, 0);
        return;
    }
    CResourceStreamer::RequestResource(kScriptResourceBase + b.script, 0x04);
    // Only peds wait this way; an object (kind 4) has no ped fields to mark.
    if (check && (kind == 0 || kind == 3)) {
        auto* ped = static_cast<CPedEntity*>(entity);
        // The scan reads the brain from the ped, not from the list entry, so it must be stored
        // here. The waiting flag makes PedBusy true, which keeps a second brain from being picked
        // meanwhile.
        ped->brain = static_cast<int16_t>(brain);
        ped->SetPedFlag(PED_FLAG2_BRAIN_WAITING, true);
        List(entity, brain);
    }
}

void CScriptBrains::StartBrain(int32_t brain, CWorldEntity* entity, int32_t argument)
{
    if (!ValidBrain(brain) || !entity)
        return;
    const CScriptBrain& b = brains[brain];
    CScriptThread* thread = CStreamedScriptStore::StartScript(b.script);
    // The script went between the test and the start: the entity keeps waiting.
    if (!thread)
        return;
    thread->brainKind = b.kind;
    if (IsObjectKind(b.kind)) {
        auto* object = static_cast<CObjectEntity*>(entity);
        // The script finds its own entity through local 0, which holds a pool handle and not a
        // pointer.
        thread->locals[0] = CEntityPools::ObjectHandle(object);
        SetObjectState(object, 3);
        // If the object is listed, its entry stays; the scan passes over it because its state is
        // now 3.
        return;
    }
    auto* ped = static_cast<CPedEntity*>(entity);
    thread->locals[0] = CEntityPools::PedHandle(ped);
    ped->SetPedFlag(PED_FLAG2_BRAIN_RUNNING, true);
    ped->SetPedFlag(PED_FLAG2_BRAIN_WAITING, false);
    if (b.kind == 5)
        thread->locals[1] = argument;
    // Must come before the index is reset, because the list entry is matched against ped->brain.
    ForgetEntity(ped, ped->brain);
    ped->brain = -1;
}

void CScriptBrains::StartBrainByName(const char* name, CWorldEntity* entity, int32_t kind)
{
    for (int32_t i = 0; i < kBrainCount; ++i) {
        const CScriptBrain& b = brains[i];
        if (b.script >= 0 && b.kind == kind && NameMatches(b, name)) {
            RequestBrain(i, entity, kind, true);
            return;
        }
    }
}

void CScriptBrains::AddNamedBrainUse(const char* name)
{
    const int32_t i = FirstNamed(name, 5);
    if (i < 0)
        return;
    const int32_t script = brains[i].script;
    if (!ScriptLoaded(script))
        CResourceStreamer::RequestResource(kScriptResourceBase + script, 0x10);
    // The use is counted even while the script is still loading. The index is valid here because
    // FirstNamed skips entries with a negative script.
    ++CStreamedScriptStore::slots[script].useCount;
}

void CScriptBrains::RemoveNamedBrainUse(const char* name)
{
    const int32_t i = FirstNamed(name, 5);
    if (i < 0)
        return;
    uint8_t& uses = CStreamedScriptStore::slots[brains[i].script].useCount;
    // The count is a byte, so lowering it at 0 would wrap to 255.
    if (uses > 0)
        --uses;
}

bool CScriptBrains::IsNamedBrainLoaded(const char* name)
{
    const int32_t i = FirstNamed(name, 5);
    return i >= 0 && ScriptLoaded(brains[i].script);
}

void CScriptBrains::StartNamedBrainNow(const char* name, CPedEntity* ped, int32_t argument)
{
    const int32_t i = FirstNamed(name, 5);
    if (i < 0 || !ped || PedBusy(ped))
        return;
    // Goes straight to StartBrain: the enabled flag is not consulted and no script is requested.
    StartBrain(i, ped, argument);
}

void CScriptBrains::ForgetEntity(const CWorldEntity* entity, int32_t brain)
{
    if (!entity)
        return;
    for (CRunningBrain& r : running) {
        // The brain index must match as well, except while restoringSave is set, when the entity
        // alone decides.
        if (r.entity == entity && (restoringSave || r.brain == brain)) {
            UntrackRef(r.entity);
            r.brain = -1;
        }
    }
}

bool CScriptBrains::IsObjectInBrainRange(const CObjectEntity* object, const CVec3& point)
{
    if (!object || !ValidBrain(object->brainIndex))
        return false;
    const CScriptBrain& b = brains[object->brainIndex];
    // Only kind 1 has a range, and the limit is exclusive: with radius 5, a distance of exactly 5
    // is outside.
    return b.kind == 1 && (object->GetPosition() - point).Length() < b.radius;
}

void CScriptBrains::ScanAroundPlayer()
{
    if (!CPlayerRecord::GetPed(-1))
        return;
    const CVec3 focus = CPlayerRecord::GetFocusPosition(-1);
    for (CRunningBrain& r : running) {
        CWorldEntity* entity = r.entity;
        if (!entity || !ValidBrain(r.brain))
            continue;
        int32_t brain = -1;
        const int32_t kind = brains[r.brain].kind;
        if (kind == 0 || kind == 3) {
            brain = static_cast<CPedEntity*>(entity)->brain;
        } else if (IsObjectKind(kind)) {
            auto* object = static_cast<CObjectEntity*>(entity);
            const uint32_t state = ObjectState(object);
            // State 2 skips the range test, so an object once reached still gets its script if the
            // player moves away during loading.
            if (state == 2) {
                brain = object->brainIndex;
            } else if (state == 1) {
                if (!IsObjectInBrainRange(object, focus))
                    continue;
                brain = object->brainIndex;
                SetObjectState(object, 2);
            } else {
                // States 0 and 3 have nothing to start.
                continue;
            }
        } else {
            continue;
        }
        if (!ValidBrain(brain) || brains[brain].script < 0)
            continue;
        // Starting a ped's brain can free this very entry, so r must not be used afterwards. If
        // the script is not loaded, the request is repeated on each scan.
        if (ScriptLoaded(brains[brain].script))
            StartBrain(brain, entity, 0);
        else
            CResourceStreamer::RequestResource(kScriptResourceBase + brains[brain].script, 0x04);
    }
}
