#pragma once

#include <QKeyEvent>

#include <optional>

// The four directions of a remote's arrow pad.
enum class FocusDirection { up, down, left, right };

// How the couch-side keys read. Arrow and activation keys count only without modifiers (the numeric keypad
// flag aside, so numpad Enter and numpad arrows work).
namespace TvKeys {

inline bool hasNoModifiers(const QKeyEvent* event)
{
    return (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

inline bool isEnter(const QKeyEvent* event)
{
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && hasNoModifiers(event);
}

// Select (a remote's OK), Enter, Return, numpad Enter and Space.
inline bool isActivation(const QKeyEvent* event)
{
    if (!hasNoModifiers(event))
        return false;
    switch (event->key()) {
    case Qt::Key_Select:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        return true;
    default:
        return false;
    }
}

inline bool isBack(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back;
}

inline std::optional<FocusDirection> arrowDirection(const QKeyEvent* event)
{
    if (!hasNoModifiers(event))
        return std::nullopt;
    switch (event->key()) {
    case Qt::Key_Up:
        return FocusDirection::up;
    case Qt::Key_Down:
        return FocusDirection::down;
    case Qt::Key_Left:
        return FocusDirection::left;
    case Qt::Key_Right:
        return FocusDirection::right;
    default:
        return std::nullopt;
    }
}

} // namespace TvKeys
