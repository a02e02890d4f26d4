#include "TestPdfBuilder.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

const float kTestViewTarget[3] = {1, 2, 3};
const float kTestViewRadius = 4;
const float kTestBackground[3] = {0.25f, 0.5f, 0.75f};

namespace {

std::string Bytes(const std::vector<uint8_t>& data) { return std::string(data.begin(), data.end()); }

// A view looking along +y at the target from /CO 8 away, orthographic.
QPDFObjectHandle View() {
  return QPDFObjectHandle::parse(
      "<< /Type /3DView /XN (Default) /MS /M /CO 8 "
      "/C2W [ -1 0 0 0 0 1 0 1 0 1 -6 3 ] /P << /Subtype /O /OS 0.0625 /OB /Min >> "
      "/BG << /Type /3DBG /Subtype /SC /C [ 0.25 0.5 0.75 ] >> >>");
}

QPDFObjectHandle FileSpec(QPDF& pdf, const std::string& name, const std::vector<uint8_t>& data) {
  QPDFObjectHandle file = QPDFObjectHandle::newStream(&pdf, Bytes(data));
  file.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/EmbeddedFile"));
  QPDFObjectHandle spec = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Filespec >>"));
  spec.replaceKey("/F", QPDFObjectHandle::newString(name));
  spec.replaceKey("/UF", QPDFObjectHandle::newUnicodeString(name));
  QPDFObjectHandle ef = QPDFObjectHandle::newDictionary();
  ef.replaceKey("/F", file);
  spec.replaceKey("/EF", ef);
  return spec;
}

QPDFObjectHandle Annotation(QPDF& pdf, const TestPage& page) {
  QPDFObjectHandle annotation =
      pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Annot /Rect [ 0 0 400 300 ] >>"));
  if (page.kind == TestPage::kRichMedia) {
    annotation.replaceKey("/Subtype", QPDFObjectHandle::newName("/RichMedia"));
    QPDFObjectHandle names = QPDFObjectHandle::newArray();
    names.appendItem(QPDFObjectHandle::newString(page.name));
    names.appendItem(FileSpec(pdf, page.name, page.data));
    QPDFObjectHandle assets = QPDFObjectHandle::newDictionary();
    assets.replaceKey("/Names", names);
    QPDFObjectHandle content = QPDFObjectHandle::newDictionary();
    content.replaceKey("/Assets", assets);
    QPDFObjectHandle views = QPDFObjectHandle::newArray();
    views.appendItem(pdf.makeIndirectObject(View()));
    content.replaceKey("/Views", views);
    annotation.replaceKey("/RichMediaContent", content);
    return annotation;
  }
  annotation.replaceKey("/Subtype", QPDFObjectHandle::newName("/3D"));
  annotation.replaceKey("/NM", QPDFObjectHandle::newString(page.name));
  QPDFObjectHandle stream = QPDFObjectHandle::newStream(&pdf, Bytes(page.data));
  stream.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/3D"));
  stream.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName(page.kind == TestPage::kPRC ? "/PRC" : "/U3D"));
  if (page.viewByIndex) {
    QPDFObjectHandle views = QPDFObjectHandle::newArray();
    views.appendItem(QPDFObjectHandle::parse("<< /Type /3DView /XN (Other) /MS /M /CO 1 /C2W [ 1 0 0 0 1 0 0 0 1 0 0 0 ] >>"));
    views.appendItem(View());
    stream.getDict().replaceKey("/VA", views);
    annotation.replaceKey("/3DV", QPDFObjectHandle::newInteger(1));
  } else {
    annotation.replaceKey("/3DV", View());
  }
  if (page.kind == TestPage::k3DReference) {
    QPDFObjectHandle reference = QPDFObjectHandle::newDictionary();
    reference.replaceKey("/Type", QPDFObjectHandle::newName("/3DRef"));
    reference.replaceKey("/3DD", stream);
    annotation.replaceKey("/3DD", reference);
  } else {
    annotation.replaceKey("/3DD", stream);
  }
  return annotation;
}

}  // namespace

void WriteTestPdf(const std::string& path, const std::vector<TestPage>& pages,
                  const std::vector<std::pair<std::string, std::vector<uint8_t>>>& embeddedFiles,
                  const TestWriteOptions& options) {
  QPDF pdf;
  pdf.emptyPDF();
  QPDFPageDocumentHelper helper(pdf);
  for (const TestPage& page : pages) {
    QPDFObjectHandle object = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Page /MediaBox [ 0 0 612 792 ] /Resources << >> >>"));
    object.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, "BT ET\n"));
    if (page.kind != TestPage::kNone) {
      QPDFObjectHandle annots = QPDFObjectHandle::newArray();
      annots.appendItem(Annotation(pdf, page));
      object.replaceKey("/Annots", annots);
    }
    helper.addPage(QPDFPageObjectHelper(object), false);
  }
  if (!embeddedFiles.empty()) {
    QPDFObjectHandle names = QPDFObjectHandle::newArray();
    for (const auto& file : embeddedFiles) {
      names.appendItem(QPDFObjectHandle::newString(file.first));
      names.appendItem(FileSpec(pdf, file.first, file.second));
    }
    QPDFObjectHandle tree = QPDFObjectHandle::newDictionary();
    tree.replaceKey("/Names", names);
    QPDFObjectHandle catalogNames = QPDFObjectHandle::newDictionary();
    catalogNames.replaceKey("/EmbeddedFiles", tree);
    pdf.getRoot().replaceKey("/Names", catalogNames);
  }
  QPDFWriter writer(pdf, path.c_str());
  if (!options.encrypt) writer.setStaticID(true);
  if (options.objectStreams) writer.setObjectStreamMode(qpdf_o_generate);
  if (options.linearize) writer.setLinearization(true);
  if (options.encrypt) {
    writer.setR6EncryptionParameters(options.userPassword.c_str(), "owner", true, true, true, true, true, true,
                                     qpdf_r3p_full, true);
  }
  writer.write();
}
