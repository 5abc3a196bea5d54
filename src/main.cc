// The orvanta program: one run over the BBS files of the current folder.
#include "platform/platform.h"
#include "run/driver.h"

int main() {
  auto platform = orvanta::NewHostPlatform();
  return platform->Finish(orvanta::RunOrvanta(*platform));
}
