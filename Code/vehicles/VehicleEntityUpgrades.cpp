// Upgrades, visible parts, fading and the seat-anim and door hooks of the occupants.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/Quaternion.h"
#include "Code/audio/AudioSystem.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/paths/CarAnimGroupRecord.h"
#include "Code/peds/PedEntity.h"
#include "Code/render/GamePlugins.h"
#include "Code/render/ModelRenderCallbacks.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/scene/ClumpModelDef.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgGeometry.h"
#include "Code/scene/SgMaterial.h"
#include "Code/scene/SgMatrix.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/NumberPlates.h"

namespace {

// For parts that replace a frame, the slot code doubles as the node id of that frame: AddUpgrade
// and RemoveUpgrade pass it straight to FindFrameByNodeId.
constexpr int32_t kSlotWheels = 2;
constexpr int32_t kSlotFrontBumper = 12;
constexpr int32_t kSlotRearBumper = 13;
constexpr int32_t kSlotNitro = 15;
constexpr int32_t kSlotHydraulics = 16;
constexpr int32_t kSlotStereo = 17;
constexpr int32_t kSlotExhaust = 19;
// These three are bits of handlingFlags, while the stereo bit belongs to vehicleFlags and needs a
// 64-bit mask.
constexpr uint32_t kHydraulicsFitted = 1u << 17;
constexpr uint32_t kNitroFitted = 1u << 19;
constexpr uint32_t kOffRoadWheels = 1u << 20;
constexpr uint64_t kStereoFitted = 1ull << 52;

// The low two bits of an atomic's flags hold its part state. Zero means the atomic has no state,
// so ShowPartState leaves its visibility alone.
constexpr uint16_t kPartStateMask = 0x3;
constexpr uint16_t kPartIntact = 1;
// Marks a part that hangs from a frame created just for it. Parts placed on one of the vehicle's
// existing frames lack the bit, so destroying them leaves the frame in place.
constexpr uint16_t kAttachedPart = 0x800;
constexpr uint16_t kMarkedPart = 0x1000;

// Indices into kNames in NamedUpgradeModel, so both lists must keep the same order.
enum { NITRO_S, NITRO_L, NITRO_TW, HYDRAULICS, STEREO, WHEEL_OR1 };

SgClump* InstanceClump(const CVehicleEntity* v)
{
    // The type byte at the start of the render object is tested before the cast, so the functions
    // below treat a vehicle with another kind of object as having no clump.
    if (!v->m_renderObject || *reinterpret_cast<const uint8_t*>(v->m_renderObject) != 2)
        return nullptr;
    return reinterpret_cast<SgClump*>(v->m_renderObject);
}

CModelDef* UpgradeModel(int32_t model)
{
    CModelDef* def = CModelDefStore::Get(model);
    return def && (def->flags & CModelDef::FLAG_UPGRADE_PART) ? def : nullptr;
}

int32_t SlotOf(int32_t model)
{
    const CModelDef* def = CModelDefStore::Get(model);
    return def ? def->UpgradeSlotCode() : -1;
}

bool ReplacesFrame(int32_t model)
{
    const CModelDef* def = CModelDefStore::Get(model);
    // This flag decides the way a part is fitted: with it the part takes over an existing frame
    // and hides what was there, without it the part gets a frame of its own.
    return def && (def->flags & 0x100) != 0;
}

SgAtomic* AsAtomic(SgFrameObject* object)
{
    return object->object.type == SG_OBJECT_ATOMIC ? reinterpret_cast<SgAtomic*>(object) : nullptr;
}

// Calls f for every atomic hanging directly from the frame; f may destroy the atomic it is given.
template <typename F>
void ForEachFrameAtomic(SgFrame* frame, const F& f)
{
    if (!frame)
        return;
    for (SgLink* l = frame->objects.next; l != &frame->objects;) {
        // Read before f runs, because destroying the atomic would take this link with it.
        SgLink* next = l->next;
        if (SgAtomic* a = AsAtomic(SG_LINK_OWNER(l, SgFrameObject, inFrame)))
            f(a);
        l = next;
    }
}

template <typename F>
void ForEachSubtreeAtomic(SgFrame* frame, const F& f)
{
    if (!frame)
        return;
    ForEachFrameAtomic(frame, f);
    // The next sibling is read after the recursion, so f may destroy atomics here but must leave
    // the frames alive.
    for (SgFrame* child = frame->child; child; child = child->next)
        ForEachSubtreeAtomic(child, f);
}

void SetVisible(SgAtomic* a, bool on)
{
    if (on)
        a->base.object.flags |= SG_ATOMIC_RENDER;
    else
        a->base.object.flags &= static_cast<uint8_t>(~SG_ATOMIC_RENDER);
}

// Every atomic of the clump, collected first so that the walk survives destroying some of them.
template <typename F>
void ForEachClumpAtomic(SgClump* clump, const F& f)
{
    // The walk covers at most 256 atomics; the bound keeps the list from overflowing.
    SgAtomic* list[256];
    int32_t n = 0;
    for (SgLink* l = clump->atomics.next; l != &clump->atomics && n < 256; l = l->next)
        list[n++] = SG_LINK_OWNER(l, SgAtomic, inClump);
    for (int32_t i = 0; i < n; ++i)
        f(list[i]);
}

// Destroys a part atomic; an attached part's own frame goes with it once it holds nothing else.
void DestroyPartAtomic(SgClump* clump, SgAtomic* a)
{
    // Gives back the model reference taken in AddPartAtomic. The model id, the frame and the flags
    // all have to be read before the atomic is destroyed.
    if (CModelDef* def = CModelDefStore::Get(GetAtomicModelId(a)))
        def->RemoveRef();
    SgFrame* frame = SgAtomicGetFrame(a);
    const bool attached = (GetAtomicFlags(a) & kAttachedPart) != 0;
    SgClumpRemoveAtomic(clump, a);
    SgAtomicDestroy(a);
    // An empty object list is one whose head points to itself. The root test keeps the clump's own
    // frame even when nothing hangs from it.
    if (attached && frame && frame->objects.next == &frame->objects && !frame->child &&
        frame != SgClumpGetFrame(clump)) {
        SgFrameRemoveChild(frame);
        SgFrameDestroy(frame);
    }
}

// A clone of the upgrade model's atomic on the frame, flagged as the model's part.
SgAtomic* AddPartAtomic(SgClump* clump, int32_t model, SgFrame* frame, uint16_t extraFlags)
{
    // Returns null when the model is not an upgrade part, has no atomic to clone, or the frame is
    // missing. The caller still owns the frame in that case.
    CModelDef* def = UpgradeModel(model);
    CAtomicModelDef* atomicDef = def ? def->AsAtomic() : nullptr;
    SgAtomic* source = atomicDef ? atomicDef->GetAtomic() : nullptr;
    if (!source || !frame)
        return nullptr;
    SgAtomic* a = SgAtomicClone(source);
    if (!a)
        return nullptr;
    SgAtomicSetFrame(a, frame);
    SgClumpAddAtomic(clump, a);
    SetAtomicModelId(a, model);
    // Of the source's flags just the state bits carry over; the attached bit comes from the
    // caller, since it depends on how the part is fitted.
    SetAtomicFlagsValue(a, static_cast<uint16_t>((GetAtomicFlags(source) & kPartStateMask) | extraFlags));
    a->renderCallback = RenderVehicleOpaque;
    // Holds the model for as long as the clone exists; DestroyPartAtomic releases it.
    def->AddRef();
    const uint16_t state = GetAtomicFlags(a) & kPartStateMask;
    // A clone with state 2 or 3 starts hidden, so a new part first appears intact.
    SetVisible(a, state == 0 || state == kPartIntact);
    return a;
}

bool IsUpgradeAtomic(const SgAtomic* a) { return UpgradeModel(GetAtomicModelId(a)) != nullptr; }

float WheelScaleOf(int32_t model)
{
    // A wheel model's scale is its height.
    const CModelDef* def = CModelDefStore::Get(model);
    const CCollisionShape* shape = def ? def->colShape : nullptr;
    // A box from -0.35 to 0.35 gives 0.7. Without a collision shape the factor is 1.0, the same
    // value RemoveUpgrade restores.
    return shape ? shape->box.max.z - shape->box.min.z : 1.0f;
}

// The alternative upgrade position of the slots that have one.
int32_t AlternativeSlot(int32_t slot)
{
    // Slot 1 leads to 4 and slot 12 to 13. The result is a candidate: fitAttached uses it when the
    // vehicle's structure defines a position there.
    switch (slot) {
    case 0: case 1: case 2: return slot + 3;
    case 6: case 12: return slot + 1;
    default: return -1;
    }
}

} // namespace

