// What each built module must report: its file and its class descriptions.
#pragma once

// Ties the path of a built module to the names, in narrow and UTF-16 form, and the class IDs
// expected from it, so that one parameterized test body can run against every row of the table.
struct FlavourCase {
  const char* label;
  const char* modulePath;
  const char* processorName;
  const char16_t* processorNameW;
  const char* controllerName;
  const char16_t* controllerNameW;
  const char* processorCidHex;   // Linux/macOS byte order
  const char* controllerCidHex;  // Linux/macOS byte order
};

// Labels become test name suffixes, so they must be unique and hold only letters, digits or
// underscores; own_calls_test.cpp also compares against "class" to require an exported TCharToD.
inline const FlavourCase kFlavours[] = {
    {"function", KV_MODULE_FUNCTION_PATH, "Korvane sampler synth example", u"Korvane sampler synth example",
     "Korvane sampler synth example Controller", u"Korvane sampler synth example Controller", "7F8982241131453CBB649F1E09E17AD3",
     "5DD7BEF0661A4F7583B4260586A5D400"},
    {"class", KV_MODULE_CLASS_PATH, "Korvane sampler synth example (C++)", u"Korvane sampler synth example (C++)",
     "Korvane sampler synth example (C++) Controller", u"Korvane sampler synth example (C++) Controller",
     "00DE68A0424C4B3B9A260CD6E2D01F5C", "659DBFA4FEDB43FB8FCB1B52168DD0B2"},
};
