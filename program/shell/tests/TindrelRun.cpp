/*
 * Sets up a scratch program folder, starts the program in it as a child process and records how it
 * ended. Run writes the UI script to a file, builds the environment and argument list, forks, then
 * polls the child until it exits, is signalled or passes the deadline. Only after that does it
 * read the output files and split the transcript into the lines that Find searches. Launcher and
 * kill request serve one Run, while the scratch folder lasts as long as the object, so files left
 * by one run are there for the next.
 */
#include "TindrelRun.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <utility>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace tdl::test {

namespace {

const fs::path kBinDir = TINDREL_BIN_DIR;

// A hard link does not resolve back to the build folder as a symbolic one would. It cannot cross
// file systems, so any failure falls back to a copy, which throws if it fails too.
void LinkOrCopy(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::create_hard_link(from, to, ec);
    if (ec) fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

// Fields hold \\, \t, \r and \n for backslash, tab, CR and LF.
std::string Unescape(const std::string& field) {
    std::string out;
    // One pass from left to right, so an escaped backslash is used up before the letter after it:
    // the five characters a\\tb become a\tb with a real backslash, not a tab. A lone backslash at
    // the end is kept.
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\' || i + 1 == field.size()) {
            out += field[i];
            continue;
        }
        const char c = field[++i];
        out += c == 't' ? '\t' : c == 'r' ? '\r' : c == 'n' ? '\n' : c;
    }
    return out;
}

} // namespace

