#include "tools/kvhost/options.h"

#include "tools/kvhost/host_error.h"
#include "tools/kvhost/text.h"

namespace kvhost {

namespace {

const long long kMaxRate = 768000;
const long long kMaxBlock = 1 << 20;
const double kMaxSeconds = 3600.0;

[[noreturn]] void fail(const std::string& message) { throw UsageError(message); }

double parseSeconds(const std::string& text, const std::string& option) {
  double v;
  if (!parseDouble(text, v) || v < 0 || v > kMaxSeconds)
    fail(option + ": \"" + text + "\" is not a time in seconds from 0 to 3600");
  return v;
}

// PITCH:START:END
NoteOption parseNote(const std::string& text) {
  const std::string option = "--note " + text;
  const size_t a = text.find(':');
  const size_t b = a == std::string::npos ? a : text.find(':', a + 1);
  if (b == std::string::npos || text.find(':', b + 1) != std::string::npos)
    fail(option + ": expected PITCH:START:END, e.g. 69:0:1.5");
  NoteOption n;
  long long pitch;
  if (!parseInt(text.substr(0, a), 0, 127, pitch)) fail(option + ": PITCH must be a MIDI note number from 0 to 127");
  n.pitch = static_cast<int>(pitch);
  n.start = parseSeconds(text.substr(a + 1, b - a - 1), option);
  n.end = parseSeconds(text.substr(b + 1), option);
  if (!(n.end > n.start)) fail(option + ": END must be later than START");
  return n;
}

// NAME=VALUE[@SECONDS]
ParamOption parseParam(const std::string& text) {
  const std::string option = "--param " + text;
  const size_t eq = text.find('=');
  if (eq == std::string::npos || eq == 0) fail(option + ": expected NAME=VALUE[@SECONDS], e.g. Volume=75@0.5");
  ParamOption p;
  p.text = text;
  p.name = text.substr(0, eq);
  std::string rest = text.substr(eq + 1);
  p.time = 0;
  const size_t at = rest.find('@');
  if (at != std::string::npos) {
    p.time = parseSeconds(rest.substr(at + 1), option);
    rest = rest.substr(0, at);
  }
  if (!isPlainDecimal(rest))
    fail(option + ": VALUE must be a plain decimal number such as 75, 440.5 or -12 (no sign +, exponent or unit)");
  p.value = rest;
  return p;
}

}  // namespace

Command parseCommandLine(int argc, char** argv) {
  Command cmd;
  if (argc < 2) fail("no command given (try kvhost --help)");
  const std::string verb = argv[1];
  if (verb == "--help" || verb == "-h" || verb == "help") return cmd;
  if (verb != "info" && verb != "render") fail("unknown command \"" + verb + "\" (try kvhost --help)");

  std::vector<std::string> positional;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) fail(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--help" || arg == "-h") {
      cmd.kind = Command::showHelp;
      return cmd;
    }
    if (verb == "info" && arg == "--json") {
      cmd.info.json = true;
    } else if (verb == "render" && (arg == "-o" || arg == "--output")) {
      cmd.render.output = value();
    } else if (verb == "render" && arg == "--rate") {
      const std::string v = value();
      if (!parseInt(v, 1, kMaxRate, cmd.render.rate)) fail("--rate " + v + ": expected a whole number of Hz from 1 to 768000");
    } else if (verb == "render" && arg == "--block") {
      const std::string v = value();
      if (!parseInt(v, 1, kMaxBlock, cmd.render.block)) fail("--block " + v + ": expected a whole number of samples from 1 to 1048576");
    } else if (verb == "render" && arg == "--note") {
      cmd.render.notes.push_back(parseNote(value()));
    } else if (verb == "render" && arg == "--param") {
      cmd.render.params.push_back(parseParam(value()));
    } else if (verb == "render" && arg == "--length") {
      const std::string v = value();
      if (!parseDouble(v, cmd.render.length) || !(cmd.render.length > 0) || cmd.render.length > kMaxSeconds)
        fail("--length " + v + ": expected seconds above 0, at most 3600");
    } else if (verb == "render" && arg == "--state") {
      cmd.render.stateFile = value();
      if (cmd.render.stateFile.empty()) fail("--state needs a file name");
    } else if (!arg.empty() && arg[0] == '-') {
      fail("unknown option " + arg + " for " + verb + " (try kvhost --help)");
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 1) fail(verb + " takes exactly one BUNDLE (try kvhost --help)");
  if (verb == "info") {
    cmd.kind = Command::showInfo;
    cmd.info.bundle = positional[0];
  } else {
    cmd.kind = Command::doRender;
    cmd.render.bundle = positional[0];
    if (cmd.render.output.empty()) fail("render needs -o OUT.wav");
  }
  return cmd;
}

const char* usageText() {
  return R"(kvhost: a command-line VST 3 host for this project's plug-in bundles.

Usage:
  kvhost info BUNDLE [--json]
  kvhost render BUNDLE -o OUT.wav [options]

info    loads the bundle and prints its factory, both classes, the buses, every
        parameter (ID, title, units, flags, default, the controller's text at
        0, 0.5 and 1) and the MIDI controller assignments; --json prints the
        same as one JSON object.

render  plays notes through the plug-in offline and writes its output as a
        32-bit float mono WAV file, then prints one line: peak, RMS, the last
        Level reported (dB) and how many Level reports arrived.
  -o, --output FILE        the WAV file to write (required)
  --rate HZ                sample rate, a whole number (default 48000)
  --block N                samples per process call (default 64)
  --note PITCH:START:END   a note (MIDI 0-127) from START to END seconds;
                           repeat for more notes
  --param NAME=VALUE[@S]   set a parameter at S seconds (default 0); NAME is
                           its title (case and - or _ for spaces do not
                           matter, e.g. master-tune) or its ID (0x...); VALUE
                           is in the parameter's own units (Volume in %,
                           Master tune in Hz) and converted by the plug-in's
                           controller; repeat for more changes
  --length SECONDS         length of the render (default: one second after
                           the last note or change)
  --state FILE             if FILE exists, the processor's state is loaded
                           from it before rendering; after rendering the state
                           is saved to FILE (created or replaced)

Notes and changes reach the plug-in in the block that contains their time,
with their sample offset in it. This plug-in applies a note to the whole
block it arrives in, a change at offset 0 before the block and a change
later in a block after it.

Exit status: 0 success, 1 the bundle, a plug-in call or the output failed
(the message names the call and its result), 2 a wrong command line.
)";
}

}  // namespace kvhost
