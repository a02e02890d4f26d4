#include "ZUNO3DPDFDocument.h"

#include <cstdint>
#include <string>

#include "ZUNO3DPDFComponentReason.h"
#include "ZUNO3DPDFFixedSections.h"
#include "ZUNO3DPDFReadUtils.h"
#include "ZUNO3DPDFStreamHandler.h"
#include "ZUNO3DPDFStreamHandlerLoader.h"
#include "ZUNO3DPDFWriteUtils.h"
#include "ZUNODate.h"
#include "ZUNODefaultBinaryBuffer.h"
#include "ZUNODefaultTxtBuffer.h"
#include "ZUNODocumentInformation.h"
#include "ZUNOFileHandle.h"
#include "ZUNOFileIO.h"
#include "ZUNOFilePath.h"
#include "ZUNOLocalNumericLocaleOverride.h"
#include "ZUNOMemoryManager.h"
#include "ZUNOOption.h"
#include "ZUNOOutputFile.h"
#include "ZUNORGBColor.h"
#include "ZUNORepType.h"
#include "ZUNOStringAsciiCharUtil.h"
#include "ZUNOTemporaryFile.h"
#include "ZUNOUnitValue.h"
#include "ZUNOValue.h"
#include "ZUNOWarningEvent.h"

namespace {

// The framework's representation types, built once when the library loads.
const ZUNORepType kRepTypeBRep(L"BRep");
const ZUNORepType kRepTypeAssembly(L"Assembly");
const ZUNORepType kRepTypeVisualization(L"Visualization");
const ZUNORepType kRepTypeHyperVisu(L"HyperVisu");
const ZUNORepType kRepTypeMesh(L"Mesh");
const ZUNORepType kRepTypePMI(L"PMI");
const ZUNORepType kRepTypeManufacturing(L"Manufacturing");
const ZUNORepType kRepTypeDocumentFeature(L"DocumentFeature");
const ZUNORepType kRepTypeHeader(L"Header");
const ZUNORepType kRepTypeGeometry(L"Geometry");
const ZUNORepType kRepTypeProceduralBody(L"ProceduralBody");

// The source location handed to the temporary files this document makes.
const char* const kSourceFile = "ZUNO3DPDFBase.m/src/ZUNO3DPDFDocument";

// Models of 2 GiB or more are refused: sizes in the file are 32-bit and the
// compression buffers double them.
const uint64_t kLargestModel = 0x7FFFFFFFu;

std::string Narrow(const ZUNOString& text) { return ZUNOStringAsciiCharUtil(text, false, '_').str(); }

// "<what> <file>: <problem>", the one-line message for the host.
std::string Message(const char* what, const std::string& file, const std::string& problem) {
  std::string message(what);
  message.append(" ").append(file).append(": ").append(problem);
  return message;
}

}  // namespace

ZUNO3DPDFDocument::ZUNO3DPDFDocument(bool reader, bool writer)
    : ZUNODocument(),
      m_reader(reader),
      m_writer(writer),
      m_streamHandler(nullptr),
      m_streamKind(0),
      m_backgroundColor{0.0f, 0.0f, 0.0f},
      m_loaded(false),
      m_temporaryU3DFile() {
  m_temporaryU3DFile.Remove();
}

ZUNO3DPDFDocument::~ZUNO3DPDFDocument() {
  if (m_streamHandler != nullptr) ReleaseStreamHandler(m_streamHandler, m_streamKind);
  m_streamHandler = nullptr;
}

ZUNOResult ZUNO3DPDFDocument::GetType(ZUNOString& type) const {
  type = ZUNOString(L"3DPDF");
  return ZUNO_SUCCESS;
}

ZUNOResult ZUNO3DPDFDocument::ProcessUserOptions() {
  ZUNOOption* option = nullptr;
  if (GetUserOption(ZUNOString(L"*.Writer.BackgroundColor"), option).IsSuccess() && option != nullptr) {
    ZUNOString text;
    if (option->GetValue(text).IsSuccess()) {
      ZUNOString copy(text);
      SetBackgroundColor(copy);
    }
  }
  return ZUNO_SUCCESS;
}

