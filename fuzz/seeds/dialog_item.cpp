/*
 * Seeds for the dialog_item target: a three-node item whose first node has two autolinks and a bye
 * choice, a 20-node chain, a two-node autolink cycle, an autolink to node 40 past the item, choice
 * counts of 13 and -1 over twelve choices, fields without a NUL, and two nodes cut 500 bytes
 * short.
 */
#include "tests/support/dialog_item_builder.h"
#include "tests/support/registry.h"

using testsupport::autolink;
using testsupport::buildDialogItem;
using testsupport::DialogNodeDesc;

KRUX_FUZZ_SEEDS(dialog_item) {
    DialogNodeDesc greet;
    greet.voice = "greet01.vag";
    greet.talk = "talk_greet.anm";
    greet.textKey = "greetText";
    greet.choices = {autolink(1, "@SLEY_Toggle"), autolink(2), {"bye", "", "", -1}};
    sink.add("three_nodes", buildDialogItem({greet, DialogNodeDesc{}, DialogNodeDesc{}}));
    sink.add("chain_of_20", buildDialogItem(testsupport::dialogChain(20)));
    DialogNodeDesc a, b;
    a.choices = {autolink(1)};
    b.choices = {autolink(0)};
    sink.add("autolink_cycle", buildDialogItem({a, b}));
    DialogNodeDesc past;
    past.choices = {autolink(40)};
    sink.add("next_past_the_item", buildDialogItem({past}));
    for (int32_t count : {13, -1}) {
        DialogNodeDesc n;
        n.choices.assign(12, autolink(0));
        n.choiceCount = count;
        sink.add("choice_count_" + std::to_string(count), buildDialogItem({n}));
    }
    DialogNodeDesc full = greet;
    full.unterminated = true;
    sink.add("fields_without_nul", buildDialogItem({full}));
    auto cut = buildDialogItem({greet, greet});
    cut.resize(cut.size() - 500);
    sink.add("cut_node", cut);
}
