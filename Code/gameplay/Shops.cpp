/*
 * Runs the shops' goods from one sectioned text file, whose "prices" section gives each item its
 * price and effects and whose "shops" section says what a shop offers. Init fills a lasting price
 * list with effects and bought marks, while entering a shop fills two short-lived lists: the
 * records of the current shop type and the items offered. The current type decides how an item
 * name becomes a number and what a purchase does, so it has to be set before items are read or
 * bought. BuyItem then charges the price, changes the stats and hands over the goods. Outfit and
 * vehicle backups let the player's look be put back after trying things on, and LeaveShop must be
 * called before the same shop can be loaded again.
 */
#include "Code/gameplay/Shops.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "Code/Core/DataFileLoader.h"
#include "Code/Core/DataNeeds.h"
#include "Code/Core/FileAccess.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/NameKey.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/ZoneMap.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/WantedState.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

// Indexed by the SHOP_ values. The same word serves as the section name under "prices" and as the
// name of the animation block held while that type is current, so a changed spelling affects both.
constexpr const char* kTypeNames[CShops::SHOP_TYPE_COUNT] = {
    "None", "CarMods", "CarPaintJobs", "Furniture", "Clothes", "Haircuts",
    "Tattoos", "Gifts", "Food", "Weapons", "Property",
};
constexpr const char* kEffectNames[] = {"fat", "respect", "sexy", "health", "stamina", "calories"};
// Runs parallel to kEffectNames: "respect" is effect 1 and changes stat 66. Price entries store
// the effect index, not the stat number, so both arrays must keep the same order and length.
constexpr int32_t kEffectStats[] = {21, 66, 80, 335, 22, 245};
constexpr float kRegionFactors[] = {1.0f, 1.0f, 1.0f, 1.2f};

constexpr int32_t kSlotWheels = 2;
constexpr int32_t kSlotFrontBumper = 12;
constexpr int32_t kSlotRearBumper = 13;
constexpr int32_t kSlotHydraulics = 16;
constexpr int32_t kSlotStereo = 17;
constexpr uint32_t kHydraulicsFitted = 1u << 17;
constexpr uint16_t kGenericUpgrade = 0x0100;

// Where the part table keeps each remembered state.
constexpr int32_t kWheelIndex[4] = {5, 7, 2, 4};   // wheels 0, 1, 2, 3
// Entry 0 stands for panel 5, so panel 5 is kept at table[12] and panel 6 at table[13].
// ReadPartStates and ApplyPartStates both go through these arrays, which keeps storing and
// restoring in step.
constexpr int32_t kPanelIndex[2] = {12, 13};       // panels 5, 6
constexpr int32_t kDoorIndex[2] = {16, 17};        // doors 0, 1

constexpr int32_t kMaxTokens = 12;
constexpr int32_t kTokenSize = 64;

// One data line split at blanks.
struct Tokens {
    // The words are copied, so they outlast the line buffer when the next line is read. Pointers
    // from operator[] live only as long as this object.
    char text[kMaxTokens][kTokenSize];
    int32_t count = 0;

    explicit Tokens(const char* line)
    {
        const char* p = line;
        while (count < kMaxTokens) {
            p += std::strspn(p, " ");
            if (!*p)
                break;
            // A longer word is cut to the token size.
            const size_t length = std::strcspn(p, " ");
            const size_t kept = length < kTokenSize - 1 ? length : kTokenSize - 1;
            std::memcpy(text[count], p, kept);
            text[count++][kept] = '\0';
            p += length;
        }
    }
    // A missing word reads as an empty string, so callers can ask for optional words without
    // checking the count; Number turns it into 0.
    const char* operator[](int32_t i) const { return i < count ? text[i] : ""; }
    bool Is(int32_t i, const char* word) const { return i < count && std::strcmp(text[i], word) == 0; }
};

