/*
 * Draws the HUD's crosshair, names, messages and script texts in two passes and holds the state
 * behind them. Setters store a requested name or copy a text into its slot; the draw methods then
 * advance timers and fades by the frame time as they draw, so an item whose draw method is not
 * called stands still. Draw runs the earlier pass and DrawLate the later one, with the script
 * engine deciding in which of them the brief and big message 4 appear. The items also push each
 * other aside: a message fades out both names, and a filled slot can hold back other slots.
 * Positions are given in a 640 by 448 design space and scaled to the screen.
 */
#include "Code/hud/HudDisplay.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/ZoneMap.h"
#include "Code/camera/GameCamera.h"
#include "Code/frontend/FrontEndOptions.h"
#include "Code/frontend/MenuManager.h"
#include "Code/gameplay/GangWarManager.h"
#include "Code/gameplay/GarageManager.h"
#include "Code/gameplay/InteriorLinkMarkers.h"
#include "Code/gameplay/OnscreenCounters.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/hud/RadarMap.h"
#include "Code/hud/HelpWidget.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/hud/MenuBoxes.h"
#include "Code/hud/TextRenderer.h"
#include "Code/hud/TouchControls.h"
#include "Code/hud/TouchWidget.h"
#include "Code/input/ControlPad.h"
#include "Code/input/InputDevices.h"
#include "Code/objects/WeaponData.h"
#include "Code/ai/PedMind.h"
#include "Code/hud/TextTable.h"
#include "Code/peds/PedSpawner.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/render/TextureDatabase.h"
#include "Code/scene/SgTexture.h"
#include "Code/tasks/UseGunTask.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/render/EmuState.h"
#include "Code/render/SceneUtils.h"
#include "Code/render/TextureDictPool.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/CutscenePlayer.h"
#include "Code/script/ScriptEngine.h"
#include "Code/vehicles/VehicleEntity.h"
#include "OS/OsDevice.h"
#include "online/ScreenShape.h"

namespace {

// The order matters: the draw methods pass plain indices, such as 3 for zone names, 1 for vehicle
// names and 7 for most big messages.
const CColourRgba kHudColours[CHudColours::kCount] = {
    {180, 25, 29, 255},   {54, 104, 44, 255},   {50, 60, 127, 255},   {172, 203, 241, 255},
    {100, 156, 204, 255}, {255, 255, 255, 255}, {0, 0, 0, 255},       {144, 98, 16, 255},
    {168, 110, 252, 255}, {150, 150, 150, 255}, {104, 15, 17, 255},   {38, 71, 31, 255},
    {226, 192, 99, 255},  {74, 90, 107, 255},   {20, 25, 200, 255},   {255, 255, 0, 255},
};

// Indices are the callers' own constants; one out of range reads entry 0.
const CColourRgba& Entry(int32_t index) { return kHudColours[index >= 0 && index < CHudColours::kCount ? index : 0]; }

} // namespace

CColourRgba CHudColours::GetColour(int32_t index) { return Entry(index); }

CColourRgba CHudColours::GetColourWithAlpha(int32_t index, uint8_t alpha)
{
    // A copy is changed, so the shared palette entry keeps its own alpha.
    CColourRgba colour = Entry(index);
    colour.a = alpha;
    return colour;
}

uint32_t CHudColours::GetPacked(int32_t index)
{
    const CColourRgba& c = Entry(index);
    // Red ends up in the top byte and alpha is fixed at 255, so {180, 25, 29} becomes 0xB4191DFF.
    // The casts come before the shifts because a red of 128 or more would not fit a signed int.
    return static_cast<uint32_t>(c.r) << 24 | static_cast<uint32_t>(c.g) << 16 | static_cast<uint32_t>(c.b) << 8 | 255u;
}


CScreenSprite CHudDisplay::sprites[kSpriteCount];
uint8_t CHudDisplay::showPlayerMarkers = 0;
uint8_t CHudDisplay::showTargetInfo = 0;

namespace {

float ScreenW() { return static_cast<float>(renderWidth); }
float ScreenH() { return static_cast<float>(renderHeight); }
float DesignX(float x) { return x * ScreenW() / 640.0f; }
float DesignY(float y) { return y * ScreenH() / 448.0f; }
// Text scales follow the height alone: 1.2 on an 896-row screen becomes 2.4.
void SetScale(float s) { CTextRenderer::SetTextScale(s * ScreenH() / 448.0f); }
bool SlotEmpty(int32_t style) { return CHudDisplay::bigMessages[style][0] == 0; }

bool PhotoFlashRunning() { return CWeaponData::photoFlash != 0; }

bool CameraFadeBusy() { return CGameCamera::IsFadeActive() || CGameCamera::GetFadeState() == 2; }

int32_t TextLength(const uint16_t* text, int32_t limit)
{
    // The limit is tested before the character is read. Callers pass the buffer size less one,
    // which leaves room for the terminator, and rule out null themselves.
    int32_t n = 0;
    while (n < limit && text[n])
        ++n;
    return n;
}

void PlainTextSettings(int32_t typeface, int32_t outline, CColourRgba colour)
{
    CTextRenderer::SetProportionalSpacing(1);
    CTextRenderer::SetBox(0, 0);
    CTextRenderer::SetFullJustify(0);
    CTextRenderer::SetTypeface(typeface);
    CTextRenderer::SetOutlineSize(outline);
    CTextRenderer::SetTextColour(colour);
    // The shadow takes the text's alpha so that both fade together. Scale, alignment and wrapping
    // are left to the caller.
    CTextRenderer::SetShadowColour({0, 0, 0, colour.a});
}

// Advances a name's fade and state by ms; camera fades hold a place name (vehicle names ignore them).
uint8_t StepName(int32_t& state, const uint32_t& time, int32_t& fade, const uint16_t*& shown, const uint16_t* requested,
                 uint32_t ms, bool followFades)
{
    const int32_t step = static_cast<int32_t>(ms);
    const bool fadeBusy = followFades && CameraFadeBusy();
    const bool fullyFaded = followFades && CGameCamera::GetFadeState() == 2;
    // State 0 is off, 1 fully shown, 2 fading in, 3 fading out, and 4 fading out an old name to
    // make way for the requested one. The caller advances the time; only the fade and the state
    // move here.
    switch (state) {
    case 1:
        fade = CHudDisplay::kNameFadeUnits;
        if (time > CHudDisplay::kNameShowMs)
            state = 3;
        break;
    case 2:
        // With the screen fully faded the name skips its fade-in, and state 3 then holds it at
        // full strength until the camera fade is over.
        if (fullyFaded) {
            state = 3;
            fade = CHudDisplay::kNameFadeUnits;
        } else if (!fadeBusy) {
            fade += step;
            if (fade > CHudDisplay::kNameFadeUnits) {
                fade = CHudDisplay::kNameFadeUnits;
                state = 1;
            }
        }
        break;
    case 3:
        if (fullyFaded) {
            fade = CHudDisplay::kNameFadeUnits;
        } else if (!fadeBusy) {
            fade -= step;
            if (fade < 0) {
                fade = 0;
                state = 0;
            }
        }
        break;
    // The swap waits until the old name is invisible, and takes whatever is requested at that
    // moment, so a request that changes during the fade needs no extra step.
    case 4:
        fade -= step;
        if (fade < 0) {
            fade = 0;
            state = 2;
            shown = requested;
        }
        break;
    default:
        break;
    }
    // Maps the fade onto 0 to 255; half of kNameFadeUnits gives 127.
    return static_cast<uint8_t>(static_cast<float>(fade) / CHudDisplay::kNameFadeUnits * 255.0f);
}

} // namespace

