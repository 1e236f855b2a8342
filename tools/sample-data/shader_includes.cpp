// Our shader include files: data/xdk/glsl/... into the installation's xdk/glsl/.
#include "tests/support/files.h"
#include "tests/support/registry.h"
#include "tests/support/shader_texts.h"

KRUX_SAMPLE_DATA(shader_includes) {
    for (auto& [path, text] : testsupport::dataIncludeFiles())
        testsupport::writeText(installFolder / path, text);
}
