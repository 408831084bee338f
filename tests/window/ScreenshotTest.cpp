// The game drawn for real under a virtual display: a level frame must show the
// board in the middle and the interface at the edges.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "FullDisk.h"

namespace {

namespace fs = std::filesystem;

struct Region {
  double mean = 0.0;
  double spread = 0.0;  // standard deviation of the brightness
  std::size_t colours = 0;
  std::array<double, 3> channels{};  // mean red, green and blue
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
        for (std::size_t c = 0; c < 3; ++c) r.channels.at(c) += p[c];
        sum += light;
        squares += light * light;
        ++n;
        // Colours counted coarsely, so noise does not pass for detail.
        colours.insert((p[0] >> 3U) << 10U | (p[1] >> 3U) << 5U | (p[2] >> 3U));
      }
    }
    r.mean = sum / static_cast<double>(n);
    for (double& channel : r.channels) channel /= static_cast<double>(n);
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
  int code = std::system(command.c_str());
  // LeakSanitizer's own tracer sometimes dies stopping the GL driver's threads on a loaded
  // machine ("LeakSanitizer has encountered a fatal error"): that says nothing of our code, so
  // such a run is made once more.
  std::ifstream in(log);
  const std::string output{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (code != 0 && output.find("LeakSanitizer has encountered a fatal error") != std::string::npos) {
    code = std::system(command.c_str());
  }
  return code;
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

// A window taller than the board's image gets it stretched: the picture must be the one a 720-line window
// shows, only larger, with no channel swapped or dimmed on the way.
TEST(Screenshot, ATallWindowShowsTheBoardInTheColoursOfA720LineOne) {
  const fs::path dir = fs::temp_directory_path() / ("cryptwake-tall-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const auto take = [&](const std::string& size) {
    const fs::path png = dir / (size + ".png");
    const fs::path log = dir / (size + ".log");
    const int code = RunGame(std::string("--seed 7 --hero Knight --size ") + size + " --level " + CW_SOURCE_DIR +
                                 "/tools/levels/medium-8x8.json --inputs " + CW_SOURCE_DIR +
                                 "/tests/window/start-run.jsonl --screenshot " + png.string() + " --after-ticks 420",
                             log);
    EXPECT_EQ(code, 0) << Slurp(log);
    return png;
  };
  const Shot small(take("1280x720"));
  const Shot tall(take("1920x1080"));
  ASSERT_TRUE(small.Loaded() && tall.Loaded()) << IMG_GetError();
  ASSERT_EQ(tall.Height(), 1080);
  struct Part {
    const char* name;
    double x0, y0, x1, y1;
  };
  // The whole frame, the board's middle, and the lit hero with the tiles he may step on.
  for (const Part& part :
       {Part{"frame", 0.0, 0.0, 1.0, 1.0}, Part{"middle", 0.3, 0.3, 0.7, 0.7}, Part{"hero", 0.55, 0.1, 0.75, 0.45}}) {
    const Region want = small.Measure(part.x0, part.y0, part.x1, part.y1);
    const Region got = tall.Measure(part.x0, part.y0, part.x1, part.y1);
    for (std::size_t c = 0; c < 3; ++c) {
      EXPECT_NEAR(got.channels.at(c), want.channels.at(c), 1.5) << part.name << ", channel " << c;
    }
  }
  fs::remove_all(dir);
}

struct BareRun {
  int exitCode = -1;
  std::string output;  // standard output and error
};

// The game without xvfb-run, in the environment `env` sets up, given at most 30 s (a hang shows as 124).
BareRun RunBare(const std::string& env, const std::string& arguments) {
  const fs::path log = fs::temp_directory_path() / ("cryptwake-bare-" + std::to_string(::getpid()) + ".log");
  const std::string command = "ASAN_OPTIONS=detect_leaks=0 env " + env + " timeout 30 " + CW_GAME_PATH + " " +
                              arguments + " > " + log.string() + " 2>&1";
  const int status = std::system(command.c_str());
  BareRun r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(log)};
  fs::remove(log);
  return r;
}

std::size_t LinesFrom(const std::string& output, std::string_view prefix) {
  std::istringstream in(output);
  std::size_t n = 0;
  for (std::string line; std::getline(in, line);) n += line.starts_with(prefix) ? 1U : 0U;
  return n;
}

