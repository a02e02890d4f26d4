#include "PdfModelFinder.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFEmbeddedFileDocumentHelper.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFFileSpecObjectHelper.hh>
#include <qpdf/QPDFNameTreeObjectHelper.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <algorithm>
#include <cmath>
#include <exception>
#include <set>
#include <stdexcept>

#include "ZUNOInflateLimit.h"

namespace {

// Collects a stream's decoded bytes, refusing to grow past `cap`.
class CappedCollector : public Pipeline {
 public:
  CappedCollector(size_t cap, std::vector<uint8_t>& out) : Pipeline("capped collector", nullptr), cap_(cap), out_(out) {}
  void write(unsigned char const* data, size_t len) override {
    if (len > cap_ - out_.size()) {
      overflowed_ = true;
      throw std::length_error(Why());
    }
    out_.insert(out_.end(), data, data + len);
  }
  void finish() override {}
  // qpdf may catch the exception that stops the decoding: this remembers it.
  bool Overflowed() const { return overflowed_; }
  std::string Why() const {
    return "its data inflates too far (past " + std::to_string(cap_) +
           " bytes, more than a model stream of its size can need)";
  }

 private:
  bool overflowed_ = false;
  size_t cap_;
  std::vector<uint8_t>& out_;
};

// Counts bytes and keeps nothing.
class Counter : public Pipeline {
 public:
  Counter() : Pipeline("counter", nullptr) {}
  void write(unsigned char const*, size_t len) override { count += len; }
  void finish() override {}
  size_t count = 0;
};

// Predictor parameters far beyond any real row make the decoder allocate
// rows of that size before a byte comes out: refused up front.
bool SaneDecodeParameters(QPDFObjectHandle stream) {
  QPDFObjectHandle parameters = stream.getDict().getKey("/DecodeParms");
  std::vector<QPDFObjectHandle> list;
  if (parameters.isArray()) {
    for (int i = 0; i < parameters.getArrayNItems(); ++i) list.push_back(parameters.getArrayItem(i));
  } else {
    list.push_back(parameters);
  }
  for (QPDFObjectHandle& p : list) {
    if (!p.isDictionary()) continue;
    const struct {
      const char* key;
      long long most;
    } limits[] = {{"/Columns", 1 << 20}, {"/Colors", 64}, {"/BitsPerComponent", 16}};
    for (const auto& limit : limits) {
      QPDFObjectHandle value = p.getKey(limit.key);
      if (value.isInteger() && (value.getIntValue() < 0 || value.getIntValue() > limit.most)) return false;
    }
  }
  return true;
}

// Decoded data of `stream`, inflated no further than its stored size allows
// (ZUNOInflateLimit), whatever chain of filters it has.
bool StreamBytes(QPDFObjectHandle stream, std::vector<uint8_t>& out, std::string& why) {
  if (!SaneDecodeParameters(stream)) {
    why = "its decoding parameters are out of any usable range";
    return false;
  }
  // The stored bytes, counted (qpdf answers false here: nothing is decoded).
  Counter raw;
  stream.pipeStreamData(&raw, 0, qpdf_dl_none, true, false);
  const size_t cap = static_cast<size_t>(ZUNOInflateLimit(raw.count));
  out.clear();
  CappedCollector collector(cap, out);
  try {
    // With will_retry set, a stream that cannot be decoded writes nothing.
    if (!stream.pipeStreamData(&collector, 0, qpdf_dl_all, true, true)) {
      why = collector.Overflowed() ? collector.Why() : "its data cannot be decoded";
      out.clear();
      return false;
    }
  } catch (const std::exception& e) {
    why = collector.Overflowed() ? collector.Why() : e.what();
    out.clear();
    return false;
  }
  return true;
}

bool ReadNumbers(QPDFObjectHandle array, double* out, int count) {
  if (!array.isArray() || array.getArrayNItems() < count) return false;
  for (int i = 0; i < count; ++i) {
    QPDFObjectHandle item = array.getArrayItem(i);
    if (!item.isNumber()) return false;
    out[i] = item.getNumericValue();
    if (!std::isfinite(out[i])) return false;
  }
  return true;
}

// The projection of a 3D view (/P): orthographic with its scale /OS, or
// perspective with its field of view /FOV; what is missing or unusable keeps
// the PDF defaults (perspective, 30 degrees; scale 1).
void ReadProjection(QPDFObjectHandle projection, ZUNOScene::Camera& camera) {
  if (!projection.isDictionary()) return;
  if (projection.getKey("/Subtype").isNameAndEquals("/O")) {
    camera.orthographic = true;
    QPDFObjectHandle scale = projection.getKey("/OS");
    if (scale.isNumber() && std::isfinite(scale.getNumericValue()) && scale.getNumericValue() > 0)
      camera.orthoScale = scale.getNumericValue();
    return;
  }
  QPDFObjectHandle fov = projection.getKey("/FOV");
  if (fov.isNumber() && std::isfinite(fov.getNumericValue()) && fov.getNumericValue() > 0 &&
      fov.getNumericValue() < 180)
    camera.fieldOfView = fov.getNumericValue();
}

// True when the nine numbers are a rotation near enough (unit axes at right
// angles) for a camera: a picture through anything else would be distorted.
bool IsRotation(const double* m) {
  for (int a = 0; a < 3; ++a) {
    for (int b = a; b < 3; ++b) {
      const double dot = m[3 * a] * m[3 * b] + m[3 * a + 1] * m[3 * b + 1] + m[3 * a + 2] * m[3 * b + 2];
      if (std::fabs(dot - (a == b ? 1.0 : 0.0)) > 1e-3) return false;
    }
  }
  return true;
}

// A 3D view dictionary: its whole camera (/C2W, with /MS /M or no /MS) and
// projection, and the target and radius it frames, as the camera's position
// plus the orbit distance /CO along its view axis (the radius is half that
// distance, the way our own files frame their model).
void ReadView(QPDFObjectHandle view, PdfModel& model) {
  if (!view.isDictionary()) return;
  double c2w[12];
  QPDFObjectHandle co = view.getKey("/CO");
  QPDFObjectHandle source = view.getKey("/MS");
  const bool matrix = !source.isName() || source.isNameAndEquals("/M");
  if (matrix && ReadNumbers(view.getKey("/C2W"), c2w, 12) && IsRotation(c2w)) {
    model.hasCamera = true;
    for (int i = 0; i < 12; ++i) model.camera.cameraToWorld[i] = c2w[i];
    ReadProjection(view.getKey("/P"), model.camera);
    if (co.isNumber()) {
      const double distance = co.getNumericValue();
      if (std::isfinite(distance) && distance > 0) {
        for (int i = 0; i < 3; ++i) model.viewTarget[i] = static_cast<float>(c2w[9 + i] + distance * c2w[6 + i]);
        model.viewRadius = static_cast<float>(distance * 0.5);
        model.hasView = true;
      }
    }
  }
  QPDFObjectHandle background = view.getKey("/BG");
  double colour[3];
  if (background.isDictionary() && ReadNumbers(background.getKey("/C"), colour, 3)) {
    for (int i = 0; i < 3; ++i) model.background[i] = static_cast<float>(std::clamp(colour[i], 0.0, 1.0));
    model.hasBackground = true;
  }
}

// The default view of a 3D annotation: /3DV names it (a dictionary, an index
// or name into the stream's /VA, /F, /L or /D), or the stream's /DV does.
QPDFObjectHandle DefaultView(QPDFObjectHandle annotation, QPDFObjectHandle stream) {
  QPDFObjectHandle views = stream.isStream() ? stream.getDict().getKey("/VA") : QPDFObjectHandle::newNull();
  auto pick = [&](QPDFObjectHandle which) -> QPDFObjectHandle {
    if (which.isDictionary()) return which;
    if (!views.isArray() || views.getArrayNItems() == 0) return QPDFObjectHandle::newNull();
    const int count = views.getArrayNItems();
    if (which.isInteger()) {
      const long long i = which.getIntValue();
      return i >= 0 && i < count ? views.getArrayItem(static_cast<int>(i)) : QPDFObjectHandle::newNull();
    }
    if (which.isName()) {
      if (which.getName() == "/F") return views.getArrayItem(0);
      if (which.getName() == "/L") return views.getArrayItem(count - 1);
      return QPDFObjectHandle::newNull();
    }
    if (which.isString()) {
      for (int i = 0; i < count; ++i) {
        QPDFObjectHandle v = views.getArrayItem(i);
        if (v.isDictionary() && v.getKey("/IN").isString() && v.getKey("/IN").getUTF8Value() == which.getUTF8Value())
          return v;
      }
    }
    return QPDFObjectHandle::newNull();
  };
  QPDFObjectHandle chosen = pick(annotation.getKey("/3DV"));
  if (chosen.isDictionary()) return chosen;
  if (stream.isStream()) chosen = pick(stream.getDict().getKey("/DV"));
  if (chosen.isDictionary()) return chosen;
  if (views.isArray() && views.getArrayNItems() > 0) return views.getArrayItem(0);
  return QPDFObjectHandle::newNull();
}

bool IsU3DName(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
  return tail == ".u3d";
}

bool StartsLikeU3D(const std::vector<uint8_t>& bytes) {
  return bytes.size() >= 4 && bytes[0] == 'U' && bytes[1] == '3' && bytes[2] == 'D' && bytes[3] == 0;
}

class Finder {
 public:
  Finder(QPDF& pdf, PdfScanResult& result) : pdf_(pdf), result_(result) {}

