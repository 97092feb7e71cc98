// Registry access for the file functions of the library.
#ifndef QNSYS_QN_FILE_INTERNAL_H_
#define QNSYS_QN_FILE_INTERNAL_H_

#include <cstddef>

namespace qnsys {

// Copies the registered name of fd (as qn_filename gives it) into buffer, cut to size - 1.
void copy_filename(int fd, char* buffer, std::size_t size);

}  // namespace qnsys

#endif  // QNSYS_QN_FILE_INTERNAL_H_
