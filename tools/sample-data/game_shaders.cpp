// The game's shader texts: data/shaders/* into the installation root ("d:\skin.xvu" ...).
#include "tests/support/files.h"
#include "tests/support/registry.h"
#include "tests/support/shader_texts.h"

KRUX_SAMPLE_DATA(game_shaders) {
    for (auto& [name, text] : testsupport::gameShaderFiles())
        testsupport::writeText(installFolder / name, text);
}
