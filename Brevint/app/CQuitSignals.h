#pragma once

#include <QObject>

#include <memory>

class CWakePipe;
class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a quit through the event loop, so that
// the end of a session or Ctrl+C stops the worker threads and stores the
// settings as every other way of quitting does, instead of ending the process
// under them. One object at a time; the handlers are the default ones again
// once it is gone.
class CQuitSignals : public QObject
{
    Q_OBJECT

public:
    explicit CQuitSignals(QObject* parent = nullptr);
    ~CQuitSignals() override;

    bool IsInstalled() const { return m_notifier != nullptr; }

private:
    void OnSignalled();

    std::unique_ptr<CWakePipe> m_pipe;
    QSocketNotifier* m_notifier = nullptr;
};
