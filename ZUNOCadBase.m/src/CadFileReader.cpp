#include "CadFileReader.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <Interface_Check.hxx>
#include <Interface_CheckIterator.hxx>
#include <IGESCAFControl_Reader.hxx>
#include <Interface_InterfaceModel.hxx>
#include <Interface_Static.hxx>
#include <STEPCAFControl_Reader.hxx>
#include <StepBasic_Product.hxx>
#include <StepBasic_ProductDefinition.hxx>
#include <StepBasic_ProductDefinitionFormation.hxx>
#include <TCollection_ExtendedString.hxx>
#include <TCollection_HAsciiString.hxx>
#include <TDataStd_Name.hxx>
#include <TopoDS_Shape.hxx>
#include <XSControl_TransferReader.hxx>
#include <XSControl_WorkSession.hxx>

#include "CadFailureGuard.h"

namespace {

std::string LowerExtension(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
  std::string extension = path.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

std::string FileStem(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

// The file must exist, be readable and hold something before a reader that
// reports all of these as one vague status sees it.
bool CheckReadable(const std::string& path, std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "the file does not exist or cannot be opened";
    return false;
  }
  if (file.peek() == std::ifstream::traits_type::eof()) {
    error = "the file is empty";
    return false;
  }
  return true;
}

// A product's name for a STEP root, else "#id type".
std::string DescribeEntity(const Handle(Interface_InterfaceModel)& model, const Handle(Standard_Transient)& entity) {
  Handle(StepBasic_ProductDefinition) definition = Handle(StepBasic_ProductDefinition)::DownCast(entity);
  if (!definition.IsNull() && !definition->Formation().IsNull() && !definition->Formation()->OfProduct().IsNull()) {
    Handle(TCollection_HAsciiString) name = definition->Formation()->OfProduct()->Name();
    if (!name.IsNull() && name->Length() > 0) return name->ToCString();
  }
  std::string text = "#" + std::to_string(model.IsNull() ? 0 : model->Number(entity));
  return text + " " + entity->DynamicType()->Name();
}

// Roots of the file that the transfer turned into no shape.
void ListUntransferredRoots(XSControl_Reader& reader, CadReadReport& report) {
  Handle(XSControl_WorkSession) session = reader.WS();
  if (session.IsNull()) return;
  Handle(XSControl_TransferReader) transfer = session->TransferReader();
  Handle(Interface_InterfaceModel) model = session->Model();
  const Standard_Integer roots = reader.NbRootsForTransfer();
  for (Standard_Integer i = 1; i <= roots; ++i) {
    Handle(Standard_Transient) root = reader.RootForTransfer(i);
    if (root.IsNull()) continue;
    if (transfer.IsNull() || !transfer->HasResult(root) || transfer->ShapeResult(root).IsNull()) {
      report.unreadable.push_back(DescribeEntity(model, root));
    }
  }
}

// Entities the file's reader loaded with a failure (a record it could not
// parse, a parameter list that is missing).
size_t FailedEntities(XSControl_Reader& reader) {
  Handle(XSControl_WorkSession) session = reader.WS();
  if (session.IsNull()) return 0;
  Interface_CheckIterator checks = session->ModelCheckList();
  size_t failed = 0;
  for (checks.Start(); checks.More(); checks.Next()) {
    if (checks.Number() > 0 && checks.Value()->HasFailed()) ++failed;
  }
  return failed;
}

size_t LoadedEntities(XSControl_Reader& reader) {
  Handle(XSControl_WorkSession) session = reader.WS();
  if (session.IsNull() || session->Model().IsNull()) return 0;
  return size_t(session->Model()->NbEntities());
}

// What an IGES file's own layout says: its directory holds two 80-column
// lines per entity (section letter 'D' in column 73), and it ends with a
// terminate line ('T'). OCCT's reader stops early on some damage without
// failing any entity, so the count it loaded is weighed against this.
struct IgesLayout {
  size_t entities = 0;
  bool terminated = false;
};

IgesLayout ReadIgesLayout(const std::string& path) {
  IgesLayout layout;
  std::ifstream file(path, std::ios::binary);
  std::string line;
  size_t directoryLines = 0;
  char last = 0;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() < 73) continue;
    last = line[72];
    if (last == 'D') ++directoryLines;
  }
  layout.entities = directoryLines / 2;
  layout.terminated = last == 'T';
  return layout;
}

// One line on what the reader lost of a file, or nothing when it lost nothing.
void NoteLostEntities(size_t declared, size_t loaded, size_t failed, bool cutShort, CadReadReport& report) {
  const size_t lost = (declared > loaded ? declared - loaded : 0) + failed;
  const size_t total = std::max(declared, loaded);
  std::string note;
  if (lost > 0) note = std::to_string(lost) + " of " + std::to_string(total) + " entities could not be read";
  if (cutShort) note += std::string(note.empty() ? "" : ", and ") + "the file ends without its terminate section";
  if (!note.empty()) report.damage.push_back("the file is damaged: " + note + " (cut short?)");
}

bool HasFreeShapes(const CadXdeDocument& document) {
  TDF_LabelSequence roots;
  document.Shapes()->GetFreeShapes(roots);
  return roots.Length() > 0;
}

