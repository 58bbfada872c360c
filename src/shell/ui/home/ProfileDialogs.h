#pragma once

#include "settings/Profile.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <functional>

class HomeScreenState;
class QLabel;
class TvTextField;

// The profile chip's dialogs over the home: "Switch Profile" lists the profiles (the one in force marked) and,
// while fewer than five exist, "Add Profile", which leads to "New Profile". Rows, fields, buttons and the
// switch take the keyboard focus; the avatar chips answer clicks only.

// Reads the profiles and opens the switcher (not when the home has gone meanwhile); a chosen row switches to
// that profile and reloads the home's profile rows.
QCoro::Task<> showProfileSwitcher(QWidget* home, HomeScreenState& state);
// Opens "New Profile"; a created profile does not become the profile in force.
QCoro::Task<> showCreateProfileDialog(QWidget* home, HomeScreenState& state);

// The switcher's face; closes with the chosen profile's id, or addChoice for "Add Profile".
class ProfileSwitcherPanel : public QWidget
{
    Q_OBJECT
public:
    static const QString addChoice;

    ProfileSwitcherPanel(const QList<Profile>& profiles, const QString& activeId, QWidget* parent = nullptr);
};

// The new-profile dialog's face.
class CreateProfilePanel : public QWidget
{
    Q_OBJECT
public:
    // create: stores the profile; false when it was refused (five exist already).
    explicit CreateProfilePanel(
        std::function<bool(const QString& name, const QString& avatar, bool isKid)> create, QWidget* parent = nullptr);

    TvTextField* nameField() const { return m_name; }
    QString avatar() const { return m_avatar; }
    bool isKid() const { return m_isKid; }
    void setAvatar(const QString& avatar);
    void setKids(bool isKid);
    // The "Create" button: nothing while the trimmed name is empty or when the store refuses.
    void create();

private:
    std::function<bool(const QString&, const QString&, bool)> m_create;
    TvTextField* m_name;
    QString m_avatar;
    bool m_isKid = false;
    QList<QWidget*> m_chips;
    QWidget* m_switch;
    QLabel* m_kidsNote;
};
