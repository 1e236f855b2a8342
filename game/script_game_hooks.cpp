// What the action strings ask of the heroes' records and the HUD.
#include "game/script_game_hooks.h"

#include "player/player_hooks.h"
#include "player/player_record.h"
#include "script/action_string.h"

void installScriptGameHooks() {
    scriptGameHooks.livingPlayers = countLivingPlayers;
    scriptGameHooks.showHudMessage = showHudMessage;
    scriptGameHooks.keyboardMouseActive = keyboardMouseActive;
}
