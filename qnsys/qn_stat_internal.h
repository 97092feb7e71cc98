// The failure side of qn_stat, for library code that cannot even name the file.
#ifndef QNSYS_QN_STAT_INTERNAL_H_
#define QNSYS_QN_STAT_INTERNAL_H_

namespace qnsys {

// Sets the thread's error number to error and reports error 13 for path when flags ask.
void fail_stat(const char* path, int error, int flags);

}  // namespace qnsys

#endif  // QNSYS_QN_STAT_INTERNAL_H_
