// Built into every test binary: sanitizer defaults that hold however the binary is started.

extern "C" const char* __lsan_default_suppressions()
{
    // Leaks inside the host's driver and platform libraries, not ours.
    return "leak:libLLVM\n"
           "leak:libgallium\n"
           "leak:libEGL_mesa\n"
           "leak:libGLX_mesa\n"
           "leak:libglapi\n"
           "leak:swrast_dri\n"
           "leak:libSDL2\n"
           "leak:libopenal\n"
           "leak:libdbus\n"
           "leak:libX11\n"
           "leak:libubsan\n";
}

extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

// The GL driver unloads its DRI module at display teardown; a leak inside an unloaded module loses its name and no
// suppression above can match it. Test binaries keep every shared object loaded until exit.
extern "C" int dlclose(void*) { return 0; }
