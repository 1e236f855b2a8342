/*
 * Produces the sample installation's text lumps: every text key resolves to one string per
 * language, and each lump holds one .uni entry per language. Keys of the fixed table carry a real
 * translation for each language. Keys of the menu, item and screen lists hold English only, and
 * other languages get that English text with the language's name inserted after any leading
 * blanks. keysByLump decides which keys go into which lump base and rejects a key that appears
 * twice in one lump. sampleTextLump walks languages in sampleLanguages order and keys in
 * keysByLump order, and writeSampleTexts writes the two lumps under res.
 */
#include "tests/support/sample_texts.h"

#include "tests/support/files.h"
#include "tests/support/lump_builder.h"
#include "tests/support/sample_screen_texts.h"
#include "tests/support/uni_builder.h"

#include <map>
#include <stdexcept>

namespace testsupport {

namespace {

// key -> texts in the order of sampleLanguages().
const std::map<std::string, std::vector<std::string>>& table() {
    // Each row must hold one text per entry of sampleLanguages, in the same order, because
    // sampleText indexes a row by the language's position. A shorter row makes that lookup throw
    // std::out_of_range. Texts holding %d or %% are format strings and are stored as written.
    static const std::map<std::string, std::vector<std::string>> t = {
        {"diskErrorMessage",
         {"The data could not be read. Check the installation folder.",
          "Die Daten konnten nicht gelesen werden. Bitte den Installationsordner prüfen.",
          "Les données sont illisibles. Vérifiez le dossier d'installation.",
          "No se pudieron leer los datos. Revisa la carpeta de instalación.",
          "Impossibile leggere i dati. Controlla la cartella di installazione.",
          "データを読み込めません。インストール先を確認してください。"}},
        {"legalText",
         {"Sample data for krux. Not the game's own data.",
          "Beispieldaten für krux. Nicht die Daten des Spiels.",
          "Données d'exemple pour krux. Pas les données du jeu.",
          "Datos de ejemplo para krux. No son los datos del juego.",
          "Dati di esempio per krux. Non sono i dati del gioco.",
          "krux のサンプルデータです。ゲーム本来のデータではありません。"}},
        {"pressStart",
         {"Press start", "Start drücken", "Appuyez sur start", "Pulsa start", "Premi start",
          "スタートを押してください"}},
        {"gauntletMinLeft",
         {"%d minutes left", "Noch %d Minuten", "Encore %d minutes", "Quedan %d minutos",
          "Mancano %d minuti", "残り %d 分"}},
        {"gauntletSecLeft",
         {"%d seconds left", "Noch %d Sekunden", "Encore %d secondes", "Quedan %d segundos",
          "Mancano %d secondi", "残り %d 秒"}},
        {"loadingText",
         {"Loading %d%%", "Laden %d%%", "Chargement %d%%", "Cargando %d%%", "Caricamento %d%%",
          "読み込み中 %d%%"}},
    };
    return t;
}

// The menus' texts and every text the game looks up while the sample is played (prompts,
// messages, the save browser, the inventory, item names): English; each other language holds
// the same text with the language's name in front, so a wrong language is seen at once.
const std::vector<std::pair<std::string, std::string>>& menuTexts() {
    // sampleText finds keys here by linear search, and the first list holding a key wins. Every
    // key here goes into the "gtext" lump, so it must not repeat any other key of that lump, the
    // table's gtext keys included; keysByLump throws on a repeat the first time it runs. Equal
    // texts under different keys are allowed, as with the two drow refusals.
    static const std::vector<std::pair<std::string, std::string>> t = {
        {"menu_startnewgame", "Start new game"},
        {"menu_loadsavedgame", "Load saved game"},
        {"menu_options", "Options"},
        {"menu_credits", "Credits"},
        {"menu_quittodesktop", "Quit to desktop"},
        {"menu_oneplayer", "One player"},
        {"menu_twoplayer", "Two players"},
        {"menu_tutorial", "Tutorial"},
        {"menu_gauntlet", "Gauntlet"},
        {"menu_back", "Back"},
        {"menu_easy", "Easy"},
        {"menu_normal", "Normal"},
        {"menu_hard", "Hard"},
        {"menu_extreme", "Extreme"},
        {"menu_archer", "Archer"},
        {"menu_fighter", "Fighter"},
        {"menu_sorceress", "Sorceress"},
        {"menu_music", "Music"},
        {"menu_sfx", "Effects"},
        {"menu_controls", "Controls"},
        {"menu_vibration", "Vibration"},
        {"menu_showdialog", "Show dialogue"},
        {"menu_subtitles", "Subtitles"},
        {"menu_damagedisplay", "Damage numbers"},
        {"menu_playerone", "Player one"},
        {"menu_playertwo", "Player two"},
        {"menu_keyboard", "Keyboard"},
        {"menu_controller", "Controller"},
        {"menu_ui", "Menu keys"},
        {"menu_game", "Game keys"},
        {"menu_defaults", "Defaults"},
        {"menu_returntogame", "Return to game"},
        {"menu_loadgame", "Load game"},
        {"menu_recall", "Recall"},
        {"menu_option", "Options"},
        {"menu_changeplayers", "Change heroes"},
        {"menu_exittomenu", "Exit to menu"},
        {"menu_levelwarp", "Level list"},
        {"menu_invulnerability", "Invulnerable"},
        {"menu_bright", "Brightness"},
        {"menu_player1", "Player one"},
        {"menu_player2", "Player two"},
        {"c_attack", "Attack"},
        {"c_jump", "Jump"},
        {"c_block", "Block"},
        {"c_health", "Health potion"},
        {"c_mana", "Mana potion"},
        {"c_automap", "Map"},
        {"c_magic", "Cast"},
        {"c_magic2", "Cast"},
        {"c_action", "Use"},
        {"TalkTo", " Talk to"},
        {"CannotTalk", "Not while enemies are near"},
        {"Zuvarev", "Zuvarev"},
        {"Eldrith", "Eldrith"},
        {"Roderora", "Roderora"},
        {"eldrithHail", "So, another one comes to die in my arena."},
        {"eldrithFight", "Fight me"},
        {"roderoraHail", "You dig too deep, little one. These tunnels are mine."},
        {"roderoraFight", "Then fight me"},
        {"sampleGormHello", "Welcome, traveller. The tunnels are restless tonight."},
        {"sampleGormBye", "Farewell"},
        {"c_spellUp", "Next spell"},
        {"c_spellDown", "Previous spell"},
        {"c_weapon1", "Weapon one"},
        {"c_weapon2", "Weapon two"},
        {"c_inventory", "Inventory"},
        {"c_pause", "Pause"},
        {"c_moveForward", "Forward"},
        {"c_moveBack", "Backward"},
        {"c_moveLeft", "Left"},
        {"c_moveRight", "Right"},
        {"c_camLeft", "Camera left"},
        {"c_camRight", "Camera right"},
        {"c_up", "Up"},
        {"c_down", "Down"},
        {"c_left", "Left"},
        {"c_right", "Right"},
        {"c_accept", "Accept"},
        {"c_back", "Back"},
        // An on/off row reads its text, ":" and this text: the blank is the text's own.
        {"on", " on"},
        {"off", " off"},
        {"Accept", "%c Accept"},
        {"Back", "%c Back"},
        {"XSelectExit", "%c Select  %c Save and exit"},
        {"XSelectBack", "%c Select  %c Back"},
        {"XSelectDefaultsExit", "%c Change  %c Defaults  %c Exit"},
        {"PlayerConfiguration", "Player %d controls"},
        {"newConfigButton", "Press the new button for"},
        {"cstatic_move", "Move"},
        {"cstatic_inventory", "Inventory"},
        {"cstatic_camera", "Camera"},
        {"cstatic_pause", "Pause"},
        {"exitToMenuMsg", "Leave the game for the main menu?"},
        {"yes", "Yes"},
        {"no", "No"},
        {"ErrorCannotRecall", "You cannot recall now."},
        {"ErrorCannotRecallDead", "The dead cannot recall."},
        {"ErrorNoRecallTarget", "There is nowhere to recall to."},
        {"ErrorNoRecallAllowed", "Recall does not work here."},
        {"ErrorNoSafeTarget", "No safe place to recall to yet."},
        {"ErrorNoRecallCharges", "You have no recall potion."},
        {"MemcardDeath", "Your party has fallen"},
        {"MemcardDeathMorvan", "%c Try again  %c Main menu"},
        {"MemcardDeath1Post", "%c Continue from a save  %c Main menu"},
        {"MemcardDeath1Post2", "Enter: continue from a save  Esc: main menu"},
        {"MemcardLoad", "Load a game"},
        {"MemcardInsaneMode", "Insane mode"},
        {"InsaneInfo1", "Your heroes keep their levels and abilities"},
        {"InsaneInfo2", "and start again with fresh equipment."},
        {"MemcardContinueBack", "%c Continue  %c Back"},
        {"MemcardInsaneModeFormatted", "Choose a save with %d heroes"},
        {"XLoadError", "Load error"},
        {"MemcardCantLoad", "The save could not be loaded."},
        {"MemcardContinue", "%c Continue"},
        // In play: the use prompts, the info box and the HUD's messages. A use prompt follows
        // the use button's glyph directly: its text brings the blank between them.
        {"OpenChest", " Open the chest"},
        {"PickUpGold", " Pick up %d gold"},
        {"PickUp", " Pick up"},
        {"SaveGame", " Save the game"},
        {"SaveInactive", "The crystal is dark: no saving here now."},
        {"OpenDoor", " Open the door"},
        {"DoorLocked", "The door is locked."},
        {"PullLever", " Pull the lever"},
        {"PushLever", " Push the lever"},
        {"FlipSwitch", " Flip the switch"},
        {"SearchWeaponRack", " Search the weapon rack"},
        {"Ignite", " Light the fuse"},
        {"PlayerIndex", "P%d"},
        {"ErrorBlocking", "Not while blocking."},
        {"LevelUpMessage2", "You have gained a level! Open the level-up screen to raise your hero."},
        {"LevelUpMessage3", "You have gained a level! Press L to raise your hero."},
        {"HelpfulHint", "Hint"},
        {"TutRecallUseBody", "A recall potion takes you back to town: drink it from the pause menu."},
        {"Affirmation", "Go on"},
        {"dialogMore", "More..."},
        // Saving and loading.
        {"MemcardSave", "Save game"},
        {"MemcardSaveGood", "Game saved."},
        {"MemcardProgress1", "Saving. Do not close the game."},
        {"MemcardChangePlayers", "Change heroes"},
        {"XHardDisk", "Hard disk"},
        {"XUnusable", "Unusable"},
        {"XLoadingMessage2a", "Reading the saved games."},
        {"XLoadingMessage2b", "Please wait."},
        {"XLoadingDelete", "Deleting the saved game. Please wait."},
        {"X50kFree", "More than 50,000 blocks free"},
        {"XBlocksFree", "%d blocks free"},
        {"MemcardNoDevice", "No place to save to"},
        {"MemcardPickDeviceRevised", "Choose where to save"},
        {"MemcardPickMemoryUnit", "Choose a memory unit"},
        {"MemcardBack", "%c Back"},
        {"MemcardSelectBack", "%c Select  %c Back"},
        {"MemcardSelectDeleteBack", "%c Select  %c Delete  %c Back"},
        {"XMemcardDeleteBack", "%c Delete  %c Back"},
        {"XSelectStartBack2", "%c Select  %c Back"},
        {"AcceptExit2", "%c Accept  %c Back"},
        {"MemcardNewSave", "New saved game"},
        {"MemcardCreateNewExport2", "New exported hero"},
        {"XCorruptedName", "Damaged save"},
        {"XBadSave", "This saved game is damaged and cannot be loaded."},
        {"MemcardNoPlayer", "No heroes to bring in"},
        {"MemcardNoSave", "No saved games"},
        {"XMore", "More "},
        {"MemcardSaveTime", "Play time"},
        {"MemcardSaveStarted", "Started"},
        {"MemcardSavePlayers", "Heroes"},
        {"MemcardDifficulty", "Difficulty"},
        {"MemcardBrowseHours", ":  %d hour%s %d minute%s"},
        {"MemcardBrowseMinutes", ":  %d minute%s"},
        {"MemcardDifficultyEasy", ":  Easy"},
        {"MemcardDifficultyNormal", ":  Normal"},
        {"MemcardDifficultyHard", ":  Hard"},
        {"MemcardDifficultyExtreme", ":  Extreme"},
        {"ImportHuman", "Archer"},
        {"ImportElf", "Sorceress"},
        {"ImportDwarf", "Fighter"},
        {"ImportMorvan", "Drow"},
        {"town", "The sample yard"},
        {"cellar", "The sample cellar"},
        {"MemcardConfirmOverwrite2", "Save over saved game %d?"},
        {"MemcardConfirmOverwriteExport2", "Export over hero %d?"},
        {"MemcardConfirmLoad", "Load saved game %d? Progress since the last save is lost."},
        {"MemcardConfirmDelete", "Delete this saved game?"},
        {"MemcardDeleteSlot", "Saved game %d is deleted for good."},
        {"MemcardDeleteExport2", "Exported hero %d is deleted for good."},
        {"XCantSaveHD", "The hard disk is too full to save."},
        {"XCantSaveMemoryCard", "The memory unit is too full to save."},
        {"MemcardCantCreateNew", "%d more blocks are needed."},
        {"XCantCreateNew2", "Free some room to make a new save."},
        {"XCantCreatePlayer", "Free some room to export the hero."},
        {"TooManySaves2", "There are too many saved games. Delete one first."},
        {"XDeleteError1", "The saved game could not be deleted."},
        {"XDeleteError2", "Check the per-user folder."},
        {"XSaveError", "Save error"},
        {"XSaveErrorAll", "The game could not be saved."},
        {"XSaveConfigTitle", "Settings"},
        {"XSaveConfigBody", "Your settings have been saved."},
        {"XGauntletSaveTitle", "Gauntlet"},
        {"XGauntletSaveBody", "The gauntlet cannot be saved."},
        {"MemcardNoMorvan1", "This save holds a drow hero,"},
        {"MemcardNoMorvan2", "who is not free to play yet."},
        {"InsaneWrongPlayerCount1", "This save holds one hero;"},
        {"InsaneWrongPlayerCount2", "This save holds two heroes;"},
        {"InsaneWrongPlayerCount3", "the party's heroes will change."},
        {"MemcardNeedControllerRevised", "Two heroes need two controllers."},
        {"MemcardError", "Storage error"},
        {"MemcardExport", "Export a hero"},
        {"MemcardExportComplete", "The hero was exported."},
        // The inventory and the character sheet.
        {"EquipDropBack", "%c Equip  %c Drop  %c Back"},
        {"UnequipDropBack", "%c Take off  %c Drop  %c Back"},
        {"AcceptExit", "%c Accept  %c Exit"},
        {"BuyBack", "%c Buy  %c Back"},
        {"SellBack", "%c Sell  %c Back"},
        {"Choose", "%c Choose"},
        {"ChooseDone", "%c Choose  %c Done"},
        {"Player1Enter", "Player one: press Enter to join"},
        {"Player2Enter", "Player two: press Enter to join"},
        {"NoWeapons", "No weapons"},
        {"NoArmor", "No armour"},
        {"NoMagic", "No magic items"},
        {"NoQuests", "No quests yet"},
        {"AreYouSure", "Are you sure?"},
        {"CantDropTitle", "Cannot drop"},
        {"CantDrop", "This cannot be dropped here."},
        {"CantHoldTitle", "Too heavy"},
        {"CantHold", "You cannot carry any more."},
        {"CantBuyTitle", "Not enough gold"},
        {"CantBuy", "You cannot afford that."},
        {"CantSellTitle", "Cannot sell"},
        {"DrowNoSell", "The drow will not part with it."},
        {"DrowNoDrop", "The drow will not part with it."},
        {"DrowNoEquip", "The drow keeps her own blades."},
        {"ElfNoBigTitle", "Too big"},
        {"ElfNoBigBody", "This is too big for the sorceress."},
        {"Buy", "Buy"},
        {"Sell", "Sell"},
        {"PressEnterShop", "Press Enter to shop"},
        {"WaitingForPlayer", "Waiting for player %d"},
        {"StatLevelDescription", "Level %s"},
        {"StatExperience", "Experience"},
        {"StatNextLevel", "Next level"},
        {"StatHealth", "Health"},
        {"StatEnergy", "Energy"},
        {"StatArmor", "Armour"},
        {"StatBaseAttack", "Attack"},
        {"StatDamage", "Damage"},
        {"StatStrength", "Strength"},
        {"StatIntelligence", "Intelligence"},
        {"StatWisdom", "Wisdom"},
        {"StatDexterity", "Dexterity"},
        {"StatConstitution", "Constitution"},
        {"StatCharisma", "Charisma"},
        {"LevelUp", "Level up"},
        {"SpellEnergyFloat", "%f energy a second"},
        {"SpellEnergyInt", "%d energy"},
    };
    return t;
}

// Item nouns ("<type>_name") and the words of item names, English.
const std::vector<std::pair<std::string, std::string>>& itemTexts() {
    // Built once by an immediately invoked lambda. Each noun's key is its type with "_name"
    // appended: {"longsword", "long sword"} becomes ("longsword_name", "long sword").
    static const std::vector<std::pair<std::string, std::string>> t = [] {
        const std::pair<const char*, const char*> nouns[] = {
            {"shortbow", "short bow"}, {"arrows", "arrows"}, {"club", "club"}, {"dagger", "dagger"},
            {"staff", "staff"}, {"morningstar", "morning star"}, {"warhammer", "war hammer"},
            {"handaxe", "hand axe"}, {"battleaxe", "battle axe"}, {"greataxe", "great axe"},
            {"shortsword", "short sword"}, {"longsword", "long sword"}, {"scimitar", "scimitar"},
            {"bastardsword", "bastard sword"}, {"greatsword", "great sword"}, {"onyxsword", "onyx sword"},
            {"halberd", "halberd"}, {"spear", "spear"}, {"icing", "Icing"}, {"twinkle", "Twinkle"},
            {"ltMace", "light mace"},
            {"woodenshield", "wooden shield"}, {"steelshield", "steel shield"},
            {"clothesbody", "clothes"}, {"clothesboots", "shoes"}, {"clothesgloves", "gloves"},
            {"paddedarmor", "padded armour"}, {"paddedboots", "padded boots"},
            {"paddedgloves", "padded gloves"}, {"paddedhelmet", "padded cap"},
            {"leatherarmor", "leather armour"}, {"leatherboots", "leather boots"},
            {"leathergloves", "leather gloves"}, {"leatherhelmet", "leather cap"},
            {"sleatherarmor", "studded leather armour"}, {"sleatherboots", "studded leather boots"},
            {"sleathergloves", "studded leather gloves"}, {"sleatherhelmet", "studded leather cap"},
            {"scalemail", "scale mail"}, {"scaleboots", "scale boots"}, {"scalegloves", "scale gloves"},
            {"scalehelmet", "scale helmet"}, {"chainmail", "chain mail"}, {"chainboots", "chain boots"},
            {"chaingloves", "chain gloves"}, {"chainhelmet", "chain helmet"},
            {"hplatemail", "half plate"}, {"hplateboots", "half plate boots"},
            {"hplategloves", "half plate gauntlets"}, {"hplatehelmet", "half plate helmet"},
            {"platemail", "plate mail"}, {"plateboots", "plate boots"}, {"plategloves", "gauntlets"},
            {"platehelmet", "plate helmet"},
            // A spell scroll's noun is also the name of its spell's feat (the level-up screen).
            {"burninghands", "Burning hands"}, {"frostmere", "Cone of cold"},
            {"circleofprotection", "Circle of protection"}, {"meteorswarm", "Meteor swarm"},
            {"curelightwounds", "Cure light wounds"}, {"fireball", "Fireball"},
            {"acidarrow", "Acid arrow"}, {"magicmissile", "Magic missile"},
            {"leshealingpotion", "small healing potion"},
            {"healingpotion", "healing potion"}, {"exhealingpotion", "large healing potion"},
            {"lesrejuvpotion", "small mana potion"}, {"rejuvpotion", "mana potion"},
            {"exrejuvpotion", "large mana potion"}, {"ring", "ring"}, {"amulet", "amulet"},
            {"recallpotion", "recall potion"}, {"gemred", "ruby"}, {"gemgreen", "emerald"},
            {"gemblue", "sapphire"}, {"gemwhite", "diamond"}, {"morvanchain", "drow chain mail"},
        };
        std::vector<std::pair<std::string, std::string>> v;
        for (const auto& [type, noun] : nouns) v.emplace_back(std::string(type) + "_name", noun);
        // The word keys already carry their "it_" prefix and are stored as keys without change.
        const std::pair<const char*, const char*> words[] = {
            {"it_keen", "keen"}, {"it_elven", "elven"}, {"it_jeweled", "jewelled"},
            {"it_flaming", "flaming"}, {"it_flameburst", "flame burst"}, {"it_frost", "frost"},
            {"it_frostburst", "frost burst"}, {"it_shock", "shock"}, {"it_shockburst", "shock burst"},
            {"it_wounding", "wounding"}, {"it_serrated", "serrated"}, {"it_spiked", "spiked"},
            {"it_fine", "fine"}, {"it_rusty", "rusty"}, {"it_worn", "worn"},
            {"it_masterwork", "masterwork"}, {"it_adamantine", "adamantine"}, {"it_oak", "oak"},
            {"it_mithral", "mithral"}, {"it_darkwood", "darkwood"}, {"it_speed", "of speed"},
            {"it_superhaste", "of haste"}, {"it_disruption", "of disruption"},
            {"it_defense", "of defence"}, {"it_protection", "of protection"},
            {"it_dexterity", "of dexterity"}, {"it_constitution", "of constitution"},
            {"it_strength", "of strength"}, {"it_intellect", "of intellect"},
            {"it_health", "of health"}, {"it_mana", "of mana"},
        };
        for (const auto& [key, word] : words) v.emplace_back(key, word);
        return v;
    }();
    return t;
}

const std::map<std::string, std::vector<std::string>>& keysByLump() {
    // Built once from the table's explicit keys and all three English lists. Every list key is
    // added to "gtext", so "add_text" holds only the three keys named here.
    static const std::map<std::string, std::vector<std::string>> k = [] {
        std::map<std::string, std::vector<std::string>> m = {
            {"gtext", {"diskErrorMessage", "legalText", "pressStart"}},
            {"add_text", {"loadingText", "gauntletMinLeft", "gauntletSecLeft"}},
        };
        // Appending keeps each list's order, and that order becomes the entry order of every .uni
        // written for the lump.
        for (const auto& [key, text] : menuTexts()) m["gtext"].push_back(key);
        for (const auto& [key, text] : itemTexts()) m["gtext"].push_back(key);
        for (const auto& [key, text] : sampleScreenTexts()) m["gtext"].push_back(key);
        // One text per key: a second one would hide the first in the game's table.
        for (const auto& [lump, keys] : m)
            for (size_t i = 0; i < keys.size(); ++i)
                for (size_t j = i + 1; j < keys.size(); ++j)
                    if (keys[i] == keys[j]) throw std::logic_error("sample text \"" + keys[i] + "\" twice");
        // Reached only when no lump repeats a key. If the check throws, the static stays
        // uninitialised, and the next call rebuilds the map and checks again.
        return m;
    }();
    return k;
}

} // namespace

// A language's position here is the index into each table row, so this order and the rows' order
// must agree. The empty suffix takes the English texts, as both the table's first column and the
// empty prefix in sampleText show.
const std::vector<SampleLanguage>& sampleLanguages() {
    static const std::vector<SampleLanguage> l = {
        {"", 9}, {"_ge", 7}, {"_fr", 12}, {"_sp", 10}, {"_it", 16}, {"_ja", 17}};
    return l;
}

// Keys of the three lists come first: the first list holding the key decides, and the suffix only
// picks the prefix. Any other key falls through to the table, where the language's position in
// sampleLanguages picks the text. An unknown suffix throws std::logic_error; a known suffix with a
// key in no list and not in the table throws std::out_of_range.
std::string sampleText(const std::string& key, const char* suffix) {
    // Must cover every suffix of sampleLanguages, or a list key asked for in a missing language
    // throws below.
    const std::pair<const char*, const char*> prefixes[] = {
        {"", ""}, {"_ge", "German: "}, {"_fr", "French: "}, {"_sp", "Spanish: "}, {"_it", "Italian: "}, {"_ja", "Japanese: "}};
    for (const auto* list : {&menuTexts(), &itemTexts(), &sampleScreenTexts()})
        for (const auto& [englishKey, text] : *list) {
            if (englishKey != key) continue;
            // Leading blanks stay in front, where the screen expects them.
            const size_t blanks = text.find_first_not_of(' ') == std::string::npos ? 0 : text.find_first_not_of(' ');
            // For "OpenChest" in "_ge", the first non-blank is at 1, so the result is " German:
            // Open the chest", with the blank kept in front of the prefix. An empty or all-blank
            // text counts 0 blanks, so the prefix goes first.
            for (const auto& [languageSuffix, prefix] : prefixes)
                if (std::string(languageSuffix) == suffix) return text.substr(0, blanks) + prefix + text.substr(blanks);
            // Reached only for a list key whose suffix has no prefix entry; the search stops at
            // the first matching key, so later lists are not tried.
            throw std::logic_error("no sample language " + std::string(suffix));
        }
    const auto& langs = sampleLanguages();
    // Table keys only: i is the language's position, which matches the column order of the rows.
    for (size_t i = 0; i < langs.size(); ++i)
        if (std::string(langs[i].suffix) == suffix) return table().at(key).at(i);
    throw std::logic_error("no sample language " + std::string(suffix));
}

// Only "gtext" and "add_text" exist; any other base throws std::out_of_range from at().
const std::vector<std::string>& sampleTextKeys(const std::string& lumpBase) {
    return keysByLump().at(lumpBase);
}

// Writes one entry per language, named base plus suffix plus ".uni": for "gtext" these run from
// "gtext.uni" and "gtext_ge.uni" through "gtext_ja.uni", six in all. Each entry holds every key of
// the base.
std::vector<uint8_t> sampleTextLump(const std::string& lumpBase) {
    LumpBuilder lump;
    for (const SampleLanguage& l : sampleLanguages()) {
        UniBuilder uni;
        // sampleText throws for a key with no text in this language, so a short table row or a
        // missing prefix stops the build here rather than writing a partial lump.
        for (const std::string& key : sampleTextKeys(lumpBase)) uni.add(key, sampleText(key, l.suffix));
        lump.add(lumpBase + l.suffix + ".uni", uni.build());
    }
    return lump.build();
}

// Writes res/gtext.lmp and res/add_text.lmp under the installation folder; these are the only two
// bases keysByLump knows.
void writeSampleTexts(const std::filesystem::path& installFolder) {
    for (const char* base : {"gtext", "add_text"})
        writeFile(installFolder / "res" / (std::string(base) + ".lmp"), sampleTextLump(base));
}

} // namespace testsupport
