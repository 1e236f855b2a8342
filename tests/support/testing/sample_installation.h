#pragma once
// The sample installation written by the sample-data tool into a folder of the test's own.
#include <filesystem>

namespace testsupport {

// Runs the sample-data tool on the folder (no shell: any name is passed as it is), its
// standard output dropped; true when it ran and exited with 0.
bool writeSampleInstallation(const std::filesystem::path& folder);

// The same installation copied into the folder: the tool (seconds under the sanitizers)
// writes it once for every test program of one build of the tool, into a folder beside the
// tool named after the tool's size and time, and each call copies that. True when copied.
bool copySampleInstallation(const std::filesystem::path& folder);

// That shared folder itself (written when missing), to be read and never changed; empty when
// the tool failed.
std::filesystem::path sharedSampleInstallation();

} // namespace testsupport
