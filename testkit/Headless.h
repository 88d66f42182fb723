#pragma once

namespace testkit {

// Points SDL at its offscreen video driver and OpenAL Soft at its null back end, so a test can open a
// real GL ES context and a real sound device with no display and no sound card. Call before opening either. The GL
// context is made without the anisotropic filtering extension, which the software rasteriser draws very slowly.
void UseHeadlessDevices();

// Points OpenAL Soft at its null back end only. Call before the process's first OpenAL call, also for a loopback
// device: the library probes its back ends once, and the sound-server clients it would probe start threads of their
// own.
void UseNullSoundDevice();

// Keeps the GL driver modules now loaded (Mesa's *_dri.so, libgallium) mapped until the process exits. The driver
// keeps blocks for the life of its module in its own globals; unloaded at SDL_Quit, those globals vanish and the
// exit-time leak check reports the blocks with stacks in an unknown module, which no suppression can name. Call
// once a GL context exists.
void KeepGLDriverLoaded();

} // namespace testkit
