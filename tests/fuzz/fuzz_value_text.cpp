// Fuzz target: the controller's value text both ways.
//
// getParamStringByValue gets any parameter ID and any double (every bit
// pattern) and writes into a 128-unit buffer followed by a guard region in
// the same allocation (an overrun into the guard shows as changed units; one
// past it as a sanitizer report). getParamValueByString gets any ID and any
// zero-terminated UTF-16 text, copied into an allocation of exactly its size.
//
// Invariants: every ID of the parameter table answers kResultOk and any
// other ID kResultFalse with the buffer or output untouched (and so does
// text that holds no number, or whose normalized value would not be finite);
// the text shows the value held to its parameter's range (a NaN as the
// range's low end), so whatever the double it is terminated within 128
// units, holds only digits, "-" and ".", has at most 6 characters and reads
// back to the held value cut to two decimals; text read back gives the number
// an independent reading of the format gives, held to 0 … 1, bit for bit.
#include "tests/fuzz/plugin_under_test.h"

#include <vector>

#include "tests/fuzz/fuzz_parameters.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr size_t kUnits = 128;
constexpr size_t kGuardUnits = 64;
constexpr Steinberg_Vst_TChar kGuard = 0xA5A5;

// Mostly a parameter of the table, else any 32-bit ID.
Steinberg_Vst_ParamID pickId(FuzzInput& in) { return fuzzParameterId(in, kFuzzValueTextTableChoices); }

// True for a parameter with a plain range (an input or an output); the MIDI
// pseudo-parameters show and read their normalized value.
bool hasPlainRange(int i) { return static_cast<size_t>(i) < parameterRealCount; }

// The number format read independently: "-"? digits ("." digit+)?, the
// fraction accumulated with factors 0.1, 0.01 (as 0.1 * 0.1), ... .
// *digits (when given) counts the digits read.
double referenceRead(const Steinberg_Vst_TChar* t, size_t* digits = nullptr) {
  bool negative = false;
  size_t n = 0;
  if (*t == '-') {
    negative = true;
    ++t;
  }
  double v = 0.0;
  for (; *t >= '0' && *t <= '9'; ++t, ++n) v = v * 10.0 + (*t - '0');
  if (t[0] == '.' && t[1] >= '0' && t[1] <= '9') {
    double m = 1.0;
    for (++t; *t >= '0' && *t <= '9'; ++t, ++n) {
      m = m * 0.1;
      v = v + (*t - '0') * m;
    }
  }
  if (digits) *digits = n;
  return negative ? -v : v;
}

bool isPlainChar(Steinberg_Vst_TChar c) { return (c >= '0' && c <= '9') || c == '-' || c == '.'; }

void stringByValue(Steinberg_Vst_IEditController* c, FuzzInput& in) {
  const Steinberg_Vst_ParamID id = pickId(in);
  const double value = in.interestingDouble();
  std::vector<Steinberg_Vst_TChar> buffer(kUnits + kGuardUnits, kGuard);
  const Steinberg_tresult r = c->lpVtbl->getParamStringByValue(c, id, value, buffer.data());
  const int i = parameterIndexOfId(id);
  for (size_t u = kUnits; u < buffer.size(); ++u) KV_FUZZ_CHECK(buffer[u] == kGuard);
  if (i < 0) {
    KV_FUZZ_CHECK(r == Steinberg_kResultFalse);
    for (Steinberg_Vst_TChar u : buffer) KV_FUZZ_CHECK(u == kGuard);
    return;
  }
  KV_FUZZ_CHECK(r == Steinberg_kResultOk);
  size_t length = 0;
  while (length < kUnits && buffer[length] != 0) ++length;
  KV_FUZZ_CHECK(length < kUnits);
  KV_FUZZ_CHECK(length > 0);
  for (size_t u = 0; u < length; ++u) KV_FUZZ_CHECK(isPlainChar(buffer[u]));
  KV_FUZZ_CHECK(length <= 6);
  const double shown = hasPlainRange(i) ? paramClampPlain(parameterDataOfEntry(static_cast<size_t>(i)),
                                                          paramMapToPlain(parameterDataOfEntry(static_cast<size_t>(i)), value))
                                        : paramClampNormalized(value);
  // Two decimals cut toward zero: what reads back lies within 0.01 of the
  // value (plus the rounding of the digit steps), on its side of zero.
  const double back = referenceRead(buffer.data());
  const double slack = 0.01 + fabs(shown) * 1e-12;
  KV_FUZZ_CHECK(fabs(back) <= fabs(shown) + fabs(shown) * 1e-12);
  KV_FUZZ_CHECK(fabs(shown) - fabs(back) <= slack);
  if (back != 0.0) KV_FUZZ_CHECK((back < 0) == (shown < 0));
}

