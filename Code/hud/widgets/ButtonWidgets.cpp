/*
 * Gives the situation-dependent touch buttons their behaviour on top of CTouchButton. The
 * constructors hand a style, flag bits and an action id to the base, and the Update overrides then
 * work out texture, layout position, flags or action again from the player's ped and vehicle, the
 * head of the script list, mobile settings and the active input device. Places change through
 * TakePosition, which writes layoutRect, and icons through SetTexture. The Draw overrides paint
 * from screenRect and colour, so colour.a fades a button's images and caption together. Caption
 * buttons also link themselves into one static list for as long as they live.
 */
#include "Code/hud/widgets/ButtonWidgets.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Code/Core/MobileSettings.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/PedMind.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/hud/TextRenderer.h"
#include "Code/hud/TextTable.h"
#include "Code/hud/TouchControls.h"
#include "Code/input/InputDevices.h"
#include "Code/peds/PedEntity.h"
#include "Code/render/SceneUtils.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptThread.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr int32_t kKeyboard = 2;
constexpr int32_t kAttack = 1;
constexpr int32_t kFlightPrimaryAttack = 88;
constexpr int32_t kCameraWeapon = 43;
constexpr int32_t kBoatModel = 539;
constexpr uint64_t kHydraulicsFlag = 0x20000;

float Width(const CWidgetRect& r) { return r.right - r.left; }
float Height(const CWidgetRect& r) { return r.bottom - r.top; }

// CScreenRect takes left, bottom, right, top in that order, and bottom is the larger y, as
// Height() shows. A sprite without a texture is skipped.
void DrawSprite(const CScreenSprite& s, const CWidgetRect& r, CColourRgba colour)
{
    if (s.texture)
        s.Draw(CScreenRect{r.left, r.bottom, r.right, r.top}, colour);
}

// The running script: the first thread of the script's active list.
bool RunningScript(const char* name)
{
    // Looks at the head of the list alone, so a script further down does not match. Comparing up
    // to 8 characters includes the terminator of "shrange", "bball" and "bbchal", so those match
    // whole names, not prefixes.
    const CScriptThread* t = CScriptEngine::activeList;
    return t && std::strncmp(t->name, name, 8) == 0;
}

void TakePosition(CTouchWidget& w, const char* name)
{
    // An unknown name gives null here and leaves layoutRect at its last value.
    if (const CLayoutPosition* p = CTouchControls::FindLayoutPosition(name))
        w.layoutRect = *p;
}

bool PlayerFliesJetpack()
{
    // False without a player ped or without its mind, so callers need no checks of their own.
    const CPedEntity* ped = CPlayerRecord::GetPed(-1);
    return ped && ped->mind && ped->mind->JetpackTask();
}

// The vehicle icon by kind; hydraulic cars of kind 0 get their own when allowed.
const char* VehicleIcon(int32_t kind, uint64_t vehicleFlags, bool hydraulicIcon)
{
    // Kinds not listed, -1 among them, end in the default "hud_car". Kind 0 also gives "hud_car"
    // when hydraulicIcon is false, even with the hydraulics flag set.
    switch (kind) {
    case 0: return hydraulicIcon && (vehicleFlags & kHydraulicsFlag) ? "hydraulicCar" : "hud_car";
    case 1: return "hud_monstertruck";
    case 2:
    case 9: return "hud_bike";
    case 3: return "hud_chopper";
    case 4:
    case 8: return "hud_plane";
    case 5: return "hud_boat";
    case 6: return "hud_train";
    case 10: return "hud_bicycle";
    case 11: return "hud_trailer";
    default: return "hud_car";
    }
}

