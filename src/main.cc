// The orvanta program: one run over the BBS files of the current folder.
#include "platform/platform.h"
#include "run/driver.h"

int main(int argc, char** argv) { return orvanta::OrvantaMain(argc, argv, orvanta::NewHostPlatform); }
