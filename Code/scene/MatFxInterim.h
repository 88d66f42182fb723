#pragma once

struct SgMaterial;
struct SgMatrix;

// INTERIM: the material-effects module's UV-transform effect; nothing draws UV transforms yet, so the matrices are
// not stored.
inline void SgMatFxSetUVTransformMatrices(SgMaterial*, SgMatrix*, SgMatrix*) {}
