// How pickups look and what the world leaves as pickups: the objects' hiding, spin, scale and glow, the floating
// texts, the money and weapons of dead peds, drop points and the collectable series.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "Code/Core/FrameClock.h"
#include "Code/Core/FrameStats.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/audio/AudioSystem.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/GarageManager.h"
#include "Code/gameplay/KillFrenzy.h"
#include "Code/gameplay/PickupManager.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/hud/RadarMap.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/hud/ScreenSprite.h"
#include "Code/hud/TextRenderer.h"
#include "Code/hud/TextTable.h"
#include "Code/input/InputDevices.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PedEntity.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/ClumpModelDef.h"
#include "Code/scene/CutscenePlayer.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/ModelType.h"
#include "Code/script/ScriptEngine.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/worldfx/CoronaRegistry.h"
#include "Code/worldfx/FxSystem.h"
#include "Code/worldfx/PostProcessing.h"
#include "Code/worldfx/ShadowStore.h"

namespace {

// Shared by the floating texts and the package glow; both fade out completely at this distance.
constexpr float kPickupTextRange = 14.0f;
constexpr int32_t kPickupPhotoCameraMode = 46;
constexpr int32_t kPickupGlowTexture = CShadowStore::TEX_EXP;
constexpr int32_t kPickupCollectSound = 13;
constexpr int32_t kPickupSeriesMessageMs = 5000;
constexpr int32_t kPickupSeriesPrize = 100;
constexpr int32_t kPickupSeriesCompletionPrize = 100000;
constexpr int32_t kPickupPhotoTargetKind = 20;
constexpr int32_t kPickupSpinModel362 = 362;
constexpr int32_t kPickupCinematicModel366 = 366;

// Statistics of the collectable series: collected and total.
constexpr int32_t kPickupStatPhotos = 231, kPickupStatPhotosTotal = 232;
constexpr int32_t kPickupStatHorseshoes = 241, kPickupStatHorseshoesTotal = 242;
constexpr int32_t kPickupStatOysters = 243, kPickupStatOystersTotal = 244;
constexpr int32_t kPickupStatHorseshoeProgress = 233;

constexpr float kPickupByteToRadians = 6.2831855f / 256.0f;


// A negative id stands for no model, so it must not match even a pickup whose model is negative
// too.
bool IsPickupModelId(int32_t model, int32_t id) { return id >= 0 && model == id; }

// Pickup colours by icon index.
struct PickupIconColourRange {
    // Highest icon index the entry covers; the lowest is one past the previous entry's.
    int32_t last;
    uint8_t r, g, b;
};
// Must stay in ascending order of last, because the first entry that reaches the index wins: 12
// passes 1 and 9 and stops at 15.
constexpr PickupIconColourRange kPickupIconColours[] = {
    {1, 128, 128, 128}, {9, 97, 194, 247},  {15, 97, 97, 97},    {21, 27, 89, 130},  {24, 149, 194, 24},
    {27, 45, 155, 90},  {29, 255, 227, 79}, {31, 254, 137, 0},   {32, 255, 227, 79}, {34, 249, 131, 215},
    {40, 164, 40, 178}, {41, 97, 194, 247}, {46, 69, 69, 69},    {47, 255, 100, 100}, {48, 128, 255, 128},
    {49, 100, 100, 255}, {50, 255, 255, 100}, {51, 255, 100, 100}, {53, 54, 104, 44},
};

const PickupIconColourRange& PickupIconColour(int32_t index)
{
    for (const PickupIconColourRange& range : kPickupIconColours)
        if (index <= range.last)
            return range;
    // Reached for an index above 53, which IconIndexOf never returns.
    return kPickupIconColours[0];
}

// The object's matrix turned by the angle about the vertical and scaled; the position is kept.
void SpinPickupObject(CWorldEntity* object, float angle, float scale)
{
    // The axes are written outright from the angle instead of being turned a little further, so no
    // rounding error builds up over time; an earlier tilt is lost. The scale is the length of the
    // axes.
    CPlacementMatrix& m = object->GetFullMatrix();
    const float c = std::cos(angle), s = std::sin(angle);
    m.right = CVec3(scale * c, scale * s, 0.0f);
    m.forward = CVec3(-scale * s, scale * c, 0.0f);
    m.up = CVec3(0.0f, 0.0f, scale);
}

// The address differs between objects and stays put while one exists, so neighbours pulse out of
// step and each keeps its own rhythm. The shift drops low bits that alignment tends to make equal.
uint32_t PickupObjectPhase(const CWorldEntity* object)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(object) >> 4);
}

