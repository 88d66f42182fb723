// Reader of the model definition (IDE) files.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "Code/Core/DataFileLoader.h"
#include "Code/Core/FileAccess.h"
#include "Code/Core/FixedPoint.h"
#include "Code/ai/PedTypeRelations.h"
#include "Code/peds/PedStats.h"
#include "Code/audio/PedVoiceEmitter.h"
#include "Code/render/TextureDictPool.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/SgTexture.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/streaming/CollisionFiles.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/vehicles/HandlingData.h"

namespace {

// Static collision shapes handed to definitions that have no collision of their own.
constexpr int32_t kStaticShapeHierarchy = 0;
// LoadPedObject gives this shape to every ped model.
constexpr int32_t kStaticShapePed = 21;
// LoadWeaponObject gives this shape to every weapon model.
constexpr int32_t kStaticShapeWeapon = 31;

// The report of the definition file being read, for names a line uses that the game cannot resolve.
CDataFileReport* g_ideReport = nullptr;

// Silent while no definition file is being read, so the single-line loaders can also be called
// without LoadObjectDefs around them.
void NameNotResolved(const char* what, const char* name, const char* consequence)
{
    if (g_ideReport)
        g_ideReport->Unresolved(what, name, consequence);
}

// The animation group of that name; the number of groups when none has it.
uint32_t AnimGroupByName(const char* name)
{
    // Compares without regard to case, passes over groups that have no definition, and takes the
    // first match. Callers recognise a failed search by a result not below GroupCount().
    const int32_t count = CAnimLibrary::GroupCount();
    for (int32_t i = 0; i < count; ++i) {
        const CAnimGroupDef* group = CAnimLibrary::GetGroupDefinition(i);
        if (group && strcasecmp(group->name, name) == 0)
            return static_cast<uint32_t>(i);
    }
    return static_cast<uint32_t>(count);
}

// The id also selects the archive file name passed along with the dictionary, so callers check it
// with ValidId first.
void SetCommon(CModelDef* def, int32_t id, const char* name, const char* txd)
{
    def->SetName(name);
    def->SetTexDictionary(txd, CResourceStreamer::GetArchiveFileName(id));
}

// The "objs" and "tobj" readings: id, name, dictionary, first draw distance, flags and the two trailing integers.
struct ObjectFields {
    int32_t id = -1;
    char name[32] = {}, txd[32] = {};
    float distance = 0.0f;
    uint32_t flags = 0;
    // Only timed lines fill the hours; on other lines they stay 0.
    int32_t hourOn = 0, hourOff = 0;
};

// Accepts two layouts. The short one has the draw distance in the fourth column, the longer one a
// mesh count followed by that many distances. A distance of at least 4 tells them apart, as the
// counts handled below are 1 to 3. For "1000 box boxes 1 150 0" the first reading gets distance 1
// and flags 150 and is refused; the second finds count 1, then distance 150 and flags 0.
bool ScanObject(const char* line, ObjectFields& f, bool timed)
{
    float d[3];
    int32_t count = 0;
    int32_t flags = 0;
    if (!timed) {
        if (std::sscanf(line, "%d %31s %31s %f %d", &f.id, f.name, f.txd, &f.distance, &flags) == 5 &&
            f.distance >= 4.0f) {
            f.flags = static_cast<uint32_t>(flags);
            return true;
        }
    } else if (std::sscanf(line, "%d %31s %31s %f %d %d %d", &f.id, f.name, f.txd, &f.distance, &flags, &f.hourOn,
                           &f.hourOff) == 7 &&
               f.distance >= 4.0f) {
        f.flags = static_cast<uint32_t>(flags);
        return true;
    }
    // Starts again from the beginning of the line, this time taking the fourth column as a whole
    // number.
    if (std::sscanf(line, "%d %31s %31s %d", &f.id, f.name, f.txd, &count) != 4)
        return false;
    // The first reading's values stand for other mesh counts.
    switch (count) {
    case 1:
        // The starred fields are matched but not stored, which skips the four columns already
        // read. The untimed format has fewer conversions than there are arguments; sscanf ignores
        // the extra ones, so the hours stay 0.
        std::sscanf(line, timed ? "%*d %*s %*s %*d %f %d %d %d" : "%*d %*s %*s %*d %f %d", &d[0], &flags, &f.hourOn,
                    &f.hourOff);
        f.distance = d[0];
        break;
    case 2:
        std::sscanf(line, timed ? "%*d %*s %*s %*d %f %f %d %d %d" : "%*d %*s %*s %*d %f %f %d", &d[0], &d[1], &flags,
                    &f.hourOn, &f.hourOff);
        // Only the first distance is kept; the others are read just to reach the flags behind
        // them.
        f.distance = d[0];
        break;
    case 3:
        std::sscanf(line, timed ? "%*d %*s %*s %*d %f %f %f %d %d %d" : "%*d %*s %*s %*d %f %f %f %d", &d[0], &d[1],
                    &d[2], &flags, &f.hourOn, &f.hourOff);
        f.distance = d[0];
        break;
    default: break;
    }
    f.flags = static_cast<uint32_t>(flags);
    return true;
}

// Copies the line with every word cut to 31 characters, so that a "%31s" field never spills into the next one.
const char* ClipWords(const char* line, char (&out)[CDataFileLoader::kLineBufferSize])
{
    // inWord counts the characters of the current word and falls back to 0 at a blank or tab, so
    // separators are always copied. A 35-character name loses its last four characters, which
    // "%31s" would otherwise leave to be read as the next field.
    int32_t o = 0, inWord = 0;
    // Stops one short of the buffer size to keep room for the terminator.
    for (const char* p = line; *p != '\0' && o < CDataFileLoader::kLineBufferSize - 1; ++p) {
        inWord = (*p == ' ' || *p == '\t') ? 0 : inWord + 1;
        if (inWord <= 31)
            out[o++] = *p;
    }
    out[o] = '\0';
    return out;
}

// Every loader that adds a definition checks this before it asks the store for a record.
bool ValidId(int32_t id) { return id >= 0 && id < CModelDefStore::kCount; }

// Translates the flag column of an "anim" line into the definition's flag word. File bit 0x8 sets
// both 0x0002 and 0x0004, and 0x200000 works in reverse: 0x0040 is set when it is absent. So 0x28
// gives 0x0002, 0x0004, 0x0040 and 0x0400, together 0x0446, and a column of 0 still gives 0x0040.
uint16_t ClumpFlags(uint32_t fileFlags)
{
    uint16_t word = 0;
    if (fileFlags & (0x4 | 0x8))
        word |= 0x0002;
    if (fileFlags & 0x8)
        word |= 0x0004;
    if (fileFlags & 0x40)
        word |= 0x0008;
    if (fileFlags & 0x80)
        word |= 0x0010;
    if (!(fileFlags & 0x200000))
        word |= 0x0040;
    if (fileFlags & 0x20)
        word |= 0x0400;
    return word;
}

struct NamedValue {
    const char* name;
    int32_t value;
};

// "heli" and "f_heli" share the value 3, which is why LoadVehicleObject has to look at the word
// again to tell them apart.
constexpr NamedValue kVehicleTypes[] = {{"car", 0},   {"mtruck", 1}, {"quad", 2},    {"heli", 3},     {"plane", 4},
                                        {"trailer", 11}, {"boat", 5}, {"train", 6},  {"f_heli", 3},   {"f_plane", 8},
                                        {"bike", 9},  {"bmx", 10}};
// "ignore" is deliberately no entry here: LoadVehicleObject handles that word before it searches
// this table.
constexpr NamedValue kVehicleClasses[] = {{"normal", 0},    {"poorfamily", 1},  {"richfamily", 2}, {"executive", 3},
                                          {"worker", 4},    {"big", 5},         {"taxi", 6},       {"moped", 7},
                                          {"motorbike", 8}, {"leisureboat", 9}, {"workerboat", 10}, {"bicycle", 11}};

// Case matters here, unlike in the search for animation groups. The array is taken by reference so
// that its length comes from the type; -1 means no entry, and no entry uses that value.
template <size_t N> int32_t Lookup(const NamedValue (&table)[N], const char* name)
{
    for (const NamedValue& e : table) {
        if (std::strcmp(e.name, name) == 0)
            return e.value;
    }
    return -1;
}

// SECTION_NONE means that the reader stands between sections and expects a section name.
// SECTION_PATH has no loader, but being known it lets its lines pass up to "end" instead of each
// being reported as a bad section name.
enum ESection { SECTION_NONE, SECTION_OBJS, SECTION_TOBJ, SECTION_WEAP, SECTION_HIER, SECTION_ANIM, SECTION_CARS,
                SECTION_PEDS, SECTION_PATH, SECTION_2DFX, SECTION_TXDP };

ESection SectionOf(const char* line)
{
    static const struct { const char* name; ESection section; } kSections[] = {
        {"objs", SECTION_OBJS}, {"tobj", SECTION_TOBJ}, {"weap", SECTION_WEAP}, {"hier", SECTION_HIER},
        {"anim", SECTION_ANIM}, {"cars", SECTION_CARS}, {"peds", SECTION_PEDS}, {"path", SECTION_PATH},
        {"2dfx", SECTION_2DFX}, {"txdp", SECTION_TXDP}};
    for (const auto& s : kSections) {
        // Only the first four characters are compared, so anything may follow the name on its
        // line.
        if (std::strncmp(line, s.name, 4) == 0)
            return s.section;
    }
    return SECTION_NONE;
}

} // namespace

