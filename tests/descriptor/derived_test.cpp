// What the rest of the code derives from the parameter tables: counts, the
// slot of an ID, the state size. Checked when compiling; the test below only
// reports that this file was built.
#include <gtest/gtest.h>

#include "descriptor/parameters.h"
#include "descriptor/state_blob.h"

namespace {

static_assert(parameterCount == 6, "six parameters: three real, three MIDI pseudo-parameters");
static_assert(parameterInCount == 2 && parameterOutCount == 1 && parameterRealCount == 3, "two inputs, one output");
static_assert(stateBlobSize == 4 * parameterInCount, "one float32 per input parameter");

static_assert(parameterIndexOfId(paramIdVolume) == 0 && parameterIndexOfId(paramIdModWheel) == 5, "table order");
static_assert(parameterIndexOfId(0x12345678) == -1, "an unknown ID has no index");

// Only input parameters have a slot; the slot is their data record's position.
static_assert(parameterSlotOfId(paramIdVolume) == 0, "Volume is slot 0");
static_assert(parameterSlotOfId(paramIdMasterTune) == 1, "Master tune is slot 1");
static_assert(parameterSlotOfId(paramIdLevel) == -1, "Level is an output");
static_assert(parameterSlotOfId(paramIdChannelPressure) == -1 && parameterSlotOfId(paramIdPitchBend) == -1 &&
                  parameterSlotOfId(paramIdModWheel) == -1,
              "pseudo-parameters have no slot");
static_assert(parameterSlotOfId(0) == -1, "an unknown ID has no slot");

static_assert(&parameterDataOfEntry(0) == &parameterInData[0] && &parameterDataOfEntry(1) == &parameterInData[1] &&
                  &parameterDataOfEntry(2) == &parameterOutData[0],
              "entries reach their data records");
static_assert(parameterDataOfEntry(0).engineIndex == engineParamVolume &&
                  parameterDataOfEntry(1).engineIndex == engineParamMasterTune &&
                  parameterDataOfEntry(2).engineIndex == engineParamLevel,
              "data records name the engine's indices");

TEST(DerivedFromTheTables, CheckedWhenCompiling) { SUCCEED(); }

}  // namespace
