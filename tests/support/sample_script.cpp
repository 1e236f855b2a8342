/*
 * Builds the sample installation's script, dialogue, cut scene and subtitle entries. Three
 * assembly sources become script entries through assembleScript; the other entries come from their
 * builders. Each native call pushes its arguments, then their byte count at 4 per argument, and
 * the STACK after it drops every push, the count included.
 */
#include "tests/support/sample_script.h"

#include "tests/support/cut_builder.h"
#include "tests/support/dialog_item_builder.h"
#include "tests/support/script_assembler.h"
#include "tests/support/uni_builder.h"

namespace testsupport {

namespace {

// preStart stores the NOT of getv's result in firstEntry and only then sets the variable to 1.
// firstEntry is therefore 1 exactly when the variable read 0 on entry. start runs later and reads
// firstEntry rather than the variable, which preStart has already set; JZER jumps past the
// playIntro call when firstEntry is 0.
const char* const kSource = R"(
    native setv
    native callScript
    native getTimer
    native startDialog
    native getv
    string bartender "Gorm"
    string bartenderItem "gorm.dlg"
    string firstVisit "mineCampVirgin"
    string torch "torchFlicker"
    string intro "=intro"
    string introCall "playIntro"
    data firstEntry 0
    public preStart
    PROC
    PUSH.C firstVisit
    PUSH.C 4
    SYSREQ.C getv
    STACK 8
    NOT
    STOR.pri firstEntry
    PUSH.C 1
    PUSH.C firstVisit
    PUSH.C 8
    SYSREQ.C setv
    STACK 12
    ZERO.pri
    RETN
    public start
    PROC
    PUSH.C 1
    PUSH.C torch
    PUSH.C 8
    SYSREQ.C callScript
    STACK 12
    LOAD.pri firstEntry
    JZER visited
    PUSH.C 0
    PUSH.C introCall
    PUSH.C 8
    SYSREQ.C callScript
    STACK 12
    visited:
    CONST.pri -1
    RETN
    public playIntro
    PROC
    PUSH.C 0
    PUSH.C intro
    PUSH.C 8
    SYSREQ.C callScript
    STACK 12
    ZERO.pri
    RETN
    public torchFlicker
    PROC
    PUSH.C 0
    SYSREQ.C getTimer
    STACK 4
    RETN
    public talkGorm
    PROC
    PUSH.C 0
    PUSH.C bartenderItem
    PUSH.C bartender
    PUSH.C 12
    SYSREQ.C startDialog
    STACK 16
    CONST.pri -1
    RETN
)";

// giveExp passes one argument, 3500, so its byte count is 4 and STACK drops 8. start calls
// activateStore with no arguments, so only the count 0 is pushed and popped.
const char* const kTavernSource = R"(
    native activateStore
    native givePlayerExp
    public start
    PROC
    PUSH.C 0
    SYSREQ.C activateStore
    STACK 4
    CONST.pri -1
    RETN
    public giveExp
    PROC
    PUSH.C 3500
    PUSH.C 4
    SYSREQ.C givePlayerExp
    STACK 8
    ZERO.pri
    RETN
)";

// armHero makes two givePlayerItem calls, each with the value 1 and an item name string: two
// arguments, count 8, STACK 12.
const char* const kCellarSource = R"(
    native givePlayerItem
    string blade "longsword+1+fire"
    string shield "woodenshield"
    public armHero
    PROC
    PUSH.C 1
    PUSH.C blade
    PUSH.C 8
    SYSREQ.C givePlayerItem
    STACK 12
    PUSH.C 1
    PUSH.C shield
    PUSH.C 8
    SYSREQ.C givePlayerItem
    STACK 12
    ZERO.pri
    RETN
)";

} // namespace

// Only the assembled entry is kept; the rest of assembleScript's result is dropped.
std::vector<uint8_t> cellarLevelScript() { return assembleScript(kCellarSource).entry; }

std::vector<uint8_t> sampleLevelScript() { return assembleScript(kSource).entry; }

std::vector<uint8_t> sampleBartenderDialog() {
    return buildDialogItem({{"", "", "sampleGormHello", {{"sampleGormBye", "", "", -1}}}});
}

std::vector<uint8_t> tavernShopScript() { return assembleScript(kTavernSource).entry; }

std::vector<uint8_t> sampleIntroCut() {
    CutBuilder cut;
    // The timed steps fall at 0.5, 1.5 and 2.5, so the last command comes two seconds after the
    // first camera step.
    cut.flags(0x06)
        .subtitles("intro1")
        .actor("Player", 0, 0, 0, 0, 1)
        .camera(0.5f, 0, 300, -300, 250)
        .camera(0.5f, 3, 0)
        .command(0.5f, 0)
        .camera(1.5f, 0, -300, -300, 250)
        .command(1.5f, 0)
        .command(2.5f, 1);
    return cut.build();
}

std::vector<uint8_t> sampleCutTexts() {
    // The keys must match the subtitle block the cut scene names, "intro1", for its lines to be
    // found.
    return UniBuilder().add("intro1", "The mine camp lies quiet.").add("intro2", "Too quiet.").build();
}

} // namespace testsupport
