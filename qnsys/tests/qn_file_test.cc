// Descriptors: reads, the registry and its counters, open and close reports, limits.
#include "qn_file.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "qn_error.h"
#include "qn_flags.h"
#include "qn_init.h"
#include "qn_sys_globals.h"
#include "qn_thread.h"
#include "qnsys/tests/child_process.h"
#include "qnsys/tests/error_hook_recorder.h"
#include "qnsys/tests/temp_dir.h"

namespace {

using qnsys_test::Error_hook_recorder;

// One answer of the scripted reader: bytes delivered (-1 for a failure) and errno.
struct Step {
  ssize_t bytes;
  int error;
};

// mock_read is a plain function pointer, so the script and the position in it are globals. A test
// sets both before it calls qn_read.
std::vector<Step> script;
std::size_t reads = 0;

ssize_t scripted_read(int, void* buffer, std::size_t count) {
  // After the last step the reader answers end of file and leaves reads as it is.
  if (reads >= script.size()) return 0;
  const Step step = script[reads++];
  if (step.bytes > 0) {
    // The smaller of the two sizes keeps a step from writing past the caller's buffer.
    std::memset(buffer, 'r', std::min(count, static_cast<std::size_t>(step.bytes)));
  }
  // Set for successful steps too: "short with errno" delivers 40 bytes and EAGAIN, while a 0
  // clears what an interrupted step left.
  errno = step.error;
  return step.bytes;
}

// error_number is what qn_errno() gives after the call, and reported lists the numbers of the
// reports in order.
struct Read_case {
  const char* what;
  std::vector<Step> steps;
  int flags;
  ssize_t answer;
  int error_number;
  std::vector<unsigned> reported;
};

TEST(qnsys_files, ReadFollowsItsFlags) {
  constexpr int kAll = QN_READ_ALL;
  constexpr int kFull = QN_READ_FULL;
  constexpr int kReport = QN_FLAG_REPORT;
  constexpr int kShort = QN_HA_ERR_FILE_TOO_SHORT;
  // Each case asks for 100 bytes. Without QN_READ_ALL the answer is the number of bytes read; with
  // it, 0 for all of them and -1 for fewer. QN_READ_FULL reads on after a short step: 30 and 70
  // give 100, but 30 and end of file give 30. An interrupted read is retried even without it, and
  // its EINTR stays in qn_errno() when the retry succeeds. A short read is reported, as 9, only
  // when QN_READ_ALL and reporting are both on; a failed read is reported, as 2, with either the
  // report or the fatal flag.
  const std::vector<Read_case> cases = {
      {"complete", {{100, 0}}, 0, 100, 0, {}},
      {"complete, all", {{100, 0}}, kAll, 0, 0, {}},
      {"short", {{40, 0}}, 0, 40, kShort, {}},
      {"short with errno", {{40, EAGAIN}}, 0, 40, EAGAIN, {}},
      {"short, all", {{40, 0}}, kAll, -1, kShort, {}},
      {"short, all, report", {{40, 0}}, kAll | kReport, -1, kShort, {9}},
      {"short, all-report", {{40, 0}}, QN_READ_ALL_REPORT, -1, kShort, {9}},
      {"short, report only", {{40, 0}}, kReport, 40, kShort, {}},
      {"end of file", {{0, 0}}, 0, 0, kShort, {}},
      {"full 30 + 70", {{30, 0}, {70, 0}}, kFull, 100, 0, {}},
      {"full 30 + 70, all", {{30, 0}, {70, 0}}, kAll | kFull, 0, 0, {}},
      {"full 30 + 70, all, report", {{30, 0}, {70, 0}}, kAll | kFull | kReport, 0, 0, {}},
      {"full 30 + end", {{30, 0}, {0, 0}}, kFull, 30, kShort, {}},
      {"full 30 + end, all, report", {{30, 0}, {0, 0}}, kAll | kFull | kReport, -1, kShort, {9}},
      {"interrupted, then data", {{-1, EINTR}, {100, 0}}, 0, 100, EINTR, {}},
      {"interrupted, then short", {{-1, EINTR}, {10, 0}}, kAll, -1, kShort, {}},
      {"failure", {{-1, EIO}}, 0, -1, EIO, {}},
      {"failure, report", {{-1, EIO}}, kReport, -1, EIO, {2}},
      {"failure, fatal", {{-1, EIO}}, QN_FLAG_FATAL, -1, EIO, {2}},
      {"full 30, then failure", {{30, 0}, {-1, EIO}}, kFull | kReport, -1, EIO, {2}},
  };
  constexpr int kFd = 700;
  // Nothing is opened as 700. The registration only gives the reports a name, and the scripted
  // reader stands in for the system's read.
  file_info::RegisterFilename(kFd, "scripted", file_info::OpenType::FILE_BY_OPEN);
  mock_read = &scripted_read;
  for (const Read_case& c : cases) {
    script = c.steps;
    reads = 0;
    // A value left by the case before could otherwise pass for this one's.
    set_qn_errno(0);
    Error_hook_recorder recorder;
    unsigned char buffer[100];
    EXPECT_EQ(qn_read(kFd, buffer, sizeof buffer, c.flags), c.answer) << c.what;
    EXPECT_EQ(qn_errno(), c.error_number) << c.what;
    // Shows that retries and QN_READ_FULL went through the whole script instead of stopping early.
    EXPECT_EQ(reads, c.steps.size()) << c.what;
    std::vector<unsigned> reported;
    for (const auto& report : Error_hook_recorder::reports()) reported.push_back(report.number);
    EXPECT_EQ(reported, c.reported) << c.what;
  }

  // One of the cases above once more, this time for its text, which takes the file's name from the
  // registry.
  script = {{40, 0}};
  reads = 0;
  {
    Error_hook_recorder recorder;
    unsigned char buffer[100];
    EXPECT_EQ(qn_read(kFd, buffer, sizeof buffer, kAll | kReport), -1);
    ASSERT_EQ(Error_hook_recorder::reports().size(), 1u);
    EXPECT_EQ(Error_hook_recorder::reports()[0].text,
              "Unexpected EOF found when reading file 'scripted' (OS errno 175 - File too "
              "short; Expected more data in file)");
  }
  // Later tests need the system's read again, and counters without the made-up descriptor.
  mock_read = nullptr;
  file_info::UnregisterFilename(kFd);
}

TEST(qnsys_files, ReadsARealFile) {
  qnsys_test::Temp_dir dir;
  const std::string path = dir.write("forty", std::string(40, 'f'));
  const int fd = qn_open(path.c_str(), O_RDONLY, 0);
  ASSERT_GE(fd, 0);
  unsigned char buffer[100];
  EXPECT_EQ(qn_read(fd, buffer, sizeof buffer, 0), 40);
  EXPECT_EQ(buffer[39], 'f');
  // Back at the start, the second call finds the same 40 of 100 bytes, which QN_READ_ALL turns
  // into a failure.
  ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
  EXPECT_EQ(qn_read(fd, buffer, sizeof buffer, QN_READ_ALL), -1);
  EXPECT_EQ(qn_errno(), QN_HA_ERR_FILE_TOO_SHORT);
  EXPECT_EQ(qn_close(fd, 0), 0);
}

TEST(qnsys_files, RegistryNamesDescriptorsAndCountsThem) {
  qnsys_test::Temp_dir dir;
  const std::string path = dir.write("named", "x");
  // The counters are process-wide, so the test compares them with their values at the start.
  const unsigned long files = qn_file_opened;
  const unsigned long streams = qn_stream_opened;
  const unsigned long total = qn_file_total_opened;

  const int fd = qn_open(path.c_str(), O_RDONLY, 0);
  ASSERT_GE(fd, 0);
  EXPECT_STREQ(qn_filename(fd), path.c_str());
  EXPECT_EQ(qn_file_opened, files + 1);
  EXPECT_EQ(qn_file_total_opened, total + 1);

  // A stream made over the registered descriptor moves it from files to streams.
  file_info::RegisterFilename(fd, "as stream", file_info::OpenType::STREAM_BY_FDOPEN);
  EXPECT_STREQ(qn_filename(fd), "as stream");
  EXPECT_EQ(qn_file_opened, files);
  EXPECT_EQ(qn_stream_opened, streams + 1);
  EXPECT_EQ(qn_file_total_opened, total + 1);

  // A stream of its own, and one made over a descriptor that was not registered.
  file_info::RegisterFilename(701, "stream", file_info::OpenType::STREAM_BY_FOPEN);
  file_info::RegisterFilename(702, "fdopen", file_info::OpenType::STREAM_BY_FDOPEN);
  // The three are fd, 701 and 702.
  EXPECT_EQ(qn_stream_opened, streams + 3);
  EXPECT_EQ(qn_file_total_opened, total + 3);
  file_info::UnregisterFilename(701);
  file_info::UnregisterFilename(702);
  file_info::UnregisterFilename(702);  // forgotten already
  EXPECT_EQ(qn_stream_opened, streams + 1);
  // The total falls when a descriptor is forgotten: it stands for those registered now, files and
  // streams together.
  EXPECT_EQ(qn_file_total_opened, total + 1);

  // fd was last registered as a stream, so closing it lowers the stream counter and leaves the
  // file counter alone.
  EXPECT_EQ(qn_close(fd, 0), 0);
  EXPECT_EQ(qn_file_opened, files);
  EXPECT_EQ(qn_stream_opened, streams);
  EXPECT_EQ(qn_file_total_opened, total);
  // A number that the registry covers but holds no name for reads differently from one outside it,
  // such as -1.
  EXPECT_STREQ(qn_filename(fd), "<unopen fd>");
  EXPECT_STREQ(qn_filename(-1), "<fd out of range>");
  EXPECT_STREQ(qn_filename(1000000), "<fd out of range>");
}

TEST(qnsys_files, OpenAndCloseReportFailures) {
  Error_hook_recorder recorder;
  EXPECT_EQ(qn_open("/nonexistent-dir/file", O_RDONLY, 0), -1);
  EXPECT_EQ(qn_errno(), ENOENT);
  EXPECT_EQ(qn_open("/nonexistent-dir/file", O_RDONLY, QN_FLAG_REPORT), -1);

  qnsys_test::Temp_dir dir;
  const int fd = qn_open(dir.write("closed", "").c_str(), O_RDONLY, 0);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(qn_close(fd, 0), 0);
  // Nothing has been opened since the first close, so the number is still free and the system
  // answers EBADF.
  EXPECT_EQ(qn_close(fd, QN_FLAG_REPORT), -1);
  EXPECT_EQ(qn_errno(), EBADF);
  EXPECT_EQ(qn_close(-5, QN_FLAG_REPORT), -1);
  EXPECT_EQ(qn_close(-5, 0), -1);

  const auto& reports = Error_hook_recorder::reports();
  // Five calls fail, but only three of them ask for a report.
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[0].number, 29u);
  EXPECT_EQ(reports[0].text,
            "File '/nonexistent-dir/file' not found (OS errno 2 - No such file or directory)");
  EXPECT_EQ(reports[1].number, 4u);
  EXPECT_EQ(reports[1].text, "Error on close of '<unopen fd>' (OS errno 9 - Bad file descriptor)");
  EXPECT_EQ(reports[2].text,
            "Error on close of '<fd out of range>' (OS errno 9 - Bad file descriptor)");
}

