#include "Code/script/ScriptThread.h"

// INTERIM: the commands of opcodes 2500 to 2599; none has a case yet.
int8_t CScriptThread::HandleOpcodeBlock25(int32_t) { return -1; }
