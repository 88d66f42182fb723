#pragma once
#include <cstddef>
#include <cstdint>

class CAtomicModelDef;
class CDamageableModelDef;
struct SgAtomic;
struct SgStream;

// Model files: scene streams of one or more clump chunks. Atomic models take the atomics out of the clump; clump,
// ped, weapon and vehicle models keep the clump (or one merged from several). Every failure answers 0; the streamer
// then removes and re-requests the model.

// 1 when the definition ended with an atomic, else 0.
int32_t LoadAtomicModel(SgStream* stream, int32_t modelId);
// 1 when a clump was read and given to the definition, else 0.
int32_t LoadClumpModel(SgStream* stream, int32_t modelId);
// The remainder of a clump split over two reads: 1 when it was read and given to the definition, else 0.
int32_t LoadModelSecondHalf(SgStream* stream, int32_t modelId);

// While installed, textures the scene library cannot find are looked up in the texture database "txd" (made active
// for it). Removing puts the previous find hook back.
void InstallTxdFallbackLookup();
void RemoveTxdFallbackLookup();

// Node-name suffix rules of model files: "_dam" marks the damaged atomic of a damageable model; an underscore, the
// letter l (either case) and the digit 0 mark a level-0 node. Both are stripped to give the base name.
// Writes the base name into `outBase` (cut to `baseSize` - 1 characters) and answers whether the node is the damaged
// one.
bool SplitNodeName(const char* name, char* outBase, size_t baseSize);

// Gives the definition the atomic, as the damageable one's damaged atomic when damaged; the atomic it held before is
// freed (with its frame).
void GiveModelAtomic(CAtomicModelDef* def, CDamageableModelDef* damageable, SgAtomic* atomic, bool damaged);