// A timeStep of 1 is a fiftieth of a second, so 1 gives 20 ms. Fractions are cut: 1.667 gives 33.
uint32_t CHudDisplay::FrameMs() { return static_cast<uint32_t>(CFrameClock::timeStep / 50.0f * 1000.0f); }

void CHudDisplay::Initialise()
{
    // The zone name's shown text and fade are not reset here; DrawZoneName sets both when a name
    // starts from state 0.
    zoneNameRequested = zoneNameSeen = nullptr;
    zoneNameState = 0;
    zoneNameTime = 0;
    vehicleNameRequested = vehicleNameSeen = vehicleNameShown = nullptr;
    vehicleNameState = 0;
    vehicleNameTime = 0;
    vehicleNameFade = 0;
    messageText[0] = 0;
    for (int32_t i = 0; i < kStyles; ++i) {
        bigMessageBusy[i] = 0.0f;
        bigMessages[i][0] = 0;
        // Style 5 compares new text with this copy, so an empty one makes the first text start its
        // animation from the beginning.
        bigMessagesPrevious[i][0] = 0;
    }
    radarHidden = vehicleNameHidden = zoneNameHidden = keepTimersWithStyle4 = 0;
    style5Phase = 0;
    style5Counter = 0;
    style5Sweep = 0.0f;
    style5Pause = 0.0f;
    flashingItem = -1;
    drawBlipMarkers = 1;
    hudFlag = 1;
}

void CHudDisplay::Shutdown()
{
    for (CScreenSprite& sprite : sprites)
        sprite.Delete();
    // The texture dictionary pool may not exist at this point, and the "hud" slot may be absent
    // from it; both cases are passed over.
    if (CTextureDictPool::IsCreated()) {
        const int32_t slot = CTextureDictPool::FindSlot("hud");
        if (slot >= 0)
            CTextureDictPool::RemoveSlot(slot);
    }
}

void CHudDisplay::ClearMessages(bool keepSome)
{
    // zoneNameSeen is left alone, so asking for the same zone text again right after this does not
    // show it a second time. Vehicle names differ: DrawVehicleName forgets the seen name once the
    // request is null.
    zoneNameRequested = zoneNameShown = nullptr;
    zoneNameState = 0;
    zoneNameTime = 0;
    zoneNameFade = 0;
    vehicleNameRequested = vehicleNameShown = nullptr;
    vehicleNameState = 0;
    vehicleNameTime = 0;
    vehicleNameFade = 0;
    messageText[0] = 0;
    for (int32_t i = 0; i < kStyles; ++i) {
        // A message whose animation has begun is allowed to finish; DrawBigMessage marks styles 0
        // to 2 busy in this way.
        if (bigMessageBusy[i] != 0.0f)
            continue;
        if (keepSome && (i == 1 || i == 4))
            continue;
        bigMessages[i][0] = 0;
    }
}

void CHudDisplay::SetZoneName(const uint16_t* text, bool force)
{
    // An unforced request is dropped, not postponed, while a name is still in its cycle or the
    // current area is not 0.
    if (!force && (zoneNameState != 0 || currentArea != 0))
        return;
    // Only the pointer is kept. The text must outlive its display, and DrawZoneName recognises a
    // new name by a changed pointer, not by its characters.
    zoneNameRequested = text;
}

void CHudDisplay::SetMessage(const uint16_t* text)
{
    // Null counts as an empty text and clears the message; a long text is cut to fit the buffer.
    const int32_t n = text ? TextLength(text, kMessageChars - 1) : 0;
    std::copy(text, text + n, messageText);
    messageText[n] = 0;
}

