#include "tools/kvhost/options.h"

#include "tools/kvhost/host_error.h"
#include "tools/kvhost/text.h"

namespace kvhost {

namespace {

// Below 8 kHz the plug-in's 440 Hz test tone aliases; at rates that divide
// 880 Hz every sample of it falls on a zero crossing and the render is silent.
const long long kMinRate = 8000;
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

// The fields of text between the colons.
std::vector<std::string> splitColons(const std::string& text) {
  std::vector<std::string> fields(1);
  for (char c : text) {
    if (c == ':')
      fields.emplace_back();
    else
      fields.back() += c;
  }
  return fields;
}

// PITCH:START:END[:VELOCITY]
NoteOption parseNote(const std::string& text) {
  const std::string option = "--note " + text;
  const std::vector<std::string> f = splitColons(text);
  if (f.size() != 3 && f.size() != 4) fail(option + ": expected PITCH:START:END[:VELOCITY], e.g. 69:0:1.5 or 69:0:1.5:80");
  NoteOption n;
  n.text = text;
  long long v;
  if (!parseInt(f[0], 0, 127, v)) fail(option + ": PITCH must be a MIDI note number from 0 to 127");
  n.pitch = static_cast<int>(v);
  n.start = parseSeconds(f[1], option);
  n.end = parseSeconds(f[2], option);
  if (!(n.end > n.start)) fail(option + ": END must be later than START");
  if (f.size() == 4) {
    if (!parseInt(f[3], 0, 127, v)) fail(option + ": VELOCITY must be a MIDI velocity from 0 to 127");
    n.velocity = static_cast<int>(v);
  }
  return n;
}

SampleFormat parseFormat(const std::string& text) {
  if (text == "float") return SampleFormat::float32;
  if (text == "24") return SampleFormat::pcm24;
  if (text == "16") return SampleFormat::pcm16;
  fail("--format " + text + ": expected float, 24 or 16");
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
  if (verb == "--version") {
    cmd.kind = Command::showVersion;
    return cmd;
  }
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
      if (!parseInt(v, 1, kMaxRate, cmd.render.rate)) fail("--rate " + v + ": expected a whole number of Hz from 8000 to 768000");
      if (cmd.render.rate < kMinRate)
        fail("--rate " + v + ": the plug-in's 440 Hz test tone needs a rate of at least 8000 Hz (below, it aliases, "
             "and at rates that divide 880 Hz it is silent)");
    } else if (verb == "render" && arg == "--block") {
      const std::string v = value();
      if (!parseInt(v, 1, kMaxBlock, cmd.render.block)) fail("--block " + v + ": expected a whole number of samples from 1 to 1048576");
    } else if (verb == "render" && arg == "--format") {
      cmd.render.format = parseFormat(value());
    } else if (verb == "render" && arg == "--midi") {
      cmd.render.midiFile = value();
      if (cmd.render.midiFile.empty()) fail("--midi needs a file name");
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
    } else if (arg.size() > 1 && arg[0] == '-') {
      fail("unknown option " + arg + " for " + verb + " (try kvhost --help)");
    } else {
      positional.push_back(arg);
    }
  }
  if (verb == "info") {
    if (positional.size() != 1) fail("info takes exactly one BUNDLE (try kvhost --help)");
    cmd.kind = Command::showInfo;
    cmd.info.bundle = positional[0];
    return cmd;
  }
  // render BUNDLE [SONG.mid]
  if (positional.empty() || positional.size() > 2 || (positional.size() == 2 && !cmd.render.midiFile.empty()))
    fail("render takes exactly one BUNDLE and at most one MIDI file (try kvhost --help)");
  cmd.kind = Command::doRender;
  cmd.render.bundle = positional[0];
  if (positional.size() == 2) cmd.render.midiFile = positional[1];
  if (cmd.render.output.empty()) fail("render needs -o OUT.wav (or -o - for standard output)");
  return cmd;
}

const char* usageText() {
  return R"(Usage: kvhost info BUNDLE [--json]
  or:  kvhost render BUNDLE [SONG.mid] -o OUT [options]
  or:  kvhost --help | --version
A command-line VST 3 host for this project's plug-in bundles.

Commands:
  info                     load the bundle and print its factory, both
                           classes, the buses, every parameter (ID, title,
                           units, flags, default, the controller's text at 0,
                           0.5 and 1) and the MIDI controller assignments;
                           --json prints the same as one JSON object
  render                   play notes through the plug-in offline and write
                           its output, mono, block by block into a sound
                           file, then print one line: peak, RMS, the last
                           Level reported (dB) and how many Level reports
                           arrived (on standard error when the sound goes to
                           standard output); a render whose every sample is
                           zero although notes were played says so

Options of render:
  -o, --output FILE        the sound file to write (required); its extension
                           gives the format: .wav, .flac, .aiff or .aif, .ogg
                           (Ogg Vorbis). -o - writes to standard output as an
                           AU stream (Sun/NeXT .au), which can go through a
                           pipe, e.g. | sox -t au - out.mp3
  --format float|24|16     sample format: 32-bit float or 24- or 16-bit
                           integers, rounded with TPDF dither (default: float
                           for WAV, AIFF and AU, 24 for FLAC, which has no
                           float; Ogg Vorbis takes no --format)
  --rate HZ                sample rate, a whole number from 8000 to 768000
                           (default 48000)
  --block N                samples per process call (default 64)
  --note PITCH:START:END[:VELOCITY]
                           a note (MIDI 0-127) from START to END seconds, at
                           VELOCITY 0-127 (default 100); repeat for more notes
  --midi FILE              play a Standard MIDI File (format 0 or 1, every
                           track, its tempo map): its notes, and its
                           controllers, channel pressure and pitch bend
                           through the controller's MIDI mapping as parameter
                           changes; the same as giving SONG.mid after BUNDLE
  --param NAME=VALUE[@S]   set a parameter at S seconds (default 0); NAME is
                           its title (case and - or _ for spaces do not
                           matter, e.g. master-tune) or its ID (0x...); VALUE
                           is in the parameter's own units (Volume in %,
                           Master tune in Hz) and converted by the plug-in's
                           controller; a value that rounds to an end of the
                           range as the plug-in prints it is that end; repeat
                           for more changes (at the same time, the last one
                           given counts)
  --length SECONDS         length of the render (default: one second after
                           the last note or change)
  --state FILE             if FILE exists, the processor's state is loaded
                           from it before rendering; after rendering the state
                           is saved to FILE (created or replaced)

Timing:
Values at 0 s (and a --state file) go into the processor's state before it
is activated, so they hold from the first sample. Later notes and changes
reach the plug-in in the block that contains their time, with their sample
offset in it. This plug-in applies a note to the whole block it arrives in,
a change at offset 0 before the block and a change later in a block after
it. A note that starts and ends inside one block would not sound: such a
--note is refused, and such a note of a MIDI file is skipped with a warning;
a smaller --block plays it.

Exit status:
0 success, 1 the bundle, the MIDI file, a plug-in call or the
output failed (the message names the file, or the call and its result), 2 a
wrong command line.
)";
}

std::string versionText() { return std::string("kvhost ") + KV_PROJECT_VERSION + "\n"; }

}  // namespace kvhost
