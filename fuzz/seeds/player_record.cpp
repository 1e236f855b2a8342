/*
 * Seeds the player record fuzzer with one resetAndKit image for each class 0 to 3, every damaged
 * image from the support library, and a class-1 image cut one byte short.
 */
#include "tests/support/player_record_builder.h"
#include "tests/support/registry.h"

KRUX_FUZZ_SEEDS(player_record) {
    for (int c = 0; c < 4; ++c)
        sink.add("class" + std::to_string(c),
                 testsupport::PlayerRecordBuilder::resetAndKit(c).bytes());
    for (auto& [name, bytes] : testsupport::damagedPlayerRecordImages()) sink.add(name, bytes);
    auto shortImage = testsupport::PlayerRecordBuilder::resetAndKit(1).bytes();
    shortImage.resize(shortImage.size() - 1);
    sink.add("short", shortImage);
}