void CHudDisplay::SetBigMessage(const uint16_t* text, int32_t style)
{
    // A busy slot refuses new text, so a running animation cannot have its words changed midway.
    if (style < 0 || style >= kStyles || bigMessageBusy[style] != 0.0f)
        return;
    const int32_t n = text ? TextLength(text, kSlotChars - 1) : 0;
    uint16_t* slot = bigMessages[style];
    for (int32_t i = 0; i < n; ++i) {
        slot[i] = text[i];
        // A differing character restarts the style 5 animation and cancels its pause. A script can
        // therefore set the same text every frame without holding the animation at its start.
        if (style == 5 && slot[i] != bigMessagesPrevious[5][i]) {
            style5Phase = 0;
            style5Pause = 0.0f;
        }
        if (style == 5)
            bigMessagesPrevious[5][i] = slot[i];
    }
    slot[n] = 0;
    if (style == 5)
        bigMessagesPrevious[5][n] = 0;
}

void CHudDisplay::ClearOutcomeMessages()
{
    // Unlike ClearMessages, this ends styles 0 and 2 even in the middle of their animation.
    bigMessages[0][0] = 0;
    bigMessages[2][0] = 0;
    bigMessageBusy[0] = 0.0f;
    bigMessageBusy[2] = 0.0f;
}

void CHudDisplay::ShowHelp(const char* key, const uint16_t* text, bool, bool isLong, bool remember, int32_t actionCode)
{
    // A null text closes the current help message with its fade. The brief below is recorded
    // whether or not a help widget exists.
    if (CHelpWidget* help = CHelpWidget::InSlot()) {
        if (text)
            help->AddMessage(text, isLong, 0, actionCode, 0.0f, 0.0f);
        else
            help->Clear(false);
    }
    if (remember)
        CScreenMessages::RememberBrief(key, text, -1, -1, -1, -1, -1, -1, nullptr);
}

bool CHudDisplay::IsHelpShown(const uint16_t* text)
{
    const CHelpWidget* help = CHelpWidget::InSlot();
    return help && text && help->IsQueued(text);
}

void CHudDisplay::ShowStatChange(bool increase, int32_t statId, float statChange, float statMaximum)
{
    // The sign is the whole text of a notice, and the help widget later reads it back to choose
    // the colour of the change.
    static const uint16_t kPlus[2] = {'+', 0};
    static const uint16_t kMinus[2] = {'-', 0};
    if (CHelpWidget* help = CHelpWidget::InSlot())
        help->AddMessage(increase ? kPlus : kMinus, false, statId, 0, statChange, statMaximum);
}

void CHudDisplay::Draw()
{
    if (PhotoFlashRunning() || MenuManager::IsOpen() || CFrameClock::frameCounter == 0)
        return;
    SgRenderStateSet(9, 1);
    SgRenderStateSet(12, 0);
    SgRenderStateSet(14, 0);
    SgRenderStateSet(10, 5);
    SgRenderStateSet(11, 6);
    SgRenderStateSet(12, 1);
    SgRenderStateSet(9, 2);
    SgRenderStateSet(2, 3);
    SgRenderStateSet(1, 0);
    SgRenderStateSet(7, 1);
    SgRenderStateSet(29, 5);
    SgRenderStateSet(30, 0);

    // Cinema borders remove the crosshair, names, radar and blip markers, but the messages further
    // down are still drawn.
    const bool borders = CGameCamera::cinemaBorders;
    if (!borders) {
        DrawCrosshair();
        if (!vehicleNameHidden)
            DrawVehicleName();
        // playerInfoHeld still has its earlier value here, as it is refreshed only in the radar
        // part below.
        if (!playerInfoHeld && COnscreenCounters::anythingShown && (SlotEmpty(4) || keepTimersWithStyle4) &&
            !CGarageManager::IsMessagePending())
            CTouchControls::IsWidgetReleased(176, nullptr, 2);
    }
    if (!radarHidden && !borders) {
        CControlPad* pad = CControlPad::ForPlayer(0);
        pad->IsWeaponWidgetReleased();
        playerInfoHeld = pad->IsWeaponIconHeld() ? 1 : 0;
        if (playerInfoHeld)
            CTouchControls::IsWidgetReleased(183, nullptr, 2);
        DrawRadar();
    }
    if (drawBlipMarkers && !borders)
        CRadarMap::PlaceBlipMarkers();
    // During a user pause the items above are still drawn, but the texts below are neither drawn
    // nor advanced.
    if (CFrameClock::userPause.load(std::memory_order_relaxed))
        return;

    EmuSetBrighten(1);
    // A text in slot 0 hides menus and script texts here, and the script texts of the late pass
    // too.
    if (SlotEmpty(0)) {
        if (CMenuBoxes::count > 0)
            CMenuBoxes::DrawAndProcess(CMenuBoxes::kDrawAll);
        DrawScriptTexts(1);
    }
    // Pass 1 draws the message here and pass 0 in DrawLate, so it appears, and its side effects
    // run, no more than once a frame.
    if (CScriptEngine::briefPass == 1)
        DrawMessage();
    if (CScriptEngine::bigMessage4Pass == 1)
        DrawBigMessage(4);
    // The list is the painting order: where texts overlap, the later style lies on top. Style 1 is
    // left to DrawLate, and style 4 has its own pass switch.
    for (int32_t style : {6, 7, 3, 5, 0, 2})
        DrawBigMessage(style);
    EmuSetBrighten(0);
}

