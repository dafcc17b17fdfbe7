#include "tools/kvhost/options.h"

#include <ctype.h>
#include <stdio.h>

#include <CLI/CLI.hpp>
#include <algorithm>

#include "descriptor/parameters.h"
#include "tools/kvhost/host_error.h"
#include "tools/kvhost/text.h"
#include "tools/kvhost/version.h"

namespace kvhost {

namespace {

// Below 8 kHz the plug-in's 440 Hz test tone aliases; at rates that divide
// 880 Hz every sample of it falls on a zero crossing and the render is silent.
const long long kMinRate = 8000;
// The upper limits are also written out as digits in the messages and help texts below (768000,
// 1048576 for 1 << 20, 3600), so a changed limit needs those texts changed with it.
const long long kMaxRate = 768000;
const long long kMaxBlock = 1 << 20;
const double kMaxSeconds = 3600.0;

// The value parsers below return what is wrong with a value ("" when it is
// right) and fill in the record; CLI11 puts the option's name in front.

std::string parseSeconds(const std::string& text, double& out) {
  if (!parseDouble(text, out) || out < 0 || out > kMaxSeconds) return "\"" + text + "\" is not a time in seconds from 0 to 3600";
  return "";
}

// The fields of text between the colons.
std::vector<std::string> splitColons(const std::string& text) {
  // Starting with one empty field means there is always one more field than there are colons:
  // "69:0:1.5" gives three, "69:" gives "69" and "", and an empty text gives one empty field.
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
std::string parseNote(const std::string& text, NoteOption& n) {
  const std::string at = text + ": ";
  const std::vector<std::string> f = splitColons(text);
  // The count is checked before any field is read, since the code below indexes f[0] to f[2]
  // without looking again.
  if (f.size() != 3 && f.size() != 4) return at + "expected PITCH:START:END[:VELOCITY], e.g. 69:0:1.5 or 69:0:1.5:80";
  n.text = text;
  long long v;
  if (!parseInt(f[0], 0, 127, v)) return at + "PITCH must be a MIDI note number from 0 to 127";
  n.pitch = static_cast<int>(v);
  std::string wrong = parseSeconds(f[1], n.start);
  if (wrong.empty()) wrong = parseSeconds(f[2], n.end);
  if (!wrong.empty()) return at + wrong;
  // Equal times are refused too: 69:1:1 would be a note of no duration.
  if (!(n.end > n.start)) return at + "END must be later than START";
  // Without a fourth field the velocity keeps the record's default of 100, which is why the parser
  // needs a freshly made NoteOption.
  if (f.size() == 4) {
    if (!parseInt(f[3], 0, 127, v)) return at + "VELOCITY must be a MIDI velocity from 0 to 127";
    n.velocity = static_cast<int>(v);
  }
  return "";
}

// NAME=VALUE[@SECONDS]
std::string parseParam(const std::string& text, ParamOption& p) {
  const std::string at = text + ": ";
  const size_t eq = text.find('=');
  // An equals sign at position 0 would leave an empty name. The first one in the text is the
  // separator, so a name cannot contain one.
  if (eq == std::string::npos || eq == 0) return at + "expected NAME=VALUE[@SECONDS], e.g. Volume=75@0.5";
  p.text = text;
  p.name = text.substr(0, eq);
  std::string rest = text.substr(eq + 1);
  // ParamOption gives time no initial value, so the default of 0 s has to be set here, before the
  // optional @ part is looked for.
  p.time = 0;
  const size_t time = rest.find('@');
  if (time != std::string::npos) {
    const std::string wrong = parseSeconds(rest.substr(time + 1), p.time);
    if (!wrong.empty()) return at + wrong;
    rest = rest.substr(0, time);
  }
  if (!isPlainDecimal(rest))
    return at + "VALUE must be a plain decimal number such as 75, 440.5 or -12 (no sign +, exponent or unit)";
  // The value stays text, because its units are known to the controller alone; plan() has it
  // converted later.
  p.value = rest;
  return "";
}

// The comma operator stores the format and then yields the empty text that means success. A
// refused text leaves f as it was.
std::string parseFormat(const std::string& text, SampleFormat& f) {
  if (text == "float") return f = SampleFormat::float32, "";
  if (text == "24") return f = SampleFormat::pcm24, "";
  if (text == "16") return f = SampleFormat::pcm16, "";
  return text + ": expected float, 24 or 16";
}

std::string parseRate(const std::string& text, long long& rate) {
  if (!parseInt(text, 1, kMaxRate, rate)) return text + ": expected a whole number of Hz from 8000 to 768000";
  if (rate < kMinRate)
    return text +
           ": the plug-in's 440 Hz test tone needs a rate of at least 8000 Hz (below, it aliases, "
           "and at rates that divide 880 Hz it is silent)";
  return "";
}

// The lower limit of 1 also protects plan(), which divides sample positions by the block size.
std::string parseBlock(const std::string& text, long long& block) {
  if (!parseInt(text, 1, kMaxBlock, block)) return text + ": expected a whole number of samples from 1 to 1048576";
  return "";
}

std::string parseLength(const std::string& text, double& length) {
  if (!parseDouble(text, length) || !(length > 0) || length > kMaxSeconds)
    return text + ": expected seconds above 0, at most 3600";
  return "";
}

// An empty midiFile or stateFile in the record means that none was given, so an empty argument
// must not get through. Whether the file exists is not looked at here, and "-" passes like any
// other name.
std::string parseFileName(const std::string& text, std::string& name) {
  if (text.empty()) return "an empty text is not a file name";
  name = text;
  return "";
}

// A CLI11 validator from one of the parsers above; the option's value itself
// is kept as typed and parsed again into its record after the command line.
template <typename T>
CLI::Validator checkedBy(std::string (*parse)(const std::string&, T&)) {
  // CLI11 takes a non-empty return as the error message. The parser writes to a throwaway value,
  // so a refused argument never touches the record; the empty description adds nothing to the
  // help.
  return CLI::Validator(
      [parse](std::string& text) {
        T ignored{};
        return parse(text, ignored);
      },
      "");
}

// Adds an option whose value one of the parsers reads into `into`.
template <typename T>
CLI::Option* addParsed(CLI::App* app, const std::string& name, std::string (*parse)(const std::string&, T&), T& into,
                       const std::string& typeName, const std::string& description) {
  // The callback can drop the parser's result because check() has already run the same parser on
  // the same text. It holds into by reference, so that field must still exist when app.parse runs.
  return app
      ->add_option_function<std::string>(
          name, [parse, &into](const std::string& text) { parse(text, into); }, description)
      ->check(checkedBy(parse))
      ->type_name(typeName);
}

// Adds an option that may be repeated, each value read by a parser into one
// more record of `into`.
template <typename T>
CLI::Option* addRepeated(CLI::App* app, const std::string& name, std::string (*parse)(const std::string&, T&),
                         std::vector<T>& into, const std::string& typeName, const std::string& description) {
  return app
      ->add_option_function<std::vector<std::string>>(
          name,
          [parse, &into](const std::vector<std::string>& texts) {
            for (const std::string& text : texts) {
              into.emplace_back();
              parse(text, into.back());
            }
          },
          description)
      ->check(checkedBy(parse))
      ->type_name(typeName)
      ->allow_extra_args(false);  // one value per --note, so that a MIDI file after it stays a MIDI file
}

// Options known where they are met: the program's before the command, the
// command's after it; "-qv" and "-ofile" count by their first letter.
bool knownOption(const CLI::App& where, const std::string& name, std::vector<std::string>& names) {
  names.clear();
  for (const CLI::Option* o : where.get_options()) {
    for (const std::string& l : o->get_lnames()) names.push_back("--" + l);
    for (const std::string& s : o->get_snames()) names.push_back("-" + s);
  }
  const std::string key = name.size() > 2 && name[1] != '-' ? name.substr(0, 2) : name;
  return std::find(names.begin(), names.end(), key) != names.end();
}

// The first word of argv that is not a command or an option where it
// stands, in words, with the closest known one as "did you mean"; "" when
// every word is known (CLI11's own message then says what is wrong).
std::string unknownWord(CLI::App& app, int argc, char** argv) {
  const std::vector<std::string> commands = {"info", "render"};
  const CLI::App* where = &app;
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") break;
    const bool option = arg.size() >= 2 && arg[0] == '-' && (arg[1] == '-' || isalpha(static_cast<unsigned char>(arg[1])));
    if (where == &app && !option) {
      if (std::find(commands.begin(), commands.end(), arg) == commands.end()) {
        const std::string meant = closest(arg, commands);
        return arg + " is not a command of kvhost" +
               (meant.empty() ? ": it has info and render" : " (did you mean " + meant + "?)");
      }
      where = app.get_subcommand(arg);
      continue;
    }
    if (!option) continue;
    const std::string name = arg.substr(0, arg.find('='));
    if (knownOption(*where, name, names)) continue;
    const std::string meant = closest(name, names);
    return name + " is not an option of " + (where == &app ? std::string("kvhost") : "kvhost " + where->get_name()) +
           (meant.empty() ? "" : " (did you mean " + meant + "?)");
  }
  return "";
}

// One line for each input parameter of this project's table, for --param's
// help: "  Volume: 0 ... 100 %".
std::string inputParameterLines() {
  auto number = [](double v) {
    char text[48];
    snprintf(text, sizeof text, v == static_cast<double>(static_cast<long long>(v)) ? "%.0f" : "%.2f", v);
    return std::string(text);
  };
  std::string lines;
  for (size_t i = 0; i < parameterRealCount; ++i) {
    if (parameterIsOutput(i)) continue;
    const Steinberg_Vst_ParameterInfo& info = parameterInfo[i];
    const parameterData& r = parameterDataOfEntry(i);
    lines += "\n  " + utf8(info.title, std::size(info.title)) + ": " + number(r.minValue) + " ... " + number(r.maxValue) + " " +
             utf8(info.units, std::size(info.units));
  }
  return lines;
}

const char kTiming[] = R"(Timing:
  Values at 0 s (and a --state file) go into the processor's state before it
  is activated, so they hold from the first sample. Later notes and changes
  reach the plug-in in the block that contains their time, with their sample
  offset in it. This plug-in applies a note to the whole block it arrives in,
  a change at offset 0 before the block and a change later in a block after
  it. A note that starts and ends inside one block would not sound: such a
  --note is refused, and such a note of a MIDI file is skipped with a warning;
  a smaller --block plays it.
)";

// The raw string begins with a line break, which leaves an empty line between this and kTiming
// when the footer joins them.
const char kExitStatus[] = R"(
Exit status:
  0 success, 1 the bundle, the MIDI file, a plug-in call or the
  output failed (the message names the file, or the call and its result), 2 a
  wrong command line.
)";

