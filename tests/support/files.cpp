/*
 * Whole-file I/O helpers: writes replace a file's contents and throw on failure, while reads
 * report failure only as an empty vector.
 */
#include "tests/support/files.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testsupport {

void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream failed, so this one check covers both opening and writing.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

void writeText(const std::filesystem::path& path, const std::string& text) {
    writeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<uint8_t> readFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // An existing empty file also gives an empty vector, so callers cannot tell it from an
    // unreadable one.
    if (!in) return {};
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

} // namespace testsupport
