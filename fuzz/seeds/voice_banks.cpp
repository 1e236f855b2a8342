/*
 * Registers seeds for two targets. Clip indexes are built by DialogIndexBuilder from three named
 * clips, each then given one defect. Ambient schedule seeds are plain text lines.
 */
#include "tests/support/dialog_index_builder.h"
#include "tests/support/registry.h"

#include <string>

using testsupport::DialogIndexBuilder;

namespace {

// Three clips of 144, 72 and 216 bytes, each filled with its own byte value. Each call returns a
// fresh builder, so each seed's defect lands on an unmodified set.
DialogIndexBuilder clips() {
    DialogIndexBuilder b;
    b.add("mx_enttag_l.vag", std::vector<uint8_t>(144, 1))
        .add("lvl_env_1.vag", std::vector<uint8_t>(72, 2))
        .add("line_003.vag", std::vector<uint8_t>(216, 3));
    return b;
}

// Copies the characters only, with no terminating zero added.
std::vector<uint8_t> text(const std::string& s) { return {s.begin(), s.end()}; }

} // namespace

KRUX_FUZZ_SEEDS(clip_index) {
    sink.add("three_clips", clips().index());
    sink.add("empty", DialogIndexBuilder().index());
    sink.add("no_terminator", clips().noTerminator().index());
    sink.add("name_without_nul", clips().unterminatedName(1).index());
    sink.add("decreasing_offset", clips().decreasingOffset(0).index());
    sink.add("past_the_bank", clips().pastBank().index());
    sink.add("negative_offset", clips().offset(1, -1000).index());
    auto cut = clips().index();
    // Drops the last 30 bytes of the built index.
    cut.resize(cut.size() - 30);
    sink.add("cut_record", cut);
}

KRUX_FUZZ_SEEDS(ambient_schedule) {
    sink.add("one_entry", text("; the sample level\r\n10-20\r\n4\r\n2\r\namb_wind.vag\r\namb_owl.vag\r\n"
                               "amb_creak.vag\r\n"));
    sink.add("two_entries", text("5\namb_a.vag\n\n3-9\n12\namb_b.vag loud\n  amb_c.vag\n"));
    sink.add("no_nul", text("1\n0\n3\namb_a.vag"));
    std::string many;
    // Eighteen entries of four lines each: the number, the number times 20, a name and a blank
    // line. For example, entry 3 writes "3\n60\nx3.vag\n\n".
    for (int e = 0; e < 18; ++e) many += std::to_string(e) + "\n" + std::to_string(e * 20) + "\nx" + std::to_string(e) + ".vag\n\n";
    sink.add("eighteen_entries", text(many));
    // Combines over-long numbers, a negative count, INT32_MAX and names of 200 and 45 characters
    // before a short one.
    sink.add("limits", text("99999999999-99999999999\n-5\n2147483647\n" + std::string(200, 'z') + ".vag\n" +
                            std::string(45, 'n') + ".vag\nok.vag\n"));
    sink.add("negative_interval", text("-3--1\n1\namb_a.vag\n"));
    sink.add("lowest_interval", text("-99999999999\namb_a.vag\namb_b.vag\n"));
}
