/*
 * Runs the effects core on definitions that a test supplies. Both constructors end in Load, which
 * writes the systems to a file in the data folders and has the core read it back through the
 * game's own file access. The core, the quality setting and the table of pre-created effects are
 * global state, so the destructor clears or restores them. Ok is true only when the definitions
 * were read.
 */
#include "testkit/FxTestEffects.h"

#include "Code/Core/FileAccess.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/FxSystem.h"
#include "Code/scene/SgEngine.h"
#include "OS/OsFile.h"
#include "testkit/SceneEngine.h"

namespace testkit {

FxSystemDef FxTestEffects::Looping(const std::string& name)
{
    FxSystemDef system;
    system.name = name;
    system.playMode = 0;
    system.length = 1.0f;
    FxEmitterDef emitter;
    emitter.modifiers.push_back(FxConstantModifier("FX_INFO_EMRATE_DATA:", 1, 10.0f));
    // Both channels are created with 1.0, then the single key of the second is set to 0, leaving
    // 1.0 in the first channel alone.
    FxModifierDef life = FxConstantModifier("FX_INFO_EMLIFE_DATA:", 2, 1.0f);
    life.channels[1].keys[0].second = 0.0f;
    emitter.modifiers.push_back(life);
    system.emitters = {emitter};
    return system;
}

FxTestEffects::FxTestEffects(const std::vector<std::string>& names, const TempFolders* folders,
                             bool sceneForReadingOnly)
{
    std::vector<FxSystemDef> systems;
    for (const std::string& name : names)
        systems.push_back(Looping(name));
    Load(systems, folders, sceneForReadingOnly);
}

FxTestEffects::FxTestEffects(const std::vector<FxSystemDef>& systems, const TempFolders* folders)
{
    Load(systems, folders, false);
}

void FxTestEffects::Load(const std::vector<FxSystemDef>& systems, const TempFolders* folders,
                         bool sceneForReadingOnly)
{
    if (!folders) {
        m_own = std::make_unique<TempFolders>();
        m_own->Install();
        folders = m_own.get();
    }
    // Saved before any early return, because the destructor puts this value back even when loading
    // failed.
    m_savedQuality = CFxSystem::GetEffectsQuality();
    CFxSystem::SetEffectsQuality(2);
    // A particle pool that is already there means the core is running, so it is shut down before
    // Init starts it afresh.
    if (gFxCore.particles)
        gFxCore.Shutdown();
    if (!gFxCore.Init())
        return;
    folders->WriteData("models/fxtest.fxp", WriteEffectsFile(systems));
    // The reset stands between writing the file and opening it, so the open does not work from an
    // index built before the file existed.
    OsBundleIndexReset();
    OsFile* file = CFileAccess::Open("models\\fxtest.fxp", "r");
    if (!file)
        return;
    // The emitters look their textures up in the scene library (no texture is found, none is needed).
    if (!SgEngineIsOpen())
        m_engine = std::make_unique<SceneEngineScope>();
    m_ok = gFxCore.ReadDefinitions(file) == 1;
    // Releases only an engine that this scope started; with one already open m_engine is null and
    // the reset does nothing.
    if (sceneForReadingOnly)
        m_engine.reset();
    CFileAccess::Close(file);
}

// The pre-created pointers are cleared before the core that made the effects shuts down, so none
// is left dangling. The scene engine goes last, after its user. Temporary folders owned by the
// scope outlive this body, as members are destroyed after it.
FxTestEffects::~FxTestEffects()
{
    for (CFxEffectInstance*& effect : CFxSystem::preCreatedEffects)
        effect = nullptr;
    gFxCore.Shutdown();
    CFxSystem::SetEffectsQuality(m_savedQuality);
    m_engine.reset();
}

int FxTestEffects::LiveEffects() { return gFxCore.effects.GetCount(); }

void FxTestEffects::MakePreCreated()
{
    for (int i = 0; i < CFxSystem::FX_PRECREATED_COUNT; ++i)
        CFxSystem::preCreatedEffects[i] =
            gFxCore.CreateEffectByName(CFxSystem::kPreCreatedNames[i], CVec3(0.0f, 0.0f, 0.0f), nullptr, true);
}

std::vector<std::string> FxTestEffects::PreCreatedNames()
{
    return std::vector<std::string>(CFxSystem::kPreCreatedNames,
                                    CFxSystem::kPreCreatedNames + CFxSystem::FX_PRECREATED_COUNT);
}

// The particle lists hang on the blueprint's emitters, which instances of the same system share,
// so each particle is checked for its owning effect. The cast from list node to particle relies on
// the node lying at the very start of CFxParticle. A null effect or one without a blueprint gives
// an empty list.
std::vector<const CFxParticle*> FxTestEffects::ParticlesOf(const CFxEffectInstance* effect)
{
    std::vector<const CFxParticle*> out;
    if (!effect || !effect->blueprint)
        return out;
    for (int i = 0; i < effect->blueprint->primitiveCount; ++i) {
        for (CIntrusiveListNode* n = effect->blueprint->emitters[i]->particles.head; n; n = n->next) {
            const CFxParticle* p = reinterpret_cast<const CFxParticle*>(n);
            if (p->effect == effect)
                out.push_back(p);
        }
    }
    return out;
}

} // namespace testkit
