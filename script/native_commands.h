#pragma once
// Handlers of the native commands, and what they share: arguments are cells,
// params[0] the argument byte count, params[k] the k-th argument; strings are data addresses
// read with readScriptString. Unless said otherwise a command returns 0.
#include "script/script_runtime.h"

#include <cstdint>

#define KRUX_NATIVE(name) int32_t name(ScriptRuntime* record, const int32_t* params)

// Threads.
KRUX_NATIVE(nativeCallScript);
KRUX_NATIVE(nativeGetScriptState);
KRUX_NATIVE(nativeCheckNewState);
KRUX_NATIVE(nativeGetTimer);
KRUX_NATIVE(nativeSetTimer);
// Game variables.
KRUX_NATIVE(nativeGetv);
KRUX_NATIVE(nativeSetv);
KRUX_NATIVE(nativeAddv);
// Story and game flow.
KRUX_NATIVE(nativePrint);
KRUX_NATIVE(nativeNewWorld);
KRUX_NATIVE(nativeGetScaledTime);
KRUX_NATIVE(nativeGetRand);
KRUX_NATIVE(nativeHidePlayers);
KRUX_NATIVE(nativeGamePaused);
KRUX_NATIVE(nativeLevelLoading);
// HUD texts and leaving the game (story/hud_commands.cpp).
KRUX_NATIVE(nativeLeaveGame);
KRUX_NATIVE(nativeSetInfo);
KRUX_NATIVE(nativeAddHelpMessage);
// The save system's requests (their handlers live with the save system).
KRUX_NATIVE(nativeSaveGame);
KRUX_NATIVE(nativeSaveDone);
KRUX_NATIVE(nativeEndGame);
KRUX_NATIVE(nativeEndGauntlet);
// Players and items (story/player_commands.cpp).
KRUX_NATIVE(nativeGetNumPlayers);
KRUX_NATIVE(nativeCheckPlayerAlive);
KRUX_NATIVE(nativeSetBestActivePlayer);
KRUX_NATIVE(nativeActivePlayerIsDwarf);
KRUX_NATIVE(nativeActivePlayerIsElf);
KRUX_NATIVE(nativeDecayPlayerLights);
KRUX_NATIVE(nativeHealPlayer);
KRUX_NATIVE(nativeGivePlayerExp);
KRUX_NATIVE(nativeActivateStore);
KRUX_NATIVE(nativeStoreRunning);
KRUX_NATIVE(nativeGivePlayerGold);
KRUX_NATIVE(nativePlayGotItemSound);
KRUX_NATIVE(nativeClearRecall);
KRUX_NATIVE(nativePlayerHasItem);
KRUX_NATIVE(nativeAddQuest);
KRUX_NATIVE(nativeRemoveQuest);
KRUX_NATIVE(nativeGivePlayerItem);

// The script camera (their handlers live with the cut scene player, story/script_camera.cpp).
KRUX_NATIVE(nativeAcquireCamera);
KRUX_NATIVE(nativeReleaseCamera);
KRUX_NATIVE(nativeForceMutexRelease);
KRUX_NATIVE(nativeSetFarClip);
KRUX_NATIVE(nativeShakeCamera);
KRUX_NATIVE(nativeSetCameraSpline);
KRUX_NATIVE(nativeSetCameraSplineT);
KRUX_NATIVE(nativeMoveCameraOnSpline);
KRUX_NATIVE(nativeSetTalkTarget);
KRUX_NATIVE(nativeMoveTalkTarget);

// Conversations (story/conversation.cpp).
KRUX_NATIVE(nativeStartDialog);
KRUX_NATIVE(nativeDialogRunning);
KRUX_NATIVE(nativeDialogWaitingAt);

// Monster slots, named objects and their animations (story/slot_commands.cpp).
KRUX_NATIVE(nativeLoadMonsterSlot);
KRUX_NATIVE(nativeLoadSlotMulti);
KRUX_NATIVE(nativeCountMonsters);
KRUX_NATIVE(nativeAcquireMonster);
KRUX_NATIVE(nativeReleaseMonster);
KRUX_NATIVE(nativeSetMonsterTarget);
KRUX_NATIVE(nativeMoveMonsterToTarget);
KRUX_NATIVE(nativePlayAnimation);
KRUX_NATIVE(nativeSetMonsterState);
KRUX_NATIVE(nativeGetMonsterState);
KRUX_NATIVE(nativeFacePlayer);
KRUX_NATIVE(nativeDeleteMonster);
KRUX_NATIVE(nativeHideMonster);
KRUX_NATIVE(nativeShowMonster);
KRUX_NATIVE(nativeHideObject);
KRUX_NATIVE(nativeShowObject);
KRUX_NATIVE(nativeSetNoCollide);
KRUX_NATIVE(nativeDeleteObjects);
KRUX_NATIVE(nativeCheckMonstersLeft);
KRUX_NATIVE(nativeAddExpandingPool);
KRUX_NATIVE(nativeStartPropAnim);
KRUX_NATIVE(nativeStopPropAnim);
KRUX_NATIVE(nativePropAnimAtEnd);
KRUX_NATIVE(nativeStartNPCAnim);
KRUX_NATIVE(nativeNPCAnimAtEnd);

// Sound, music, light and particles (story/effect_commands.cpp).
KRUX_NATIVE(nativeSound);
KRUX_NATIVE(nativeSoundSequence);
KRUX_NATIVE(nativeStartMusic);
KRUX_NATIVE(nativeLightEffect);
KRUX_NATIVE(nativeSetParticle);
KRUX_NATIVE(nativeAddParticleOnObject);

#undef KRUX_NATIVE