// The next line that is neither empty nor a "#" comment; null at the end of the file.
const char* NextDataLine(OsFile* file)
{
    while (const char* line = CDataFileLoader::NextCleanLine(file))
        if (line[0] != '\0' && line[0] != '#')
            return line;
    return nullptr;
}

int32_t Number(const char* token) { return static_cast<int32_t>(std::strtol(token, nullptr, 10)); }

// How many fields of its own a price line of the type carries between the text key and the effects.
int32_t TypeFieldCount(int32_t type)
{
    // The result shifts the position of everything after the text key, so it has to agree with the
    // fields that ReadPriceLine picks out for each type.
    switch (type) {
    case CShops::SHOP_CLOTHES:
    case CShops::SHOP_HAIRCUTS:
    case CShops::SHOP_TATTOOS:
        return 2;
    case CShops::SHOP_WEAPONS:
        return 1;
    default:
        return 0;
    }
}

// Turns a name from the file into the number that identifies the item in every list. Clothes,
// haircuts and tattoos use the hash of the name, which can be negative after the cast; weapons use
// their weapon type, and the remaining types a model id or -1. Paint job lines all become item 0,
// so a lookup by item finds the first of them.
int32_t ItemId(int32_t type, const char* name)
{
    switch (type) {
    case CShops::SHOP_CAR_PAINT_JOBS:
        return 0;
    case CShops::SHOP_CLOTHES:
    case CShops::SHOP_HAIRCUTS:
    case CShops::SHOP_TATTOOS:
        return static_cast<int32_t>(NameKeyUpperCase(name));
    case CShops::SHOP_WEAPONS:
        return CWeaponData::GetTypeByName(name);
    default: {
        int32_t id = -1;
        return CModelDefStore::FindByName(name, &id) ? id : -1;
    }
    }
}

// A price line read by the type's rule: item, text key, the type's fields, two effects with amounts, price.
struct PriceLine {
    int32_t item = 0;
    char key[CShops::kKeySize + 1] = {};
    int32_t value[2] = {};
    int8_t effect[2] = {-1, -1};
    int8_t amount[2] = {};
    int32_t price = 0;
};

// Returns false for a line with too few words and leaves the output untouched. Seven words are
// common to all types: item, key, two effect and amount pairs, and price. A weapon line adds one
// field and needs 8 words: the field is word 2, the effects are words 3 and 5, their amounts words
// 4 and 6, and the price word 7.
bool ReadPriceLine(const Tokens& t, int32_t type, PriceLine& out)
{
    const int32_t fields = TypeFieldCount(type);
    if (t.count < 7 + fields)
        return false;
    out.item = ItemId(type, t[0]);
    // The text key may fill all kKeySize characters; the extra byte in the buffer is for the
    // terminator.
    const size_t keyLength = strnlen(t[1], CShops::kKeySize);
    std::memcpy(out.key, t[1], keyLength);
    out.key[keyLength] = '\0';
    // The two values change places between types: clothes and haircuts carry a hashed name first
    // and the body part second, tattoos the part first and the hashed name second. BuyItem relies
    // on this when it chooses which value to pass as the part.
    if (type == CShops::SHOP_CLOTHES || type == CShops::SHOP_HAIRCUTS) {
        out.value[0] = static_cast<int32_t>(NameKeyUpperCase(t[2]));
        out.value[1] = Number(t[3]);
    } else if (type == CShops::SHOP_TATTOOS) {
        out.value[0] = std::strcmp(t[2], "-") == 0 ? -1 : Number(t[2]);
        out.value[1] = static_cast<int32_t>(NameKeyUpperCase(t[3]));
    } else if (type == CShops::SHOP_WEAPONS) {
        out.value[0] = Number(t[2]);
    }
    for (int32_t i = 0; i < 2; ++i) {
        // An effect word that is not in the table becomes -1, which ApplyEffects skips, so a line
        // can fill an unneeded pair with any other word.
        out.effect[i] = static_cast<int8_t>(CShops::EffectIndex(t[2 + fields + 2 * i]));
        out.amount[i] = static_cast<int8_t>(Number(t[3 + fields + 2 * i]));
    }
    out.price = Number(t[6 + fields]);
    return true;
}

