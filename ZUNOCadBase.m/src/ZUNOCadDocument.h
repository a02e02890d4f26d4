#ifndef ZUNO_CAD_DOCUMENT_H
#define ZUNO_CAD_DOCUMENT_H

#include <string>

#include "CadMeshSettings.h"
#include "ZUNOMemoryManager.h"
#include "ZUNOSceneDocument.h"

// A STEP, IGES or BREP file as a document of the framework (reading only).
//
// DoLoad reads the file given by SetFileHandle through OpenCASCADE, in a
// process of its own (a file that crashes or hangs the CAD kernel fails the
// load with a message instead), meshes every distinct part once and builds
// a scene: one node per assembly node
// and instance, meshes shared by the instances of a part, colours as
// materials, millimetres. The base class hands it out as the Visualization
// representation (owned by the document, valid while it lives; the scene is
// shared and may outlive it). With the internal option
// "AddTopNodeForFreeParts" set, a file of several free shapes gets one top
// node, named after the file, above them.
//
// Meshing follows the user options "*.Reader.Deflection" (relative to the
// model's box diagonal) and "*.Reader.AngularDeflection" (radians), or the
// same keys on the translation context. A file that cannot be read, or a
// wrong option, fails with a one-line GetLastError() naming the file; shapes
// that fail while others convert are named in one warning. No exception
// leaves the document.
class ZUNOCadDocument : public ZUNOSceneDocument {
  ZUNO_MEMORY_MANAGED
 public:
  ZUNOCadDocument() : ZUNOSceneDocument("a CAD file") {}
  ~ZUNOCadDocument() override;

  ZUNOResult GetType(ZUNOString& type) const override;
  // "OpenCASCADE" and the version of the library that reads the files.
  ZUNOResult GetCADSystemKernelAndToolkitInfo(ZUNOString& info) const override;

 protected:
  // STEP, IGES and BREP models are taken as they are (+Z up) unless the
  // user names another up axis.
  bool DefaultUpAxis(ZUNOUpAxis& axis) const override;
  ZUNOResult DoLoad() override;

 private:
  ZUNOResult LoadScene();
  // Fills `settings` from the meshing options; false (after Fail) for a
  // value that is not a number in range.
  bool ReadMeshSettings(CadMeshSettings& settings);
  // The option's text from the document's user options, else from the
  // translation context; false when neither has it.
  bool FindSettingText(const char* name, std::string& text) const;
};

#endif
