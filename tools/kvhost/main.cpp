// kvhost: a command-line VST 3 host for this project's bundles, and the
// example of how a host drives the plug-in (see module.cpp for loading,
// instance.cpp for creating and connecting the two objects, render.cpp for
// processing, performance.cpp for turning notes, changes and MIDI files into
// timed events).
#include <stdio.h>

#include <exception>

#include "tools/kvhost/host_error.h"
#include "tools/kvhost/info.h"
#include "tools/kvhost/options.h"
#include "tools/kvhost/render.h"

int main(int argc, char** argv) {
  using namespace kvhost;
  try {
    const Command cmd = parseCommandLine(argc, argv);
    switch (cmd.kind) {
      case Command::showHelp:
        fputs(usageText(), stdout);
        return 0;
      case Command::showVersion:
        fputs(versionText().c_str(), stdout);
        return 0;
      case Command::showInfo:
        runInfo(cmd.info);
        return 0;
      case Command::doRender:
        runRender(cmd.render);
        return 0;
    }
  } catch (const UsageError& e) {
    fprintf(stderr, "kvhost: %s\n", e.what());
    return 2;
  } catch (const HostError& e) {
    fprintf(stderr, "kvhost: %s\n", e.what());
    return 1;
  } catch (const std::exception& e) {
    fprintf(stderr, "kvhost: %s\n", e.what());
    return 1;
  }
  return 1;
}
