/* The database client: connection and result handles, field records and the query functions,
   over an embedded SQLite 3 database (a file, or ":memory:").

   Conventions of every function below:
   1. Handles are opaque. A QUARN comes from quarn_init and goes back with quarn_close; a
      QUARN_RES comes from quarn_store_result, quarn_use_result or quarn_canned_result and goes
      back with quarn_free_result. A null handle is accepted everywhere and gives the failure
      value of the function (null, 0, or a non-zero status).
   2. Each connection is used by one thread at a time; different connections are independent.
   3. Failures set the connection's error triple: quarn_error (message), quarn_errno (code, 0
      for none) and quarn_sqlstate (five characters). Every call that does work (opening,
      a query, moving to the next result, taking a result, a fetch, binding) resets it to "",
      0 and "00000" when it succeeds; reading counters and texts leaves it alone. Codes are
      the database's extended result codes, or one of the client's own QUARN_CR_* codes (all
      above 30000).
   4. Texts handed out (field names, row texts, error texts, tracking entries) belong to the
      handle and stay valid until the call named with each function; row texts are
      NUL-terminated, and their lengths come from quarn_fetch_lengths.
   5. A statement that fails ends its text: nothing after it in the same text runs.

   This header is valid C. */
#ifndef ROUTER_QUARNCLIENT_INCLUDE_QUARNCLIENT_QUARN_H_
#define ROUTER_QUARNCLIENT_INCLUDE_QUARNCLIENT_QUARN_H_

#include <stddef.h>

#ifndef __cplusplus
#include <stdbool.h>
#endif

#include "quarnclient/export.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct QUARN QUARN;
typedef struct QUARN_RES QUARN_RES;
typedef char** QUARN_ROW;

/* Field type numbers. */
enum enum_field_types {
  QUARN_TYPE_DECIMAL = 0,
  QUARN_TYPE_TINY = 1,
  QUARN_TYPE_SHORT = 2,
  QUARN_TYPE_LONG = 3,
  QUARN_TYPE_FLOAT = 4,
  QUARN_TYPE_DOUBLE = 5,
  QUARN_TYPE_NULL = 6,
  QUARN_TYPE_TIMESTAMP = 7,
  QUARN_TYPE_LONGLONG = 8,
  QUARN_TYPE_INT24 = 9,
  QUARN_TYPE_DATE = 10,
  QUARN_TYPE_TIME = 11,
  QUARN_TYPE_DATETIME = 12,
  QUARN_TYPE_YEAR = 13,
  QUARN_TYPE_NEWDATE = 14,
  QUARN_TYPE_VARCHAR = 15,
  QUARN_TYPE_BIT = 16,
  QUARN_TYPE_TIMESTAMP2 = 17,
  QUARN_TYPE_DATETIME2 = 18,
  QUARN_TYPE_TIME2 = 19,
  QUARN_TYPE_VECTOR = 242,
  QUARN_TYPE_JSON = 245,
  QUARN_TYPE_NEWDECIMAL = 246,
  QUARN_TYPE_ENUM = 247,
  QUARN_TYPE_SET = 248,
  QUARN_TYPE_TINY_BLOB = 249,
  QUARN_TYPE_MEDIUM_BLOB = 250,
  QUARN_TYPE_LONG_BLOB = 251,
  QUARN_TYPE_BLOB = 252,
  QUARN_TYPE_VAR_STRING = 253,
  QUARN_TYPE_STRING = 254,
  QUARN_TYPE_GEOMETRY = 255
};

/* Field flag bits. */
#define QUARN_NOT_NULL_FLAG 0x1u
#define QUARN_PRI_KEY_FLAG 0x2u
#define QUARN_UNIQUE_KEY_FLAG 0x4u
#define QUARN_MULTIPLE_KEY_FLAG 0x8u
#define QUARN_BLOB_FLAG 0x10u
#define QUARN_UNSIGNED_FLAG 0x20u
#define QUARN_ZEROFILL_FLAG 0x40u
#define QUARN_BINARY_FLAG 0x80u
#define QUARN_ENUM_FLAG 0x100u
#define QUARN_AUTO_INCREMENT_FLAG 0x200u
#define QUARN_TIMESTAMP_FLAG 0x400u
#define QUARN_SET_FLAG 0x800u
#define QUARN_NO_DEFAULT_VALUE_FLAG 0x1000u
#define QUARN_ON_UPDATE_NOW_FLAG 0x2000u
#define QUARN_PART_KEY_FLAG 0x4000u
#define QUARN_NUM_FLAG 0x8000u
#define QUARN_UNIQUE_FLAG 0x10000u
#define QUARN_BINCMP_FLAG 0x20000u

