#include "MeshTestZip.h"

#include <zlib.h>

namespace {

void Put(std::string& out, uint64_t value, int width) {
  for (int i = 0; i < width; ++i) out += char((value >> (8 * i)) & 0xFF);
}

std::string Deflated(const std::string& bytes) {
  z_stream stream{};
  deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, uLong(bytes.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = uInt(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
  stream.avail_out = uInt(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

}  // namespace

std::string MeshTestZip(const std::vector<MeshTestZipEntry>& entries) {
  std::string file;
  std::string directory;
  for (const MeshTestZipEntry& entry : entries) {
    const std::string data = entry.deflate ? Deflated(entry.bytes) : entry.bytes;
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(entry.bytes.data()), uInt(entry.bytes.size())));
    const uint64_t size = entry.statedSize != 0 ? entry.statedSize : entry.bytes.size();
    const bool zip64 = size > 0xFFFFFFFEu;
    const uint64_t offset = file.size();
    // Local header.
    Put(file, 0x04034b50, 4);
    Put(file, zip64 ? 45 : 20, 2);
    Put(file, 0, 2);
    Put(file, entry.deflate ? 8 : 0, 2);
    Put(file, 0, 4);  // time and date
    Put(file, crc, 4);
    Put(file, zip64 ? 0xFFFFFFFF : data.size(), 4);
    Put(file, zip64 ? 0xFFFFFFFF : size, 4);
    Put(file, entry.name.size(), 2);
    Put(file, zip64 ? 20 : 0, 2);
    file += entry.name;
    std::string extra;
    if (zip64) {
      Put(extra, 1, 2);
      Put(extra, 16, 2);
      Put(extra, size, 8);
      Put(extra, data.size(), 8);
    }
    file += extra;
    file += data;
    // Its directory record.
    Put(directory, 0x02014b50, 4);
    Put(directory, zip64 ? 45 : 20, 2);
    Put(directory, zip64 ? 45 : 20, 2);
    Put(directory, 0, 2);
    Put(directory, entry.deflate ? 8 : 0, 2);
    Put(directory, 0, 4);
    Put(directory, crc, 4);
    Put(directory, zip64 ? 0xFFFFFFFF : data.size(), 4);
    Put(directory, zip64 ? 0xFFFFFFFF : size, 4);
    Put(directory, entry.name.size(), 2);
    Put(directory, extra.size(), 2);
    Put(directory, 0, 2);   // comment
    Put(directory, 0, 2);   // disk
    Put(directory, 0, 2);   // internal attributes
    Put(directory, 0, 4);   // external attributes
    Put(directory, offset, 4);
    directory += entry.name;
    directory += extra;
  }
  const uint64_t directoryAt = file.size();
  file += directory;
  Put(file, 0x06054b50, 4);
  Put(file, 0, 4);
  Put(file, entries.size(), 2);
  Put(file, entries.size(), 2);
  Put(file, directory.size(), 4);
  Put(file, directoryAt, 4);
  Put(file, 0, 2);
  return file;
}

std::string MeshTestThreeMf() {
  const std::string types =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"model\" ContentType=\"application/vnd.ms-package.3dmanufacturing-3dmodel+xml\"/>"
      "</Types>";
  const std::string rels =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Target=\"/3D/3dmodel.model\" Id=\"rel0\" "
      "Type=\"http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel\"/></Relationships>";
  const std::string model =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<model unit=\"millimeter\" xmlns=\"http://schemas.microsoft.com/3dmanufacturing/core/2015/02\">"
      "<resources><object id=\"1\" type=\"model\"><mesh><vertices>"
      "<vertex x=\"0\" y=\"0\" z=\"0\"/><vertex x=\"1\" y=\"0\" z=\"0\"/><vertex x=\"0\" y=\"1\" z=\"0\"/>"
      "</vertices><triangles><triangle v1=\"0\" v2=\"1\" v3=\"2\"/></triangles></mesh></object></resources>"
      "<build><item objectid=\"1\"/></build></model>";
  return MeshTestZip({{"[Content_Types].xml", types}, {"_rels/.rels", rels}, {"3D/3dmodel.model", model, true}});
}
