#pragma once
// A temporary installation holding our include and built-in shader files.
#include "tests/support/shader_texts.h"
#include "tests/support/testing/temp_install.h"

struct DataInstall : testsupport::TempInstall {
    DataInstall() {
        for (auto& [path, text] : testsupport::dataIncludeFiles()) writeInstallText(path, text);
        for (auto& [path, text] : testsupport::dataShaderFiles()) writeInstallText(path, text);
    }
};