// Changes only the bits it knows and keeps the rest of def->flags, whereas ClumpFlags builds a
// whole new word. The source of 0x0400 differs too: file bit 0x8000 here, 0x20 there.
void CDataFileLoader::ApplyObjectFlags(CModelDef* def, uint32_t fileFlags)
{
    uint16_t word = def->flags;
    auto set = [&word](uint16_t bit, bool on) { word = on ? (word | bit) : (word & ~bit); };
    set(0x0002, (fileFlags & (0x4 | 0x8)) != 0);
    set(0x0004, (fileFlags & 0x8) != 0);
    set(0x0008, (fileFlags & 0x40) != 0);
    set(0x0010, (fileFlags & 0x80) != 0);
    set(0x0040, (fileFlags & 0x200000) == 0);
    set(0x0100, (fileFlags & 0x1) != 0);
    // The kinds share one field, so only one can be held. The tests run in a fixed order and the
    // last match wins: 0x2200 first gives 4, then 1, and ends as 1. Moving a test changes which
    // kind wins.
    int32_t kind = -1;
    if (fileFlags & 0x200)
        kind = 4;
    if (fileFlags & 0x400)
        kind = 5;
    if (fileFlags & 0x800)
        kind = 7;
    if (fileFlags & 0x2000)
        kind = 1;
    if (fileFlags & 0x4000)
        kind = 2;
    set(0x0400, (fileFlags & 0x8000) != 0);
    if (fileFlags & 0x100000)
        kind = 6;
    if (fileFlags & 0x400000)
        kind = 11;
    if (fileFlags & 0x80000)
        kind = 10;
    // With no kind bit in the file the old kind stays. Otherwise the field is cleared before the
    // new number goes in at bit 11, or the bits of both would mix; kind 10 becomes 0x5000.
    if (kind >= 0)
        word = static_cast<uint16_t>((word & ~CModelDef::FLAG_SPECIAL_KIND_MASK) | (kind << 11));
    def->flags = word;
}

