// Dialog items over arbitrary bytes: every node the item admits reads with its names
// terminated within their fields and a choice count of 0..12; autolinks and chain walks from
// any start stay within the item and end (at most 16 nodes, no node twice).
#include "story/dialog_item.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    const DialogItem item(bytes.empty() ? nullptr : bytes.data(), bytes.size());
    if (size_t(item.nodeCount()) * kDialogNodeBytes > size) std::abort();
    DialogNodeView v;
    for (int32_t i = -1; i <= item.nodeCount(); ++i) {
        const bool inside = i >= 0 && i < item.nodeCount();
        if (item.node(i, &v) != inside) std::abort();
        if (!inside) continue;
        if (v.choiceCount < 0 || v.choiceCount > kDialogMaxChoices) std::abort();
        if (std::strlen(v.voice) > 32 || std::strlen(v.talk) > 32 || std::strlen(v.textKey) > 16)
            std::abort();
        // Conditions are not run here (an action string may load lumps or start a cut scene):
        // odd-length conditions pass, so both branches are walked.
        int32_t chain[kDialogChainMax];
        const int32_t n = walkDialogChain(item, i, chain, [](const char* condition) {
            return int32_t(std::strlen(condition) & 1);
        });
        if (n < 1 || n > kDialogChainMax) std::abort();
        for (int32_t a = 0; a < n; ++a) {
            if (!item.hasNode(chain[a])) std::abort();
            for (int32_t b = 0; b < a; ++b)
                if (chain[a] == chain[b]) std::abort();
        }
    }
    return 0;
}
