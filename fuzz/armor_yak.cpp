// An "armor.yak" of arbitrary bytes: its first 4,096 bytes become the index the start-up reads,
// and armour pieces of every slot kind are streamed from it for each hero class, plain and
// enchanted, until each has arrived or been refused. Reads, fix-ups and the slots' buffers
// must stay inside what the file and the slots hold; no request may stay open.
#include "engine/disc/disc_reader.h"
#include "fuzz/support/scratch_folder.h"
#include "player/armor_stream.h"
#include "player/item_values.h"
#include "player/items.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    // The data folder; no device: models get no buffers and textures none.
    fuzzsupport::enterScratchFolder("krux-fuzz-armor");
    computeItemTypeValues();
    {
        std::ofstream out("res/armor.yak", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    std::memset(equipmentModelBuffer, 0, sizeof equipmentModelBuffer);
    if (size) std::memcpy(equipmentModelBuffer, data, size < sizeof equipmentModelBuffer ? size : sizeof equipmentModelBuffer);
    resetDiscReader();
    resetArmorStreaming();
    const char* const pieces[] = {"leatherhelmet", "leatherboots+1", "chaingloves", "hplatemail+2"};
    for (int heroClass = 0; heroClass < 4; ++heroClass)
        for (const char* descriptor : pieces) {
            ItemInstance item{};
            parseItemDescriptor(descriptor, &item);
            const int kind = armorSlotKindOf(itemTypeOf(&item)->kind);
            bool done = false;
            for (int frame = 0; frame < 4 && !done; ++frame) {
                const uint8_t *model = nullptr, *texture = nullptr;
                done = streamArmorModel(heroClass, &item, armorStreamSlot(heroClass & 1, kind), &model, &texture);
                ArmorStreamSlot* slot = armorStreamSlot(heroClass & 1, kind);
                if (model && (model != slot->buffer || texture < model || texture >= model + slot->capacity))
                    __builtin_trap();
                pollDisc(0);
            }
            if (!done) __builtin_trap(); // a request that never ends would hold a level change
        }
    resetArmorStreaming();
    resetDiscReader();
    return 0;
}
