// A bundle's moduleinfo.json, read strictly, has exactly the keys and types
// its schema allows and says field by field what the loaded module's factory
// reports. KV_TEST_BUNDLE names the bundle.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <fstream>
#include <iterator>
#include <set>

#include "kvhost/json.h"
#include "abi/vst3.h"

namespace {

using kvtest::Json;

// A file that cannot be opened yields an empty string, since the stream iterators then meet the
// end at once; the caller has to check for that.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string bundleName() {
  // For "/out/Foo.vst3" the first cut leaves "Foo.vst3" and the second "Foo". Without a slash,
  // npos + 1 wraps to 0 and the whole string is kept. The path must not end in a slash.
  std::string b = KV_TEST_BUNDLE;
  b = b.substr(b.find_last_of('/') + 1);
  return b.substr(0, b.size() - 5);  // without ".vst3"
}

Json readModuleInfo() {
  const std::string text = readFile(std::string(KV_TEST_BUNDLE) + "/Contents/Resources/moduleinfo.json");
  // EXPECT rather than ASSERT, because a fatal assertion can only stand in a function returning
  // void.
  EXPECT_FALSE(text.empty());
  return kvtest::parseStrictJson(text);
}

// Every key of o is in allowed, and every key in required is there.
void expectKeys(const Json& o, const std::set<std::string>& allowed, const std::set<std::string>& required) {
  // A failure here leaves only this function; the calling test goes on with its next line.
  ASSERT_TRUE(o.is_object());
  for (const auto& m : o.items()) EXPECT_TRUE(allowed.count(m.key())) << "key not in the schema: " << m.key();
  for (const std::string& k : required) EXPECT_TRUE(o.contains(k)) << "required key missing: " << k;
}

std::string utf8(const Steinberg_char16* t, size_t n) {
  std::string s;
  // Stops at the first zero or after n units, so a full array without a terminator is not overrun.
  for (size_t i = 0; i < n && t[i]; ++i) s += static_cast<char>(t[i]);  // the module's texts are ASCII
  return s;
}

std::string hex(const Steinberg_TUID cid) {
  std::string s;
  char b[3];
  for (int i = 0; i < 16; ++i) {
    // The cast keeps a byte from 0x80 up from being sign-extended: where char is signed, 0x9A
    // would print as FFFFFF9A and be cut to "FF" by the three-byte buffer.
    snprintf(b, sizeof b, "%02X", static_cast<unsigned char>(cid[i]));
    s += b;
  }
  return s;
}

// The module loaded as a host loads it.
class LoadedModule {
 public:
  // Any step that fails leaves factory null, which the test must check before using it.
  LoadedModule() {
    const std::string so = std::string(KV_TEST_BUNDLE) + "/Contents/" KV_TEST_PLATFORM_DIR "/" + bundleName() + ".so";
    handle_ = dlopen(so.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle_) return;
    auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(handle_, "ModuleEntry"));
    auto get = reinterpret_cast<Steinberg_IPluginFactory3* (*)()>(dlsym(handle_, "GetPluginFactory"));
    // The factory is asked for only after ModuleEntry has been called and returned true.
    if (entry && get && entry(handle_)) factory = get();
  }
  ~LoadedModule() {
    // Teardown runs in the reverse order: the factory's code lives in the library, so it is
    // released before ModuleExit, and the library is unmapped last.
    if (factory) {
      factory->lpVtbl->release(factory);
      reinterpret_cast<bool (*)()>(dlsym(handle_, "ModuleExit"))();
    }
    if (handle_) dlclose(handle_);
  }
  Steinberg_IPluginFactory3* factory = nullptr;

 private:
  void* handle_ = nullptr;
};

TEST(ModuleInfo, KeysAndTypesFollowTheSchema) {
  const Json j = readModuleInfo();
  // "Compatibility" is the one top-level key that may be absent.
  expectKeys(j, {"Name", "Version", "Factory Info", "Compatibility", "Classes"}, {"Name", "Version", "Factory Info", "Classes"});
  EXPECT_TRUE(j.at("Name").is_string());
  EXPECT_TRUE(j.at("Version").is_string());
  const Json& fi = j.at("Factory Info");
  expectKeys(fi, {"Vendor", "URL", "E-Mail", "Flags"}, {"Vendor", "URL", "E-Mail", "Flags"});
  expectKeys(fi.at("Flags"), {"Unicode", "Classes Discardable", "Component Non Discardable"}, {});
  for (const auto& m : fi.at("Flags").items()) EXPECT_TRUE(m.value().is_boolean()) << m.key();
  ASSERT_TRUE(j.at("Classes").is_array());
  for (const Json& c : j.at("Classes")) {
    expectKeys(c,
               {"CID", "Category", "Name", "Vendor", "Version", "SDKVersion", "Sub Categories", "Class Flags", "Cardinality",
                "Snapshots"},
               {"CID", "Category", "Name", "Vendor", "Version", "SDKVersion", "Class Flags", "Cardinality"});
    for (const char* k : {"CID", "Category", "Name", "Vendor", "Version", "SDKVersion"}) EXPECT_TRUE(c.at(k).is_string()) << k;
    // Sixteen bytes at two digits each, in upper case only, which is also the form hex() produces
    // for the comparison with the factory.
    EXPECT_EQ(c.at("CID").get<std::string>().size(), 32u);
    EXPECT_EQ(c.at("CID").get<std::string>().find_first_not_of("0123456789ABCDEF"), std::string::npos);
    for (const char* k : {"Class Flags", "Cardinality"}) EXPECT_TRUE(c.at(k).is_number_integer()) << k;
    EXPECT_TRUE(c.at("Snapshots").is_array());
  }
}

