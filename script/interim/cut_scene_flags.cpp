// Interim: the cut scene player's flags until cut scene playback lands.
#include "script/interim/cut_scene_flags.h"

#include "play/pause.h"
#include "script/interim/conversation.h"

uint8_t cutScenePlaying = 0;
int32_t letterboxExtra = 0;
uint8_t cutSceneInput = 0;

void dialogDemon() {}
void cutFrame() {}

namespace {
const bool storyTestSet = (setStoryRunningTest(storyHoldsScreen), true);
} // namespace
