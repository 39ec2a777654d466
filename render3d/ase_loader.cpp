// The ASE loader: the mesh file read, parsed into the object's lists and checked.
//
// The loader reads a subset of the ASE text format: keywords are found by scanning
// whitespace-separated tokens (at most 127 characters each; a token only has to begin with the
// keyword), a count follows its keyword in C "%i" form, and each list has one line per entry
// (at most 127 characters are parsed; the rest of a longer line is skipped). The file is outside
// input: an impossible count leaves an empty mesh, and an entry line naming an index outside its
// list is ignored with a warning, so nothing later reads or writes outside an array.
#include "render3d/object3d.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/read_file.h"
#include "platform/win32.h"

namespace {

constexpr int TOKEN_SIZE = 128;  // token and line buffers: 127 characters and the terminator

// A cursor over the file's bytes with the scanning rules of the format.
struct AseReader {
  const char* p;
  const char* end;
  char token[TOKEN_SIZE] = {};
  bool haveToken = false;

  static bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

  bool NextToken() {
    while (p < end && IsSpace(*p)) ++p;
    if (p == end) return false;
    int n = 0;
    while (p < end && !IsSpace(*p) && n < TOKEN_SIZE - 1) token[n++] = *p++;
    token[n] = '\0';
    haveToken = true;
    return true;
  }

  // Tests the token read last, then reads on until a token begins with the keyword; false at
  // the end of the file.
  bool Scan(const char* keyword) {
    const size_t length = std::strlen(keyword);
    if (haveToken && std::strncmp(token, keyword, length) == 0) return true;
    while (NextToken())
      if (std::strncmp(token, keyword, length) == 0) return true;
    haveToken = false;
    return false;
  }

  // A number in C "%i" form: decimal, octal with a leading 0, hexadecimal with 0x.
  bool ReadCount(long long* value) {
    while (p < end && IsSpace(*p)) ++p;
    char digits[64];
    int n = 0;
    while (p + n < end && !IsSpace(p[n]) && n < 63) {
      digits[n] = p[n];
      ++n;
    }
    digits[n] = '\0';
    char* stop = nullptr;
    *value = std::strtoll(digits, &stop, 0);
    if (stop == digits) return false;
    p += stop - digits;
    return true;
  }

  void SkipLine() {
    while (p < end && *p != '\n') ++p;
    if (p < end) ++p;
  }