// A caption in typeface 2 centred at x, its line's vertical centre at y, shrunk to 0.65 of the rect's width.
void DrawCaption(const char* key, const CWidgetRect& r, CColourRgba colour, uint8_t alpha, float x, float y)
{
    const uint16_t* text = CTextTable::Lookup(key);
    CTextRenderer::SetBox(0, 0);
    CTextRenderer::SetProportionalSpacing(1);
    CTextRenderer::SetTypeface(2);
    CTextRenderer::SetAlignment(0);
    CTextRenderer::SetOutlineSize(0);
    CTextRenderer::SetTextColour(colour);
    CTextRenderer::SetShadowColour(CColourRgba(0, 0, 0, alpha));
    // The scale must be set before measuring, because the width is taken at the current scale. A
    // rect 200 wide and 100 high starts at 1.0 with a limit of 130; text measuring 260 then halves
    // the scale to 0.5.
    float scale = Height(r) * 0.01f;
    CTextRenderer::SetTextScale(scale);
    const float width = CTextRenderer::MeasureWidth(text, 1, 0);
    if (width > 0.65f * Width(r) && width > 0.0f) {
        scale *= 0.65f * Width(r) / width;
        CTextRenderer::SetTextScale(scale);
    }
    // The line height is read after the final scale is set, so a shrunk caption is still centred
    // on y.
    CTextRenderer::DrawString(text, x, y - CTextRenderer::GetLineHeight() * 0.5f);
}

} // namespace

// ---- Auto hydraulics ----

CTouchAutoHydraulicsButton::CTouchAutoHydraulicsButton(const char* textureName, const CLayoutPosition& layout)
    : CTouchButton(textureName, layout, 1, 0xc00, 32)
{
}

// Turns value into an up or down picture after the base update, and resets value once when a
// mission begins.
void CTouchAutoHydraulicsButton::Update()
{
    CTouchButton::Update();
    const bool onMission = CScriptEngine::IsOnMission();
    // Only the change from off to on mission clears value. Clearing it on every mission frame
    // would wipe a setting made during the mission.
    if (onMission && !wasOnMission)
        value = 0.0f;
    wasOnMission = onMission ? 1 : 0;
    const CVehicleEntity* v = CPlayerRecord::GetVehicle(-1, false);
    // On foot the texture stays as it was last set.
    if (!v)
        return;
    bool down = value > 0.0f;
    // These two models show the opposite picture: value 0 gives "menu_down" on them and "menu_up"
    // on other vehicles.
    if (v->m_modelIndex == 531 || v->m_modelIndex == 525)
        down = !down;
    SetTexture(sprite, down ? "menu_down" : "menu_up", false);
}

// ---- Vehicle look ----

CTouchVehicleLookButton::CTouchVehicleLookButton(const char* textureName, const CLayoutPosition& layout,
                                                 int32_t action)
    : CTouchButton(textureName, layout, 1, 0, action)
{
}

// Moves the button with the steering setting: value 1 picks the SHOOT places, other values the
// STEER places. An action other than 19 or 20 keeps the position it has.
void CTouchVehicleLookButton::Update()
{
    CTouchButton::Update();
    const bool buttons = CMobileSettings::GetValue(CMobileSettings::FindRow("FEC_STE")) == 1;
    if (actionId == 20)
        TakePosition(*this, buttons ? "VEHICLE_SHOOT_RIGHT" : "VEHICLE_STEER_RIGHT");
    else if (actionId == 19)
        TakePosition(*this, buttons ? "VEHICLE_SHOOT_LEFT" : "VEHICLE_STEER_LEFT");
}

bool CTouchVehicleLookButton::IsTouched(CVec2* out)
{
    // A device binding replaces the finger test altogether, and out is left unwritten on this
    // path.
    if (CInputDevices::IsActionBound(actionId))
        return CInputDevices::IsActionDown(actionId, nullptr);
    return CTouchButton::IsTouched(out);
}