TindrelRun::TindrelRun(bool withInitFile) {
    // Under the build folder so that the binary can be hard-linked.
    const fs::path base = kBinDir.parent_path() / "e2e_scratch";
    fs::create_directories(base);
    // mkdtemp replaces the X characters in place, so pattern then holds the name of the new
    // folder.
    std::string pattern = (base / "run_XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    for (const fs::path& d : {ProgramDir(), TempDir(), DriveC(), ConfigDir()}) fs::create_directories(d);
    fs::create_directories(root_ / "runtime");
    // The XDG rules want a runtime directory open to its owner alone, whatever the umask gave it.
    fs::permissions(root_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    LinkOrCopy(kBinDir / "Tindrel", ProgramDir() / "Tindrel");
    for (const auto& entry : fs::directory_iterator(kBinDir)) {
        const std::string name = entry.path().filename().string();
        // The shared libraries, and a sanitizer build's suppression files,
        // which its programs look for beside themselves.
        if (name.find(".so") != std::string::npos || entry.path().extension() == ".supp")
            fs::create_symlink(entry.path(), ProgramDir() / name);
    }
    // A copy, not a link, so that a run that changes its init file leaves the build's intact.
    if (withInitFile) fs::copy_file(kBinDir / "Tindrel.xml", ProgramDir() / "Tindrel.xml");
}

TindrelRun::~TindrelRun() {
    // The error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    if (!std::getenv("TINDREL_KEEP_SCRATCH")) fs::remove_all(root_, ec);
}

// A file that cannot be opened reads as empty; Run relies on this while polling for a transcript
// that may not exist yet.
std::string TindrelRun::ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void TindrelRun::WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

int TindrelRun::Run(const std::vector<std::string>& args, const std::vector<std::string>& script,
                    int timeoutMs) {
    const fs::path scriptPath = root_ / "script.txt";
    const fs::path transcriptPath = root_ / "transcript.txt";
    const fs::path stderrPath = root_ / "stderr.txt";
    const fs::path stdoutPath = root_ / "stdout.txt";
    std::string scriptText;
    for (const auto& line : script) scriptText += line + "\n";
    WriteFile(scriptPath, scriptText);
    // A mark left from an earlier run would otherwise be found at once and set off the kill too
    // early.
    fs::remove(transcriptPath);

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // These match as prefixes, so "XDG_" drops the whole family; the caller's settings must
        // not leak into the run.
        for (const char* drop : {"TINDREL_", "CORVANE_", "XDG_", "TMPDIR=", "QT_QPA_PLATFORM="})
            if (entry.rfind(drop, 0) == 0) goto skip;
        env.push_back(entry);
    skip:;
    }
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back("TINDREL_UI_SCRIPT=" + scriptPath.string());
    env.push_back("TINDREL_UI_TRANSCRIPT=" + transcriptPath.string());
    env.push_back("CORVANE_DRIVE_C=" + DriveC().string());
    env.push_back("XDG_CONFIG_HOME=" + ConfigDir().string());
    env.push_back("XDG_STATE_HOME=" + (root_ / "state").string());
    env.push_back("TMPDIR=" + TempDir().string());
    env.push_back("XDG_RUNTIME_DIR=" + (root_ / "runtime").string());
    // Removal precedes the extra entries, so UnsetEnv("TMPDIR") followed by SetEnv("TMPDIR=/x")
    // leaves just the new value.
    for (const auto& name : unsetEnv_)
        std::erase_if(env, [&](const std::string& entry) { return entry.rfind(name + "=", 0) == 0; });
    for (const auto& e : extraEnv_) env.push_back(e);

    std::vector<std::string> argvText = std::exchange(launcher_, {});
    argvText.push_back((ProgramDir() / "Tindrel").string());
    argvText.insert(argvText.end(), args.begin(), args.end());
    // These pointers refer into argvText and env, which must not change from here on. All of it is
    // built before the fork because a child of a multithreaded process should not allocate memory
    // before exec.
    std::vector<char*> argv, envp;
    for (auto& a : argvText) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid == 0) {
        // The program starts with the signals the tests send at their
        // default action and unblocked, whatever this test program inherited
        // (a background job of a shell ignores SIGINT; an exec keeps that),
        // as a program started from an interactive shell has them.
        sigset_t tested;
        sigemptyset(&tested);
        for (int number : {SIGINT, SIGTERM, SIGHUP}) {
            ::signal(number, SIG_DFL);
            sigaddset(&tested, number);
        }
        ::sigprocmask(SIG_UNBLOCK, &tested, nullptr);
        // The program's error log goes to its current folder.
        if (::chdir(root_.c_str()) != 0) ::_exit(126);
        const int fd = ::open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) ::dup2(fd, 2);
        const int out = ::open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) ::dup2(out, 1);
        ::execvpe(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    // Published for Signal, which may be called from another thread.
    running_ = pid;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool killedAsAsked = false;
    bool killedAtTimeOut = false;
    // A kill asked for: its moment, once the mark is in the transcript.
    auto killAt = std::chrono::steady_clock::time_point::max();
    markSeen_.reset();
    const std::optional<Kill> kill = std::exchange(kill_, std::nullopt);
    bool signalled = false;
    for (;;) {
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        const auto now = std::chrono::steady_clock::now();
        // The search runs over the raw text, before unescaping. The delay counts from the poll
        // that found the mark, not from the moment it was written.
        if (kill && !markSeen_ && ReadFile(transcriptPath).find(kill->mark) != std::string::npos) {
            markSeen_ = now;
            killAt = now + std::chrono::microseconds(kill->delayUs);
        }
        // With a delay of 0 this is already true in the pass that saw the mark; signalled stops a
        // second sending.
        const bool due = !signalled && now >= killAt;
        if (due && kill->signal != SIGKILL) {
            ::kill(pid, kill->signal);
            signalled = true;  // then waits for the end as ever
        } else if (now > deadline || due) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            // When the deadline and the requested moment fall in the same pass, the kill counts as
            // asked for.
            killedAsAsked = due;
            killedAtTimeOut = !due;
            break;
        }
        // A requested kill needs fine timing, hence 200 microseconds instead of 10 milliseconds.
        std::this_thread::sleep_for(std::chrono::microseconds(kill ? 200 : 10000));
    }
    // The child has been reaped and its number may be reused, so Signal must no longer send to it.
    running_ = 0;
    if (markSeen_)
        sinceMark_ = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - *markSeen_);
    stderr_ = ReadFile(stderrPath);
    stdout_ = ReadFile(stdoutPath);
    transcriptText_ = ReadFile(transcriptPath);
    transcript_.clear();
    std::istringstream lines(transcriptText_);
    std::string line;
    while (std::getline(lines, line)) {
        TranscriptLine t;
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (;;) {
            // Splitting comes before unescaping, so a tab inside a field, still written as \t,
            // does not divide it.
            const auto tab = line.find('\t', start);
            fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        // Short lines are padded with empty fields, so the four indexes below always exist.
        fields.resize(4);
        for (std::string& f : fields) f = Unescape(f);
        transcript_.push_back({fields[0], fields[1], fields[2], fields[3]});
    }
    // The program may have ended by itself (an exit, an abort) just before
    // the kill: only the status tells how it ended.
    endSignal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    // Both are needed: if the program exits with 0 just before the kill, killedAsAsked is true but
    // endSignal_ is 0.
    killedAsAsked_ = killedAsAsked && endSignal_ == SIGKILL;
    timedOut_ = killedAtTimeOut && endSignal_ == SIGKILL;
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return exitCode_;
}

std::string TindrelRun::Ending() const {
    // The two kills are tested first because endSignal_ is SIGKILL for them as well.
    if (killedAsAsked_) return "killed as asked";
    if (timedOut_) return "killed at the time-out";
    if (endSignal_ != 0) return "ended by signal " + std::to_string(endSignal_) + " (" + ::strsignal(endSignal_) + ")";
    return "exited with " + std::to_string(exitCode_);
}

bool TindrelRun::Signal(int signal) const {
    // Read once, so the check and the call use the same value; kill with 0 would signal this
    // test's own process group.
    const pid_t pid = running_;
    return pid > 0 && ::kill(pid, signal) == 0;
}

// The pointer refers into transcript_ and is invalid after the next Run.
const TranscriptLine* TindrelRun::Find(const std::string& kind, const std::string& textFragment) const {
    for (const auto& t : transcript_)
        if (t.kind == kind && t.text.find(textFragment) != std::string::npos) return &t;
    return nullptr;
}

void TindrelRun::CopyWizardResources() const {
    for (const char* folder : {"Images", "HelpTips"})
        fs::copy(kBinDir / folder, ProgramDir() / folder, fs::copy_options::recursive);
}

} // namespace tdl::test
