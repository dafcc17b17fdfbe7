// The host-side doubles other tests rely on: the memory stream's operations
// and fault switches, the output parameter changes, the event list, the
// process block that assembles them.
#include <gtest/gtest.h>
#include <string.h>

#include "host/component_handler.h"
#include "host/event_list.h"
#include "host/memory_stream.h"
#include "host/parameter_changes.h"
#include "host/process_block.h"
#include "support/bits.h"

namespace {

// Drives the host doubles through the function tables a plug-in would call, then checks the
// results against the doubles' own fields. Within a test the checks depend on their order: the
// stream's position and bytes, the reused index variable, the fault switches and the reference
// counts all carry over from one step to the next. The last test reads the process block from both
// sides, through the raw bus pointers in its data and through its accessors, and requires the two
// to agree.
TEST(HostObjects, MemoryStreamReadsWritesSeeksAndFailsOnRequest) {
  kvhost::MemoryStream m;
  Steinberg_IBStream* s = m.stream();
  Steinberg_int32 n = -1;
  char text[] = "abcdef";
  EXPECT_EQ(s->lpVtbl->write(s, text, 6, &n), Steinberg_kResultOk);
  EXPECT_EQ(n, 6);
  Steinberg_int64 pos = -1;
  EXPECT_EQ(s->lpVtbl->seek(s, 2, Steinberg_IBStream_kIBSeekSet, &pos), Steinberg_kResultOk);
  EXPECT_EQ(pos, 2);
  char got[8] = {};
  // From position 2 only 4 of the 6 bytes remain, so asking for 8 succeeds with a count of 4. The
  // buffer starts zeroed, which ends the string for the comparison below.
  EXPECT_EQ(s->lpVtbl->read(s, got, 8, &n), Steinberg_kResultOk);
  EXPECT_EQ(n, 4);  // short at the end
  EXPECT_STREQ(got, "cdef");
  EXPECT_EQ(s->lpVtbl->seek(s, 0, Steinberg_IBStream_kIBSeekEnd, nullptr), Steinberg_kResultOk);
  EXPECT_EQ(s->lpVtbl->tell(s, &pos), Steinberg_kResultOk);
  EXPECT_EQ(pos, 6);
  // 6 - 7 would land at -1, before the start. The refused seek must also leave the position at 6,
  // which the tell further down relies on.
  EXPECT_EQ(s->lpVtbl->seek(s, -7, Steinberg_IBStream_kIBSeekCur, nullptr), Steinberg_kInvalidArgument);

  m.faults.seekEndFails = true;
  EXPECT_EQ(s->lpVtbl->seek(s, 0, Steinberg_IBStream_kIBSeekEnd, nullptr), Steinberg_kResultFalse);
  m.faults.tellFails = true;
  EXPECT_EQ(s->lpVtbl->tell(s, &pos), Steinberg_kResultFalse);
  // Clears every switch at once. The position is still 6, so a lie of 10 makes tell answer 16.
  m.faults = {};
  m.faults.tellLie = 10;
  s->lpVtbl->tell(s, &pos);
  EXPECT_EQ(pos, 16);
  m.faults = {};
  // The limit caps one call without making it fail: 4 bytes are asked for, 1 arrives, and the
  // position moves from 0 to 1.
  m.faults.readLimit = 1;
  m.setPosition(0);
  EXPECT_EQ(s->lpVtbl->read(s, got, 4, &n), Steinberg_kResultOk);
  EXPECT_EQ(n, 1);
  // Writes "ab" at position 1, where the limited read stopped, over "bc": "a" + "ab" + "def" gives
  // "aabdef" and the size stays 6.
  m.faults.writeLimit = 2;
  EXPECT_EQ(s->lpVtbl->write(s, text, 6, &n), Steinberg_kResultOk);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(m.bytes().size(), 6u);
  EXPECT_EQ(memcmp(m.bytes().data(), "aabdef", 6), 0);

  void* obj = nullptr;
  // A successful query adds a reference, which the release below gives back. The refused query
  // must null the pointer and add nothing, or the outstanding count would not end at 0.
  EXPECT_EQ(s->lpVtbl->queryInterface(s, Steinberg_IBStream_iid, &obj), Steinberg_kResultOk);
  EXPECT_EQ(obj, s);
  EXPECT_EQ(s->lpVtbl->queryInterface(s, Steinberg_Vst_IEventList_iid, &obj), Steinberg_kNoInterface);
  EXPECT_EQ(obj, nullptr);
  s->lpVtbl->release(s);
  EXPECT_EQ(m.refs.outstanding(), 0);
}

TEST(HostObjects, OutputParameterChangesRecordQueuesAndPoints) {
  kvhost::ParameterChanges out;
  Steinberg_Vst_IParameterChanges* c = out.changes();
  const Steinberg_Vst_ParamID a = 7, b = 9;
  Steinberg_int32 index = -1;
  Steinberg_Vst_IParamValueQueue* qa = c->lpVtbl->addParameterData(c, &a, &index);
  EXPECT_EQ(index, 0);
  Steinberg_Vst_IParamValueQueue* qb = c->lpVtbl->addParameterData(c, &b, &index);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(c->lpVtbl->addParameterData(c, &a, &index), qa);  // the open queue again
  EXPECT_EQ(index, 0);
  // The index variable now receives the position of the point within the queue, so the second
  // point sets it to 1.
  qa->lpVtbl->addPoint(qa, 3, 0.25, &index);
  qa->lpVtbl->addPoint(qa, 5, 0.5, &index);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(c->lpVtbl->getParameterCount(c), 2);
  EXPECT_EQ(c->lpVtbl->getParameterData(c, 1), qb);
  // Two queues are open, so index 2 is one past the end and gives null.
  EXPECT_EQ(c->lpVtbl->getParameterData(c, 2), nullptr);
  EXPECT_EQ(qb->lpVtbl->getParameterId(qb), b);
  Steinberg_int32 offset = 0;
  double value = 0;
  EXPECT_EQ(qa->lpVtbl->getPoint(qa, 1, &offset, &value), Steinberg_kResultOk);
  EXPECT_EQ(offset, 5);
  EXPECT_EQ(value, 0.5);
  EXPECT_EQ(qa->lpVtbl->getPoint(qa, 2, &offset, &value), Steinberg_kResultFalse);
  // The switch also wins for an id whose queue is already open: b had one at index 1.
  out.addParameterDataFails = true;
  EXPECT_EQ(c->lpVtbl->addParameterData(c, &b, &index), nullptr);
}

TEST(HostObjects, EventListAndComponentHandler) {
  kvhost::EventList list;
  list.events = {kvhost::noteOn(1, 60, 0.5f, 4), kvhost::noteOff(1, 60, 0.0f)};
  // Index 0 holds a real event, yet fetching it fails. The count still includes it, so a reader
  // has to check the result of each fetch.
  list.failAt = {0};
  Steinberg_Vst_IEventList* l = list.list();
  Steinberg_Vst_Event e;
  EXPECT_EQ(l->lpVtbl->getEventCount(l), 2);
  EXPECT_EQ(l->lpVtbl->getEvent(l, 0, &e), Steinberg_kResultFalse);
  EXPECT_EQ(l->lpVtbl->getEvent(l, 1, &e), Steinberg_kResultOk);
  EXPECT_EQ(e.type, Steinberg_Vst_Event_kNoteOffEvent);
  EXPECT_EQ(e.noteOff.pitch, 60);
  EXPECT_EQ(l->lpVtbl->getEvent(l, 2, &e), Steinberg_kResultFalse);

  kvhost::ComponentHandler h;
  Steinberg_Vst_IComponentHandler* ch = h.handler();
  // Two addRefs and one release: the call counter stays at 2, while the outstanding count is the
  // difference, 1.
  ch->lpVtbl->addRef(ch);
  ch->lpVtbl->addRef(ch);
  ch->lpVtbl->release(ch);
  EXPECT_EQ(h.refs.addRefCalls, 2u);
  EXPECT_EQ(h.refs.outstanding(), 1);
  ch->lpVtbl->performEdit(ch, 5, 0.75);
  ASSERT_EQ(h.edits.size(), 1u);
  EXPECT_EQ(h.edits[0].value, 0.75);
}

// Every bus and channel pointer the block hands over leads to memory it
// owns, as long as the counts say, and stays put as more buses are added.
TEST(HostObjects, ProcessBlockLaysOutBusesAndLists) {
  kvhost::ProcessBlock b(5);
  EXPECT_EQ(b.data.processMode, Steinberg_Vst_ProcessModes_kRealtime);
  EXPECT_EQ(b.data.symbolicSampleSize, Steinberg_Vst_SymbolicSampleSizes_kSample32);
  EXPECT_EQ(b.data.numSamples, 5);
  EXPECT_EQ(b.data.numOutputs, 0);
  EXPECT_EQ(b.data.outputs, nullptr);
  EXPECT_EQ(b.data.inputParameterChanges, b.in.changes());
  EXPECT_EQ(b.data.outputParameterChanges, b.out.changes());
  EXPECT_EQ(b.data.inputEvents, b.events.list());
  EXPECT_EQ(b.data.outputEvents, nullptr);
  EXPECT_EQ(b.data.processContext, nullptr);

  b.addOutput(2, 9.0f);
  // Kept to compare after three more outputs and an input were added. An address that moved would
  // leave earlier pointers dangling.
  Steinberg_Vst_Sample32** first = b.output(0).channelBuffers32;
  b.addOutput(0);
  b.addOutput(-1);
  b.addOutput(1, -3.0f).silenceFlags = 1;
  b.addInput(3, 7.0f);
  ASSERT_EQ(b.data.numOutputs, 4);
  ASSERT_EQ(b.data.numInputs, 1);
  EXPECT_EQ(b.data.outputs, &b.output(0));
  EXPECT_EQ(b.data.inputs, &b.input(0));
  EXPECT_EQ(b.output(0).channelBuffers32, first);
  EXPECT_EQ(b.output(1).numChannels, 0);
  EXPECT_EQ(b.output(1).channelBuffers32, nullptr);
  EXPECT_EQ(b.output(2).numChannels, -1);
  EXPECT_EQ(b.output(2).channelBuffers32, nullptr);
  EXPECT_EQ(b.output(3).silenceFlags, 1u);
  EXPECT_EQ(b.input(0).numChannels, 3);

  // What each output bus should hold. The bus added with -1 channels keeps that number in its
  // host-side field but counts as 0 channels in the accessor, so its fill is not looked at.
  struct Case {
    size_t bus;
    size_t channels;
    float fill;
  } cases[] = {{0, 2, 9.0f}, {1, 0, 0.0f}, {2, 0, 0.0f}, {3, 1, -3.0f}};
  std::vector<const float*> seen;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bus);
    ASSERT_EQ(b.outputChannelCount(c.bus), c.channels);
    for (size_t ch = 0; ch < c.channels; ++ch) {
      EXPECT_EQ(b.output(c.bus).channelBuffers32[ch], b.outputChannel(c.bus, ch));
      for (const float& s : b.outputSamples(c.bus, ch)) EXPECT_EQ(bitsOf(s), bitsOf(c.fill));
      // No two channels may share memory, across buses as well as within one; the list grows to 3
      // pointers over the loop.
      for (const float* other : seen) EXPECT_NE(other, b.outputChannel(c.bus, ch));
      seen.push_back(b.outputChannel(c.bus, ch));
    }
  }
  // Index 4 is the last sample of a block of 5, so the fill has to reach the end of each input
  // channel.
  for (Steinberg_int32 ch = 0; ch < 3; ++ch) EXPECT_EQ(b.input(0).channelBuffers32[ch][4], 7.0f);

  // Blocks of no sample still hand over a channel pointer of their own.
  for (Steinberg_int32 n : {0, -4}) {
    // The count -4 is passed on to the plug-in as given, while the block's own size is held at 0.
    kvhost::ProcessBlock empty(n);
    empty.addOutput(1);
    EXPECT_EQ(empty.data.numSamples, n);
    EXPECT_EQ(empty.samples(), 0u);
    EXPECT_NE(empty.output(0).channelBuffers32[0], nullptr);
    EXPECT_TRUE(empty.outputSamples(0, 0).empty());
  }
}

}  // namespace