/* Character set numbers of field records: bytes, and UTF-8 text. */
#define QUARN_CHARSET_BINARY 63u
#define QUARN_CHARSET_UTF8MB4 255u

/* clang-format off */
/* One column of a result.

   The record comes from the column's declared type in its table: the type name's case is
   ignored, and a type with members, or with words after its parentheses, is written as a
   quoted type name, as in e "ENUM('a','b')" or d "DECIMAL(5,2) UNSIGNED". "sign" stands for
   the words UNSIGNED and ZEROFILL after the name (ZEROFILL implies UNSIGNED); charset 63 is
   QUARN_CHARSET_BINARY, 255 QUARN_CHARSET_UTF8MB4.

   declared type               type            length               dec  flags         cs
   --------------------------  --------------  -------------------  ---  ------------  ---
   BOOL, BOOLEAN               TINY 1          1                    0    NUM           63
   TINYINT                     TINY 1          4 (unsigned 3)       0    NUM sign      63
   SMALLINT                    SHORT 2         6 (unsigned 5)       0    NUM sign      63
   MEDIUMINT                   INT24 9         9 (unsigned 8)       0    NUM sign      63
   INT, INTEGER                LONG 3          11 (unsigned 10)     0    NUM sign      63
   BIGINT                      LONGLONG 8      20                   0    NUM sign      63
   FLOAT, FLOAT(p) p <= 24     FLOAT 4         12                   31   NUM sign      63
   DOUBLE, DOUBLE PRECISION,   DOUBLE 5        22                   31   NUM sign      63
     REAL, FLOAT(p) p > 24
   FLOAT(m,d), DOUBLE(m,d)     as above        m                    d    NUM sign      63
   DECIMAL(p,s), NUMERIC,      NEWDECIMAL 246  p + (s > 0) + (1     s    NUM sign      63
     DEC, FIXED (p 10, s 0                       when signed); 12
     when left out)                              for DECIMAL(10,2)
   DATE                        DATE 10         10                   0                  63
   TIME(f)                     TIME 11         10; with f 11 + f    f                  63
   DATETIME(f)                 DATETIME 12     19; with f 20 + f    f                  63
   TIMESTAMP(f)                TIMESTAMP 7     19; with f 20 + f    f    TIMESTAMP     63
   YEAR                        YEAR 13         4                    0    NUM UNSIGNED  63
                                                                         ZEROFILL
   BIT(n) (n 1 if left out)    BIT 16          n                    0    UNSIGNED      63
   CHAR(n), CHARACTER, NCHAR   STRING 254      4n (n 1 if left out) 0                  255
   VARCHAR(n), NVARCHAR,       VAR_STRING 253  4n (n 0 if left out) 0                  255
     CHARACTER VARYING
   TINYTEXT                    BLOB 252        1020                 0    BLOB          255
   TEXT, CLOB                  BLOB 252        262140               0    BLOB          255
   MEDIUMTEXT                  BLOB 252        67108860             0    BLOB          255
   LONGTEXT                    BLOB 252        4294967295           0    BLOB          255
   BINARY(n)                   STRING 254      n (1 if left out)    0    BINARY        63
   VARBINARY(n)                VAR_STRING 253  n (0 if left out)    0    BINARY        63
   TINYBLOB                    BLOB 252        255                  0    BLOB BINARY   63
   BLOB                        BLOB 252        65535                0    BLOB BINARY   63
   MEDIUMBLOB                  BLOB 252        16777215             0    BLOB BINARY   63
   LONGBLOB                    BLOB 252        4294967295           0    BLOB BINARY   63
   JSON                        JSON 245        4294967295           0    BLOB          255
   VECTOR(n) (n 2048 if left   VECTOR 242      4n                   0    BINARY        63
     out)
   GEOMETRY, POINT, POLYGON,   GEOMETRY 255    4294967295           0    BLOB BINARY   63
     LINESTRING, MULTIPOINT,
     MULTILINESTRING,
     MULTIPOLYGON, GEOMCOLLECTION,
     GEOMETRYCOLLECTION
   ENUM('a',...)               STRING 254      4 x longest member   0    ENUM          255
   SET('a',...)                STRING 254      4 x the members      0    SET           255
                                                 joined with ","

   A table column also gets NOT_NULL when declared NOT NULL, PRI_KEY when it is part of the
   primary key and AUTO_INCREMENT when declared so.

   A column without such a declared type (an expression, or a type name not above) takes its
   type from the storage class of its value in the first row; it is never the NULL type, which
   would make every later value of the column read as null:

   first value        type            length               dec  flags         cs
   -----------------  --------------  -------------------  ---  ------------  ---
   integer            LONGLONG 8      21                   0    NUM           63
   real               DOUBLE 5        22                   31   NUM           63
   text               VAR_STRING 253  4 x its bytes        0                  255
   blob               BLOB 252        its bytes            0    BLOB BINARY   63
   NULL, or no row    VAR_STRING 253  0                    0                  255

   Row texts are what a server sends: integers in decimal (ZEROFILL pads with zeros to the
   length, YEAR to four digits); DECIMAL with exactly s decimals ("12.50"); FLOAT the shortest
   text that reads back as the same float, DOUBLE and other reals the shortest that reads back
   as the same double, in fixed notation for magnitudes from 1e-15 up to below 1e15 and
   otherwise like "1e20" or "1.5e-20" (FLOAT(m,d) and DOUBLE(m,d) with exactly d decimals);
   BIT(n) as the value's (n + 7) / 8 bytes, most significant first; text and blobs as their
   bytes. A stored value whose storage class does not fit the declared type (text in an INT
   column) is sent as its own text, unchanged.

   The strings belong to the result and live until quarn_free_result. The table label is the
   table's own name (the database keeps no alias), db is the schema ("main", "temp" or an
   attached name) and catalog is "def". */
