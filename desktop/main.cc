// Entry point of Quarn_Shell_Craftdeck.
#include <string>
#include <vector>

#include "desktop/platform/app_delegate.h"

int main(int argc, char** argv) {
  // Copies the C strings; the program name stays at index 0, where run() takes it.
  std::vector<std::string> arguments(argv, argv + argc);
  craftdeck::AppDelegate app(std::move(arguments), {});
  return app.run();
}
