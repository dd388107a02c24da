#pragma once
#include "core/dialogs/uMessageDlg.h"

#include <QList>
#include <QString>

#include <deque>
#include <memory>

// Records every message a test's code shows and answers from a plan, so logic
// that asks questions runs headless. Unplanned questions answer the first
// button (OK / Yes); in strict mode an unplanned question (anything with more than
// one button) fails the test instead. A question (more than one button) asked while the
// transaction holds rows fails the test. Installed for the lifetime of the object.
class ScriptedMessages : public IMessageDialogs
{
public:
    struct Entry
    {
        QString text;
        TMsgDlgType type;
        TMsgDlgButtons buttons;
    };

    static std::shared_ptr<ScriptedMessages> install();
    ~ScriptedMessages() override = default;

    void answer(TModalResult r) { m_answers.push_back(r); }
    void setStrict(bool strict) { m_strict = strict; }
    const QList<Entry> &shown() const { return m_shown; }
    QString last() const { return m_shown.isEmpty() ? QString() : m_shown.back().text; }
    int count() const { return int(m_shown.size()); }
    void clear() { m_shown.clear(); m_answers.clear(); }

    TModalResult show(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons,
                      const QString &caption) override;

private:
    QList<Entry> m_shown;
    std::deque<TModalResult> m_answers;
    bool m_strict = false;
};

// Fails the test when the connection the calling thread used last is inside a
// transaction that has written or locked rows: no one is asked anything then.
void ExpectNoLockHeld(const QString &what);

// Installs a ScriptedMessages for one scope and restores the previous dialogs after.
class ScopedScriptedMessages
{
public:
    ScopedScriptedMessages();
    ~ScopedScriptedMessages();
    ScriptedMessages *operator->() const { return m_scripted.get(); }
    ScriptedMessages &operator*() const { return *m_scripted; }

private:
    std::shared_ptr<ScriptedMessages> m_scripted;
    std::shared_ptr<IMessageDialogs> m_previous;
};
