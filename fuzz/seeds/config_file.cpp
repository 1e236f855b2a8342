/*
 * Seeds for the config_file target: the default image, one with odd values (key binding 300, a NaN
 * music volume, progress flags 7), one with a bad checksum, 256 zero bytes and the default image
 * one byte short.
 */
#include "tests/support/config_file_builder.h"
#include "tests/support/registry.h"

#include <cmath>

using namespace testsupport;

KRUX_FUZZ_SEEDS(config_file) {
    sink.add("defaults", buildConfigImage());
    ConfigImage odd;
    odd.keyBindings[2] = 300;
    odd.musicVolume = NAN;
    odd.progressFlags = 7;
    sink.add("bad_values", buildConfigImage(odd));
    ConfigImage damaged;
    damaged.badChecksum = true;
    sink.add("bad_checksum", buildConfigImage(damaged));
    sink.add("zeros", std::vector<uint8_t>(256, 0));
    auto shortFile = buildConfigImage();
    shortFile.pop_back();
    sink.add("short", shortFile);
}
