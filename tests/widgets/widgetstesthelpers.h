/*
    Finding and answering the dialogs of the widgets under test.
*/
#ifndef WIDGETSTESTHELPERS_H
#define WIDGETSTESTHELPERS_H

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace VexaTest {
/// The texts of the push buttons below @p widget in the order they were made, without the shortcut marks.
inline QStringList buttonTexts(const QWidget *widget)
{
    QStringList texts;
    const QList<QAbstractButton *> buttons = widget->findChildren<QAbstractButton *>();
    for (const QAbstractButton *button : buttons) {
        if (button->inherits("QPushButton") && !button->isHidden()) {
            QString text = button->text();
            texts.append(text.remove(QLatin1Char('&')));
        }
    }
    return texts;
}

/**
 * Runs @p answer on the next widget of type T that is shown, one event-loop
 * turn after it appeared, so that a nested loop (exec) is running by then.
 * Returns the watcher; it removes itself after one answer.
 */
template <typename T> QObject *answerNext(std::function<void(T *)> answer)
{
    class Watcher : public QObject
    {
    public:
        explicit Watcher(std::function<void(T *)> answer)
            : m_answer(std::move(answer))
        {
            qApp->installEventFilter(this);
        }

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Show) {
                if (T *widget = qobject_cast<T *>(watched); widget && widget->isWindow()) {
                    qApp->removeEventFilter(this);
                    QPointer<T> guard(widget);
                    auto answer = m_answer;
                    QTimer::singleShot(0, this, [this, guard, answer] {
                        if (guard) {
                            answer(guard);
                        }
                        deleteLater();
                    });
                }
            }
            return false;
        }

    private:
        std::function<void(T *)> m_answer;
    };
    return new Watcher(std::move(answer));
}
} // namespace VexaTest

#endif