// The same object yields the same id in every frame, so a repeated request concerns one corona and
// does not pile up new ones.
uint32_t PickupCoronaOwner(const CWorldEntity* object) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(object)); }

// The pulsing glow of a package or a glowing pickup: a shadow on the ground and a corona of the same tint.
void PickupGlow(CWorldEntity* object, uint8_t r, uint8_t g, uint8_t b, float range)
{
    const CVec3& at = object->GetPosition();
    CShadowStore::UpdateStaticShadow(CShadowStore::KeyOf(object), 2, CShadowStore::textures[kPickupGlowTexture], at,
                                     255, r, g, b, 1.0f, 0.0f, 0.0f, -1.0f, 4.0f, 1.0f,
                                     range, 0.0f, false);
    CCoronaRegistry::RequestCorona(PickupCoronaOwner(object), nullptr, r, g, b, 255, at, 9, 0.6f, range, 0.0f, 0.0f);
}

// Converting a float outside the byte's range is undefined, hence the clamp before the cast.
uint8_t PickupGlowByte(float value) { return static_cast<uint8_t>(std::clamp(value, 0.0f, 255.0f)); }

// Money to the current player, saturating.
void PayPickupMoney(int64_t amount) { CPlayerRecord::AddMoney(CPlayerRecord::Get(-1).money, amount); }

// One more of a series: sound, the prize, the count and its message; the last one pays the completion prize.
void CollectPickupOfSeries(int32_t countStat, int32_t totalStat, const char* one, const char* all)
{
    // The count is read back after the addition, so the message includes this item. Going from 49
    // to 50 out of 50 shows the closing message and pays 100 plus 100000; at 48 it becomes 49 and
    // pays 100.
    CAudioSystem::PlayFrontEndSound(kPickupCollectSound, 0.0f, 1.0f);
    PayPickupMoney(kPickupSeriesPrize);
    CStatTracker::AddValue(countStat, 1.0f);
    const int32_t count = static_cast<int32_t>(CStatTracker::ReadValue(countStat));
    const int32_t total = static_cast<int32_t>(CStatTracker::ReadValue(totalStat));
    if (count != total) {
        CGarageManager::ShowMessage(one, count, kPickupSeriesMessageMs, total);
    } else {
        CGarageManager::ShowMessage(all, -1, kPickupSeriesMessageMs, -1);
        PayPickupMoney(kPickupSeriesCompletionPrize);
    }
}

}   // namespace

// ---- hiding ----

bool CPickup::IsHidden(const CPickup& pickup)
{
    if (CCutscenePlayer::cutsceneRunning)
        return true;
    const CPickupSpecialModels& m = CPickupManager::ms_models;
    const int32_t model = pickup.model;
    // A kill frenzy pickup shows only off mission, with no frenzy running and with gore allowed.
    if (IsPickupModelId(model, m.killfrenzy) &&
        (CScriptEngine::IsOnMission() || CKillFrenzy::IsRunning() || !CContentOptions::AllowsGore()))
        return true;
    // Kind 21 disappears while a second player has a ped in the world.
    if (pickup.kind == 21 && CPlayerRecord::ms_players[1].ped)
        return true;
    if (IsPickupModelId(model, m.killfrenzy2plyr) && CContentOptions::IsRestrictedEdition()) {
        const CVec3 at = pickup.GetPosition();
        // The limits are squared distances: 100 means within 10 units of either spot.
        if (CPickupManager::GroundDistSq(at, CVec3(1479.0f, -1658.0f, 0.0f)) < 100.0f ||
            CPickupManager::GroundDistSq(at, CVec3(2511.0f, 1208.0f, 0.0f)) < 100.0f)
            return true;
    }
    // Cinema borders hide pickups apart from kind 16 and model 366.
    if (CGameCamera::cinemaBorders && pickup.kind != 16 && model != kPickupCinematicModel366)
        return true;
    // Weapons of the listed types are withheld during a two-player game; other models stay
    // visible.
    if (CTwoPlayerGame::IsActive()) {
        switch (CPickupManager::WeaponTypeForModel(model)) {
        case 9:
        case 19:
        case 20:
        case 33:
        case 34:
        case 35:
        case 36:
        case 46: return true;
        default: break;
        }
    }
    return false;
}