TEST(qnsys_files, OpenCreatesWithTheRuntimesMode) {
  qnsys_test::Temp_dir dir;
  // The mask can only be read by setting it, so the second call puts it back.
  const mode_t process_mask = umask(0);
  umask(process_mask);
  const int saved = qn_umask;
  // qn_umask holds the mode a new file is given, not the bits to take away. The process mask still
  // applies: 0640 stays 0640 under 022 and becomes 0600 under 077.
  qn_umask = 0640;
  const std::string path = dir.file("created");
  const int fd = qn_open(path.c_str(), O_CREAT | O_WRONLY, 0);
  // Put back before the assertions, since a failed one leaves the test at once.
  qn_umask = saved;
  ASSERT_GE(fd, 0);
  struct stat status;
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u & ~process_mask);
  EXPECT_EQ(qn_close(fd, 0), 0);
}

// Bytes of private writable memory the process holds (what the data limit counts).
std::size_t data_bytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The value follows the 7 characters of "VmData:" and is in kB. stoul skips the blanks before
    // it and stops at the unit, so 2048 kB gives 2097152.
    if (line.rfind("VmData:", 0) == 0) return std::stoul(line.substr(7)) * 1024;
  }
  return 0;
}

// When the registry cannot grow for a new descriptor, qn_open closes the descriptor before the
// exception leaves it. The registry is made to need more memory than a data limit leaves: the
// descriptors below the highest that the process may open are taken first.
TEST(qnsys_files, OpenClosesTheDescriptorWhenTheRegistryCannotGrow) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' allocators do not run out under a data limit";
#endif
  qnsys_test::Temp_dir dir;
  const std::string path = dir.write("file", "x");
  qnsys_test::expect_in_child([&path] {
    rlimit files{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
    // The cap of 2^20 bounds the loop below where the hard limit is far higher.
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, 1 << 20);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &files), 0);
    // The system hands out the lowest free number. Once all those below are taken, qn_open gets
    // next, the highest allowed: 1048575 under a limit of 1048576.
    const int next = static_cast<int>(files.rlim_cur) - 1;
    // Counts 16 bytes for each number up to next, which makes 16 MiB at the cap.
    const std::size_t registry_size = (static_cast<std::size_t>(next) + 1) * 16;
    if (next < 10000) qnsys_test::skip_in_child("too few descriptors");
    // A registry of its own, empty again.
    qn_end(0);
    ASSERT_FALSE(qn_init());
    for (int fd = 0; fd < next; ++fd) {
      // F_GETFD fails for a free number, so descriptors in use are left as they are.
      if (fcntl(fd, F_GETFD) == -1) {
        // dup2 goes past the registry, which therefore does not grow before qn_open is called.
        ASSERT_EQ(dup2(STDERR_FILENO, fd), fd);
      }
    }

    // Gives free heap memory back to the system, so that less of it can serve the registry later.
    malloc_trim(0);
    rlimit data{};
    ASSERT_EQ(getrlimit(RLIMIT_DATA, &data), 0);
    // The soft limit becomes what is in use now, so further growth fails. The hard limit stays,
    // which allows the soft one to be raised again.
    const rlimit no_more{data_bytes(), data.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_DATA, &no_more), 0);
    // Free memory that the allocator kept could still serve the registry.
    if (void* probe = std::malloc(registry_size)) {
      std::free(probe);
      ASSERT_EQ(setrlimit(RLIMIT_DATA, &data), 0);
      qnsys_test::skip_in_child("the allocator has the memory at hand");
    }
    bool thrown = false;
    try {
      (void)qn_open(path.c_str(), O_RDONLY, 0);
    } catch (const std::bad_alloc&) {
      thrown = true;
    }
    // -1 means that the number qn_open was given is free again.
    const int closed = fcntl(next, F_GETFD);
    // Raised before the expectations, which may need memory for their messages.
    ASSERT_EQ(setrlimit(RLIMIT_DATA, &data), 0);
    EXPECT_TRUE(thrown);
    EXPECT_EQ(closed, -1) << "descriptor " << next << " left open";
  });
}

