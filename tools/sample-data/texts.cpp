// The text lumps in the six languages.
#include "tests/support/registry.h"
#include "tests/support/sample_texts.h"

KRUX_SAMPLE_DATA(texts) { testsupport::writeSampleTexts(installFolder); }