// ---- model facts ----

int32_t CPickupManager::IconIndexOf(int32_t model)
{
    // The special models are tested before the weapon lookup. The result also picks the text
    // colour: 47 is a light red, 48 a light green, 53 a dark green and 0 grey.
    const CPickupSpecialModels& m = ms_models;
    if (IsPickupModelId(model, m.adrenaline))
        return 47;
    if (IsPickupModelId(model, m.bodyarmour))
        return 48;
    if (IsPickupModelId(model, m.health) || IsPickupModelId(model, m.bonus) || IsPickupModelId(model, m.propertyForSale) ||
        IsPickupModelId(model, m.clothes) || model == kJetpackModel)
        return 47;
    if (IsPickupModelId(model, m.bigdollar))
        return 53;
    if (IsPickupModelId(model, m.bribe) || IsPickupModelId(model, m.info) || IsPickupModelId(model, m.killfrenzy) ||
        IsPickupModelId(model, m.propertyLocked) || IsPickupModelId(model, m.pickupsave))
        return 0;
    // The clamp turns a negative weapon type into 0, which gives grey text.
    return std::clamp(WeaponTypeForModel(model), 0, 53);
}

const char* CPickupManager::HelpKeyOf(const CPickup& pickup)
{
    // Kind 1 has two wordings, chosen by the active input device.
    switch (pickup.TextKind()) {
    case 2: return "PROP_4";
    case 1: return CInputDevices::GetActiveDeviceKind() != 0 ? "PROP_3X" : "PROP_3";
    default: return "FESZ_CA";
    }
}

// ---- object pre-draw ----