int kill_answers_left = 0;
int kill_calls = 0;

int scripted_kill(const void* session) {
  EXPECT_EQ(session, nullptr);
  ++kill_calls;
  // Answers 0 until the countdown runs out: from 2, the first call gives 0 and the second 1. The
  // count set is thus also the number of calls expected.
  return --kill_answers_left <= 0 ? 1 : 0;
}

TEST(qnsys_files, FreeSpaceWaitEndsWhenKilled) {
  const qn_is_killed_hook_fn saved_hook = is_killed_hook;
  const char* saved_progname = qn_progname;
  is_killed_hook = &scripted_kill;
  qn_progname = nullptr;
  // The message quotes this error as OS errno 28.
  set_qn_errno(ENOSPC);

  struct Case {
    int errors;
    int answers_until_killed;
    bool reported;
  };
  // A retry each 60 seconds and a message each 600 mean one message in ten retries: error count 10
  // prints it, 11 does not.
  for (const Case& c : {Case{10, 2, true}, Case{11, 1, false}}) {
    kill_calls = 0;
    kill_answers_left = c.answers_until_killed;
    testing::internal::CaptureStderr();
    wait_for_free_space("full-disk-file", c.errors);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(kill_calls, c.answers_until_killed) << c.errors;
    EXPECT_EQ(printed, c.reported
                           ? "[ERROR] Disk is full writing 'full-disk-file' (OS errno 28 - No "
                             "space left on device). Waiting for someone to free space... "
                             "Retry in 60 secs. Message reprinted in 600 secs.\n"
                           : "")
        << c.errors;
  }
  is_killed_hook = saved_hook;
  qn_progname = saved_progname;
}

