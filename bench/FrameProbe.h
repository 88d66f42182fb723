#pragma once
// A look at where a game frame goes, draw by draw, on the render thread. While a probe runs, every render-queue
// command is run alone (the GL pipeline drained before and after, so that the software rasteriser's work lands on the
// command that asked for it) and timed; each draw is then drawn once more into a scratch target to count the pixels it
// covers. The game thread's frame steps mark the queue, so that each command is put down to the step that issued it.
// The probe changes nothing the frame draws; it only makes the frame slower while it runs.

#include <GLES2/gl2.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Code/Core/GameSteps.h"
#include "Code/render/RenderQueue.h"
#include "Code/render/Emu3DTarget.h"
#include "Code/render/EmuPrograms.h"
#include "Code/render/EmuState.h"
#include "Code/render/RqCaps.h"
#include "Code/render/RqShader.h"

extern RenderQueue* gRenderQueue;

namespace frame_probe {

// One command as the probe saw it run.
struct Record {
    int32_t marker = -1;   // the game step it was issued in, by its mark
    uint32_t id = 0;
    double ms = 0.0;
    // Draws only.
    uint32_t primitive = 0, count = 0;
    const RqShader* shader = nullptr;
    GLint program = 0, framebuffer = 0;
    GLint viewport[4] = {};
    GLboolean blend = GL_FALSE, depthTest = GL_FALSE, depthWrite = GL_FALSE, scissor = GL_FALSE;
    GLint source = 0, destination = 0;
    int64_t pixels = 0;
    // A draw's own cost with the rasteriser's fixed cost of a flush taken out: the mean cost of the draw repeated in
    // the scratch target (its blend and programs as they are, no depth buffer).
    double eachMs = 0.0;
};

struct Step {
    std::string name;
    int32_t frame;   // -1: the mark that ends the probe
    bool alone;      // commands run alone (else as the game runs them, each timed)
};

// The game thread's switch; the render thread follows the marks, so that a probe covers the commands issued while it
// was on, whenever they run.
inline std::atomic<bool> g_on{false};
inline bool g_rendering = false;        // render thread
inline bool g_alone = false;            // render thread
inline RqHandler g_real[RQ_COMMAND_COUNT] = {};
inline std::vector<Record> g_records;   // render thread while the probe runs
inline int32_t g_marker = -1;           // render thread
inline std::mutex g_stepLock;
inline std::vector<Step> g_steps;       // game thread, by mark
inline int32_t g_frame = 0;             // game thread
inline std::thread::id g_gameThread;
inline const RqShader* g_shader = nullptr;             // render thread: the shader selected last
inline GLuint g_scratch = 0, g_scratchColour = 0;
constexpr int32_t kRepeats = 5;
constexpr GLsizei kScratchWidth = 2048, kScratchHeight = 1024;

inline bool IsDraw(uint32_t id) { return id == rqDrawIndexed || id == rqDrawNonIndexed; }

// A short description of a program: the full-screen programs by name, the generated ones by what their key asks.
inline std::string ProgramName(const RqShader* shader)
{
    if (!shader)
        return "-";
    static const char* const kTarget[EMU3D_PROGRAM_COUNT] = {"target:contrast", "target:grade", "target:blurred-grade",
                                                             "target:mask"};
    for (uint32_t i = 0; i < EMU3D_PROGRAM_COUNT; i++)
        if (gEmu3DTarget.programs[i] && gEmu3DTarget.programs[i]->shader == shader)
            return kTarget[i];
    const uint32_t key = shader->key;
    if (key == 0 || key == 0xFFFFFFFFu)
        return "fixed";
    static const std::pair<uint32_t, const char*> kBits[] = {
        {EMU_TEXTURE, "tex"},       {EMU_ALPHA_TEST, "atest"},     {EMU_LIGHTING, "lit"},
        {EMU_VERTEX_COLOUR, "vcol"}, {EMU_FOG, "fog"},             {EMU_SKIN3 | EMU_SKIN4, "skin"},
        {EMU_SPHERE_MAP | EMU_REFLECT_MAP, "env"},                 {EMU_DETAIL_TEXTURE, "detail"},
        {EMU_WATER, "water"},       {EMU_ALPHA_MODULATE, "amod"}, {EMU_BRIGHTEN, "bright"},
        {EMU_COLOUR_INTERP, "interp"}, {EMU_TEXTURE_MATRIX, "tmat"}};
    std::string name;
    for (const auto& [bit, text] : kBits)
        if (key & bit)
            name += (name.empty() ? "" : "+") + std::string(text);
    return name.empty() ? "plain" : name;
}

inline double Now()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline void MakeScratch()
{
    if (g_scratch)
        return;
    GLint bound = 0, texture = 0, active = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    glGenTextures(1, &g_scratchColour);
    glBindTexture(GL_TEXTURE_2D, g_scratchColour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kScratchWidth, kScratchHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &g_scratch);
    glBindFramebuffer(GL_FRAMEBUFFER, g_scratch);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g_scratchColour, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    glActiveTexture(static_cast<GLenum>(active));
}

// Draws the command once more into the scratch target, every covered pixel written black over white, and counts them.
// The GL state it touches is put back as it was.
inline int64_t CoveredPixels(RqHandler real, const RqReader& at, Record& r)
{
    MakeScratch();
    GLint srcRgb = 0, dstRgb = 0, srcAlpha = 0, dstAlpha = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &srcRgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &dstRgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &srcAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &dstAlpha);
    GLfloat clear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    GLboolean mask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    const GLboolean stencil = glIsEnabled(GL_STENCIL_TEST);

