// Test program of the ThreadSanitizer build: data races of our own that run
// through Qt, to see what the suppressions for Qt's own races (cmake/tsan.supp)
// leave reported and what they hide.
//
//   tsan_qt_canary slot   A thread that Qt starts sends a signal and then
//                         writes a counter of ours without a lock; the slot,
//                         called by Qt's event loop on the main thread, reads
//                         that counter. Both accesses are in our code, every
//                         stack around them passes through Qt: reported.
//   tsan_qt_canary copy   A thread writes a buffer of ours without a lock
//                         while the main thread copies it into a QByteArray.
//                         The read is Qt's own (its memcpy), which the
//                         suppressions ignore: hidden, though the race is ours.
//
// Both races are real: no lock or atomic orders the accesses. Ends with
// ThreadSanitizer's report (its exit code with halt_on_error), or with 0
// when the race went unreported.
#include <QByteArray>
#include <QCoreApplication>
#include <QObject>
#include <QStringList>
#include <QThread>


namespace {

int g_unguarded = 0;       // the slot's race: written and read with no lock on purpose
char g_buffer[256] = {};   // the copy's race: written and copied with no lock on purpose

__attribute__((noinline)) void CanaryWorkerWrites(int value) { g_unguarded = value; }
__attribute__((noinline)) int CanarySlotReads() { return g_unguarded; }
__attribute__((noinline)) void CanaryWorkerFills(int value) {
    for (char& c : g_buffer) c = static_cast<char>(value);
}

class CanarySender : public QObject {
    Q_OBJECT
signals:
    void Ping();
};

class CanaryReceiver : public QObject {
    Q_OBJECT
public:
    int calls = 0;
    int sum = 0;
public slots:
    void OnPing() {
        sum += CanarySlotReads();
        if (++calls == 200)
            QCoreApplication::quit();
    }
};

int RaceThroughASlot(QCoreApplication& app) {
    CanarySender sender;
    CanaryReceiver receiver;
    QObject::connect(&sender, &CanarySender::Ping, &receiver, &CanaryReceiver::OnPing, Qt::QueuedConnection);
    QThread* worker = QThread::create([&sender] {
        for (int i = 1; i <= 200; ++i) {
            emit sender.Ping();
            CanaryWorkerWrites(i);
        }
    });
    worker->start();
    app.exec();
    worker->wait();
    delete worker;
    return receiver.sum >= 0 ? 0 : 1;
}

int RaceThroughAQtCopy() {
    QThread* worker = QThread::create([] {
        for (int i = 1; i <= 200; ++i)
            CanaryWorkerFills(i);
    });
    worker->start();
    qsizetype total = 0;
    for (int i = 0; i < 200; ++i)
        total += QByteArray(g_buffer, sizeof g_buffer).count('\1');
    worker->wait();
    delete worker;
    return total >= 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 2 && arguments[1] == "slot")
        return RaceThroughASlot(app);
    if (arguments.size() == 2 && arguments[1] == "copy")
        return RaceThroughAQtCopy();
    return 2;
}

#include "TsanQtCanary.moc"
