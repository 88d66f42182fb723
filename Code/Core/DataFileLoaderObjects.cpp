// The set-up before the level's first placement file: special model ids, object data, vehicle colours and upgrades.
#include <cstdio>
#include <cstring>
#include <utility>

#include "Code/Core/DataFileLoader.h"
#include "Code/Core/DataNeeds.h"
#include "Code/Core/FileAccess.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/ai/PedSquad.h"
#include "Code/frontend/LoadingProgress.h"
#include "Code/gameplay/PickupManager.h"
#include "Code/render/TextureDictPool.h"
#include "Code/render/VehicleDirtTextures.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgTexture.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/streaming/ModelIdTable.h"
#include "Code/streaming/ObjectTuning.h"
#include "Code/streaming/PlacementFiles.h"

// Turns model names into the ids, records and lists that are looked up by number afterwards. Each
// reader walks a text file line by line, finds the model through CModelDefStore and stores its
// result on that definition or in a static table, so the models must be defined before it runs;
// names that match nothing are passed over or leave an unset value. SetUpSpecialModels and
// LoadObjectTuning start their results afresh on each call and are called again when models are
// defined late. SetUpVehicles chains the vehicle steps: colours first, then upgrades, then the
// shared textures and pools.
CObjectTuning CObjectTuningStore::ms_records[kCapacity];
int32_t CObjectTuningStore::ms_count = 0;

// Names the table does not know here (the player harness) are left unset.
const char* const CModelIdTable::kNames[Count] = {
    "package1",      "Money",         "barrel1",        "barrel2",         "briefcase",     "beachball",
    "flare",         "jellyfish",     "jellyfish01",    "bonyrd_windsock", "magnocrane5_SFS", "DYN_WREKING_BALL",
    "INDUS_MAGNET",  "mini_magnet",   nullptr,          "trafficlight1",   "MTraffic1",     "MTraffic2",
    "MTraffic4",     "vgsstriptlights1", "CJ_TRAFFIC_LIGHT3", "CJ_TRAFFIC_LIGHT4", "CJ_TRAFFIC_LIGHT5",
    "GAY_TRAFFIC_LIGHT",
    "lamppost1",     "lamppost2",     "lamppost3",      "doublestreetlght1", "traincross2", "kmb_deadarm",
    "kmb_deadleg",   "kmb_deadhead",  "kmb_deadtorso",  "grasshouse",      "sw_gas01",      "hydralics",
    "stereo",        "DYN_ROADBARRIER_6", "la_fuckcar1", "la_fuckcar2",   "beachtowel01",  "beachtowel04",
    "mil_samsite",   "samsite_SFXRF", "bouy",          "Esc_step",        "Esc_step8",
    "grassplant",    "fish1single",   "fish2single",    "fish3single",     "turtle",        "dolphin",
    "lounge_wood_up", "lounge_towel_up", "lounge_wood_dn", "lotion",      "beachtowel02",  "beachtowel03",
    "imy_bbox",      "BBALL_COL",     "punchbagnu",     "kmb_container_red", "kmb_container_yel",
    "kmb_container_blue",
};

// Compares field by field, floats exactly, so two object data lines share a record only when they
// parse to the same values. LoadObjectTuning uses it to avoid storing duplicates.
bool CObjectTuning::SameAs(const CObjectTuning& o) const
{
    return value1 == o.value1 && value2 == o.value2 && value3 == o.value3 && value4 == o.value4 &&
           derived == o.derived && value6 == o.value6 && value7 == o.value7 && byte1 == o.byte1 &&
           byte2 == o.byte2 && byte3 == o.byte3 && byte4 == o.byte4 && effectKind == o.effectKind &&
           effectOffset.x == o.effectOffset.x && effectOffset.y == o.effectOffset.y &&
           effectOffset.z == o.effectOffset.z && std::strcmp(effectBlueprint, o.effectBlueprint) == 0 &&
           value11 == o.value11 && value12 == o.value12 && value13 == o.value13 && value14 == o.value14 &&
           value15 == o.value15 && value16 == o.value16 && byte5 == o.byte5;
}

