// Build-time generator of a macOS bundle's Contents/Info.plist and
// Contents/PkgInfo.
//
// Compiled once per flavour (KV_FLAVOUR_CLASS) from the descriptor the module
// is built from. Usage:
//   kv_info_plist_<flavour> MINIMUM_MACOS_VERSION INFO_PLIST PKGINFO
//
// The bundle identifier is the descriptor's prefix, then the module name
// with "_" written as "-" (bundle identifiers allow letters, digits, "-"
// and "." only). CFBundleShortVersionString takes the first three parts
// of the product version, CFBundleVersion all of it.
#include <stdio.h>

#include <string>

#include "descriptor/descriptor.h"
#include "tools/common/write_file.h"

namespace {

// A plug-in bundle: package type and creator code (PkgInfo holds both).
constexpr char packageType[] = "BNDL";
constexpr char signature[] = "????";

std::string xmlText(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string bundleIdentifier() {
  std::string name = dataModuleName;
  for (char& c : name) {
    if (c == '_') c = '-';
  }
  return std::string(dataBundleIdPrefix) + "." + name;
}

// The first `parts` dot-separated parts of `version`.
std::string versionParts(const std::string& version, int parts) {
  size_t end = 0;
  for (int i = 0; i < parts && end != std::string::npos; ++i) end = version.find('.', end == 0 ? 0 : end + 1);
  return version.substr(0, end);
}

std::string infoPlist(const std::string& minimumSystem) {
  const std::pair<const char*, std::string> keys[] = {
      {"CFBundleDevelopmentRegion", "en"},
      {"CFBundleExecutable", dataModuleName},
      {"CFBundleIdentifier", bundleIdentifier()},
      {"CFBundleInfoDictionaryVersion", "6.0"},
      {"CFBundleName", dataProductName},
      {"CFBundlePackageType", packageType},
      {"CFBundleShortVersionString", versionParts(dataProductVersion, 3)},
      {"CFBundleSignature", signature},
      {"CFBundleVersion", dataProductVersion},
      {"LSMinimumSystemVersion", minimumSystem},
  };
  std::string o =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
      "<plist version=\"1.0\">\n"
      "<dict>\n";
  for (const auto& [key, value] : keys) {
    o += std::string("\t<key>") + key + "</key>\n";
    o += "\t<string>" + xmlText(value) + "</string>\n";
  }
  o += "</dict>\n</plist>\n";
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: %s MINIMUM_MACOS_VERSION INFO_PLIST PKGINFO\n", argv[0]);
    return 2;
  }
  if (!writeTextFile(argv[2], infoPlist(argv[1]))) return 1;
  if (!writeTextFile(argv[3], std::string(packageType) + signature)) return 1;
  return 0;
}
