#pragma once
#include <cstdint>
#include <span>
#include <string>

// What the game reads from its data folder from launch to the first frame of a new game: every file, texture
// database and texture, the start-up stage and step that read it, and what the game does without it. The steps
// tell a missing item with the line of its row, and the data checklist beside the sample data is written from it.
class CDataNeeds {
public:
    enum Kind : uint8_t {
        kFile,              // a file by its path in the data folder
        kLayoutFile,        // one of the default touch layout files, of which the game reads the one for its screen
        kTextureDatabase,   // a texture database folder texdb\<name>\ (description, thumbnails and packs)
        kTexture,           // a texture by name, looked up in a dictionary and the loaded texture databases
        kModel,             // a model by name: defined in a level's definition file, its file in an archive
        kEffect,            // an effect by name in the effects file
    };
    enum Use : uint8_t {
        kStops,    // the stage stops without it and the game cannot start
        kLogged,   // the game runs on without it and tells so
        kQuiet,    // the game has its own values for it and runs on silently
    };
    struct Need {
        Kind kind;
        const char* name;
        const char* where;     // a texture's dictionary, a layout file's folder; null for the others
        const char* stage;     // "engine start", "boot data", "game data", "game stage 1", "level files", ...
        const char* step;      // the step of the stage that reads it
        Use use;
        const char* without;   // what the game lacks without it
        // The item it is read after, and only when that one was read (null: read whatever came before).
        const char* after = nullptr;
    };

    static std::span<const Need> All();
    // The textures and effects the game looks up by name when a game starts, beside those of All(): it runs on
    // without each of them, drawing less, and does not tell. `where` is a texture's dictionary (its mask, when it
    // has one, is named in `after`) or the effects file.
    static std::span<const Need> LookedUp();
    // A file's path in the data folder (a layout file's with its folder); the name of the others.
    static std::string Path(const Need& need);
    // The row of a name (without regard to case or to the direction of its slashes), or null.
    static const Need* Find(const char* name);
    // The line that tells the item missing: "<file>: cannot be opened; <without>", "texture database "<name>"
    // (texdb\<name>\): cannot be loaded; <without>", "<step>: texture "<name>" is not in <where> or a texture
    // database; <without>" or "<step>: model "<name>" <why>; <without>" (`why` says what failed; none: that it is
    // not defined or not in an archive); a stopping item adds "; <stage> stops".
    static std::string MissingLine(const Need& need, const char* why = nullptr);
    // Logs the line of the named item; a name the table does not hold is told as not opened, with nothing more.
    static void LogMissing(const char* name);
};