void Dropped(CDataFileReport& report, const char* what, const char* line)
{
    char text[160];
    std::snprintf(text, sizeof(text), "%s, line dropped: %.100s", what, line);
    report.Say(text);
}

CVehicleEntity* PlayerVehicle() { return CPlayerRecord::GetVehicle(-1, false); }

COutfit* PlayerOutfit()
{
    CPedEntity* ped = CPlayerRecord::GetPed(-1);
    return ped && ped->playerData ? ped->playerData->outfit : nullptr;
}

int32_t UpgradeSlot(int32_t model)
{
    const CModelDef* def = CModelDefStore::Get(model);
    return def ? def->UpgradeSlotCode() : -1;
}

// Takes the states of the part table back onto a car and shows them; other vehicles have no part states.
void ApplyPartStates(CVehicleEntity* vehicle, const uint8_t* table, bool wheels, bool bumpers, bool doors)
{
    CCarEntity* car = dynamic_cast<CCarEntity*>(vehicle);
    if (!car)
        return;
    CVehicleDamageState& damage = car->damageState;
    if (wheels)
        for (int32_t w = 0; w < 4; ++w)
            damage.SetWheelState(w, table[kWheelIndex[w]]);
    if (bumpers)
        for (int32_t p = 0; p < 2; ++p) {
            damage.SetPanelState(5 + p, table[kPanelIndex[p]]);
            CCarEntity::UpdatePanelAppearance(vehicle, 5 + p, false);
        }
    if (doors)
        for (int32_t d = 0; d < 2; ++d) {
            damage.SetDoorState(d, table[kDoorIndex[d]]);
            CCarEntity::UpdateDoorAppearance(vehicle, d);
        }
}

// Fills only the eight table entries named by the index arrays. A vehicle that is not a car gets
// the states of a freshly constructed damage state.
void ReadPartStates(const CVehicleEntity* vehicle, uint8_t* table)
{
    const CCarEntity* car = dynamic_cast<const CCarEntity*>(vehicle);
    const CVehicleDamageState intact;
    const CVehicleDamageState& damage = car ? car->damageState : intact;
    for (int32_t w = 0; w < 4; ++w)
        table[kWheelIndex[w]] = damage.WheelState(w);
    for (int32_t p = 0; p < 2; ++p)
        table[kPanelIndex[p]] = damage.PanelState(5 + p);
    for (int32_t d = 0; d < 2; ++d)
        table[kDoorIndex[d]] = damage.DoorState(d);
}

} // namespace

int32_t CShops::TypeIndex(const char* name)
{
    for (int32_t i = 0; i < SHOP_TYPE_COUNT; ++i)
        if (name && strcasecmp(name, kTypeNames[i]) == 0)
            return i;
    return -1;
}

int32_t CShops::EffectIndex(const char* name)
{
    for (int32_t i = 0; i < 6; ++i)
        if (name && strcasecmp(name, kEffectNames[i]) == 0)
            return i;
    return -1;
}

int32_t CShops::EffectStat(int32_t effect) { return effect >= 0 && effect < 6 ? kEffectStats[effect] : -1; }

void CShops::Init()
{
    currentType = SHOP_NONE;
    overrideCount = 0;
    priceCount = 0;
    recordCount = 0;
    offeredCount = 0;
    shopName[0] = '\0';
    outfitBackupValid = false;
    std::memset(prices, 0, sizeof(prices));
    ReadPrices();
}