int32_t CVehicleEntity::NamedUpgradeModel(int32_t which)
{
    static const char* const kNames[] = {"nto_b_s", "nto_b_l", "nto_b_tw", "hydralics", "stereo", "wheel_or1"};
    return which >= 0 && which < 6 ? CModelDefStore::FindId(kNames[which]) : -1;
}

int32_t CVehicleEntity::UpgradeOnFrame(int32_t slot)
{
    SgClump* clump = InstanceClump(this);
    SgFrame* frame = clump ? FindFrameByNodeId(clump, slot) : nullptr;
    int32_t found = -1;
    ForEachFrameAtomic(frame, [&](SgAtomic* a) {
        // The first upgrade found is kept, since found stops being negative after it.
        if (found < 0 && IsUpgradeAtomic(a))
            found = GetAtomicModelId(a);
    });
    return found;
}

int32_t CVehicleEntity::UpgradeInSlot(int32_t slot)
{
    // A fitted atomic is the better evidence, as it names the exact model. The flags are the
    // fallback for upgrades that can be fitted without showing any part.
    if (SgClump* clump = InstanceClump(this)) {
        int32_t found = -1;
        ForEachClumpAtomic(clump, [&](SgAtomic* a) {
            if (found < 0 && (GetAtomicFlags(a) & kAttachedPart) && SlotOf(GetAtomicModelId(a)) == slot)
                found = GetAtomicModelId(a);
        });
        if (found >= 0)
            return found;
    }
    // The flag does not tell which nitro model was fitted, so NITRO_S stands for all of them.
    if (slot == kSlotNitro && (handlingFlags & kNitroFitted))
        return NamedUpgradeModel(NITRO_S);
    if (slot == kSlotStereo && (vehicleFlags & kStereoFitted))
        return NamedUpgradeModel(STEREO);
    if (slot == kSlotHydraulics && (handlingFlags & kHydraulicsFitted))
        return NamedUpgradeModel(HYDRAULICS);
    return -1;
}