// Looks at the first two characters only, in either case, and the first one that matches decides.
// "bmost" gives 1 from its B; "swmyst" passes over the S and gives 2 from the W. A name with no
// match in those two places gives 0.
int32_t CDataFileLoader::ClassifyPedName(const char* name)
{
    for (int32_t i = 0; i < 2 && name[i] != '\0'; ++i) {
        switch (std::toupper(static_cast<unsigned char>(name[i]))) {
        case 'B': return 1;
        case 'H': return 4;
        case 'I':
        case 'O': return 3;
        case 'W': return 2;
        default: break;
        }
    }
    return 0;
}

int32_t CDataFileLoader::LoadObject(const char* text)
{
    char clipped[kLineBufferSize];
    const char* line = ClipWords(text, clipped);
    ObjectFields f;
    if (!ScanObject(line, f, false) || !ValidId(f.id))
        return -1;
    // The record type has to be chosen before anything is stored, so the flags are read from the
    // line first and 0x1000 decides which kind is added.
    CAtomicModelDef* def = (f.flags & 0x1000) ? CModelDefStore::AddDamageable(f.id) : CModelDefStore::AddAtomic(f.id);
    if (!def)
        return -1;
    SetCommon(def, f.id, f.name, f.txd);
    def->drawDistance = f.distance;
    ApplyObjectFlags(def, f.flags);
    // Each loader that defines a model answers its id, or -1 for a line it refused; LoadObjectDefs
    // reports the negative answers.
    return f.id;
}

int32_t CDataFileLoader::LoadTimedObject(const char* text)
{
    char clipped[kLineBufferSize];
    const char* line = ClipWords(text, clipped);
    ObjectFields f;
    if (!ScanObject(line, f, true) || !ValidId(f.id))
        return -1;
    CTimedModelDef* def = CModelDefStore::AddTimed(f.id);
    if (!def)
        return -1;
    SetCommon(def, f.id, f.name, f.txd);
    def->drawDistance = f.distance;
    // The hours are cut to a byte each, without a range check.
    def->timeInfo.hourOn = static_cast<uint8_t>(f.hourOn);
    def->timeInfo.hourOff = static_cast<uint8_t>(f.hourOff);
    ApplyObjectFlags(def, f.flags);
    // Done last, when the name and times are in place. If a partner is found, this model's id goes
    // into the partner's record; the link in the other direction is not written here.
    if (CModelTimeInfo* partner = CTimedModelDef::FindPairedModel(&def->timeInfo, f.name))
        partner->pairedModel = static_cast<int16_t>(f.id);
    return f.id;
}

int32_t CDataFileLoader::LoadWeaponObject(const char* text)
{
    char clipped[kLineBufferSize];
    const char* line = ClipWords(text, clipped);
    int32_t id = -1, meshes = 0;
    char name[32] = {}, txd[32] = {}, anim[32] = {};
    float distance = 0.0f;
    // All six columns are required. The mesh count is read only to reach the distance behind it
    // and is then dropped.
    if (std::sscanf(line, "%d %31s %31s %31s %d %f", &id, name, txd, anim, &meshes, &distance) < 6 || !ValidId(id))
        return -1;
    CWeaponModelDef* def = CModelDefStore::AddWeapon(id);
    if (!def)
        return -1;
    SetCommon(def, id, name, txd);
    def->drawDistance = distance;
    def->SetAnimFile(anim);
    def->SetCollision(&CCollisionFiles::GetStaticShape(kStaticShapeWeapon), false);
    return id;
}

