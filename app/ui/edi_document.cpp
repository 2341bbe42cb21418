#include "app/ui/edi_document.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/edi_file.h"

namespace tarn::ui {

CVeltraDoc::CVeltraDoc() = default;
CVeltraDoc::~CVeltraDoc() = default;

bool CVeltraDoc::OpenFile(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "Cannot open the file " + path + ": " + std::strerror(errno) + ".";
    return false;
  }
  bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  SetPathName(path);
  modified_ = false;
  // The parser fills the model once it is part of the engine; until then the model is empty.
  file_ = std::make_unique<CEDIFile>();
  return true;
}

void CVeltraDoc::SetPathName(const std::string& path) {
  path_ = path;
  const auto slash = path.find_last_of('/');
  title_ = slash == std::string::npos ? path : path.substr(slash + 1);
}

void CVeltraDoc::SetFile(std::unique_ptr<CEDIFile> file) { file_ = std::move(file); }

void CVeltraDoc::SetSelectionPath(const std::string& path) {
  selection_path_ = path;
  UpdateAllViews(nullptr, kHintSelectPath, nullptr);
}

void CVeltraDoc::AddView(CDocView* view) {
  if (std::find(views_.begin(), views_.end(), view) == views_.end()) views_.push_back(view);
}

void CVeltraDoc::RemoveView(CDocView* view) {
  views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end());
}

void CVeltraDoc::UpdateAllViews(CDocView* sender, int hint, void* object) {
  // A view may replace another while handling a hint: walk a copy.
  const std::vector<CDocView*> views = views_;
  for (CDocView* v : views)
    if (v != sender && std::find(views_.begin(), views_.end(), v) != views_.end())
      v->OnUpdate(sender, hint, object);
}

}  // namespace tarn::ui
