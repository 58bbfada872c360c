#pragma once

#include <memory>

// For an object whose coroutines can outlive it. A coroutine suspended in an awaited step (a reply, a statement
// off the loop, a player's signal) resumes when that step ends, which can be after its object was destroyed
// (the program closing, a screen going): the object holds a LifeToken, the coroutine takes a watch before its
// first await and asks it after every await before it touches the object again.
//
//     const LifeToken::Watch life = m_life.watch();
//     const HttpResponse response = co_await m_http.get(url);
//     if (life.ended())
//         co_return std::nullopt;
class LifeToken
{
public:
    class Watch
    {
    public:
        bool ended() const { return m_life.expired(); }

    private:
        friend class LifeToken;
        explicit Watch(std::weak_ptr<const bool> life)
            : m_life(std::move(life))
        {
        }
        std::weak_ptr<const bool> m_life;
    };

    LifeToken() = default;
    // A copy of the object is another life.
    LifeToken(const LifeToken&) { }
    LifeToken& operator=(const LifeToken&) { return *this; }

    Watch watch() const { return Watch(m_life); }

private:
    std::shared_ptr<const bool> m_life = std::make_shared<const bool>(true);
};
