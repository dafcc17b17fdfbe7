// The command line of kvhost, parsed by CLI11 into plain records. Values are
// checked here as far as they can be without the plug-in (numbers, ranges,
// syntax); parameter names and values are resolved against the controller
// later.
#pragma once

#include <string>
#include <vector>

namespace kvhost {

struct NoteOption {
  int pitch;           // MIDI note 0 … 127
  double start, end;   // seconds, 0 ≤ start < end
  int velocity = 100;  // MIDI velocity 0 … 127
  std::string text;    // the option's value as typed, for messages
};

struct ParamOption {
  std::string name;   // title, short title or ID as typed
  std::string value;  // plain value in the parameter's units, as typed
  double time;        // seconds, ≥ 0
  std::string text;   // the whole option, for messages
};

struct InfoOptions {
  std::string bundle;
  bool json = false;
};

// The sample format of the output file; automatic: the container's usual one.
enum class SampleFormat { automatic, float32, pcm24, pcm16 };

struct RenderOptions {
  std::string bundle;
  std::string output;  // -o: the sound file to write; "-" for standard output
  SampleFormat format = SampleFormat::automatic;
  long long rate = 48000;  // Hz
  long long block = 64;    // samples per process call
  std::vector<NoteOption> notes;
  std::vector<ParamOption> params;
  std::string midiFile;   // empty: none
  double length = -1;     // seconds; negative: one second after the last event
  std::string stateFile;  // empty: no state file
  int verbosity = 0;      // -1 (-q): errors only; 1 (-v): also what was read; 2 while parsing: both given
};

struct Command {
  enum Kind { showText, showInfo, doRender } kind = showText;
  std::string text;  // showText: the help or version text to print
  InfoOptions info;
  RenderOptions render;
};

// Parses argv[1 …]; --help and --version give their text to print. Throws
// UsageError with CLI11's message, or the project's for a value it checks.
Command parseCommandLine(int argc, char** argv);

}  // namespace kvhost