void CPickupManager::PrepareObjectDraw(CWorldEntity* entity)
{
    // Works in three steps: decide whether the object is hidden, queue its floating text, then set
    // spin and scale. A hidden object leaves after the first, so it gets neither text nor a new
    // matrix.
    auto* object = static_cast<CObjectEntity*>(entity);
    int32_t slot = 0;
    for (int32_t i = 0; i < kCount; ++i)
        if (ms_pickups[i].object == object) {
            slot = i;
            break;
        }
    const CPickup& pickup = ms_pickups[slot];
    const int32_t model = object->m_modelIndex;
    const uint32_t now = CFrameClock::gameTimeMs;
    const CVec3 at = object->GetPosition();
    uint32_t& flags = static_cast<CObjectEntity*>(object)->objectFlags;

    bool hidden = false;
    if (IsPickupModelId(model, ms_models.camerapickup)) {
        // A camera pickup skips IsHidden and is visible only in the photo camera mode. In other
        // modes a corona can mark its place, if effects quality is below 5 or a vision mode is on.
        hidden = CGameCamera::GetActiveMode() != kPickupPhotoCameraMode;
        if (hidden && (CFxSystem::GetEffectsQuality() < 5 || CPostProcessing::IsVisionModeOn())) {
            // Drawn anew for each request, which makes the glow flicker; green and blue stay at
            // 0.7 of the red, so the tint does not change.
            const float red = 100.0f + static_cast<float>(GameRandom() % 50);
            // 8192 ms times the factor is close to 2 pi, so the sine wraps without a visible jump.
            // The corona's size swings between about 2.6 and 10.
            const float t = static_cast<float>(now % 8192) * 0.0007666016f;
            CCoronaRegistry::RequestCorona(PickupCoronaOwner(object), nullptr, PickupGlowByte(red),
                                           PickupGlowByte(0.7f * red), PickupGlowByte(0.7f * red), 255, at, 1,
                                           (std::sin(t) + 1.7f) * 3.7f, 100.0f, 0.0f, 1.5f, 15.0f);
        }
    } else {
        hidden = CPickup::IsHidden(pickup);
    }
    if (hidden) {
        flags |= kObjectHidden;
        return;
    }
    // The flag persists on the object, so it has to be taken off again once the reason for hiding
    // is gone.
    flags &= ~kObjectHidden;

    // Kept squared to compare with 14 * 14; the root is taken later, just for texts that are
    // really queued.
    const float cameraDistSq = CPickupManager::GroundDistSq(CGameCamera::GetPosition(), at);
    if (((flags & (kObjectShowsPrice | kObjectShowsText)) || object->pickupAmount || object->pickupValue) &&
        ms_textCount < kMaxTexts && cameraDistSq < kPickupTextRange * kPickupTextRange) {
        CVec3 screen;
        float sizeX = 0.0f, sizeY = 0.0f;
        if (ProjectWorldToScreen(at + CVec3(0.0f, 0.0f, 0.7f), &screen, &sizeX, &sizeY, 1, 1)) {
            // The entry is claimed after the projection succeeds, so an object off the screen uses
            // up no place in the queue.
            CPickupText& entry = ms_texts[ms_textCount++];
            const PickupIconColourRange& colour = PickupIconColour(IconIndexOf(model));
            entry.x = screen.x;
            entry.y = screen.y;
            entry.sizeY = sizeY;
            entry.r = colour.r;
            entry.g = colour.g;
            entry.b = colour.b;
            // Fades evenly with distance: full at 0, 127 at 7 units and 0 at 14.
            entry.alpha = PickupGlowByte((1.0f - std::sqrt(cameraDistSq) / kPickupTextRange) * 255.0f);
            // The object stores its price in fives: a pickupValue of 100 is shown as $500.
            entry.price = object->pickupValue * 5;
            // Entries are reused from frame to frame, so an old text pointer must be wiped for
            // pickups that set none.
            entry.text = nullptr;
            entry.numberTokens = false;
            const bool forSale = IsPickupModelId(model, ms_models.propertyForSale);
            if (forSale || IsPickupModelId(model, ms_models.propertyLocked)) {
                entry.text = CTextTable::Lookup(HelpKeyOf(pickup));
                // Only the for-sale text is passed through the number tokens when drawn; the
                // locked one is drawn as looked up.
                entry.numberTokens = forSale;
            }
        }
    }

    float scale = 1.0f;
    if (model == kPickupSpinModel362) {
        scale = 1.2f;
    } else if (const CModelDef* def = object->GetModel(); def && def->colShape) {
        const CBoundingBox& box = def->colShape->box;
        const float extent = std::max({box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z});
        // A model without a size keeps its own scale.
        if (extent > 0.0f) {
            // Small models are enlarged by 60 percent of what would bring their longest side to
            // 1.2; larger ones are never shrunk. A longest side of 0.4 gives s = 3 and a scale of
            // 2.2, a side of 2 gives s = 0.6 and a scale of 1.
            const float s = 1.2f / extent;
            scale = s < 1.0f ? 1.0f : 1.0f + (s - 1.0f) * 0.6f;
        }
    }
    // About one turn in 2048 ms. The angle depends on the clock alone, so pickups handled here
    // turn in step.
    SpinPickupObject(object, static_cast<float>(now % 2048) * 0.0030566407f, scale);
}

