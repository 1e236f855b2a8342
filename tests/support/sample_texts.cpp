#include "tests/support/sample_texts.h"

#include "tests/support/files.h"
#include "tests/support/lump_builder.h"
#include "tests/support/uni_builder.h"

#include <map>
#include <stdexcept>

namespace testsupport {

namespace {

// key -> texts in the order of sampleLanguages().
const std::map<std::string, std::vector<std::string>>& table() {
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

// The menus' texts: English, the same in every language of the sample.
const std::vector<std::pair<std::string, std::string>>& menuTexts() {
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
        {"TalkTo", "Talk to"},
        {"CannotTalk", "Not while enemies are near"},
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
        {"on", "on"},
        {"off", "off"},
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
    };
    return t;
}

const std::map<std::string, std::vector<std::string>>& keysByLump() {
    static const std::map<std::string, std::vector<std::string>> k = [] {
        std::map<std::string, std::vector<std::string>> m = {
            {"gtext", {"diskErrorMessage", "legalText", "pressStart"}},
            {"add_text", {"loadingText", "gauntletMinLeft", "gauntletSecLeft"}},
        };
        for (const auto& [key, text] : menuTexts()) m["gtext"].push_back(key);
        return m;
    }();
    return k;
}

} // namespace

const std::vector<SampleLanguage>& sampleLanguages() {
    static const std::vector<SampleLanguage> l = {
        {"", 9}, {"_ge", 7}, {"_fr", 12}, {"_sp", 10}, {"_it", 16}, {"_ja", 17}};
    return l;
}

std::string sampleText(const std::string& key, const char* suffix) {
    for (const auto& [menuKey, text] : menuTexts())
        if (menuKey == key) return text;
    const auto& langs = sampleLanguages();
    for (size_t i = 0; i < langs.size(); ++i)
        if (std::string(langs[i].suffix) == suffix) return table().at(key).at(i);
    throw std::logic_error("no sample language " + std::string(suffix));
}

const std::vector<std::string>& sampleTextKeys(const std::string& lumpBase) {
    return keysByLump().at(lumpBase);
}

std::vector<uint8_t> sampleTextLump(const std::string& lumpBase) {
    LumpBuilder lump;
    for (const SampleLanguage& l : sampleLanguages()) {
        UniBuilder uni;
        for (const std::string& key : sampleTextKeys(lumpBase)) uni.add(key, sampleText(key, l.suffix));
        lump.add(lumpBase + l.suffix + ".uni", uni.build());
    }
    return lump.build();
}

void writeSampleTexts(const std::filesystem::path& installFolder) {
    for (const char* base : {"gtext", "add_text"})
        writeFile(installFolder / "res" / (std::string(base) + ".lmp"), sampleTextLump(base));
}

} // namespace testsupport
