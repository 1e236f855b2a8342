// Quest removal from the heroes' lists.
#include "player/quest_list.h"

#include "player/player_record.h"

#include <cstring>

void removeQuestEntry(const char* titleKey) {
    for (int p = 0; p < playerCount && p < 2; ++p) {
        PlayerRecord& r = playerRecords[p];
        const int count = r.questCount < kQuestCapacity ? r.questCount : kQuestCapacity;
        int last = -1;
        // Every matching entry is renamed "NoQuests", but only the last one found is shifted out,
        // and questCount drops by one however many matched.
        for (int i = 0; i < count; ++i) {
            QuestEntry& q = r.quests[i];
            // The comparison is bounded by the key's array size.
            if (std::strncmp(q.titleKey, titleKey, sizeof q.titleKey) != 0) continue;
            std::strcpy(q.titleKey, "NoQuests");
            std::strcpy(q.bodyKey, "NoQuests");
            last = i;
        }
        // Players without a match keep their list and count.
        if (last < 0) continue;
        r.questCount -= 1;
        for (int k = last; k < kQuestCapacity - 1; ++k) r.quests[k] = r.quests[k + 1];
    }
}