void CVehicleEntity::RemovePartAtomics(int32_t slot)
{
    SgClump* clump = InstanceClump(this);
    if (!clump)
        return;
    // Destroys atomics and nothing more: the upgrades table and the fitted flags keep their
    // values, so RefitUpgrades can still bring the part back.
    ForEachClumpAtomic(clump, [&](SgAtomic* a) {
        if ((GetAtomicFlags(a) & kAttachedPart) && SlotOf(GetAtomicModelId(a)) == slot)
            DestroyPartAtomic(clump, a);
    });
}

// Works in a fixed order: find what is replaced, reserve a table entry, change the vehicle, then
// record the model. It returns the replaced model, or -1 both when nothing was replaced and when
// the table had no room.
int32_t CVehicleEntity::AddUpgrade(int32_t model)
{
    const int32_t slot = SlotOf(model);
    const bool special = slot == kSlotNitro || slot == kSlotHydraulics || slot == kSlotStereo;
    const bool isCar = physicsClass == 0;

    // The upgrade it replaces, known before anything changes.
    int32_t replaced = -1;
    // For hydraulics and stereo a set flag makes the model count as replacing itself, so fitting
    // it again can reuse its entry instead of taking a second one.
    if (slot == kSlotNitro)
        replaced = (handlingFlags & kNitroFitted) ? NamedUpgradeModel(NITRO_S) : UpgradeInSlot(slot);
    else if (slot == kSlotHydraulics)
        replaced = (handlingFlags & kHydraulicsFitted) ? model : -1;
    else if (slot == kSlotStereo)
        replaced = (vehicleFlags & kStereoFitted) ? model : -1;
    else
        replaced = ReplacesFrame(model) ? UpgradeOnFrame(slot) : UpgradeInSlot(slot);

    // An upgrade the table cannot record would be shown but lost on the next reload: refuse it.
    int32_t entry = -1;
    // Takes the first entry that is free or holds the replaced model, whichever comes earlier. The
    // replaced model may therefore still sit further on, which the loop at the end clears.
    for (int32_t i = 0; i < kUpgradeSlots && entry < 0; ++i)
        if (upgrades[i] == -1 || (replaced != -1 && upgrades[i] == replaced))
            entry = i;
    if (entry < 0)
        return -1;

    const CVehicleModelDef* vehicleModel = nullptr;
    if (CModelDef* def = CModelDefStore::Get(m_modelIndex); def && def->GetModelType() == MODEL_TYPE_VEHICLE)
        vehicleModel = static_cast<const CVehicleModelDef*>(def);
    SgClump* clump = InstanceClump(this);

    // Some parts come as a linked pair and are fitted together; -1 means there is no other half.
    // Special upgrades are not looked up.
    const int32_t partner = special ? -1 : CUpgradeLinkTable::FindPartner(static_cast<int16_t>(model));
    // The model's plate goes onto the plate materials of a part fitted to a bumper frame or attached anywhere.
    auto applyPlate = [&](SgClump* partsOf) {
        if (vehicleModel)
            CNumberPlates::ApplyToVehicle(partsOf, vehicleModel->plateMaterial, vehicleModel->plateType);
    };
    auto fitAttached = [&](int32_t part, int32_t partSlot) {
        // What the slot held goes, except the other half of the pair being fitted.
        const int32_t keep = part == model ? partner : model;
        if (clump)
            ForEachClumpAtomic(clump, [&](SgAtomic* a) {
                // While the partner is being fitted, keep is the model fitted just before, so two
                // halves sharing one slot do not delete each other. Without a partner keep is -1
                // and even an older copy of the same part goes.
                const int32_t id = GetAtomicModelId(a);
                if ((GetAtomicFlags(a) & kAttachedPart) && SlotOf(id) == partSlot && (id != keep || keep == -1))
                    DestroyPartAtomic(clump, a);
            });
        // The slot number indexes structure.upgrades below, so it must be in range. The slot's old
        // contents are already gone when this returns early.
        if (!clump || !vehicleModel || !vehicleModel->structure || partSlot < 0 ||
            partSlot >= CVehicleStructure::kUpgradeCount)
            return;
        const CVehicleStructure& structure = *vehicleModel->structure;
        int32_t position = partSlot;
        // For slot 6, position 7 is used if its parentNodeId is not -1, otherwise position 6. The
        // part still counts as slot 6 in later searches, because those go by its model.
        const int32_t alternative = AlternativeSlot(partSlot);
        if (alternative >= 0 && structure.upgrades[alternative].parentNodeId != -1)
            position = alternative;
        const CVehicleUpgradePosition& at = structure.upgrades[position];
        SgFrame* root = SgClumpGetFrame(clump);
        // Zero and negative ids mean the root frame. A positive id that the clump does not have
        // gives a null parent, and then no frame is created.
        SgFrame* parent = at.parentNodeId > 0 ? FindFrameByNodeId(clump, at.parentNodeId) : root;
        SgFrame* frame = parent ? SgFrameCreate() : nullptr;
        if (!frame)
            return;
        CPlacementMatrix m;
        m.SetRotationFromQuaternion(CQuaternion(at.rotation[0], at.rotation[1], at.rotation[2], at.rotation[3]));
        m.SetPositionRow(at.position.x, at.position.y, at.position.z);
        m.WriteSceneMatrix(SgFrameGetMatrix(frame));
        SgFrameAddChild(parent, frame);
        // With no atomic on it, this frame would never be reached by DestroyPartAtomic, so it has
        // to be unlinked and destroyed here.
        if (!AddPartAtomic(clump, part, frame, kAttachedPart)) {
            SgFrameRemoveChild(frame);
            SgFrameDestroy(frame);
        }
        applyPlate(clump);
    };
    auto fitOnFrame = [&](int32_t part, int32_t frameId) {
        SgFrame* frame = clump ? FindFrameByNodeId(clump, frameId) : nullptr;
        if (!frame)
            return;
        // Earlier upgrades are destroyed, but the vehicle's own atomics are just hidden, so that
        // RemoveUpgrade can show them again.
        ForEachFrameAtomic(frame, [&](SgAtomic* a) {
            if (IsUpgradeAtomic(a))
                DestroyPartAtomic(clump, a);
            else
                SetVisible(a, false);
        });
        // No attached bit here: the frame belongs to the vehicle and must outlive the part.
        AddPartAtomic(clump, part, frame, 0);
        if (frameId == kSlotFrontBumper || frameId == kSlotRearBumper)
            applyPlate(clump);
        if (frameId == kSlotExhaust && HasTwinExhausts()) {
            if (SgFrame* twin = SgFrameCreate()) {
                // The twin is a child of the exhaust frame, so its offset counts from there. With
                // an unrotated frame at x = 0.5 the offset is -1.0, which puts the twin at -0.5,
                // mirrored across the centre line.
                const SgV3d offset = {-2.0f * SgFrameGetMatrix(frame)->pos.x, 0.0f, 0.0f};
                SgFrameTranslate(twin, &offset, SG_COMBINE_REPLACE);
                SgFrameAddChild(frame, twin);
                AddPartAtomic(clump, part, twin, 0);
            }
        }
    };
    auto fit = [&](int32_t part) {
        const int32_t partSlot = SlotOf(part);
        if (!ReplacesFrame(part)) {
            fitAttached(part, partSlot);
            return;
        }
        fitOnFrame(part, partSlot);
        if (partSlot == kSlotWheels) {
            // The same wheel model goes on three more frames besides the slot's own frame 2;
            // RemoveUpgrade must restore this same set.
            for (int32_t frameId : {5, 4, 7})
                fitOnFrame(part, frameId);
            upgradeFactor = WheelScaleOf(part);
            if (isCar) {
                // Some handling data sets the off-road bit by itself. Changing to another wheel
                // clears the bit only when it did not come from there.
                const bool natural = handling && (handling->handlingFlags & kOffRoadWheels);
                if (part == NamedUpgradeModel(WHEEL_OR1))
                    handlingFlags |= kOffRoadWheels;
                else if (!natural)
                    handlingFlags &= ~kOffRoadWheels;
            }
        }
    };

    if (special) {
        if (slot == kSlotNitro) {
            if (isCar) {
                // The model decides the number of charges: 5 for NITRO_L, 10 for NITRO_TW and 2
                // for anything else in the nitro slot.
                const int32_t charges =
                    model == NamedUpgradeModel(NITRO_L) ? 5 : (model == NamedUpgradeModel(NITRO_TW) ? 10 : 2);
                CCarEntity::FitNitro(this, charges);
            }
            // Nitro works without a visible part. The test for -1 matters because fitAttached
            // would otherwise hang the part from the root frame.
            if (vehicleModel && vehicleModel->structure &&
                vehicleModel->structure->upgrades[kSlotNitro].parentNodeId != -1)
                fitAttached(model, kSlotNitro);
        } else if (slot == kSlotHydraulics) {
            handlingFlags |= kHydraulicsFitted;
            ClearWheelContacts();
            moveSpeed.z = 0.0f;
        } else if (!(vehicleFlags & kStereoFitted)) {
            if (CCarEntity* car = dynamic_cast<CCarEntity*>(this)) {
                uint8_t& bass = car->bassState;
                // Steps the state from 2 to 0 or from 0 to 1, and leaves 1 alone. RemoveUpgrade
                // takes the opposite step, so 0 goes to 1 and back to 0, and 2 goes to 0 and back
                // to 2.
                bass = bass == 0 ? 1 : (bass == 2 ? 0 : bass);
                CAudioSystem::SetBassBoost(bass);
            }
            vehicleFlags |= kStereoFitted;
        }
    } else {
        // The model goes before its partner: fitAttached relies on this order when it spares the
        // model during the partner's turn.
        fit(model);
        if (partner >= 0)
            fit(partner);
    }

    upgrades[entry] = static_cast<int16_t>(model);
    // With the table {A, -1, B} and B replaced, the new model lands in the second entry and this
    // loop empties the third. Otherwise the next refit would bring B back.
    for (int32_t i = entry + 1; i < kUpgradeSlots; ++i)
        if (replaced != -1 && upgrades[i] == replaced)
            upgrades[i] = -1;
    return replaced;
}

