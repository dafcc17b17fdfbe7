// What the rest of the code derives from the parameter table: the tables the
// controller and processor read, the counts, the slot of an ID and the saved
// state's layout, each checked row by row against parameterTable.
#include <gtest/gtest.h>

#include <string>

#include "descriptor/parameters.h"
#include "descriptor/state_blob.h"

namespace {

// Each test walks parameterTable and takes the expected values from the row itself, so adding or
// reordering rows needs no edit here. The first covers what a host is told about every entry. The
// second counts inputs and outputs as it goes, and those running counts are the slots and record
// positions it expects. The third relies on these slots to tie each saved input to its place in
// the state.
static_assert(parameterIndexOfId(0x12345678) == -1 && parameterSlotOfId(0) == -1 && statePlaceOfId(0) == kNotSaved,
              "an unknown ID has no index, slot or place");

// Makes EXPECT_EQ compare characters; two bare char16_t pointers would be compared by address.
std::u16string text(const char16_t* s) { return s; }

TEST(DerivedFromTheTable, EachRowIsReportedAsWritten) {
  // Fatal, because the loop indexes both arrays with the same i.
  ASSERT_EQ(std::size(parameterInfo), std::size(parameterTable));
  for (size_t i = 0; i < parameterCount; ++i) {
    const ParameterRow& row = parameterTable[i];
    const Steinberg_Vst_ParameterInfo& info = parameterInfo[i];
    SCOPED_TRACE(testing::Message() << "row " << i);
    EXPECT_EQ(info.id, row.id);
    EXPECT_EQ(text(info.title), text(row.title));
    EXPECT_EQ(text(info.shortTitle), text(row.shortTitle));
    EXPECT_EQ(text(info.units), text(row.units));
    EXPECT_EQ(info.flags, row.flags);
    EXPECT_EQ(info.defaultNormalizedValue, row.defaultNormalized);
    EXPECT_EQ(info.stepCount, 0);
    EXPECT_EQ(info.unitId, Steinberg_Vst_kRootUnitId);
    EXPECT_EQ(parameterIndexOfId(row.id), static_cast<int>(i));
  }
}

TEST(DerivedFromTheTable, RealRowsReachTheirRecordsAndSlots) {
  size_t inputs = 0, outputs = 0;
  for (size_t i = 0; i < parameterCount; ++i) {
    const ParameterRow& row = parameterTable[i];
    SCOPED_TRACE(testing::Message() << "row " << i);
    // MIDI rows must follow all real rows, since an entry's index alone tells the two apart.
    if (row.role == ParameterRole::midi) {
      EXPECT_GE(i, parameterRealCount);
      EXPECT_EQ(parameterSlotOfId(row.id), -1);
      continue;
    }
    ASSERT_LT(i, parameterRealCount);
    const parameterData& r = parameterDataOfEntry(i);
    if (row.role == ParameterRole::input) {
      // Compares addresses, so a different record with equal contents still fails.
      EXPECT_EQ(&r, &parameterInData[inputs]);
      EXPECT_EQ(parameterSlotOfId(row.id), static_cast<int>(inputs)) << "inputs take slots in table order";
      ++inputs;
    } else {
      // Level is entry 2 but the first output, so it must be parameterOutData[0].
      EXPECT_EQ(&r, &parameterOutData[outputs]);
      EXPECT_EQ(parameterSlotOfId(row.id), -1);
      ++outputs;
    }
    EXPECT_EQ(r.engineIndex, row.engineIndex);
    EXPECT_EQ(r.minValue, row.minValue);
    EXPECT_EQ(r.maxValue, row.maxValue);
    EXPECT_EQ(r.defaultValue, row.defaultValue);
    EXPECT_EQ(r.flags, row.mapFlags);
    EXPECT_EQ(r.logSpan, row.logSpan);
  }
  EXPECT_EQ(inputs, parameterInCount);
  EXPECT_EQ(outputs, parameterOutCount);
}

TEST(DerivedFromTheTable, TheStateHoldsEachSavedInputAtItsPlace) {
  size_t saved = 0;
  for (const ParameterRow& row : parameterTable) {
    EXPECT_EQ(statePlaceOfId(row.id), row.statePlace);
    if (row.statePlace == kNotSaved) continue;
    ++saved;
    EXPECT_EQ(row.role, ParameterRole::input);
    // Two rows sharing a place fail here, as their slots differ.
    EXPECT_EQ(stateInputSlot[row.statePlace], static_cast<size_t>(parameterSlotOfId(row.id)));
  }
  EXPECT_EQ(stateValueCount, saved);
  EXPECT_EQ(stateBlobSize, 4 * saved);
  EXPECT_EQ(stateBlobOldestSize, 4 * stateOldestCount);
}

}  // namespace
