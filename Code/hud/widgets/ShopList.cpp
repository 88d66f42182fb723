/*
 * Builds a shop's goods list with a picture and a price per row, taking the pictures from a table
 * read from a data file. LoadShopIcons has to fill that table before rows are added, because a row
 * copies its icon's texture, cut-out and tint when it is created and does not look again. Scripts
 * open an empty list and then add items by finding the widget again in its fixed slot. Update sets
 * the clip rectangle that Draw uses for the rows, while the title is drawn outside it.
 */
#include "Code/hud/widgets/ShopList.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "Code/Core/DataFileLoader.h"
#include "Code/Core/DataNeeds.h"
#include "Code/Core/FileAccess.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/hud/TextRenderer.h"
#include "Code/hud/TextTable.h"
#include "Code/hud/TouchControls.h"
#include "Code/peds/PedEntity.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/vehicles/VehicleEntity.h"
#include "online/ScreenShape.h"

ShopIconRecord shopIcons[kShopIconRecords];

namespace {

constexpr int32_t kShopListWidget = 156;

void ResetIcon(ShopIconRecord& r)
{
    r.iconItemKey[0] = 0;
    r.iconTextureName[0] = 0;
    r.iconUv[0] = 0.0f;
    r.iconUv[1] = 1.0f;
    r.iconUv[2] = 1.0f;
    r.iconUv[3] = 0.0f;
    r.iconColour = CColourRgba(255, 255, 255, 255);
    r.iconFramed = 0;
}

// The table starts at its defaults before the program runs.
const bool g_iconsReset = [] {
    ResetShopIcons();
    return true;
}();

// A word cut to a field of `size` bytes.
void CopyCut(char* out, size_t size, const char* word)
{
    // At most size - 1 characters are copied, so a 32-byte field keeps 31 and the terminator.
    const size_t n = strnlen(word, size - 1);
    std::memcpy(out, word, n);
    out[n] = 0;
}

// The cast keeps the low 8 bits, so 256 becomes 0 and -1 becomes 255.
uint8_t Channel(int32_t v) { return static_cast<uint8_t>(v); }

uint8_t Scaled(uint8_t alpha, float fade, uint8_t widgetAlpha)
{
    // Treats the widget's alpha as a fraction of 255: an alpha of 200 at a fade of 0.5 on a fully
    // opaque widget gives 100. The clamp matters because converting an out-of-range float to
    // uint8_t is undefined.
    return static_cast<uint8_t>(std::clamp(static_cast<float>(alpha) * fade * widgetAlpha / 255.0f, 0.0f, 255.0f));
}

// Shrinks the current scale so that a text fits a width.
void ShrinkTo(const uint16_t* text, float width)
{
    const float measured = CTextRenderer::MeasureWidth(text, 1, 0);
    // Assumes width grows in step with scale: a text 200 wide at scale 1.0 that must fit 150 gets
    // 0.75. The scale is never raised, and a width of zero or less leaves it unchanged.
    if (measured > width && measured > 0.0f && width > 0.0f)
        CTextRenderer::SetTextScale(CTextRenderer::current.scaleY * width / measured);
}

} // namespace

void ResetShopIcons()
{
    (void)g_iconsReset;
    for (ShopIconRecord& r : shopIcons)
        ResetIcon(r);
}