/* clang-format on */
typedef struct QUARN_FIELD {
  char* name;      /* the column's label in the query */
  char* org_name;  /* the underlying column, "" for an expression */
  char* table;     /* the table label, "" for an expression */
  char* org_table; /* the underlying table, "" for an expression */
  char* db;        /* the schema of the table, "" for an expression */
  char* catalog;   /* "def" */
  unsigned long length;
  unsigned int flags;
  unsigned int decimals;
  unsigned int charsetnr;
  enum enum_field_types type;
} QUARN_FIELD;

/* One value for quarn_bind_param. */
typedef struct QUARN_BIND {
  enum enum_field_types buffer_type;
  void* buffer;          /* the value; see quarn_bind_param for each type */
  unsigned long* length; /* bytes at buffer; null: the type's natural size */
  bool* is_null;         /* null, or true for SQL NULL */
  bool is_unsigned;      /* for the integer types */
} QUARN_BIND;

/* Which parts of a QUARN_TIME are meaningful. */
enum enum_quarn_timestamp_type {
  QUARN_TIMESTAMP_DATE = 0,
  QUARN_TIMESTAMP_DATETIME = 1,
  QUARN_TIMESTAMP_TIME = 2
};

/* A date, a time of day or duration, or both. */
typedef struct QUARN_TIME {
  unsigned int year, month, day, hour, minute, second;
  unsigned long second_part; /* microseconds */
  bool neg;                  /* a negative duration */
  enum enum_quarn_timestamp_type time_type;
  int time_zone_displacement; /* seconds east of UTC; 0 when none is known */
} QUARN_TIME;

#ifdef __cplusplus
static_assert(sizeof(QUARN_TIME) == 48, "QUARN_TIME is bound as a 48-byte record");
#else
_Static_assert(sizeof(QUARN_TIME) == 48, "QUARN_TIME is bound as a 48-byte record");
#endif

/* Kinds of session-tracking entries. */
enum enum_session_state_type {
  QUARN_SESSION_TRACK_SYSTEM_VARIABLES = 0, /* "statement_id", then its value */
  QUARN_SESSION_TRACK_SCHEMA = 1,
  QUARN_SESSION_TRACK_STATE_CHANGE = 2,
  QUARN_SESSION_TRACK_GTIDS = 3, /* one "<source id>:<n>" per committed write */
  QUARN_SESSION_TRACK_TRANSACTION_CHARACTERISTICS = 4,
  QUARN_SESSION_TRACK_TRANSACTION_STATE = 5
};

