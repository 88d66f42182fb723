#include "Code/script/ScriptThread.h"

// INTERIM: the commands of opcodes 2400 to 2499; none has a case yet.
int8_t CScriptThread::HandleOpcodeBlock24(int32_t) { return -1; }
