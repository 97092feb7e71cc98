// Replacement of ill-formed UTF-8 in report texts.
#ifndef QNSYS_UTF8_SANITIZE_H_
#define QNSYS_UTF8_SANITIZE_H_

namespace qnsys {

// Replaces, in the NUL-terminated text, every byte that does not start a well-formed UTF-8
// sequence by '?' and keeps the well-formed sequences; the walk goes on at the next byte.
void replace_ill_formed_utf8(char* text);

}  // namespace qnsys

#endif  // QNSYS_UTF8_SANITIZE_H_
