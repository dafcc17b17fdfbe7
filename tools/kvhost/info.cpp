/*
 * Collects what a bundle says of itself into one Report, then prints that as text or as JSON.
 * gather loads the module, creates an instance and questions both; the two printers work from the
 * Report alone, after module and instance are gone. Because gathering ends before printing starts,
 * a HostError from the plug-in leaves no half-written report on stdout.
 */
#include "tools/kvhost/info.h"

#include <stdio.h>
#include <string.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "tools/kvhost/host_error.h"
#include "tools/kvhost/instance.h"
#include "tools/kvhost/parameters.h"
#include "tools/kvhost/text.h"
#include "tools/kvhost/version.h"

namespace kvhost {

namespace {

// One bus as the component describes it. index counts within one media type and direction, so
// several buses may have index 0. arrangement has a meaning only where hasArrangement is true.
struct Bus {
  Steinberg_Vst_BusInfo info;
  int index;
  bool hasArrangement;
  Steinberg_Vst_SpeakerArrangement arrangement;
};

// Channels on which one controller leads to one parameter. A controller has several entries when
// its channels lead to different parameters.
struct MidiAssignment {
  int controller;
  Steinberg_Vst_ParamID id;
  std::vector<int> channels;
};

// Held by value, so that it outlives the module. texts[i] belongs to params[i], and the printers
// index both with the same i.
struct Report {
  std::string bundle, module;
  Steinberg_PFactoryInfo factory;
  std::vector<ClassDescription> classes;
  std::vector<Bus> buses;
  Steinberg_uint32 latency = 0, tail = 0;
  std::vector<ParameterDescription> params;
  std::vector<std::vector<std::string>> texts;  // per parameter: at 0, 0.5, 1, default
  std::vector<MidiAssignment> midi;
};

// The printers read the texts by position as those for 0, 0.5 and 1, so a change here must be made
// there too.
const double kTextPoints[3] = {0.0, 0.5, 1.0};
// 128 and 129 lie beyond MIDI's own controllers 0 to 127 and stand for channel pressure and pitch
// bend.
const int kMidiControllerCount = Steinberg_Vst_ControllerNumbers_kCountCtrlNumber;  // 0 … 129
const int kMidiChannels = 16;

Report gather(const InfoOptions& options) {
  Report r;
  Module module(options.bundle);
  r.bundle = module.bundlePath();
  r.module = module.binaryPath();
  Steinberg_IPluginFactory3* f = module.factory();
  // Zeroed first, so that a field the plug-in leaves unset reads as empty or 0.
  memset(&r.factory, 0, sizeof r.factory);
  check(f->lpVtbl->getFactoryInfo(f, &r.factory), "IPluginFactory::getFactoryInfo");
  r.classes = describeClasses(module);

  // The order of declaration matters: locals are destroyed in reverse, so the instance is torn
  // down while the handler it was given and the module with its code still exist.
  ComponentHandler handler;
  Instance inst(module, handler);
  Steinberg_Vst_IComponent* c = inst.component();
  // The order of this table is the order of the buses in both reports.
  const struct {
    Steinberg_Vst_MediaType type;
    Steinberg_Vst_BusDirection dir;
  } kinds[] = {{Steinberg_Vst_MediaTypes_kAudio, Steinberg_Vst_BusDirections_kInput},
               {Steinberg_Vst_MediaTypes_kAudio, Steinberg_Vst_BusDirections_kOutput},
               {Steinberg_Vst_MediaTypes_kEvent, Steinberg_Vst_BusDirections_kInput},
               {Steinberg_Vst_MediaTypes_kEvent, Steinberg_Vst_BusDirections_kOutput}};
  for (const auto& k : kinds) {
    const Steinberg_int32 count = c->lpVtbl->getBusCount(c, k.type, k.dir);
    for (Steinberg_int32 i = 0; i < count; ++i) {
      Bus b;
      memset(&b.info, 0, sizeof b.info);
      b.index = i;
      check(c->lpVtbl->getBusInfo(c, k.type, k.dir, i, &b.info), "IComponent::getBusInfo");
      // An event bus has no speaker arrangement, and an audio bus may refuse to name one. Neither
      // is a failure: the flag stays false and the printers leave the arrangement out.
      b.hasArrangement = false;
      b.arrangement = 0;
      if (k.type == Steinberg_Vst_MediaTypes_kAudio)
        b.hasArrangement =
            inst.processor()->lpVtbl->getBusArrangement(inst.processor(), k.dir, i, &b.arrangement) == Steinberg_kResultOk;
      r.buses.push_back(b);
    }
  }
  r.latency = inst.processor()->lpVtbl->getLatencySamples(inst.processor());
  // VST 3 expresses an infinite tail as the largest 32-bit value, so it is printed as 4294967295.
  r.tail = inst.processor()->lpVtbl->getTailSamples(inst.processor());

  r.params = describeParameters(inst.controller());
  for (const ParameterDescription& p : r.params) {
    std::vector<std::string> t;
    for (double v : kTextPoints) t.push_back(valueText(inst.controller(), p.info.id, v));
    // The default's text goes last, at index 3, where both printers look for it.
    t.push_back(valueText(inst.controller(), p.info.id, p.info.defaultNormalizedValue));
    r.texts.push_back(t);
  }

  // Without a mapping interface r.midi stays empty, which the text report shows as "none" and the
  // JSON as an empty array.
  if (Steinberg_Vst_IMidiMapping* m = inst.midiMapping()) {
    // Controllers form the outer loop, so that the channels of one controller come one after
    // another and can be joined below.
    for (int ctrl = 0; ctrl < kMidiControllerCount; ++ctrl) {
      for (int ch = 0; ch < kMidiChannels; ++ch) {
        Steinberg_Vst_ParamID id = 0;
        // Any result but kResultOk is taken as "not assigned" and passed over, not reported as an
        // error.
        if (m->lpVtbl->getMidiControllerAssignment(m, 0, static_cast<Steinberg_int16>(ch), static_cast<Steinberg_int16>(ctrl),
                                                   &id) != Steinberg_kResultOk)
          continue;
        // Only the last entry is compared. If all 16 channels lead to parameter 7, one entry holds
        // them; if channel 3 leads to parameter 9 instead, there are three: 0 to 2, 3, and 4 to
        // 15. An unassigned channel does not split an entry, so its channels may have gaps.
        if (r.midi.empty() || r.midi.back().controller != ctrl || r.midi.back().id != id) r.midi.push_back({ctrl, id, {}});
        r.midi.back().channels.push_back(ch);
      }
    }
  }
  return r;
}

// These three name one value and give the other name to everything else; gather asks for no media
// type or direction beyond the two named.
const char* mediaName(Steinberg_Vst_MediaType t) { return t == Steinberg_Vst_MediaTypes_kAudio ? "audio" : "event"; }
const char* directionName(Steinberg_Vst_BusDirection d) { return d == Steinberg_Vst_BusDirections_kInput ? "input" : "output"; }
const char* busTypeName(Steinberg_Vst_BusType t) { return t == Steinberg_Vst_BusTypes_kMain ? "main" : "aux"; }

// Arrangements other than mono and stereo are shown as their speaker bit mask in hexadecimal:
// left, right and centre, bits 0 to 2, give "0x7".
std::string arrangementName(Steinberg_Vst_SpeakerArrangement a) {
  if (a == Steinberg_Vst_SpeakerArr_kMono) return "mono";
  if (a == Steinberg_Vst_SpeakerArr_kStereo) return "stereo";
  char text[32];
  snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(a));
  return text;
}

// The general word is enough for the rest, since printText puts the number in front of it.
const char* controllerName(int c) {
  switch (c) {
    case Steinberg_Vst_ControllerNumbers_kCtrlModWheel: return "mod wheel";
    case Steinberg_Vst_ControllerNumbers_kCtrlVolume: return "volume";
    case Steinberg_Vst_ControllerNumbers_kCtrlSustainOnOff: return "sustain";
    case Steinberg_Vst_ControllerNumbers_kAfterTouch: return "channel pressure";
    case Steinberg_Vst_ControllerNumbers_kPitchBend: return "pitch bend";
    default: return "controller";
  }
}

// Channels count from 0. {0, 1, 2, 3} gives "channels 0-3", {0, 2} gives "channels 0, 2" and {5}
// gives "channel 5".
std::string channelsText(const std::vector<int>& ch) {
  bool run = !ch.empty();
  // One step other than +1 makes run false for good, and the channels are then listed singly.
  for (size_t i = 1; i < ch.size(); ++i) run = run && ch[i] == ch[i - 1] + 1;
  if (run && ch.size() > 1) return "channels " + std::to_string(ch.front()) + "-" + std::to_string(ch.back());
  std::string out = ch.size() == 1 ? "channel" : "channels";
  for (size_t i = 0; i < ch.size(); ++i) out += (i ? ", " : " ") + std::to_string(ch[i]);
  return out;
}

// The ids come from the MIDI mapping, which may name a parameter the controller does not list,
// hence the fallback text. With duplicate ids the first match counts.
std::string titleOf(const Report& r, Steinberg_Vst_ParamID id) {
  for (const ParameterDescription& p : r.params)
    if (p.info.id == id) return p.title;
  return "(not a listed parameter)";
}

// The host's own build: the class version a host shows is the plug-in's,
// the same in every release that keeps its classes, parameters and state.
std::string hostBuildText() {
  return std::string("kvhost ") + kReleaseVersion + ", source commit " + kSourceCommit +
         (kSourceChanged ? " with local changes" : "");
}

void printText(const Report& r) {
  // The text is put together in memory and written by one fputs; main finds a failed write when it
  // flushes stdout.
  std::ostringstream o;
  o << "Host        " << hostBuildText() << "\n";
  o << "Bundle      " << r.bundle << "\n";
  o << "Module      " << r.module << "\n";
  o << "Factory     vendor \"" << narrow(r.factory.vendor, sizeof r.factory.vendor) << "\", URL \""
    << narrow(r.factory.url, sizeof r.factory.url) << "\", e-mail \"" << narrow(r.factory.email, sizeof r.factory.email)
    << "\", flags " << r.factory.flags << ((r.factory.flags & Steinberg_PFactoryInfo_kUnicode) ? " (Unicode)" : "") << "\n";
  for (size_t i = 0; i < r.classes.size(); ++i) {
    const ClassDescription& c = r.classes[i];
    o << "Class " << i << "     \"" << c.name << "\"\n";
    o << "            category \"" << c.category << "\"";
    if (!c.subCategories.empty()) o << ", sub-categories \"" << c.subCategories << "\"";
    o << "\n            CID " << cidWords(c.cid) << "\n";
    o << "            vendor \"" << c.vendor << "\", version \"" << c.version << "\", SDK \"" << c.sdkVersion << "\"";
    // The 8-bit version is worth a mention only where it differs from the one just printed; the
    // JSON report gives both in every case.
    if (c.sdkVersionNarrow != c.sdkVersion) o << " (8-bit info: \"" << c.sdkVersionNarrow << "\")";
    o << "\n            class flags " << c.classFlags << ", cardinality " << c.cardinality << "\n";
  }
  o << "Buses\n";
  for (const Bus& b : r.buses) {
    // 128 is the length in UTF-16 units of a VST 3 name field.
    o << "  " << mediaName(b.info.mediaType) << " " << directionName(b.info.direction) << " " << b.index << ": \""
      << utf8(b.info.name, 128) << "\", " << b.info.channelCount << (b.info.channelCount == 1 ? " channel" : " channels") << ", "
      << busTypeName(b.info.busType) << ((b.info.flags & Steinberg_Vst_BusInfo_kDefaultActive) ? ", default active" : "");
    if (b.hasArrangement) o << ", " << arrangementName(b.arrangement);
    o << "\n";
  }
  o << "Latency     " << r.latency << " samples, tail " << r.tail << " samples\n";
  o << "Parameters  (text at normalized 0 / 0.5 / 1)\n";
  for (size_t i = 0; i < r.params.size(); ++i) {
    const ParameterDescription& p = r.params[i];
    char line[512];
    // The quotes are added before the padding, so that the closing one sits right after the title.
    // The temporary strings behind the c_str() calls live until the whole call ends.
    snprintf(line, sizeof line, "  %s  %-29s %-3s  default %s (%s)  text %s / %s / %s  [%s]\n", paramIdText(p.info.id).c_str(),
             ("\"" + p.title + "\"").c_str(), p.units.c_str(), numberText(p.info.defaultNormalizedValue).c_str(),
             r.texts[i][3].c_str(), r.texts[i][0].c_str(), r.texts[i][1].c_str(), r.texts[i][2].c_str(),
             paramFlagsText(p.info.flags).c_str());
    o << line;
  }
  o << "MIDI assignments (event input bus 0)\n";
  if (r.midi.empty()) o << "  none\n";
  for (const MidiAssignment& m : r.midi)
    o << "  controller " << m.controller << " (" << controllerName(m.controller) << "), " << channelsText(m.channels) << " -> "
      << paramIdText(m.id) << " \"" << titleOf(r, m.id) << "\"\n";
  fputs(o.str().c_str(), stdout);
}

// Gives flags, arrangements and controllers as plain numbers and channels as a full list, where
// the text report uses names and ranges.
void printJson(const Report& r) {
  using Json = nlohmann::ordered_json;  // members in the order written here
  Json j;
  j["host"] = {{"program", "kvhost"},
               {"release", std::string(kReleaseVersion)},
               {"sourceCommit", std::string(kSourceCommit)},
               {"sourceChanged", kSourceChanged}};
  j["bundle"] = r.bundle;
  j["module"] = r.module;
  j["factory"] = {{"vendor", narrow(r.factory.vendor, sizeof r.factory.vendor)},
                  {"url", narrow(r.factory.url, sizeof r.factory.url)},
                  {"email", narrow(r.factory.email, sizeof r.factory.email)},
                  {"flags", r.factory.flags}};
  // Set before the loop, so that no classes gives an empty array; otherwise the key would be
  // missing. The same holds for the other arrays below.
  j["classes"] = Json::array();
  for (const ClassDescription& c : r.classes)
    j["classes"].push_back({{"cid", cidHex(c.cid)},
                            {"category", c.category},
                            {"name", c.name},
                            {"vendor", c.vendor},
                            {"version", c.version},
                            {"sdkVersion", c.sdkVersion},
                            {"subCategories", c.subCategories},
                            {"classFlags", c.classFlags},
                            {"cardinality", c.cardinality},
                            {"narrow",
                             {{"name", c.nameNarrow},
                              {"vendor", c.vendorNarrow},
                              {"version", c.versionNarrow},
                              {"sdkVersion", c.sdkVersionNarrow}}}});
  j["buses"] = Json::array();
  for (const Bus& b : r.buses) {
    Json bus = {{"mediaType", mediaName(b.info.mediaType)},
                {"direction", directionName(b.info.direction)},
                {"index", b.index},
                {"name", utf8(b.info.name, 128)},
                {"channelCount", b.info.channelCount},
                {"busType", busTypeName(b.info.busType)},
                {"flags", b.info.flags}};
    // A bus without a known arrangement lacks this key; it does not get null or 0.
    if (b.hasArrangement) bus["arrangement"] = b.arrangement;
    j["buses"].push_back(bus);
  }
  j["latencySamples"] = r.latency;
  j["tailSamples"] = r.tail;
  j["parameters"] = Json::array();
  for (size_t i = 0; i < r.params.size(); ++i) {
    const ParameterDescription& p = r.params[i];
    // The text keys "0", "0.5" and "1" repeat the values of kTextPoints by hand and must follow
    // them.
    j["parameters"].push_back(
        {{"id", p.info.id},
         {"title", p.title},
         {"shortTitle", p.shortTitle},
         {"units", p.units},
         {"stepCount", p.info.stepCount},
         {"defaultNormalized", p.info.defaultNormalizedValue},  // not finite: null
         {"unitId", p.info.unitId},
         {"flags", p.info.flags},
         {"text", {{"0", r.texts[i][0]}, {"0.5", r.texts[i][1]}, {"1", r.texts[i][2]}, {"default", r.texts[i][3]}}}});
  }
  j["midiAssignments"] = Json::array();
  // busIndex is fixed at 0 because gather asks for the assignments of event bus 0 only.
  for (const MidiAssignment& m : r.midi)
    j["midiAssignments"].push_back(
        {{"busIndex", 0}, {"controller", m.controller}, {"parameterId", m.id}, {"channels", m.channels}});
  // Texts from the plug-in that are not UTF-8 get U+FFFD where they break it.
  fputs((j.dump(2, ' ', false, Json::error_handler_t::replace) + "\n").c_str(), stdout);
}

}  // namespace

// An exception from gather passes through to the caller before either printer runs.
void runInfo(const InfoOptions& options) {
  const Report r = gather(options);
  if (options.json)
    printJson(r);
  else
    printText(r);
}

}  // namespace kvhost
