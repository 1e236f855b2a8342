/*
 * Gathers lump parts registered during static initialisation and builds a lump from every part
 * naming it, in registration order.
 */
#include "tests/support/sample_lumps.h"


namespace testsupport {

std::vector<SampleLumpPart>& sampleLumpParts() {
    // A function-local static is built on first use, so registrations made by other files' static
    // initialisers find it ready.
    static std::vector<SampleLumpPart> parts;
    return parts;
}

std::vector<uint8_t> buildSampleLump(const std::string& lump) {
    LumpBuilder b;
    for (const auto& part : sampleLumpParts())
        if (lump == part.lump) part.fill(b);
    return b.build();
}

} // namespace testsupport

