/*
 * Draws and updates three heads-up display widgets: small label-and-value frames, the player panel
 * with clock, money, bars, weapon icon, ammunition and wanted stars, and the radar's touch area.
 * Each widget's Update runs the base class update, then a fade step; the two touch panels also
 * recompute the rectangles that hit testing and the hold ring depend on. Drawing reads those
 * stored rectangles and the faded alpha, so it shows the state left by the last update. Text goes
 * through a renderer with global state, which means typeface, alignment and scale must be set
 * before measuring or drawing. The info frames are also linked in a shared static list, so code
 * can ask whether one is enabled.
 */
#include "Code/hud/widgets/HudWidgets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "Code/Core/FrameClock.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/ai/PedMind.h"
#include "Code/camera/GameCamera.h"
#include "Code/frontend/FrontEndOptions.h"
#include "Code/frontend/MenuManager.h"
#include "Code/gameplay/KillFrenzy.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/gameplay/WantedState.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/TextRenderer.h"
#include "Code/hud/TextTable.h"
#include "Code/hud/widgets/GaugeWidgets.h"
#include "Code/input/ControlPad.h"
#include "Code/input/InputDevice.h"
#include "Code/input/InputDevices.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PedEntity.h"
#include "Code/render/EmuState.h"
#include "Code/render/SceneUtils.h"
#include "Code/render/TextureDatabase.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgTexture.h"
#include "Code/script/ScriptEngine.h"
#include "Code/vehicles/VehicleEntity.h"
#include "online/ScreenShape.h"

