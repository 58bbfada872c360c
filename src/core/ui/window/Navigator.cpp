#include "core/ui/window/Navigator.h"

#include "core/ui/focus/DirectionalFocus.h"
#include "core/ui/window/AppWindow.h"
#include "core/ui/window/Page.h"

#include <QApplication>
#include <QScopedValueRollback>

#include "platform/SignalWait.h"
#include "platform/Spawn.h"

namespace {

// Tells whoever awaits the entry how it ended. The awaiting side resumes through a queued call to the
// completion object, so that object must outlive the navigator and the window until the call has run: deleting
// it with its parent would drop the call and leave the awaiting coroutine suspended for ever.
void complete(RouteCompletion* completion, const QVariant& result)
{
    completion->setParent(nullptr);
    Q_EMIT completion->finished(result);
    // The awaiting side resumes through a queued call on this object. Anything that flushes deferred deletions
    // before that call is delivered (QTest::qWait does, after every round of events) would drop it; a second
    // queued call, delivered after the first, asks for the deletion.
    QMetaObject::invokeMethod(
        completion, [completion] { completion->deleteLater(); }, Qt::QueuedConnection);
}

} // namespace

Navigator::Navigator(AppWindow* window)
    : QObject(window)
    , m_window(window)
{
}

Navigator::~Navigator()
{
    // Whoever still awaits an entry learns that it is gone.
    const QList<Entry> entries = std::exchange(m_entries, {});
    for (const Entry& entry : entries)
        complete(entry.completion, QVariant());
}

QCoro::Task<QVariant> Navigator::push(QWidget* page)
{
    return pushEntry(page, EntryKind::page, true);
}

QCoro::Task<QVariant> Navigator::pushEntry(QWidget* widget, EntryKind kind, bool backCloses)
{
    auto* completion = new RouteCompletion(this);
    QPointer<RouteCompletion> guard(completion);
    {
        const QScopedValueRollback changing(m_changing, true);
        if (!m_entries.isEmpty()) {
            QWidget* focused = QApplication::focusWidget();
            Entry& below = m_entries.last();
            if (focused && below.widget && below.widget->isAncestorOf(focused))
                below.savedFocus = focused;
        }
        widget->setParent(m_window);
        widget->setGeometry(m_window->rect());
        m_entries.append(Entry { widget, kind, backCloses, nullptr, completion });
        arrange();
    }
    focusTop(false);
    Q_EMIT topChanged(widget);
    SignalWait<QVariant> finishing = waitForSignal(completion, &RouteCompletion::finished);
    const std::optional<QVariant> result = co_await finishing;
    co_return result.value_or(QVariant());
}

void Navigator::replaceBase(QWidget* page)
{
    if (m_entries.isEmpty()) {
        spawn(push(page), QStringLiteral("navigator"));
        return;
    }
    Entry old = m_entries.first();
    const bool wasTop = m_entries.size() == 1;
    {
        const QScopedValueRollback changing(m_changing, true);
        if (wasTop)
            m_window->parkFocus();
        page->setParent(m_window);
        page->setGeometry(m_window->rect());
        m_entries.first() = Entry { page, EntryKind::page, true, nullptr, new RouteCompletion(this) };
        if (old.widget) {
            old.widget->hide();
            old.widget->deleteLater();
        }
        arrange();
    }
    if (wasTop) {
        focusTop(false);
        Q_EMIT topChanged(page);
    }
    complete(old.completion, QVariant());
}

void Navigator::pop(const QVariant& result)
{
    if (m_entries.size() > 1 || (!m_entries.isEmpty() && m_entries.last().kind != EntryKind::page))
        finishEntry(static_cast<int>(m_entries.size()) - 1, result);
}

bool Navigator::close(const QWidget* widget, const QVariant& result)
{
    const int index = indexOf(entryOf(widget));
    if (index < 0 || (index == 0 && m_entries.first().kind == EntryKind::page))
        return false;
    finishEntry(index, result);
    return true;
}

