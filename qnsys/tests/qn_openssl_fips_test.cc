// FIPS mode over the real OpenSSL 3: without a "fips" provider (the system has none), and
// with a small provider of our own registered under that name. Provider state belongs to the
// process, so every case runs in a child process of its own.
#include "qnsys/qn_openssl_fips.h"

#include <dlfcn.h>
#include <openssl/core_dispatch.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <string>

#include "qnsys/tests/child_process.h"

namespace {

// Calls of OpenSSL's FIPS setter, which the object reaches through this wrapper; a failure
// can be injected, as OpenSSL reports one (an error on its queue and 0).
struct Setter_calls {
  int count = 0;
  int failures_to_inject = 0;
};

Setter_calls& setter_calls() {
  static Setter_calls calls;
  return calls;
}

}  // namespace

extern "C" int EVP_default_properties_enable_fips(OSSL_LIB_CTX* context, int enable) {
  using Setter = int (*)(OSSL_LIB_CTX*, int);
  static const auto real =
      reinterpret_cast<Setter>(dlsym(RTLD_NEXT, "EVP_default_properties_enable_fips"));
  Setter_calls& calls = setter_calls();
  ++calls.count;
  if (calls.failures_to_inject > 0) {
    --calls.failures_to_inject;
    ERR_raise(ERR_LIB_EVP, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  return real(context, enable);
}

namespace {

using qnsys_test::expect_in_child;

// A caller's error buffer, filled so that writes show.
struct Error_buffer {
  Error_buffer() { std::memset(text, 'x', sizeof text); }
  bool untouched() const {
    for (const char c : text) {
      if (c != 'x') return false;
    }
    return true;
  }
  char text[OPENSSL_ERROR_LENGTH];
};

// Whether the default properties let the default (non-FIPS) provider's SHA-256 be fetched.
bool default_sha256_fetchable() {
  EVP_MD* digest = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  EVP_MD_free(digest);
  ERR_clear_error();
  return digest != nullptr;
}

bool fips_required() { return EVP_default_properties_is_fips_enabled(nullptr) != 0; }

bool fips_available() { return OSSL_PROVIDER_available(nullptr, "fips") != 0; }

// A provider that offers nothing: enough to be loaded, found available and unloaded.
int test_fips_provider_init(const OSSL_CORE_HANDLE*, const OSSL_DISPATCH*,
                            const OSSL_DISPATCH** out, void** provider_context) {
  static const OSSL_DISPATCH kNothing[] = {{0, nullptr}};
  *out = kNothing;
  *provider_context = nullptr;
  return 1;
}

void register_test_fips_provider() {
  ASSERT_EQ(OSSL_PROVIDER_add_builtin(nullptr, "fips", &test_fips_provider_init), 1);
}

void skip_if_system_has_fips_provider() {
  const std::filesystem::path modules = OpenSSL_version(OPENSSL_MODULES_DIR);
  if (std::filesystem::exists(modules / "fips.so")) {
    qnsys_test::skip_in_child("this system has a FIPS provider module");
  }
}

TEST(helpers_fips, ModesOutsideTheRangeFailUntouched) {
  expect_in_child([] {
    for (const int mode : {3, INT_MAX, -1, INT_MIN}) {
      Error_buffer buffer;
      EXPECT_TRUE(set_fips_mode(mode, buffer.text)) << mode;
      EXPECT_TRUE(buffer.untouched()) << mode;
    }
    EXPECT_EQ(setter_calls().count, 0);
    EXPECT_EQ(get_fips_mode(), 0);
  });
}

TEST(helpers_fips, OffWhileOffSucceedsWithoutTheSetter) {
  expect_in_child([] {
    fips_init();
    Error_buffer buffer;
    EXPECT_FALSE(set_fips_mode(0, buffer.text));
    EXPECT_EQ(setter_calls().count, 0);
    EXPECT_TRUE(buffer.untouched());
  });
}

TEST(helpers_fips, OnWithoutProviderFailsAndStaysOff) {
  expect_in_child([] {
    skip_if_system_has_fips_provider();
    for (const int mode : {1, 2}) {
      Error_buffer buffer;
      EXPECT_TRUE(set_fips_mode(mode, buffer.text)) << mode;
      EXPECT_NE(std::strstr(buffer.text, "could not load the shared library"), nullptr)
          << buffer.text;
      EXPECT_LT(std::strlen(buffer.text), sizeof buffer.text);
      EXPECT_EQ(ERR_peek_error(), 0u);
      EXPECT_EQ(get_fips_mode(), 0);
      EXPECT_FALSE(fips_required());
      EXPECT_TRUE(default_sha256_fetchable());
    }
    fips_deinit();
  });
}

TEST(helpers_fips, TestModeWithoutProviderFails) {
  expect_in_child([] {
    skip_if_system_has_fips_provider();
    Error_buffer buffer;
    EXPECT_EQ(test_ssl_fips_mode(buffer.text), 0);
    EXPECT_NE(std::strstr(buffer.text, "could not load the shared library"), nullptr)
        << buffer.text;
    EXPECT_EQ(ERR_peek_error(), 0u);
    EXPECT_EQ(get_fips_mode(), 0);
    EXPECT_TRUE(default_sha256_fetchable());
  });
}

TEST(helpers_fips, SwitchesOnAndOffWithProvider) {
  expect_in_child([] {
    register_test_fips_provider();
    Error_buffer buffer;
    ASSERT_FALSE(set_fips_mode(1, buffer.text)) << buffer.text;
    EXPECT_EQ(get_fips_mode(), 1);
    EXPECT_FALSE(default_sha256_fetchable());  // the default provider is not FIPS

    const int calls = setter_calls().count;
    EXPECT_FALSE(set_fips_mode(1, buffer.text));
    EXPECT_EQ(setter_calls().count, calls);
    EXPECT_FALSE(set_fips_mode(2, buffer.text));
    EXPECT_EQ(get_fips_mode(), 1);

    EXPECT_FALSE(set_fips_mode(0, buffer.text));
    EXPECT_EQ(get_fips_mode(), 0);
    EXPECT_TRUE(default_sha256_fetchable());
    EXPECT_TRUE(fips_available());  // kept until fips_deinit
    EXPECT_TRUE(buffer.untouched());
    fips_deinit();
    EXPECT_FALSE(fips_available());
  });
}

TEST(helpers_fips, DeinitUnloadsAndOnLoadsAgain) {
  expect_in_child([] {
    register_test_fips_provider();
    Error_buffer buffer;
    ASSERT_FALSE(set_fips_mode(1, buffer.text));
    fips_deinit();
    EXPECT_FALSE(fips_available());
    EXPECT_EQ(get_fips_mode(), 0);
    fips_deinit();  // nothing left to unload

    EXPECT_FALSE(set_fips_mode(1, buffer.text));
    EXPECT_TRUE(fips_available());
    EXPECT_EQ(get_fips_mode(), 1);
  });
}

TEST(helpers_fips, OffAfterDeinitClearsTheRequirement) {
  expect_in_child([] {
    register_test_fips_provider();
    Error_buffer buffer;
    ASSERT_FALSE(set_fips_mode(1, buffer.text));
    fips_deinit();
    ASSERT_EQ(get_fips_mode(), 0);
    ASSERT_FALSE(default_sha256_fetchable());  // still required, and nothing provides it

    EXPECT_FALSE(set_fips_mode(0, buffer.text));
    EXPECT_FALSE(fips_required());
    EXPECT_TRUE(default_sha256_fetchable());
  });
}

TEST(helpers_fips, FailedSwitchPutsTheOldModeBack) {
  expect_in_child([] {
    register_test_fips_provider();
    Error_buffer buffer;
    ASSERT_FALSE(set_fips_mode(1, buffer.text));

    setter_calls().failures_to_inject = 1;
    EXPECT_TRUE(set_fips_mode(0, buffer.text));
    EXPECT_NE(std::strstr(buffer.text, "malloc failure"), nullptr) << buffer.text;
    EXPECT_EQ(ERR_peek_error(), 0u);
    EXPECT_EQ(get_fips_mode(), 1);

    // The old mode comes back through a provider of our own when another part of the
    // program loaded the one in use.
    OSSL_PROVIDER* loaded_elsewhere = OSSL_PROVIDER_load(nullptr, "fips");
    ASSERT_NE(loaded_elsewhere, nullptr);
    fips_deinit();
    ASSERT_EQ(get_fips_mode(), 1);
    setter_calls().failures_to_inject = 1;
    EXPECT_TRUE(set_fips_mode(0, buffer.text));
    OSSL_PROVIDER_unload(loaded_elsewhere);
    EXPECT_EQ(get_fips_mode(), 1);
    EXPECT_TRUE(fips_available());
  });
}

TEST(helpers_fips, TestModeSwitchesAndTheSwitchStays) {
  expect_in_child([] {
    register_test_fips_provider();
    Error_buffer buffer;
    EXPECT_NE(test_ssl_fips_mode(buffer.text), 0);
    EXPECT_EQ(get_fips_mode(), 1);
    EXPECT_NE(test_ssl_fips_mode(buffer.text), 0);
    EXPECT_EQ(get_fips_mode(), 0);
    EXPECT_TRUE(default_sha256_fetchable());
    EXPECT_TRUE(buffer.untouched());

    setter_calls().failures_to_inject = 1;
    EXPECT_EQ(test_ssl_fips_mode(buffer.text), 0);
    EXPECT_NE(std::strstr(buffer.text, "malloc failure"), nullptr) << buffer.text;
    EXPECT_EQ(ERR_peek_error(), 0u);
    EXPECT_EQ(get_fips_mode(), 0);
  });
}

}  // namespace
