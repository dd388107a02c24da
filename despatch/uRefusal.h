#pragma once
#include <QString>

#include <stdexcept>

// A service's refusal: the sentence the caller shows, carried out by an exception.
[[noreturn]] inline void Refuse(const QString &text)
{
    throw std::runtime_error(text.toStdString());
}