// Rewrites the leading records and sets the count back to them, which drops the records an earlier
// read appended. LoadObjectTuning picks records 0 to 3 by arithmetic on byte2 and byte3, so their
// order here must match that formula.
void CObjectTuningStore::WriteDefaults()
{
    CObjectTuning base{};
    base.value1 = base.value2 = 99999.0f;
    base.value3 = 0.99f;
    base.value4 = 0.1f;
    // Set from its bit pattern, so it does not hang on float rounding. The formula for file lines
    // gives about the same for value1 99999 and a field 6 of 50: 99999 * 0.008 * (100 / 50) =
    // 1599.984.
    uint32_t derivedBits = 0x44C7FF7E;   // 1599.98
    std::memcpy(&base.derived, &derivedBits, 4);
    base.value7 = 1.0f;
    base.byte3 = 2;
    for (int32_t i = 0; i < kDefaultCount; ++i)
        ms_records[i] = base;
    // Records 0 to 3 are the four pairings of byte2 (0 or 4) with byte3 (2 or 0): 0 is 0/2, 1 is
    // 0/0, 2 is 4/2 and 3 is 4/0. Record 4 differs from record 0 in byte2 alone.
    ms_records[1].byte3 = 0;
    ms_records[2].byte2 = 4;
    ms_records[3].byte2 = 4;
    ms_records[3].byte3 = 0;
    ms_records[4].byte2 = 5;
    ms_count = kDefaultCount;
}

namespace {

// 0 when no model has the name.
int16_t LookUpId(const char* name)
{
    uint16_t id = 0;
    // Null entries of the name table, such as the gap in its middle, skip the search and keep 0.
    if (name)
        CModelDefStore::FindIdByName(name, &id);
    return static_cast<int16_t>(id);
}

// Next token of a CARMODS line (blanks, tabs and commas separate); null at the end of the line.
const char* NextModToken(const char*& p, char* out, size_t size)
{
    // The caller's pointer moves past each token, so repeated calls walk the line. A run of
    // separators counts as one, so an empty field between two commas is not seen.
    while (*p == ' ' || *p == '\t' || *p == ',')
        ++p;
    if (*p == '\0')
        return nullptr;
    size_t n = 0;
    while (*p != '\0' && *p != ' ' && *p != '\t' && *p != ',') {
        // An overlong token is cut but still consumed to its end, so its tail is not taken for the
        // next token; a 32-byte buffer keeps 31 characters.
        if (n + 1 < size)
            out[n++] = *p;
        ++p;
    }
    out[n] = '\0';
    return out;
}

// A defined model, classified as an upgrade part; its id, or -1 when no model has the name.
int32_t ClassifiedUpgrade(const char* name)
{
    int32_t id = -1;
    CModelDef* def = CModelDefStore::FindByName(name, &id);
    if (!def)
        return -1;
    // Classifying is a side effect of the lookup: a part is classified even when the caller then
    // drops the line, as with a link whose other part is unknown.
    def->ClassifyUpgradePart(name);
    return id;
}

// Null for an unknown name and also for a model of another type; the type is checked before the
// cast, so callers need only test for null.
CVehicleModelDef* VehicleNamed(const char* name)
{
    int32_t id = -1;
    CModelDef* def = CModelDefStore::FindByName(name, &id);
    return def && def->GetModelType() == MODEL_TYPE_VEHICLE ? static_cast<CVehicleModelDef*>(def) : nullptr;
}

} // namespace

void CDataFileLoader::SetUpSpecialModels()
{
    for (int32_t i = 0; i < CModelIdTable::Count; ++i)
        CModelIdTable::ids[i] = LookUpId(CModelIdTable::kNames[i]);
    const int16_t crossing = CModelIdTable::ids[CModelIdTable::Traincross2];
    // The crossing model uses -1 for "none", unlike the id table, so an unset id is translated
    // here instead of being copied.
    CPlacementFiles::ms_trainCrossingModel = CModelIdTable::IsSet(crossing) ? crossing : -1;
    CPickupManager::FindSpecialModels();
    // The props a squad hands its members; unset (0xFFFF) when no model has the name.
    for (auto [name, id] : {std::pair{"beerbottle", &CPedSquad::bottleModel},
                            std::pair{"cigarette", &CPedSquad::cigaretteModel}}) {
        uint16_t found = CPedSquad::kNoPropModel;
        *id = CModelDefStore::FindIdByName(name, &found) ? found : CPedSquad::kNoPropModel;
    }
    // The models the collision responses know by name: the cue ball marks the table-box balls it hits, a hydrant
    // knocked loose sprays water and a parking meter scatters money. -1 when no model has the name.
    for (auto [name, id] : {std::pair{"k_poolballcue", &CPhysicalEntity::ms_cueBallModel},
                            std::pair{"fire_hydrant", &CPhysicalEntity::ms_fireHydrantModel},
                            std::pair{"parkingmeter", &CPhysicalEntity::ms_parkingMeterModel},
                            std::pair{"parkingmeterg", &CPhysicalEntity::ms_parkingMeterGModel}}) {
        int32_t found = -1;
        *id = CModelDefStore::FindByName(name, &found) ? found : -1;
    }
}