  // One entry line: its first 127 characters; false at the end of the file.
  bool ReadLine(char* line) {
    if (p == end) return false;
    int n = 0;
    while (p < end && *p != '\n') {
      if (n < TOKEN_SIZE - 1) line[n++] = *p;
      ++p;
    }
    if (p < end) ++p;
    line[n] = '\0';
    return true;
  }
};

// trunc(v) AND 0xFF for a texture coordinate; values no int can hold (and NaN) give 0.
int WrapTexel(float v) {
  if (!(std::fabs(v) < 2147483520.0f)) return 0;
  return static_cast<int>(v) & 0xFF;
}

// The shortest line each list can use, newline included: a word, the index and the numbers
// one character each ("x 0 0 0 0" for a vertex, "x 0: A: 0 B: 0 C: 0" for a face). A count
// above what the rest of the file can hold in such lines is impossible, so the buffers a mesh
// costs (about 6 KB per face, for the pipeline's worst case) stay in proportion to its bytes:
// a 131 KB file of blank lines cannot claim 131072 faces (1.1 GB).
constexpr long long MIN_VERTEX_LINE = 10;
constexpr long long MIN_FACE_LINE = 20;
constexpr long long MIN_TEXTURE_LINE = 10;

// Reads the count after a keyword. A missing keyword gives 0 entries; a count that is not a
// number, negative, above the limit or above what the bytes after it can hold is refused with
// the reason.
enum class CountResult { OK, MISSING, IMPOSSIBLE };

CountResult ReadListCount(AseReader& in, const char* keyword, long long limit, long long minLine, int* count,
                          std::string* reason) {
  *count = 0;
  if (!in.Scan(keyword)) return CountResult::MISSING;
  long long value = 0;
  char text[200];
  if (!in.ReadCount(&value)) {
    std::snprintf(text, sizeof text, "%s is not followed by a number", keyword);
    *reason = text;
    return CountResult::IMPOSSIBLE;
  }
  const long long bytesLeft = in.end - in.p;
  if (value < 0 || value > limit) {
    std::snprintf(text, sizeof text, "%s %lld is impossible (limit %lld)", keyword, value, limit);
    *reason = text;
    return CountResult::IMPOSSIBLE;
  }
  if (value > bytesLeft / minLine) {
    std::snprintf(text, sizeof text, "%s %lld is more than the %lld bytes after it can hold (at most %lld lines of %lld bytes)",
                  keyword, value, bytesLeft, bytesLeft / minLine, minLine);
    *reason = text;
    return CountResult::IMPOSSIBLE;
  }
  *count = static_cast<int>(value);
  return CountResult::OK;
}

// Each list: the rest of its keyword's line, then one line per entry, handed to entry(i, line)
// until count lines or the end of the file.
template <typename Entry>
void ReadEntryLines(AseReader& in, int count, Entry entry) {
  char line[TOKEN_SIZE];
  in.SkipLine();
  for (int i = 0; i < count; ++i) {
    if (!in.ReadLine(line)) break;
    entry(i, line);
  }
}

// The index after a line's first word, when it is one of the count entries of its list (a
// `what`); otherwise false, with a warning that the line is ignored.
bool LineIndex(const char* line, int count, const char* name, const char* what, int* k) {
  char word[TOKEN_SIZE];
  if (std::sscanf(line, "%127s %i", word, k) == 2 && *k >= 0 && *k < count) return true;
  std::fprintf(stderr, "%s: %s line \"%s\" names no %s of the %d; ignored\n", name, what, line, what, count);
  return false;
}

void ReadVertexList(AseReader& in, Object3D& o, const char* name) {
  ReadEntryLines(in, o.vertexCount, [&](int i, const char* line) {
    o.vertices[i].w = 1.0f;
    int k = 0;
    if (!LineIndex(line, o.vertexCount, name, "vertex", &k)) return;
    char word[TOKEN_SIZE];
    Vector3& v = o.vertices[k];
    std::sscanf(line, "%127s %i %f %f %f", word, &k, &v.x, &v.y, &v.z);
  });
}

void ReadFaceList(AseReader& in, Object3D& o, const char* name) {
  ReadEntryLines(in, o.faceCount, [&](int, const char* line) {
    int k = 0;
    if (!LineIndex(line, o.faceCount, name, "face", &k)) return;
    char word[TOKEN_SIZE];
    MeshFace& f = o.faces[k];
    int a = f.a, b = f.b, c = f.c, ab = f.ab, bc = f.bc, ca = f.ca;
    std::sscanf(line, "%127s %i:    A: %i B: %i C: %i AB: %i BC: %i CA: %i", word, &k, &a, &b, &c, &ab, &bc, &ca);
    // Corner indices keep their low 16 bits, edge flags their low 8.
    const uint16_t a16 = static_cast<uint16_t>(a), b16 = static_cast<uint16_t>(b), c16 = static_cast<uint16_t>(c);
    if (a16 >= o.vertexCount || b16 >= o.vertexCount || c16 >= o.vertexCount) {
      std::fprintf(stderr, "%s: face line \"%s\" names a vertex outside the %d; ignored\n", name, line,
                   o.vertexCount);
      return;
    }
    f.a = a16;
    f.b = b16;
    f.c = c16;
    f.ab = static_cast<uint8_t>(ab);
    f.bc = static_cast<uint8_t>(bc);
    f.ca = static_cast<uint8_t>(ca);
  });
}

// Texture vertices and texture faces are stored in file order; the index on a line is ignored.
void ReadTextureVertexList(AseReader& in, Object3D& o) {
  ReadEntryLines(in, o.textureVertexCount, [&](int i, const char* line) {
    char word[TOKEN_SIZE];
    int k = 0;
    TextureVertex& t = o.textureVertices[i];
    std::sscanf(line, "%127s %i %f %f %f", word, &k, &t.u, &t.v, &t.w);
  });
}

void ReadTextureFaceList(AseReader& in, Object3D& o, const char* name) {
  ReadEntryLines(in, o.textureFaceCount, [&](int i, const char* line) {
    if (i >= o.faceCount) {
      std::fprintf(stderr, "%s: texture face line \"%s\" is past the %d faces; ignored\n", name, line, o.faceCount);
      return;
    }
    char word[TOKEN_SIZE];
    MeshFace& f = o.faces[i];
    int k = 0, ta = f.ta, tb = f.tb, tc = f.tc;
    std::sscanf(line, "%127s %i %i %i %i", word, &k, &ta, &tb, &tc);
    const int n = o.textureVertexCount;
    if (ta < 0 || ta >= n || tb < 0 || tb >= n || tc < 0 || tc >= n) {
      std::fprintf(stderr, "%s: texture face line \"%s\" names a texture vertex outside the %d; ignored\n", name,
                   line, n);
      return;
    }
    f.ta = ta;
    f.tb = tb;
    f.tc = tc;
  });
}

// u, v in 0..1 become 0..255 by trunc(u * 255) AND 0xFF: 1.0 gives 255, 1.2 wraps to 50, -0.1 to 231.
void DeriveTextureCoordinates(Object3D& o) {
  if (o.textureVertexCount == 0) return;  // every face keeps 0
  const TextureVertex* t = o.textureVertices.data();
  for (MeshFace& f : o.faces) {
    f.texU0 = WrapTexel(t[f.ta].u * 255);
    f.texV0 = WrapTexel(t[f.ta].v * 255);
    f.texU1 = WrapTexel(t[f.tb].u * 255);
    f.texV1 = WrapTexel(t[f.tb].v * 255);
    f.texU2 = WrapTexel(t[f.tc].u * 255);
    f.texV2 = WrapTexel(t[f.tc].v * 255);
  }
}

// Reads the sections in file order; false with the reason when a count is impossible.
bool ParseSections(AseReader& in, Object3D& o, const char* name, std::string* reason) {
  if (ReadListCount(in, "*MESH_NUMVERTEX", MAX_MESH_VERTICES, MIN_VERTEX_LINE, &o.vertexCount, reason) ==
      CountResult::IMPOSSIBLE)
    return false;
  o.vertices.assign(static_cast<size_t>(o.vertexCount), Vector3());
  o.viewVertices.assign(static_cast<size_t>(o.vertexCount), Vector3());

  if (ReadListCount(in, "*MESH_NUMFACES", MAX_MESH_FACES, MIN_FACE_LINE, &o.faceCount, reason) ==
      CountResult::IMPOSSIBLE)
    return false;
  if (o.faceCount > 0 && o.vertexCount == 0) {
    *reason = std::to_string(o.faceCount) + " faces but no vertices";
    return false;
  }
  o.faces.assign(static_cast<size_t>(o.faceCount), MeshFace());

  if (in.Scan("*MESH_VERTEX_LIST")) ReadVertexList(in, o, name);
  if (in.Scan("*MESH_FACE_LIST")) ReadFaceList(in, o, name);

  if (o.useTexture) {
    if (ReadListCount(in, "*MESH_NUMTVERTEX", MAX_MESH_VERTICES, MIN_TEXTURE_LINE, &o.textureVertexCount, reason) ==
        CountResult::IMPOSSIBLE)
      return false;
    o.textureVertices.assign(static_cast<size_t>(o.textureVertexCount), TextureVertex());
    if (in.Scan("*MESH_TVERTLIST")) ReadTextureVertexList(in, o);
    if (ReadListCount(in, "*MESH_NUMTVFACES", MAX_MESH_FACES, MIN_TEXTURE_LINE, &o.textureFaceCount, reason) ==
        CountResult::IMPOSSIBLE)
      return false;
    if (in.Scan("*MESH_TFACELIST")) ReadTextureFaceList(in, o, name);
  }
  return true;
}

}  // namespace

