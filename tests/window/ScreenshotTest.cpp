// The game drawn for real under a virtual display: a level frame must show the
// board in the middle and the interface at the edges.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Region {
  double mean = 0.0;
  double spread = 0.0;  // standard deviation of the brightness
  std::size_t colours = 0;
};

class Shot {
 public:
  explicit Shot(const fs::path& path) {
    SDL_Surface* loaded = IMG_Load(path.string().c_str());
    if (loaded == nullptr) return;
    surface_ = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(loaded);
  }
  ~Shot() {
    if (surface_ != nullptr) SDL_FreeSurface(surface_);
  }
  Shot(const Shot&) = delete;
  Shot& operator=(const Shot&) = delete;

  bool Loaded() const { return surface_ != nullptr; }
  int Width() const { return surface_->w; }
  int Height() const { return surface_->h; }

  // Over the part of the picture from (x0, y0) to (x1, y1), in fractions of its size from the top left.
  Region Measure(double x0, double y0, double x1, double y1) const {
    Region r;
    double sum = 0.0;
    double squares = 0.0;
    std::size_t n = 0;
    std::set<std::uint32_t> colours;
    const auto* pixels = static_cast<const std::uint8_t*>(surface_->pixels);
    for (int y = static_cast<int>(y0 * Height()); y < static_cast<int>(y1 * Height()); ++y) {
      for (int x = static_cast<int>(x0 * Width()); x < static_cast<int>(x1 * Width()); ++x) {
        const std::uint8_t* p = pixels + static_cast<std::ptrdiff_t>(y) * surface_->pitch + x * 4;
        const double light = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
        sum += light;
        squares += light * light;
        ++n;
        // Colours counted coarsely, so noise does not pass for detail.
        colours.insert((p[0] >> 3U) << 10U | (p[1] >> 3U) << 5U | (p[2] >> 3U));
      }
    }
    r.mean = sum / static_cast<double>(n);
    r.spread = std::sqrt(std::max(0.0, squares / static_cast<double>(n) - r.mean * r.mean));
    r.colours = colours.size();
    return r;
  }

 private:
  SDL_Surface* surface_ = nullptr;
};

int RunGame(const std::string& arguments, const fs::path& log) {
  // Leaks are checked in a sanitizer build too; those inside the GL driver, D-Bus,
  // X11 and SDL are not ours and are suppressed by library name.
  const std::string command = std::string("ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS=suppressions=") +
                              CW_SOURCE_DIR +
                              "/tools/lsan.supp:print_suppressions=0 xvfb-run -a -s '-screen 0 1920x1080x24' " +
                              CW_GAME_PATH + " " + arguments + " > " + log.string() + " 2>&1";
  return std::system(command.c_str());
}

std::string Slurp(const fs::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Screenshot, LevelFrameShowsTheBoardInTheMiddleAndTheInterfaceAtTheEdges) {
  const fs::path dir = fs::temp_directory_path() / ("cryptwake-shot-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path png = dir / "level.png";
  const fs::path log = dir / "game.log";
  // A start tile chosen and the hints closed as they unlock, then time for the camera to settle.
  const int code = RunGame(std::string("--seed 7 --hero Knight --level ") + CW_SOURCE_DIR +
                               "/tools/levels/medium-8x8.json --inputs " + CW_SOURCE_DIR +
                               "/tests/window/start-run.jsonl --screenshot " + png.string() + " --after-ticks 420",
                           log);
  ASSERT_EQ(code, 0) << Slurp(log);
  Shot shot(png);
  ASSERT_TRUE(shot.Loaded()) << IMG_GetError();
  EXPECT_EQ(shot.Width(), 1280);
  EXPECT_EQ(shot.Height(), 720);

  const Region whole = shot.Measure(0.0, 0.0, 1.0, 1.0);
  EXPECT_GT(whole.colours, 400U) << "the frame is nearly one colour";
  const Region middle = shot.Measure(0.3, 0.3, 0.7, 0.7);
  EXPECT_GT(middle.spread, 5.0) << "no board detail in the middle";
  EXPECT_GT(middle.mean, 20.0) << "the middle is dark: no board drawn";
  // The hero's portrait and step bar hang top-left; the turn buttons bottom-right.
  const Region topLeft = shot.Measure(0.0, 0.0, 0.22, 0.2);
  EXPECT_GT(topLeft.spread, 15.0) << "no interface top-left";
  EXPECT_GT(topLeft.colours, 60U);
  const Region topRight = shot.Measure(0.8, 0.0, 1.0, 0.2);
  EXPECT_GT(topRight.spread, 10.0) << "no interface top-right";
  fs::remove_all(dir);
}

TEST(Screenshot, NoDisplayGivesAClearMessageAndNoCrash) {
  const fs::path log = fs::temp_directory_path() / ("cryptwake-nodisplay-" + std::to_string(::getpid()) + ".log");
  const std::string command = std::string("env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 ") + CW_GAME_PATH +
                              " --screenshot /dev/null --after-ticks 1 > " + log.string() + " 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 5);
  EXPECT_NE(Slurp(log).find("no display"), std::string::npos) << Slurp(log);
  fs::remove(log);
}

}  // namespace
