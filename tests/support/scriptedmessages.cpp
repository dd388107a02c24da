#include "scriptedmessages.h"

#include <gtest/gtest.h>

std::shared_ptr<ScriptedMessages> ScriptedMessages::install()
{
    auto s = std::make_shared<ScriptedMessages>();
    SetMessageDialogs(s);
    return s;
}

TModalResult ScriptedMessages::show(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons,
                                    const QString &)
{
    m_shown.push_back({text, type, buttons});
    if (!m_answers.empty()) {
        TModalResult r = m_answers.front();
        m_answers.pop_front();
        return r;
    }
    if (m_strict && buttons != TMsgDlgButtons::mbOK)
        ADD_FAILURE() << "unplanned question: " << text.toStdString();
    switch (buttons) {
    case TMsgDlgButtons::mbOK:
    case TMsgDlgButtons::mbOKCancel:
        return mrOk;
    default:
        return mrYes;
    }
}

ScopedScriptedMessages::ScopedScriptedMessages()
    : m_scripted(std::make_shared<ScriptedMessages>()), m_previous(SetMessageDialogs(m_scripted))
{
}

ScopedScriptedMessages::~ScopedScriptedMessages()
{
    SetMessageDialogs(m_previous);
}