ZUNOResult ZUNO3DPDFDocument::SetBackgroundColor(ZUNOString& colour) {
  ZUNOString copy(colour);
  ZUNORGBColor::ConvertRGBToFloat(copy, m_backgroundColor[0], m_backgroundColor[1], m_backgroundColor[2]);
  return ZUNO_SUCCESS;
}

void ZUNO3DPDFDocument::GetBackgroundColor(float* out) {
  out[0] = m_backgroundColor[0];
  out[1] = m_backgroundColor[1];
  out[2] = m_backgroundColor[2];
}

ZUNOResult ZUNO3DPDFDocument::GetSupportedExportRepTypes(ZUNORepTypes& types) {
  types.Add(kRepTypeHeader);
  types.Add(kRepTypeVisualization);
  return ZUNO_SUCCESS;
}

ZUNOResult ZUNO3DPDFDocument::GetSupportedImportRepTypes(ZUNORepTypes& offered, ZUNORepTypes& accepted) {
  ZUNOResult result = ZUNO_FAILURE;
  if (offered.DoesContain(kRepTypeVisualization)) {
    accepted.Add(kRepTypeVisualization);
    result = ZUNO_SUCCESS;
  }
  if (offered.DoesContain(kRepTypeAssembly)) {
    accepted.Add(kRepTypeAssembly);
    result = ZUNO_SUCCESS;
  }
  return result;
}

ZUNOResult ZUNO3DPDFDocument::GetPreferredExportRepTypes(ZUNORepTypes& types) {
  types.Add(kRepTypeVisualization);
  return ZUNO_SUCCESS;
}

ZUNOResult ZUNO3DPDFDocument::SetInputDocumentOptions(ZUNODocument* input) {
  if (input == nullptr) return ZUNO_NULL_ARGUMENT;
  return input->SetInternalOption(ZUNOString(L"AddTopNodeForFreeParts"), ZUNOValue(true));
}

bool ZUNO3DPDFDocument::IsThreadSafe() const { return false; }

ZUNOResult ZUNO3DPDFDocument::GetOrvikExportRep(ZUNORepType& type, ZUNOExportRepresentation*& representation) {
  if (m_streamHandler == nullptr) return ZUNO_NO_HANDLER;
  return m_streamHandler->GetOrvikExportRep(type, representation);
}

ZUNOResult ZUNO3DPDFDocument::GetBoundingbox(float* box) {
  if (m_streamHandler == nullptr) return ZUNO_NO_HANDLER;
  return m_streamHandler->GetModelBoundingBox(box);
}

ZUNOResult ZUNO3DPDFDocument::DoLoadHeader() { return UpdateFileHeaderInfo(); }

ZUNOResult ZUNO3DPDFDocument::DoPreProcess() {
  if (m_streamHandler != nullptr) return ZUNO_SUCCESS;
  m_streamHandler = CreateStreamHandler(m_streamKind, false);
  if (m_streamHandler == nullptr) return ZUNO_NO_HANDLER;
  return ZUNO_SUCCESS;
}

ZUNOResult ZUNO3DPDFDocument::UpdateFileHeaderInfo() {
  // A document that was never given a file has nothing to describe.
  if (m_fileHandle.IsNull()) return ZUNO_NULL_ARGUMENT;
  ZUNODocumentInformation* record = nullptr;
  ZUNOResult result = GetFileHeader(record);
  if (record == nullptr) {
    InitializeFileHeader();
    result = GetFileHeader(record);
  }
  if (!result.IsSuccess() || record == nullptr) return result;

  ZUNOFilePath path;
  m_fileHandle->GetFilePath(path);
  int64_t modified = 0;
  result &= path.GetLastModificationDate(modified);
  if (result.IsSuccess()) {
    ZUNOString date;
    ZUNODate::FormatDate(modified, date, 0, false);
    result &= record->SetValue(ZUNODocumentInformation::MODIFICATION_DATE, date);
  }
  result &= record->SetValue(ZUNODocumentInformation::FILE_NAME, path.GetName());
  record->SetValue(ZUNODocumentInformation::DOCUMENT_TYPE, ZUNOString(L"Part"));
  ZUNOString unitName;
  ZUNOUnitValue::GetUnitAsString(ZUNO_UNIT_MILLIMETRE, unitName);
  record->SetValue(ZUNODocumentInformation::UNITS, unitName);
  SetUnit(ZUNO_UNIT_MILLIMETRE);
  return result;
}

