// MIDI controller assignment: three controllers on every channel of bus 0.
#include "controller_fixture.h"

namespace {

using kvtest::ControllerTest;

// Preloaded into the output; it equals none of the three mapped parameter IDs, so any write shows.
constexpr Steinberg_Vst_ParamID kSentinel = 0xDEADBEEF;

// Controllers 128 and 129 lie above the 0 to 127 range of MIDI controller numbers; VST3 uses them
// for channel pressure and pitch bend.
TEST_F(ControllerTest, ThreeControllersMapOnEveryChannel) {
  const struct {
    Steinberg_Vst_CtrlNumber controller;
    Steinberg_Vst_ParamID id;
  } cases[] = {{1, paramIdModWheel}, {128, paramIdChannelPressure}, {129, paramIdPitchBend}};
  for (Steinberg_int16 channel = 0; channel < 16; ++channel) {
    for (const auto& c : cases) {
      Steinberg_Vst_ParamID id = kSentinel;
      EXPECT_EQ(mm()->getMidiControllerAssignment(midiSelf(), 0, channel, c.controller, &id), Steinberg_kResultOk);
      EXPECT_EQ(id, c.id) << "channel " << channel << " controller " << c.controller;
    }
  }
}

TEST_F(ControllerTest, OtherControllersAreNotAssigned) {
  // 0 and 2 enclose the mapped 1, while 127 and 130 enclose the mapped pair 128 and 129.
  for (int controller : {0, 2, 7, 64, 127, 130, -1}) {
    Steinberg_Vst_ParamID id = kSentinel;
    EXPECT_EQ(mm()->getMidiControllerAssignment(midiSelf(), 0, 0, static_cast<Steinberg_Vst_CtrlNumber>(controller), &id),
              Steinberg_kResultFalse)
        << "controller " << controller;
    EXPECT_EQ(id, kSentinel);
  }
}

TEST_F(ControllerTest, OnlyEventBusZeroExists) {
  // Channel 0 and controller 1 are valid on bus 0, so only the bus can cause this refusal, which
  // has its own result code.
  for (Steinberg_int32 bus : {1, -1, 16}) {
    Steinberg_Vst_ParamID id = kSentinel;
    EXPECT_EQ(mm()->getMidiControllerAssignment(midiSelf(), bus, 0, 1, &id), Steinberg_kInvalidArgument) << "bus " << bus;
    EXPECT_EQ(id, kSentinel);
  }
}

}  // namespace