void CDataFileLoader::LoadObjectTuning(const char* fileName)
{
    // Done before the file is opened, so the default records exist even when the file is missing.
    CObjectTuningStore::WriteDefaults();
    OsFile* file = CFileAccess::Open(fileName, "rb");
    if (!file)
        return;
    char line[kLineBufferSize];
    while (CFileAccess::GetTextLine(file, line, sizeof(line))) {
        const char* p = line;
        while (*p == ' ' || *p == '\t')
            ++p;
        if (*p == '\0' || *p == ';' || *p == '\r' || *p == '\n')
            continue;
        // A line starting with '*' ends the data; whatever follows it is not read.
        if (*p == '*')
            break;
        if (CObjectTuningStore::ms_count >= CObjectTuningStore::kCapacity)
            break;   // the table is full: later lines keep their models' defaults
        // The line is parsed straight into the first free record, which is only claimed when
        // ms_count grows further down. The capacity test above must come first, since this slot is
        // written even for lines that end up sharing a record.
        CObjectTuning& r = CObjectTuningStore::ms_records[CObjectTuningStore::ms_count];
        // Resets what an earlier, unclaimed line left in the slot. Fields missing from a short
        // line then hold the same values each time, which the comparison in SameAs relies on.
        r = CObjectTuning{};
        char model[32] = {}, blueprint[24] = {};
        float field6 = 0.0f;
        int32_t b1 = 0, b2 = 0, b3 = 0, b4 = 0, kind = 0, byte5 = 0;
        std::sscanf(p, "%31s %f %f %f %f %f %f %f %d %d %d %d %d %f %f %f %23s %f %f %f %f %f %d %d", model, &r.value1,
                    &r.value2, &r.value3, &r.value4, &field6, &r.value6, &r.value7, &b1, &b2, &b3, &b4, &kind,
                    &r.effectOffset.x, &r.effectOffset.y, &r.effectOffset.z, blueprint, &r.value11, &r.value12,
                    &r.value13, &r.value14, &r.value15, &r.value16, &byte5);
        r.byte1 = static_cast<uint8_t>(b1);
        r.byte2 = static_cast<uint8_t>(b2);
        r.byte3 = static_cast<uint8_t>(b3);
        r.byte4 = static_cast<uint8_t>(b4);
        r.effectKind = static_cast<uint8_t>(kind);
        r.byte5 = static_cast<uint8_t>(byte5);
        // A zero field 6 would divide by zero; it reads as the default's 100.
        r.derived = r.value1 * 0.008f * (100.0f / (field6 != 0.0f ? field6 : 100.0f));
        // The blueprint name is kept only with an effect kind of 1 or more, so a placeholder word
        // in that column does not make otherwise equal records differ.
        if (r.effectKind >= 1)
            std::snprintf(r.effectBlueprint, sizeof(r.effectBlueprint), "%s", blueprint);

        CModelDef* def = CModelDefStore::FindByName(model);
        if (!def)
            continue;   // the record is reused by the next line
        const CObjectTuning& base = CObjectTuningStore::ms_records[0];
        int32_t index = -1;
        // A line with the default value1, value7 and byte1 and a byte2 of 0 or 4 takes one of the
        // first four records without a full comparison; its other values are not kept. byte3
        // counts only as zero or not: byte2 4 with byte3 0 gives 2 + 1 = 3, and byte2 0 with byte3
        // 1 gives record 0.
        if (r.value1 == base.value1 && r.value7 == base.value7 && r.byte1 == base.byte1 &&
            (r.byte2 == 0 || r.byte2 == 4))
            index = (r.byte2 == 4 ? 2 : 0) + (r.byte3 != 0 ? 0 : 1);
        else {
            // Searches the claimed records only; the line's own slot lies at ms_count, so it can't
            // match itself.
            for (int32_t i = 0; i < CObjectTuningStore::ms_count && index < 0; ++i)
                if (CObjectTuningStore::ms_records[i].SameAs(r))
                    index = i;
            if (index < 0)
                index = CObjectTuningStore::ms_count++;
        }
        // The model stores an index into the records, not a copy, so several models may share one
        // record and changing it changes them all.
        def->objectTuning = static_cast<int16_t>(index);
    }
    CFileAccess::Close(file);
}