// ---- Writing: import and save ----

ZUNOResult ZUNO3DPDFDocument::Import(ZUNODocument* source, ZUNORepTypes* types) {
  if (m_streamHandler == nullptr) return ZUNO_NO_HANDLER;
  if (m_fileHandle.IsNull()) return ZUNO_NULL_ARGUMENT;
  m_streamHandler->SetTranslationContext(GetTranslationContext());

  ZUNOFilePath documentPath;
  m_fileHandle->GetFilePath(documentPath);
  const ZUNOFilePath requested(documentPath.GetName(), false);
  ZUNOTemporaryFile* streamFile = new ZUNOTemporaryFile(requested, kSourceFile, __LINE__);
  if (streamFile == nullptr) {
    SetLastError(Message("Can not import into", documentPath.ToUTF8(), "out of memory"));
    return ZUNO_FAILURE;
  }
  ZUNOFilePath streamPath;
  streamFile->GetPath(streamPath);
  if (!streamPath.IsValid()) {
    SetLastError(Message("Can not import into", documentPath.ToUTF8(), streamFile->GetCreationError()));
    delete streamFile;
    return ZUNO_FAILURE;
  }
  m_streamHandler->SetStreamFile(streamFile);
  m_streamHandler->SetPartName(documentPath.GetNameWithoutExtension());
  std::string why;
  const ZUNOResult imported = ZUNO3DPDFAskComponent([&] { return m_streamHandler->Import(source, types); },
                                                    "the model stream component could not take the model", why);
  if (imported.IsFailure()) SetLastError(Message("Can not import into", documentPath.ToUTF8(), why));
  return imported;
}

namespace {

// Reads the component's whole stream file into a block from the memory
// manager. The stream is the temporary file's; the caller closes it.
ZUNOResult ReadWholeStream(FILE* stream, ZUNOScopedBlock& data, uint32_t& size, std::string& problem) {
  uint64_t measured = 0;
  if (!ZUNOFileIO::Measure(stream, measured).IsSuccess()) {
    problem = "the model stream file cannot be measured";
    return ZUNO_FAILURE;
  }
  if (measured > kLargestModel) {
    problem = "the model is 2 GiB or larger";
    return ZUNO_FAILURE;
  }
  ZUNOScopedBlock block(measured == 0 ? 1 : static_cast<size_t>(measured));
  if (block.Get() == nullptr) {
    problem = "out of memory for the model";
    return ZUNO_FAILURE;
  }
  if (fread(block.Get(), 1, static_cast<size_t>(measured), stream) != measured) {
    problem = "the model stream file reads short";
    return ZUNO_FAILURE;
  }
  data = std::move(block);
  size = static_cast<uint32_t>(measured);
  return ZUNO_SUCCESS;
}

// `path` with its extension forced to "pdf", warning when it had another.
ZUNOFilePath SettleOutputPath(const ZUNOFilePath& path) {
  ZUNOFilePath output(path);
  const ZUNOString extension = output.GetLastExtension();
  if (extension.compareToIgnoreCase(ZUNOString(L"pdf")) != 0) {
    output = output.ReplaceLastExtension(ZUNOString(L"pdf"));
    const ZUNOString replaced = output.GetLastExtension();
    ZUNOWarningEvent::Fire("Output PDF file extension has been replaced from\"%s\" to \"%s\" ",
                           Narrow(extension).c_str(), Narrow(replaced).c_str());
  }
  return output;
}

}  // namespace

