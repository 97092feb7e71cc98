// FIPS mode of OpenSSL 3, for programs that offer it as a setting.
//
// FIPS mode means that the default library context's default properties require FIPS and
// that the provider named "fips" is available. Modes are 0 (off), 1 (on) and 2 (strict, which
// OpenSSL is handed as on). On failure, OpenSSL's error text goes into a caller's buffer of
// OPENSSL_ERROR_LENGTH bytes (at most 511 characters and a NUL) and OpenSSL's error queue is
// left empty.
//
// Threads: the loaded provider's handle is a plain static; switch modes from one thread at
// start-up or under the program's own lock.
#ifndef QNSYS_QN_OPENSSL_FIPS_H_
#define QNSYS_QN_OPENSSL_FIPS_H_

#define OPENSSL_ERROR_LENGTH 512

// 1 when FIPS mode is on, else 0.
[[nodiscard]] int get_fips_mode();

// Switches to fips_mode, loading the "fips" provider for modes 1 and 2 (the handle is kept
// until fips_deinit). false on success; true for a mode outside 0 to 2 (err_string untouched)
// or when OpenSSL failed, in which case the old mode is put back where possible and
// err_string holds OpenSSL's first error.
[[nodiscard]] bool set_fips_mode(int fips_mode, char* err_string);

// Switches to the opposite of the current mode and answers OpenSSL's non-zero result, or 0
// with OpenSSL's error (if it gave one) in err_string. The new mode stays in effect: a caller
// that only wants to know whether the switch works switches back itself.
[[nodiscard]] int test_ssl_fips_mode(char* err_string);

// Nothing to prepare; present for programs that pair it with fips_deinit.
void fips_init();

// Unloads the provider that set_fips_mode or test_ssl_fips_mode loaded, if any.
void fips_deinit();

#endif  // QNSYS_QN_OPENSSL_FIPS_H_
