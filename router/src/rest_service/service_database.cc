/*
 * Opens the file once on a short-lived connection and sets its journal mode, which SQLite keeps in
 * the file for later connections.
 */
#include "router/src/rest_service/service_database.h"

#include <stdexcept>
#include <string_view>

#include "quarnclient/quarn.h"
#include "router/harness/scoped_callback.h"

namespace rest_service {

void prepare_service_database(const std::string& database) {
  QUARN* connection = quarn_init();
  if (connection == nullptr) throw std::runtime_error("Out of memory opening " + database);
  // Closes the connection on success and on a throw, by then after quarn_error has been copied
  // into the message.
  const quarn_harness::ScopedCallback close([connection] { quarn_close(connection); });
  constexpr std::string_view kWal = "PRAGMA journal_mode=WAL";
  if (quarn_open(connection, database.c_str(), 0) != 0 ||
      quarn_real_query(connection, kWal.data(), kWal.size()) != 0) {
    throw std::runtime_error("Cannot prepare the database " + database + ": " +
                             quarn_error(connection));
  }
  quarn_free_result(quarn_store_result(connection));
}

}  // namespace rest_service
