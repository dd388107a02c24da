#pragma once
#include <QByteArray>
#include <QString>

#include <exception>

// The application's exception: its text is the user-facing sentence that a
// screen shows in a message dialog (or a control token such as "SecurityOverride").
class Exception : public std::exception
{
public:
    explicit Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A text that cannot be read as a number or date.
class EConvertError : public Exception
{
public:
    using Exception::Exception;
};

// The silent abort: callers end the operation without showing anything.
class EAbort : public Exception
{
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
};

// The text of any exception: ours carry the user-facing sentence.
inline QString ExceptionText(const std::exception &e)
{
    if (auto *x = dynamic_cast<const Exception *>(&e))
        return x->message();
    return QString::fromUtf8(e.what());
}