bool CTouchVehicleLookButton::IsLongPressed()
{
    // Both actions must be bound for the device to answer, and both must be down. Otherwise a
    // plain touch counts as the long press, with no hold time measured here.
    if (CInputDevices::IsActionBound(actionId) && CInputDevices::IsActionBound(kAttack))
        return CInputDevices::IsActionDown(actionId, nullptr) && CInputDevices::IsActionDown(kAttack, nullptr);
    return CTouchButton::IsTouched(nullptr);
}

// ---- Target, zoom, swap, skip ----

CTouchTargetButton::CTouchTargetButton(const char* textureName, const CLayoutPosition& layout)
    : CTouchButton(textureName, layout, 1, 0, 36)
{
}

CTouchZoomButton::CTouchZoomButton(const char* textureName, const CLayoutPosition& layout, int32_t action)
    : CTouchButton(textureName, layout, 1, 0xc00, action)
{
}

void CTouchZoomButton::Update()
{
    CTouchButton::Update();
    // Both bits are set first and taken away again for the keyboard, so switching devices in
    // either direction is picked up at the next update.
    flags |= WF_DRAW_WITH_DEVICE | WF_DEVICE_ICON;
    if (CInputDevices::GetActiveDeviceKind() == kKeyboard)
        flags &= ~(WF_DRAW_WITH_DEVICE | WF_DEVICE_ICON);
}

CTouchSwapWeaponButton::CTouchSwapWeaponButton(const char* textureName, const CLayoutPosition& layout)
    : CTouchButton(textureName, layout, 1, 0xc00, 33)
{
}

void CTouchSwapWeaponButton::Update()
{
    // The place is chosen before the base update, which therefore already finds this frame's
    // layoutRect. Doing it each time lets the button move back when two-player mode ends.
    TakePosition(*this, CTwoPlayerGame::IsActive() ? "TARGETING_AND_ATTACK" : "SWAP_WEAPONS");
    CTouchButton::Update();
}

CTouchSkipButton::CTouchSkipButton(const char* textureName, const CLayoutPosition& layout)
    : CTouchButton(textureName, layout, 1, 0x2004, 41)
{
}

void CTouchSkipButton::Update()
{
    // The icon flag is settled before the base update runs, so that update sees the value for the
    // current device.
    if (CInputDevices::GetActiveDeviceKind() == kKeyboard)
        flags &= ~WF_DEVICE_ICON;
    else
        flags |= WF_DEVICE_ICON;
    CTouchButton::Update();
}

// ---- Mission start and cancel ----

CTouchMissionStartButton::CTouchMissionStartButton(const char* textureName, const CLayoutPosition& layout,
                                                   int32_t action)
    : CTouchButton(textureName, layout, 1, 0xc80, action)
{
}

void CTouchMissionStartButton::Update()
{
    // This only clears isEnabled and never sets it, so once both other widgets are off, the button
    // stays off until something else enables it.
    if (CTouchWidget::IsEnabled(CTouchControls::widgets[25]) || CTouchWidget::IsEnabled(CTouchControls::widgets[66]))
        isEnabled = 0;
    CTouchButton::Update();
}

CTouchMissionCancelButton::CTouchMissionCancelButton(const char* textureName, const CLayoutPosition& layout,
                                                     int32_t action)
    : CTouchButton(textureName, layout, 1, 0x2c00, action)
{
}

void CTouchMissionCancelButton::Update()
{
    CTouchButton::Update();
    // All three scripts share the "hud_drop_jetpack" icon, but just "shrange" also moves the
    // button. With "bball" at the head of the list the icon changes while the place stays the
    // usual one.
    const bool range = RunningScript("shrange");
    const bool activity = range || RunningScript("bball") || RunningScript("bbchal");
    TakePosition(*this, range ? "ENTER_CAR" : "MISSION_START_AND_MISSION_CANCEL");
    SetTexture(sprite, activity ? "hud_drop_jetpack" : "hud_x", false);
}

// ---- Shoot ----

CTouchShootButton::CTouchShootButton(const char* textureName, const CLayoutPosition& layout)
    : CTouchButton(textureName, layout, 1, WF_RELEASE_ANYWHERE, kAttack)
{
}

