#include "MeshDeclaredFaces.h"

#include <assimp/scene.h>

#include <cstdio>
#include <memory>

#include "ZUNOFilePath.h"

namespace {

constexpr size_t kBufferBytes = 1 << 20;

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

// A binary STL is 84 bytes of header and count, then 50 bytes per triangle;
// an ASCII STL states no count.
bool StlCount(const ZUNOFilePath& file, uint64_t& triangles) {
  uint64_t size = 0;
  if (!file.GetFileSize(size).IsSuccess() || size < 84) return false;
  std::unique_ptr<FILE, FileCloser> f(file.OpenFile("rb"));
  unsigned char head[84];
  if (f == nullptr || std::fread(head, 1, 84, f.get()) != 84) return false;
  const uint64_t count = uint64_t(head[80]) | uint64_t(head[81]) << 8 | uint64_t(head[82]) << 16 |
                         uint64_t(head[83]) << 24;
  if (size != 84 + 50 * count) return false;
  triangles = count;
  return true;
}

// Counts the corners of face lines ("f 1 2 3 4") a character at a time, so
// that a line of any length takes no memory.
class ObjFaceCounter {
 public:
  void Put(char c) {
    if (c == '\n' || c == '\r') {
      EndLine();
      return;
    }
    const bool space = c == ' ' || c == '\t';
    switch (state_) {
      case State::LineStart:
        if (!space) state_ = c == 'f' ? State::Keyword : State::Other;
        break;
      case State::Keyword:
        state_ = space ? State::Face : State::Other;   // "fo" and the like are no faces
        break;
      case State::Face:
        if (!space && !inWord_) ++corners_;
        inWord_ = !space;
        break;
      case State::Other:
        break;
    }
  }

  // The triangles counted, the last line included.
  uint64_t Triangles() {
    EndLine();
    return triangles_;
  }

 private:
  enum class State { LineStart, Keyword, Face, Other };

  void EndLine() {
    if (state_ == State::Face && corners_ >= 3) triangles_ += corners_ - 2;
    state_ = State::LineStart;
    inWord_ = false;
    corners_ = 0;
  }

  State state_ = State::LineStart;
  bool inWord_ = false;
  uint64_t corners_ = 0;
  uint64_t triangles_ = 0;
};

// The triangles of every face line of an OBJ file.
bool ObjCount(const ZUNOFilePath& file, uint64_t& triangles) {
  std::unique_ptr<FILE, FileCloser> f(file.OpenFile("rb"));
  if (f == nullptr) return false;
  std::vector<char> buffer(kBufferBytes);
  ObjFaceCounter counter;
  size_t got;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), f.get())) > 0) {
    for (size_t i = 0; i < got; ++i) counter.Put(buffer[i]);
  }
  triangles = counter.Triangles();
  return std::ferror(f.get()) == 0;
}

}  // namespace

MeshDeclaredFaces MeshReadDeclaredFaces(const std::string& path, const std::string& extension) {
  MeshDeclaredFaces declared;
  const ZUNOFilePath file(path.c_str());
  if (extension == "stl") {
    declared.known = StlCount(file, declared.triangles);
  } else if (extension == "obj") {
    declared.known = ObjCount(file, declared.triangles);
  } else if (extension == "ply") {
    std::string error;
    declared.known = MeshReadPlyFaces(path, declared.ply, error);
    declared.triangles = declared.ply.declaredTriangles;
  }
  return declared;
}

bool MeshPutPlyFaces(aiScene& scene, const MeshPlyFaces& ply, std::string& error) {
  if (!ply.hasStrips) return true;
  aiMesh* mesh = scene.mNumMeshes == 1 ? scene.mMeshes[0] : nullptr;
  if (mesh == nullptr || mesh->mNumVertices != ply.vertexCount) {
    error = "the PLY strips do not match the vertices that were read";
    return false;
  }
  for (uint32_t corner : ply.corners) {
    if (corner >= mesh->mNumVertices) {
      error = "a PLY face points outside the vertices";
      return false;
    }
  }
  std::unique_ptr<aiFace[]> faces(new aiFace[ply.faceSizes.size()]);
  size_t next = 0;
  for (size_t f = 0; f < ply.faceSizes.size(); ++f) {
    const uint32_t n = ply.faceSizes[f];
    faces[f].mNumIndices = n;
    faces[f].mIndices = new unsigned[n > 0 ? n : 1];
    for (uint32_t k = 0; k < n; ++k) faces[f].mIndices[k] = ply.corners[next++];
  }
  delete[] mesh->mFaces;
  mesh->mFaces = faces.release();
  mesh->mNumFaces = unsigned(ply.faceSizes.size());
  return true;
}

bool MeshCheckArrivedFaces(const MeshDeclaredFaces& declared, const ZUNOScene& scene,
                           std::vector<std::string>& warnings, std::string& error) {
  uint64_t arrived = 0;
  for (const ZUNOSceneMesh& mesh : scene.meshes) arrived += mesh.TriangleCount();
  if (!declared.known || declared.triangles <= arrived) return true;
  const std::string both = std::to_string(declared.triangles) + " triangles declared, " +
                           std::to_string(arrived) + " read";
  if (arrived == 0) {
    error = "none of the file's triangles could be read (" + both + ")";
    return false;
  }
  warnings.push_back(std::to_string(declared.triangles - arrived) + " triangles were lost (" + both +
                     ")");
  return true;
}
