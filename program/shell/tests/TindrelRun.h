#pragma once
// Runs the built Tindrel program as a process for end-to-end tests: a
// program folder of its own (the binary linked in, the shared libraries next
// to it, an init file or none), a temporary folder, a drive-C folder and a
// configuration folder, all under one scratch folder that is removed at the
// end. The UI is scripted and transcribed through files.
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tdl::test {

struct TranscriptLine {
    std::string kind, title, text, answer;
};

class TindrelRun {
public:
    // withInitFile: copy the shipped init file into the program folder.
    explicit TindrelRun(bool withInitFile = true);
    ~TindrelRun();
    TindrelRun(const TindrelRun&) = delete;
    TindrelRun& operator=(const TindrelRun&) = delete;

    std::filesystem::path ProgramDir() const { return root_ / "prog"; }
    std::filesystem::path TempDir() const { return root_ / "tmp"; }
    std::filesystem::path DriveC() const { return root_ / "c"; }
    std::filesystem::path ConfigDir() const { return root_ / "config"; }
    std::filesystem::path Root() const { return root_; }

    // Copies the pictures and help tips that the wizards show next to the program.
    void CopyWizardResources() const;

    // Extra environment entries ("NAME=value") for the next Run.
    void SetEnv(const std::string& entry) { extraEnv_.push_back(entry); }
    // Leaves NAME out of the next Run's environment, also the run's own
    // QT_QPA_PLATFORM=offscreen (SetEnv entries still apply).
    void UnsetEnv(const std::string& name) { unsetEnv_.push_back(name); }

    // The next Run sends the program `signal` `delayUs` microseconds after a
    // line holding `mark` first shows in its transcript. After SIGKILL, Run
    // returns -1 (unless the program had exited just before); after another
    // signal it waits for the program's end.
    void KillAfter(const std::string& mark, int delayUs, int signal = SIGKILL) { kill_ = Kill{mark, delayUs, signal}; }
    // The next Run starts the program through this command (searched in
    // PATH), e.g. {"unshare", "--pid", "--fork", "--map-root-user"}: its end
    // is taken for the program's end.
    void LaunchThrough(std::vector<std::string> launcher) { launcher_ = std::move(launcher); }
    // Sends `signal` to the program of the Run under way on another thread
    // (to its launcher, where it has one); false when none runs.
    bool Signal(int signal) const;
    // For the last Run with KillAfter: the time from the mark to the end.
    std::chrono::microseconds SinceMark() const { return markSeen_ ? sinceMark_ : std::chrono::microseconds(0); }

    // Writes the script, runs the program with the arguments and waits for it
    // (killed after timeoutMs). Returns the exit code; -1 when a signal ended
    // it (killed, crashed).
    int Run(const std::vector<std::string>& args, const std::vector<std::string>& script,
            int timeoutMs = 20000);
    // How the last Run ended, to tell the kill a test asked for from a death
    // of the program's own: true only when the SIGKILL of KillAfter ended it
    // (not the time-out, not a signal that came first, such as an abort).
    bool KilledAsAsked() const { return killedAsAsked_; }
    // The signal that ended the last Run; 0 when it exited.
    int EndSignal() const { return endSignal_; }
    // The last Run's ending in words, for a test's failure message.
    std::string Ending() const;

    const std::vector<TranscriptLine>& Transcript() const { return transcript_; }
    std::string TranscriptText() const { return transcriptText_; }
    // The first line of that kind whose text contains the fragment; nullptr when none.
    const TranscriptLine* Find(const std::string& kind, const std::string& textFragment) const;
    std::string Stderr() const { return stderr_; }
    std::string Stdout() const { return stdout_; }

    static std::string ReadFile(const std::filesystem::path& path);
    static void WriteFile(const std::filesystem::path& path, const std::string& text);

private:
    std::filesystem::path root_;
    std::vector<std::string> extraEnv_;
    std::vector<std::string> unsetEnv_;
    std::vector<std::string> launcher_;
    std::atomic<pid_t> running_{0};
    struct Kill {
        std::string mark;
        int delayUs;
        int signal;
    };
    std::optional<Kill> kill_;
    std::optional<std::chrono::steady_clock::time_point> markSeen_;
    std::chrono::microseconds sinceMark_{0};
    bool killedAsAsked_ = false;
    bool timedOut_ = false;
    int endSignal_ = 0;
    int exitCode_ = -1;
    std::vector<TranscriptLine> transcript_;
    std::string transcriptText_;
    std::string stderr_;
    std::string stdout_;
};

} // namespace tdl::test
