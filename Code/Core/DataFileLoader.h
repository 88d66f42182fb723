#pragma once
#include <cstdint>
#include <span>

struct OsFile;
struct SgStream;
struct SgTexDictionary;
class CCollisionShape;
class CModelDef;
struct CHandlingData;

// Readers of the game's data files.
class CDataFileLoader {
public:
    static constexpr int32_t kLineBufferSize = 512;

    // The next line with commas and control characters turned into spaces and leading blanks skipped; null at
    // end of file. Keeps the loading screen alive while files are read.
    static const char* NextCleanLine(OsFile* file);

    // Around the level lists: the level file name is kept, then the level cache ("CINFO.BIN") starts before
    // "DATA\\DEFAULT.DAT" and the level file are read and ends after them.
    static void BeginLevelLoad(const char* levelFile);
    static void PrepareModelLoad();
    static void FinishModelLoad();

    // A level list file: TEXDICTION, IMG, COLFILE, MODELFILE, HIERFILE, IDE and IPL lines until "EXIT". Names are
    // opened only inside the data folder: a name with a colon or a ".." part is skipped.
    static void LoadLevelFile(const char* fileName);
    // Archive name registered for an IMG line; null when the line registers nothing.
    static const char* MapArchiveName(const char* name, char* buffer, int32_t size);
    // The texture dictionary chunk of a scene stream file; a new empty dictionary when the file is missing, holds
    // none or does not read.
    static SgTexDictionary* LoadTexDictionary(const char* fileName);
    // A COLFILE: chunks for models that own their collision fill (or get) the model's shape, tagged with the slot.
    static void LoadCollisionFile(const char* fileName, int32_t slot);
    // A model file: each atomic of its clump whose frame names a model (a "_dam" name its damaged variant) becomes
    // that model's atomic; the rest is destroyed with the clump.
    static void LoadAtomicFile(const char* fileName);
    // A hierarchy file: each clump goes to the model its root frame names; clumps of unknown models are destroyed.
    static void LoadClumpFile(const char* fileName);
    // True when a level-file name stays inside the data folder.
    static bool IsDataFolderName(const char* name);

    // Model definition (IDE) files. Every section reader returns the model id it defined, or -1 for a rejected
    // line (short line, id outside 0..19999, a full kind array or effect store, or an effect for an undefined model).
    static void LoadObjectDefs(const char* fileName);
    static int32_t LoadObject(const char* line);
    static int32_t LoadTimedObject(const char* line);
    static int32_t LoadWeaponObject(const char* line);
    static int32_t LoadClumpObject(const char* line);
    static int32_t LoadAnimatedClumpObject(const char* line);
    static int32_t LoadVehicleObject(const char* line);
    static int32_t LoadPedObject(const char* line);
    static int32_t Load2dEffect(const char* line);
    static void LoadTexDictParent(const char* line);
    // A placement text file: its instances become entities, linked to their level-of-detail instances (an index
    // outside the file's own instances links nothing) and entered into the world grid; the other sections hand
    // their lines to the readers below ("zone" lines to the zone map, "cars" lines to the parked-car spawners);
    // the first "path" data line ends the file. At most 4096 instances per file, later ones are skipped. Returns
    // the number of the file's own instances.
    static int32_t LoadPlacementText(const char* fileName);
    // Section readers of the placement text files, one data line each. "cull": the 14-value mirror form, else the
    // 11-value attribute form. "occl": an interior occluder when the file's name ends in "int" and four more
    // characters. "auzo": a box of two corners, else a sphere. "enex": the name between its quotes. "grge" (11
    // values), "pick" (4) and "jump" (16) lines that read fewer values are ignored; "pick" lines only for weapon
    // types 4 to 55 other than 7, 8, 30 and 42. "tcyc": defaults 100 and 1 for the last values read.
    static void ReadCullZone(const char* line);
    static void ReadOccluder(const char* line);
    static void ReadAudioZone(const char* line);
    static void ReadEntryExit(const char* line);
    static void ReadGarage(const char* line);
    static void ReadPickup(const char* line);
    static void ReadStuntJump(const char* line);
    static void ReadTimeCycleBox(const char* line);
    static void ApplyObjectFlags(CModelDef* def, uint32_t fileFlags);
    static int32_t ClassifyPedName(const char* name);
    // Collision chunks ("COLL", "COL2", "COL3", "COL4"). Every reader refuses a body whose counts or offsets do not
    // fit it; a refused shape is left with its bounds and no data.
    // Walks the chunks of one streamed collision file and fills the shapes of the models they name. An unknown tag
    // ends the walk as success; a chunk that overruns the file or that its reader refuses is a failure.
    static bool LoadCollisionChunks(const uint8_t* buffer, uint32_t length, int32_t slot);
    // A streamed collision file read for the first time: every chunk (until an unknown tag or one that overruns the
    // buffer) extends the file's model range, and a model that owns its collision gets a new shape from it (its
    // earlier shape released). With `onlyUnbound` (the file read again for models defined since) a model that has
    // a shape keeps it. Always true.
    static bool LoadCollisionBuffer(const uint8_t* buffer, uint32_t length, int32_t slot, bool onlyUnbound = false);
    static bool ReadCollisionColl(std::span<const uint8_t> body, CCollisionShape& shape);
    static bool ReadCollisionCol2(std::span<const uint8_t> body, CCollisionShape& shape);
    static bool ReadCollisionCol3(std::span<const uint8_t> body, CCollisionShape& shape);
    static bool ReadCollisionCol4(std::span<const uint8_t> body, CCollisionShape& shape);
    // One whole chunk (32-byte header and body), read by the reader its tag names.
    static bool ReadCollisionChunk(std::span<const uint8_t> chunk, CCollisionShape& shape);

