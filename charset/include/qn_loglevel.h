/* Levels of the runtime's local messages and of charset-loader reports. Any value other than
   error and warning is treated as a note. This header is valid C. */
#ifndef CHARSET_INCLUDE_QN_LOGLEVEL_H_
#define CHARSET_INCLUDE_QN_LOGLEVEL_H_

typedef enum loglevel { QN_LOG_ERROR = 1, QN_LOG_WARNING = 2, QN_LOG_NOTE = 3 } loglevel;

#endif /* CHARSET_INCLUDE_QN_LOGLEVEL_H_ */
