#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace signal_wait_detail {

// Qt marks a signal only its own class may emit with a last argument of the class's private QPrivateSignal
// type. An emission carries nothing for it: it is no part of the result, and a receiver that asked for it would
// read past what the emission carries. The injected class name is
// public, so this finds it without naming the private type.
template <typename Argument, typename = void> inline constexpr bool isPrivateSignalTag = false;
template <typename Argument>
inline constexpr bool
    isPrivateSignalTag<Argument, std::enable_if_t<std::is_class_v<class Argument::QPrivateSignal>>> = true;

template <typename... Arguments> struct TypeList
{
};

// The arguments an emission delivers: the signal's own, less a trailing private tag.
template <typename Kept, typename... Rest> struct Delivered;
template <typename... Kept> struct Delivered<TypeList<Kept...>>
{
    using Type = TypeList<Kept...>;
};
template <typename... Kept, typename Last> struct Delivered<TypeList<Kept...>, Last>
{
    using Type = std::conditional_t<isPrivateSignalTag<std::remove_cvref_t<Last>>, TypeList<Kept...>,
        TypeList<Kept..., std::remove_cvref_t<Last>>>;
};
template <typename... Kept, typename Next, typename Following, typename... Rest>
struct Delivered<TypeList<Kept...>, Next, Following, Rest...>
    : Delivered<TypeList<Kept..., std::remove_cvref_t<Next>>, Following, Rest...>
{
};

template <typename List> struct ValueOf;
template <typename... Arguments> struct ValueOf<TypeList<Arguments...>>
{
    using Type = std::tuple<Arguments...>;
};
template <typename Argument> struct ValueOf<TypeList<Argument>>
{
    using Type = Argument;
};

template <typename Signal> struct SignalTraits;
template <typename Result, typename Class, typename... Arguments> struct SignalTraits<Result (Class::*)(Arguments...)>
{
    using DeliveredArguments = typename Delivered<TypeList<>, Arguments...>::Type;
    using Value = typename ValueOf<DeliveredArguments>::Type;
};

} // namespace signal_wait_detail

// Waits, inside a coroutine, for one emission of a Qt signal:
//
//     SignalWait<TrackLists> wait = waitForSignal(player, &PlayerBackend::tracksChanged, 250ms);
//     const std::optional<TrackLists> tracks = co_await wait;
//
// The result is the signal's argument (a tuple of them when it has several, an empty tuple when it has none; the
// tag of a signal private to its class is none of them), or none when the time-out ran out first or the sender
// was destroyed. The wait listens from the moment it is made, so an emission between making it and awaiting it is
// not lost; a wait is awaited at most once.
//
// Everything the sender's emissions reach is a receiver object owned by the wait: when the wait ends (the
// awaiting coroutine goes on past it, or is destroyed while suspended on it), the receiver goes with it, and Qt
// drops the connection, the timer and any emission still queued for it. An emission queued before the wait timed
// out, or before its sender's owner was destroyed, therefore never reaches a wait that has already ended.
// Emissions are delivered queued, so the waiting coroutine never resumes inside the sender's emit or destructor.
// Event loop only; nothing here throws.
template <typename Value> class SignalWait
{
public:
    template <typename Sender, typename Signal>
    SignalWait(Sender* sender, Signal signal, std::optional<std::chrono::milliseconds> timeout)
        : m_receiver(std::make_unique<QObject>())
    {
        if (!sender) {
            m_ended = true;
            return;
        }
        m_emitted = QObject::connect(sender, signal, m_receiver.get(),
            receiverOf(static_cast<typename signal_wait_detail::SignalTraits<Signal>::DeliveredArguments*>(nullptr)),
            Qt::QueuedConnection);
        m_destroyed = QObject::connect(
            sender, &QObject::destroyed, m_receiver.get(), [this] { finish(std::nullopt); }, Qt::QueuedConnection);
        if (timeout) {
            m_timer = new QTimer(m_receiver.get());
            m_timer->setSingleShot(true);
            QObject::connect(m_timer, &QTimer::timeout, m_receiver.get(), [this] { finish(std::nullopt); });
            m_timer->start(std::max(*timeout, std::chrono::milliseconds(0)));
        }
    }

    // The receiver holds `this` in its connections: the wait stays where it was made.
    SignalWait(const SignalWait&) = delete;
    SignalWait& operator=(const SignalWait&) = delete;
    ~SignalWait() = default;

    // GCC 12 copies an awaiter given as an lvalue; this small one refers to the wait instead.
    auto operator co_await() noexcept
    {
        struct Awaiter
        {
            SignalWait* wait;
            bool await_ready() const noexcept { return wait->m_ended; }
            void await_suspend(std::coroutine_handle<> awaiting) noexcept { wait->m_awaiting = awaiting; }
            std::optional<Value> await_resume() { return std::move(wait->m_result); }
        };
        return Awaiter { this };
    }

private:
    // A slot that takes exactly what the emission delivers, so Qt hands it nothing more.
    template <typename... Arguments> auto receiverOf(signal_wait_detail::TypeList<Arguments...>*)
    {
        return [this](const Arguments&... arguments) { finish(Value(arguments...)); };
    }

    void finish(std::optional<Value> result)
    {
        if (m_ended)
            return; // a second emission, or the time-out, already queued behind the first
        m_ended = true;
        m_result = std::move(result);
        // Nothing more may reach this wait; the receiver itself stays until the wait is destroyed, because this
        // runs inside one of its slots.
        QObject::disconnect(m_emitted);
        QObject::disconnect(m_destroyed);
        if (m_timer)
            m_timer->stop();
        if (const std::coroutine_handle<> awaiting = std::exchange(m_awaiting, nullptr))
            awaiting.resume();
    }

    std::unique_ptr<QObject> m_receiver;
    QMetaObject::Connection m_emitted;
    QMetaObject::Connection m_destroyed;
    QTimer* m_timer = nullptr; // a child of the receiver
    std::optional<Value> m_result;
    std::coroutine_handle<> m_awaiting;
    bool m_ended = false;
};

// What a wait for this signal gives: its one argument, or a tuple of its arguments.
template <typename Signal> using SignalValue = typename signal_wait_detail::SignalTraits<Signal>::Value;

// A wait for the next emission of signal by sender, ending with none after timeout (never without one) or when
// the sender is destroyed first; a null sender gives none at once. Keep it in a named variable and co_await that.
template <typename Sender, typename Signal>
SignalWait<SignalValue<Signal>> waitForSignal(
    Sender* sender, Signal signal, std::optional<std::chrono::milliseconds> timeout = std::nullopt)
{
    static_assert(std::is_base_of_v<QObject, Sender>, "only a QObject emits signals");
    return SignalWait<SignalValue<Signal>>(sender, signal, timeout);
}