// Searches the current nesting level only, from the present file position, and stops just inside
// the section it finds; a second call therefore searches within the first one's section. Looking
// for "shops" past "prices", depth rises to 1 at "section prices", to 2 at each type inside it,
// and is back at 0 when "section shops" comes up. An "end" at depth 0 closes the enclosing
// section, so the name is not there.
bool CShops::FindSection(OsFile* file, const char* name)
{
    int32_t depth = 0;
    while (const char* line = NextDataLine(file)) {
        const Tokens t(line);
        if (t.Is(0, "section")) {
            if (depth == 0 && strcasecmp(t[1], name) == 0)
                return true;
            ++depth;
        } else if (t.Is(0, "end")) {
            if (depth == 0)
                return false;
            --depth;
        }
    }
    return false;
}

// Expects the file to stand between sections, so the caller must first read the previous one up to
// its "end". The name lies in a static buffer that the next call overwrites.
const char* CShops::NextSectionName(OsFile* file)
{
    static char name[kTokenSize];
    while (const char* line = NextDataLine(file)) {
        const Tokens t(line);
        if (t.Is(0, "end"))
            return nullptr;
        if (t.Is(0, "section")) {
            std::snprintf(name, sizeof(name), "%s", t[1]);
            return name;
        }
    }
    return nullptr;
}

void CShops::ReadPrices()
{
    OsFile* file = CFileAccess::Open(kFileName, "r");
    if (!file) {
        CDataNeeds::LogMissing(kFileName);
        return;
    }
    CDataFileReport report(kFileName);
    if (FindSection(file, "prices")) {
        // Two levels of "end" are at work: the inner loop uses up the one that closes a type, and
        // NextSectionName returns null at the one that closes "prices".
        while (const char* sectionName = NextSectionName(file)) {
            const int32_t type = TypeIndex(sectionName);
            while (const char* line = NextDataLine(file)) {
                const Tokens t(line);
                if (t.Is(0, "end"))
                    break;
                PriceLine read;
                if (!ReadPriceLine(t, type, read)) {
                    Dropped(report, "short price line", line);
                    continue;
                }
                if (priceCount >= kMaxPrices) {
                    Dropped(report, "price list full (560 entries)", line);
                    continue;
                }
                // Price and text key are not kept here, because ReadTypeTable reads them again for
                // the one type in use. This list holds what must last between shops: effects and
                // the bought mark.
                PriceEntry& e = prices[priceCount++];
                e.item = read.item;
                e.effect[0] = read.effect[0];
                e.effect[1] = read.effect[1];
                e.amount[0] = read.amount[0];
                e.amount[1] = read.amount[1];
                e.bought = 0;
            }
        }
    }
    CFileAccess::Close(file);
}

// Appends to the records, so the caller clears recordCount first. It also reads each line by
// currentType, which must already match the section named.
void CShops::ReadTypeTable(const char* typeName)
{
    OsFile* file = CFileAccess::Open(kFileName, "r");
    if (!file)
        return;
    CDataFileReport report(kFileName);
    // A type that the file lacks leaves the table empty.
    if (FindSection(file, "prices") && FindSection(file, typeName)) {
        while (const char* line = NextDataLine(file)) {
            const Tokens t(line);
            if (t.Is(0, "end"))
                break;
            PriceLine read;
            if (!ReadPriceLine(t, currentType, read)) {
                Dropped(report, "short price line", line);
                continue;
            }
            if (recordCount >= kMaxTypeRecords) {
                Dropped(report, "shop type table full (300 records)", line);
                continue;
            }
            TypeRecord& r = records[recordCount++];
            r.item = read.item;
            r.price = read.price;
            // An override replaces the price from the file as the table is built. The region
            // factor is still applied on top in ItemPrice, so an override of 500 costs 600 in
            // region 3.
            for (int32_t i = 0; i < overrideCount; ++i)
                if (overrides[i].item == read.item)
                    r.price = overrides[i].price;
            r.value[0] = read.value[0];
            r.value[1] = read.value[1];
            std::memcpy(r.key, read.key, sizeof(r.key));
        }
    }
    CFileAccess::Close(file);
}

