/*
 * Forwards the world block's device work to hooks the renderer places in worldDeviceHooks, so each
 * call does nothing, and each create returns null, while its hook is unset. releaseWorldListImage
 * undoes setUpWorldListImage by erasing the texture and palette handles registered on the record,
 * releasing what each erase returns, then zeroing both words.
 */
#include "world/world_device.h"

#include "port/pointer_handle_map.h"
#include "world/world_block.h"

WorldDeviceHooks worldDeviceHooks;

void* createWorldVertexBuffer(const uint8_t* bytes, uint32_t byteCount) {
    return worldDeviceHooks.createVertexBuffer ? worldDeviceHooks.createVertexBuffer(bytes, byteCount) : nullptr;
}

void* createWorldIndexBuffer(const uint8_t* indices, uint32_t count) {
    return worldDeviceHooks.createIndexBuffer ? worldDeviceHooks.createIndexBuffer(indices, count) : nullptr;
}

void releaseWorldBuffer(void* resource) {
    if (worldDeviceHooks.releaseBuffer) worldDeviceHooks.releaseBuffer(resource);
}

void setUpWorldListImage(uint8_t* record, const uint8_t* file, size_t fileSize, size_t recordAt) {
    if (worldDeviceHooks.setUpListImage) worldDeviceHooks.setUpListImage(record, file, fileSize, recordAt);
}

void finishWorldListImages() {
    if (worldDeviceHooks.finishListImages) worldDeviceHooks.finishListImages();
}

void releaseWorldListImage(uint8_t* record) {
    // Only what the set-up registered on the record goes back.
    releaseWorldBuffer(erasePointerHandle(record + TextureList::TextureHandle, HandleKind::Texture));
    releaseWorldBuffer(erasePointerHandle(record + TextureList::PaletteHandle, HandleKind::Palette));
    // The words are zeroed only after both erases, since each erase is given the word's place in
    // the record.
    world::put32(record + TextureList::TextureHandle, 0);
    world::put32(record + TextureList::PaletteHandle, 0);
}