void Object3D::LoadAse(const char* path) {
  std::vector<uint8_t> bytes;
  std::string reason;
  if (!ReadWholeFile(path, MAX_MESH_FILE_BYTES, &bytes, &reason)) {
    // The loader reports an unreadable mesh itself, through the window system's message box
    // (platform/), and the show goes on with an empty mesh: the one report of a lower layer
    // that the start-up does not decide. The cause goes to stderr beside it.
    MessageBoxA(nullptr, "The ASE file could not be opened!", "ERROR", MB_OK);
    std::fprintf(stderr, "%s: %s\n", path, reason.c_str());
    (void)ParseAse("", 0, path);  // no bytes: the empty mesh, refused as such
    return;
  }
  if (!ParseAse(reinterpret_cast<const char*>(bytes.data()), bytes.size(), path, &reason))
    std::fprintf(stderr, "%s: %s; the show goes on without the 3D object\n", path, reason.c_str());
}

bool Object3D::ParseAse(const char* text, size_t size, const char* name, std::string* reason) {
  std::string why;
  holdTransform = 1;
  ClearMesh();
  AseReader in{text, text + size};
  bool loaded = ParseSections(in, *this, name, &why);
  if (!loaded) ClearMesh();  // an impossible count keeps nothing
  if (loaded && faceCount == 0) {
    why = "holds no faces";
    loaded = false;
  }
  if (useTexture) DeriveTextureCoordinates(*this);
  cullMode = 0;
  AllocateFrameBuffers();
  lightDirection.Set(0.0f, 0.0f, -1.0f);
  lightDirection.Normalize();
  if (reason != nullptr) *reason = why;
  return loaded;
}
