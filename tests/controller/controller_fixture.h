// A fresh controller, created as the factory creates it and initialized, and
// bit-level comparison of doubles.
#pragma once

#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include "support/bits.h"
#include "vst3/controller.h"

namespace kvtest {

// Equal as bit patterns (so 0.0 differs from -0.0 and NaN can be matched).
#define EXPECT_SAME_BITS(a, b) EXPECT_EQ(bitsOf(static_cast<double>(a)), bitsOf(static_cast<double>(b))) << (a) << " vs " << (b)

class ControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    record = controllerCreate();
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(ec()->initialize(self(), fakeContext()), Steinberg_kResultOk);
  }
  void TearDown() override {
    if (record != nullptr) ec()->release(self());
  }

  void* self() { return &record->vtblIEditController; }
  void* midiSelf() { return &record->vtblIMidiMapping; }
  const Steinberg_Vst_IEditControllerVtbl* ec() { return record->vtblIEditController; }
  const Steinberg_Vst_IMidiMappingVtbl* mm() { return record->vtblIMidiMapping; }

  // Any non-null pointer serves: the controller only stores its context.
  static Steinberg_FUnknown* fakeContext() {
    static Steinberg_FUnknown dummy = {nullptr};
    return &dummy;
  }

  controllerInstance* record = nullptr;
};

}  // namespace kvtest