void CHudDisplay::DrawLate()
{
    SgRenderStateSet(9, 1);
    SgRenderStateSet(2, 3);
    SgRenderStateSet(12, 0);
    if (CFrameClock::userPause.load(std::memory_order_relaxed) || PhotoFlashRunning())
        return;

    EmuSetBrighten(1);
    // In vehicles of kind 3 or 4 the zone name is left out. As its timer runs only inside
    // DrawZoneName, a name held back here or by a vehicle name resumes where it stopped.
    const CVehicleEntity* vehicle = CPlayerRecord::GetVehicle(-1, false);
    const bool inAircraft = vehicle && (vehicle->vehicleKind == 3 || vehicle->vehicleKind == 4);
    if (!CCutscenePlayer::cutsceneRunning && !MenuManager::IsOpen() && !inAircraft &&
        !CGameCamera::cinemaBorders && !zoneNameHidden && vehicleNameState == 0)
        DrawZoneName();
    if (SlotEmpty(0))
        DrawScriptTexts(0);
    EmuSetBrighten(0);

    if (CControlPad::widgetDebugInput[1] && CInputDevices::GetActiveDeviceKind() != 2)
        CTouchControls::DrawDebugAll(CControlPad::widgetDebugInput[0] != 0);
    CTouchControls::DrawPass(1);

    // Skipping Process also stops the help timers, so a help text does not run out unseen during a
    // cutscene or a garage message.
    if (!CCutscenePlayer::IsProcessing() && !CGarageManager::IsMessagePending()) {
        if (CHelpWidget* help = CHelpWidget::InSlot())
            help->Process();
    }
    // The skip button once more, over the help box.
    if (CTouchWidget* skip = CTouchControls::GetWidget(41))
        skip->Draw();
    if (CScriptEngine::briefPass == 0)
        DrawMessage();
    DrawBigMessage(1);
    if (CScriptEngine::bigMessage4Pass == 0)
        DrawBigMessage(4);
}

