/*
 * Carries out one numbered group of script commands for a running script thread, from ped and
 * vehicle orders to touch widgets, help texts and checkpoint saves. A handler usually pulls its
 * operands into the shared ScriptParams buffer, acts on them, then answers through
 * WriteParameters, the thread's compare flag or both. Operands and labels must be read in the
 * order the script stores them, even when the command ends up doing nothing, because reading is
 * what moves the thread on to its next command. Some commands work in pairs through state in
 * CScriptEngine, such as the selection mailbox and the touch point it arms.
 */
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "Code/Core/EntityPools.h"
#include "Code/Core/GameFlow.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/frontend/FrontEndOptions.h"
#include "Code/frontend/SaveGame.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/Conversations.h"
#include "Code/gameplay/TripSkip.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/MenuBoxes.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/hud/TextRenderer.h"
#include "Code/hud/TextTable.h"
#include "Code/hud/TouchControls.h"
#include "Code/hud/TouchWidget.h"
#include "Code/hud/widgets/ShopList.h"
#include "Code/input/ControlPad.h"
#include "Code/input/InputDevices.h"
#include "Code/objects/LockOnReticles.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/render/SceneUtils.h"
#include "Code/script/ScriptArithmetic.h"
#include "Code/script/ScriptBrains.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptListTexts.h"
#include "Code/script/ScriptThread.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/tasks/ProstituteTasks.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/SwimTasks.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/Markers.h"
#include "online/ScreenShape.h"

