#include "Code/script/ScriptEngine.h"

// INTERIM: no script runs yet, so these stay clear.
uint8_t CScriptEngine::onMission = 0;
uint8_t CScriptEngine::loadingTextShown = 0;
uint8_t CScriptEngine::twoPlayerFrameRate = 0;
