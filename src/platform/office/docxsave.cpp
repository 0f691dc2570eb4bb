// Saving the document model as a .docx package: the parts' XML through
// pugixml, the package through libzip, atomically.
#include <zip.h>
#include <pugixml.hpp>

#include <QDateTime>
#include <QFile>
#include <array>
#include <map>
#include <sstream>

#include "office/docxdocument.h"
#include "office/officefiles.h"

namespace office {

namespace {

// The namespace names are compared as exact strings by readers of the format, so they must not be
// altered, not even by a trailing slash.
constexpr const char* kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr const char* kR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* kWp = "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
constexpr const char* kA = "http://schemas.openxmlformats.org/drawingml/2006/main";
constexpr const char* kPic = "http://schemas.openxmlformats.org/drawingml/2006/picture";
constexpr const char* kRelsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr const char* kRelBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// The relationship type of a part kind ("image", "styles", ...).
std::string RelType(const char* kind) {
  std::string type(kRelBase);
  type.append(kind);
  return type;
}

// WriteTable divides this width among its columns. It has to agree with the page width and side
// margins that Save writes into w:pgSz and w:pgMar.
constexpr int kTextWidthTwips = 8306;  // A4 (11906) less two 1800 side margins
constexpr const char* kDefaultFont = "宋体";

// One XML part being built, with the relationships its pictures need. Relationship ids count
// separately in each part, since each has its own .rels file, while drawingId points to a counter
// that Save shares among the parts. It must be set before a paragraph with a picture is written.
struct PartWriter {
  pugi::xml_document doc;
  // picture index -> relationship id in this part
  std::map<int, std::string> pictureRels;
  int* drawingId = nullptr;
  int nextRel = 1;
  // Gives the same id whenever a picture turns up again in this part, so its .rels file lists it
  // once. The "rIdImg" prefix keeps these ids apart from "rIdStyles", "rIdHeader" and "rIdFooter"
  // in the document's relationships.
  std::string RelFor(int picture) {
    auto it = pictureRels.find(picture);
    if (it != pictureRels.end()) return it->second;
    std::string id = "rIdImg" + std::to_string(nextRel++);
    pictureRels[picture] = id;
    return id;
  }
};

std::string Utf8(const QString& s) { return s.toUtf8().toStdString(); }

// Characters XML 1.0 cannot hold are left out.
QString XmlSafe(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (QChar ch : text) {
    const char16_t u = ch.unicode();
    // Tabs pass because WriteParagraph turns them into w:tab elements. Other control characters,
    // line breaks among them, are dropped; TypeText has already made paragraphs of the breaks it
    // was given. Surrogates pass as they are, so characters outside the basic plane survive.
    if (u >= 0x20 || u == u'\t') {
      if (u == 0xFFFE || u == 0xFFFF) continue;
      out += ch;
    }
  }
  return out;
}

const char* AlignmentValue(int alignment) {
  switch (alignment) {
    case 1: return "center";
    case 2: return "right";
    case 3: return "both";
    // 0 and values not known here become left alignment, so the attribute has a valid value
    // whatever SetAlignment was given.
    default: return "left";
  }
}

// The lowest byte is red, while the format wants red first, so the bytes are turned round:
// 0x0000FF gives "FF0000". Bits above the low 24 are ignored, which keeps the result at six digits
// and inside the buffer.
std::string ColourHex(unsigned colourref) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02X%02X%02X", colourref & 0xFF, (colourref >> 8) & 0xFF, (colourref >> 16) & 0xFF);
  return buf;
}

// Fills run properties for both text runs and the document defaults. The schema fixes the order of
// these children, so a new property has to go in at its proper place and not simply at the end.
void WriteFont(pugi::xml_node rPr, const DocxFont& font) {
  // The name is held in a variable since its bytes are used four times. It is set for all four
  // script classes, so that Latin and East Asian text in one run share the font.
  const std::string name = Utf8(font.name.isEmpty() ? QString::fromUtf8(kDefaultFont) : font.name);
  pugi::xml_node f = rPr.append_child("w:rFonts");
  f.append_attribute("w:ascii") = name.c_str();
  f.append_attribute("w:eastAsia") = name.c_str();
  f.append_attribute("w:hAnsi") = name.c_str();
  f.append_attribute("w:cs") = name.c_str();
  if (font.bold) rPr.append_child("w:b");
  if (font.italic) rPr.append_child("w:i");
  rPr.append_child("w:color").append_attribute("w:val") = ColourHex(font.colour).c_str();
  // Sizes are written in half points: 12 points becomes "24".
  const std::string halfPoints = std::to_string(font.size * 2);
  rPr.append_child("w:sz").append_attribute("w:val") = halfPoints.c_str();
  rPr.append_child("w:szCs").append_attribute("w:val") = halfPoints.c_str();
}

// Writes an inline drawing that refers to the image through relationship `rel`. `id` must differ
// between drawings, also across parts, and comes from the shared counter. One picture used twice
// thus gives two drawings with different ids but, in one part, the same `rel`.
void WritePicture(pugi::xml_node run, const DocxPicture& pic, const std::string& rel, int id) {
  const std::string cx = std::to_string(pic.widthEmu), cy = std::to_string(pic.heightEmu);
  const std::string sid = std::to_string(id), name = "Picture " + sid;
  pugi::xml_node inl = run.append_child("w:drawing").append_child("wp:inline");
  for (const char* d : {"distT", "distB", "distL", "distR"}) inl.append_attribute(d) = "0";
  pugi::xml_node ext = inl.append_child("wp:extent");
  ext.append_attribute("cx") = cx.c_str();
  ext.append_attribute("cy") = cy.c_str();
  pugi::xml_node docPr = inl.append_child("wp:docPr");
  docPr.append_attribute("id") = sid.c_str();
  docPr.append_attribute("name") = name.c_str();
  // The prefix "a" is resolved here by the declaration on the part's root, because the one on
  // a:graphic below covers that element and its children but not this sibling.
  inl.append_child("wp:cNvGraphicFramePr").append_child("a:graphicFrameLocks").append_attribute("noChangeAspect") = "1";
  pugi::xml_node data = inl.append_child("a:graphic");
  data.append_attribute("xmlns:a") = kA;
  data = data.append_child("a:graphicData");
  data.append_attribute("uri") = kPic;
  pugi::xml_node p = data.append_child("pic:pic");
  p.append_attribute("xmlns:pic") = kPic;
  pugi::xml_node nv = p.append_child("pic:nvPicPr");
  pugi::xml_node cNvPr = nv.append_child("pic:cNvPr");
  cNvPr.append_attribute("id") = sid.c_str();
  // This name is a label made from the drawing id. The bytes are found through r:embed below, so
  // the number may differ from that of the media file.
  cNvPr.append_attribute("name") = ("image" + sid + "." + Utf8(pic.extension)).c_str();
  nv.append_child("pic:cNvPicPr");
  pugi::xml_node fill = p.append_child("pic:blipFill");
  fill.append_child("a:blip").append_attribute("r:embed") = rel.c_str();
  fill.append_child("a:stretch").append_child("a:fillRect");
  pugi::xml_node sp = p.append_child("pic:spPr");
  pugi::xml_node xfrm = sp.append_child("a:xfrm");
  pugi::xml_node off = xfrm.append_child("a:off");
  off.append_attribute("x") = "0";
  off.append_attribute("y") = "0";
  // The size is given again for the shape itself and must match wp:extent, which is the room kept
  // for it in the line.
  pugi::xml_node aext = xfrm.append_child("a:ext");
  aext.append_attribute("cx") = cx.c_str();
  aext.append_attribute("cy") = cy.c_str();
  pugi::xml_node geom = sp.append_child("a:prstGeom");
  geom.append_attribute("prst") = "rect";
  geom.append_child("a:avLst");
}

// Writes one paragraph for the body, a cell, a header or a footer. Picture ids are handed out as
// runs are written, so the part's .rels XML can be made only after its paragraphs. An empty
// paragraph still yields a w:p, which keeps blank lines and gives an empty cell the paragraph the
// format demands.
void WriteParagraph(pugi::xml_node parent, const DocxParagraph& para, const std::vector<DocxPicture>& pictures,
                    PartWriter& part) {
  pugi::xml_node p = parent.append_child("w:p");
  // Properties must come first in their element: w:pPr before the runs, and w:rPr before a run's
  // content.
  pugi::xml_node pPr = p.append_child("w:pPr");
  pPr.append_child("w:jc").append_attribute("w:val") = AlignmentValue(para.alignment);
  for (const DocxRun& r : para.runs) {
    pugi::xml_node run = p.append_child("w:r");
    WriteFont(run.append_child("w:rPr"), r.font);
    if (r.picture >= 0) {
      WritePicture(run, pictures[static_cast<size_t>(r.picture)], part.RelFor(r.picture), ++*part.drawingId);
      continue;
    }
    // Each tab character becomes a w:tab element between the pieces. "a\tb" gives text, tab, text;
    // "\tb" splits into an empty piece and "b", so the empty one is skipped and the tab is written
    // before "b".
    const QStringList pieces = XmlSafe(r.text).split(u'\t');
    for (qsizetype i = 0; i < pieces.size(); ++i) {
      if (i > 0) run.append_child("w:tab");
      if (pieces[i].isEmpty()) continue;
      pugi::xml_node t = run.append_child("w:t");
      // Without this attribute a reader may drop spaces at the ends of the text, and words split
      // between two runs would close up.
      t.append_attribute("xml:space") = "preserve";
      t.text().set(Utf8(pieces[i]).c_str());
    }
  }
}

void WriteBorder(pugi::xml_node borders, const char* side) {
  pugi::xml_node b = borders.append_child(side);
  // Border width is in eighths of a point, so 4 is half a point.
  b.append_attribute("w:val") = "single";
  b.append_attribute("w:sz") = "4";
  b.append_attribute("w:space") = "0";
  b.append_attribute("w:color") = "auto";
}

void WriteTable(pugi::xml_node body, const DocxTable& table, const std::vector<DocxPicture>& pictures,
                PartWriter& part) {
  // Whole-number division drops the rest: three columns get 2768 twips each, 8304 of 8306. The
  // column count must not be 0, which AddTable sees to.
  const std::string colWidth = std::to_string(kTextWidthTwips / table.columns);
  pugi::xml_node tbl = body.append_child("w:tbl");
  pugi::xml_node pr = tbl.append_child("w:tblPr");
  pugi::xml_node w = pr.append_child("w:tblW");
  w.append_attribute("w:w") = "0";
  w.append_attribute("w:type") = "auto";
  pugi::xml_node borders = pr.append_child("w:tblBorders");
  // The schema fixes this order of sides, so the list is not free to be sorted another way.
  for (const char* side : {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"})
    WriteBorder(borders, side);
  pr.append_child("w:tblLayout").append_attribute("w:type") = "fixed";
  pugi::xml_node grid = tbl.append_child("w:tblGrid");
  // There must be one w:gridCol for each column, with the width that the cells repeat in w:tcW.
  // With the fixed layout these widths hold and are not fitted to the contents.
  for (int c = 0; c < table.columns; ++c) grid.append_child("w:gridCol").append_attribute("w:w") = colWidth.c_str();
  for (const auto& row : table.cells) {
    pugi::xml_node tr = tbl.append_child("w:tr");
    for (const auto& cell : row) {
      pugi::xml_node tc = tr.append_child("w:tc");
      pugi::xml_node tcW = tc.append_child("w:tcPr").append_child("w:tcW");
      tcW.append_attribute("w:w") = colWidth.c_str();
      tcW.append_attribute("w:type") = "dxa";
      for (const DocxParagraph& para : cell) WriteParagraph(tc, para, pictures, part);
    }
  }
}

// The prefixes are declared once on the root, so the elements written below can use them. The
// header and footer need the same set as the document, since they hold pictures too.
pugi::xml_node RootWithNamespaces(pugi::xml_document& doc, const char* name) {
  pugi::xml_node root = doc.append_child(name);
  root.append_attribute("xmlns:w") = kW;
  root.append_attribute("xmlns:r") = kR;
  root.append_attribute("xmlns:wp") = kWp;
  root.append_attribute("xmlns:a") = kA;
  root.append_attribute("xmlns:pic") = kPic;
  return root;
}

std::string ToXml(const pugi::xml_document& doc) {
  std::ostringstream out;
  // The declaration is written by hand to include standalone="yes", and format_no_declaration
  // stops pugixml from adding a second. Raw format adds no indentation or line breaks between
  // elements.
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
  doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
  return out.str();
}

// The relationships of one part: its pictures, plus `extra` (id, type, target).
std::string RelsXml(const PartWriter& part, const std::vector<DocxPicture>& pictures,
                    const std::vector<std::array<std::string, 3>>& extra) {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("Relationships");
  root.append_attribute("xmlns") = kRelsNs;
  auto add = [&](const std::string& id, const std::string& type, const std::string& target) {
    pugi::xml_node r = root.append_child("Relationship");
    r.append_attribute("Id") = id.c_str();
    r.append_attribute("Type") = type.c_str();
    r.append_attribute("Target") = target.c_str();
  };
  for (const auto& e : extra) add(e[0], e[1], e[2]);
  for (const auto& [index, id] : part.pictureRels) {
    // Targets are relative to the word/ folder. The name must be built just as Save names the
    // media entries: picture index 0 is "media/image1" with its extension in both places.
    add(id, RelType("image"),
        "media/image" + std::to_string(index + 1) + "." + Utf8(pictures[static_cast<size_t>(index)].extension));
  }
  return ToXml(doc);
}

std::string StylesXml() {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("w:styles");
  root.append_attribute("xmlns:w") = kW;
  pugi::xml_node rPr = root.append_child("w:docDefaults").append_child("w:rPrDefault").append_child("w:rPr");
  DocxFont font;
  font.name = QString::fromUtf8(kDefaultFont);
  WriteFont(rPr, font);
  // w:lang comes after the font properties in the schema, so it has to be appended after WriteFont
  // has run.
  pugi::xml_node lang = rPr.append_child("w:lang");
  lang.append_attribute("w:val") = "en-US";
  lang.append_attribute("w:eastAsia") = "zh-CN";
  pugi::xml_node normal = root.append_child("w:style");
  normal.append_attribute("w:type") = "paragraph";
  normal.append_attribute("w:default") = "1";
  normal.append_attribute("w:styleId") = "Normal";
  normal.append_child("w:name").append_attribute("w:val") = "Normal";
  // WriteTable names no style, so tables take this default one, which gives cells a margin of 108
  // twips at the left and right.
  pugi::xml_node table = root.append_child("w:style");
  table.append_attribute("w:type") = "table";
  table.append_attribute("w:default") = "1";
  table.append_attribute("w:styleId") = "TableNormal";
  table.append_child("w:name").append_attribute("w:val") = "Normal Table";
  pugi::xml_node mar = table.append_child("w:tblPr").append_child("w:tblCellMar");
  for (const char* side : {"w:left", "w:right"}) {
    pugi::xml_node m = mar.append_child(side);
    m.append_attribute("w:w") = "108";
    m.append_attribute("w:type") = "dxa";
  }
  return ToXml(doc);
}

// Goes by runs, not paragraphs, as a header or footer has at least one paragraph from the start.
// One that holds just blank paragraphs, or an alignment without text, counts as empty and is left
// out of the package.
bool HasContent(const std::vector<DocxParagraph>& story) {
  for (const DocxParagraph& p : story) {
    if (!p.runs.empty()) return true;
  }
  return false;
}

}  // namespace

// Builds the XML of each part, then the zip archive in memory, and hands the finished bytes to
// SaveBytesAtomically. The file at `path` is not touched before that last call, so an earlier
// failure returns false with the old file as it was. The model itself is not changed.
bool DocxDocument::Save(const QString& path, QString* error) const {
  // Counts drawings over the body, header and footer together, so their ids don't clash within the
  // document.
  int drawingId = 0;
  const bool withHeader = HasContent(header_);
  const bool withFooter = HasContent(footer_);

  PartWriter document;
  document.drawingId = &drawingId;
  pugi::xml_node body = RootWithNamespaces(document.doc, "w:document").append_child("w:body");
  for (const DocxBlock& b : body_) {
    if (b.isTable) {
      WriteTable(body, b.table, pictures_, document);
    } else {
      WriteParagraph(body, b.paragraph, pictures_, document);
    }
  }
  // The section properties must be the last child of w:body, so they are added after the blocks.
  // Inside, the header and footer references come before the page size and margins.
  pugi::xml_node sect = body.append_child("w:sectPr");
  if (withHeader) {
    pugi::xml_node h = sect.append_child("w:headerReference");
    h.append_attribute("w:type") = "default";
    // This id must match the entry in docRels below, which is added under the same condition. A
    // reference without its relationship would make the package invalid.
    h.append_attribute("r:id") = "rIdHeader";
  }
  if (withFooter) {
    pugi::xml_node f = sect.append_child("w:footerReference");
    f.append_attribute("w:type") = "default";
    f.append_attribute("r:id") = "rIdFooter";
  }
  pugi::xml_node pgSz = sect.append_child("w:pgSz");
  pgSz.append_attribute("w:w") = "11906";
  pgSz.append_attribute("w:h") = "16838";
  pugi::xml_node pgMar = sect.append_child("w:pgMar");
  // The values are twips, 1440 to the inch. The left and right margins take 3600 from the page
  // width of 11906, which leaves the 8306 of kTextWidthTwips; change them together.
  for (auto [k, v] : {std::pair{"w:top", "1440"},
                      {"w:right", "1800"},
                      {"w:bottom", "1440"},
                      {"w:left", "1800"},
                      {"w:header", "851"},
                      {"w:footer", "992"},
                      {"w:gutter", "0"}}) {
    pgMar.append_attribute(k) = v;
  }

  // Both are built even when they are empty and will be left out. With no runs they use no drawing
  // ids, so this has no effect on the rest.
  PartWriter header, footer;
  header.drawingId = footer.drawingId = &drawingId;
  pugi::xml_node hdr = RootWithNamespaces(header.doc, "w:hdr");
  for (const DocxParagraph& p : header_) WriteParagraph(hdr, p, pictures_, header);
  pugi::xml_node ftr = RootWithNamespaces(footer.doc, "w:ftr");
  for (const DocxParagraph& p : footer_) WriteParagraph(ftr, p, pictures_, footer);

  // Targets are relative to word/, where document.xml lies. The styles have no reference in the
  // document's XML and are found through this relationship alone.
  std::vector<std::array<std::string, 3>> docRels = {{"rIdStyles", RelType("styles"), "styles.xml"}};
  if (withHeader) docRels.push_back({"rIdHeader", RelType("header"), "header1.xml"});
  if (withFooter) docRels.push_back({"rIdFooter", RelType("footer"), "footer1.xml"});

  // [Content_Types].xml
  pugi::xml_document types;
  pugi::xml_node tRoot = types.append_child("Types");
  tRoot.append_attribute("xmlns") = "http://schemas.openxmlformats.org/package/2006/content-types";
  // A default gives the type for an extension, and an override replaces it for one named part. The
  // XML parts with a type of their own therefore need an override, or they would pass as plain
  // "application/xml".
  auto addDefault = [&](const char* ext, const char* type) {
    pugi::xml_node d = tRoot.append_child("Default");
    d.append_attribute("Extension") = ext;
    d.append_attribute("ContentType") = type;
  };
  auto addOverride = [&](const char* part, const char* type) {
    pugi::xml_node o = tRoot.append_child("Override");
    o.append_attribute("PartName") = part;
    o.append_attribute("ContentType") = type;
  };
  addDefault("rels", "application/vnd.openxmlformats-package.relationships+xml");
  addDefault("xml", "application/xml");
  // These are the four extensions InsertPicture can store. A new one there must be added here as
  // well, or its media entry has no content type. The temporary string lasts until the call
  // returns, and pugixml copies the value.
  for (const char* ext : {"png", "jpeg", "gif", "bmp"}) addDefault(ext, (std::string("image/") + ext).c_str());
  addOverride("/word/document.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml");
  addOverride("/word/styles.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml");
  if (withHeader)
    addOverride("/word/header1.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml");
  if (withFooter)
    addOverride("/word/footer1.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml");
  addOverride("/docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml");
  addOverride("/docProps/app.xml", "application/vnd.openxmlformats-officedocument.extended-properties+xml");

  const std::string packageRels =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
      "Target=\"word/document.xml\"/>"
      "<Relationship Id=\"rId2\" "
      "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" "
      "Target=\"docProps/core.xml\"/>"
      "<Relationship Id=\"rId3\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties\" "
      "Target=\"docProps/app.xml\"/>"
      "</Relationships>";
  // The time is in UTC, so the ISO form ends in "Z" and has the shape that the W3CDTF type asks
  // for.
  const std::string now = Utf8(QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
  const std::string core =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
      "<dc:creator>Zelk</dc:creator><dcterms:created xsi:type=\"dcterms:W3CDTF\">" +
      now + "</dcterms:created><dcterms:modified xsi:type=\"dcterms:W3CDTF\">" + now +
      "</dcterms:modified></cp:coreProperties>";
  const std::string app =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">"
      "<Application>Zelk</Application></Properties>";

  // Every part's bytes stay alive until the package is closed.
  std::vector<std::pair<std::string, std::string>> parts = {
      {"[Content_Types].xml", ToXml(types)},
      {"_rels/.rels", packageRels},
      {"docProps/core.xml", core},
      {"docProps/app.xml", app},
      {"word/document.xml", ToXml(document.doc)},
      {"word/_rels/document.xml.rels", RelsXml(document, pictures_, docRels)},
      {"word/styles.xml", StylesXml()},
  };
  // The same flags as for the references, relationships and content types decide whether the part
  // goes in, so the four stay in step. A .rels entry is added only if the part holds pictures,
  // since it would list nothing else.
  if (withHeader) {
    parts.push_back({"word/header1.xml", ToXml(header.doc)});
    if (!header.pictureRels.empty()) parts.push_back({"word/_rels/header1.xml.rels", RelsXml(header, pictures_, {})});
  }
  if (withFooter) {
    parts.push_back({"word/footer1.xml", ToXml(footer.doc)});
    if (!footer.pictureRels.empty()) parts.push_back({"word/_rels/footer1.xml.rels", RelsXml(footer, pictures_, {})});
  }

  // The package is made in memory and written as one atomic save: a save
  // that fails or is killed leaves the old document, and nothing the next
  // save does not remove.
  zip_error_t ze;
  zip_error_init(&ze);
  zip_source_t* memory = zip_source_buffer_create(nullptr, 0, 0, &ze);
  // Once opened, the archive owns the source and will free it. If opening fails the source is
  // still ours, so the failure branch below has to free it.
  zip_t* z = memory ? zip_open_from_source(memory, ZIP_TRUNCATE, &ze) : nullptr;
  zip_error_fini(&ze);
  if (!z) {
    if (memory) zip_source_free(memory);
    if (error) *error = QStringLiteral("%1: cannot create the document").arg(path);
    return false;
  }
  // The extra reference taken here must be given back by one zip_source_free on each path out of
  // the method, whether the archive was closed or discarded.
  zip_source_keep(memory);  // it outlives the archive's close, which writes it
  bool ok = true;
  auto add = [&](const std::string& name, const char* data, size_t size) {
    if (!ok) return;
    // The last argument 0 means that libzip neither copies nor frees the bytes. It reads them in
    // zip_close, so `parts` and pictures_ must stay unchanged until then.
    zip_source_t* src = zip_source_buffer(z, data, size, 0);
    if (!src || zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
      // A successful zip_file_add hands the source over to the archive. After a failed one it
      // still belongs to the caller and must be freed here.
      if (src) zip_source_free(src);
      // The first failure makes later calls return at once, so the loops below need no test of
      // their own.
      ok = false;
    }
  };
  for (const auto& [name, xml] : parts) add(name, xml.data(), xml.size());
  // Pictures are stored in the order of pictures_, numbered from 1. The relationships count on
  // this naming, so an entry can't be skipped or renumbered here alone.
  for (size_t i = 0; i < pictures_.size(); ++i) {
    add("word/media/image" + std::to_string(i + 1) + "." + Utf8(pictures_[i].extension), pictures_[i].bytes.constData(),
        static_cast<size_t>(pictures_[i].bytes.size()));
  }
  if (!ok) {
    // Discarding drops the archive and its reference to the buffer without writing. The call after
    // it gives back the reference kept above.
    zip_discard(z);
    zip_source_free(memory);
    if (error) *error = QStringLiteral("%1: cannot add a part to the document").arg(path);
    return false;
  }
  if (zip_close(z) != 0) {
    // A failed close leaves the archive open, so its error text is read first and the archive is
    // discarded after that. After a successful close `z` is gone and must not be used.
    if (error) *error = QStringLiteral("%1: %2").arg(path, QString::fromUtf8(zip_strerror(z)));
    zip_discard(z);
    zip_source_free(memory);
    return false;
  }
  QByteArray bytes;
  zip_stat_t st;
  zip_stat_init(&st);
  // The closed archive now lies in the buffer source, which is opened and read like a file. A
  // failure in one of these steps leaves `bytes` empty, as does a short read, so the single test
  // below covers them and no partial package reaches the disk.
  if (zip_source_stat(memory, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && zip_source_open(memory) == 0) {
    bytes.resize(static_cast<qsizetype>(st.size));
    const zip_int64_t got = zip_source_read(memory, bytes.data(), st.size);
    if (got != static_cast<zip_int64_t>(st.size)) bytes.clear();
    zip_source_close(memory);
  }
  zip_source_free(memory);
  if (bytes.isEmpty()) {
    if (error) *error = QStringLiteral("%1: cannot create the document").arg(path);
    return false;
  }
  return SaveBytesAtomically(path, bytes, error);
}

}  // namespace office
