// One running instance per user: the lock, the conversation by which a second start hands its files over (in order,
// each acknowledged before the next), what the running instance does before it can take them and while it closes,
// and the peers and records it refuses.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "library/core/qm_exception.h"
#include "platform/sys/instance_folder.h"
#include "platform/sys/instance_forwarder.h"
#include "platform/sys/instance_listener.h"
#include "platform/sys/instance_lock.h"
#include "platform/sys/instance_records.h"
#include "tests/engine/prefs/profile_fixture.h"
#include "tests/platform/sys/fake_gui_thread.h"
#include "tests/support/io_test_support.h"

namespace {

using namespace std::chrono_literals;
using instance_test::FakeGuiThread;
using prefs_test::ScopedEnvironment;

class InstanceTest : public ::testing::Test {
 protected:
  InstanceTest() : runtime_("XDG_RUNTIME_DIR", dir_.Path().c_str()) {}

  io_test::TempDir dir_;
  ScopedEnvironment runtime_;
};

TEST_F(InstanceTest, TheFolderIsTheUsersOwnAndTheLockExcludesASecondHolder) {
  const std::string folder = InstanceFolder();
  EXPECT_EQ(folder, dir_.Path() + "/orbalux");
  struct stat status {};
  ASSERT_EQ(::stat(folder.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);

  TInstanceLock first("Test.0");
  TInstanceLock second("Test.0");
  EXPECT_TRUE(first.TryAcquire());
  EXPECT_FALSE(second.TryAcquire()) << "two objects of one process exclude each other";
  EXPECT_EQ(first.GetSocketPath(), folder + "/Test.0.socket");
}

TEST_F(InstanceTest, AFolderOthersMayEnterIsNotUsed) {
  ::mkdir((dir_.Path() + "/orbalux").c_str(), 0777);
  ::chmod((dir_.Path() + "/orbalux").c_str(), 0777);
  ScopedEnvironment temporary("TMPDIR", dir_.Path().c_str());
  EXPECT_EQ(InstanceFolder(), dir_.Path() + "/orbalux-" + std::to_string(::geteuid()));
  ::chmod((dir_.Path() + "/orbalux-" + std::to_string(::geteuid())).c_str(), 0755);
  EXPECT_THROW(InstanceFolder(), QmException);
}

TEST_F(InstanceTest, ASecondStartHandsOverItsFilesInOrderEachAcknowledgedBeforeTheNext) {
  TInstanceLock lock("Test.0");
  ASSERT_TRUE(lock.TryAcquire());
  TInstanceListener listener(lock.GetSocketPath());
  FakeGuiThread gui(listener);
  const std::vector<std::string> files = {"/d/b.vim", "relative.vi", "/d/a b.vs"};
  const TForwardOutcome outcome = ForwardFiles(lock.GetSocketPath(), files);
  gui.forwarderDone = true;
  EXPECT_EQ(outcome.result, TForwardResult::kDelivered);
  EXPECT_EQ(outcome.handed, files.size());
  const std::string here = std::filesystem::current_path().string();
  EXPECT_EQ(gui.Events(), (std::vector<std::string>{"raise", "begin", "file /d/b.vim", "file " + here + "/relative.vi",
                                                    "file /d/a b.vs", "end"}));
  EXPECT_EQ(gui.handledBeforeDone, std::vector<bool>(6, true)) << "the forwarder waits for every acknowledgement";

  EXPECT_EQ(ForwardFiles(lock.GetSocketPath(), {}).result, TForwardResult::kDelivered);
  EXPECT_EQ(gui.Events().size(), 7u);
  EXPECT_EQ(gui.Events().back(), "raise") << "without files only the frame comes to the front";
}

TEST_F(InstanceTest, FilesArrivingBeforeTheFrameExistsAreHeldUntilItDoes) {
  TInstanceLock lock("Test.0");
  ASSERT_TRUE(lock.TryAcquire());
  TInstanceListener listener(lock.GetSocketPath());
  EXPECT_EQ(ForwardFiles(lock.GetSocketPath(), {"/d/a.vi"}).result, TForwardResult::kDelivered);
  FakeGuiThread gui(listener);
  for (int i = 0; i < 200 && gui.Events().size() < 4; ++i) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(gui.Events(), (std::vector<std::string>{"raise", "begin", "file /d/a.vi", "end"}));
}

TEST_F(InstanceTest, AStoppedListenerIsNobodyAndASecondStartTakesOverOnceTheLockIsFree) {
  auto lock = std::make_unique<TInstanceLock>("Test.0");
  ASSERT_TRUE(lock->TryAcquire());
  auto listener = std::make_unique<TInstanceListener>(lock->GetSocketPath());
  listener->Stop();
  EXPECT_EQ(ForwardFiles(lock->GetSocketPath(), {"/d/a.vi"}).result, TForwardResult::kNobodyListening);

  TInstanceLock second("Test.0");
  ASSERT_FALSE(second.TryAcquire());
  std::vector<std::string> files = {"/d/a.vi"};
  EXPECT_EQ(ForwardOrTakeOver(second, files, 300ms), TSecondStart::kNotForwarded)
      << "the closing instance did not end in time";
  std::thread closing([&] {
    std::this_thread::sleep_for(150ms);
    listener.reset();
    lock.reset();
  });
  EXPECT_EQ(ForwardOrTakeOver(second, files, 5s), TSecondStart::kTookOver);
  EXPECT_EQ(files, std::vector<std::string>{"/d/a.vi"}) << "the start that took over opens the file itself";
  EXPECT_TRUE(second.IsHeld());
  closing.join();
}

// A box that the opening of a forwarded file shows holds the running instance for as long as the user takes: the
// second start waits for it, however long, and then hands over the rest; nothing is reported unopened.
TEST_F(InstanceTest, ASecondStartWaitsWhileTheRunningInstanceShowsABoxAndThenHandsOverEveryFile) {
  TInstanceLock lock("Test.0");
  ASSERT_TRUE(lock.TryAcquire());
  TInstanceListener listener(lock.GetSocketPath());
  FakeGuiThread gui(listener);
  std::mutex mutex;
  std::condition_variable changed;
  bool answered = false;
  gui.during = [&](const std::string& event) {
    if (event == "file /d/a.vi") {
      std::unique_lock<std::mutex> box(mutex);
      changed.wait(box, [&] { return answered; });
    }
  };
  const std::vector<std::string> files = {"/d/a.vi", "/d/b.vi", "/d/c.vi"};
  TForwardOutcome outcome;
  std::atomic<bool> done{false};
  std::thread second([&] {
    outcome = ForwardFiles(lock.GetSocketPath(), files);
    done = true;
  });
  std::this_thread::sleep_for(500ms);
  EXPECT_FALSE(done) << "the second start gave up while the box waited for an answer";
  {
    std::lock_guard<std::mutex> box(mutex);
    answered = true;
  }
  changed.notify_all();
  second.join();
  EXPECT_EQ(outcome.result, TForwardResult::kDelivered);
  EXPECT_EQ(outcome.handed, files.size());
  EXPECT_EQ(gui.Events(),
            (std::vector<std::string>{"raise", "begin", "file /d/a.vi", "file /d/b.vi", "file /d/c.vi", "end"}));
}

// An instance that closes before it took every file: the second start names only the files it did not take, and
// once the instance has ended, starts with those.
TEST_F(InstanceTest, FilesTheRunningInstanceDidNotTakeBeforeItClosedStayWithTheSecondStart) {
  auto lock = std::make_unique<TInstanceLock>("Test.0");
  ASSERT_TRUE(lock->TryAcquire());
  TInstanceListener listener(lock->GetSocketPath());
  FakeGuiThread gui(listener);
  gui.during = [&listener](const std::string& event) {
    if (event == "file /d/b.vi") {
      listener.Stop();
    }
  };
  TInstanceLock second("Test.0");
  ASSERT_FALSE(second.TryAcquire());
  std::vector<std::string> files = {"/d/a.vi", "/d/b.vi", "/d/c.vi"};
  EXPECT_EQ(ForwardOrTakeOver(second, files, 300ms), TSecondStart::kNotForwarded);
  EXPECT_EQ(files, (std::vector<std::string>{"/d/b.vi", "/d/c.vi"}));
  lock.reset();
  EXPECT_EQ(ForwardOrTakeOver(second, files, 5s), TSecondStart::kTookOver);
  EXPECT_EQ(files, (std::vector<std::string>{"/d/b.vi", "/d/c.vi"}));
}

// Connects to the socket and sends raw bytes; answers what came back before the peer closed.
std::string Converse(const std::string& socketPath, const std::string& bytes) {
  instance_records::TSocket connection(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  if (::connect(connection.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    return "refused";
  }
  instance_records::WriteAll(connection.Get(), bytes.data(), bytes.size());
  ::shutdown(connection.Get(), SHUT_WR);
  std::string reply;
  char byte = 0;
  while (instance_records::ReadExactly(connection.Get(), &byte, 1, -1, 2000)) {
    reply += byte;
  }
  return reply;
}

TEST_F(InstanceTest, MalformedRecordsEndTheConversationAndAnOpenBatchIsClosed) {
  TInstanceLock lock("Test.0");
  ASSERT_TRUE(lock.TryAcquire());
  TInstanceListener listener(lock.GetSocketPath());
  FakeGuiThread gui(listener);
  using instance_records::EncodeRecord;
  const std::string begin = EncodeRecord('B', "");
  const std::string tooLong = std::string("F") + std::string("\x01\x10\x00\x00", 4) + std::string(4097, 'x');
  struct Case {
    std::string bytes;
    std::string reply;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {begin + tooLong, "AA", {"raise", "begin", "end"}},
      {begin + EncodeRecord('F', std::string("a\0b", 3)), "AA", {"raise", "begin", "end"}},
      {EncodeRecord('F', "/d/a.vi"), "A", {"raise"}},
      {EncodeRecord('E', ""), "A", {"raise"}},
      {begin + begin, "AA", {"raise", "begin", "end"}},
      {std::string("B\x01\x00\x00\x00x", 6), "A", {"raise"}},
      {begin + EncodeRecord('F', "/d/a.vi"), "AAA", {"raise", "begin", "file /d/a.vi", "end"}},
      {"Q", "A", {"raise"}},
  };
  size_t seen = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(Converse(lock.GetSocketPath(), c.bytes), c.reply);
    for (int i = 0; i < 200 && gui.Events().size() < seen + c.events.size(); ++i) {
      std::this_thread::sleep_for(5ms);
    }
    const std::vector<std::string> events = gui.Events();
    EXPECT_EQ(std::vector<std::string>(events.begin() + static_cast<long>(seen), events.end()), c.events);
    seen = events.size();
  }
}

TEST_F(InstanceTest, APeerOfAnotherUserIsNotSpokenTo) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "only the superuser can play another user";
  }
  TInstanceLock lock("Test.0");
  ASSERT_TRUE(lock.TryAcquire());
  TInstanceListener listener(lock.GetSocketPath());
  FakeGuiThread gui(listener);
  // Let the other user reach the socket, so that only the credentials keep it out.
  ::chmod(dir_.Path().c_str(), 0755);
  ::chmod(InstanceFolder().c_str(), 0755);
  ::chmod(lock.GetSocketPath().c_str(), 0777);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setuid(65534) != 0) {
      ::_exit(2);
    }
    const std::string reply = Converse(lock.GetSocketPath(), instance_records::EncodeRecord('B', ""));
    ::_exit(reply.empty() ? 0 : 1);
  }
  int status = -1;
  ::waitpid(child, &status, 0);
  ::chmod(InstanceFolder().c_str(), 0700);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other user got an answer";
  std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(gui.Events().empty());
}

}  // namespace
