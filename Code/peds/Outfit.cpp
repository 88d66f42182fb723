/*
 * Keeps an outfit's model and texture keys in step and rewrites them with a small rule program
 * read from a data file. Load turns the text into one flat vector of words, in which a record is
 * an opcode followed by a fixed number of operands. Apply later walks that vector from front to
 * back and changes the outfit it is given. The program is shared static state, so Load has to run
 * before Apply has any effect.
 */
#include "Code/peds/Outfit.h"

#include <cstring>
#include <string>
#include <strings.h>

#include "Code/Core/DataFileLoader.h"
#include "Code/Core/FileAccess.h"
#include "Code/Core/NameKey.h"
#include "OS/OsLog.h"

namespace {

// The two tables are inverses where both sides exist: part 13 gives slot 5 and slot 5 gives part
// 13. Overlay parts give 10 and the hands slot gives 18, both one past the end, so a result must
// be compared with the limit before it is used as an index.
constexpr int8_t kModelSlotOfPart[COutfit::kTextureParts] = {0, 1, 3, 4, 10, 10, 10, 10, 10, 10, 10, 10, 10,
                                                              5, 6, 7, 8, 9};
constexpr int8_t kPartOfModelSlot[COutfit::kModelSlots] = {0, 1, 18, 2, 3, 13, 14, 15, 16, 17};
constexpr const char* kBodyPartNames[COutfit::kModelSlots] = {"torso", "head",  "hands",   "legs", "feet",
                                                              "necklace", "watch", "glasses", "hat", "extra1"};

uint32_t KeyOf(const char* name) { return name ? NameKeyUpperCase(name) : 0; }

} // namespace

// ---- COutfit

void COutfit::Clear() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }

// The returned key depends on the name alone, so it comes back even when texturePart is out of
// range and nothing is stored.
uint32_t COutfit::SetPart(const char* textureName, const char* modelName, int32_t texturePart)
{
    const uint32_t modelKey = KeyOf(modelName);
    SetPartKeys(KeyOf(textureName), modelKey, texturePart);
    return modelKey;
}

void COutfit::SetPartKeys(uint32_t textureKey, uint32_t modelKey, int32_t texturePart)
{
    if (texturePart < 0 || texturePart >= kTextureParts)
        return;
    textureKeys[texturePart] = textureKey;
    const int32_t slot = ModelSlotOfTexturePart(texturePart);
    // An overlay part has no model slot; its texture key is stored and the model key is dropped.
    if (slot < kModelSlots)
        modelKeys[slot] = modelKey;
}

void COutfit::SetModelKey(uint32_t key, int32_t modelSlot)
{
    if (modelSlot >= 0 && modelSlot < kModelSlots)
        modelKeys[modelSlot] = key;
}

void COutfit::SetModelName(const char* name, int32_t modelSlot) { SetModelKey(KeyOf(name), modelSlot); }

int32_t COutfit::ModelSlotOfTexturePart(int32_t texturePart)
{
    return texturePart >= 0 && texturePart < kTextureParts ? kModelSlotOfPart[texturePart] : kNoModelSlot;
}

int32_t COutfit::TexturePartOfModelSlot(int32_t modelSlot)
{
    return modelSlot >= 0 && modelSlot < kModelSlots ? kPartOfModelSlot[modelSlot] : kNoTexturePart;
}

// The comparison is case-sensitive. Null and unknown names give 0, the same answer as "torso", so
// a caller can't tell them apart.
int32_t COutfit::BodyPartIndex(const char* name)
{
    for (int32_t i = 0; name && i < kModelSlots; ++i) {
        if (std::strcmp(name, kBodyPartNames[i]) == 0)
            return i;
    }
    return 0;
}

bool COutfit::IsWearingBalaclava() const { return modelKeys[9] == NameKeyUpperCase("balaclava"); }

bool COutfit::HasVisibleHairStyle(bool afroOnly) const
{
    // Slot 1 is the head, slot 8 the hat and slot 9 extra1. Any hat hides the hair, and the head
    // model named "head" counts as having no hair style.
    if (modelKeys[9] == NameKeyUpperCase("balaclava") || modelKeys[1] == NameKeyUpperCase("head") || modelKeys[8] != 0)
        return false;
    return !afroOnly || modelKeys[1] == NameKeyUpperCase("afro");
}

