#pragma once
// The heroes' asset tables, one per class: the class lump, hair, body, the death clip, the
// second idles and nine clips for each of the six weapon styles (the dwarf adds his whirlwind
// and quake). The style clip entry names follow one pattern, "<style>_<clip>.anm" (the drow
// hero's own clips are "morvan_<clip>.anm" in every style); the test lumps are built from the
// same table.
#include "objects/game_object.h"
#include "player/player_record.h"

#include <cstdint>

inline constexpr int kWeaponStyles = 6;
inline constexpr int kStyleClips = 9;
// Rows of every class's table; the dwarf's has two more (whirlwind 66, quake 67).
inline constexpr int kHeroAssetRows = 66;
inline constexpr int kDwarfAssetRows = 68;
inline constexpr int kHeroHairRow = 1;
inline constexpr int kHeroHairTextureRow = 2;
inline constexpr int kHeroBodyTextureRow = 4;
inline constexpr int kHeroPeacefulIdleRow = 8;
inline constexpr int kDwarfWhirlwindRow = 66;
inline constexpr int kDwarfQuakeRow = 67;

// The table of a class (clamped to 0..3), ended by a null row; its data fill in when an
// object binds it.
AssetTableRow* heroAssetTable(int heroClass);
// Rows of that table before its null row.
int heroAssetRowCount(int heroClass);
// The entry name of clip k (0 idle, 1 walk, 2 jog, 3 sprint, 4 jump, 5 cast, 6 attack
// sequence, 7 hit reaction, 8 block) of a weapon style for a class; null out of range.
const char* heroStyleClipName(int heroClass, int style, int clip);
