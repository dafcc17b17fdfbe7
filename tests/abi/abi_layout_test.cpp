// Sizes, field offsets and method slots of the project's VST 3 declarations
// against the published layout. static_checks.h already refuses to compile on
// a mismatch; the tables here report every row by name on this platform.
#include <gtest/gtest.h>
#include <stddef.h>

#include "static_checks.h"

namespace {

struct LayoutRow {
  const char* name;
  size_t actual;
  size_t expected;
};

#define KV_SIZE_ROW(T, size, align) {#T " size", sizeof(T), size}, {#T " alignment", alignof(T), align},
const LayoutRow kSizes[] = {KV_ABI_SIZES(KV_SIZE_ROW)};
#undef KV_SIZE_ROW

#define KV_OFFSET_ROW(T, field, offset) {#T "." #field, offsetof(T, field), offset},
const LayoutRow kOffsets[] = {KV_ABI_OFFSETS(KV_OFFSET_ROW)};
#undef KV_OFFSET_ROW

#define KV_SLOT_ROW(T, method, slot) {#T "." #method, offsetof(T, method), 8 * (slot)},
#define KV_SLOT_COUNT_ROW(T, count) {#T " size", sizeof(T), 8 * (count)},
const LayoutRow kSlots[] = {KV_ABI_SLOTS(KV_SLOT_ROW) KV_ABI_SLOT_COUNTS(KV_SLOT_COUNT_ROW)};
#undef KV_SLOT_ROW
#undef KV_SLOT_COUNT_ROW

void expectRows(const LayoutRow* rows, size_t count) {
  for (size_t i = 0; i < count; ++i) EXPECT_EQ(rows[i].actual, rows[i].expected) << rows[i].name;
}

TEST(AbiLayout, StructureSizesAndAlignments) { expectRows(kSizes, sizeof kSizes / sizeof kSizes[0]); }

TEST(AbiLayout, FieldOffsets) { expectRows(kOffsets, sizeof kOffsets / sizeof kOffsets[0]); }

TEST(AbiLayout, MethodSlotsOfEveryInterface) { expectRows(kSlots, sizeof kSlots / sizeof kSlots[0]); }

// The union of Event must sit at 24 whichever view is written: a note-on
// written through the record lands at the published absolute offsets.
TEST(AbiLayout, NoteOnFieldsLandAtPublishedBytes) {
  Steinberg_Vst_Event e;
  memset(&e, 0, sizeof e);
  e.type = Steinberg_Vst_Event_kNoteOnEvent;
  e.noteOn.channel = 0x0102;
  e.noteOn.pitch = 0x0304;
  e.noteOn.noteId = 0x05060708;
  unsigned char bytes[sizeof e];
  memcpy(bytes, &e, sizeof e);
  int16_t channel;
  int16_t pitch;
  int32_t noteId;
  memcpy(&channel, bytes + 24, 2);
  memcpy(&pitch, bytes + 26, 2);
  memcpy(&noteId, bytes + 40, 4);
  EXPECT_EQ(channel, 0x0102);
  EXPECT_EQ(pitch, 0x0304);
  EXPECT_EQ(noteId, 0x05060708);
}

TEST(AbiLayout, ResultCodesOfLinuxAndMacOS) {
  EXPECT_EQ(Steinberg_kResultOk, 0);
  EXPECT_EQ(Steinberg_kResultFalse, 1);
  EXPECT_EQ(Steinberg_kNoInterface, -1);
  EXPECT_EQ(Steinberg_kInvalidArgument, 2);
  EXPECT_EQ(Steinberg_kNotImplemented, 3);
  EXPECT_EQ(Steinberg_kInternalError, 4);
  EXPECT_EQ(Steinberg_kNotInitialized, 5);
  EXPECT_EQ(Steinberg_kOutOfMemory, 6);
}

}  // namespace
