// kv_sessions: runs the random host sessions on built modules and prints the
// options, one line per session, "<seed> <digest>", then a comment with the
// combined digest: the reference file's format (session_reference.h). Given both
// flavours' modules it checks that they agree and prints the one digest.
//
//   kv_sessions [--first N] [--count N] [--with LIST] MODULE...
//   kv_sessions --seed N --trace [--with LIST] MODULE...
//
//   --first N   first seed (default 1)          --count N  sessions (default 200)
//   --seed N    the one session of seed N       --trace    one line per step of it
//   --with LIST inputs beyond a well-behaved host's habits, comma-separated:
//               nonfinite, channels, nulls (SessionOptions)
//   --write F   write the lines into file F instead of standard output
//
// Exit status 0 when every session ran and the modules agreed, 1 otherwise,
// 2 for a usage error.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include "tests/sessions/host_session.h"
#include "tests/sessions/session_reference.h"
#include "tests/windows/module_library.h"

namespace {

int usage(const char* problem) {
  fprintf(
      stderr,
      "kv_sessions: %s\nusage: kv_sessions [--first N] [--count N] [--seed N [--trace]] [--with LIST] [--write FILE] MODULE...\n",
      problem);
  return 2;
}

bool number(const char* text, uint64_t& out) {
  char* end = nullptr;
  out = strtoull(text, &end, 10);
  return end != text && *end == 0;
}

}  // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
  _setmode(_fileno(stdout), _O_BINARY);  // the same bytes as on Linux, for diff
#endif
  uint64_t first = 1, count = 200;
  bool trace = false;
  kvsessions::SessionOptions opts;
  std::string write;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--first" && hasValue) {
      if (!number(argv[++i], first)) return usage("--first takes a number");
    } else if (a == "--count" && hasValue) {
      if (!number(argv[++i], count)) return usage("--count takes a number");
    } else if (a == "--seed" && hasValue) {
      if (!number(argv[++i], first)) return usage("--seed takes a number");
      count = 1;
    } else if (a == "--trace") {
      trace = true;
    } else if (a == "--with" && hasValue) {
      if (!kvsessions::parseSessionOptions(argv[++i], opts)) return usage("--with takes nonfinite, channels, nulls");
    } else if (a == "--write" && hasValue) {
      write = argv[++i];
    } else if (a.size() > 1 && a[0] == '-') {
      return usage(("unknown option " + a).c_str());
    } else {
      paths.push_back(a);
    }
  }
  if (paths.empty()) return usage("no module given");
  if (trace && count != 1) return usage("--trace goes with --seed");

  std::vector<std::unique_ptr<kvwin::ModuleLibrary>> modules;
  for (const std::string& p : paths) {
    modules.push_back(std::make_unique<kvwin::ModuleLibrary>(p));
    if (!modules.back()->loaded() || modules.back()->factory() == nullptr) {
      fprintf(stderr, "kv_sessions: %s: %s\n", p.c_str(),
              modules.back()->loaded() ? "no factory" : modules.back()->error().c_str());
      return 1;
    }
  }

  FILE* out = write.empty() ? stdout : fopen(write.c_str(), "wb");
  if (out == nullptr) {
    fprintf(stderr, "kv_sessions: cannot write %s\n", write.c_str());
    return 1;
  }
  fprintf(out,
          "# Random host sessions (tests/sessions): <seed> <digest>, the same from every module given.\n"
          "# Made by kv_sessions --first %llu --count %llu on %s. The reference, tests/sessions/reference.txt,\n"
          "# is written anew by: cmake --build build/test --target sessions_reference\n",
          static_cast<unsigned long long>(first), static_cast<unsigned long long>(count), kvsessions::thisPlatform());
  fprintf(out, "with %s\n", kvsessions::sessionOptionsText(opts).c_str());
  int status = 0;
  std::vector<uint64_t> digests;
  for (uint64_t seed = first; seed < first + count; ++seed) {
    uint64_t agreed = 0;
    for (size_t m = 0; m < modules.size(); ++m) {
      kvsessions::SessionTrace tracer;
      if (trace) {
        fprintf(out, "# %s\n", paths[m].c_str());
        tracer = [out](const std::string& line) { fprintf(out, "# %s\n", line.c_str()); };
      }
      const kvsessions::SessionResult r = kvsessions::runHostSession(modules[m]->factory(), seed, opts, tracer);
      if (!r.failure.empty()) {
        fprintf(stderr, "kv_sessions: session %llu on %s: %s failed\n", static_cast<unsigned long long>(seed), paths[m].c_str(),
                r.failure.c_str());
        status = 1;
      } else if (m > 0 && r.digest != agreed) {
        fprintf(stderr, "kv_sessions: session %llu: %s gives %016llx, %s gives %016llx\n", static_cast<unsigned long long>(seed),
                paths[0].c_str(), static_cast<unsigned long long>(agreed), paths[m].c_str(),
                static_cast<unsigned long long>(r.digest));
        status = 1;
      }
      if (m == 0) agreed = r.digest;
    }
    digests.push_back(agreed);
    fprintf(out, "%llu %016llx\n", static_cast<unsigned long long>(seed), static_cast<unsigned long long>(agreed));
    fflush(out);
  }
  fprintf(out, "# combined %016llx\n", static_cast<unsigned long long>(kvsessions::combinedDigest(digests)));
  if (out != stdout) fclose(out);
  return status;
}
