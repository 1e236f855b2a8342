#pragma once
// Dialog items: arrays of 1092-byte dialog nodes {voice[32], talk[32], text key[16], int32
// choice count, 12 choices of 84 bytes {key[16], condition[32], action[32], int32 next}}.
// Knobs damage single nodes for the bounds tests.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct DialogChoiceDesc {
    std::string key;        // "autolink" for a link followed without asking
    std::string condition;  // empty: always passes
    std::string action;
    int32_t next = -1;
};

struct DialogNodeDesc {
    std::string voice;
    std::string talk;
    std::string textKey;
    std::vector<DialogChoiceDesc> choices;  // at most 12 are written
    // Damage: the stored choice count (13, -1, ...) in place of the number of choices.
    std::optional<int32_t> choiceCount{};
    // Damage: every name field filled to its full size with no NUL (the text padded with 'x').
    bool unterminated = false;
};

// Autolink helpers.
inline DialogChoiceDesc autolink(int32_t next, std::string condition = {}, std::string action = {}) {
    return DialogChoiceDesc{"autolink", std::move(condition), std::move(action), next};
}

std::vector<uint8_t> buildDialogItem(const std::vector<DialogNodeDesc>& nodes);

// A chain of n nodes, each autolinking to the next; the last offers one choice that ends.
std::vector<DialogNodeDesc> dialogChain(int n);

} // namespace testsupport
