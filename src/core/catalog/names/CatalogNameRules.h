#pragma once

#include "core/catalog/names/NameRule.h"

#include <QList>
#include <QString>

#include <memory>

// The catalog name rules in force, process-wide. Empty when the process starts; the runtime document replaces
// the list as a whole each time it is applied. applyNameRules reads it from any thread (catalog lists may be
// cleaned off the event loop), so readers take a snapshot and writers swap it.
class CatalogNameRules
{
public:
    using List = QList<NameRule>;

    CatalogNameRules() = delete;

    static std::shared_ptr<const List> current();
    static void replace(List rules);
    static void clear() { replace({}); }
};

// Cleans a catalog name or title: each rule in order replaces every match, then leading and trailing white
// space is removed. A rule whose match fails (PCRE2's match or stack limit) is dropped from the list in force
// and logged under "runtime"; the text keeps what the rules before it made of it.
QString applyNameRules(const QString& text);