void CShops::ReleaseTypeAnimations()
{
    // The type can be -1 after an unknown type name, and it must not index the name table then.
    if (currentType < 0 || currentType >= SHOP_TYPE_COUNT)
        return;
    const int32_t block = CAnimLibrary::GetBlockIndex(kTypeNames[currentType]);
    if (block >= 0)
        CResourceStreamer::ReleaseGameHold(kFirstAnimBlockId + block);
}

// Switches the current type, and does nothing when it is already current, so the records and the
// offered list survive. The old hold is released while currentType still names the old block; only
// then is the type changed, which ReadTypeTable needs for reading its lines. The animation block
// is requested with a hold and loaded before returning.
void CShops::LoadShopAnimations(const char* typeName)
{
    const int32_t type = TypeIndex(typeName);
    if (type == currentType)
        return;
    ReleaseTypeAnimations();
    currentType = type;
    recordCount = 0;
    offeredCount = 0;
    CFrameClock::BeginLongOperation();
    ReadTypeTable(typeName);
    CFrameClock::EndLongOperation();
    const int32_t block = type >= 0 ? CAnimLibrary::GetBlockIndex(kTypeNames[type]) : -1;
    if (block >= 0) {
        CResourceStreamer::RequestResource(kFirstAnimBlockId + block, RESFLAG_GAME_HOLD);
        CResourceStreamer::LoadRequestedNow(false);
    }
}

void CShops::AddOffered(int32_t item)
{
    if (offeredCount < kMaxOffered)
        offered[offeredCount++] = item;
}

bool CShops::LoadShopItems(const char* name)
{
    // Asking again for the shop already loaded returns false and keeps its offered list. LeaveShop
    // clears the name so that the next visit reads the file again.
    if (!name || strcasecmp(name, shopName) == 0)
        return false;
    std::snprintf(shopName, sizeof(shopName), "%s", name);
    offeredCount = 0;
    // This name is not looked up in the file: it offers the bought items among the records already
    // loaded, so the wanted type must be current beforehand.
    if (strcasecmp(name, "bought") == 0) {
        for (int32_t i = 0; i < recordCount; ++i)
            if (IsBought(records[i].item))
                AddOffered(records[i].item);
        return true;
    }
    OsFile* file = CFileAccess::Open(kFileName, "r");
    if (!file)
        return false;
    CDataFileReport report(kFileName);
    const bool found = FindSection(file, "shops") && FindSection(file, name);
    if (found) {
        while (const char* line = NextDataLine(file)) {
            const Tokens t(line);
            if (t.Is(0, "end"))
                break;
            if (t.Is(0, "type")) {
                char typeName[kTokenSize];
                std::snprintf(typeName, sizeof(typeName), "%s", t[1]);
                // A "type" line has to come before the "item" lines it governs, since ItemId reads
                // names by the current type. The call reads the price section through its own file
                // handle, so this loop keeps its place, but a change of type also empties the
                // offered list.
                LoadShopAnimations(typeName);
            } else if (t.Is(0, "item")) {
                const int32_t item = ItemId(currentType, t[1]);
                // With no player vehicle every car mod is refused, and the list stays empty.
                if (currentType == SHOP_CAR_MODS && !IsModAllowedForVehicle(item, PlayerVehicle()))
                    continue;
                if (offeredCount >= kMaxOffered) {
                    Dropped(report, "shop item list full (300 items)", line);
                    continue;
                }
                AddOffered(item);
            }
        }
    }
    CFileAccess::Close(file);
    return found;
}