void Navigator::back()
{
    if (m_entries.isEmpty())
        return;
    const Entry& top = m_entries.last();
    if (top.kind != EntryKind::page) {
        if (top.backCloses)
            pop();
        return;
    }
    if (auto* page = qobject_cast<Page*>(top.widget.data()); page && page->onBackRequested())
        return;
    pop();
}

QWidget* Navigator::top() const
{
    return m_entries.isEmpty() ? nullptr : m_entries.last().widget.data();
}

QWidget* Navigator::topPage() const
{
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        if (it->kind == EntryKind::page)
            return it->widget;
    }
    return nullptr;
}

QWidget* Navigator::base() const
{
    return m_entries.isEmpty() ? nullptr : m_entries.first().widget.data();
}

QList<QWidget*> Navigator::pages() const
{
    QList<QWidget*> pages;
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        if (it->kind == EntryKind::page && it->widget)
            pages << it->widget.data();
    }
    return pages;
}

Navigator::EntryKind Navigator::kindOf(const QWidget* entry) const
{
    const int index = indexOf(entry);
    return index < 0 ? EntryKind::page : m_entries.at(index).kind;
}

QWidget* Navigator::entryOf(const QWidget* widget) const
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (indexOf(w) >= 0)
            return const_cast<QWidget*>(w);
    }
    return nullptr;
}

int Navigator::indexOf(const QWidget* widget) const
{
    if (!widget)
        return -1;
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).widget == widget)
            return i;
    }
    return -1;
}

void Navigator::finishEntry(int index, const QVariant& result)
{
    const bool wasTop = index == m_entries.size() - 1;
    const Entry entry = m_entries.takeAt(index);
    {
        const QScopedValueRollback changing(m_changing, true);
        // Hiding a focused widget would hand the focus along the tab chain, possibly into a page below;
        // the window holds it until the entry below takes it back.
        if (wasTop)
            m_window->parkFocus();
        if (entry.widget) {
            entry.widget->hide();
            entry.widget->deleteLater();
        }
        arrange();
    }
    if (wasTop) {
        focusTop(true);
        Q_EMIT topChanged(top());
    }
    complete(entry.completion, result);
}

void Navigator::arrange()
{
    int firstShown = 0;
    for (int i = static_cast<int>(m_entries.size()) - 1; i >= 0; --i) {
        if (m_entries.at(i).kind == EntryKind::page) {
            firstShown = i;
            break;
        }
    }
    for (int i = 0; i < m_entries.size(); ++i) {
        QWidget* widget = m_entries.at(i).widget;
        if (!widget)
            continue;
        if (i < firstShown) {
            widget->hide();
        } else {
            widget->setGeometry(m_window->rect());
            widget->show();
            widget->raise();
        }
    }
    m_window->raiseFloatingLayers();
}

void Navigator::focusTop(bool restore)
{
    if (m_entries.isEmpty())
        return;
    const Entry& top = m_entries.last();
    if (!top.widget)
        return;
    QWidget* focused = QApplication::focusWidget();
    if (!restore && focused && top.widget->isAncestorOf(focused))
        return; // the entry placed its own focus (an autofocus control)
    if (restore) {
        // The page may know better than a saved pointer (its controls may have been built anew meanwhile).
        auto* page = qobject_cast<Page*>(top.widget.data());
        QWidget* wanted = page ? page->focusOnReturn() : nullptr;
        if (wanted && DirectionalFocus::isCandidate(wanted, top.widget)) {
            DirectionalFocus::focus(wanted);
            return;
        }
    }
    if (restore && top.savedFocus && top.widget->isAncestorOf(top.savedFocus)
        && DirectionalFocus::isCandidate(top.savedFocus, top.widget)) {
        DirectionalFocus::focus(top.savedFocus);
        return;
    }
    if (QWidget* first = DirectionalFocus::firstCandidate(top.widget))
        DirectionalFocus::focus(first);
    else
        m_window->parkFocus();
}
