// Test program of the ThreadSanitizer build: a data race of our own that
// runs through a Qt slot, so that the suppressions for Qt's own races are
// seen to leave it reported. A thread that Qt starts sends a signal and then
// writes a counter of ours without a lock; the slot, called by Qt's event
// loop on the main thread, reads that counter. Both accesses are in our
// code, every stack around them passes through Qt. The race is real: no
// lock or atomic orders the write after the signal before the slot's read.
// Ends with ThreadSanitizer's report (exit code 66 with halt_on_error), or
// with 0 when the race went unreported.
#include <QCoreApplication>
#include <QObject>
#include <QThread>

namespace {

int g_unguarded = 0;  // the race: written and read with no lock on purpose

__attribute__((noinline)) void CanaryWorkerWrites(int value) { g_unguarded = value; }
__attribute__((noinline)) int CanarySlotReads() { return g_unguarded; }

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

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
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

#include "TsanQtCanary.moc"