/* The client's own error codes. */
#define QUARN_CR_OUT_OF_MEMORY 30001u     /* state HY000 */
#define QUARN_CR_NOT_OPEN 30002u          /* no database is open; state 08003 */
#define QUARN_CR_ALREADY_OPEN 30003u      /* state HY000 */
#define QUARN_CR_BAD_ARGUMENT 30004u      /* a null pointer or unknown flag; state HY000 */
#define QUARN_CR_EMPTY_QUERY 30005u       /* the text holds no statement; state 42000 */
#define QUARN_CR_EMBEDDED_NUL 30006u      /* the text holds a NUL byte; state 42000 */
#define QUARN_CR_UNBOUND_PARAMETER 30007u /* a statement has a parameter mark; state 42000 */
#define QUARN_CR_BAD_BIND 30008u          /* quarn_bind_param refused a value; state HY000 */
#define QUARN_CR_INTERNAL 30009u          /* state HY000 */

/* ---- Connections ---- */

/* A new connection handle with no database open; null only when memory runs out. */
QUARN_CLIENT_EXPORT QUARN* quarn_init(void);

#define QUARN_OPEN_READ_ONLY 0x1u

/* Opens the database file at path (created when missing unless read-only) or, for
   ":memory:", a new in-memory database. With QUARN_OPEN_READ_ONLY every write fails with
   state 25006. The path is taken literally. A statement waits up to 5 seconds for a lock that
   another connection to the same file holds. Returns 0, or non-zero with the error set. */
QUARN_CLIENT_EXPORT int quarn_open(QUARN* conn, const char* path, unsigned int flags);

/* Closes the database and frees the handle. Results still held stay valid: a stored one keeps
   its rows, a streamed one reports its end. */
QUARN_CLIENT_EXPORT void quarn_close(QUARN* conn);

/* ---- Statements ---- */

/* Runs the first statement of a text of length bytes that may hold several statements
   separated by ";"; quarn_next_result runs each further one. Returns 0 on success, else
   non-zero with the error set. The text "show warnings" (case ignored) is answered with the
   columns Level, Code and Message from the previous statement's warnings, which it leaves in
   place. Refused before anything runs: a text holding a NUL byte, a text without a statement,
   and a statement with a parameter mark ('?', ":name" and the like; fill it with
   quarnrouter::sqlstring). A result of a previous statement that was not taken is discarded,
   and a streamed result still being read reports its end. */
QUARN_CLIENT_EXPORT int quarn_real_query(QUARN* conn, const char* text, unsigned long length);

/* Moves to the next statement of the text and runs it: 0 when it ran, -1 when there is none,
   above 0 when it failed (the error is set, and the rest of the text is dropped). */
QUARN_CLIENT_EXPORT int quarn_next_result(QUARN* conn);

/* Of the statement that ran last: rows changed by an INSERT, UPDATE or DELETE (all ones for
   a statement with a result set); the rowid given to a row it inserted, else 0; a text for an
   UPDATE ("Rows updated: N  Warnings: W"), else null (valid until the next statement); and the
   number of warnings it raised. */
QUARN_CLIENT_EXPORT unsigned long long quarn_affected_rows(QUARN* conn);
QUARN_CLIENT_EXPORT unsigned long long quarn_insert_id(QUARN* conn);
QUARN_CLIENT_EXPORT const char* quarn_info(QUARN* conn);
QUARN_CLIENT_EXPORT unsigned int quarn_warning_count(QUARN* conn);

/* The error triple of the last call (valid until the next call on the connection). A null
   connection gives "No connection handle", QUARN_CR_BAD_ARGUMENT and "HY000". */
QUARN_CLIENT_EXPORT const char* quarn_error(QUARN* conn);
QUARN_CLIENT_EXPORT unsigned int quarn_errno(QUARN* conn);
QUARN_CLIENT_EXPORT const char* quarn_sqlstate(QUARN* conn);

