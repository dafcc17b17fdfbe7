// Pitch and note handling: the sampler rate per note and tune, and what a
// sequence of MIDI messages and blocks does to the held note and the sound.
#include "engine_fixture.h"

namespace {

TEST(EnginePitch, RateOfNotesAndTuneLimits) {
  struct PitchCase {
    uint8_t note;
    float tune;
    uint32_t rateBits;
  };
  const PitchCase cases[] = {
      {57, 440.0f, 0x3effffff},              // 0.49999997
      {69, 440.0f, 0x3f7fffff},              // 0.99999994, not exactly 1
      {81, 440.0f, 0x3fffffff},              // 1.9999999
      {69, 415.304697579945f, 0x3f71a1be},   // 0.94387424
      {69, 466.1637615180899f, 0x3f879c7c},  // 1.059463
  };
  for (const PitchCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "note " << int(c.note) << " tune " << c.tune);
    EngineHolder e;
    ASSERT_TRUE(e.activate(48000.0f));
    engineSetParameter(e.get(), engineParamMasterTune, c.tune);
    e.noteOn(c.note);
    e.render(16);
    EXPECT_EQ(bitsOf(probeSamplerRate(e.get())), c.rateBits) << probeSamplerRate(e.get());
  }
}

// Tune and pitch take effect at the next block, without rewinding.
TEST(EnginePitch, TuneChangeAppliesAtTheNextBlock) {
  EngineHolder e;
  ASSERT_TRUE(e.activate(48000.0f));
  e.noteOn(69);
  e.render(100);
  engineSetParameter(e.get(), engineParamMasterTune, 466.1637615180899f);
  EXPECT_EQ(bitsOf(probeSamplerRate(e.get())), 0x3f7fffffu);
  const double before = probeSamplerState(e.get())->position;
  e.render(1);
  EXPECT_EQ(bitsOf(probeSamplerRate(e.get())), 0x3f879c7cu);
  EXPECT_EQ(bitsOf(probeSamplerState(e.get())->position), bitsOf(before + (double)floatOfBits(0x3f879c7c)));
}

// The rate is worked out again whenever the note or the tune differs from
// the last block's, whatever came between (a release, a re-activation): every
// block plays at the rate a fresh engine gives the same note and tune.
TEST(EnginePitch, EveryBlockPlaysAtTheRateOfItsNoteAndTune) {
  const float tuneMax = 466.1637615180899f;
  struct Step {
    const char* what;
    int note;  // held in the block, -1 released
    float tune;
    bool reactivate;
  } steps[] = {
      {"first note", 60, 440.0f, false},   {"another note", 72, 440.0f, false},       {"tune up", 72, tuneMax, false},
      {"back to 60", 60, tuneMax, false},  {"tune back", 60, 440.0f, false},          {"released", -1, 440.0f, false},
      {"60 again", 60, 440.0f, false},     {"released, tune up", -1, tuneMax, false}, {"60 at the new tune", 60, tuneMax, false},
      {"re-activated", 60, tuneMax, true}, {"note 69", 69, tuneMax, false},
  };
  EngineHolder e;
  ASSERT_TRUE(e.activate(48000.0f));
  int held = -1;
  for (const Step& st : steps) {
    SCOPED_TRACE(st.what);
    if (st.reactivate) {
      ASSERT_TRUE(e.activate(48000.0f));  // forgets the held note
      held = -1;
    }
    engineSetParameter(e.get(), engineParamMasterTune, st.tune);
    if (st.note != held) {
      if (held >= 0) e.noteOff(static_cast<uint8_t>(held));
      if (st.note >= 0) e.noteOn(static_cast<uint8_t>(st.note));
      held = st.note;
    }
    e.render(8);
    if (st.note < 0) continue;
    EngineHolder fresh;
    ASSERT_TRUE(fresh.activate(48000.0f));
    engineSetParameter(fresh.get(), engineParamMasterTune, st.tune);
    fresh.noteOn(static_cast<uint8_t>(st.note));
    fresh.render(8);
    EXPECT_EQ(bitsOf(probeSamplerRate(e.get())), bitsOf(probeSamplerRate(fresh.get())));
  }
}

// A step of a note-handling script: a MIDI message, or a block of n samples.
struct Step {
  enum Kind { kMidi, kBlock } kind;
  uint8_t b0, b1, b2;
  size_t n;
};
Step midi(uint8_t s, uint8_t d1, uint8_t d2) { return {Step::kMidi, s, d1, d2, 0}; }
Step on(uint8_t note) { return midi(0x90, note, 100); }
Step off(uint8_t note) { return midi(0x80, note, 0); }
Step block(size_t n) { return {Step::kBlock, 0, 0, 0, n}; }

// What the script's last block must sound like.
enum class Sound {
  kSilence,    // exact zeros
  kFromStart,  // the held note from the start of the sample (rewound)
  kContinues,  // the held note, not rewound (differs from kFromStart)
};

struct NoteCase {
  const char* name;
  std::vector<Step> steps;
  int32_t note;  // held note after the script
  Sound last;    // the last step is a block
};

const size_t N = 300;

