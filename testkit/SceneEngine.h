#pragma once

namespace testkit {

// Brings the scene library up (init, open, start) for a test and takes it down again (stop, close, term).
class SceneEngineScope {
public:
    // With attachSceneObjects the scene-object modules are registered between init and open; attachMore then
    // registers further plug-ins there.
    explicit SceneEngineScope(bool attachSceneObjects = false, void (*attachMore)() = nullptr);
    ~SceneEngineScope();
    SceneEngineScope(const SceneEngineScope&) = delete;
    SceneEngineScope& operator=(const SceneEngineScope&) = delete;
    bool Ok() const { return m_started; }

private:
    int m_display = 0;
    bool m_started = false;
};

} // namespace testkit
