/*
 * Saves the painted textures to one binary file and loads them back. The file holds an 8-byte mark
 * and a count, then for each texture its name length, name, width, height and raw RGBA bytes, with
 * the numbers as 32-bit words. Writer and reader must change together. The reader gathers the
 * pictures in a local map and hands it to SetBakedTextures only after the checks pass, so a
 * refused pack leaves the textures in use as they were.
 */
#include "presentation/TexturePack.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <set>
#include <unordered_map>
#include <vector>

#include "presentation/Art.h"
#include "presentation/TexturePackStore.h"

namespace cw::art {

namespace {

constexpr char kMagic[8] = {'C', 'W', 'T', 'X', 'P', 'K', '0', '1'};

// Lowest byte first, whatever the machine's own order: 258 is stored as 2, 1, 0, 0. Reader::Word
// undoes exactly this.
void Put(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFFU));
}

// Reads the pack's words and runs in place; past the end it only records that it ran out.
struct Reader {
  const std::vector<char>& bytes;
  std::size_t at = 0;
  bool ok = true;
  // Once a read runs out, ok stays false, so a caller may read several fields and check once.
  bool Has(std::size_t n) {
    ok = ok && at + n <= bytes.size();
    return ok;
  }
  std::uint32_t Word() {
    if (!Has(4)) return 0;
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    at += 4;
    return v;
  }
  // The pointer leads into bytes, has no terminating zero and is good only while that vector lives
  // unchanged.
  const char* Take(std::size_t n) {
    if (!Has(n)) return nullptr;
    const char* p = bytes.data() + at;
    at += n;
    return p;
  }
};

}  // namespace

bool WriteTexturePack(const std::string& path, std::string& error) {
  std::string out(kMagic, sizeof kMagic);
  const std::vector<std::string>& names = TextureNames();
  Put(out, static_cast<std::uint32_t>(names.size()));
  for (const std::string& name : names) {
    const auto image = BuildTexture(name);
    if (!image) {
      error = "texture \"" + name + "\" cannot be painted";
      return false;
    }
    Put(out, static_cast<std::uint32_t>(name.size()));
    out += name;
    Put(out, static_cast<std::uint32_t>(image->width));
    Put(out, static_cast<std::uint32_t>(image->height));
    out.append(reinterpret_cast<const char*>(image->rgba.data()), image->rgba.size());
  }
  const std::string partial = path + ".part";
  {
    std::ofstream file(partial, std::ios::binary | std::ios::trunc);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    if (!file) {
      error = "cannot write " + partial;
      return false;
    }
  }
  // Whole or not at all: a build stopped half way leaves the old pack.
  if (std::rename(partial.c_str(), path.c_str()) != 0) {
    error = "cannot move " + partial + " to " + path;
    return false;
  }
  return true;
}

bool UseTexturePack(const std::string& path, std::string& why) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) {
    why = "no texture pack at " + path;
    return false;
  }
  // The file was opened at its end, so the position is its size; a failed tellg gives -1, which
  // counts as empty and is refused below.
  std::vector<char> bytes(static_cast<std::size_t>(std::max<std::streamoff>(file.tellg(), 0)));
  file.seekg(0);
  file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file || bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
    why = path + " is not a texture pack";
    return false;
  }
  Reader r{bytes, sizeof kMagic};
  const std::uint32_t count = r.Word();
  std::unordered_map<std::string, Image> images;
  for (std::uint32_t i = 0; i < count && r.ok; ++i) {
    const std::uint32_t length = r.Word();
    const char* name = r.Take(length);
    Image image;
    image.width = static_cast<int>(r.Word());
    image.height = static_cast<int>(r.Word());
    // Must come before name or the sizes are used, since a failed read yields null or 0. The limit
    // caps one picture at 4096 * 4096 * 4 bytes, 64 MiB.
    if (!r.ok || image.width <= 0 || image.height <= 0 || image.width > 4096 || image.height > 4096) {
      r.ok = false;
      break;
    }
    const std::size_t size = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4;
    const char* pixels = r.Take(size);
    if (pixels == nullptr) break;
    image.rgba.assign(reinterpret_cast<const std::uint8_t*>(pixels),
                      reinterpret_cast<const std::uint8_t*>(pixels) + size);
    images.emplace(std::string(name, length), std::move(image));
  }
  // Bytes left over after the last picture are refused just as missing ones are.
  if (!r.ok || r.at != bytes.size()) {
    why = path + " is cut short or damaged";
    return false;
  }
  // Another version's pack would show other pictures: only one of exactly these names is used.
  const std::vector<std::string>& names = TextureNames();
  // Equal counts with every name found leave no room for extra textures.
  bool same = images.size() == names.size();
  for (std::size_t i = 0; i < names.size() && same; ++i) same = images.contains(names[i]);
  if (!same) {
    why = path + " holds other textures than this program paints";
    return false;
  }
  SetBakedTextures(std::move(images));
  return true;
}

}  // namespace cw::art
