/*
 * Decodes dialog nodes from the item's raw bytes into DialogNodeView copies and follows their
 * autolink choices. node() reads one 1092-byte node field by field at fixed offsets. runAutolinks
 * picks the first autolink whose condition passes, and walkDialogChain repeats runAutolinks
 * without actions to collect the nodes shown together. Conditions and actions go through a
 * DialogActionRunner, which by default is runDialogAction.
 */
#include "story/dialog_item.h"

#include "kot/system/bytes.h"
#include "script/action_string.h"
#include "script/script_threads.h"

#include <cstring>

namespace {

// Copies a fixed field of n bytes: up to its first NUL, at most n characters.
template <size_t N>
void readField(const uint8_t* at, size_t n, char (&out)[N]) {
    static_assert(N >= 1);
    size_t len = 0;
    while (len < n && len + 1 < N && at[len] != 0) ++len;
    std::memcpy(out, at, len);
    out[len] = 0;
}

} // namespace

bool DialogChoiceView::isAutolink() const { return std::strcmp(key, "autolink") == 0; }

bool DialogItem::node(int32_t index, DialogNodeView* out) const {
    if (!out || !hasNode(index)) return false;
    // hasNode has already checked index below size / 1092, so all 1092 bytes of this node lie
    // inside the item.
    const uint8_t* n = data_ + size_t(index) * kDialogNodeBytes;
    readField(n + 0, 32, out->voice);
    readField(n + 32, 32, out->talk);
    readField(n + 64, 16, out->textKey);
    // Voice, talk and text key fill bytes 0 to 79, the count sits at 80, and the choices follow
    // from 84, 84 bytes each.
    const int32_t count = int32_t(KOT::loadU32LE(n + 80));
    // A count outside 0..12 reads as no choices (the node offers "Affirmation").
    out->choiceCount = count >= 0 && count <= kDialogMaxChoices ? count : 0;
    for (int32_t i = 0; i < out->choiceCount; ++i) {
        const uint8_t* c = n + 84 + size_t(i) * kDialogChoiceBytes;
        DialogChoiceView& v = out->choices[i];
        readField(c + 0, 16, v.key);
        readField(c + 16, 32, v.condition);
        readField(c + 48, 32, v.action);
        // A choice holds its key at 0, condition at 16, action at 48 and next at 80. next is
        // copied unchecked, and callers test it with hasNode.
        v.next = int32_t(KOT::loadU32LE(c + 80));
    }
    return true;
}

int32_t runDialogAction(const char* action) {
    if (!action || !action[0]) return 1;
    const int32_t thread = currentThreadIndex;
    currentThreadIndex = -1;
    const int32_t r = runActionString(currentScript, action, 0, nullptr);
    currentThreadIndex = thread;
    return r;
}

int32_t runAutolinks(const DialogItem& item, int32_t index, bool runActions,
                     DialogActionRunner run) {
    DialogNodeView node;
    if (!item.node(index, &node)) return kDialogEnd;
    for (int32_t i = 0; i < node.choiceCount; ++i) {
        const DialogChoiceView& c = node.choices[i];
        if (!c.isAutolink()) continue;
        // A condition returning 0 skips the choice, while an empty condition passes without
        // calling run.
        if (c.condition[0] && run(c.condition) == 0) continue;
        if (runActions && c.action[0]) run(c.action);
        // Only the first passing autolink is taken, and later ones are never tried.
        return c.next;
    }
    return kDialogEnd;
}

int32_t walkDialogChain(const DialogItem& item, int32_t start, int32_t* out,
                        DialogActionRunner run) {
    int32_t count = 0;
    // The walk also stops at 16 nodes, so out needs room for kDialogChainMax entries.
    for (int32_t at = start; item.hasNode(at) && count < kDialogChainMax;
         at = runAutolinks(item, at, false, run)) {
        // A node already in out ends the walk before it is written twice, so a cycle A, B, A
        // yields count 2.
        for (int32_t k = 0; k < count; ++k)
            if (out[k] == at) return count;
        out[count++] = at;
    }
    return count;
}