// The column where option descriptions start; descriptions are wrapped by
// hand to 50 characters, to fit 80 columns.
const size_t kDescriptionColumn = 27;

// CLI11's help, but the whole program's (kvhost --help, and so the manual
// page) lists each command's arguments and options under a heading of their
// own, "Options of render:", as help2man makes a section of.
class Help : public CLI::Formatter {
 public:
  // The base class is always asked for the Normal form, a short list of the commands. In All mode
  // the detailed sections are then added after that list instead of replacing it.
  std::string make_subcommands(const CLI::App* app, CLI::AppFormatMode mode) const override {
    std::string out = CLI::Formatter::make_subcommands(app, CLI::AppFormatMode::Normal);
    // The empty filter selects every declared command; get_subcommands() without an argument, as
    // used in parseCommandLine, gives those met on the command line.
    if (mode == CLI::AppFormatMode::All)
      for (const CLI::App* sub : app->get_subcommands({})) out += make_expanded(sub);
    return out;
  }
  std::string make_expanded(const CLI::App* sub) const override {
    const auto arguments = sub->get_options([](const CLI::Option* o) { return o->get_positional(); });
    // The help flag is left out, since it would otherwise be repeated under each command's
    // heading.
    const auto options = sub->get_options([sub](const CLI::Option* o) { return o->nonpositional() && o != sub->get_help_ptr(); });
    return make_group("Arguments of " + sub->get_name(), true, arguments) +
           make_group("Options of " + sub->get_name(), false, options);
  }
};

