// The library as a whole: what it exports and what it leaves to libquarn_deps, its C header,
// and the error type.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "qn_numbers.h"
#include "qn_thread.h"

#include "quarnclient/quarn.h"
#include "quarnclient/quarn_session.h"

// C linkage is needed here because both functions are compiled as C. The size they report is the C
// compiler's view of the struct, set against the C++ one below.
extern "C" size_t dbclient_c_sizeof_quarn_time(void);
extern "C" int dbclient_c_open_and_count(const char* sql);

namespace {

// Runs command through the shell and gives what it printed on standard output. The exit status is
// not looked at. A failed popen marks the test as failed without stopping it, so the loop tests
// pipe again and the result is then empty.
std::string output_of(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  EXPECT_NE(pipe, nullptr) << command;
  std::string output;
  // A line longer than 1023 characters arrives in several pieces, which the appending joins again.
  char line[1024];
  while (pipe && std::fgets(line, sizeof line, pipe.get())) output += line;
  return output;
}

// The dynamic symbols that the library itself defines, each between line feeds.
std::string defined_symbols() {
  std::istringstream lines(output_of("nm -D --defined-only '" QUARN_CLIENT_LIBRARY_FILE "'"));
  std::string names = "\n";
  for (std::string line; std::getline(lines, line);) {
    // The name is the last column of nm. On a line without a space, rfind gives npos, and npos + 1
    // wraps to 0, so the whole line is kept.
    names += line.substr(line.rfind(' ') + 1) + "\n";
  }
  return names;
}

TEST(dbclient_library, DefinesTheClientButNotTheDepsFunctions) {
  std::string names = defined_symbols();
  for (const char* name : {"quarn_real_query", "quarn_store_result", "quarn_use_result",
                           "quarn_fetch_row", "quarn_next_result", "quarn_bind_param",
                           "quarn_session_track_get_first", "quarn_canned_result"}) {
    // The line feeds on both sides make this a match of the whole name, not of a part of a longer
    // one.
    EXPECT_NE(names.find("\n" + std::string(name) + "\n"), std::string::npos) << name;
  }
  for (const char* name : {"qn_gcvt", "qn_thread_self_setname"}) {
    EXPECT_EQ(names.find("\n" + std::string(name) + "\n"), std::string::npos) << name;
  }
  // Only the client's own names are exported.
  EXPECT_EQ(names.find("sqlite3_"), std::string::npos);
}

TEST(dbclient_library, UsersResolveTheDepsFunctionsThroughIt) {
  // The opening bracket pins the start of the name in the list of needed libraries, and the end is
  // left open for a version suffix.
  EXPECT_NE(output_of("readelf -d '" QUARN_CLIENT_LIBRARY_FILE "'").find("[libquarn_deps.so"),
            std::string::npos);

  // At link time, through the library's public dependency...
  char text[40];
  size_t length = qn_gcvt(0.1, QN_GCVT_ARG_DOUBLE, 31, text, nullptr);
  EXPECT_EQ(std::string(text, length), "0.1");

  // ...and at run time, through the library's own handle.
  std::unique_ptr<void, int (*)(void*)> handle(dlopen(QUARN_CLIENT_LIBRARY_FILE, RTLD_NOW),
                                               dlclose);
  ASSERT_NE(handle, nullptr) << dlerror();
  // dlsym on a handle also searches the dependencies of that library. Equal addresses show that
  // both ways reach one and the same copy of the function.
  void* bound = dlsym(handle.get(), "qn_gcvt");
  EXPECT_EQ(bound, reinterpret_cast<void*>(&qn_gcvt));
}

TEST(dbclient_library, ThreadNamingResolvesThroughIt) {
  std::string seen;
  // A thread of its own takes the new name, so the test runner's thread keeps its own. Reading
  // seen is in order only after the join.
  std::jthread named([&seen] {
    qn_thread_self_setname("Jit-CtxDispose");
    // Linux allows 16 bytes for a thread name with its terminator. The 14 characters used here fit
    // uncut.
    char name[16] = "";
    pthread_getname_np(pthread_self(), name, sizeof name);
    seen = name;
  });
  named.join();
  EXPECT_EQ(seen, "Jit-CtxDispose");

  std::unique_ptr<void, int (*)(void*)> handle(dlopen(QUARN_CLIENT_LIBRARY_FILE, RTLD_NOW),
                                               dlclose);
  ASSERT_NE(handle, nullptr) << dlerror();
  EXPECT_EQ(dlsym(handle.get(), "qn_thread_self_setname"),
            reinterpret_cast<void*>(&qn_thread_self_setname));
}

TEST(dbclient_library, HeaderIsValidC) {
  EXPECT_EQ(dbclient_c_sizeof_quarn_time(), 48u);
  EXPECT_EQ(sizeof(QUARN_TIME), 48u);
  EXPECT_EQ(dbclient_c_open_and_count("SELECT 1 UNION ALL SELECT 2"), 2);
}

TEST(dbclient_library, SessionErrorCarriesCodeAndState) {
  try {
    throw quarnrouter::QuarnSession::Error("duplicate entry", 2067, "23000");
  } catch (const std::runtime_error& e) {
    // Caught as the base type, the error must still be the derived one, or its code and state
    // could not be read.
    auto* error = dynamic_cast<const quarnrouter::QuarnSession::Error*>(&e);
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(error->what(), "duplicate entry");
    EXPECT_EQ(error->code(), 2067u);
    EXPECT_EQ(error->sql_state(), "23000");
  }
  // Null pointers are accepted for both texts: the message becomes empty and the state falls back
  // to the general error HY000.
  quarnrouter::QuarnSession::Error from_c(static_cast<const char*>(nullptr), 1, nullptr);
  EXPECT_STREQ(from_c.what(), "");
  EXPECT_EQ(from_c.sql_state(), "HY000");
}

}  // namespace
