#pragma once
// Small helpers every test folder uses: readable QString values in failure output,
// finding a named child widget, and a session of a given rank and rights.
#include <gtest/gtest.h>

#include "core/business/uCore.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <ostream>
#include <stdexcept>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '{';
    for (qsizetype i = 0; i < list.size(); ++i)
        *os << (i ? ", \"" : "\"") << list[i].toStdString() << '"';
    *os << '}';
}

// The child of parent with this object name and class; a missing one fails the test
// naming the child, and raises so the test stops there.
template <class T>
T *child(const QObject *parent, const QString &name)
{
    T *found = parent ? parent->findChild<T *>(name) : nullptr;
    if (!found) {
        const std::string what = "no child '" + name.toStdString() + "' of the expected class under '"
                                 + (parent ? parent->objectName().toStdString() : std::string("(null)")) + "'";
        ADD_FAILURE() << what;
        throw std::runtime_error(what);
    }
    return found;
}

// The session user for one scope: rank, rights and clients as a test needs them; the
// user as it was comes back afterwards. Needs gCore (a test's core object).
class TestSession
{
public:
    explicit TestSession(int rank, QStringList rights = {}, QString clientIDs = {}, int uid = 0)
        : m_saved(gCore->User())
    {
        TUser &u = gCore->User();
        u.FAccessLevelRank = rank;
        for (QString &r : rights)
            r = r.toUpper();
        u.FActions = rights;
        u.FClientIDs = clientIDs;
        if (uid)
            u.FUID = uid;
    }
    ~TestSession() { gCore->User() = m_saved; }
    TestSession(const TestSession &) = delete;
    TestSession &operator=(const TestSession &) = delete;

private:
    TUser m_saved;
};

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

// A key pressed and released on the widget, as the keyboard sends it: what the widget
// leaves goes on to its parents.
inline void PressKey(QWidget *widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(widget, &release);
}
