#pragma once
// Lumps of the sample installation that several owners fill: each adds its entries with
// KRUX_SAMPLE_LUMP in a tools/sample-data/ file, and the sample-data step "shared_lumps"
// writes every such lump to "res/<lump>".
#include "tests/support/lump_builder.h"
#include "tests/support/registry.h"

#include <string>
#include <vector>

namespace testsupport {

struct SampleLumpPart {
    const char* lump;
    void (*fill)(LumpBuilder& lump);
};

std::vector<SampleLumpPart>& sampleLumpParts();
// The lump's bytes from every part that fills it (an empty lump when none does).
std::vector<uint8_t> buildSampleLump(const std::string& lump);

struct RegisterSampleLumpPart {
    RegisterSampleLumpPart(const char* lump, void (*fill)(LumpBuilder&)) {
        sampleLumpParts().push_back({lump, fill});
    }
};

} // namespace testsupport

// KRUX_SAMPLE_LUMP(id, "fx.lmp") { lump.add("name", bytes); }
#define KRUX_SAMPLE_LUMP(id, lumpName)                                                       \
    static void KRUX_CONCAT(lumpPart_, id)(::testsupport::LumpBuilder & lump);               \
    static ::testsupport::RegisterSampleLumpPart KRUX_CONCAT(lumpPartReg_, id)(              \
        lumpName, &KRUX_CONCAT(lumpPart_, id));                                              \
    static void KRUX_CONCAT(lumpPart_, id)(::testsupport::LumpBuilder & lump)