// An upgrade fits when the vehicle's model lists it. The exception is a hydraulics part without
// the generic flag: it needs no listing and is refused only when the vehicle already has
// hydraulics.
bool CShops::IsModAllowedForVehicle(int32_t upgrade, CVehicleEntity* vehicle)
{
    const CModelDef* def = CModelDefStore::Get(upgrade);
    if (!def || !vehicle)
        return false;
    const CModelDef* vehicleDef = CModelDefStore::Get(vehicle->m_modelIndex);
    if (!vehicleDef || vehicleDef->GetModelType() != MODEL_TYPE_VEHICLE)
        return false;
    const auto* model = static_cast<const CVehicleModelDef*>(vehicleDef);
    auto listed = [&] {
        for (int16_t id : model->upgrades)
            if (id == upgrade)
                return true;
        return false;
    };
    if (def->flags & kGenericUpgrade)
        return listed();
    if (UpgradeSlot(upgrade) == kSlotHydraulics)
        return (vehicle->handlingFlags & kHydraulicsFitted) == 0;
    return listed();
}

const CShops::TypeRecord* CShops::FindRecord(int32_t item)
{
    for (int32_t i = 0; i < recordCount; ++i)
        if (records[i].item == item)
            return &records[i];
    return nullptr;
}

CShops::PriceEntry* CShops::FindPrice(int32_t item)
{
    for (int32_t i = 0; i < priceCount; ++i)
        if (prices[i].item == item)
            return &prices[i];
    return nullptr;
}

// The region factor is applied on each call, never stored, and the result is cut to a whole
// number: 33 in region 3 gives 39.6 and costs 39. Regions outside 0-3 use factor 1, and an item
// not in the loaded type's records costs 0.
int32_t CShops::ItemPrice(int32_t item)
{
    const TypeRecord* r = FindRecord(item);
    if (!r)
        return 0;
    const int32_t region = CZoneMap::currentRegion;
    const float factor = region >= 0 && region < 4 ? kRegionFactors[region] : 1.0f;
    return static_cast<int32_t>(static_cast<float>(r->price) * factor);
}

const char* CShops::ItemNameKey(int32_t item)
{
    const TypeRecord* r = FindRecord(item);
    return r ? r->key : "";
}

int32_t CShops::ItemValue(int32_t item, int32_t which)
{
    const TypeRecord* r = FindRecord(item);
    return r && (which == 0 || which == 1) ? r->value[which] : 0;
}

// A sign of 1 gives the effects and -1 takes them back. Stats 66 and 80 count in tens: an amount
// of 5 for "respect" adds 50, and the same amount for "fat" adds 5.
void CShops::ApplyEffects(const PriceEntry& entry, int32_t sign)
{
    for (int32_t i = 0; i < 2; ++i) {
        const int32_t stat = EffectStat(entry.effect[i]);
        if (stat < 0)
            continue;
        float amount = static_cast<float>(entry.amount[i] * sign);
        if (stat == 80 || stat == 66)
            amount *= 10.0f;
        CStatTracker::ChangeValue(stat, amount);
    }
}

// Undoes the effects of what the part wears, so that replacing clothes does not pile up their
// bonuses. A stored outfit takes precedence over the current one, because the player may be
// wearing something only tried on. A key of 0 means there is nothing to take back.
void CShops::TakeBackWornItem(int32_t part)
{
    if (part < 0 || part >= COutfit::kTextureParts)
        return;
    const COutfit* outfit = outfitBackupValid ? &outfitBackup : PlayerOutfit();
    if (!outfit || outfit->textureKeys[part] == 0)
        return;
    if (const PriceEntry* worn = FindPrice(static_cast<int32_t>(outfit->textureKeys[part])))
        ApplyEffects(*worn, -1);
}

