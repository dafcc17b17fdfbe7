// The controller's life: initialize and terminate, the shared reference
// count of its two interfaces, and the component handler reference it holds.
#include <string.h>

#include "controller_fixture.h"
#include "host/component_handler.h"
#include "support/parameter_facts.h"

namespace {

using kvtest::ControllerTest;

// Uses plain TEST because the fixture's SetUp already calls initialize. The record is examined
// exactly as controllerCreate returns it, so the defaults checked here must come from creation
// itself.
TEST(ControllerCreation, ValuesHoldDefaultsBeforeInitialize) {
  controllerInstance* c = controllerCreate();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->refCount, 1u);
  EXPECT_EQ(c->hostContext, nullptr);
  EXPECT_EQ(c->componentHandler, nullptr);
  EXPECT_EQ(c->vtblIEditController, &controllerVtblIEditController);
  EXPECT_EQ(c->vtblIMidiMapping, &controllerVtblIMidiMapping);
  // Volume and Master tune are held as plain inputs, pitch bend as a pseudo-parameter, so both
  // kinds of storage are read back before initialize.
  for (Steinberg_Vst_ParamID id : {paramIdVolume, paramIdMasterTune, paramIdPitchBend}) {
    EXPECT_SAME_BITS(c->vtblIEditController->getParamNormalized(c, id), parameterDefaultNormalizedOf(id)) << id;
  }
  // No TearDown runs for this test, so it gives back the creation reference itself; 0 shows that
  // nothing else held one.
  EXPECT_EQ(c->vtblIEditController->release(c), 0u);
}

TEST_F(ControllerTest, InitializeOnlyOnceUntilTerminate) {
  // Two values are moved off their defaults as markers. Volume 0.1 is stored as 0.1 × 100 = 10.0,
  // which is what inValues[0] must still show after the refused initialize and after terminate.
  ASSERT_EQ(ec()->setParamNormalized(self(), paramIdVolume, 0.1), Steinberg_kResultOk);
  ASSERT_EQ(ec()->setParamNormalized(self(), paramIdModWheel, 0.7), Steinberg_kResultOk);
  Steinberg_FUnknown other = {nullptr};
  EXPECT_EQ(ec()->initialize(self(), &other), Steinberg_kResultFalse);
  EXPECT_EQ(record->hostContext, fakeContext());  // nothing changed
  EXPECT_SAME_BITS(record->inValues[0], 10.0);

  EXPECT_EQ(ec()->terminate(self()), Steinberg_kResultOk);
  EXPECT_EQ(record->hostContext, nullptr);
  EXPECT_SAME_BITS(record->inValues[0], 10.0);  // terminate keeps the values

  // Once terminate has cleared the context, initialize is accepted again, and this time it also
  // resets the values: the markers set above give way to the defaults.
  ASSERT_EQ(ec()->initialize(self(), &other), Steinberg_kResultOk);
  EXPECT_EQ(record->hostContext, &other);
  EXPECT_SAME_BITS(ec()->getParamNormalized(self(), paramIdVolume), parameterDefaultNormalizedOf(paramIdVolume));
  EXPECT_SAME_BITS(ec()->getParamNormalized(self(), paramIdModWheel), parameterDefaultNormalizedOf(paramIdModWheel));
  // outValues holds plain values, so this compares with the plain default rather than the
  // normalized one.
  EXPECT_SAME_BITS(record->outValues[0], parameterDefaultOf(paramIdLevel));
}

TEST_F(ControllerTest, QueryInterfaceServesBothInterfacesOnOneCount) {
  const struct {
    const char* name;
    const Steinberg_TUID* iid;
    int expect;  // 0 IEditController pointer, 1 IMidiMapping pointer, -1 refused
  } cases[] = {
      {"FUnknown", &Steinberg_FUnknown_iid, 0},
      {"IPluginBase", &Steinberg_IPluginBase_iid, 0},
      {"IEditController", &Steinberg_Vst_IEditController_iid, 0},
      {"IMidiMapping", &Steinberg_Vst_IMidiMapping_iid, 1},
      {"IComponent", &Steinberg_Vst_IComponent_iid, -1},
      {"IAudioProcessor", &Steinberg_Vst_IAudioProcessor_iid, -1},
      {"IEditController2", &Steinberg_Vst_IEditController2_iid, -1},
      {"IConnectionPoint", &Steinberg_Vst_IConnectionPoint_iid, -1},
      {"IUnitInfo", &Steinberg_Vst_IUnitInfo_iid, -1},
      {"IPluginFactory", &Steinberg_IPluginFactory_iid, -1},
  };
  // The same questions are asked through each interface, because the answer must not depend on
  // which pointer the host holds. FUnknown in particular yields the IEditController pointer either
  // way.
  for (bool viaMidi : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (viaMidi ? " via IMidiMapping" : " via IEditController"));
      // Starts as a non-null value, so a null afterwards proves that the refusal wrote it.
      void* out = reinterpret_cast<void*>(0x1);
      const Steinberg_tresult r =
          viaMidi ? mm()->queryInterface(midiSelf(), *c.iid, &out) : ec()->queryInterface(self(), *c.iid, &out);
      if (c.expect < 0) {
        EXPECT_EQ(r, Steinberg_kNoInterface);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(record->refCount, 1u);
        continue;
      }
      EXPECT_EQ(r, Steinberg_kResultOk);
      EXPECT_EQ(out, c.expect == 0 ? self() : midiSelf());
      // One reference from creation plus one from the query makes 2. The release below brings it
      // back to 1, so each case starts from the same count.
      EXPECT_EQ(record->refCount, 2u);
      // Released through the pointer obtained, whichever interface it is.
      const Steinberg_uint32 left = c.expect == 0 ? ec()->release(out) : mm()->release(out);
      EXPECT_EQ(left, 1u);
    }
  }
}

