// Parameter values held by the controller: defaults, setting with clamping,
// conversions, parameter info, and taking the processor's state.
#include <math.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "controller_fixture.h"
#include "host/memory_stream.h"
#include "support/parameter_facts.h"
#include "support/state_cases.h"

namespace {

using kvtest::ControllerTest;

// The tests rely on no parameter having this ID.
constexpr Steinberg_Vst_ParamID kUnknownId = 0x12345678;
// The Master tune limits are read from the table because they are not round numbers: they show as
// 415.30 and 466.16 when cut to two decimals, while the tests compare exact bits.
const double kTuneMin = parameterRecordOf(paramIdMasterTune).minValue;
const double kTuneMax = parameterRecordOf(paramIdMasterTune).maxValue;

std::vector<uint8_t> blob(float volume, float tune) { return stateBlobOf(volume, tune); }

// Every value the controller holds, for "nothing changed" checks.
struct Values {
  // These sizes must match the arrays in controllerInstance, because each memcpy takes its length
  // from the array here. A longer array in the record would be compared only in part, and a
  // shorter one would be read past its end.
  double in[2], out[1], midi[3];
  explicit Values(const controllerInstance* c) {
    memcpy(in, c->inValues, sizeof in);
    memcpy(out, c->outValues, sizeof out);
    memcpy(midi, c->midiValues, sizeof midi);
  }
  bool operator==(const Values& o) const {
    // Compares bytes rather than doubles, so a change from 0.0 to -0.0 counts as a change and an
    // unchanged NaN would still match.
    return memcmp(in, o.in, sizeof in) == 0 && memcmp(out, o.out, sizeof out) == 0 && memcmp(midi, o.midi, sizeof midi) == 0;
  }
};

// Every parameter starts at its table default (the values themselves are in
// tests/descriptor/promised_values_test.cpp).
TEST_F(ControllerTest, DefaultsReadBackNormalized) {
  for (const Steinberg_Vst_ParameterInfo& info : parameterInfo) {
    SCOPED_TRACE(info.id);
    EXPECT_SAME_BITS(ec()->getParamNormalized(self(), info.id), info.defaultNormalizedValue);
  }
  // The method returns a bare double and has no result code, so an unknown ID reads as 0.0.
  EXPECT_SAME_BITS(ec()->getParamNormalized(self(), kUnknownId), 0.0);
}

// Each case: what the host sets, the plain (or, for pseudo-parameters,
// normalized) value stored, and what getParamNormalized gives back.
TEST_F(ControllerTest, SetParamNormalizedStoresByKind) {
  // Volume and Level map linearly: Level 0.5 is -60 + 0.5 × 60 = -30. Master tune maps
  // exponentially, so 0.5 gives 440, where a straight line between its limits would give about
  // 440.73. The expected values are exact float64 results, rounding included, which is why the
  // stored maximum reads back slightly below 1.
  const struct {
    Steinberg_Vst_ParamID id;
    double set;
    double stored;
    double readBack;
  } cases[] = {
      {paramIdVolume, 1.5, 100.0, 1.0},                   // clamped to the maximum
      {paramIdVolume, -0.25, 0.0, 0.0},                   // clamped to the minimum
      {paramIdVolume, 0.123, 12.3, 0.12300000000000001},  // mapped, never rounded
      {paramIdMasterTune, 0.5, 440.0, 0.5},
      {paramIdMasterTune, 1.0, kTuneMax, 0.99999999999999756},  // exp lands above the maximum: clamped
      {paramIdMasterTune, 0.0, kTuneMin, 0.0},
      {paramIdMasterTune, 7.0, kTuneMax, 0.99999999999999756},
      {paramIdLevel, 0.5, -30.0, 0.5},  // read-only for the user, accepted all the same
      {paramIdLevel, -1.0, -60.0, 0.0},
      {paramIdChannelPressure, 0.25, 0.25, 0.25},
      {paramIdPitchBend, 1.5, 1.5, 1.0},  // pseudo-parameters are stored unchanged, read back held to 0 … 1
      {paramIdModWheel, -3.0, -3.0, 0.0},
      {paramIdModWheel, 0.625, 0.625, 0.625},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.id << std::dec << " set " << c.set);
    ASSERT_EQ(ec()->setParamNormalized(self(), c.id, c.set), Steinberg_kResultOk);
    // Finds the field that holds each ID's value. The last branch takes every ID not named before
    // it, so a case for a further parameter needs its own branch here or it would be compared with
    // the modulation wheel's value.
    const double* slot = c.id == paramIdVolume            ? &record->inValues[0]
                         : c.id == paramIdMasterTune      ? &record->inValues[1]
                         : c.id == paramIdLevel           ? &record->outValues[0]
                         : c.id == paramIdChannelPressure ? &record->midiValues[0]
                         : c.id == paramIdPitchBend       ? &record->midiValues[1]
                                                          : &record->midiValues[2];
    EXPECT_SAME_BITS(*slot, c.stored);
    EXPECT_SAME_BITS(ec()->getParamNormalized(self(), c.id), c.readBack);
  }
}

