#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QWidget>

class AppWindow;

// Completes the task of one navigator entry; a helper of Navigator.
class RouteCompletion : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void finished(const QVariant& result);
};

// The stack of the window: pages, and above them the dialogs and sheets opened over them. Only the top page
// and the overlays above it show. The top entry is the focus scope: arrows move within it and the focus
// never leaves it. When an entry closes, the focus goes back to where it was in the entry below.
//
//     const QVariant result = co_await navigator.push(new SettingsPage);   // completes when it is popped
//     navigator.replaceBase(new HomeScreen(...));                         // under pages already pushed
class Navigator : public QObject
{
    Q_OBJECT
public:
    enum class EntryKind { page, dialog, sheet };

    explicit Navigator(AppWindow* window);
    ~Navigator() override;

    // Shows the page on top; completes with the result it is popped with (null when popped by Back or
    // replaced). The navigator owns the page and deletes it after it is popped.
    QCoro::Task<QVariant> push(QWidget* page);
    // Replaces the bottom page, under any pages pushed over it; the old one completes with null.
    void replaceBase(QWidget* page);
    // Closes the top entry (page or overlay) with a result. The base page is never popped.
    void pop(const QVariant& result = {});
    // Closes the entry that holds widget (the entry itself or anything inside it). False when none.
    bool close(const QWidget* widget, const QVariant& result = {});
    // Back: closes the top overlay when it allows it; else asks the top page (Page::onBackRequested) and
    // pops it unless it is the base page.
    void back();

    int depth() const { return static_cast<int>(m_entries.size()); }
    QWidget* top() const;
    QWidget* topPage() const;
    QWidget* base() const;
    // The pages on the stack, the top one first (overlays left out).
    QList<QWidget*> pages() const;
    EntryKind kindOf(const QWidget* entry) const;
    // The entry widget that holds widget, or null.
    QWidget* entryOf(const QWidget* widget) const;
    // True while entries are shown or hidden: focus moves then are the navigator's own.
    bool isChanging() const { return m_changing; }

    // Used by AppWindow for its overlays.
    QCoro::Task<QVariant> pushEntry(QWidget* widget, EntryKind kind, bool backCloses);

Q_SIGNALS:
    void topChanged(QWidget* top);

private:
    struct Entry
    {
        QPointer<QWidget> widget;
        EntryKind kind = EntryKind::page;
        bool backCloses = true;
        QPointer<QWidget> savedFocus;
        RouteCompletion* completion = nullptr;
    };

    int indexOf(const QWidget* widget) const;
    void finishEntry(int index, const QVariant& result);
    void arrange();
    void focusTop(bool restore);

    AppWindow* m_window;
    QList<Entry> m_entries;
    bool m_changing = false;
};
