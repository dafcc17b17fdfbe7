// What -o and --state point at is written as the user means it and nothing
// else is damaged: links are followed and kept, FIFOs and devices written
// to, mode, owner and group kept, a read-only file refused, a file in a
// folder kvhost cannot write written in place with a warning, outputs that
// would overwrite an input or each other refused before anything is loaded,
// and whatever the file system lacks, a signal or a failed rename leaves the
// take and the state both previous or both new, and no file behind.
#include <gtest/gtest.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "kvhost/host_run.h"
#include "kvhost/midi_song.h"
#include "kvhost/state_file.h"

namespace {

using Args = std::vector<std::string>;

const Args kShort = {"--note", "69:0:0.2", "--length", "0.3"};  // 14400 samples at 48 kHz
const long long kShortFrames = 14400;
const std::string kPreviousState = kvtest::stateFileOf(75.0f, 440.0f);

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

// What is not a regular file is written as it is, whatever its name says:
// a device or FIFO needs no extension (WAV, or the one it has), /dev/stdout
// is the pipe standard output is (the words then go to standard error), and
// a device that is full says so.
TEST_F(Outputs, DevicesAndPipesAreWrittenAsTheyAre) {
  const std::string fifo = dir_ + "/live";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const char* name : {"stdout.wav", "full.ogg", "full.flac", "full.wav"}) {
    const std::string to = std::string(name).rfind("stdout", 0) == 0 ? "/dev/stdout" : "/dev/full";
    ASSERT_EQ(symlink(to.c_str(), (dir_ + "/" + name).c_str()), 0);
  }
  const struct Case {
    const char* what;
    std::string output;
    kvtest::Stdout stdoutTo;
    int status;
    std::string err;  // in standard error
    bool soundOnStdout, soundInFifo;
  } cases[] = {
      {"/dev/null", "/dev/null", kvtest::Stdout::file, 0, "", false, false},
      {"a link to /dev/stdout, a pipe", dir_ + "/stdout.wav", kvtest::Stdout::pipe, 0, "peak ", true, false},
      {"a FIFO without an extension", fifo, kvtest::Stdout::file, 0, "", false, true},
      {"Ogg Vorbis on a full device", dir_ + "/full.ogg", kvtest::Stdout::file, 1,
       "kvhost: cannot write " + dir_ + "/full.ogg: No space left on device\n", false, false},
      {"FLAC on a full device", dir_ + "/full.flac", kvtest::Stdout::file, 1,
       "kvhost: cannot write " + dir_ + "/full.flac: No space left on device\n", false, false},
      {"WAV on a full device", dir_ + "/full.wav", kvtest::Stdout::file, 1,
       "kvhost: cannot write " + dir_ + "/full.wav: No space left on device\n", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string received;
    std::thread reader;
    if (c.soundInFifo)
      reader = std::thread([&] {
        const int fd = open(fifo.c_str(), O_RDONLY);
        char chunk[65536];
        ssize_t n;
        while (fd >= 0 && (n = read(fd, chunk, sizeof chunk)) > 0) received.append(chunk, static_cast<size_t>(n));
        if (fd >= 0) close(fd);
      });
    const kvtest::HostRun r =
        kvtest::runProgram(KV_TEST_KVHOST, with({"render", KV_TEST_BUNDLE_FUNCTION, "-o", c.output}, kShort), c.stdoutTo);
    if (reader.joinable()) reader.join();
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    if (c.soundOnStdout || c.soundInFifo) {
      kvtest::writeFile(dir_ + "/received.wav", c.soundOnStdout ? r.out : received);
      EXPECT_EQ(kvtest::readWav(dir_ + "/received.wav").frames, kShortFrames);
      unlink((dir_ + "/received.wav").c_str());
    }
    expectNoTemporary(dir_);
  }
}

// A file that cannot be replaced by rename, as it is mounted over its name
// (as containers bind files), is written in place, decided before the
// render and said in a warning; what it held before is cut off, however
// long. A file of several names is replaced under the one given, with a
// warning that the others keep the previous take.
class ReplacedFiles : public Outputs {
 protected:
  void SetUp() override {
    Outputs::SetUp();
    ASSERT_EQ(render(dir_ + "/reference.wav").status, 0);
    expected_ = kvtest::readFile(dir_ + "/reference.wav");
  }
  kvtest::HostRun render(const std::string& to) {
    return kvtest::runProgram(KV_TEST_KVHOST, with({"render", KV_TEST_BUNDLE_FUNCTION, "-o", to}, kShort));
  }
  std::string expected_;  // the take's bytes
};

TEST_F(ReplacedFiles, AMountedFileIsWrittenInPlace) {
  const std::string take = dir_ + "/take.wav", source = dir_ + "/source.wav";
  kvtest::writeFile(source, std::string(4 * expected_.size(), 'x'));
  kvtest::writeFile(take, "");
  if (system(("mount --bind '" + source + "' '" + take + "' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "mount --bind is not allowed here";
  const kvtest::HostRun r = render(take);
  (void)!system(("umount '" + take + "'").c_str());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "kvhost: warning: " + take +
                       ": it is a mount point (a file bound over this name), which cannot be replaced, so it is written in "
                       "place: a failure from now on loses what it held\n");
  EXPECT_TRUE(kvtest::readFile(source) == expected_);
}

TEST_F(ReplacedFiles, AFileOfSeveralNamesIsReplacedUnderOneWithAWarning) {
  const std::string take = dir_ + "/take.wav", other = dir_ + "/other.wav";
  kvtest::writeFile(take, "the previous take");
  ASSERT_EQ(link(take.c_str(), other.c_str()), 0);
  const kvtest::HostRun r = render(take);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "kvhost: warning: " + take +
                       ": it has 2 names (hard links); only this one gets the new file, the others keep the previous one\n");
  EXPECT_TRUE(kvtest::readFile(take) == expected_);
  EXPECT_EQ(kvtest::readFile(other), "the previous take");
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
    // The build may lie in a folder closed to other users (a private
    // temporary copy of the tree): then that user cannot even start kvhost.
    const kvtest::HostRun reach = kvtest::runProgram(program, with(prefix, {"info", KV_TEST_BUNDLE_FUNCTION}));
    if (reach.status != 0) GTEST_SKIP() << "user 65534 cannot run kvhost on the bundle here: " << reach.err;
  }
  // Longer than the take: one written in place must not keep its tail.
  other_ = kvtest::makeTempDir();
  ASSERT_EQ(render(KV_TEST_BUNDLE_FUNCTION, with({"-o", other_ + "/reference.wav"}, kShort)).status, 0);
  const std::string expected = kvtest::readFile(other_ + "/reference.wav");
  const std::string previous(2 * expected.size(), 'x');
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
    kvtest::writeFile(c.path, previous);
    ASSERT_EQ(chown(c.path.c_str(), c.owner, c.owner), 0);
    chmod(c.path.c_str(), c.mode);
    const std::string folder = c.path.substr(0, c.path.rfind('/'));
    chmod(folder.c_str(), c.folderMode);
    const kvtest::HostRun r =
        kvtest::runProgram(program, with(prefix, with({"render", KV_TEST_BUNDLE_FUNCTION, "-o", c.path}, kShort)));
    chmod(folder.c_str(), 0777);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_TRUE(kvtest::readFile(c.path) == (c.replaced ? expected : previous));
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

// The ways a file system can lack what kvhost uses: the test build's
// KVHOST_TEST_REFUSE, and a FUSE mount (bindfs: no RENAME_EXCHANGE, no
// O_TMPFILE) where the machine allows one.
struct FileSystem {
  const char* what;
  const char* refuse;  // KVHOST_TEST_REFUSE
  bool fuse;
  bool unnamed;  // kvhost's temporary files have no name on it
};
const FileSystem kFileSystems[] = {
    {"the test folder's own", "", false, true},
    {"without RENAME_EXCHANGE", "exchange", false, true},
    {"without RENAME_EXCHANGE and hard links", "exchange,link", false, true},
    {"without O_TMPFILE", "tmpfile", false, false},
    {"without any of them", "exchange,link,tmpfile", false, false},
    {"FUSE (bindfs)", "", true, false},
};

const char kNewVolume[] = "Volume=80";  // the state saved differs from kPreviousState
const long long kLongFrames = 96000;    // --length 2 at 48 kHz

// A take and a state to replace, in a folder of one of kFileSystems; the
// render is caught at work by kvhost's test hook (KVHOST_TEST_STOP), which
// stops it after its first block or between its two commits.
class LongRender : public Outputs {
 protected:
  void TearDown() override {
    unmount();
    Outputs::TearDown();
  }
  // False when the machine has no FUSE mount to give (the case is skipped).
  bool useFileSystem(const FileSystem& fs) {
    unmount();
    (void)!system(("rm -rf '" + dir_ + "/files' '" + dir_ + "/backing'").c_str());
    folder_ = dir_ + "/files";
    mkdir(folder_.c_str(), 0777);
    if (fs.fuse) {
      const std::string backing = dir_ + "/backing";
      mkdir(backing.c_str(), 0777);
      if (system(("bindfs '" + backing + "' '" + folder_ + "' 2>/dev/null").c_str()) != 0) return false;
      mounted_ = true;
    }
    refuse_ = fs.refuse;
    take_ = folder_ + "/take.wav";
    state_ = folder_ + "/take.state";
    return true;
  }
  void unmount() {
    if (mounted_) (void)!system(("umount '" + folder_ + "'").c_str());
    mounted_ = false;
  }
  Args renderArgs(const std::string& take) const {
    return {"render",   KV_TEST_BUNDLE_FUNCTION,
            "-o",       take,
            "--state",  state_,
            "--note",   "69:0:2",
            "--length", "2",
            "--param",  kNewVolume,
            "--block",  "512"};
  }
  // Runs a render with the test hooks set.
  kvtest::HostRun run(const Args& args, const char* stopAt = "") {
    setenv("KVHOST_TEST_REFUSE", refuse_, 1);
    setenv("KVHOST_TEST_STOP", stopAt, 1);
    const kvtest::HostRun r = kvtest::runProgram(KV_TEST_KVHOST, args);
    unsetenv("KVHOST_TEST_REFUSE");
    unsetenv("KVHOST_TEST_STOP");
    return r;
  }
  // Writes the previous take (and state, unless there was none) and starts
  // kvhost, which stops at `where`: "render" or "commit".
  void start(const char* where, bool previousState = true, const std::string& take = "") {
    const std::string t = take.empty() ? take_ : take;
    kvtest::writeFile(t, "the previous take");
    if (previousState)
      kvtest::writeFile(state_, kPreviousState);
    else
      unlink(state_.c_str());
    setenv("KVHOST_TEST_REFUSE", refuse_, 1);
    setenv("KVHOST_TEST_STOP", where, 1);
    running_ = kvtest::startProgram(KV_TEST_KVHOST, renderArgs(t));
    unsetenv("KVHOST_TEST_REFUSE");
    unsetenv("KVHOST_TEST_STOP");
    ASSERT_TRUE(kvtest::waitUntilStopped(running_)) << kvtest::waitProgram(running_).err;
  }
  kvtest::HostRun resume() {
    kill(running_.pid, SIGCONT);
    return kvtest::waitProgram(running_);
  }
  void expectBothOld(const std::string& take, bool previousState = true) {
    EXPECT_EQ(kvtest::readFile(take), "the previous take");
    if (previousState)
      EXPECT_EQ(kvtest::readFile(state_), kPreviousState);
    else
      EXPECT_FALSE(kvtest::fileExists(state_));
  }
  void expectBothNew(const std::string& take) {
    EXPECT_EQ(kvtest::readWav(take).frames, kLongFrames);
    const std::string state = kvtest::readFile(state_);
    EXPECT_EQ(state.size(), kPreviousState.size());
    EXPECT_NE(state, kPreviousState);
  }
  std::string folder_, take_, state_;
  const char* refuse_ = "";
  bool mounted_ = false;
  kvtest::StartedProgram running_;
};

// Mid-render, a signal leaves the previous take and state and no file of
// kvhost's: SIGINT, SIGTERM and SIGHUP through the handler, SIGKILL because
// its files have no name (or, where they must have one, the next render in
// the folder removes what it left).
TEST_F(LongRender, ASignalRemovesTheTemporaryFilesThenEndsKvhost) {
  for (const FileSystem& fs : kFileSystems) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
      SCOPED_TRACE(std::string(fs.what) + ", signal " + std::to_string(signal));
      if (!useFileSystem(fs)) continue;
      start("render");
      kill(running_.pid, signal);
      const kvtest::HostRun r = resume();
      EXPECT_EQ(r.signal, signal) << r.err;
      expectBothOld(take_);
      if (signal == SIGKILL && !fs.unnamed) {
        const kvtest::HostRun next = run({"render", KV_TEST_BUNDLE_FUNCTION, "-o", folder_ + "/next.wav", "--note", "69:0:0.1"});
        EXPECT_EQ(next.status, 0) << next.err;
        unlink((folder_ + "/next.wav").c_str());
      }
      EXPECT_EQ(kvtest::filesIn(folder_), (std::vector<std::string>{"take.state", "take.wav"}));
    }
  }
}