void CVehicleEntity::RemoveUpgrade(int32_t model)
{
    const int32_t slot = SlotOf(model);
    SgClump* clump = InstanceClump(this);
    auto unfit = [&](int32_t part) {
        const int32_t partSlot = SlotOf(part);
        if (!ReplacesFrame(part)) {
            if (clump)
                ForEachClumpAtomic(clump, [&](SgAtomic* a) {
                    // Matches the exact model rather than the slot, so another part in the same
                    // slot stays.
                    if ((GetAtomicFlags(a) & kAttachedPart) && GetAtomicModelId(a) == part)
                        DestroyPartAtomic(clump, a);
                });
            return;
        }
        // Undoes fitOnFrame for one frame: the upgrade atomics are destroyed and the hidden ones
        // shown. A missing clump or frame makes it do nothing.
        auto restore = [&](int32_t frameId) {
            SgFrame* frame = clump ? FindFrameByNodeId(clump, frameId) : nullptr;
            ForEachFrameAtomic(frame, [&](SgAtomic* a) {
                if (IsUpgradeAtomic(a))
                    DestroyPartAtomic(clump, a);
                else
                    SetVisible(a, true);
            });
        };
        restore(partSlot);
        if (partSlot == kSlotWheels) {
            for (int32_t frameId : {5, 4, 7})
                restore(frameId);
            upgradeFactor = 1.0f;
        }
    };

    if (slot == kSlotNitro) {
        // The part is unfitted for vehicles of other classes too, since AddUpgrade can show a
        // nitro part on them without calling FitNitro.
        if (physicsClass == 0)
            CCarEntity::FitNitro(this, -1);
        unfit(model);
    } else if (slot == kSlotHydraulics) {
        // The record's owner is cleared while collisionSlot still names it. The range test also
        // covers a vehicle that holds no slot, where the value is -1.
        if (collisionSlot >= 0 && collisionSlot < kCollisionSlots)
            Track(CollisionSlotRecord(collisionSlot).owner, static_cast<CVehicleEntity*>(nullptr));
        collisionSlot = -1;
        m_physicalFlags &= ~PHYS_EXTRA_CONTACT_SPEED;
        // The probe lines are rebuilt after the collision slot is given up, and contacts found
        // with the earlier lines are then dropped.
        BuildWheelProbeLines();
        ClearWheelContacts();
        moveSpeed.z = 0.02f;
        handlingFlags &= ~kHydraulicsFitted;
    } else if (slot == kSlotStereo) {
        if (CCarEntity* car = dynamic_cast<CCarEntity*>(this)) {
            uint8_t& bass = car->bassState;
            // The reverse of the step in AddUpgrade: 1 becomes 0, 0 becomes 2, and 2 stays.
            bass = bass == 0 ? 2 : (bass == 1 ? 0 : bass);
            CAudioSystem::SetBassBoost(bass);
        }
        vehicleFlags &= ~kStereoFitted;
    } else {
        unfit(model);
        // The partner goes from the vehicle as well, but it needs no table entry cleared on its
        // behalf, because AddUpgrade records just the model it was given.
        const int32_t partner = CUpgradeLinkTable::FindPartner(static_cast<int16_t>(model));
        if (partner >= 0)
            unfit(partner);
    }
    for (int16_t& u : upgrades)
        if (u == model)
            u = -1;
}

