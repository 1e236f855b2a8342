#pragma once
// Shader texts in the console dialect, the include files served from memory, and a
// capability view to run the shader text functions without a device.
#include "gfx/shader/shader_text.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

// The repository's data folder (holds xdk/glsl/...).
std::filesystem::path dataFolder();

// Include files from memory, keyed by the path the preprocessor asks for ("xdk/...").
class MemoryShaderFiles final : public ShaderFileSource {
public:
    void add(const std::string& path, const std::string& text);
    // Our include files "xdk/glsl/..." read from the data folder.
    void addDataIncludes();
    char* readWhole(const char* path, uint32_t* size) override;

    std::vector<std::string> reads; // every path asked for, in order
    const std::map<std::string, std::string>& files() const { return files_; }

private:
    std::map<std::string, std::string> files_;
};

// Our include files as (path under the data folder, text) pairs.
std::map<std::string, std::string> dataIncludeFiles();
// Our built-in shader files "xdk/shaders/..." as (path under the data folder, text) pairs.
std::map<std::string, std::string> dataShaderFiles();
// The game's shader texts (data/shaders/): file name at the installation root -> text.
std::map<std::string, std::string> gameShaderFiles();
// All three sets written into an installation folder, where the renderer start-up reads them.
void writeShaderFiles(const std::filesystem::path& installFolder);

// A capability view with its own storage. By default the rows a created device has on a
// desktop driver (the forced rows; row 25 off), sub-precision 24, driver version 0x7FFFFFFF,
// no multisampling, and every attribute register at its own location.
struct TestCaps {
    uint32_t flags[kShaderCapCount] = {};
    int32_t locations[kAttributeRegisterCount] = {};
    ShaderCaps caps;

    TestCaps();
    TestCaps(const TestCaps& other);
    TestCaps& operator=(const TestCaps& other);
    void set(int row, bool on) { flags[row] = on ? 1 : 0; }
    void clearLocations(); // every register unassigned (-1)
    ShaderCaps& view() { return caps; }
};

// Test caps and our include files in memory, with a text context over both (no report).
struct TestShaderContext {
    TestCaps caps;
    MemoryShaderFiles files;
    ShaderTextContext context;

    TestShaderContext() {
        files.addDataIncludes();
        context.caps = caps.view();
        context.files = &files;
    }
    TestShaderContext(const TestShaderContext&) = delete;
    TestShaderContext& operator=(const TestShaderContext&) = delete;
};

// The dialect shader set.
struct DialectShader {
    const char* name;
    const char* text;
};
const std::vector<DialectShader>& dialectShaders();
// The text of a dialect shader by name; empty when unknown.
std::string dialectShader(const char* name);

} // namespace testsupport