// Held between the state's commit and the take's, a signal takes effect
// once both are new.
TEST_F(LongRender, ASignalBetweenTheTwoCommitsWaitsUntilBothAreNew) {
  for (const FileSystem& fs : kFileSystems) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(fs.what) + ", signal " + std::to_string(signal));
      if (!useFileSystem(fs)) continue;
      start("commit");
      kill(running_.pid, signal);
      const kvtest::HostRun r = resume();
      EXPECT_EQ(r.signal, signal) << r.err;
      expectBothNew(take_);
      EXPECT_EQ(kvtest::filesIn(folder_), (std::vector<std::string>{"take.state", "take.wav"}));
    }
  }
}

// Under nohup SIGHUP stays ignored: the render goes on to the end.
TEST_F(LongRender, UnderNohupSighupIsIgnored) {
  ASSERT_TRUE(useFileSystem(kFileSystems[0]));
  signal(SIGHUP, SIG_IGN);
  start("render");
  signal(SIGHUP, SIG_DFL);
  kill(running_.pid, SIGHUP);
  const kvtest::HostRun r = resume();
  EXPECT_EQ(r.status, 0) << r.err;
  expectBothNew(take_);
}

// The take cannot be put in place after the render: the state, committed
// just before, is put back as it was (a state that did not exist is removed
// again), whatever the file system lacks.
TEST_F(LongRender, TheStateIsReplacedOnlyWithTheTake) {
  const struct Failure {
    const char* what;
    std::function<bool(const std::string& takes)> cause;  // false: not possible here
    std::string message;
  } failures[] = {
      {"a folder has taken the take's name",
       [](const std::string& takes) {
         return unlink((takes + "/take.wav").c_str()) == 0 && mkdir((takes + "/take.wav").c_str(), 0755) == 0;
       },
       "Is a directory"},
      {"the take's folder is removed",
       [](const std::string& takes) { return system(("rm -rf '" + takes + "' 2>/dev/null").c_str()) == 0; },
       "No such file or directory"},
      {"the take's folder is made immutable",
       [](const std::string& takes) { return system(("chattr +i '" + takes + "' 2>/dev/null").c_str()) == 0; },
       "Operation not permitted"},
  };
  for (const FileSystem& fs : kFileSystems) {
    for (const Failure& f : failures) {
      for (bool previousState : {true, false}) {
        SCOPED_TRACE(std::string(fs.what) + ", " + f.what + (previousState ? "" : ", no previous state"));
        if (!useFileSystem(fs)) continue;
        const std::string takes = folder_ + "/takes";
        mkdir(takes.c_str(), 0777);
        start("render", previousState, takes + "/take.wav");
        if (!f.cause(takes)) {
          kill(running_.pid, SIGKILL);
          resume();
          continue;
        }
        const kvtest::HostRun r = resume();
        (void)!system(("chattr -i '" + takes + "' 2>/dev/null").c_str());
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("kvhost: cannot write " + takes + "/take.wav: " + f.message + "\n"), std::string::npos) << r.err;
        if (previousState)
          EXPECT_EQ(kvtest::readFile(state_), kPreviousState);
        else
          EXPECT_FALSE(kvtest::fileExists(state_));
        const std::vector<std::string> left = kvtest::filesIn(folder_);
        EXPECT_EQ(std::count_if(left.begin(), left.end(), [](const std::string& n) { return n != "take.state" && n != "takes"; }),
                  0)
            << ::testing::PrintToString(left);
      }
    }
  }
}