void LoadShopIcons()
{
    CFileAccess::SelectDataFolder("data");
    OsFile* file = CFileAccess::Open("ShopUVs.dat", "rb");
    // Without the file the table keeps its present contents.
    if (!file) {
        CDataNeeds::LogMissing("data\\ShopUVs.dat");
        return;
    }
    int32_t stored = 0;
    while (stored < kShopIconRecords) {
        const char* line = CDataFileLoader::NextCleanLine(file);
        if (!line)
            break;
        // A semicolon anywhere drops the whole line, not just the text after it.
        if (!*line || std::strchr(line, ';'))
            continue;
        // Words are read whole (a line holds at most 511 characters) and cut to their fields afterwards.
        char key[CDataFileLoader::kLineBufferSize] = {};
        char texture[CDataFileLoader::kLineBufferSize] = {};
        char framed[CDataFileLoader::kLineBufferSize] = {};
        // Fields that a short line leaves out keep these values, which mean the whole texture,
        // untinted and opaque.
        float uLeft = 0.0f, vTop = 0.0f, uRight = 1.0f, vBottom = 1.0f;
        int32_t r = 255, g = 255, b = 255, a = 255;
        if (std::sscanf(line, "%511s %511s %f %f %f %f %d %d %d %d %511s", key, texture, &uLeft, &vTop, &uRight,
                        &vBottom, &r, &g, &b, &a, framed) < 1)
            continue;
        ShopIconRecord candidate;
        ResetIcon(candidate);
        CopyCut(candidate.iconItemKey, sizeof candidate.iconItemKey, key);
        CopyCut(candidate.iconTextureName, sizeof candidate.iconTextureName, texture);
        // Keys are compared after being cut to 31 characters and without regard to case, and the
        // first record wins. A skipped line does not advance stored, so the filled records stay
        // contiguous.
        const bool seen = std::any_of(shopIcons, shopIcons + stored, [&](const ShopIconRecord& s) {
            return strcasecmp(s.iconItemKey, candidate.iconItemKey) == 0;
        });
        if (seen)
            continue;
        // The words come as left, top, right, bottom, but the record holds left, bottom, right,
        // top, so the vertical pair changes places.
        candidate.iconUv[0] = uLeft;
        candidate.iconUv[1] = vBottom;
        candidate.iconUv[2] = uRight;
        candidate.iconUv[3] = vTop;
        candidate.iconColour = CColourRgba(Channel(r), Channel(g), Channel(b), Channel(a));
        candidate.iconFramed = strcasecmp(framed, "TRUE") == 0 ? 1 : 0;
        shopIcons[stored++] = candidate;
    }
    CFileAccess::Close(file);
}

// ---- CTouchShopList ----

CTouchShopList::CTouchShopList(const char* titleKey, const char* textureName, const CLayoutPosition& layout,
                               const char* const* items, int32_t count, bool icons)
    : CTouchList(textureName, layout, items, count, false, true, false)
{
    flags |= WF_LIVE_WHEN_LOCKED;
    keepSelection = 1;
    selectedRow = 0;
    // Rows are 40 high on a screen 448 high and grow with it, for example to 80 at 896.
    rowHeight = 40.0f * static_cast<float>(renderHeight) / 448.0f;
    backgroundColour = CColourRgba(0, 0, 0, 0);
    selectedColourA = CColourRgba(255, 255, 255, 64);
    selectedColourB = CColourRgba(255, 255, 255, 32);
    evenRowColour = CColourRgba(255, 255, 255, 0);
    oddRowColour = CColourRgba(255, 255, 255, 0);
    std::snprintf(shopTitleKey, sizeof shopTitleKey, "%s", titleKey ? titleKey : "");
    showIcons = icons ? 1 : 0;
    // Overrides are not active while the base constructor runs, so rows it made never passed
    // through this class's AddRow and get their icons here.
    for (int32_t i = 0; i < rowCount; ++i)
        LookUpIcon(i);
}

CTouchShopList::~CTouchShopList()
{
    for (CTouchListRow& row : rows)
        row.icon.Release();
}

void CTouchShopList::LookUpIcon(int32_t row)
{
    CTouchListRow& r = rows[row];
    CTouchControls::ActivateWidgetTextures();
    for (const ShopIconRecord& icon : shopIcons) {
        if (!icon.iconItemKey[0] || strcasecmp(icon.iconItemKey, r.text) != 0)
            continue;
        if (icon.iconTextureName[0])
            r.icon.SetTexture(icon.iconTextureName);
        std::copy(std::begin(icon.iconUv), std::end(icon.iconUv), r.iconUV);
        r.rowColour = icon.iconColour;
        r.rowFlag = icon.iconFramed;
        // Leaving by break instead of return lets the texture deactivation below still run. A key
        // without a record leaves the row's picture fields as they were.
        break;
    }
    CTouchControls::DeactivateWidgetTextures();
}

