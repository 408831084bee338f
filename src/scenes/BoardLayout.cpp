#include "scenes/BoardLayout.h"

#include <string>

#include "platform/Ui.h"

namespace cw {

namespace {

// The tile's pictures are layout data: interned once, copied into every tile.
struct TilePictures {
  Asset green{"tile_highlight_green"}, red{"tile_highlight_red"}, grey{"tile_highlight_grey"},
      clairvoyance{"tile_highlight_clairvoyance"}, tap{"tap_hint"};
  Asset c{"lit_C"}, l{"lit_L"}, t{"lit_T"}, r{"lit_R"}, b{"lit_B"}, cl{"lit_CL"}, ct{"lit_CT"}, cr{"lit_CR"},
      cb{"lit_CB"}, clt{"lit_CLT"}, ctr{"lit_CTR"}, crb{"lit_CRB"}, cbl{"lit_CBL"}, clr{"lit_CLR"}, ctb{"lit_CTB"},
      cltr{"lit_CLTR"}, ctrb{"lit_CTRB"}, crbl{"lit_CRBL"}, cblt{"lit_CBLT"}, full{"lit_full"};
  Asset floorMesh{"floor_tile"}, decorMaterial{"decor"};
  Asset decor[2] = {Asset("decor_0"), Asset("decor_1")};

  void ApplyTo(TileManager& tile) const {
    tile.greenTile = green;
    tile.redTile = red;
    tile.greyTile = grey;
    tile.clairvoyanceTile = clairvoyance;
    tile.tileC = c;
    tile.tileL = l;
    tile.tileT = t;
    tile.tileR = r;
    tile.tileB = b;
    tile.tileCL = cl;
    tile.tileCT = ct;
    tile.tileCR = cr;
    tile.tileCB = cb;
    tile.tileCLT = clt;
    tile.tileCTR = ctr;
    tile.tileCRB = crb;
    tile.tileCBL = cbl;
    tile.tileCLR = clr;
    tile.tileCTB = ctb;
    tile.tileCLTR = cltr;
    tile.tileCTRB = ctrb;
    tile.tileCRBL = crbl;
    tile.tileCBLT = cblt;
    tile.tileEmpty = full;
  }
};

const TilePictures& Pictures() {
  static const TilePictures pictures;
  return pictures;
}

struct WallAssets {
  Asset mesh{"wall_piece"};
  Template torch{"Torch", [](Engine& e) -> Node& {
                   Node& node = e.CreateNode("Torch");
                   node.AddRenderer(Asset("wall_torch"), Asset("torch"));
                   node.SetLocalPosition(glm::vec3(-0.5F, 0.5F, -0.1F));
                   node.SetActive(false);
                   return node;
                 }};
  Template particles{"WallParticles", [](Engine& e) -> Node& {
                       Node& node = e.CreateNode("WallParticles");
                       node.AddEffect(Asset("wall_dust"));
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

Template MakeFloorTileTemplate(int variant, bool lowQuality) {
  const Asset floorMaterial("floor_" + std::to_string(variant) + (lowQuality ? "_low" : ""));
  return {"Tile", [floorMaterial, lowQuality](Engine& e) -> Node& {
            const TilePictures& pictures = Pictures();
            Node& root = e.CreateNode("Tile");
            root.AddRenderer(pictures.floorMesh, floorMaterial);
            TileManager& tile = root.Add<TileManager>();
            pictures.ApplyTo(tile);

            // The interface layer floats just above the floor, centred on the tile.
            Node& canvas = e.CreateNode("Canvas", &root);
            canvas.SetLocalPosition(glm::vec3(-0.5F, 0.037F, 0.5F));
            canvas.SetLocalEuler(glm::vec3(90.0F, 0.0F, 0.0F));
            tile.canvas = canvas;
            tile.lightTile = Picture(e, canvas, "LightTile", Asset(), true);
            Node& button = Picture(e, canvas, "Button", tile.greenTile, true);
            button.GetUi()->kind = UiKind::Button;
            button.AddCollider(glm::vec3(0.0F), glm::vec3(1.0F, 0.02F, 1.0F));
            tile.button = button;
            tile.tapImage = Picture(e, canvas, "TapImage", pictures.tap, false);

            // Decor shows on about half of the tiles when first entered; the
            // low-quality set has a single, cheaper model.
            const int decorCount = lowQuality ? 1 : 2;
            for (int i = 0; i < decorCount; ++i) {
              Node& decor = e.CreateNode(i == 0 ? "Decor0" : "Decor1", &root);
              decor.AddRenderer(pictures.decor[i], pictures.decorMaterial);
              decor.SetLocalPosition(glm::vec3(-0.5F, 0.0F, 0.5F));
              decor.SetActive(false);
              tile.objectsOnTile.emplace_back(decor);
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
            // Half a unit tall, along +x from its origin (rotated 90 degrees it runs along -z).
            root.AddCollider(glm::vec3(-0.5F, 0.25F, 0.0F), glm::vec3(1.0F, 0.5F, 0.1F));
            wallPiece.torchTemplate = &assets.torch;
            wallPiece.particleTemplate = &assets.particles;
            return root;
          }};
}

SceneGenerationManager& BuildSceneGenerator(Engine& engine) {
  Node& node = engine.CreateNode("SceneGenerationManager");
  SceneGenerationManager& generator = node.Add<SceneGenerationManager>();
  for (int k = 0; k < 3; ++k) {
    generator.tiles.push_back(MakeFloorTileTemplate(k, false));
    generator.tilesLow.push_back(MakeFloorTileTemplate(k, true));
  }
  generator.wall = MakeWallTemplate(false);
  generator.wallLow = MakeWallTemplate(true);
  Node& fog = engine.CreateNode("Fog");
  fog.AddRenderer(Asset("fog_plane"), Asset("fog"));
  generator.fog = fog;
  return generator;
}

}  // namespace cw