TEST_F(ControllerTest, SetParamNormalizedRefusesUnknownId) {
  // Moves Volume off its default, so a refused call that reset the values would be noticed too.
  ec()->setParamNormalized(self(), paramIdVolume, 0.2);
  const Values before(record);
  // Includes both ends of the ID range and the direct neighbour of a real ID: only an exact match
  // may be accepted.
  for (Steinberg_Vst_ParamID id : {kUnknownId, 0u, 0xFFFFFFFFu, paramIdVolume + 1}) {
    EXPECT_EQ(ec()->setParamNormalized(self(), id, 0.7), Steinberg_kResultFalse);
  }
  EXPECT_TRUE(Values(record) == before);
}

// A NaN would pass the clamp and be read back: every parameter refuses it
// with kInvalidArgument and keeps its value; an unknown ID stays kResultFalse.
TEST_F(ControllerTest, SetParamNormalizedRefusesNaN) {
  ec()->setParamNormalized(self(), paramIdVolume, 0.2);
  ec()->setParamNormalized(self(), paramIdPitchBend, 0.9);
  const Values before(record);
  // Both patterns have every exponent bit set. The first is a quiet NaN with the sign bit set. The
  // second has the quiet bit clear and needs its lowest bit, since 0x7FF0000000000000 would be
  // infinity.
  const uint64_t quietNegative = 0xFFF8000000000000ull, signalling = 0x7FF0000000000001ull;
  for (const Steinberg_Vst_ParameterInfo& info : parameterInfo) {
    for (double nan : {static_cast<double>(NAN), doubleOfBits(quietNegative), doubleOfBits(signalling)}) {
      SCOPED_TRACE(testing::Message() << std::hex << info.id << " " << bitsOf(nan));
      EXPECT_EQ(ec()->setParamNormalized(self(), info.id, nan), Steinberg_kInvalidArgument);
      EXPECT_TRUE(Values(record) == before);
    }
  }
  // With both the ID and the value unusable, the ID decides the result, so the lookup has to come
  // before the NaN check.
  EXPECT_EQ(ec()->setParamNormalized(self(), kUnknownId, NAN), Steinberg_kResultFalse);
  EXPECT_TRUE(Values(record) == before);
}

TEST_F(ControllerTest, ConversionsMapRealParametersOnly) {
  // Level 0.25 becomes -60 + 0.25 × 60 = -45, and Volume 15 becomes 15 / 100 = 0.15. Master tune
  // 415 lies just under its minimum of about 415.30 and is therefore held to 0.
  const struct {
    Steinberg_Vst_ParamID id;
    bool toPlain;
    double in;
    double out;
  } cases[] = {
      {paramIdMasterTune, true, 0.5, 440.0},
      {paramIdMasterTune, true, 0.0, kTuneMin},
      {paramIdMasterTune, true, 1.0, kTuneMax},  // the exponential lands one ulp above the maximum: held to it
      {paramIdVolume, true, 1.5, 100.0},         // held to the range
      {paramIdVolume, true, 0.5, 50.0},
      {paramIdLevel, true, 0.25, -45.0},
      {paramIdModWheel, true, 0.37, 0.37},  // pseudo-parameters and unknown IDs pass through, held to 0 … 1
      {paramIdModWheel, true, 3.7, 1.0},
      {kUnknownId, true, 0.25, 0.25},
      {kUnknownId, true, -2.5, 0.0},
      {paramIdVolume, false, 150.0, 1.0},
      {paramIdVolume, false, 15.0, 0.15},
      {paramIdMasterTune, false, 440.0, 0.5},
      {paramIdMasterTune, false, 415.0, 0.0},
      {paramIdLevel, false, -60.0, 0.0},
      {paramIdLevel, false, 0.0, 1.0},
      {paramIdModWheel, false, 3.7, 1.0},
      {paramIdModWheel, false, 0.37, 0.37},
      {paramIdPitchBend, false, -0.0, -0.0},
      {kUnknownId, false, 99.0, 1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.id << std::dec << (c.toPlain ? " to plain " : " to normalized ") << c.in);
    const double got =
        c.toPlain ? ec()->normalizedParamToPlain(self(), c.id, c.in) : ec()->plainParamToNormalized(self(), c.id, c.in);
    // Bits are compared because the pitch bend row expects -0.0 to keep its sign, and an ordinary
    // comparison would accept 0.0 as well.
    EXPECT_SAME_BITS(got, c.out);
  }
}

