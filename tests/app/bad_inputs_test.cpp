// Bad input from outside, through the real executables: each case gets a clear error
// (its exit status and a message naming what was wrong), never a hang, a crash or a
// quiet wrong state. The run prints one line per case: status, then the message.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Inside single quotes the shell takes every character literally except the quote itself, which is
// written by closing, adding an escaped quote and reopening: it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// A file that cannot be opened reads as an empty string, so a missing output shows up as a message
// not found.
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream closes at the end of its statement, so the file is complete before a
// program is started on it.
void Write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The default status of -1 is kept on a timeout, and since no exit status is negative it cannot
// match an expected one.
struct Outcome {
  int status = -1;     // exit status; 128 + signal when killed; -1 when it did not end in time
  std::string output;  // standard output and error together
};

// Runs `command` through the shell with its output to a file; kills it after `seconds`.
Outcome RunShell(const std::string& command, const fs::path& outputFile, double seconds) {
  // The child becomes the leader of its own process group, so the later kill of -pid reaches the
  // shell and whatever it started, not just the shell.
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    // The redirections bind to the last command of the line, so output of commands placed before
    // it with a semicolon is not captured. Input from /dev/null makes a read end at once instead
    // of waiting on a terminal.
    std::string full = command + " >" + Quote(outputFile.string()) + " 2>&1 </dev/null";
    ::execl("/bin/sh", "sh", "-c", full.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  Outcome out;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  for (;;) {
    // WNOHANG returns at once while the child runs, which lets the loop look at the deadline every
    // 20 ms.
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    // The killed child is still waited for, so no zombie is left, and what it printed up to then
    // is returned.
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      out.output = Read(outputFile);
      return out;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Follows the shell's own convention, so a crash reads the same whether the shell replaced
  // itself with the program or waited for it: signal 11 gives 139 either way.
  out.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  out.output = Read(outputFile);
  return out;
}

// Gives each test a temporary folder of its own, removed afterwards, in which the cases keep their
// scripts, profiles, outputs and content copies.
class BadInputs : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable string.
    std::string pattern = (fs::temp_directory_path() / "trelvona-bad-inputs-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
  }
  void TearDown() override {
    // With an error code a failed removal is ignored instead of throwing out of the teardown.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // A copy of the shipped content with extra files, for the content cases.
  fs::path ContentWith(const std::vector<std::pair<std::string, std::string>>& files) {
    // The counter gives each copy a new name, and the content test reuses its value to name the
    // matching case folder.
    fs::path copy = root_ / ("content-" + std::to_string(++copies_));
    fs::copy(TRELVONA_SOURCE_CONTENT, copy, fs::copy_options::recursive);
    for (auto& [name, text] : files) Write(copy / name, text);
    return copy;
  }

  // The cases fill this by position, so a new field belongs at the end, with a default, or every
  // list below shifts.
  struct Case {
    std::string what;
    std::string script;       // the script's text; empty: no --script
    std::string args;         // more options, shell words
    int status;               // the exit status expected
    std::string message;      // a text the output must hold
    std::string env = "";     // shell assignments before the command
    // Pasted in front of the environment assignments, so it needs its own closing semicolon, as in
    // "ulimit -f 4000;".
    std::string prefix = "";  // shell commands before the game starts
    // Further checks on the outcome; the data folder passed to it may not exist, which some cases
    // assert.
    std::function<void(const Outcome&, const fs::path& dataDir)> also = nullptr;
  };

  // Runs every case in a folder numbered from 1 in list order, with a data folder inside it. The
  // numbering is fixed, so a test can put files into case-1/data before calling this. The
  // expectations do not stop the loop, so one failing case leaves the others to run.
  void Check(const std::vector<Case>& cases) {
    int n = 0;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      fs::path dir = root_ / ("case-" + std::to_string(++n));
      fs::create_directories(dir);
      // The shell applies assignments from left to right, so a TRELVONA_CONTENT in the case's env
      // replaces the one set here.
      std::string command = c.prefix + " TRELVONA_CONTENT=" + Quote(TRELVONA_SOURCE_CONTENT) + " " + c.env + " " +
                            Quote(TRELVONA_EXE) + " --headless";
      if (!c.script.empty()) {
        Write(dir / "script.txt", c.script);
        command += " --script " + Quote((dir / "script.txt").string());
      }
      // The case's own options come last, so the empty --data-dir case is refused even though a
      // valid one precedes it.
      command += " --data-dir " + Quote((dir / "data").string()) + " " + c.args;
      Outcome o = RunShell(command, dir / "output.txt", 120);
      std::string firstLine = o.output.substr(0, o.output.find('\n'));
      // Prints only the last 300 characters, where a script's final message is found; a hang is
      // shown by name instead of -1.
      std::cout << "  [" << (o.status < 0 ? std::string("hang") : std::to_string(o.status)) << "] " << c.what << ": "
                << (o.output.size() > 300 ? o.output.substr(o.output.size() - 300) : o.output) << "\n";
      EXPECT_EQ(o.status, c.status) << o.output.substr(0, 2000);
      EXPECT_NE(o.output.find(c.message), std::string::npos) << "expected \"" << c.message << "\" in:\n"
                                                             << o.output.substr(0, 2000);
      if (c.also) c.also(o, dir / "data");
    }
  }

  fs::path root_;
  int copies_ = 0;
};

// Malformed or out-of-range numbers must end with status 2, while unusual but valid ones must play
// through with 0. The pair 1e300 and 1e3 marks the border for int keys: exponent notation is
// accepted when the value is whole and fits 32 bits.
TEST_F(BadInputs, NumbersOfScriptLinesAreReadStrictlyAndOutOfRangeOnesAreRefused) {
  const std::string notWhole = "is not a 32-bit whole number";
  Check({
      {"1e300 for an int key", "key set secure Money int 1e300\n", "", 2,
       "script.txt:1: the value \"1e300\" " + notWhole},
      {"30-digit int key", "key set secure Money int 123456789012345678901234567890\n", "", 2, notWhole},
      {"hexadecimal int key", "key set secure Money int 0x10\n", "", 2, "\"0x10\" " + notWhole},
      {"1e3 is a thousand", "key set secure Money int 1e3\nexpect key secure Money == 1000\n", "", 0, "script passed"},
      {"dt nan", "dt nan\n", "", 2, "script.txt:1: usage: dt SECONDS"},
      {"dt inf", "dt inf\n", "", 2, "usage: dt SECONDS"},
      {"dt 1e30", "dt 1e30\n", "", 2, "at most 60"},
      {"timescale nan", "timescale nan\n", "", 2, "usage: timescale"},
      {"step nan", "step nan\n", "", 2, "usage: step"},
      {"step 1e30", "step 1e30\n", "", 2, "usage: step"},
      {"run nan", "run nan\n", "", 2, "usage: run"},
      {"run inf", "run inf\n", "", 2, "usage: run"},
      {"position of nan", "scene 0\nset /MenuCanvas.position nan 0 0\n", "", 2,
       "script.txt:2: cannot set /MenuCanvas.position"},
      {"list index 1e30", "scene 0\nprint @ColorCustomization!.colorInfos[1e30]\n", "", 2,
       "index is not a whole number from 0"},
      {"child index -1", "scene 0\nprint /MenuCanvas/[-1]\n", "", 2, "child index is not a whole number from 0"},
      {"1e300 into an int field", "scene 0\nset @GarageController!.startMoney 1e300\n", "", 2,
       "expected a whole number from -2147483648 to 2147483647"},
      {"clock past 9999", "clock advance 1e300\n", "", 2, "past the years 1 to 9999"},
      {"clock past 2262 keeps running", "clock set 2300-01-01T00:00:00\nscene 0\nrun 2\n", "", 0, "script passed"},
      {"minute-long frames in the garage end", "scene 0\ndt 60\nrun 3600\n", "", 0, "script passed"},
  });
}

TEST_F(BadInputs, TheCommandLineRefusesWhatWouldPlayTheWrongProfileOrFile) {
  // The folder has to exist, so that naming a folder as the script is tried apart from naming a
  // missing file.
  fs::path folder = root_ / "a-folder";
  fs::create_directories(folder);
  // The seed cases sit on the edges of the range: 4294967295 is accepted and 4294967296 refused.
  // The long line is 10 << 20, or 10485760, characters, and the output about it must stay under
  // 4000 bytes.
  Check({
      {"empty data dir", "", "--data-dir ''", 2, "--data-dir needs a folder name"},
      {"script is a folder", "", "--script " + Quote(folder.string()), 2, "--script needs a readable file"},
      {"script missing", "", "--script " + Quote((root_ / "nowhere.txt").string()), 2,
       "--script needs a readable file"},
      {"negative seed", "step\n", "--seed -5", 2, "--seed takes a whole number from 0 to 4294967295, got \"-5\""},
      {"seed above 32 bits", "step\n", "--seed 4294967296", 2, "got \"4294967296\""},
      {"largest seed", "step\n", "--seed 4294967295", 0, "script passed"},
      {"server without a port, before the demo tour is chosen", "", "--server nohost", 2,
       "--server needs HOST:PORT or several of them separated by commas", "", "unset DISPLAY WAYLAND_DISPLAY;",
       [](const Outcome& o, const fs::path& data) {
         // The refusal has to come before anything is chosen or created: no word of the demo tour,
         // and no data folder on disk.
         EXPECT_EQ(o.output.find("demo tour"), std::string::npos) << "a mode was chosen before the flag was read";
         EXPECT_FALSE(fs::exists(data));
       }},
      {"server list with an empty entry", "step\n", "--server 'a:1,,b:2'", 2, "--server needs HOST:PORT"},
      {"wrong TRELVONA_CONTENT", "step\n", "", 2, "TRELVONA_CONTENT names /nowhere", "TRELVONA_CONTENT=/nowhere"},
      {"byte-order mark",
       "\xEF\xBB\xBF"
       "dt 0.02\nstep\n",
       "", 0, "script passed"},
      {"10 MB bad line", std::string(10 << 20, 'x') + "\n", "", 2, "script.txt:1: unknown line \"xxxx", "", "",
       [](const Outcome& o, const fs::path&) { EXPECT_LT(o.output.size(), 4000u) << "the line is not echoed whole"; }},
  });
}

TEST_F(BadInputs, TheDemoTourNeverPlaysOnTheNamedProfile) {
  Check({
      {"demo without a display", "", "", 0, "plays on a fresh profile of its own", "", "unset DISPLAY WAYLAND_DISPLAY;",
       [](const Outcome&, const fs::path& data) { EXPECT_FALSE(fs::exists(data / "profile.db")); }},
  });
}

TEST_F(BadInputs, SettingsThatCannotBeUsedAreReported) {
  // These paths are the data folders Check will use for its first and second case, so the files
  // must be made beforehand and the cases must keep their order.
  fs::path asFolder = root_ / "case-1" / "data" / "config.toml";
  fs::create_directories(asFolder);
  // The bad value stands on the second line, which is the line the expected message names. Both
  // cases expect status 0: unusable settings are reported, but the script still runs.
  Write(root_ / "case-2" / "data" / "config.toml", "[web]\ntimeout_seconds = inf\n");
  Check({
      {"config.toml is a folder", "step\n", "", 0, "config.toml: is a folder, not a settings file"},
      {"inf in the settings", "step\n", "", 0, "config.toml:2: web.timeout_seconds must be a finite number"},
  });
}

// Status 1 is a failed script line; a game killed by the file-size signal would show 128 plus the
// signal's number instead.
TEST_F(BadInputs, AFileSizeLimitFailsTheScriptLineAndDoesNotKillTheGame) {
  // 100 kB values until the profile's files reach the shell's limit (in 512- or
  // 1024-byte blocks: both well under what the lines write).
  std::string script = "scene 0\n";
  // 80 values of 100000 characters make 8000000 bytes, against a limit of 2048000 with 512-byte
  // blocks or 4096000 with 1024-byte ones.
  for (int i = 0; i < 80; ++i)
    script += "key set secure Big" + std::to_string(i) + " string " + std::string(100000, 'b') + "\n";
  Check({
      {"file-size limit", script, "", 1, "the profile could not be saved", "", "ulimit -f 4000;"},
  });
}

// Puts one broken file at a time into a copy of the content and runs both the game and the content
// tool on it. Both must print the same message, but the game ends with status 2 and the tool with
// 1.
TEST_F(BadInputs, ContentErrorsNameTheFileTheLineAndTheObjectAndNothingCrashes) {
  // 200000 open brackets are far past the 200 levels allowed, and enough to exhaust the stack of a
  // reader that recursed without a limit.
  std::string deep = std::string(200000, '[') + std::string(200000, ']');
  struct Content {
    std::string what, file, text, message;
  };
  const Content cases[] = {
      {"a file including itself", "scenes/menu/zz_self.json",
       "{\"objects\": [\n {\"include\": \"menu/zz_self.json\"}]}",
       "zz_self.json:2: include \"menu/zz_self.json\" includes a file that is already being loaded"},
      {"values nested 200,000 deep", "scenes/menu/zz_deep.json",
       "{\"objects\": [{\"name\": \"Deep\", \"x\": " + deep + "}]}",
       "zz_deep.json:1: values nested deeper than 200 levels"},
      {"an include pattern matching nothing", "scenes/menu/zz_empty.json",
       "{\"objects\": [\n\n {\"include\": \"nowhere/*.json\"}]}",
       "zz_empty.json:3: include \"nowhere/*.json\" matches no file"},
      {"an unknown field in an included file", "scenes/menu/zz_bad.json",
       "{\"objects\": [{\"name\": \"Bad\", \"children\": [\n  {\"name\": \"Inner\",\n   \"components\": [{\"type\": "
       "\"Text\", \"nope\": 1}]}]}]}",
       "zz_bad.json:3: /Bad/Inner: Text.nope: unknown field"},
      {"a 30-digit number in an int field", "scenes/menu/zz_big.json",
       "{\"objects\": [{\"name\": \"Big\", \"layer\": 123456789012345678901234567890}]}",
       "zz_big.json:1: /Big: \"layer\" must be a 32-bit whole number"},
      {"broken JSON in an included file", "scenes/menu/zz_broken.json", "{\"objects\": [\n{\"name\": }]}",
       "zz_broken.json:2: not valid JSON"},
  };
  for (const Content& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case keeps one broken file from causing the error expected of another.
    fs::path content = ContentWith({{c.file, c.text}});
    // Read after ContentWith has raised the counter, so content-case-3 goes with content-3.
    fs::path dir = root_ / ("content-case-" + std::to_string(copies_));
    fs::create_directories(dir);
    Write(dir / "script.txt", "scene 0\n");
    // Loading scene 0 is all the script does, so the error has to come from the content and not
    // from a later line.
    Outcome game =
        RunShell("TRELVONA_CONTENT=" + Quote(content.string()) + " " + Quote(TRELVONA_EXE) + " --headless --script " +
                     Quote((dir / "script.txt").string()) + " --data-dir " + Quote((dir / "data").string()),
                 dir / "game.txt", 60);
    std::cout << "  [" << game.status << "] game, " << c.what << ": " << game.output.substr(0, 300) << "\n";
    EXPECT_EQ(game.status, 2) << game.output;
    EXPECT_NE(game.output.find(c.message), std::string::npos) << game.output;
    // The check is limited to the levels, where the broken files are.
    Outcome check =
        RunShell(Quote(TRELVONA_CONTENT_TOOL) + " check --content " + Quote(content.string()) + " --only levels",
                 dir / "check.txt", 120);
    std::cout << "  [" << check.status << "] check, " << c.what << ": " << check.output.substr(0, 300) << "\n";
    EXPECT_EQ(check.status, 1) << check.output;
    EXPECT_NE(check.output.find(c.message), std::string::npos) << check.output;
    // Removed at once, so the full copies do not pile up until the teardown.
    fs::remove_all(content);
  }
}

// Each executable's --help lists every flag it takes, and --version names it.
TEST_F(BadInputs, EveryExecutableAnswersHelpAndVersionListingItsFlags) {
  struct Executable {
    std::string path, name;
    std::vector<std::string> flags;
  };
  // The flag texts include their argument names where given, so renaming FILE or DIR in a help
  // text means changing it here too.
  const std::vector<Executable> executables = {
      {TRELVONA_EXE,
       "trelvona",
       {"--headless", "--script FILE", "--data-dir DIR", "--seed N", "--verbose", "--server HOST:PORT", "--dev",
        "--size WxH", "--frames N", "--screenshot FILE", "--msaa N", "--exec LINE", "--version"}},
      {TRELVONA_CONTENT_TOOL,
       "trelvona-content",
       {"--content DIR", "--seed N", "--only NAME", "generate", "check", "--version"}},
      {TRELVONA_SERVER_EXE,
       "trelvona-server",
       {"--config FILE", "--host", "--port", "--tick-rate", "--max-peers", "--redis", "--fast-path", "--drain-seconds",
        "--log-file", "--log-level LEVEL", "--metrics-port", "--metrics-host", "--version"}},
  };
  for (const Executable& e : executables) {
    SCOPED_TRACE(e.name);
    Outcome help = RunShell(Quote(e.path) + " --help", root_ / "help.txt", 30);
    EXPECT_EQ(help.status, 0) << help.output;
    // The two leading spaces tie the match to the start of a help entry: "--metrics-host" does not
    // pass for "--host", nor does a flag mentioned after a single space.
    for (const std::string& flag : e.flags)
      EXPECT_NE(help.output.find("  " + flag), std::string::npos) << flag << " in:\n" << help.output;
    Outcome version = RunShell(Quote(e.path) + " --version", root_ / "version.txt", 30);
    EXPECT_EQ(version.status, 0) << version.output;
    // Searching backwards from position 0 can match only at the start. The space after the name
    // keeps "trelvona-server 1." from passing as "trelvona 1.", and a new major version needs a
    // change here.
    EXPECT_EQ(version.output.rfind(e.name + " 1.", 0), 0u) << version.output;
  }
}

// A flag the executable does not take, or takes otherwise, is named in the refusal.
TEST_F(BadInputs, BadFlagsAreNamedAndRefused) {
  // The arguments are pasted into the command unquoted, so they are shell words and carry their
  // own quotes, as in the --exec case.
  struct FlagCase {
    std::string path, args, message;
  };
  // Where a message is only the flag's name, the wording is left open and just the naming is
  // required.
  const std::vector<FlagCase> cases = {
      {TRELVONA_EXE, "--bogus", "--bogus"},
      {TRELVONA_EXE, "--headless --script", "--script"},
      {TRELVONA_EXE, "--frames 0", "--frames takes a whole number above 0, got \"0\""},
      {TRELVONA_EXE, "--size 1280", "--size takes WIDTHxHEIGHT, got \"1280\""},
      {TRELVONA_EXE, "--msaa 17", "--msaa"},
      {TRELVONA_EXE, "--exec 'press @X' stray", "stray"},
      {TRELVONA_CONTENT_TOOL, "", "needs a command: generate or check"},
      {TRELVONA_CONTENT_TOOL, "chek", "\"chek\" is neither a flag nor a command"},
      {TRELVONA_CONTENT_TOOL, "check --bogus", "\"--bogus\" is neither a flag nor a command"},
      {TRELVONA_CONTENT_TOOL, "check --seed 1e3", "--seed takes a whole number from 0 to 4294967295, got \"1e3\""},
      {TRELVONA_CONTENT_TOOL, "check --content", "--content"},
      {TRELVONA_SERVER_EXE, "--bogus", "--bogus"},
      {TRELVONA_SERVER_EXE, "--tick-rate 0", "--tick-rate"},
  };
  for (const FlagCase& c : cases) {
    SCOPED_TRACE(c.path + " " + c.args);
    Outcome o = RunShell(Quote(c.path) + " " + c.args, root_ / "output.txt", 30);
    // All three executables share status 2 for a refused command line, unlike the tool's 1 for bad
    // content.
    EXPECT_EQ(o.status, 2) << o.output;
    EXPECT_NE(o.output.find(c.message), std::string::npos) << "expected \"" << c.message << "\" in:\n" << o.output;
  }
}

}  // namespace
