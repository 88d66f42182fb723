#include "testkit/SceneEngine.h"

#include "Code/scene/SgEngine.h"

namespace testkit {

SceneEngineScope::SceneEngineScope()
{
    m_started = SgEngineInit(nullptr, 0, 0x400000) == 1 && SgEngineOpen(&m_display) == 1 && SgEngineStart() == 1;
}

SceneEngineScope::~SceneEngineScope()
{
    SgEngineStop();
    SgEngineClose();
    SgEngineTerm();
}

} // namespace testkit