void CTouchShopList::AddRow(const char* key, const char* price)
{
    // This key turns pictures off for the whole list, even when the list is full and the row
    // itself is refused.
    if (key && strcasecmp(key, "REMCLT") == 0)
        showIcons = 0;
    if (rowCount >= kMaxRows)
        return;
    CTouchList::AddRow(key, price);
    // The row just appended is taken to be the last one, which is why a full list has to return
    // before this point.
    LookUpIcon(rowCount - 1);
}

void CTouchShopList::Update()
{
    isEnabled = 1;
    CTouchList::Update();
    // With a row height of 40 the bottom edge becomes screenRect.bottom + 38 and the top edge
    // screenRect.top - 38, while the sides come in by 2.
    clipRect = CWidgetRect{screenRect.left + 2.0f, screenRect.bottom - 2.0f + rowHeight, screenRect.right - 2.0f,
                           screenRect.top + 2.0f - rowHeight};
}

void CTouchShopList::Draw()
{
    // Text queued so far goes out first, so that the backdrop drawn next covers it instead of
    // lying beneath it.
    CTextRenderer::DrawQueuedText();
    const float screenW = static_cast<float>(renderWidth), screenH = static_cast<float>(renderHeight);
    CScreenSprite::DrawRectGradient(screenRect.left, screenH, screenRect.right, 0.0f, CColourRgba(0, 0, 0, 255),
                                    CColourRgba(0, 0, 0, 100), CColourRgba(0, 0, 0, 255), CColourRgba(0, 0, 0, 100));
    CTextRenderer::SetBox(0, 0);
    CTextRenderer::SetWrapLimit(screenW);
    CTextRenderer::SetCentreWidth(screenW);
    CTextRenderer::SetAlignment(1);
    CTextRenderer::SetProportionalSpacing(1);
    CTextRenderer::SetOutlineSize(1);
    CTouchList::Draw();
    ScissorTo(clipRect);

    const uint8_t a = colour.a;
    const float sx = screenW / 640.0f, e = 3.0f * sx, h = rowHeight;
    const float L = listRect.left, R = listRect.right;
    const float s = 0.875f * h;
    const float iconLeft = std::max(L + e, 0.0f);
    // With h at 40 the icon square is 35, so text is indented by 35 when pictures are on and by
    // 17.5 when they are off.
    const float t = showIcons ? s : s * 0.5f;

    CTextRenderer::SetTypeface(2);
    CTextRenderer::SetTextScale(0.0225f * h);
    // All rows are measured before one is drawn. ShrinkTo only lowers the scale, so the widest
    // name decides it and the whole list shares one text size.
    for (int32_t i = 0; i < rowCount; ++i)
        ShrinkTo(CTextTable::Lookup(rows[i].text), R - (iconLeft + s) - 4.0f * e);
    textScale = CTextRenderer::current.scaleY;

    const CPedEntity* player = CPlayerRecord::ms_players[0].ped;
    const CVehicleEntity* vehicle = player && player->IsInVehicle() ? player->vehicle : nullptr;
    for (int32_t i = 0; i < rowCount; ++i) {
        float f = 0.0f;
        if (!RowFade(i, &f))
            continue;
        const CTouchListRow& row = rows[i];
        const float y = RowTop(i);
        if (row.icon.texture && showIcons) {
            float l = iconLeft, top = y + (h - s) * 0.5f, r = l + s, bottom = top + s;
            const uint8_t iconAlpha = Scaled(row.rowColour.a, f, a);
            // A framed icon gets a black square first and the picture inset by e on each side, so
            // 35 shrinks to 29 when e is 3.
            if (row.rowFlag) {
                CScreenSprite::DrawRect(l, bottom, r, top, CColourRgba(0, 0, 0, iconAlpha));
                l += e;
                top += e;
                r -= e;
                bottom -= e;
            }
            // These two keys show the paint of the vehicle the player sits in rather than their
            // texture. With no vehicle, or an index beyond the colour table, the swatch is left
            // out.
            const bool colour1 = strcasecmp(row.text, "CARCOL1") == 0;
            if (colour1 || strcasecmp(row.text, "CARCOL2") == 0) {
                const uint8_t index = vehicle ? vehicle->colours[colour1 ? 0 : 1] : 0;
                if (vehicle && index < CVehicleColourTable::kCapacity) {
                    const uint8_t* c = CVehicleColourTable::ms_colours[index];
                    CScreenSprite::DrawRect(l, bottom, r, top, CColourRgba(c[0], c[1], c[2], Scaled(c[3], f, a)));
                }
            } else {
                const CColourRgba tint(static_cast<uint8_t>(row.rowColour.r * colour.r / 255),
                                       static_cast<uint8_t>(row.rowColour.g * colour.g / 255),
                                       static_cast<uint8_t>(row.rowColour.b * colour.b / 255), iconAlpha);
                const float* uv = row.iconUV;
                // The corners are passed as left-top, right-top, left-bottom, right-bottom.
                row.icon.DrawWithUV(CScreenRect{l, bottom, r, top}, tint, uv[0], uv[3], uv[2], uv[3], uv[0], uv[1],
                                    uv[2], uv[1]);
            }
        }
        const uint8_t textAlpha = Scaled(255, f, a);
        CTextRenderer::SetTextColour(CColourRgba(255, 255, 255, textAlpha));
        CTextRenderer::SetShadowColour(CColourRgba(0, 0, 0, textAlpha));
        const float line = CTextRenderer::GetLineHeight();
        const float middle = y + h * 0.5f;
        // A price of exactly "0" means no price line, and the name is centred in the row.
        // Otherwise the two lines sit either side of the middle: at 100 with a line height of 10,
        // the name starts at 89 and the price at 110.
        if (std::strcmp(row.text2, "0") != 0) {
            const float x = e + t + iconLeft;
            CTextRenderer::DrawString(CTextTable::Lookup(row.text), x, middle - line - 0.1f * line);
            uint16_t price[2 * CTouchListRow::kTextSize + 64];
            uint16_t wide[CTouchListRow::kTextSize];
            WideStrCopyBounded(price, CTextTable::Lookup("DOLLAR"), 64);
            AsciiToWide(row.text2, wide);
            WideStrAppend(price, wide);
            CTextRenderer::SetTextColour(CColourRgba(81, 156, 66, textAlpha));
            CTextRenderer::DrawString(price, x, middle + 0.1f * line);
        } else {
            CTextRenderer::DrawString(CTextTable::Lookup(row.text), 2.0f * e + t + iconLeft, middle - 0.5f * line);
        }
    }
    // The title sits at a tenth of the screen height, which may lie outside the rows' clip
    // rectangle, so clipping ends first.
    ScissorOff();

    const uint16_t* title = CTextTable::Lookup(shopTitleKey);
    CTextRenderer::SetTextColour(CColourRgba(255, 255, 255, a));
    CTextRenderer::SetShadowColour(CColourRgba(0, 0, 0, a));
    CTextRenderer::SetTypeface(0);
    CTextRenderer::SetTextScale(0.08f * h);
    const float x = std::max(L + 5.0f * sx, 0.0f);
    ShrinkTo(title, R - x - 10.0f * sx);
    CTextRenderer::DrawString(title, x, 0.1f * screenH - 0.5f * CTextRenderer::GetLineHeight());
}

void CTouchShopList::OpenForScript(const char* titleKey)
{
    char key[9] = {};
    std::snprintf(key, sizeof key, "%s", titleKey ? titleKey : "");
    const bool catalogue = std::strcmp(key, "IE09") == 0;
    const CLayoutPosition layout{IsExtraTallScreen() ? 125.0f : 100.0f, catalogue ? 244.0f : 250.0f, 100.0f, 150.0f};
    CTouchControls::CreateShopList(key, nullptr, layout, nullptr, 0, !catalogue);
}

void CTouchShopList::AddScriptItem(const char* key, int32_t price)
{
    CTouchWidget* w = CTouchControls::GetWidget(kShopListWidget);
    // The slot may be empty or hold another kind of widget, and the static_cast below checks
    // nothing itself, so the type tag is compared first.
    if (!w || std::strcmp(w->GetTypeTag(), "ListShop") != 0)
        return;
    // The longest 32-bit value, -2147483648, needs 12 bytes with its terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", price);
    static_cast<CTouchShopList*>(w)->AddRow(key, text);
}