void CTouchShootButton::Update()
{
    CTouchButton::Update();
    const CPedEntity* ped = CPlayerRecord::GetPed(-1);
    SetTexture(sprite, ped && ped->CurrentWeaponType() == kCameraWeapon ? "hud_camera" : "shoot", false);
    // The action is chosen afresh on each update, so landing or putting the keyboard aside brings
    // back the normal attack. Without a player ped PlayerFliesJetpack() is false and the attack
    // action is used.
    actionId = CInputDevices::GetActiveDeviceKind() == kKeyboard && PlayerFliesJetpack() ? kFlightPrimaryAttack
                                                                                          : kAttack;
}

// ---- School ----

CTouchSchoolButton::CTouchSchoolButton(const char* textureName, const CLayoutPosition& layout, const char* captionKey,
                                       uint32_t buttonFlags, int32_t action)
    : CTouchButton(textureName, layout, 1, buttonFlags, action)
{
    fadeRate = 2560.0f;
    // Cleared after the base constructor has run, so the bit ends up off whatever the base or
    // buttonFlags put there.
    flags &= ~WF_ROUND;
    // The buffer holds 7 characters and the terminator; a longer key is cut. A null key becomes an
    // empty caption, which Draw skips.
    std::snprintf(caption, sizeof caption, "%s", captionKey ? captionKey : "");
}

void CTouchSchoolButton::Draw()
{
    // The base draws first so that the caption lies on top of the image.
    CTouchButton::Draw();
    if (colour.a == 0 || !caption[0])
        return;
    const CColourRgba text =
        IsTouched(nullptr) ? CColourRgba(255, 0, 0, colour.a) : CColourRgba(255, 255, 255, colour.a);
    const CWidgetRect& r = screenRect;
    DrawCaption(caption, r, text, colour.a, (r.left + r.right) * 0.5f, (r.top + r.bottom) * 0.5f);
}

// ---- Enter and exit ----

CTouchEnterExitButton::CTouchEnterExitButton(const char* textureName, const CLayoutPosition& layout)
    : CTouchButton(textureName, layout, 1, 0, 5)
{
    // The arrow is loaded between the activate and deactivate calls; keep the pair balanced around
    // the load.
    CTouchControls::ActivateMobileTextures();
    arrowIcon.SetTexture("hud_arrow");
    CTouchControls::DeactivateMobileTextures();
    // Gives the button an icon before the first real call. With entering false no arrow is placed,
    // whatever the other arguments are.
    SetVehicle(0, 0, false, CVec3(0.0f, 0.0f, 0.0f), -1);
}

CTouchEnterExitButton::~CTouchEnterExitButton() { arrowIcon.Release(); }