// The bundle path is stored as typed and not checked on disk here. The empty type name keeps CLI11
// from printing a type such as TEXT beside BUNDLE.
void addInfo(CLI::App& app, InfoOptions& o) {
  CLI::App* info = app.add_subcommand("info",
                                      "load the bundle and print its factory, both\n"
                                      "classes, the buses, every parameter (ID, title,\n"
                                      "units, flags, default, the controller's text at 0,\n"
                                      "0.5 and 1) and the MIDI controller assignments");
  info->add_option("BUNDLE", o.bundle, "the plug-in bundle (a folder NAME.vst3)")->required()->type_name("");
  info->add_flag("--json", o.json, "print the same as one JSON object");
}

void addRender(CLI::App& app, RenderOptions& o) {
  CLI::App* render = app.add_subcommand("render",
                                        "play notes through the plug-in offline and write\n"
                                        "its output, mono, block by block into a sound\n"
                                        "file, then print one line: peak, RMS, the last\n"
                                        "Level reported (dB) and how many Level reports\n"
                                        "arrived (on standard error when the sound goes to\n"
                                        "standard output); a render whose every sample is\n"
                                        "zero although notes were played says so");
  render->footer(kTiming);
  render->add_option("BUNDLE", o.bundle, "the plug-in bundle (a folder NAME.vst3)")->required()->type_name("");
  CLI::Option* song =
      addParsed(render, "SONG.mid", parseFileName, o.midiFile, "", "a Standard MIDI File to play, as with --midi");
  addParsed(render, "-o,--output", parseFileName, o.output, "FILE",
            "the sound file to write; its extension gives the\n"
            "format: .wav, .flac, .aiff or .aif, .ogg (Ogg\n"
            "Vorbis). -o - writes to standard output as an AU\n"
            "stream (Sun/NeXT .au), which can go through a\n"
            "pipe, e.g. | sox -t au - out.mp3; a FIFO or device\n"
            "(/dev/null) needs no extension: it gets WAV")
      ->required();
  addParsed(render, "--format", parseFormat, o.format, "float|24|16",
            "sample format: 32-bit float or 24- or 16-bit\n"
            "integers, rounded with TPDF dither (default: float\n"
            "for WAV, AIFF and AU, 24 for FLAC, which has no\n"
            "float; Ogg Vorbis takes no --format)");
  addParsed(render, "--rate", parseRate, o.rate, "HZ",
            "sample rate, a whole number from 8000 to 768000\n"
            "(default 48000)");
  addParsed(render, "--block", parseBlock, o.block, "N", "samples per process call (default 64)");
  addRepeated(render, "--note", parseNote, o.notes, "PITCH:START:END[:VELOCITY]",
              "a note (MIDI 0-127) from START to END seconds, at\n"
              "VELOCITY 0-127 (default 100); repeat for more\n"
              "notes");
  addParsed(render, "--midi", parseFileName, o.midiFile, "FILE",
            "play a Standard MIDI File (format 0 or 1, every\n"
            "track, its tempo map): its notes, and its\n"
            "controllers, channel pressure and pitch bend\n"
            "through the controller's MIDI mapping as parameter\n"
            "changes; the same as giving SONG.mid after BUNDLE")
      ->excludes(song);
  addRepeated(render, "--param", parseParam, o.params, "NAME=VALUE[@S]",
              "set a parameter at S seconds (default 0); NAME is\n"
              "its title (case and - or _ for spaces do not\n"
              "matter, e.g. master-tune) or its ID (0x...); VALUE\n"
              "is in the parameter's own units, converted by the\n"
              "plug-in's controller:" +
                  inputParameterLines() +
                  "\na value that rounds to an end of the range as the\n"
                  "plug-in prints it is that end; repeat for more\n"
                  "changes (at the same time, the last one given\n"
                  "counts)");
  addParsed(render, "--length", parseLength, o.length, "SECONDS",
            "length of the render (default: one second after\n"
            "the last note or change)");
  addParsed(render, "--state", parseFileName, o.stateFile, "FILE",
            "if FILE exists, the processor's state is loaded\n"
            "from it before rendering; after rendering the\n"
            "state is saved to FILE (created or replaced)");
  // Both given is refused after parsing (CLI11's excludes would crowd the help).
  render->add_flag_callback(
      "-q,--quiet", [&o]() { o.verbosity = o.verbosity > 0 ? 2 : -1; }, "print errors only: no summary, no warning");
  render->add_flag_callback(
      "-v,--verbose", [&o]() { o.verbosity = o.verbosity < 0 ? 2 : 1; },
      "also print what was read: the MIDI file's tracks,\n"
      "notes, tempo and length, and the notes and\n"
      "changes played");
}

}  // namespace