bool COutfit::HasOverlayTextures() const
{
    for (int32_t part = 4; part <= 12; ++part) {
        if (textureKeys[part] != 0)
            return true;
    }
    return false;
}

bool COutfit::TorsoItemIs(const char* name) const { return name && modelKeys[0] == NameKeyUpperCase(name); }

// ---- CClothesRules

namespace {

struct Keyword {
    const char* text;
    uint32_t opcode;
};
constexpr Keyword kKeywords[] = {
    {"cuts", CClothesRules::OP_CUTS},           {"setc", CClothesRules::OP_SETC},
    {"tex", CClothesRules::OP_TEX},             {"hide", CClothesRules::OP_HIDE},
    {"ignore", CClothesRules::OP_IGNORE},       {"endignore", CClothesRules::OP_ENDIGNORE},
    {"exclusive", CClothesRules::OP_EXCLUSIVE}, {"endexclusive", CClothesRules::OP_ENDEXCLUSIVE},
};

// Words of a record after its opcode.
int32_t OperandWords(uint32_t opcode)
{
    // ParseLine checks a line against this count and Apply steps through the program by it. What
    // ParseLine pushes for an opcode has to agree, or Apply would read the following records from
    // the wrong word.
    switch (opcode) {
    case CClothesRules::OP_CUTS:
    case CClothesRules::OP_TEX:
    case CClothesRules::OP_HIDE:
        return 2;
    case CClothesRules::OP_SETC:
        return 4;
    default:
        return 1;
    }
}

// Apply takes a zero in a setc record to mean "keep what the part has", except for the hands,
// where a zero model is stored.
uint32_t KeyOrZero(const std::string& token) { return token == "-" ? 0 : NameKeyUpperCase(token.c_str()); }

} // namespace

void CClothesRules::Load()
{
    // Cleared before the file is opened, so a failed open leaves an empty program and Apply
    // changes nothing.
    program.clear();
    OsFile* file = CFileAccess::Open("DATA\\CLOTHES.DAT", "r");
    if (!file) {
        OsLogString("Clothes rules: DATA\\CLOTHES.DAT could not be opened; no rules apply");
        return;
    }
    // The opcode lives outside the loop because ParseLine carries it from line to line, even from
    // one block into the next.
    uint32_t opcode = OP_CUTS;
    bool inBlock = false;
    while (const char* line = CDataFileLoader::NextCleanLine(file)) {
        if (*line == '\0' || *line == '#')
            continue;
        if (!inBlock) {
            inBlock = std::strncmp(line, "rule", 4) == 0;
            continue;
        }
        // Tested before the keywords: a lower-case "endignore" or "endexclusive" line ends the block.
        if (std::strncmp(line, "end", 3) == 0) {
            inBlock = false;
            continue;
        }
        ParseLine(line, opcode);
    }
    CFileAccess::Close(file);
}

void CClothesRules::ParseLine(const char* line, uint32_t& opcode)
{
    std::string tokens[5];
    int32_t count = 0;
    // Five tokens hold the longest record, setc with its four operands; further words on a line
    // are ignored.
    for (const char* p = line; *p && count < 5;) {
        while (*p == ' ' || *p == '\t' || *p == ',')
            ++p;
        const char* start = p;
        while (*p && *p != ' ' && *p != '\t' && *p != ',')
            ++p;
        // Separators at the end of a line leave an empty token, which isn't counted.
        if (p > start)
            tokens[count++].assign(start, static_cast<size_t>(p - start));
    }
    if (count == 0)
        return;

    // A line whose first word is no keyword takes the opcode of the last accepted line. That first
    // word is not an operand either way.
    uint32_t op = opcode;
    for (const Keyword& k : kKeywords) {
        if (strcasecmp(tokens[0].c_str(), k.text) == 0)
            op = k.opcode;
    }
    // A line short of its operands is skipped whole, its keyword included.
    if (count - 1 < OperandWords(op)) {
        OsLogFormat("Clothes rules: too few operands in \"%s\"", line);
        return;
    }
    opcode = op;
    // "setc a legs - b" becomes five words: OP_SETC, the key of a, 3 for the legs, 0, and the key
    // of b.
    program.push_back(op);
    switch (op) {
    case OP_CUTS:
    case OP_TEX:
        program.push_back(NameKeyUpperCase(tokens[1].c_str()));
        program.push_back(NameKeyUpperCase(tokens[2].c_str()));
        break;
    case OP_SETC:
        program.push_back(NameKeyUpperCase(tokens[1].c_str()));
        program.push_back(static_cast<uint32_t>(COutfit::BodyPartIndex(tokens[2].c_str())));
        program.push_back(KeyOrZero(tokens[3]));
        program.push_back(KeyOrZero(tokens[4]));
        break;
    case OP_HIDE:
        program.push_back(NameKeyUpperCase(tokens[1].c_str()));
        program.push_back(static_cast<uint32_t>(COutfit::BodyPartIndex(tokens[2].c_str())));
        break;
    default:
        program.push_back(NameKeyUpperCase(tokens[1].c_str()));
        break;
    }
}