void CPickupManager::AnimatePackageObject(CWorldEntity* object)
{
    const uint32_t now = CFrameClock::gameTimeMs;
    const float d = std::sqrt(CPickupManager::DistSq(CGameCamera::GetPosition(), object->GetPosition()));
    if (d < kPickupTextRange) {
        // One pulse lasts 2048 ms, shifted by the object's phase.
        const float p = std::sin(static_cast<float>((now + PickupObjectPhase(object)) % 2048) * 0.0030664064f);
        // The sine is mapped to 0 to 1 and multiplied by nearness: at 7 units the peak is 127, at
        // the camera 255. One byte for the three channels makes the glow white to grey.
        const uint8_t b = PickupGlowByte((kPickupTextRange - d) * (0.5f * p + 0.5f) / kPickupTextRange * 255.0f);
        PickupGlow(object, b, b, b, 40.0f);
    }
    // One turn takes 4096 ms, half the speed of the money.
    SpinPickupObject(object, static_cast<float>(now % 4096) * 0.0015283204f, 1.0f);
}

void CPickupManager::AnimateMoneyObject(CWorldEntity* object)
{
    // Scale 1 keeps the model's own size, unlike the enlargement in PrepareObjectDraw.
    SpinPickupObject(object, static_cast<float>(CFrameClock::gameTimeMs % 2048) * 0.0030566407f, 1.0f);
}

void CPickupManager::AnimateGlowingObject(CWorldEntity* object)
{
    constexpr float kRange = 20.0f;
    const uint32_t now = CFrameClock::gameTimeMs;
    const float d = std::sqrt(CPickupManager::DistSq(CGameCamera::GetPosition(), object->GetPosition()));
    if (d < kRange) {
        // Pulses about twice a second, four times as fast as a package.
        const float p = std::sin(static_cast<float>((now + PickupObjectPhase(object)) % 512) * 0.012265625f);
        // The peak is 64 right at the camera and falls to 0 at 20 units. It goes into red alone,
        // which makes a dim red glow.
        const uint8_t b = PickupGlowByte((kRange - d) * (0.5f * p + 0.5f) / kRange * 64.0f);
        PickupGlow(object, b, 0, 0, 60.0f);
    }
    SpinPickupObject(object, static_cast<float>(now % 1024) * 0.0061132815f, 1.0f);
}

// ---- texts ----

void CPickupManager::DrawTexts()
{
    for (int32_t i = 0; i < ms_textCount; ++i) {
        const CPickupText& entry = ms_texts[i];
        // Holds the text that is built for this entry, so it must stay alive until DrawString
        // below has used it.
        uint16_t buffer[CScreenMessages::kBufferChars];
        const uint16_t* text = entry.text;
        // A price wins over a text, and an entry with neither is skipped.
        if (entry.price != 0) {
            char digits[16];
            std::snprintf(digits, sizeof(digits), "$%d", entry.price);
            AsciiToWide(digits, buffer);
            text = buffer;
        } else if (!text) {
            continue;
        } else if (entry.numberTokens) {
            CScreenMessages::FillNumberTokens(text, 0, 0, 0, 0, 0, 0, buffer);
            text = buffer;
        }
        const float width = static_cast<float>(renderWidth);
        CTextRenderer::SetProportionalSpacing(1);
        CTextRenderer::SetBox(0, 0);
        // Grows with the projected size up to a cap set by the screen width: at 640 wide, a sizeY
        // of 15 gives 0.5, and 30 or more gives 1.
        CTextRenderer::SetTextScale(std::min(entry.sizeY / 30.0f, width / 640.0f));
        CTextRenderer::SetAlignment(0);
        CTextRenderer::SetCentreWidth(width);
        CTextRenderer::SetTextColour(CColourRgba(entry.r, entry.g, entry.b, entry.alpha));
        CTextRenderer::SetTypeface(3);
        CTextRenderer::DrawString(text, entry.x, entry.y);
    }
    // Empties the queue for the next frame. Without this, old texts would be drawn again and
    // PrepareObjectDraw would stop adding once kMaxTexts is reached.
    ms_textCount = 0;
}

