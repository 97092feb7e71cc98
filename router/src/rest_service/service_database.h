// The SQLite file of a service, made ready before its path is served.

#ifndef ROUTER_SRC_REST_SERVICE_SERVICE_DATABASE_H_
#define ROUTER_SRC_REST_SERVICE_SERVICE_DATABASE_H_

#include <string>

namespace rest_service {

// Creates the file when it is missing and puts it in write-ahead-log mode, so that
// read-only sessions never meet a missing file and readers do not wait for writers.
// Throws std::runtime_error naming the file.
void prepare_service_database(const std::string& database);

}  // namespace rest_service

#endif  // ROUTER_SRC_REST_SERVICE_SERVICE_DATABASE_H_
