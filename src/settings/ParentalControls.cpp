/*
 * Keeps the parental lock as three entries in the preference store and answers from them on each
 * call, so the object itself has no state to go stale. Checking a category reads the switch first
 * and the locked list second; checking a PIN reads its record and may rewrite it. Changes to the
 * locked list read the whole list, edit the copy and write it back through saveLockedCategories.
 * The switch and the list are independent entries: turning the lock off leaves the list ready for
 * when it is turned on again.
 */
#include "settings/ParentalControls.h"

#include "core/log/AppLog.h"
#include "platform/PreferenceKeys.h"
#include "platform/PreferenceStore.h"
#include "settings/PinHash.h"

namespace {

const QString pinKey = PreferenceKeys::parentalPin.key();
const QString enabledKey = PreferenceKeys::parentalEnabled.key();
const QString lockedKey = PreferenceKeys::parentalLockedCategories.key();

// The pseudo categories pass every gate and belong to no playlist: they are never renamed.
bool isPseudoCategory(const QString& id)
{
    return id == QLatin1String("__all__") || id == QLatin1String("__favorites__");
}

} // namespace

ParentalControls::ParentalControls(PreferenceStore& preferences)
    : m_preferences(preferences)
{
}

bool ParentalControls::isEnabled() const
{
    return m_preferences.boolOr(enabledKey, false);
}

bool ParentalControls::hasPin() const
{
    return !m_preferences.stringOr(pinKey, QString()).isEmpty();
}

QStringList ParentalControls::lockedCategories() const
{
    return m_preferences.stringListOr(lockedKey);
}

bool ParentalControls::isCategoryLocked(const QString& categoryId) const
{
    if (!isEnabled())
        return false;
    return lockedCategories().contains(categoryId);
}

bool ParentalControls::verifyPin(const QString& pin)
{
    const QString record = m_preferences.stringOr(pinKey, QString());
    if (record.isEmpty())
        return false;
    // Must come before PinHash::verify, which refuses a record without the four "$"-separated
    // parts and would turn away even the right PIN here.
    if (PinHash::isLegacyRecord(record)) {
        if (record != pin)
            return false;
        // An earlier version kept this PIN in the clear; from now on only its hash is stored.
        m_preferences.setString(pinKey, PinHash::hash(pin));
        AppLog::log(QStringLiteral("parental"), QStringLiteral("stored the PIN as a hash"));
        return true;
    }
    return PinHash::verify(record, pin);
}

void ParentalControls::setPin(const QString& pin)
{
    // The hash is computed before either write, so if hashing throws, the stored PIN and the
    // switch stay as they were.
    m_preferences.setString(pinKey, PinHash::hash(pin));
    m_preferences.setBool(enabledKey, true);
}

void ParentalControls::removePin()
{
    m_preferences.remove(pinKey);
    m_preferences.setBool(enabledKey, false);
}

void ParentalControls::setEnabled(bool enabled)
{
    m_preferences.setBool(enabledKey, enabled);
}

void ParentalControls::saveLockedCategories(const QStringList& ids)
{
    m_preferences.setStringList(lockedKey, ids);
}

void ParentalControls::lockCategory(const QString& categoryId)
{
    QStringList ids = lockedCategories();
    if (ids.contains(categoryId))
        return;
    ids.append(categoryId);
    saveLockedCategories(ids);
}

void ParentalControls::unlockCategory(const QString& categoryId)
{
    QStringList ids = lockedCategories();
    ids.removeOne(categoryId);
    saveLockedCategories(ids);
}

void ParentalControls::remapLockedCategories(const CatalogLayout& from, const CatalogLayout& to)
{
    if (from == to || !m_preferences.contains(lockedKey))
        return;
    const QStringList ids = lockedCategories();
    QStringList remapped;
    for (const QString& id : ids) {
        // Kept as they are, because the remapping below drops an id for which it returns no new
        // name.
        if (isPseudoCategory(id)) {
            remapped.append(id);
            continue;
        }
        // Two old ids may map to one new name; it is then stored once, at the place of the first.
        if (std::optional<QString> mapped = CatalogLayout::remapCategoryId(id, from, to);
            mapped && !remapped.contains(*mapped))
            remapped.append(*mapped);
    }
    if (remapped != ids)
        saveLockedCategories(remapped);
}
