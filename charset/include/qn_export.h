/* Marks the functions and tables that libquarn_deps exports.
   The library builds with hidden visibility, so only names carrying QN_EXPORT are visible to
   the programs that load it. */
#ifndef CHARSET_INCLUDE_QN_EXPORT_H_
#define CHARSET_INCLUDE_QN_EXPORT_H_

#if defined(__GNUC__)
#define QN_EXPORT __attribute__((visibility("default")))
#else
#define QN_EXPORT
#endif

#ifdef __cplusplus
#define QN_EXTERN_C_BEGIN extern "C" {
#define QN_EXTERN_C_END }
#else
#define QN_EXTERN_C_BEGIN
#define QN_EXTERN_C_END
#endif

#endif /* CHARSET_INCLUDE_QN_EXPORT_H_ */
