// Text of a system or engine error number.
#include <string.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "qn_error.h"

namespace {

// Turns an error number into text in the caller's buffer. Numbers from QN_HA_ERR_FIRST to
// QN_HA_ERR_LAST are looked up in a table by their distance from the first one, and the others go
// to the system's strerror_r. A system answer that says nothing is replaced by a fixed text. Both
// ways end in copy_cut, which cuts the text to the buffer and terminates it, and nothing is kept
// between calls.
constexpr const char* kEngineTexts[QN_HA_ERR_LAST - QN_HA_ERR_FIRST + 1] = {
    /* 120 */ "Didn't find key on read or update",
    /* 121 */ "Duplicate key on write or update",
    /* 122 */ "Internal (unspecified) error in handler",
    /* 123 */
    "Someone has changed the row since it was read (while the table was locked to prevent it)",
    /* 124 */ "Wrong index given to function",
    /* 125 */ "Transaction has been rolled back",
    /* 126 */ "Index file is crashed",
    /* 127 */ "Record file is crashed",
    /* 128 */ "Out of memory in engine",
    /* 129 */ "Undefined handler error 129",
    /* 130 */ "Incorrect file format",
    /* 131 */ "Command not supported by database",
    /* 132 */ "Old database file",
    /* 133 */ "No record read before update",
    /* 134 */ "Record was already deleted (or record file crashed)",
    /* 135 */ "No more room in record file",
    /* 136 */ "No more room in index file",
    /* 137 */ "No more records (read after end of file)",
    /* 138 */ "Unsupported extension used for table",
    /* 139 */ "Too big row",
    /* 140 */ "Wrong create options",
    /* 141 */ "Duplicate unique key or constraint on write or update",
    /* 142 */ "Unknown character set used in table",
    /* 143 */ "Conflicting table definitions in sub-tables of MERGE table",
    /* 144 */ "Table is crashed and last repair failed",
    /* 145 */ "Table was marked as crashed and should be repaired",
    /* 146 */ "Lock timed out; Retry transaction",
    /* 147 */ "Lock table is full;  Restart program with a larger locktable",
    /* 148 */ "Updates are not allowed under a read only transactions",
    /* 149 */ "Lock deadlock; Retry transaction",
    /* 150 */ "Foreign key constraint is incorrectly formed",
    /* 151 */ "Cannot add a child row",
    /* 152 */ "Cannot delete a parent row",
    /* 153 */ "No savepoint with that name",
    /* 154 */ "Non unique key block size",
    /* 155 */ "The table does not exist in engine",
    /* 156 */ "The table already existed in storage engine",
    /* 157 */ "Could not connect to storage engine",
    /* 158 */ "Unexpected null pointer found when using spatial index",
    /* 159 */ "The table changed in storage engine",
    /* 160 */ "There's no partition in table for the given value",
    /* 161 */ "Row-based binlogging of row failed",
    /* 162 */ "Index needed in foreign key constraint",
    /* 163 */
    "Upholding foreign key constraints would lead to a duplicate key error in some other table",
    /* 164 */ "Table needs to be upgraded before it can be used",
    /* 165 */ "Table is read only",
    /* 166 */ "Failed to get next auto increment value",
    /* 167 */ "Failed to set row auto increment value",
    /* 168 */ "Unknown (generic) error from engine",
    /* 169 */ "Record is the same",
    /* 170 */ "It is not possible to log this statement",
    /* 171 */ "The event was corrupt, leading to illegal data being read",
    /* 172 */ "The table is of a new format not supported by this version",
    /* 173 */ "The event could not be processed no other hanlder error happened",
    /* 174 */ "Got a fatal error during initialization of handler",
    /* 175 */ "File too short; Expected more data in file",
    /* 176 */ "Read page with wrong checksum",
    /* 177 */ "Too many active concurrent transactions",
    /* 178 */ "Record not matching the given partition set",
    /* 179 */ "Index column length exceeds limit",
    /* 180 */ "Index corrupted",
    /* 181 */ "Undo record too big",
    /* 182 */ "Invalid Ondrik FTS Doc ID",
    /* 183 */ "Table is being used in foreign key check",
    /* 184 */ "Tablespace already exists",
    /* 185 */ "Too many columns",
    /* 186 */ "Row in wrong partition",
    /* 187 */ "Ondrik is in read only mode",
    /* 188 */ "FTS query exceeds result cache memory limit",
    /* 189 */ "Temporary file write failure",
    /* 190 */ "Operation not allowed when ondrik_force_recovery > 0",
    /* 191 */ "Too many words in a FTS phrase or proximity search",
    /* 192 */ "Foreign key cascade delete/update exceeds max depth",
    /* 193 */ "Required Create option missing",
    /* 194 */ "Out of memory in storage engine",
    /* 195 */ "Table corrupted",
    /* 196 */ "Query interrupted",
    /* 197 */ "Tablespace cannot be accessed",
    /* 198 */ "Tablespace is not empty",
    /* 199 */ "Incorrect file name",
    /* 200 */ "Operation is not allowed",
    /* 201 */ "Compute generate value failed",
    /* 202 */ "Row format changed in storage engine",
    /* 203 */ "Do not wait for lock",
    /* 204 */ "No more room in disk",
    /* 205 */ "No session temporary tablespace available",
    /* 206 */ "Invalid table name",
    /* 207 */ "Path is too long for the OS",
    /* 208 */ "Histogram sampling initialization failed",
    /* 209 */ "Too many nested sub-expressions in a full-text search",
};

constexpr std::string_view kUnknown = "Unknown error";
// Compared with the whole system text, so it must match byte for byte to be replaced by kUnknown.
constexpr std::string_view kNoInformation = "No error information";

// Needs size of at least 1: with 0, size - 1 would wrap to the largest size_t and the copy would
// run past the buffer. qn_strerror returns early for that case.
void copy_cut(char* buffer, size_t size, std::string_view text) {
  // One byte is kept for the terminator: "Table is read only" (18 bytes) with size 6 copies
  // min(18, 5) = 5 bytes and leaves "Table".
  const size_t length = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
}

}  // namespace

