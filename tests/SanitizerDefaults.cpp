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

// The address sanitizer's record of a dynamic TLS block guesses the block's bounds from a header this C library no
// longer writes: a block that happens to start 16 bytes into a page gets bounds read from garbage, and the leak check
// at exit crashes scanning them. The blocks are heap blocks that the check reaches from the thread's vector anyway.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
