#pragma once

#include "core/ui/window/Page.h"

// Stands in for a screen that this version does not have yet (the movie and series lists, search, saved
// content, settings): it says so plainly, as a tab's content or as a page of its own that Back closes.
class ComingSoonPage : public Page
{
    Q_OBJECT
public:
    // title: the screen's name ("Movies").
    explicit ComingSoonPage(const QString& title, QWidget* parent = nullptr);

    static QString messageFor(const QString& title);
};
