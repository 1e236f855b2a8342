/*
 * Defines the story flags; the script camera rotation starts as the identity and no abandon hook
 * is installed.
 */
#include "play/story_flags.h"

uint8_t cutScenePlaying = 0;
uint8_t cutSceneInput = 0;
int32_t letterboxExtra = 0;
uint8_t cutCameraActive = 0;
int32_t scriptOwnsCamera = 0;
Matrix33 scriptCameraRotation = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
void (*abandonCutSceneHook)() = nullptr;