int32_t CDataFileLoader::LoadClumpObject(const char* text)
{
    char clipped[kLineBufferSize];
    const char* line = ClipWords(text, clipped);
    int32_t id = -1;
    char name[32] = {}, txd[32] = {};
    if (std::sscanf(line, "%d %31s %31s", &id, name, txd) != 3 || !ValidId(id))
        return -1;
    CClumpModelDef* def = CModelDefStore::AddClump(id);
    if (!def)
        return -1;
    SetCommon(def, id, name, txd);
    // The definition gets one of the shared static shapes, so its address is passed and nothing is
    // allocated for it here.
    def->SetCollision(&CCollisionFiles::GetStaticShape(kStaticShapeHierarchy), false);
    return id;
}

int32_t CDataFileLoader::LoadAnimatedClumpObject(const char* text)
{
    char clipped[kLineBufferSize];
    const char* line = ClipWords(text, clipped);
    int32_t id = -1, flags = 0;
    char name[32] = {}, txd[32] = {}, anim[32] = "null";
    float distance = 2000.0f;
    // Unlike the vehicle and ped loaders, this one refuses a line with any column missing.
    if (std::sscanf(line, "%d %31s %31s %31s %f %d", &id, name, txd, anim, &distance, &flags) != 6 || !ValidId(id))
        return -1;
    CClumpModelDef* def = CModelDefStore::AddClump(id);
    if (!def)
        return -1;
    SetCommon(def, id, name, txd);
    def->drawDistance = distance;
    def->SetAnimFile(anim);
    // This replaces the whole flag word, so the animation bit has to be added after it; set
    // earlier, it would be lost.
    def->flags = ClumpFlags(static_cast<uint32_t>(flags));
    // The word "null" in the animation column marks a model without an animation file of its own.
    if (std::strcmp(anim, "null") != 0)
        def->flags |= CModelDef::FLAG_OWN_ANIMATION;
    return id;
}

int32_t CDataFileLoader::LoadVehicleObject(const char* text)
{
    char clipped[kLineBufferSize];
    const char* line = ClipWords(text, clipped);
    // Only the first three columns are required, so these starting values are what a short line
    // ends up with: scales of 1 and an upgrade class of -1, stored below in a byte as 255.
    int32_t id = -1, frequency = 0, level = 0, wheelModel = 0, wheelUpgrade = -1;
    uint32_t extraRules = 0;
    float frontScale = 1.0f, rearScale = 1.0f;
    char name[32] = {}, txd[32] = {}, type[32] = {}, handling[32] = {}, gameName[32] = {}, anim[32] = {},
         vehicleClass[32] = {};
    const int n = std::sscanf(line, "%d %31s %31s %31s %31s %31s %31s %31s %d %d %x %d %f %f %d", &id, name, txd, type,
                              handling, gameName, anim, vehicleClass, &frequency, &level, &extraRules, &wheelModel,
                              &frontScale, &rearScale, &wheelUpgrade);
    if (n < 3 || !ValidId(id))
        return -1;
    CVehicleModelDef* def = CModelDefStore::AddVehicle(id);
    if (!def)
        return -1;   // the vehicle kind's array is full
    SetCommon(def, id, name, txd);
    // Every vehicle's dictionary gets the shared "vehicle" dictionary as its parent. The slot is
    // added when the search finds none, so the parent link has a slot to name whatever was loaded
    // before.
    int32_t vehicleSlot = CTextureDictPool::FindSlot("vehicle");
    if (vehicleSlot == -1)
        vehicleSlot = CTextureDictPool::AddSlot("vehicle", "txd", 1);
    if (CTextureDictSlot* slot = CTextureDictPool::GetSlot(def->texDictSlot))
        slot->parent = static_cast<int16_t>(vehicleSlot);
    def->SetAnimFile(anim);
    // Columns are split at blanks, so a name of several words is written with underscores:
    // "COP_CAR" becomes "COP CAR". The first character is never changed, and starting at 1 is fine
    // for an empty name because the buffer is zero-filled.
    for (int32_t i = 1; gameName[i] != '\0'; ++i) {
        if (gameName[i] == '_')
            gameName[i] = ' ';
    }
    // Copies the full size of the key whatever the length of the name; the zero-filled buffer pads
    // a short name and a longer one is cut.
    std::memcpy(def->displayNameKey, gameName, sizeof(def->displayNameKey));
    def->level = static_cast<uint8_t>(level);
    def->extraRules = extraRules;
    const int32_t vehicleType = Lookup(kVehicleTypes, type);
    def->vehicleType = vehicleType;
    // The meaning of the wheel column depends on the type. Boats, trains and unknown types, which
    // come back as -1, take none of the wheel values.
    switch (vehicleType) {
    case 0: case 1: case 2: case 4: case 11:
        def->wheelModelId = static_cast<int16_t>(wheelModel);
        def->frontWheelScale = frontScale;
        def->rearWheelScale = rearScale;
        break;
    case 3:
        // For "f_heli" the wheel fields are left as they are.
        if (std::strcmp(type, "heli") == 0) {
            def->wheelModelId = static_cast<int16_t>(wheelModel);
            def->frontWheelScale = frontScale;
            def->rearWheelScale = rearScale;
        }
        break;
    case 8:
        def->wheelModelId = static_cast<int16_t>(wheelModel);
        // The scales in the file are ignored for this type.
        def->frontWheelScale = 1.0f;
        def->rearWheelScale = 1.0f;
        break;
    case 9: case 10:
        // For the two-wheelers the wheel model column holds a steering value instead, so
        // wheelModelId is not set.
        def->bikeSteering = static_cast<float>(wheelModel);
        def->frontWheelScale = frontScale;
        def->rearWheelScale = rearScale;
        break;
    default: break;
    }
    // HANDLING_COUNT stands for an unknown name, and it has to be tested first because it would
    // index past the ids in lineRead. The second check looks at marks set by ReadCarLine, so it
    // means something only when HANDLING.CFG has been read before the vehicle definitions. Neither
    // case rejects the line.
    def->handlingIndex = static_cast<int16_t>(FindHandlingId(handling));
    if (def->handlingIndex >= HANDLING_COUNT)
        NameNotResolved("handling", handling, "is not known; the vehicle gets handling record 0");
    else if (!CHandlingData::Store().lineRead[def->handlingIndex])
        NameNotResolved("handling", handling, "has no handling line; the vehicle's record is all zero");
    def->wheelUpgradeClass = static_cast<uint8_t>(wheelUpgrade);
    // Returns before the frequency is stored, so an ignored vehicle has class 255 and its
    // frequency column is not used.
    if (std::strcmp(vehicleClass, "ignore") == 0) {
        def->vehicleClass = 255;
        return id;
    }
    const int32_t cls = Lookup(kVehicleClasses, vehicleClass);
    // An unknown class leaves both class and frequency as the new record had them, yet the line
    // still counts as accepted.
    if (cls < 0)
        return id;
    def->vehicleClass = static_cast<uint8_t>(cls);
    def->frequency = static_cast<int16_t>(frequency);
    return id;
}

