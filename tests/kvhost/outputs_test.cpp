// What -o and --state point at is written as the user means it and nothing
// else is damaged: links are followed and kept, FIFOs and devices written
// to, mode, owner and group kept, a read-only file refused, a file in a
// folder kvhost cannot write written in place with a warning, outputs that
// would overwrite an input or each other refused before anything is loaded,
// and a signal or a failed rename leaves the previous take and state.
#include <gtest/gtest.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "kvhost/host_run.h"
#include "kvhost/midi_song.h"

namespace {

using Args = std::vector<std::string>;

const Args kShort = {"--note", "69:0:0.2", "--length", "0.3"};  // 14400 samples at 48 kHz
const long long kShortFrames = 14400;
const float kState[2] = {75.0f, 440.0f};
const std::string kPreviousState(reinterpret_cast<const char*>(kState), sizeof kState);

Args with(Args a, const Args& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct stat statOf(const std::string& path) {
  struct stat st = {};
  stat(path.c_str(), &st);
  return st;
}

bool isLinkTo(const std::string& link, const std::string& target) {
  char to[4096];
  const ssize_t n = readlink(link.c_str(), to, sizeof to);
  return n > 0 && std::string(to, static_cast<size_t>(n)) == target;
}

class Outputs : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = kvtest::makeTempDir();
    chmod(dir_.c_str(), 0777);  // also for the cases run as another user
  }
  void TearDown() override {
    for (const std::string& d : {dir_, other_, shm_}) {
      if (d.empty()) continue;
      (void)!system(("chmod -R u+w '" + d + "' 2>/dev/null; rm -rf '" + d + "'").c_str());
    }
  }

  kvtest::HostRun render(const std::string& bundle, const Args& args) {
    return kvtest::runProgram(KV_TEST_KVHOST, with({"render", bundle}, args));
  }
  // No temporary file of kvhost left in the folder.
  void expectNoTemporary(const std::string& dir) {
    for (const std::string& name : kvtest::filesIn(dir)) EXPECT_NE(name.rfind(".kvhost-", 0), 0u) << dir << "/" << name;
  }
  // A folder of this test's own in /dev/shm, a file system other than
  // dir_'s; other programs' files there are none of its business.
  void makeShmDir() {
    char pattern[] = "/dev/shm/kvhost_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr) << strerror(errno);
    shm_ = pattern;
  }
  std::string dir_, other_, shm_;
};

