#pragma once
#include "testkit/HeadlessGL.h"

namespace rendertest {

// One context for the whole test binary, kept until exit: the driver stays loaded, so leak reports from inside it can
// be told apart (and are suppressed) instead of pointing at an unloaded module; a fresh context per test also leaked
// inside the software driver.
inline testkit::HeadlessGL& SharedGL()
{
    static testkit::HeadlessGL* gl = new testkit::HeadlessGL(64, 64);
    return *gl;
}

} // namespace rendertest