namespace {

constexpr int32_t kDebugSetting = 22;   // "MOB_DEB"
constexpr int32_t kWagerWidget = 180;
// Both the starting value of an arrow's timer and its peak opacity factor, because DrawArrows
// multiplies the remaining time by the panel's alpha. Lengthening it also makes the arrows more
// opaque.
constexpr float kArrowSeconds = 0.66f;
constexpr uint16_t kStarGlyph = 93;
// Index passed to GetAbilityModifier; the result is taken as a full breath when the breath bar is
// filled.
constexpr int32_t kBreathAbility = 8;

float HudScreenW() { return static_cast<float>(renderWidth); }
// The absolute difference gives a positive size whichever way round the rectangle's edges are
// stored.
float HudWidth(const CWidgetRect& r) { return std::fabs(r.right - r.left); }
float HudHeight(const CWidgetRect& r) { return std::fabs(r.bottom - r.top); }

CColourRgba WithAlpha(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { return CColourRgba(r, g, b, a); }

// No length is passed on, so `out` must have room for the whole text and its terminator. Callers
// here give it as many elements as the narrow buffer has characters.
void Wide(const char* text, uint16_t* out) { AsciiToWide(text, out); }

// Both the front-end option and the script's switch must be on; either one alone hides the HUD
// contents.
bool HudSwitchesOn() { return CFrontEndOptions::showHud != 0 && CScriptEngine::displayHud != 0; }

// The scale that keeps text within a width at the current state, from the scale it starts at.
float ShrinkToFit(const uint16_t* text, float scale, float width)
{
    // Measuring uses the renderer's current scale, so the starting scale has to be set first. Text
    // measuring 200 at scale 1.0 with a limit of 150 comes out at 0.75; text that already fits
    // keeps its scale.
    CTextRenderer::SetTextScale(scale);
    const float measured = CTextRenderer::MeasureWidth(text, 1, 0);
    if (measured > width && measured > 0.0f)
        scale *= width / measured;
    // The final scale stays set in the renderer, and callers rely on that: they draw or read the
    // line height straight afterwards without setting it again.
    CTextRenderer::SetTextScale(scale);
    return scale;
}

bool OneOf(int32_t v, std::initializer_list<int32_t> set) { return std::find(set.begin(), set.end(), v) != set.end(); }

} // namespace

// ---- InfoFrame ----

CInfoFrameWidget::CInfoFrameWidget(const CLayoutPosition& layout)
    : CTouchWidget(nullptr, layout, WF_LIVE_WHEN_LOCKED | WF_LATE_DRAW, 0)
{
    // Appends this frame to the tail of the static list. The first frame finds lastFrame null and
    // becomes the head as well.
    prevFrame = lastFrame;
    if (lastFrame)
        lastFrame->nextFrame = this;
    else
        firstFrame = this;
    lastFrame = this;
}

CInfoFrameWidget::~CInfoFrameWidget()
{
    // Unlinks the frame from either end or the middle: a missing neighbour means the list's head
    // or tail pointer has to move instead. Without this, AnyEnabled would walk into a destroyed
    // frame.
    if (prevFrame)
        prevFrame->nextFrame = nextFrame;
    else
        firstFrame = nextFrame;
    if (nextFrame)
        nextFrame->prevFrame = prevFrame;
    else
        lastFrame = prevFrame;
}

bool CInfoFrameWidget::AnyEnabled()
{
    for (const CInfoFrameWidget* f = firstFrame; f; f = f->nextFrame)
        if (f->isEnabled)
            return true;
    return false;
}

void CInfoFrameWidget::SetInfoText(const char* key, bool show, bool percent, bool time, bool number, int32_t style,
                                   float v)
{
    // The label is a text table key cut to seven characters plus the terminator. A null key
    // becomes an empty one.
    std::snprintf(label, 8, "%s", key ? key : "");
    showValue = show ? 1 : 0;
    asPercent = percent ? 1 : 0;
    asTime = time ? 1 : 0;
    asNumber = number ? 1 : 0;
    valueStyle = style;
    // A time arrives in milliseconds and is kept in whole seconds, with the fraction dropped:
    // 125900 is stored as 125. Other values are truncated to an integer in the same way.
    infoValue = static_cast<int32_t>(time ? v / 1000.0f : v);
    enableFrames = 2;
}

void CInfoFrameWidget::Update()
{
    // Cleared ahead of the base update so that the update already sees the frame as disabled.
    if (CHudDisplay::playerInfoHeld)
        isEnabled = 0;
    CTouchWidget::Update();
    FadeStep();
}

// Time takes precedence over percent, and anything else prints as a plain integer. With infoValue
// 125, the three forms are "2:05", "125%" and "125". The asNumber flag is not consulted here; it
// only lets Draw show the value.
void CInfoFrameWidget::FormatValue(char* out, int32_t size) const
{
    if (asTime)
        std::snprintf(out, static_cast<size_t>(size), "%d:%.2d", infoValue / 60, infoValue % 60);
    else if (asPercent)
        std::snprintf(out, static_cast<size_t>(size), "%d%%", infoValue);
    else
        std::snprintf(out, static_cast<size_t>(size), "%d", infoValue);
}

void CInfoFrameWidget::Draw()
{
    const uint8_t a = colour.a;
    if (a == 0)
        return;
    const CWidgetRect& r = screenRect;
    const float width = HudWidth(r), height = HudHeight(r);
    CTextRenderer::SetBox(0, 0);
    CTextRenderer::SetProportionalSpacing(1);
    CTextRenderer::SetTypeface(2);
    CTextRenderer::SetAlignment(1);
    CTextRenderer::SetOutlineSize(0);
    CTextRenderer::SetTextColour(WithAlpha(255, 255, 255, a));
    CTextRenderer::SetShadowColour(WithAlpha(0, 0, 0, a));
    const uint16_t* labelText = CTextTable::Lookup(label);
    // Starts at a scale taken from the frame's height and shrinks until the label fits 61.25% of
    // the width, leaving the right-hand part for the value.
    ShrinkToFit(labelText, 0.02f * height, 0.6125f * width);

    // The backdrop fades from the frame's alpha to 100/255 of it, so a fully opaque frame goes
    // from 255 to 100. It is drawn before the showValue test and therefore appears even when the
    // text is held back.
    CScreenSprite::DrawRectGradient(r.left, r.top, r.right, r.bottom, WithAlpha(0, 0, 0, a), WithAlpha(0, 0, 0, a),
                                    WithAlpha(0, 0, 0, static_cast<uint8_t>(a * 100 / 255)),
                                    WithAlpha(0, 0, 0, static_cast<uint8_t>(a * 100 / 255)));
    char value[32];
    FormatValue(value, sizeof value);
    if (!showValue)
        return;
    CTextRenderer::SetWrapLimit(HudScreenW());
    // Centres the line vertically. The line height depends on the scale ShrinkToFit has just left
    // set, so this must come after it; the value reuses the same y.
    const float y = (r.top + r.bottom) * 0.5f - CTextRenderer::GetLineHeight() * 0.5f;
    CTextRenderer::DrawString(labelText, r.left + 0.055f * width, y);
    if (asPercent || asTime || asNumber) {
        // The style only changes the colour, except that style 4 also adds a prefix to the text.
        // Styles outside 1 to 4 keep the white set above.
        switch (valueStyle) {
        case 1: CTextRenderer::SetTextColour(WithAlpha(93, 142, 190, a)); break;
        case 3: CTextRenderer::SetTextColour(WithAlpha(255, 0, 0, a)); break;
        case 2:
        case 4: CTextRenderer::SetTextColour(WithAlpha(154, 204, 151, a)); break;
        default: break;
        }
        char text[40];
        std::snprintf(text, sizeof text, "%s%s", valueStyle == 4 ? "$~1~" : "", value);
        uint16_t wide[40];
        Wide(text, wide);
        CTextRenderer::SetAlignment(2);
        CTextRenderer::SetRightWrapLimit(0.0f);
        // Begins from the scale the label ended up with, so the value can shrink further to fit
        // 27.5% of the width but is never larger than its label.
        ShrinkToFit(wide, CTextRenderer::current.scaleY, 0.275f * width);
        CTextRenderer::DrawString(wide, r.right - 0.052f * width, y);
        CTextRenderer::DrawQueuedText();
    }
}

// ---- Player panel ----

CPlayerInfoWidget::CPlayerInfoWidget(const CLayoutPosition& layout)
    : CTouchWidget(nullptr, layout, WF_SQUARE | WF_DRAW_WITH_DEVICE, MAPPING_VITAL_STATS)
{
    // The same half second at which Update empties the progress ring; change the two together.
    longPressTime = 0.5f;
    CTouchControls::ActivateMobileTextures();
    // The arrow texture is looked up by name, so the mobile textures are activated around the call
    // and deactivated again afterwards.
    arrowSprite.SetTexture("SwipeArrow");
    CTouchControls::DeactivateMobileTextures();
    AttachGlow("SquareTick", 1, CColourRgba(255, 255, 255, 255), 1);
}

CPlayerInfoWidget::~CPlayerInfoWidget() { arrowSprite.Release(); }

// Only the weapon icon's box reacts to touch, not the whole panel, and its edges count as inside.
// The box is the one computed by the latest Update.
bool CPlayerInfoWidget::HitTest(CVec2 point, bool) const
{
    return point.x >= infoBox.left && point.x <= infoBox.right && point.y >= infoBox.top &&
           point.y <= infoBox.bottom;
}

void CPlayerInfoWidget::Update()
{
    CTouchWidget::Update();
    FadeStep();
    const CWidgetRect& r = screenRect;
    const float width = r.right - r.left;
    // A square 40% of the panel's width in its top right corner; the members are ordered left,
    // bottom, right, top. For a panel 200 wide at the origin, it spans x 120 to 200 and y 0 to 80.
    infoBox = {r.left + 0.6f * width, r.top + 0.4f * width, r.right, r.top};
    if (glow) {
        const float cx = (infoBox.left + infoBox.right) * 0.5f, cy = (infoBox.top + infoBox.bottom) * 0.5f;
        // A half size of 0.52 makes the ring 4% larger than the icon box, so it overhangs evenly
        // on all sides: a box 80 wide gets a ring 83.2 wide.
        const float half = 0.52f * (infoBox.right - infoBox.left);
        glow->ringRect = {cx - half, cy + half, cx + half, cy - half};
        if (holdTime >= 0.5f)
            glow->progress = 0.0f;
    }
    // While widget 180 is enabled, the panel is reduced to the clock and money, which
    // DrawClockAndMoney then moves to the panel's right edge.
    const CTouchWidget* wager = CTouchControls::GetWidget(kWagerWidget);
    compact = wager && wager->isEnabled ? 1 : 0;
}

bool CPlayerInfoWidget::IsSwipedLeft()
{
    // When the action is available, its release alone decides and touch is ignored. When it is
    // merely bound, a release counts but a touch swipe still works too.
    if (CInputDevices::IsActionAvailable(MAPPING_PREV_WEAPON))
        return CInputDevices::IsActionJustReleased(MAPPING_PREV_WEAPON);
    if (CInputDevices::IsActionBound(MAPPING_PREV_WEAPON) && CInputDevices::IsActionJustReleased(MAPPING_PREV_WEAPON))
        return true;
    return CTouchWidget::IsSwipedLeft();
}

bool CPlayerInfoWidget::IsSwipedRight()
{
    if (CInputDevices::IsActionAvailable(MAPPING_NEXT_WEAPON))
        return CInputDevices::IsActionJustReleased(MAPPING_NEXT_WEAPON);
    if (CInputDevices::IsActionBound(MAPPING_NEXT_WEAPON) && CInputDevices::IsActionJustReleased(MAPPING_NEXT_WEAPON))
        return true;
    // With no input handler in the current slot, a plain tap on the panel also counts as a swipe
    // to the right, so tapping steps to the next weapon. The left direction has no such shortcut.
    if (!CInputDevices::handler[CInputDevices::currentSlot] && IsReleased())
        return true;
    return CTouchWidget::IsSwipedRight();
}

bool CPlayerInfoWidget::IsPanelVisible(const CPlayerInfoWidget* widget)
{
    // With the debug setting on and the game paused, visibility depends solely on the widget's
    // enableFrames; a null widget is then not visible. Otherwise the widget is not examined and
    // the global HUD, menu and camera state decides.
    if (CMobileSettings::GetValue(kDebugSetting) != 0 && CFrameClock::IsPaused())
        return widget && widget->enableFrames > 5;
    return !MenuManager::IsOpen() && HudSwitchesOn() && CWeaponData::photoFlash == 0 &&
           CFrameClock::frameCounter != 0 && !CGameCamera::cinemaBorders;
}

// Decides the colour of the swipe arrows, white or red. It needs a ped with at least one weapon of
// non-zero type, and then rules out states, attachments and camera modes one by one.
bool CPlayerInfoWidget::WeaponCyclingAvailable()
{
    const CPedEntity* ped = CPlayerRecord::GetPed(-1);
    if (!ped)
        return false;
    bool armed = false;
    for (const CWeaponInstance& w : ped->weapons)
        armed = armed || w.weaponType != 0;
    if (!armed || ped->pedState >= 47 || ped->pedState == PED_ANSWER_MOBILE || CKillFrenzy::IsRunning() ||
        ped->attachedTo || ped->secondVehicleLink || CControlPad::ForPlayer(0)->jetpackActive ||
        CPlayerRecord::Get(-1).remoteVehicle)
        return false;
    // Player data may be absent, in which case these flag and lock-on tests are passed over rather
    // than counted as a refusal.
    if (ped->playerData && ((ped->playerData->flags & ((1u << 3) | (1u << 11))) || ped->playerData->lockOnManual))
        return false;
    return !OneOf(CGameCamera::GetActiveMode(), {7, 8, 34, 39, 40, 42, 46, 51, 52});
}

bool CPlayerInfoWidget::HealthBarShown(float health, int32_t flashingItem, uint32_t gameMs)
{
    // In the lit half of the blink, the bar shows in any case. The other half hides it only when
    // item 4 is flashing or health is 9 or less, which makes the bar blink: 9.5 is steady, 9
    // blinks.
    if (BlinkOn(gameMs))
        return true;
    return flashingItem != 4 && health > 9.0f;
}

CPlayerInfoWidget::StarLook CPlayerInfoWidget::WantedStar(int32_t i, int32_t level, int32_t remembered,
                                                          uint32_t changeTime, uint32_t gameMs)
{
    // Stars count from zero, starting at the right. With level 2 and remembered 4, stars 0 and 1
    // are full, 2 and 3 alternate between dimmed and empty, and 4 and 5 stay empty.
    if (i < level) {
        // For two seconds after a level change, earned stars blink by vanishing. The unsigned
        // subtraction still gives the right age if the millisecond counter wraps.
        if (gameMs - changeTime < 2000 && !BlinkOn(gameMs))
            return StarNone;
        return StarFull;
    }
    if (i < remembered && BlinkOn(gameMs))
        return StarDimmed;
    return StarEmpty;
}

// Returns false, leaving `out` untouched, when no count should be shown: a very large reserve, a
// kill frenzy, or a weapon type, fire type or slot excluded below.
bool CPlayerInfoWidget::FormatAmmo(const CPedEntity* ped, char* out, int32_t size)
{
    const CWeaponInstance& w = ped->CurrentWeapon();
    const int32_t type = static_cast<int32_t>(w.weaponType);
    const int32_t outside = w.ammoTotal - w.ammoInClip;
    if (outside >= 9999 || CKillFrenzy::IsRunning() || type == 0 || (type >= 10 && type <= 15) || type == 40 ||
        type == 46)
        return false;
    const CWeaponData& data = CWeaponData::Get(type, ped->CurrentWeaponSkill());
    if (data.fireType == WEAPON_FIRE_USE || data.slot == 0 || data.slot == 1)
        return false;
    // A clip of fewer than 2 or more than 999 rounds shows just the total. Otherwise the reserve
    // comes first: 120 in total with 30 in the clip reads "90-30". Type 37 is shown in tenths, so
    // 500 with 50 in the clip reads "45-5".
    if (data.clipSize < 2 || data.clipSize > 999) {
        std::snprintf(out, static_cast<size_t>(size), "%d", w.ammoTotal);
    } else {
        const int32_t divisor = type == 37 ? 10 : 1;
        std::snprintf(out, static_cast<size_t>(size), "%d-%d", outside / divisor, w.ammoInClip / divisor);
    }
    return true;
}

void CPlayerInfoWidget::DrawWeaponIcon(const CPedEntity* ped, const CWidgetRect& box, uint8_t alpha)
{
    SgRenderStateSet(9, 2);
    const CScreenRect rect{box.left, box.bottom, box.right, box.top};
    const CWeaponData& data = CWeaponData::Get(ped->CurrentWeaponType(), 1);
    // Without a model there is no icon texture to look up, so the fist sprite stands for the
    // weapon.
    if (data.modelId1 < 1) {
        CHudDisplay::sprites[CHudDisplay::kSpriteFist].Draw(rect, CColourRgba(255, 255, 255, alpha));
        return;
    }
    TextureDatabase* db = TextureDatabase::GetByName("vrx3");
    const CModelDef* model = CModelDefStore::Get(data.modelId1);
    if (!db || !model)
        return;
    // Remembers whether the database was already active, so that only an activation made here is
    // undone and another user's is left in place.
    const bool wasActive =
        std::find(TextureDatabase::active.begin(), TextureDatabase::active.end(), db) != TextureDatabase::active.end();
    TextureDatabase::Activate(db);
    char name[64];
    std::snprintf(name, sizeof name, "%sicon", model->name);
    SgTexture* texture = TextureDatabase::LookupTexture(name);
    // A texture not found at first is requested by model name through the hook, if one is
    // installed, and looked up once more. Both lookups need the database active, which is why it
    // is deactivated only afterwards.
    if (!texture && sgEngine->textureRequestHook) {
        sgEngine->textureRequestHook(model->name);
        texture = TextureDatabase::LookupTexture(name);
    }
    if (!wasActive)
        TextureDatabase::Deactivate(db);
    if (!texture)
        return;
    SgRenderStateSet(6, 0);
    CScreenSprite icon;
    icon.texture = texture;
    // Assigning the pointer takes no reference, so one is added on behalf of the local sprite.
    SgTextureAddRef(texture);
    icon.Draw(rect, CColourRgba(255, 255, 255, alpha));
    SgRenderStateSet(8, 0);
}

void CPlayerInfoWidget::DrawInlineIcon(const char*, uint8_t alpha, float x, float y, float size)
{
    // A bound action shows the input device's icon. Otherwise the current weapon is drawn in a
    // square whose top left corner is x, y; with no player ped, nothing appears.
    if (CInputDevices::IsActionBound(actionId)) {
        CInputDevices::DrawActionIcon(GetTypeTag(), actionId, alpha, 0, x, y, size);
        return;
    }
    if (const CPedEntity* ped = CPlayerRecord::GetPed(-1))
        DrawWeaponIcon(ped, CWidgetRect{x, y + size, x + size, y}, alpha);
}

void CPlayerInfoWidget::DrawArrows(uint8_t alpha)
{
    // While the finger is beyond the swipe threshold, the matching timer is topped up every call,
    // so the arrow stays and starts to fade only when the finger comes back or lifts.
    if (OwnsSlot()) {
        const CTouchSlotState& s = CTouchControls::slots[touchIndex & (CTouchControls::kTouchSlots - 1)];
        if (s.current.x < s.begin.x - CTouchControls::swipeThreshold)
            leftArrowTime = kArrowSeconds;
        else if (s.current.x > s.begin.x + CTouchControls::swipeThreshold)
            rightArrowTime = kArrowSeconds;
    }
    const float dt = static_cast<float>(CTouchControls::frameTime);
    // The timers run down here, not in Update, so drawing the panel twice in a frame would fade
    // the arrows twice as fast.
    leftArrowTime = std::max(leftArrowTime - dt, 0.0f);
    rightArrowTime = std::max(rightArrowTime - dt, 0.0f);
    const bool red = !WeaponCyclingAvailable();
    const float bw = infoBox.right - infoBox.left, bh = infoBox.bottom - infoBox.top;
    auto colourOf = [&](float t) {
        // Opacity follows the time left: at 0.5 seconds and a panel alpha of 200, the arrow is
        // drawn at 100. The clamp keeps the conversion to a byte in range.
        const uint8_t a = static_cast<uint8_t>(std::clamp(t * static_cast<float>(alpha), 0.0f, 255.0f));
        return red ? CColourRgba(255, 0, 0, a) : CColourRgba(255, 255, 255, a);
    };
    if (leftArrowTime > 0.0f)
        arrowSprite.Draw(CScreenRect{infoBox.left - 0.2f * bw, infoBox.bottom - 0.1f * bh, infoBox.left,
                                     infoBox.top + 0.1f * bh},
                         colourOf(leftArrowTime));
    // The outer edge is passed as the left side, which mirrors the one arrow texture to point
    // right.
    if (rightArrowTime > 0.0f)
        arrowSprite.Draw(CScreenRect{infoBox.right + 0.2f * bw, infoBox.bottom - 0.1f * bh, infoBox.right,
                                     infoBox.top + 0.1f * bh},
                         colourOf(rightArrowTime));
}

void CPlayerInfoWidget::DrawClockAndMoney(uint8_t alpha)
{
    const CWidgetRect& r = screenRect;
    const float width = HudWidth(r), height = HudHeight(r);
    // The right edge of both right-aligned texts. At 55% of the width, they stop short of the
    // weapon icon, which begins at 60%.
    const float x = compact ? r.right : r.left + 0.55f * width;
    CTextRenderer::SetBox(0, 0);
    CTextRenderer::SetProportionalSpacing(0);
    CTextRenderer::SetTypeface(CTextRenderer::latinActive ? 3 : 5);
    CTextRenderer::SetAlignment(2);
    CTextRenderer::SetRightWrapLimit(0.0f);
    CTextRenderer::SetOutlineSize(1);
    CTextRenderer::SetShadowColour(CColourRgba(0, 0, 0, alpha));
    CTextRenderer::SetTextScale(0.006f * width);
    CTextRenderer::SetTextColour(CHudColours::GetColourWithAlpha(5, alpha));
    char text[32];
    uint16_t wide[32];
    std::snprintf(text, sizeof text, "%02d:%02d", CTimeOfDay::hours, CTimeOfDay::minutes);
    Wide(text, wide);
    CTextRenderer::DrawString(wide, x, r.top + 0.05f * height);

    const int32_t money = CPlayerRecord::Get(-1).money;
    CTextRenderer::SetShadowOffset(0);
    // Ten million and above has eight digits or more, so it gets a slightly smaller scale.
    CTextRenderer::SetTextScale((money >= 10000000 ? 0.00485f : 0.00525f) * width);
    CTextRenderer::SetTextColour(CHudColours::GetColourWithAlpha(money < 0 ? 0 : 1, alpha));
    std::snprintf(text, sizeof text, "$%d", money);
    Wide(text, wide);
    CTextRenderer::DrawString(wide, x, r.top + 0.255f * height);
}

// Draws one player's bars; `shift` moves them all down for the second player. Health and armour
// bars keep a fixed right edge and grow leftwards as their maximum rises, while the fill shows the
// current share of that maximum.
void CPlayerInfoWidget::DrawBars(const CPedEntity* ped, const CPlayerRecord& player, float shift, uint8_t alpha)
{
    CWidgetRect r = screenRect;
    r.top += shift;
    r.bottom += shift;
    const float width = HudWidth(r), height = HudHeight(r);
    const float barHeight = std::trunc(0.095f * height);
    const float right = r.left + 0.55f * width;
    const uint32_t now = CFrameClock::gameTimeMs;
    const CColourRgba none(0, 0, 0, 0);

    if (HealthBarShown(ped->health, CHudDisplay::flashingItem, now)) {
        // Length comes from stat 24, full at 1000. On a panel 200 wide, a value of 500 gives 0.5 *
        // 200 * 0.55 = 55. The fill below is separate and uses the player's maxHealth, kept at 1
        // or more to avoid dividing by zero.
        const float length = std::trunc(std::min(CStatTracker::ReadValue(24) / 1000.0f, 1.0f) * width * 0.55f);
        const float fill = ped->health / std::max(static_cast<float>(player.maxHealth), 1.0f) * 100.0f;
        CScreenSprite::DrawPercentBar(length, barHeight, 0.0f, false, true,
                                      CHudColours::GetColourWithAlpha(0, alpha), none, right - length,
                                      r.top + 0.455f * height, fill);
    }
    // Flashing item 3 makes the armour bar blink whatever the armour is; otherwise it needs more
    // than 1 point to appear.
    const bool armourShown = CHudDisplay::flashingItem == 3 ? BlinkOn(now) : ped->armour > 1.0f;
    if (armourShown) {
        const float maximum = std::max(static_cast<float>(player.maxArmour), 1.0f);
        const float length = std::trunc(width * std::min(maximum / 150.0f, 1.0f) * 0.55f);
        CScreenSprite::DrawPercentBar(length, barHeight, 0.0f, false, true,
                                      CHudColours::GetColourWithAlpha(5, alpha), none, right - length,
                                      r.top + 0.565f * height, std::min(ped->armour / maximum, 1.0f) * 100.0f);
    }
    // A non-zero shift marks the second player, who gets no breath bar. It also keeps the single
    // lastBreathTime from being shared by two peds.
    if (shift != 0.0f)
        return;
    // Breath: while swimming or sitting in a sunken vehicle, and until it is full again once shown.
    const float breath = ped->playerData ? ped->playerData->statValue8 : 0.0f;
    const float maximum = std::max(CStatTracker::GetAbilityModifier(kBreathAbility), 1.0f);
    const bool swims = ped->mind && ped->mind->SwimTask();
    const bool sunk =
        ped->IsInVehicle() && ped->vehicle && ped->vehicle->HasVehicleFlag(CVehicleEntity::kFlagUnderWater);
    const int32_t t = static_cast<int32_t>(now);
    // Each time the bar is due, its timestamp is renewed, so after surfacing it carries on until
    // breath is full. If more than 500 ms pass without a renewal, a partly empty breath no longer
    // brings it back.
    if (swims || sunk || (breath < maximum && t - lastBreathTime < 500)) {
        lastBreathTime = t;
        if (CHudDisplay::flashingItem != 10 || BlinkOn(now))
            CScreenSprite::DrawPercentBar(std::trunc(0.55f * width), barHeight, 0.0f, false, true,
                                          CColourRgba(137, 162, 192, alpha), none, r.left, r.top + 0.675f * height,
                                          std::min(breath / maximum, 1.0f) * 100.0f);
    }
}

void CPlayerInfoWidget::DrawAmmo(const CPedEntity* ped, const CWidgetRect& box, uint8_t alpha)
{
    char text[32];
    if (!FormatAmmo(ped, text, sizeof text))
        return;
    uint16_t wide[32];
    Wide(text, wide);
    const float width = HudWidth(screenRect);
    CTextRenderer::SetBox(0, 0);
    CTextRenderer::SetTypeface(CTextRenderer::latinActive ? 1 : 6);
    CTextRenderer::SetAlignment(0);
    CTextRenderer::SetCentreWidth(HudScreenW());
    CTextRenderer::SetProportionalSpacing(1);
    CTextRenderer::SetOutlineSize(1);
    CTextRenderer::SetTextColour(CHudColours::GetColourWithAlpha(3, alpha));
    CTextRenderer::SetShadowColour(CColourRgba(0, 0, 0, alpha));
    ShrinkToFit(wide, 0.0055f * width, 0.425f * width);
    // Centred on the icon and starting 90% of the way down its box, so the count overlaps the
    // icon's lower edge.
    CTextRenderer::DrawString(wide, (box.left + box.right) * 0.5f, box.top + 0.9f * (box.bottom - box.top));
}

void CPlayerInfoWidget::DrawWantedStars(uint8_t alpha)
{
    const CWantedState* wanted = CPlayerRecord::GetWanted(-1);
    if (!wanted)
        return;
    const int32_t level = wanted->level, remembered = wanted->levelBeforeSuspend;
    bool changed = false;
    // Records the level so that a change is noticed once. With nothing remembered, the stars are
    // skipped on that one call and appear, blinking, from the next.
    if (level != lastWantedLevel) {
        lastWantedLevel = level;
        changed = true;
    }
    if (remembered <= 0 && (changed || level <= 0))
        return;
    const CWidgetRect& r = screenRect;
    const float width = HudWidth(r);
    CTextRenderer::SetBox(0, 0);
    CTextRenderer::SetAlignment(2);
    CTextRenderer::SetProportionalSpacing(1);
    CTextRenderer::SetTypeface(CTextRenderer::latinActive ? 0 : 4);
    const uint16_t star[2] = {kStarGlyph, 0};
    const uint32_t now = CFrameClock::gameTimeMs;
    float x = r.right;
    // Runs from right to left in steps of 15% of the panel's width, so the sixth star lies 75% of
    // the width in from the right edge. The step is in the loop header so that a star skipped by
    // `continue` still keeps its place.
    for (int32_t i = 0; i < 6; ++i, x -= 0.15f * width) {
        const StarLook look = WantedStar(i, level, remembered, wanted->lastLevelChangeTime, now);
        if (look == StarNone)
            continue;
        CTextRenderer::SetTextScale(0.007f * width);
        CTextRenderer::SetOutlineSize(1);
        CTextRenderer::SetShadowColour(CColourRgba(0, 0, 0, alpha));
        CColourRgba c = CHudColours::GetColourWithAlpha(7, alpha);
        if (look == StarDimmed) {
            c.r = static_cast<uint8_t>(c.r * 0.8f);
            c.g = static_cast<uint8_t>(c.g * 0.8f);
            c.b = static_cast<uint8_t>(c.b * 0.8f);
        } else if (look == StarEmpty) {
            // An empty star is a faint black shape without an outline, slightly larger than a lit
            // one.
            c = CColourRgba(0, 0, 0, static_cast<uint8_t>(0.7f * alpha));
            CTextRenderer::SetOutlineSize(0);
            CTextRenderer::SetTextScale(0.0075f * width);
        }
        CTextRenderer::SetTextColour(c);
        // Read after the scale is chosen, because empty stars use a larger one and each star is
        // placed upwards from the panel's bottom by its own line height.
        const float lineHeight = CTextRenderer::GetLineHeight();
        const float y = r.bottom - lineHeight - (IsExtraTallScreen() ? 40.0f : 0.0f);
        CTextRenderer::DrawString(star, x, y);
    }
    CTextRenderer::SetOutlineSize(0);
}

void CPlayerInfoWidget::Draw()
{
    const uint8_t alpha = colour.a;
    // Brightening is switched off again at the end, so an early return added in between would
    // leave it on for whatever is drawn next.
    EmuSetBrighten(1);
    // Outside the HUD switch test, so the arrow timers keep running down even while the rest of
    // the panel is hidden.
    DrawArrows(alpha);
    if (HudSwitchesOn()) {
        DrawClockAndMoney(alpha);
        if (!compact) {
            if (const CPedEntity* ped = CPlayerRecord::GetPed(-1)) {
                // The second player's bars, icon and ammunition one panel height lower.
                const float shift = HudHeight(screenRect);
                CWidgetRect lower = infoBox;
                lower.top += shift;
                lower.bottom += shift;
                const CPedEntity* second = CTwoPlayerGame::IsActive() ? CPlayerRecord::ms_players[1].ped : nullptr;
                DrawBars(ped, CPlayerRecord::Get(-1), 0.0f, alpha);
                if (second)
                    DrawBars(second, CPlayerRecord::ms_players[1], shift, alpha);
                DrawWeaponIcon(ped, infoBox, alpha);
                if (second)
                    DrawWeaponIcon(second, lower, alpha);
                // Drawn after the weapon icons and before the ammunition, so the ring covers the
                // icon but the count stays readable on top.
                if (glow)
                    glow->Draw();
                DrawAmmo(ped, infoBox, alpha);
                if (second)
                    DrawAmmo(second, lower, alpha);
                DrawWantedStars(alpha);
            }
        }
    }
    EmuSetBrighten(0);
}

// ---- Radar widget ----

CRadarWidget::CRadarWidget(const CLayoutPosition& layout)
    : CTouchWidget(nullptr, layout, WF_SQUARE | WF_DRAW_WITH_DEVICE, MAPPING_RADAR)
{
    // Matches the 0.66 threshold that IsLongPressed compares against.
    longPressTime = 0.66f;
    AttachGlow("hud_ticks", 0, CColourRgba(255, 255, 255, 255), 1);
}

bool CRadarWidget::IsLongPressed()
{
    // With a bound action, the hold time alone is not enough: the action must still be down, so
    // letting go ends the long press. Touch input relies on holdTime only.
    if (CInputDevices::IsActionBound(MAPPING_RADAR))
        return holdTime >= 0.66f && CInputDevices::IsActionDown(MAPPING_RADAR, nullptr);
    return holdTime >= 0.66f;
}

void CRadarWidget::Update()
{
    CTouchWidget::Update();
    FadeStep();
    if (glow) {
        const float cx = (screenRect.left + screenRect.right) * 0.5f;
        const float cy = (screenRect.top + screenRect.bottom) * 0.5f;
        // Half of 104% of the widget's width, used in both directions, so the ring is square and
        // reaches just past the radar's left and right edges.
        const float half = 0.52f * HudWidth(screenRect);
        glow->ringRect = {cx - half, cy + half, cx + half, cy - half};
    }
}