Command parseCommandLine(int argc, char** argv) {
  Command cmd;
  CLI::App app("A command-line VST 3 host for this project's plug-in bundles.", "kvhost");
  app.formatter(std::make_shared<Help>());  // before the commands, which take it over
  app.get_formatter()->column_width(kDescriptionColumn);
  app.set_version_flag("--version", versionText());
  app.require_subcommand(0, 1);
  app.footer(std::string(kTiming) + kExitStatus);
  addInfo(app, cmd.info);
  addRender(app, cmd.render);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    // The whole program's help lists every command with its options (it is
    // the manual page too); a command's help, its own.
    const bool whole = app.get_subcommands().empty();
    cmd.text = app.help("", whole ? CLI::AppFormatMode::All : CLI::AppFormatMode::Normal);
    return cmd;
  } catch (const CLI::CallForVersion& e) {
    cmd.text = e.what();
    return cmd;
  } catch (const CLI::ValidationError& e) {
    throw UsageError(e.what());
  } catch (const CLI::ParseError& e) {
    // A mistyped word first: what CLI11 says of it ("--output is required"
    // for --outptu, every argument "not expected" after rendr) misleads.
    const std::string unknown = unknownWord(app, argc, argv);
    throw UsageError((unknown.empty() ? std::string(e.what()) : unknown) + " (try kvhost --help)");
  }
  if (app.got_subcommand("info")) {
    cmd.kind = Command::showInfo;
  } else if (app.got_subcommand("render")) {
    cmd.kind = Command::doRender;
    if (cmd.render.verbosity == 2) throw UsageError("--quiet and --verbose exclude each other (try kvhost --help)");
  } else {
    throw UsageError("a command is required: info or render (try kvhost --help)");
  }
  return cmd;
}

}  // namespace kvhost