    // The set-up before the level's first placement file. Special model ids by name (-1 when no model has one).
    static void SetUpSpecialModels();
    // "DATA\\OBJECT.DAT": the five default records, then one record per distinct line; each named model gets the
    // index of its record. Lines for unknown models, and lines past the 160 records, are skipped.
    static void LoadObjectTuning(const char* fileName);
    // "DATA\\CARCOLS.DAT": the colour table and each vehicle's colour combinations ("car" pairs, "car4" fours).
    // Lines naming a model that is not a vehicle are skipped.
    static void LoadCarColours();
    // "DATA\\CARMODS.DAT": upgrade links, each vehicle's upgrades (then "hydralics" and "stereo") and the four
    // wheel sets. Names that no model has are skipped.
    static void LoadCarMods();
    // Colours, upgrades and the shared vehicle texture dictionary.
    static void SetUpVehicles();

    // Start-up data files. Missing files read nothing; lines that do not scan are skipped; lines that would
    // write past a table are ignored.
    // "DATA\\PEDSTATS.DAT" into the 43 ped statistics records, in file order.
    static void LoadPedStats();
    // The event-row map, the five default decision tables and the ten built-in decision-table slots.
    static void LoadDecisionDefaults();
    // Clears the 96 entries, then table[event] := the position of the event's line among the non-empty lines of
    // the file in "data\\decision\\"; events outside 0..95 and positions past the 41 table rows are skipped.
    static void LoadEventIndex(int32_t* table, const char* fileName);
    // "DATA\\ANIMGRP.DAT": animation group definitions added after the built-in ones.
    static void LoadAnimGroups();
    // "DATA\\WEAPON.DAT": gun, melee and aim lines into the weapon records.
    static void LoadWeaponData();
    // "PEDGRP.DAT" and "CARGRP.DAT" in "\\DATA\\": one group of model names per line.
    static void LoadPedGroups();
    static void LoadCarGroups();
    // "stream.ini": streaming, level-cache and post-effect settings; whether the file closed successfully
    // (false when it does not open).
    static bool LoadStreamingSettings();
    // "HANDLING.CFG" in "DATA": car, bike ("!"), flying ("$"), boat ("%") and vehicle animation ("^") lines;
    // ";the end" ends the file. Lines whose name or number selects no record of their kind are skipped.
    static void LoadHandling(CHandlingData* table);
    // "DATA\\TIMECYC.DAT" and "data/colorcycle.dat" into the environment cycle's tables, then the light-direction
    // default. A TIMECYC.DAT line without some columns keeps the previous line's values for them. False, with a
    // message, when a file is missing or ends early, or a colour-cycle line is too short.
    static bool LoadTimeCycle();
    // "DATA\\POPCYCLE.DAT" into the population-cycle tables. False, with a message, when the file is missing, ends
    // early, has a line too short or a line whose group shares sum to 0.
    static bool LoadPopulationCycle();
    // Resets the 13 fight combos and 7 hit levels, then reads "DATA\\melee.dat".
    static void LoadMeleeData();

private:
    static char cleanLineBuffer[kLineBufferSize];
};

// What did not read in one data file, told through the platform's log: one line each naming the file, at most
// kShownLines of them; the rest are counted and summed up in one more line when the report ends.
class CDataFileReport {
public:
    static constexpr int32_t kShownLines = 8;

    explicit CDataFileReport(const char* fileName);
    ~CDataFileReport();
    CDataFileReport(const CDataFileReport&) = delete;
    CDataFileReport& operator=(const CDataFileReport&) = delete;

    // "<file>: line <n>: <what>: <the line, cut and with unprintable bytes shown as '?'>"
    void Line(int32_t lineNumber, const char* what, const char* text);
    // "<file>: <what>"
    void Say(const char* what);
    int32_t Count() const { return m_count; }
    // The line being read, for reports made below the loop that reads it.
    void SetCurrentLine(int32_t lineNumber, const char* text)
    {
        m_lineNumber = lineNumber;
        m_lineText = text;
    }
    // A name the current line uses that the game cannot resolve: <what> "<name>" <consequence>.
    void Unresolved(const char* what, const char* name, const char* consequence);

private:
    bool Shown();

    char m_file[64];
    int32_t m_count = 0;
    int32_t m_lineNumber = 0;
    const char* m_lineText = nullptr;
};

enum { COLLISION_CHUNK_HEADER_SIZE = 32, COLLISION_NO_MODEL_ID = 20000 };

// Collision that comes inside a model's clump stream (extension 0x253F2FA).
enum : uint32_t { COLLISION_PLUGIN_ID = 0x253F2FA };
void SetCollisionPluginModel(CModelDef* def);
// Reads one embedded chunk, already read whole from the stream, into a new separate-array shape owned by the model
// set with SetCollisionPluginModel. False when there is no model, no free shape or the chunk is refused.
bool CollisionPluginReadChunk(std::span<const uint8_t> chunk);
// Stream callbacks of the extension: the reader takes the whole extension as one chunk (null when the stream runs
// short or the chunk is refused; a chunk read while no model is set is skipped); nothing is ever written.
SgStream* CollisionPluginStreamRead(SgStream* stream, int32_t length, void* object, int32_t offset, int32_t size);
SgStream* CollisionPluginStreamWrite(SgStream* stream, int32_t length, const void* object, int32_t offset, int32_t size);
int32_t CollisionPluginStreamSize(const void* object, int32_t offset, int32_t size);
// Registers the extension on clumps (between engine init and open); the offset, negative on failure.
int32_t AttachCollisionPlugin();
