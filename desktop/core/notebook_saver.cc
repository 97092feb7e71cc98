/*
 * Writes a notebook that the page hands over and tells the page where it went. editorSaveNotebook
 * checks the request and either saves at once to the named file or goes through the save panel;
 * both ways end in saveNotebookContent. Panel completions hold a weak reference to a shared slot
 * with the saver's address, so they can outlive the saver and then do nothing.
 */
#include "desktop/core/notebook_saver.h"

#include <filesystem>
#include <system_error>

#include "desktop/core/atomic_file.h"
#include "desktop/core/logger.h"

namespace craftdeck {

namespace {

// A file URL made from a path names it absolutely.
std::string absolute_path(const std::string& path) {
  // A relative name is resolved against the current directory; if that fails, the path is used as
  // given.
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute.string();
}

}  // namespace

Notebook_saver::Notebook_saver(Panel_provider& panels, Alert_presenter& alerts, Send send)
    : panels_(panels),
      alerts_(alerts),
      send_(std::move(send)),
      self_(std::make_shared<Notebook_saver*>(this)) {}

// Once the slot is released, lock() fails in later completions. Nulling it also covers a
// completion that already holds the slot while the saver is destroyed.
Notebook_saver::~Notebook_saver() { *self_ = nullptr; }

void Notebook_saver::editorSaveNotebook(const rapidjson::Value& request) {
  const auto content = request.FindMember("content");
  if (content == request.MemberEnd() || !content->value.IsString()) {
    Logger::write(LogEvent::error, "editorSaveNotebook called without a valid string 'content'");
    return;
  }
  // The text is copied because the panel's completion may run after `request` is gone. Using the
  // length keeps embedded NULs.
  std::string text(content->value.GetString(), content->value.GetStringLength());
  const auto file_name = request.FindMember("fileName");
  // A missing, non-text or empty name leads to the panel. A given name is used without adding the
  // notebook extension.
  if (file_name != request.MemberEnd() && file_name->value.IsString() &&
      file_name->value.GetStringLength() > 0) {
    saveNotebookContent(text, absolute_path(std::string(file_name->value.GetString(),
                                                        file_name->value.GetStringLength())));
    return;
  }
  std::weak_ptr<Notebook_saver*> weak = self_;
  promptUserForFileLocation([weak, text = std::move(text)](std::optional<std::string> path) {
    const std::shared_ptr<Notebook_saver*> self = weak.lock();
    if (!path || !self || *self == nullptr) return;  // cancelled: nothing happens
    (*self)->saveNotebookContent(text, *path);
  });
}

void Notebook_saver::promptUserForFileLocation(
    std::function<void(std::optional<std::string>)> completion) {
  const Save_panel_config config = notebook_save_panel_config();
  std::weak_ptr<Notebook_saver*> weak = self_;
  panels_.show_save_panel(
      config, [weak, extension = config.extension,
               completion = std::move(completion)](std::optional<std::string> path) {
        // Holding the shared pointer keeps the slot itself alive during the call, though not the
        // saver, hence the second test.
        const std::shared_ptr<Notebook_saver*> self = weak.lock();
        if (!self || *self == nullptr) return;
        completion(path ? std::optional(with_extension(*path, extension)) : std::nullopt);
      });
}

void Notebook_saver::saveNotebookContent(const std::string& content, const std::string& path) {
  // The returned value is the reason for a failure; an empty optional means the file was written.
  if (const std::optional<std::string> reason = write_file_atomically(path, content)) {
    const std::string message = "Failed to save notebook to \"" + path + "\": " + *reason;
    Logger::write(LogEvent::error, message);
    alerts_.present(Alert::error(message));
    return;
  }
  rapidjson::Document data(rapidjson::kObjectType);
  data.AddMember("fileName",
                 rapidjson::Value(path.data(), static_cast<rapidjson::SizeType>(path.size()),
                                  data.GetAllocator()),
                 data.GetAllocator());
  // Sent only after a successful write, so the page can take this answer as confirmation and learn
  // the final path.
  send_("editorSaveNotebook", data);
}

}  // namespace craftdeck