int32_t CDataFileLoader::LoadPedObject(const char* text)
{
    char clipped[kLineBufferSize];
    const char* line = ClipWords(text, clipped);
    int32_t id = -1, radio1 = 0, radio2 = 0;
    uint32_t mask1 = 0, mask2 = 0;
    char name[32] = {}, txd[32] = {}, pedType[32] = {}, stats[32] = {}, animGroup[32] = {}, anim[32] = {},
         voiceType[32] = {}, voiceFirst[32] = {}, voiceLast[32] = {};
    const int n = std::sscanf(line, "%d %31s %31s %31s %31s %31s %x %x %31s %d %d %31s %31s %31s", &id, name, txd,
                              pedType, stats, animGroup, &mask1, &mask2, anim, &radio1, &radio2, voiceType,
                              voiceFirst, voiceLast);
    // The id, name and dictionary are enough to define the model. The count is kept because the
    // checks below report a name only if its column was present.
    if (n < 3 || !ValidId(id))
        return -1;
    CPedModelDef* def = CModelDefStore::AddPed(id);
    if (!def)
        return -1;
    SetCommon(def, id, name, txd);
    def->SetAnimFile(anim);
    def->SetCollision(&CCollisionFiles::GetStaticShape(kStaticShapePed), false);
    // The masks are read as hexadecimal and only their low 16 bits are kept.
    def->firstMask = static_cast<uint16_t>(mask1);
    def->secondMask = static_cast<uint16_t>(mask2);
    // Stored one up, in a byte; counted unsigned so that the largest number wraps instead of overflowing.
    def->radio1 = static_cast<uint8_t>(static_cast<uint32_t>(radio1) + 1u);
    // A file value of -1 is stored as 0 and 9 as 10.
    def->radio2 = static_cast<uint8_t>(static_cast<uint32_t>(radio2) + 1u);
    def->raceCode = static_cast<uint8_t>(ClassifyPedName(name));
    def->pedType = static_cast<uint32_t>(CPedTypeRelations::TypeFromName(pedType));
    // The type is the fourth column, hence n >= 4; without that test a short line would be
    // reported for a name it never gave. The stats and group checks below follow the same pattern
    // with 5 and 6.
    if (n >= 4 && def->pedType == static_cast<uint32_t>(CPedTypeRelations::kUnknownType))
        NameNotResolved("ped type", pedType, "is not known; the model has no type's relations");
    def->pedStats = static_cast<uint32_t>(PedStatIndexFromName(stats));
    if (n >= 5 && def->pedStats == static_cast<uint32_t>(CPedStats::kUnknownIndex))
        NameNotResolved("ped stats", stats, "is not known; the model has no stats record");
    def->animGroup = AnimGroupByName(animGroup);
    if (n >= 6 && def->animGroup >= static_cast<uint32_t>(CAnimLibrary::GroupCount()))
        NameNotResolved("anim group", animGroup, "is not known; its peds have no animations of their own");
    // The voice type must be resolved first, because both voice names are looked up within it.
    def->voiceType = CPedVoiceEmitter::VoiceTypeFromName(voiceType);
    def->firstVoice = CPedVoiceEmitter::VoiceIndexFromName(voiceFirst, def->voiceType);
    def->lastVoice = CPedVoiceEmitter::VoiceIndexFromName(voiceLast, def->voiceType);
    // The running voice starts at the first one of the range.
    def->nextVoice = def->firstVoice;
    return id;
}