// Hands over one item. Payment, effects, the spending stat and the bought mark come first and are
// the same for every type; the switch then adds the type's own stat and delivers the goods. The
// item must belong to the loaded type, or its price and values read as 0.
void CShops::BuyItem(int32_t item)
{
    const int32_t price = ItemPrice(item);
    const TypeRecord* record = FindRecord(item);
    const int32_t value1 = record ? record->value[0] : 0;
    const int32_t value2 = record ? record->value[1] : 0;
    CPlayerRecord& player = CPlayerRecord::Get(-1);
    CPlayerRecord::AddMoney(player.money, -static_cast<int64_t>(price));
    if (const PriceEntry* entry = FindPrice(item))
        ApplyEffects(*entry, 1);
    CStatTracker::AddValue(62, static_cast<float>(price));
    SetBought(item);

    CPedEntity* ped = CPlayerRecord::GetPed(-1);
    CWantedState* wanted = CPlayerRecord::GetWanted(-1);
    switch (currentType) {
    case SHOP_CAR_MODS: {
        CStatTracker::AddValue(55, static_cast<float>(price));
        CVehicleEntity* vehicle = PlayerVehicle();
        if (!vehicle)
            break;
        vehicle->AddUpgrade(item);
        if (vehicle->physicsClass == 0) {
            const int32_t slot = UpgradeSlot(item);
            uint8_t table[kPartTableSize] = {};
            // The states are read after the upgrade is fitted and written back for the group its
            // slot concerns, which also redraws bumpers and doors. A front bumper in slot 12
            // touches panels 5 and 6 and leaves wheels and doors alone.
            ReadPartStates(vehicle, table);
            ApplyPartStates(vehicle, table, slot == kSlotWheels, slot == kSlotFrontBumper || slot == kSlotRearBumper,
                            slot == kSlotHydraulics || slot == kSlotStereo);
        }
        break;
    }
    case SHOP_CAR_PAINT_JOBS:
        CStatTracker::AddValue(55, static_cast<float>(price));
        break;
    case SHOP_CLOTHES:
    case SHOP_HAIRCUTS: {
        CStatTracker::AddValue(currentType == SHOP_CLOTHES ? 14 : 31, static_cast<float>(price));
        // This must come before SetPartKeys: without a stored outfit, the worn item is known only
        // from the key about to be overwritten.
        TakeBackWornItem(value2);
        if (COutfit* outfit = PlayerOutfit())
            outfit->SetPartKeys(static_cast<uint32_t>(item), static_cast<uint32_t>(value1), value2);
        const int32_t slot = COutfit::ModelSlotOfTexturePart(value2);
        const bool suspends =
            currentType == SHOP_HAIRCUTS || slot == 0 || slot == 1 || slot == 3 || slot == 7 || slot == 8;
        if (suspends && wanted)
            wanted->Suspend();
        break;
    }
    case SHOP_TATTOOS:
        CStatTracker::AddValue(30, static_cast<float>(price));
        if (COutfit* outfit = PlayerOutfit())
            outfit->SetPartKeys(static_cast<uint32_t>(item), 0, value1);
        break;
    case SHOP_GIFTS:
        if (ped)
            ped->ReceiveWeapon(14, 0);
        break;
    case SHOP_FOOD:
        CStatTracker::AddValue(200, 1.0f);
        CStatTracker::AddValue(20, static_cast<float>(price));
        break;
    case SHOP_WEAPONS:
        CStatTracker::AddValue(13, static_cast<float>(price));
        if (!ped)
            break;
        // Item 48 is body armour rather than a weapon: it fills the armour up to the player's
        // maximum and leaves the weapon slots alone.
        if (item == 48) {
            ped->armour = static_cast<float>(player.maxArmour);
        } else {
            ped->SwitchToSlot(ped->ReceiveWeapon(item, value1));
        }
        break;
    default:
        break;
    }
}

// Keeps one entry per item, so a repeated call replaces the price even when the list is full. The
// loaded records are changed as well, so the new price counts at once and not just from the next
// type load.
void CShops::AddPriceOverride(int32_t item, int32_t price)
{
    int32_t i = 0;
    while (i < overrideCount && overrides[i].item != item)
        ++i;
    if (i == overrideCount) {
        if (overrideCount >= kMaxOverrides) {
            CDataFileReport report(kFileName);
            report.Say("price overrides full (20), override dropped");
            return;
        }
        ++overrideCount;
    }
    overrides[i] = {item, price};
    for (int32_t r = 0; r < recordCount; ++r)
        if (records[r].item == item)
            records[r].price = price;
}

