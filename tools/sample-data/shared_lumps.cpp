// Writes every lump that several sample-data parts fill (see tests/support/sample_lumps.h).
#include "tests/support/files.h"
#include "tests/support/sample_lumps.h"

#include <set>
#include <string>

KRUX_SAMPLE_DATA(shared_lumps) {
    std::set<std::string> lumps;
    for (const auto& part : testsupport::sampleLumpParts()) lumps.insert(part.lump);
    for (const auto& lump : lumps)
        testsupport::writeFile(installFolder / "res" / lump, testsupport::buildSampleLump(lump));
}