void CDataFileLoader::LoadCarColours()
{
    OsFile* file = CFileAccess::Open("DATA\\CARCOLS.DAT", "r");
    if (!file) {
        CDataNeeds::LogMissing("DATA\\CARCOLS.DAT");
        return;
    }
    enum { NONE, COLOURS, CARS, CARS4 } section = NONE;
    // Cleared only once the file is open; a missing file leaves the table as it was.
    CVehicleColourTable::ms_count = 0;
    char buffer[1024];
    while (CFileAccess::GetTextLine(file, buffer, sizeof(buffer))) {
        char* line = buffer;
        // Skips blanks, tabs and control characters, line ends included, so a blank line becomes
        // empty. The unsigned cast keeps bytes above 127 from comparing as negative and being
        // skipped.
        while (*line != '\0' && static_cast<unsigned char>(*line) < '!')
            ++line;
        for (char* c = line; *c != '\0'; ++c) {
            if (*c == '\n') {
                *c = '\0';
                break;
            }
            // Commas become blanks so that sscanf can read "1,1, 3,1" as four plain numbers.
            if (*c == '\r' || *c == ',')
                *c = ' ';
        }
        if (*line == '\0' || *line == '#')
            continue;
        if (section == NONE) {
            // "car4" has to be tested before "car", which matches its first three letters too.
            // Lines outside a section that open none are ignored.
            if (std::strncmp(line, "col", 3) == 0)
                section = COLOURS;
            else if (std::strncmp(line, "car4", 4) == 0)
                section = CARS4;
            else if (std::strncmp(line, "car", 3) == 0)
                section = CARS;
            continue;
        }
        if (std::strncmp(line, "end", 3) == 0) {
            section = NONE;
            continue;
        }
        if (section == COLOURS) {
            int32_t r = 0, g = 0, b = 0;
            // A colour's position in the table is its index, so a row without three numbers is not
            // counted and the rows after it move down by one. Rows past the capacity are dropped.
            if (std::sscanf(line, "%d %d %d", &r, &g, &b) == 3 &&
                CVehicleColourTable::ms_count < CVehicleColourTable::kCapacity) {
                uint8_t* entry = CVehicleColourTable::ms_colours[CVehicleColourTable::ms_count++];
                entry[0] = static_cast<uint8_t>(r);
                entry[1] = static_cast<uint8_t>(g);
                entry[2] = static_cast<uint8_t>(b);
                entry[3] = 255;
            }
            continue;
        }
        char model[32] = {};
        int32_t v[32] = {};
        // The result counts the model name as well as the numbers, hence the "- 1" further down.
        const int32_t read = std::sscanf(
            line, "%31s %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d",
            model, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11], &v[12],
            &v[13], &v[14], &v[15], &v[16], &v[17], &v[18], &v[19], &v[20], &v[21], &v[22], &v[23], &v[24], &v[25],
            &v[26], &v[27], &v[28], &v[29], &v[30], &v[31]);
        CVehicleModelDef* def = read >= 1 ? VehicleNamed(model) : nullptr;
        if (!def)
            continue;   // not a vehicle: nothing to colour
        const int32_t group = section == CARS4 ? 4 : 2;
        // A "car" line uses at most 16 numbers, or 8 pairs; a "car4" line may use all 32, or 8
        // groups of four. The division drops an incomplete group: a "car" line with 3 numbers
        // gives 3 / 2 = 1 pair and the third number is ignored.
        const int32_t values = (section == CARS ? (read > 17 ? 17 : read) : read) - 1;
        const int32_t combinations = values / group;
        for (int32_t j = 0; j < combinations; ++j) {
            const int32_t* c = v + j * group;
            // Indices name entries of the 128-colour table.
            auto index = [](int32_t value) { return static_cast<uint8_t>(value & 0xFF); };
            if (group == 2)
                def->AddColourCombination(index(c[0]), index(c[1]), 0, 0);
            else
                def->AddColourCombination(index(c[0]), index(c[1]), index(c[2]), index(c[3]));
        }
    }
    CFileAccess::Close(file);
}