// Chooses the icon first and then, only for a vehicle to enter, computes where on the rim the
// arrow sits and how it is turned. Draw uses the stored result, so the arrow moves only when this
// is called again.
void CTouchEnterExitButton::SetVehicle(int32_t kind, uint64_t vehicleFlags, bool entering, const CVec3& target,
                                       int32_t modelIndex)
{
    // An all-zero rect is the mark for no arrow. Resetting it first means that the early return
    // below also removes an old arrow.
    arrowRect = {0.0f, 0.0f, 0.0f, 0.0f};
    const CPedEntity* ped = CPlayerRecord::GetPed(-1);
    const char* icon;
    if (entering) {
        // This model gets the boat icon whatever its kind, except for kind 0 with the hydraulics
        // flag, which gets the hydraulic car.
        if (modelIndex == kBoatModel)
            icon = kind == 0 && (vehicleFlags & kHydraulicsFlag) ? "hydraulicCar" : "hud_boat";
        else
            icon = VehicleIcon(kind, vehicleFlags, true);
    } else if (PlayerFliesJetpack()) {
        icon = "hud_drop_jetpack";
    } else {
        const CVehicleEntity* v = CPlayerRecord::GetVehicle(-1, false);
        // When leaving, the model is read from the vehicle the player is in and the modelIndex
        // argument is ignored.
        icon = v && v->m_modelIndex == kBoatModel ? "hud_boat" : VehicleIcon(kind, vehicleFlags, false);
    }
    SetTexture(sprite, icon, true);
    // A target counts as missing when x and y are both zero; z is not looked at. Without a ped
    // there is no point to measure the direction from.
    if (!entering || (target.x == 0.0f && target.y == 0.0f) || !ped)
        return;
    const CVec3 p = ped->GetPosition();
    // The vector runs from the target to the player, which suits a screen whose y grows downwards.
    // A target straight ahead along m.forward gives a negative forward part and no right part, so
    // the angle is -pi/2, its sine is -1 and the arrow lands at the top.
    const CVec3 d(p.x - target.x, p.y - target.y, p.z - target.z);
    const CPlacementMatrix& m = CGameCamera::cameraMatrix;
    arrowAngle = std::atan2(CVec3::Dot(d, m.forward), CVec3::Dot(d, m.right));
    const CWidgetRect& r = screenRect;
    const float w = Width(r), h = Height(r);
    const float cx = (r.left + r.right) * 0.5f, cy = (r.top + r.bottom) * 0.5f;
    // The radius is 0.51 of the size, slightly outside the half size. In a 100 by 100 button at
    // the origin, angle -pi/2 puts the arrow's centre at x 49.25, y -1.5.
    const float ax = cx - 0.0075f * w + 0.51f * w * std::cos(arrowAngle);
    const float ay = cy - 0.005f * h + 0.51f * h * std::sin(arrowAngle);
    // Half the side comes from the width for both axes, which keeps the arrow square on a button
    // that is not.
    const float half = 0.11f * w;
    arrowRect = {ax - half, ay + half, ax + half, ay - half};
}

void CTouchEnterExitButton::Draw()
{
    CTouchButton::Draw();
    if (arrowRect.left == 0.0f && arrowRect.bottom == 0.0f && arrowRect.right == 0.0f && arrowRect.top == 0.0f)
        return;
    if (arrowIcon.texture)
        arrowIcon.DrawRotated(CScreenRect{arrowRect.left, arrowRect.bottom, arrowRect.right, arrowRect.top}, colour,
                              arrowAngle - 1.5707964f);
}

// ---- Caption buttons ----

CTouchCaptionButton::CTouchCaptionButton(const char* textureName, const char* pressedName,
                                         const CLayoutPosition& layout, uint32_t style, uint32_t buttonFlags,
                                         const char* captionKey, int32_t action)
    : CTouchButton(textureName, layout, style, buttonFlags, action), savedActionId(action)
{
    flags &= ~WF_ROUND;
    // New buttons go in at the head. The neighbours keep this object's address, so it must not be
    // copied or moved to another address while it is linked.
    listNext = first;
    if (first)
        first->listPrev = this;
    first = this;
    if (pressedName && pressedName[0]) {
        CTouchControls::ActivateMobileTextures();
        pressedSprite.SetTexture(pressedName);
        CTouchControls::DeactivateMobileTextures();
    }
    // Keeps at most 255 characters; a null key becomes an empty caption.
    std::snprintf(caption, sizeof caption, "%s", captionKey ? captionKey : "");
}

CTouchCaptionButton::~CTouchCaptionButton()
{
    // No predecessor means this is the head, so first has to move on; otherwise the predecessor
    // skips over it. Leaving out either link would let AnyEnabled() walk into a destroyed button.
    if (listPrev)
        listPrev->listNext = listNext;
    else
        first = listNext;
    if (listNext)
        listNext->listPrev = listPrev;
    pressedSprite.Release();
}