namespace {

// A number truncated to the byte it is stored in.
uint8_t Byte(int32_t v) { return static_cast<uint8_t>(v); }
// Both overloads keep the low eight bits, so 300 is stored as 44 and -1 as 255.
uint8_t Byte(float v) { return static_cast<uint8_t>(TruncateToInt(v)); }

// Type 0: colour, then the corona and shadow texture names in double quotes, then the numbers after them.
void ReadLightEffect(C2dEffect* e, const char* rest)
{
    int32_t colour[4] = {};
    std::sscanf(rest, "%d %d %d %d", &colour[0], &colour[1], &colour[2], &colour[3]);
    for (int32_t i = 0; i < 4; ++i)
        e->SetByte(16 + i, Byte(colour[i]));
    // Finds four quotes in a row: the corona name lies between the first two, the shadow name
    // between the last two. Searching for quotes instead of reading words lets a name contain
    // blanks. Once a quote is missing p becomes null and the loop ends.
    const char* quotes[4] = {};
    const char* p = rest;
    for (int32_t i = 0; i < 4 && p; ++i) {
        quotes[i] = std::strchr(p, '"');
        p = quotes[i] ? quotes[i] + 1 : nullptr;
    }
    // Without all four quotes only the colour is kept.
    if (!quotes[3])
        return;
    char corona[32] = {}, shadow[32] = {};
    // The length is the distance between the quotes less one, 10 for "coronastar"; snprintf cuts a
    // name to 31 characters and ends it with a zero.
    std::snprintf(corona, sizeof(corona), "%.*s", static_cast<int>(quotes[1] - quotes[0] - 1), quotes[0] + 1);
    std::snprintf(shadow, sizeof(shadow), "%.*s", static_cast<int>(quotes[3] - quotes[2] - 1), quotes[2] + 1);
    float f[4] = {};
    int32_t v[9] = {};
    std::sscanf(quotes[3] + 1, "%f %f %f %f %d %d %d %d %d %d %d %d %d", &f[0], &f[1], &f[2], &f[3], &v[0], &v[1],
                &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]);
    for (int32_t i = 0; i < 4; ++i)
        e->SetF32(20 + 4 * i, f[i]);
    // The first of these numbers goes behind the other three: v[0] to 41, then v[1] to v[3] to 38
    // to 40.
    constexpr int32_t kByteOffsets[4] = {41, 38, 39, 40};
    for (int32_t i = 0; i < 4; ++i)
        e->SetByte(kByteOffsets[i], Byte(v[i]));
    uint16_t flags = static_cast<uint16_t>(v[4]);
    // Bit 0x4 rules out 0x2, so a file value of 7 is stored as 5.
    if (flags & 0x4)
        flags &= static_cast<uint16_t>(~0x2u);
    e->SetU16(36, flags);
    for (int32_t i = 0; i < 4; ++i)
        e->SetByte(42 + i, Byte(v[5 + i]));
    // Both textures are looked up by name, so Load2dEffect must have made the particle dictionary
    // current before it calls this reader.
    e->SetPointer(48, SgTextureRead(corona, nullptr));
    e->SetPointer(56, SgTextureRead(shadow, nullptr));
}

// Type 3: a kind byte, nine floats, two more bytes and a word of at most 7 characters.
void ReadAttractorEffect(C2dEffect* e, const char* rest)
{
    int32_t kind = 0, a = 0, b = 0;
    float f[9] = {};
    char word[32] = {};
    std::sscanf(rest, "%d %f %f %f %f %f %f %f %f %f %d %d %31s", &kind, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5],
                &f[6], &f[7], &f[8], &a, &b, word);
    for (int32_t i = 0; i < 9; ++i)
        e->SetF32(16 + 4 * i, f[i]);
    e->SetByte(52, Byte(kind));
    e->SetByte(53, Byte(a));
    e->SetByte(54, Byte(b));
    // Offsets are counted from the start of the record and data begins at 16, so offset 56 is
    // data[40]. Seven characters are copied and the zero at 63 closes the word, whatever its
    // length in the file.
    std::memcpy(e->data + (56 - 16), word, 7);
    e->data[63 - 16] = 0;
}