// The answer is the buffer itself, so a call can stand directly among the arguments of a report,
// as in fail_stat. The text lives only as long as the caller's buffer.
extern "C" char* qn_strerror(char* buffer, size_t size, int number) {
  // There is no room even for a terminator, so the buffer is left untouched and must not be read
  // as a string.
  if (size == 0) return buffer;
  buffer[0] = '\0';
  // The engine range wins over the system's numbers. On Linux errno 122 is EDQUOT, yet here it
  // gives the engine text for 122.
  if (number >= QN_HA_ERR_FIRST && number <= QN_HA_ERR_LAST) {
    // The position in the table is the only link between number and text: 165 - 120 = 45 picks
    // "Table is read only". An entry added or dropped in the middle shifts all later texts, and a
    // missing one at the end leaves a null pointer that string_view cannot take.
    copy_cut(buffer, size, kEngineTexts[number - QN_HA_ERR_FIRST]);
    return buffer;
  }
  // The GNU strerror_r may answer a static text instead of filling the buffer.
  char system_text[256];
  // The answer may point into system_text, which ends with this call, so it has to be copied out
  // before returning.
  const char* text = strerror_r(number, system_text, sizeof system_text);
  // Building a string_view from a null pointer is undefined, so null becomes an empty view and is
  // handled with the empty text below.
  const std::string_view view = text != nullptr ? std::string_view(text) : std::string_view();
  // Only an empty text or an exact match is replaced. A text such as glibc's "Unknown error 9999"
  // passes through with its number.
  copy_cut(buffer, size, view.empty() || view == kNoInformation ? kUnknown : view);
  return buffer;
}
