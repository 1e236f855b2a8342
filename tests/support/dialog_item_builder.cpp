/*
 * Writes dialog nodes back to back as fixed 1092-byte records (32 + 32 + 16 + 4 + 12 × 84),
 * filling unused choice slots with zeros. It also builds simple chains of autolinked nodes.
 */
#include "tests/support/dialog_item_builder.h"

#include "tests/support/byte_writer.h"

namespace testsupport {

namespace {

void field(ByteWriter& w, const std::string& text, size_t n, bool unterminated) {
    if (!unterminated) {
        w.fixedText(text, n);
        return;
    }
    // Unterminated fields copy the text cut to n bytes and pad the rest with 'x', so no NUL
    // appears unless the text holds one.
    for (size_t i = 0; i < n; ++i) w.u8(uint8_t(i < text.size() ? text[i] : 'x'));
}

} // namespace

std::vector<uint8_t> buildDialogItem(const std::vector<DialogNodeDesc>& nodes) {
    ByteWriter w;
    for (const DialogNodeDesc& n : nodes) {
        field(w, n.voice, 32, n.unterminated);
        field(w, n.talk, 32, n.unterminated);
        field(w, n.textKey, 16, n.unterminated);
        // Only the first 12 choices fit. The stored count is that written number unless
        // choiceCount overrides it, so the count may disagree with the filled slots.
        const size_t written = n.choices.size() < 12 ? n.choices.size() : 12;
        w.i32(n.choiceCount ? *n.choiceCount : int32_t(written));
        for (size_t i = 0; i < 12; ++i) {
            if (i >= written) {
                w.zeros(84);
                continue;
            }
            const DialogChoiceDesc& c = n.choices[i];
            field(w, c.key, 16, n.unterminated);
            field(w, c.condition, 32, n.unterminated);
            field(w, c.action, 32, n.unterminated);
            w.i32(c.next);
        }
    }
    return w.data();
}

std::vector<DialogNodeDesc> dialogChain(int n) {
    // A negative n gives an empty chain. For n = 3, line0 and line1 autolink to 1 and 2, and line2
    // offers "bye" with next −1.
    std::vector<DialogNodeDesc> nodes(size_t(n > 0 ? n : 0));
    for (int i = 0; i < n; ++i) {
        nodes[size_t(i)].textKey = "line" + std::to_string(i);
        if (i + 1 < n)
            nodes[size_t(i)].choices.push_back(autolink(i + 1));
        else
            nodes[size_t(i)].choices.push_back({"bye", "", "", -1});
    }
    return nodes;
}

} // namespace testsupport
