// Compiled as a part of one layer, with that layer's include roots and
// flags, by the build's guard tests: ORVANTA_PROBE_HEADER names the header
// it includes.
#include ORVANTA_PROBE_HEADER