TEST(ModuleInfo, SaysWhatTheFactoryReports) {
  const Json j = readModuleInfo();
  LoadedModule m;
  ASSERT_NE(m.factory, nullptr);
  Steinberg_IPluginFactory3* f = m.factory;

  // The factory info has no name to compare with, so the bundle's own file name serves.
  EXPECT_EQ(j.at("Name").get<std::string>(), bundleName());
  Steinberg_PFactoryInfo fi;
  ASSERT_EQ(f->lpVtbl->getFactoryInfo(f, &fi), Steinberg_kResultOk);
  EXPECT_EQ(j.at("Factory Info").at("Vendor").get<std::string>(), fi.vendor);
  EXPECT_EQ(j.at("Factory Info").at("URL").get<std::string>(), fi.url);
  EXPECT_EQ(j.at("Factory Info").at("E-Mail").get<std::string>(), fi.email);
  const Json& flags = j.at("Factory Info").at("Flags");
  // The comparison with 0 turns the masked bit into a bool, whatever its position in the word.
  EXPECT_EQ(flags.at("Unicode").get<bool>(), (fi.flags & Steinberg_PFactoryInfo_kUnicode) != 0);
  EXPECT_EQ(flags.at("Classes Discardable").get<bool>(), (fi.flags & Steinberg_PFactoryInfo_kClassesDiscardable) != 0);
  EXPECT_EQ(flags.at("Component Non Discardable").get<bool>(), (fi.flags & Steinberg_PFactoryInfo_kComponentNonDiscardable) != 0);

  const Steinberg_int32 count = f->lpVtbl->countClasses(f);
  // Fatal on a mismatch, because the loop uses the factory's index to pick the entry in the file:
  // both must list the classes in the same order.
  ASSERT_EQ(j.at("Classes").size(), static_cast<size_t>(count));
  for (Steinberg_int32 i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    Steinberg_PClassInfo2 c2;
    Steinberg_PClassInfoW cw;
    ASSERT_EQ(f->lpVtbl->getClassInfo2(f, i, &c2), Steinberg_kResultOk);
    ASSERT_EQ(f->lpVtbl->getClassInfoUnicode(f, i, &cw), Steinberg_kResultOk);
    const Json& c = j.at("Classes").at(static_cast<size_t>(i));
    EXPECT_EQ(c.at("CID").get<std::string>(), hex(c2.cid));  // Linux byte order: the four words in order
    EXPECT_EQ(c.at("Category").get<std::string>(), c2.category);
    EXPECT_EQ(c.at("Name").get<std::string>(), c2.name);
    // The same text is checked against both the 8-bit and the 16-bit class info, so the two must
    // agree with each other as well.
    EXPECT_EQ(c.at("Name").get<std::string>(), utf8(cw.name, 64));
    // An empty class vendor stands for the factory's.
    EXPECT_EQ(c.at("Vendor").get<std::string>(), c2.vendor[0] ? std::string(c2.vendor) : std::string(fi.vendor));
    EXPECT_EQ(c.at("Version").get<std::string>(), c2.version);
    EXPECT_EQ(c.at("Version").get<std::string>(), utf8(cw.version, 64));
    EXPECT_EQ(c.at("SDKVersion").get<std::string>(), utf8(cw.sdkVersion, 64));
    std::vector<std::string> subs;
    // A missing key counts as an empty list, which joins to an empty string.
    for (const Json& s : c.value("Sub Categories", Json::array())) subs.push_back(s.get<std::string>());
    std::string joined;
    // The factory holds the list as one string: "Fx" and "Delay" become "Fx|Delay", with no
    // separator in front of the first.
    for (size_t k = 0; k < subs.size(); ++k) joined += (k ? "|" : "") + subs[k];
    EXPECT_EQ(joined, c2.subCategories);
    // An empty array would pass the comparison above; this line demands that the key be left out
    // when there are no subcategories.
    EXPECT_EQ(c.contains("Sub Categories"), c2.subCategories[0] != 0);
    // A double holds every 32-bit integer exactly, so signed and unsigned fields compare without
    // conversion trouble.
    EXPECT_EQ(c.at("Class Flags").get<double>(), c2.classFlags);
    EXPECT_EQ(c.at("Cardinality").get<double>(), c2.cardinality);
    EXPECT_EQ(c.at("Snapshots").size(), 0u);
  }
}

// The reader the checks above rely on (compiled into one of the two
// programs): what strict JSON refuses, and a key twice in one object (not
// in two).
#if KV_TEST_JSON_READER
TEST(ModuleInfoReader, RefusesWhatStrictJsonRefuses) {
  // Trailing commas, repeated keys (nested, and even with equal values), an unquoted key, NaN, a
  // comment, a leading zero and a second value after the first.
  for (const char* bad : {"{\"a\": 1,}", "{\"a\": 1, \"a\": 2}", "{\"x\": {\"a\": 1, \"a\": 1}}", "[1, 2,]", "{a: 1}",
                          "{\"a\": NaN}", "// c\n{}", "{\"a\": 01}", "{\"a\": 1} {\"b\": 2}"}) {
    SCOPED_TRACE(bad);
    // Only std::runtime_error or a type derived from it counts; another exception fails the check.
    EXPECT_THROW(kvtest::parseStrictJson(bad), std::runtime_error);
  }
  // Here "a" and "b" recur only in different objects, nested or side by side, so the text must be
  // accepted.
  const Json j = kvtest::parseStrictJson("{\"a\": [true, null, -1.5e2, \"\\u00e9\"], \"b\": {\"a\": [{\"b\": 2}, {\"b\": 3}]}}");
  EXPECT_EQ(j.at("a").at(2).get<double>(), -150.0);
  EXPECT_EQ(j.at("a").at(3).get<std::string>(), "\u00e9");
}
#endif

}  // namespace
