/*
 * Keeps two read-only tables of what the game reads, each row with its stage, its step and what is
 * lost without the item, and turns rows into log lines. The rows of kNeeds stand in reading order
 * and are the ones a name can be searched in; those of kLookedUp can only be walked through
 * LookedUp(). A name given to LogMissing goes through Find to its row and through MissingLine to
 * the text. Path and Find have to agree on how a layout file's folder and name are joined. Nothing
 * here opens a file or changes a table.
 */
#include "Code/Core/DataNeeds.h"

#include <cctype>
#include <cstring>

#include "Code/hud/TextRenderer.h"
#include "Code/hud/TouchControls.h"
#include "Code/worldfx/FxSystem.h"
#include "Code/worldfx/Markers.h"
#include "Code/worldfx/NumberPlates.h"
#include "Code/worldfx/RoadSigns.h"
#include "OS/OsLog.h"

namespace {

using Need = CDataNeeds::Need;
// Short names for the enumerators, so that a table row fits on a line or two. The kind decides two
// things below: which wording MissingLine picks, and whether `where` is part of the path, which
// holds for kLayout only.
constexpr CDataNeeds::Kind kFile = CDataNeeds::kFile;
constexpr CDataNeeds::Kind kLayout = CDataNeeds::kLayoutFile;
constexpr CDataNeeds::Kind kDatabase = CDataNeeds::kTextureDatabase;
constexpr CDataNeeds::Kind kTexture = CDataNeeds::kTexture;
constexpr CDataNeeds::Kind kModel = CDataNeeds::kModel;
constexpr CDataNeeds::Kind kEffect = CDataNeeds::kEffect;
// The one use that changes the text: MissingLine adds the stage's name and "stops" for it. The
// line for DATA\TIMECYC.DAT, for example, ends in "; the hours have no colours; game data stops".
constexpr CDataNeeds::Use kStops = CDataNeeds::kStops;
constexpr CDataNeeds::Use kLogged = CDataNeeds::kLogged;
// Nothing below holds a quiet row back: LogMissing writes the line of whatever row it finds. Code
// that reads a quiet item has to leave that call out if it is to stay silent.
constexpr CDataNeeds::Use kQuiet = CDataNeeds::kQuiet;

// Shared by the four layout rows: the game reads just one of those files, and the loss is the same
// whichever one it is.
constexpr const char* kNoLayout = "the touch controls and the HUD's panels have no places of their own: every one sits "
                                  "in the top-left corner at 10 x 10 units";
// The rows index this array from 0 to 3 inside a constexpr table, so its entries must be
// compile-time constants, and an index past its end does not compile.
constexpr const char* const* kLayoutFiles = CTouchControls::kDefaultLayoutFiles;
// Becomes `where` of the layout rows. Path() puts one backslash between folder and name, and
// Find() expects one there, so the folder itself must not end in a slash.
constexpr const char* kLayoutFolder = CTouchControls::kLayoutFolder;
// Items read only after another one.
constexpr const char* kBankSlots = "AUDIO\\CONFIG\\BANKSLOT.DAT";
// Second link of the chain BANKSLOT.DAT, BANKLKUP.DAT, PAKFILES.DAT, SOUNDINF.DAT, in which each
// row names the one before it in `after`. By the rule of `after`, a failure at BANKLKUP.DAT means
// that the two behind it are not read either, so a single missing file accounts for the whole
// loss.
constexpr const char* kBankLookups = "AUDIO\\CONFIG\\BANKLKUP.DAT";
// These constants repeat the `name` of a row in kNeeds, and no check ties the two together: when a
// row's path changes, its constant has to change with it.
constexpr const char* kBankPacks = "AUDIO\\CONFIG\\PAKFILES.DAT";
// Starts a second chain, for streamed tracks: STRMPAKS.DAT, TRAKLKUP.DAT, TRKHEAD.DAT. It has no
// link in common with the sound effects' chain, so one can break off while the other is still read
// to its end.
constexpr const char* kStreamPacks = "AUDIO\\CONFIG\\STRMPAKS.DAT";
// Only TRKHEAD.DAT hangs on this one. With the two files before it read, the tracks do play, so
// its row tells of lost beat marks and not of lost tracks.
constexpr const char* kTrackLookups = "AUDIO\\CONFIG\\TRAKLKUP.DAT";
// Read once per level file that names a placement file, before the first; the sample's is DATA\VRX.DAT.
constexpr const char* kPlacedLevel = "DATA\\VRX.DAT";
// Shared by the rows under data\decision\allowed. PedEvent.txt, one folder up, has a text of its
// own because its loss touches the rows of all the tables and not just the peds of one file.
constexpr const char* kNoDecisions = "the peds it serves make no decisions of their own";

// In the order the game reads them.
constexpr Need kNeeds[] = {
    // Engine start, before the first screen.
    {kFile, "TEXT\\AMERICAN.KTF", nullptr, "engine start", "text", kLogged,
     "the menus and the HUD show no text (the file of the chosen language is read, this one for English)"},
    {kDatabase, "mobile", nullptr, "engine start", "texture databases", kLogged,
     "the touch controls draw no pictures"},
    {kDatabase, "txd", nullptr, "engine start", "texture databases", kLogged,
     "the textures it holds are missing: the fonts, the HUD's, radar's and effects' sprites, and the plate and "
     "road-sign atlases, without which game stages 1 and 2 stop"},
    {kDatabase, "vrx3", nullptr, "engine start", "texture databases", kLogged, "the world's models draw untextured"},
    {kDatabase, "vrx_int", nullptr, "engine start", "texture databases", kLogged, "interiors draw untextured"},
    {kDatabase, "cutscene", nullptr, "engine start", "texture databases", kLogged, "cut-scenes draw untextured"},
    {kDatabase, "player", nullptr, "engine start", "texture databases", kLogged, "the player draws untextured"},
    {kDatabase, "menu", nullptr, "engine start", "texture databases", kLogged,
     "the menus and the loading screen draw no pictures"},
    {kTexture, CTextRenderer::kFontTextures[0], CTextRenderer::kFontDictionary, "engine start", "fonts", kLogged,
     "text in typeface 0 (titles, the HUD's figures) is not drawn"},
    {kTexture, CTextRenderer::kFontTextures[1], CTextRenderer::kFontDictionary, "engine start", "fonts", kLogged,
     "text in typeface 1 (menus, help and messages) is not drawn"},
    {kFile, "DATA\\FONTS.DAT", nullptr, "engine start", "fonts", kLogged,
     "the letters of both typefaces have no widths of their own"},
    // Boot data, when the front end starts.
    {kLayout, kLayoutFiles[0], kLayoutFolder, "boot data", "touch layout", kLogged, kNoLayout},
    {kLayout, kLayoutFiles[1], kLayoutFolder, "boot data", "touch layout", kLogged, kNoLayout},
    {kLayout, kLayoutFiles[2], kLayoutFolder, "boot data", "touch layout", kLogged, kNoLayout},
    {kLayout, kLayoutFiles[3], kLayoutFolder, "boot data", "touch layout", kLogged, kNoLayout},
    {kFile, "data\\ShopUVs.dat", nullptr, "boot data", "shop icons", kLogged, "the shop lists draw no item icons"},
    // Game data, once per process.
    {kFile, "DATA\\HANDLING.CFG", nullptr, "game data", "handling", kLogged,
     "every vehicle drives on an all-zero handling record"},
    {kFile, "data\\surface.dat", nullptr, "game data", "surface tables", kLogged,
     "every pair of surfaces grips alike"},
    {kFile, "data\\surfinfo.dat", nullptr, "game data", "surface tables", kLogged,
     "every surface is of the default kind"},
    {kFile, "data\\surfaud.dat", nullptr, "game data", "surface tables", kLogged,
     "surfaces make no sounds of their own"},
    {kFile, "DATA\\PEDSTATS.DAT", nullptr, "game data", "ped statistics", kLogged,
     "every ped has the default statistics"},
    {kFile, "data\\decision\\PedEvent.txt", nullptr, "game data", "decisions", kLogged,
     "the decision tables' rows match no event"},
    {kFile, "data\\decision\\allowed\\RANDOM.ped", nullptr, "game data", "decisions", kLogged, kNoDecisions},
    {kFile, "data\\decision\\allowed\\m_norm.ped", nullptr, "game data", "decisions", kLogged, kNoDecisions},
    {kFile, "data\\decision\\allowed\\m_plyr.ped", nullptr, "game data", "decisions", kLogged, kNoDecisions},
    {kFile, "data\\decision\\allowed\\RANDOM.grp", nullptr, "game data", "decisions", kLogged, kNoDecisions},
    {kFile, "data\\decision\\allowed\\MISSION.grp", nullptr, "game data", "decisions", kLogged, kNoDecisions},
    {kFile, "data\\decision\\allowed\\GangMbr.ped", nullptr, "game data", "decisions", kLogged, kNoDecisions},
    {kFile, "data\\decision\\allowed\\Cop.ped", nullptr, "game data", "decisions", kLogged, kNoDecisions},
    {kFile, "data\\decision\\allowed\\R_Norm.ped", nullptr, "game data", "decisions", kLogged, kNoDecisions},
    {kFile, "data\\decision\\allowed\\R_Tough.ped", nullptr, "game data", "decisions", kLogged, kNoDecisions},
    {kFile, "data\\decision\\allowed\\R_Weak.ped", nullptr, "game data", "decisions", kLogged, kNoDecisions},
    {kFile, "data\\decision\\allowed\\Fireman.ped", nullptr, "game data", "decisions", kLogged, kNoDecisions},
    {kFile, "data\\decision\\allowed\\m_empty.ped", nullptr, "game data", "decisions", kLogged, kNoDecisions},
    {kFile, "data\\decision\\allowed\\Indoors.ped", nullptr, "game data", "decisions", kLogged, kNoDecisions},
    {kFile, "data\\decision\\allowed\\RANDOM2.grp", nullptr, "game data", "decisions", kLogged, kNoDecisions},
    {kFile, "DATA\\TIMECYC.DAT", nullptr, "game data", "colour cycle", kStops, "the hours have no colours"},
    {kFile, "data\\colorcycle.dat", nullptr, "game data", "colour cycle", kStops, "the hours have no colour grades"},
    {kFile, "DATA\\POPCYCLE.DAT", nullptr, "game data", "population cycle", kStops,
     "the streets have no population by hour"},
    {kFile, "AUDIO\\CONFIG\\BANKSLOT.DAT", nullptr, "game data", "audio", kLogged,
     "the sound effects do not play"},
    {kFile, "AUDIO\\CONFIG\\BANKLKUP.DAT", nullptr, "game data", "audio", kLogged,
     "the sound effects do not play", kBankSlots},
    {kFile, "AUDIO\\CONFIG\\PAKFILES.DAT", nullptr, "game data", "audio", kLogged,
     "the sound effects do not play", kBankLookups},
    {kFile, "AUDIO\\CONFIG\\SOUNDINF.DAT", nullptr, "game data", "audio", kLogged,
     "the sound effects do not play", kBankPacks},
    {kFile, "AUDIO\\CONFIG\\STRMPAKS.DAT", nullptr, "game data", "audio", kLogged,
     "streamed tracks (radio, music, speech) do not play"},
    {kFile, "AUDIO\\CONFIG\\TRAKLKUP.DAT", nullptr, "game data", "audio", kLogged,
     "streamed tracks (radio, music, speech) do not play", kStreamPacks},
    {kFile, "AUDIO\\CONFIG\\TRKHEAD.DAT", nullptr, "game data", "audio", kLogged,
     "streamed tracks play without their beat marks", kTrackLookups},
    {kFile, "AUDIO\\CONFIG\\EVENTVOL.DAT", nullptr, "game data", "audio", kStops, "the sound events have no volumes"},
    // Game stage 1, before the level files.
    {kFile, "scache_small.txt", nullptr, "game stage 1", "shader key list", kQuiet,
     "shaders are built when first drawn instead of before the game"},
    {kFile, "vrx3.ini", nullptr, "game stage 1", "settings file", kQuiet, "the built-in settings apply"},
    {kTexture, CNumberPlates::kCharSetName, CNumberPlates::kDictionary, "game stage 1", "number plates", kStops,
     "vehicles have no registration plates"},
    {kTexture, CNumberPlates::kBackgroundNames[0], CNumberPlates::kDictionary, "game stage 1", "number plates",
     kLogged, "plates of its region keep the model's own background texture"},
    {kTexture, CNumberPlates::kBackgroundNames[1], CNumberPlates::kDictionary, "game stage 1", "number plates",
     kLogged, "plates of its region keep the model's own background texture"},
    {kTexture, CNumberPlates::kBackgroundNames[2], CNumberPlates::kDictionary, "game stage 1", "number plates",
     kLogged, "plates of its region keep the model's own background texture"},
    {kFile, "DATA\\GRIDREF.DAT", nullptr, "game stage 1", "grid references", kLogged,
     "the map's grid squares have no names"},
    {kFile, "DATA\\ANIMGRP.DAT", nullptr, "game stage 1", "anim groups", kQuiet, "the built-in anim groups apply"},
    {kFile, "TEXDB\\VRX3.IMG", nullptr, "game stage 1", "standard archives", kLogged,
     "none of its models, collisions or road areas load"},
    {kFile, "TEXDB\\VRX_INT.IMG", nullptr, "game stage 1", "standard archives", kLogged,
     "none of its interior models load"},
    {kFile, "stream.ini", nullptr, "game stage 1", "streaming settings", kQuiet, "the built-in memory limits apply"},
    {kFile, "DATA\\melee.dat", nullptr, "game stage 1", "fight moves", kLogged, "fights have no combos"},
    {kFile, "models\\effects.fxp", nullptr, "game stage 1", "effects", kLogged, "the game runs without effects"},
    // The level files.
    {kFile, "DATA\\DEFAULT.DAT", nullptr, "level files", "level files", kLogged, "the level has none of its lines"},
    {kFile, "DATA\\VRX.DAT", nullptr, "level files", "level files", kLogged, "the level has none of its lines"},
    {kFile, "DATA\\OBJECT.DAT", nullptr, "level files", "object tuning", kQuiet,
     "every object keeps the default tuning", kPlacedLevel},
    {kFile, "DATA\\CARCOLS.DAT", nullptr, "level files", "vehicle colours", kLogged,
     "every vehicle keeps the colours of its model", kPlacedLevel},
    {kFile, "DATA\\CARMODS.DAT", nullptr, "level files", "vehicle mods", kQuiet, "no vehicle takes mods", kPlacedLevel},
    {kFile, "data\\paths\\tracks.dat", nullptr, "level files", "rail lines", kLogged,
     "no train runs on the main line", kPlacedLevel},
    {kFile, "data\\paths\\tracks2.dat", nullptr, "level files", "rail lines", kQuiet,
     "the second line has no track", kPlacedLevel},
    {kFile, "data\\paths\\tracks3.dat", nullptr, "level files", "rail lines", kQuiet,
     "the third line has no track", kPlacedLevel},
    {kFile, "data\\paths\\tracks4.dat", nullptr, "level files", "rail lines", kQuiet,
     "the fourth line has no track", kPlacedLevel},
    // Game stage 2, after the level files.
    {kFile, "TEXDB\\PLAYER.IMG", nullptr, "game stage 2", "player skin", kLogged,
     "the player's clothes and skin textures do not load"},
    {kFile, "DATA\\CLOTHES.DAT", nullptr, "game stage 2", "player clothes", kLogged, "no rules apply"},
    {kFile, "DATA\\water.dat", nullptr, "game stage 2", "water", kLogged, "the world has no water"},
    {kTexture, CRoadSigns::kFontName, CRoadSigns::kDictionary, "game stage 2", "road signs", kStops,
     "road signs have no letters"},
    {kFile, "ANIM\\PED.IFP", nullptr, "game stage 2", "animations", kLogged, "peds play no animations"},
    {kFile, "DATA\\PED.DAT", nullptr, "game stage 2", "ped set-up", kLogged,
     "the ped types have no relations: nobody likes, hates or fears anybody"},
    {kFile, "DATA\\WEAPON.DAT", nullptr, "game stage 2", "weapons", kLogged, "every weapon keeps the default record"},
    {kFile, "DATA\\PEDGRP.DAT", nullptr, "game stage 2", "ped population", kLogged,
     "the population groups hold no peds: nobody walks the streets"},
    {kFile, "DATA\\CARGRP.DAT", nullptr, "game stage 2", "ped population", kLogged,
     "the car groups hold no vehicles: no traffic drives"},
    {kFile, "data\\script\\mainV1.scm", nullptr, "game stage 2", "scripts", kLogged, "no script runs"},
    {kFile, "DATA\\AR_STATS.DAT", nullptr, "game stage 2", "statistics", kLogged,
     "the statistics change at no rate of their own"},
    {kFile, "DATA\\STATDISP.DAT", nullptr, "game stage 2", "statistics", kLogged,
     "statistic changes show no messages"},
    {kModel, CWorldMarkers::kModelNames[0], nullptr, "game stage 2", "markers", kLogged,
     "the diamonds over blipped vehicles, peds, objects and pickups and over interior doors, the user markers and the "
     "checkpoint arrows are not drawn"},
    {kModel, CWorldMarkers::kModelNames[1], nullptr, "game stage 2", "markers", kLogged,
     "the script's area markers, the rings of contact points and the columns of checkpoints are not drawn"},
    {kModel, CWorldMarkers::kModelNames[2], nullptr, "game stage 2", "markers", kLogged,
     "the hoops of checkpoints are not drawn"},
    {kFile, "data\\shopping.dat", nullptr, "game stage 2", "shops", kLogged, "the shops sell nothing"},
    // Game stage 3, after the main script has started.
    {kFile, "data\\furnitur.dat", nullptr, "game stage 3", "furniture", kLogged, "interiors are not furnished"},
    {kFile, "data\\procobj.dat", nullptr, "game stage 3", "procedural objects", kLogged,
     "no objects grow on the surfaces"},
};

// ---- Looked up by name when a game starts, and not told when missing ----

constexpr const char* kEffects = "models\\effects.fxp";
// Stored as `where` of each row StartTexture makes, so that MissingLine can name the dictionary
// that was searched.
constexpr const char* kParticle = "particle";

// kLookedUp pairs entries 0 to 16 with their texts by position alone. If the names are put in
// another order in the effects unit, the texts below must move with them, or a row will tell the
// loss of a different effect; the compiler does not notice.
constexpr const char* const* kPreCreated = CFxSystem::kPreCreatedNames;

// A texture of the particle dictionary, with its mask when it has one.
constexpr Need StartTexture(const char* name, const char* step, const char* without, const char* mask = nullptr)
{
    // The mask travels in `after`, the last member, which in kNeeds names an earlier item instead.
    // StartTexture("lunar", "sky", ..., "lunarm") gives a row with where "particle", stage "game
    // start", step "sky" and after "lunarm"; without a mask `after` is null.
    return {kTexture, name, kParticle, "game start", step, kQuiet, without, mask};
}

// An effect of the effects file made ahead.
constexpr Need StartEffect(const char* name, const char* without)
{
    // `after` is left to its default of null, since an effect has no mask. Here `where` holds a
    // file's path and not a dictionary, which is why MissingLine words effects separately from
    // textures.
    return {kEffect, name, kEffects, "game start", "effects", kQuiet, without};
}

// Not constant: the effect names are the effects unit's.
const Need kLookedUp[] = {
    // The world markers (their models are rows of the table above).
    StartTexture("finishFlag", "markers", "the flag over the finish of a race is not drawn"),
    // Weapons: the reticles over what the player aims at.
    StartTexture("target256", "lock-on reticles", "the target reticle is not drawn", "target256m"),
    StartTexture("lockon", "lock-on reticles", "the reticle over a locked-on target is not drawn", "lockonA"),
    StartTexture("lockonFire", "lock-on reticles", "the reticle over a locked-on target while firing is not drawn",
                 "lockonFireA"),
    // Effects made ahead, once, and emitted from when needed.
    StartEffect(kPreCreated[0], "wounds show no blood"),
    StartEffect(kPreCreated[1], "boats throw up no spray"),
    StartEffect(kPreCreated[2], "nothing gives off bubbles under water"),
    StartEffect(kPreCreated[3], "damaged vehicles shed no debris"),
    StartEffect(kPreCreated[4], "collisions raise no smoke"),
    StartEffect(kPreCreated[5], "guns throw out no shells"),
    StartEffect(kPreCreated[6], "sand thrown up is not drawn"),
    StartEffect(kPreCreated[7], "the second kind of sand thrown up is not drawn"),
    StartEffect(kPreCreated[8], "the largest smoke clouds are not drawn"),
    StartEffect(kPreCreated[9], "tyre bursts, smoke puffs and bullet impacts make no smoke"),
    StartEffect(kPreCreated[10], "sparks are not drawn"),
    StartEffect(kPreCreated[11], "the second kind of sparks is not drawn"),
    StartEffect(kPreCreated[12], "splashes are not drawn"),
    StartEffect(kPreCreated[13], "boats leave no wake"),
    StartEffect(kPreCreated[14], "water splashes are not drawn"),
    StartEffect(kPreCreated[15], "wheels throw up no dirt"),
    StartEffect(kPreCreated[16], "breaking glass sheds no shards"),
    // The sky, water, tyre marks, coronas and shadows.
    StartTexture("cloud1", "sky", "the low ring of clouds is not drawn"),
    StartTexture("cloudmasked", "sky", "the cloud layers and the birds are not drawn"),
    StartTexture("lunar", "sky", "the moon shows no phase", "lunarm"),
    StartTexture("waterclear256", "water", "the water's surface draws untextured"),
    StartTexture("seabd32", "water", "the sea bed draws untextured"),
    StartTexture("waterwake", "water", "wakes draw untextured"),
    StartTexture("particleskid", "tyre marks", "tyres leave no marks"),
    StartTexture("coronastar", "coronas", "the coronas of lamps, lights and the sun are not drawn"),
    StartTexture("coronamoon", "coronas", "the moon's corona is not drawn"),
    StartTexture("coronareflect", "coronas", "the coronas' reflections are not drawn", "coronareflectm"),
    StartTexture("coronaheadlightline", "coronas", "the lines of headlights are not drawn"),
    StartTexture("coronaringb", "coronas", "ring coronas are not drawn"),
    StartTexture("shad_car", "shadows", "cars cast no shadow"),
    StartTexture("shad_ped", "shadows", "peds cast no shadow"),
    StartTexture("shad_heli", "shadows", "helicopters cast no shadow"),
    StartTexture("shad_bike", "shadows", "bikes cast no shadow"),
    StartTexture("shad_rcbaron", "shadows", "the toy plane casts no shadow"),
    StartTexture("shad_exp", "shadows", "explosions leave no scorch marks"),
    StartTexture("headlight", "shadows", "headlights light no pool on the ground"),
    StartTexture("headlight1", "shadows", "the second kind of headlight pool is not drawn"),
    StartTexture("bloodpool_64", "shadows", "the dead leave no pool of blood"),
    StartTexture("handman", "shadows", "the decals drawn with it are not drawn"),
    StartTexture("wincrack_32", "shadows", "the decals drawn with it are not drawn"),
    StartTexture("lamp_shad_64", "shadows", "lamp posts cast no shadow"),
};

// Maps a character to the form in which names are compared: '/' becomes '\' and letters become
// lower case. The cast to unsigned char is needed because tolower is undefined for negative values
// other than EOF, which a plain char above 127 may be.
char Folded(char c) { return c == '/' ? '\\' : static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Compares two names regardless of case and slash direction, so "data/vrx.dat" equals
// "DATA\VRX.DAT". Neither pointer may be null.
bool SameName(const char* a, const char* b)
{
    // Stops at the end of the shorter name, so neither string is read past its terminator.
    for (; *a && *b; ++a, ++b)
        if (Folded(*a) != Folded(*b))
            return false;
    // At least one name has ended here, so the two characters are equal only if both have. "txd"
    // against "txd2" leaves a terminator facing '2' and gives false, which keeps a mere prefix
    // from matching.
    return *a == *b;
}

// The rest of `b` after `prefix`, compared as SameName compares; null when `b` does not start with it.
const char* AfterSameName(const char* prefix, const char* b)
{
    // Walks the whole prefix; if `b` ends first, that counts as a mismatch and reading stops at
    // its terminator. An empty prefix matches whatever `b` holds.
    for (; *prefix; ++prefix, ++b)
        if (!*b || Folded(*prefix) != Folded(*b))
            return nullptr;
    // Points into the caller's string and not to a copy, so it lasts only as long as `b` does. It
    // may point at the terminator, when `b` was the prefix and nothing more.
    return b;
}

} // namespace

// A view of the static table, not a copy: it stays valid while the program runs, and so do
// pointers to its rows. The table is constexpr, so it is ready before any start-up code runs.
std::span<const CDataNeeds::Need> CDataNeeds::All() { return kNeeds; }

// Unlike kNeeds, this table may be filled during start-up, because it copies name pointers from
// another unit. Call this once main has begun and not from another unit's static initialiser,
// whose order against this one is not fixed.
std::span<const CDataNeeds::Need> CDataNeeds::LookedUp() { return kLookedUp; }

// Only a layout file gets its `where` in front. A texture's dictionary or the effects file is not
// a folder of the item, so those rows give the bare name.
std::string CDataNeeds::Path(const Need& need)
{
    // A layout row must have a non-null `where`, since building a std::string from null is
    // undefined. Whatever changes in this joining has to change in Find() as well, which takes the
    // same form apart.
    return need.kind == kLayoutFile ? std::string(need.where) + "\\" + need.name : std::string(need.name);
}

// Searches kNeeds from the top and returns the first row that matches, whatever its kind; rows of
// kLookedUp are never found. The result points into the static table, so the caller neither frees
// it nor has to copy it.
const CDataNeeds::Need* CDataNeeds::Find(const char* name)
{
    // The comparisons below read through the pointer at once, so null has to be answered first.
    // LogMissing relies on this and passes its argument on unchecked.
    if (!name)
        return nullptr;
    // Compared as Path(need) would be, without building it.
    for (const Need& need : kNeeds) {
        // The part of the name still to be matched: all of it for most kinds, and what follows the
        // folder for a layout file. It starts afresh for each row, since the steps below move it
        // or set it to null.
        const char* rest = name;
        if (need.kind == kLayoutFile) {
            // Takes off the folder first. A layout file given by its bare name fails here and does
            // not match its row, just as it would not equal Path(need).
            rest = AfterSameName(need.where, rest);
            // Then takes off the separator. It goes through the folding comparison too, so
            // folder/name is accepted as well as folder\name. The test of `rest` keeps a failed
            // folder match from being read through.
            rest = rest ? AfterSameName("\\", rest) : nullptr;
        }
        // A null `rest` means that the folder or the separator did not match. Otherwise the
        // remainder must equal the row's name to its end.
        if (rest && SameName(need.name, rest))
            return &need;
    }
    return nullptr;
}

// Builds the line in two parts: what failed, worded by kind, then what the game lacks. It works on
// rows of both tables, as it needs nothing but the row itself. `why` has an effect on models only;
// the other kinds ignore it.
std::string CDataNeeds::MissingLine(const Need& need, const char* why)
{
    std::string line;
    // There is no default branch, so a kind added to the enum without a case here would leave
    // `line` empty, and the result would start with "; ".
    switch (need.kind) {
    case kModel:
        // A model can fail in more than one way, so the caller may say which; the wording used for
        // a null `why` covers both a missing definition and a missing file.
        line = std::string(need.step) + ": model \"" + need.name + "\" " +
               (why ? why : "is not defined or its file is not in an archive");
        break;
    case kEffect:
        // Adding a null pointer to a std::string is undefined, so a row without `where`
        // contributes an empty text instead.
        line = std::string(need.step) + ": effect \"" + need.name + "\" is not in " + (need.where ? need.where : "");
        break;
    case kTexture:
        // For the "lunar" row this gives: sky: texture "lunar" is not in texture dictionary
        // "particle" or a texture database; the moon shows no phase. The mask in `after` is not
        // mentioned.
        line = std::string(need.step) + ": texture \"" + need.name + "\" is not in texture dictionary \"" +
               (need.where ? need.where : "") + "\" or a texture database";
        break;
    case kTextureDatabase:
        // Shows the folder below texdb as well, since the row's name alone is not a path. For
        // "txd" the bracket reads (texdb\txd\).
        line = std::string("texture database \"") + need.name + "\" could not be loaded (texdb\\" + need.name + "\\)";
        break;
    case kFile:
    case kLayoutFile:
        // Goes through Path() so that a layout file is shown with its folder, in the same form
        // that Find() accepts.
        line = Path(need) + ": cannot be opened";
        break;
    }
    // Common to all kinds, so `without` must be set in each row. The texts start in lower case and
    // carry no full stop because they continue a line, and more may follow.
    line += std::string("; ") + need.without;
    if (need.use == kStops)
        line += std::string("; ") + need.stage + " stops";
    return line;
}

// Takes the name as the reading code spells it; case and slash direction may differ from the
// table. For a layout file the folder has to be included, or the short form below is logged.
void CDataNeeds::LogMissing(const char* name)
{
    // The temporary string lives until the end of this statement, so its c_str() is valid
    // throughout the call. An unknown name is passed as an argument to "%s" and not as the format,
    // so a percent sign in it is harmless, and null is replaced by an empty text.
    if (const Need* need = Find(name))
        OsLogString(MissingLine(*need).c_str());
    else
        OsLogFormat("%s: cannot be opened", name ? name : "");
}
