#include "scenes/BoardLayout.h"

#include <algorithm>
#include <string>

#include "board/CameraZoomAndScroll.h"
#include "platform/Ui.h"

namespace cw {

namespace {

// The tile's pictures are layout data: named once, shared by every tile.
struct TilePictures {
  TilePictureSet set{Asset("tile_highlight_green"),
                     Asset("tile_highlight_red"),
                     Asset("tile_highlight_grey"),
                     Asset("tile_highlight_clairvoyance"),
                     Asset("lit_C"),
                     Asset("lit_L"),
                     Asset("lit_T"),
                     Asset("lit_R"),
                     Asset("lit_B"),
                     Asset("lit_CL"),
                     Asset("lit_CT"),
                     Asset("lit_CR"),
                     Asset("lit_CB"),
                     Asset("lit_CLT"),
                     Asset("lit_CTR"),
                     Asset("lit_CRB"),
                     Asset("lit_CBL"),
                     Asset("lit_CLR"),
                     Asset("lit_CTB"),
                     Asset("lit_CLTR"),
                     Asset("lit_CTRB"),
                     Asset("lit_CRBL"),
                     Asset("lit_CBLT"),
                     Asset("lit_full")};
  Asset startTile{"tile_highlight_start"};  // the tap targets of the start choice
  Asset floorMesh{"floor_tile"};
  Asset lair{"treasure_lair"};
  Asset fogTile{"fog_tile"}, fogDark{"fog_tile_0"};
  Template tapImage{"TapImage", [sprite = Asset("tap_hint")](Engine& e) -> Node& {
                      Node& node = e.CreateNode("TapImage");
                      UiElement& ui = node.AddUi(UiKind::Picture);
                      ui.worldSpace = true;
                      ui.sprite = sprite;
                      ui.size = glm::vec2(1.0F);
                      node.SetActive(false);
                      return node;
                    }};
  // Two decor models on the normal set, a single cheaper one on the low-quality set.
  std::vector<Template> decor{Decor("decor_0"), Decor("decor_1")};
  std::vector<Template> decorLow{Decor("decor_0_low")};

