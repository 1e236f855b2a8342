#pragma once
// Small file helpers for builders, tests and tools.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// Writes bytes to path, creating parent folders. Throws std::runtime_error on failure.
void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
void writeText(const std::filesystem::path& path, const std::string& text);
// Reads a whole file; an empty vector when it cannot be read.
std::vector<uint8_t> readFileBytes(const std::filesystem::path& path);

} // namespace testsupport
