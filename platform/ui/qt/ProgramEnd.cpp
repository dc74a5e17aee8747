#include "ui/qt/ProgramEnd.h"

#include "process/ProgramEndHandlers.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QSocketNotifier>
#include <QThreadPool>
#include <QWidget>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace plat {
namespace {

bool g_ending = false;
int g_signalPipe = -1;      // the write end
int g_signalPipeRead = -1;  // the read end (non-blocking)

extern "C" void WriteSignalNumber(int number) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    (void)!::write(g_signalPipe, &byte, 1);
    errno = saved;
}

bool IsForm(const QWidget* widget) {
    switch (widget->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::Desktop:
        return false;
    default:
        return true;
    }
}

// Qt names its pool's threads so; the kernel keeps the first 15 characters.
constexpr const char* kPooledThreadName = "Thread (pooled)";

bool PooledThreadLeft() {
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name == kPooledThreadName)
            return true;
    }
    return false;
}

void CloseForm(QWidget* widget) {
    QPointer<QWidget> guard(widget);
    widget->close();
    if (guard && guard->isVisible())
        guard->hide();
}

} // namespace

void UnloadAllForms(QWidget* keep) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // Modal dialogs first, innermost first, so that their loops unwind in order.
    for (int guard = 0; guard < 1000; ++guard) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == keep || (keep && modal->isAncestorOf(keep)))
            break;
        CloseForm(modal);
        if (QApplication::activeModalWidget() == modal)
            break;  // it stays modal although hidden: leave it to the loop below
    }
    // The windows that own `keep` stay too: closing them would take it along.
    QList<QWidget*> kept;
    for (QWidget* w = keep; w; w = w->parentWidget())
        kept.append(w->window());
    // Guarded first: a close handler may delete other windows.
    QList<QPointer<QWidget>> forms;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (!kept.contains(widget) && IsForm(widget))
            forms.append(widget);
    for (const QPointer<QWidget>& form : forms)
        if (form)
            CloseForm(form);
}

void EndProgram(int32_t code, QWidget* keep) {
    if (g_ending)
        return;  // a close handler ended the program again: the first code stands
    g_ending = true;
    UnloadAllForms(keep);
    // Windows that delete themselves on close go now, so their destructors run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The process ends here, as the operating system's exit would end it: no
    // static destructors or exit handlers run behind the windows' own
    // clean-up; the libraries loaded run theirs (a capture log is closed).
    ProgramEndHandlers::EndProcess(code);
}

bool IsEndingProgram() { return g_ending; }

void EndOnTerminationSignals() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    g_signalPipe = ends[1];
    g_signalPipeRead = ends[0];
    auto* notifier = new QSocketNotifier(ends[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] { EndOnPendingTerminationSignal(); });
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction action {};
        if (::sigaction(number, nullptr, &action) == 0 && action.sa_handler == SIG_IGN)
            continue;
        action = {};
        action.sa_handler = WriteSignalNumber;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        ::sigaction(number, &action, nullptr);
    }
}

void EndOnPendingTerminationSignal() {
    unsigned char number = 0;
    if (g_signalPipeRead >= 0 && ::read(g_signalPipeRead, &number, 1) == 1)
        ProgramEndHandlers::EndBySignal(number);
}

void EndQtWorkerThreads() {
    using Clock = std::chrono::steady_clock;
    // Joins and deletes the pool's threads once their work is done...
    if (!QThreadPool::globalInstance()->waitForDone(5000))
        return;
    // ...but a joined thread is still running its exit: wait until the kernel
    // has let it go, so its per-thread data is freed before the process ends.
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    while (PooledThreadLeft() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace plat