namespace {

constexpr int32_t kBlock26LastOpcode = 2704;
// Labels take eight bytes in the script and need not end in a zero, so the buffers here are one
// byte longer and zero-filled.
constexpr int32_t kBlock26LabelSize = 8;
// Size of the fixed text block that some commands carry directly in the script code, after their
// operands.
constexpr int32_t kBlock26InlineTextBytes = 128;
// The release query's hold, the widget it never reports and the one whose release the pad keeps.
constexpr int32_t kBlock26HoldFrames = 2;
constexpr int32_t kBlock26NeverReleased = 105;
constexpr int32_t kBlock26PadReleaseWidget = 102;
// The reach-point task: the time limits the operand's -2 and -1 stand for, its fixed values and its tag.
constexpr int32_t kBlock26DefaultLimitMs = 50000;
constexpr float kBlock26ReachSlowDown = 3.0f;
constexpr float kBlock26ReachHeight = 2.0f;
// Health written after a repair by command 2608.
constexpr float kBlock26RepairedHealth = 1000.0f;
// The checkpoint save's kinds, the kind word of an integer offer and the value that asks for none.
constexpr int32_t kBlock26SaveKindScript = 0;
constexpr int32_t kBlock26SaveKindOffer = 1;
constexpr int32_t kBlock26SaveKindValue = 4;
constexpr int32_t kBlock26NoCheckpoint = 99;
constexpr int32_t kBlock26CheatFlag = 98;
// Device kinds: touch, game controller, keyboard.
constexpr int32_t kBlock26Touch = 0;
constexpr int32_t kBlock26Controller = 1;
constexpr int32_t kBlock26Keyboard = 2;
// Bits of a ped that keep it out of the box search: its status bit and its first flag word's bit.
constexpr uint8_t kBlock26StatusExcluded = 1u << 3;
constexpr int32_t kBlock26PedFlagExcluded = 35;

// Compares at most eight characters of a name that may lack a terminator. The name must have eight
// readable bytes, and a text longer than eight characters can never match.
bool Block26Matches(const char* name, const char* what)
{
    char copy[kBlock26LabelSize + 1] = {};
    std::memcpy(copy, name, kBlock26LabelSize);
    return std::strcmp(copy, what) == 0;
}

// A widget the script touches: marked as used this frame; null for an empty slot or an id outside 0-189.
CTouchWidget* Block26ScriptWidget(int32_t id)
{
    CTouchWidget* w = CTouchControls::GetWidget(id);
    if (w)
        w->MarkScriptUsed(true);
    return w;
}

// The script may drive the widget: pad 0's controls are not locked, or the widget stays live while they are.
bool Block26Live(const CTouchWidget* w)
{
    // With no pad 0 the lock counts as on, so only widgets flagged WF_LIVE_WHEN_LOCKED pass. The
    // widget itself must not be null; callers test that first.
    const CControlPad* pad = CControlPad::ForPlayer(0);
    return (pad && pad->disableFlags == 0) || (w->flags & WF_LIVE_WHEN_LOCKED) != 0;
}

// A key without a settings row reads as 0, so a missing row cannot be told from a stored 0. In
// Block26DeviceAllows a missing FEC_TOU therefore selects the texts for setting 0.
int32_t Block26Setting(const char* key)
{
    const int32_t row = CMobileSettings::FindRow(key);
    return row >= 0 ? CMobileSettings::GetValue(row) : 0;
}

// Whether a device help text of the opcode shows for the active device and the two steering settings.
bool Block26DeviceAllows(int32_t op)
{
    const int32_t kind = CInputDevices::GetActiveDeviceKind();
    const bool touch = kind == kBlock26Touch;
    // Most opcodes come in twos, ten apart, with the same condition: 2684 and 2694 both need a
    // controller. The lower one is the remembered form in Block26DeviceHelp. Steering settings 1
    // and 2 have just the lower form, since 2697 and 2698 are widget commands.
    switch (op) {
    case 2669:
    case 2689:
        return true;
    case 2680:
    case 2690:
        return touch;
    case 2681:
    case 2691:
        return kind == kBlock26Controller || kind == kBlock26Keyboard;
    case 2684:
    case 2694:
        return kind == kBlock26Controller;
    case 2685:
    case 2695:
        return kind == kBlock26Keyboard;
    case 2682:
    case 2692:
        return touch && Block26Setting("FEC_TOU") == 0;
    case 2683:
    case 2693:
        return touch && Block26Setting("FEC_TOU") == 1;
    case 2686:
    case 2696:
        return touch && Block26Setting("FEC_STE") == 0;
    case 2687:
        return touch && Block26Setting("FEC_STE") == 1;
    case 2688:
        return touch && Block26Setting("FEC_STE") == 2;
    default:
        return false;
    }
}

// The first population ped in the box around the point, scanning from the highest pool slot; null when none.
CPedEntity* Block26PedInBox(const CVec3& centre, const CVec3& half)
{
    CEntityPool* pool = CEntityPools::ms_pedPool;
    // A missing pool starts the loop at -1, so it ends at once and the search returns null.
    for (int32_t slot = pool ? pool->m_count - 1 : -1; slot >= 0; --slot) {
        auto* ped = static_cast<CPedEntity*>(CEntityPools::PedAt(slot));
        // Empty slots are dropped first because the later tests dereference the ped. What remains
        // must be of random creation, alive, on foot, in no squad and free of both exclusion bits.
        if (!ped || ped->creatorKind != PED_CREATOR_RANDOM || (ped->m_typeStatus & kBlock26StatusExcluded) ||
            ped->HasPedFlag(kBlock26PedFlagExcluded) || CScriptEngine::IsPedDead(ped) || ped->IsInVehicle() ||
            FindSquadOfPed(ped))
            continue;
        const CVec3 d = ped->GetPosition() - centre;
        // The box is given by half sizes and its faces count as inside: centre x 100 with half
        // size 5 accepts 95 to 105. A negative half size matches nothing. The hit is the first by
        // slot, not the nearest to the centre.
        if (d.x >= -half.x && d.x <= half.x && d.y >= -half.y && d.y <= half.y && d.z >= -half.z && d.z <= half.z)
            return ped;
    }
    return nullptr;
}

// A script text line of the key at the point, shrunk to fit the maximum width; nothing once all lines are taken.
void Block26FittedLine(float x, float y, const char* key, int32_t number1, float maxWidth)
{
    // The slot at the current count is the line being built. Its font and scales are used as they
    // stand, so any styling has to be in the slot before this call.
    const int32_t at = CScriptEngine::textLineCount;
    if (at < 0 || at >= CScriptEngine::kTextLineCount)
        return;
    // The height is passed because the transform needs one; its result is not used. The
    // transformed width is in pixels, the unit in which the text is measured below.
    float tx = x, ty = y, tw = maxWidth, th = 1.0f;
    CScriptEngine::TransformRect43(&tx, &ty, &tw, &th);
    const float unitX = static_cast<float>(renderWidth) / 640.0f;
    const float unitY = static_cast<float>(renderHeight) / 448.0f;
    CScriptTextLine& line = CScriptEngine::textLines[at];
    // The transform returns pixels, while the line keeps its position in 640 by 448 units, hence
    // the division.
    line.x = tx / unitX;
    line.y = ty / unitY;
    CTextRenderer::SetTypeface(line.font);
    CTextRenderer::SetTextScale(line.DrawScale(static_cast<float>(renderHeight)));
    // Taken before any shrinking, so that the lost height can be worked out afterwards.
    const float oldHeight = CTextRenderer::GetLineHeight();
    uint16_t text[CScreenMessages::kBufferChars];
    // Numbers are filled in before measuring, because the digits change the width. The -1
    // arguments stand for numbers that are not supplied.
    CScreenMessages::FillNumberTokens(CTextTable::Lookup(key), number1, -1, -1, -1, -1, -1, text);
    const float width = CTextRenderer::MeasureWidth(text, 1, 0);
    if (width > tw && width > 0.0f) {
        // Both scales shrink by the same factor to keep the letter shapes. A text 200 pixels wide
        // with 150 allowed gets 0.75; a text that already fits is never enlarged.
        const float fit = tw / width;
        line.scaleX *= fit;
        line.scaleY *= fit;
        CTextRenderer::SetTextScale(line.DrawScale(static_cast<float>(renderHeight)));
        if (unitY > 0.0f)
            line.y += (oldHeight - CTextRenderer::GetLineHeight()) * 0.5f / unitY;
    }
    std::memcpy(line.textKey, key, sizeof line.textKey);
    line.number1 = number1;
    line.number2 = -1;
    // Raised last, so the line is counted once it is complete and the next styling goes to a fresh
    // slot.
    CScriptEngine::textLineCount = at + 1;
}

// Offers a checkpoint save with the thread's name.
void Block26OfferSave(int32_t kind, const char* threadName)
{
    char name[kBlock26LabelSize + 1] = {};
    std::memcpy(name, threadName, kBlock26LabelSize);
    CGameFlow::AutoSave(kind, name);
}

// A device help text (2669, 2680-2696): shown when the active device and the settings allow it and the help
// reservation lets this thread show help; the remembered ones carry their value.
void Block26DeviceHelp(CScriptThread* thread, int32_t op)
{
    // Both operands are read before any test, so the thread moves past them even when the text is
    // not for this device.
    char key[kBlock26LabelSize + 1] = {};
    thread->ReadTextLabel(key, kBlock26LabelSize);
    thread->ReadParameters(1);
    const uint16_t* text = CTextTable::Lookup(key);
    // A refusal here leaves printHistory as it is, whereas a refusal by the help reservation below
    // still sets it back to 1.
    if (!Block26DeviceAllows(op))
        return;
    // Any one of three things opens the way: the override set by command 2628, this thread's own
    // commandFlag, or no reservation at all.
    if (CScriptEngine::helpOverride || thread->commandFlag || !CScriptEngine::helpReserved) {
        // Opcodes up to 2688 are the remembered ones. With operand 7, 2684 passes 7 to the help
        // box, while 2694 reads the 7 but passes 0.
        const bool remembered = op <= 2688;
        CHudDisplay::ShowHelp(key, text, false, remembered, false, remembered ? ScriptParams[0].i : 0);
        // A zero printHistory keeps this one text out of the briefs; the reset below means the
        // request does not carry over to the next.
        if (CScriptEngine::printHistory)
            CScreenMessages::RememberBrief(key, text, -1, -1, -1, -1, -1, -1, nullptr);
    }
    CScriptEngine::printHistory = 1;
}

} // namespace