bool CTouchCaptionButton::AnyEnabled()
{
    for (const CTouchCaptionButton* b = first; b; b = b->listNext)
        if (b->isEnabled)
            return true;
    return false;
}

void CTouchCaptionButton::SetValue(float v)
{
    // Only exactly 1.0 turns the button on; 0.5 turns it off just as 0 does.
    if (v == 1.0f)
        buttonStyle |= BS_ON;
    else
        buttonStyle &= ~BS_ON;
}

void CTouchCaptionButton::SetParams2(float a, float b)
{
    // Other values of a leave the colour alone, so this call cannot turn black text white again. b
    // is the caption's height as a fraction from the top, 0.5 being the middle.
    if (a == 1.0f)
        captionColour = CColourRgba(0, 0, 0, 255);
    captionY = b;
}

void CTouchCaptionButton::Update()
{
    CTouchButton::Update();
    // Flips the state once per reported release, and only while enabled, so a disabled toggle
    // keeps its state.
    if ((buttonStyle & BS_TOGGLE) && isEnabled && IsReleased())
        buttonStyle ^= BS_ON;
    // savedActionId keeps the constructor's action, so clearing BS_ACTION_OFF brings it back.
    actionId = (buttonStyle & BS_ACTION_OFF) ? 0 : savedActionId;
}

void CTouchCaptionButton::Draw()
{
    if (colour.a == 0)
        return;
    const bool touched = IsTouched(nullptr);
    const CWidgetRect& r = screenRect;
    // A button that is on but has no pressed image falls back to the normal one while it is not
    // touched.
    if (pressedSprite.texture && (touched || (buttonStyle & BS_ON)))
        DrawSprite(pressedSprite, r, colour);
    else if (sprite.texture && !touched)
        DrawSprite(sprite, r, colour);
    // A green layer of the normal image at 30% of the button's alpha: 200 gives 60.
    if (buttonStyle & BS_HIGHLIGHT)
        DrawSprite(sprite, r, CColourRgba(0, 255, 0, static_cast<uint8_t>(0.3f * colour.a)));
    if (caption[0]) {
        CColourRgba text = captionColour;
        text.a = static_cast<uint8_t>(captionColour.a / 255.0f * colour.a);
        float x = (r.left + r.right) * 0.5f;
        float y = r.top + Height(r) * captionY;
        if (touched) {
            // Both shifts use the width, so the caption moves by equal steps right and down: 3
            // units each on a button 300 wide.
            x += 0.01f * Width(r);
            y += 0.01f * Width(r);
        }
        DrawCaption(caption, r, text, colour.a, x, y);
    }
    if (CInputDevices::IsActionBound(actionId) && ((flags & WF_DEVICE_ICON) || CCheatCodes::showDeviceIcons)) {
        // The icon measure scales with the screen: 18 at a width of 640, 36 at 1280.
        const float u = 18.0f * static_cast<float>(renderWidth) / 640.0f;
        CInputDevices::DrawActionIcon(nullptr, actionId, colour.a, 0, r.right - u, r.bottom - u, u);
    }
}

// Replaces the base version, so here a value picks a colour and does not touch BS_ON. Value 1
// loads the yellow pair.
void CTouchArcadeButton::SetValue(float v)
{
    static const char* const kPairs[4][2] = {
        {"ArcadeGreenReleased", "ArcadeGreenPressed"},
        {"ArcadeYellowReleased", "ArcadeYellowPressed"},
        {"ArcadeRedReleased", "ArcadeRedPressed"},
        {"ArcadeBlackReleased", "ArcadeBlackPressed"},
    };
    const int32_t i = static_cast<int32_t>(v);
    // Fractions and values outside 0 to 3 are ignored and the current pair stays: 1.5 truncates to
    // 1, which no longer equals the input.
    if (static_cast<float>(i) != v || i < 0 || i > 3)
        return;
    SetTexture(sprite, kPairs[i][0], true);
    SetTexture(pressedSprite, kPairs[i][1], true);
}