// Type 5: 33 values; each goes to its byte (the fifth, a float, to 48).
void ReadType5Effect(C2dEffect* e, const char* rest)
{
    int32_t first = 0;
    float f[4] = {};
    int32_t v[28];
    // sscanf leaves untouched what a short line does not supply, so these defaults reach the
    // record. A missing value stays -1 and is stored as 255, except for the three set below: v[0]
    // and v[1] are then 0 and v[3] is 50.
    for (int32_t& x : v)
        x = -1;
    v[0] = v[1] = 0;
    v[3] = 50;
    std::sscanf(rest,
                "%d %f %f %f %f %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d  %d %d %d %d  %d %d %d %d  %d %d %d %d",
                &first, &f[0], &f[1], &f[2], &f[3], &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8],
                &v[9], &v[10], &v[11], &v[12], &v[13], &v[14], &v[15], &v[16], &v[17], &v[18], &v[19], &v[20], &v[21],
                &v[22], &v[23], &v[24], &v[25], &v[26], &v[27]);
    e->SetByte(16, Byte(first));
    e->SetByte(18, Byte(f[0]));
    e->SetByte(19, Byte(f[1]));
    e->SetByte(20, Byte(f[2]));
    e->SetF32(48, f[3]);
    // Gives the byte for each value in file order, so v[0] goes to 21 and v[1] to 46. The last
    // twelve values come in three groups of four but are stored in threes: v[16], v[20] and v[24]
    // land side by side at 34, 35 and 36.
    constexpr int32_t kOffsets[28] = {21, 46, 17, 47, 22, 23, 26, 27, 24, 25, 28, 29, 32, 33,
                                      30, 31, 34, 37, 40, 43, 35, 38, 41, 44, 36, 39, 42, 45};
    for (int32_t i = 0; i < 28; ++i)
        e->SetByte(kOffsets[i], Byte(v[i]));
}

// Type 6: seven floats, a 16-bit value, a byte, an 8-character word and a last byte.
void ReadType6Effect(C2dEffect* e, const char* rest)
{
    float f[7] = {};
    int32_t a = 0, b = 0, last = 0;
    char word[32] = {};
    std::sscanf(rest, "%f %f %f %f %f %f %f %d %d %31s %d", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &a, &b,
                word, &last);
    for (int32_t i = 0; i < 7; ++i)
        e->SetF32(16 + 4 * i, f[i]);
    e->SetU16(44, static_cast<uint16_t>(a));
    e->SetByte(46, Byte(b));
    e->SetByte(47, Byte(last));
    // A word of eight characters fills the field with no zero behind it, so readers must stop
    // after eight; a shorter one is padded from the zeroed buffer.
    std::memcpy(e->data + (48 - 16), word, 8);
}

// Type 7: five floats, a 16-bit value and four words kept in a block of their own.
void ReadType7Effect(C2dEffect* e, const char* rest)
{
    float f[5] = {};
    int32_t value = 0;
    char words[4][32] = {};
    std::sscanf(rest, "%f %f %f %f %f %d %31s %31s %31s %31s", &f[0], &f[1], &f[2], &f[3], &f[4], &value, words[0],
                words[1], words[2], words[3]);
    for (int32_t i = 0; i < 5; ++i)
        e->SetF32(16 + 4 * i, f[i]);
    e->SetU16(36, static_cast<uint16_t>(value));
    // The trailing () zeroes the block, which pads short words. It is allocated here and reached
    // through the pointer stored at 40, so it has to live as long as the effect uses it.
    uint8_t* block = new uint8_t[C2dEffect::kNameBlockSize]();
    for (int32_t i = 0; i < 4; ++i) {
        uint8_t* field = block + 16 * i;
        // A word missing from the line is marked by a single blank, which keeps it apart from a
        // field of zeros.
        if (words[i][0] == '\0') {
            field[0] = ' ';
            continue;
        }
        const size_t length = std::strlen(words[i]);
        // Each word has 16 bytes; one that fills them all has no zero at its end.
        std::memcpy(field, words[i], length < 16 ? length : 16);
    }
    e->SetPointer(40, block);
    e->SetPointer(48, nullptr);
}

} // namespace