  void Run() {
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf_).getAllPages();
    for (size_t p = 0; p < pages.size(); ++p) {
      QPDFObjectHandle annots = pages[p].getObjectHandle().getKey("/Annots");
      if (!annots.isArray()) continue;
      const int count = annots.getArrayNItems();
      for (int a = 0; a < count; ++a) Annotation(annots.getArrayItem(a), static_cast<int>(p) + 1);
    }
    EmbeddedFiles();
  }

 private:
  void Annotation(QPDFObjectHandle annotation, int page) {
    if (!annotation.isDictionary()) return;
    QPDFObjectHandle subtype = annotation.getKey("/Subtype");
    if (subtype.isNameAndEquals("/3D")) {
      ThreeD(annotation, page);
    } else if (subtype.isNameAndEquals("/RichMedia")) {
      RichMedia(annotation, page);
    }
  }

  void ThreeD(QPDFObjectHandle annotation, int page) {
    QPDFObjectHandle stream = annotation.getKey("/3DD");
    // A 3D reference dictionary points at the stream through its own /3DD.
    if (stream.isDictionary() && !stream.isStream()) stream = stream.getKey("/3DD");
    if (!stream.isStream()) return;
    QPDFObjectHandle type = stream.getDict().getKey("/Subtype");
    if (type.isNameAndEquals("/PRC")) {
      result_.prcPages.push_back(page);
      return;
    }
    if (!type.isNameAndEquals("/U3D")) return;
    PdfModel model;
    model.page = page;
    model.kind = "3D annotation";
    QPDFObjectHandle name = annotation.getKey("/NM");
    if (!name.isString()) name = annotation.getKey("/Contents");
    model.name = name.isString() ? name.getUTF8Value() : "3D annotation";
    ReadView(DefaultView(annotation, stream), model);
    Add(stream, model);
  }