TEST_F(ControllerTest, ParameterInfoCopiesTheTableAndRefusesOutsideIt) {
  const Steinberg_int32 count = static_cast<Steinberg_int32>(parameterCount);
  EXPECT_EQ(ec()->getParameterCount(self()), count);
  for (Steinberg_int32 i = 0; i < count; ++i) {
    Steinberg_Vst_ParameterInfo info;
    // The fill pattern makes any byte that getParameterInfo leaves unwritten show up in the
    // comparison, including the unused tails of the text fields.
    memset(&info, 0xAB, sizeof info);
    ASSERT_EQ(ec()->getParameterInfo(self(), i, &info), Steinberg_kResultOk);
    EXPECT_EQ(memcmp(&info, &parameterInfo[i], sizeof info), 0) << "index " << i;
  }
  // Takes the first index outside each end of the table and the int32 extremes; a negative index
  // must be refused before it is used to address the table.
  for (Steinberg_int32 i : {-1, count, count + 1, INT32_MIN, INT32_MAX}) {
    Steinberg_Vst_ParameterInfo info, untouched;
    memset(&info, 0xAB, sizeof info);
    // Copied with memcpy so that the whole struct, any padding included, starts out identical for
    // the byte comparison below.
    memcpy(&untouched, &info, sizeof info);
    EXPECT_EQ(ec()->getParameterInfo(self(), i, &info), Steinberg_kResultFalse) << "index " << i;
    EXPECT_EQ(memcmp(&info, &untouched, sizeof info), 0) << "index " << i;
  }
}

TEST_F(ControllerTest, ComponentStateIsTakenClamped) {
  // Infinities are clamped like any other value outside the range. 12.25 and 430.5 are exact in
  // float32, so widening them must give exactly the same float64. The cases run on one controller,
  // and neighbouring rows differ in the stored Volume, so a load that did nothing would be
  // noticed.
  const struct {
    float volume, tune;
    double volumeStored, tuneStored;
  } cases[] = {
      {150.0f, 500.0f, 100.0, kTuneMax},    {-5.0f, 0.0f, 0.0, kTuneMin},   {INFINITY, -INFINITY, 100.0, kTuneMin},
      {-INFINITY, INFINITY, 0.0, kTuneMax}, {12.25f, 430.5f, 12.25, 430.5},  // widened to float64, not rounded
      {50.0f, 440.0f, 50.0, 440.0},
  };
  // Set once before the loop: Level becomes -30 in plain form and pitch bend 0.9, and both must
  // survive every load that follows.
  ec()->setParamNormalized(self(), paramIdLevel, 0.5);
  ec()->setParamNormalized(self(), paramIdPitchBend, 0.9);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.volume << ", " << c.tune);
    kvhost::MemoryStream stream(blob(c.volume, c.tune));
    ASSERT_EQ(ec()->setComponentState(self(), stream.stream()), Steinberg_kResultOk);
    EXPECT_SAME_BITS(record->inValues[0], c.volumeStored);
    EXPECT_SAME_BITS(record->inValues[1], c.tuneStored);
    EXPECT_SAME_BITS(record->outValues[0], -30.0);  // Level and pseudo-parameters stay
    EXPECT_SAME_BITS(record->midiValues[1], 0.9);
  }
}

