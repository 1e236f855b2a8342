/*
 * Joins the first line and each title line, every one followed by the chosen ending, into bytes.
 */
#include "tests/support/app_info_builder.h"

namespace testsupport {

std::vector<uint8_t> appInfoFile(const std::string& firstLine, const std::vector<std::string>& lines,
                                 LineEnd end) {
    // None puts nothing between lines.
    const char* ending = end == LineEnd::Cr ? "\r" : end == LineEnd::Lf ? "\n" : end == LineEnd::CrLf ? "\r\n" : "";
    std::string text = firstLine + ending;
    for (const std::string& line : lines) text += line + ending;
    return std::vector<uint8_t>(text.begin(), text.end());
}

} // namespace testsupport
