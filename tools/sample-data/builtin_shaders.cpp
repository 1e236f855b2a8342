// The device's built-in shader files: data/xdk/shaders/... into the installation's xdk/shaders/.
#include "tests/support/files.h"
#include "tests/support/registry.h"
#include "tests/support/shader_texts.h"

KRUX_SAMPLE_DATA(builtin_shaders) {
    for (auto& [path, text] : testsupport::dataShaderFiles())
        testsupport::writeText(installFolder / path, text);
}