  void RichMedia(QPDFObjectHandle annotation, int page) {
    QPDFObjectHandle content = annotation.getKey("/RichMediaContent");
    if (!content.isDictionary()) return;
    QPDFObjectHandle assets = content.getKey("/Assets");
    if (!assets.isDictionary()) return;
    QPDFObjectHandle view;
    QPDFObjectHandle settings = annotation.getKey("/RichMediaSettings");
    if (settings.isDictionary() && settings.getKey("/Activation").isDictionary())
      view = settings.getKey("/Activation").getKey("/View");
    if (!view.isDictionary()) {
      QPDFObjectHandle views = content.getKey("/Views");
      if (views.isArray() && views.getArrayNItems() > 0) view = views.getArrayItem(0);
    }
    QPDFNameTreeObjectHelper tree(assets, pdf_, false);
    for (auto& entry : tree) {
      QPDFObjectHandle spec = entry.second;
      if (!spec.isDictionary()) continue;
      QPDFFileSpecObjectHelper file(spec);
      std::string filename = file.getFilename();
      if (filename.empty()) filename = entry.first;
      QPDFObjectHandle stream = file.getEmbeddedFileStream();
      if (!stream.isStream()) continue;
      const bool prc = filename.size() > 4 && (filename.substr(filename.size() - 4) == ".prc" ||
                                               filename.substr(filename.size() - 4) == ".PRC");
      if (prc) {
        result_.prcPages.push_back(page);
        continue;
      }
      if (!IsU3DName(filename)) continue;
      PdfModel model;
      model.page = page;
      model.kind = "rich media";
      model.name = filename;
      if (view.isDictionary()) ReadView(view, model);
      Add(stream, model);
    }
  }

  void EmbeddedFiles() {
    QPDFEmbeddedFileDocumentHelper helper(pdf_);
    if (!helper.hasEmbeddedFiles()) return;
    for (auto& entry : helper.getEmbeddedFiles()) {
      std::string filename = entry.second->getFilename();
      if (filename.empty()) filename = entry.first;
      QPDFObjectHandle stream = entry.second->getEmbeddedFileStream();
      if (!stream.isStream()) continue;
      PdfModel model;
      model.page = 0;
      model.kind = "embedded file";
      model.name = filename;
      if (IsU3DName(filename)) {
        Add(stream, model);
      }
    }
  }

  void Add(QPDFObjectHandle stream, PdfModel& model) {
    // One stream shown by several annotations is one model.
    if (!seen_.insert(stream.getObjGen()).second) return;
    std::string why;
    if (!StreamBytes(stream, model.u3d, why)) {
      result_.warnings.push_back("the " + model.kind + " \"" + model.name + "\" on page " + std::to_string(model.page) +
                                 " cannot be read: " + why);
      return;
    }
    if (!StartsLikeU3D(model.u3d)) {
      result_.warnings.push_back("the " + model.kind + " \"" + model.name + "\" does not hold U3D data");
      return;
    }
    result_.models.push_back(std::move(model));
  }

 private:
  QPDF& pdf_;
  PdfScanResult& result_;
  std::set<QPDFObjGen> seen_;
};

}  // namespace

PdfScanStatus PdfFindModels(const std::string& path, PdfScanResult& result, std::string& message) {
  try {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processFile(path.c_str(), "");
    Finder finder(pdf, result);
    finder.Run();
    return PdfScanStatus::kOk;
  } catch (const QPDFExc& e) {
    message = e.getMessageDetail().empty() ? e.what() : e.getMessageDetail();
    return e.getErrorCode() == qpdf_e_password ? PdfScanStatus::kNeedsPassword : PdfScanStatus::kDamaged;
  } catch (const std::exception& e) {
    message = e.what();
    return PdfScanStatus::kDamaged;
  }
}