TEST_F(ControllerTest, ObjectLivesWhileEitherInterfaceHoldsAReference) {
  // The shared count runs 1 from creation, 2 after this query, then 3 and 4 through the two addRef
  // calls, whichever interface each goes through.
  void* midi = nullptr;
  ASSERT_EQ(ec()->queryInterface(self(), Steinberg_Vst_IMidiMapping_iid, &midi), Steinberg_kResultOk);
  EXPECT_EQ(mm()->addRef(midi), 3u);
  EXPECT_EQ(ec()->addRef(self()), 4u);
  EXPECT_EQ(ec()->release(self()), 3u);
  EXPECT_EQ(ec()->release(self()), 2u);  // the creation reference goes; IMidiMapping still holds two
  EXPECT_EQ(mm()->release(midi), 1u);
  Steinberg_Vst_ParamID id = 0;
  // By now both references taken through IEditController are gone, and a working call through
  // IMidiMapping shows that the record still exists.
  EXPECT_EQ(mm()->getMidiControllerAssignment(midi, 0, 0, 1, &id), Steinberg_kResultOk);
  EXPECT_EQ(mm()->release(midi), 0u);  // frees the object (a sanitizer build checks it)
  // TearDown releases any record that is not null, so the pointer is cleared once the last
  // reference is gone; otherwise the freed record would be released again.
  record = nullptr;
}

TEST_F(ControllerTest, ComponentHandlerHoldsOneReference) {
  // These handlers are locals and are destroyed before TearDown runs. The controller therefore has
  // to drop its last reference inside the test body, which the final release below does.
  kvhost::ComponentHandler first, second;
  ASSERT_EQ(ec()->setComponentHandler(self(), first.handler()), Steinberg_kResultOk);
  EXPECT_EQ(first.refs.addRefCalls, 1u);

  ASSERT_EQ(ec()->setComponentHandler(self(), first.handler()), Steinberg_kResultOk);  // the same one: no calls
  EXPECT_EQ(first.refs.addRefCalls, 1u);
  EXPECT_EQ(first.refs.releaseCalls, 0u);

  ASSERT_EQ(ec()->setComponentHandler(self(), second.handler()), Steinberg_kResultOk);  // replacement
  // The replaced handler stands at one addRef less one release, so nothing is outstanding on it.
  EXPECT_EQ(first.refs.outstanding(), 0);
  EXPECT_EQ(second.refs.addRefCalls, 1u);

  ASSERT_EQ(ec()->setComponentHandler(self(), nullptr), Steinberg_kResultOk);
  EXPECT_EQ(second.refs.outstanding(), 0);
  EXPECT_EQ(record->componentHandler, nullptr);
  ASSERT_EQ(ec()->setComponentHandler(self(), nullptr), Steinberg_kResultOk);  // null again: nothing to release
  // Still the single release from the first null; a second one would take away a reference the
  // controller no longer holds.
  EXPECT_EQ(second.refs.releaseCalls, 1u);

  ASSERT_EQ(ec()->setComponentHandler(self(), first.handler()), Steinberg_kResultOk);
  EXPECT_EQ(ec()->terminate(self()), Steinberg_kResultOk);
  EXPECT_EQ(first.refs.outstanding(), 1);  // terminate keeps it
  EXPECT_EQ(ec()->release(self()), 0u);    // the final release gives it up
  record = nullptr;
  EXPECT_EQ(first.refs.outstanding(), 0);
  EXPECT_EQ(first.edits.size(), 0u);  // never called beyond references
  EXPECT_EQ(first.refs.queryInterfaceCalls + second.refs.queryInterfaceCalls, 0u);
}

// Null pointers where the controller would write or read are refused
// instead of followed.
TEST_F(ControllerTest, NullArgumentsAreRefused) {
  // A valid text, so that the null output pointer is the only possible reason for refusal when the
  // text is passed.
  Steinberg_Vst_TChar text[] = u"50";
  double value = 42.0;
  EXPECT_EQ(ec()->getParameterInfo(self(), 0, nullptr), Steinberg_kInvalidArgument);
  EXPECT_EQ(ec()->getParamStringByValue(self(), paramIdVolume, 0.5, nullptr), Steinberg_kInvalidArgument);
  EXPECT_EQ(ec()->getParamValueByString(self(), paramIdVolume, nullptr, &value), Steinberg_kInvalidArgument);
  EXPECT_EQ(ec()->getParamValueByString(self(), paramIdVolume, text, nullptr), Steinberg_kInvalidArgument);
  EXPECT_SAME_BITS(value, 42.0);
  EXPECT_EQ(ec()->queryInterface(self(), Steinberg_FUnknown_iid, nullptr), Steinberg_kInvalidArgument);
  EXPECT_EQ(mm()->queryInterface(midiSelf(), Steinberg_Vst_IMidiMapping_iid, nullptr), Steinberg_kInvalidArgument);
  EXPECT_EQ(mm()->getMidiControllerAssignment(midiSelf(), 0, 0, 1, nullptr), Steinberg_kInvalidArgument);
  // The refused queryInterface calls must not have counted a reference, since the caller received
  // no pointer to release.
  EXPECT_EQ(record->refCount, 1u);
}

}  // namespace
