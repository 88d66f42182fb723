/*
 * Builds a throwaway texture database from a list of names, adds it to the loaded list and points
 * the scene library's name lookup at it, then takes it out again and frees it on destruction.
 */
#pragma once
#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "Code/render/TextureDatabase.h"
#include "Code/scene/SgTexture.h"
#include "testkit/SceneEngine.h"

// An in-memory texture dictionary ("mobile" unless named) holding empty textures of the given names, with the scene
// library up for as long as the object lives.
class MobileTextures {
public:
    explicit MobileTextures(std::initializer_list<const char*> names, const char* database = "mobile")
        : MobileTextures(std::vector<std::string>(names.begin(), names.end()), database)
    {
    }
    MobileTextures(const std::vector<std::string>& names, const char* database)
    {
        // Without the library db stays null: Ok() reports that, and the destructor has nothing to
        // undo.
        if (!scene.Ok())
            return;
        db = new TextureDatabase(database);
        std::string text = "cat=0 name=c\n";
        for (const std::string& n : names)
            text += n + " cat=0\n";
        db->ParseDescription(text.data(), text.size());
        db->BuildIndex();
        for (TextureDatabaseEntry& e : db->entries) {
            SgTexture* t = SgTextureCreate(nullptr);
            SgTextureSetName(t, e.name);
            e.texture = t;
        }
        TextureDatabase::loaded.push_back(db);
        SgTextureSetDatabaseHooks(TextureDatabase::LookupTexture, nullptr);
    }
    ~MobileTextures()
    {
        if (!db)
            return;
        // The database leaves the loaded and active lists before its textures are destroyed, so a
        // lookup cannot return a dead texture.
        std::erase(TextureDatabase::loaded, db);
        TextureDatabase::Deactivate(db);
        for (TextureDatabaseEntry& e : db->entries) {
            SgTextureDestroy(e.texture);
            e.texture = nullptr;
        }
        delete db;
    }
    MobileTextures(const MobileTextures&) = delete;
    MobileTextures& operator=(const MobileTextures&) = delete;
    bool Ok() const { return db != nullptr; }

    // Members are destroyed after the destructor's body, so the library is still up while the
    // textures go.
    testkit::SceneEngineScope scene;
    TextureDatabase* db = nullptr;
};
