/*
 * Brings the scene engine up in the constructor and down in the destructor; modules are attached
 * after init and before open, and m_started is set only when open and start both succeed.
 */
#include "testkit/SceneEngine.h"

#include "Code/scene/SgEngine.h"
#include "testkit/SceneDevice.h"

namespace testkit {

SceneEngineScope::SceneEngineScope(bool attachSceneObjects, void (*attachMore)())
{
    if (SgEngineInit(nullptr, 0, 0x400000) != 1)
        return;
    if (attachSceneObjects)
        AttachSceneObjectModules();
    if (attachMore)
        attachMore();
    m_started = SgEngineOpen(&m_display) == 1 && SgEngineStart() == 1;
}

SceneEngineScope::~SceneEngineScope()
{
    SgEngineStop();
    SgEngineClose();
    SgEngineTerm();
}

} // namespace testkit
