/* Compiled as C: the client header must stay valid C. */
#include <string.h>

#include "quarnclient/quarn.h"

size_t dbclient_c_sizeof_quarn_time(void);
int dbclient_c_open_and_count(const char* sql);

size_t dbclient_c_sizeof_quarn_time(void) { return sizeof(QUARN_TIME); }

/* Runs sql on a new in-memory database from C and gives the rows of its result, or -1. */
int dbclient_c_open_and_count(const char* sql) {
  QUARN* conn = quarn_init();
  QUARN_RES* result;
  int rows = 0;
  if (!conn || quarn_open(conn, ":memory:", 0) != 0) {
    quarn_close(conn);
    return -1;
  }
  if (quarn_real_query(conn, sql, (unsigned long)strlen(sql)) != 0) {
    quarn_close(conn);
    return -1;
  }
  result = quarn_store_result(conn);
  while (result && quarn_fetch_row(result)) ++rows;
  quarn_free_result(result);
  quarn_close(conn);
  return rows;
}
