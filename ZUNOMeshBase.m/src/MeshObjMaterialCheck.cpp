#include "MeshObjMaterialCheck.h"

#include <cstdio>
#include <memory>
#include <set>

#include "MeshResourceFile.h"

namespace {

// Names listed in a warning before the rest is summed up.
constexpr size_t kNamesShown = 8;

// Calls `line` with each line of the file, without its line break; lines
// longer than the buffer arrive in pieces, which no keyword line is.
template <typename LineHandler>
void ForEachLine(FILE* file, LineHandler line) {
  char buffer[4096];
  while (std::fgets(buffer, sizeof(buffer), file) != nullptr) {
    std::string text(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    line(text);
  }
}

// The text after `keyword` and blanks when `text` starts with that keyword,
// trailing blanks removed; empty otherwise.
std::string Argument(const std::string& text, const char* keyword) {
  size_t at = text.find_first_not_of(" \t");
  if (at == std::string::npos) return std::string();
  const std::string word(keyword);
  if (text.compare(at, word.size(), word) != 0) return std::string();
  at += word.size();
  if (at >= text.size() || (text[at] != ' ' && text[at] != '\t')) return std::string();
  const size_t start = text.find_first_not_of(" \t", at);
  if (start == std::string::npos) return std::string();
  const size_t end = text.find_last_not_of(" \t");
  return text.substr(start, end - start + 1);
}

std::string NameList(const std::vector<std::string>& names) {
  std::string list;
  for (size_t i = 0; i < names.size() && i < kNamesShown; ++i) list += (i == 0 ? "" : ", ") + names[i];
  if (names.size() > kNamesShown) list += " and " + std::to_string(names.size() - kNamesShown) + " more";
  return list;
}

}  // namespace

std::vector<std::string> MeshObjMaterialLibraries(const std::string& path) {
  std::string error;
  MeshResourceFileHandle obj = MeshOpenModelFile(path, error);
  std::vector<std::string> libraries;
  if (obj == nullptr) return libraries;
  ForEachLine(obj.get(), [&](const std::string& text) {
    const std::string library = Argument(text, "mtllib");
    if (!library.empty()) libraries.push_back(library);
  });
  return libraries;
}

std::vector<std::string> MeshObjMaterialWarnings(const std::string& path) {
  std::string error;
  MeshResourceFileHandle obj = MeshOpenModelFile(path, error);
  if (obj == nullptr) return {};
  std::vector<std::string> libraries;
  std::vector<std::string> used;
  std::set<std::string> seenUsed;
  ForEachLine(obj.get(), [&](const std::string& text) {
    const std::string library = Argument(text, "mtllib");
    if (!library.empty()) libraries.push_back(library);
    const std::string material = Argument(text, "usemtl");
    if (!material.empty() && seenUsed.insert(material).second) used.push_back(material);
  });

  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::vector<std::string> warnings;
  std::set<std::string> defined;
  for (const std::string& library : libraries) {
    bool missing = false;
    MeshResourceFileHandle file = MeshOpenResource(path, folder + library, error, &missing);
    if (file == nullptr) {
      warnings.push_back(missing ? "material library " + library + " not found beside the file"
                                 : "material library not read: " + error);
      continue;
    }
    ForEachLine(file.get(), [&](const std::string& text) {
      const std::string name = Argument(text, "newmtl");
      if (!name.empty()) defined.insert(name);
    });
  }
  std::vector<std::string> missing;
  for (const std::string& material : used) {
    if (defined.count(material) == 0) missing.push_back(material);
  }
  if (!missing.empty()) {
    const bool one = missing.size() == 1;
    warnings.push_back((one ? "material " : "materials ") + NameList(missing) +
                       (one ? " gets" : " get") + " the default colour" +
                       (libraries.empty() ? " (the file names no material library)" : ""));
  }
  return warnings;
}
