#pragma once

#include <QElapsedTimer>
#include <QObject>

// How long ago the user last pressed a key or a button, or turned the
// wheel, in any window of the app: work that holds the main thread for a
// moment (starting the web engine) waits until the user pauses.
class UserInputWatch : public QObject
{
    Q_OBJECT
public:
    // Watches the application's events from now on.
    explicit UserInputWatch(QObject *parent = nullptr);
    ~UserInputWatch() override;

    // Milliseconds since the last such input; very many before any.
    qint64 msSinceInput() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QElapsedTimer m_lastInput;
};
