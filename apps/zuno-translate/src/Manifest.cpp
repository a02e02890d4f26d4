#include "Manifest.h"

namespace {

bool IsSeparator(char c) {
#if defined(_WIN32)
  return c == '/' || c == '\\';
#else
  return c == '/';
#endif
}

// The length of the root at the start of `path`: "/", "C:/", "C:" or "//server/".
size_t RootLength(const std::string& path) {
#if defined(_WIN32)
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    return path.size() >= 3 && IsSeparator(path[2]) ? 3 : 2;
  }
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    size_t end = 2;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    return end < path.size() ? end + 1 : end;
  }
#endif
  return !path.empty() && IsSeparator(path[0]) ? 1 : 0;
}

std::vector<std::string> Steps(const std::string& path, size_t from) {
  std::vector<std::string> steps;
  size_t start = from;
  for (size_t i = from; i <= path.size(); ++i) {
    if (i < path.size() && !IsSeparator(path[i])) continue;
    if (i > start) steps.push_back(path.substr(start, i - start));
    start = i + 1;
  }
  return steps;
}

}  // namespace

std::string NormalPath(const std::string& path) {
  const size_t rootLength = RootLength(path);
  std::string root = path.substr(0, rootLength);
  for (char& c : root) {
    if (IsSeparator(c)) c = '/';
  }
  std::vector<std::string> kept;
  for (const std::string& step : Steps(path, rootLength)) {
    if (step == ".") continue;
    if (step == "..") {
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
        continue;
      }
      if (!root.empty()) continue;  // nothing is above a root
    }
    kept.push_back(step);
  }
  std::string normal = root;
  for (size_t i = 0; i < kept.size(); ++i) normal += (i ? "/" : "") + kept[i];
  return normal.empty() ? "." : normal;
}

uint64_t Fnv1a64(const std::string& text) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char byte : text) {
    hash ^= byte;
    hash *= 1099511628211ull;
  }
  return hash;
}

uint64_t ShardOf(const std::string& key, uint64_t count) { return Fnv1a64(key) % count + 1; }

bool ParseShard(const std::string& text, uint64_t& index, uint64_t& count, std::string& why) {
  const size_t slash = text.find('/');
  auto digits = [](const std::string& part, uint64_t& value) {
    if (part.empty() || part.size() > 9) return false;
    value = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return true;
  };
  if (slash == std::string::npos || !digits(text.substr(0, slash), index) || !digits(text.substr(slash + 1), count)) {
    why = "expected K/N, two whole numbers";
    return false;
  }
  if (count < 1 || index < 1 || index > count) {
    why = "K must be from 1 to N";
    return false;
  }
  return true;
}

std::vector<BatchInput> ReadManifestLines(std::istream& lines, const std::string& folder) {
  std::vector<BatchInput> inputs;
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos || line[0] == '#') continue;
    BatchInput input = CommandLineInput(line);
    if (RootLength(line) == 0 && !folder.empty()) {
      input.path = folder + "/" + line;
    }
    inputs.push_back(input);
  }
  return inputs;
}

BatchInput CommandLineInput(const std::string& path) { return {path, NormalPath(path)}; }

std::string MirroredName(const std::string& key, const std::string& extension) {
  std::vector<std::string> steps = Steps(key, RootLength(key));
  size_t first = 0;
  while (first < steps.size() && steps[first] == "..") ++first;
  std::string name;
  for (size_t i = first; i < steps.size(); ++i) {
    std::string step = steps[i];
    name += (name.empty() ? "" : "/") + step;
  }
  const size_t slash = name.rfind('/');
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > (slash == std::string::npos ? 0 : slash + 1)) name.erase(dot);
  return name + "." + extension;
}