    glBindFramebuffer(GL_FRAMEBUFFER, g_scratch);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    if (r.scissor)
        glEnable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ZERO, GL_ZERO);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    RqReader again = at;
    real(again);
    const GLint x = std::clamp(r.viewport[0], 0, kScratchWidth), y = std::clamp(r.viewport[1], 0, kScratchHeight);
    const GLint w = std::clamp(r.viewport[2], 0, kScratchWidth - x), h = std::clamp(r.viewport[3], 0, kScratchHeight - y);
    int64_t covered = 0;
    if (w > 0 && h > 0) {
        std::vector<uint8_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
        glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        for (size_t i = 0; i < pixels.size(); i += 4)
            covered += pixels[i] < 128 ? 1 : 0;
    }

    // The same draw with its own blend: once, then kRepeats times in one flush.
    glBlendFuncSeparate(static_cast<GLenum>(srcRgb), static_cast<GLenum>(dstRgb), static_cast<GLenum>(srcAlpha),
                        static_cast<GLenum>(dstAlpha));
    r.blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
    glColorMask(mask[0], mask[1], mask[2], mask[3]);
    glFinish();
    const double t0 = Now();
    again = at;
    real(again);
    glFinish();
    const double t1 = Now();
    for (int32_t i = 0; i < kRepeats; i++) {
        again = at;
        real(again);
    }
    glFinish();
    const double t2 = Now();
    r.eachMs = std::max(0.0, ((t2 - t1) - (t1 - t0)) / (kRepeats - 1));

    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(r.framebuffer));
    glColorMask(mask[0], mask[1], mask[2], mask[3]);
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    glBlendFuncSeparate(static_cast<GLenum>(srcRgb), static_cast<GLenum>(dstRgb), static_cast<GLenum>(srcAlpha),
                        static_cast<GLenum>(dstAlpha));
    r.blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
    r.depthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
    stencil ? glEnable(GL_STENCIL_TEST) : glDisable(GL_STENCIL_TEST);
    r.scissor ? glEnable(GL_SCISSOR_TEST) : glDisable(GL_SCISSOR_TEST);
    return covered;
}

template <uint32_t Id> void Probed(RqReader& r)
{
    RqHandler real = g_real[Id];
    if (Id == rqSelectShader) {
        RqReader peek = r;
        g_shader = static_cast<const RqShader*>(peek.Ptr());
    }
    if (Id == rqDebugMarker) {
        std::lock_guard<std::mutex> hold(g_stepLock);
        if (static_cast<size_t>(g_marker + 1) < g_steps.size()) {
            g_marker++;
            g_rendering = g_steps[static_cast<size_t>(g_marker)].frame >= 0;
            g_alone = g_steps[static_cast<size_t>(g_marker)].alone;
        }
        real(r);
        return;
    }
    if (!g_rendering) {
        real(r);
        return;
    }
    Record record;
    record.marker = g_marker;
    record.id = Id;
    if (!g_alone) {
        const double t0 = Now();
        real(r);
        record.ms = Now() - t0;
        g_records.push_back(record);
        return;
    }
    const RqReader at = r;
    if (IsDraw(Id)) {
        RqReader peek = r;
        record.primitive = peek.U32();
        record.count = peek.U32();
        if (Id == rqDrawNonIndexed)
            record.count = peek.U32();
        glGetIntegerv(GL_CURRENT_PROGRAM, &record.program);
        record.shader = g_shader;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &record.framebuffer);
        glGetIntegerv(GL_VIEWPORT, record.viewport);
        record.blend = glIsEnabled(GL_BLEND);
        record.depthTest = glIsEnabled(GL_DEPTH_TEST);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &record.depthWrite);
        record.scissor = glIsEnabled(GL_SCISSOR_TEST);
        glGetIntegerv(GL_BLEND_SRC_RGB, &record.source);
        glGetIntegerv(GL_BLEND_DST_RGB, &record.destination);
    }
    glFinish();
    const double t0 = Now();
    real(r);
    glFinish();
    record.ms = Now() - t0;
    if (Id == rqTargetSelect)
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &record.framebuffer);
    if (IsDraw(Id) && record.program)
        record.pixels = CoveredPixels(real, at, record);
    g_records.push_back(record);
}

