// "tweekvalues.h": the tweak values the sample's pictures and figures need (the stage cameras).
#include "tests/support/files.h"
#include "tests/support/registry.h"
#include "tests/support/sample_tweaks.h"

#include <string>
#include <vector>

KRUX_SAMPLE_DATA(tweak_values) {
    const std::string text = testsupport::sampleTweakValues();
    testsupport::writeFile(installFolder / "tweekvalues.h", std::vector<uint8_t>(text.begin(), text.end()));
}
