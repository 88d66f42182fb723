/*
 * Builds one long text from the game's own tables as they stand at the time of the call. Each
 * section function returns finished text that DataChecklist joins; table items get their wording
 * from Item and their line breaks from Wrapped. Several sections call the game's static set-up
 * functions before reading, so a call also touches state that other code in the same process
 * shares. Part of the prose is typed by hand and must be kept in step with the tables.
 */
#include "testkit/DataChecklist.h"

#include <cstring>
#include <string>

#include "Code/Core/DataNeeds.h"
#include "Code/Core/MobileSettings.h"
#include "Code/hud/TextRenderer.h"
#include "Code/hud/TouchControls.h"
#include "Code/scene/AnimClipUses.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/vehicles/HandlingData.h"
#include "testkit/SampleWorld.h"

namespace testkit {

namespace {

using Need = CDataNeeds::Need;

// Both characters are spelled out, so the text must be saved in binary mode: a Windows text-mode
// stream would turn the LF into another CR LF.
constexpr const char* kEnd = "\r\n";

// The item as a data author looks for it.
std::string Item(const Need& need)
{
    // Kinds with wording of their own return from the switch; the two file kinds leave it and are
    // told by their path alone, as would a kind that has no case here.
    switch (need.kind) {
    case CDataNeeds::kTexture:
        return std::string("texture \"") + need.name + "\" (dictionary \"" + need.where + "\")";
    case CDataNeeds::kTextureDatabase:
        return std::string("texture database texdb\\") + need.name + "\\";
    case CDataNeeds::kModel:
        return std::string("model \"") + need.name + "\" (defined in a level's definition file, its file " +
               need.name + ".dff in an archive)";
    case CDataNeeds::kEffect:
        return std::string("effect \"") + need.name + "\" (in " + need.where + ")";
    case CDataNeeds::kFile:
    case CDataNeeds::kLayoutFile:
        break;
    }
    return CDataNeeds::Path(need);
}

// Words in lines of at most about 110 characters: the first line indented by `indent`, the others by `more`.
std::string Wrapped(const std::string& indent, const std::string& words, const std::string& more)
{
    // `lead` is the indent of the line being built, so a line longer than `lead` already holds a
    // word. That one test decides on the joining space, on the break and on the last flush.
    std::string text, line = indent, lead = indent;
    size_t at = 0;
    while (at < words.size()) {
        // The last word has no space after it: find gives npos, which is cut to the text's length,
        // and `at` then lands past the end and stops the loop. Two spaces in a row give an empty
        // word, which keeps the extra space inside a line.
        const size_t space = std::min(words.find(' ', at), words.size());
        const std::string word = words.substr(at, space - at);
        // The joining space is not counted: a line of 60 takes a word of 49 (109 is below 110) and
        // ends up 110 long, while a word of 50 moves to the next line. A word too long for any
        // line is never cut; it gets a line to itself.
        if (line.size() > lead.size() && line.size() + word.size() >= 110) {
            text += line + kEnd;
            line = lead = more;
        }
        line += (line.size() > lead.size() ? " " : "") + word;
        at = space + 1;
    }
    // Empty input leaves only the indent here, so it gives no line at all rather than a blank one.
    if (line.size() > lead.size())
        text += line + kEnd;
    return text;
}

std::string Wrapped(const std::string& indent, const std::string& words) { return Wrapped(indent, words, indent); }

// A paragraph.
std::string Para(const std::string& words) { return Wrapped("", words); }

// The items of one use, under a heading per stage, in the order the game reads them.
std::string Items(CDataNeeds::Use use)
{
    std::string text;
    std::string stage;
    for (const Need& need : CDataNeeds::All()) {
        // Layout files are left out whatever their use, because TouchSection lists them from the
        // touch controls' own table.
        if (need.use != use || need.kind == CDataNeeds::kLayoutFile)
            continue;
        // A heading is written whenever the stage differs from that of the last item kept, so the
        // rows of one stage must stand together in the table; a stage split in two would get its
        // heading twice.
        if (stage != need.stage) {
            stage = need.stage;
            text += std::string("  ") + stage + ":" + kEnd;
        }
        std::string entry = Item(need) + " (" + need.step + "): " + need.without;
        // In this table `after` names what has to be read first; LookedUpSection reads the same
        // field as a texture's mask.
        if (need.after)
            entry += std::string(" (read only once ") + need.after + " was read)";
        // Continuation lines are indented four columns deeper than the entry, so that each item's
        // start stands out.
        text += Wrapped("    ", entry, "        ");
    }
    return text;
}

std::string StartUpSection()
{
    // One block per use, and an item shows up only under its own. A use added to the table needs a
    // block here, or its items are missing from the checklist.
    std::string text = std::string("What a data set must hold") + kEnd + kEnd +
                       Para("Written from the game's own tables. Paths lie in the data folder; names are read "
                            "without regard to case, with backslashes or slashes alike. A texture is looked up by its "
                            "name in the dictionary given and in every loaded texture database (texdb\\<name>\\). The "
                            "game tells each missing item in its log, in the words given here.") +
                       kEnd;
    text += Para("A start-up stage stops without these: the game tells why (on the screen as well when a new game's "
                 "stage stops) and ends with a failure status:") +
            Items(CDataNeeds::kStops) + kEnd;
    text += Para("The game runs on without these and tells what it lacks:") + Items(CDataNeeds::kLogged) + kEnd;
    text += Para("The game has values of its own for these and runs on without them silently:") +
            Items(CDataNeeds::kQuiet) + kEnd;
    return text;
}

std::string TouchSection()
{
    std::string text = Para(std::string("Touch layout files. The game reads one default file from ") +
                            CTouchControls::kLayoutFolder +
                            "\\, by device class and screen shape (wide: width / height of 1.5 or more):");
    // These labels are paired by index with CTouchControls::kDefaultLayoutFiles, so both lists
    // must keep the same order and length.
    const char* const shapes[4] = {"tablet, narrow", "tablet, wide", "phone, narrow", "phone, wide"};
    for (int32_t i = 0; i < 4; ++i)
        text += std::string("  ") + CTouchControls::kDefaultLayoutFiles[i] + " (" + shapes[i] + ")" + kEnd;
    // The words for what is lost come from the table row of the first default file, which speaks
    // for all four. The path has to be put together in the form the table uses; if no row is
    // found, the sentence is written without those words.
    const Need* need = CDataNeeds::Find(
        (std::string(CTouchControls::kLayoutFolder) + "\\" + CTouchControls::kDefaultLayoutFiles[0]).c_str());
    text += Para(std::string("then the player's own Adjustable.cfg from the user folder. Without the default file ") +
                 (need ? need->without : "") +
                 "; the keyboard and game controllers still play, their actions going through the same controls.");
    text += Para("A line \"PositionAndScale x y halfWidth halfHeight ; WIDGET_POSITION_<name>\" places a control on "
                 "the 640 x 448 screen; a scale word (SCALE_SMALLEST, SCALE_SMALLER, SCALE_SMALL, SCALE_MEDIUM, "
                 "SCALE_LARGE, SCALE_LARGER, SCALE_LARGEST, SCALE_LARGEST_PHONE) may stand for the two sizes. The "
                 "names:");
    std::string names;
    // The names are joined by single spaces because Wrapped breaks lines only at spaces.
    for (const char* name : CTouchControls::layoutPositionNames)
        names += (names.empty() ? "" : " ") + std::string(name);
    return text + Wrapped("  ", names) + kEnd;
}

std::string TextSection()
{
    std::string fonts = "Fonts. Text is drawn with the textures";
    // The index is the typeface number as well, pairing each font texture with the mask at the
    // same place.
    for (int32_t i = 0; i < 2; ++i)
        fonts += std::string(i ? " and" : "") + " \"" + CTextRenderer::kFontTextures[i] + "\" (typeface " +
                 std::to_string(i) + ", its mask \"" + CTextRenderer::kFontMasks[i] + "\")";
    fonts += std::string(" of the dictionary \"") + CTextRenderer::kFontDictionary +
             "\" in the \"txd\" texture database, with the letter widths of DATA\\FONTS.DAT.";
    std::string text = Para(fonts) + kEnd;

    text += Para("Text keys. The language file (TEXT\\AMERICAN.KTF for English) holds every text by key; a key it "
                 "lacks shows as nothing. The settings menu's keys, from the game's settings table: each option's key, "
                 "then the keys of its choices:");
    // Goes before the loop, which reads the shared rows directly.
    CMobileSettings::Init();
    for (const CMobileSettingRow& row : CMobileSettings::rows) {
        std::string line = std::string(row.key) + ":";
        // A slider has no choices to name, so its labels are not read.
        if (row.isSlider)
            line += " (a slider)";
        else
            for (int32_t i = 0; i < row.labelCount; ++i)
                line += std::string(" ") + row.labels[i];
        text += Wrapped("  ", line, "      ");
    }
    std::string keys;
    for (const auto& [key, value] : SampleLanguageTexts())
        keys += (keys.empty() ? "" : " ") + key;
    text += std::string(kEnd) + Para("The sample's language file holds the keys its menus, HUD and script show:") + Wrapped("  ", keys) +
            kEnd;
    return text;
}

// The names the game looks up where the data formats leave them to the data: the clips of the built-in anim
// groups and the handling names.
std::string NamesSection()
{
    // This paragraph is broken by hand with kEnd instead of going through Para, so a change of
    // wording means setting the breaks again.
    std::string text = std::string("Names the game looks up in the data") + kEnd + kEnd +
                       "Animation clips of the built-in anim groups. Each line: group number, group name, animation "
                       "block (the" + kEnd +
                       "animation file of that name), then the clip names the group's templates look up in that block. "
                       "A clip" + kEnd +
                       "that is missing plays nothing; the game tells which, once, when a ped is given the group." + kEnd +
                       kEnd;
    // Called here and again in PlayerClipsSection, so that neither section relies on the other, or
    // on an earlier caller, for the state of the group definitions.
    CAnimLibrary::ResetGroupDefinitions();
    for (int32_t g = 0; g < CAnimLibrary::kBuiltInGroupCount; ++g) {
        const CAnimGroupDef* def = CAnimLibrary::GetGroupDefinition(g);
        // A group without a definition gets no line, so the printed numbers may have gaps; they
        // are still the real group indices.
        if (!def)
            continue;
        text += std::to_string(g) + " " + def->name + " " + def->blockName + ":";
        // A group without a name table still gets its line, ending at the colon. Empty names
        // within a table are passed over. These lines are not wrapped: one group is one line,
        // however long.
        for (int32_t k = 0; k < def->animCount && def->names; ++k) {
            if (def->names[k][0])
                text += std::string(" ") + def->names[k];
        }
        text += kEnd;
    }
    // The id ranges in this text are literals; only the list below follows the handling table.
    // Whoever moves or adds records must change the ranges by hand.
    text += std::string(kEnd) +
            "Handling names. A HANDLING.CFG line and a vehicle definition name a handling record by one of these;" +
            kEnd +
            "the number is the record's handling id. Cars 0-161, two-wheelers 162-174, boats 175-185, 186 the" + kEnd +
            "amphibious plane, flying kinds 187-209. A line of another name is dropped, and a vehicle naming a record" +
            kEnd + "no line filled drives on an all-zero record: the game tells both." + kEnd + kEnd;
    CHandlingData::RestoreNames();
    // A name may fill its whole field with no terminating zero, so strnlen stops at
    // HANDLING_NAME_SIZE. Each id gets a line, even one with an empty name.
    for (int32_t i = 0; i < HANDLING_COUNT; ++i)
        text += std::to_string(i) + " " +
                std::string(CHandlingData::ms_names[i], strnlen(CHandlingData::ms_names[i], HANDLING_NAME_SIZE)) + kEnd;
    return text;
}

// The clips the player's own moves start, from the game's table of them: per group, the clip names of each move and
// what the player cannot do without them.
std::string PlayerClipsSection()
{
    std::string text = std::string(kEnd) + "Clips the player's own moves start" + kEnd + kEnd +
                       Para("Each line: the group's number and name and its animation block, the clips it looks up "
                            "there for one of the player's moves, and what he cannot do without them. A move whose "
                            "clip is missing is over at once (one that loops, such as a stance, holds nothing); the "
                            "game tells the missing clip once, with these words, when the move first starts. A group "
                            "whose block is in no archive lacks all of them.") +
                       kEnd;
    CAnimLibrary::ResetGroupDefinitions();
    for (int32_t g = 0; g < CAnimLibrary::kBuiltInGroupCount; ++g) {
        const CAnimGroupDef* def = CAnimLibrary::GetGroupDefinition(g);
        // Both tables are needed here: the names to print and the first descriptor to work out the
        // clip ids.
        if (!def || !def->names || !def->descriptors)
            continue;
        for (int32_t r = 0; r < CAnimClipUses::RowCount(); ++r) {
            const CAnimClipUse& row = CAnimClipUses::Rows()[r];
            // Group and clip ranges in a row include both ends.
            if (g < row.firstGroup || g > row.lastGroup)
                continue;
            std::string clips;
            for (int32_t k = 0; k < def->animCount; ++k) {
                // Ids in a group count up from that of its first descriptor: with a first animId
                // of 20, the name at k = 3 has id 23. Only descriptor 0 is read, so this holds
                // only while a group's ids have no gaps.
                const int32_t id = def->descriptors[0].animId + k;
                const std::string name(def->names[k], strnlen(def->names[k], CAnimLibrary::kAnimNameSize));
                // Skips clips outside the row's range, empty names and names already listed. The
                // search includes the leading space and the comma so that only whole names match:
                // with " run_fast," in the list, " run," is not found and \"run\" is still added.
                if (id < row.firstId || id > row.lastId || name.empty() ||
                    clips.find(" " + name + ",") != std::string::npos)
                    continue;
                clips += " " + name + ",";
            }
            // A move that finds no clip in this group gets no line.
            if (clips.empty())
                continue;
            // Takes off the last comma, so \" a, b,\" becomes \" a, b\" before the colon.
            clips.pop_back();
            text += Wrapped("  ", std::to_string(g) + " " + def->name + " (block " + def->blockName + "):" + clips +
                                      ": " + row.lost,
                            "      ");
        }
    }
    return text;
}

// The textures and effects a game's start looks up by name besides the table's, which the game does without
// silently: by what uses them, each with what is lost.
std::string LookedUpSection()
{
    std::string text = std::string("Looked up by name when a game starts") + kEnd + kEnd +
                       Para("Besides the items above (the world markers' models among them), a game's start looks "
                            "up these textures (in the dictionary given and the loaded texture databases, each with "
                            "its mask where one is named) and effects. The game runs on without each, drawing less, "
                            "and does not tell which are missing.");
    std::string step;
    for (const Need& need : CDataNeeds::LookedUp()) {
        // Headings follow the step here, not the stage as in Items, so rows of one step must stand
        // together.
        if (step != need.step) {
            step = need.step;
            text += std::string("  ") + step + ":" + kEnd;
        }
        std::string entry = Item(need);
        // For a texture in this table `after` holds the mask's name; for other kinds it is not
        // printed.
        if (need.kind == CDataNeeds::kTexture && need.after)
            entry += std::string(" with its mask \"") + need.after + "\"";
        text += Wrapped("    ", entry + ": " + need.without, "        ");
    }
    return text + kEnd;
}

} // namespace

std::string DataChecklist()
{
    // The results are joined in this order, but C++ does not promise that the calls run in it.
    // Each section therefore has to prepare the tables it reads and must not count on another
    // having run.
    return StartUpSection() + TouchSection() + TextSection() + NamesSection() + LookedUpSection() +
           PlayerClipsSection();
}

} // namespace testkit
