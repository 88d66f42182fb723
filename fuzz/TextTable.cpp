// The localised text files: the input is a language file, loaded as the main text; its directory's mission texts
// are then loaded by name and every text looked up is read to its end.
#include <cstdint>
#include <cstring>

#include "Code/frontend/FrontEndOptions.h"
#include "Code/hud/TextTable.h"
#include "Code/script/ScriptEngine.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFrontEndOptions::languageIndex = 0;
    CScriptEngine::activeMissionPack = 0;
    fuzz::WriteDataFile("TEXT/AMERICAN.KTF", data, size);
    CTextTable::LoadLanguage(false);
    for (uint32_t i = 0; i < CTextTable::mainRowCount; ++i)
        WideStrLength(CTextTable::mainRows[i].text);
    for (uint16_t i = 0; i < CTextTable::directoryCount && i < 4; ++i) {
        char name[9] = {};
        std::memcpy(name, CTextTable::directory[i].name, 8);
        CTextTable::LoadMissionText(name);
        for (uint32_t r = 0; r < CTextTable::missionRowCount; ++r)
            WideStrLength(CTextTable::missionRows[r].text);
    }
    CTextTable::Lookup("FEM_OK");
    CTextTable::Unload(false);
    return 0;
}
