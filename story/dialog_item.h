#pragma once
// Dialog items: an item of the level lump holding an array of 1092-byte dialog nodes, each with
// its voice clip, talking clip and text key and up to 12 choices of 84 bytes (text key or
// "autolink", condition and action strings, next node). The item is level data: every node
// index is checked against the item's size, a choice count outside 0..12 counts as 0 and
// every fixed-size name is read within its field (a field without a NUL is cut at its size).
#include <cstddef>
#include <cstdint>

inline constexpr size_t kDialogNodeBytes = 1092;
inline constexpr size_t kDialogChoiceBytes = 84;
inline constexpr int32_t kDialogMaxChoices = 12;
// Nodes shown together: the entered node and those reached from it by autolinks.
inline constexpr int32_t kDialogChainMax = 16;
// The next node that ends the conversation.
inline constexpr int32_t kDialogEnd = -1;

struct DialogChoiceView {
    char key[17];        // text key, or "autolink"
    char condition[33];  // action string; empty: always passes
    char action[33];     // action string run when taken
    int32_t next;        // next node, kDialogEnd to end
    bool isAutolink() const;
};

struct DialogNodeView {
    char voice[33];      // clip of the level's clip index; empty: none
    char talk[33];       // talking clip; empty: none
    char textKey[17];
    int32_t choiceCount; // 0..12
    DialogChoiceView choices[kDialogMaxChoices];
};

class DialogItem {
public:
    DialogItem() = default;
    DialogItem(const uint8_t* data, size_t size) : data_(data), size_(data ? size : 0) {}

    int32_t nodeCount() const { return int32_t(size_ / kDialogNodeBytes); }
    bool hasNode(int32_t index) const { return index >= 0 && index < nodeCount(); }
    // Reads node `index`; false (out untouched) when it lies outside the item.
    bool node(int32_t index, DialogNodeView* out) const;

private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

// Runs an action string as a condition or a choice's action, outside any script thread (the
// thread that may be running is put back afterwards). An empty string passes (1).
int32_t runDialogAction(const char* action);

// What runs conditions and actions: runDialogAction, or a stand-in that runs nothing.
using DialogActionRunner = int32_t (*)(const char* action);

// The node the first passing "autolink" choice of node `index` leads to (conditions run; the
// actions too when runActions), or kDialogEnd when none passes or the node lies outside.
int32_t runAutolinks(const DialogItem& item, int32_t index, bool runActions,
                     DialogActionRunner run = runDialogAction);

// The chain from `start`: start, then each node reached by runAutolinks without actions, at
// most kDialogChainMax nodes; the walk stops at a node outside the item or already in the
// chain (an autolink cycle). Returns the count written to out.
int32_t walkDialogChain(const DialogItem& item, int32_t start, int32_t* out,
                        DialogActionRunner run = runDialogAction);
