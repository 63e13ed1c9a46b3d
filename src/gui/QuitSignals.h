#pragma once
// SIGTERM and SIGINT for the desktop program: the desktop sends SIGTERM when the session ends,
// a terminal SIGINT. Either arrives on the window's thread as Received (through a pipe that the
// signal handler writes to), so the window can stop the running job and close without asking.
// A second signal ends the process at once. Only one object may exist at a time.

#include <QObject>

class QSocketNotifier;

class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;  // the signals' previous handling is restored
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    bool installed() const { return notifier_ != nullptr; }
    // 0 while no signal came; else the exit status it asks for: 130 for SIGINT, 143 for SIGTERM.
    int ExitStatus() const { return exitStatus_; }

Q_SIGNALS:
    void Received(int signal);

private:
    void Drain();

    QSocketNotifier* notifier_ = nullptr;
    int exitStatus_ = 0;
};