// The steps both document readers share: read the file, check it holds
// something, transfer it into `document`, note the roots left out.
// `format` names the format in messages.
template <class DocumentReader>
bool ReadAndTransfer(DocumentReader& reader, XSControl_Reader& roots, const char* format, const std::string& path,
                     CadXdeDocument& document, CadReadReport& report, std::string& error) {
  if (reader.ReadFile(path.c_str()) != IFSelect_RetDone) {
    error = std::string("not a readable ") + format + " file (damaged or not " + format + ")";
    return false;
  }
  if (roots.NbRootsForTransfer() == 0) {
    error = std::string("the ") + format + " file holds no shapes";
    return false;
  }
  Handle(TDocStd_Document) target = document.Document();
  const bool transferred = reader.Transfer(target);
  // STEP names what it lost through its roots; IGES can lose entities
  // that no root shows as lost.
  if (std::strcmp(format, "IGES") == 0) {
    const IgesLayout layout = ReadIgesLayout(path);
    NoteLostEntities(layout.entities, LoadedEntities(roots), FailedEntities(roots), !layout.terminated, report);
  }
  ListUntransferredRoots(roots, report);
  if (!transferred || !HasFreeShapes(document)) {
    error = std::string("no shape of the ") + format + " file could be read";
    return false;
  }
  return true;
}

bool ReadStep(const std::string& path, CadXdeDocument& document, CadReadReport& report, std::string& error) {
  STEPCAFControl_Reader reader;
  reader.SetColorMode(Standard_True);
  reader.SetNameMode(Standard_True);
  reader.SetLayerMode(Standard_False);
  reader.SetPropsMode(Standard_False);
  reader.SetGDTMode(Standard_False);
  reader.SetMatMode(Standard_False);
  reader.SetViewMode(Standard_False);
  return ReadAndTransfer(reader, reader.ChangeReader(), "STEP", path, document, report, error);
}

bool ReadIges(const std::string& path, CadXdeDocument& document, CadReadReport& report, std::string& error) {
  IGESCAFControl_Reader reader;
  reader.SetColorMode(Standard_True);
  reader.SetNameMode(Standard_True);
  reader.SetLayerMode(Standard_False);
  return ReadAndTransfer(reader, reader, "IGES", path, document, report, error);
}

// OCCT's BREP reader believes the entry counts of the file's sections and,
// when the data run out early, keeps reading nothing that many times. No
// section can hold more entries than the file has bytes.
bool CheckBrepCounts(const std::string& path, std::string& error) {
  static const char* const kSections[] = {"Locations",  "Curve2ds",       "Curves",   "Polygon3D",
                                          "PolygonOnTriangulations", "Surfaces", "Triangulations", "TShapes"};
  std::ifstream file(path, std::ios::binary);
  file.seekg(0, std::ios::end);
  const std::streamoff size = file.tellg();
  file.seekg(0, std::ios::beg);
  std::string line;
  while (std::getline(file, line)) {
    for (const char* section : kSections) {
      const size_t length = std::strlen(section);
      if (line.compare(0, length, section) != 0 || line.size() <= length || line[length] != ' ') continue;
      const double count = std::strtod(line.c_str() + length, nullptr);
      if (!(count >= 0) || count > static_cast<double>(size)) {
        error = std::string("damaged BREP file (its ") + section + " section claims more entries than the file holds)";
        return false;
      }
    }
  }
  return true;
}

bool ReadBrep(const std::string& path, CadXdeDocument& document, std::string& error) {
  if (!CheckBrepCounts(path, error)) return false;
  TopoDS_Shape shape;
  BRep_Builder builder;
  // OCCT's reader loops for ever on a number it cannot parse (its loops test
  // the value, never the stream): the stream throws at the first failure.
  std::ifstream file(path, std::ios::binary);
  file.exceptions(std::ios::failbit | std::ios::badbit);
  try {
    BRepTools::Read(shape, file, builder);
  } catch (const std::ios_base::failure&) {
    shape.Nullify();
  }
  if (shape.IsNull()) {
    error = "not a readable BREP file (damaged or not BREP)";
    return false;
  }
  const TDF_Label label = document.Shapes()->AddShape(shape, Standard_False);
  TDataStd_Name::Set(label, TCollection_ExtendedString(FileStem(path).c_str(), Standard_True));
  return true;
}

}  // namespace

CadFileKind CadFileKindFromPath(const std::string& path) {
  const std::string extension = LowerExtension(path);
  if (extension == "step" || extension == "stp") return CadFileKind::Step;
  if (extension == "iges" || extension == "igs") return CadFileKind::Iges;
  if (extension == "brep" || extension == "brp") return CadFileKind::Brep;
  return CadFileKind::Unknown;
}

bool CadReadFile(const std::string& path, CadFileKind kind, CadXdeDocument& document, CadReadReport& report,
                 std::string& error) {
  if (!document.Valid()) {
    error = "could not make a CAD document";
    return false;
  }
  if (kind == CadFileKind::Unknown) {
    error = "not a STEP, IGES or BREP file name";
    return false;
  }
  if (!CheckReadable(path, error)) return false;
  CadPrepareOcct();
  return CadGuarded(
      [&] {
        switch (kind) {
          case CadFileKind::Step: return ReadStep(path, document, report, error);
          case CadFileKind::Iges: return ReadIges(path, document, report, error);
          case CadFileKind::Brep: return ReadBrep(path, document, error);
          case CadFileKind::Unknown: break;
        }
        return false;
      },
      error);
}
