// Build-time generator of a bundle's Contents/Resources/moduleinfo.json.
//
// Compiled once per flavour (KV_FLAVOUR_CLASS) from the same descriptor the
// module is built from, so the file says exactly what the module's factory
// reports. Usage: kv_moduleinfo_<flavour> OUTPUT_FILE
//
// The file is strict JSON (valid JSON5 too) in the key order hosts' tools
// write. A class's vendor is empty in the factory's class info; as hosts do,
// the file gives the factory's vendor instead.
#include <stdio.h>

#include <string>

#include "descriptor/descriptor.h"
#include "tools/common/json_quote.h"
#include "tools/common/write_file.h"

namespace {

// The wide descriptor texts are ASCII; anything else would need UTF-8.
std::string fromWide(const WideName& text) {
  std::string out;
  for (size_t i = 0; i < 64 && text[i] != 0; ++i) out += static_cast<char>(text[i] < 0x80 ? text[i] : '?');
  return out;
}

std::string cid(const uint32_t words[4]) {
  char text[33];
  snprintf(text, sizeof text, "%08X%08X%08X%08X", words[0], words[1], words[2], words[3]);
  return text;
}

const char* boolean(bool b) { return b ? "true" : "false"; }

struct ClassEntry {
  const uint32_t* cidWords;
  const char* category;
  const char* name;
  const char* subCategories;
  uint32_t classFlags;
};

std::string classJson(const ClassEntry& c) {
  std::string o = "    {\n";
  o += "      \"CID\": " + jsonQuote(cid(c.cidWords)) + ",\n";
  o += "      \"Category\": " + jsonQuote(c.category) + ",\n";
  o += "      \"Name\": " + jsonQuote(c.name) + ",\n";
  o += "      \"Vendor\": " + jsonQuote(dataVendor) + ",\n";
  o += "      \"Version\": " + jsonQuote(fromWide(dataProductVersionW)) + ",\n";
  o += "      \"SDKVersion\": " + jsonQuote(fromWide(dataVST3SDKVersionW)) + ",\n";
  const std::string sub = c.subCategories;
  if (!sub.empty()) {
    o += "      \"Sub Categories\": [";
    size_t start = 0;
    for (bool first = true;; first = false) {
      const size_t bar = sub.find('|', start);
      o += (first ? "" : ", ") + jsonQuote(sub.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
      if (bar == std::string::npos) break;
      start = bar + 1;
    }
    o += "],\n";
  }
  o += "      \"Class Flags\": " + std::to_string(c.classFlags) + ",\n";
  o += "      \"Cardinality\": " + std::to_string(dataClassCardinality) + ",\n";
  o += "      \"Snapshots\": []\n";
  o += "    }";
  return o;
}

std::string moduleInfoJson() {
  const ClassEntry processor = {dataPluginCIDWords, dataProcessorCategory, dataProductName, dataProcessorSubCategories,
                                dataProcessorClassFlags};
  const ClassEntry controller = {dataControllerCIDWords, dataControllerCategory, dataVST3ControllerName, "",
                                 dataControllerClassFlags};
  std::string o = "{\n";
  o += "  \"Name\": " + jsonQuote(dataModuleName) + ",\n";
  o += "  \"Version\": " + jsonQuote(dataProductVersion) + ",\n";
  o += "  \"Factory Info\": {\n";
  o += "    \"Vendor\": " + jsonQuote(dataVendor) + ",\n";
  o += "    \"URL\": " + jsonQuote(dataVendorUrl) + ",\n";
  o += "    \"E-Mail\": " + jsonQuote(dataVendorEmail) + ",\n";
  o += "    \"Flags\": {\n";
  o += std::string("      \"Unicode\": ") + boolean(dataFactoryFlags & Steinberg_PFactoryInfo_kUnicode) + ",\n";
  o += std::string("      \"Classes Discardable\": ") + boolean(dataFactoryFlags & Steinberg_PFactoryInfo_kClassesDiscardable) +
       ",\n";
  o += std::string("      \"Component Non Discardable\": ") +
       boolean(dataFactoryFlags & Steinberg_PFactoryInfo_kComponentNonDiscardable) + "\n";
  o += "    }\n";
  o += "  },\n";
  o += "  \"Classes\": [\n" + classJson(processor) + ",\n" + classJson(controller) + "\n  ]\n";
  o += "}\n";
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s OUTPUT_FILE\n", argv[0]);
    return 2;
  }
  return writeTextFile(argv[1], moduleInfoJson()) ? 0 : 1;
}