void valueByString(Steinberg_Vst_IEditController* c, FuzzInput& in) {
  const Steinberg_Vst_ParamID id = pickId(in);
  // Text: up to 40 units, each mostly one of the characters that matter.
  static const Steinberg_Vst_TChar alphabet[] = {'0', '1', '2', '5', '9', '-', '.', '+', 'e', ' ', '%', 0x660, 0xFF10};
  const size_t n = in.byte() % 41;
  Steinberg_Vst_TChar* text = static_cast<Steinberg_Vst_TChar*>(malloc((n + 1) * sizeof(Steinberg_Vst_TChar)));
  for (size_t u = 0; u < n; ++u) {
    Steinberg_Vst_TChar ch = in.flag() ? in.pick(alphabet) : in.u16();
    text[u] = ch == 0 ? Steinberg_Vst_TChar('7') : ch;  // the terminator comes only at the end
  }
  text[n] = 0;
  const double sentinel = -12345.678;
  double out = sentinel;
  const Steinberg_tresult r = c->lpVtbl->getParamValueByString(c, id, text, &out);
  const int i = parameterIndexOfId(id);
  if (i < 0) {
    KV_FUZZ_CHECK(r == Steinberg_kResultFalse);
    KV_FUZZ_CHECK(bitsOf(out) == bitsOf(sentinel));
  } else {
    size_t digits = 0;
    const double number = referenceRead(text, &digits);
    const double expected =
        hasPlainRange(i) ? paramMapToNormalized(parameterDataOfEntry(static_cast<size_t>(i)), number) : number;
    if (digits == 0 || !isfinite(expected)) {
      KV_FUZZ_CHECK(r == Steinberg_kResultFalse);
      KV_FUZZ_CHECK(bitsOf(out) == bitsOf(sentinel));
    } else {
      KV_FUZZ_CHECK(r == Steinberg_kResultOk);
      KV_FUZZ_CHECK(bitsOf(out) == bitsOf(paramClampNormalized(expected)));
    }
  }
  free(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  Steinberg_IPluginFactory3* f = GetPluginFactory();
  void* obj = nullptr;
  KV_FUZZ_CHECK(f->lpVtbl->createInstance(f, reinterpret_cast<Steinberg_FIDString>(dataControllerCID),
                                          reinterpret_cast<Steinberg_FIDString>(Steinberg_Vst_IEditController_iid),
                                          &obj) == Steinberg_kResultOk);
  Steinberg_Vst_IEditController* c = static_cast<Steinberg_Vst_IEditController*>(obj);
  KV_FUZZ_CHECK(c->lpVtbl->initialize(c, reinterpret_cast<Steinberg_FUnknown*>(&obj)) == Steinberg_kResultOk);
  for (int step = 0; step < 8 && !in.empty(); ++step) {
    if (in.flag()) {
      stringByValue(c, in);
    } else {
      valueByString(c, in);
    }
  }
  c->lpVtbl->terminate(c);
  KV_FUZZ_CHECK(c->lpVtbl->release(c) == 0);
  return 0;
}
