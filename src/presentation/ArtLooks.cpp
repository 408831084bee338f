// How each model's surface is drawn, and how each effect's particles fly.

#include <string>
#include <utility>
#include <vector>

#include "presentation/Art.h"

namespace cw::art {

namespace {

// Keeps two tables keyed by name, surface materials for models and particle styles for effects,
// each built on first use and only read afterwards. Small helpers set the fields a look needs and
// leave the others at the struct's defaults. FindMaterial and FindParticleStyle scan their table
// for an exact name and return a copy, or nullopt for an unknown name, so callers can adjust the
// result without touching the table. The two name lists are copied from the same tables, so a new
// entry appears in both lookup and listing.
Material Textured(std::string texture, Blend blend = Blend::Opaque, float alpha = 1.0F) {
  Material m;
  m.texture = std::move(texture);
  m.blend = blend;
  m.tint.a = alpha;
  return m;
}

// Names no texture, for models whose colours are baked into their vertices.
Material Colours(float emissive = 0.0F) {
  Material m;
  m.emissive = emissive;
  return m;
}

// Unlike the other two helpers it has no defaults, because its users differ on each value: the
// torch and the burning web pass lit as false, the ghosts and the web pass true.
Material Glowing(glm::vec4 tint, Blend blend, float emissive, bool lit) {
  Material m;
  m.tint = tint;
  m.blend = blend;
  m.emissive = emissive;
  m.lit = lit;
  return m;
}

// Entries keep the order they are added in, and MaterialNames lists them in that order. Keys must
// be unique, since lookup stops at the first match and would never reach a second entry of the
// same name.
std::vector<std::pair<std::string, Material>> MakeMaterials() {
  std::vector<std::pair<std::string, Material>> list;
  auto add = [&](std::string name, Material m) { list.emplace_back(std::move(name), std::move(m)); };
  for (int i = 0; i < 3; ++i) {
    const std::string floor = "floor_" + std::to_string(i);
    add(floor, Textured(floor));
    add(floor + "_low", Textured(floor + "_low"));
  }
  // A trap's floor is an ordinary floor, or the trap would give itself away.
  add("floor_trap", Textured("floor_1"));
  // The low version needs the same disguise, so it borrows floor_1_low.
  add("floor_trap_low", Textured("floor_1_low"));
  add("wall", Textured("wall"));
  add("wall_low", Textured("wall_low"));
  // Walls in front of the hero fade so the hero stays in sight.
  add("wall_transparent", Textured("wall", Blend::Alpha, 0.3F));
  // Uses the same 0.3 alpha as the full version, so a faded wall is equally see-through at both
  // detail levels.
  add("wall_transparent_low", Textured("wall_low", Blend::Alpha, 0.3F));
  add("torch", Glowing(glm::vec4(1.0F), Blend::Opaque, 1.0F, false));
  add("decor", Colours());
  Material fog = Textured("fog", Blend::Alpha);
  // Assigning the whole tint also replaces the alpha of 1.0 that Textured has just set, leaving
  // 0.55.
  fog.tint = {0.26F, 0.29F, 0.36F, 0.55F};  // a thin drifting mist; the unknown is each tile's own fog
  fog.lit = false;
  add("fog", fog);
  // Keys and textures are numbered 0 to 15 by the value of clear. Only number 0 is drawn opaque; 1
  // to 15 blend with what lies beneath them.
  for (int clear = 0; clear < 16; ++clear) {
    Material fogTile = Textured("fog_tile_" + std::to_string(clear), clear == 0 ? Blend::Opaque : Blend::Alpha);
    fogTile.lit = false;
    add("fog_tile_" + std::to_string(clear), fogTile);
  }
  // Kilts, cloaks and blades are open surfaces: seen from behind, they must not vanish.
  Material figure = Colours(0.08F);
  figure.twoSided = true;
  add("hero", figure);
  add("prop", figure);
  // Pale and glowing, nearly solid: it must stand out of the dark as the one thing that hunts.
  add("ghost", Glowing({0.78F, 0.88F, 1.0F, 0.88F}, Blend::Alpha, 0.65F, true));
  // Awake, the tint turns from pale blue to pale red, while opacity rises from 0.88 to 0.92 and
  // glow from 0.65 to 0.7.
  add("ghost_awake", Glowing({1.0F, 0.86F, 0.86F, 0.92F}, Blend::Alpha, 0.7F, true));
  add("treasure", Colours(0.15F));
  add("treasure_lair", Colours(0.2F));
  add("start_spot", Colours(0.6F));
  for (const char* low : {"", "_low"}) {
    // The std::string is needed here, as two plain character pointers cannot be joined with +.
    add(std::string("trap_pikes") + low, Colours());
    add(std::string("trap_web") + low, Glowing({0.95F, 0.95F, 0.97F, 0.85F}, Blend::Alpha, 0.15F, true));
    add(std::string("trap_poison") + low, Colours(0.1F));
    add(std::string("trap_portal") + low, Colours(0.8F));
  }
  add("web_fire", Glowing(glm::vec4(1.0F), Blend::Additive, 1.0F, false));
  for (const char* pickup : {"pickup_potion", "pickup_torch", "pickup_antidote", "pickup_scroll", "pickup_coins"}) {
    add(pickup, Colours(0.45F));  // they glow a little: things to take, seen across a dark room
    add(std::string(pickup) + "_low", Colours(0.45F));
  }
  return list;
}

// A function-local static is built on the first call, once even if several threads arrive
// together, so it does not depend on the start-up order of other globals. The reference stays
// valid until the program ends.
const std::vector<std::pair<std::string, Material>>& Materials() {
  static const auto list = MakeMaterials();
  return list;
}

struct StyleEntry {
  std::string name;
  ParticleStyle style;
};

// Six floats stand in a row after count, so two swapped values still compile; check the order when
// editing a style. The loop and inward flags are not set here, but at the end of MakeStyles.
ParticleStyle Burst(int count, float lifetime, float speed, float spread, float gravity, float size, float endSize,
                    glm::vec4 start, glm::vec4 end, glm::vec3 offset, float radius, Blend blend = Blend::Additive) {
  ParticleStyle s;
  s.count = count;
  s.lifetime = lifetime;
  s.speed = speed;
  s.spread = spread;
  s.gravity = gravity;
  s.size = size;
  s.endSize = endSize;
  s.startColor = start;
  s.endColor = end;
  s.offset = offset;
  s.radius = radius;
  s.blend = blend;
  return s;
}

// Positive gravity pulls particles down (coins at 5.0), negative lets them rise (flames at -0.6).
// Additive blending can only brighten, so the dark looks, blood, the thief's smoke and wall dust,
// ask for Alpha instead. End colours fade to alpha 0 except for coins (0.2) and poison darts
// (0.6).
std::vector<StyleEntry> MakeStyles() {
  const glm::vec3 body(0.0F, 0.25F, 0.0F);  // round a hero's chest
  std::vector<StyleEntry> list = {
      {"effect_blood", Burst(16, 0.7F, 1.2F, 0.8F, 3.0F, 0.05F, 0.03F, {0.55F, 0.03F, 0.03F, 1.0F},
                             {0.3F, 0.0F, 0.0F, 0.0F}, body, 0.05F, Blend::Alpha)},
      {"effect_poison", Burst(18, 1.1F, 0.35F, 0.35F, -0.3F, 0.05F, 0.08F, {0.45F, 1.0F, 0.3F, 0.9F},
                              {0.2F, 0.6F, 0.1F, 0.0F}, {0.0F, 0.12F, 0.0F}, 0.14F)},
      {"effect_buff", Burst(24, 1.0F, 0.5F, 0.4F, -0.4F, 0.05F, 0.015F, {1.0F, 0.85F, 0.35F, 1.0F},
                            {1.0F, 0.6F, 0.1F, 0.0F}, {0.0F, 0.1F, 0.0F}, 0.16F)},
      {"effect_knight", Burst(22, 0.45F, 1.8F, 1.0F, 2.0F, 0.04F, 0.01F, {1.0F, 1.0F, 1.0F, 1.0F},
                              {0.7F, 0.8F, 1.0F, 0.0F}, body, 0.06F)},
      {"effect_mage", Burst(28, 0.9F, 0.7F, 0.9F, -0.6F, 0.07F, 0.02F, {0.55F, 0.45F, 1.0F, 1.0F},
                            {0.3F, 0.6F, 1.0F, 0.0F}, body, 0.18F)},
      {"effect_ranger", Burst(20, 0.8F, 1.1F, 1.0F, 0.8F, 0.05F, 0.03F, {0.45F, 0.9F, 0.3F, 1.0F},
                              {0.3F, 0.6F, 0.15F, 0.0F}, body, 0.08F)},
      {"effect_thief", Burst(18, 0.9F, 0.35F, 1.0F, -0.2F, 0.1F, 0.22F, {0.35F, 0.18F, 0.45F, 0.75F},
                             {0.2F, 0.1F, 0.3F, 0.0F}, {0.0F, 0.2F, 0.0F}, 0.12F, Blend::Alpha)},
      {"effect_sense", Burst(24, 0.9F, 0.6F, 1.0F, 0.0F, 0.045F, 0.02F, {0.8F, 0.85F, 1.0F, 0.9F},
                             {0.6F, 0.7F, 1.0F, 0.0F}, {0.0F, 0.15F, 0.0F}, 0.3F)},
      {"effect_heal", Burst(14, 1.1F, 0.45F, 0.4F, -0.35F, 0.07F, 0.04F, {1.0F, 0.35F, 0.5F, 1.0F},
                            {1.0F, 0.5F, 0.7F, 0.0F}, body, 0.14F)},
      {"effect_antidote", Burst(20, 0.9F, 0.5F, 0.5F, -0.4F, 0.045F, 0.015F, {0.5F, 1.0F, 0.5F, 1.0F},
                                {0.2F, 0.8F, 0.3F, 0.0F}, {0.0F, 0.15F, 0.0F}, 0.14F)},
      {"effect_torch", Burst(20, 0.8F, 0.6F, 0.5F, -0.5F, 0.04F, 0.01F, {1.0F, 0.6F, 0.15F, 1.0F},
                             {0.9F, 0.2F, 0.0F, 0.0F}, {0.0F, 0.3F, 0.0F}, 0.1F)},
      {"effect_scroll", Burst(22, 1.0F, 0.45F, 0.7F, -0.3F, 0.05F, 0.02F, {0.85F, 0.95F, 1.0F, 1.0F},
                              {0.4F, 0.6F, 1.0F, 0.0F}, body, 0.16F)},
      {"effect_coins", Burst(16, 0.8F, 1.6F, 0.45F, 5.0F, 0.05F, 0.03F, {1.0F, 0.85F, 0.3F, 1.0F},
                             {1.0F, 0.7F, 0.2F, 0.2F}, {0.0F, 0.1F, 0.0F}, 0.08F)},
      {"effect_treasure", Burst(48, 1.3F, 1.8F, 0.7F, 2.5F, 0.08F, 0.02F, {1.0F, 0.88F, 0.35F, 1.0F},
                                {1.0F, 0.55F, 0.1F, 0.0F}, {0.0F, 0.2F, 0.0F}, 0.15F)},
      {"effect_ghost_awake", Burst(36, 1.4F, 0.5F, 1.0F, -0.25F, 0.12F, 0.25F, {0.75F, 0.85F, 1.0F, 0.8F},
                                   {0.5F, 0.6F, 1.0F, 0.0F}, {0.0F, 0.35F, 0.0F}, 0.25F)},
      // Dust shaken off a struck wall: it rises a touch, then settles.
      {"wall_dust", Burst(18, 1.0F, 0.4F, 1.0F, 0.25F, 0.08F, 0.18F, {0.55F, 0.52F, 0.48F, 0.6F},
                          {0.45F, 0.43F, 0.4F, 0.0F}, {0.0F, 0.2F, 0.0F}, 0.25F, Blend::Alpha)},
      // Flames streaming up off the burning web while it is shown.
      {"web_fire", Burst(40, 0.6F, 0.5F, 0.25F, -0.6F, 0.09F, 0.02F, {1.0F, 0.75F, 0.25F, 1.0F},
                         {0.9F, 0.25F, 0.05F, 0.0F}, {0.0F, 0.18F, 0.0F}, 0.32F)},
      // Darts shot from the tile's edges at the hero's chest: bright green streaks that meet.
      {"poison_darts", Burst(18, 0.26F, 1.9F, 0.0F, 0.0F, 0.06F, 0.035F, {0.75F, 1.0F, 0.35F, 1.0F},
                             {0.3F, 0.9F, 0.15F, 0.6F}, {0.0F, 0.24F, 0.0F}, 0.5F)},
  };
  // These flags hang on the entry's name, so renaming web_fire or poison_darts in the table means
  // renaming it here too, or the flag silently becomes false.
  for (StyleEntry& e : list) {
    e.style.loop = e.name == "web_fire";
    // The darts' numbers fit together: at speed 1.9 for 0.26 seconds they cover about 0.49, nearly
    // the whole start radius of 0.5, so they reach the middle just as they die. Change one and the
    // others must follow.
    e.style.inward = e.name == "poison_darts";
  }
  return list;
}

const std::vector<StyleEntry>& Styles() {
  static const auto list = MakeStyles();
  return list;
}

}  // namespace

std::optional<Material> FindMaterial(std::string_view name) {
  for (const auto& [key, material] : Materials()) {
    if (key == name) return material;
  }
  return std::nullopt;
}

// The lambda runs once, on the first call, and copies the keys, so later calls cost nothing more
// than returning a reference.
const std::vector<std::string>& MaterialNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const auto& [key, material] : Materials()) out.push_back(key);
    return out;
  }();
  return names;
}

std::optional<ParticleStyle> FindParticleStyle(std::string_view name) {
  for (const StyleEntry& e : Styles()) {
    if (e.name == name) return e.style;
  }
  return std::nullopt;
}

// Works like MaterialNames, in table order from effect_blood to poison_darts.
const std::vector<std::string>& ParticleStyleNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const StyleEntry& e : Styles()) out.push_back(e.name);
    return out;
  }();
  return names;
}

}  // namespace cw::art
