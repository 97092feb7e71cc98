// FIPS mode control over OpenSSL 3 providers.
#include "qnsys/qn_openssl_fips.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

namespace {

constexpr const char* kFipsProvider = "fips";

// The provider this object loaded; NULL until then and after fips_deinit.
OSSL_PROVIDER* ossl_provider_fips = nullptr;

bool load_fips_provider() {
  // A plain load, even a failed one, stops OpenSSL from loading its default provider on
  // first use; a program that never loaded one would be left with no algorithms when FIPS
  // mode fails or is turned off again. The FIPS requirement keeps that provider's
  // algorithms out while the mode is on.
  if (ossl_provider_fips == nullptr) {
    ossl_provider_fips = OSSL_PROVIDER_try_load(nullptr, kFipsProvider, 1);
  }
  return ossl_provider_fips != nullptr;
}

// Mode 2 is on as far as OpenSSL is concerned.
bool require_fips(int fips_mode) {
  return EVP_default_properties_enable_fips(nullptr, fips_mode > 0 ? 1 : 0) != 0;
}

// Text of error (0 for none queued) into err_string, which always ends with a NUL.
void write_error_text(unsigned long error, char* err_string) {
  ERR_error_string_n(error, err_string, OPENSSL_ERROR_LENGTH);
  err_string[OPENSSL_ERROR_LENGTH - 1] = '\0';
}

bool set_fips_mode_inner(int fips_mode, char* err_string) {
  const int old_mode = get_fips_mode();
  // A FIPS requirement left behind by an unloaded provider reads as off but still refuses
  // every algorithm, so turning off clears it.
  if (fips_mode == old_mode &&
      (old_mode != 0 || EVP_default_properties_is_fips_enabled(nullptr) == 0)) {
    return false;
  }
  if ((fips_mode == 0 || load_fips_provider()) && require_fips(fips_mode)) return false;

  const unsigned long error = ERR_get_error();
  if (old_mode == 0 || load_fips_provider()) (void)require_fips(old_mode);
  write_error_text(error, err_string);
  ERR_clear_error();
  return true;
}

}  // namespace

int get_fips_mode() {
  return EVP_default_properties_is_fips_enabled(nullptr) != 0 &&
                 OSSL_PROVIDER_available(nullptr, kFipsProvider) != 0
             ? 1
             : 0;
}

bool set_fips_mode(int fips_mode, char* err_string) {
  if (fips_mode < 0 || fips_mode > 2) return true;
  return set_fips_mode_inner(fips_mode, err_string);
}

int test_ssl_fips_mode(char* err_string) {
  const int test_mode = get_fips_mode() == 0 ? 1 : 0;
  if (test_mode == 0 || load_fips_provider()) {
    const int answer = EVP_default_properties_enable_fips(nullptr, test_mode);
    if (answer != 0) return answer;
  }
  if (const unsigned long error = ERR_get_error(); error != 0) {
    write_error_text(error, err_string);
    ERR_clear_error();
  }
  return 0;
}

void fips_init() {}

void fips_deinit() {
  if (ossl_provider_fips != nullptr) {
    OSSL_PROVIDER_unload(ossl_provider_fips);
    ossl_provider_fips = nullptr;
  }
}