// A take for a FIFO is delivered before the state is committed: a reader
// that leaves half-way (SIGPIPE) leaves the previous state. Nothing of the
// take stays in $TMPDIR, where it waited.
TEST_F(LongRender, AFifoTakeIsDeliveredBeforeTheStateIsCommitted) {
  for (const FileSystem& fs : {kFileSystems[0], kFileSystems[3]}) {
    for (bool readerLeaves : {false, true}) {
      SCOPED_TRACE(std::string(fs.what) + (readerLeaves ? ", the reader leaves" : ""));
      ASSERT_TRUE(useFileSystem(fs));
      const std::string fifo = folder_ + "/live.wav", tmp = dir_ + "/tmp";
      mkdir(tmp.c_str(), 0700);
      ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
      kvtest::writeFile(state_, kPreviousState);
      std::string received;
      std::thread reader([&] {
        const int fd = open(fifo.c_str(), O_RDONLY);
        char chunk[4096];
        ssize_t n;
        while (fd >= 0 && (n = read(fd, chunk, sizeof chunk)) > 0 && !(readerLeaves && received.size() > 0))
          received.append(chunk, static_cast<size_t>(n));
        if (fd >= 0) close(fd);
      });
      const char* oldTmp = getenv("TMPDIR");
      const std::string keptTmp = oldTmp != nullptr ? oldTmp : "";
      setenv("TMPDIR", tmp.c_str(), 1);
      const kvtest::HostRun r = run(renderArgs(fifo));
      if (oldTmp != nullptr)
        setenv("TMPDIR", keptTmp.c_str(), 1);
      else
        unsetenv("TMPDIR");
      reader.join();
      if (readerLeaves) {
        EXPECT_EQ(r.signal, SIGPIPE) << r.err;
        EXPECT_EQ(kvtest::readFile(state_), kPreviousState);
      } else {
        EXPECT_EQ(r.status, 0) << r.err;
        kvtest::writeFile(dir_ + "/received.wav", received);
        EXPECT_EQ(kvtest::readWav(dir_ + "/received.wav").frames, kLongFrames);
        EXPECT_NE(kvtest::readFile(state_), kPreviousState);
      }
      EXPECT_EQ(kvtest::filesIn(folder_), (std::vector<std::string>{"live.wav", "take.state"}));
      EXPECT_EQ(kvtest::filesIn(tmp), std::vector<std::string>{});
    }
  }
}

