#include "testkit/Headless.h"

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <string>
#include <vector>

namespace testkit {

void UseHeadlessDevices()
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    UseNullSoundDevice();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Without a GPU the GL is Mesa's software rasteriser, whose anisotropic texture filter costs some hundred times a
    // plain mip-mapped read on ground seen at a low angle (a frame of a camera 1.7 m above the ground takes a second
    // at 160 x 120): tests get the context without that extension. A value the caller set is kept.
    setenv("MESA_EXTENSION_OVERRIDE", "-GL_EXT_texture_filter_anisotropic", 0);
}

void UseNullSoundDevice()
{
    setenv("ALSOFT_DRIVERS", "null", 1);
}

void KeepGLDriverLoaded()
{
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            const char* name = info->dlpi_name;
            if (name && (std::strstr(name, "_dri.so") || std::strstr(name, "libgallium")))
                static_cast<std::vector<std::string>*>(out)->push_back(name);
            return 0;
        },
        &drivers);
    // Opening an already loaded module with RTLD_NODELETE marks it never to be unloaded; the extra reference is
    // given back at once.
    for (const std::string& name : drivers) {
        if (void* handle = dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE))
            dlclose(handle);
    }
}

} // namespace testkit