// ---- drops ----

void CPickupManager::DropMoneyOnDeath(CPedEntity* ped)
{
    if (!CContentOptions::AllowsGore())
        return;
    // Police officers, medics and firefighters keep their money.
    if (ped->pedType == 6 || ped->pedType == 18 || ped->pedType == 19)
        return;
    // A mission ped drops money only when that is explicitly allowed, while noMoneyDrop forbids it
    // for any ped.
    if ((ped->creatorKind == PED_CREATOR_MISSION && !ped->moneyDropAllowed) || ped->noMoneyDrop)
        return;
    // Less than 10 is not worth a pickup and stays with the ped.
    if (ped->money < 10)
        return;
    const CVec3 at = ped->GetPosition();
    CreateMoneyPickups(ped->money, at.x, at.y, at.z);
    // Zeroed so that a second call for the same ped drops nothing.
    ped->money = 0;
}

void CPickupManager::DropWeaponsOnDeath(CPedEntity* ped)
{
    // Either flag ends the call before the removal at the bottom, so the ped keeps its weapons.
    if (ped->noWeaponDrop[0] || ped->noWeaponDrop[1])
        return;
    for (const CWeaponInstance& weapon : ped->weapons) {
        const int32_t type = static_cast<int32_t>(weapon.weaponType);
        // Skips type 0, type 40 and firearms without ammunition. A melee weapon passes with no
        // ammunition.
        if (type == 0 || type == 40 || (weapon.ammoTotal <= 0 && !weapon.IsMelee()))
            continue;
        const int32_t model = CWeaponData::Get(type, 1).modelId1;
        if (model < 0)
            continue;
        float x = 0.0f, y = 0.0f, z = 0.0f;
        // Found anew for each weapon, so several weapons spread around the body.
        FindDropPointNear(ped, &x, &y, &z);
        z += 0.3f;
        // Capped at half the default ammunition: with a default of 60, a total of 500 leaves 30
        // and a total of 12 leaves 12. A negative total counts as 0.
        const uint32_t amount =
            static_cast<uint32_t>(std::clamp(weapon.ammoTotal, 0, static_cast<int32_t>(DefaultAmmo(type) / 2)));
        const CVec3 at(x, y, z);
        bool merged = false;
        // A kind 4 pickup of the same model within 5.5 units takes the ammunition, which keeps a
        // fight from filling the pickup slots with duplicates.
        for (CPickup& p : ms_pickups)
            if (p.kind == 4 && p.model == model && CPickupManager::DistSq(p.GetPosition(), at) < 5.5f * 5.5f) {
                p.amount += amount;
                merged = true;
                break;
            }
        if (!merged)
            CreatePickup(model, ped->missionWeaponDrop ? 22 : 4, amount, 0, 0, nullptr, x, y, z);
    }
    // Comes after the loop because the loop reads the weapons that this call takes away.
    ped->RemoveAllWeapons();
}