// A FIFO reader that stops reading: Ctrl-C still ends the delivery, and
// the previous state stays.
TEST_F(LongRender, CtrlCEndsADeliveryToAStalledFifo) {
  ASSERT_TRUE(useFileSystem(kFileSystems[0]));
  const std::string fifo = folder_ + "/live.wav";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  kvtest::writeFile(state_, kPreviousState);
  running_ = kvtest::startProgram(KV_TEST_KVHOST, renderArgs(fifo));
  const int fd = open(fifo.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  int waiting = 0;
  for (int i = 0; i < 10000 && waiting < fcntl(fd, F_GETPIPE_SZ); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ioctl(fd, FIONREAD, &waiting);
  }
  EXPECT_EQ(waiting, fcntl(fd, F_GETPIPE_SZ));  // the pipe is full: kvhost waits in the delivery
  kill(running_.pid, SIGINT);
  siginfo_t ended = {};
  for (int i = 0; i < 10000 && ended.si_pid == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    waitid(P_PID, static_cast<id_t>(running_.pid), &ended, WEXITED | WNOHANG | WNOWAIT);
  }
  if (ended.si_pid == 0) kill(running_.pid, SIGKILL);  // it hangs: the test fails, it does not
  const kvtest::HostRun r = kvtest::waitProgram(running_);
  close(fd);
  EXPECT_EQ(r.signal, SIGINT) << r.err;
  EXPECT_EQ(kvtest::readFile(state_), kPreviousState);
  EXPECT_EQ(kvtest::filesIn(folder_), (std::vector<std::string>{"live.wav", "take.state"}));
}

// -o - into a closed pipe: the state's file goes with kvhost.
TEST_F(LongRender, SigpipeOnStandardOutputLeavesThePreviousState) {
  for (const FileSystem& fs : kFileSystems) {
    SCOPED_TRACE(fs.what);
    if (!useFileSystem(fs)) continue;
    kvtest::writeFile(state_, kPreviousState);
    setenv("KVHOST_TEST_REFUSE", refuse_, 1);
    const kvtest::HostRun r = kvtest::runProgram(KV_TEST_KVHOST, renderArgs("-"), kvtest::Stdout::closedPipe);
    unsetenv("KVHOST_TEST_REFUSE");
    EXPECT_EQ(r.signal, SIGPIPE);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(kvtest::readFile(state_), kPreviousState);
    EXPECT_EQ(kvtest::filesIn(folder_), std::vector<std::string>{"take.state"});
  }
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