namespace {

bool OneOf(int32_t value, std::initializer_list<int32_t> list)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The quadrant texture four times around (cx, cy) as white squares of side s, mirrored outward, each pushed out
// by the gaps.
void DrawQuadrants(const CScreenSprite& sprite, float cx, float cy, float s, float gapX, float gapY)
{
    const CColourRgba white{255, 255, 255, 255};
    // Texture coordinates of the corners top-left, top-right, bottom-left, bottom-right.
    const float plain[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    const float mirrorX[8] = {1, 0, 0, 0, 1, 1, 0, 1};
    const float mirrorY[8] = {0, 1, 1, 1, 0, 0, 1, 0};
    const float mirrorXY[8] = {1, 1, 0, 1, 1, 0, 0, 0};
    // Rectangles are passed as left, bottom, right, top, so the larger y comes first. With centre
    // (100, 100), side 10 and no gaps, this piece covers 90 to 100 both ways, and the others
    // mirror it across the centre.
    sprite.DrawQuadUV(cx - gapX - s, cy - gapY, cx - gapX, cy - gapY - s, white, plain);
    sprite.DrawQuadUV(cx + gapX, cy - gapY, cx + gapX + s, cy - gapY - s, white, mirrorX);
    sprite.DrawQuadUV(cx - gapX - s, cy + gapY + s, cx - gapX, cy + gapY, white, mirrorY);
    sprite.DrawQuadUV(cx + gapX, cy + gapY + s, cx + gapX + s, cy + gapY, white, mirrorXY);
}

// The rifle sight into four squares of a quarter of the side around (cx, cy).
void DrawFourPieceCrosshair(float cx, float cy, float side)
{
    // Each piece is a quarter of the side, so the whole sight spans half of it: a side of 64 gives
    // four squares of 16, 32 across.
    DrawQuadrants(CHudDisplay::sprites[CHudDisplay::kSpriteRifleSight], cx, cy, side / 4.0f, 0.0f, 0.0f);
}

} // namespace

void CHudDisplay::DrawCrosshair()
{
    const CPedEntity* ped = CPlayerRecord::GetPed(-1);
    if (!ped)
        return;
    const int32_t mode = CGameCamera::GetActiveMode();
    const int32_t weapon = ped->CurrentWeaponType();
    const int32_t crosshairMode = CScriptEngine::crosshairMode;

    bool scope = false;
    bool freeAim = false;
    // Two cases lead to a sight: scope modes use one fixed at the screen centre, free aim may use
    // a movable one. These camera modes need a weapon that is not melee.
    if (OneOf(mode, {7, 8, 34, 45, 46, 51}) && !ped->CurrentWeapon().IsMelee())
        scope = true;
    // In this mode the player's vehicle decides: just the two listed models have a sight, and
    // being on foot gives none.
    if (mode == 16) {
        const CVehicleEntity* vehicle = CPlayerRecord::GetVehicle(-1, false);
        scope = vehicle && (vehicle->m_modelIndex == 520 || vehicle->m_modelIndex == 425);
    }
    if (OneOf(mode, {39, 40, 42, 52})) {
        freeAim = true;
    } else if (OneOf(mode, {53, 55, 65})) {
        const CTask* gun = ped->mind ? ped->mind->UseGunTask() : nullptr;
        const bool lockedOn = gun && CTaskSimpleUseGun::TargetsWithFlag1(gun);
        // Free aim in these modes requires every condition at once: not attached to anything,
        // aiming, no locked target, neither of two ped states, and a weapon of type 22 to 33, 37
        // or 38. Mode 53 also waits for the camera transition to end.
        freeAim = !ped->attachedTo && ped->playerData && ped->playerData->aimingFlag && !lockedOn &&
                  ped->pedState != 57 && ped->pedState != 59 &&
                  ((weapon >= 22 && weapon <= 33) || weapon == 37 || weapon == 38) &&
                  !(mode == 53 && CGameCamera::transitionActive);
    }
    // A crosshair mode set by the script passes this test even when the player is not aiming.
    if (!scope && !freeAim && crosshairMode == 0)
        return;
    SgRenderStateSet(9, 2);
    SgRenderStateSet(8, 0);

    const float w = ScreenW(), h = ScreenH();
    if (freeAim && OneOf(mode, {53, 55, 65})) {
        const float cx = crosshairPosition[0] * w, cy = crosshairPosition[1] * h;
        // Only players get this far, because free aim in these modes required playerData; the cast
        // relies on that.
        const float f = static_cast<const CPlayerPedEntity*>(ped)->GetReticleSpread();
        if (f == 0.2f)
            CScreenSprite::DrawRect(cx - 1.0f, cy + 1.0f, cx + 1.0f, cy - 1.0f, {255, 255, 255, 255});
        // The side is 64 design units times the spread. With 896 rows and a spread of 0.5 that is
        // 64 pixels, or four pieces of 16.
        DrawFourPieceCrosshair(cx, cy, 64.0f * h / 448.0f * f);
    } else {
        const float cx = w / 2, cy = h / 2;
        const CScreenSprite* quadrant = nullptr;
        CScreenSprite scopeSprite;
        float size = 0.0f, gapX = 0.0f, gapY = 0.0f;
        if (OneOf(mode, {34, 41, 42, 45}) && crosshairMode != 2) {
            DrawFourPieceCrosshair(cx, cy, 64.0f * h / 448.0f);
        } else if (crosshairMode == 2 || weapon == 43 || weapon == 34) {
            const bool photo = weapon == 43 || crosshairMode == 2;
            if (CWeaponData::Get(weapon, ped->CurrentWeaponSkill()).modelId1 >= 1 || crosshairMode == 2) {
                if (TextureDatabase* db = TextureDatabase::GetByName("vrx3")) {
                    // The lookup needs the database to be active. Whether it already was is
                    // remembered, so that one in use elsewhere is not switched off afterwards.
                    const bool wasActive = std::find(TextureDatabase::active.begin(), TextureDatabase::active.end(),
                                                     db) != TextureDatabase::active.end();
                    TextureDatabase::Activate(db);
                    scopeSprite.texture = TextureDatabase::LookupTexture(photo ? "cameraCrosshair" : "SNIPERcrosshair");
                    // The local sprite holds its own reference to the texture while it is drawn.
                    if (scopeSprite.texture)
                        SgTextureAddRef(scopeSprite.texture);
                    if (!wasActive)
                        TextureDatabase::Deactivate(db);
                }
                quadrant = &scopeSprite;
                // This is the size of one quadrant, so the full picture is twice as wide. On a
                // 1920 by 1080 screen the photo frame has quadrants of 297 pixels, the scope 432.
                size = std::min(w, h) * (photo ? 0.275f : 0.4f);
            }
        } else if (OneOf(mode, {8, 16, 40, 51, 52})) {
            quadrant = &sprites[kSpriteRocketSight];
            size = std::min(w, h) * 0.04f;
            gapX = DesignX(20.0f);
            gapY = DesignY(20.0f);
        }
        if (quadrant) {
            if (mode == 7) {
                // Black outside the scope square, one pixel of overlap.
                const CColourRgba black{0, 0, 0, 255};
                // On a 1920 by 1080 screen a quadrant of 432 gives 528 to 1392 across and 108 to
                // 972 down; the four bars cover everything outside.
                const float l = cx - size, r = cx + size, t = cy - size, b = cy + size;
                CScreenSprite::DrawRect(0.0f, t + 1.0f, w, 0.0f, black);
                CScreenSprite::DrawRect(0.0f, h, w, b - 1.0f, black);
                CScreenSprite::DrawRect(0.0f, b, l + 1.0f, t, black);
                CScreenSprite::DrawRect(r - 1.0f, b, w, t, black);
            }
            SgRenderStateSet(6, 0);
            SgRenderStateSet(2, 3);
            quadrant->SetRenderTexture();
            DrawQuadrants(*quadrant, cx, cy, size, gapX, gapY);
            SgRenderStateSet(8, 1);
        }
    }
    SgRenderStateSet(10, 5);
    SgRenderStateSet(11, 6);
    // State 8 was switched off for the sight and has to be back on for whatever is drawn next.
    SgRenderStateSet(8, 1);
}

void CHudDisplay::DrawScriptTexts(int32_t pass)
{
    CScriptEngine::DrawScriptItems(pass);
    const float w = ScreenW(), h = ScreenH();
    for (const CScriptTextLine& line : CScriptEngine::textLines) {
        // An empty key marks an unused line. The layer says which pass a line belongs to, so each
        // is drawn in one of the two at most.
        if (!line.textKey[0] || line.layer != pass)
            continue;
        CTextRenderer::SetTextScale(line.DrawScale(h));
        CTextRenderer::SetTextColour(line.colour);
        CTextRenderer::SetFullJustify(line.fullJustify);
        // Right alignment wins when both flags are set, and a line with neither gets mode 1.
        CTextRenderer::SetAlignment(line.rightAlign ? 2 : line.leftAlign ? 0 : 1);
        CTextRenderer::SetWrapLimit(line.wrapX * w / 640.0f);
        CTextRenderer::SetCentreWidth(line.centreWidth * w / 640.0f);
        CTextRenderer::SetBox(line.box, 0);
        CTextRenderer::SetBoxColour(line.boxColour);
        CTextRenderer::SetProportionalSpacing(line.proportional);
        CTextRenderer::SetShadowColour(line.shadowColour);
        if (line.outline)
            CTextRenderer::SetOutlineSize(line.outline);
        else
            CTextRenderer::SetShadowOffset(line.shadowOffset);
        CTextRenderer::SetTypeface(line.font);
        // A key may fill its whole array without a terminator; the extra zeroed byte ends the copy
        // in that case.
        char key[sizeof line.textKey + 1] = {};
        std::memcpy(key, line.textKey, sizeof line.textKey);
        uint16_t text[CScreenMessages::kBufferChars];
        CScreenMessages::FillNumberTokens(CTextTable::Lookup(key), line.number1, line.number2, -1, -1, -1, -1, text);
        CTextRenderer::DrawString(text, line.x * w / 640.0f, line.y * h / 448.0f);
        // A line without an outline sets only its shadow, so an outline left over from this one
        // would show on it.
        CTextRenderer::SetOutlineSize(0);
    }
}

void CHudDisplay::DrawZoneName()
{
    if (!zoneNameRequested)
        return;
    const uint32_t ms = FrameMs();
    if (zoneNameRequested != zoneNameSeen) {
        switch (zoneNameState) {
        case 0:
            // A name starts from rest if names are on and the interior radar is off, or while an
            // entrance is being walked through or faded out. Otherwise it is still marked as seen
            // below and will not turn up later.
            if ((CScriptEngine::showNames && !CScriptEngine::interiorRadar) || CInteriorLinkMarkers::phase == CInteriorLinkMarkers::PHASE_WALKING_IN ||
                CInteriorLinkMarkers::phase == CInteriorLinkMarkers::PHASE_FADING_OUT) {
                zoneNameState = 2;
                zoneNameTime = 0;
                zoneNameFade = 0;
                zoneNameShown = zoneNameRequested;
                // The two names take turns: a starting zone name sends a vehicle name into its
                // fade-out, and DrawVehicleName does the same the other way round.
                if (vehicleNameState == 1 || vehicleNameState == 2)
                    vehicleNameState = 3;
            }
            break;
        case 1:
        case 2:
        case 3:
            // The fade value is kept, so the old name continues to fade from its present strength
            // instead of jumping.
            zoneNameState = 4;
            zoneNameTime = 0;
            break;
        case 4:
            zoneNameTime = 0;
            break;
        default:
            break;
        }
        zoneNameSeen = zoneNameRequested;
    }
    const uint8_t alpha =
        StepName(zoneNameState, zoneNameTime, zoneNameFade, zoneNameShown, zoneNameRequested, ms, true);
    // A message, or a running big message of style 1 or 2, drives the name into its fade-out,
    // which goes on unseen while the name is not drawn.
    if (messageText[0] || bigMessageBusy[1] != 0.0f || bigMessageBusy[2] != 0.0f) {
        zoneNameState = 3;
        return;
    }
    if (zoneNameState == 0 || !zoneNameShown)
        return;
    zoneNameTime += ms;

    CColourRgba colour = CHudColours::GetColourWithAlpha(3, alpha);
    // The zone's own colour counts only if all three channels are nonzero; {200, 0, 0} falls back
    // to the standard colour.
    if (const CZoneInfo* zone = CPedSpawner::zoneRecord;
        CGangWarManager::enabled && zone && zone->colourR && zone->colourG && zone->colourB)
        colour = CColourRgba(zone->colourR, zone->colourG, zone->colourB, alpha);
    const float w = ScreenW(), h = ScreenH();
    PlainTextSettings(0, 2, colour);
    SetScale(1.2f);
    CTextRenderer::SetAlignment(2);
    CTextRenderer::SetRightWrapLimit(DesignX(180.0f));
    const float x = std::min(w - DesignX(10.0f), w) - (IsExtraTallScreen() ? 100.0f : 0.0f);
    // The name sits 30 design units above the lower edge, or one line height if that is more, so a
    // tall line still fits. The height depends on the scale, which must be set first.
    const float y = std::min(h - DesignY(30.0f), h - CTextRenderer::GetLineHeight());
    CTextRenderer::DrawString(zoneNameShown, x, y);
    CTextRenderer::SetSlope(0.0f);
}

void CHudDisplay::DrawVehicleName()
{
    if (!vehicleNameRequested) {
        // No request means a complete reset. Forgetting the seen name lets the same vehicle name
        // appear again when it is next requested.
        vehicleNameState = 0;
        vehicleNameTime = 0;
        vehicleNameFade = 0;
        vehicleNameSeen = nullptr;
        return;
    }
    const uint32_t ms = FrameMs();
    if (vehicleNameRequested != vehicleNameSeen) {
        switch (vehicleNameState) {
        case 0:
            vehicleNameState = 2;
            vehicleNameTime = 0;
            vehicleNameFade = 0;
            vehicleNameShown = vehicleNameRequested;
            if (zoneNameState == 1 || zoneNameState == 2)
                zoneNameState = 3;
            break;
        case 1:
        case 2:
        case 3:
            vehicleNameState = 4;
            vehicleNameTime = 0;
            break;
        case 4:
            vehicleNameTime = 0;
            break;
        default:
            break;
        }
        vehicleNameSeen = vehicleNameRequested;
    }
    // The states are those of the zone name, but camera fades do not hold them up.
    const uint8_t alpha = StepName(vehicleNameState, vehicleNameTime, vehicleNameFade, vehicleNameShown,
                                   vehicleNameRequested, ms, false);
    if (messageText[0] || vehicleNameState == 0 || !vehicleNameShown)
        return;
    // Time advances before the names switch is tested, so with names turned off the cycle still
    // runs out, just invisibly.
    vehicleNameTime += ms;
    if (!CScriptEngine::showNames)
        return;
    const float w = ScreenW(), h = ScreenH();
    PlainTextSettings(2, 1, CHudColours::GetColourWithAlpha(1, alpha));
    SetScale(0.9f);
    CTextRenderer::SetAlignment(2);
    CTextRenderer::SetRightWrapLimit(0.0f);
    // The margin is 10 design units, or 5% of the width on an extra tall screen: at 1280 pixels 64
    // instead of 20, which puts the right edge at 1216.
    const float x = std::min(w - DesignX(10.0f), w - (IsExtraTallScreen() ? 0.05f * w : 0.0f));
    const float y = std::min(h - DesignY(20.0f), h - CTextRenderer::GetLineHeight());
    CTextRenderer::DrawString(vehicleNameShown, x, y);
}

void CHudDisplay::DrawMessage()
{
    // A style 2 text suppresses the message, except in a two-player game.
    if (!messageText[0] || (!SlotEmpty(2) && !CTwoPlayerGame::IsActive()))
        return;
    if (vehicleNameState != 0)
        vehicleNameState = 3;
    if (zoneNameState != 0)
        zoneNameState = 3;

    const float w = ScreenW(), h = ScreenH();
    CTextRenderer::SetBox(0, 0);
    CTextRenderer::SetBoxColour({0, 0, 0, 128});
    CTextRenderer::SetAlignment(0);
    CTextRenderer::SetProportionalSpacing(1);
    CTextRenderer::SetTypeface(1);
    CTextRenderer::SetTextColour({225, 225, 225, 255});
    CTextRenderer::SetShadowColour({0, 0, 0, 255});
    CTextRenderer::SetShadowOffset(2);
    CTextRenderer::SetOutlineSize(1);

    if (CGameCamera::cinemaBorders) {
        // Set even with subtitles turned off, so an unseen line is also dropped when the borders
        // open.
        messageInBorders = true;
        if (CFrontEndOptions::subtitles) {
            CTextRenderer::SetCentreWidth(w - DesignX(40.0f));
            CTextRenderer::SetTextScale((OsDeviceIsPhone() ? 1.02f : 0.85f) * h / 448.0f);
            const float border = CGameCamera::GetLetterboxHeight();
            const float t = IsExtraTallScreen() ? 0.05f : 0.0f;
            const float y = h - std::max(border, t * h);
            const float textHeight =
                CTextRenderer::GetLineHeight() * static_cast<float>(CTextRenderer::CountLines(messageText, w / 2, y));
            // A text lower than the usable border starts inside it; a taller one is moved up by
            // 1.1 times its height. With 1000 rows, a border of 120 and no extra margin, a text of
            // 80 starts at 880 and one of 150 at 715.
            CTextRenderer::DrawString(messageText, w / 2, border - t * h > textHeight ? y : y - 1.1f * textHeight);
        }
    } else {
        // A line last drawn inside the borders is not carried over into the open screen.
        if (messageInBorders) {
            messageInBorders = false;
            messageText[0] = 0;
            CTextRenderer::SetShadowOffset(0);
            return;
        }
        // The script supplies x and the width; the row stays fixed at 107 design units above the
        // lower edge.
        if (CScriptEngine::messagePositionSet) {
            CTextRenderer::SetCentreWidth(DesignX(CScriptEngine::messageWidth));
            SetScale(1.22f);
            CTextRenderer::DrawString(messageText, DesignX(CScriptEngine::messageX), h - DesignY(105.0f) - DesignY(2.0f));
        } else {
            float width = w - DesignX(280.0f);
            for (int32_t id : {180, 156}) {
                const CTouchWidget* widget = CTouchControls::GetWidget(id);
                // The width is replaced, not reduced further, so if both widgets are enabled the
                // second one decides.
                if (widget && widget->IsEnabled())
                    width = w - 2.5f * (widget->screenRect.right - widget->screenRect.left);
            }
            CTextRenderer::SetCentreWidth(width);
            SetScale(1.0f);
            // Width and scale must be set before the lines are counted. The text is placed from
            // the bottom, so additional lines grow upwards.
            const float textHeight = CTextRenderer::GetLineHeight() *
                                     static_cast<float>(CTextRenderer::CountLines(messageText, w / 2, 0.0f));
            CTextRenderer::DrawString(messageText, w / 2, h - textHeight - DesignY(25.0f));
        }
    }
    CTextRenderer::SetShadowOffset(0);
}

void CHudDisplay::DrawBigMessage(int32_t style)
{
    const float w = ScreenW(), h = ScreenH();
    const float ms = static_cast<float>(FrameMs());
    uint16_t* text = bigMessages[style];
    // Zero means not started. Styles 0 and 1 set it to 1 at the start and later count it up to 120
    // as their hold timer.
    float& busy = bigMessageBusy[style];
    switch (style) {
    case 0: {
        if (!text[0]) {
            busy = 0.0f;
            return;
        }
        PlainTextSettings(3, 2, CHudColours::GetColourWithAlpha(7, static_cast<uint8_t>(style0Alpha)));
        SetScale(1.8f);
        CTextRenderer::SetAlignment(0);
        CTextRenderer::SetCentreWidth(DesignX(590.0f));
        // The first call sets the start values and picks the row: lower if style 3 or 5 has text,
        // higher for two or more lines with slot 2 empty.
        if (busy == 0.0f) {
            style0Sweep = -60.0f;
            busy = 1.0f;
            style0Alpha = 0.0f;
            style0Y = h / 2 - DesignY(10.0f);
            if (!SlotEmpty(3) || !SlotEmpty(5))
                style0Y = h / 2 + DesignY(15.0f);
            else if (SlotEmpty(2) && CTextRenderer::CountLines(text, w / 2, h / 2 - DesignY(10.0f)) >= 2)
                style0Y = h / 2 - DesignY(25.0f);
        } else if (style0Sweep < w - 20.0f) {
            // The sweep is not used as a position here; it only measures time. At a width of 1280
            // it runs from -60 to 1260 in 4.4 s, while the alpha is full after 0.85 s.
            style0Sweep += 0.3f * ms;
            style0Alpha = std::min(style0Alpha + 0.3f * ms, 255.0f);
        } else {
            // Counting from 1 to 120 in fiftieths of a second holds the text for about 2.4 s more
            // before it fades.
            busy += CFrameClock::timeStep;
            if (busy >= 120.0f) {
                busy = 120.0f;
                style0Alpha = std::max(style0Alpha - 0.3f * ms, 0.0f);
                if (style0Alpha <= 0.0f) {
                    // Busy stays set here; the next call finds the slot empty and releases it for
                    // new text.
                    text[0] = 0;
                    return;
                }
            }
        }
        const uint8_t alpha = static_cast<uint8_t>(style0Alpha);
        CTextRenderer::SetTextColour(CHudColours::GetColourWithAlpha(7, alpha));
        CTextRenderer::SetShadowColour({0, 0, 0, alpha});
        CTextRenderer::DrawString(text, w / 2, style0Y);
        return;
    }
    case 1: {
        if (!text[0])
            return;
        // The first call only clears the way, dropping the zone name and closing the help message;
        // drawing begins with the next one.
        if (busy == 0.0f) {
            style1Sweep = -60.0f;
            busy = 1.0f;
            zoneNameState = 0;
            zoneNameFade = 0;
            if (CHelpWidget* help = CHelpWidget::InSlot())
                help->Clear(false);
            return;
        }
        if (style1Sweep < w - 20.0f) {
            style1Sweep += 0.3f * ms;
            style1Alpha = 255.0f;
        } else {
            busy += CFrameClock::timeStep;
            if (busy >= 120.0f) {
                // Alpha falls by 1 per millisecond, so the fade takes about a quarter of a second.
                // Text and busy are then cleared together, and the slot is free at once.
                style1Alpha = std::max(style1Alpha - ms, 0.0f);
                if (style1Alpha <= 0.0f) {
                    text[0] = 0;
                    busy = 0.0f;
                    return;
                }
            }
        }
        PlainTextSettings(3, 2, CHudColours::GetColourWithAlpha(7, static_cast<uint8_t>(style1Alpha)));
        SetScale(1.3f);
        CTextRenderer::SetAlignment(2);
        CTextRenderer::SetRightWrapLimit(0.0f);
        CTextRenderer::DrawStringAbove(text, std::min(w - DesignX(20.0f), w - (IsExtraTallScreen() ? 0.05f * w : 0.0f)),
                                       h - DesignY(115.0f));
        return;
    }
    case 2: {
        if (!text[0]) {
            busy = 0.0f;
            return;
        }
        if (busy == 0.0f) {
            busy = 1.0f;
            style2Alpha = 0.0f;
            if (vehicleNameState != 0)
                vehicleNameState = 0;
            if (zoneNameState != 0)
                zoneNameState = 0;
            return;
        }
        // Full strength is reached after about 640 ms, and nothing here ends the message: it stays
        // until its slot is emptied, as ClearOutcomeMessages does.
        style2Alpha = std::min(style2Alpha + 0.4f * ms, 255.0f);
        PlainTextSettings(0, 3, CHudColours::GetColourWithAlpha(5, static_cast<uint8_t>(style2Alpha)));
        SetScale(2.1f);
        CTextRenderer::SetAlignment(0);
        CTextRenderer::DrawStringAbove(text, w / 2, h / 2 - DesignY(30.0f));
        return;
    }
    case 5: {
        // Tells whether this call has drawn the text, so it must be cleared before any of the
        // early returns.
        style5Drawn = false;
        // The pause runs down even while the slot is empty or style 1 is in the way.
        if (style5Pause > 0.0f)
            style5Pause -= ms;
        if (!text[0] || !SlotEmpty(1) || style5Pause > 0.0f)
            return;
        switch (style5Phase) {
        case 0:
            style5Sweep = 380.0f;
            style5Phase = 1;
            break;
        case 1:
            // The step is 40 at first, 380 to 340, and shrinks to a sixth of the rest below 240.
            // It is taken per call, not per millisecond, and only times the phase, as the text is
            // drawn at a fixed place.
            style5Sweep -= std::min(style5Sweep / 6.0f, 40.0f);
            if (style5Sweep <= 2.0f) {
                style5Phase = 2;
                style5Counter = 0;
            }
            break;
        case 2:
            style5Counter = static_cast<int16_t>(style5Counter + static_cast<int32_t>(ms));
            if (style5Counter > 1500)
                style5Phase = 3;
            break;
        default:
            // The sweep is 2 or less by now, so the step is always 30 and this phase lasts 13
            // calls.
            style5Sweep -= std::max(style5Sweep / 5.0f, 30.0f);
            if (style5Sweep < -380.0f) {
                style5Phase = 0;
                // While the text remains in its slot, the whole sequence repeats after a pause of
                // 5 s.
                style5Pause = 5000.0f;
            }
            break;
        }
        style5Drawn = true;
        PlainTextSettings(2, 2, CHudColours::GetColour(5));
        SetScale(1.35f);
        CTextRenderer::SetAlignment(0);
        CTextRenderer::SetCentreWidth(DesignX(500.0f));
        CTextRenderer::DrawString(text, w / 2, DesignY(217.0f));
        return;
    }
    default:
        break;
    }
    if (!text[0])
        return;
    // Styles 3, 4, 6 and 7 show while their text is there.
    struct Fixed {
        float scale, width;
        int32_t typeface, outline, colour;
        bool justify, above;
        float y;   // design units, or a fraction of the height when below 1
    };
    // Indexed by style; the blank entries belong to the styles handled above, which return before
    // reaching this.
    static const Fixed kFixed[8] = {
        {}, {}, {}, {1.35f, 500.0f, 2, 2, 7, false, false, 155.0f}, {1.35f, 350.0f, 2, 2, 7, false, true, 140.0f},
        {}, {1.8f, 500.0f, 3, 2, 3, false, false, 60.0f}, {1.8f, 500.0f, 3, 0, 3, true, false, 0.025f},
    };
    // Style 4 gives way to style 1 but keeps its text and comes back once that slot is empty.
    if (style == 4 && !SlotEmpty(1))
        return;
    const Fixed& f = kFixed[style];
    PlainTextSettings(f.typeface, f.outline, CHudColours::GetColour(f.colour));
    CTextRenderer::SetFullJustify(f.justify ? 1 : 0);
    SetScale(f.scale);
    CTextRenderer::SetAlignment(0);
    CTextRenderer::SetCentreWidth(DesignX(f.width));
    // On a 1080-row screen, style 7's 0.025 becomes row 27, while style 3's 155 design units
    // become about row 374.
    const float y = f.y < 1.0f ? f.y * h : DesignY(f.y);
    if (f.above)
        CTextRenderer::DrawStringAbove(text, w / 2, y);
    else
        CTextRenderer::DrawString(text, w / 2, y);
}