// The render's target through a link, and the file the sound then is in
// (empty: a device).
TEST_F(Outputs, LinksAreFollowedAndKept) {
  other_ = kvtest::makeTempDir();
  ASSERT_NO_FATAL_FAILURE(makeShmDir());
  const std::string shm = shm_ + "/real.wav";
  const struct Case {
    const char* what;
    std::string target;  // what take.wav links to
    std::string sound;   // where the sound lands
    bool previous;       // the target exists before
  } cases[] = {
      {"a device", "/dev/null", "", true},
      {"a file in another folder", other_ + "/real.wav", other_ + "/real.wav", true},
      {"a file beside it, by a relative name", "real.wav", dir_ + "/real.wav", true},
      {"a name not taken yet", "new.wav", dir_ + "/new.wav", false},
      {"a file on another file system", shm, shm, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string take = dir_ + "/take.wav";
    if (c.previous && !c.sound.empty()) kvtest::writeFile(c.sound, "the previous take");
    ASSERT_EQ(symlink(c.target.c_str(), take.c_str()), 0);
    const kvtest::HostRun r = render(KV_TEST_BUNDLE_FUNCTION, with({"-o", take}, kShort));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(isLinkTo(take, c.target));
    if (!c.sound.empty()) {
      EXPECT_EQ(kvtest::readWav(c.sound).frames, kShortFrames);
      unlink(c.sound.c_str());
    }
    expectNoTemporary(dir_);
    expectNoTemporary(other_);
    expectNoTemporary(shm_);
    unlink(take.c_str());
  }
}

// -o to a FIFO writes into it, as any tool does, the bytes waiting in a file
// of $TMPDIR that nothing sees; a name of 251 bytes takes a short temporary
// name beside it; /dev/shm is another file system than its parent.
TEST_F(Outputs, FifosLongNamesAndOtherFileSystems) {
  ASSERT_NO_FATAL_FAILURE(makeShmDir());
  const std::string tmp = dir_ + "/tmp";
  ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
  const char* tmpWas = getenv("TMPDIR");
  const std::string tmpBefore = tmpWas != nullptr ? tmpWas : "";
  const std::string fifo = dir_ + "/live.wav";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] {
    const int fd = open(fifo.c_str(), O_RDONLY);
    char chunk[65536];
    ssize_t n;
    while (fd >= 0 && (n = read(fd, chunk, sizeof chunk)) > 0) received.append(chunk, static_cast<size_t>(n));
    if (fd >= 0) close(fd);
  });
  setenv("TMPDIR", tmp.c_str(), 1);
  const kvtest::HostRun r = render(KV_TEST_BUNDLE_FUNCTION, with({"-o", fifo}, kShort));
  if (tmpWas != nullptr)
    setenv("TMPDIR", tmpBefore.c_str(), 1);
  else
    unsetenv("TMPDIR");
  reader.join();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(S_ISFIFO(statOf(fifo).st_mode));
  EXPECT_EQ(kvtest::filesIn(tmp), std::vector<std::string>{});
  kvtest::writeFile(dir_ + "/received.wav", received);
  EXPECT_EQ(kvtest::readWav(dir_ + "/received.wav").frames, kShortFrames);

  for (const std::string& path : {dir_ + "/" + std::string(247, 'n') + ".wav", shm_ + "/take.wav"}) {
    SCOPED_TRACE(path.size());
    kvtest::writeFile(path, "the previous take");
    const kvtest::HostRun long_ = render(KV_TEST_BUNDLE_FUNCTION, with({"-o", path}, kShort));
    EXPECT_EQ(long_.status, 0) << long_.err;
    EXPECT_EQ(kvtest::readWav(path).frames, kShortFrames);
    unlink(path.c_str());
  }
  expectNoTemporary(dir_);
  expectNoTemporary(shm_);
}