ZUNOResult ZUNO3DPDFDocument::DoSave() {
  if (m_streamHandler == nullptr) return ZUNO_NO_HANDLER;
  if (m_fileHandle.IsNull()) return ZUNO_NULL_ARGUMENT;
  ZUNOFilePath documentPath;
  m_fileHandle->GetFilePath(documentPath);
  const std::string name = documentPath.ToUTF8();
  ZUNOLocalNumericLocaleOverride classicNumbers;

  // A model the component could not write must not end up in a PDF.
  std::string why;
  const ZUNOResult written = ZUNO3DPDFAskComponent([this] { return m_streamHandler->WriteStreamFile(); },
                                                   "the model stream component failed to write the model", why);
  if (written.IsFailure()) {
    SetLastError(Message("Can not write", name, why));
    return written;
  }
  ZUNOTemporaryFile* streamFile = nullptr;
  m_streamHandler->GetStreamFile(streamFile);
  if (streamFile == nullptr) {
    SetLastError(Message("Can not write", name, "the model stream component has no stream file"));
    return ZUNO_FAILURE;
  }
  FILE* stream = streamFile->Open("rb");
  if (stream == nullptr) {
    SetLastError(Message("Can not write", name, "the model stream file cannot be opened"));
    return ZUNO_FAILURE;
  }

  ZUNOScopedBlock data;
  uint32_t size = 0;
  std::string problem;
  ZUNOResult result = ReadWholeStream(stream, data, size, problem);
  if (result.IsSuccess() && !documentPath.IsValid()) {
    problem = "the output path is not valid";
    result = ZUNO_FAILURE;
  }
  if (result.IsSuccess()) {
    const ZUNOFilePath output = SettleOutputPath(documentPath);
    if (!ZUNOOutputFile::CanReplace(output).IsSuccess()) {
      problem = std::string("cannot replace ").append(output.ToUTF8()).append(" (a folder or a read-only file)");
      result = ZUNO_FAILURE;
    } else {
      // The file is written beside the output and renamed over it only when
      // complete, so a failure leaves whatever was at the output untouched.
      result = ZUNO3DPDFWriteUtils::CreatePDFFile(data.As<unsigned char>(), size, output, this);
      if (result.IsFailure())
        problem = std::string("could not write ").append(output.ToUTF8()).append(" completely (full disk or folder)");
    }
  }
  streamFile->Close();
  if (result.IsFailure()) SetLastError(Message("Can not write", name, problem));
  return result;
}

// ---- Reading: load flow and read-back ----

namespace {

// The fixed texts that the read-back steps over (see the writer's objects 9
// and 11); the numbers between them are what is read.
const char* const kViewHeader = "9 0 obj";
const char* const kViewStart = "<</Type /3DView /CO";
// Every character of the text between the /CO value and "C2W[", in both the
// computed and the fixed form of object 9.
const char* const kViewMiddleSet = " \r\n\t/XN(Default)SA230LR[]reP18MBGI79d-b4365";
const char* const kViewMatrix = "C2W[";
const char* const kBackgroundHeader = "11 0 obj";
const char* const kBackgroundStart = "<</Subtype /SC /C";
const char* const kBlanks = " \r\n\t";

// The fixed view direction, as the writer holds it in single precision.
const double kViewDirection[3] = {0.9069229960441589, 0.36642101407051086, -0.20791199803352356};

}  // namespace

void ZUNO3DPDFDocument::ListTheModel(unsigned int modelSize) {
  ZUNOOption* option = nullptr;
  ZUNOString asked;
  if (!GetUserOption(ZUNOString(L"*.Reader.ListModels"), option).IsSuccess() || option == nullptr) return;
  option->GetValue(asked);
  if (asked.IsEmpty()) return;
  // The layout's one model: the 3D annotation (object 6, named 3D1) on the
  // one page, in the columns every PDF reader lists: index, page, kind,
  // size of the model's data, name.
  static_assert(zuno3dpdf::Holds(zuno3dpdf::kBody1, "/NM(3D1)"), "the annotation's name");
  SetMiscData(ZUNOString(L"ModelList"),
              ZUNOString::FromUTF8("1\t1\t3D annotation\t" + std::to_string(modelSize) + "\t3D1\n"));
}

