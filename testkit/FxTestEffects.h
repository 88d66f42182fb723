#pragma once
#include <memory>
#include <string>
#include <vector>

#include "testkit/EffectsFileWriter.h"
#include "testkit/TempFolders.h"

class CFxEffectInstance;
struct CFxParticle;

namespace testkit {

// The effects core started with the given systems loaded (each name a one-emitter system when given by name only),
// shut down again on destruction, at the full effects quality (no single particle is dropped). Without folders of the
// test's own, the scope installs temporary ones. Emission works in the scene library's matrices: without the scene
// library running, the scope brings it up for its lifetime, or with sceneForReadingOnly only while it reads (for a
// test that brings the library up itself later).
class SceneEngineScope;

class FxTestEffects {
public:
    explicit FxTestEffects(const std::vector<std::string>& names, const TempFolders* folders = nullptr,
                           bool sceneForReadingOnly = false);
    explicit FxTestEffects(const std::vector<FxSystemDef>& systems, const TempFolders* folders = nullptr);
    ~FxTestEffects();
    FxTestEffects(const FxTestEffects&) = delete;
    FxTestEffects& operator=(const FxTestEffects&) = delete;

    bool Ok() const { return m_ok; }
    // A looping system of one emitter at a steady rate.
    static FxSystemDef Looping(const std::string& name);
    // The number of live effects of the core.
    static int LiveEffects();
    // The effects front end's pre-created effects made from loaded systems of their names (PreCreatedNames gives the names to load);
    // they are dropped again on destruction.
    static void MakePreCreated();
    static std::vector<std::string> PreCreatedNames();
    // The live particles an effect has in the pool.
    static std::vector<const CFxParticle*> ParticlesOf(const CFxEffectInstance* effect);

private:
    void Load(const std::vector<FxSystemDef>& systems, const TempFolders* folders, bool sceneForReadingOnly);
    std::unique_ptr<TempFolders> m_own;
    std::unique_ptr<SceneEngineScope> m_engine;
    bool m_ok = false;
    int m_savedQuality = 0;
};

} // namespace testkit
