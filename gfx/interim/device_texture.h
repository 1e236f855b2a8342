#pragma once
// Interim: the least form of the texture device object until the texture code brings its own.
#include "gfx/resource.h"

struct DeviceTexture : DeviceObject {};