/* Attaches named query attributes to the next quarn_real_query only; the SQL function
   query_attribute(name) gives the value of the first attribute of that name while that text's
   statements run, and NULL for any name afterwards. The values are copied. buffer holds, by
   buffer type: NULL 6 nothing; TINY 1 a signed or unsigned char, SHORT 2 and YEAR 13 a short,
   LONG 3 and INT24 9 an int, LONGLONG 8 a long long (each unsigned with is_unsigned; an
   unsigned value above the signed 64-bit maximum is given as its decimal text); FLOAT 4 a
   float, DOUBLE 5 a double; DECIMAL 0, NEWDECIMAL 246, VARCHAR 15, JSON 245, VAR_STRING 253 and
   STRING 254 *length bytes of text; TINY_BLOB 249 to BLOB 252 *length bytes as a blob;
   TIMESTAMP 7, DATE 10, TIME 11 and DATETIME 12 a QUARN_TIME, given as the text
   "YYYY-MM-DD", "[-]HH:MM:SS[.ffffff]" or "YYYY-MM-DD HH:MM:SS[.ffffff]". Returns false on
   success; true, with nothing attached and the error set, for an unknown buffer type or a
   missing buffer or name. A count of 0 clears the attributes. */
QUARN_CLIENT_EXPORT bool quarn_bind_param(QUARN* conn, unsigned int count, const QUARN_BIND* binds,
                                          const char* const* names);

/* Session-tracking entries of the statement that ran last: get_first gives the first entry of
   a kind and get_next each further one, returning 0 while an entry is given and 1 after the
   last. *data is not NUL-terminated; it stays valid until the next statement. */
QUARN_CLIENT_EXPORT int quarn_session_track_get_first(QUARN* conn,
                                                      enum enum_session_state_type kind,
                                                      const char** data, size_t* length);
QUARN_CLIENT_EXPORT int quarn_session_track_get_next(QUARN* conn, enum enum_session_state_type kind,
                                                     const char** data, size_t* length);

/* ---- Results ---- */

/* The result set of the statement that ran last, read completely into memory; null when the
   statement has none or it was taken already (error clear), or when reading it failed (error
   set). */
QUARN_CLIENT_EXPORT QUARN_RES* quarn_store_result(QUARN* conn);

/* The result set of the statement that ran last, read row by row from the database; null
   when the statement has none or it was taken already. It ends when the connection runs
   another statement or closes. */
QUARN_CLIENT_EXPORT QUARN_RES* quarn_use_result(QUARN* conn);

QUARN_CLIENT_EXPORT void quarn_free_result(QUARN_RES* result);

/* Stored results: the next quarn_fetch_row gives row number offset (from 0); past the last
   row it gives null. Streamed results do not move. */
QUARN_CLIENT_EXPORT void quarn_data_seek(QUARN_RES* result, unsigned long long offset);

/* Rows of a stored result (0 for a streamed one). */
QUARN_CLIENT_EXPORT unsigned long long quarn_num_rows(QUARN_RES* result);

/* The fields of the result; the array has quarn_num_fields entries and lives with it. */
QUARN_CLIENT_EXPORT unsigned int quarn_num_fields(QUARN_RES* result);
QUARN_CLIENT_EXPORT QUARN_FIELD* quarn_fetch_fields(QUARN_RES* result);

/* The next row: one text per field, a null entry for SQL NULL, valid until the next fetch or
   free. Null at the end, and on a failure of a streamed result, which sets the connection's
   error; once null it stays null (a finished statement never runs again). */
QUARN_CLIENT_EXPORT QUARN_ROW quarn_fetch_row(QUARN_RES* result);

/* Byte lengths of the row last fetched; null before the first and after the last row. */
QUARN_CLIENT_EXPORT unsigned long* quarn_fetch_lengths(QUARN_RES* result);

/* ---- Canned results (for tests of values the database cannot hold) ---- */

/* A stored result with exactly the given fields and rows: values holds row_count rows of
   field_count texts each, row after row, a null entry for SQL NULL; lengths, when not null,
   their byte lengths (otherwise each text runs to its NUL). Everything is copied; null name
   pointers of a field become "". Null only when memory runs out or an argument is missing. */
QUARN_CLIENT_EXPORT QUARN_RES* quarn_canned_result(const QUARN_FIELD* fields,
                                                   unsigned int field_count,
                                                   const char* const* values,
                                                   const unsigned long* lengths,
                                                   unsigned long long row_count);

/* From now on a quarn_real_query of exactly this text (length bytes) runs nothing and answers
   with a copy of result as its one result set; a null result removes the answer. Returns 0,
   or non-zero with the error set. */
QUARN_CLIENT_EXPORT int quarn_canned_answer(QUARN* conn, const char* text, unsigned long length,
                                            const QUARN_RES* result);

#ifdef __cplusplus
}
#endif

#endif /* ROUTER_QUARNCLIENT_INCLUDE_QUARNCLIENT_QUARN_H_ */
