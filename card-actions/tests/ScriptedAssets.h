#pragma once

#include "CardAssets.h"
#include "ClipCard.h"

#include <QFuture>
#include <QPromise>

#include <qcoro/qcorofuture.h>

#include <memory>

namespace pinora::testing {

// A wait the test opens when it likes, so that an operation can be caught mid-way.
class Gate {
public:
    Gate() { m_promise->start(); }
    void open() { m_promise->finish(); }
    QCoro::Task<void> pass()
    {
        QFuture<void> done = m_promise->future();
        co_await done;
    }

private:
    std::shared_ptr<QPromise<void>> m_promise = std::make_shared<QPromise<void>>();
};

// Local blob files, with content that arrives only when the test says so.
class ScriptedAssets : public LocalCardAssets {
public:
    using LocalCardAssets::LocalCardAssets;

    // When set, loads wait for the gate; deferred text then arrives as `arrivingText`.
    std::shared_ptr<Gate> gate;
    std::optional<QString> arrivingText;
    std::optional<QByteArray> arrivingBytes;

    QCoro::Task<bool> loadDeferredText(std::shared_ptr<ClipCard> card) override
    {
        if (card->isAwaitingContent() && gate) {
            auto waiting = gate->pass();
            co_await waiting;
            if (!arrivingText)
                co_return false;
            card->setContent(*arrivingText);
        }
        auto local = LocalCardAssets::loadDeferredText(card);
        const bool here = co_await local;
        co_return here;
    }

    QCoro::Task<std::optional<QByteArray>> originalData(std::shared_ptr<ClipCard> card) override
    {
        if (gate) {
            auto waiting = gate->pass();
            co_await waiting;
            co_return isLiveCard(*card) ? arrivingBytes : std::nullopt;
        }
        auto local = LocalCardAssets::originalData(card);
        auto bytes = co_await local;
        co_return bytes;
    }
};

} // namespace pinora::testing
