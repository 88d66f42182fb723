/*
 * Keeps the writer's selection record, whose reset makes the next vertex description go out.
 */
#include "Code/render/RqBindings.h"

#include <cstring>

RqCurrentBindings gRqBindings = {{}, nullptr, nullptr, nullptr, nullptr, {}, 1};

void RqBindingsReset()
{
    std::memset(&gRqBindings, 0, sizeof(gRqBindings));
    gRqBindings.vertexSourceChanged = 1;
}
