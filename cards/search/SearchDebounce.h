#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

namespace pinora {

// A single-shot wait on the monotonic clock that can be called off. The debounce takes
// one so that tests drive time by hand.
class DebounceTimer {
public:
    virtual ~DebounceTimer() = default;
    // Calls `fire` once after `delay`, replacing any wait still running.
    virtual void start(std::chrono::milliseconds delay, std::function<void()> fire) = 0;
    virtual void stop() = 0;
};

// The wait a running program uses: a QTimer, which keeps time by the monotonic clock.
class MonotonicDebounceTimer final : public DebounceTimer {
public:
    MonotonicDebounceTimer();
    void start(std::chrono::milliseconds delay, std::function<void()> fire) override;
    void stop() override;

private:
    QTimer m_timer;
    std::function<void()> m_fire;
};

// The search field's text and the text actually searched: `query` follows `searchText`
// only once the text has stayed unchanged for 0.2 seconds, so a character typed and
// erased within that time never reaches a search. The first text is searched at once.
class SearchDebounce : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QString query READ query NOTIFY queryChanged)
public:
    static constexpr std::chrono::milliseconds delay{200};

    explicit SearchDebounce(
        const QString& searchText,
        std::unique_ptr<DebounceTimer> timer = std::make_unique<MonotonicDebounceTimer>(),
        QObject* parent = nullptr);

    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    QString query() const { return m_query; }

signals:
    void searchTextChanged();
    void queryChanged();

private:
    std::unique_ptr<DebounceTimer> m_timer;
    QString m_searchText;
    QString m_query;
};

} // namespace pinora
