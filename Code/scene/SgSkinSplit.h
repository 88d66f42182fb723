#pragma once
#include <cstdint>

struct SgStream;
struct SgSkin;

// Split data at the end of a skin record: a bone limit and the tables that group the bones per mesh, kept in one
// block (bone map: one byte per bone; mesh table: two bytes per mesh; run table: two bytes per run).

SgStream* SgSkinSplitDataStreamWrite(SgStream* stream, const SgSkin* skin);
// A mesh count of 0 or less leaves the skin as it is; a negative run count is refused.
SgStream* SgSkinSplitDataStreamRead(SgStream* stream, SgSkin* skin);
int32_t SgSkinSplitDataStreamSize(const SgSkin* skin);
// Frees the block and clears the fields.
void SgSkinSplitDataRelease(SgSkin* skin);