ZUNOResult ZUNO3DPDFDocument::DoLoad() {
  // The file is read once per document; a later call reports that one load.
  if (m_loaded) return m_loadResult;
  if (m_fileHandle.IsNull()) return ZUNO_NULL_ARGUMENT;
  ZUNOFilePath documentPath;
  m_fileHandle->GetFilePath(documentPath);
  const std::string name = documentPath.ToUTF8();
  SetLastError(std::string());  // a refused earlier attempt no longer applies
  auto refuse = [this, &name](ZUNOResult result, const std::string& problem) {
    SetLastError(Message("Can not read", name, problem));
    return result.IsFailure() ? result : ZUNOResult(ZUNO_FAILURE);
  };

  std::unique_ptr<ZUNODefaultTxtBuffer> first(new ZUNODefaultTxtBuffer(m_fileHandle, false));
  if (!first) return refuse(ZUNO_FAILURE, "out of memory");
  if (!first->IsOpen()) return refuse(ZUNO_FAILURE, "the file cannot be opened for reading");
  // The uncompressed size stands right after the fixed start of object 1.
  if (!first->SetOffsetExplicit(ZUNO3DPDFReadUtils::kObject1StartOffset).IsSuccess() ||
      !first->SkipLiteral(ZUNO3DPDFReadUtils::kObject1Start)) {
    return refuse(ZUNO_FAILURE, "not a 3D PDF laid out as this plug-in writes it");
  }
  int lengthNumber = 0;
  if (!first->ReadInt(lengthNumber).IsSuccess()) return refuse(ZUNO_FAILURE, "the /Length of the model stream cannot be read");

  unsigned int streamObjectOffset = 0, streamEnd = 0, viewObjectOffset = 0, backgroundObjectOffset = 0;
  const ZUNOResult located = ZUNO3DPDFReadUtils::GetU3dBufferOffset(first.get(), streamObjectOffset, streamEnd,
                                                                     viewObjectOffset, backgroundObjectOffset);
  if (!located.IsSuccess()) {
    return refuse(located, "no cross-reference table leads to the model stream (damaged or not written by this plug-in)");
  }
  first.reset();

  unsigned int dataStart = streamObjectOffset;
  ZUNODefaultTxtBuffer* placed = nullptr;
  const ZUNOResult placing = SetFilePointerToU3DBuffer(dataStart, placed);
  std::unique_ptr<ZUNODefaultTxtBuffer> second(placed);
  if (!second) return refuse(placing, "the model stream object is not where the cross-reference table says");
  if (streamEnd < dataStart) return refuse(ZUNO_FAILURE, "the model stream ends before it begins");
  unsigned int compressedSize = streamEnd - dataStart;
  unsigned int inflatedCapacity = 0;
  if (!ZUNO3DPDFReadUtils::CheckInflatedCapacity(lengthNumber, compressedSize, inflatedCapacity).IsSuccess()) {
    if (lengthNumber < 0) return refuse(ZUNO_FAILURE, "the /Length of the model stream cannot be the size of its data");
    return refuse(ZUNO_FAILURE, "the model stream inflates too far (its /Length of " + std::to_string(lengthNumber) +
                                    " bytes is more than " + std::to_string(compressedSize) +
                                    " compressed bytes of a real model can hold)");
  }

  ZUNOResult result = ZUNO_SUCCESS;
  std::string problem;
  auto note = [&result, &problem](const ZUNOResult& step, const std::string& what) {
    if (!result.IsFailure() && step.IsFailure()) {
      result = step;
      problem = what;
    }
  };
  ZUNOFileHandle u3dFile;
  note(ExtractAndDumpCompressedU3DBuffer(second.get(), compressedSize, inflatedCapacity, u3dFile),
       "the model stream is damaged or does not inflate to its /Length");

  if (m_streamHandler == nullptr) m_streamHandler = CreateStreamHandler(m_streamKind, true);
  if (m_streamHandler != nullptr) {
    std::string why;
    // Messages about the inflated model stream name the PDF it came from.
    ZUNOFilePath inflatedPath;
    if (!u3dFile.IsNull()) u3dFile->GetFilePath(inflatedPath);
    const std::string inflated = inflatedPath.ToUTF8();
    const ZUNOResult loaded = ZUNO3DPDFAskComponent([&] { return m_streamHandler->Load(u3dFile); },
                                                    "the model stream component could not load the model", why,
                                                    inflated, name);
    note(loaded, why);
    if (loaded.IsSuccess()) {
      note(ZUNO3DPDFAskComponent([this] { return m_streamHandler->FinishLoad(); },
                                 "the model stream component could not finish the load", why, inflated, name),
           why);
    }
  } else {
    note(ZUNO_NO_HANDLER, "the model stream component ZUNO3DPDFU3DStream cannot be loaded");
  }
  note(ReadCameraPositions(second.get(), viewObjectOffset), "the default view (object 9) cannot be read");
  note(ReadBackgroundColor(second.get(), backgroundObjectOffset), "the background colour (object 11) cannot be read");

  m_loaded = true;
  m_loadResult = result;
  if (result.IsFailure()) SetLastError(Message("Can not read", name, problem));
  ListTheModel(static_cast<unsigned int>(lengthNumber));
  return result;
}

