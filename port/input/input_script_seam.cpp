#include "port/input/input_script_seam.h"

#include "port/input/input_script.h"

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

struct ScriptRun {
    std::unique_ptr<inputscript::InputScriptPlayer> player;
    int32_t part = 0;
    int32_t frame = 0;
    std::string stopAt; // "say" texts beginning with it stop the program (empty: none)
};
ScriptRun run;

} // namespace

bool loadInputScriptFromEnvironment() {
    const char* path = std::getenv("KRUX_INPUT_SCRIPT");
    if (!path || !path[0]) return true;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "krux: input script \"%s\" cannot be read\n", path);
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
    std::optional<inputscript::InputScript> script = inputscript::InputScript::parse(text.str(), &error);
    if (!script) {
        std::fprintf(stderr, "krux: input script \"%s\": %s\n", path, error.c_str());
        return false;
    }
    run.player = std::make_unique<inputscript::InputScriptPlayer>(std::move(*script));
    run.part = 0;
    run.frame = 0;
    const char* stopAt = std::getenv("KRUX_INPUT_SCRIPT_STOP_AT");
    run.stopAt = stopAt ? stopAt : "";
    return true;
}

void playInputScriptFrame() {
    if (!run.player) return;
    const int32_t part = run.part, frame = run.frame++;
    run.player->pushEvents(part, frame);
    // Reported after the frame's events: a text may also be the milestone the next part waits for.
    for (const std::string& text : run.player->says(part, frame)) {
        reportMilestone("%s", text.c_str());
        // The watcher takes its picture of the window while every thread of ours stands still
        // (the frame before this one is presented), then continues us; a watcher late to read
        // the line still sees the frame it marks, not a later screen.
        if (!run.stopAt.empty() && text.compare(0, run.stopAt.size(), run.stopAt) == 0) {
            std::fflush(stderr);
            std::raise(SIGSTOP);
        }
    }
}

void reportMilestone(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fprintf(stderr, "krux: %s\n", text);
    if (!run.player) return;
    const std::vector<std::string>& waits = run.player->script().waits;
    if (run.part < int32_t(waits.size()) && std::string(text).find(waits[size_t(run.part)]) != std::string::npos) {
        // The part's lines not played yet are dropped, but what they let go is let go: a key
        // pressed just before the milestone (a talk's answer that releases the boss waited
        // for) would stay down, and the next press of it would never go down.
        run.player->releaseFrom(run.part, run.frame);
        ++run.part;
        run.frame = 0;
    }
}

bool inputScriptLoaded() { return run.player != nullptr; }

void endInputScript() { run = ScriptRun{}; }
