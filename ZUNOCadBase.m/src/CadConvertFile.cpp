#include "CadConvertFile.h"

CadReadOutcome CadConvertFile(const std::string& path, CadFileKind kind, const CadSceneOptions& options) {
  CadReadOutcome outcome;
  CadXdeDocument document;
  CadReadReport read;
  if (!CadReadFile(path, kind, document, read, outcome.error)) return outcome;
  CadSceneReport built;
  if (!CadBuildScene(document, options, outcome.scene, built, outcome.error)) return outcome;
  outcome.leftOut = read.unreadable;
  outcome.damage = read.damage;
  outcome.leftOut.insert(outcome.leftOut.end(), built.failed.begin(), built.failed.end());
  outcome.ok = true;
  return outcome;
}
