#include "tests/support/dialog_item_builder.h"
#include "tests/support/registry.h"

#include <algorithm>

using testsupport::autolink;
using testsupport::buildDialogItem;
using testsupport::DialogNodeDesc;

namespace {

// The fuzz target's two control bytes (start node + 1; option bits, conversations less one at
// bit 2, the speaker of conversation i at bit 4 + i), then the item.
// A prefix and a number ("c3"): built by appending, which g++ 12 does not misread as an
// overlapping copy.
std::string numbered(const char* prefix, int number) {
    std::string name = prefix;
    name += std::to_string(number);
    return name;
}

std::vector<uint8_t> withControls(uint8_t start, uint8_t options, std::vector<uint8_t> item) {
    std::vector<uint8_t> out(item.size() + 2);
    out[0] = start;
    out[1] = options;
    std::copy(item.begin(), item.end(), out.begin() + 2);
    return out;
}

} // namespace

KRUX_FUZZ_SEEDS(conversation) {
    DialogNodeDesc greet{"v_greet", "talk_greet.anm", "greetText",
                         {autolink(2, "@SLEY_Toggle"), autolink(1), {"bye", "", "#SLEY_MetOnce", -1}}};
    DialogNodeDesc second{"v_second", "", "secondText", {{"again", "", "", 0}, {"bye", "", "", -1}}};
    const auto three = buildDialogItem({greet, second, DialogNodeDesc{}});
    sink.add("three_nodes", withControls(1, 0, three));
    sink.add("three_nodes_text_and_driver", withControls(1, 3, three));
    sink.add("start_outside", withControls(9, 0, three));
    // The longest chain the target's input holds: 15 nodes joined by autolinks.
    sink.add("chain_of_15", withControls(1, 2, buildDialogItem(testsupport::dialogChain(15))));
    // Speakers in turn, first, second, first (and second again), with a running driver: each
    // change unloads the dialog lump from beneath the shop lump while talking clips are copied.
    sink.add("speakers_a_b_a", withControls(1, 2 | 2 << 2 | 0b010 << 4, three));
    sink.add("speakers_b_a_b_a", withControls(1, 3 | 3 << 2 | 0b0101 << 4, three));
    DialogNodeDesc a{"", "", "a", {autolink(1)}}, b{"", "", "b", {autolink(0)}};
    sink.add("autolink_cycle", withControls(1, 0, buildDialogItem({a, b})));
    DialogNodeDesc tall{"", "", "t", {}};
    for (int i = 0; i < 12; ++i) tall.choices.push_back({numbered("c", i), "", "", i % 2 ? -1 : 0});
    sink.add("twelve_choices", withControls(1, 1, buildDialogItem({tall})));
    for (int32_t count : {13, -1}) {
        DialogNodeDesc n = tall;
        n.choiceCount = count;
        sink.add(numbered("choice_count_", count), withControls(1, 0, buildDialogItem({n})));
    }
    DialogNodeDesc full = greet;
    full.unterminated = true;
    sink.add("fields_without_nul", withControls(1, 2, buildDialogItem({full, second})));
    auto cut = buildDialogItem({greet, second});
    cut.resize(cut.size() - 500);
    sink.add("cut_node", withControls(1, 0, cut));
}
