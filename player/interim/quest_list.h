#pragma once
// Interim: quest removal until the quest list lands with its page.

// Removes the last quest of that title key from every player's list; an earlier duplicate
// stays as "NoQuests".
void removeQuestEntry(const char* titleKey);
