/*
 * Each list is a function-local static, built on first call, so registrations run during any
 * file's static initialization find it constructed.
 */
#include "tests/support/registry.h"

namespace testsupport {

std::vector<SeedWriter>& seedWriters() {
    static std::vector<SeedWriter> writers;
    return writers;
}

std::vector<SampleStep>& sampleSteps() {
    static std::vector<SampleStep> steps;
    return steps;
}

} // namespace testsupport