TEST_F(ControllerTest, ComponentStateIsReadFromTheStreamStart) {
  kvhost::MemoryStream stream(blob(25.0f, 450.0f));
  // Leaves the stream away from its start, so a controller that read from the current position
  // would miss the first bytes of the blob. It has to seek to the start itself.
  stream.setPosition(6);
  ASSERT_EQ(ec()->setComponentState(self(), stream.stream()), Steinberg_kResultOk);
  EXPECT_SAME_BITS(record->inValues[0], 25.0);
  EXPECT_SAME_BITS(record->inValues[1], 450.0);
}

TEST_F(ControllerTest, ComponentStateRefusals) {
  ec()->setParamNormalized(self(), paramIdVolume, 0.8);
  const Values before(record);
  // First group: the stream works and the bytes are at fault. The second group below turns this
  // round.
  for (const RefusedStateBlob& c : refusedStateBlobs()) {
    SCOPED_TRACE(c.name);
    kvhost::MemoryStream stream(c.bytes);
    EXPECT_EQ(ec()->setComponentState(self(), stream.stream()), Steinberg_kResultFalse);
    EXPECT_TRUE(Values(record) == before);
  }

  using Faults = kvhost::MemoryStream::Faults;
  // Every case carries a blob that would be accepted from a working stream, so only the fault can
  // cause the refusal. Its Volume of 10 differs from the 80 held, so a load that was partly
  // applied would show.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    Faults faults;
  } cases[] = {
      {"seek to end fails", blob(10.0f, 440.0f),
       [] {
         // Each lambda is called on the spot and switches on a single fault, leaving the other
         // members at their defaults.
         Faults f;
         f.seekEndFails = true;
         return f;
       }()},
      {"seek to start fails", blob(10.0f, 440.0f),
       [] {
         Faults f;
         f.seekSetFails = true;
         return f;
       }()},
      {"tell fails", blob(10.0f, 440.0f),
       [] {
         Faults f;
         f.tellFails = true;
         return f;
       }()},
      {"short read", blob(10.0f, 440.0f),
       [] {
         Faults f;
         // The read hands over fewer bytes than the blob has, so the controller must check the
         // count it received and not only the result code.
         f.readLimit = 5;
         return f;
       }()},
      {"length lie", blob(10.0f, 440.0f),
       [] {
         Faults f;
         f.tellLie = 4;
         return f;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kvhost::MemoryStream stream(c.bytes);
    stream.faults = c.faults;
    EXPECT_EQ(ec()->setComponentState(self(), stream.stream()), Steinberg_kResultFalse);
    // The values may be replaced only after the whole blob has been read and accepted; storing
    // them while reading would leave a mixture of old and new.
    EXPECT_TRUE(Values(record) == before);
  }
  // A null stream gives kResultFalse here, unlike the null arguments of other methods, which give
  // kInvalidArgument.
  EXPECT_EQ(ec()->setComponentState(self(), nullptr), Steinberg_kResultFalse);
  EXPECT_TRUE(Values(record) == before);
}

// A stream that reports 4 GiB is refused after reading one byte past the
// blob, never the rest.
TEST_F(ControllerTest, AHugeComponentStateIsRefusedWithoutReadingIt) {
  const Values before(record);
  HugeStream huge;
  EXPECT_EQ(ec()->setComponentState(self(), huge.stream()), Steinberg_kResultFalse);
  // The extra byte is what tells a longer stream from one of exactly the blob's size. The cast
  // gives both sides of the comparison the same signed type.
  EXPECT_EQ(huge.bytesRequested, static_cast<int64_t>(stateBlobSize + 1));
  EXPECT_TRUE(Values(record) == before);
}

TEST_F(ControllerTest, OwnStateAndViewAreNotOffered) {
  kvhost::MemoryStream stream(blob(10.0f, 440.0f));
  EXPECT_EQ(ec()->setState(self(), stream.stream()), Steinberg_kNotImplemented);
  EXPECT_EQ(ec()->getState(self(), stream.stream()), Steinberg_kNotImplemented);
  // None of the four counters may have moved: both methods refuse before they touch the stream.
  EXPECT_EQ(stream.readCalls + stream.writeCalls + stream.seekCalls + stream.tellCalls, 0);
  // "editor" is the view name that VST3 hosts ask for; null tells the host that the plug-in has no
  // view of its own.
  EXPECT_EQ(ec()->createView(self(), "editor"), nullptr);
  EXPECT_EQ(ec()->createView(self(), nullptr), nullptr);
}

}  // namespace
