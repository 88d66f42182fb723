#pragma once

struct SgAtomic;

// INTERIM: the rotor, large-vehicle, boat and train part callbacks of the model render callbacks; until they are
// built each draws like the car callback of the same role.
SgAtomic* RenderRotor(SgAtomic* atomic);
SgAtomic* RenderRotor2(SgAtomic* atomic);
SgAtomic* RenderLargeLowDetail(SgAtomic* atomic);
SgAtomic* RenderType48Opaque(SgAtomic* atomic);
SgAtomic* RenderType48Alpha(SgAtomic* atomic);
SgAtomic* RenderType6Opaque(SgAtomic* atomic);
SgAtomic* RenderType6Alpha(SgAtomic* atomic);
SgAtomic* RenderBoatLowDetail(SgAtomic* atomic);
SgAtomic* RenderBoatOpaque(SgAtomic* atomic);
SgAtomic* RenderBoatAlpha(SgAtomic* atomic);