void CShops::RemovePriceOverride(int32_t item)
{
    for (int32_t i = 0; i < overrideCount; ++i)
        if (overrides[i].item == item) {
            // The last entry fills the gap, so the order is not kept: removing entry 1 of 4 moves
            // entry 3 there and leaves 3.
            overrides[i] = overrides[--overrideCount];
            return;
        }
}

bool CShops::IsBought(int32_t item)
{
    const PriceEntry* e = FindPrice(item);
    return e && e->bought != 0;
}

void CShops::SetBought(int32_t item)
{
    if (PriceEntry* e = FindPrice(item))
        e->bought = 1;
}

// While the backup is valid, TakeBackWornItem treats it as the worn outfit, so trying clothes on
// does not change whose effects a purchase takes back.
void CShops::StoreOutfit()
{
    if (const COutfit* outfit = PlayerOutfit()) {
        outfitBackup = *outfit;
        outfitBackupValid = true;
    }
}

void CShops::RestoreOutfit()
{
    if (COutfit* outfit = PlayerOutfit()) {
        *outfit = outfitBackup;
        outfitBackupValid = false;
    }
}

void CShops::StoreVehicleMods()
{
    CVehicleEntity* vehicle = PlayerVehicle();
    if (!vehicle)
        return;
    for (int32_t i = 0; i < kUpgradeSlots; ++i)
        upgradeBackup[i] = vehicle->upgrades[i];
    if (vehicle->physicsClass == 0)
        ReadPartStates(vehicle, partBackup);
}

// Strips the vehicle and fits the stored upgrades again. The models are requested with a hold and
// loaded before RefitUpgrades needs them, and the holds are released only after that. The part
// states come last, so that they are set on the refitted parts.
void CShops::RestoreVehicleMods()
{
    CVehicleEntity* vehicle = PlayerVehicle();
    if (!vehicle)
        return;
    int16_t fitted[kUpgradeSlots];
    // The loop works on a copy because RemoveUpgrade acts on the vehicle whose array would
    // otherwise be walked.
    std::memcpy(fitted, vehicle->upgrades, sizeof(fitted));
    for (int16_t id : fitted)
        if (id != -1)
            vehicle->RemoveUpgrade(id);
    for (int16_t id : upgradeBackup)
        if (id != -1)
            CResourceStreamer::RequestUpgradePair(id, RESFLAG_GAME_HOLD);
    CResourceStreamer::LoadRequestedNow(false);
    std::memcpy(vehicle->upgrades, upgradeBackup, sizeof(upgradeBackup));
    vehicle->RefitUpgrades();
    for (int16_t id : upgradeBackup) {
        if (id == -1)
            continue;
        CResourceStreamer::ReleaseGameHold(id);
        CResourceStreamer::AfterGameHoldReleased(id);
        // An upgrade can have a linked partner, which was requested along with it as a pair, so
        // its hold has to be released too.
        const int32_t partner = CUpgradeLinkTable::FindPartner(id);
        if (partner >= 0) {
            CResourceStreamer::ReleaseGameHold(partner);
            CResourceStreamer::AfterGameHoldReleased(partner);
        }
    }
    if (vehicle->physicsClass == 0)
        ApplyPartStates(vehicle, partBackup, true, true, true);
}

void CShops::LeaveShop()
{
    shopName[0] = '\0';
    // The release finds its block through currentType, so it must run before the type is reset.
    ReleaseTypeAnimations();
    currentType = SHOP_NONE;
}

// Keeps the price list that was read from the file and clears only what play has changed: the
// price overrides and the bought marks.
void CShops::ResetForRestart()
{
    LeaveShop();
    overrideCount = 0;
    for (int32_t i = 0; i < priceCount; ++i)
        prices[i].bought = 0;
}
