#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>

class ParentalControls;
class TvTextField;

// The gate that the category lists (live TV, movies, series) pass before they open a category, and its PIN
// prompt. The context is the calling screen: the refusal message and the prompt show in its window, and only
// while it is still shown.
//
//     if (!co_await checkCategoryAccess(this, parental, category.id, profile.isKid))
//         co_return; // the previous category stays
//
// "__all__" and "__favorites__" always pass. A kids profile is refused every locked category, lock on or off,
// with a snackbar. Any other profile is asked for the PIN for a locked category while the lock is on; a screen
// closed meanwhile gets a refusal without a prompt. A right PIN is not remembered: the next opening asks again.
QCoro::Task<bool> checkCategoryAccess(
    QWidget* context, ParentalControls& parental, QString categoryId, bool isKidProfile);

// The prompt: a modal dialog ("Parental Lock") with an obscured field of four characters. It answers as soon as
// four characters are typed, or on "Unlock" with whatever was typed; true only when the PIN matches. "Cancel",
// Back and a closed window answer false. A wrong PIN closes it without a message.
QCoro::Task<bool> confirmParentalPin(QWidget* context, ParentalControls& parental);

// The prompt's face; confirmParentalPin shows it.
class ParentalPinPrompt : public QWidget
{
    Q_OBJECT
public:
    static QString kidsRefusalText();

    // verify answers whether a PIN is the right one.
    explicit ParentalPinPrompt(std::function<bool(const QString&)> verify, QWidget* parent = nullptr);

    TvTextField* field() const { return m_field; }

private:
    // Closes the dialog with the answer, once.
    void finish(bool answer);

    std::function<bool(const QString&)> m_verify;
    TvTextField* m_field;
    bool m_finished = false;
};
