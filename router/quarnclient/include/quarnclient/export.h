/* Marks the symbols that the database client library exports; everything else is hidden. */
#ifndef ROUTER_QUARNCLIENT_INCLUDE_QUARNCLIENT_EXPORT_H_
#define ROUTER_QUARNCLIENT_INCLUDE_QUARNCLIENT_EXPORT_H_

#define QUARN_CLIENT_EXPORT __attribute__((visibility("default")))

#endif /* ROUTER_QUARNCLIENT_INCLUDE_QUARNCLIENT_EXPORT_H_ */
