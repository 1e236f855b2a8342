// A level texture file of arbitrary bytes: its first 16 bytes name the offsets of four lists,
// which a world with four present slots loads (records copied, streams decoded), then
// releases. Nothing may be read outside the file. The world's device hooks are the ones the
// renderer installs at start-up, so each record's stream is decoded; with no device, no
// texture is made of it.
#include "kot/system/bytes.h"
#include "render/world_device.h"
#include "tests/support/world_builder.h"
#include "world/world_block.h"
#include "world/world_lists.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 22)) return 0;
    installWorldDeviceHooks();
    std::vector<uint8_t> file(data, data + size);
    std::vector<testsupport::WorldListSlot> slots;
    for (int k = 0; k < 4; ++k)
        slots.push_back({size >= 16 ? int32_t(KOT::loadU32LE(data + 4 * k)) : 16, 1});
    testsupport::WorldBuilder builder;
    builder.textureLists(1, slots);
    std::vector<uint8_t> block = builder.build().bytes;
    fixUpWorld(block.data(), int32_t(block.size()));
    if (!worldFixedUp(block.data())) __builtin_trap();
    loadWorldTextureListsFrom(block.data(), file.data(), int64_t(file.size()));
    for (int32_t n = 1; n <= 4; ++n) {
        const uint8_t* list = worldTextureList(block.data(), n);
        if (list && (world::i32(list) < 0 || int64_t(world::i32(list)) * 56 > int64_t(size))) __builtin_trap();
    }
    releaseWorld(block.data());
    return 0;
}