template <size_t... I> void InstallAll(RenderQueue* q, std::index_sequence<I...>)
{
    ((g_real[I] = q->handlers[I], q->handlers[I] = &Probed<static_cast<uint32_t>(I)>), ...);
}

inline bool g_gameAlone = false;        // game thread

inline void Mark(const char* call, int32_t frame)
{
    {
        std::lock_guard<std::mutex> hold(g_stepLock);
        g_steps.push_back({call, frame, g_gameAlone});
    }
    RqAppendDebugMarker();
}

inline void StepMark(const char* call)
{
    if (g_on.load(std::memory_order_relaxed) && std::this_thread::get_id() == g_gameThread && gRenderQueue)
        Mark(call, g_frame);
}

// Game thread, once the queue runs: puts the probe's handlers in place (they pass every command straight on while
// no probe runs) and marks the game steps from now on.
inline void Install()
{
    RenderQueue* q = gRenderQueue;
    if (!q || q->handlers[rqDebugMarker] == &Probed<rqDebugMarker>)
        return;
    RenderQueue::Finish(q);
    InstallAll(q, std::make_index_sequence<RQ_COMMAND_COUNT>{});
    g_gameThread = std::this_thread::get_id();
    gameStepObserver = StepMark;
}

// Game thread, at the start of a frame: the probe runs from this frame on (`frame` numbers it), its commands run
// alone or as the game runs them; or it stops.
inline void Begin(int32_t frame, bool alone)
{
    g_frame = frame;
    g_gameAlone = alone;
    g_on.store(true);
    if (gRenderQueue)
        Mark("(frame)", frame);
}
inline void End()
{
    if (g_on.exchange(false) && gRenderQueue)
        Mark("(end)", -1);
}

// Short names of the steps: the call without its arguments' noise.
inline std::string StepName(const std::string& call)
{
    std::string s = call.substr(0, call.find('('));
    return s.size() > 44 ? s.substr(s.size() - 44) : s;
}

inline const char* BlendName(GLint f)
{
    switch (f) {
    case GL_ZERO: return "0";
    case GL_ONE: return "1";
    case GL_SRC_ALPHA: return "sa";
    case GL_ONE_MINUS_SRC_ALPHA: return "1-sa";
    case GL_DST_COLOR: return "dc";
    case GL_SRC_COLOR: return "sc";
    case GL_ONE_MINUS_SRC_COLOR: return "1-sc";
    case GL_DST_ALPHA: return "da";
    case GL_ONE_MINUS_DST_COLOR: return "1-dc";
    case GL_ONE_MINUS_DST_ALPHA: return "1-da";
    default: return "?";
    }
}

