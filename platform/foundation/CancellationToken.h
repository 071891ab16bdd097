#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

namespace pinora {

// QCoro tasks cannot be cancelled from outside, so long waits take one of these
// and stop early when it fires. A default token never fires. Handlers run on the
// thread that calls cancel(), outside any lock.
class CancellationToken {
public:
    CancellationToken() = default;

    bool isCancelled() const;

    struct State;

    // Keeps a handler installed while it lives; destroying it removes the handler.
    class Registration {
    public:
        Registration() = default;
        Registration(Registration&& other) noexcept;
        Registration& operator=(Registration&& other) noexcept;
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;
        ~Registration();

    private:
        friend class CancellationToken;
        std::weak_ptr<CancellationToken::State> m_state;
        quint64 m_id = 0;
        void reset();
    };

    // Runs `handler` once when the token fires; at once when it already has.
    [[nodiscard]] Registration onCancel(std::function<void()> handler) const;

private:
    friend class CancellationSource;
    explicit CancellationToken(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    std::shared_ptr<State> m_state;
};

// The owning side: hands out tokens and fires them.
class CancellationSource {
public:
    CancellationSource();
    CancellationToken token() const;
    void cancel() const;
    bool isCancelled() const;

private:
    std::shared_ptr<CancellationToken::State> m_state;
};

} // namespace pinora
