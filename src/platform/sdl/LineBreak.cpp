#include "platform/sdl/LineBreak.h"

#include <algorithm>
#include <string_view>

namespace cw::sdl {

namespace {

// The line-breaking classes that matter for our texts, a subset of Unicode's.
enum class Cls {
  AL,  // letters of scripts written with spaces, Hangul among them, and other symbols
  NU,  // digits
  ID,  // ideographs and kana: a line may end between any two
  NS,  // small kana, prolonged sound mark, iteration marks, wave dashes, "・：；": never start a line
  OP,  // opening marks: never end a line
  CL,  // closing marks (and closing parentheses): never start a line
  EX,  // "!?！？": never start a line, even after a space
  IS,  // ",.:;": never start a line, even after a space
  SY,  // "/"
  QU,  // quotation marks that face neither way (' ")
  Pi,  // opening quotation marks (“ ‘ « ‹)
  Pf,  // closing quotation marks (” ’ » ›)
  GL,  // no-break spaces and the word joiner: glue both sides
  SP,  // spaces
  BA,  // en dash, hyphen: break after, not before
  HY,  // hyphen-minus
  B2,  // em dash: break on either side
  IN,  // ellipsis: never starts a line
  PR,  // prefixes of numbers: + − $ £ € ¥
  PO,  // suffixes of numbers: % ‰ °
};

bool In(char32_t c, std::u32string_view set) { return set.find(c) != std::u32string_view::npos; }

bool IsWaveDash(char32_t c) { return c == U'～' || c == U'〜'; }

Cls ClassOf(char32_t c) {
  if (c == U' ' || c == U'\t' || c == U'\x3000') return Cls::SP;
  if (c >= U'0' && c <= U'9') return Cls::NU;
  if (In(c, U"\u00A0\u202F\u2007\u2060\uFEFF")) return Cls::GL;
  if (In(c, U"([{\u00BF\u00A1\u201E\u201A（［｛「『【〔〈《〖〘〚｟｢〝")) return Cls::OP;
  if (In(c, U")]}）］｝」』】〕〉》〗〙〛｠｣〞〟、。，．｡､")) return Cls::CL;
  if (In(c, U"!?！？")) return Cls::EX;
  if (In(c, U",.:;")) return Cls::IS;
  if (c == U'/') return Cls::SY;
  if (In(c, U"\"'")) return Cls::QU;
  if (In(c, U"\u201C\u2018\u00AB\u2039\u201B\u201F")) return Cls::Pi;
  if (In(c, U"\u201D\u2019\u00BB\u203A")) return Cls::Pf;
  if (In(c, U"\u2013\u2010\u00AD")) return Cls::BA;
  if (c == U'-') return Cls::HY;
  if (c == U'\u2014') return Cls::B2;
  if (In(c, U"\u2026\u2025")) return Cls::IN;
  if (In(c, U"+\u2212$\u00A3\u20AC\u00A5\uFFE5\uFFE1")) return Cls::PR;
  if (In(c, U"%\u2030\u00B0\u2103\uFF05")) return Cls::PO;
  if (IsWaveDash(c) || In(c, U"ーｰ々〻ゝゞヽヾ・･：；‼⁇⁈⁉゛゜") ||
      In(c, U"ぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶｧｨｩｪｫｬｭｮｯ") || (c >= 0x31F0 && c <= 0x31FF)) {
    return Cls::NS;
  }
  // Ideographs, kana, CJK symbols and full-width forms.
  if ((c >= 0x2E80 && c <= 0x2FFF) || (c >= 0x3000 && c <= 0x312F) || (c >= 0x3190 && c <= 0x31FF) ||
      (c >= 0x3200 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
      (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF)) {
    return Cls::ID;
  }
  return Cls::AL;
}

// Wide and half-width East Asian characters: quotation marks break from them, not from others.
bool IsEastAsian(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
         (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
         (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFD);
}

struct Unit {
  char32_t code;
  Cls cls;
  std::size_t at;  // byte offset
};

// Ideographs, kana and their full-width marks; not Hangul, which is written with spaces.
bool BreaksAnywhere(const Unit& u) { return u.cls == Cls::ID || (u.cls != Cls::AL && IsEastAsian(u.code)); }

bool IsQuote(Cls c) { return c == Cls::QU || c == Cls::Pi || c == Cls::Pf; }

// May a line start at units[i], the last character before it that is not a space being units[j]?
bool MayBreak(const std::vector<Unit>& units, std::size_t j, std::size_t i) {
  const Unit& a = units[j];
  const Unit& b = units[i];
  const bool spaces = j + 1 < i;
  const auto clsAt = [&](std::size_t k) { return k < units.size() ? units[k].cls : Cls::SP; };
  // Glue, and marks that hold even across spaces: "mur !", "Pas : 4", "¿ Qué", "« mot »".
  if (!spaces && (a.cls == Cls::GL || b.cls == Cls::GL)) return false;
  if (b.cls == Cls::CL || b.cls == Cls::EX || b.cls == Cls::IS || b.cls == Cls::SY) return false;
  if (a.cls == Cls::OP) return false;
  if (a.cls == Cls::Pi) {
    const Cls before = j == 0 ? Cls::SP : units[j - 1].cls;
    if (before == Cls::SP || before == Cls::OP || before == Cls::GL || IsQuote(before)) return false;
  }
  if (b.cls == Cls::Pf) {
    const Cls after = clsAt(i + 1);
    if (after == Cls::SP || after == Cls::GL || after == Cls::CL || after == Cls::EX || after == Cls::IS ||
        after == Cls::SY || IsQuote(after)) {
      return false;
    }
  }
  if (a.cls == Cls::CL && b.cls == Cls::NS) return false;
  if (a.cls == Cls::B2 && b.cls == Cls::B2) return false;
  if (spaces) return true;
  // Quotation marks hold to their text; between Chinese or Japanese characters an opening one may
  // start a line and a closing one end it.
  if (IsQuote(b.cls)) {
    if (b.cls != Cls::Pi) return false;
    if (!IsEastAsian(a.code) || i + 1 >= units.size() || !IsEastAsian(units[i + 1].code)) return false;
  }
  if (IsQuote(a.cls)) {
    if (a.cls != Cls::Pf) return false;
    if (!IsEastAsian(b.code) || j == 0 || !IsEastAsian(units[j - 1].code)) return false;
  }
  if (b.cls == Cls::NS || b.cls == Cls::BA || b.cls == Cls::HY || b.cls == Cls::IN) return false;
  // Numbers keep their signs and ranges: "-3", "+20", "50%", "1～3".
  if ((b.cls == Cls::PO || b.cls == Cls::PR) && (a.cls == Cls::NU || a.cls == Cls::CL || a.cls == Cls::AL)) {
    return false;
  }
  if ((a.cls == Cls::PO || a.cls == Cls::PR) && (b.cls == Cls::NU || b.cls == Cls::OP || b.cls == Cls::AL)) {
    return false;
  }
  if (IsWaveDash(a.code) && b.cls == Cls::NU) return false;
  if (a.cls == Cls::HY && b.cls == Cls::NU) return false;
  // Scripts written with spaces, Korean among them, break only at spaces, dashes and hyphens
  // aside ("dual-|use"); Chinese and Japanese between any two characters.
  if (!BreaksAnywhere(a) && !BreaksAnywhere(b)) {
    return ((a.cls == Cls::HY || a.cls == Cls::BA || a.cls == Cls::B2) && b.cls == Cls::AL) || b.cls == Cls::B2;
  }
  return true;
}

}  // namespace

DecodedChar DecodeUtf8(std::string_view s, std::size_t at) {
  const auto lead = static_cast<unsigned char>(s[at]);
  std::size_t length = 1;
  char32_t cp = lead;
  if (lead >= 0xF0 && lead < 0xF8) {
    length = 4;
    cp = lead & 0x07U;
  } else if (lead >= 0xE0) {
    length = lead < 0xF0 ? 3 : 1;
    cp = lead & 0x0FU;
  } else if (lead >= 0xC0) {
    length = 2;
    cp = lead & 0x1FU;
  }
  if (length == 1 || at + length > s.size()) return {lead, 1};
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(s[at + i]);
    if ((next & 0xC0U) != 0x80U) return {lead, 1};
    cp = (cp << 6U) | (next & 0x3FU);
  }
  return {cp, length};
}

bool IsBreakingSpace(char32_t c) { return ClassOf(c) == Cls::SP; }

std::vector<std::size_t> LineBreakOpportunities(std::string_view paragraph) {
  std::vector<Unit> units;
  for (std::size_t at = 0; at < paragraph.size();) {
    const DecodedChar c = DecodeUtf8(paragraph, at);
    units.push_back({c.code, ClassOf(c.code), at});
    at += c.length;
  }
  std::vector<std::size_t> breaks;
  std::size_t last = units.size();  // the last character that is not a space; none yet
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (units[i].cls == Cls::SP) continue;
    if (last < units.size() && MayBreak(units, last, i)) breaks.push_back(units[i].at);
    last = i;
  }
  return breaks;
}

}  // namespace cw::sdl