// After the run (the render thread idle): the commands of one frame run alone, one line each (a draw, or a command that
// starts, ends or feeds a rasteriser pass) beside the same command of a frame run as the game runs it, then per step
// and per command kind the means over the probed frames.
inline void Print(const char* title, const char* (*commandName)(uint32_t))
{
    std::lock_guard<std::mutex> hold(g_stepLock);
    std::map<int32_t, std::vector<const Record*>> alone, natural;
    for (const Record& r : g_records) {
        if (r.marker < 0 || static_cast<size_t>(r.marker) >= g_steps.size())
            continue;
        const Step& s = g_steps[static_cast<size_t>(r.marker)];
        if (s.frame >= 0)
            (s.alone ? alone : natural)[s.frame].push_back(&r);
    }
    // The first frame of each kind may have started with the commands of the frame before: it is left out.
    if (alone.size() > 1)
        alone.erase(alone.begin());
    if (natural.size() > 1)
        natural.erase(natural.begin());
    if (alone.empty() || natural.empty()) {
        std::printf("%s: no frame probed\n", title);
        return;
    }
    const std::vector<const Record*>& one = alone.rbegin()->second;
    const std::vector<const Record*>& same = natural.rbegin()->second;
    bool paired = one.size() == same.size();
    for (size_t i = 0; paired && i < one.size(); i++)
        paired = one[i]->id == same[i]->id;
    auto stepName = [&](const Record& r) { return StepName(g_steps[static_cast<size_t>(r.marker)].name); };

    std::printf("%s: one frame, command by command%s\n", title,
                paired ? "" : " (the frame run as the game runs it differs: no 'as run' column)");
    std::printf("  %3s %-40s %-7s %5s %-22s %-9s %-5s %-9s %8s %5s %7s %7s %7s\n", "#", "step", "command", "verts",
                "program", "blend", "depth", "target", "pixels", "%", "as run", "alone", "each");
    int32_t n = 0;
    double totalAlone = 0.0, totalRun = 0.0;
    GLint lastTarget = -1;
    for (size_t i = 0; i < one.size(); i++) {
        const Record& r = *one[i];
        const double run = paired ? same[i]->ms : 0.0;
        totalAlone += r.ms;
        totalRun += run;
        char asRun[16] = "-";
        if (paired)
            std::snprintf(asRun, sizeof asRun, "%.3f", run);
        if (!IsDraw(r.id)) {
            static const uint32_t kShown[] = {rqTargetSelect,      rqTargetClear,  rqSwapBuffers, rqVertexBufferUpdate,
                                              rqIndexBufferUpdate, rqInitTexture,  rqTextureMip,  rqReadPixels,
                                              rqBuildShader,       rqTargetScissor};
            const bool shown = std::find(std::begin(kShown), std::end(kShown), r.id) != std::end(kShown) &&
                               (r.id != rqTargetSelect || r.framebuffer != lastTarget);
            if (shown || run > 0.3)
                std::printf("      %-40s %-20s %-57s %7s %7.3f\n", stepName(r).substr(0, 40).c_str(), commandName(r.id),
                            r.id == rqTargetSelect ? (r.framebuffer ? "target" : "screen") : "", asRun, r.ms);
            if (r.id == rqTargetSelect)
                lastTarget = r.framebuffer;
            continue;
        }
        char blend[16] = "off";
        if (r.blend)
            std::snprintf(blend, sizeof blend, "%s,%s", BlendName(r.source), BlendName(r.destination));
        char target[16];
        std::snprintf(target, sizeof target, "%s%dx%d", r.framebuffer ? "t" : "s", r.viewport[2], r.viewport[3]);
        const double area = static_cast<double>(r.viewport[2]) * r.viewport[3];
        std::printf("  %3d %-40s %-7s %5u %-22s %-9s %-5s %-9s %8lld %5.1f %7s %7.3f %7.3f\n", n++,
                    stepName(r).substr(0, 40).c_str(), r.id == rqDrawIndexed ? "indexed" : "arrays", r.count,
                    ProgramName(r.shader).substr(0, 22).c_str(), blend, r.depthTest ? (r.depthWrite ? "rw" : "r") : "-",
                    target, static_cast<long long>(r.pixels),
                    area > 0 ? 100.0 * static_cast<double>(r.pixels) / area : 0.0, asRun, r.ms, r.eachMs);
    }
    std::printf("  the frame's commands: %.3f ms as run, %.3f ms alone\n", totalRun, totalAlone);

    struct Sum {
        double run = 0.0, alone = 0.0, each = 0.0, draws = 0.0, pixels = 0.0, count = 0.0;
    };
    std::map<std::string, Sum> steps;
    std::map<uint32_t, Sum> commands;
    for (const auto& [frame, records] : alone)
        for (const Record* r : records) {
            commands[r->id].alone += r->ms;
            commands[r->id].count += 1.0;
            if (!IsDraw(r->id))
                continue;
            Sum& k = steps[stepName(*r)];
            k.alone += r->ms;
            k.each += r->eachMs;
            k.draws += 1.0;
            k.pixels += static_cast<double>(r->pixels);
        }
    for (const auto& [frame, records] : natural)
        for (const Record* r : records) {
            commands[r->id].run += r->ms;
            steps[stepName(*r)].run += r->ms;
        }
    const double fa = static_cast<double>(alone.size()), fn = static_cast<double>(natural.size());
    std::vector<std::pair<std::string, Sum>> bySteps(steps.begin(), steps.end());
    std::sort(bySteps.begin(), bySteps.end(), [](const auto& a, const auto& b) { return a.second.run > b.second.run; });
    std::printf("%s: per step, means of %.0f frames as run (all commands) and %.0f run alone (draws)\n", title, fn, fa);
    std::printf("  %-44s %8s %8s %12s %8s %8s\n", "step", "as run", "draws", "pixels", "alone", "each");
    for (const auto& [name, k] : bySteps)
        std::printf("  %-44s %8.3f %8.1f %12.0f %8.3f %8.3f\n", name.c_str(), k.run / fn, k.draws / fa, k.pixels / fa,
                    k.alone / fa, k.each / fa);
    std::printf("%s: per command kind\n", title);
    std::printf("  %-22s %8s %8s %8s\n", "command", "count", "as run", "alone");
    std::vector<std::pair<uint32_t, Sum>> byCommands(commands.begin(), commands.end());
    std::sort(byCommands.begin(), byCommands.end(), [](const auto& a, const auto& b) { return a.second.run > b.second.run; });
    for (const auto& [id, k] : byCommands)
        std::printf("  %-22s %8.1f %8.3f %8.3f\n", commandName(id), k.count / fa, k.run / fn, k.alone / fa);
    std::fflush(stdout);
}

} // namespace frame_probe
