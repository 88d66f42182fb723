#include "Code/script/ScriptThread.h"

// INTERIM: the commands of opcodes 1900 to 1999; none has a case yet.
int8_t CScriptThread::HandleOpcodeBlock19(int32_t) { return -1; }
