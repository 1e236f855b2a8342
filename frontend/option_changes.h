#pragma once
// What the options screens do when they close: the live options go into the configuration
// record and, when anything changed, the record is written.

// Commits the live options and the edited button maps into the record; when anything
// changed, requests a configuration write with confirmation for `player`. Returns the count.
int countChangedOptions(int player);
