#pragma once

#include <QString>

// The one kind of token the shell hands out where a page must not guess
// what another was given: a frame's hand-off ticket, a dialog's id, a
// request's id. 32 lower-case hexadecimal digits from a strong random source.
namespace channel {

inline constexpr int TokenLength = 32;

QString makeToken();
bool isToken(const QString &text);

// The same shape for page scripts, as a regular expression's source.
QString tokenPattern();

} // namespace channel