// Records run in order, so later ones see the keys that earlier ones changed. Ignore and exclusive
// records open conditions that hold until their end record; the remaining opcodes compare their
// first key with the ten model slots and act on those that match.
void CClothesRules::Apply(COutfit& outfit, bool cutscene)
{
    struct Condition {
        uint32_t key;
        bool applyOnlyWhenEqual;
        bool active;
    };
    Condition conditions[kMaxConditions] = {};

    const size_t size = program.size();
    for (size_t at = 0; at < size;) {
        const uint32_t op = program[at];
        const size_t words = 1 + static_cast<size_t>(OperandWords(op));
        // An unknown opcode or a record cut short ends the run, and the changes made up to there
        // stay.
        if (op > OP_EXCLUSIVE || at + words > size)
            return;
        const uint32_t* r = &program[at];
        at += words;

        if (op == OP_IGNORE || op == OP_EXCLUSIVE) {
            // The first free entry is taken. When all eight are in use, the new condition is not
            // recorded.
            for (Condition& c : conditions) {
                if (!c.active) {
                    c = {r[1], op == OP_EXCLUSIVE, true};
                    break;
                }
            }
            continue;
        }
        if (op == OP_ENDIGNORE || op == OP_ENDEXCLUSIVE) {
            for (Condition& c : conditions) {
                // Only the key is compared, so an end record closes the first active condition
                // with that key, of either kind.
                if (c.active && c.key == r[1]) {
                    c.active = false;
                    break;
                }
            }
            continue;
        }

        const uint32_t a = r[1];
        const int32_t part = (op == OP_SETC || op == OP_HIDE) ? static_cast<int32_t>(r[2]) : -1;
        if (part >= COutfit::kModelSlots)
            continue;
        uint32_t model = op == OP_SETC ? r[3] : 0;
        uint32_t texture = op == OP_SETC ? r[4] : 0;
        for (int32_t j = 0; j < COutfit::kModelSlots; ++j) {
            // Setc and hide test the part they would change; cuts and tex have no part and test
            // the slot being visited.
            const uint32_t tested = outfit.modelKeys[part >= 0 ? part : j];
            bool passOver = false;
            for (const Condition& c : conditions) {
                // An ignore condition blocks a part that holds its key, an exclusive one blocks a
                // part that holds anything else. Two active exclusive conditions with different
                // keys therefore block everything.
                if (c.active && (c.applyOnlyWhenEqual ? tested != c.key : tested == c.key))
                    passOver = true;
            }
            if (passOver || outfit.modelKeys[j] != a)
                continue;
            switch (op) {
            case OP_CUTS:
                if (cutscene)
                    outfit.modelKeys[j] = r[2];
                break;
            case OP_TEX: {
                const int32_t texturePart = COutfit::TexturePartOfModelSlot(j);
                if (texturePart < COutfit::kTextureParts)
                    outfit.textureKeys[texturePart] = r[2];
                break;
            }
            case OP_HIDE:
                outfit.modelKeys[part] = 0;
                break;
            case OP_SETC: {
                // The hands have no texture part, so just the model is stored, and a zero here
                // empties the slot.
                if (part == 2) {
                    outfit.modelKeys[2] = model;
                    break;
                }
                const int32_t texturePart = COutfit::TexturePartOfModelSlot(part);
                // Zero operands are filled from the part itself: "setc a legs - b" changes the
                // legs' texture and keeps their model.
                if (model == 0)
                    model = outfit.modelKeys[part];
                if (texture == 0 && texturePart < COutfit::kTextureParts)
                    texture = outfit.textureKeys[texturePart];
                outfit.modelKeys[part] = model;
                if (texturePart < COutfit::kTextureParts)
                    outfit.textureKeys[texturePart] = texture;
                break;
            }
            default:
                break;
            }
        }
    }
}
