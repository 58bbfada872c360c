#pragma once

#include <QString>
#include <QWidget>

class QLabel;

// The snackbar's face: a dark rounded strip with the message, along the bottom of the window. It takes no
// focus and lets clicks through to what is under it.
class Snackbar : public QWidget
{
    Q_OBJECT
public:
    explicit Snackbar(const QString& text, QWidget* window);
    ~Snackbar() override;

    QString text() const;
    // Places it along the bottom edge of its window.
    void place();
    // Hides it and reports closed() once.
    void dismiss();

Q_SIGNALS:
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_label;
    bool m_closed = false;
};