// Runs one command of this block and returns 0 when the opcode belongs here, even if its ped,
// vehicle or widget does not exist. It returns -1 for an opcode it does not handle. ScriptParams
// is overwritten by each ReadParameters call, so values needed after a second read have to be
// copied first.
int8_t CScriptThread::HandleOpcodeBlock26(int32_t op)
{
    if (op > kBlock26LastOpcode)
        return -1;
    switch (op) {
    // These are accepted without reading operands or changing anything.
    case 2612:
    case 2616:
    case 2626:
        return 0;
    case 2600: {
        ReadParameters(2);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        // The time is set on a swim task that already exists; a ped without one is left alone and
        // no task is created.
        if (ped && ped->mind)
            if (auto* swim = static_cast<CTaskSimpleSwim*>(ped->mind->SwimTask()))
                swim->approachTime = ScriptParams[1].i;
        return 0;
    }
    case 2601: {
        ReadParameters(1);
        const CPedEntity* ped = CPlayerRecord::GetPed(ScriptParams[0].i);
        UpdateCompareFlag(ped && ped->mind && ped->mind->ActiveTask254());
        return 0;
    }
    case 2602: {
        char key[kBlock26LabelSize + 1] = {};
        ReadTextLabel(key, kBlock26LabelSize);
        UpdateCompareFlag(CHudDisplay::IsHelpShown(CTextTable::Lookup(key)));
        return 0;
    }
    case 2603:
        UpdateCompareFlag(CFrontEndOptions::optionBytes[2] != 0);
        return 0;
    case 2604:
        ReadParameters(1);
        CScriptEngine::briefPass = static_cast<uint8_t>(ScriptParams[0].i);
        return 0;
    case 2605:
        ReadParameters(1);
        CScriptEngine::bigMessage4Pass = static_cast<uint8_t>(ScriptParams[0].i);
        return 0;
    case 2606: {
        ReadParameters(7);
        const ScriptParam* p = ScriptParams;
        // Operand -2 reaches the task as -1 and operand -1 becomes 50000 ms. Any other value is
        // used as given, so 8000 stays 8000.
        const int32_t limit = p[5].i == -2 ? -1 : (p[5].i == -1 ? kBlock26DefaultLimitMs : p[5].i);
        GivePedTask(p[0].i,
                    new CTaskComplexReachPointOrWarp(p[4].i, CVec3(p[1].f, p[2].f, p[3].f), 1, limit, 1, p[6].f,
                                                     kBlock26ReachSlowDown, kBlock26ReachHeight),
                    op);
        return 0;
    }
    case 2607:
        ReadParameters(1);
        CScriptEngine::crosshairMode = ScriptParams[0].i != 0 ? 2 : 0;
        return 0;
    case 2608:
        ReadParameters(1);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i)) {
            vehicle->Repair();
            // Set after Repair, so the vehicle ends at this health whatever the repair itself
            // left.
            vehicle->health = kBlock26RepairedHealth;
        }
        return 0;
    case 2609: {
        ReadParameters(2);
        CPedEntity* ped = CPlayerRecord::GetPed(ScriptParams[0].i);
        // The playerData test guards the cast: a ped without it is not treated as a player ped.
        if (ped && ped->playerData)
            static_cast<CPlayerPedEntity*>(ped)->SetSquadHoldLocked(ScriptParams[1].i != 0);
        return 0;
    }
    // Both commands look at what the ped is attached to. 2610 answers through the compare flag,
    // 2611 with the vehicle's handle, or -1 when the ped is missing, unattached or attached to
    // something other than a vehicle.
    case 2610:
    case 2611: {
        ReadParameters(1);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        CWorldEntity* on = ped ? ped->attachedTo : nullptr;
        const bool onVehicle = on && on->GetType() == ENTITY_TYPE_VEHICLE;
        if (op == 2610) {
            UpdateCompareFlag(onVehicle);
            return 0;
        }
        ScriptParams[0].i = onVehicle ? CEntityPools::VehicleHandle(static_cast<CVehicleEntity*>(on)) : -1;
        WriteParameters(1);
        return 0;
    }
    case 2613: {
        ReadParameters(5);
        const ScriptParam* p = ScriptParams;
        CTripSkip::Offer(false, CEntityPools::VehicleFromHandle(p[4].i), true, p[0].f, p[1].f, p[2].f, p[3].f);
        return 0;
    }
    case 2614:
        UpdateCompareFlag(CTripSkip::TakeArrival());
        return 0;
    case 2615:
        ReadParameters(1);
        CScriptEngine::vehicleLightHold = static_cast<uint8_t>(ScriptParams[0].i);
        return 0;
    case 2617:
        ScriptParams[0].i = CScriptEngine::saveModeValue;
        WriteParameters(1);
        return 0;
    case 2618:
        ReadParameters(2);
        UpdateCompareFlag(CPlayerRecord::Get(ScriptParams[0].i).rememberedModel ==
                          CScriptEngine::ModelOperand(ScriptParams[1].i));
        return 0;
    case 2619:
        ReadParameters(1);
        // -1 clears the remembered model that command 2618 compares against.
        CPlayerRecord::Get(ScriptParams[0].i).rememberedModel = -1;
        return 0;
    case 2620: {
        // Within this case the label hides the thread's own name.
        char name[kBlock26LabelSize + 1] = {};
        ReadTextLabel(name, kBlock26LabelSize);
        ReadParameters(1);
        // The number is handed on negated: operand 5 arrives as -5.
        CConversations::AddNode(name, "", "", -ScriptParams[0].i, 0, 0);
        return 0;
    }
    case 2621:
        ReadParameters(1);
        // Turning on goes through the cheat's action, while turning off just clears its flag
        // without running anything.
        if (ScriptParams[0].i != 0)
            CCheatCodes::RunAction(kBlock26CheatFlag);
        else
            CCheatCodes::flags[kBlock26CheatFlag] = 0;
        return 0;
    case 2622: {
        ReadParameters(6);
        const ScriptParam* p = ScriptParams;
        const CPedEntity* ped =
            Block26PedInBox(CVec3(p[0].f, p[1].f, p[2].f), CVec3(p[3].f, p[4].f, p[5].f));
        // The script gets -1 when no ped qualifies. The result replaces the first operand, which
        // is no longer needed by then.
        ScriptParams[0].i = ped ? CEntityPools::PedHandle(ped) : -1;
        WriteParameters(1);
        return 0;
    }
    case 2623:
        ReadParameters(1);
        CTwoPlayerGame::scriptSwitch = ScriptParams[0].i != 0 ? 1 : 0;
        return 0;
    case 2624:
        ReadParameters(4);
        // The fourth operand goes first in the call. The marker's id then overwrites the first
        // coordinate as the result, and command 2625 takes such an id to remove the marker.
        ScriptParams[0].i = CWorldMarkers::AddUserMarker(ScriptParams[3].i, ScriptParams[0].f, ScriptParams[1].f,
                                                        ScriptParams[2].f);
        WriteParameters(1);
        return 0;
    case 2625:
        ReadParameters(1);
        CWorldMarkers::RemoveUserMarker(ScriptParams[0].i);
        return 0;
    case 2627:
        CTaskComplexProzzy::FinishForPlayer();
        return 0;
    case 2628:
        ReadParameters(1);
        CScriptEngine::helpOverride = ScriptParams[0].i != 0 ? 1 : 0;
        return 0;
    case 2629:
        ReadParameters(1);
        // The operand scales the base value instead of replacing it: 0.5 gives half the base. Zero
        // or a negative number restores the base itself.
        CHandlingData::handlingMultiplier = ScriptParams[0].f > 0.0f
                                                ? ScriptParams[0].f * CHandlingData::handlingMultiplierBase
                                                : CHandlingData::handlingMultiplierBase;
        return 0;
    case 2630:
        ReadParameters(2);
        CScriptBrains::EnableGroup(ScriptParams[0].i, ScriptParams[1].i != 0);
        return 0;
    case 2631:
        CConversations::FinishSettingUp(true);
        return 0;
    case 2632:
        ReadParameters(1);
        CFrontEndOptions::scriptOptionByte = ScriptParams[0].i != 0 ? 1 : 0;
        return 0;
    // These questions are answered with a fixed no.
    case 2633:
    case 2637:
    case 2638:
    case 2639:
        UpdateCompareFlag(false);
        return 0;
    case 2634:
        ScriptParams[0].f = CControlPad::pointerDeltaX;
        ScriptParams[1].f = CControlPad::pointerDeltaY;
        WriteParameters(2);
        return 0;
    case 2635:
        UpdateCompareFlag(CInputDevices::GetActiveDeviceKind() == kBlock26Controller);
        return 0;
    case 2636:
        UpdateCompareFlag(CFrontEndOptions::settingsSeenFlag != 0);
        return 0;
    case 2640:
        ++CScriptEngine::spareCounter;
        return 0;
    case 2641:
        ReadParameters(1);
        UpdateCompareFlag(CTouchControls::IsWidgetTouched(ScriptParams[0].i, nullptr, kBlock26HoldFrames));
        return 0;
    case 2642: {
        ReadParameters(1);
        const int32_t id = ScriptParams[0].i;
        // The release is queried before the special ids are looked at. Widget 102 also leaves a
        // note on pad 0, while widget 105 is queried but reported as not released.
        const bool released = CTouchControls::IsWidgetReleased(id, nullptr, kBlock26HoldFrames);
        if (released && id == kBlock26PadReleaseWidget)
            if (CControlPad* pad = CControlPad::ForPlayer(0))
                pad->scriptReleaseFlag = 1;
        UpdateCompareFlag(released && id != kBlock26NeverReleased);
        return 0;
    }
    case 2643:
        ReadParameters(1);
        UpdateCompareFlag(CTouchControls::IsWidgetDoubleTapped(ScriptParams[0].i, 1, 1));
        return 0;
    case 2644:
        ReadParameters(1);
        // The right swipe is not queried once the left one has answered yes.
        UpdateCompareFlag(CTouchControls::IsWidgetSwipedLeft(ScriptParams[0].i, 1) ||
                          CTouchControls::IsWidgetSwipedRight(ScriptParams[0].i, 1));
        return 0;
    case 2645:
        ReadParameters(1);
        UpdateCompareFlag(CTouchControls::IsWidgetSwipedLeft(ScriptParams[0].i, 1));
        return 0;
    case 2646:
        ReadParameters(1);
        UpdateCompareFlag(CTouchControls::IsWidgetSwipedRight(ScriptParams[0].i, 1));
        return 0;
    case 2647: {
        // Takes the waiting touch point once: the mark is lowered here, so asking again gives 0, 0
        // and a false flag until command 2648 raises it again.
        const bool waiting = CScriptEngine::touchPointWaiting != 0;
        CScriptEngine::touchPointWaiting = 0;
        ScriptParams[0].f = waiting ? CScriptEngine::touchPointX : 0.0f;
        ScriptParams[1].f = waiting ? CScriptEngine::touchPointY : 0.0f;
        WriteParameters(2);
        UpdateCompareFlag(waiting);
        return 0;
    }
    case 2648: {
        // Empties the selection mailbox, where -1 means no selection. Taking a selection also
        // marks the touch point as waiting, so a script can fetch its position with command 2647
        // afterwards.
        const int32_t selection = CScriptEngine::selectionMailbox;
        const bool waiting = selection != -1;
        if (waiting) {
            CScriptEngine::selectionMailbox = -1;
            CScriptEngine::touchPointWaiting = 1;
        }
        ScriptParams[0].i = selection;
        WriteParameters(1);
        UpdateCompareFlag(waiting);
        return 0;
    }
    case 2649: {
        const int32_t result = CScriptEngine::resultMailbox;
        // A result of -2 stays in the mailbox and can be read again; any other is consumed and
        // leaves 0. The compare flag is true for -2 as well, since it tests for nonzero.
        if (result != -2)
            CScriptEngine::resultMailbox = 0;
        ScriptParams[0].i = result;
        WriteParameters(1);
        UpdateCompareFlag(result != 0);
        return 0;
    }
    case 2650: {
        ReadParameters(1);
        const CTouchWidget* w = Block26ScriptWidget(ScriptParams[0].i);
        // A missing or locked widget reads as 0, which also makes the compare flag false.
        const float value = w && Block26Live(w) ? CTouchControls::GetWidgetValue(ScriptParams[0].i) : 0.0f;
        ScriptParams[0].f = value;
        WriteParameters(1);
        UpdateCompareFlag(value > 0.0f);
        return 0;
    }
    case 2651: {
        ReadParameters(1);
        const CTouchWidget* w = Block26ScriptWidget(ScriptParams[0].i);
        float dx = 0.0f, dy = 0.0f;
        if (w && Block26Live(w))
            CTouchControls::GetWidgetDrag(ScriptParams[0].i, &dx, &dy);
        // The drag is cut toward zero, so 0.9 becomes 0 and -3.7 becomes -3. It stays 0, 0 for a
        // missing or locked widget.
        ScriptParams[0].i = static_cast<int32_t>(dx);
        ScriptParams[1].i = static_cast<int32_t>(dy);
        WriteParameters(2);
        UpdateCompareFlag(false);
        return 0;
    }
    case 2652: {
        ReadParameters(2);
        const float mode = ScriptParams[0].f;
        const int32_t list = script_arith::Truncate(ScriptParams[1].f);
        char key[kBlock26LabelSize + 1] = {};
        // The label is part of the command in both modes and has to be read even when a new list
        // is begun and the key goes unused.
        ReadTextLabel(key, kBlock26LabelSize);
        if (mode != 0.0f)
            CScriptListTexts::Append(key);
        else
            CScriptListTexts::Begin(list);
        return 0;
    }
    case 2653: {
        ReadParameters(1);
        float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
        const bool exists = CTouchControls::GetWidgetLayoutRect(ScriptParams[0].i, &x, &y, &width, &height) != 0;
        if (exists) {
            // Position goes back as integers and size as floats, so the script's variables must be
            // typed to match.
            ScriptParams[0].i = static_cast<int32_t>(x);
            ScriptParams[1].i = static_cast<int32_t>(y);
            ScriptParams[2].f = width;
            ScriptParams[3].f = height;
            WriteParameters(4);
        } else {
            // The four result variables still follow in the script code and must be stepped over
            // when nothing is written to them.
            SkipResultVariables(4);
        }
        UpdateCompareFlag(exists);
        return 0;
    }
    case 2654:
        ReadParameters(2);
        if (const CTouchWidget* w = Block26ScriptWidget(ScriptParams[0].i); w && Block26Live(w))
            CTouchControls::SetWidgetValue(ScriptParams[0].i, ScriptParams[1].f);
        return 0;
    case 2655:
        ReadParameters(3);
        if (const CTouchWidget* w = Block26ScriptWidget(ScriptParams[0].i); w && Block26Live(w))
            CTouchControls::SetWidgetIntPair(ScriptParams[0].i, script_arith::Truncate(ScriptParams[1].f),
                                             script_arith::Truncate(ScriptParams[2].f));
        return 0;
    case 2656:
        ReadParameters(2);
        // The flag and style commands 2656 to 2659 call the controls directly, without marking the
        // widget as used by the script here or testing the control lock.
        CTouchControls::SetWidgetFlags(ScriptParams[0].i, static_cast<uint32_t>(ScriptParams[1].i));
        return 0;
    case 2657:
        ReadParameters(2);
        CTouchControls::ClearWidgetFlags(ScriptParams[0].i, static_cast<uint32_t>(ScriptParams[1].i));
        return 0;
    case 2658:
        ReadParameters(2);
        CTouchControls::SetButtonStyleBits(ScriptParams[0].i, static_cast<uint32_t>(ScriptParams[1].i));
        return 0;
    case 2659:
        ReadParameters(2);
        CTouchControls::ClearButtonStyleBits(ScriptParams[0].i, static_cast<uint32_t>(ScriptParams[1].i));
        return 0;
    case 2660:
        UpdateCompareFlag(CInputDevices::GetActiveDeviceKind() == kBlock26Touch);
        return 0;
    case 2661:
        UpdateCompareFlag(true);
        return 0;
    case 2662:
    case 2663:
    case 2664:
        // 2663 and 2664 have three operands before the text block and 2662 has none. The text is
        // stepped over without being used, provided that much code remains.
        if (op != 2662)
            ReadParameters(3);
        if (HasCode(kBlock26InlineTextBytes))
            ip += kBlock26InlineTextBytes;
        return 0;
    case 2665: {
        char title[kBlock26LabelSize + 1] = {};
        ReadTextLabel(title, kBlock26LabelSize);
        CTouchShopList::OpenForScript(title);
        return 0;
    }
    case 2666: {
        char key[kBlock26LabelSize + 1] = {};
        ReadTextLabel(key, kBlock26LabelSize);
        ReadParameters(1);
        CTouchShopList::AddScriptItem(key, ScriptParams[0].i);
        return 0;
    }
    case 2667:
        ReadParameters(1);
        CTouchControls::DeleteWidget(ScriptParams[0].i);
        return 0;
    case 2668:
        ReadParameters(2);
        if (const CTouchWidget* w = Block26ScriptWidget(ScriptParams[0].i); w && Block26Live(w))
            CTouchControls::SetWidgetSelection(ScriptParams[0].i, ScriptParams[1].i);
        return 0;
    case 2669:
    case 2680:
    case 2681:
    case 2682:
    case 2683:
    case 2684:
    case 2685:
    case 2686:
    case 2687:
    case 2688:
    case 2689:
    case 2690:
    case 2691:
    case 2692:
    case 2693:
    case 2694:
    case 2695:
    case 2696:
        Block26DeviceHelp(this, op);
        return 0;
    case 2670: {
        ReadParameters(1);
        // The block must lie wholly inside the script code before it is copied. The buffer has one
        // extra zero byte, so a text filling all 128 bytes is still terminated.
        if (!HasCode(kBlock26InlineTextBytes))
            return 0;
        char text[kBlock26InlineTextBytes + 1] = {};
        std::memcpy(text, ip, kBlock26InlineTextBytes);
        ip += kBlock26InlineTextBytes;
        CTouchControls::SetWidgetName(ScriptParams[0].i, text);
        return 0;
    }
    case 2671:
        ReadParameters(1);
        // Operand 99 asks for no checkpoint. Otherwise the kind word is set before the save is
        // offered, so it is in place when AutoSave runs.
        if (ScriptParams[0].i != kBlock26NoCheckpoint) {
            CSaveGame::checkpointKindWord = 1;
            Block26OfferSave(kBlock26SaveKindScript, name);
        }
        return 0;
    case 2672:
    case 2673: {
        ReadParameters(2);
        // Copied out now because the second ReadParameters call below writes over the same slots.
        const float x = ScriptParams[0].f, y = ScriptParams[1].f;
        char key[kBlock26LabelSize + 1] = {};
        ReadTextLabel(key, kBlock26LabelSize);
        // 2673 has a number and then the maximum width, 2672 just the width. The width is
        // therefore in slot 1 or slot 0, and 2672 passes -1 as its number.
        ReadParameters(op == 2673 ? 2 : 1);
        const int32_t number = op == 2673 ? ScriptParams[0].i : -1;
        Block26FittedLine(x, y, key, number, ScriptParams[op == 2673 ? 1 : 0].f);
        return 0;
    }
    case 2674:
        // This offer carries no thread name.
        CGameFlow::AutoSave(kBlock26SaveKindOffer, nullptr);
        return 0;
    case 2675:
        ReadParameters(4);
        if (const CTouchWidget* w = Block26ScriptWidget(ScriptParams[0].i); w && Block26Live(w))
            CTouchControls::SetWidgetParams3(ScriptParams[0].i, ScriptParams[1].f, ScriptParams[2].f,
                                             ScriptParams[3].f);
        return 0;
    case 2676:
        ReadParameters(1);
        // A load restored a mid-mission state; the flag is lowered only when the script asks.
        UpdateCompareFlag(CSaveGame::WasMissionStateRestored(ScriptParams[0].i != 0));
        return 0;
    case 2677: {
        ReadParameters(2);
        const int32_t menu = ScriptParams[0].i, value = ScriptParams[1].i;
        // Asked before the selection moves, so the flag describes the grid as it was. Any answer
        // other than 1 counts as not held.
        const bool held = CMenuBoxes::HasGridColour(menu, value) == 1;
        CMenuBoxes::SetSelectedRow(menu, CMenuBoxes::FindGridCell(menu, value));
        UpdateCompareFlag(held);
        return 0;
    }
    case 2678:
        ReadParameters(1);
        UpdateCompareFlag(CInputDevices::IsActionBound(ScriptParams[0].i));
        return 0;
    case 2679:
        ReadParameters(1);
        // A thread named crane2 offers no save while a mission is running, and the stored
        // checkpoint value then stays as it was. Off a mission it saves like any other thread.
        if (!(Block26Matches(name, "crane2") && CScriptEngine::IsOnMission())) {
            CSaveGame::checkpointKindWord = 0;
            // The value is stored before the offer, with kind word 0 where command 2671 uses 1.
            CSaveGame::checkpointValue = ScriptParams[0].f;
            Block26OfferSave(kBlock26SaveKindValue, name);
        }
        return 0;
    case 2697:
        ReadParameters(3);
        if (const CTouchWidget* w = Block26ScriptWidget(ScriptParams[0].i); w && Block26Live(w))
            CTouchControls::SetWidgetParams2(ScriptParams[0].i, ScriptParams[1].f, ScriptParams[2].f);
        return 0;
    case 2698: {
        ReadParameters(7);
        const ScriptParam* p = ScriptParams;
        const int32_t id = p[0].i;
        const bool a = p[1].i != 0, b = p[2].i != 0, c = p[3].i != 0, d = p[4].i != 0;
        const int32_t e = p[5].i;
        const float f = p[6].f;
        char text[kBlock26LabelSize + 1] = {};
        ReadTextLabel(text, kBlock26LabelSize);
        // Here and in 2699 the widget needs to exist but not to be live, so these texts can be set
        // while the controls are locked.
        if (Block26ScriptWidget(id))
            CTouchControls::SetWidgetInfoText(id, text, a, b, c, d, e, f);
        return 0;
    }
    case 2699: {
        ReadParameters(5);
        const ScriptParam* p = ScriptParams;
        const int32_t id = p[0].i, a = p[1].i, b = p[2].i, c = p[3].i, d = p[4].i;
        char text1[kBlock26LabelSize + 1] = {};
        char text2[kBlock26LabelSize + 1] = {};
        // The two labels follow the five numbers and are read in the order in which they are
        // passed on.
        ReadTextLabel(text1, kBlock26LabelSize);
        ReadTextLabel(text2, kBlock26LabelSize);
        if (Block26ScriptWidget(id))
            CTouchControls::SetWidgetResultRow(id, a, b, c, d, text1, text2);
        return 0;
    }
    case 2700:
        CResourceStreamer::LoadRequestedNow(false);
        return 0;
    case 2701:
        ReadParameters(1);
        UpdateCompareFlag(CInputDevices::IsActionJustReleased(ScriptParams[0].i));
        return 0;
    case 2702:
        // The operand is read solely to move past it.
        ReadParameters(1);
        return 0;
    case 2703:
        CLockOnReticles::ExpireAll();
        // With the reticles expired, the player's target is dropped too, if there is a player ped.
        if (CPedEntity* player = CPlayerRecord::GetPed(CPlayerRecord::currentPlayer))
            player->SetTargetEntity(nullptr);
        return 0;
    case 2704: {
        ReadParameters(1);
        UpdateCompareFlag(CInputDevices::IsActionDown(ScriptParams[0].i, nullptr));
        return 0;
    }
    default:
        return -1;
    }
}
