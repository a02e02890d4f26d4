#ifndef ZUNO_TRANSLATE_MANIFEST_H
#define ZUNO_TRANSLATE_MANIFEST_H

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

// The inputs of a batch: where to read each one, and the name it goes by in
// shard choices and mirrored output paths.
struct BatchInput {
  std::string path;  // the file to open
  std::string key;   // '/'-separated and lexically normal, as written (relative to its manifest)
};

// Collapses "." and "name/.." steps and repeated separators and writes every
// separator as '/' (on Windows '\\' is one too). A leading "/" (or "C:/",
// "//server/") stays; ".." above the root is dropped, ".." at the start of a
// relative path stays. The empty path is ".".
std::string NormalPath(const std::string& path);

// 64-bit FNV-1a of the bytes of `text`.
uint64_t Fnv1a64(const std::string& text);

// The shard (1 to count) an input with this key belongs to.
uint64_t ShardOf(const std::string& key, uint64_t count);

// Parses "K/N" with 1 <= K <= N; false with `why` otherwise.
bool ParseShard(const std::string& text, uint64_t& index, uint64_t& count, std::string& why);

// The lines of a manifest: one path a line; blank lines and lines starting
// with '#' are skipped, a trailing '\r' is dropped. Relative paths are read
// from `folder` ("" for the current folder).
std::vector<BatchInput> ReadManifestLines(std::istream& lines, const std::string& folder);

// The input given on the command line, by the path as given.
BatchInput CommandLineInput(const std::string& path);

// Where `key` lands under an output folder: the key without its root and
// without leading ".." steps (so an output never leaves the folder), with its
// extension replaced by `extension`.
std::string MirroredName(const std::string& key, const std::string& extension);

#endif
