#include "Code/script/ScriptThread.h"

// INTERIM: the commands of opcodes 1100 to 1199; none has a case yet.
int8_t CScriptThread::HandleOpcodeBlock11(int32_t) { return -1; }