TEST_F(Outputs, ModeOwnerAndGroupAreKept) {
  const struct Case {
    const char* what;
    const char* name;
    bool exists;
    mode_t mode, umask;
    gid_t group;
  } cases[] = {
      {"a take of group audio, 0640", "take.wav", true, 0640, 022, 29},
      {"a private state, 0600", "take.state", true, 0600, 0, 0},
      {"a new take under umask 022", "take.wav", false, 0644, 022, 0},
      {"a new state under umask 077", "take.state", false, 0600, 077, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir_ + "/" + c.name;
    const bool isState = std::string(c.name) == "take.state";
    if (c.exists) {
      kvtest::writeFile(path, isState ? kPreviousState : "the previous take");
      chmod(path.c_str(), c.mode);
      if (geteuid() == 0) {
        ASSERT_EQ(chown(path.c_str(), 0, c.group), 0);
      }
    }
    const struct stat before = statOf(path);
    const mode_t old = umask(c.umask);
    const kvtest::HostRun r =
        render(KV_TEST_BUNDLE_FUNCTION, with(isState ? Args{"-o", dir_ + "/t.wav", "--state", path} : Args{"-o", path}, kShort));
    umask(old);
    EXPECT_EQ(r.status, 0) << r.err;
    const struct stat after = statOf(path);
    EXPECT_EQ(after.st_mode & 07777, c.mode);
    if (c.exists) {
      EXPECT_EQ(after.st_uid, before.st_uid);
      EXPECT_EQ(after.st_gid, before.st_gid);
      EXPECT_NE(after.st_ino, before.st_ino);  // replaced, not written over
    }
    (void)!system(("rm -f '" + dir_ + "'/*").c_str());
  }
}

// The user kvhost runs as decides what it may write; root may write
// anything, so as root these run as nobody.
TEST_F(Outputs, WhatTheUserMayWrite) {
  Args prefix;
  std::string program = KV_TEST_KVHOST;
  uid_t user = geteuid();
  if (user == 0) {
    if (access("/usr/bin/setpriv", X_OK) != 0)
      GTEST_SKIP() << "running as root without setpriv: cannot run kvhost as another user";
    program = "/usr/bin/setpriv";
    prefix = {"--reuid=65534", "--regid=65534", "--clear-groups", KV_TEST_KVHOST};
    user = 65534;
  }
  const std::string locked = dir_ + "/locked";
  mkdir(locked.c_str(), 0755);
  const struct Case {
    const char* what;
    std::string path;
    mode_t mode;
    uid_t owner;
    mode_t folderMode;
    int status;
    std::string message;  // on standard error
    bool replaced;        // else the previous take stays
  } cases[] = {
      {"a read-only file is refused", dir_ + "/ro.wav", 0444, user, 0777, 1,
       "cannot write " + dir_ + "/ro.wav: Permission denied", false},
      {"a writable file in a folder the user cannot write is written in place", locked + "/take.wav", 0666, 0, 0555, 0,
       "kvhost: warning: " + locked +
           "/take.wav: its folder does not let kvhost create a file (Permission denied), so it "
           "is written in place: a failure from now on loses what it held\n",
       true},
      {"a writable file of another user is written in place", dir_ + "/theirs.wav", 0666, 0, 0777, 0, "so it is written in place",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.owner != user && geteuid() != 0) continue;  // needs another user's file
    kvtest::writeFile(c.path, "the previous take");
    ASSERT_EQ(chown(c.path.c_str(), c.owner, c.owner), 0);
    chmod(c.path.c_str(), c.mode);
    const std::string folder = c.path.substr(0, c.path.rfind('/'));
    chmod(folder.c_str(), c.folderMode);
    const kvtest::HostRun r =
        kvtest::runProgram(program, with(prefix, with({"render", KV_TEST_BUNDLE_FUNCTION, "-o", c.path}, kShort)));
    chmod(folder.c_str(), 0777);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    if (c.replaced)
      EXPECT_EQ(kvtest::readWav(c.path).frames, kShortFrames);
    else
      EXPECT_EQ(kvtest::readFile(c.path), "the previous take");
    EXPECT_EQ(statOf(c.path).st_uid, c.owner);
    expectNoTemporary(folder);
  }
}

// Refused before the bundle is even loaded: the proxy module in front of the
// plug-in reports nothing.
TEST_F(Outputs, OutputsThatWouldDestroyAnInputOrEachOtherAreRefused) {
  const std::string proxy = std::string(KV_TEST_FAKE_BUNDLES) + "/kv_fake_proxy.vst3";
  const std::string take = dir_ + "/take.wav", song = dir_ + "/song.wav", link = dir_ + "/link.wav",
                    folder = dir_ + "/folder.wav";
  kvtest::writeFile(take, "the previous take");
  kvtest::writeFile(song, kvtest::exampleSong());
  ASSERT_EQ(symlink("take.wav", link.c_str()), 0);
  mkdir(folder.c_str(), 0755);
  const struct Case {
    const char* what;
    Args args;
    int status;
    std::string message;
  } cases[] = {
      {"-o and --state the same file",
       {"-o", take, "--state", take},
       2,
       "-o " + take + " and --state " + take + " are the same file"},
      {"-o and --state the same new name", {"-o", dir_ + "/new.wav", "--state", dir_ + "/./new.wav"}, 2, "are the same file"},
      {"--state a link to -o", {"-o", take, "--state", link}, 2, "are the same file"},
      {"-o the MIDI file", {song, "-o", song}, 2, "-o " + song + " is the MIDI file " + song},
      {"--state the MIDI file", {"--midi", song, "-o", take, "--state", song}, 2, "--state " + song + " is the MIDI file"},
      {"-o a folder", {"-o", folder}, 1, "cannot write " + folder + ": it is a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const kvtest::HostRun r = render(proxy, with(c.args, kShort));
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err.rfind("kvhost: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("proxy:"), std::string::npos) << r.err;
    EXPECT_EQ(kvtest::readFile(take), "the previous take");
    EXPECT_EQ(kvtest::readFile(song), kvtest::exampleSong());
    EXPECT_EQ(kvtest::filesIn(dir_), (std::vector<std::string>{"folder.wav", "link.wav", "song.wav", "take.wav"}));
  }
}

// A render long enough to be caught at work, with a take and a state to
// replace; returns once both temporary files exist.
class LongRender : public Outputs {
 protected:
  void start() {
    take_ = dir_ + "/take.wav";
    state_ = dir_ + "/take.state";
    kvtest::writeFile(take_, "the previous take");
    kvtest::writeFile(state_, kPreviousState);
    running_ = kvtest::startProgram(KV_TEST_KVHOST, {"render", KV_TEST_BUNDLE_FUNCTION, "-o", take_, "--state", state_, "--note",
                                                     "69:0:1800", "--length", "1800", "--block", "512"});
    ASSERT_GT(running_.pid, 0);  // a signal is sent to it
    for (int i = 0; i < 1000 && temporaries() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(temporaries(), 2u);
  }
  size_t temporaries() {
    size_t n = 0;
    for (const std::string& name : kvtest::filesIn(dir_)) n += name.rfind(".kvhost-", 0) == 0;
    return n;
  }
  std::string take_, state_;
  kvtest::StartedProgram running_;
};

TEST_F(LongRender, ASignalRemovesTheTemporaryFilesThenEndsKvhost) {
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    start();
    kill(running_.pid, signal);
    const kvtest::HostRun r = kvtest::waitProgram(running_);
    EXPECT_EQ(r.signal, signal);
    EXPECT_EQ(kvtest::filesIn(dir_), (std::vector<std::string>{"take.state", "take.wav"}));
    EXPECT_EQ(kvtest::readFile(take_), "the previous take");
    EXPECT_EQ(kvtest::readFile(state_), kPreviousState);
  }
}

// The take cannot be put in place (a folder has taken its name meanwhile):
// the state, replaced just before, is put back.
TEST_F(LongRender, TheStateIsReplacedOnlyWithTheTake) {
  start();
  ASSERT_EQ(unlink(take_.c_str()), 0);
  ASSERT_EQ(mkdir(take_.c_str(), 0755), 0);
  kvtest::writeFile(take_ + "/keep", "");
  const kvtest::HostRun r = kvtest::waitProgram(running_);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("kvhost: cannot write " + take_ + ": Is a directory\n"), std::string::npos) << r.err;
  EXPECT_EQ(kvtest::readFile(state_), kPreviousState);
  EXPECT_EQ(kvtest::filesIn(dir_), (std::vector<std::string>{"take.state", "take.wav"}));
}

// -o - into a pipe whose reader has gone ends kvhost by SIGPIPE without a
// word, whatever its parent did with that signal.
TEST(OutputPipe, AClosedPipeIsQuietWhateverTheParentDidWithSigpipe) {
  const struct Case {
    const char* what;
    std::function<void()> set, reset;
  } cases[] = {
      {"default", [] {}, [] {}},
      {"ignored", [] { signal(SIGPIPE, SIG_IGN); }, [] { signal(SIGPIPE, SIG_DFL); }},
      {"blocked",
       [] {
         sigset_t s;
         sigemptyset(&s);
         sigaddset(&s, SIGPIPE);
         sigprocmask(SIG_BLOCK, &s, nullptr);
       },
       [] {
         sigset_t s;
         sigemptyset(&s);
         sigaddset(&s, SIGPIPE);
         sigprocmask(SIG_UNBLOCK, &s, nullptr);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.set();
    const kvtest::HostRun r = kvtest::runProgram(KV_TEST_KVHOST, with({"render", KV_TEST_BUNDLE_FUNCTION, "-o", "-"}, kShort),
                                                 kvtest::Stdout::closedPipe);
    c.reset();
    EXPECT_EQ(r.signal, SIGPIPE);
    EXPECT_EQ(r.err, "");
  }
}

}  // namespace
