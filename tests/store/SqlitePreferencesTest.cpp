/*
 * Checks the SQLite-backed preferences against real files: round trips, foreign rows, locking,
 * killed processes, damaged or unreadable profiles, a full disk and the default path. The fixture
 * gives each test its own directory, path and log, and OpenOk opens the profile there. Helpers
 * change the file from outside with raw bytes or a plain SQLite connection, and FaultyVfs fakes
 * file errors below SQLite. Results are mostly judged by closing the store and opening it again,
 * so what is compared comes from disk. That order matters: a second open while a store is still
 * alive is refused as Locked.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/store/SqlitePreferences.h"

namespace cw {
namespace {

namespace fs = std::filesystem;
using Status = SqlitePreferences::OpenStatus;
using Db = std::unique_ptr<sqlite3, decltype(&sqlite3_close)>;

// A file that cannot be opened reads as an empty string, so a missing file fails HoldsBytes unless
// empty content is expected.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole file. The stream closes on return, so the bytes are there for whatever opens
// the file next.
void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Compares without printing whole files on failure.
::testing::AssertionResult HoldsBytes(const fs::path& path, const std::string& expected) {
  const std::string actual = ReadBytes(path);
  if (actual == expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << path << " holds " << actual.size() << " bytes that differ from the "
                                       << expected.size() << " expected";
}

// Repeats the text and cuts it to exactly 4096 bytes: the 15 bytes of "not a database\n" go in 274
// times (4110 bytes) and lose the last 14. The text must not be empty, or the loop would never
// end.
std::string Garbage(std::string_view text) {
  std::string bytes;
  while (bytes.size() < 4096) bytes += text;
  bytes.resize(4096);
  return bytes;
}

// Page size from the file header (big-endian at offset 16; 1 stands for 65536).
std::size_t PageSize(const fs::path& path) {
  const std::string header = ReadBytes(path);
  if (header.size() < 18) return 4096;  // no header to read: SQLite's default
  // The casts keep bytes of 0x80 and above from turning negative before the shift. 0x10 0x00 gives
  // 4096; 0x80 0x00 gives 32768.
  const std::size_t size = (static_cast<unsigned char>(header[16]) << 8) | static_cast<unsigned char>(header[17]);
  return size == 1 ? 65536 : size;
}

// A plain connection that knows nothing of the store's own rules. SQLite creates a missing
// database, so tests can also build a profile from nothing with it; Db closes the handle at the
// end of its scope.
Db OpenRaw(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  return {db, &sqlite3_close};
}

// Runs SQL on the file behind the store's back, as another tool would.
bool Sql(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// Takes the first column of the result. No row or a NULL gives 0, and with several rows the last
// one wins, because the callback runs once per row.
int SqlInt(sqlite3* db, const char* sql) {
  int value = 0;
  sqlite3_exec(
      db, sql,
      [](void* out, int, char** columns, char**) {
        *static_cast<int*>(out) = columns[0] != nullptr ? std::atoi(columns[0]) : 0;
        return 0;
      },
      &value, nullptr);
  return value;
}

void OverwritePage(const std::string& path, std::size_t pageNumber) {
  std::string bytes = ReadBytes(path);
  const std::size_t pageSize = PageSize(path);
  // Pages count from 1, so page 3 of 4096 bytes covers offsets 8192 to 12287. Page 1 is refused
  // because it holds the file header, and the page must lie wholly inside the file so that its
  // size stays the same.
  ASSERT_GE(pageNumber, 2U);
  ASSERT_LE(pageNumber * pageSize, bytes.size());
  bytes.replace((pageNumber - 1) * pageSize, pageSize, pageSize, 'X');
  WriteBytes(path, bytes);
}

void Set(Preferences& prefs, const std::string& key, const PreferenceValue& value) {
  // Calls the setter that matches the type held, so the test values go through the same typed
  // calls the game uses. The last branch takes whatever is neither string nor int, which is where
  // a new alternative would end up.
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::string>) {
          prefs.SetString(key, v);
        } else if constexpr (std::is_same_v<T, int>) {
          prefs.SetInt(key, v);
        } else {
          prefs.SetFloat(key, v);
        }
      },
      value);
}

// Moves on by one character after each match, so overlapping matches count too: "aa" occurs twice
// in "aaa".
std::size_t Occurrences(std::string_view text, std::string_view fragment) {
  std::size_t n = 0;
  for (auto at = text.find(fragment); at != std::string_view::npos; at = text.find(fragment, at + 1)) ++n;
  return n;
}

bool HasLine(const Log& log, LogLevel level, std::string_view fragment) {
  for (const auto& line : log.Lines()) {
    if (line.level == level && line.text.find(fragment) != std::string::npos) return true;
  }
  return false;
}

class SqlitePreferencesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int counter = 0;
    // The process id keeps test processes running side by side apart, and the counter separates
    // tests within one process. Removing the directory first clears what an earlier process with
    // the same id may have left.
    dir_ = fs::temp_directory_path() / ("cw-store-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = (dir_ / "profile.db").string();
    // One step above Error keeps the errors these tests provoke off stderr; they are still
    // recorded in Lines(), where the tests look for them.
    log_.SetStderrLevel(static_cast<int>(LogLevel::Error) + 1);
  }

  void TearDown() override {
    // The error_code overload keeps a failed cleanup from throwing.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  std::unique_ptr<SqlitePreferences> OpenOk() {
    auto result = SqlitePreferences::Open(path_, log_);
    // ASSERT needs a function returning void, so this only records the failure. Callers must check
    // the pointer themselves before using it.
    EXPECT_EQ(result.status, Status::Opened) << result.message;
    return std::move(result.store);
  }

  fs::path dir_;
  // A test may point this somewhere else before its first open, as the one for missing parent
  // directories does.
  std::string path_;
  Log log_;
};

TEST_F(SqlitePreferencesTest, ValuesKeepTheirTypeAcrossReopen) {
  const std::vector<std::pair<std::string, PreferenceValue>> values = {
      {"empty", std::string()},
      {"name", std::string("Wren the Pale")},
      {"accents", std::string("\xc3\xa9t\xc3\xa9 \xe2\x98\x83")},
      {"embedded nul", std::string("a\0b", 3)},
      {"digits", std::string("42")},  // must stay text: the value column has no affinity
      {"zero", 0},
      {"negative", -1},
      {"int max", std::numeric_limits<int>::max()},
      {"int min", std::numeric_limits<int>::min()},
      {"tenth", 0.1F},
      {"whole float", 2.0F},  // SQLite keeps integral reals as integers on disk; must still read back as float
      {"float max", std::numeric_limits<float>::max()},
      {"denormal", std::numeric_limits<float>::denorm_min()},
      {"infinite", std::numeric_limits<float>::infinity()},
      {"overwritten", 1},
      {"changes type", 7},
  };
  PreferenceMap expected(values.begin(), values.end());
  expected["overwritten"] = 2;
  expected["changes type"] = std::string("seven");
  {
    // This store lives only inside the block, so the next open reads from disk and is not refused
    // as Locked.
    auto store = OpenOk();
    ASSERT_TRUE(store);
    for (const auto& [key, value] : values) Set(*store, key, value);
    store->SetInt("overwritten", 2);
    store->SetString("changes type", "seven");
  }

  auto store = OpenOk();
  ASSERT_TRUE(store);
  EXPECT_EQ(store->Values(), expected);
  // A getter of another type returns its default and converts nothing: the text "42" read as int
  // gives -5, and the int maximum read as float gives 1.5.
  EXPECT_EQ(store->GetInt("digits", -5), -5);
  EXPECT_EQ(store->GetInt("whole float", -5), -5);
  EXPECT_EQ(store->GetFloat("int max", 1.5F), 1.5F);
  EXPECT_EQ(store->GetString("zero", "none"), "none");
  EXPECT_EQ(store->GetInt("changes type", -5), -5);
  EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(SqlitePreferencesTest, DeletionsSurviveReopen) {
  {
    auto store = OpenOk();
    ASSERT_TRUE(store);
    store->SetInt("gold", 40);
    store->SetString("hero", "Wren");
    store->SetFloat("volume", 0.5F);
    store->DeleteKey("hero");
    // Deleting a key that was never set must have no effect on the others.
    store->DeleteKey("never set");
  }
  {
    auto store = OpenOk();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->Values(), (PreferenceMap{{"gold", 40}, {"volume", 0.5F}}));
    // The write after DeleteAll belongs to the same session and must survive, while gold and
    // volume must not come back.
    store->DeleteAll();
    store->SetInt("depth", 3);
  }
  auto store = OpenOk();
  ASSERT_TRUE(store);
  EXPECT_EQ(store->Values(), (PreferenceMap{{"depth", 3}}));
}

TEST_F(SqlitePreferencesTest, RowsWrittenByOtherToolsAreClampedOrSkipped) {
  {
    Db db = OpenRaw(path_);
    ASSERT_TRUE(Sql(db.get(),
                    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value);"
                    "INSERT INTO prefs VALUES('above', 9000000000), ('below', -9000000000), ('far', -1e300),"
                    "  ('picture', x'89504e47'), ('nothing', NULL), ('kept', 'yes');"));
  }
  auto store = OpenOk();
  ASSERT_TRUE(store);
  // 9000000000 is above the int maximum of 2147483647 and is clamped to it, likewise at the lower
  // end; -1e300 is a real, so it becomes the lowest float. The blob and the NULL have no matching
  // type and are left out, each with a warning naming its key.
  EXPECT_EQ(store->Values(), (PreferenceMap{{"above", std::numeric_limits<int>::max()},
                                            {"below", std::numeric_limits<int>::min()},
                                            {"far", std::numeric_limits<float>::lowest()},
                                            {"kept", std::string("yes")}}));
  EXPECT_TRUE(HasLine(log_, LogLevel::Warning, "picture"));
  EXPECT_TRUE(HasLine(log_, LogLevel::Warning, "nothing"));
}

TEST_F(SqlitePreferencesTest, SecondOpenWhileTheFirstIsOpenIsLocked) {
  auto first = OpenOk();
  ASSERT_TRUE(first);
  first->SetInt("turn", 12);

  auto second = SqlitePreferences::Open(path_, log_);
  EXPECT_EQ(second.status, Status::Locked);
  EXPECT_EQ(second.store, nullptr);
  EXPECT_NE(second.message.find(path_), std::string::npos);
  EXPECT_TRUE(HasLine(log_, LogLevel::Error, second.message));

  // Closing the first store releases the lock. The value 12 shows that the refused open did not
  // disturb the data.
  first.reset();
  auto third = OpenOk();
  ASSERT_TRUE(third);
  EXPECT_EQ(third->GetInt("turn"), 12);
}

TEST_F(SqlitePreferencesTest, FailedWriteIsLoggedAndTheGameGoesOn) {
  auto store = OpenOk();
  ASSERT_TRUE(store);
  Db other = OpenRaw(path_);
  ASSERT_TRUE(Sql(other.get(), "BEGIN IMMEDIATE"));  // holds the write lock past the busy timeout

  store->SetInt("gold", 5);
  // The write did not reach the disk, yet the running game still sees the new value.
  EXPECT_EQ(store->GetInt("gold"), 5);
  EXPECT_TRUE(HasLine(log_, LogLevel::Error, "gold"));

  ASSERT_TRUE(Sql(other.get(), "ROLLBACK"));
  other.reset();
  store->SetInt("gold", 6);
  // The old store has to go first: in the assignment below, OpenOk runs before the old pointer is
  // released, so the profile would still be locked.
  store.reset();
  store = OpenOk();
  ASSERT_TRUE(store);
  EXPECT_EQ(store->GetInt("gold"), 6);
}

TEST_F(SqlitePreferencesTest, KilledProcessLosesNoCommittedWrite) {
  constexpr int kKeys = 1000;
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  // An assertion failing in the child would be recorded only in the child's copy of the test
  // state, so the child reports through its exit code: 2 when the profile did not open.
  if (child == 0) {
    Log childLog;
    childLog.SetStderrLevel(static_cast<int>(LogLevel::Error) + 1);
    auto result = SqlitePreferences::Open(path_, childLog);
    if (!result.store) _exit(2);
    for (int i = 0; i < kKeys; ++i) result.store->SetInt("key" + std::to_string(i), i * 7);
    _exit(0);  // no destructor, no close, no checkpoint: what a kill leaves behind
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  // SQLite removes the write-ahead log when the last connection closes cleanly. Its presence shows
  // that the child did not close, and that the reopen below has to recover from it.
  EXPECT_TRUE(fs::exists(path_ + "-wal"));

  PreferenceMap expected;
  for (int i = 0; i < kKeys; ++i) expected["key" + std::to_string(i)] = i * 7;
  auto store = OpenOk();
  ASSERT_TRUE(store);
  EXPECT_EQ(store->Values(), expected);
}

// A batch killed before its end leaves none of its writes; one ended leaves all (nested ones end
// with the outermost).
TEST_F(SqlitePreferencesTest, AKilledBatchLeavesNoneOfItsWritesAndAnEndedOneAll) {
  for (const bool ended : {false, true}) {
    // Both rounds use the same path, so the first round's profile must be gone before the second
    // child writes.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      Log childLog;
      childLog.SetStderrLevel(static_cast<int>(LogLevel::Error) + 1);
      auto result = SqlitePreferences::Open(path_, childLog);
      if (!result.store) _exit(2);
      result.store->SetInt("coins", 100);
      result.store->BeginBatch();
      result.store->SetInt("coins", 40);  // paid
      result.store->BeginBatch();
      result.store->SetInt("Hero_Mage", 1);  // what it paid for
      // Ends only the inner batch. If this committed, the round without the outer EndBatch would
      // leave 40 coins and the hero instead of 100 coins and no hero.
      result.store->EndBatch();
      if (ended) result.store->EndBatch();
      _exit(0);  // what a kill leaves behind
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    auto store = OpenOk();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt("coins"), ended ? 40 : 100) << (ended ? "ended" : "killed");
    EXPECT_EQ(store->HasKey("Hero_Mage"), ended) << (ended ? "ended" : "killed");
  }
}

TEST_F(SqlitePreferencesTest, MissingParentDirectoriesAreCreated) {
  // Neither saves nor deep exists yet, so the open has to create two levels.
  path_ = (dir_ / "saves" / "deep" / "profile.db").string();
  {
    auto store = OpenOk();
    ASSERT_TRUE(store);
    store->SetString("hero", "Wren");
  }
  EXPECT_TRUE(fs::is_directory(dir_ / "saves" / "deep"));
  auto store = OpenOk();
  ASSERT_TRUE(store);
  EXPECT_EQ(store->GetString("hero"), "Wren");
}

// A real profile, closed cleanly so everything is in the main file.
void WriteProfile(const std::string& path, int rows) {
  // Uses a log of its own, so that building a profile adds no lines to the fixture's log, whose
  // lines the damage test counts.
  Log log;
  log.SetStderrLevel(static_cast<int>(LogLevel::Error) + 1);
  auto result = SqlitePreferences::Open(path, log);
  ASSERT_TRUE(result.store) << result.message;
  for (int i = 0; i < rows; ++i) {
    result.store->SetString("key" + std::to_string(i), std::string(60, 'v') + std::to_string(i));
  }
}

// Each damage leaves the profile at path and returns its bytes as damaged.
struct Damage {
  // Becomes the suffix of the test's name, for which GoogleTest accepts only letters, digits and
  // underscores, no two entries alike.
  const char* name;
  std::string (*apply)(const std::string& path);
};

// Ways to ruin a profile, from a file that was never a database to a sound database with the wrong
// table. Each entry becomes a test of its own, so a new kind of damage needs only a new entry
// here.
const Damage kDamages[] = {
    {"GarbageText",
     [](const std::string& path) {
       WriteBytes(path, Garbage("not a database\n"));
       return ReadBytes(path);
     }},
    {"TruncatedToHalfAPage",
     [](const std::string& path) {
       WriteProfile(path, 3);
       // Half a page still holds the complete header, so the file looks like SQLite at its start
       // but is shorter than the page size it declares.
       fs::resize_file(path, PageSize(path) / 2);
       return ReadBytes(path);
     }},
    {"GarbageOverAMiddlePage",
     [](const std::string& path) {
       WriteProfile(path, 500);
       const std::size_t pages = fs::file_size(path) / PageSize(path);
       EXPECT_GE(pages, 5U);
       // With the minimum of 5 pages this picks page 2, so the header page stays intact and
       // OverwritePage's lower limit holds.
       OverwritePage(path, pages / 2);
       return ReadBytes(path);
     }},
    // Reading the rows never touches the key index, so only the integrity check can find this.
    {"GarbageOverTheKeyIndex",
     [](const std::string& path) {
       WriteProfile(path, 500);
       Db db = OpenRaw(path);
       // This is the index SQLite makes by itself for a text primary key. rootpage uses the same
       // count from 1 that OverwritePage expects; if no index were found, the 0 would be rejected
       // there.
       const int indexRoot = SqlInt(db.get(), "SELECT rootpage FROM sqlite_schema WHERE type = 'index'");
       db.reset();
       OverwritePage(path, static_cast<std::size_t>(indexRoot));
       return ReadBytes(path);
     }},
    {"PrefsTableOfAnotherShape",
     [](const std::string& path) {
       // SQLite finds nothing wrong with this file: the key is an integer and there is an extra
       // column. Only a check of the table's shape can tell that it is not a profile.
       Db db = OpenRaw(path);
       EXPECT_TRUE(Sql(db.get(),
                       "CREATE TABLE prefs(key INTEGER PRIMARY KEY, value TEXT, note);"
                       "INSERT INTO prefs VALUES(1, 'a', 'b');"));
       db.reset();
       return ReadBytes(path);
     }},
};

// GoogleTest finds this by overload when it prints a parameter; without it, a failure would show
// the raw bytes of the struct.
void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name; }

class DamagedProfileTest : public SqlitePreferencesTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedProfileTest, IsKeptAsideAndReplacedByAnEmptyProfile) {
  // The bytes are taken before the store opens the file, so the copy set aside can be compared
  // with the exact damage.
  const std::string damaged = GetParam().apply(path_);
  if (IsSkipped()) return;

  auto result = SqlitePreferences::Open(path_, log_);
  ASSERT_EQ(result.status, Status::MovedAside) << result.message;
  ASSERT_TRUE(result.store);
  EXPECT_EQ(result.movedAsidePath, path_ + ".corrupt-1");
  fs::permissions(result.movedAsidePath, fs::perms::owner_read, fs::perm_options::add);
  EXPECT_TRUE(HoldsBytes(result.movedAsidePath, damaged));
  // One warning naming both the profile and where it went (the latter has the former as its prefix).
  ASSERT_EQ(log_.Lines().size(), 1U);
  EXPECT_EQ(log_.Lines()[0].level, LogLevel::Warning);
  EXPECT_NE(log_.Lines()[0].text.find(result.movedAsidePath), std::string::npos);
  EXPECT_GE(Occurrences(log_.Lines()[0].text, path_), 2U);

  EXPECT_TRUE(result.store->Values().empty());
  // The replacement must be a working profile, not just an empty one, so a value is written, the
  // store closed and the value read back.
  result.store->SetInt("depth", 3);
  result.store.reset();
  auto reopened = OpenOk();
  ASSERT_TRUE(reopened);
  EXPECT_EQ(reopened->Values(), (PreferenceMap{{"depth", 3}}));
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedProfileTest, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& param) { return param.param.name; });

TEST_F(SqlitePreferencesTest, EachDamagedProfileIsKeptUnderItsOwnName) {
  const std::string first = Garbage("first ruin ");
  const std::string second = Garbage("second ruin ");
  WriteBytes(path_, first);
  // A log left beside the profile must move along with it; otherwise it would lie next to the new
  // profile that takes over this path.
  WriteBytes(path_ + "-wal", "stale log");
  // The result is a temporary, destroyed at the end of this statement. The new profile is
  // therefore closed and its lock free before the next lines overwrite it.
  ASSERT_EQ(SqlitePreferences::Open(path_, log_).status, Status::MovedAside);

  WriteBytes(path_, second);
  auto result = SqlitePreferences::Open(path_, log_);
  ASSERT_EQ(result.status, Status::MovedAside) << result.message;
  EXPECT_EQ(result.movedAsidePath, path_ + ".corrupt-2");
  EXPECT_TRUE(HoldsBytes(path_ + ".corrupt-1", first));
  EXPECT_TRUE(HoldsBytes(path_ + ".corrupt-1-wal", "stale log"));
  EXPECT_TRUE(HoldsBytes(path_ + ".corrupt-2", second));
}

TEST_F(SqlitePreferencesTest, DamagedProfileThatCannotBeMovedFailsAndStaysPut) {
  const std::string garbage = Garbage("not a database\n");
  WriteBytes(path_, garbage);
  // With the lock file already there, opening it needs no write access to the directory, so the
  // step that fails is the move itself.
  WriteBytes(path_ + ".lock", "");
  // Renaming a file needs write permission on its directory, not on the file. A user such as root
  // passes regardless, which the access check below detects.
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  if (access(dir_.c_str(), W_OK) == 0) {
    fs::permissions(dir_, fs::perms::owner_all);
    GTEST_SKIP() << "directory permissions do not bind this user";
  }

  auto result = SqlitePreferences::Open(path_, log_);
  // Restored before the checks, so that they can look into the directory and TearDown can empty
  // it.
  fs::permissions(dir_, fs::perms::owner_all);
  EXPECT_EQ(result.status, Status::Failed);
  EXPECT_EQ(result.store, nullptr);
  EXPECT_TRUE(HasLine(log_, LogLevel::Error, path_));
  EXPECT_TRUE(HoldsBytes(path_, garbage));
  EXPECT_FALSE(fs::exists(path_ + ".corrupt-1"));
}

// SQLite's own file layer with a fault switched on, for what no file mode can show to root: a full disk (writes
// and growing the WAL's shared memory fail with ENOSPC) or a profile this user may not open (EACCES).
class FaultyVfs {
 public:
  enum class Fault { kDiskFull, kNoPermission };

  // Starts as a copy of the default file layer and overrides just xOpen and xGetLastError.
  // current_ is set before registering because the static callbacks have no other way to the
  // object, which also means only one may exist at a time. Registering it as the default makes
  // opens that name no file layer use it.
  explicit FaultyVfs(Fault fault) : fault_(fault), real_(sqlite3_vfs_find(nullptr)), vfs_(*real_) {
    current_ = this;
    vfs_.zName = "cw-faulty";
    vfs_.xOpen = &Open;
    vfs_.xGetLastError = &LastError;
    sqlite3_vfs_register(&vfs_, 1);
  }
  // Puts the real layer back as the default. Files opened with the full-disk fault point into
  // tables owned by this object, so stores using them must be closed first; declaring them after
  // it in the same scope ensures that.
  ~FaultyVfs() {
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(real_, 1);
    current_ = nullptr;
  }
  FaultyVfs(const FaultyVfs&) = delete;
  FaultyVfs& operator=(const FaultyVfs&) = delete;

 private:
  struct Methods {
    const sqlite3_io_methods* real;
    sqlite3_io_methods faulty;
  };

  // The real file keeps its state; only its method table is swapped for one whose writes fail.
  static int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    FaultyVfs& self = *current_;
    // Only the main database file is refused. A null method table tells SQLite that the file was
    // never opened, so it will not call xClose on it.
    if (self.fault_ == Fault::kNoPermission && (flags & SQLITE_OPEN_MAIN_DB) != 0) {
      file->pMethods = nullptr;
      self.errno_ = EACCES;
      return SQLITE_CANTOPEN;
    }
    // The real layer gets its own pointer, not the altered copy.
    const int rc = self.real_->xOpen(self.real_, name, file, flags, outFlags);
    if (rc == SQLITE_OK && file->pMethods != nullptr && self.fault_ == Fault::kDiskFull) {
      file->pMethods = &self.FaultyFor(file->pMethods);
    }
    return rc;
  }

  static int Write(sqlite3_file*, const void*, int, sqlite3_int64) {
    current_->errno_ = ENOSPC;
    return SQLITE_FULL;
  }

  static int ShmMap(sqlite3_file* file, int page, int pageSize, int extend, void volatile** out) {
    // A nonzero extend asks for the shared memory to grow, which needs disk space. Mapping what
    // already exists goes to the real method, looked up from the table this file was given.
    if (extend != 0) {
      current_->errno_ = ENOSPC;
      return SQLITE_IOERR_SHMSIZE;
    }
    return current_->RealFor(file->pMethods).xShmMap(file, page, pageSize, extend, out);
  }

  static int LastError(sqlite3_vfs*, int, char*) { return current_->errno_; }

  // Builds one altered table for each real one and reuses it for later files. xShmMap exists from
  // version 2 of the method table, so older ones are left without it.
  const sqlite3_io_methods& FaultyFor(const sqlite3_io_methods* real) {
    for (const auto& m : methods_) {
      if (m->real == real) return m->faulty;
    }
    auto m = std::make_unique<Methods>(Methods{real, *real});
    m->faulty.xWrite = &Write;
    if (real->iVersion >= 2) m->faulty.xShmMap = &ShmMap;
    methods_.push_back(std::move(m));
    return methods_.back()->faulty;
  }

  const sqlite3_io_methods& RealFor(const sqlite3_io_methods* faulty) const {
    for (const auto& m : methods_) {
      if (&m->faulty == faulty) return *m->real;
    }
    return *faulty;
  }

  static inline FaultyVfs* current_ = nullptr;
  Fault fault_;
  // Must stay declared before vfs_, which is initialised by copying what this points to.
  sqlite3_vfs* real_;
  sqlite3_vfs vfs_;
  int errno_ = 0;
  // Held by pointer because open files keep the address of their table, and a growing vector would
  // otherwise move the tables.
  std::vector<std::unique_ptr<Methods>> methods_;
};

// Neither moved nor replaced: nothing is wrong with what it holds.
TEST_F(SqlitePreferencesTest, AProfileThisUserMayNotReadIsLeftAsItIs) {
  WriteProfile(path_, 3);
  // Read while the file still has its permissions; they are taken away next and given back before
  // the comparison.
  const std::string bytes = ReadBytes(path_);
  fs::permissions(path_, fs::perms::none);
  // Root reads every file: the file layer is told to refuse instead.
  std::optional<FaultyVfs> refusing;
  if (std::ifstream(path_).is_open()) refusing.emplace(FaultyVfs::Fault::kNoPermission);

  auto result = SqlitePreferences::Open(path_, log_);
  refusing.reset();
  fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(result.status, Status::Unreadable) << result.message;
  EXPECT_EQ(result.store, nullptr);
  EXPECT_NE(result.message.find(path_ + " cannot be read: Permission denied"), std::string::npos) << result.message;
  EXPECT_TRUE(HasLine(log_, LogLevel::Error, result.message));
  EXPECT_TRUE(HoldsBytes(path_, bytes));
  EXPECT_FALSE(fs::exists(path_ + ".corrupt-1"));
}

TEST_F(SqlitePreferencesTest, ADirectoryIsRefusedAndNeverRenamed) {
  // A directory can be renamed as easily as a file, so the store has to recognise it before
  // treating it as a damaged profile. The file inside shows that nothing was touched.
  fs::create_directories(path_);
  WriteBytes(fs::path(path_) / "inside", "kept");
  auto result = SqlitePreferences::Open(path_, log_);
  EXPECT_EQ(result.status, Status::Unreadable) << result.message;
  EXPECT_NE(result.message.find("is a directory"), std::string::npos) << result.message;
  EXPECT_TRUE(HoldsBytes(fs::path(path_) / "inside", "kept"));
  EXPECT_FALSE(fs::exists(path_ + ".corrupt-1"));
}

// The player keeps seeing the real progress; nothing is moved and nothing half written.
TEST_F(SqlitePreferencesTest, OnAFullDiskTheProfileIsReadAndNothingIsWritten) {
  {
    auto store = OpenOk();
    ASSERT_TRUE(store);
    store->SetString("coinsCount", "0,77");
    store->SetInt("depth", 3);
  }
  // The store is closed by now, so these bytes are the whole profile and can show later that the
  // read-only session left them alone.
  const std::string bytes = ReadBytes(path_);
  {
    // Declared first in the block, so both results below are destroyed, and their files closed,
    // while the faulty layer still exists.
    FaultyVfs full(FaultyVfs::Fault::kDiskFull);
    auto result = SqlitePreferences::Open(path_, log_);
    ASSERT_EQ(result.status, Status::ReadOnly) << result.message;
    ASSERT_TRUE(result.store);
    EXPECT_TRUE(result.store->IsReadOnly());
    EXPECT_NE(result.message.find("cannot be saved (no space left on the device)"), std::string::npos)
        << result.message;
    EXPECT_EQ(result.store->Values(), (PreferenceMap{{"coinsCount", std::string("0,77")}, {"depth", 3}}));
    result.store->SetInt("depth", 4);  // this run goes on with it
    EXPECT_EQ(result.store->GetInt("depth"), 4);
    EXPECT_EQ(log_.Lines().size(), 1U) << "said once, not on every write";

    // No profile yet: an empty one, also read-only.
    const std::string fresh = (dir_ / "fresh.db").string();
    auto none = SqlitePreferences::Open(fresh, log_);
    EXPECT_EQ(none.status, Status::ReadOnly) << none.message;
    EXPECT_TRUE(none.store && none.store->Values().empty());
  }
  EXPECT_TRUE(HoldsBytes(path_, bytes));
  EXPECT_FALSE(fs::exists(path_ + ".corrupt-1"));
  auto store = OpenOk();
  ASSERT_TRUE(store);
  // The 4 lived only in the read-only session's memory; the disk still has the 3 from before.
  EXPECT_EQ(store->GetInt("depth"), 3);
}

class ScopedEnv {
 public:
  explicit ScopedEnv(const char* name) : name_(name) {
    // Copies the value, since the pointer from getenv may stop being valid once the variable is
    // changed. An unset variable leaves saved_ empty, which the destructor turns back into unset,
    // not into an empty value.
    if (const char* value = std::getenv(name)) saved_ = value;
  }
  ~ScopedEnv() { Set(saved_ ? saved_->c_str() : nullptr); }
  void Set(const char* value) {
    if (value != nullptr) {
      setenv(name_, value, 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the string literals used here
  // do.
  const char* name_;
  std::optional<std::string> saved_;
};

TEST(SqlitePreferencesDefaultPathTest, FollowsTheDataHomeThenHome) {
  struct Case {
    const char* dataHome;
    const char* home;
    const char* expected;
  };
  // An absolute data home wins, with or without a trailing slash. If it is unset, empty or
  // relative, HOME is used with .local/share; if HOME is missing or empty too, the profile goes
  // into the current directory. A nullptr means the variable is unset.
  const Case cases[] = {
      {"/data", "/home/wren", "/data/cryptwake/profile.db"},
      {"/data/", "/home/wren", "/data/cryptwake/profile.db"},
      {"", "/home/wren", "/home/wren/.local/share/cryptwake/profile.db"},
      {nullptr, "/home/wren", "/home/wren/.local/share/cryptwake/profile.db"},
      {"relative/data", "/home/wren", "/home/wren/.local/share/cryptwake/profile.db"},
      {nullptr, "", "./cryptwake-profile.db"},
      {nullptr, nullptr, "./cryptwake-profile.db"},
  };
  // Both variables are saved before the loop changes them, and are restored when the test ends.
  ScopedEnv dataHome("XDG_DATA_HOME");
  ScopedEnv home("HOME");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("XDG_DATA_HOME=") + (c.dataHome ? c.dataHome : "(unset)") +
                 " HOME=" + (c.home ? c.home : "(unset)"));
    dataHome.Set(c.dataHome);
    home.Set(c.home);
    EXPECT_EQ(SqlitePreferences::DefaultPath(), c.expected);
  }
}

}  // namespace
}  // namespace cw