void CVehicleEntity::RefitUpgrades()
{
    for (int16_t& u : upgrades) {
        if (u == -1)
            continue;
        const int32_t model = u;
        // The entry is emptied first so that AddUpgrade finds room even in a full table. The model
        // then lands in this entry or an earlier free one, so the loop does not meet it a second
        // time.
        u = -1;
        AddUpgrade(model);
    }
}

void CVehicleEntity::ShowPartState(SgFrame* frame, int32_t state)
{
    ForEachSubtreeAtomic(frame, [state](SgAtomic* a) {
        // Atomics with state bits are shown when the bits equal the wanted state and hidden
        // otherwise; those with zero bits keep their visibility.
        const uint16_t bits = GetAtomicFlags(a) & kPartStateMask;
        if (bits)
            SetVisible(a, bits == state);
    });
    // Set when state 2 is shown and not cleared here when another state follows.
    if (state == 2)
        vehicleFlags |= VehicleFlag::showsPartDamage;
}

// Turns a frame about x, y or z for axis 0, 1 or 2, with the angle in radians. Absolute replaces
// the present rotation, otherwise the turn is added to it.
void CVehicleEntity::SetFrameRotation(SgFrame* frame, int32_t axis, bool absolute, float angle)
{
    if (!frame || axis < 0 || axis > 2)
        return;
    const SgV3d axes[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    // The frame calls take degrees, so pi / 2 becomes 90.
    const float degrees = angle * 57.29578f;
    if (!absolute) {
        SgFrameRotate(frame, &axes[axis], degrees, SG_COMBINE_PRE);
        return;
    }
    // The replacing rotation overwrites the whole matrix, position included, so the position is
    // saved first and put back last.
    const SgV3d position = SgFrameGetMatrix(frame)->pos;
    SgFrameRotate(frame, &axes[axis], degrees, SG_COMBINE_REPLACE);
    SgFrameTranslate(frame, &position, SG_COMBINE_POST);
}

void CVehicleEntity::AimFrameBetween(SgFrame* frame, bool flip, float a, float b, float c, float d, float e)
{
    if (!frame)
        return;
    SgMatrix* m = SgFrameGetMatrix(frame);
    const SgV3d position = m->pos;
    // The tilt comes from the mean of a and b measured against e, over the distance along y. With
    // a = b = 0.2, e = 0 and a distance of 1 it is about -11.3 degrees, or 168.7 when flipped.
    const float aboutX = (flip ? 3.1415927f : 0.0f) - std::atan2((a + b) * 0.5f - e, position.y - d);
    // The difference of a and b over twice the size of c gives the roll: 0.3 and 0.1 with c = 0.5
    // make atan2(0.2, 1), about 11.3 degrees. Equal values give none, and the sign of c has no
    // effect.
    const float aboutY = std::atan2(a - b, 2.0f * std::fabs(c));
    const SgV3d x = {1.0f, 0.0f, 0.0f}, y = {0.0f, 1.0f, 0.0f};
    // The first rotation replaces the matrix, the second is added after it, and the saved position
    // comes last so that neither rotation moves it.
    SgFrameRotate(frame, &x, aboutX * 57.29578f, SG_COMBINE_REPLACE);
    SgFrameRotate(frame, &y, aboutY * 57.29578f, SG_COMBINE_POST);
    SgFrameTranslate(frame, &position, SG_COMBINE_POST);
}

void CVehicleEntity::UpdateFade()
{
    SgClump* clump = InstanceClump(this);
    if (!clump)
        return;
    int32_t alpha = GetClumpAlpha(clump);
    // One step per call, clamped at both ends: 255 fades to 0 in 32 calls, while 0 rises to 255 in
    // 16.
    if (vehicleFlags & VehicleFlag::fadeOutForRemoval)
        alpha = alpha - 8 < 0 ? 0 : alpha - 8;
    else
        alpha = alpha + 16 > 255 ? 255 : alpha + 16;
    SetClumpAlpha(clump, alpha);
}

void CVehicleEntity::SetPartMaterialByte(SgAtomic* atomic, uint8_t value)
{
    SgGeometry* g = atomic ? atomic->geometry : nullptr;
    if (!g)
        return;
    // The flag and the alpha values live in the geometry and its materials, so anything else drawn
    // with them changes too.
    g->flags |= 0x40;
    for (int32_t i = 0; i < g->matList.count; ++i)
        if (SgMaterial* m = g->matList.materials[i])
            m->colour.alpha = value;
}

void CVehicleEntity::MarkPartAtomics(int32_t slot)
{
    SgClump* clump = InstanceClump(this);
    // Reaches the atomics directly on the frame, not those on child frames. Without a clump the
    // frame is null and nothing is marked.
    ForEachFrameAtomic(clump ? FindFrameByNodeId(clump, slot) : nullptr,
                       [](SgAtomic* a) { SetAtomicFlags(a, kMarkedPart); });
}

void CVehicleEntity::UnmarkPartAtomics(int32_t slot)
{
    SgClump* clump = InstanceClump(this);
    ForEachFrameAtomic(clump ? FindFrameByNodeId(clump, slot) : nullptr,
                       [](SgAtomic* a) { ClearAtomicFlags(a, kMarkedPart); });
}

// ---- Seat anims and doors driven by the enter/exit anims ----

CVehicleEntity::SeatAnimSet CVehicleEntity::ChooseSeatAnimSet(float skill, float speed) const
{
    // The order of these tests is their priority. Skill and speed count only for vehicles that
    // none of the first four cases claims.
    if (vehicleFlags & VehicleFlag::lowSeating)
        return {61, 68, 69, 78};
    if (physicsClass == 5 && !(handling && (handling->modelFlags & 0x400u)))
        return {81, 82, 83, 84};
    const int32_t options = CCarAnimGroupRecord::ForVehicle(this).options;
    if (options & 0x4)
        return {91, 92, 93, 94};
    if (options & 0x8)
        return {95, 96, 97, 98};
    // Skill picks the base anim, with 50 already counting as skilled, and speed changes just the
    // two steering anims. Skill 60 at speed 0.2 gives {63, 89, 90, 80}.
    const bool skilled = skill >= 50.0f;
    const bool fast = speed > 0.4f;
    if (skilled)
        return fast ? SeatAnimSet{63, 72, 73, 80} : SeatAnimSet{63, 89, 90, 80};
    return fast ? SeatAnimSet{60, 66, 67, 78} : SeatAnimSet{60, 85, 86, 78};
}

void CVehicleEntity::ChooseSeatAnims(CPedEntity* ped, int32_t forceDriveAnim)
{
    if (!ped || !ped->IsPlayerType() || !(m_flags & ENTITY_FLAG_VISIBLE))
        return;
    SgClump* clump = ped->GetClump();
    if (!clump)
        return;
    // While anim 189 is present it is left to play alone, even if the caller forces it again.
    if (AnimClumpGetAssociation(clump, 189))
        return;
    if (forceDriveAnim) {
        AnimClumpBlendAnimation(clump, 0, 189, 4.0f);
        return;
    }
    const SeatAnimSet set = ChooseSeatAnimSet(CStatTracker::ReadValue(160), moveSpeed.Length());
    CAnimBlendAssociation* base = AnimClumpGetAssociation(clump, set.base);
    if (!base) {
        // The base anim is blended in only over anim 60. Steering and reversing wait for a later
        // call, once the base is there.
        if (AnimClumpGetAssociation(clump, 60))
            AnimClumpBlendAnimation(clump, 0, set.base, 4.0f);
        return;
    }
    // Until the base has full weight, the steering and reverse anims stay as they are.
    if (base->blendAmount < 1.0f)
        return;

    const bool lookingBack = AnimClumpGetAssociation(clump, 74) || AnimClumpGetAssociation(clump, 75) ||
                             AnimClumpGetAssociation(clump, 76) || AnimClumpGetAssociation(clump, 77);
    // In view mode 16 the reverse anim is ruled out, and the ped steers as usual while backing up.
    const int32_t reverseId = CGameCamera::ActiveView().mode == 16 ? -1 : set.reverse;
    CAnimBlendAssociation* reverse = reverseId >= 0 ? AnimClumpGetAssociation(clump, reverseId) : nullptr;
    const int32_t category = HandlingCategory();
    if (reverseId >= 0 && driver == ped && gasPedal < 0.0f && !lookingBack && category != 2 && category != 4) {
        // Started when absent or fading out; starting it on each call would disturb a blend
        // already under way. The return keeps the steering anims from being changed meanwhile.
        if (!reverse || reverse->blendDelta <= 0.0f)
            AnimClumpBlendAnimation(clump, 0, reverseId, 4.0f);
        return;
    }

    CAnimBlendAssociation* left = AnimClumpGetAssociation(clump, set.steerLeft);
    CAnimBlendAssociation* right = AnimClumpGetAssociation(clump, set.steerRight);
    if (lookingBack || steerAngle == 0.0f) {
        if (left)
            left->blendDelta = -4.0f;
        if (right)
            right->blendDelta = -4.0f;
    } else {
        const bool toLeft = steerAngle > 0.0f;
        // Full lock for the anim is 0.61: an angle of 0.305 gives a weight of 0.5, and larger
        // angles stop at 1.
        const float amount = std::fmin(std::fabs(steerAngle) / 0.61f, 1.0f);
        CAnimBlendAssociation*& steer = toLeft ? left : right;
        CAnimBlendAssociation* other = toLeft ? right : left;
        if (!steer)
            steer = AnimClumpAddAssociation(clump, 0, toLeft ? set.steerLeft : set.steerRight);
        if (steer) {
            // The weight follows the steering directly, and a zero delta keeps the blending from
            // drifting away from it. The other side drops to zero at once, so left and right never
            // mix.
            steer->blendAmount = amount;
            steer->blendDelta = 0.0f;
        }
        if (other) {
            other->blendAmount = 0.0f;
            other->blendDelta = 0.0f;
        }
    }
    // Reached when reversing is no longer wanted, so the anim fades out.
    if (reverse)
        reverse->blendDelta = -4.0f;
}

// Turns the anim's progress v into a door opening from 0, closed, to 1, open. The caller may use
// amount only when the result is true; false means the door stays as it is.
bool CVehicleEntity::DoorOpeningForAnim(int32_t animGroup, int32_t animId, float v, float current,
                                        float* amount) const
{
    const CCarAnimGroupRecord& record = CCarAnimGroupRecord::ForVehicle(this);
    auto window = [&](int32_t phase, float* start, float* end) {
        *start = record.doorSwingStart[phase];
        *end = record.doorSwingEnd[phase];
    };
    // An empty or inverted window counts as finished, which also avoids dividing by zero.
    auto ratio = [](float v, float start, float end) { return end > start ? (v - start) / (end - start) : 1.0f; };
    float start = 0.0f, end = 0.0f;
    // Opening anims. A window from 0.2 to 0.6 at v = 0.4 gives 0.5, applied only if the door is
    // less open than that, so a door already wider is not pulled back.
    if ((animId >= 355 && animId <= 358) || (animId >= 373 && animId <= 376)) {
        const bool open = animId <= 358;
        window(open ? 0 : 2, &start, &end);
        if (v < start) {
            *amount = 0.0f;
            return true;
        }
        if (v > end) {
            *amount = 1.0f;
            return true;
        }
        *amount = ratio(v, start, end);
        return *amount > current;
    }
    if (animId >= 364 && animId <= 366) {
        // In these groups the door is held fully open for the whole anim; other groups leave it
        // alone.
        switch (animGroup) {
        case 88: case 89: case 90: case 103: case 104: case 107: case 108: case 110: case 113:
            *amount = 1.0f;
            return true;
        default: return false;
        }
    }
    // Closing anims, with the ratio reversed: a window from 0.2 to 0.6 at v = 0.5 gives 0.25. Ids
    // 367 to 370 can only close the door further, while 380 to 383 set it whatever its present
    // opening.
    if ((animId >= 367 && animId <= 370) || (animId >= 380 && animId <= 383)) {
        window(animId <= 370 ? 1 : 3, &start, &end);
        if (v < start) {
            *amount = 1.0f;
            return true;
        }
        if (v > end) {
            *amount = 0.0f;
            return true;
        }
        *amount = 1.0f - ratio(v, start, end);
        return animId >= 380 || *amount < current;
    }
    // These use a fixed window and ignore the current opening: v = 0.25 gives 0.5.
    if (animId == 378 || animId == 379 || animId == 387 || animId == 388) {
        *amount = v < 0.1f ? 0.0f : (v > 0.4f ? 1.0f : (v - 0.1f) / 0.3f);
        return true;
    }
    // A much shorter fixed window, halfway at v = 0.055, which inside the window can only open the
    // door further.
    if (animId == 384 || animId == 385) {
        if (v < 0.01f) {
            *amount = 0.0f;
            return true;
        }
        if (v > 0.1f) {
            *amount = 1.0f;
            return true;
        }
        *amount = (v - 0.01f) / 0.09f;
        return *amount > current;
    }
    // Opens and closes the door within one anim, so the comparison with current changes direction.
    // It is half open at v = 0.125, starts closing after 0.3, is half closed at 0.3875 and shut
    // from 0.475.
    if (animId == 386) {
        if (v < 0.05f)
            return false;
        if (v <= 0.3f) {
            *amount = (v - 0.05f) / 0.15f;
            return *amount > current;
        }
        if (v <= 0.475f) {
            *amount = 1.0f - (v - 0.3f) / 0.175f;
            return *amount < current;
        }
        *amount = 0.0f;
        return true;
    }
    return false;
}

void CVehicleEntity::DriveDoorByAnim(CPedEntity* ped, int32_t doorId, int32_t animGroup, int32_t animId, float animTime)
{
    // Translates the door id of the anim side into the vehicle's door number; ids other than 8 to
    // 11 fall back to door 2.
    int32_t door = 2;
    switch (doorId) {
    case 8: door = 3; break;
    case 9: door = 5; break;
    case 10: door = 2; break;
    case 11: door = 4; break;
    default: break;
    }
    // A missing door is skipped before its opening is read or set.
    if (IsDoorMissing(door))
        return;
    float amount = 0.0f;
    // The present opening goes in so that an anim can leave a door that is already further along;
    // SetDoorOpening then needs both the door id and the door number.
    if (DoorOpeningForAnim(animGroup, animId, animTime, DoorOpenAmount(door), &amount))
        SetDoorOpening(ped, doorId, door, false, amount);
}
