// The README's controls table against the default bindings: each row's keys are built from the
// default key of its actions (by the game's own key names) and the mouse buttons and keys the
// pad builder reads directly, so a binding changed without the README fails here.
#include "frontend/hud.h"
#include "frontend/key_prompts.h"
#include "input/pad_state.h"
#include "save/config_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#ifndef KRUX_README_PATH
#error "KRUX_README_PATH names the repository's README.md"
#endif

namespace {

std::string trim(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// The rows of the first table under "## Controls": action -> keys.
std::map<std::string, std::string> readmeControls(std::vector<std::string>* order) {
    std::ifstream in(KRUX_README_PATH);
    EXPECT_TRUE(in) << "cannot read " << KRUX_README_PATH;
    std::map<std::string, std::string> rows;
    std::string line;
    bool inSection = false, inTable = false;
    int tableLine = 0;
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0) {
            if (inSection) break;
            inSection = line == "## Controls";
            continue;
        }
        if (!inSection) continue;
        if (line.rfind("|", 0) != 0) {
            if (inTable) break;
            continue;
        }
        inTable = true;
        if (tableLine++ < 2) continue; // the header and its separator
        std::vector<std::string> cells;
        std::stringstream cellStream(line.substr(1));
        std::string cell;
        while (std::getline(cellStream, cell, '|')) cells.push_back(trim(cell));
        EXPECT_EQ(cells.size(), 2u) << "a controls row is \"| action | keys |\": " << line;
        if (cells.size() < 2) continue;
        EXPECT_FALSE(rows.count(cells[0])) << "row \"" << cells[0] << "\" twice";
        rows[cells[0]] = cells[1];
        order->push_back(cells[0]);
    }
    return rows;
}

// The default key of an action, by its name in the key name table. The pad builder's own
// defaults and the configuration's (copied into it when play starts) must agree.
std::string key(int action) {
    resetPadBindings();
    EXPECT_EQ(padKeyBindings[action], kDefaultKeyBindings[action])
        << "the pad builder's and the configuration's default for action " << action << " differ";
    return keyName(kDefaultKeyBindings[action]);
}

std::string keys(std::initializer_list<int> actions) {
    std::string out;
    for (int action : actions) out += (out.empty() ? "" : ", ") + key(action);
    return out;
}

TEST(ReadmeControlsTest, TheTableNamesTheDefaultBindings) {
    // Keys the pad builder reads directly rather than through a binding.
    const std::string leftMouse = keyName(kKeyLeftMouse), rightMouse = keyName(kKeyRightMouse);
    const std::map<std::string, std::string> expected = {
        {"move forward, back, left, right",
         keys({ActMoveForward, ActMoveBack, ActMoveLeft, ActMoveRight})},
        {"walk towards the pointer", "hold " + rightMouse},
        {"turn the camera left, right", keys({ActCamLeft, ActCamRight})},
        {"attack (the hero turns to the pointer)", key(ActAttack)},
        {"cast the selected spell", "hold " + key(ActMagic) + " and click " + leftMouse},
        {"spell up, down", keys({ActSpellUp, ActSpellDown})},
        {"spell up, down with the wheel",
         std::string(keyName(kKeyWheelUp)) + ", " + keyName(kKeyWheelDown)},
        {"block (held)", key(ActBlock)},
        {"jump", key(ActJump)},
        {"use (chests, levers, crystals, people)", key(ActAction)},
        {"health potion, mana potion", keys({ActHealth, ActMana})},
        {"weapon sets", keys({ActWeapon1, ActWeapon2})},
        {"inventory", key(ActInventory)},
        {"level-up screen (once a level is gained)", keyName(kLevelUpKey)},
        {"automap", key(ActAutomap)},
        {"pause menu", key(ActPause)},
        {"menu rows", keys({ActMenuUp, ActMenuDown, ActMenuLeft, ActMenuRight})},
        {"accept in menus", key(ActAccept)},
        {"back in menus", key(ActBack)},
    };
    std::vector<std::string> order;
    const std::map<std::string, std::string> readme = readmeControls(&order);
    ASSERT_FALSE(readme.empty()) << "no controls table under \"## Controls\" in README.md";
    for (const auto& [action, want] : expected) {
        const auto row = readme.find(action);
        if (row == readme.end()) {
            ADD_FAILURE() << "README.md's controls table lacks \"| " << action << " | " << want
                          << " |\"";
            continue;
        }
        EXPECT_EQ(row->second, want) << "README.md's controls row \"" << action << "\"";
    }
    for (const std::string& action : order)
        EXPECT_TRUE(expected.count(action))
            << "README.md's controls row \"" << action << "\" is checked against no binding";
}

// Every bindable action is in the table, so that a new action cannot go unlisted.
TEST(ReadmeControlsTest, EveryBindableActionHasARow) {
    static_assert(kPadActionCount == kKeyBindingCount);
    // The table's rows above name these actions; ActionNameTable keeps the same order.
    const int listed[] = {ActMoveForward, ActMoveBack, ActMoveLeft, ActMoveRight, ActCamLeft,
                          ActCamRight,    ActAttack,   ActMagic,    ActSpellUp,   ActSpellDown,
                          ActBlock,       ActJump,     ActAction,   ActHealth,    ActMana,
                          ActWeapon1,     ActWeapon2,  ActInventory, ActAutomap,  ActPause,
                          ActMenuUp,      ActMenuDown, ActMenuLeft, ActMenuRight, ActAccept,
                          ActBack};
    bool seen[kPadActionCount] = {};
    for (int action : listed) seen[action] = true;
    for (int action = 0; action < kPadActionCount; ++action)
        EXPECT_TRUE(seen[action]) << "action \"" << ActionNameTable[action]
                                  << "\" has no row in README.md's controls table";
}

} // namespace