const NoteCase kNoteCases[] = {
    {"note on", {on(60), block(N)}, 60, Sound::kFromStart},
    {"note on then off", {on(60), block(N), off(60), block(N)}, -1, Sound::kSilence},
    {"off velocity is ignored", {on(60), block(N), midi(0x80, 60, 127), block(N)}, -1, Sound::kSilence},
    {"velocity 0 note on releases", {on(60), block(N), midi(0x90, 60, 0), block(N)}, -1, Sound::kSilence},
    {"velocity 0 on another note", {on(60), block(N), midi(0x90, 61, 0), block(N)}, 60, Sound::kContinues},
    {"velocity 0 with nothing held", {midi(0x90, 60, 0), block(N)}, -1, Sound::kSilence},
    {"release of a note not held", {on(60), block(N), off(64), block(N)}, 60, Sound::kContinues},
    {"legato: 60, 64, off 60", {on(60), block(N), on(64), block(N), off(60), block(N)}, 64, Sound::kContinues},
    {"legato within one block", {on(60), on(64), block(N)}, 64, Sound::kFromStart},
    {"release and press in one block", {on(60), block(N), off(60), on(64), block(N)}, 64, Sound::kContinues},
    {"press after a silent block rewinds", {on(60), block(N), off(60), block(1), on(64), block(N)}, 64, Sound::kFromStart},
    {"off then press, empty block between", {on(60), block(N), off(60), block(0), on(64), block(N)}, 64, Sound::kFromStart},
    {"any channel", {midi(0x9F, 60, 1), block(N), midi(0x85, 60, 0), block(N)}, -1, Sound::kSilence},
    {"same note again keeps playing", {on(60), block(N), on(60), block(N)}, 60, Sound::kContinues},
    {"note bytes above 127 are taken as they are", {on(200), block(N)}, 200, Sound::kFromStart},
    {"poly pressure", {on(60), block(N), midi(0xA0, 60, 0), block(N)}, 60, Sound::kContinues},
    {"controller", {on(60), block(N), midi(0xB0, 60, 0), block(N)}, 60, Sound::kContinues},
    {"program change", {on(60), block(N), midi(0xC0, 60, 0), block(N)}, 60, Sound::kContinues},
    {"channel pressure", {on(60), block(N), midi(0xD0, 60, 0), block(N)}, 60, Sound::kContinues},
    {"pitch bend", {on(60), block(N), midi(0xE0, 60, 0), block(N)}, 60, Sound::kContinues},
    {"system message", {on(60), block(N), midi(0xF0, 60, 0), block(N)}, 60, Sound::kContinues},
    {"data byte as status", {on(60), block(N), midi(0x3C, 60, 0), block(N)}, 60, Sound::kContinues},
    {"controller with nothing held", {midi(0xB0, 60, 100), block(N)}, -1, Sound::kSilence},
};

// The first block of `note` played from a fresh activation.
std::vector<float> fromStart(int32_t note, size_t n) {
  EngineHolder e;
  EXPECT_TRUE(e.activate(48000.0f));
  e.noteOn((uint8_t)note);
  return e.render(n);
}

TEST(EngineNotes, ScriptsOfMessagesAndBlocks) {
  for (const NoteCase& c : kNoteCases) {
    SCOPED_TRACE(c.name);
    EngineHolder e;
    ASSERT_TRUE(e.activate(48000.0f));
    std::vector<float> last;
    for (const Step& s : c.steps) {
      if (s.kind == Step::kMidi)
        e.midi(s.b0, s.b1, s.b2);
      else
        last = e.render(s.n);
    }
    EXPECT_EQ(e->note, c.note);
    ASSERT_EQ(last.size(), N);
    size_t nonzero = 0;
    for (float x : last) nonzero += bitsOf(x) != 0;
    if (c.last == Sound::kSilence) {
      EXPECT_EQ(nonzero, 0u);
      continue;
    }
    EXPECT_GT(nonzero, N / 2);
    const std::vector<float> ref = fromStart(c.note, N);
    size_t same = 0;
    for (size_t i = 0; i < N; ++i) same += bitsOf(last[i]) == bitsOf(ref[i]);
    if (c.last == Sound::kFromStart)
      EXPECT_EQ(same, N);
    else
      EXPECT_LT(same, N);
  }
}

// A note held past the end of the sample: silence until released, the meter
// decaying; the same note again does not restart it, a new press after a
// released block does.
TEST(EngineNotes, HoldingPastTheEndOfTheSample) {
  EngineHolder e;
  ASSERT_TRUE(e.activate(44100.0f));
  e.noteOn(81);  // twice the speed: the 441000 samples end after 220500 output samples
  std::vector<float> y = e.render(220400);
  EXPECT_NE(bitsOf(y.back()), 0u);
  y = e.render(4096);
  EXPECT_NE(bitsOf(y[0]), 0u);
  for (size_t i = 200; i < y.size(); ++i) ASSERT_EQ(bitsOf(y[i]), 0u) << i;
  EXPECT_EQ(probeSamplerState(e.get())->phase, samplerPhaseDone);
  float lastLevel = e.level();
  for (int b = 0; b < 20; ++b) {
    for (float x : e.render(4096)) ASSERT_EQ(bitsOf(x), 0u);
    EXPECT_LT(e.level(), lastLevel);
    lastLevel = e.level();
  }
  e.noteOn(81);
  for (float x : e.render(512)) ASSERT_EQ(bitsOf(x), 0u);
  e.noteOff(81);
  e.render(1);
  e.noteOn(81);
  y = e.render(512);
  EXPECT_NE(bitsOf(y[100]), 0u);
}

}  // namespace
