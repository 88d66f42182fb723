#pragma once

namespace testkit {

// Points SDL at its offscreen video driver and OpenAL Soft at its null back end, so a test can open a
// real GL ES context and a real sound device with no display and no sound card. Call before opening either.
void UseHeadlessDevices();

} // namespace testkit
