#include "Code/script/ScriptThread.h"

// INTERIM: the commands of opcodes from 2600 up; none has a case yet.
int8_t CScriptThread::HandleOpcodeBlock26(int32_t) { return -1; }