TEST(qnsys_files, MaxOpenFilesInAChildProcess) {
  qnsys_test::expect_in_child([] {
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    ASSERT_GE(limit.rlim_max, 100u);
    // A low soft limit makes sure that 100 has to be raised to, while 32 is covered already.
    const rlimit low{64, limit.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);

    // A request below the current limit does not lower it; the answer is the limit in force.
    EXPECT_EQ(qn_set_max_open_files(32), 64u);  // already enough
    EXPECT_EQ(qn_set_max_open_files(100), 100u);
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    EXPECT_EQ(limit.rlim_cur, 100u);
    // The hard limit comes down to 100 as well. A process without privileges cannot raise it
    // again, which is why this runs in a child.
    EXPECT_EQ(limit.rlim_max, 100u);
    EXPECT_EQ(qn_set_max_open_files(100), 100u);
  });
}

// Threads that open, name and close descriptors at once keep the registry and its counters
// whole.
TEST(qnsys_threads, RegistryServesThreadsAtOnce) {
  qnsys_test::Temp_dir dir;
  const unsigned long files = qn_file_opened;
  const unsigned long total = qn_file_total_opened;
  constexpr int kThreads = 4;
  constexpr int kRounds = 200;
  std::atomic<int> misnamed = 0;
  {
    // The threads are joined at the end of this block, so the counters below are read after the
    // last close.
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      // t is captured by value because the loop changes it while the threads run.
      threads.emplace_back([&, t] {
        const std::string path = dir.write("file" + std::to_string(t), "x");
        for (int round = 0; round < kRounds; ++round) {
          const int fd = qn_open(path.c_str(), O_RDONLY, 0);
          // fd belongs to this thread until it is closed, and each thread has its own path, so
          // another name here would mean that entries were mixed up.
          if (fd < 0 || std::string(qn_filename(fd)) != path) ++misnamed;
          if (fd >= 0 && qn_close(fd, 0) != 0) ++misnamed;
        }
      });
    }
  }
  EXPECT_EQ(misnamed, 0);
  EXPECT_EQ(qn_file_opened, files);
  EXPECT_EQ(qn_file_total_opened, total);
}