void CDataFileLoader::LoadCarMods()
{
    // Both tables are emptied before the file is opened, so a missing file leaves them empty
    // rather than holding earlier entries.
    CVehicleWheelSets::Clear();
    CUpgradeLinkTable::Clear();
    OsFile* file = CFileAccess::Open("DATA\\CARMODS.DAT", "r");
    if (!file)
        return;
    enum { NONE, LINK, MODS, WHEEL } section = NONE;
    while (const char* line = NextCleanLine(file)) {
        if (*line == '\0' || *line == '#')
            continue;
        // Outside a section only an opening word counts, and inside one only "end" leaves it, so a
        // section must be closed before the next can open.
        if (section == NONE) {
            if (std::strncmp(line, "link", 4) == 0)
                section = LINK;
            else if (std::strncmp(line, "mods", 4) == 0)
                section = MODS;
            else if (std::strncmp(line, "wheel", 5) == 0)
                section = WHEEL;
            continue;
        }
        if (std::strncmp(line, "end", 3) == 0) {
            section = NONE;
            continue;
        }
        const char* p = line;
        char token[32];
        if (section == LINK) {
            char first[32];
            // A link needs two names; further names on the line are ignored.
            if (!NextModToken(p, first, sizeof(first)) || !NextModToken(p, token, sizeof(token)))
                continue;
            const int32_t a = ClassifiedUpgrade(first);
            const int32_t b = ClassifiedUpgrade(token);
            // The link is added only when both parts are defined models.
            if (a >= 0 && b >= 0)
                CUpgradeLinkTable::Add(static_cast<int16_t>(a), static_cast<int16_t>(b));
        } else if (section == MODS) {
            if (!NextModToken(p, token, sizeof(token)))
                continue;
            CVehicleModelDef* vehicle = VehicleNamed(token);
            if (!vehicle)
                continue;
            // The rest of the line lists the vehicle's parts; an unknown part is skipped without
            // ending the line.
            while (NextModToken(p, token, sizeof(token))) {
                const int32_t id = ClassifiedUpgrade(token);
                if (id >= 0)
                    vehicle->AddUpgrade(static_cast<int16_t>(id));
            }
            // These two parts go to each vehicle that has a line in the section, listed there or
            // not, after its own parts. A vehicle without a line gets neither here.
            for (const char* always : {"hydralics", "stereo"}) {
                const int32_t id = ClassifiedUpgrade(always);
                if (id >= 0)
                    vehicle->AddUpgrade(static_cast<int16_t>(id));
            }
        } else {
            if (!NextModToken(p, token, sizeof(token)))
                continue;
            int32_t set = -1;
            // The number selects a wheel set, so it must lie from 0 to kSetCount - 1; otherwise
            // the whole line is dropped.
            if (std::sscanf(token, "%d", &set) != 1 || set < 0 || set >= CVehicleWheelSets::kSetCount)
                continue;
            while (NextModToken(p, token, sizeof(token))) {
                const int32_t id = ClassifiedUpgrade(token);
                if (id >= 0)
                    CVehicleWheelSets::Add(set, static_cast<int16_t>(id));
            }
        }
    }
    CFileAccess::Close(file);
}

namespace {


void LoadParticleWhiteTexture()
{
    // Does nothing when the texture is already held or the dictionary pool does not exist yet.
    if (CVehicleSharedTextures::white || !CTextureDictPool::IsCreated())
        return;
    SgTexture* white = CTextureDictPool::ReadTexture(CTextureDictPool::FindSlot("particle"), "white");
    // Replaces the low byte with 2 and keeps the higher bits: 0x1106 would become 0x1102.
    if (white)
        white->filterAddressing = (white->filterAddressing & ~0xffu) | 2u;
    CVehicleSharedTextures::white = white;
}

} // namespace

// Colours and upgrades are attached to vehicle definitions by name, so those must exist by now.
// The progress calls sit between the steps, one after each, so the bar also moves when a step
// finds nothing to load.
void CDataFileLoader::SetUpVehicles()
{
    LoadCarColours();
    CLoadingProgress::Advance();
    LoadCarMods();
    CLoadingProgress::Advance();
    LoadParticleWhiteTexture();
    CLoadingProgress::Advance();
    // The shared vehicle dictionary; vehicle textures come from the texture database.
    if (CTextureDictPool::IsCreated()) {
        int32_t slot = CTextureDictPool::FindSlot("vehicle");
        // The slot is added only when no dictionary of that name is registered. If it is still
        // negative afterwards, the light textures stay as they are.
        if (slot < 0)
            slot = CTextureDictPool::AddSlot("vehicle", "txd", 1);
        if (slot >= 0) {
            // This reference is not given back in the method, since the shared textures read from
            // the dictionary are kept after it returns.
            CTextureDictPool::AddRef(slot);
            // Textures already held are not read again.
            if (!CVehicleSharedTextures::lights)
                CVehicleSharedTextures::lights = CTextureDictPool::ReadTexture(slot, "vehiclelights128");
            if (!CVehicleSharedTextures::lightsOn)
                CVehicleSharedTextures::lightsOn = CTextureDictPool::ReadTexture(slot, "vehiclelightson128");
        }
    }
    CLoadingProgress::Advance();
    CVehicleStructurePool::Create();
    CVehicleDirtTextures::Create();
}
