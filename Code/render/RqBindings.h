#pragma once
#include <cstdint>

class RqTexture;
struct RqTarget;
struct RqVertexBuffer;
struct RqIndexBuffer;
struct RqVertexState;

// What the writer thread last selected, so that repeated selections append nothing. Writer thread only.
struct RqCurrentBindings {
    RqTexture* currentTexture[4];
    RqTarget* currentTarget;
    RqVertexBuffer* currentVertexBuffer;
    RqVertexState* currentVertexState;
    RqIndexBuffer* currentIndexBuffer;
    uint8_t lastVertexDescription[140];
    uint8_t vertexSourceChanged;
};

extern RqCurrentBindings gRqBindings;

// Back to the start state (nothing selected, vertex source changed); used when a queue starts.
void RqBindingsReset();