ssize_t failing_read(int, void*, std::size_t) {
  errno = EIO;
  return -1;
}

// A failed read names its file in the report while another thread gives the descriptor a new
// name: the report holds one of the names, never a released one.
TEST(qnsys_threads, ReadReportNamesTheFileWhileItIsRenamed) {
  constexpr int kFd = 703;
  // One letter repeated 200 times makes a mixture of the two names, or bytes of a released one,
  // show up in the comparison.
  const std::vector<std::string> names = {std::string(200, 'a'), std::string(200, 'b')};
  file_info::RegisterFilename(kFd, names[0].c_str(), file_info::OpenType::FILE_BY_OPEN);
  mock_read = &failing_read;
  std::atomic<bool> stop = false;
  std::jthread renamer([&] {
    for (int round = 0; !stop; ++round) {
      // Until the next line the descriptor has no name, so a report may also say "<unopen fd>".
      file_info::UnregisterFilename(kFd);
      file_info::RegisterFilename(kFd, names[round % 2].c_str(), file_info::OpenType::FILE_BY_OPEN);
    }
  });
  int unexpected = 0;
  {
    Error_hook_recorder recorder;
    for (int round = 0; round < 2000; ++round) {
      unsigned char buffer[8];
      EXPECT_EQ(qn_read(kFd, buffer, sizeof buffer, QN_FLAG_REPORT), -1);
    }
    for (const auto& report : Error_hook_recorder::reports()) {
      // Takes the 200 bytes after the fixed opening. For a descriptor without a name they hold
      // "<unopen fd>'" and the text after it, so only their start is compared.
      const std::string name = report.text.substr(std::strlen("Error reading file '"), 200);
      if (name != names[0] && name != names[1] && name.rfind("<unopen fd>'", 0) != 0) {
        ++unexpected;
      }
    }
  }
  stop = true;
  // Joined before the cleanup below, or the renamer could register the descriptor again after its
  // removal.
  renamer.join();
  EXPECT_EQ(unexpected, 0);
  mock_read = nullptr;
  file_info::UnregisterFilename(kFd);
}

}  // namespace
