#pragma once
// Interim: the texture end of a release, until the texture code brings it.
struct TextureHeader;

void deleteDeviceTexture(TextureHeader* header, int keepObject);
