#pragma once
// The sample installation written by the sample-data tool into a folder of the test's own.
#include <filesystem>

namespace testsupport {

// Runs the sample-data tool on the folder (no shell: any name is passed as it is), its
// standard output dropped; true when it ran and exited with 0.
bool writeSampleInstallation(const std::filesystem::path& folder);

} // namespace testsupport