// Without a display SDL falls back to a driver that shows nothing: the window must not play there unseen,
// holding the profile, but say so and stop. A screenshot may still be drawn off screen.
TEST(Screenshot, NoDisplayGivesAClearMessageAndNoCrash) {
  const fs::path dir = fs::temp_directory_path() / ("cryptwake-nodisplay-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string profile = " --profile " + (dir / "profile.db").string();
  const std::pair<const char*, std::string> cases[] = {
      {"-u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11", "--screenshot /dev/null --after-ticks 1"},
      {"-u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11", profile},
      {"-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER", profile},
      {"-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER", "--bench-frames 5"},
  };
  for (const auto& [env, arguments] : cases) {
    const BareRun r = RunBare(env, arguments);
    EXPECT_EQ(r.exitCode, 5) << env << " " << arguments << "\n" << r.output;
    EXPECT_NE(r.output.find("cryptwake: no display to open a window on"), std::string::npos) << r.output;
    EXPECT_EQ(LinesFrom(r.output, "cryptwake: "), 1U) << r.output;
  }
  fs::remove_all(dir);
}

// What the window is given before it opens: one fault gets one line, the other options stay known.
TEST(Screenshot, BadOptionsAndFilesAreRefusedWithoutOpeningTheWindow) {
  const fs::path dir = fs::temp_directory_path() / ("cryptwake-options-" + std::to_string(::getpid()));
  fs::create_directories(dir / "profile.db");
  std::ofstream(dir / "profile.db" / "inside") << "kept";
  struct Case {
    std::string arguments;
    int exitCode;
    std::string message;
  };
  const Case cases[] = {
      {"--help", 0, "Warrior, Mage, Ranger, Barbarian, Knight, Thief"},
      {"--help", 0, "Russian, English, Ukrainian, German"},
      {"--size 10x10 --lang German --mute", 2, "cryptwake: --size must be WIDTHxHEIGHT"},
      {"--lang Klingon --seed 3", 2, "unknown language \"Klingon\" (Russian, English, Ukrainian, German,"},
      {"--lang Ukrainian --size 10x10", 2, "cryptwake: --size must be"},
      {"--profile", 2, "cryptwake: --profile needs a value"},
      {"--level " + dir.string(), 2, "the level file " + dir.string() + " is a directory, not a file"},
      {"--inputs " + dir.string(), 2, "the inputs file " + dir.string() + " is a directory, not a file"},
      {"--seed 18446744073709551615 --profile " + (dir / "profile.db").string(), 2,
       "Profile " + (dir / "profile.db").string() + " is a directory, not a profile file"},
  };
  for (const Case& c : cases) {
    const BareRun r = RunBare("-u DISPLAY -u WAYLAND_DISPLAY", c.arguments);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.arguments << "\n" << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.arguments << "\n" << r.output;
    EXPECT_EQ(r.output.find("unknown option"), std::string::npos) << c.arguments << "\n" << r.output;
  }
  EXPECT_EQ(Slurp(dir / "profile.db" / "inside"), "kept");
  fs::remove_all(dir);
}

// alsa-lib's own lines while SDL looks for a sound card are not the player's business; the game's one line is.
TEST(Screenshot, NoSoundCardMeansOneLineOfTheGamesOwn) {
  const fs::path log = fs::temp_directory_path() / ("cryptwake-sound-" + std::to_string(::getpid()) + ".log");
  ASSERT_EQ(RunGame("--seed 7 --bench-frames 2", log), 0) << Slurp(log);
  const std::string output = Slurp(log);
  EXPECT_EQ(output.find("ALSA lib"), std::string::npos) << output;
  fs::remove(log);
}

// On a full disk the window plays on the real profile, read-only, and says so; nothing is moved aside.
TEST(Screenshot, AFullDiskPlaysTheProfileReadOnly) {
  cw::test::FullDisk disk;
  if (!disk.Mounted()) GTEST_SKIP() << "no right to mount a small file system here";
  const fs::path dir = fs::temp_directory_path() / ("cryptwake-full-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string profile = (disk.Dir() / "profile.db").string();
  const std::string shot =
      "--seed 7 --after-ticks 1 --profile " + profile + " --screenshot " + (dir / "a.png").string();
  ASSERT_EQ(RunGame(shot, dir / "first.log"), 0) << Slurp(dir / "first.log");
  const std::string before = Slurp(profile);
  ASSERT_TRUE(disk.Fill());
  EXPECT_EQ(RunGame(shot, dir / "full.log"), 0) << Slurp(dir / "full.log");
  EXPECT_NE(Slurp(dir / "full.log").find("Profile " + profile + " cannot be saved (no space left on the device)"),
            std::string::npos)
      << Slurp(dir / "full.log");
  EXPECT_EQ(Slurp(profile), before);
  EXPECT_FALSE(fs::exists(profile + ".corrupt-1"));
  fs::remove_all(dir);
}

}  // namespace
