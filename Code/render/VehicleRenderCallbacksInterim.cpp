#include "Code/render/VehicleRenderCallbacksInterim.h"

#include "Code/render/ModelRenderCallbacks.h"

// INTERIM: drawn as a car alpha part.
SgAtomic* RenderRotor(SgAtomic* atomic) { return RenderVehicleAlpha(atomic); }
// INTERIM: drawn as a car alpha part.
SgAtomic* RenderRotor2(SgAtomic* atomic) { return RenderVehicleAlpha(atomic); }
// INTERIM: drawn as a car low-detail part.
SgAtomic* RenderLargeLowDetail(SgAtomic* atomic) { return RenderVehicleLowDetail(atomic); }
// INTERIM: drawn as a car opaque part.
SgAtomic* RenderType48Opaque(SgAtomic* atomic) { return RenderVehicleOpaque(atomic); }
// INTERIM: drawn as a car alpha part.
SgAtomic* RenderType48Alpha(SgAtomic* atomic) { return RenderVehicleAlpha(atomic); }
// INTERIM: drawn as a car opaque part.
SgAtomic* RenderType6Opaque(SgAtomic* atomic) { return RenderVehicleOpaque(atomic); }
// INTERIM: drawn as a car alpha part.
SgAtomic* RenderType6Alpha(SgAtomic* atomic) { return RenderVehicleAlpha(atomic); }
// INTERIM: drawn as a car low-detail part.
SgAtomic* RenderBoatLowDetail(SgAtomic* atomic) { return RenderVehicleLowDetail(atomic); }
// INTERIM: drawn as a car opaque part.
SgAtomic* RenderBoatOpaque(SgAtomic* atomic) { return RenderVehicleOpaque(atomic); }
// INTERIM: drawn as a car alpha part.
SgAtomic* RenderBoatAlpha(SgAtomic* atomic) { return RenderVehicleAlpha(atomic); }