  static Template Decor(const char* mesh) {
    const Asset model(mesh);
    return {"Decor", [model, material = Asset("decor")](Engine& e) -> Node& {
              Node& node = e.CreateNode("Decor");
              node.AddRenderer(model, material);
              node.SetLocalPosition(glm::vec3(-0.5F, 0.0F, 0.5F));
              return node;
            }};
  }
};

const TilePictures& Pictures() {
  static const TilePictures pictures;
  return pictures;
}

struct WallAssets {
  Asset mesh{"wall_piece"};
  Template torch{"Torch", [mesh = Asset("wall_torch"), material = Asset("torch")](Engine& e) -> Node& {
                   Node& node = e.CreateNode("Torch");
                   node.AddRenderer(mesh, material);
                   node.SetLocalPosition(glm::vec3(-0.5F, 0.5F, -0.1F));
                   node.SetActive(false);
                   return node;
                 }};
  Template particles{"WallParticles", [dust = Asset("wall_dust")](Engine& e) -> Node& {
                       Node& node = e.CreateNode("WallParticles");
                       node.AddEffect(dust);
                       node.SetActive(false);
                       return node;
                     }};
};

const WallAssets& WallParts() {
  static const WallAssets assets;
  return assets;
}

Node& Picture(Engine& e, Node& parent, const char* name, Asset sprite, bool shown) {
  Node& node = e.CreateNode(name, &parent);
  UiElement& ui = node.AddUi(UiKind::Picture);
  ui.worldSpace = true;
  ui.sprite = sprite;
  ui.size = glm::vec2(1.0F);
  node.SetActive(shown);
  return node;
}

}  // namespace

static TileManager& BuildTile(Engine& e, Asset floorMaterial, bool lowQuality) {
  const TilePictures& pictures = Pictures();
  Node& root = e.CreateNode("Tile");
  // A new tile lies deep in the dark, where its floor is not drawn; the fog turns it on once it shows.
  root.AddRenderer(pictures.floorMesh, floorMaterial).enabled = false;
  TileManager& tile = root.Add<TileManager>();
  tile.pictures = &pictures.set;

  // The interface layer floats just above the floor, centred on the tile; its
  // own picture is the lit path (empty until something is lit), the tap
  // target is drawn over it.
  Node& canvas = e.CreateNode("Canvas", &root);
  canvas.SetLocalPosition(glm::vec3(-0.5F, 0.037F, 0.5F));
  canvas.SetLocalEuler(glm::vec3(90.0F, 0.0F, 0.0F));
  UiElement& litPath = canvas.AddUi(UiKind::Picture);
  litPath.worldSpace = true;
  litPath.size = glm::vec2(1.0F);
  tile.canvas = canvas;
  tile.lightTile = canvas;
  Node& button = Picture(e, canvas, "Button", pictures.startTile, true);
  button.GetUi()->kind = UiKind::Button;
  tile.button = button;
  tile.tapImageTemplate = &pictures.tapImage;
  Node& fog = e.CreateNode("FogPiece", &root);
  fog.AddRenderer(pictures.fogTile, pictures.fogDark);
  fog.SetLocalPosition(glm::vec3(-0.5F, 0.03F, 0.5F));  // under the tap targets, which must show over it
  tile.fogPiece = fog;
  // The ghost's lair: shown under the treasure once the treasure is seen.
  Node& lair = e.CreateNode("TreasureOnTile", &root);
  lair.AddRenderer(pictures.lair, pictures.lair);
  lair.SetLocalPosition(glm::vec3(-0.5F, 0.0F, 0.5F));
  lair.SetActive(false);
  tile.treasureOnTile = lair;
  tile.objectsOnTile = lowQuality ? &pictures.decorLow : &pictures.decor;
  return tile;
}

Template MakeFloorTileTemplate(int variant, bool lowQuality) {
  const Asset floorMaterial("floor_" + std::to_string(variant) + (lowQuality ? "_low" : ""));
  return {"Tile", [floorMaterial, lowQuality](Engine& e) -> Node& {
            return BuildTile(e, floorMaterial, lowQuality).GetNode();
          }};
}

namespace {
// A model on a tile, hidden until the tile's content is revealed.
Node& Model(Engine& e, Node& parent, const char* name, Asset mesh) {
  Node& node = e.CreateNode(name, &parent);
  node.AddRenderer(mesh, mesh);
  node.SetLocalPosition(glm::vec3(-0.5F, 0.0F, 0.5F));
  node.SetActive(false);
  return node;
}
// A pickup's model, larger than its true size: a flask or a scroll must read as itself at a glance.
Node& Pickup(Engine& e, Node& parent, const char* name, Asset mesh) {
  Node& node = Model(e, parent, name, mesh);
  node.SetLocalScale(glm::vec3(1.7F));
  return node;
}
}  // namespace

Template MakeTrapTemplate(int kind, bool lowQuality) {
  const std::string quality = lowQuality ? "_low" : "";
  // Named once per template, not once per tile built from it.
  struct Looks {
    Asset floor, pikes, web, webFire, poison, darts, portal;
    Asset strands[2][2];  // radial and ring pieces, side and corner
  };
  Looks looks{
      Asset("floor_trap" + quality),  Asset("trap_pikes" + quality), Asset("trap_web" + quality),    Asset("web_fire"),
      Asset("trap_poison" + quality), Asset("poison_darts"),         Asset("trap_portal" + quality), {}};
  for (int radial = 0; radial < 2; ++radial) {
    for (int k = 0; k < 2; ++k) {
      looks.strands[radial][k] =
          Asset(std::string(radial == 0 ? "web_strand_radial_" : "web_strand_ring_") + std::to_string(k));
    }
  }
  return {"Trap", [kind, looks, lowQuality](Engine& e) -> Node& {
            TileManager& tile = BuildTile(e, looks.floor, lowQuality);
            Node& root = tile.GetNode();
            tile.isTrap = true;
            switch (kind) {
              case 0: {
                tile.isPikeTrap = true;
                Node& pikes = Model(e, root, "Pikes", looks.pikes);
                pikes.AddAnimator().enabled = false;  // they strike up out of the floor when sprung
                e.CreateNode("PikeBlades", &pikes).AddAnimator().enabled = false;
                tile.pikes = pikes;
                break;
              }
              case 1: {
                tile.isWebTrap = true;
                // The burning takes the web apart strand by strand: 16 strands under the model.
                Node& web = Model(e, root, "Web", looks.web);
                web.AddAnimator();  // it tightens round a hero caught in it
                // Eight threads from the knot, then eight ring pieces between them, each
                // a side or a corner shape turned into place by whole quarter turns.
                static const char* const kStrandNames[16] = {
                    "Strand1", "Strand2",  "Strand3",  "Strand4",  "Strand5",  "Strand6",  "Strand7",  "Strand8",
                    "Strand9", "Strand10", "Strand11", "Strand12", "Strand13", "Strand14", "Strand15", "Strand16"};
                for (int i = 0; i < 16; ++i) {
                  const int k = i % 8;
                  Node& strand = e.CreateNode(kStrandNames[i], &web);
                  strand.AddRenderer(looks.strands[i < 8 ? 0 : 1][k % 2], looks.web);
                  strand.SetLocalEuler(glm::vec3(0.0F, -45.0F * static_cast<float>(k - k % 2), 0.0F));
                }
                tile.web = web;
                Node& fire = Model(e, root, "WebFire", looks.webFire);
                fire.AddEffect(looks.webFire);
                tile.fireParticles = fire;
                break;
              }
              case 2: {
                tile.isPoisonDartsTrap = true;
                Node& poison = Model(e, root, "PoisonDarts", looks.poison);
                e.CreateNode("Darts", &poison).AddEffect(looks.darts);
                tile.poison = poison;
                break;
              }
              default: {
                tile.isPortalTrap = true;
                tile.portal = Model(e, root, "Portal", looks.portal);
                tile.portal->AddAnimator();  // it swirls, and flares as it throws
                break;
              }
            }
            return root;
          }};
}

Template MakeBonusTemplate(int kind, bool lowQuality) {
  const std::string quality = lowQuality ? "_low" : "";
  const Asset floorMaterial("floor_0" + quality);
  static const char* const kModels[] = {"pickup_potion", "pickup_torch", "pickup_antidote", "pickup_scroll",
                                        "pickup_coins"};
  const Asset model(kModels[std::min(kind < 0 ? 4 : kind, 4)] + quality);
  return {"Bonus", [kind, model, floorMaterial, lowQuality](Engine& e) -> Node& {
            TileManager& tile = BuildTile(e, floorMaterial, lowQuality);
            Node& root = tile.GetNode();
            switch (kind) {
              case 0:
                tile.isHealPotion = true;
                tile.potion = Pickup(e, root, "Potion", model);
                break;
              case 1:
                tile.isTorch = true;
                tile.torch = Pickup(e, root, "Torch", model);
                break;
              case 2:
                tile.isAntidote = true;
                tile.antidote = Pickup(e, root, "Antidote", model);
                break;
              case 3:
                tile.isNullMagicScroll = true;
                tile.scroll = Pickup(e, root, "Scroll", model);
                break;
              default:
                tile.isTileWithCoins = true;
                tile.coins = Pickup(e, root, "Coins", model);
                break;
            }
            return root;
          }};
}

Template MakeWallTemplate(bool lowQuality) {
  const std::string quality = lowQuality ? "_low" : "";
  const Asset standard("wall" + quality);
  const Asset transparent("wall_transparent" + quality);
  return {"Wall", [standard, transparent](Engine& e) -> Node& {
            const WallAssets& assets = WallParts();
            // The name must contain "Wall": the camera's transparency check looks for it.
            Node& root = e.CreateNode("Wall");
            WallManager& wallPiece = root.Add<WallManager>();
            wallPiece.standardMaterial = standard;
            wallPiece.transparentMaterial = transparent;
            root.AddRenderer(assets.mesh, standard);
            // Half a unit tall, along -x from its origin (rotated 90 degrees it runs along +z);
            // off until the wall is seen, so unseen walls never turn see-through.
            root.AddCollider(glm::vec3(-0.5F, 0.25F, 0.0F), glm::vec3(1.0F, 0.5F, 0.1F), false);
            wallPiece.torchTemplate = &assets.torch;
            wallPiece.particleTemplate = &assets.particles;
            return root;
          }};
}

namespace {
// Every run's board is built from the same templates, which keep only asset names and numbers:
// made once, then copied into each run's generator. They are made in the order the assets were
// always first named in, since the renderer's batches follow the assets' ids.
struct BoardTemplates {
  std::vector<Template> tiles, tilesLow, traps, trapsLow, bonuses, bonusesLow;
  Template wall, wallLow;
  BoardTemplates() {
    for (int k = 0; k < 3; ++k) {
      tiles.push_back(MakeFloorTileTemplate(k, false));
      tilesLow.push_back(MakeFloorTileTemplate(k, true));
    }
    wall = MakeWallTemplate(false);
    wallLow = MakeWallTemplate(true);
    for (int k = 0; k < 4; ++k) {
      traps.push_back(MakeTrapTemplate(k, false));
      trapsLow.push_back(MakeTrapTemplate(k, true));
    }
    for (int k = 0; k < 5; ++k) {
      bonuses.push_back(MakeBonusTemplate(k, false));
      bonusesLow.push_back(MakeBonusTemplate(k, true));
    }
  }
};
}  // namespace

SceneGenerationManager& BuildSceneGenerator(Engine& engine) {
  Node& node = engine.CreateNode("SceneGenerationManager");
  SceneGenerationManager& generator = node.Add<SceneGenerationManager>();
  static const BoardTemplates kTemplates;
  generator.tiles = kTemplates.tiles;
  generator.tilesLow = kTemplates.tilesLow;
  generator.wall = kTemplates.wall;
  generator.wallLow = kTemplates.wallLow;
  generator.traps = kTemplates.traps;
  generator.trapsLow = kTemplates.trapsLow;
  generator.bonuses = kTemplates.bonuses;
  generator.bonusesLow = kTemplates.bonusesLow;
  // The plane keeps its place and its drift, but the unknown is drawn tile by tile (each tile's
  // own dark, soft towards what is seen): a second layer over the whole board cost a millisecond
  // a frame and greyed the explored floor.
  Node& fog = engine.CreateNode("Fog");
  fog.AddRenderer(Asset("fog_plane"), Asset("fog")).enabled = false;
  fog.Add<FogAnimationScript>();
  generator.fog = fog;
  return generator;
}

}  // namespace cw
