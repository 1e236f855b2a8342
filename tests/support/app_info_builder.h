#pragma once
// The application information file "kotappinfo": a first line, then the title lines.
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

enum class LineEnd { Cr, Lf, CrLf, None };

// firstLine, then each line, every one followed by the line end (None: nothing between).
std::vector<uint8_t> appInfoFile(const std::string& firstLine, const std::vector<std::string>& lines,
                                 LineEnd end);

} // namespace testsupport
