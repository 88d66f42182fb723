#include "Code/script/ScriptThread.h"

// INTERIM: the commands of opcodes 300 to 399; none has a case yet.
int8_t CScriptThread::HandleOpcodeBlock03(int32_t) { return -1; }
