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

const std::map<std::string, std::vector<std::string>>& keysByLump() {
    static const std::map<std::string, std::vector<std::string>> k = {
        {"gtext", {"diskErrorMessage", "legalText", "pressStart"}},
        {"add_text", {"loadingText", "gauntletMinLeft", "gauntletSecLeft"}},
    };
    return k;
}

} // namespace

const std::vector<SampleLanguage>& sampleLanguages() {
    static const std::vector<SampleLanguage> l = {
        {"", 9}, {"_ge", 7}, {"_fr", 12}, {"_sp", 10}, {"_it", 16}, {"_ja", 17}};
    return l;
}

std::string sampleText(const std::string& key, const char* suffix) {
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
