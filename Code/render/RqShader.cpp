#include "Code/render/RqShader.h"

#include "Code/render/GameAlloc.h"
#include "Code/render/RqHandlers.h"

// INTERIM: program build; stands in for the shader program commands (frees the sources it owns, builds nothing).
void RqExecBuildShader(RqReader& r)
{
    r.Ptr();
    GameFree(r.Ptr());
    GameFree(r.Ptr());
    r.U32();
}

// INTERIM: program select; stands in for the shader program commands (skips the uniform records).
void RqExecSelectShader(RqReader& r)
{
    r.Ptr();
    for (;;) {
        uint32_t type = r.U32();
        if (type == 8 || type > 8)
            return;
        if (type == 6) {
            uint32_t rows = r.U32();
            r.Block(static_cast<size_t>(rows) * 16);
            continue;
        }
        r.U32();
        static const uint32_t kBlockBytes[8] = {4, 8, 12, 16, 64, 64, 0, 16};
        r.Block(kBlockBytes[type]);
    }
}

// INTERIM: program delete; stands in for the shader program commands.
void RqExecDeleteShader(RqReader& r) { r.Ptr(); }

uint32_t RqShaderStringHash(const char* text)
{
    uint32_t h = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++)
        h = h * 33 + *p;
    return h + (h >> 5);
}
