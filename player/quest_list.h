#pragma once
// The heroes' quest lists: removal by title key (scripts, bosses, the level loader). The quest
// page that shows a list is part of the hero screens (player/hero_sheet.h).

// Removes the last quest of that title key from every player's list; later quests move up
// one entry, and an earlier duplicate stays in its place reading "NoQuests".
void removeQuestEntry(const char* titleKey);