ZUNOResult ZUNO3DPDFDocument::SetFilePointerToU3DBuffer(unsigned int& offset, ZUNODefaultTxtBuffer*& buffer) {
  if (m_fileHandle.IsNull()) return ZUNO_NULL_ARGUMENT;
  m_fileHandle->Close();
  std::unique_ptr<ZUNODefaultTxtBuffer> made(new ZUNODefaultTxtBuffer(m_fileHandle, false));
  if (!made || !made->IsOpen()) return ZUNO_FAILURE;
  // The table's entry must name object 1 itself.
  if (!made->SetOffsetExplicit(offset).IsSuccess() || !made->SkipLiteral("1 0 obj")) return ZUNO_FAILURE;
  // The first '>' is the first of the two that close the dictionary; the data
  // follows ">stream\r\n". The scan ends with the file.
  char c = 0;
  do {
    if (!made->ReadChar(c).IsSuccess()) return ZUNO_FAILURE;
  } while (c != '>');
  if (!made->SkipLiteral(">stream\r\n")) return ZUNO_FAILURE;
  unsigned int dataStart = 0;
  if (!made->GetOffset(dataStart).IsSuccess()) return ZUNO_FAILURE;
  offset = dataStart;
  buffer = made.release();
  return ZUNO_SUCCESS;
}

ZUNOResult ZUNO3DPDFDocument::ExtractAndDumpCompressedU3DBuffer(ZUNODefaultTxtBuffer* buffer,
                                                                unsigned int& compressedSize,
                                                                unsigned int& inflatedCapacity, ZUNOFileHandle& file) {
  if (buffer == nullptr) return ZUNO_NULL_ARGUMENT;
  std::unique_ptr<ZUNODefaultBinaryBuffer> binary(new ZUNODefaultBinaryBuffer(*buffer));
  if (!binary) return ZUNO_FAILURE;
  binary->SetEndianness(ZUNODefaultBinaryBuffer::ZUNOLittleEndian);

  ZUNOScopedBlock compressed(compressedSize);
  if (compressed.Get() == nullptr) return ZUNO_FAILURE;
  size_t got = 0;
  binary->ReadBytes(compressed.Get(), compressedSize, got);

  ZUNOScopedBlock inflated;
  unsigned int inflatedLength = 0;
  ZUNOResult inflation = ZUNO3DPDFReadUtils::Inflate(compressed.As<unsigned char>(), static_cast<unsigned int>(got),
                                                     inflated, inflatedLength, inflatedCapacity);
  // The writer stores the exact size of the data; anything else is damage.
  if (got != compressedSize || inflatedLength != inflatedCapacity) inflation = ZUNO_FAILURE;
  compressed = ZUNOScopedBlock();

  const ZUNOResult written = WriteTemporaryU3DFile(inflated.As<unsigned char>(), inflatedLength, file);
  return inflation.IsFailure() ? inflation : written;
}