// Makes up to 32 random tries on a circle of radius 1.5 around the point, with strict demands at
// first and looser ones later. If none succeeds, the result is the point itself raised by 0.4, so
// the outputs are set in any case.
void CPickupManager::FindDropPoint(float x, float y, float z, float* outX, float* outY, float* outZ)
{
    const CVec3 start(x, y, z + 0.3f);
    const CPedEntity* player = CPlayerRecord::Get(-1).ped;
    for (int32_t attempt = 0; attempt < 32; ++attempt) {
        // A random byte becomes a direction: 64 is a quarter turn, which puts the try 1.5 along
        // +x.
        const float angle = static_cast<float>(GameRandom() & 0xFF) * kPickupByteToRadians;
        const float px = x + 1.5f * std::sin(angle), py = y + 1.5f * std::cos(angle);
        uint8_t found = 0;
        const float ground = CWorldGrid::GroundHeightBelow(&found, nullptr, px, py, z);
        // No ground below the spot uses up the try.
        if (!found)
            continue;
        const CVec3 candidate(px, py, ground + 0.5f);
        // The first 17 tries must also keep 2 units from the player and 1.3 from existing pickups.
        // After that a crowded spot is better than none.
        if (attempt <= 16) {
            if (player && CPickupManager::GroundDistSq(player->GetPosition(), candidate) < 2.0f * 2.0f)
                continue;
            bool crowded = false;
            for (const CPickup& p : ms_pickups)
                if (p.kind != 0 && CPickupManager::DistSq(p.GetPosition(), candidate) < 1.3f * 1.3f) {
                    crowded = true;
                    break;
                }
            if (crowded)
                continue;
        }
        // The line is carried 0.4 past the candidate so that a spot right against a wall is
        // refused too. The length test avoids a division by zero.
        CVec3 beyond = candidate - start;
        const float length = beyond.Length();
        beyond = length > 0.0f ? candidate + beyond * (0.4f / length) : candidate;
        // Switches off two of the line test's flags from attempt 16 on, so fewer things can block
        // the later tries.
        const bool movers = attempt < 16;
        if (!CWorldGrid::IsLineClear(start, beyond, true, movers, false, movers, false))
            continue;
        // For the first 17 tries a sphere of radius 1.2 around the spot must touch nothing either.
        if (attempt <= 16 && CWorldGrid::FindSphereContact(nullptr, false, true, true, true, false, false, candidate.x,
                                                           candidate.y, candidate.z, 1.2f))
            continue;
        *outX = candidate.x;
        *outY = candidate.y;
        *outZ = candidate.z;
        return;
    }
    *outX = x;
    *outY = y;
    *outZ = z + 0.4f;
}

void CPickupManager::FindDropPointNear(const CWorldEntity* entity, float* outX, float* outY, float* outZ)
{
    const CVec3& at = entity->GetPosition();
    FindDropPoint(at.x, at.y, at.z, outX, outY, outZ);
}

// ---- collectables ----

void CPickupManager::CollectOyster() { CollectPickupOfSeries(kPickupStatOysters, kPickupStatOystersTotal, "OY_ONE", "OY_ALL"); }

void CPickupManager::CollectHorseshoe()
{
    // A series without a total adds nothing to the progress.
    const float total = CStatTracker::ReadValue(kPickupStatHorseshoesTotal);
    // Shares 1000 points evenly over the series: with a total of 50, each horseshoe adds 20.
    if (total != 0.0f)
        CStatTracker::AddValue(kPickupStatHorseshoeProgress, 1000.0f / total);
    CollectPickupOfSeries(kPickupStatHorseshoes, kPickupStatHorseshoesTotal, "HO_ONE", "HO_ALL");
}

void CPickupManager::PhotographSnapshot()
{
    // Without a field of view nothing is in reach.
    const float fov = CGameCamera::GetViewFieldOfView();
    // Written as a negation so that a value that is not a number is turned away as well, before
    // the division below.
    if (!(fov > 0.0f))
        return;
    const CVec3& camera = CGameCamera::GetPosition();
    int32_t best = -1;
    // Reach grows as the view narrows: 20 units at a field of view of 90, 60 units at 30.
    float bestDistance = 90.0f / fov * 20.0f;
    for (int32_t i = 0; i < kCount; ++i) {
        const CPickup& p = ms_pickups[i];
        if (p.kind != kPickupPhotoTargetKind)
            continue;
        const CVec3 at = p.GetPosition();
        const float d = std::sqrt(CPickupManager::DistSq(camera, at));
        // The limit shrinks with each hit, so the nearest target in view wins and one photograph
        // takes one pickup at most.
        if (d < bestDistance && CGameCamera::SphereInView(at, 0.2f)) {
            best = i;
            bestDistance = d;
        }
    }
    if (best < 0)
        return;
    // The pickup is cleared before it is counted, so the next photograph cannot count it again.
    Clear(ms_pickups[best], best);
    CollectPickupOfSeries(kPickupStatPhotos, kPickupStatPhotosTotal, "SN_ONE", "SN_ALL");
}
