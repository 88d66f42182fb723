#include "Code/script/ScriptThread.h"

// INTERIM: the commands of opcodes 2100 to 2199; none has a case yet.
int8_t CScriptThread::HandleOpcodeBlock21(int32_t) { return -1; }