ZUNOResult ZUNO3DPDFDocument::WriteTemporaryU3DFile(unsigned char* data, unsigned int length, ZUNOFileHandle& file) {
  if (m_fileHandle.IsNull()) return ZUNO_NULL_ARGUMENT;
  if (data == nullptr && length > 0) return ZUNO_NULL_ARGUMENT;
  ZUNOFilePath documentPath;
  ZUNOResult result = m_fileHandle->GetFilePath(documentPath);
  m_temporaryU3DFile = ZUNOTemporaryFile(documentPath + ".U3D", kSourceFile, __LINE__);
  FILE* stream = m_temporaryU3DFile.Open(nullptr);
  if (stream == nullptr) {
    result &= ZUNO_FAILURE;
  } else {
    if (length > 0 && fwrite(data, 1, length, stream) != length) result &= ZUNO_FAILURE;
    result &= m_temporaryU3DFile.Close();
  }
  ZUNOFilePath u3dPath;
  m_temporaryU3DFile.GetPath(u3dPath);
  file = ZUNOFileHandle::Create(u3dPath);
  if (file.IsNull()) result &= ZUNO_FAILURE;
  return result;
}

ZUNOResult ZUNO3DPDFDocument::ReadCameraPositions(ZUNODefaultTxtBuffer* buffer, unsigned int offset) {
  if (buffer == nullptr) return ZUNO_NULL_ARGUMENT;
  if (m_streamHandler == nullptr) return ZUNO_NO_HANDLER;
  ZUNOLocalNumericLocaleOverride classicNumbers;

  // The view object is stepped over as the writer lays it out; a file where
  // its fixed text is not found is refused instead of read at random.
  if (!buffer->SetOffsetExplicit(offset).IsSuccess() || !buffer->SkipLiteral(kViewHeader)) return ZUNO_FAILURE;
  buffer->SkipChars(kBlanks);
  if (!buffer->SkipLiteral(kViewStart)) return ZUNO_FAILURE;
  double orbit = 0.0;
  if (!buffer->ReadDouble(orbit).IsSuccess()) return ZUNO_FAILURE;
  buffer->SkipChars(kViewMiddleSet);
  if (!buffer->SkipLiteral(kViewMatrix)) return ZUNO_FAILURE;
  double matrix[12] = {};
  for (int group = 0; group < 4; ++group) {
    double* const row = matrix + 3 * group;
    if (!buffer->Read3Doubles(row[0], row[1], row[2]).IsSuccess()) return ZUNO_FAILURE;
  }

  // The writer put the camera one orbit distance (twice the radius) back
  // from the sphere's centre along the fixed view direction.
  const double radius = orbit * 0.5;
  const double distance = radius * 2.0;
  float target[3];
  for (int axis = 0; axis < 3; ++axis) {
    target[axis] = static_cast<float>(distance * kViewDirection[axis] + matrix[9 + axis]);
  }
  return m_streamHandler->ApplyViewSphere(target, static_cast<float>(radius));
}

ZUNOResult ZUNO3DPDFDocument::ReadBackgroundColor(ZUNODefaultTxtBuffer* buffer, unsigned int offset) {
  if (buffer == nullptr) return ZUNO_NULL_ARGUMENT;
  if (m_streamHandler == nullptr) return ZUNO_NO_HANDLER;
  ZUNOLocalNumericLocaleOverride classicNumbers;

  if (!buffer->SetOffsetExplicit(offset).IsSuccess() || !buffer->SkipLiteral(kBackgroundHeader)) return ZUNO_FAILURE;
  buffer->SkipChars(kBlanks);
  if (!buffer->SkipLiteral(kBackgroundStart)) return ZUNO_FAILURE;
  // The three numbers stand inside the "[" of the /C array.
  buffer->SkipChars(" \r\n\t[");
  double red = -1.0, green = -1.0, blue = -1.0;
  if (!buffer->Read3Doubles(red, green, blue).IsSuccess()) return ZUNO_FAILURE;
  m_backgroundColor[0] = static_cast<float>(red);
  m_backgroundColor[1] = static_cast<float>(green);
  m_backgroundColor[2] = static_cast<float>(blue);
  return m_streamHandler->ApplyBackgroundColor(m_backgroundColor);
}

// ---- End of reading ----