int32_t CDataFileLoader::Load2dEffect(const char* text)
{
    char clipped[kLineBufferSize];
    const char* line = ClipWords(text, clipped);
    int32_t id = -1, type = 0;
    float x = 0, y = 0, z = 0;
    if (std::sscanf(line, "%d %f %f %f %d", &id, &x, &y, &z, &type) != 5)
        return -1;
    // The model must already be defined when its effect line is read. This is checked before a
    // record is taken, so a line for an unknown model does not use one up.
    CModelDef* def = CModelDefStore::Get(id);
    if (!def)
        return -1;   // no definition to attach to
    C2dEffect* e = CModelDefStore::NewEffect();
    if (!e)
        return -1;   // all 100 records used
    e->position = CVec3{x, y, z};
    e->type = static_cast<uint8_t>(type);
    int consumed = 0;
    // Reads the five leading columns again without storing them; %n then tells how many characters
    // they took, so rest begins right after the type and each reader sees only its own columns.
    std::sscanf(line, "%*d %*f %*f %*f %*d%n", &consumed);
    const char* rest = line + consumed;
    // Light textures come from the particle dictionary.
    const bool pool = CTextureDictPool::IsCreated();
    if (pool) {
        // The current dictionary is saved here and put back after the switch. Each case must
        // therefore leave by break; a return in between would leave the particle dictionary
        // current.
        CTextureDictPool::PushCurrent();
        CTextureDictPool::SetCurrent(CTextureDictPool::FindSlot("particle"), nullptr);
    }
    switch (type) {
    case 0: ReadLightEffect(e, rest); break;
    case 1: {
        // Room for 24 characters and a zero; all 25 bytes are copied, so the name in the record is
        // always terminated.
        char effect[25] = {};
        std::sscanf(rest, "%24s", effect);
        std::memcpy(e->data, effect, sizeof(effect));
        break;
    }
    case 3: ReadAttractorEffect(e, rest); break;
    case 5: ReadType5Effect(e, rest); break;
    case 6: ReadType6Effect(e, rest); break;
    case 7: ReadType7Effect(e, rest); break;
    case 8: {
        uint32_t v = 0;
        std::sscanf(rest, "%u", &v);
        e->SetU32(16, v);
        break;
    }
    case 9: {
        float a = 0, b = 0;
        int32_t c = 0;
        std::sscanf(rest, "%f %f %d", &a, &b, &c);
        e->SetF32(16, a);
        e->SetF32(20, b);
        e->SetByte(24, Byte(c));
        break;
    }
    case 10: {
        float f[9] = {};
        int32_t flag = 0;
        std::sscanf(rest, "%f %f %f %f %f %f %f %f %f %d", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7],
                    &f[8], &flag);
        for (int32_t i = 0; i < 9; ++i)
            e->SetF32(16 + 4 * i, f[i]);
        // Any nonzero number is stored as 1.
        e->SetByte(52, flag != 0 ? 1 : 0);
        break;
    }
    // Other types are still accepted and attached, with only their position and type set.
    default: break;
    }
    if (pool)
        CTextureDictPool::PopCurrent();
    // Attached last, once the record is filled.
    def->AddEffect(e);
    return id;
}

void CDataFileLoader::LoadTexDictParent(const char* text)
{
    char clipped[kLineBufferSize];
    const char* line = ClipWords(text, clipped);
    char child[32] = {}, parent[32] = {};
    if (std::sscanf(line, "%31s %31s", child, parent) != 2)
        return;
    // Either slot is created if it is not there yet, so a parent can be named before its
    // dictionary is otherwise known. The link is kept as a slot number in the child.
    int32_t childSlot = CTextureDictPool::FindSlot(child);
    if (childSlot == -1)
        childSlot = CTextureDictPool::AddSlot(child, "cutscene", 0);
    int32_t parentSlot = CTextureDictPool::FindSlot(parent);
    if (parentSlot == -1)
        parentSlot = CTextureDictPool::AddSlot(parent, "vrx3", 0);
    if (CTextureDictSlot* slot = CTextureDictPool::GetSlot(childSlot))
        slot->parent = static_cast<int16_t>(parentSlot);
}

void CDataFileLoader::LoadObjectDefs(const char* fileName)
{
    OsFile* file = CFileAccess::Open(fileName, "rb");
    CDataFileReport report(fileName);
    if (!file) {
        report.Say("cannot be opened; its models are not defined");
        return;
    }
    ESection section = SECTION_NONE;
    int32_t lineNumber = 0;
    // Lets NameNotResolved reach the report without passing it through every loader. It points to
    // a local object, so it must be cleared before this method returns.
    g_ideReport = &report;
    while (const char* line = NextCleanLine(file)) {
        // Counts every line delivered, blank lines and comments included, so that reported numbers
        // follow the file.
        ++lineNumber;
        report.SetCurrentLine(lineNumber, line);
        if (line[0] == '\0' || line[0] == '#')
            continue;
        // Between sections a line can only open one; whatever is not a section name is reported
        // and skipped, and the next line is tried.
        if (section == SECTION_NONE) {
            section = SectionOf(line);
            if (section == SECTION_NONE)
                report.Line(lineNumber, "not a section name, skipped", line);
            continue;
        }
        // Tested before the line goes to a loader, which would reject it as a bad definition. The
        // section must close before another can open.
        if (std::strncmp(line, "end", 3) == 0) {
            section = SECTION_NONE;
            continue;
        }
        // Starts at 0 so that sections whose case sets no id, the dictionary parents and the path
        // groups, are never reported as rejected.
        int32_t id = 0;
        switch (section) {
        case SECTION_OBJS: id = LoadObject(line); break;
        case SECTION_TOBJ: id = LoadTimedObject(line); break;
        case SECTION_WEAP: id = LoadWeaponObject(line); break;
        case SECTION_HIER: id = LoadClumpObject(line); break;
        case SECTION_ANIM: id = LoadAnimatedClumpObject(line); break;
        case SECTION_CARS: id = LoadVehicleObject(line); break;
        case SECTION_PEDS: id = LoadPedObject(line); break;
        case SECTION_2DFX: id = Load2dEffect(line); break;
        case SECTION_TXDP: LoadTexDictParent(line); break;
        default: break;   // path groups: accepted, nothing kept
        }
        if (id < 0)
            report.Line(lineNumber, section == SECTION_2DFX ? "effect rejected" : "model definition rejected", line);
    }
    g_ideReport = nullptr;
    CFileAccess::Close(file);
}
